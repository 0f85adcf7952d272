// TQrpMain::FromWindow: the report's texts and chart as the main window shows them.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>

#include "LimitsView.h"
#include "MyChart.h"
#include "PanBtnBar.h"
#include "UDlgMainReport.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "UTitlePanel.h"
#include "WaveformPanel.h"

std::unique_ptr<TQrpMain> TQrpMain::FromWindow(TFrmMain& w, bool print)
{
    const MeasurementModel& m = w.model();
    report::ReportTexts t;
    TranslateReportLabels(t, m.gbChinese);
    std::array<std::string, 10> labels, fields;
    // Only the panel's kFieldCount entries are copied; any later slots of the ten stay empty.
    for (int i = 0; i < TTitlePanel::kFieldCount; ++i) {
        labels[static_cast<std::size_t>(i)] = w.paneltitle->labels[static_cast<std::size_t>(i)]->text().toStdString();
        fields[static_cast<std::size_t>(i)] = w.paneltitle->fields[static_cast<std::size_t>(i)]->text().toStdString();
    }
    report::FillHeader(t, labels, fields);

    // VisibleGrid is dereferenced without a check, so the window must have a visible grid here.
    const TResultGrid* grid = w.VisibleGrid();
    ResultGrid table;
    table.rowCount = grid->rowCount();
    table.setColumnCount(grid->columnCount());
    // Cell texts are copied as shown, typed edits included, and this copy is the table that the
    // verdict page compares.
    for (int r = 0; r < table.rowCount; ++r)
        for (int c = 0; c < table.colCount; ++c)
            table.set(r, c, grid->Cell(r, c).toStdString());
    report::FillResults(t, table);

    std::optional<ReportChart> chart;
    if (const std::shared_ptr<const ChartCapture> capture = w.Waveform->capture(); capture && capture->samples) {
        std::optional<ChartView> view;
        // The distance button wins when both are down. With neither down, view stays empty and the
        // chart has no middle trace.
        if (w.PanBtnBar->SBDistance->isChecked())
            view = ChartView::Travel;
        else if (w.PanBtnBar->sBSpeed->isChecked())
            view = ChartView::Velocity;
        chart = BuildReportChart(*capture, w.AnalysisShown().results, view, m.gZhuXin, m.gbChinese, print);
    }
    auto report = std::make_unique<TQrpMain>(std::move(t), std::move(chart));

    // The verdicts of the window's limit set on the table as printed, on pages of their own.
    if (LimitsView* limits = w.Limits(); limits && m.gbHaveData) {
        // Rejudging comes before HasSet and Judgement, so the verdicts match the limit set as it
        // stands now. No set or no data leaves the report at one page.
        limits->Rejudge();
        if (limits->HasSet()) {
            const std::string reference =
                limits->HasReference() ? std::filesystem::path(limits->Choice().reference).filename().string() : "";
            report->SetVerdict(report::MakeVerdictTexts(limits->Judgement(), table,
                                                        {m.strTestName, limits->SetName(), reference}, m.gbChinese));
        }
    }
    return report;
}

