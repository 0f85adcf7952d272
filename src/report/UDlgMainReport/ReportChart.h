#pragma once
// The report's miniature chart: which series it draws, where and in which colour, and its
// labels. Contacts from the capture's contact pyramid at the report's own levels; travel
// or velocity and the filtered current every tenth sample, each scaled into its band by
// its own extremes; the speed-point markers in the travel view. Plain C++ over the chart's
// series descriptions; the report paints them with a MyChart.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "ChartSeries.h"

using Rgb = std::array<std::uint8_t, 3>;

struct ReportChart {
    ChartSeriesSet series{};                 // by SeriesIndex; SeriesSpeed stays empty
    std::array<Rgb, kSeriesCount> colours{};
    std::array<std::string, 12> channelLabels;  // "A1".."C4", empty when not displayed
    std::string travelLabel, currentLabel;      // blue and purple
    double bottomMax = 1;                       // N
    std::string bottomTitle;                    // "T(0.01ms)" or "T(0.1ms)"
};

inline constexpr Rgb kReportBlue{0, 0, 255};
inline constexpr Rgb kReportPurple{128, 0, 128};
inline constexpr Rgb kReportMaroon{128, 0, 0};
inline constexpr Rgb kReportBlack{0, 0, 0};

// `view`: the window's middle band (travel or velocity), or none when neither button is
// down. `print`: black traces for paper, else blue and purple as the preview shows them.
ReportChart BuildReportChart(const ChartCapture& c, const AnalysisResults& r, std::optional<ChartView> view, bool bars,
                             bool chinese, bool print);
