/*
 * Connects the main window's office export actions to the report writers. Each handler gathers
 * what the window shows: the title-panel fields, the visible grid as text and, when a limit set
 * exists, the verdicts. It writes the chart picture, asks for a file name and runs the export with
 * a QtExportUi for progress and warnings. It then opens the folder or document through
 * DesktopOpener, a replaceable static. InstallOfficeExports runs every handler inside the window's
 * Guarded call.
 */
#include "OfficeExports.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>

#include <filesystem>

#include "ChartPicture.h"
#include "ExcelReport.h"
#include "PmsReport.h"
#include "WordReport.h"
#include "AnalysisPipeline.h"
#include "WaveformPanel.h"
#include "LibreOfficeEngine.h"
#include "LimitsView.h"
#include "QtExportUi.h"
#include "UDataCenter.h"
#include "UDlgProcess.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "UTitlePanel.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Creates the Report folder on each call; mkpath also succeeds when the folder already exists.
QString reportFolder()
{
    const QString dir = QString::fromStdString(programDir()) + QStringLiteral("Report");
    QDir().mkpath(dir);
    return dir;
}

// Copies the grid cell by cell as text. The rows are sized to colCount first, so every set(r, col)
// lands in an existing cell.
ResultGrid gridTexts(const TResultGrid& grid)
{
    ResultGrid g;
    g.setColumnCount(grid.columnCount());
    g.rowCount = grid.rowCount();
    g.cells.resize(g.rowCount, std::vector<std::string>(g.colCount));
    for (int r = 0; r < g.rowCount; ++r)
        for (int col = 0; col < g.colCount; ++col)
            g.set(r, col, grid.Cell(r, col).toStdString());
    return g;
}

ReportContent windowContent(TFrmMain& w)
{
    ReportContent c;
    c.chinese = w.model().gbChinese;
    for (int i = 0; i < TTitlePanel::kFieldCount; ++i)
        c.header[i] = w.paneltitle->fields[i]->text().toStdString();
    c.table = gridTexts(*w.VisibleGrid());
    // The window's limit set judged on the table as exported.
    if (LimitsView* limits = w.Limits(); limits && w.model().gbHaveData) {
        limits->Rejudge();
        if (limits->HasSet()) {
            const std::string reference =
                limits->HasReference() ? std::filesystem::path(limits->Choice().reference).filename().string() : "";
            c.verdict = report::MakeVerdictTexts(limits->Judgement(), c.table,
                                                 {w.model().strTestName, limits->SetName(), reference}, c.chinese);
        }
    }
    return c;
}

// The waveform page to the front, painted, and grabbed into t.bmp.
ChartPictureFile writeChartPicture(TFrmMain& w)
{
    // Brings the waveform page forward and checks its action, then waits so the panel paints
    // before the grab. A failed save is not reported, and the screen size keeps the 1024x768
    // defaults when no screen is found.
    w.NanBook->setCurrentWidget(w.pPara);
    w.ActPara->setChecked(true);
    Delay(10);
    ChartPictureFile picture;
    picture.path = ChartPicturePath().toStdString();
    SaveChartPicture(*w.Waveform, QString::fromStdString(picture.path));
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        picture.screenWidth = screen->size().width();
        picture.screenHeight = screen->size().height();
    }
    return picture;
}

// The report save dialog of the Excel and Word exports; empty when cancelled.
QString chooseReportFile(TFrmMain& w, const char* extension)
{
    const bool zh = w.model().gbChinese;
    const QString ext = QString::fromLatin1(extension);
    QFileDialog dlg(&w);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDirectory(reportFolder());
    // The default suffix drops the leading dot, so ".xls" becomes "xls".
    dlg.setDefaultSuffix(ext.mid(1));
    // The dialog does not ask before overwriting an existing file.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setNameFilter((zh ? u8("试验报告文件(*%1)") : u8("Report file(*%1)")).arg(ext));
    dlg.setWindowTitle(zh ? u8("导出测试数据") : u8("export test data"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    Delay(10);
    return dlg.selectedFiles().constFirst();
}

void openFolderOf(const std::string& target)
{
    // Waits 100 ms, then opens the folder holding the target, not the file itself.
    Delay(100);
    DesktopOpener()(QFileInfo(QString::fromStdString(target)).absolutePath());
}

}  // namespace

std::function<void(const QString& path)>& DesktopOpener()
{
    // A function-local static is built once. Because a reference is returned, a replacement
    // assigned by a test is used by every later call.
    static std::function<void(const QString&)> opener = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

void ActExportExcelExecute(TFrmMain& w, OfficeEngine& engine)
{
    // The picture is grabbed before the file dialog, while the waveform page is in front; it is
    // written even if the dialog is cancelled.
    const ChartPictureFile picture = writeChartPicture(w);
    reportFolder();
    const QString chosen = chooseReportFile(w, ".xls");
    if (chosen.isEmpty())
        return;
    const std::string target = ReportTarget(chosen.toStdString(), ".xls");
    QtExportUi ui(&w, w.model().strMsgCaption);
    const ExportOutcome outcome = RunExcelExport(engine, ui, windowContent(w), picture, target);
    // The folder opens after Done and also after Failed, but not after Cancelled or NoServer.
    if (outcome == ExportOutcome::Done || outcome == ExportOutcome::Failed)
        openFolderOf(target);
}

void ActExportWordExecute(TFrmMain& w, OfficeEngine& engine)
{
    const ChartPictureFile picture = writeChartPicture(w);
    reportFolder();
    const QString chosen = chooseReportFile(w, ".doc");
    if (chosen.isEmpty())
        return;
    const std::string target = ReportTarget(chosen.toStdString(), ".doc");
    QtExportUi ui(&w, w.model().strMsgCaption);
    const ExportOutcome outcome = RunWordExport(engine, ui, windowContent(w), picture.path, WordTemplatePath(), target);
    // Unlike Excel, Word opens the document itself, and only on Done, after a 500 ms wait.
    if (outcome == ExportOutcome::Done) {
        Delay(500);
        DesktopOpener()(QString::fromStdString(target));
    }
}

void ActPMSExecute(TFrmMain& w, OfficeEngine& engine)
{
    const QString folder = reportFolder();
    const std::vector<std::string> types = PmsFileTypes();
    QStringList filters;
    for (const std::string& t : types)
        filters << QString::fromStdString(t);
    QFileDialog dlg(&w);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDirectory(folder);
    dlg.selectFile(QString());
    dlg.setDefaultSuffix(QStringLiteral("xls"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setNameFilters(filters);
    dlg.setWindowTitle(u8("导出测试数据"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    Delay(10);
    // The chosen file-type entry decides the item, whatever the typed name ends in.
    const PmsItem* item = PmsItemOfFileType(static_cast<int>(filters.indexOf(dlg.selectedNameFilter())));
    if (!item)
        item = &PmsItems().front();
    const std::string target = ReportTarget(dlg.selectedFiles().constFirst().toStdString(), ".xls");
    const QDateTime now = QDateTime::currentDateTime();
    const AnalysisState& st = w.Analysis();
    // With no capture, a null sample pointer is passed to MakePmsContent.
    const auto capture = w.Waveform->capture();
    const PmsContent content =
        MakePmsContent(w.model(), gridTexts(*w.SGData), capture ? capture->samples.get() : nullptr, st.results,
                       now.date().year(), now.date().month(), now.date().day(),
                       QLocale::system().toString(now, QLocale::ShortFormat).toStdString());
    QtExportUi ui(&w, w.model().strMsgCaption);
    const ExportOutcome outcome =
        RunPmsExport(engine, ui, *item, content, target, QFileInfo::exists(QString::fromStdString(target)));
    if (outcome == ExportOutcome::Done || outcome == ExportOutcome::Failed)
        openFolderOf(target);
}

std::string WordTemplatePath()
{
    std::string path = TemplatePath();
    // The copy is tried only when the program folder has no template; TemplatePath is then read
    // again.
    if (path.empty()) {
        // A per-user program folder gets the template shipped beside the executable.
        const QString shipped = QString::fromStdString(executableDir()) + QStringLiteral("Model/Model.pat");
        const QString own = QString::fromStdString(programDir()) + QStringLiteral("Model/Model.pat");
        // Copies only when the two folders differ, the shipped template exists and the target
        // folder could be made.
        if (shipped != own && QFileInfo::exists(shipped) && QDir().mkpath(QFileInfo(own).absolutePath()))
            QFile::copy(shipped, own);
        path = TemplatePath();
    }
    return path;
}

void InstallOfficeExports(TFrmMain& w, OfficeEngine* engine)
{
    // A null engine means the shared LibreOffice engine.
    OfficeEngine* e = engine ? engine : &LibreOfficeEngine::Shared();
    // Each action triggers the handler inside w.Guarded. The connection has &w as context, so it
    // ends when the window is destroyed.
    QObject::connect(w.ActExportExcel, &QAction::triggered, &w,
                     [&w, e] { w.Guarded([&w, e] { ActExportExcelExecute(w, *e); }); });
    QObject::connect(w.ActExportWord, &QAction::triggered, &w,
                     [&w, e] { w.Guarded([&w, e] { ActExportWordExecute(w, *e); }); });
    QObject::connect(w.ActPMS, &QAction::triggered, &w, [&w, e] { w.Guarded([&w, e] { ActPMSExecute(w, *e); }); });
    if (!engine) {
        // LibreOffice ends with the program, not with the first export.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { LibreOfficeEngine::Shared().Shutdown(); });
    }
}
