// libFuzzer target: any bytes opened as a test file and analysed as the program does.
#include <cstddef>
#include <cstdint>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MeasurementModel m;
    m.TestSettings.iDuanKouShu = 3;
    m.TestSettings.iSwitchTimeDisplay = m.TestSettings.iAllDistanceDisplay = m.TestSettings.iSpeedDisplay = 1;
    if (DecodeTestFile(m, data, size) != ReadResult::Ok) return 0;
    m.TailMargin = TailMargin(m.TestSettings.iM3TestTime);
    // The display resolution may differ from the file's, as after the settings dialog.
    if (size > 0) m.TestSettings.iTimeInterval = static_cast<std::uint8_t>(1 + data[size - 1] % 2);
    ResampleViews(m, false);
    AnalysisState st;
    RunFullAnalysis(m, st, size % 2 ? ChartView::Travel : ChartView::Velocity);
    return 0;
}
