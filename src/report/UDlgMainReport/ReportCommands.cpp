// The main window's report commands: print, preview, page setup and PDF. Linked into the
// program as an object library, so they register before the window is created.
#include <QDir>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrinter>

#include "MainCommands.h"
#include "ReportOutput.h"
#include "UDataCenter.h"
#include "UDlgMainReport.h"
#include "UDlgPreview.h"
#include "UMain.h"

namespace {

// Builds the report in paper colours and sends it straight to the current printer without a
// dialog. A printer that cannot start or a page that cannot begin shows the bilingual warning.
void ActPrintExecute(TFrmMain& w)
{
    const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(w, true);
    if (!PrintReport(*report, CurrentPrinter()))
        w.ShowMessage(QMessageBox::Warning, "打印失败，请检查打印机！", "Printing failed, please check the printer!");
}

void ActPrintViewExecute(TFrmMain& w)
{
    // Uses the preview colours. The preview's print callback repaints this same report on whatever
    // printer the preview passes it; the reference capture holds because the report outlives exec.
    const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(w, false);
    TFrmPreview preview(&CurrentPrinter(), [&report](QPrinter* printer) { PrintReport(*report, *printer); }, &w,
                        w.model().gbChinese);
    preview.exec();
}

void ActPageSetExecute(TFrmMain& w)
{
    QPrinter& printer = CurrentPrinter();
    // Without a usable printer the dialog has nothing to set up.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid()) {
        w.ShowMessage(QMessageBox::Information, "页面设置出错！", "Page setting error!");
        return;
    }
    QPageSetupDialog dialog(&printer, &w);
    dialog.exec();
}

void ActExportPdfExecute(TFrmMain& w)
{
    const MeasurementModel& m = w.model();
    const QString folder = QString::fromStdString(programDir() + "Report");
    QDir().mkpath(folder);
    // The default name is the test name's last path part up to its first dot, so
    // "/tests/run.1.dat" gives "run". The Report folder beside the program is created first so the
    // dialog can open in it.
    const QString name = QString::fromStdString(m.strTestName).section('/', -1).section('.', 0, 0);
    const QString path = QFileDialog::getSaveFileName(&w, QString::fromUtf8(m.gbChinese ? "导出PDF" : "Export PDF"),
                                                      QDir(folder).filePath(name + ".pdf"), "PDF (*.pdf)");
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(w, true);
    std::string error;
    if (!WriteReportPdf(*report, path.toStdString(), error))
        w.ShowMessage(QMessageBox::Warning, "导出PDF失败！", "Failed to export the PDF!");
}

// Runs during static initialisation of this object. The && chain registers the four commands left
// to right and stops at the first one that returns false.
const bool registered = RegisterMainCommand("ActPrint", ActPrintExecute) &&
                        RegisterMainCommand("ActPrintView", ActPrintViewExecute) &&
                        RegisterMainCommand("ActPageSet", ActPageSetExecute) &&
                        RegisterMainCommand("ActExportPdf", ActExportPdfExecute);

}  // namespace
