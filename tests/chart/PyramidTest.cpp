/*
 * Checks the sample pyramids' range queries against brute force and against hand-worked cases.
 * AnalogPyramid::query(a, b) gives the min and max of samples a up to but not including b, clipped
 * to the recording, and an invalid MinMax when nothing is left. ContactPyramid::query fills
 * per-channel bit masks: any closed, all closed, and changed. A change compares each sample with
 * the one before it, and with an open state before sample 0. barFloorMask is checked on
 * single-channel runs written as strings.
 */
#include <gtest/gtest.h>

#include <random>

#include "SamplePyramid.h"

namespace {

// Merges each sample of [a, min(b, size)) one at a time. An empty range keeps the default MinMax,
// and the pyramid must match its valid().
MinMax bruteMinMax(const std::vector<std::int32_t>& v, std::size_t a, std::size_t b)
{
    MinMax m;
    for (std::size_t i = a; i < std::min(b, v.size()); ++i)
        m.merge({v[i], v[i]});
    return m;
}

// Sizes around the block edges and past two levels, ranges at random.
class AnalogPyramidSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AnalogPyramidSizes, QueryMatchesBruteForceOnEveryRange)
{
    const std::size_t n = GetParam();
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<std::int32_t> v(n);
    for (auto& x : v)
        x = static_cast<std::int32_t>(rng() % 4096) - 2048;
    const AnalogPyramid p(v);
    // Ends run to n + 3, so some ranges reach past the recording and get clipped.
    std::uniform_int_distribution<std::size_t> pos(0, n + 3);
    for (int t = 0; t < 3000; ++t) {
        std::size_t a = pos(rng), b = pos(rng);
        if (a > b)
            std::swap(a, b);
        const MinMax want = bruteMinMax(v, a, b);
        const MinMax got = p.query(a, b);
        ASSERT_EQ(got.valid(), want.valid()) << a << ".." << b;
        if (want.valid()) {
            ASSERT_EQ(got.min, want.min) << a << ".." << b;
            ASSERT_EQ(got.max, want.max) << a << ".." << b;
        }
    }
    // The whole recording and the last sample alone.
    EXPECT_EQ(p.query(0, n).max, bruteMinMax(v, 0, n).max);
    EXPECT_EQ(p.query(n - 1, n).min, v[n - 1]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnalogPyramidSizes, ::testing::Values(1, 15, 16, 17, 255, 256, 257, 4097, 70001));

TEST(AnalogPyramid, OneSampleSpikeSurvivesEveryColumnWidth)
{
    const std::size_t n = 990000;
    std::vector<std::int32_t> v(n, 1000);
    const std::size_t spike = 654321;
    v[spike] = 4000;
    v[spike + 7] = -5;
    const AnalogPyramid p(v);
    // Rounding the spike's index down to a multiple of the width mimics a chart column. The
    // one-sample peak and the dip seven samples later must show in whichever column holds them, up
    // to the whole recording.
    for (std::size_t width : {1u, 2u, 3u, 16u, 100u, 515u, 4096u, 65536u, 990000u}) {
        const std::size_t first = spike / width * width;
        const MinMax m = p.query(first, first + width);
        EXPECT_EQ(m.max, 4000) << "column width " << width;
        const std::size_t firstLow = (spike + 7) / width * width;
        EXPECT_EQ(p.query(firstLow, firstLow + width).min, -5) << "column width " << width;
    }
}

TEST(AnalogPyramid, EmptyAndOutOfRangeQueriesAreInvalid)
{
    const AnalogPyramid empty;
    EXPECT_FALSE(empty.query(0, 10).valid());
    const AnalogPyramid p(std::vector<std::int32_t>{5, 6, 7});
    // An empty range, or one starting at the end, is invalid. The range 1..100 clips to samples 1
    // and 2, so max is 7.
    EXPECT_FALSE(p.query(2, 2).valid());
    EXPECT_FALSE(p.query(3, 100).valid());
    EXPECT_EQ(p.query(1, 100).max, 7);
}

TEST(ContactPyramid, OneSampleBounceShowsAsChangedInAnyColumn)
{
    std::vector<std::uint16_t> w(300000, 0);
    const std::size_t bounce = 123457;
    w[bounce] = 1u << 4;  // channel 5 (B1) closed for one sample
    const ContactPyramid p(w);
    for (std::size_t width : {1u, 3u, 16u, 17u, 256u, 1000u, 300000u}) {
        const std::size_t first = bounce / width * width;
        ContactSummary s;
        // Every column width that holds the bounce reports bit 4 as closed and changed, with no
        // other bit changed.
        ASSERT_TRUE(p.query(first, first + width, s));
        EXPECT_EQ(s.anyClosed, 1u << 4) << width;
        EXPECT_NE(s.changed & (1u << 4), 0u) << width;
        EXPECT_EQ(s.changed & ~(1u << 4), 0u) << width;
    }
    // A column just after the bounce sees the reopening, one further sees nothing.
    ContactSummary after;
    // Sample bounce + 1 differs from sample bounce, just before the range, so the reopening counts
    // as a change even though nothing in the column is closed.
    p.query(bounce + 1, bounce + 2, after);
    EXPECT_EQ(after.changed, 1u << 4);
    EXPECT_EQ(after.anyClosed, 0u);
    ContactSummary quiet;
    p.query(bounce + 2, bounce + 5000, quiet);
    EXPECT_EQ(quiet.changed, 0u);
    EXPECT_EQ(quiet.allClosed, 0u);
}

TEST(ContactPyramid, ClosedFromTheFirstSampleCountsAsAChange)
{
    const ContactPyramid p(std::vector<std::uint16_t>(40, 0x0FFF));
    ContactSummary s;
    // Sample 0 is compared with an open state, so every bit of 0x0FFF counts as changed. From
    // sample 1 on nothing changes and all bits stay closed.
    p.query(0, 1, s);
    EXPECT_EQ(s.changed, 0x0FFF);
    ContactSummary rest;
    p.query(1, 40, rest);
    EXPECT_EQ(rest.changed, 0);
    EXPECT_EQ(rest.allClosed, 0x0FFF);
}

struct FloorCase {
    const char* states;  // '1' closed, '0' open, one channel
    const char* floor;   // 'L' on the bar floor, '.' elsewhere
};

class BarFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(BarFloor, AlternatesInsideClosedRuns)
{
    const FloorCase c = GetParam();
    std::vector<std::uint16_t> w;
    for (const char* s = c.states; *s; ++s)
        w.push_back(*s == '1' ? 1 : 0);
    const std::vector<std::uint16_t> low = barFloorMask(w);
    std::string got;
    for (auto x : low)
        got += x ? 'L' : '.';
    EXPECT_EQ(got, c.floor);
}

// Within each closed run, every second sample is marked, starting from the run's second, and the
// run's last sample is never marked. So "0111110" marks positions 2 and 4, and "011110" marks only
// 2.
INSTANTIATE_TEST_SUITE_P(Runs, BarFloor,
                         ::testing::Values(FloorCase{"0110", "...."}, FloorCase{"01110", "..L.."},
                                           FloorCase{"011110", "..L..."}, FloorCase{"0111110", "..L.L.."},
                                           FloorCase{"111", ".L."},  // the sample before the first is open
                                           FloorCase{"1111", ".L.."}, FloorCase{"1011101", "...L..."}));

}  // namespace
