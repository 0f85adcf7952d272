// libFuzzer target: a recording made from the input, analysed as the program does. The
// input is the 187 header bytes of a test file, then sample bytes; the recording is held to
// 0.1 s at 10 ksps (1000 samples a signal), so one run takes well under a millisecond and
// the fuzzer spends its time on the analysis, not on zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"

namespace {
constexpr std::size_t kHeaderFields = 187;
constexpr std::size_t kFileHeader = 4000;
constexpr std::size_t kArrayBytes = 2000;  // 0.1 s at 10 ksps
constexpr std::size_t kMaxInput = kHeaderFields + 3 * kArrayBytes + 2;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderFields + 2 || size > kMaxInput) return 0;
    std::vector<std::uint8_t> file(kFileHeader, 0);
    std::memcpy(file.data(), data, kHeaderFields);
    file[2] = 1;  // iM3TestTime: 0.1 s
    file[3] = 1;  // iCaptureRate: 10 ksps
    file[3998] = data[size - 2] & 1;
    file[3999] = data[size - 1];
    // Three arrays of samples from the rest of the input, repeated to length.
    const std::uint8_t* samples = data + kHeaderFields;
    const std::size_t given = size - kHeaderFields - 2;
    file.resize(kFileHeader + 3 * kArrayBytes, 0);
    if (given)
        for (std::size_t i = 0; i < 3 * kArrayBytes; ++i) file[kFileHeader + i] = samples[i % given];

    MeasurementModel m;
    m.TestSettings.iDuanKouShu = 3;
    m.TestSettings.iSwitchTimeDisplay = m.TestSettings.iAllDistanceDisplay = m.TestSettings.iSpeedDisplay = 1;
    if (DecodeTestFile(m, file.data(), file.size()) != ReadResult::Ok) return 0;
    m.gbHaveData = true;
    m.TailMargin = TailMargin(m.TestSettings.iM3TestTime);
    // The display resolution may differ from the file's, as after the settings dialog.
    m.TestSettings.iTimeInterval = static_cast<std::uint8_t>(1 + (data[size - 2] >> 1) % 2);
    ResampleViews(m, false);
    AnalysisState st;
    RunFullAnalysis(m, st, (data[size - 2] & 4) ? ChartView::Travel : ChartView::Velocity);
    return 0;
}
