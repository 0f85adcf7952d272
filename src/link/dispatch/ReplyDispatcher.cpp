/*
 * Judges each received serial batch by the outstanding command code in CommandExchange. Framed
 * replies are reassembled across batches with RecvCount and ExpectedLength, status replies go to
 * their own buffer, and upload blocks are only accumulated. Test, handshake, goodbye, end-test and
 * print replies are matched against fixed byte patterns. finish is the one place that ends the
 * wait and records the verdict in the exchange. The handshake helpers write the device codes into
 * the model.
 */
#include "ReplyDispatcher.h"

#include <algorithm>
#include <cstring>

#include "StateBits.h"

namespace {

// Clears gbWaiting, so ReplyDispatcher drops every later batch until begin arms a new command.
DispatchOutcome finish(CommandExchange& ex, bool positive)
{
    ex.gbReplyOK = positive;
    ex.gbWaiting = false;
    return positive ? DispatchOutcome::Positive : DispatchOutcome::Negative;
}

bool isAck(const std::uint8_t* d, std::size_t n, std::uint8_t code)
{
    return n == 3 && d[0] == code && d[1] == 0xAA && d[2] == 0x55;
}

bool isNak(const std::uint8_t* d, std::size_t n, std::uint8_t code)
{
    return n == 3 && d[0] == code && d[1] == 0xA5 && d[2] == 0x5A;
}

void replaceWith(ByteBuffer& buffer, const std::uint8_t* d, std::size_t n) { buffer.assign(d, d + n); }

// A reply framed as code, L, L bytes, AA 55, possibly spread over several batches.
DispatchOutcome framedReply(CommandExchange& ex, ByteBuffer& target, const std::uint8_t* d, std::size_t n)
{
    // ReplyDispatcher already rejects empty batches, so this check only guards direct calls.
    if (n == 0) return DispatchOutcome::Dropped;
    if (ex.RecvCount == 0) {
        if (n == 3) {
            if (isNak(d, n, ex.ExpectedCommand)) return finish(ex, false);
            if (isAck(d, n, ex.ExpectedCommand)) return finish(ex, true);
            return DispatchOutcome::Dropped;
        }
        // A lone first byte cannot name the length yet; it is kept and the length is
        // read once byte 1 has arrived.
        ex.ExpectedLength = n >= 2 ? d[1] + 4 : 0;
    } else if (ex.ExpectedLength == 0) {
        ex.ExpectedLength = d[0] + 4;  // byte 1 of the reply opens this batch
    }
    std::size_t take = n;
    bool complete = false;
    // Example: batch F1 06 plus 3 data bytes gives ExpectedLength 6+4=10 and RecvCount 5; a next
    // batch of 7 bytes reaches 10, so only 5 are taken, the reply completes and the 2 extra bytes
    // are discarded.
    if (ex.ExpectedLength > 0 && static_cast<std::size_t>(ex.RecvCount) + n >= static_cast<std::size_t>(ex.ExpectedLength)) {
        take = static_cast<std::size_t>(ex.ExpectedLength - ex.RecvCount);
        complete = true;
    }
    // The reply is written at offset RecvCount, so target holds the whole reply in order from its
    // first byte.
    target.resize(static_cast<std::size_t>(ex.RecvCount) + take);
    std::copy_n(d, take, target.begin() + ex.RecvCount);
    ex.RecvCount += static_cast<int>(take);
    return complete ? finish(ex, true) : DispatchOutcome::Collected;
}

DispatchOutcome testReply(CommandExchange& ex, const std::uint8_t* d, std::size_t n, const TDataTableType& s)
{
    if (n == 3) {
        replaceWith(ex.ReplyBuffer, d, n);
        // Unlike every other command, a negative acknowledgement of 0xFA still ends the wait
        // with success: the instrument refuses a test it has already started.
        if (isAck(d, n, 0xFA) || isNak(d, n, 0xFA)) return finish(ex, true);
        return DispatchOutcome::Collected;
    }
    // In test mode 1 the instrument sends step reports, and the wait ends only when enough
    // contacts are closed.
    if (s.iTestMode == 1) {
        if (n == 5) {
            replaceWith(ex.ReplyBuffer, d, n);
            return DispatchOutcome::Collected;
        }
        if (n >= 7) {
            // Scans for the FA 03 head because a report may sit inside a larger batch; a head with
            // fewer than 7 bytes after it stops the scan.
            for (std::size_t p = 0; p + 1 < n; ++p) {
                if (d[p] != 0xFA || d[p + 1] != 0x03) continue;
                if (p + 7 > n) break;
                replaceWith(ex.ReplyBuffer, d + p, 7);
                // rawClosedCount ignores the channel enable flags and counts the raw state bits.
                if (rawClosedCount(d[p + 2], d[p + 3]) >= channelsForDuanKouShu(s.iDuanKouShu)) return finish(ex, true);
                return DispatchOutcome::Collected;
            }
        }
        return DispatchOutcome::Dropped;
    }
    // Outside mode 1 only a 5-byte FA 01 x AA 55 batch ends the wait; its middle byte is not
    // checked.
    if (n == 5 && d[0] == 0xFA && d[1] == 0x01 && d[3] == 0xAA && d[4] == 0x55) return finish(ex, true);
    return DispatchOutcome::Dropped;
}

// 0xF4 and 0xF9 keep their latest report; a 3-byte batch ends them.
DispatchOutcome reportReply(CommandExchange& ex, const std::uint8_t* d, std::size_t n)
{
    // Every batch replaces the buffer, so only the latest report or the final acknowledgement
    // remains.
    replaceWith(ex.ReplyBuffer, d, n);
    if (isNak(d, n, ex.ExpectedCommand)) return finish(ex, false);
    if (isAck(d, n, ex.ExpectedCommand)) return finish(ex, true);
    return DispatchOutcome::Collected;
}

}  // namespace

DispatchOutcome ReplyDispatcher(CommandExchange& ex, const std::uint8_t* data, std::size_t n, MeasurementModel& m)
{
    // Once a reply has finished, or before any command is armed, every batch is dropped.
    if (!ex.gbWaiting || data == nullptr || n == 0) return DispatchOutcome::Dropped;
    const std::uint8_t* d = data;
    switch (ex.ExpectedCommand) {
    // The info blocks and the 0xFC data stream never finish here; their caller decides when enough
    // bytes have arrived.
    case 0xA0:
        ex.InfoBlockA0.insert(ex.InfoBlockA0.end(), d, d + n);
        return DispatchOutcome::Collected;
    case 0xA1:
        ex.InfoBlockA1.insert(ex.InfoBlockA1.end(), d, d + n);
        return DispatchOutcome::Collected;
    case 0xFC:
        ex.DataStream.insert(ex.DataStream.end(), d, d + n);
        return DispatchOutcome::Collected;
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF5: case 0xF6:
    case 0xFB: case 0xFD: case 0xFE: case 0xFF:
        return framedReply(ex, ex.ReplyBuffer, d, n);
    case 0xF7: case 0xF8:
        return framedReply(ex, ex.StatusBuffer, d, n);
    case 0xF4: case 0xF9:
        return reportReply(ex, d, n);
    case 0xFA:
        return testReply(ex, d, n, m.TestSettings);
    case 0xE0:
        if (ex.RecvCount == 0 && n == 3 && d[0] == 0xE0) {
            storeHandshake(m, d[1], d[2], false);
            // The verdict from finish is not used because Handshake already means positive.
            finish(ex, true);
            return DispatchOutcome::Handshake;
        }
        return DispatchOutcome::Dropped;
    case 0xE1:
        // Only the length and the first three bytes of the 17-byte goodbye reply are checked.
        if (ex.RecvCount == 0 && n == 17 && d[0] == 0xE1 && d[1] == 0x42 && d[2] == 0x59) return finish(ex, true);
        return DispatchOutcome::Dropped;
    case 0xE2:
        // The end-test acknowledgement carries the test command's code.
        if (isNak(d, n, 0xFA)) return finish(ex, false);
        if (isAck(d, n, 0xFA)) return finish(ex, true);
        return DispatchOutcome::Dropped;
    case 0xA3: {
        static constexpr std::uint8_t kEcho[] = {0xA3, 0x01, 0x0F, 0xAA, 0x55};
        if (ex.RecvCount == 0 && n == sizeof kEcho && std::memcmp(d, kEcho, n) == 0) return finish(ex, true);
        return DispatchOutcome::Dropped;
    }
    default:
        return DispatchOutcome::Dropped;
    }
}

// Example: b2 = 0x32 gives DeviceVariant 3 and DevicePowerCode 2; InterPowerMode becomes 0x32 over
// RS232 and 2 over USB.
void storeHandshake(MeasurementModel& m, std::uint8_t b1, std::uint8_t b2, bool viaUsb)
{
    m.DeviceSampleCode = b1;
    m.TestSettings.SampleRate = b1;
    m.DevicePowerCode = b2 & 0x0F;
    m.TestSettings.InterPowerMode = viaUsb ? static_cast<std::uint8_t>(b2 & 0x0F) : b2;
    m.DeviceVariant = static_cast<std::uint8_t>(b2 >> 4);
}

void storeFailedHandshake(MeasurementModel& m)
{
    m.TestSettings.SampleRate = 2;
    m.TestSettings.InterPowerMode = 2;
    m.DeviceSampleCode = 2;
    m.DevicePowerCode = 2;
}

const char* handshakeAxisTitle(const TDataTableType& s) { return s.iCaptureRate == 0 ? "T(0.01ms)" : "T(0.1ms)"; }
