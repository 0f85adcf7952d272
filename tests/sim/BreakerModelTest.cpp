// The simulated breaker: recordings agree with their ground truth, and a seed names one
// recording.

#include <gtest/gtest.h>

#include <algorithm>

#include "BreakerModel.h"
#include "Instrument.h"
#include "Replies.h"

namespace {

// Builds settings for test mode 3 with the given operation, duration in tenths of a second, rate
// code and channel setting. Every compound-operation delay is 100, so gaps between operations do
// not vary between tests.
TDataTableType settings(int op, int tenths = 3, int rate = 0, int channels = 3)
{
    TDataTableType s = defaultTestSettings();
    s.iTestMode = 3;
    s.iOperateMode = static_cast<std::uint8_t>(op);
    s.iM3TestTime = static_cast<std::uint8_t>(tenths);
    s.iCaptureRate = static_cast<std::uint8_t>(rate);
    s.iDuanKouShu = static_cast<std::uint8_t>(channels);
    s.iCloseOpenDelay = s.iOpenCloseDelay = 100;
    s.iOpenCloseOpenDelay1 = s.iOpenCloseOpenDelay2 = 100;
    s.iCloseOpenCloseDelay1 = s.iCloseOpenCloseDelay2 = 100;
    return s;
}

// Reads the channel's bit in contact word i. i is cast to size_t, so it must be at least 0; the
// caller asserts sample > 0 before reading sample - 1.
bool closedAt(const Recording& r, std::int64_t i, int channel)
{
    return (r.contacts[static_cast<std::size_t>(i)] >> protocol::contactWordBit(channel)) & 1;
}

}  // namespace

// Equal seeds must give identical data in every series and in the truth, while a different seed
// must change the current.
TEST(BreakerModel, SameSeedSameRecording)
{
    const Recording a = simulateRecording(settings(2), false, 42);
    const Recording b = simulateRecording(settings(2), false, 42);
    const Recording c = simulateRecording(settings(2), false, 43);
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(a.travel, b.travel);
    EXPECT_EQ(a.contacts, b.contacts);
    EXPECT_EQ(truthJson(a.truth), truthJson(b.truth));
    EXPECT_NE(a.current, c.current);
}

class Operations : public testing::TestWithParam<int> {};

TEST_P(Operations, ContactInstantsInTheSamplesAreTheTruth)
{
    const int op = GetParam();
    // Operations 0, 2 and 5 begin by closing, so the breaker starts open for them and closed for
    // the others. That way the first operation always moves.
    const bool firstCloses = op == 0 || op == 2 || op == 5;
    const Recording r = simulateRecording(settings(op, 5), !firstCloses, 11);
    // Operations 0–1 have one step, 2–3 have two, and 4–5 have three.
    const std::size_t expectedOps = op <= 1 ? 1 : op <= 3 ? 2 : 3;
    ASSERT_EQ(r.truth.operations.size(), expectedOps);
    // Rate code 0 stores 100 samples per ms (timeMs = sample / 100). So 5 tenths is 500 ms, which
    // gives 50000 samples.
    ASSERT_EQ(r.contacts.size(), 50000u);
    for (const OperationTruth& o : r.truth.operations) {
        ASSERT_TRUE(o.performed);
        const bool closing = o.kind == OperationKind::Close;
        // With the channel setting 3, the truth lists 12 channels.
        ASSERT_EQ(o.channels.size(), 12u);
        for (const ChannelTruth& ch : o.channels) {
            ASSERT_GT(ch.sample, 0);
            // The state must change exactly at the truth sample: the old state one sample before
            // it, the new state at it.
            EXPECT_EQ(closedAt(r, ch.sample - 1, ch.channel), !closing) << channelName(ch.channel);
            EXPECT_EQ(closedAt(r, ch.sample, ch.channel), closing) << channelName(ch.channel);
            EXPECT_DOUBLE_EQ(ch.timeMs, ch.sample / 100.0);
            // Count the re-openings the samples show within the bounce window.
            int reopenings = 0;
            // The bounce window is bounceMs * 100 samples after contact. For example, 0.4 ms scans
            // 40 samples, counting each closed-to-open step.
            for (std::int64_t i = ch.sample + 1; i <= ch.sample + static_cast<std::int64_t>(ch.bounceMs * 100); ++i)
                if (closedAt(r, i - 1, ch.channel) && !closedAt(r, i, ch.channel))
                    ++reopenings;
            EXPECT_EQ(reopenings, ch.bounces) << channelName(ch.channel);
        }
        // Contacts touch between motion start and end, not before the coil was energised.
        EXPECT_GT(o.motionStartMs, o.armatureMs);
        EXPECT_GT(o.coilCutoffMs, o.motionStartMs);
        EXPECT_NEAR(o.strokeMm, 32.0, 1e-9);
        EXPECT_GT(o.overshootMm, 0);
        EXPECT_GT(o.maxSpeedMps, o.averageSpeedMps);
    }
    // Operations 0, 3 and 5 leave the breaker closed.
    EXPECT_EQ(r.truth.finallyClosed, op == 0 || op == 3 || op == 5);
}

INSTANTIATE_TEST_SUITE_P(AllSix, Operations, testing::Values(0, 1, 2, 3, 4, 5));

TEST(BreakerModel, TravelStrokeAndMountingDirection)
{
    // Both mounting directions must give the same stroke, with opposite sign.
    for (const bool rising : {true, false}) {
        BreakerOptions o;
        o.risingMounting = rising;
        const Recording r = simulateRecording(settings(0), false, 5, o);
        const double perMm = r.truth.travelCountsPerMm;
        // 2047 counts over 50 mm is about 40.94 counts per mm.
        EXPECT_NEAR(perMm, 2047.0 / 50.0, 1e-9) << "nominal sensor length 50.0 mm";
        const int start = r.travel.front(), end = r.travel.back();
        // A 32 mm stroke is about 1310 counts, checked to within 4 counts.
        EXPECT_NEAR(std::abs(end - start), 32.0 * perMm, 4);
        EXPECT_EQ(end > start, rising);
        // Overshoot beyond the end position, in the direction of motion.
        const int extreme = rising ? *std::max_element(r.travel.begin(), r.travel.end())
                                   : *std::min_element(r.travel.begin(), r.travel.end());
        EXPECT_NEAR(std::abs(extreme - end), r.truth.operations[0].overshootMm * perMm, 4);
    }
}

TEST(BreakerModel, KnownStrokeScalingTakesTheStrokeFromTheSettings)
{
    // Operation 1 started closed, so the opening really happens.
    TDataTableType s = settings(1);
    s.iResSetUp = 1;
    // With iResSetUp=1 the stroke comes from iTestResDistance in tenths of a mm: 1500 gives 150.0
    // mm.
    s.iTestResDistance = 1500;
    const Recording r = simulateRecording(s, true, 9);
    EXPECT_NEAR(r.truth.operations[0].strokeMm, 150.0, 1e-9);
}

TEST(BreakerModel, CoilCurrentRisesDipsAndIsCutOff)
{
    const Recording r = simulateRecording(settings(0), false, 8);
    const OperationTruth& o = r.truth.operations[0];
    // 2047 counts for 20 A is about 102.35 counts per amp.
    const double countsPerAmp = 2047.0 / 20.0;
    const double peak = *std::max_element(r.current.begin(), r.current.end());
    EXPECT_NEAR(peak / countsPerAmp, o.peakCurrentA, 0.1);
    // 110 / 50 is 2.2 A, with 0.01 A of slack.
    EXPECT_LE(o.peakCurrentA, 110.0 / 50.0 + 0.01) << "never above V/R";
    // The armature dip: lower a few ms after the armature starts than at its start.
    const auto at = [&](double ms) { return r.current[static_cast<std::size_t>(ms * 100)]; };
    EXPECT_LT(at(o.armatureMs + 4), at(o.armatureMs) * 0.8);
    // After the auxiliary switch opens the current dies within a few ms.
    EXPECT_LT(at(o.coilCutoffMs + 6), 12);
}

TEST(BreakerModel, AlreadyInPlaceNothingMoves)
{
    // Starts closed and asks to close, so the one operation is recorded as not performed.
    const Recording r = simulateRecording(settings(0), true, 4);
    ASSERT_EQ(r.truth.operations.size(), 1u);
    EXPECT_FALSE(r.truth.operations[0].performed);
    EXPECT_LT(*std::max_element(r.current.begin(), r.current.end()), 12);
    EXPECT_TRUE(std::all_of(r.contacts.begin(), r.contacts.end(), [](std::uint16_t w) { return w == 0x0FFF; }));
}

TEST(BreakerModel, ModeRateAndWiringShapeTheRecording)
{
    // Time test (mode 2), 0.3 s at rate code 1, with channel setting 1. 3000 samples means 10
    // samples per ms.
    TDataTableType s = settings(0, 3, 1, 1);
    s.iTestMode = 2;
    const Recording r = simulateRecording(s, false, 2);
    EXPECT_EQ(r.current.size(), 3000u);
    EXPECT_EQ(r.contacts.size(), 3000u);
    EXPECT_TRUE(r.travel.empty()) << "a time test records no travel";
    EXPECT_EQ(r.contacts.back(), 0x0015);
    // No bit outside those set in the last word is ever set.
    for (std::uint16_t w : r.contacts)
        ASSERT_EQ(w & ~0x0015, 0);
}
