/*
 * Checks the 89-sample median filter and the worker pass built on it. SlidingMedian89 is compared
 * against SortedMedian89, which sorts every window, over a table of series shapes. RunWorkerPass
 * computes a WorkerOutcome from a SampleSet without touching the model; ApplyWorkerPass then moves
 * that outcome into the model's FilteredCurrent and into AnalysisResults, so the two are always
 * called in that order. Further tests cover byte order, passes skipped because AnalysisDone is
 * already set, absent or short buffers, cancellation, and a sort-based reference pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "CaptureFixture.h"
#include "UThreadSeries.h"

namespace {

// make is a plain function pointer, so each case can be a literal value inside ::testing::Values;
// name becomes the test-name suffix.
struct SeriesCase {
    const char* name;
    std::vector<std::uint16_t> (*make)();
};

std::vector<std::uint16_t> randomWide()
{
    // Fixed seeds make every series, and so every expected result, repeat from run to run.
    std::mt19937 rng(7);
    std::vector<std::uint16_t> v(5000);
    for (auto& x : v) x = static_cast<std::uint16_t>(rng());
    return v;
}
std::vector<std::uint16_t> fewValues()
{
    std::mt19937 rng(11);
    std::vector<std::uint16_t> v(5000);
    // Only the values 0..2, so every window is full of ties.
    for (auto& x : v) x = static_cast<std::uint16_t>(rng() % 3);
    return v;
}
std::vector<std::uint16_t> rising()
{
    std::vector<std::uint16_t> v(1000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint16_t>(i);
    return v;
}
std::vector<std::uint16_t> falling()
{
    std::vector<std::uint16_t> v = rising();
    std::reverse(v.begin(), v.end());
    return v;
}
std::vector<std::uint16_t> spikes()
{
    std::vector<std::uint16_t> v(3000, 500);
    // Every 37th sample is set to an end of the uint16 range, alternating by parity: i = 0 gives
    // 0, i = 37 gives 65535, i = 74 gives 0.
    for (std::size_t i = 0; i < v.size(); i += 37) v[i] = i % 2 ? 65535 : 0;
    return v;
}
// Exactly one full window, hence exactly one output.
std::vector<std::uint16_t> exactWindow() { return std::vector<std::uint16_t>(89, 3); }
std::vector<std::uint16_t> coilLike()
{
    std::vector<std::uint16_t> v(4000, 0);
    std::mt19937 rng(3);
    // Zeros, then from sample 500 a ramp capped at 800 with 0..19 of noise, then zeros again from
    // 2500.
    for (std::size_t i = 500; i < 2500; ++i) v[i] = static_cast<std::uint16_t>(std::min<std::size_t>(i - 500, 800) + rng() % 20);
    return v;
}

class Median : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(Median, SlidingWindowEqualsSortingEachWindow)
{
    const std::vector<std::uint16_t> in = GetParam().make();
    // One output per full window: 1000 samples give 912 outputs and 89 samples give 1.
    const std::size_t outputs = in.size() - 88;
    std::vector<std::uint16_t> fast(outputs), slow(outputs);
    SlidingMedian89(in.data(), in.size(), fast.data());
    SortedMedian89(in.data(), in.size(), slow.data());
    EXPECT_EQ(fast, slow);
}

INSTANTIATE_TEST_SUITE_P(Table, Median,
                         ::testing::Values(SeriesCase{"RandomWide", randomWide}, SeriesCase{"FewValues", fewValues},
                                           SeriesCase{"Rising", rising}, SeriesCase{"Falling", falling},
                                           SeriesCase{"Spikes", spikes}, SeriesCase{"ExactWindow", exactWindow},
                                           SeriesCase{"CoilLike", coilLike}),
                         [](const auto& info) { return std::string(info.param.name); });

// 88 samples hold no full window, so the sentinel 77 must survive untouched.
TEST(Median, ShorterThanAWindowWritesNothing)
{
    const std::vector<std::uint16_t> in(88, 5);
    std::uint16_t out = 77;
    SlidingMedian89(in.data(), in.size(), &out);
    EXPECT_EQ(out, 77);
}

class WorkerPass : public ::testing::TestWithParam<bool> {};

TEST_P(WorkerPass, FiltersLeadsAndKeepsTheTailRaw)
{
    Capture c(3, 0, 1, 1);  // N = 1000
    // The capture is stored in either byte order; the filtered values must be the same in both.
    c.littleEndian = GetParam();
    std::mt19937 rng(5);
    for (auto& x : c.current) x = static_cast<std::uint16_t>(rng() % 4000);
    c.current[3] = 60000;  // a spike among the first ten samples still enters the filter
    MeasurementModel m = makeModel(c);
    const SampleSet s(m);
    AnalysisResults r;
    WorkerOutcome o = RunWorkerPass(s, r);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(o.skipped);
    ApplyWorkerPass(m, r, std::move(o));
    EXPECT_TRUE(r.AnalysisDone);
    ASSERT_EQ(m.Raw.FilteredCurrent.size(), m.Raw.ViewCurrent.size());

    const int n = 1000;
    int lo = 65536, hi = -1;
    // Position i must hold the median of samples i..i+88. w[44] is the middle of the 89 sorted
    // values, with 44 on each side.
    for (int i = 0; i <= n - 90; ++i) {
        std::vector<std::uint16_t> w(c.current.begin() + i, c.current.begin() + i + 89);
        std::sort(w.begin(), w.end());
        ASSERT_EQ(FilteredSample(m, i), w[44]) << i;
        // The extremes only cover positions up to n - 5 - 89 (906 here), so later medians must not
        // change CurrentMax or CurrentMin.
        if (i <= n - 5 - 89) {
            lo = std::min<int>(lo, w[44]);
            hi = std::max<int>(hi, w[44]);
        }
    }
    // The last 89 positions, from 911 to 999, keep the raw samples rather than a median.
    for (int i = n - 89; i < n; ++i) EXPECT_EQ(FilteredSample(m, i), c.current[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(r.CurrentMax, hi);
    EXPECT_EQ(r.CurrentMin, lo);
    // Operation 0 gives MotionSign 1; operation 1 in the next test gives -1.
    EXPECT_EQ(r.MotionSign, 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, WorkerPass, ::testing::Values(false, true));

TEST(WorkerPass, SkippedWhileAnalysisDone)
{
    Capture c(2, 1, 1, 1);
    for (auto& x : c.current) x = 100;
    MeasurementModel m = makeModel(c);
    AnalysisResults r;
    // The first pass sets AnalysisDone on r, which the second pass below reads.
    ApplyWorkerPass(m, r, RunWorkerPass(SampleSet(m), r));
    ASSERT_TRUE(r.AnalysisDone);
    EXPECT_EQ(r.MotionSign, -1);
    const ByteBuffer filtered = m.Raw.FilteredCurrent;

    // A second pass with changed views reuses the filter and the extremes.
    c.current.assign(c.current.size(), 900);
    MeasurementModel changed = makeModel(c);
    // The changed model carries the first pass's filtered buffer, so a skipped pass can be seen to
    // leave it as it was.
    changed.Raw.FilteredCurrent = filtered;
    WorkerOutcome o = RunWorkerPass(SampleSet(changed), r);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.skipped);
    const int before = r.CurrentMax;
    // Applying a skipped outcome keeps both the old buffer and CurrentMax, even though the samples
    // are now all 900.
    ApplyWorkerPass(changed, r, std::move(o));
    EXPECT_EQ(changed.Raw.FilteredCurrent, filtered);
    EXPECT_EQ(r.CurrentMax, before);
}

TEST(WorkerPass, NoCaptureBuffersStillSucceedsWithoutWriting)
{
    // A low-voltage test: no buffers at all, while N follows iM3TestTime.
    MeasurementModel m;
    m.TestSettings.iTestMode = 1;
    m.TestSettings.iM3TestTime = 5;
    m.TestSettings.iCaptureRate = 0;
    // TailMargin is set directly because no capture helper computes it here.
    m.TailMargin = 5;
    AnalysisResults r;
    WorkerOutcome o = RunWorkerPass(SampleSet(m), r);
    ASSERT_TRUE(o.ok);
    ApplyWorkerPass(m, r, std::move(o));
    EXPECT_TRUE(m.Raw.FilteredCurrent.empty());
    EXPECT_TRUE(r.AnalysisDone);
    EXPECT_EQ(r.CurrentMax, 0);
    EXPECT_EQ(r.TravelMax, 0);
}

TEST(WorkerPass, ShortCurrentBufferSkipsStoresBeyondItsEnd)
{
    Capture c(2, 0, 1, 1);
    MeasurementModel m = makeModel(c);
    // Only 100 samples are stored while the settings imply N = 1000; samples past the buffer read
    // as 0.
    m.Raw.ViewCurrent.resize(8 + 2 * 100);  // 100 samples where N is 1000
    for (std::size_t i = 6; i < m.Raw.ViewCurrent.size() - 2; i += 2) m.Raw.ViewCurrent[i + 1] = 9;
    AnalysisResults r;
    WorkerOutcome o = RunWorkerPass(SampleSet(m), r);
    ASSERT_TRUE(o.ok);
    ApplyWorkerPass(m, r, std::move(o));
    EXPECT_EQ(m.Raw.FilteredCurrent.size(), m.Raw.ViewCurrent.size());
    EXPECT_EQ(FilteredSample(m, 0), 9);   // window of 89 nines
    // At 99 almost the whole 89-sample window lies past the 100 stored samples, so its median is
    // 0.
    EXPECT_EQ(FilteredSample(m, 99), 0);  // window mostly beyond the buffer
    EXPECT_EQ(FilteredSample(m, 100), 0);
}

TEST(WorkerPass, CancelEmptiesTheFilteredSeries)
{
    Capture c(2, 0, 1, 1);
    MeasurementModel m = makeModel(c);
    m.Raw.FilteredCurrent.assign(10, 1);
    AnalysisResults r;
    // Cancellation is already requested before the pass starts, so the outcome is not ok.
    std::atomic<bool> cancel{true};
    WorkerOutcome o = RunWorkerPass(SampleSet(m), r, &cancel);
    EXPECT_FALSE(o.ok);
    ApplyWorkerPass(m, r, std::move(o));
    // Applying a failed outcome empties the earlier FilteredCurrent and leaves AnalysisDone false.
    EXPECT_TRUE(m.Raw.FilteredCurrent.empty());
    EXPECT_FALSE(r.AnalysisDone);
}

TEST(WorkerPass, SortedReferenceGivesTheSameOutcome)
{
    Capture c(3, 1, 0, 1);
    std::mt19937 rng(9);
    for (std::size_t i = 0; i < c.current.size(); ++i) {
        c.current[i] = static_cast<std::uint16_t>(rng() % 3000);
        // Travel steps up every 7 samples and wraps after 500 steps, giving many equal values for
        // the index ties.
        c.travel[i] = static_cast<std::uint16_t>(2000 + (i / 7) % 500);
    }
    const SampleSet s(makeModel(c));
    // The sliding-median pass and the sorting reference must agree on the filtered series, the
    // extremes and the indexes where they occur.
    const WorkerOutcome fast = RunWorkerPass(s, WorkerBlock{});
    const WorkerOutcome slow = RunWorkerPassBySort(s);
    EXPECT_EQ(fast.FilteredCurrent, slow.FilteredCurrent);
    EXPECT_EQ(fast.block.CurrentMax, slow.block.CurrentMax);
    EXPECT_EQ(fast.block.TravelMaxIndex, slow.block.TravelMaxIndex);
    EXPECT_EQ(fast.block.SpeedMinIndex, slow.block.SpeedMinIndex);
}

}  // namespace
