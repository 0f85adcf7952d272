#pragma once
// What the window shows of one analysis: the result grids from the results-table model,
// the worker pass and the chart build. The window drives the order (ClearAnalysis,
// RefreshResults, RunAnalysis, ShowTitle); this class does the steps. Interface thread,
// except WorkerPass.

#include <functional>
#include <memory>

#include "AnalysisPipeline.h"
#include "GlobVar.h"

class QWidget;
class TResultGrid;
class TTitlePanel;

// The chart side of an analysis, bound by the window to its chart page.
struct ChartHooks {
    std::function<ChartView()> view;  // travel or velocity in the middle band
    std::function<void(std::shared_ptr<const SampleSet>, const AnalysisResults&, const ChartValues&)> fullRedraw;
    std::function<void()> clear;  // every series, value label and cursor field
};

struct AnalysisWidgets {
    TResultGrid* SGData = nullptr;
    TResultGrid* sgData1 = nullptr;
    QWidget* panelGrid1 = nullptr;  // shown with sgData1
    TTitlePanel* paneltitle = nullptr;
};

class AnalysisView {
public:
    AnalysisView(MeasurementModel& model, const AnalysisWidgets& widgets);
    ~AnalysisView();

    void SetChart(ChartHooks hooks) { m_chart = std::move(hooks); }

    // Empties the capture, views, filtered current and worker block, the value labels and
    // the chart series.
    void Clear();
    // Shows the right grid, writes its fixed labels, clears the data cells and the title panel.
    void LayoutTables();
    // The interface-thread results of a full analysis, written into the grids.
    void FillResults();
    // Before the worker starts: the snapshot the pass reads.
    void PrepareWorkerPass();
    // Worker thread: median filter and extremes. False on failure (chart build skipped).
    bool WorkerPass();
    // Interface thread, while the worker waits: stores the pass, chart values and series,
    // and the overshoot and rebound cells.
    void ChartBuild();
    // After the wait: a failed pass still empties FilteredCurrent.
    void FinishWorkerPass();
    void ShowTitle();
    // Zeroes the worker block (AnalysisDone false): the next pass filters again.
    void ZeroWorkerBlock() { m_state.results.worker() = WorkerBlock{}; }

    const AnalysisState& State() const { return m_state; }

private:
    void showGrids(bool onlyChanged, const ResultsTables& before);

    MeasurementModel& m_model;
    AnalysisWidgets m_w;
    ChartHooks m_chart;
    AnalysisState m_state;
    std::shared_ptr<const SampleSet> m_snapshot;
    WorkerOutcome m_outcome;
    bool m_outcomePending = false;
};
