// Opening the largest recording (9.9 s at 100 ksps, time-velocity, 12 channels) in the main
// window through to the drawn chart and filled grids, against the analysis alone. Two end
// points: OpenTestFile returned and the chart rendered into an image (BM_OpenToDrawnChart),
// and the window's own first paint of the chart with the new traces, which comes during the
// progress dialog's last wait (BM_OpenToPaintedChart). The peak resident size of the
// process is reported as a counter (goal: within 256 MB).
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "SyntheticTest.h"
#include "AnalysisPipeline.h"
#include "MyChart.h"
#include "UDataCenter.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "WaveformPanel.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_file;

// Notes when the watched chart has finished a paint while it draws a capture: the first
// such paint after an open is the drawn chart.
class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;

    void watch(const TFrmMain* window) { m_window = window; }
    void arm() { m_paintedAt.reset(); }
    std::optional<Clock::time_point> paintedAt() const { return m_paintedAt; }

    bool notify(QObject* receiver, QEvent* e) override
    {
        const bool isChartPaint = m_window && e->type() == QEvent::Paint && receiver == m_window->MyChart;
        const bool result = QApplication::notify(receiver, e);
        if (isChartPaint && !m_paintedAt && m_window->Waveform->capture())
            m_paintedAt = Clock::now();
        return result;
    }

private:
    const TFrmMain* m_window = nullptr;
    std::optional<Clock::time_point> m_paintedAt;
};

PaintWatch* paintWatch() { return static_cast<PaintWatch*>(QCoreApplication::instance()); }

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

// The main window at 1920 x 1080 showing the chart page, start-up boxes closed.
struct OpenWindow {
    MeasurementModel m;
    QTimer closer;
    std::unique_ptr<TFrmMain> window;

    OpenWindow()
    {
        // Start-up boxes of a machine without an instrument are closed as they appear.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (QString(w->metaObject()->className()) == "QMessageBox")
                    w->close();
        });
        closer.start(20);
        window = std::make_unique<TFrmMain>(m);
        window->resize(1920, 1080);
        window->show();
        QApplication::processEvents();
    }
    ~OpenWindow()
    {
        paintWatch()->watch(nullptr);
        m.gbHaveData = false;  // nothing to ask about on close
    }
    bool gridFilled() const { return !window->SGData->Cell(1, 1).isEmpty(); }
};

void BM_OpenToDrawnChart(benchmark::State& state)
{
    OpenWindow w;
    QImage image(w.window->MyChart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!w.window->OpenTestFile(g_file, false))
            state.SkipWithError("open failed");
        QPainter p(&image);
        w.window->MyChart->paint(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(w.window->SGData->Cell(1, 1));
    }
    if (!w.gridFilled())
        state.SkipWithError("grid not filled");
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_OpenToPaintedChart(benchmark::State& state)
{
    OpenWindow w;
    paintWatch()->watch(w.window.get());
    double returnedMs = 0;
    for (auto _ : state) {
        paintWatch()->arm();
        const Clock::time_point start = Clock::now();
        if (!w.window->OpenTestFile(g_file, false))
            state.SkipWithError("open failed");
        returnedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Normally painted before OpenTestFile returned; otherwise wait for it.
        for (int i = 0; i < 100 && !paintWatch()->paintedAt(); ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (!paintWatch()->paintedAt()) {
            state.SkipWithError("chart never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*paintWatch()->paintedAt() - start).count());
    }
    if (!w.gridFilled())
        state.SkipWithError("grid not filled");
    state.counters["returned_ms"] = benchmark::Counter(returnedMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peakRssMb();
}

}  // namespace

BENCHMARK(BM_AnalysisAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToDrawnChart)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToPaintedChart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv)
{
    const fs::path home = fs::temp_directory_path() / "vud-bench-ui";
    fs::create_directories(home);
    setenv("VUD_HOME", home.c_str(), 1);
    setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    setenv("KM4710_SOCKET", (home / "no-instrument.sock").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    PaintWatch app(argc, argv);
    g_file = writeLargest(home);
    if (g_file.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}
