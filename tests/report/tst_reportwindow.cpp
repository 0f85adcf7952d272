// The main window's report commands, offscreen: print to a PDF printer, the preview window
// and its navigation, page setup, PDF export, and the refresh-timer frame around them.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "LimitsView.h"
#include "ModalHelper.h"
#include "ReportOutput.h"
#include "UDataCenter.h"
#include "UDlgPreview.h"
#include "UMain.h"
#include "UResultGrid.h"

namespace {

// The helper lives only while the window is built and shown, and it is gone before a test sets up
// its own.
std::unique_ptr<TFrmMain> makeWindow(MeasurementModel& m)
{
    ModalHelper closer;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    return w;
}

// Waits up to 30 s for pdftotext, then strips all whitespace so texts match whatever the layout
// splits them into. If the run fails, the result is empty and every contains check fails.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression("\\s"));
}

}  // namespace

class TestReportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printGoesToTheCurrentPrinter();
    void refreshRunningRefusesEveryReportCommand_data();
    void refreshRunningRefusesEveryReportCommand();
    void previewWindow();
    void timerFollowsAutoRefresh_data();
    void timerFollowsAutoRefresh();
    void pageSetup();
    void exportPdfConfirmsReplacing();
    void verdictPagesOfTheWindowsLimits();

private:
    std::unique_ptr<TFrmMain> openSample(MeasurementModel& m);
    QTemporaryDir m_dir;
};

void TestReportWindow::initTestCase()
{
    // Non-native dialogs are widgets that the tests can find and drive offscreen.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The home, config and instrument socket all point into the temporary folder, and nothing is
    // created at the socket path.
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
}

std::unique_ptr<TFrmMain> TestReportWindow::openSample(MeasurementModel& m)
{
    auto w = makeWindow(m);
    // Returns null when the sample cannot be opened; every caller checks the result with
    // QVERIFY(w).
    if (!w->OpenTestFile(SAMPLES_DIR "/close-12ch.vud", false))
        return nullptr;
    return w;
}

void TestReportWindow::printGoesToTheCurrentPrinter()
{
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    // The operator's edit of a result cell is what the paper shows.
    w->SGData->SetCell(1, 1, "EDITED-42");
    // CurrentPrinter hands out a reference to one shared printer whose settings carry over between
    // tests, so each test sets the format and file it needs.
    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("printed.pdf");
    printer.setOutputFileName(pdf);
    ModalHelper modal;
    w->ActPrint->trigger();
    QVERIFY2(modal.dialogKinds.isEmpty(), "printing asks nothing");
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("KMzaradadizu(V3.5)"));
    QVERIFY(text.contains("EDITED-42"));
    QVERIFY(text.contains("LW36-126"));
    QVERIFY(text.contains(QString::fromUtf8("型号规格")));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

void TestReportWindow::refreshRunningRefusesEveryReportCommand_data()
{
    // The actions are named by object name and looked up with findChild in the test.
    QTest::addColumn<QString>("action");
    for (const char* a : {"ActPrint", "ActPrintView", "ActPageSet", "ActExportPdf"})
        QTest::newRow(a) << QString(a);
}

void TestReportWindow::refreshRunningRefusesEveryReportCommand()
{
    QFETCH(QString, action);
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    const QString pdf = m_dir.filePath("refused.pdf");
    // Removed first, so the later absence check reflects only this trigger.
    QFile::remove(pdf);
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(pdf);
    // With the model marked as refreshing, each report command shows exactly one message, answered
    // with Ok, and writes no file.
    m.gbRefreshing = true;
    ModalHelper modal;
    modal.thenButton(QMessageBox::Ok);
    w->findChild<QAction*>(action)->trigger();
    QCOMPARE(modal.messages, QStringList{QString::fromUtf8("正在刷新断点,请重试！")});
    QCOMPARE(modal.dialogKinds.size(), qsizetype(1));
    QVERIFY(!QFile::exists(pdf));
    m.gbRefreshing = false;
}

void TestReportWindow::previewWindow()
{
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    // A failing QVERIFY inside the lambda returns only from the lambda. The flag is set at the
    // lambda's end, so any earlier failure leaves it false and the check after the trigger fails.
    bool checked = false;
    qint64 openedMs = -1;
    // The time until the preview opens is logged only, never asserted.
    QElapsedTimer clock;
    ModalHelper modal;
    modal.then([&](QWidget* top) {
        auto* p = qobject_cast<TFrmPreview*>(top);
        QVERIFY(p);
        openedMs = clock.elapsed();
        QCOMPARE(p->windowTitle(), QString("report"));
        QCOMPARE(p->size(), QSize(561, 408));
        QCOMPARE(p->minimumSize(), QSize(200, 100));
        const std::pair<const char*, const char*> hints[] = {
            {"tbZToFit", "整张纸缩微显示"}, {"tb100", "100%显示"}, {"tbZToWidth", "调整为宽度适合"}, {"tbFirst", "第一页"},
            {"tbPrior", "上一页"},         {"tbNext", "下一页"},   {"tbLast", "最后一页"},        {"tbExit", "退出预览"}};
        for (const auto& [name, hint] : hints) {
            auto* b = p->findChild<QToolButton*>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->toolTip(), QString::fromUtf8(hint));
        }
        // The preview opens at 100% zoom with that button checked.
        QVERIFY(p->tb100->isChecked());
        QCOMPARE(p->QRPreview->zoomFactor(), 1.0);
        const QString one = QString::fromUtf8(" 第 1 页   总 1 页");
        QCOMPARE(p->StatusText(), one);
        QCOMPARE(p->StatusBar1->findChild<QLabel*>()->text(), one);
        // One page: next on the last page and prior on the first leave it where it is.
        for (QToolButton* b : {p->tbNext, p->tbPrior, p->tbLast, p->tbFirst, p->tbNext}) {
            b->click();
            QCOMPARE(p->PageNumber(), 1);
            QCOMPARE(p->StatusText(), one);
        }
        // The zoom buttons act as one exclusive group: checking fit-to-width unchecks 100%.
        p->tbZToWidth->click();
        QVERIFY(p->tbZToWidth->isChecked() && !p->tb100->isChecked());
        QCOMPARE(p->QRPreview->zoomMode(), QPrintPreviewWidget::FitToWidth);
        p->tbZToFit->click();
        QCOMPARE(p->QRPreview->zoomMode(), QPrintPreviewWidget::FitInView);
        checked = true;
        p->tbExit->click();
    });
    clock.start();
    w->ActPrintView->trigger();  // returns once the preview is closed
    QVERIFY(checked);
    QVERIFY(!w->findChild<TFrmPreview*>());  // freed with the action
    qInfo() << "preview opened after" << openedMs << "ms";
}

void TestReportWindow::timerFollowsAutoRefresh_data()
{
    QTest::addColumn<bool>("autoRefresh");
    QTest::newRow("auto") << true;
    QTest::newRow("stopped") << false;
}

void TestReportWindow::timerFollowsAutoRefresh()
{
    QFETCH(bool, autoRefresh);
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    m.gbAutoRefresh = autoRefresh;
    w->tmrRefresh->start();
    bool stoppedDuring = false;
    ModalHelper modal;
    modal.then([&](QWidget* top) {
        // Sampled while the preview is open, so it shows whether the timer was stopped for the
        // whole modal run.
        stoppedDuring = !w->tmrRefresh->isActive();
        // Closing the dialog ends the modal run, so the trigger returns.
        static_cast<QDialog*>(top)->close();
    });
    w->ActPrintView->trigger();
    QVERIFY(stoppedDuring);
    // After the preview, the timer runs again only when automatic refresh is on.
    QCOMPARE(w->tmrRefresh->isActive(), autoRefresh);

    // A printer that cannot start: its message, and still the configured timer.
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot start.
    CurrentPrinter().setOutputFileName(m_dir.filePath("no/such/folder/p.pdf"));
    w->tmrRefresh->start();
    modal.thenButton(QMessageBox::Ok);
    w->ActPrint->trigger();
    QCOMPARE(modal.messages.value(0), QString::fromUtf8("打印失败，请检查打印机！"));
    QCOMPARE(w->tmrRefresh->isActive(), autoRefresh);
}

void TestReportWindow::pageSetup()
{
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    QVERIFY(!w->ActPageSet->isVisible());  // the menu item is hidden; the action works
    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::NativeFormat);
    ModalHelper modal;
    // Depends on the machine: with a usable printer only the PDF half below runs.
    if (!printer.isValid()) {
        // No printer on this machine: the page-setup error.
        modal.thenButton(QMessageBox::Ok);
        w->ActPageSet->trigger();
        QCOMPARE(modal.messages.value(0), QString::fromUtf8("页面设置出错！"));
    }
    // With a PDF printer the dialog opens on it; cancelling keeps the settings.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QPageLayout before = printer.pageLayout();
    modal.thenReject();
    w->ActPageSet->trigger();
    // Rejecting the page-setup dialog leaves the page layout as it was.
    QVERIFY(modal.dialogKinds.last().contains("PageSetup"));
    QVERIFY(printer.pageLayout().isEquivalentTo(before));
}

void TestReportWindow::exportPdfConfirmsReplacing()
{
    MeasurementModel m;
    auto w = openSample(m);
    QVERIFY(w);
    const QString pdf = m_dir.filePath("exported.pdf");
    // Removed so the first export meets no existing file and raises no replace question.
    QFile::remove(pdf);
    ModalHelper modal;
    modal.thenFile(pdf);
    w->ActExportPdf->trigger();
    QVERIFY(QFile::exists(pdf));
    QVERIFY(pdfText(pdf).contains("KMzaradadizu(V3.5)"));
    // Exporting leaves the action enabled and its caption unchanged.
    QVERIFY(w->ActExportPdf->isEnabled());
    QCOMPARE(w->ActExportPdf->text(), QString::fromUtf8("导出PDF"));

    // Again to the same file: the dialog asks before replacing; No keeps the file.
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kept");
    f.close();
    // The queued answers are used in order: the file name, then No to the replace question, then a
    // rejection of the next dialog.
    modal.thenFile(pdf);
    modal.thenButton(QMessageBox::No);
    modal.thenReject();
    w->ActExportPdf->trigger();
    // The replace question names the file it would overwrite.
    QVERIFY(modal.messages.last().contains("exported.pdf"));
    QFile kept(pdf);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

void TestReportWindow::verdictPagesOfTheWindowsLimits()
{
    // A copy of a sample, so the choice's side file lands beside the copy.
    const QString test = m_dir.filePath("judged.vud");
    // Cleared so QFile::copy, which does not overwrite, succeeds on a rerun.
    QFile::remove(test);
    QVERIFY(QFile::copy(SAMPLES_DIR "/close-12ch.vud", test));
    MeasurementModel m;
    auto w = makeWindow(m);
    QVERIFY(w->OpenTestFile(test.toStdString(), false));
    // Chooses the sample limit set with no reference test.
    w->Limits()->Choose({SAMPLE_LIMITS, ""});
    // Judged as printed: the operator's edit of A4's close time makes it pass.
    w->SGData->SetCell(4, 1, "50.00");

    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("judged.pdf");
    printer.setOutputFileName(pdf);
    w->ActPrint->trigger();
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(30000);
    // Matched with pdfinfo's exact padding between the label and the count.
    QVERIFY(info.readAllStandardOutput().contains("Pages:           2"));
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QString::fromUtf8("限值判定")));
    QVERIFY(text.contains("judged.vud"));
    QVERIFY(text.contains("Samplebreaker"));
    QVERIFY2(text.contains(QString::fromUtf8("不合格：2项不合格")), qPrintable(text));
    QVERIFY(text.contains(QString::fromUtf8("合闸时间(ms)A450.00..57.85合格")));

    // The preview counts both pages and steps through them.
    bool checked = false;
    ModalHelper modal;
    modal.then([&](QWidget* top) {
        auto* p = qobject_cast<TFrmPreview*>(top);
        QVERIFY(p);
        // The status line counts both pages.
        QCOMPARE(p->StatusText(), QString::fromUtf8(" 第 1 页   总 2 页"));
        p->tbNext->click();
        QCOMPARE(p->StatusText(), QString::fromUtf8(" 第 2 页   总 2 页"));
        QCOMPARE(p->QRPreview->currentPage(), 2);
        // Next on the last page stays on page 2.
        p->tbNext->click();
        QCOMPARE(p->PageNumber(), 2);
        p->tbFirst->click();
        QCOMPARE(p->StatusText(), QString::fromUtf8(" 第 1 页   总 2 页"));
        p->tbLast->click();
        QCOMPARE(p->PageNumber(), 2);
        checked = true;
        p->tbExit->click();
    });
    w->ActPrintView->trigger();
    QVERIFY(checked);

    // No limit set: the one page again.
    w->Limits()->Choose({});
    // Removed so the page count read next comes from this print alone.
    QFile::remove(pdf);
    w->ActPrint->trigger();
    info.start("pdfinfo", {pdf});
    info.waitForFinished(30000);
    QVERIFY(info.readAllStandardOutput().contains("Pages:           1"));
}

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
