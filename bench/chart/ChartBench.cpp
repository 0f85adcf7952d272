// Repaint cost of the chart with the largest recording (9.9 s at 100 ksps, 12 channels):
// the whole trace layer drawn into a 1920 x 1080 image, full view and zoomed.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "AnalysisPipeline.h"
#include "ChartFixture.h"
#include "MyChart.h"
#include "WaveformPanel.h"

namespace {

// Keeps the model, its analysis state and the panel drawn from them together, so each benchmark
// sees one consistent recording.
struct Loaded {
    MeasurementModel model;
    AnalysisState state;
    std::unique_ptr<WaveformPanel> panel;
};

Loaded& largest()
{
    // The object is built on first use and never deleted. Every benchmark shares one analysed,
    // drawn recording, and the panel is not destroyed during static destruction.
    static Loaded* l = [] {
        auto* x = new Loaded;
        chartfixture::Shape shape;
        // 99 tenths of a second makes the 9.9 s recording.
        shape.iM3TestTime = 99;
        chartfixture::makeCapture(x->model, shape);
        x->panel = std::make_unique<WaveformPanel>(x->model);
        x->panel->resize(1920 + 300, 1080);
        // The analysis uses the panel's current chart view. The panel is then drawn from a
        // snapshot of the model and from the analysis results.
        RunFullAnalysis(x->model, x->state, x->panel->chartView());
        x->panel->fullRedraw(TakeSnapshot(x->model), x->state.results, x->state.chart);
        return x;
    }();
    return *l;
}

void repaint(benchmark::State& state, double zoomFraction, bool bars)
{
    Loaded& l = largest();
    // gZhuXin switches between bars (true) and lines. The chart is redrawn before timing so the
    // trace layer matches the mode that was asked for.
    l.model.gZhuXin = bars;
    l.panel->fullRedraw(TakeSnapshot(l.model), l.state.results, l.state.chart);
    MyChart* chart = l.panel->chart();
    if (zoomFraction < 1) {
        const double mid = 40 * 1000;  // around the contact closing, samples
        // Half the zoom window is the fraction of the axis maximum, halved. For a fraction of
        // 1500/990000 on an axis 990000 wide, half is 750, giving a window from 39250 to 40750.
        const double half = chart->bottomMax() * zoomFraction / 2;
        chart->zoomTo(mid - half, mid + half, 0, 24);
    }
    // The image is allocated once. Each iteration paints the whole chart into all of it.
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Each iteration gets a new painter, and the painter is ended before the result is marked
        // as used.
        QPainter p(&image);
        chart->paint(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Restores the full view so that the next benchmark does not start zoomed.
    chart->undoZoom();
}

// The widget itself rendered into an image, its trace cache invalidated every time.
void BM_WidgetRenderFull(benchmark::State& state)
{
    Loaded& l = largest();
    // Forces line mode and redraws before the widget is rendered.
    l.model.gZhuXin = false;
    l.panel->fullRedraw(TakeSnapshot(l.model), l.state.results, l.state.chart);
    MyChart* chart = l.panel->chart();
    chart->resize(1920, 1080);
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    int flip = 0;
    for (auto _ : state) {
        // ++flip & 1 switches the blue part between 191 and 192 on every iteration. The background
        // therefore always changes, which invalidates the trace cache.
        chart->setBackgroundColor(QColor(192, 192, 192 - (++flip & 1)));
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Only the cursor lines change: the cached trace layer is reused.
void BM_WidgetRenderCursorMove(benchmark::State& state)
{
    Loaded& l = largest();
    MyChart* chart = l.panel->chart();
    chart->resize(1920, 1080);
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    // This first render, outside the loop, fills the cache, so the iterations pay only for the
    // cursor change.
    chart->render(&image);
    double x = 1000;
    for (auto _ : state) {
        chart->setCursorLine(1, x += 10);
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_FullRepaintLine(benchmark::State& s) { repaint(s, 1.0, false); }
void BM_FullRepaintBar(benchmark::State& s) { repaint(s, 1.0, true); }
void BM_ZoomedRepaint10Percent(benchmark::State& s) { repaint(s, 0.1, false); }
// If the axis spans all 990000 samples, this fraction shows a window of about 1500 samples.
void BM_ZoomedRepaintSamples(benchmark::State& s) { repaint(s, 1500.0 / 990000, true); }
void BM_ZoomedRepaintSamplesLine(benchmark::State& s) { repaint(s, 1500.0 / 990000, false); }

// The same repaints with a reference test of the same size beneath (twice the traces).
void repaintWithReference(benchmark::State& state, double zoomFraction)
{
    Loaded& l = largest();
    // The reference is built from the same snapshot, filtered current and results, so it lies
    // exactly beneath the main traces.
    l.panel->setReference(makeReferenceCapture(TakeSnapshot(l.model), l.model.Raw.FilteredCurrent, l.state.results));
    repaint(state, zoomFraction, false);
    // Removing the reference afterwards means later benchmarks draw only the main recording.
    // repaint has already undone its zoom by this point.
    l.panel->setReference(nullptr);
}
void BM_FullRepaintWithReference(benchmark::State& s) { repaintWithReference(s, 1.0); }
void BM_ZoomedRepaintSamplesWithReference(benchmark::State& s) { repaintWithReference(s, 1500.0 / 990000); }

// Once per reference opened: its pyramids and velocity.
void BM_ReferenceCaptureBuild(benchmark::State& state)
{
    Loaded& l = largest();
    // The snapshot is taken once before the loop, so only makeReferenceCapture is timed.
    auto snap = TakeSnapshot(l.model);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeReferenceCapture(snap, l.model.Raw.FilteredCurrent, l.state.results));
}

void BM_CaptureBuild(benchmark::State& state)
{
    Loaded& l = largest();
    auto snap = TakeSnapshot(l.model);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeChartCapture(l.model, snap));
}

void BM_ChartBuild(benchmark::State& state)
{
    Loaded& l = largest();
    auto snap = TakeSnapshot(l.model);
    for (auto _ : state)
        l.panel->fullRedraw(snap, l.state.results, l.state.chart);
}

// The chart build's share on the interface thread when the worker has built the pyramids.
void BM_ChartBuildPrebuilt(benchmark::State& state)
{
    Loaded& l = largest();
    // The capture is built once, before the loop, so each redraw only uses it.
    const auto capture = makeChartCapture(l.model, TakeSnapshot(l.model));
    for (auto _ : state)
        l.panel->fullRedraw(capture, l.state.results, l.state.chart);
}

// For comparison with the chart build: the analysis alone on the same recording.
void BM_FullAnalysis(benchmark::State& state)
{
    Loaded& l = largest();
    for (auto _ : state) {
        AnalysisState st;
        RunFullAnalysis(l.model, st, ChartView::Travel);
        // Reading one result keeps the analysis from being optimised away.
        benchmark::DoNotOptimize(st.results.TravelMax);
    }
}

}  // namespace

BENCHMARK(BM_FullAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetRenderFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetRenderCursorMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedRepaint10Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedRepaintSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedRepaintSamplesLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintWithReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedRepaintSamplesWithReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceCaptureBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartBuildPrebuilt)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // This must be set before QApplication is constructed, so that the platform plugin it loads
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
