/*
 * Uploads one stored test from the instrument into the model: a settings header and up to three
 * sample blocks for current, travel and contacts. UploadTest swaps the model's sample buffers into
 * the link's upload buffers, so the model is empty during the transfer. It then runs the USB or
 * serial path into those work buffers and a copy of the settings. Only on success does it swap the
 * buffers back and commit the settings. The USB path requests each block packet by packet. The
 * serial path fetches two info blocks, then polls with Delay while the exchange appends the stream
 * to DataStream, giving up on silence.
 */
#include "UploadTest.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <ctime>
#include <span>

#include "DeviceLink.h"
#include "Frame.h"
#include "HeaderRecord.h"
#include "Replies.h"
#include "UploadLayout.h"
#include "UploadRules.h"

namespace {

using protocol::Bytes;

void showProgress(LinkProgress* dlg, int count, qint64 process)
{
    if (!dlg) return;
    // Positions are computed in 64 bits, so they are clamped into int range; a negative
    // intermediate value shows as 0.
    dlg->SetPosition(count, static_cast<int>(std::clamp<qint64>(process, 0, 0x7FFFFFFF)));
    dlg->Refresh();
}

// Maps a signal number to its view buffer. Any other number, such as a damaged block's signal
// byte, gives null.
ByteBuffer* viewOf(RawCapture& raw, int signal)
{
    switch (signal) {
    case protocol::kSignalCurrent: return &raw.ViewCurrent;
    case protocol::kSignalTravel: return &raw.ViewTravel;
    case protocol::kSignalContacts: return &raw.ViewContacts;
    default: return nullptr;
    }
}

ByteBuffer* captureOf(RawCapture& raw, int signal)
{
    switch (signal) {
    case protocol::kSignalCurrent: return &raw.CaptureCurrent;
    case protocol::kSignalTravel: return &raw.CaptureTravel;
    case protocol::kSignalContacts: return &raw.CaptureContacts;
    default: return nullptr;
    }
}

// A damaged header must not pass for a recording: the instrument only records modes 1..4
// at one of its two rates.
bool plausibleHeader(const TDataTableType& s)
{
    return s.iTestMode >= 1 && s.iTestMode <= 4 && s.iCaptureRate <= 1;
}

std::array<ByteBuffer*, 6> sampleBuffers(RawCapture& raw)
{
    // This fixed order pairs work and model buffers index by index in UploadTest's swaps.
    return {&raw.ViewCurrent, &raw.ViewTravel, &raw.ViewContacts, &raw.CaptureCurrent, &raw.CaptureTravel, &raw.CaptureContacts};
}

void copyViewsToCaptures(RawCapture& raw)
{
    raw.CaptureCurrent.assign(raw.ViewCurrent.begin(), raw.ViewCurrent.end());
    raw.CaptureTravel.assign(raw.ViewTravel.begin(), raw.ViewTravel.end());
    raw.CaptureContacts.assign(raw.ViewContacts.begin(), raw.ViewContacts.end());
}

// Waits, processing events, until `buffer` holds `bytes`, `timeoutMs` has passed or the
// port is gone.
bool awaitBytes(DeviceLink& link, const ByteBuffer& buffer, std::size_t bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (buffer.size() < bytes) {
        // A closed port ends the wait early rather than holding the loop for the full timeout.
        if (clock.elapsed() >= timeoutMs || !link.SerialOpen()) return false;
        // Delay processes events, which lets queued serial data reach buffer while this loops.
        Delay(10);
    }
    return true;
}

LinkResult uploadUsb(DeviceLink& link, int record, LinkProgress* dlg, TDataTableType& settings, RawCapture& raw)
{
    const LinkResult failed = LinkResult::failure(linktext::kUploadUsbFailed);
    Bytes reply(protocol::kUsbBlockBytes, 0);
    const auto call = [&](const Bytes& frame, std::uint8_t* into, int intoBytes, LinkProgress* d, int waitMs) {
        Bytes block = protocol::usbBlock(frame);
        // Unlike usbCall, this writes into any destination of any length, so packets can land
        // directly in a view.
        return link.UsbTransact(block.data(), static_cast<int>(block.size()), into, d, waitMs, intoBytes);
    };
    const int replyBytes = static_cast<int>(reply.size());
    int count = 1;
    showProgress(dlg, count, 1);
    int waitMs = 0;
    // A refusal [FC A5 5A] is no wait and no header.
    const auto refused = [&] { return protocol::isUsbRefusal(reply, protocol::cmdGetData); };
    // Record 0 skips the wait query, so its header transfer waits 0 ms.
    if (record != 0) {
        if (call(protocol::getDataUsbFrame(record, protocol::kGetDataWaitQuery, 0), reply.data(), replyBytes, nullptr, 0) != kUsbOk ||
            refused())
            return failed;
        // Example: a reply byte of 30 gives 30 * 100 + 2000 = 5000 ms for the header transfer.
        waitMs = reply[2] * 100 + 2000;
    }
    // Zeroed so the header is decoded only from this transfer's bytes.
    std::fill(reply.begin(), reply.end(), 0);
    if (call(protocol::getDataUsbFrame(record, 0, 0), reply.data(), replyBytes, dlg, waitMs) != kUsbOk || refused())
        return failed;
    const auto header = protocol::headerBufferFromUsbReply(reply);
    protocol::DecodeHeader(header, true, settings);
    // Checked before blk is computed, so a damaged header never sizes the buffers.
    if (!plausibleHeader(settings)) return failed;
    showProgress(dlg, count, protocol::kHeaderRecordBytes);

    const std::size_t blk = protocol::sampleBlockBytes(settings.iM3TestTime, settings.iCaptureRate);
    const std::size_t packets = protocol::usbPacketCount(blk);
    // Packets land straight in their view: every packet is read whole, so the view holds
    // room for the last one's padding until the transfer is done. The view still holds the
    // last upload, so only growth is zeroed; every byte of it is written below.
    const std::size_t room = std::max(blk, protocol::kSampleBlockHead + packets * protocol::kUsbPacketBytes);
    const auto copyToCapture = [&](int signal) {
        const ByteBuffer& view = *viewOf(raw, signal);
        captureOf(raw, signal)->assign(view.begin(), view.end());
    };
    for (int signal = protocol::kSignalCurrent; signal <= protocol::kSignalContacts; ++signal) {
        ByteBuffer& view = *viewOf(raw, signal);
        // In mode 2 travel is not transferred; its view and capture become blk zero bytes.
        if (signal == protocol::kSignalTravel && settings.iTestMode == 2) {
            view.assign(blk, 0);
            copyToCapture(signal);
            continue;
        }
        view.resize(room);
        // count rises once per transferred signal, reaching at most 4, the top of the count range
        // set in UploadTest.
        showProgress(dlg, ++count, 0);
        for (std::size_t k = 0; k < packets; ++k) {
            // Packet k is written at head + k * packet size, leaving the head bytes for the
            // zeroing below.
            std::uint8_t* at = view.data() + protocol::kSampleBlockHead + k * protocol::kUsbPacketBytes;
            // Any failed packet fails the whole upload; UploadTest then clears the partly filled
            // buffers.
            if (call(protocol::getDataUsbFrame(record, signal, static_cast<int>(k)), at,
                     static_cast<int>(protocol::kUsbPacketBytes), nullptr, 0) != kUsbOk)
                return failed;
        }
        // Truncating to blk drops the last packet's padding.
        view.resize(blk);
        std::fill_n(view.begin(), protocol::kSampleBlockHead, 0);
        // min keeps the tail fill inside the view when blk is smaller than the tail size.
        std::fill(view.end() - static_cast<std::ptrdiff_t>(std::min(blk, protocol::kSampleBlockTail)), view.end(), 0);
        copyToCapture(signal);
        showProgress(dlg, count, protocol::kHeaderRecordBytes);
    }
    return LinkResult::success();
}

LinkResult uploadSerial(DeviceLink& link, int record, LinkProgress* dlg, TDataTableType& settings, RawCapture& raw)
{
    const LinkResult failed = LinkResult::failure(linktext::kUploadSerialFailed);
    for (ByteBuffer* b : sampleBuffers(raw)) b->clear();  // a signal the stream lacks stays empty
    CommandExchange& ex = link.exchange();
    const int baud = link.SerialBaudRate();

    // Each request arms the exchange with its expected code and the waiting flag, then sends
    // without waiting; the answers arrive in the exchange's buffers.
    const auto request = [&](std::uint8_t code, const Bytes& frame) {
        ex.ExpectedCommand = code;
        ex.gbWaiting = true;
        return link.SendNoWait(frame.data(), frame.size());
    };

    if (!request(protocol::cmdInfoA1, protocol::infoA1Frame())) return failed;
    // A1 must be received in full before A0 is requested; A0 must also pass its validity check.
    if (!awaitBytes(link, ex.InfoBlockA1, protocol::kInfoA1Bytes, infoBlockWaitMs(protocol::kInfoA1Bytes, baud))) return failed;
    if (!request(protocol::cmdInfoA0, protocol::infoA0Frame())) return failed;
    if (!awaitBytes(link, ex.InfoBlockA0, protocol::kInfoA0Bytes, infoBlockWaitMs(protocol::kInfoA0Bytes, baud)) ||
        !protocol::isValidInfoA0(ex.InfoBlockA0))
        return failed;

    // Cleared before the data request, so the stream begins with the header.
    ex.DataStream.clear();
    if (!request(protocol::cmdGetData, protocol::getDataSerialFrame(record))) return failed;

    const std::size_t headerBytes = protocol::kHeaderRecordBytes;
    bool headerTaken = false;
    std::array<bool, 3> seen{};
    int count = 1;
    std::size_t blk = 0;
    std::size_t total = 0;
    std::size_t lastLength = 0;
    QElapsedTimer sinceByte;
    sinceByte.start();
    while (true) {
        const std::size_t length = ex.DataStream.size();
        // The stall clock restarts on any growth, so kUploadStallMs limits silence, not total
        // upload time.
        if (length != lastLength) {
            lastLength = length;
            sinceByte.restart();
        }
        // The header is decoded once, as soon as its bytes are present, to size the blocks and the
        // expected total.
        if (!headerTaken && length >= headerBytes) {
            protocol::DecodeHeader(std::span(ex.DataStream.data(), headerBytes), false, settings);
            if (!plausibleHeader(settings)) {
                ex.gbWaiting = false;
                return failed;
            }
            blk = protocol::sampleBlockBytes(settings.iM3TestTime, settings.iCaptureRate);
            total = protocol::serialUploadBytes(settings.iTestMode, blk);
            headerTaken = true;
            ++count;
            // From here the inner bar measures one block instead of the header.
            if (dlg) dlg->SetProcessRange(1, static_cast<int>(std::min<std::size_t>(blk, 0x7FFFFFFF)));
        }
        int blocksSeen = 0;
        if (headerTaken) {
            for (std::size_t k = 1; k <= 3; ++k) {
                // Block k counts as seen once the stream holds header + k * blk bytes. Example:
                // with blk 1000, block 2 appears at header + 2000.
                if (!seen[k - 1] && length >= k * blk + headerBytes) {
                    seen[k - 1] = true;
                    ++count;
                }
                blocksSeen += seen[k - 1] ? 1 : 0;
            }
            if (length >= total) ex.gbWaiting = false;
        }
        // A closed port fails the upload only while the stream is still short; a complete stream
        // is kept.
        if (!link.SerialOpen() && !(headerTaken && length >= total)) {
            // The device vanished mid-stream.
            ex.gbWaiting = false;
            return failed;
        }
        if (!ex.gbWaiting) break;
        if (sinceByte.elapsed() >= kUploadStallMs) {
            // The instrument went silent: fail rather than wait for ever on a partial stream.
            ex.gbWaiting = false;
            return failed;
        }
        // The inner position is the bytes into the current block: length minus the header minus
        // the completed blocks.
        showProgress(dlg, count,
                     static_cast<qint64>(length) - (headerTaken ? static_cast<qint64>(headerBytes) : 0) -
                         static_cast<qint64>(blk) * blocksSeen);
        Delay(10);
    }

    if (!headerTaken) return failed;
    const ByteBuffer& stream = ex.DataStream;
    for (std::size_t k = 1; k <= 3; ++k) {
        // A block not fully present ends the copy; the check below then fails any mode that needed
        // it.
        if (stream.size() < k * blk + headerBytes) break;
        const std::size_t start = headerBytes + (k - 1) * blk;
        // The signal comes from the block's fifth byte, not its position, so blocks may arrive in
        // any order; an unknown value skips the block.
        ByteBuffer* target = viewOf(raw, stream[start + 4]);
        if (!target) continue;
        target->assign(stream.begin() + static_cast<std::ptrdiff_t>(start),
                       stream.begin() + static_cast<std::ptrdiff_t>(start + blk));
    }
    // A block with a damaged head leaves its signal empty: never present such a test as
    // complete.
    for (int signal = protocol::kSignalCurrent; signal <= protocol::kSignalContacts; ++signal)
        if (protocol::modeUploadsSignal(settings.iTestMode, signal) && viewOf(raw, signal)->size() != blk) return failed;
    copyViewsToCaptures(raw);
    return LinkResult::success();
}

}  // namespace

LinkResult UploadTest(DeviceLink& link, int record, const UploadHooks& hooks)
{
    MeasurementModel& m = link.model();
    CommandExchange& ex = link.exchange();

    // openProgress may return null, and every use below allows for that.
    LinkProgress* dlg = link.openProgress(linktext::kUploadTip);
    if (dlg) {
        dlg->HideCancel();
        // Outer range 1..4: the header plus up to three signals.
        dlg->SetCountRange(1, 4);
        dlg->SetProcessRange(1, static_cast<int>(protocol::kHeaderRecordBytes));
    }
    ex.gbWaiting = true;
    ex.DataStream.clear();
    ex.InfoBlockA0.clear();
    ex.InfoBlockA1.clear();
    // The upload fills the link's own buffers, holding the memory of the last test; the
    // model's are empty until the upload has succeeded.
    RawCapture& work = link.uploadBuffers();
    const auto workBuffers = sampleBuffers(work);
    const auto modelBuffers = sampleBuffers(m.Raw);
    // After this swap the model holds the work buffers' former contents, which clearAll then
    // empties.
    for (std::size_t i = 0; i < workBuffers.size(); ++i) std::swap(*workBuffers[i], *modelBuffers[i]);
    m.Raw.clearAll();
    // Each hook is optional and is called only when set.
    if (hooks.resetAnalysis) hooks.resetAnalysis();

    // Decoded into a copy: a failed upload leaves the settings as they were.
    TDataTableType settings = m.TestSettings;
    const LinkResult result = m.gbCommMode ? uploadUsb(link, record, dlg, settings, work)
                                           : uploadSerial(link, record, dlg, settings, work);
    // Cleared on every outcome, once either path has returned.
    ex.gbWaiting = false;
    DeviceLink::closeProgress(dlg);
    if (!result) {
        // On failure the work buffers are emptied and the model stays empty; the previous test is
        // not restored.
        for (ByteBuffer* b : workBuffers) b->clear();
        ex.clearUploadBuffers();
        return result;
    }
    m.TestSettings = settings;
    // The second swap puts the uploaded samples into the model and gives the model's emptied
    // buffers back as the next upload's work buffers.
    for (std::size_t i = 0; i < workBuffers.size(); ++i) std::swap(*workBuffers[i], *modelBuffers[i]);

    m.Raw.iCaptureInterval = m.TestSettings.iTimeInterval;
    // USB samples are flagged little-endian; serial samples are not.
    m.Raw.gbLittleEndianSamples = m.gbCommMode;
    ex.clearUploadBuffers();
    m.gbSaved = false;
    // There is data only if the current view holds more than its head bytes.
    m.gbHaveData = m.Raw.ViewCurrent.size() > kBufferHead;
    // Record 0 is stamped with the PC's current local time.
    if (record == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        setTestDateTime(m.TestTitle, tm);
    }
    if (hooks.clearCursorEdit) hooks.clearCursorEdit();
    // Interval 2 over USB is recorded as 1; the samples are resampled only if that hook is set.
    if (m.TestSettings.iTimeInterval == 2 && m.gbCommMode) {
        m.Raw.iCaptureInterval = 1;
        if (hooks.resampleViews) hooks.resampleViews(m);
    }
    return LinkResult::success();
}
