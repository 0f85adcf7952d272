// Cost of making a recording: the simulator makes one per test and per upload request of
// a record that is not cached.

#include <benchmark/benchmark.h>

#include "BreakerModel.h"
#include "Instrument.h"

namespace {

// Builds a mode 3 settings block for the requested length, rate and operation. The seed rises each
// iteration, so no two simulated recordings are the same. op == 1 is what gets passed as the flag.
void simulate(benchmark::State& state, int tenths, int rate, int op)
{
    TDataTableType s = defaultTestSettings();
    s.iTestMode = 3;
    s.iDuanKouShu = 3;
    s.iM3TestTime = static_cast<std::uint8_t>(tenths);
    s.iCaptureRate = static_cast<std::uint8_t>(rate);
    s.iOperateMode = static_cast<std::uint8_t>(op);
    s.iCloseOpenDelay = 80;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        Recording r = simulateRecording(s, op == 1, seed++);
        benchmark::DoNotOptimize(r.contacts.data());
    }
    // Samples per signal are tenths × 1000 at rate 1 and × 10000 otherwise, so 99 tenths at rate 0
    // gives 990000. The count is multiplied by three signals.
    const std::int64_t samples = std::int64_t{tenths} * 1000 * (rate == 1 ? 1 : 10);
    state.SetItemsProcessed(state.iterations() * samples * 3);
}

void Close300msAt100k(benchmark::State& s) { simulate(s, 3, 0, 0); }
void CloseOpen9900msAt100k(benchmark::State& s) { simulate(s, 99, 0, 2); }
void Open20sAt10k(benchmark::State& s) { simulate(s, 200, 1, 1); }

void SerialEncoding(benchmark::State& state)
{
    // 990000 identical samples make two bytes each per iteration, which is what SetBytesProcessed
    // counts.
    std::vector<std::uint16_t> samples(990000, 0x1234);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampleBytes(samples, false).data());
    state.SetBytesProcessed(state.iterations() * 990000 * 2);
}

}  // namespace

BENCHMARK(Close300msAt100k)->Unit(benchmark::kMillisecond);
BENCHMARK(CloseOpen9900msAt100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Open20sAt10k)->Unit(benchmark::kMillisecond);
BENCHMARK(SerialEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
