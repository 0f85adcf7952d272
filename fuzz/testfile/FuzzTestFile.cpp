// Any bytes given to the test file reader give a result, never a crash or a stray read; what
// it accepts writes back to the bytes the layout defines.
#include <cstdint>
#include <cstdlib>

#include "UDataCenter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MeasurementModel m;
    if (DecodeTestFile(m, data, size) != ReadResult::Ok) return 0;
    const auto again = EncodeTestFile(m);
    MeasurementModel m2;
    if (DecodeTestFile(m2, again.data(), again.size()) != ReadResult::Ok) std::abort();
    if (EncodeTestFile(m2) != again) std::abort();
    return 0;
}
