// The analysis pipeline as the main window runs it: clear, results, the worker handshake
// with its progress dialog, the title panel; the settings and chart-style actions.
#include "AnalysisView.h"
#include "MyChart.h"
#include "UDlgProcess.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "TThreadSeries.h"
#include "UTitlePanel.h"
#include "SampleAccess.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

constexpr int kWaitStepMs = 10;

}  // namespace

void TFrmMain::ClearAnalysis()
{
    m_analysis->Clear();
}

TResultGrid* TFrmMain::VisibleGrid() const
{
    return m_analysis->State().tables.threePhaseVisible ? sgData1 : SGData;
}

const AnalysisState& TFrmMain::Analysis() const { return m_analysis->State(); }

void TFrmMain::ResetWorkerBlock()
{
    if (!m_analysisRunning)
        m_analysis->ZeroWorkerBlock();
}

void TFrmMain::RefreshResults()
{
    m_analysis->LayoutTables();
    // Without a test the cells stay empty: a 0.00 there would read as a measurement.
    if (m_model.gbHaveData)
        m_analysis->FillResults();
}

void TFrmMain::ShowTitle() { m_analysis->ShowTitle(); }

void TFrmMain::FullAnalysis()
{
    RefreshResults();
    // No samples: nothing to draw, and the chart build's cells would be made up too.
    if (m_model.gbHaveData)
        RunAnalysis();
    ShowTitle();
}

// One wait step of RunAnalysis: like Delay, but it ends as soon as the worker is done.
void TFrmMain::waitForWorker(int ms)
{
    QEventLoop loop;
    connect(ThreadSeries, &TThreadSeries::passFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (ThreadSeries->SeriesRequest.load())
        loop.exec();
}

void TFrmMain::RunAnalysis()
{
    if (m_analysisRunning)
        return;
    m_analysisRunning = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_analysisRunning};

    m_analysis->PrepareWorkerPass();

    QPointer<TFrmProcess> dlg = new TFrmProcess(this, m_model.gbChinese);
    dlg->SetTip(u8(pick(m_model, "正在描曲线，请稍候...", "Are described curve, please wait ...")));
    dlg->SetCountRange(1, 10);
    dlg->SetProcessRange(1, 10);
    dlg->show();
    dlg->SetTip(u8(pick(m_model, "正在处理数据，请稍候...", "Data is being processed, please wait ...")));
    dlg->SetPosition(1, 1);
    dlg->Refresh();
    Delay(kWaitStepMs);

    // The worker clears the flag once the filter and the chart build are done; the chart
    // build itself runs here, inside Delay.
    ThreadSeries->RequestPass();
    int count = 1;
    int process = 1;
    while (ThreadSeries->SeriesRequest.load()) {
        if (++process > 9) {
            process = 1;
            ++count;
        }
        if (dlg) {
            dlg->SetPosition(count, process);
            dlg->Refresh();
        }
        waitForWorker(kWaitStepMs);
    }
    m_analysis->FinishWorkerPass();
    if (dlg) {
        dlg->SetPosition(10, 10);
        Delay(kWaitStepMs);
        dlg->close();
    }
}

void TFrmMain::SettingsAction(QAction* action, int page)
{
    Q_UNUSED(action);
    Guarded([this, page] {
        MeasurementModel& m = m_model;
        const bool accepted = ShowSetParam(page);
        if (accepted) {
            m.TailMargin = computeTailMargin(m.TestSettings.iM3TestTime);
            if (page == 0)
                MyChart->setBottomTitle(m.TestSettings.iCaptureRate == 1 ? "T(0.1ms)" : "T(0.01ms)");
        }
        if (accepted && m.gbHaveData) {
            if (!ResampleViews(m, false))
                ShowMessage(QMessageBox::Information, "原始数据无法满足该数据分辨率设置！\n\r请重新设置！",
                            "The original data can not meet the resolution of the data set!\n\rPlease reset!");
            else
                FullAnalysis();
        }
        ShowPowerSource();
    });
}

void TFrmMain::ChartStyleExecute(bool bars)
{
    Guarded([this, bars] {
        m_model.gZhuXin = bars;
        CheckedChartItem = bars ? MMchart1 : MMchart2;
        CheckedChartItem->setChecked(true);
        if (m_model.gbHaveData)
            RunAnalysis();
    });
    // A refused command leaves the radio items as the setting says.
    (m_model.gZhuXin ? MMchart1 : MMchart2)->setChecked(true);
}

const AnalysisState& TFrmMain::AnalysisShown() const { return m_analysis->State(); }
