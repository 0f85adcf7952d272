/*
 * Checks how samples are read and turned into units: rounding, byte order, contact bits, reads
 * outside the buffer, current and travel scaling, text formats, tail margin and view resampling.
 * Most tests build a Capture and turn it into a model with makeModel. They then read it through
 * the free functions (CurrentSample, TravelSample, ContactClosed, TravelDistance) and through a
 * SampleSet made from the same model, and both must give the same value. The Resample fixture
 * makes a 0.01 ms capture whose sample i holds i, so each value read after ResampleViews shows
 * which capture sample it came from.
 */
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "SampleAccess.h"

namespace {

// Nearest rounds halves to the even neighbour on both signs, so 2.5 and -2.5 stay at 2 and -2.
// Anything past the half goes up, as 2.5000001 gives 3.
TEST(Nearest, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(Nearest(0.5), 0);
    EXPECT_EQ(Nearest(1.5), 2);
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(-2.5), -2);
    EXPECT_EQ(Nearest(200.5), 200);
    EXPECT_EQ(Nearest(2.5000001), 3);
    EXPECT_EQ(Nearest(-0.4), 0);
}

// With these settings sample 0 starts at byte 6, so the bytes 0x12 0x34 form it. The flag false
// reads the high byte first, and true swaps the two bytes.
TEST(SampleAccess, ByteOrderFollowsTheSampleFlag)
{
    MeasurementModel m;
    m.TestSettings.iCaptureRate = 1;
    m.TestSettings.iM3TestTime = 1;
    m.Raw.ViewCurrent = {0, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 0};
    m.Raw.ViewTravel = m.Raw.ViewCurrent;
    m.Raw.gbLittleEndianSamples = false;
    EXPECT_EQ(CurrentSample(m, 0), 0x1234);
    EXPECT_EQ(TravelSample(m, 0), 0x1234);
    EXPECT_EQ(SampleSet(m).currentSample(0), 0x1234);
    m.Raw.gbLittleEndianSamples = true;
    EXPECT_EQ(CurrentSample(m, 0), 0x3412);
    EXPECT_EQ(SampleSet(m).travelSample(0), 0x3412);
    // The filtered series is always high byte first.
    m.Raw.FilteredCurrent = m.Raw.ViewCurrent;
    EXPECT_EQ(FilteredSample(m, 0), 0x1234);
    // CaptureSample also reads high byte first even while the little-endian flag is set.
    EXPECT_EQ(CaptureSample(m.Raw.ViewCurrent, 0), 0x1234);
}

// One row of the contact table: a 16-bit contact word and the channels (1..12) it must report
// closed.
struct ContactCase {
    std::uint16_t word;
    std::vector<int> closedChannels;
};

class ContactBits : public ::testing::TestWithParam<ContactCase> {};

// The word is placed at sample 3 only, and all twelve channels are checked there through both
// access paths.
TEST_P(ContactBits, WordMapsToChannels)
{
    Capture c(2, 0, 1, 1);
    c.contacts[3] = GetParam().word;
    const MeasurementModel m = makeModel(c);
    const SampleSet s(m);
    for (int k = 1; k <= 12; ++k) {
        const bool expected = std::find(GetParam().closedChannels.begin(), GetParam().closedChannels.end(), k) !=
                              GetParam().closedChannels.end();
        EXPECT_EQ(ContactClosed(m, 3, k), expected) << "channel " << k;
        EXPECT_EQ(s.contactClosed(3, k), expected) << "channel " << k;
    }
}

// The mapping is not plain bit order: 0x0001 is channel 1 and 0x0800 channel 12, but 0x0040 is
// channel 3, 0x0100 channel 7 and 0x0030 channels 9 and 10. The top four bits close nothing, and
// 0x0FFF closes all twelve.
INSTANTIATE_TEST_SUITE_P(Table, ContactBits,
                         ::testing::Values(ContactCase{0x0040, {3}}, ContactCase{0x0100, {7}},
                                           ContactCase{0x0030, {9, 10}}, ContactCase{0x0001, {1}},
                                           ContactCase{0x0800, {12}}, ContactCase{0xF000, {}},
                                           ContactCase{0x0FFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));

TEST(SampleAccess, ReadsOutsideTheBufferAreZero)
{
    Capture c(3, 0, 1, 1);
    // Travel sample i holds i + 1, so the last valid index n - 1 reads n and cannot be mistaken
    // for the zero returned out of range.
    for (std::size_t i = 0; i < c.travel.size(); ++i) c.travel[i] = static_cast<std::uint16_t>(i + 1);
    const MeasurementModel m = makeModel(c);
    const int n = ViewSampleCount(m);
    ASSERT_EQ(n, 1000);
    EXPECT_EQ(TravelSample(m, n - 1), n);
    EXPECT_EQ(TravelSample(m, n), 0);
    EXPECT_EQ(TravelSample(m, -1), 0);
    const SampleSet s(m);
    EXPECT_EQ(s.travelSample(n - 1), n);
    EXPECT_EQ(s.travelSample(n), 0);
    EXPECT_EQ(s.travelSample(-1), 0);

    // A time test has no travel buffer at all.
    Capture t(2, 0, 1, 1);
    const MeasurementModel tm = makeModel(t);
    EXPECT_EQ(TravelSample(tm, 0), 0);
    EXPECT_EQ(SampleSet(tm).travel().size(), 0u);
}

// Eight bytes carry no sample, and an odd trailing byte counts as one more: 209 bytes give (209 -
// 8 + 1) / 2 = 101, while 208 give 100.
TEST(SampleAccess, OddBufferLengthReadsOneMoreSample)
{
    EXPECT_EQ(ReadableSamples(0), 0);
    EXPECT_EQ(ReadableSamples(8), 0);
    EXPECT_EQ(ReadableSamples(9), 1);
    EXPECT_EQ(ReadableSamples(2 * 100 + 8), 100);
    EXPECT_EQ(ReadableSamples(2 * 100 + 9), 101);
}

TEST(Conversions, CurrentMilliamps)
{
    // The expected values follow 20000 mA for 2047 counts, rounded: 1 count is 9.77 and gives 10,
    // and 100 counts are 977.04 and give 977.
    EXPECT_EQ(CurrentMilliamps(1), 10);
    EXPECT_EQ(CurrentMilliamps(100), 977);
    EXPECT_EQ(CurrentMilliamps(2047), 20000);
    EXPECT_EQ(CurrentMilliamps(0), 0);
}

TEST(Conversions, TravelDistanceByNominalLength)
{
    Capture c(3, 0, 1, 1);
    TDataTableType set;
    set.iResSetUp = 0;
    set.iTestResLength = 500;
    const SampleSet s(makeModel(c, set));
    // With iResSetUp 0 the nominal length 500 (50.0 mm) is 5000 hundredths over 2047 counts, so 1
    // count is about 2.44 and gives 2.
    EXPECT_EQ(s.travelDistance(2047), 5000);
    EXPECT_EQ(s.travelDistance(1), 2);
    EXPECT_EQ(s.travelDistance(-2047), 5000);  // a difference counts by its size
}

// first and last are the travel readings at both ends, and x is the travel reading to convert.
struct StrokeCase {
    int resSetUp;
    int first, last;  // T(0), T(N-1)
    int x;
    std::int64_t expected;
};

class KnownStroke : public ::testing::TestWithParam<StrokeCase> {};

// Every sample holds first except the last one, which holds last. The stroke setting (iResSetUp 1
// uses 1200, 2 uses 800) is then spread over |last - first|. For x = 2000 on 1000..3000 this gives
// |2000 - 1000| * 12000 / 2000 = 6000.
TEST_P(KnownStroke, ScalesTheRecordedExcursionToTheStroke)
{
    const StrokeCase& k = GetParam();
    Capture c(3, 0, 1, 1);
    c.travel.assign(c.travel.size(), static_cast<std::uint16_t>(k.first));
    c.travel.back() = static_cast<std::uint16_t>(k.last);
    TDataTableType set;
    set.iResSetUp = static_cast<std::uint8_t>(k.resSetUp);
    set.iTestResDistance = 1200;  // 120.0 mm
    set.iTestResAdd = 800;        // 80.0 mm
    const MeasurementModel m = makeModel(c, set);
    EXPECT_EQ(SampleSet(m).travelDistance(k.x), k.expected);
    EXPECT_EQ(TravelDistance(m, k.x), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, KnownStroke,
                         ::testing::Values(StrokeCase{1, 1000, 3000, 3000, 12000},  // the full excursion is S
                                           StrokeCase{1, 1000, 3000, 2000, 6000},
                                           StrokeCase{1, 3000, 1000, 2000, 6000},  // falling curve
                                           StrokeCase{1, 1000, 3000, 0, 6000},     // distance from rest
                                           StrokeCase{2, 1000, 3000, 3000, 8000},  // the second stroke
                                           StrokeCase{2, 1000, 4000, 1001, 3},     // 2.667 rounds up
                                           StrokeCase{1, 1500, 1500, 3000, 0}));   // no excursion

TEST(Formats, TimeTravelVelocity)
{
    // The second argument is samples per 0.1 ms, so 1234 samples are 12.34 ms at 10 and 123.4 ms
    // at 1. A negative time shows as 0.00, while travel and velocity drop their sign.
    EXPECT_EQ(FormatTime(-25, 10), "0.00");
    EXPECT_EQ(FormatTime(1234, 10), "12.34");
    EXPECT_EQ(FormatTime(1234, 1), "123.4");
    EXPECT_EQ(FormatTime(0, 1), "0.0");
    EXPECT_EQ(FormatTravel(-12004, 10), "120.04");
    EXPECT_EQ(FormatTravel(12004, 1), "120.0");
    EXPECT_EQ(FormatVelocity(-324), "3.24");
    EXPECT_EQ(FormatVelocity(5), "0.05");
}

TEST(SampleAccess, TailMargin)
{
    // The tested codes step from a margin of 5 (codes 1 and 5) to 14 (codes 6 and 99).
    EXPECT_EQ(TailMargin(5), 5);
    EXPECT_EQ(TailMargin(6), 14);
    EXPECT_EQ(TailMargin(1), 5);
    EXPECT_EQ(TailMargin(99), 14);
}

class Resample : public ::testing::Test {
protected:
    // A 0.01 ms capture of 0.1 s: 10000 samples, sample i = i.
    MeasurementModel fineCapture()
    {
        // Rate code 0 with test time code 1 makes the 10000-sample capture that the comment above
        // describes.
        Capture c(3, 0, 0, 1);
        for (std::size_t i = 0; i < c.travel.size(); ++i) c.travel[i] = c.current[i] = static_cast<std::uint16_t>(i);
        MeasurementModel m = makeModel(c);
        return m;
    }
};

TEST_F(Resample, EqualResolutionCopiesTheCapture)
{
    MeasurementModel m = fineCapture();
    // The 20 bytes put into the view must be fully replaced, not merged.
    m.Raw.ViewTravel.assign(20, 7);
    EXPECT_TRUE(ResampleViews(m, false));
    EXPECT_EQ(m.Raw.ViewTravel, m.Raw.CaptureTravel);
}

TEST_F(Resample, ReducedViewTakesEveryTenthSampleInItsOwnTimeBase)
{
    MeasurementModel m = fineCapture();
    // Interval 2 asks for 0.1 ms view samples, so view sample i is capture sample 10i. The view
    // keeps the capture's byte length, but only 1000 of its samples count.
    m.TestSettings.iTimeInterval = 2;
    ASSERT_TRUE(ResampleViews(m, false));
    EXPECT_EQ(m.Raw.ViewTravel.size(), m.Raw.CaptureTravel.size());
    EXPECT_EQ(ViewSamplesPerTenthMs(m), 1);
    EXPECT_EQ(ViewSampleCount(m), 1000);
    EXPECT_EQ(TravelSample(m, 0), 0);
    EXPECT_EQ(TravelSample(m, 1), 10);
    EXPECT_EQ(TravelSample(m, 999), 9990);
    // Beyond the reduced samples the view still holds capture bytes: they are not read.
    EXPECT_EQ(TravelSample(m, 1000), 0);
    const SampleSet s(m);
    EXPECT_EQ(s.sampleCount(), 1000);
    EXPECT_EQ(s.samplesPerTenthMs(), 1);
    EXPECT_EQ(s.travel().size(), 1000u);
    EXPECT_EQ(s.formatTime(1234), "123.4");
    // The capture keeps describing itself.
    EXPECT_EQ(m.TestSettings.iCaptureRate, 0);
    EXPECT_EQ(CaptureSample(m.Raw.CaptureTravel, 10), 10);
}

TEST_F(Resample, CoarseCaptureCannotGiveFineViews)
{
    // This capture was taken at rate 1, which is coarser than the 0.01 ms view asked for.
    // Resampling fails with or without forcing and leaves the view untouched.
    Capture c(3, 0, 1, 1);
    c.travel[5] = 42;
    MeasurementModel m = makeModel(c);
    m.TestSettings.iTimeInterval = 1;  // capture interval is 2
    const ByteBuffer before = m.Raw.ViewTravel;
    EXPECT_FALSE(ResampleViews(m, false));
    EXPECT_EQ(m.Raw.ViewTravel, before);
    EXPECT_FALSE(ResampleViews(m, true));
}

TEST_F(Resample, UnknownCaptureIntervalLeavesViewsAndSucceeds)
{
    MeasurementModel m = fineCapture();
    // A capture interval of 0 skips resampling, but the call still reports success.
    m.Raw.iCaptureInterval = 0;
    m.TestSettings.iTimeInterval = 2;
    const ByteBuffer before = m.Raw.ViewTravel;
    EXPECT_TRUE(ResampleViews(m, false));
    EXPECT_EQ(m.Raw.ViewTravel, before);
}

TEST_F(Resample, ForcedReductionAfterUsbUpload)
{
    MeasurementModel m = fineCapture();
    m.TestSettings.iTimeInterval = 2;
    m.Raw.iCaptureInterval = 1;
    // Forcing with a known capture interval reduces the views: current sample 3 reads capture
    // sample 30.
    ASSERT_TRUE(ResampleViews(m, true));
    EXPECT_EQ(CurrentSample(m, 3), 30);
}

}  // namespace
