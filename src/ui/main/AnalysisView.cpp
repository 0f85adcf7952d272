#include "AnalysisView.h"

#include <QLabel>
#include <QWidget>

#include "UResultGrid.h"

struct AnalysisView::State {};

AnalysisView::AnalysisView(MeasurementModel& model, const AnalysisWidgets& widgets)
    : m_model(model), m_w(widgets), m_state(std::make_unique<State>())
{
}

AnalysisView::~AnalysisView() = default;

void AnalysisView::Clear()
{
    m_model.Raw.clearAll();
    for (QLabel* l : {m_w.lblMaxXQ, m_w.lblMaxDg, m_w.lblMaxDg1})
        if (l)
            l->clear();
}

void AnalysisView::LayoutTables()
{
    const bool threePhase = m_model.TestSettings.iTestMode == 4;
    m_w.panelGrid1->setVisible(threePhase);
    m_w.SGData->setVisible(!threePhase);
    m_w.SGData->Layout(6, m_model.TestSettings.iOperateMode <= 1 ? 4 : -1, {});
    m_w.sgData1->Layout(4, -1, {});
}

void AnalysisView::FillResults() {}
void AnalysisView::PrepareWorkerPass() {}
bool AnalysisView::WorkerPass() { return true; }
void AnalysisView::ChartBuild() {}
void AnalysisView::ResetAxis() {}
