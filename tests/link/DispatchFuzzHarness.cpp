/*
 * Runs one fuzz input against a fresh MeasurementModel and CommandExchange. The exchange is
 * started with the chosen command, and each batch goes through ReplyDispatcher in turn. The
 * invariants are checked after every batch, not just at the end, so the first batch that breaks
 * one ends the run with false.
 */
#include "DispatchFuzzHarness.h"

#include <algorithm>
#include <array>

#include "ReplyDispatcher.h"

namespace {
// Byte 0 is taken modulo these 23 entries, so every byte value picks a command.
constexpr std::array<std::uint8_t, 23> kCodes{0xA0, 0xA1, 0xFC, 0xF0, 0xF1, 0xF2, 0xF3, 0xF5, 0xF6, 0xFB, 0xFD, 0xFE,
                                              0xFF, 0xF7, 0xF8, 0xF4, 0xF9, 0xFA, 0xE0, 0xE1, 0xE2, 0xA3, 0x00};

// Commands whose replies are counted in RecvCount against a buffer. For F7 and F8 that buffer is
// StatusBuffer; for the others it is ReplyBuffer.
bool framed(std::uint8_t code)
{
    switch (code) {
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF5: case 0xF6: case 0xFB:
    case 0xFD: case 0xFE: case 0xFF: case 0xF7: case 0xF8:
        return true;
    default:
        return false;
    }
}
}  // namespace

bool runDispatchFuzzInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return true;
    MeasurementModel m;
    CommandExchange ex;
    const std::uint8_t code = kCodes[data[0] % kCodes.size()];
    // Two bits each give a test mode and a channel count of 1 to 4.
    m.TestSettings.iTestMode = static_cast<std::uint8_t>(1 + (data[1] & 3));
    m.TestSettings.iDuanKouShu = static_cast<std::uint8_t>(1 + ((data[1] >> 2) & 3));
    ex.begin(code);
    std::size_t pos = 2;
    std::size_t fed = 0;
    while (pos < size) {
        // The length byte is clamped to what remains after it, so a short tail is fed short
        // instead of reading past the end.
        const std::size_t n = std::min<std::size_t>(data[pos], size - pos - 1);
        ++pos;
        const bool wasWaiting = ex.gbWaiting;
        const ByteBuffer before = ex.ReplyBuffer;
        ReplyDispatcher(ex, data + pos, n, m);
        fed += n;
        pos += n;
        // Once the exchange has stopped waiting, later bytes must neither restart waiting nor
        // change ReplyBuffer.
        if (!wasWaiting && (ex.gbWaiting || ex.ReplyBuffer != before)) return false;  // dropped means untouched
        if (framed(code)) {
            const ByteBuffer& target = (code == 0xF7 || code == 0xF8) ? ex.StatusBuffer : ex.ReplyBuffer;
            if (static_cast<std::size_t>(ex.RecvCount) != target.size() && ex.RecvCount != 0) return false;
            // 259 is 255 plus 4.
            if (ex.RecvCount > 255 + 4) return false;
            if (ex.gbReplyOK && ex.gbWaiting) return false;
        }
        if (ex.ReplyBuffer.size() > 4096 && !framed(code)) return false;
        // Collected stream and info-block bytes can never exceed the total bytes fed so far.
        if (ex.DataStream.size() + ex.InfoBlockA0.size() + ex.InfoBlockA1.size() > fed) return false;
    }
    return true;
}
