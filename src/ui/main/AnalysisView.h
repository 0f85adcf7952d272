#pragma once
// What the window shows of one analysis: the result grids from the results-table model,
// the worker pass and the chart build. The window drives the order (ClearAnalysis,
// RefreshResults, RunAnalysis, ShowTitle); this class does the steps.

#include <memory>

#include "GlobVar.h"

class QLabel;
class QWidget;
class TResultGrid;

struct AnalysisWidgets {
    TResultGrid* SGData = nullptr;
    TResultGrid* sgData1 = nullptr;
    QWidget* panelGrid1 = nullptr;  // shown with sgData1
    QWidget* chart = nullptr;
    QLabel* lblMaxXQ = nullptr;
    QLabel* lblMaxDg = nullptr;
    QLabel* lblMaxDg1 = nullptr;
};

class AnalysisView {
public:
    AnalysisView(MeasurementModel& model, const AnalysisWidgets& widgets);
    ~AnalysisView();

    // Empties the capture, views, filtered current and worker block, the value labels and
    // the chart series.
    void Clear();
    // Shows the right grid, writes its fixed labels, clears the data cells.
    void LayoutTables();
    // The interface-thread results of a full analysis into the grids.
    void FillResults();
    // Interface thread, before the worker starts: takes the snapshot the pass reads.
    void PrepareWorkerPass();
    // Worker thread: median filter and extremes. False on failure (chart build skipped).
    bool WorkerPass();
    // Interface thread: the chart series and value labels, overshoot and rebound cells.
    void ChartBuild();

    // Bottom axis caption and range of a fresh analysis.
    void ResetAxis();

private:
    struct State;
    MeasurementModel& m_model;
    AnalysisWidgets m_w;
    std::unique_ptr<State> m_state;
};
