#pragma once
// Command codes of the instrument and the fixed sizes of its replies. Plain C++; no Qt.

#include <cstddef>
#include <cstdint>

namespace protocol {

inline constexpr std::uint8_t cmdHandshake = 0xE0;
inline constexpr std::uint8_t cmdGoodbye = 0xE1;
inline constexpr std::uint8_t cmdEndTest = 0xE2;
inline constexpr std::uint8_t cmdSetClock = 0xF0;
inline constexpr std::uint8_t cmdReadClock = 0xF1;
inline constexpr std::uint8_t cmdWriteTitle = 0xF2;
inline constexpr std::uint8_t cmdReadTitle = 0xF3;
inline constexpr std::uint8_t cmdCalibrate = 0xF4;
inline constexpr std::uint8_t cmdParams = 0xF5;
inline constexpr std::uint8_t cmdChannelState = 0xF7;
inline constexpr std::uint8_t cmdSensorState = 0xF8;
inline constexpr std::uint8_t cmdPower = 0xF9;
inline constexpr std::uint8_t cmdTest = 0xFA;
inline constexpr std::uint8_t cmdSaveSD = 0xFB;
inline constexpr std::uint8_t cmdGetData = 0xFC;
inline constexpr std::uint8_t cmdRecordCount = 0xFD;
inline constexpr std::uint8_t cmdDeleteRecord = 0xFE;
inline constexpr std::uint8_t cmdCommMode = 0xFF;
inline constexpr std::uint8_t cmdInfoA0 = 0xA0;
inline constexpr std::uint8_t cmdInfoA1 = 0xA1;
inline constexpr std::uint8_t cmdPrint = 0xA3;

// Frame end mark and the two acknowledgement tails.
inline constexpr std::uint8_t kEnd1 = 0xAA, kEnd2 = 0x55;
inline constexpr std::uint8_t kNak1 = 0xA5, kNak2 = 0x5A;

// Argument bytes of cmdCommMode: switch the instrument to USB / to RS232.
inline constexpr std::uint8_t kCommModeUsb = 0x33;
inline constexpr std::uint8_t kCommModeSerial = 0x44;
// USB cmdGetData signal byte G asking for the stored-record wait.
inline constexpr std::uint8_t kGetDataWaitQuery = 0xFF;

inline constexpr std::size_t kParamBlockBytes = 70;
inline constexpr std::size_t kTitleRecordBytes = 107;
inline constexpr std::size_t kHeaderRecordBytes = 193;
inline constexpr std::size_t kInfoA1Bytes = 193;    // at least this many
inline constexpr std::size_t kInfoA0Bytes = 1621;   // A0 50 06 ... AA 55
inline constexpr std::size_t kGoodbyeBytes = 17;    // E1 42 59 ...
inline constexpr std::size_t kSampleBlockHead = 6;  // byte 4 = signal number
inline constexpr std::size_t kSampleBlockTail = 2;

// USB: command and reply blocks, and the sample packets of an upload.
inline constexpr std::size_t kUsbBlockBytes = 4096;
inline constexpr std::size_t kUsbPacketBytes = 200000;
// The USB header reply lacks the record's first two bytes.
inline constexpr std::size_t kUsbHeaderShift = 2;

// Signal numbers of an upload (head byte 4 on RS232, G over USB).
inline constexpr std::uint8_t kSignalCurrent = 1;
inline constexpr std::uint8_t kSignalTravel = 2;
inline constexpr std::uint8_t kSignalContacts = 3;

// How the PC sends a command over RS232: a bare code ([E0]), a short frame
// ([F1 AA 55]) or a framed one (code, length, data, AA 55).
enum class SerialShape { Bare, Short, Framed, Unknown };
SerialShape serialShape(std::uint8_t code);

// Short English name of a command for logs ("handshake", "params" ...); "?" when unknown.
const char* commandName(std::uint8_t code);

}  // namespace protocol
