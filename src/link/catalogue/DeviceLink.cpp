/*
 * Implements the instrument link. Serial batches arrive on the polling thread, are logged there
 * and are posted to the object's thread for ReplyDispatcher, while the poller blocks on a shared
 * gate until that batch is counted as delivered. Serial commands prime the exchange, send through
 * SendNoWait, then poll the exchange flags in Delay loops, so a reply is dispatched while its
 * sender waits. USB commands are one UsbTransact: length header, acceptance byte, command block,
 * reply read. Destruction marks the gate stopping and wakes the poller before the serial transport
 * is torn down.
 */
#include "DeviceLink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "CommandCodes.h"
#include "Frame.h"

// Every frame sent and received, as in the communication log: off unless enabled with
// QT_LOGGING_RULES="vud.link.debug=true".
Q_LOGGING_CATEGORY(lcLinkFrames, "vud.link", QtInfoMsg)

// Lets the poller wait for the interface thread to take a batch, and lets shutdown release
// a poller that is waiting: joining a poller blocked on the interface thread from the
// interface thread would deadlock.
struct DeviceLink::DeliveryGate {
    std::mutex mutex;
    std::condition_variable done;
    // Count of batches the interface thread has finished; a poller waits until it reaches its
    // ticket.
    std::uint64_t delivered = 0;
    // Set only by the destructor; it releases a waiting poller and keeps further batches from
    // being posted.
    bool stopping = false;
};

DeviceLink::DeviceLink(MeasurementModel& model, const std::string& logDir, QObject* parent)
    : QObject(parent), m_model(model), m_log(logDir), m_gate(std::make_shared<DeliveryGate>()),
      m_serial(std::make_unique<TSerialComm>())
{
    installReceiveProc();
}

DeviceLink::~DeviceLink()
{
    {
        // Setting stopping under the lock before notifying means a poller testing its predicate
        // cannot miss the wake-up, so resetting m_serial afterwards does not wait on a blocked
        // poller.
        std::lock_guard lock(m_gate->mutex);
        m_gate->stopping = true;
    }
    m_gate->done.notify_all();
    m_serial.reset();  // stops the poller, then closes the device
}

void DeviceLink::installReceiveProc()
{
    QPointer<DeviceLink> self(this);
    // The gate is held by shared_ptr and the object by QPointer, so the lambdas never reach into
    // freed state: self is checked before dispatch, and the gate outlives the object.
    std::shared_ptr<DeliveryGate> gate = m_gate;
    CommLog* log = &m_log;
    m_serial->SetReceiveProc([self, gate, log](const std::uint8_t* data, std::size_t n) {
        const std::string line = hexLine(kReceivedPrefix, data, n);
        qCDebug(lcLinkFrames).noquote() << QString::fromStdString(line);
        log->WriteLog(line);

        // Copying the bytes lets the queued call use them after this callback has returned.
        const QByteArray batch(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(gate->mutex);
            if (gate->stopping) return;
            // Example: with delivered at 4 this batch takes ticket 5, and the poller waits until
            // the interface thread has counted it; one batch is in flight at a time, so tickets
            // follow arrival order.
            ticket = gate->delivered + 1;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, gate, batch] {
                if (self) self->dispatchBatch(batch);
                {
                    std::lock_guard lock(gate->mutex);
                    ++gate->delivered;
                }
                gate->done.notify_all();
            },
            Qt::QueuedConnection);
        // Blocking here keeps the poller from reading the next batch until this one is dispatched,
        // unless stopping is set.
        std::unique_lock lock(gate->mutex);
        gate->done.wait(lock, [&] { return gate->stopping || gate->delivered >= ticket; });
    });
    // Loss is handled on the interface thread, where the exchange flags live and the port is
    // closed.
    m_serial->SetLostProc([self] {
        QMetaObject::invokeMethod(
            self.data(), [self] { if (self) self->onSerialLost(); }, Qt::QueuedConnection);
    });
}

void DeviceLink::onSerialLost()
{
    // When Close returns false, nothing further happens: the exchange is left as it is and
    // serialLost is not emitted.
    if (!m_serial->Close()) return;
    // Whatever was awaited will not come: the waiting command fails now, not after its
    // full wait.
    if (m_exchange.gbWaiting) {
        m_exchange.gbWaiting = false;
        m_exchange.gbReplyOK = false;
    }
    emit serialLost();
}

void DeviceLink::dispatchBatch(const QByteArray& batch)
{
    const auto outcome = ReplyDispatcher(m_exchange, reinterpret_cast<const std::uint8_t*>(batch.constData()),
                                         static_cast<std::size_t>(batch.size()), m_model);
    if (outcome == DispatchOutcome::Handshake) emit handshakeReceived();
    emit batchDispatched(static_cast<int>(outcome));
}

bool DeviceLink::OpenSerial() { return OpenSerial("\\\\?\\" + m_model.Comm, m_model.CommRate); }

bool DeviceLink::OpenSerial(const std::string& portName, int baudRate) { return m_serial->Open(portName, baudRate, 0, 0, 0, 8); }

bool DeviceLink::CloseSerial() { return m_serial->Close(); }

bool DeviceLink::SerialOpen() const { return m_serial->IsOpen(); }

int DeviceLink::SerialBaudRate() const { return m_serial->BaudRate(); }

bool DeviceLink::LoadUsb(const std::string& path) { return m_usb.Load(path); }

bool DeviceLink::takeUsbMissingNotice()
{
    // Gives true once at most for the object's life, and only while the library is not loaded.
    if (m_usb.Loaded() || m_usbNoticeGiven) return false;
    m_usbNoticeGiven = true;
    return true;
}

void DeviceLink::LogSent(const std::uint8_t* data, std::size_t length)
{
    const std::string line = hexLine(kSentPrefix, data, length);
    qCDebug(lcLinkFrames).noquote() << QString::fromStdString(line);
    m_log.WriteLog(line);
}

bool DeviceLink::SendNoWait(const std::uint8_t* frame, std::size_t length)
{
    LogSent(frame, length);
    return m_serial->Send(frame, length);
}

bool DeviceLink::SendCommandWait(LinkProgress* dlg, const std::uint8_t* frame, std::size_t length)
{
    if (length == 0) return false;
    // The exchange is set up from the command byte before sending, so a reply dispatched during
    // the wait finds it ready.
    m_exchange.begin(frame[0]);
    if (!SendNoWait(frame, length)) return false;
    // Ends when the dispatcher clears gbWaiting, returning its gbReplyOK verdict; after 12000
    // steps of 10 ms (about 120 s) without a verdict it returns false.
    for (int i = 1; i <= kWaitSteps; ++i) {
        if (dlg) {
            dlg->SetPosition(1, i);
            dlg->Refresh();
        }
        Delay(10);
        if (dlg && dlg->Cancelled()) {
            m_exchange.gbWaiting = false;
            return false;
        }
        if (!m_exchange.gbWaiting) return m_exchange.gbReplyOK;
    }
    return false;
}

bool DeviceLink::SendCommandQuick(const std::uint8_t* frame, std::size_t length)
{
    if (length == 0) return false;
    m_exchange.begin(frame[0]);
    if (!SendNoWait(frame, length)) return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kQuickWaitMs && !m_exchange.gbReplyOK) Delay(5);
    return m_exchange.gbReplyOK;
}

int DeviceLink::UsbTransact(const std::uint8_t* command, int commandLength, std::uint8_t* reply, LinkProgress* dlg,
                            int waitMs, int replyLength)
{
    // A two-byte length header goes out first, and the device must answer with the single byte 1
    // before the command block is written.
    std::array<std::uint8_t, 2> header = protocol::usbLengthHeader(commandLength);
    if (m_usb.WriteData23xx(1, header.data(), 2, 1000) != 2) return kUsbHeaderNotWritten;
    std::uint8_t accepted = 0;
    if (m_usb.ReadData23xx(0, &accepted, 1, 1000) != 1) return kUsbNoAcceptance;
    if (accepted != 1) return kUsbRefused;
    // The library takes a mutable buffer; hand it a copy of the command.
    std::vector<std::uint8_t> block(command, command + commandLength);
    if (m_usb.WriteData23xx(3, block.data(), commandLength, 1000) != commandLength) return kUsbCommandNotWritten;
    // With waitMs 0 the reply is read with a 10 s timeout, and any short read gives
    // kUsbReplyShort.
    if (waitMs == 0) return m_usb.ReadData23xx(2, reply, replyLength, 10000) == replyLength ? kUsbOk : kUsbReplyShort;
    // Example: waitMs 2500 gives 25 steps, moving the inner bar to 100 through 2500; a remainder
    // under 100 ms is dropped. The final read's count is not checked, so this path returns kUsbOk.
    for (int k = 1; k <= waitMs / 100; ++k) {
        if (dlg) {
            dlg->SetPosition(1, 100 * k);
            dlg->Refresh();
        }
        Delay(100);
    }
    m_usb.ReadData23xx(2, reply, replyLength, 1000);
    return kUsbOk;
}

LinkProgress* DeviceLink::openProgress(const LinkText& tip)
{
    if (!m_progressFactory) return nullptr;
    LinkProgress* dlg = m_progressFactory();
    if (!dlg) return nullptr;
    dlg->SetTip(QString::fromUtf8(tip.pick(m_model)));
    dlg->SetCountRange(1, 2);
    dlg->SetProcessRange(1, kWaitSteps);
    dlg->Refresh();
    return dlg;
}

// The pointer is taken by reference so the caller's copy is nulled after Close.
void DeviceLink::closeProgress(LinkProgress*& dlg)
{
    if (dlg) dlg->Close();
    dlg = nullptr;
}
