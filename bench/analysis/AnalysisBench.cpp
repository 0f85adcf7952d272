// The full analysis of the largest recording (9.9 s at 100 ksps, time-velocity test, twelve
// channels) against the same worker pass with the literal sort-each-window median.
//
//   analysis_bench                      run the benchmarks
//   analysis_bench --write-vud FILE     write that recording as a test file and exit
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"

namespace {

// Writes sample i as two bytes after kBufferHead, low byte first. The cast keeps only the low
// eight bits of each part, so any value from 0 to 65535 survives: 1700 (0x06A4) is stored as 0xA4
// and then 0x06.
void put(ByteBuffer& b, std::size_t i, int v)
{
    b[kBufferHead + 2 * i] = static_cast<std::uint8_t>(v & 0xFF);  // USB byte order
    b[kBufferHead + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A close operation: coil current with noise, travel moving 120 mm with overshoot and
// noise, twelve contacts closing with bounces.
MeasurementModel largestRecording()
{
    MeasurementModel m;
    TDataTableType& s = m.TestSettings;
    s.iTestMode = 3;
    s.iOperateMode = 0;
    s.iCaptureRate = 0;
    s.iTimeInterval = 1;
    s.iM3TestTime = 99;
    s.iDuanKouShu = 3;
    rebuildChannelFlags(s);
    s.iResSetUp = 0;
    s.iTestResLength = 2000;
    s.iOutSddyS = 16;
    s.iTrigCurrent = 5;
    s.iSwitchTimeDisplay = s.iAllDistanceDisplay = s.iOpenDistanceDisplay = s.iOverDistanceDisplay = 1;
    s.iExcessDistanceDisplay = s.iReboundDistanceDisplay = s.iSpeedDisplay = s.iMaxSpeedDisplay = 1;
    m.Raw.iCaptureInterval = 1;
    // This matches the low-byte-first order that put writes.
    m.Raw.gbLittleEndianSamples = true;
    m.TailMargin = TailMargin(s.iM3TestTime);

    // 9.9 s at 100 ksps gives 990000 samples. Each buffer holds two bytes per sample plus the head
    // and tail margins, and all three start zeroed.
    const std::size_t n = 990000;
    const std::size_t bytes = 2 * n + kBufferHead + kBufferTail;
    ByteBuffer cur(bytes, 0), trav(bytes, 0), cont(bytes, 0);
    // The fixed seed means every run builds the same recording, so timings compare across runs.
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        int c = static_cast<int>(rng() % 8);
        // The current is noise from 0 to 7. Between samples 1001 and 59999 it adds a bump of 300
        // plus or minus 200 that follows a slow sine.
        if (i > 1000 && i < 60000) c += static_cast<int>(300 + 200 * std::sin(t / 9000));
        int x = 500;
        // The travel rests at 500 and climbs 0.03 per sample from sample 20000. At sample 60000 it
        // reaches 500 + 40000 × 0.03 = 1700, the value the decaying oscillation below then swings
        // around.
        if (i >= 20000 && i < 60000) x = 500 + static_cast<int>((t - 20000) * 0.03);
        else if (i >= 60000) x = 1700 + static_cast<int>(40 * std::exp(-(t - 60000) / 8000) * std::sin((t - 60000) / 1500));
        x += static_cast<int>(rng() % 3);
        int w = 0;
        for (int k = 1; k <= 12; ++k) {
            // Channel k touches at 45000 + 37k, so channel 1 touches at 45037 and channel 12 at
            // 45444. It then reopens from touch + 40 up to touch + 55 + k % 3 (exclusive). For k =
            // 1 that is a bounce of 16 samples; for k = 3 it is 15.
            const std::size_t touch = 45000 + static_cast<std::size_t>(k) * 37;
            bool closed = i >= touch;
            if (i >= touch + 40 && i < touch + 55 + static_cast<std::size_t>(k % 3)) closed = false;
            // Each closed channel sets its own ChannelBit in the contact word of that sample.
            if (closed) w |= 1 << ChannelBit(k);
        }
        put(cur, i, c);
        put(trav, i, x);
        put(cont, i, w);
    }
    // The capture buffers and the view buffers end up holding the same samples.
    m.Raw.CaptureCurrent = m.Raw.ViewCurrent = std::move(cur);
    m.Raw.CaptureTravel = m.Raw.ViewTravel = std::move(trav);
    m.Raw.CaptureContacts = m.Raw.ViewContacts = std::move(cont);
    m.gbHaveData = true;
    return m;
}

const MeasurementModel& recording()
{
    // This function-local static is built once, on first use. The benchmarks and --write-vud all
    // share it.
    static const MeasurementModel m = largestRecording();
    return m;
}

void BM_FullAnalysis(benchmark::State& state)
{
    // The analysis runs on a copy of the shared recording. Each iteration also starts from a fresh
    // AnalysisState, so no results carry over between iterations.
    MeasurementModel m = recording();
    for (auto _ : state) {
        AnalysisState st;
        benchmark::DoNotOptimize(RunFullAnalysis(m, st, ChartView::Travel));
    }
    // Items are counted as samples analysed: 990000 per iteration.
    state.SetItemsProcessed(state.iterations() * 990000);
}

void BM_WorkerPass(benchmark::State& state)
{
    // The SampleSet is built before the loop, so only the worker pass itself is timed.
    const SampleSet s(recording());
    for (auto _ : state) benchmark::DoNotOptimize(RunWorkerPass(s, WorkerBlock{}).ok);
    state.SetItemsProcessed(state.iterations() * 990000);
}

void BM_WorkerPassSortEachWindow(benchmark::State& state)
{
    const SampleSet s(recording());
    for (auto _ : state) benchmark::DoNotOptimize(RunWorkerPassBySort(s).ok);
    state.SetItemsProcessed(state.iterations() * 990000);
}

// The median alone on full-scale white noise, the filter's worst case.
void BM_MedianWhiteNoise(benchmark::State& state)
{
    std::vector<std::uint16_t> in(990000), out(in.size());
    std::mt19937 rng(4);
    // Cutting the generator output to 16 bits gives full-scale noise across the whole uint16_t
    // range.
    for (auto& x : in) x = static_cast<std::uint16_t>(rng());
    for (auto _ : state) {
        SlidingMedian89(in.data(), in.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 990000);
}

BENCHMARK(BM_FullAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianWhiteNoise)->Unit(benchmark::kMillisecond);
// This benchmark runs exactly two iterations instead of letting the library choose how many.
BENCHMARK(BM_WorkerPassSortEachWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    // This path runs only when exactly one option and one file follow the program name. Any other
    // arguments are left to the benchmark library.
    if (argc == 3 && std::strcmp(argv[1], "--write-vud") == 0) {
        if (!WriteTestFile(recording(), argv[2])) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
