#pragma once
// The 193-byte header record that starts every upload: the test parameters the instrument
// actually used. Plain C++; no Qt.
//
// Over RS232 it is the first 193 bytes of the stream. Over USB the instrument sends it
// without its first two bytes and with byte 6 (recording length) as 255 - value; the PC
// puts reply bytes 0..190 at offsets 2..192 of its header buffer, so offsets are the same
// on both paths.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "CommandCodes.h"
#include "GlobVar.h"

namespace protocol {

using HeaderRecord = std::array<std::uint8_t, kHeaderRecordBytes>;

// Instrument side. The record in its RS232 form; with forUsb byte 6 holds 255 - value.
// Bytes outside the decoded fields carry the instrument's own data (test date and time at
// 75..80, the title record at 81..187) which the PC does not read.
struct HeaderExtras {
    std::array<std::uint8_t, 6> testDateTime{};  // YY MM DD hh mm ss
    std::array<std::uint8_t, kTitleRecordBytes> titleRecord{};
};
HeaderRecord encodeHeaderRecord(const TDataTableType& settings, bool forUsb, const HeaderExtras& extras = {});
// The USB header reply: the record without its first two bytes, at the start of a zeroed
// 4096-byte block.
std::array<std::uint8_t, kUsbBlockBytes> usbHeaderReply(const HeaderRecord& usbRecord);

// PC side: HeaderBuffer from a USB header reply (reply bytes 0..190 at offsets 2..192;
// bytes 0..1 zero). A reply shorter than 191 bytes gives a buffer of 2 + its length.
std::array<std::uint8_t, kHeaderRecordBytes> headerBufferFromUsbReply(std::span<const std::uint8_t> reply);

// PC side: reads the fields of the header into settings when at least 193 bytes are given,
// then rebuilds the channel display flags from iDuanKouShu. Fewer bytes: nothing changes
// and the result is false. fromUsb: byte 6 is 255 - iM3TestTime.
bool DecodeHeader(std::span<const std::uint8_t> headerBuffer, bool fromUsb, TDataTableType& settings);

}  // namespace protocol
