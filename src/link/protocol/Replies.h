#pragma once
// Reply forms of the instrument (built by the simulator, read by the PC), the contact-state
// bytes and the title record. Plain C++; no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "CommandCodes.h"
#include "Frame.h"
#include "GlobVar.h"

namespace protocol {

// --- Contact-state bytes S1 S2 (replies of F7 and the FA step report) ---
// closedMask: bit k-1 set = channel k (1..12, A1..C4) closed.
struct StateBytes {
    std::uint8_t s1 = 0, s2 = 0;
};
StateBytes stateBytesFromMask(std::uint16_t closedMask);
std::uint16_t maskFromStateBytes(std::uint8_t s1, std::uint8_t s2);
// Channel k's bit in a contact sample word (A1 bit 0, A2 1, A3 6, A4 7, B1 2, ...).
int contactWordBit(int channel);
std::uint16_t contactWordFromMask(std::uint16_t closedMask);

// --- Handshake [E0 b1 b2] ---
struct Handshake {
    std::uint8_t sampleCode = 0;  // DeviceSampleCode: 0 both rates, 1 10 ksps only
    std::uint8_t powerCode = 0;   // DevicePowerCode: byte 2 bits 0..3
    std::uint8_t variant = 0;     // DeviceVariant: byte 2 bits 4..7
};
Bytes handshakeReply(const Handshake& h);
Handshake decodeHandshake(std::uint8_t b1, std::uint8_t b2);

// A USB reply block that refuses the command: [code A5 5A] at its start.
bool isUsbRefusal(std::span<const std::uint8_t> reply, std::uint8_t code);

// --- Fixed blocks ---
Bytes goodbyeReply();  // 17 bytes, E1 42 59 ...
Bytes infoA1Block();   // 193 bytes, A1 ...  AA 55
Bytes infoA0Block();   // 1621 bytes, A0 50 06 ... AA 55
// True when the block is at least 1621 bytes, starts A0 50 06 and has AA 55 at 1619..1620.
bool isValidInfoA0(std::span<const std::uint8_t> block);

// --- Data replies ---
struct ClockFields {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const ClockFields&) const = default;
};
Bytes clockReply(const ClockFields& c);  // [F1 06 YY MM DD hh mm ss AA 55]
// From a serial reply of exactly 10 bytes in that form, or a USB block (bytes 2..7).
std::optional<ClockFields> decodeClockReply(std::span<const std::uint8_t> reply, Path path);
// A clock can only read month 1..12, day 1..31, hour 0..23, minute and second 0..59.
bool clockFieldsPossible(const ClockFields& c);
ClockFields decodeClockData(std::span<const std::uint8_t> data);  // the 6 data bytes

Bytes channelStateReply(StateBytes s);                  // [F7 02 S1 S2 AA 55]
Bytes sensorStateReply(std::uint8_t picture);           // [F8 01 P AA 55]
Bytes recordCountReply(std::uint8_t count);             // [FD 01 N AA 55]
Bytes powerReport(std::uint8_t volts);                  // [F9 01 V AA 55]
Bytes stepVoltageReport(std::uint8_t volts);            // [FA 01 V AA 55]
Bytes stepStateReport(StateBytes s, std::uint8_t volts);  // [FA 03 S1 S2 V AA 55]
// Calibration report [F4 x VH VL MH ML]: set and measured voltage.
Bytes calibrationReport(int setVolts, int measuredVolts);
// USB reply to the stored-record wait query: [FC 01 W AA 55]; PC wait = W x 100 + 2000 ms.
Bytes recordWaitReply(std::uint8_t waitTenths);

// --- Title record (107 bytes, commands F2 / F3) ---
// Text slots hold characters 0x20..0x7F as byte - 0x20; bytes above 0x5F are padding.
// Building: each text keeps its first 13 characters that the slot can carry (other bytes,
// such as GBK, are left out) and is padded with 0xFF; the factory year is stored as
// year - 1900 (a two-digit year yy counts as 20yy).
std::array<std::uint8_t, kTitleRecordBytes> encodeTitleRecord(const TTestTitle& title);
std::array<std::uint8_t, kTitleRecordBytes> encodeTitleRecord(const TRestParamDataType& rest);
// One 13-byte slot back to text (padding dropped).
std::string decodeTitleText(std::span<const std::uint8_t> slot);
inline constexpr std::size_t kTitleTextSlots[8] = {0, 13, 26, 42, 55, 68, 81, 94};
inline constexpr std::size_t kTitleYearAt = 39;

}  // namespace protocol
