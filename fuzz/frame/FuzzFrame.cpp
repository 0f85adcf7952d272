// libFuzzer entry: bytes from the line or a USB block through every decoder of the codec.

#include <cstdlib>

#include "ProtocolFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!runProtocolInput(data, size))
        std::abort();
    return 0;
}
