// libFuzzer entry: clang -fsanitize=fuzzer. Aborts when an invariant breaks.
#include <cstdlib>

#include "DispatchFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!runDispatchFuzzInput(data, size)) std::abort();
    return 0;
}
