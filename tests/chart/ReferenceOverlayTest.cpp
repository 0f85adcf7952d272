// A reference test beneath the current one: its series on the current time base (aligned at
// sample 0), in the current test's bands and scales, and the cursors reading it.
#include <gtest/gtest.h>

#include <memory>

#include "ChartBuild.h"
#include "CursorMeasure.h"

namespace {

constexpr double kEps = 1e-9;

// iCaptureRate 0: 100 ksps (spp 10), 1: 10 ksps (spp 1); 0.1 s; nominal 50.0 mm sensor.
TDataTableType settings(int iCaptureRate, int iTestResLength = 500)
{
    TDataTableType s;
    s.iTestMode = 3;
    s.iCaptureRate = static_cast<std::uint8_t>(iCaptureRate);
    s.iM3TestTime = 1;
    s.iTimeInterval = static_cast<std::uint8_t>(iCaptureRate == 0 ? 1 : 2);
    s.iDuanKouShu = 3;
    s.iOperateMode = 0;
    s.iResSetUp = 0;
    s.iTestResLength = static_cast<std::uint16_t>(iTestResLength);
    rebuildChannelFlags(s);
    return s;
}

// Travel from `start` counts moving `stroke` counts between 20 and 50 ms; A1 closed from
// `closeMs`.
std::shared_ptr<const SampleSet> recording(const TDataTableType& s, int start, int stroke, double closeMs)
{
    const int spp = s.iCaptureRate == 0 ? 10 : 1;
    const int n = spp * 1000;
    std::vector<std::uint16_t> travel(static_cast<std::size_t>(n)), contacts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double ms = i / (10.0 * spp);
        const double u = std::clamp((ms - 20) / 30, 0.0, 1.0);
        travel[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(start + stroke * u);
        if (ms >= closeMs)
            contacts[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1u << ChannelBit(1));
    }
    return std::make_shared<SampleSet>(
        SampleSet::fromSamples(s, computeTailMargin(s.iM3TestTime), {}, std::move(travel), std::move(contacts)));
}

AnalysisResults travelResults(int min, int max)
{
    AnalysisResults r;
    r.TravelMin = min;
    r.TravelMax = max;
    r.SpeedMin = 0;
    r.SpeedMax = 400;
    r.MotionSign = 1;
    return r;
}

struct Pair {
    std::shared_ptr<const ChartCapture> current;
    std::shared_ptr<const ReferenceCapture> reference;
    AnalysisResults results;
};

Pair makePair(const TDataTableType& cur, const TDataTableType& ref, int refStart, int refStroke, double refCloseMs)
{
    Pair p;
    p.results = travelResults(1000, 3000);
    p.current = makeChartCapture(recording(cur, 1000, 2000, 40.0), ByteBuffer{});
    p.reference = makeReferenceCapture(recording(ref, refStart, refStroke, refCloseMs), ByteBuffer{}, AnalysisResults{});
    return p;
}

// The y a series draws at its own sample i.
double yAt(const ChartSeries& s, std::size_t i)
{
    return s.analog.offset + s.analog.scale * s.analog.source->value(i);
}

TEST(ReferenceOverlay, SameRateLiesOnTheSameSamples)
{
    const Pair p = makePair(settings(0), settings(0), 1000, 2000, 41.0);
    const ChartSeries cur = fullContactSeries(*p.current, 1, false, 1);
    const ChartSeries ref = referenceSeriesFor(SeriesA1, cur, *p.current, false, *p.reference);
    ASSERT_EQ(ref.kind, ChartSeries::Kind::Contact);
    EXPECT_EQ(ref.xScale, 1.0);
    EXPECT_EQ(ref.contact.source, p.reference->capture->contacts);
    EXPECT_EQ(ref.contact.yClosed, cur.contact.yClosed);
    EXPECT_EQ(ref.contact.yOpen, cur.contact.yOpen);
    // Closed from 41 ms = sample 4100 at 100 ksps, open before.
    EXPECT_FALSE(ref.contact.source->word(4099) & 1u);
    EXPECT_TRUE(ref.contact.source->word(4100) & 1u);
}

TEST(ReferenceOverlay, OtherRateKeepsTheTimeBase)
{
    // The current test at 100 ksps, the reference at 10 ksps: one reference sample spans ten.
    const Pair p = makePair(settings(0), settings(1), 1000, 2000, 41.0);
    const ChartSeries cur = fullTravelSeries(*p.current, p.results);
    const ChartSeries ref = referenceSeriesFor(SeriesDistance, cur, *p.current, false, *p.reference);
    ASSERT_EQ(ref.kind, ChartSeries::Kind::Analog);
    EXPECT_EQ(ref.xScale, 10.0);
    // Sample 0 of both at the same height; the same stroke ends at the same height.
    EXPECT_NEAR(yAt(ref, 0), yAt(cur, 0), kEps);
    EXPECT_NEAR(yAt(ref, 600), yAt(cur, 6000), kEps);
    const ChartSeries contact = referenceSeriesFor(SeriesA1, fullContactSeries(*p.current, 1, false, 1), *p.current,
                                                   false, *p.reference);
    EXPECT_EQ(contact.xScale, 10.0);
    EXPECT_TRUE(contact.contact.source->word(410) & 1u);
}

TEST(ReferenceOverlay, TravelIsComparedInMillimetres)
{
    struct Case {
        int refLength;  // sensor, tenths of mm
        int refStart, refStroke;
        bool refInverted;
        double strokeRatio;  // reference stroke drawn as this share of the current one
    };
    const Case cases[] = {
        {500, 1000, 2000, false, 1.0},  // same sensor, same stroke
        {500, 500, 1000, false, 0.5},   // half the stroke, another rest position
        {1000, 1000, 1000, false, 1.0}, // twice the mm per count: the same stroke in mm
        {500, 3000, -2000, true, 1.0},  // sensor mounted the other way
    };
    for (const Case& c : cases) {
        const Pair p = makePair(settings(0), settings(0, c.refLength), c.refStart, c.refStroke, 41.0);
        const ChartSeries cur = fullTravelSeries(*p.current, p.results);
        auto refCapture = std::make_shared<ReferenceCapture>(*p.reference);
        refCapture->travelInverted = c.refInverted;
        const ChartSeries ref = referenceSeriesFor(SeriesDistance, cur, *p.current, false, *refCapture);
        ASSERT_EQ(ref.kind, ChartSeries::Kind::Analog);
        const double curMove = yAt(cur, 6000) - yAt(cur, 0);
        EXPECT_NEAR(yAt(ref, 0), yAt(cur, 0), 1e-6) << c.refLength << " " << c.refStart;
        EXPECT_NEAR(yAt(ref, 6000) - yAt(ref, 0), c.strokeRatio * curMove, 1e-3) << c.refLength << " " << c.refStart;
    }
}

TEST(ReferenceOverlay, FollowsOnlyWhatTheCurrentChartShows)
{
    const Pair p = makePair(settings(0), settings(0), 1000, 2000, 41.0);
    EXPECT_EQ(referenceSeriesFor(SeriesA1 + 1, ChartSeries{}, *p.current, false, *p.reference).kind,
              ChartSeries::Kind::Empty);
    // Markers have no reference twin.
    const ChartSeries marker = fullMarkerSeries(p.results, MarkerStroke{0, 10, 1000, 1010});
    EXPECT_EQ(referenceSeriesFor(point1, marker, *p.current, false, *p.reference).kind, ChartSeries::Kind::Empty);
    // A channel the reference did not record stays empty: C4 with three channels wired.
    const ChartSeries c4 = fullContactSeries(*p.current, 12, false, 1);
    TDataTableType three = settings(0);
    three.iDuanKouShu = 0;
    rebuildChannelFlags(three);
    if (!channelEnabled(three, 12)) {
        auto ref = makeReferenceCapture(recording(three, 1000, 2000, 41.0), ByteBuffer{}, AnalysisResults{});
        EXPECT_EQ(referenceSeriesFor(SeriesC4, c4, *p.current, false, *ref).kind, ChartSeries::Kind::Empty);
    }
}

TEST(ReferenceCursors, ReadTheReferenceAtTheSameTimes)
{
    // Current at 100 ksps; reference at 10 ksps and 0.1 s long, moving half the stroke.
    const TDataTableType cs = settings(0), rs = settings(1);
    CursorMeasure m;
    m.setData(recording(cs, 1000, 2000, 40.0), 10000 - 5);
    const auto reference = recording(rs, 1000, 1000, 41.0);
    m.setReference(reference, reference->sampleCount() - reference->tailMargin());
    m.editChanged(1, "20.00");
    m.editChanged(2, "50.00");
    const CursorFields& f = m.fields();
    // 2000 counts of a 50 mm sensor are 48.86 mm; 1000 counts half that.
    EXPECT_EQ(f.EdtS2, "48.85");
    EXPECT_EQ(f.EdtS1Ref, "0.0");  // the reference's own resolution (0.1 ms: one decimal)
    EXPECT_EQ(f.EdtS2Ref, "24.4");
    EXPECT_EQ(f.EdtxSRef, "24.4");
    EXPECT_EQ(f.EdtAveVRef, "0.813");
    // A time the reference did not record: no reading, and no difference.
    m.editChanged(2, "150.00");
    EXPECT_EQ(f.EdtS2Ref, "");
    EXPECT_EQ(f.EdtxSRef, "");
    EXPECT_EQ(f.EdtAveVRef, "");
    EXPECT_FALSE(f.EdtS2.empty());  // the current test still reads its last sample
    // Cleared reference: every reference field empty.
    m.editChanged(2, "50.00");
    EXPECT_FALSE(f.EdtS2Ref.empty());
    m.setReference(nullptr, 0);
    EXPECT_EQ(f.EdtS1Ref, "");
    EXPECT_EQ(f.EdtS2Ref, "");
}

}  // namespace
