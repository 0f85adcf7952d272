// Any bytes as a limit file: messages or a set, never a crash; a set that reads is judged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LimitJudge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LimitFileResult r = ParseLimitSet(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.ok()) return 0;
    ResultsTables t;
    MeasurementModel m;
    for (int op = 0; op < 6; ++op) {
        m.TestSettings.iOperateMode = static_cast<std::uint8_t>(op);
        LayoutTables(m, t);
        for (int row = 1; row < kResultRows; ++row)
            for (int col = 1; col < t.SGData.colCount; ++col) t.SGData.set(row, col, std::to_string(row * 0.5 + col));
        JudgeTables(r.set, t, op, {&t, op});
    }
    return 0;
}
