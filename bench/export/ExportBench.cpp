// The raw waveform exports of the largest recording (9.9 s at 100 ksps, time-velocity test,
// twelve channels), opened from a test file as `vud export` opens it.
//
//   kmsim record --out big.vud --mode 3 --time 9.9 --rate 100k --channels 12
//   export_bench big.vud [OUTDIR] [benchmark options]
//
// OUTDIR (default /tmp) decides what the final sync costs: on tmpfs (/dev/shm) it is free,
// on a disk it is the disk's. Peak memory of the command line: /usr/bin/time -v vud export.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ComtradeExport.h"
#include "CsvExport.h"
#include "OpenTest.h"

namespace {

std::string g_file, g_outDir = "/tmp";

struct Opened {
    MeasurementModel m;
    AnalysisState st;
};

Opened& opened()
{
    static Opened o = [] {
        Opened x{SettingsModel("/nonexistent/Vud.ini", false), {}};
        if (OpenTest(x.m, x.st, g_file) != ReadResult::Ok) {
            std::fprintf(stderr, "cannot read %s\n", g_file.c_str());
            std::exit(1);
        }
        return x;
    }();
    return o;
}

void BM_OpenTest(benchmark::State& state)
{
    for (auto _ : state) {
        MeasurementModel m = SettingsModel("/nonexistent/Vud.ini", false);
        AnalysisState st;
        benchmark::DoNotOptimize(OpenTest(m, st, g_file));
    }
}

void BM_Comtrade(benchmark::State& state)
{
    Opened& o = opened();
    for (auto _ : state)
        if (!ExportComtrade(o.m, g_outDir + "/bench-export").ok) state.SkipWithError("export failed");
}

// Without an analysis in memory the export runs the median filter itself, as `vud export` does.
void BM_Csv(benchmark::State& state)
{
    Opened& o = opened();
    for (auto _ : state)
        if (!ExportCsv(o.m, g_outDir + "/bench-export.csv", false).ok) state.SkipWithError("export failed");
}

BENCHMARK(BM_OpenTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Comtrade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_bench FILE.vud [OUTDIR] [benchmark options]\n");
        return 2;
    }
    g_file = argv[1];
    if (argc > 2) g_outDir = argv[2];
    benchmark::RunSpecifiedBenchmarks();
    std::remove((g_outDir + "/bench-export.cfg").c_str());
    std::remove((g_outDir + "/bench-export.dat").c_str());
    std::remove((g_outDir + "/bench-export.csv").c_str());
    return 0;
}
