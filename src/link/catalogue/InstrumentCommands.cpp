/*
 * Builds each instrument command's frame and sends it on the transport chosen by the model's
 * gbCommMode. Over USB the frame goes out as one padded block and a fixed-size reply comes back;
 * over RS232 it goes through the link's awaited, quick or unawaited sends. The helpers share one
 * pattern: prepare sets the tip and bars of a given dialog, usbCall turns a refusal reply into its
 * own failure code, and acknowledged combines them for commands whose only outcome is pass or
 * fail. Serial replies that carry values are read afterwards from the link's exchange buffers,
 * which some commands clear or arm before sending.
 */
#include "InstrumentCommands.h"

#include <QString>

#include <vector>

#include "DeviceLink.h"
#include "Frame.h"
#include "ParamBlock.h"
#include "ReplyDispatcher.h"

namespace instrument {

namespace {

using protocol::Bytes;
using protocol::Path;

// True selects USB. The flag is read on every call, so changing the model's mode changes the path
// of the next command.
bool viaUsb(DeviceLink& link) { return link.model().gbCommMode; }

// The dialog of a W command: its tip, outer range 1..2, inner range 1..12000.
void prepare(DeviceLink& link, LinkProgress* dlg, const LinkText& tip)
{
    // Every command calls this without checking, so a null dialog must be tolerated here; only the
    // display is skipped.
    if (!dlg) return;
    dlg->SetTip(QString::fromUtf8(tip.pick(link.model())));
    dlg->SetCountRange(1, 2);
    dlg->SetProcessRange(1, kWaitSteps);
    dlg->Refresh();
}

// A reply block [code A5 5A ...]: the instrument refused the command.
constexpr int kUsbReplyRefused = -1;

// T / Tw: the frame at the start of a zeroed 4096-byte block, a 4096-byte reply. A
// refusal is a failure like a failed transfer, never data.
int usbCall(DeviceLink& link, const Bytes& frame, Bytes& reply, LinkProgress* dlg = nullptr, int waitMs = 0)
{
    Bytes block = protocol::usbBlock(frame);
    // The reply is resized and zeroed before every transfer, so no byte of an earlier reply can be
    // read as this one's. Callers index reply[0] to reply[3] relying on this size.
    reply.assign(protocol::kUsbBlockBytes, 0);
    const int result = link.UsbTransact(block.data(), static_cast<int>(block.size()), reply.data(), dlg, waitMs,
                                        static_cast<int>(reply.size()));
    // Only a successful transfer is tested for refusal; a failed one keeps its own code. Example:
    // the transfer returns kUsbOk but the block holds the sent code followed by A5 5A, so the
    // caller gets -1 and treats it like any other failure.
    if (result == kUsbOk && protocol::isUsbRefusal(reply, frame[0])) return kUsbReplyRefused;
    return result;
}

bool sendWait(DeviceLink& link, LinkProgress* dlg, const Bytes& frame)
{
    // Any data in the serial answer lands in the exchange buffers, which readClock and recordCount
    // read after this returns.
    return link.SendCommandWait(dlg, frame.data(), frame.size());
}

bool sendNoWait(DeviceLink& link, const Bytes& frame) { return link.SendNoWait(frame.data(), frame.size()); }

// Maps a pass/fail flag to success or to the given text, so every result carries the message of
// its own command.
LinkResult judge(bool ok, const LinkText& failure) { return ok ? LinkResult::success() : LinkResult::failure(failure); }

// A plain acknowledged command: RS232 W; USB T (or Tw), success by result 0 and, when
// asked, the echoed code in reply byte 0.
LinkResult acknowledged(DeviceLink& link, LinkProgress* dlg, const Bytes& serialFrame, const Bytes& usbFrame,
                        const LinkText& tip, const LinkText& failure, bool usbEcho, int usbWaitMs = 0)
{
    prepare(link, dlg, tip);
    if (viaUsb(link)) {
        Bytes reply;
        // The dialog goes to the transfer only when a work wait is given, as saveSD and print do.
        // Short transfers run without it, though prepare has still set its tip.
        const int result = usbCall(link, usbFrame, reply, usbWaitMs ? dlg : nullptr, usbWaitMs);
        // usbEcho requires reply byte 0 to equal the sent code. readTitle, sendParams and power
        // pass false and accept any reply that is not a refusal.
        return judge(result == kUsbOk && (!usbEcho || reply[0] == usbFrame[0]), failure);
    }
    // Over RS232, success only means the awaited send got an answer; its content is not checked
    // here.
    return judge(sendWait(link, dlg, serialFrame), failure);
}

}  // namespace

// Example: iM3TestTime 30 gives 30 * 100 + 2000 = 5000 ms.
int instrumentWorkMs(const TDataTableType& s) { return s.iM3TestTime * 100 + 2000; }

LinkResult handshake(DeviceLink& link, LinkProgress* dlg)
{
    MeasurementModel& m = link.model();
    const Bytes frame = protocol::handshakeFrame();
    bool ok = false;
    if (viaUsb(link)) {
        Bytes reply;
        // The USB reply must echo the handshake code; only then are bytes 1 and 2 stored.
        ok = usbCall(link, frame, reply) == kUsbOk && reply[0] == protocol::cmdHandshake;
        if (ok) storeHandshake(m, reply[1], reply[2], true);
    } else {
        // Only the serial path prepares the dialog; the USB transfer runs without one.
        prepare(link, dlg, linktext::kHandshakeTip);
        ok = sendWait(link, dlg, frame);  // the dispatcher stores the values
    }
    // A failure on either transport stores the failed-handshake values.
    if (!ok) storeFailedHandshake(m);
    return judge(ok, linktext::kHandshakeFailed);
}

LinkResult goodbye(DeviceLink& link)
{
    const Bytes frame = protocol::goodbyeFrame();
    if (viaUsb(link)) {
        Bytes reply;
        const int result = usbCall(link, frame, reply);
        // The goodbye reuses the handshake failure text.
        return judge(result == kUsbOk && reply[0] == protocol::cmdGoodbye, linktext::kHandshakeFailed);
    }
    // || short-circuits, so the second send is tried only when the first reports failure: at most
    // two tries.
    const bool sent = sendNoWait(link, frame) || sendNoWait(link, frame);
    return judge(sent, linktext::kHandshakeFailed);
}

LinkResult endTest(DeviceLink& link, LinkProgress* dlg, bool wait)
{
    // Over USB no frame is sent; the command just reports failure.
    if (viaUsb(link)) return LinkResult::failure(linktext::kEndTestFailed);
    const Bytes frame = protocol::endTestFrame();
    // Unawaited, success only means the frame was handed to the port.
    if (!wait) return judge(sendNoWait(link, frame), linktext::kEndTestFailed);
    prepare(link, dlg, linktext::kEndTestTip);
    return judge(sendWait(link, dlg, frame), linktext::kEndTestFailed);
}

LinkResult setClock(DeviceLink& link, LinkProgress* dlg, const protocol::ClockFields& c)
{
    // Builds one frame per path from the same clock fields.
    const auto frame = [&](Path p) { return protocol::setClockFrame(p, c.year, c.month, c.day, c.hour, c.minute, c.second); };
    return acknowledged(link, dlg, frame(Path::Serial), frame(Path::Usb), linktext::kSetClockTip,
                        linktext::kSetClockFailed, true);
}

LinkResult readClock(DeviceLink& link, LinkProgress* dlg, std::optional<protocol::ClockFields>& fields)
{
    // Cleared first, so any failure, including a transfer error, leaves no earlier date behind.
    fields.reset();
    prepare(link, dlg, linktext::kReadClockTip);
    if (viaUsb(link)) {
        Bytes reply;
        if (usbCall(link, protocol::queryFrame(Path::Usb, protocol::cmdReadClock), reply) != kUsbOk)
            return LinkResult::failure(linktext::kReadClockFailed);
        fields = protocol::decodeClockReply(reply, Path::Usb);
    } else {
        if (!sendWait(link, dlg, protocol::queryFrame(Path::Serial, protocol::cmdReadClock)))
            return LinkResult::failure(linktext::kReadClockFailed);
        // The serial answer is decoded from the exchange's ReplyBuffer, which the awaited send
        // just filled.
        fields = protocol::decodeClockReply(link.exchange().ReplyBuffer, Path::Serial);
    }
    // A date no clock can show is a failed read, not something to display.
    if (fields && !protocol::clockFieldsPossible(*fields)) {
        fields.reset();
        return LinkResult::failure(linktext::kReadClockFailed);
    }
    return LinkResult::success();
}

LinkResult writeTitle(DeviceLink& link, LinkProgress* dlg)
{
    // The record is encoded once and then framed for each transport.
    const auto record = protocol::encodeTitleRecord(link.model().TestTitle);
    return acknowledged(link, dlg, protocol::writeTitleFrame(Path::Serial, record), protocol::writeTitleFrame(Path::Usb, record),
                        linktext::kWriteTitleTip, linktext::kWriteTitleFailed, true);
}

LinkResult readTitle(DeviceLink& link, LinkProgress* dlg)
{
    const std::uint8_t code = protocol::cmdReadTitle;
    return acknowledged(link, dlg, protocol::queryFrame(Path::Serial, code), protocol::queryFrame(Path::Usb, code),
                        linktext::kReadTitleTip, linktext::kReadTitleFailed, false);
}

LinkResult startCalibration(DeviceLink& link)
{
    // The exchange is armed before sending, so reports that arrive right after the send are
    // already expected.
    link.exchange().begin(protocol::cmdCalibrate);
    return judge(sendNoWait(link, protocol::calibrateFrame()), linktext::kCalibrateFailed);
}

LinkResult sendParams(DeviceLink& link, LinkProgress* dlg)
{
    const auto block = protocol::encodeParamBlock(link.model().TestSettings);
    // The block is sent unchanged on both transports, so one frame serves both; its first byte is
    // also what usbCall compares for a refusal.
    const Bytes frame(block.begin(), block.end());
    return acknowledged(link, dlg, frame, frame, linktext::kParamsTip, linktext::kParamsFailed, false);
}

LinkResult readChannelState(DeviceLink& link, LinkProgress* dlg, protocol::StateBytes& state, bool quick)
{
    // Zeroed first, so a failure or a malformed reply reads 0, 0.
    state = {};
    const std::uint8_t code = protocol::cmdChannelState;
    // The quick refresh skips prepare, so a periodic poll does not retitle an open dialog.
    if (!quick) prepare(link, dlg, linktext::kChannelStateTip);
    if (viaUsb(link)) {
        Bytes reply;
        if (usbCall(link, protocol::queryFrame(Path::Usb, code), reply) != kUsbOk)
            return LinkResult::failure(linktext::kChannelStateFailed);
        // USB takes the state bytes at offsets 2 and 3 without the length and trailer checks the
        // serial path makes.
        state = {reply[2], reply[3]};
        return LinkResult::success();
    }
    // A stale reply must not show as the current state when this one is only acknowledged.
    link.exchange().StatusBuffer.clear();
    const Bytes frame = protocol::queryFrame(Path::Serial, code);
    const bool ok = quick ? link.SendCommandQuick(frame.data(), frame.size()) : sendWait(link, dlg, frame);
    if (!ok) return LinkResult::failure(linktext::kChannelStateFailed);
    const ByteBuffer& b = link.exchange().StatusBuffer;
    // Only an exact six-byte reply [code 02 s1 s2 AA 55] is taken. Example: [F7 02 03 01 AA 55]
    // gives {03, 01}. Any other shape leaves 0, 0 yet still returns success.
    if (b.size() == 6 && b[0] == code && b[1] == 0x02 && b[4] == 0xAA && b[5] == 0x55) state = {b[2], b[3]};
    return LinkResult::success();
}

LinkResult readSensorState(DeviceLink& link, LinkProgress* dlg, std::uint8_t& picture)
{
    // Zeroed first, so a failure or a malformed reply reads 0.
    picture = 0;
    const std::uint8_t code = protocol::cmdSensorState;
    prepare(link, dlg, linktext::kSensorStateTip);
    if (viaUsb(link)) {
        Bytes reply;
        if (usbCall(link, protocol::queryFrame(Path::Usb, code), reply) != kUsbOk)
            return LinkResult::failure(linktext::kSensorStateFailed);
        picture = reply[2];
        return LinkResult::success();
    }
    link.exchange().StatusBuffer.clear();
    if (!sendWait(link, dlg, protocol::queryFrame(Path::Serial, code))) return LinkResult::failure(linktext::kSensorStateFailed);
    const ByteBuffer& b = link.exchange().StatusBuffer;
    // Five bytes [code 01 p AA 55] are required. Example: [F8 01 07 AA 55] gives picture 7.
    if (b.size() == 5 && b[0] == code && b[1] == 0x01 && b[3] == 0xAA && b[4] == 0x55) picture = b[2];
    return LinkResult::success();
}

LinkResult power(DeviceLink& link, LinkProgress* dlg, bool on, int volts)
{
    // One frame serves both transports; on picks both the tip and the failure text.
    const Bytes frame = protocol::powerFrame(on, volts);
    return acknowledged(link, dlg, frame, frame, on ? linktext::kPowerOnTip : linktext::kPowerOffTip,
                        on ? linktext::kPowerOnFailed : linktext::kPowerOffFailed, false);
}

LinkResult powerNoWait(DeviceLink& link, bool on, int volts)
{
    const Bytes frame = protocol::powerFrame(on, volts);
    if (viaUsb(link)) {
        Bytes reply;
        // The USB result, including a refusal, is discarded and success returned.
        usbCall(link, frame, reply);
        return LinkResult::success();
    }
    // Armed before sending, so the supply reports that follow are expected by the exchange.
    link.exchange().begin(protocol::cmdPower);
    // A failed power-on uses the low-voltage variant of the message.
    return judge(sendNoWait(link, frame), on ? linktext::kPowerOnFailedLowVoltage : linktext::kPowerOffFailed);
}

LinkResult startTimingTest(DeviceLink& link, LinkProgress* dlg)
{
    // The serial exchange takes [FA A5 5A] as an answer like any other; a refused test still
    // fails here, or the instrument's previous recording would be uploaded as this test.
    const auto refused = [](const ByteBuffer& b) { return b.size() >= 3 && b[0] == protocol::cmdTest && b[1] == 0xA5 && b[2] == 0x5A; };
    const Bytes frame = protocol::testFrame(0);
    prepare(link, dlg, linktext::kTestTip);
    if (viaUsb(link)) {
        Bytes reply;
        // The transfer waits the working time taken from the model's settings and gets the dialog
        // to show that wait.
        const int result = usbCall(link, frame, reply, dlg, instrumentWorkMs(link.model().TestSettings));
        return judge(result == kUsbOk, linktext::kTestFailed);
    }
    const bool answered = sendWait(link, dlg, frame);
    // refused checks only the first three bytes, so a longer ReplyBuffer starting [FA A5 5A] still
    // counts as a refusal.
    return judge(answered && !refused(link.exchange().ReplyBuffer), linktext::kTestFailed);
}

LinkResult startLowVoltageStep(DeviceLink& link, int volts)
{
    link.exchange().begin(protocol::cmdTest);
    // volts goes into the test frame; startTimingTest sends the same command with 0.
    return judge(sendNoWait(link, protocol::testFrame(volts)), linktext::kStartStepFailed);
}

LinkResult saveSD(DeviceLink& link, LinkProgress* dlg)
{
    const std::uint8_t code = protocol::cmdSaveSD;
    // acknowledged applies the working-time wait only on the USB path.
    return acknowledged(link, dlg, protocol::queryFrame(Path::Serial, code), protocol::queryFrame(Path::Usb, code),
                        linktext::kSaveSDTip, linktext::kSaveSDFailed, false, instrumentWorkMs(link.model().TestSettings));
}

LinkResult recordCount(DeviceLink& link, LinkProgress* dlg, int& count)
{
    count = 0;
    const std::uint8_t code = protocol::cmdRecordCount;
    prepare(link, dlg, linktext::kRecordCountTip);
    if (viaUsb(link)) {
        Bytes reply;
        if (usbCall(link, protocol::queryFrame(Path::Usb, code), reply) != kUsbOk)
            return LinkResult::failure(linktext::kRecordCountFailed);
        // The USB count is a single byte, so at most 255 records can be reported.
        count = reply[2];
        return LinkResult::success();
    }
    if (!sendWait(link, dlg, protocol::queryFrame(Path::Serial, code))) return LinkResult::failure(linktext::kRecordCountFailed);
    const ByteBuffer& b = link.exchange().ReplyBuffer;
    // Example: [FD 01 0C AA 55] gives 12 records. Any other shape leaves 0 but still returns
    // success.
    if (b.size() == 5 && b[0] == code && b[1] == 0x01 && b[3] == 0xAA && b[4] == 0x55) count = b[2];
    return LinkResult::success();
}

void deleteRecord(DeviceLink& link, int record)
{
    const Bytes frame = protocol::deleteRecordFrame(record);
    if (viaUsb(link)) {
        Bytes reply;
        // Neither path returns an outcome, so the caller cannot tell whether a delete failed.
        usbCall(link, frame, reply);
        return;
    }
    sendNoWait(link, frame);
}

void switchInstrumentTransport(DeviceLink& link, bool toUsb)
{
    // The frame goes out on the transport currently in use, not the target one: the switch to USB
    // is sent over RS232, the switch to RS232 over USB.
    const Bytes frame = protocol::commModeFrame(toUsb);
    if (toUsb) {
        sendNoWait(link, frame);
    } else {
        Bytes reply;
        usbCall(link, frame, reply);
    }
}

LinkResult print(DeviceLink& link, LinkProgress* dlg)
{
    const Bytes frame = protocol::printFrame();
    // Like saveSD, this waits the instrument's working time, but only over USB.
    return acknowledged(link, dlg, frame, frame, linktext::kPrintTip, linktext::kPrintFailed, false,
                        instrumentWorkMs(link.model().TestSettings));
}

}  // namespace instrument
