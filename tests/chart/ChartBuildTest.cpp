// What each chart series holds: placement of the full redraw and of the button redraws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ChartBuild.h"
#include "ChartFixture.h"

namespace {

constexpr double kEps = 1e-9;

// 10 ksps, 0.1 s: N = 1000, TailMargin 5, n = 995.
TDataTableType smallSettings(int iTimeInterval = 1, int iOperateMode = 0)
{
    TDataTableType s;
    s.iTestMode = 3;
    s.iCaptureRate = 1;
    s.iM3TestTime = 1;
    s.iTimeInterval = static_cast<std::uint8_t>(iTimeInterval);
    s.iDuanKouShu = 3;
    s.iOperateMode = static_cast<std::uint8_t>(iOperateMode);
    s.iResSetUp = 0;
    s.iTestResLength = 500;
    rebuildChannelFlags(s);
    return s;
}

std::shared_ptr<const ChartCapture> captureOf(const TDataTableType& settings, std::vector<std::uint16_t> contacts,
                                               std::vector<std::uint16_t> travel = {})
{
    static MeasurementModel empty;  // FilteredCurrent absent: reads as 0
    auto set = std::make_shared<SampleSet>(
        SampleSet::fromSamples(settings, computeTailMargin(settings.iM3TestTime), {}, std::move(travel), std::move(contacts)));
    return makeChartCapture(empty, set);
}

// Contact words (recorded layout) with channel k closed on [from, to).
std::vector<std::uint16_t> closedRun(int channel, int from, int to, int n = 1000)
{
    std::vector<std::uint16_t> w(static_cast<std::size_t>(n), 0);
    for (int i = from; i < to && i < n; ++i)
        w[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1u << chartfixture::recordedBit(channel));
    return w;
}

TEST(ChartBands, ContactLevelsSitInTheirBands)
{
    EXPECT_NEAR(contactLevelC(1), 24.0 * 115 / 120, kEps);
    EXPECT_NEAR(contactLevelA(1), 24.0 * 119 / 120, kEps);
    EXPECT_NEAR(contactLevelC(12), 24.0 * 60 / 120, kEps);
    EXPECT_NEAR(contactLevelA(12), 24.0 * 64 / 120, kEps);
    EXPECT_NEAR(contactLevelB(5), 24.0 * 97 / 120, kEps);
}

TEST(ContactSeries, RecordedBitsSelectTheirChannels)
{
    // 0x0040 is A3 alone, 0x0100 B3 alone, 0x0030 C1 and C2.
    struct Case {
        std::uint16_t word;
        std::vector<int> closed;
    };
    for (const Case& c : {Case{0x0040, {3}}, Case{0x0100, {7}}, Case{0x0030, {9, 10}}, Case{0xF000, {}}}) {
        const auto cap = captureOf(smallSettings(), std::vector<std::uint16_t>(1000, c.word));
        for (int k = 1; k <= 12; ++k) {
            const bool want = std::find(c.closed.begin(), c.closed.end(), k) != c.closed.end();
            EXPECT_NEAR(fullContactSeries(*cap, k, false, 1).points()[500].y, want ? contactLevelA(k) : contactLevelC(k),
                        kEps)
                << "word " << c.word << " channel " << k;
        }
    }
}

TEST(ContactSeries, ClosedEverywhereIsALineInLineStyle)
{
    const auto c = captureOf(smallSettings(), closedRun(3, 0, 1000));
    for (const ChartSeries& s : {fullContactSeries(*c, 3, false, 1), buttonContactSeries(*c, 3, false, false, 1)}) {
        const auto pts = s.points();
        for (const ChartPoint& p : pts)
            ASSERT_NEAR(p.y, contactLevelA(3), kEps);
    }
    // The full redraw stops one sample before n, the buttons draw n itself.
    EXPECT_EQ(fullContactSeries(*c, 3, false, 1).pointCount(), 995u);
    EXPECT_EQ(buttonContactSeries(*c, 3, false, false, 1).pointCount(), 996u);
}

TEST(ContactSeries, OpenLevelDiffersBetweenFullAndButtonRedraw)
{
    const auto c = captureOf(smallSettings(), closedRun(2, 100, 200));
    EXPECT_NEAR(fullContactSeries(*c, 2, false, 1).points()[0].y, contactLevelC(2), kEps);
    EXPECT_NEAR(buttonContactSeries(*c, 2, false, false, 1).points()[0].y, contactLevelB(2), kEps);
    // Bar style puts open samples at the middle level in both.
    EXPECT_NEAR(fullContactSeries(*c, 2, true, 1).points()[0].y, contactLevelB(2), kEps);
}

TEST(ContactSeries, BarStyleAlternatesInsideAClosedRun)
{
    const auto c = captureOf(smallSettings(), closedRun(1, 10, 15));
    const auto pts = fullContactSeries(*c, 1, true, 1).points();
    const double A = contactLevelA(1), C = contactLevelC(1), B = contactLevelB(1);
    const double want[] = {B, A, C, A, C, A, B};  // samples 9..15
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(pts[static_cast<std::size_t>(9 + i)].y, want[i], kEps) << "sample " << 9 + i;
}

struct ExtraCase {
    bool fullRedraw;
    double step;
};

class BarExtraPoints : public ::testing::TestWithParam<ExtraCase> {};

// At 0.1 ms each closed sample in bar style is preceded by nine points between the samples.
TEST_P(BarExtraPoints, NinePointsBeforeEachClosedSample)
{
    const ExtraCase p = GetParam();
    const auto c = captureOf(smallSettings(2), closedRun(4, 20, 23));
    const ChartSeries s = p.fullRedraw ? fullContactSeries(*c, 4, true, 2) : buttonContactSeries(*c, 4, false, true, 2);
    const std::size_t samples = p.fullRedraw ? 995 : 996;
    EXPECT_EQ(s.pointCount(), samples + 3 * 9);
    std::vector<ChartPoint> pts;
    s.forEachPoint(19.0, 21.0, [&](const ChartPoint& pt) { pts.push_back(pt); });
    // Sample 19 (open), nine extras, sample 20, nine extras, sample 21.
    ASSERT_EQ(pts.size(), 21u);
    for (int j = 1; j <= 9; ++j) {
        EXPECT_NEAR(pts[static_cast<std::size_t>(j)].x, 19 + p.step * j, kEps);
        EXPECT_NEAR(pts[static_cast<std::size_t>(j)].y, (j % 2) ? contactLevelC(4) : contactLevelA(4), kEps);
    }
    EXPECT_NEAR(pts[10].x, 20.0, kEps);
    // Line style has no extra points.
    EXPECT_EQ(fullContactSeries(*c, 4, false, 2).pointCount(), 995u);
}

INSTANTIATE_TEST_SUITE_P(Placements, BarExtraPoints, ::testing::Values(ExtraCase{true, 0.1}, ExtraCase{false, 0.01}));

TEST(ContactSeries, SoloSpansThePhaseBand)
{
    const auto c = captureOf(smallSettings(), closedRun(6, 500, 600));  // B2
    const auto pts = buttonContactSeries(*c, 6, true, false, 1).points();
    EXPECT_NEAR(pts[0].y, contactLevelB(7), kEps);    // open at B(g + 3)
    EXPECT_NEAR(pts[550].y, contactLevelA(5), kEps);  // closed at A(g + 1)
    const auto bar = buttonContactSeries(*c, 6, true, true, 1).points();
    EXPECT_NEAR(bar[501].y, contactLevelC(8), kEps);  // floor at C(g + 4)
}

std::vector<std::uint16_t> ramp(int n, int from, int slope)
{
    std::vector<std::uint16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(from + slope * i);
    return v;
}

TEST(TravelSeries, ButtonRedrawTakesEveryTenthSampleAndScalesByItsOwnScan)
{
    const auto c = captureOf(smallSettings(), closedRun(1, 0, 0), ramp(1000, 100, 2));
    const ButtonTravel t = buttonTravelSeries(*c, false);
    EXPECT_EQ(t.min, 100);
    EXPECT_EQ(t.max, 100 + 2 * 995);  // over 0..n inclusive
    const auto pts = t.series.points();
    ASSERT_EQ(pts.size(), 100u);  // i = 0, 10, .. 990 (below n = 995)
    EXPECT_NEAR(pts[0].x, 0, kEps);
    EXPECT_NEAR(pts[0].y, kTravelBottom, kEps);
    EXPECT_NEAR(pts[99].x, 990, kEps);
    EXPECT_NEAR(pts[99].y, kTravelBottom + (2.0 * 990) * (kTravelTop - kTravelBottom) / (2.0 * 995), 1e-9);
    EXPECT_TRUE(t.markersShown);
    // Close operation: the upper label shows the travel to the maximum, the lower one 0.
    EXPECT_EQ(t.lblMaxDg, "48.6");  // 1990 counts of a 50 mm sensor, one decimal at 10 ksps
    EXPECT_EQ(t.lblMaxDg1, "0.0");
}

struct LabelCase {
    int iOperateMode;
    bool inverted;
    const char* upper;
    const char* lower;
};

class TravelLabels : public ::testing::TestWithParam<LabelCase> {};

// Travel from the first sample: close-first operations label the top of the band, open-first
// ones the bottom; the orientation flag picks the other extreme.
TEST_P(TravelLabels, ShowTheExcursionAtTheRightEnd)
{
    const LabelCase p = GetParam();
    std::vector<std::uint16_t> travel(1000, 1000);
    travel[300] = 1000 + 819;  // 20.0 mm up
    travel[600] = 1000 - 409;  // 10.0 mm down
    const auto c = captureOf(smallSettings(1, p.iOperateMode), closedRun(1, 0, 0), travel);
    const ButtonTravel t = buttonTravelSeries(*c, p.inverted);
    EXPECT_EQ(t.lblMaxDg, p.upper);
    EXPECT_EQ(t.lblMaxDg1, p.lower);
}

INSTANTIATE_TEST_SUITE_P(Operations, TravelLabels,
                         ::testing::Values(LabelCase{0, false, "20.0", "0.0"}, LabelCase{0, true, "10.0", "0.0"},
                                           LabelCase{5, false, "20.0", "0.0"}, LabelCase{1, false, "0.0", "10.0"},
                                           LabelCase{1, true, "0.0", "20.0"}, LabelCase{4, false, "0.0", "10.0"}));

TEST(TravelSeries, NoMovementLiesOnTheBandBottomOrTopWhenInverted)
{
    const auto c = captureOf(smallSettings(), closedRun(1, 0, 0), std::vector<std::uint16_t>(1000, 777));
    for (bool inverted : {false, true}) {
        const ButtonTravel t = buttonTravelSeries(*c, inverted);
        for (const ChartPoint& p : t.series.points())
            ASSERT_NEAR(p.y, inverted ? kTravelTop : kTravelBottom, kEps);
        EXPECT_FALSE(t.markersShown);
        AnalysisResults r;
        r.TravelMax = r.TravelMin = 777;
        r.TravelInverted = inverted;
        EXPECT_NEAR(fullTravelSeries(*c, r).points().back().y, inverted ? kTravelTop : kTravelBottom, kEps);
    }
}

TEST(TravelSeries, FullRedrawUsesTheWorkerExtremesAndOrientation)
{
    const auto c = captureOf(smallSettings(), closedRun(1, 0, 0), ramp(1000, 0, 1));
    AnalysisResults r;
    r.TravelMin = 0;
    r.TravelMax = 390;  // y spans 39/120 of 24 over 390 counts: 0.02 per count
    r.TravelInverted = true;
    const auto pts = fullTravelSeries(*c, r).points();
    ASSERT_EQ(pts.size(), 995u);  // 0 .. N - TailMargin - 1
    EXPECT_NEAR(pts[100].y, kTravelTop - 100 * 0.02, 1e-9);
    EXPECT_NEAR(pts[994].y, kTravelTop - 994 * 0.02, 1e-9);  // beyond the extremes: outside the band
}

TEST(VelocitySeries, FullRedrawRepeatsTheLastWindow)
{
    const auto c = captureOf(smallSettings(), closedRun(1, 0, 0), ramp(1000, 0, 3));
    AnalysisResults r;
    r.MotionSign = -1;
    r.SpeedMin = 0;
    r.SpeedMax = 600;
    const auto pts = fullVelocitySeries(*c, r).points();
    ASSERT_EQ(pts.size(), 995u);
    // u = -(T(j) - T(j + 100)) = 300 everywhere; the tail repeats window N - W - TailMargin.
    for (const ChartPoint& p : pts)
        ASSERT_NEAR(p.y, kTravelBottom + 300 * (kTravelTop - kTravelBottom) / 600, 1e-9);
}

TEST(VelocitySeries, ButtonRedrawRunsFromOneWhileTheWindowFits)
{
    std::vector<std::uint16_t> t = ramp(1000, 0, 0);
    for (int i = 400; i < 1000; ++i)
        t[static_cast<std::size_t>(i)] = 50;  // a step of 50 counts at 400
    for (int mode : {0, 1}) {
        const auto c = captureOf(smallSettings(1, mode), closedRun(1, 0, 0), t);
        const auto pts = buttonVelocitySeries(*c).points();
        ASSERT_EQ(pts.size(), 995u - 100u);  // i = 1 .. n - W
        EXPECT_NEAR(pts.front().x, 1, kEps);
        EXPECT_NEAR(pts.back().x, 895, kEps);
        // Close: u = T(i) - T(i + W) is -50 inside the step window, the band's bottom.
        const double inside = pts[350].y, outside = pts[0].y;
        EXPECT_NEAR(mode == 0 ? inside : outside, kTravelBottom, kEps);
        EXPECT_NEAR(mode == 0 ? outside : inside, kTravelTop, kEps);
    }
}

TEST(MarkerSeries, CrossStrokesMapLikeTheTravelTrace)
{
    AnalysisResults r;
    r.TravelMin = 0;
    r.TravelMax = 390;
    const ChartSeries s = fullMarkerSeries(r, MarkerStroke{80, 120, 90, 110});
    ASSERT_EQ(s.points().size(), 2u);
    EXPECT_NEAR(s.points()[0].x, 80, kEps);
    EXPECT_NEAR(s.points()[0].y, kTravelBottom + 90 * 0.02, 1e-9);
    EXPECT_NEAR(s.points()[1].y, kTravelBottom + 110 * 0.02, 1e-9);
    ASSERT_TRUE(s.pointColor.has_value());
    // The travel button redraws the crosses through markerSeriesWith: still maroon.
    for (const ChartSeries& drawn : {s, markerSeriesWith(MarkerStroke{80, 120, 90, 110}, 4.0, 0.02)}) {
        ASSERT_TRUE(drawn.pointColor.has_value());
        EXPECT_EQ(*drawn.pointColor, (std::array<std::uint8_t, 3>{128, 0, 0}));
    }
}

}  // namespace
