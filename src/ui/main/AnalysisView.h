#pragma once
// What the window shows of one analysis: the result grids from the results-table model,
// the worker pass and the chart build. The window drives the order (ClearAnalysis,
// RefreshResults, RunAnalysis, ShowTitle); this class does the steps. Interface thread,
// except WorkerPass and RunAhead.
//
// The worker pass and the chart's pyramids depend only on the snapshot the analysis reads,
// so the worker may run them ahead, as soon as the snapshot is taken: while the interface
// computes the results and waits its first step. SeriesRequest then collects what is
// ready; the order the operator sees stays the same.

#include <functional>
#include <memory>
#include <mutex>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "GlobVar.h"

class QWidget;
class TResultGrid;
class TTitlePanel;

// The chart side of an analysis, bound by the window to its chart page.
struct ChartHooks {
    std::function<ChartView()> view;  // travel or velocity in the middle band
    std::function<void(std::shared_ptr<const ChartCapture>, const AnalysisResults&, const ChartValues&)> fullRedraw;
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
    // Called on the interface thread when a pass is queued; the window has its worker call
    // RunAhead in reply.
    void SetRunAheadRequest(std::function<void()> request) { m_requestRunAhead = std::move(request); }

    // Empties the capture, views, filtered current and worker block, the value labels and
    // the chart series.
    void Clear();
    // Shows the right grid, writes its fixed labels, clears the data cells and the title panel.
    void LayoutTables();
    // The interface-thread results of a full analysis, written into the grids.
    void FillResults();
    // Before the worker starts: the snapshot the pass reads.
    void PrepareWorkerPass();
    // Worker thread, while no pass is requested: the queued pass and its pyramids.
    void RunAhead();
    // Worker thread: median filter and extremes (unless run ahead already), and the
    // pyramids the chart draws from. Returns the call that applies the outcome on the
    // interface thread, the outcome inside it: the chart build on success, an emptied
    // FilteredCurrent and chart on failure.
    std::function<void()> WorkerPass();
    // After the wait: a pass whose outcome never arrived counts as failed.
    void FinishWorkerPass();
    void ShowTitle();
    // Zeroes the worker block (AnalysisDone false): the next pass filters again.
    void ZeroWorkerBlock() { m_state.results.worker() = WorkerBlock{}; }

    const AnalysisState& State() const { return m_state; }

private:
    struct PassJob;
    struct PassResult;
    // Interface thread: the outcome of the pass the window waits for.
    void applyPass(PassResult& result);
    void chartBuild(PassResult& result);
    void applyFailedPass();
    // Interface thread: queues the pass over m_snapshot unless an equal one is queued.
    void queuePass();
    std::shared_ptr<PassJob> queuedPass();
    void showGrids(bool onlyChanged, const ResultsTables& before);

    MeasurementModel& m_model;
    AnalysisWidgets m_w;
    ChartHooks m_chart;
    AnalysisState m_state;
    std::function<void()> m_requestRunAhead;
    std::shared_ptr<const SampleSet> m_snapshot;
    std::mutex m_jobMutex;  // guards m_job, shared with the worker
    std::shared_ptr<PassJob> m_job;
    bool m_passPending = false;  // interface thread: a pass was asked for, no outcome yet
    // What the chart draws: m_snapshot's views and the model's FilteredCurrent.
    std::shared_ptr<const ChartCapture> m_capture;
};
