/*
 * Pushes one input through every decoder of the codec and returns false at the first broken
 * promise. The stream reader must account for every byte and respect its payload limits. Header
 * and parameter decoding must round-trip exactly, and the remaining reply decoders are only
 * called, so a crash in them ends the run.
 */
#include "ProtocolFuzzHarness.h"

#include "Frame.h"
#include "HeaderRecord.h"
#include "ParamBlock.h"
#include "Replies.h"

using namespace protocol;

bool runProtocolInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> in(data, size);

    // The stream reader, fed in two pieces: every byte is either part of a command,
    // discarded, or still pending.
    auto frameBytes = [](const Command& c) {
        // Rebuilds a command's wire length from its shape: the payload plus 1 byte for Bare, 3 for
        // Short and 4 for any other shape.
        const SerialShape shape = serialShape(c.code);
        return c.data.size() + (shape == SerialShape::Bare ? 1 : shape == SerialShape::Short ? 3 : 4);
    };
    CommandReader reader;
    // The first byte picks the split point. For example, size 10 with data[0] = 23 cuts at 23 % 11
    // = 1, so commands that straddle the two feeds are exercised.
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    std::size_t used = 0;
    reader.feed(in.first(cut));
    while (auto c = reader.next())
        used += frameBytes(*c);
    reader.feed(in.subspan(cut));
    while (auto c = reader.next()) {
        used += frameBytes(*c);
        if (c->data.size() > 255)
            return false;
    }
    if (used + reader.discarded() + reader.pending() != size)
        return false;

    // A Framed command parsed on the USB path may not claim more than size - 2 payload bytes.
    if (auto c = parseUsbCommand(in); c && serialShape(c->code) == SerialShape::Framed && c->data.size() + 2 > size)
        return false;

    TDataTableType s{};
    const bool decoded = DecodeHeader(in, size % 2 == 0, s);
    // Header decoding must succeed exactly when a full record is present, whatever the bytes hold.
    if (decoded != (size >= kHeaderRecordBytes))
        return false;
    if (decoded) {
        // What decodes re-encodes to the same fields.
        const HeaderRecord again = encodeHeaderRecord(s, size % 2 == 0);
        TDataTableType back{};
        DecodeHeader(again, size % 2 == 0, back);
        if (encodeParamBlock(back) != encodeParamBlock(s))
            return false;
    }
    TDataTableType p{};
    // A block that decodes must re-encode byte for byte to the first kParamBlockBytes bytes of the
    // input.
    if (decodeParamBlock(in, p) && encodeParamBlock(p) != [&] {
            std::array<std::uint8_t, kParamBlockBytes> a{};
            std::copy_n(data, kParamBlockBytes, a.begin());
            return a;
        }())
        return false;

    (void)decodeClockReply(in, Path::Serial);
    (void)decodeClockReply(in, Path::Usb);
    (void)isValidInfoA0(in);
    (void)classifyAck(in);
    (void)headerBufferFromUsbReply(in);
    // Converting to a mask and back must preserve the low nibble of the first byte as s1.
    if (size >= 2 && stateBytesFromMask(maskFromStateBytes(data[0], data[1])).s1 != (data[0] & 0x0F))
        return false;
    if (size >= 13)
        (void)decodeTitleText(in.first(13));
    return true;
}
