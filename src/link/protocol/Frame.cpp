/*
 * Builds the PC's command frames in RS232 or USB form, packs them into zeroed USB blocks, and
 * parses commands on the instrument side. CommandReader buffers the serial stream and hands out
 * one complete command per next call. It keeps a read offset and resynchronises byte by byte on
 * anything malformed. parseUsbCommand reads only the command at the start of one USB block.
 */
#include "Frame.h"

#include <algorithm>

namespace protocol {

Bytes buildFrame(std::uint8_t code, std::span<const std::uint8_t> data)
{
    // The length travels in a single byte, so data past 255 bytes is dropped and L stays
    // consistent with the data sent.
    const std::size_t n = std::min<std::size_t>(data.size(), 255);
    Bytes f;
    f.reserve(n + 4);
    f.push_back(code);
    f.push_back(static_cast<std::uint8_t>(n));
    f.insert(f.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    f.push_back(kEnd1);
    f.push_back(kEnd2);
    return f;
}

Bytes buildShort(std::uint8_t code) { return {code, kEnd1, kEnd2}; }

Bytes buildAck(std::uint8_t code, bool positive)
{
    return positive ? Bytes{code, kEnd1, kEnd2} : Bytes{code, kNak1, kNak2};
}

// Passing a negative expectedCode skips the code check, so any first byte is accepted.
AckKind classifyAck(std::span<const std::uint8_t> b, int expectedCode)
{
    if (b.size() != 3)
        return AckKind::None;
    if (expectedCode >= 0 && b[0] != expectedCode)
        return AckKind::None;
    if (b[1] == kEnd1 && b[2] == kEnd2)
        return AckKind::Positive;
    if (b[1] == kNak1 && b[2] == kNak2)
        return AckKind::Negative;
    return AckKind::None;
}

namespace {
std::uint8_t low8(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

Bytes withoutEnd(Bytes f)
{
    // Only called on buildFrame results, which are at least 4 bytes long, so the end mark is
    // always there to remove.
    f.resize(f.size() - 2);
    return f;
}
}  // namespace

Bytes handshakeFrame() { return {cmdHandshake}; }
Bytes goodbyeFrame() { return {cmdGoodbye}; }
Bytes endTestFrame() { return {cmdEndTest}; }

Bytes setClockFrame(Path path, int year, int month, int day, int hour, int minute, int second)
{
    // Example: year 2024 gives 24; each field keeps only its low 8 bits.
    const std::uint8_t d[6] = {low8(year - 2000), low8(month), low8(day),
                               low8(hour), low8(minute), low8(second)};
    Bytes f = buildFrame(cmdSetClock, d);
    return path == Path::Usb ? withoutEnd(std::move(f)) : f;
}

Bytes queryFrame(Path path, std::uint8_t code)
{
    return path == Path::Usb ? Bytes{code} : buildShort(code);
}

Bytes calibrateFrame() { return buildShort(cmdCalibrate); }

Bytes writeTitleFrame(Path path, std::span<const std::uint8_t, kTitleRecordBytes> record)
{
    Bytes f = buildFrame(cmdWriteTitle, record);
    return path == Path::Usb ? withoutEnd(std::move(f)) : f;
}

Bytes powerFrame(bool on, int volts)
{
    // Example: volts 1000 gives VH 0x03 and VL 0xE8.
    const std::uint8_t d[3] = {static_cast<std::uint8_t>(on ? 1 : 0), low8(volts >> 8), low8(volts)};
    return buildFrame(cmdPower, d);
}

Bytes testFrame(int volts)
{
    const std::uint8_t d[2] = {1, low8(volts)};
    return buildFrame(cmdTest, d);
}

Bytes getDataSerialFrame(int record)
{
    const std::uint8_t d[2] = {low8(record), 0};
    return buildFrame(cmdGetData, d);
}

Bytes getDataUsbFrame(int record, int signal, int packet)
{
    // The USB request carries no AA 55 end mark; its length byte 4 counts R, 01, G and K.
    return {cmdGetData, 4, low8(record), 1, low8(signal), low8(packet)};
}

Bytes deleteRecordFrame(int record)
{
    const std::uint8_t d[1] = {low8(record)};
    return buildFrame(cmdDeleteRecord, d);
}

Bytes commModeFrame(bool toUsb)
{
    const std::uint8_t d[1] = {toUsb ? kCommModeUsb : kCommModeSerial};
    return buildFrame(cmdCommMode, d);
}

Bytes infoA0Frame() { return {cmdInfoA0, 1, 0, kEnd1, kEnd2}; }
Bytes infoA1Frame() { return {cmdInfoA1, 2, 0, 0, kEnd1, kEnd2}; }
Bytes printFrame() { return {cmdPrint, 1, 0x0F, kEnd1, kEnd2}; }

std::array<std::uint8_t, 2> usbLengthHeader(int length)
{
    // Example: length 5000 gives 0x13, 0x88.
    return {low8(length / 256), low8(length % 256)};
}

Bytes usbBlock(std::span<const std::uint8_t> frame, std::size_t size)
{
    // The block is zero-filled, so the bytes after the frame are zero; a frame longer than size is
    // cut off.
    Bytes b(size, 0);
    std::copy_n(frame.begin(), std::min(frame.size(), size), b.begin());
    return b;
}

void CommandReader::feed(std::span<const std::uint8_t> bytes)
{
    // Compact now and then so a long session does not grow the buffer.
    if (m_start > 4096 && m_start * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<Command> CommandReader::next()
{
    while (m_start < m_buffer.size()) {
        const std::uint8_t* p = m_buffer.data() + m_start;
        const std::size_t avail = m_buffer.size() - m_start;
        const std::uint8_t code = p[0];
        switch (serialShape(code)) {
        case SerialShape::Bare:
            // A bare code is complete at once and never needs more bytes.
            ++m_start;
            return Command{code, {}};
        case SerialShape::Short:
            if (avail < 3)
                return std::nullopt;
            if (p[1] == kEnd1 && p[2] == kEnd2) {
                m_start += 3;
                return Command{code, {}};
            }
            break;
        case SerialShape::Framed: {
            if (avail < 2)
                return std::nullopt;
            // Example: L = 6 gives total 10: code, L, six data bytes and AA 55.
            const std::size_t total = std::size_t{p[1]} + 4;
            if (avail < total)
                return std::nullopt;
            // A missing end mark is not trusted; control falls through to skip just the code byte
            // and try again at the next byte.
            if (p[total - 2] == kEnd1 && p[total - 1] == kEnd2) {
                Command c{code, Bytes(p + 2, p + total - 2)};
                m_start += total;
                return c;
            }
            break;
        }
        case SerialShape::Unknown:
            break;
        }
        // Resynchronising one byte at a time lets a good frame that starts inside garbage still be
        // found.
        ++m_start;
        ++m_discarded;
    }
    return std::nullopt;
}

void CommandReader::clear()
{
    m_buffer.clear();
    m_start = 0;
}

std::optional<Command> parseUsbCommand(std::span<const std::uint8_t> block)
{
    if (block.empty())
        return std::nullopt;
    const std::uint8_t code = block[0];
    switch (serialShape(code)) {
    // Bare and short commands take only the code here; bytes after it in the block are not
    // checked.
    case SerialShape::Bare:
    case SerialShape::Short:
        return Command{code, {}};
    case SerialShape::Framed: {
        if (block.size() < 2)
            return std::nullopt;
        const std::size_t n = block[1];
        // No end mark is checked because USB frames of some commands come without AA 55.
        if (block.size() < n + 2)
            return std::nullopt;
        return Command{code, Bytes(block.begin() + 2, block.begin() + 2 + static_cast<std::ptrdiff_t>(n))};
    }
    case SerialShape::Unknown:
        break;
    }
    return std::nullopt;
}

}  // namespace protocol
