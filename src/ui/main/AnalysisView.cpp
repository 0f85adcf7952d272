#include "AnalysisView.h"

#include <QWidget>

#include "UResultGrid.h"
#include "UTitlePanel.h"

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

AnalysisView::AnalysisView(MeasurementModel& model, const AnalysisWidgets& widgets) : m_model(model), m_w(widgets) {}

AnalysisView::~AnalysisView() = default;

void AnalysisView::Clear()
{
    ClearAnalysis(m_model, m_state);
    m_snapshot.reset();
    m_outcomePending = false;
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
    RefreshResults(m_model, *m_snapshot, m_state);
    showGrids(false, m_state.tables);
}

void AnalysisView::PrepareWorkerPass()
{
    if (!m_snapshot)
        m_snapshot = TakeSnapshot(m_model);
    m_outcomePending = false;
}

bool AnalysisView::WorkerPass()
{
    m_outcome = RunWorkerPass(*m_snapshot, m_state.results.worker());
    m_outcomePending = true;
    return m_outcome.ok;
}

void AnalysisView::ChartBuild()
{
    ApplyWorkerPass(m_model, m_state.results, std::move(m_outcome));
    m_outcomePending = false;
    const ChartView view = m_chart.view ? m_chart.view() : ChartView::Travel;
    const ResultsTables before = m_state.tables;
    BuildChartValues(m_model, *m_snapshot, m_state, view);
    for (const std::string& line : MarkerDebugLines(m_state, ChartBands{}))
        qDebug("%s", line.c_str());
    if (m_chart.fullRedraw)
        m_chart.fullRedraw(m_snapshot, m_state.results, m_state.chart);
    showGrids(true, before);
}

void AnalysisView::FinishWorkerPass()
{
    if (!m_outcomePending)
        return;
    const bool failed = !m_outcome.ok;
    ApplyWorkerPass(m_model, m_state.results, std::move(m_outcome));
    m_outcomePending = false;
    // A failed pass leaves an empty chart, never the traces of an earlier one.
    if (failed && m_chart.clear)
        m_chart.clear();
}

void AnalysisView::ShowTitle()
{
    ::ShowTitle(m_model, m_state.tables);
    m_w.paneltitle->SetTexts(m_state.tables.title);
}
