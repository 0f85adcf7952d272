#pragma once
// TQrpMain: the one-page A4 test report of the test in the main window, built afresh for
// each print, preview or PDF from the header panel, the visible results table and a
// miniature chart, and dropped afterwards. Paints onto any paged device (printer, preview,
// PDF writer). Interface thread (or the command line's only thread).

#include <memory>
#include <optional>
#include <string>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "ReportChart.h"
#include "ReportLayout.h"
#include "VerdictTable.h"

class QPagedPaintDevice;
class QPainter;
class TFrmMain;

class TQrpMain {
public:
    TQrpMain(report::ReportTexts texts, std::optional<ReportChart> chart);

    // From the window as it shows the test now: header panel captions and fields, the
    // visible grid's cells (typed edits included), the chart's capture and middle band.
    // `print`: paper colours, else the preview's. Defined with the window's commands.
    static std::unique_ptr<TQrpMain> FromWindow(TFrmMain& w, bool print);
    // From an analysis without a window (the command line): the captions come from the
    // language file of `chinese`, the texts from `st`. `capture` may be null (no chart).
    static std::unique_ptr<TQrpMain> FromAnalysis(const MeasurementModel& m, const AnalysisState& st,
                                                  std::shared_ptr<const ChartCapture> capture, ChartView view,
                                                  bool print);

    const report::ReportTexts& Texts() const { return m_texts; }
    const std::optional<ReportChart>& Chart() const { return m_chart; }

    // The limit verdicts, printed on pages of their own after the report's page (which
    // stays as it is); none: the report is that one page.
    void SetVerdict(std::optional<report::VerdictTexts> verdict) { m_verdict = std::move(verdict); }
    const std::optional<report::VerdictTexts>& Verdict() const { return m_verdict; }
    int PageCount() const;

    // Draws the report's page with `p` on `device`. The painter's origin is the top-left
    // corner of the printable area (inside the 10 mm margins); nothing else of its state is
    // assumed.
    void Paint(QPainter& p, const QPagedPaintDevice& device) const;
    // Draws page `page` (0 = the report's page, 1.. the verdict pages).
    void PaintPage(QPainter& p, const QPagedPaintDevice& device, int page) const;
    // Every page, starting a new one on `device` between them. False when a page cannot start.
    bool PaintAll(QPainter& p, QPagedPaintDevice& device) const;

private:
    void paintVerdictPage(QPainter& p, const QPagedPaintDevice& device, int verdictPage) const;

    report::ReportTexts m_texts;
    std::optional<ReportChart> m_chart;
    std::optional<report::VerdictTexts> m_verdict;
};

// The caption of component `name` from the language file (section "Translations", key
// name + ".Caption"), or `designed` when the file or the key is missing.
std::string ReportCaption(bool chinese, const std::string& name, const std::string& designed);
// The fixed labels' captions (QRlblTitle, QRLP1..3, QRLTip) through the language file.
void TranslateReportLabels(report::ReportTexts& t, bool chinese);
