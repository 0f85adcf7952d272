#include "AnalysisView.h"

#include <exception>
#include <future>
#include <new>
#include <system_error>

#include <QLoggingCategory>
#include <QWidget>

#include "UResultGrid.h"
#include "UTitlePanel.h"

// The chart build's marker lines: off unless enabled with
// QT_LOGGING_RULES="vud.analysis.debug=true".
Q_LOGGING_CATEGORY(lcAnalysisDebug, "vud.analysis", QtInfoMsg)

namespace {

// Copies a table model into its grid. With `onlyChanged`, cells equal in `before` keep
// what the grid shows, so an operator's edit survives a chart-only rebuild.
void showTable(TResultGrid* grid, const ResultGrid& table, int labelColumn, const ResultGrid* before)
{
    if (!before) {
        grid->Layout(table.colCount, labelColumn, table.cells);
        grid->SetDataCells(table.cells);
        return;
    }
    for (int r = 1; r < table.rowCount; ++r)
        for (int c = 1; c < table.colCount; ++c)
            if (table.cell(r, c) != before->cell(r, c) && !grid->IsFixedCell(r, c))
                grid->SetCell(r, c, table.cell(r, c));
}

}  // namespace

// One worker pass over one snapshot, and the pyramids of what it leaves. Made on the
// interface thread; run once on the worker, ahead of SeriesRequest or on it.
struct AnalysisView::PassJob {
    std::shared_ptr<const SampleSet> samples;
    WorkerBlock block;                          // AnalysisDone set: the filter is not run again
    ByteBuffer keptFiltered;                    // FilteredCurrent in memory, for a skipped pass
    std::shared_ptr<const ChartCapture> reuse;  // same views, same filter: nothing to build

    std::mutex mutex;  // held while it runs
    bool ran = false;
    WorkerOutcome outcome;
    std::shared_ptr<const ChartCapture> capture;  // null: the chart build makes it

    void run()
    {
        std::lock_guard lock(mutex);
        if (ran)
            return;
        if (reuse) {
            outcome = RunWorkerPass(*samples, block);
            capture = reuse;
        } else {
            // The travel and contact pyramids need only the views: built beside the filter.
            std::future<std::shared_ptr<ChartCapture>> views;
            try {
                views = std::async(std::launch::async, [s = samples] { return makeViewCapture(s); });
            } catch (const std::system_error&) {
            }
            outcome = RunWorkerPass(*samples, block);
            try {
                std::shared_ptr<ChartCapture> c = views.valid() ? views.get() : makeViewCapture(samples);
                if (outcome.ok) {
                    addFilteredCurrent(*c, outcome.skipped ? keptFiltered : outcome.FilteredCurrent);
                    capture = std::move(c);
                }
            } catch (const std::bad_alloc&) {
                capture.reset();  // the chart build tries again
            }
        }
        ran = true;
    }
};

// What one pass hands to the interface thread, by value inside the queued call.
struct AnalysisView::PassResult {
    WorkerOutcome outcome;
    std::shared_ptr<const ChartCapture> capture;  // null: the chart build makes it
};

AnalysisView::AnalysisView(MeasurementModel& model, const AnalysisWidgets& widgets) : m_model(model), m_w(widgets) {}

AnalysisView::~AnalysisView() = default;

void AnalysisView::Clear()
{
    ClearAnalysis(m_model, m_state);
    m_snapshot.reset();
    {
        std::lock_guard lock(m_jobMutex);
        m_job.reset();  // a pass running ahead finishes on its own snapshot, unused
    }
    m_passPending = false;
    m_capture.reset();
    if (m_chart.clear)
        m_chart.clear();
}

void AnalysisView::showGrids(bool onlyChanged, const ResultsTables& before)
{
    const ResultsTables& t = m_state.tables;
    m_w.panelGrid1->setVisible(t.threePhaseVisible);
    m_w.SGData->setVisible(!t.threePhaseVisible);
    const int labelColumn = m_model.TestSettings.iOperateMode <= 1 ? 4 : -1;
    showTable(m_w.SGData, t.SGData, labelColumn, onlyChanged ? &before.SGData : nullptr);
    showTable(m_w.sgData1, t.sgData1, -1, onlyChanged ? &before.sgData1 : nullptr);
}

void AnalysisView::LayoutTables()
{
    ::LayoutTables(m_model, m_state.tables);
    showGrids(false, m_state.tables);
    m_w.paneltitle->Clear();
}

void AnalysisView::FillResults()
{
    m_snapshot = TakeSnapshot(m_model);
    // The results read the worker block of the previous pass: the new one is applied only
    // by the chart build, so it may run meanwhile.
    queuePass();
    RefreshResults(m_model, *m_snapshot, m_state);
    showGrids(false, m_state.tables);
}

void AnalysisView::queuePass()
{
    const WorkerBlock& block = m_state.results.worker();
    {
        std::lock_guard lock(m_jobMutex);
        if (m_job && m_job->samples == m_snapshot && m_job->block.AnalysisDone == block.AnalysisDone)
            return;
    }
    auto job = std::make_shared<PassJob>();
    job->samples = m_snapshot;
    job->block = block;
    if (block.AnalysisDone) {
        if (m_capture && m_capture->samples == m_snapshot)
            job->reuse = m_capture;
        else
            job->keptFiltered = m_model.Raw.FilteredCurrent;
    }
    {
        std::lock_guard lock(m_jobMutex);
        m_job = std::move(job);
    }
    if (m_requestRunAhead)
        m_requestRunAhead();
}

std::shared_ptr<AnalysisView::PassJob> AnalysisView::queuedPass()
{
    std::lock_guard lock(m_jobMutex);
    return m_job;
}

void AnalysisView::PrepareWorkerPass()
{
    if (!m_snapshot)
        m_snapshot = TakeSnapshot(m_model);
    m_passPending = true;
    queuePass();
}

void AnalysisView::RunAhead()
{
    if (const std::shared_ptr<PassJob> job = queuedPass())
        job->run();
}

std::function<void()> AnalysisView::WorkerPass()
{
    // Any failure is a failed pass: the interface then empties FilteredCurrent and the chart.
    auto result = std::make_shared<PassResult>();
    try {
        if (const std::shared_ptr<PassJob> job = queuedPass()) {
            job->run();
            {
                std::lock_guard lock(m_jobMutex);
                if (m_job == job)
                    m_job.reset();  // collected: a later request queues afresh
            }
            // The job is the worker's alone from here on.
            result->outcome = std::move(job->outcome);
            result->capture = std::move(job->capture);
        }
    } catch (const std::exception&) {
        *result = PassResult{};
    }
    return [this, result] { applyPass(*result); };
}

void AnalysisView::applyPass(PassResult& result)
{
    // An outcome the window no longer waits for (cleared meanwhile) is dropped.
    if (!m_passPending)
        return;
    m_passPending = false;
    if (result.outcome.ok)
        chartBuild(result);
    else
        applyFailedPass();
}

void AnalysisView::chartBuild(PassResult& result)
{
    ApplyWorkerPass(m_model, m_state.results, std::move(result.outcome));
    m_capture = std::move(result.capture);
    if (!m_capture)
        m_capture = makeChartCapture(m_model, m_snapshot);
    const ChartView view = m_chart.view ? m_chart.view() : ChartView::Travel;
    const ResultsTables before = m_state.tables;
    BuildChartValues(m_model, *m_snapshot, m_state, view);
    for (const std::string& line : MarkerDebugLines(m_state, ChartBands{}))
        qCDebug(lcAnalysisDebug, "%s", line.c_str());
    if (m_chart.fullRedraw)
        m_chart.fullRedraw(m_capture, m_state.results, m_state.chart);
    showGrids(true, before);
}

void AnalysisView::applyFailedPass()
{
    ApplyWorkerPass(m_model, m_state.results, WorkerOutcome{});
    // A failed pass leaves an empty chart, never the traces of an earlier one.
    m_capture.reset();
    if (m_chart.clear)
        m_chart.clear();
}

void AnalysisView::FinishWorkerPass()
{
    if (!m_passPending)
        return;
    m_passPending = false;
    applyFailedPass();
}

void AnalysisView::ShowTitle()
{
    ::ShowTitle(m_model, m_state.tables);
    m_w.paneltitle->SetTexts(m_state.tables.title);
}
