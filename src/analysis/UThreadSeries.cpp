#include "UThreadSeries.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "TravelAnalysis.h"

namespace {

constexpr int kMiddle = kMedianWindow / 2;  // 0-based rank of the median

void storeHighFirst(ByteBuffer& b, int i, int value)
{
    // Stores beyond the buffer's end are skipped (an absent current buffer stays empty).
    if (i < 0 || i >= ReadableSamples(b.size())) return;
    const std::size_t at = kBufferHead + 2 * static_cast<std::size_t>(i);
    b[at] = static_cast<std::uint8_t>(value >> 8);
    b[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// The current samples 0 .. N - 2 the filter windows cover, read as the accessor reads them.
std::vector<std::uint16_t> filterInput(const SampleSet& s)
{
    const int n = s.sampleCount();
    std::vector<std::uint16_t> in(static_cast<std::size_t>(std::max(n - 1, 0)), 0);
    const std::vector<std::uint16_t>& cur = s.current();
    std::copy_n(cur.begin(), std::min(cur.size(), in.size()), in.begin());
    return in;
}

using MedianFn = void (*)(const std::uint16_t*, std::size_t, std::uint16_t*);

WorkerOutcome workerPass(const SampleSet& s, const WorkerBlock& current, const std::atomic<bool>* cancel,
                         MedianFn median)
{
    WorkerOutcome out;
    if (current.AnalysisDone) {
        out.ok = true;
        out.skipped = true;
        out.block = current;
        return out;
    }
    try {
        const int n = s.sampleCount();
        out.MotionSign = MotionSignOf(s.settings().iOperateMode);
        out.FilteredCurrent.assign(s.currentBufferBytes(), 0);

        const int last = n - 90;  // last filtered sample
        std::vector<std::uint16_t> filtered;
        if (last >= 0) {
            const std::vector<std::uint16_t> in = filterInput(s);
            filtered.resize(static_cast<std::size_t>(last) + 1);
            median(in.data(), in.size(), filtered.data());
        }
        if (cancel && cancel->load()) return {};

        for (int i = 0; i <= last; ++i) storeHighFirst(out.FilteredCurrent, i, filtered[static_cast<std::size_t>(i)]);
        // The filtered sample as FilteredSample reads it back (0 where the buffer ends).
        const int stored = std::min(last + 1, ReadableSamples(out.FilteredCurrent.size()));
        const auto readBack = [&](int i) { return i < stored ? filtered[static_cast<std::size_t>(i)] : 0; };

        WorkerBlock& b = out.block;
        if (last >= 0) {
            ComputeTravelExtremes(s, out.MotionSign, b);
            b.CurrentMax = b.CurrentMin = readBack(0);
            const int currentLast = std::min(last, n - s.tailMargin() - 89);
            for (int i = 1; i <= currentLast; ++i) {
                const int c = readBack(i);
                b.CurrentMax = std::max(b.CurrentMax, c);
                b.CurrentMin = std::min(b.CurrentMin, c);
            }
        }
        // The last 89 samples stay unfiltered.
        for (int i = std::max(n - kMedianWindow, 0); i < n; ++i) storeHighFirst(out.FilteredCurrent, i, s.currentSample(i));
        b.AnalysisDone = true;
        out.ok = true;
    } catch (const std::bad_alloc&) {
        return {};
    }
    return out;
}

}  // namespace

void SlidingMedian89(const std::uint16_t* in, std::size_t count, std::uint16_t* out)
{
    if (count < static_cast<std::size_t>(kMedianWindow)) return;
    // The window kept sorted; each step removes the leaving sample and inserts the entering
    // one with a single shift of the values ranked between them.
    std::uint16_t win[kMedianWindow];
    std::copy_n(in, kMedianWindow, win);
    std::sort(win, win + kMedianWindow);
    const std::size_t steps = count - kMedianWindow;
    for (std::size_t i = 0;; ++i) {
        out[i] = win[kMiddle];
        if (i == steps) break;
        const std::uint16_t leaving = in[i];
        const std::uint16_t entering = in[i + kMedianWindow];
        if (entering > leaving) {
            std::uint16_t* p = std::lower_bound(win, win + kMedianWindow, leaving);
            std::uint16_t* q = std::lower_bound(p + 1, win + kMedianWindow, entering);
            std::memmove(p, p + 1, static_cast<std::size_t>(q - p - 1) * sizeof *p);
            q[-1] = entering;
        } else if (entering < leaving) {
            std::uint16_t* p = std::upper_bound(win, win + kMedianWindow, leaving) - 1;
            std::uint16_t* q = std::upper_bound(win, p, entering);
            std::memmove(q + 1, q, static_cast<std::size_t>(p - q) * sizeof *p);
            *q = entering;
        }
    }
}

void SortedMedian89(const std::uint16_t* in, std::size_t count, std::uint16_t* out)
{
    if (count < static_cast<std::size_t>(kMedianWindow)) return;
    std::uint16_t win[kMedianWindow];
    for (std::size_t i = 0; i + kMedianWindow <= count; ++i) {
        std::copy_n(in + i, kMedianWindow, win);
        std::sort(win, win + kMedianWindow);
        out[i] = win[kMiddle];
    }
}

WorkerOutcome RunWorkerPass(const SampleSet& s, const WorkerBlock& current, const std::atomic<bool>* cancel)
{
    return workerPass(s, current, cancel, SlidingMedian89);
}

WorkerOutcome RunWorkerPassBySort(const SampleSet& s) { return workerPass(s, WorkerBlock{}, nullptr, SortedMedian89); }

void ApplyWorkerPass(MeasurementModel& m, AnalysisResults& r, WorkerOutcome&& outcome)
{
    if (!outcome.ok) {
        m.Raw.FilteredCurrent.clear();
        r.AnalysisDone = false;
        return;
    }
    if (outcome.skipped) return;
    r.MotionSign = outcome.MotionSign;
    r.worker() = outcome.block;
    m.Raw.FilteredCurrent = std::move(outcome.FilteredCurrent);
}
