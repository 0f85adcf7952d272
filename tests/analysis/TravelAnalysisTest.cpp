/*
 * Tests travel analysis on built captures: the speed-point definitions, average and maximum
 * velocity, travel and speed extremes, overshoot, travel direction, and stroke with over-travel
 * and contact gap. A typical test wraps a Capture in a SampleSet, runs AnalyseContacts to fill the
 * contact instants in AnalysisResults, then calls the travel function under test, which reads
 * those instants. Where AnalyseContacts is not run, the test sets ContactTime by hand. rampCapture
 * gives a straight 2 m/s ramp, so any pair of speed points on it must yield exactly 2.0.
 */
#include <gtest/gtest.h>

#include <string>

#include "CaptureFixture.h"
#include "ContactAnalysis.h"
#include "TravelAnalysis.h"

namespace {

// 10 ksps, 0.2 s (N = 2000): travel 1000 counts at rest, rising 2 counts per sample from
// sample 500 to 3000 counts at 1500. 1 count = 0.1 mm (nominal length 204.7 mm), so the
// ramp moves at 2 m/s. Channel A1 makes its transition at sample 1000 (travel 2000).
Capture rampCapture(int op)
{
    Capture c(3, op, 1, 2);
    c.ramp(1000, 500, 1500, 2);
    // Either way channel 1 changes state at sample 1000, so both operations share one contact
    // instant at travel 2000.
    if (op == 0) c.closed(1, 1000, 2000);
    else c.closed(1, 0, 1000);
    return c;
}

TDataTableType nominalTenthMm()
{
    TDataTableType set;
    set.iResSetUp = 0;
    // Nominal length 2047 over 2047 counts makes one count 0.1 mm, or 10 hundredths, in the
    // distances below.
    set.iTestResLength = 2047;
    return set;
}

TEST(SpeedDefinition, CodesOfBothLists)
{
    // k counts in steps of 16 over its low byte: codes 1..13 give definitions 0..12 and codes
    // 15..20 give 13..18. So 208 is code 13, giving 12, and 240 is code 15, giving 13. Code 21
    // (336), 0 and negative values give -1.
    EXPECT_EQ(SpeedDefinition(16), 0);
    EXPECT_EQ(SpeedDefinition(208), 12);
    EXPECT_EQ(SpeedDefinition(240), 13);
    EXPECT_EQ(SpeedDefinition(320), 18);
    EXPECT_EQ(SpeedDefinition(336), -1);
    EXPECT_EQ(SpeedDefinition(0), -1);
    EXPECT_EQ(SpeedDefinition(-16), -1);
    EXPECT_EQ(SpeedDefinition(240 + 256 * 16), 13);  // only the low byte of k counts
}

struct SpeedCase {
    int d;
    int close1, close2;  // expected point indices, close operation
    int open1, open2;    // open operation
};

class SpeedPoints : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedPoints, AllNineteenDefinitionsOnARamp)
{
    const SpeedCase& k = GetParam();
    TDataTableType set = nominalTenthMm();
    // This builds the code for definition d, skipping code 14 as SpeedDefinition does.
    set.iOutSddyS = (k.d <= 12 ? k.d + 1 : k.d + 2) * 16;
    // Times are in 0.01 ms, distances in 0.1 mm and percentages in 0.1 %. For example, 10 mm is
    // 100 counts, which the ramp covers in 50 samples, so 950 and 1050 lie 10 mm either side of
    // the instant.
    set.iTT11 = 2000;  // 20 ms
    set.iTT12 = 1500;
    set.iTT2 = 500;
    set.iSS11 = 100;  // 10 mm
    set.iSS12 = 80;
    set.iSS2 = 50;
    set.iPP11 = 200;  // 20 %
    set.iPP12 = 800;
    set.iPP21 = 900;
    set.iPP22 = 300;
    for (int op : {0, 1}) {
        const SampleSet s(makeModel(rampCapture(op), set));
        AnalysisResults r;
        AnalyseContacts(s, r);
        ASSERT_EQ(r.ContactTime[0], 1000);
        const SpeedPoint p1 = SpeedPoint1(s, r, 1);
        const SpeedPoint p2 = SpeedPoint2(s, r, p1.index, 1);
        EXPECT_EQ(p1.index, op == 0 ? k.close1 : k.open1) << "op " << op;
        EXPECT_EQ(p2.index, op == 0 ? k.close2 : k.open2) << "op " << op;
        // Each point carries the travel read at its own index.
        EXPECT_EQ(p1.travel, s.travelSample(p1.index));
        EXPECT_EQ(p2.travel, s.travelSample(p2.index));
        // Every pair lies on the ramp: 2 m/s.
        EXPECT_DOUBLE_EQ(AverageVelocity(s, r, 1), 2.0) << "op " << op;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedPoints,
                         ::testing::Values(SpeedCase{0, 1000, 900, 1000, 1100}, SpeedCase{1, 950, 1050, 950, 1050},
                                           SpeedCase{2, 1000, 970, 1000, 1030}, SpeedCase{3, 1000, 510, 1000, 1030},
                                           SpeedCase{4, 1000, 940, 1000, 1060}, SpeedCase{5, 1000, 510, 1000, 1060},
                                           SpeedCase{6, 1000, 920, 1000, 1160}, SpeedCase{7, 1000, 820, 1000, 1360},
                                           SpeedCase{8, 1000, 800, 1000, 1450}, SpeedCase{9, 1000, 510, 1000, 1490},
                                           SpeedCase{10, 600, 1400, 600, 1400}, SpeedCase{11, 1000, 600, 1000, 1400},
                                           SpeedCase{12, 1000, 700, 1000, 1300}, SpeedCase{13, 1000, 850, 1000, 1200},
                                           SpeedCase{14, 950, 1050, 950, 1050}, SpeedCase{15, 1000, 960, 1000, 1050},
                                           SpeedCase{16, 1000, 510, 1000, 1025}, SpeedCase{17, 700, 1300, 700, 1300},
                                           SpeedCase{18, 1000, 800, 1000, 1400}),
                         [](const auto& info) { return "d" + std::to_string(info.param.d); });

TEST(SpeedPoints, TimeDefinitionsScaleWithTheRate)
{
    for (int rate : {0, 1}) {
        // Rate 0 has ten times as many samples per ms as rate 1, so every expected index scales by
        // f.
        const int f = rate == 0 ? 10 : 1;
        Capture c(3, 0, rate, 1);
        c.closed(1, static_cast<std::size_t>(500 * f), c.sampleCount());
        TDataTableType set = nominalTenthMm();
        AnalysisResults r;
        set.iOutSddyS = 16;  // definition 0
        SampleSet s(makeModel(c, set));
        AnalyseContacts(s, r);
        EXPECT_EQ(SpeedPoint1(s, r, 1).index, 500 * f);
        EXPECT_EQ(SpeedPoint2(s, r, 500 * f, 1).index, 400 * f);  // t0 = 5000 at 100 ksps gives 4000
        // A new SampleSet is built so the changed definition applies. r is kept because the
        // contact instant does not change.
        set.iOutSddyS = 16 * 16;  // definition 14, 5 ms before and after
        set.iTT2 = 500;
        s = SampleSet(makeModel(c, set));
        EXPECT_EQ(SpeedPoint1(s, r, 1).index, 500 * f - 50 * f);
        EXPECT_EQ(SpeedPoint2(s, r, 0, 1).index, 500 * f + 50 * f);
    }
}

TEST(SpeedPoints, NoneForCompoundOperationsAndUnknownDefinitions)
{
    TDataTableType set = nominalTenthMm();
    set.iOutSddyS = 16;
    Capture c = rampCapture(0);
    // Operate mode 2 has no second speed point, even with a valid definition and instant.
    c.iOperateMode = 2;
    SampleSet s(makeModel(c, set));
    AnalysisResults r;
    r.ContactTime[0] = 1000;
    EXPECT_EQ(SpeedPoint2(s, r, 1000, 1), SpeedPoint{});

    // Code 0 maps to no definition, so both points stay default and the velocity is 0.
    set.iOutSddyS = 0;
    s = SampleSet(makeModel(rampCapture(0), set));
    EXPECT_EQ(SpeedPoint1(s, r, 1), SpeedPoint{});
    EXPECT_EQ(SpeedPoint2(s, r, 0, 1), SpeedPoint{});
    EXPECT_EQ(AverageVelocity(s, r, 1), 0.0);
}

TEST(SpeedPoints, SearchesThatFindNothing)
{
    TDataTableType set = nominalTenthMm();
    set.iOutSddyS = 9 * 16;  // definition 8: 40 mm before the close
    const SampleSet s(makeModel(rampCapture(0), set));
    AnalysisResults r;
    // At sample 520 the travel is 1000 + 2 * 20 = 1040.
    r.ContactTime[0] = 520;  // only 4 mm into the ramp
    // Distance search without a hit: index 0 with the travel at the start.
    EXPECT_EQ(SpeedPoint2(s, r, 520, 1), (SpeedPoint{0, 1040}));
    // Velocity from (520, 1040) to (0, 1040): no distance.
    EXPECT_EQ(AverageVelocity(s, r, 1), 0.0);
    // No contact instant, no velocity.
    r.ContactTime[0] = 0;
    EXPECT_EQ(AverageVelocity(s, r, 1), 0.0);
}

TEST(Velocity, MaximumOverTenMillisecondsAndItsRaise)
{
    const SampleSet s(makeModel(rampCapture(0), nominalTenthMm()));
    // The ramp moves 2 counts per sample, or 200 counts (20 mm) per 10 ms (100 samples), which is
    // 2.00 m/s and reads as 200 in hundredths.
    EXPECT_EQ(MaxVelocity(s), 200);  // 2.00 m/s
    // A maximum below the given average is raised: 310 against 3.20 m/s becomes 324. 330 stays,
    // and 200 against 2.0 stays.
    EXPECT_EQ(RaisedMaxVelocity(310, 3.20), 324);
    EXPECT_EQ(FormatVelocity(RaisedMaxVelocity(310, 3.20)), "3.24");
    EXPECT_EQ(RaisedMaxVelocity(330, 3.20), 330);
    EXPECT_EQ(RaisedMaxVelocity(200, 2.0), 200);
}

TEST(Velocity, MaximumWithKnownStroke)
{
    TDataTableType set;
    set.iResSetUp = 1;
    // 2000 counts hold the 200.0 mm stroke, so the scale and the result match the nominal case.
    set.iTestResDistance = 2000;  // 200 mm over the 2000-count excursion: 1 count = 0.1 mm
    const SampleSet s(makeModel(rampCapture(0), set));
    EXPECT_EQ(MaxVelocity(s), 200);
}

TEST(Extremes, FirstOccurrenceAndAfterExtremeValues)
{
    Capture c(3, 0, 1, 2);
    // Up to 3100 at 1550, back to 2950 at 1700, settling at 3000 from 1750.
    for (std::size_t i = 0; i < c.travel.size(); ++i) {
        int t = 1000;
        if (i >= 500 && i < 1550) t = 1000 + 2 * static_cast<int>(i - 500);
        else if (i >= 1550 && i < 1700) t = 3100 - static_cast<int>(i - 1550);
        else if (i >= 1700 && i < 1750) t = 2950 + static_cast<int>(i - 1700);
        else if (i >= 1750) t = 3000;
        c.travel[i] = static_cast<std::uint16_t>(t);
    }
    c.closed(1, 1000, 2000);
    const SampleSet s(makeModel(c, nominalTenthMm()));
    AnalysisResults r;
    ComputeTravelExtremes(s, 1, r);
    EXPECT_EQ(r.TravelMax, 3100);
    EXPECT_EQ(r.TravelMaxIndex, 1550);
    EXPECT_EQ(r.TravelMin, 1000);
    // The minimum 1000 holds from sample 0, and the first occurrence is reported.
    EXPECT_EQ(r.TravelMinIndex, 0);
    EXPECT_EQ(r.TravelMinAfterMax, 2950);
    EXPECT_EQ(r.TravelMaxAfterMin, 3100);
    EXPECT_EQ(r.SpeedMin, -200);  // rising 200 counts per 10 ms, close sign +1
    EXPECT_EQ(r.SpeedMinIndex, 500);
    EXPECT_EQ(r.SpeedMax, 100);  // falling back 100 counts per 10 ms
    EXPECT_EQ(r.SpeedMaxIndex, 1550);

    r.TravelInverted = TravelDirection(s);
    EXPECT_FALSE(r.TravelInverted);
    ComputeOvershoot(s, r);
    // Converted at 10 hundredths per count: the excursion is 3100 - 1000 = 2100 counts (21000),
    // the overshoot above the final 3000 is 100 (1000), and the dip to 2950 is -50 (-500).
    EXPECT_EQ(r.MaxExcursion, 21000);
    EXPECT_EQ(r.Overshoot, 1000);
    EXPECT_EQ(r.Rebound, -500);
    EXPECT_EQ(SpeedViewMaximum(s, r), 100);  // 10 mm in 10 ms: 1.00 m/s
}

TEST(Extremes, ShortCaptureLeavesZeros)
{
    TDataTableType set;
    // Five samples with empty series leave every extreme at 0.
    const SampleSet s = SampleSet::fromSamples(set, 5, {}, {}, {});
    AnalysisResults r;
    ComputeTravelExtremes(s, 1, r);
    EXPECT_EQ(r.TravelMax, 0);
    EXPECT_EQ(r.SpeedMin, 0);
}

struct DirectionCase {
    int op;
    bool rising;
    bool inverted;
};

class Direction : public ::testing::TestWithParam<DirectionCase> {};

// The result is true when the contact's closed stretch lies at the low travel end. With op 0 and a
// rising ramp, channel 1 is closed at 3000, so it is not inverted.
TEST_P(Direction, ClosedPositionIsAtTheTop)
{
    const DirectionCase& k = GetParam();
    Capture c(3, k.op, 1, 2);
    c.ramp(k.rising ? 1000 : 3000, 500, 1500, k.rising ? 2 : -2);
    if (IsOpenFirst(k.op)) c.closed(1, 0, 1000);
    else c.closed(1, 1000, 2000);
    EXPECT_EQ(TravelDirection(SampleSet(makeModel(c))), k.inverted);
}

INSTANTIATE_TEST_SUITE_P(Table, Direction,
                         ::testing::Values(DirectionCase{0, true, false}, DirectionCase{0, false, true},
                                           DirectionCase{1, true, true}, DirectionCase{1, false, false},
                                           DirectionCase{2, true, false}, DirectionCase{3, true, true},
                                           DirectionCase{4, false, false}, DirectionCase{5, false, true}));

// overTravel and gap are in hundredths of a mm for channels 1, 5 and 9.
struct StrokeCase {
    const char* name;
    int op;
    int resSetUp;
    std::int64_t stroke;
    std::array<std::int64_t, 3> overTravel, gap;
};

class Stroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(Stroke, ThreeScalingsBothOperations)
{
    const StrokeCase& k = GetParam();
    Capture c = rampCapture(k.op);
    c.travel[0] = c.travel[1] = c.travel[2] = c.travel[3] = 900;  // T(0) and T(4) differ
    c.closed(1, 0, 2000).opened(1, 0, 2000);
    for (int ch : {1, 5, 9}) {
        // ch / 4 is 0, 1 and 2, so the instants are 1000, 1100 and 1200, at travel 2000, 2200 and
        // 2400.
        const std::size_t t = 1000 + 100 * static_cast<std::size_t>(ch / 4);  // 1000, 1100, 1200
        if (k.op == 0) c.closed(ch, t, 2000);
        else c.closed(ch, 0, t);
    }
    TDataTableType set = nominalTenthMm();
    set.iResSetUp = static_cast<std::uint8_t>(k.resSetUp);
    // The ramp now runs from 900 to 3000, an excursion of 2100 counts.
    set.iTestResDistance = 2100;  // 21000 hundredths over a 2100-count excursion
    set.iTestResAdd = 1050;
    const SampleSet s(makeModel(c, set));
    AnalysisResults r;
    AnalyseContacts(s, r);
    ComputeStroke(s, r);
    EXPECT_EQ(r.Stroke, k.stroke);
    EXPECT_EQ(r.OverTravel, k.overTravel);
    EXPECT_EQ(r.ContactGap, k.gap);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stroke,
    ::testing::Values(
        // Close from sample 0 (900), open from sample 4 (1000).
        StrokeCase{"NominalClose", 0, 0, 21000, {10000, 8000, 6000}, {11000, 13000, 15000}},
        StrokeCase{"NominalOpen", 1, 0, 20000, {10000, 12000, 14000}, {10000, 8000, 6000}},
        StrokeCase{"KnownStrokeClose", 0, 1, 21000, {10000, 8000, 6000}, {11000, 13000, 15000}},
        StrokeCase{"KnownStrokeOpen", 1, 1, 21000, {10000, 12000, 14000}, {11000, 9000, 7000}},
        StrokeCase{"SecondStrokeClose", 0, 2, 10500, {5000, 4000, 3000}, {5500, 6500, 7500}},
        StrokeCase{"SecondStrokeOpen", 1, 2, 10500, {5000, 6000, 7000}, {5500, 4500, 3500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stroke, GapRoundsBothToTenthsWithTiesToEven)
{
    // Nominal length 4.1 mm: 59931 counts are 120.04 mm and 10009 counts 20.05 mm.
    Capture c(3, 0, 1, 2);
    for (std::size_t i = 0; i < c.travel.size(); ++i) c.travel[i] = i < 1000 ? 0 : i < 1500 ? 49922 : 59931;
    c.closed(1, 1000, 2000).closed(5, 1000, 2000).closed(9, 1000, 2000);
    TDataTableType set;
    set.iTestResLength = 41;
    const SampleSet s(makeModel(c, set));
    AnalysisResults r;
    AnalyseContacts(s, r);
    ComputeStroke(s, r);
    EXPECT_EQ(r.Stroke, 12004);
    EXPECT_EQ(r.OverTravel[0], 2005);
    // The gap is taken after both values are rounded to tenths: 120.04 becomes 120.0 and the tie
    // 20.05 goes to the even 20.0, leaving 100.0.
    EXPECT_EQ(r.ContactGap[0], 10000);
}

TEST(Stroke, TimeTestHasZeroTravelButKnownStrokeStillShows)
{
    // A time test has no travel samples, so over-travel and both velocities are 0. A known stroke
    // of 1200 still reports 12000.
    Capture c(2, 0, 1, 1);
    c.closed(1, 300, 1000);
    TDataTableType set;
    set.iResSetUp = 1;
    set.iTestResDistance = 1200;
    const SampleSet s(makeModel(c, set));
    AnalysisResults r;
    AnalyseContacts(s, r);
    ComputeStroke(s, r);
    EXPECT_EQ(r.Stroke, 12000);
    EXPECT_EQ(r.OverTravel[0], 0);
    EXPECT_EQ(MaxVelocity(s), 0);
    EXPECT_EQ(AverageVelocity(s, r, 1), 0.0);
}

}  // namespace
