// libFuzzer target: any bytes as the instrument's header record, from the serial line and
// from a USB reply block. A decoded header encodes back to the same settings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "HeaderRecord.h"
#include "ParamBlock.h"

using namespace protocol;

namespace {
void checkRoundTrip(std::span<const std::uint8_t> record, bool fromUsb)
{
    TDataTableType s{};
    const bool decoded = DecodeHeader(record, fromUsb, s);
    if (decoded != (record.size() >= kHeaderRecordBytes)) std::abort();
    if (!decoded) return;
    TDataTableType back{};
    if (!DecodeHeader(encodeHeaderRecord(s, fromUsb), fromUsb, back)) std::abort();
    if (encodeParamBlock(back) != encodeParamBlock(s)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> in(data, size);
    checkRoundTrip(in, false);
    checkRoundTrip(in, true);
    const auto fromReply = headerBufferFromUsbReply(in);
    checkRoundTrip(fromReply, true);
    return 0;
}
