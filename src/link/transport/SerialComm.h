#pragma once
// TCommThread polls the open serial device every 100 ms and hands each batch (at most
// 4096 bytes) to one callback; TSerialComm is the object the rest of the program holds.
// Plain C++ threads: the hand-over to the interface thread is the caller's callback.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "CommPort.h"

inline constexpr std::size_t kReceiveBatchBytes = 4096;
inline constexpr int kPollPeriodMs = 100;

class TCommThread {
public:
    // Runs on the polling thread, with the batch and its length.
    using ReceiveProc = std::function<void(const std::uint8_t* data, std::size_t n)>;
    // Runs on the polling thread, once per handle, when the device hung up or failed; the
    // handle is not polled again. Closing it is the owner's business.
    using LostProc = std::function<void()>;

    explicit TCommThread(TCommPort& port);
    ~TCommThread();
    TCommThread(const TCommThread&) = delete;
    TCommThread& operator=(const TCommThread&) = delete;

    // Starts polling; a second call has no effect.
    void Resume();
    // Stops polling; returns once the thread has ended. A callback that blocks must watch
    // its own stop flag, or this waits for it.
    void Terminate();

    void SetHandle(CommHandle h);
    void SetReceiveProc(ReceiveProc proc);
    void SetLostProc(LostProc proc);

private:
    void run();

    TCommPort& m_port;
    std::thread m_thread;
    std::mutex m_ioMutex;  // held while the poller touches the device: a close never pulls it away mid-read
    CommHandle m_handle = kNoHandle;  // guarded by m_ioMutex
    CommHandle m_lostHandle = kNoHandle;  // guarded by m_ioMutex
    std::mutex m_procMutex;
    ReceiveProc m_proc;
    LostProc m_lostProc;
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_terminated{false};
};

class TSerialComm {
public:
    TSerialComm();
    ~TSerialComm();
    TSerialComm(const TSerialComm&) = delete;
    TSerialComm& operator=(const TSerialComm&) = delete;

    // Note the order: flow set-up first, byte size last. Parity and stop bits use the
    // device-control codes (0 = none, 0 = one stop bit). Interface thread.
    bool Open(const std::string& name, int baudRate, int flowControl = 0, int stopBits = 0, int parity = 0, int byteSize = 8);
    // True when a device was open and is now closed.
    bool Close();
    // True only when the whole block went to the device; false while closed or when the
    // write fails or falls short.
    bool Send(const std::uint8_t* data, std::size_t count);
    void SetReceiveProc(TCommThread::ReceiveProc proc);
    void SetLostProc(TCommThread::LostProc proc);
    bool IsOpen() const { return m_handle.load() != kNoHandle; }
    int BaudRate() const { return m_baudRate; }

private:
    TCommPort m_port;
    std::atomic<CommHandle> m_handle{kNoHandle};
    int m_baudRate = 0;
    TCommThread m_thread;
};
