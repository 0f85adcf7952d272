#pragma once
// Instrument frames: building the PC's commands, acknowledgements, and reading commands on
// the instrument's side (the simulator). Plain C++; no Qt.
//
// A frame is code, length L, L data bytes, AA 55. A few commands are a bare code or the
// code followed by AA 55. Over USB the same frame (for some commands without its AA 55,
// see the builders) starts a zeroed 4096-byte block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "CommandCodes.h"

namespace protocol {

using Bytes = std::vector<std::uint8_t>;

enum class Path { Serial, Usb };

// code, L, data, AA 55. Data longer than 255 bytes is cut to 255.
Bytes buildFrame(std::uint8_t code, std::span<const std::uint8_t> data);
// code, AA 55.
Bytes buildShort(std::uint8_t code);
// [code AA 55] or [code A5 5A].
Bytes buildAck(std::uint8_t code, bool positive);

enum class AckKind { Positive, Negative, None };
// Exactly three bytes [code AA 55] / [code A5 5A]; anything else is None. With
// expectedCode >= 0 the first byte must match it too.
AckKind classifyAck(std::span<const std::uint8_t> bytes, int expectedCode = -1);

// --- Commands as the PC sends them (Path picks the RS232 or the USB form) ---
Bytes handshakeFrame();                                       // [E0]
Bytes goodbyeFrame();                                         // [E1]
Bytes endTestFrame();                                         // [E2]
// [F0 06 YY MM DD hh mm ss AA 55]; USB without AA 55. YY = low 8 bits of year - 2000.
Bytes setClockFrame(Path path, int year, int month, int day, int hour, int minute, int second);
// Serial [code AA 55]; USB [code]. For F1, F3, F7, F8, FB, FD.
Bytes queryFrame(Path path, std::uint8_t code);
Bytes calibrateFrame();  // [F4 AA 55]; not offered over USB
// [F2 6B <title record> AA 55]; USB without AA 55.
Bytes writeTitleFrame(Path path, std::span<const std::uint8_t, kTitleRecordBytes> record);
// [F9 03 ON VH VL AA 55], both paths; volts as the low 16 bits.
Bytes powerFrame(bool on, int volts);
// [FA 02 01 V AA 55], both paths; V = low 8 bits of volts (0 for timing tests).
Bytes testFrame(int volts);
// RS232 upload request [FC 02 R 00 AA 55].
Bytes getDataSerialFrame(int record);
// USB upload request [FC 04 R 01 G K]: G 0 header, 1..3 signal, kGetDataWaitQuery wait.
Bytes getDataUsbFrame(int record, int signal, int packet);
Bytes deleteRecordFrame(int record);  // [FE 01 R AA 55], R = 0 deletes all
Bytes commModeFrame(bool toUsb);      // [FF 01 33 AA 55] / [FF 01 44 AA 55]
Bytes infoA0Frame();                  // [A0 01 00 AA 55]
Bytes infoA1Frame();                  // [A1 02 00 00 AA 55]
Bytes printFrame();                   // [A3 01 0F AA 55]

// USB helpers: the 2-byte big-endian length header, and the zeroed 4096-byte block with
// the frame at its start (a longer frame is cut).
std::array<std::uint8_t, 2> usbLengthHeader(int length);
Bytes usbBlock(std::span<const std::uint8_t> frame, std::size_t size = kUsbBlockBytes);

// --- Instrument side ---

// One command as the instrument received it: the code and its L data bytes (empty for a
// bare or short command).
struct Command {
    std::uint8_t code = 0;
    Bytes data;
    bool operator==(const Command&) const = default;
};

// Reassembles commands from the RS232 byte stream, whatever the batch boundaries.
// Unknown codes and malformed frames are skipped byte by byte (counted in discarded()), so
// the reader finds the next good frame after line noise.
class CommandReader {
public:
    void feed(std::span<const std::uint8_t> bytes);
    // The next complete command, or nothing while more bytes are needed.
    std::optional<Command> next();
    std::size_t discarded() const { return m_discarded; }
    std::size_t pending() const { return m_buffer.size() - m_start; }
    void clear();

private:
    Bytes m_buffer;
    std::size_t m_start = 0;
    std::size_t m_discarded = 0;
};

// Reads the command at the start of a USB command block. Nothing when the code is unknown
// or the frame's length runs past the block.
std::optional<Command> parseUsbCommand(std::span<const std::uint8_t> block);

}  // namespace protocol
