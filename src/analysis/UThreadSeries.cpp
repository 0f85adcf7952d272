#include "UThreadSeries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "TravelAnalysis.h"

namespace {

constexpr int kMiddle = kMedianWindow / 2;  // 0-based rank of the median

void storeHighFirst(ByteBuffer& b, int i, int value)
{
    if (i < 0 || i >= ReadableSamples(b.size())) return;
    const std::size_t at = kBufferHead + 2 * static_cast<std::size_t>(i);
    b[at] = static_cast<std::uint8_t>(value >> 8);
    b[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// The current samples 0 .. N - 2 the filter windows cover, read as the accessor reads them
// (zero beyond the buffer); a copy only when the buffer is shorter.
const std::uint16_t* filterInput(const SampleSet& s, std::vector<std::uint16_t>& padded)
{
    const std::size_t count = static_cast<std::size_t>(std::max(s.sampleCount() - 1, 0));
    const std::vector<std::uint16_t>& cur = s.current();
    if (cur.size() >= count) return cur.data();
    padded.assign(count, 0);
    std::copy(cur.begin(), cur.end(), padded.begin());
    return padded.data();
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
        std::unique_ptr<std::uint16_t[]> filtered;
        if (last >= 0) {
            std::vector<std::uint16_t> padded;
            const std::uint16_t* in = filterInput(s, padded);
            filtered.reset(new std::uint16_t[static_cast<std::size_t>(last) + 1]);
            median(in, static_cast<std::size_t>(n - 1), filtered.get());
        }
        if (cancel && cancel->load()) return {};

        // Stores beyond the buffer's end are skipped (an absent current buffer stays empty).
        const int stored = std::min(last + 1, ReadableSamples(out.FilteredCurrent.size()));
        for (int i = 0; i < stored; ++i) {
            std::uint8_t* bytes = out.FilteredCurrent.data() + kBufferHead;
            const std::uint16_t v = filtered[static_cast<std::size_t>(i)];
            bytes[2 * i] = static_cast<std::uint8_t>(v >> 8);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v & 0xFF);
        }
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
    // A counting histogram of the window, with a coarse level of 256-value blocks so that
    // the median walks over empty stretches quickly. Each step moves the median by at most
    // one rank, which for a coil current is a value step or two.
    std::vector<std::uint8_t> fine(65536, 0);
    std::array<std::uint8_t, 256> coarse{};
    const auto add = [&](std::uint16_t v) {
        ++fine[v];
        ++coarse[v >> 8];
    };
    const auto remove = [&](std::uint16_t v) {
        --fine[v];
        --coarse[v >> 8];
    };
    // The nearest value at or above / at or below v present in the window (v must exist).
    const auto nextPresent = [&](int v) {
        for (; (v & 0xFF) != 0; ++v)
            if (fine[static_cast<std::size_t>(v)]) return v;
        int block = v >> 8;
        while (!coarse[static_cast<std::size_t>(block)]) ++block;
        for (v = block << 8; !fine[static_cast<std::size_t>(v)]; ++v) {}
        return v;
    };
    const auto previousPresent = [&](int v) {
        for (; (v & 0xFF) != 0xFF; --v)
            if (fine[static_cast<std::size_t>(v)]) return v;
        int block = v >> 8;
        while (!coarse[static_cast<std::size_t>(block)]) --block;
        for (v = (block << 8) | 0xFF; !fine[static_cast<std::size_t>(v)]; --v) {}
        return v;
    };

    std::uint16_t first[kMedianWindow];
    std::copy_n(in, kMedianWindow, first);
    std::nth_element(first, first + kMiddle, first + kMedianWindow);
    int median = first[kMiddle];
    int below = 0;  // window values smaller than the median
    for (int i = 0; i < kMedianWindow; ++i) {
        add(in[i]);
        below += in[i] < median;
    }
    const std::size_t steps = count - kMedianWindow;
    for (std::size_t i = 0;; ++i) {
        out[i] = static_cast<std::uint16_t>(median);
        if (i == steps) break;
        const std::uint16_t leaving = in[i];
        const std::uint16_t entering = in[i + kMedianWindow];
        if (leaving == entering) continue;
        remove(leaving);
        below -= leaving < median;
        add(entering);
        below += entering < median;
        // The median is the value whose run of equal values covers rank 44.
        while (below > kMiddle) {
            median = previousPresent(median - 1);
            below -= fine[static_cast<std::size_t>(median)];
        }
        while (below + fine[static_cast<std::size_t>(median)] <= kMiddle) {
            below += fine[static_cast<std::size_t>(median)];
            median = nextPresent(median + 1);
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
