// The report's miniature chart: levels, bands, colours, labels and markers.
#include <gtest/gtest.h>

#include "ChartFixture.h"
#include "ReportChart.h"

namespace {

constexpr double q(double n120) { return 24.0 * n120 / 120.0; }

// Bundles the model, its analysis state and the chart capture built from them. analyse returns it
// through unique_ptr, so the members keep their addresses when the result is passed around.
struct Analysed {
    MeasurementModel m;
    AnalysisState st;
    std::shared_ptr<const ChartCapture> capture;
};

// A 0.1 s close at 10 ksps (1000 samples), analysed as the program does.
std::unique_ptr<Analysed> analyse(const std::function<void(MeasurementModel&)>& change = {},
                                  ChartView view = ChartView::Travel, chartfixture::Shape shape = {1, 1, 3, 0})
{
    auto a = std::make_unique<Analysed>();
    chartfixture::makeCapture(a->m, shape);
    // The optional change runs after the fixture fills the model and before the analysis, so edits
    // such as hiding channels or flattening the current reach the results and the capture.
    if (change)
        change(a->m);
    RunFullAnalysis(a->m, a->st, view);
    a->capture = makeChartCapture(a->m, TakeSnapshot(a->m));
    return a;
}

// Each of the 12 contact traces has one point per sample 0..N-E. For channel k, open sits at level
// 122-5k and closed at 124-5k. When bars are on, a closed sample with both neighbours closed drops
// to 120-5k, but never twice in a row. Channel 1 therefore alternates 115, 119, 115 through a long
// closure.
TEST(ReportChart, ContactLevelsAndBarAlternation)
{
    for (const bool bars : {false, true}) {
        auto a = analyse();
        const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, bars, true, true);
        const int n = a->capture->sampleCount, e = a->capture->tailMargin;
        for (int k = 1; k <= 12; ++k) {
            const std::vector<ChartPoint> pts = c.series[static_cast<std::size_t>(k - 1)].points();
            ASSERT_EQ(pts.size(), static_cast<std::size_t>(n - e + 1)) << "every sample 0..N-E, channel " << k;
            bool previousAtBar = false;
            for (int i = 0; i <= n - e; ++i) {
                const bool closed = a->capture->samples->contactClosed(i, k);
                double want = q(122 - 5 * k);
                if (closed) {
                    const bool both = a->capture->samples->contactClosed(i - 1, k) && a->capture->samples->contactClosed(i + 1, k);
                    const bool atBar = bars && i > 0 && both && !previousAtBar;
                    want = atBar ? q(120 - 5 * k) : q(124 - 5 * k);
                    previousAtBar = atBar;
                } else {
                    previousAtBar = false;
                }
                ASSERT_DOUBLE_EQ(pts[static_cast<std::size_t>(i)].y, want) << "channel " << k << " sample " << i;
            }
        }
    }
}

TEST(ReportChart, HiddenChannelsHaveNeitherTraceNorLabel)
{
    auto a = analyse([](MeasurementModel& m) {
        m.TestSettings.iTimeDisplay[1] = 0;   // A2
        m.TestSettings.iTimeDisplay[11] = 0;  // C4
    });
    // A hidden channel loses both its trace and its label. The others keep their names in A1..C4
    // order, so index 10 is C3.
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, false, true, true);
    for (int k = 0; k < 12; ++k) {
        const bool hidden = k == 1 || k == 11;
        EXPECT_EQ(c.series[static_cast<std::size_t>(k)].empty(), hidden) << k;
        EXPECT_EQ(c.channelLabels[static_cast<std::size_t>(k)].empty(), hidden) << k;
    }
    EXPECT_EQ(c.channelLabels[0], "A1");
    EXPECT_EQ(c.channelLabels[10], "C3");
}

TEST(ReportChart, FlatCurrentLiesOnTheBandBottom)
{
    // Writes the constant 321 into the current samples of both the view buffer and the capture
    // buffer. This leaves the current with no range to scale.
    auto a = analyse([](MeasurementModel& m) {
        for (ByteBuffer* b : {&m.Raw.ViewCurrent, &m.Raw.CaptureCurrent})
            for (std::size_t i = 0; i + 1 < (b->size() - 6) / 2; ++i)
                chartfixture::putSample(*b, static_cast<int>(i), 321);
    });
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, false, true, true);
    const std::vector<ChartPoint> pts = c.series[SeriesI].points();
    ASSERT_FALSE(pts.empty());
    // A flat current sits on the bottom of its band, at level 1, which is q(1) = 0.2.
    for (const ChartPoint& p : pts)
        ASSERT_DOUBLE_EQ(p.y, q(1));
}

TEST(ReportChart, TravelEveryTenthSampleInItsBand)
{
    auto a = analyse();
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, false, true, true);
    const std::vector<ChartPoint> pts = c.series[SeriesDistance].points();
    const int n = a->capture->sampleCount, e = a->capture->tailMargin;
    // Travel is plotted at every tenth index below N-E, giving (N-E+9)/10 points. For example, N-E
    // = 995 gives 100 points at x = 0, 10, ..., 990.
    ASSERT_EQ(pts.size(), static_cast<std::size_t>((n - e + 9) / 10));
    double lo = 1e9, hi = -1e9;
    for (std::size_t j = 0; j < pts.size(); ++j) {
        EXPECT_DOUBLE_EQ(pts[j].x, 10.0 * static_cast<double>(j));
        lo = std::min(lo, pts[j].y);
        hi = std::max(hi, pts[j].y);
    }
    // Travel is scaled into the band from level 20 to 59, that is 4.0 to 11.8 chart units.
    EXPECT_GE(lo, q(20) - 1e-9);
    EXPECT_LE(hi, q(59) + 1e-9);
    EXPECT_NEAR(lo, q(20), 0.05);  // the fixture's extremes lie on the tenth samples closely
    EXPECT_NEAR(hi, q(59), 0.05);
    // The bottom axis spans all N samples. At 10 ksps each sample is 0.1 ms, as the axis title
    // says.
    EXPECT_EQ(c.bottomMax, n);
    EXPECT_EQ(c.bottomTitle, "T(0.1ms)");
    EXPECT_EQ(c.travelLabel, "行程");
    EXPECT_EQ(c.currentLabel, "电流");
}

TEST(ReportChart, VelocityViewFromTheOneWindowDisplacement)
{
    auto a = analyse({}, ChartView::Velocity);
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Velocity, false, false, true);
    // L is the window of 100 samples times spp. Each velocity point is travel(i) - travel(i + L).
    const int n = a->capture->sampleCount, l = 100 * a->capture->spp;
    const std::vector<ChartPoint> pts = c.series[SeriesDistance].points();
    // Every tenth i while i < N - L - 1.
    ASSERT_EQ(pts.size(), static_cast<std::size_t>((n - l - 1 + 9) / 10));
    const SampleSet& s = *a->capture->samples;
    // Close operation (h = +1): the largest displacement sits on the band top.
    int best = 0;
    long long bestU = -1;
    for (int i = 0; i < n - l - 1; i += 10) {
        const long long u = s.travelSample(i) - s.travelSample(i + l);
        if (bestU < 0 || u > bestU) {
            bestU = u;
            best = i / 10;
        }
    }
    double hi = -1e9;
    for (const ChartPoint& p : pts)
        hi = std::max(hi, p.y);
    EXPECT_DOUBLE_EQ(pts[static_cast<std::size_t>(best)].y, hi);
    EXPECT_LE(hi, q(59) + 1e-9);
    EXPECT_EQ(c.travelLabel, "velocity");
    EXPECT_EQ(c.currentLabel, "Current");
    for (int m = point1; m <= Point4; ++m)
        EXPECT_TRUE(c.series[static_cast<std::size_t>(m)].empty()) << "markers only in the travel view";
}

TEST(ReportChart, StillBreakerInTheVelocityViewLiesOnTheBandBottom)
{
    // No movement: every displacement is 0, the range is empty and the scale must not divide by it.
    chartfixture::Shape shape{1, 1, 3, 0};
    shape.flatTravel = true;
    auto a = analyse({}, ChartView::Velocity, shape);
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, ChartView::Velocity, false, true, true);
    const std::vector<ChartPoint> pts = c.series[SeriesDistance].points();
    ASSERT_FALSE(pts.empty());
    for (const ChartPoint& p : pts)
        ASSERT_DOUBLE_EQ(p.y, q(20));
}

// The last argument selects print. Print draws travel and current in black, while the preview
// draws them blue and purple. In both, contacts are coloured by phase: channels 0..3 (255,204,0),
// 4..7 green and 8..11 red.
TEST(ReportChart, PrintIsBlackPreviewBlueAndPurple)
{
    auto a = analyse();
    const ReportChart paper = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, false, true, true);
    const ReportChart screen = BuildReportChart(*a->capture, a->st.results, ChartView::Travel, false, true, false);
    EXPECT_EQ(paper.colours[SeriesDistance], kReportBlack);
    EXPECT_EQ(paper.colours[SeriesI], kReportBlack);
    EXPECT_EQ(screen.colours[SeriesDistance], kReportBlue);
    EXPECT_EQ(screen.colours[SeriesI], kReportPurple);
    for (int k = 0; k < 12; ++k) {
        const Rgb phase = k < 4 ? Rgb{255, 204, 0} : k < 8 ? Rgb{0, 128, 0} : Rgb{255, 0, 0};
        EXPECT_EQ(paper.colours[static_cast<std::size_t>(k)], phase);
        EXPECT_EQ(screen.colours[static_cast<std::size_t>(k)], phase);
    }
    EXPECT_EQ(paper.colours[point1], kReportMaroon);
}

// Describes one marker case: operateMode goes into the fixture shape, and markers says whether
// series point1..Point4 are expected to be drawn.
struct MarkerCase {
    const char* name;
    int operateMode;
    bool flatTravel;
    ChartView view;
    bool markers;
};

class ReportMarkers : public ::testing::TestWithParam<MarkerCase> {};

// Markers appear only in the travel view, for a close (0) or an open (1) with real travel.
// Close-open (2), flat travel and the velocity view draw none. Each drawn marker is a two-point
// segment inside the travel band, with 0.2 of slack.
TEST_P(ReportMarkers, OnlyInTheTravelViewOfCloseOrOpenWithEnoughTravel)
{
    const MarkerCase& mc = GetParam();
    chartfixture::Shape shape{1, 1, 3, mc.operateMode};
    shape.flatTravel = mc.flatTravel;
    auto a = analyse({}, mc.view, shape);
    const ReportChart c = BuildReportChart(*a->capture, a->st.results, mc.view, false, true, true);
    for (int m = point1; m <= Point4; ++m) {
        const ChartSeries& s = c.series[static_cast<std::size_t>(m)];
        EXPECT_EQ(!s.empty(), mc.markers) << mc.name << " series " << m;
        if (!s.empty()) {
            ASSERT_EQ(s.points().size(), 2u);
            for (const ChartPoint& p : s.points()) {
                EXPECT_GE(p.y, q(20) - 0.2);
                EXPECT_LE(p.y, q(59) + 0.2);
            }
        }
    }
}

// The name generator gives each instance its case name, so a failure reports close, open and so on
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ReportMarkers,
                         ::testing::Values(MarkerCase{"close", 0, false, ChartView::Travel, true},
                                           MarkerCase{"open", 1, false, ChartView::Travel, true},
                                           MarkerCase{"closeOpen", 2, false, ChartView::Travel, false},
                                           MarkerCase{"stillTravel", 0, true, ChartView::Travel, false},
                                           MarkerCase{"velocity", 0, false, ChartView::Velocity, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
