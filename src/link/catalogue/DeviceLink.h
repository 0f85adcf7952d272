#pragma once
// DeviceLink: the two transports to the instrument and the serial command exchange.
// Over RS232 a batch read by the polling thread is logged there and handed to the
// interface thread, where ReplyDispatcher judges it; the poller waits until that is done,
// so batches are dispatched in order, one at a time. Over USB a command is one
// synchronous UsbTransact on the interface thread.
//
// Everything here except the receive path runs on the interface thread (the thread that
// created the object); every wait keeps processing events.

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CommLog.h"
#include "CommandExchange.h"
#include "EASYUSB.h"
#include "GlobVar.h"
#include "LinkProgress.h"
#include "LinkTexts.h"
#include "ReplyDispatcher.h"
#include "SerialComm.h"


// UsbTransact results.
enum UsbResult : int {
    kUsbOk = 0,
    kUsbHeaderNotWritten = 1,
    kUsbNoAcceptance = 2,
    kUsbRefused = 3,
    kUsbCommandNotWritten = 4,
    kUsbReplyShort = 5,
};

inline constexpr int kWaitSteps = 12000;  // SendCommandWait: 12000 x 10 ms
inline constexpr int kQuickWaitMs = 500;

class DeviceLink : public QObject {
    Q_OBJECT
public:
    // logDir: folder of the daily communication log (with a trailing separator).
    DeviceLink(MeasurementModel& model, const std::string& logDir, QObject* parent = nullptr);
    ~DeviceLink() override;

    MeasurementModel& model() { return m_model; }
    CommandExchange& exchange() { return m_exchange; }
    CommLog& log() { return m_log; }
    EASYUSB& usb() { return m_usb; }
    bool usbMode() const { return m_model.gbCommMode; }

    // --- Serial transport ---
    // Opens "\\?\" + Comm at CommRate, 8N1, flow set-up 0.
    bool OpenSerial();
    bool OpenSerial(const std::string& portName, int baudRate);
    bool CloseSerial();
    bool SerialOpen() const;
    int SerialBaudRate() const;
    // The raw transport (tests and benchmarks).
    TSerialComm& serial() { return *m_serial; }

    // --- USB transport ---
    // Loads libKM4710.so; false (with usb().LoadError()) when it is missing.
    bool LoadUsb(const std::string& path = {});
    // True exactly once while the library is missing: the program tells the operator once
    // (at start when USB is chosen, or when USB is chosen later) and otherwise runs on.
    bool takeUsbMissingNotice();

    // --- Serial exchange patterns ---
    // Sends the frame and waits up to 12000 steps of 10 ms for the dispatcher's verdict,
    // moving the dialog's inner bar (dlg may be null: no progress, no cancel).
    bool SendCommandWait(LinkProgress* dlg, const std::uint8_t* frame, std::size_t length);
    // As above, at most 500 ms and no dialog (the periodic contact-state refresh).
    bool SendCommandQuick(const std::uint8_t* frame, std::size_t length);
    // Fire-and-forget: logged and sent; the send result.
    bool SendNoWait(const std::uint8_t* frame, std::size_t length);
    void LogSent(const std::uint8_t* data, std::size_t length);

    // --- USB ---
    // One command block and one reply block; results 0..5 (UsbResult). With waitMs > 0 the
    // link waits waitMs in steps of 100 ms (the dialog, if any, steps its inner bar), then
    // reads the reply once: the instrument is still at work before that.
    int UsbTransact(const std::uint8_t* command, int commandLength, std::uint8_t* reply, LinkProgress* dlg, int waitMs,
                    int replyLength);

    // --- Progress dialogs ---
    // Command sites open their dialog here, made by the factory the window installs;
    // without one (command line, tests) the commands run without a display, and wait all
    // the same.
    void setProgressFactory(std::function<LinkProgress*()> factory) { m_progressFactory = std::move(factory); }
    // A shown display with the tip, outer range 1..2 and inner range 1..12000; null when
    // there is no factory.
    LinkProgress* openProgress(const LinkText& tip);
    static void closeProgress(LinkProgress*& dlg);

    // Buffers an upload fills before they become the model's; they keep their memory
    // between uploads so a large recording is not zeroed and faulted in each time.
    RawCapture& uploadBuffers() { return m_uploadBuffers; }

signals:
    // A serial handshake reply was stored: the chart's time-axis caption follows it.
    void handshakeReceived();
    // Every dispatched batch, for watchers such as the voltage calibration dialog.
    void batchDispatched(int outcome);
    // The serial device hung up or failed (adapter pulled, far end closed): the port is
    // closed and the command in progress has failed.
    void serialLost();

private:
    void dispatchBatch(const QByteArray& batch);
    void installReceiveProc();
    void onSerialLost();

    struct DeliveryGate;

    MeasurementModel& m_model;
    CommandExchange m_exchange;
    CommLog m_log;
    EASYUSB m_usb;
    std::shared_ptr<DeliveryGate> m_gate;
    std::unique_ptr<TSerialComm> m_serial;
    std::function<LinkProgress*()> m_progressFactory;
    bool m_usbNoticeGiven = false;
    RawCapture m_uploadBuffers;
};
