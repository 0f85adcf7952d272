/*
 * Builds the instrument's replies and decodes the ones the PC reads. Short data replies go through
 * buildFrame via frameOf. The fixed goodbye and info blocks are laid out by hand as code, length,
 * text, zero fill and end bytes. Contact states move between a channel mask and the wire's contact
 * word through the single contactWordBit table, used in both directions. Title records pack eight
 * 13-byte text slots and a three-byte date, with text shifted down by 0x20.
 */
#include "Replies.h"

#include <algorithm>
#include <cstring>

namespace protocol {

namespace {
// Wraps an initializer list as a span, so each short reply can be written as a literal byte list.
Bytes frameOf(std::uint8_t code, std::initializer_list<std::uint8_t> data)
{
    return buildFrame(code, std::span(data.begin(), data.size()));
}
}  // namespace

// Contact word and state bytes share one bit map: the word is S1 x 256 + S2.
StateBytes stateBytesFromMask(std::uint16_t closedMask)
{
    // For example, mask 0x0004 (channel 3) maps to word bit 6, which is 0x0040, giving S1 0x00 and
    // S2 0x40.
    const std::uint16_t w = contactWordFromMask(closedMask);
    return {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
}

std::uint16_t maskFromStateBytes(std::uint8_t s1, std::uint8_t s2)
{
    const std::uint16_t w = static_cast<std::uint16_t>((s1 << 8) | s2);
    std::uint16_t mask = 0;
    // Word bits 12..15 belong to no channel and are ignored.
    for (int k = 1; k <= kChannelCount; ++k)
        if (w & (1u << contactWordBit(k)))
            mask |= static_cast<std::uint16_t>(1u << (k - 1));
    return mask;
}

int contactWordBit(int channel)
{
    // Each word bit 0..11 appears exactly once, so mask and word convert both ways without loss.
    static constexpr int kBits[kChannelCount] = {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11};
    // Out-of-range channels give -1. The loops here only ask for 1..kChannelCount, so -1 is never
    // used as a shift.
    return channel >= 1 && channel <= kChannelCount ? kBits[channel - 1] : -1;
}

std::uint16_t contactWordFromMask(std::uint16_t closedMask)
{
    std::uint16_t w = 0;
    for (int k = 1; k <= kChannelCount; ++k)
        if (closedMask & (1u << (k - 1)))
            w |= static_cast<std::uint16_t>(1u << contactWordBit(k));
    return w;
}

Bytes handshakeReply(const Handshake& h)
{
    // powerCode fills the low nibble and variant the high nibble; power 3 with variant 2 gives
    // 0x23. A variant above 15 loses its top bits in the byte cast.
    return {cmdHandshake, h.sampleCode, static_cast<std::uint8_t>((h.powerCode & 0x0F) | (h.variant << 4))};
}

Handshake decodeHandshake(std::uint8_t b1, std::uint8_t b2)
{
    // Splits byte 2 back into the same two nibbles handshakeReply packed.
    return {b1, static_cast<std::uint8_t>(b2 & 0x0F), static_cast<std::uint8_t>(b2 >> 4)};
}

Bytes goodbyeReply()
{
    const char text[] = "BYE KM4710 v39";  // starts 42 59
    // The block starts zeroed. The text then fills bytes 1..kGoodbyeBytes-3, right up to the end
    // markers.
    Bytes b(kGoodbyeBytes, 0);
    b[0] = cmdGoodbye;
    std::memcpy(b.data() + 1, text, kGoodbyeBytes - 3);
    b[kGoodbyeBytes - 2] = kEnd1;
    b[kGoodbyeBytes - 1] = kEnd2;
    return b;
}

namespace {
// Lays out code, length bytes, text cut to fit before the two end bytes, and zeros in between.
Bytes infoBlock(std::uint8_t code, std::size_t total, std::initializer_list<std::uint8_t> lengthBytes, const char* text)
{
    Bytes b(total, 0);
    b[0] = code;
    std::copy(lengthBytes.begin(), lengthBytes.end(), b.begin() + 1);
    const std::size_t at = 1 + lengthBytes.size();
    // The min keeps the text off the end markers. With 193 bytes and one length byte, at is 2 and
    // 189 bytes are free.
    std::memcpy(b.data() + at, text, std::min(std::strlen(text), total - at - 2));
    b[total - 2] = kEnd1;
    b[total - 1] = kEnd2;
    return b;
}
}  // namespace

Bytes infoA1Block()
{
    // The length byte counts the data between the header and the end bytes: 193 - 4 = 189.
    return infoBlock(cmdInfoA1, kInfoA1Bytes, {static_cast<std::uint8_t>(kInfoA1Bytes - 4)}, "KM4710 SIM FW3.9 SN000001");
}

Bytes infoA0Block()
{
    // Sixteen-bit length low byte first: 0x0650 = 1616 data bytes.
    return infoBlock(cmdInfoA0, kInfoA0Bytes, {0x50, 0x06}, "KM4710 CAL TABLE");
}

bool isValidInfoA0(std::span<const std::uint8_t> b)
{
    // Bytes past 1620 are not examined, so a longer buffer with this prefix still passes.
    return b.size() >= kInfoA0Bytes && b[0] == cmdInfoA0 && b[1] == 0x50 && b[2] == 0x06 && b[1619] == kEnd1
        && b[1620] == kEnd2;
}

Bytes clockReply(const ClockFields& c)
{
    // The year is stored as an offset from 2000, low byte only: 2025 becomes 25.
    const std::uint8_t d[6] = {static_cast<std::uint8_t>((c.year - 2000) & 0xFF), static_cast<std::uint8_t>(c.month),
                               static_cast<std::uint8_t>(c.day),  static_cast<std::uint8_t>(c.hour),
                               static_cast<std::uint8_t>(c.minute), static_cast<std::uint8_t>(c.second)};
    return buildFrame(cmdReadClock, d);
}

ClockFields decodeClockData(std::span<const std::uint8_t> d)
{
    if (d.size() < 6)
        return {};
    // Adds 2000 back without any range check; clockFieldsPossible is the separate check.
    return {d[0] + 2000, d[1], d[2], d[3], d[4], d[5]};
}

std::optional<ClockFields> decodeClockReply(std::span<const std::uint8_t> r, Path path)
{
    // A serial reply must be the exact 10-byte frame. A USB block only needs 8 bytes, and its
    // code, length and end bytes are not checked. The data sits at 2..7 on both paths.
    if (path == Path::Serial) {
        if (r.size() != 10 || r[0] != cmdReadClock || r[1] != 6 || r[8] != kEnd1 || r[9] != kEnd2)
            return std::nullopt;
    } else if (r.size() < 8) {
        return std::nullopt;
    }
    return decodeClockData(r.subspan(2, 6));
}

bool clockFieldsPossible(const ClockFields& c)
{
    return c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.hour >= 0 && c.hour <= 23 && c.minute >= 0 &&
           c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

bool isUsbRefusal(std::span<const std::uint8_t> reply, std::uint8_t code)
{
    // Only the first three bytes are classified; anything after them is ignored.
    return reply.size() >= 3 && classifyAck(reply.first(3), code) == AckKind::Negative;
}

Bytes channelStateReply(StateBytes s) { return frameOf(cmdChannelState, {s.s1, s.s2}); }

Bytes sensorStateReply(std::uint8_t picture) { return frameOf(cmdSensorState, {picture}); }

Bytes recordCountReply(std::uint8_t count) { return frameOf(cmdRecordCount, {count}); }

Bytes powerReport(std::uint8_t volts) { return frameOf(cmdPower, {volts}); }

Bytes stepVoltageReport(std::uint8_t volts) { return frameOf(cmdTest, {volts}); }

Bytes stepStateReport(StateBytes s, std::uint8_t volts) { return frameOf(cmdTest, {s.s1, s.s2, volts}); }

Bytes calibrationReport(int setVolts, int measuredVolts)
{
    auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
    auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    // Values keep their low 16 bits, high byte first: 1500 gives 05 DC. The frame has a fixed 0x04
    // and no end bytes.
    return {cmdCalibrate, 0x04, hi(setVolts), lo(setVolts), hi(measuredVolts), lo(measuredVolts)};
}

Bytes recordWaitReply(std::uint8_t waitTenths) { return frameOf(cmdGetData, {waitTenths}); }

namespace {

constexpr std::size_t kSlot = 13;
constexpr std::uint8_t kPadding = 0xFF;

void putText(std::uint8_t* slot, std::string_view text)
{
    // Filling with padding first makes every unused tail position read as padding.
    std::fill_n(slot, kSlot, kPadding);
    std::size_t n = 0;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        // Skipped characters use no slot position: "A\tB" stores 0x21 0x22 and then padding.
        if (c < 0x20 || c > 0x7F)
            continue;  // the slot has no code for it
        slot[n++] = static_cast<std::uint8_t>(c - 0x20);
        if (n == kSlot)
            break;
    }
}

std::uint8_t yearByte(int year)
{
    // 2024 gives 124, and a two-digit 24 also gives 124. Years of 2155 and later stay at 255, and
    // other values give 0.
    if (year >= 1900)
        return static_cast<std::uint8_t>(std::min(year - 1900, 255));
    if (year >= 0 && year < 100)
        return static_cast<std::uint8_t>(year + 100);
    return 0;
}

}  // namespace

namespace {

// Record slot order: type, maker, serial, (factory date), location, company, operator,
// instrument, remark.
template <typename Text>
std::array<std::uint8_t, kTitleRecordBytes> titleRecordOf(const std::array<const Text*, 8>& texts, std::uint8_t year,
                                                           int month, int day)
{
    std::array<std::uint8_t, kTitleRecordBytes> r{};
    // The slots at 0, 13 and 26 end at 39, leaving 39..41 for the date before the slot at 42.
    for (int i = 0; i < 8; ++i)
        putText(r.data() + kTitleTextSlots[i], texts[i]->bytes());
    r[kTitleYearAt] = year;
    r[kTitleYearAt + 1] = static_cast<std::uint8_t>(month);
    r[kTitleYearAt + 2] = static_cast<std::uint8_t>(day);
    return r;
}

}  // namespace

std::array<std::uint8_t, kTitleRecordBytes> encodeTitleRecord(const TTestTitle& t)
{
    return titleRecordOf<String128>({&t.strSetXHGG, &t.strSetZZDW, &t.strSetCCBH, &t.strSetSYDD, &t.strSetSYDW,
                                     &t.strSetSYRY, &t.strSetSYYQ, &t.strSetBZ},
                                    yearByte(t.iSetY), t.iSetM, t.iSetD);
}

std::array<std::uint8_t, kTitleRecordBytes> encodeTitleRecord(const TRestParamDataType& rest)
{
    // Here the year goes in unchanged, narrowed to a byte, without yearByte.
    return titleRecordOf<String13>({&rest.strRestXHGG, &rest.strRestZZDW, &rest.strRestCCBH, &rest.strRestSYDD,
                                    &rest.strRestSYDW, &rest.strRestSYRY, &rest.strRestSYYQ, &rest.strRestBZ},
                                   rest.iRestSetY, rest.iRestSetM, rest.iRestSetD);
}

std::string decodeTitleText(std::span<const std::uint8_t> slot)
{
    std::string s;
    // At most 13 bytes are read. Any byte above 0x5F, including the 0xFF padding, is skipped
    // wherever it appears in the slot.
    for (std::size_t i = 0; i < std::min(slot.size(), kSlot); ++i)
        if (slot[i] <= 0x5F)
            s.push_back(static_cast<char>(slot[i] + 0x20));
    return s;
}

}  // namespace protocol
