#pragma once
// The worker pass of the analysis: the 89-sample median filter of the coil current, the
// travel, displacement and current extremes in the same pass, the unfiltered tail.
// Plain C++ and thread-agnostic: the desktop program runs RunWorkerPass on its worker
// thread over an immutable SampleSet and hands the outcome to the interface thread, which
// stores it with ApplyWorkerPass. Nothing here touches the model while the pass runs.

#include <atomic>
#include <cstdint>
#include <vector>

#include "AnalysisResults.h"
#include "SampleAccess.h"

inline constexpr int kMedianWindow = 89;

struct WorkerOutcome {
    bool ok = false;        // false: cancelled or out of memory; FilteredCurrent is emptied
    bool skipped = false;   // AnalysisDone was set: nothing to store but the flag
    int MotionSign = 0;
    WorkerBlock block;      // AnalysisDone set when ok
    ByteBuffer FilteredCurrent;  // sized like ViewCurrent, high byte first
};

// Any thread. `current` is the worker block in memory: when its AnalysisDone is set the
// pass is skipped (the filter is not run again). `cancel`, when given, is polled.
WorkerOutcome RunWorkerPass(const SampleSet& s, const WorkerBlock& current,
                            const std::atomic<bool>* cancel = nullptr);

// Interface thread: stores the outcome in the model and the results. A failed pass empties
// FilteredCurrent and leaves AnalysisDone unset.
void ApplyWorkerPass(MeasurementModel& m, AnalysisResults& r, WorkerOutcome&& outcome);

// out[i] = the median of in[i .. i + 88] for i = 0 .. in.size() - 89 (exact; the same value a
// sort of each window gives). Output size max(0, in.size() - 88).
void SlidingMedian89(const std::uint16_t* in, std::size_t count, std::uint16_t* out);
// The literal form: copy and sort each window. For tests and the benchmark.
void SortedMedian89(const std::uint16_t* in, std::size_t count, std::uint16_t* out);

// The worker pass with the literal sort-based median (same outcome, slowly). Benchmark only.
WorkerOutcome RunWorkerPassBySort(const SampleSet& s);
