/*
 * Writes and reads the fixed-offset header record through two shared tables of member pointers,
 * one for single-byte fields and one for big-endian 16-bit fields. Because the encoder and
 * DecodeHeader walk the same tables, they cannot disagree on an offset. The recording length at
 * offset 6 and the one-byte trigger current at 74 are handled outside the tables. The USB helpers
 * move the record by kUsbHeaderShift bytes, so a USB reply decodes at the same offsets as a serial
 * stream.
 */
#include "HeaderRecord.h"

#include <algorithm>

namespace protocol {

namespace {

using S = TDataTableType;

constexpr std::size_t kTestTimeAt = 6;
constexpr std::size_t kDateTimeAt = 75;
constexpr std::size_t kTitleAt = 81;

// Pairs a record offset with a pointer to a uint8_t member, so one loop can read or write any
// listed byte field.
struct ByteField {
    std::size_t offset;
    std::uint8_t S::* field;
};
struct WordField {
    std::size_t offset;
    std::int32_t S::* field;
};

// iM3TestTime (offset 6) is handled apart: its USB form differs.
constexpr ByteField kBytes[] = {
    {5, &S::iTestMode},         {7, &S::iCaptureRate},      {8, &S::iDuanKouShu},
    {10, &S::iResSetUp},        {19, &S::iSpeedPage},       {41, &S::iSourceMode},
    {45, &S::iOperateMode},     {66, &S::iM1VoltageOffset}, {67, &S::iM1TimeOffset},
    {68, &S::iLowVolTrig},      {70, &S::iTrigModeVoltage}, {71, &S::iTrigModeCurrent},
    {72, &S::iTrigModeSensor},  {73, &S::iTrigModeCloseOpen},
};

// Each word takes two bytes, high byte first; iTT11 at 20 fills 20 and 21. Offsets therefore step
// by two, skipping the byte fields at 19, 41 and 45.
constexpr WordField kWords[] = {
    {11, &S::iTestResLength},
    {13, &S::iTestResDistance},
    {15, &S::iTestResAdd},
    {17, &S::iOutSddyS},
    {20, &S::iTT11},
    {22, &S::iTT12},
    {24, &S::iTT2},
    {26, &S::iSS11},
    {28, &S::iSS12},
    {30, &S::iSS2},
    {32, &S::iPP11},
    {34, &S::iPP12},
    {36, &S::iPP21},
    {38, &S::iPP22},
    {42, &S::iSetVoltage},
    {46, &S::iOpenTime},
    {48, &S::iCloseTime},
    {50, &S::iOpenCloseDelay},
    {52, &S::iCloseOpenDelay},
    {54, &S::iOpenCloseOpenDelay1},
    {56, &S::iOpenCloseOpenDelay2},
    {58, &S::iCloseOpenCloseDelay1},
    {60, &S::iCloseOpenCloseDelay2},
    {62, &S::iM1StartVoltage},
    {64, &S::iM1StopVoltage},
};

// Only the low byte of iTrigCurrent is stored; 300 (0x12C) goes out as 0x2C and decodes back as
// 44.
constexpr std::size_t kTrigCurrentAt = 74;

}  // namespace

HeaderRecord encodeHeaderRecord(const TDataTableType& s, bool forUsb, const HeaderExtras& extras)
{
    HeaderRecord r{};
    // The instrument's own mark; the PC never reads it (and USB drops it).
    r[0] = cmdGetData;
    r[1] = 0xC1;
    for (const auto& f : kBytes)
        r[f.offset] = s.*f.field;
    // The USB form inverts the length: 10 goes out as 245. DecodeHeader undoes it with the same
    // subtraction when fromUsb is set.
    r[kTestTimeAt] = forUsb ? static_cast<std::uint8_t>(255 - s.iM3TestTime) : s.iM3TestTime;
    for (const auto& f : kWords) {
        // Casting to unsigned before shifting keeps the low 16 bits of any value, so -1 is written
        // as FF FF.
        const auto v = static_cast<std::uint32_t>(s.*f.field);
        r[f.offset] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        r[f.offset + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
    r[kTrigCurrentAt] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.iTrigCurrent) & 0xFF);
    // The date fills 75..80 and the title record starts at 81, right after it. Neither overlaps a
    // decoded field.
    std::copy(extras.testDateTime.begin(), extras.testDateTime.end(), r.begin() + kDateTimeAt);
    std::copy(extras.titleRecord.begin(), extras.titleRecord.end(), r.begin() + kTitleAt);
    return r;
}

std::array<std::uint8_t, kUsbBlockBytes> usbHeaderReply(const HeaderRecord& usbRecord)
{
    std::array<std::uint8_t, kUsbBlockBytes> block{};
    // The record's bytes from kUsbHeaderShift onward land at the block's start, and the rest of
    // the block stays zero.
    std::copy(usbRecord.begin() + kUsbHeaderShift, usbRecord.end(), block.begin());
    return block;
}

std::array<std::uint8_t, kHeaderRecordBytes> headerBufferFromUsbReply(std::span<const std::uint8_t> reply)
{
    std::array<std::uint8_t, kHeaderRecordBytes> buffer{};
    // The copy is capped at the room after the shift, so longer replies are cut off. Short ones
    // leave the tail of the buffer zero.
    const std::size_t n = std::min(reply.size(), kHeaderRecordBytes - kUsbHeaderShift);
    std::copy_n(reply.begin(), n, buffer.begin() + kUsbHeaderShift);
    return buffer;
}

bool DecodeHeader(std::span<const std::uint8_t> h, bool fromUsb, TDataTableType& s)
{
    // The check comes before any write, so a short buffer leaves settings exactly as they were.
    if (h.size() < kHeaderRecordBytes)
        return false;
    for (const auto& f : kBytes)
        s.*f.field = h[f.offset];
    s.iM3TestTime = fromUsb ? static_cast<std::uint8_t>(255 - h[kTestTimeAt]) : h[kTestTimeAt];
    for (const auto& f : kWords)
        s.*f.field = (h[f.offset] << 8) | h[f.offset + 1];
    s.iTrigCurrent = h[kTrigCurrentAt];
    // Runs after every field is stored, so the flags follow the iDuanKouShu just decoded.
    rebuildChannelFlags(s);
    return true;
}

}  // namespace protocol
