// Opening the largest recording (9.9 s at 100 ksps, time-velocity, 12 channels) in the main
// window through to the drawn chart and filled grids, against the analysis alone. The peak
// resident size of the process is reported as a counter (goal: within 256 MB).
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "../../tests/ui/SyntheticTest.h"
#include "AnalysisPipeline.h"
#include "MyChart.h"
#include "UDataCenter.h"
#include "UMain.h"
#include "UResultGrid.h"

namespace fs = std::filesystem;

namespace {

std::string g_file;

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::string writeLargest(const fs::path& dir)
{
    MeasurementModel m;
    LoadSettings(m, (dir / "none.ini").string());
    SyntheticShape shape;
    shape.iTestMode = 3;
    shape.iCaptureRate = 0;
    shape.iM3TestTime = 99;
    FillSyntheticTest(m, shape);
    const std::string path = (dir / "largest.vud").string();
    return WriteTestFile(m, path) ? path : std::string{};
}

void BM_AnalysisAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        MeasurementModel m;
        LoadSettings(m, settingsPath());
        ReadTestFile(m, g_file);
        m.TailMargin = computeTailMargin(m.TestSettings.iM3TestTime);
        AnalysisState st;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunFullAnalysis(m, st, ChartView::Travel));
    }
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_OpenToDrawnChart(benchmark::State& state)
{
    MeasurementModel m;
    // Start-up boxes of a machine without an instrument are closed as they appear.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            if (QString(w->metaObject()->className()) == "QMessageBox")
                w->close();
    });
    closer.start(20);
    TFrmMain window(m);
    window.resize(1920, 1080);
    window.show();
    QApplication::processEvents();
    QImage image(window.MyChart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!window.OpenTestFile(g_file, false))
            state.SkipWithError("open failed");
        QPainter p(&image);
        window.MyChart->paint(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(window.SGData->Cell(1, 1));
    }
    if (window.SGData->Cell(1, 1).isEmpty())
        state.SkipWithError("grid not filled");
    state.counters["peak_rss_MB"] = peakRssMb();
    m.gbHaveData = false;
}

}  // namespace

BENCHMARK(BM_AnalysisAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToDrawnChart)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    const fs::path home = fs::temp_directory_path() / "vud-bench-ui";
    fs::create_directories(home);
    setenv("VUD_HOME", home.c_str(), 1);
    setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    setenv("KM4710_SOCKET", (home / "no-instrument.sock").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    g_file = writeLargest(home);
    if (g_file.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}
