/*
 * Holds the one shared printer and sends a TQrpMain's pages either to it or to a PDF. The printer
 * is built on first use, in high resolution, A4 portrait with 10 mm margins, and it persists so
 * page setup changes carry over. Each print reapplies portrait, the margins and non-full-page. A
 * PDF goes through QSaveFile: it is cancelled on any failure and committed only after painting has
 * ended.
 */
#include "ReportOutput.h"

#include <memory>

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include "UDlgMainReport.h"

namespace {

const QMarginsF kMarginsMm(10, 10, 10, 10);
// Fine enough that the chart's pixel columns print as smooth traces, coarse enough to keep
// the file small.
constexpr int kPdfDpi = 600;

}  // namespace

QPrinter& CurrentPrinter()
{
    // Created once, on the first call, and kept until the program ends.
    static const std::unique_ptr<QPrinter> printer = [] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
        return p;
    }();
    return *printer;
}

bool PrintReport(const TQrpMain& report, QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
    printer.setFullPage(false);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const bool painted = report.PaintAll(p, printer);
    // end() runs even when a page failed, so the job is closed either way; both must succeed.
    return p.end() && painted;
}

bool WriteReportPdf(const TQrpMain& report, const std::string& path, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(kPdfDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
        pdf.setCreator(QStringLiteral("KMzaradadizu"));
        pdf.setTitle(QString::fromStdString(report.Texts().title));
        QPainter p;
        if (!p.begin(&pdf)) {
            error = "cannot start the PDF page";
            file.cancelWriting();
            return false;
        }
        const bool painted = report.PaintAll(p, pdf);
        p.end();
        if (!painted) {
            error = "cannot start a new PDF page";
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}
