#include "SerialComm.h"

#include <array>
#include <chrono>

TCommThread::TCommThread(TCommPort& port) : m_port(port) {}

TCommThread::~TCommThread() { Terminate(); }

void TCommThread::Resume()
{
    if (m_thread.joinable() || m_terminated) return;
    m_thread = std::thread([this] { run(); });
}

void TCommThread::Terminate()
{
    {
        std::lock_guard lock(m_sleepMutex);
        m_terminated = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void TCommThread::SetHandle(CommHandle h)
{
    std::lock_guard lock(m_ioMutex);
    m_handle = h;
    m_lostHandle = kNoHandle;  // a reopened device may get the lost one's number
}

void TCommThread::SetReceiveProc(ReceiveProc proc)
{
    std::lock_guard lock(m_procMutex);
    m_proc = std::move(proc);
}

void TCommThread::SetLostProc(LostProc proc)
{
    std::lock_guard lock(m_procMutex);
    m_lostProc = std::move(proc);
}

void TCommThread::run()
{
    std::array<std::uint8_t, kReceiveBatchBytes> buffer{};
    while (true) {
        {
            std::unique_lock lock(m_sleepMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(kPollPeriodMs), [this] { return m_terminated.load(); });
            if (m_terminated) return;
        }
        // The callback is the one installed before the read: bytes read while none was
        // installed are dropped, never handed to one installed a moment later.
        ReceiveProc proc;
        {
            std::lock_guard lock(m_procMutex);
            proc = m_proc;
        }
        std::size_t n = 0;
        bool lost = false;
        {
            std::lock_guard io(m_ioMutex);
            if (m_handle == kNoHandle || m_handle == m_lostHandle) continue;
            // Bytes still waiting are delivered first; a hang-up shows once they are read.
            const bool queried = m_port.ClearCommError(m_handle, n);
            if (!queried || n == 0) {
                lost = m_port.LineLost(m_handle);
            } else if (n > kReceiveBatchBytes) {
                // More than one batch can hold: the bytes are lost and the waiting command
                // times out, rather than being delivered out of step.
                m_port.PurgeReceive(m_handle);
                continue;
            } else {
                buffer.fill(0);
                if (!m_port.ReadWaiting(m_handle, buffer.data(), n)) {
                    n = 0;
                    lost = m_port.LineLost(m_handle);
                }
            }
            if (lost) m_lostHandle = m_handle;
        }
        if (lost) {
            LostProc onLost;
            {
                std::lock_guard lock(m_procMutex);
                onLost = m_lostProc;
            }
            if (onLost) onLost();
            continue;
        }
        if (n == 0) continue;
        if (proc) proc(buffer.data(), n);
    }
}

TSerialComm::TSerialComm() : m_thread(m_port) {}

TSerialComm::~TSerialComm()
{
    m_thread.Terminate();
    Close();
}

bool TSerialComm::Open(const std::string& name, int baudRate, int flowControl, int stopBits, int parity, int byteSize)
{
    Close();
    const CommHandle h = m_port.OpenPort(name, baudRate, byteSize, parity, stopBits, flowControl);
    if (h == kNoHandle) return false;
    m_handle = h;
    m_baudRate = baudRate;
    m_thread.SetHandle(h);
    m_thread.Resume();
    return true;
}

bool TSerialComm::Close()
{
    const CommHandle h = m_handle.exchange(kNoHandle);
    if (h == kNoHandle) return false;
    m_thread.SetHandle(kNoHandle);  // waits for a read in progress
    m_port.ClosePort(h);
    return true;
}

bool TSerialComm::Send(const std::uint8_t* data, std::size_t count)
{
    const CommHandle h = m_handle.load();
    if (h == kNoHandle) return false;
    return m_port.WritePort(h, data, count);
}

void TSerialComm::SetReceiveProc(TCommThread::ReceiveProc proc) { m_thread.SetReceiveProc(std::move(proc)); }

void TSerialComm::SetLostProc(TCommThread::LostProc proc) { m_thread.SetLostProc(std::move(proc)); }
