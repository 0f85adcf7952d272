// The main window end to end, offscreen: start-up state, file commands with their
// questions and failures, recent files, the busy guard, the result grids after an
// analysis and the user's edits, closing.
#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QtTest>

#include "ModalHelper.h"
#include "MyChart.h"
#include "SyntheticTest.h"
#include "TThreadSeries.h"
#include "TextCodec.h"
#include "UDataCenter.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "UStatusPanel.h"
#include "UTitlePanel.h"
#include "WaveformPanel.h"

namespace fs = std::filesystem;

namespace {

// Without an instrument the start-up says so (library missing, handshake failed): those
// boxes are closed here so each test starts from a running window.
std::unique_ptr<TFrmMain> makeWindow(MeasurementModel& m)
{
    ModalHelper closer;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    return w;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startState();
    void openShowsTestAndTables();
    void openFailureKeepsTheTestInMemory_data();
    void openFailureKeepsTheTestInMemory();
    void noResultsWithoutATest();
    void failedSaveSaysWhy();
    void recentFilesMenu();
    void guardRefusesDuringRefresh();
    void askToSaveNoDiscards();
    void saveInFreshFolderAndConfirmReplace();
    void userEditStaysUntilNextAnalysis();
    void threePhaseTable();
    void chartRebuildReusesWorkerPass();
    void chartDrawsTheRecordingInMemory();
    void closeAsksForUnsavedDataAndSavesState();
    void geometryRestore_data();
    void geometryRestore();
    void viewAndToggleCommands();

private:
    std::string writeTestFile(const std::string& name, const SyntheticShape& shape = {});
    fs::path m_home;
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_home = m_dir.path().toStdString();
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    // No instrument here, even when a simulator of another test listens on the default socket.
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
    QCOMPARE(programDir(), m_home.string() + "/");
}

void TestMainWindow::init()
{
    for (const char* f : {"Vud.ini", "OldFile.dat"})
        fs::remove(m_home / f);
    fs::remove_all(m_home / "Test Record");
    theModel() = MeasurementModel{};
}

std::string TestMainWindow::writeTestFile(const std::string& name, const SyntheticShape& shape)
{
    MeasurementModel m;
    LoadSettings(m, (m_home / "none.ini").string());
    FillSyntheticTest(m, shape);
    m.TestTitle.strSetXHGG.assign(utf8ToGbk("ZN63-12 型"));
    m.TestTitle.iSetY = 2019;
    m.TestTitle.iSetM = 6;
    m.TestTitle.iSetD = 3;
    const std::string path = (m_home / name).string();
    if (!WriteTestFile(m, path))
        return {};
    return path;
}

void TestMainWindow::startState()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - 新建试验"));
    for (QAction* a : {w->ActSave, w->ActSaveAs, w->ActPageSet, w->ActPrintView, w->ActPrint})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!w->ActPageSet->isVisible());
    QVERIFY(w->ActTest->isEnabled());
    QVERIFY(w->ActUserInfo->isEnabled());  // the menu item works, the tool button is disabled
    QVERIFY(!w->ToolBar1->findChild<QWidget*>("TBset")->isEnabled());
    QVERIFY(!w->MMvoltageverify->isEnabled());  // the default transport is USB
    QCOMPARE(w->NanBook->currentWidget(), w->pPara);
    QVERIFY(w->ActPara->isChecked() && !w->ActDataTable->isChecked());
    QCOMPARE(w->tmrRefresh->interval(), 3000);
    QVERIFY(!w->tmrRefresh->isActive());
    QCOMPARE(w->StatusBar1->text(), QString("联机状态：未连接！"));
    QCOMPARE(w->StatusBar1->textColour(), QColor(Qt::red));
    QCOMPARE(QString::fromStdString(m.strMsgCaption), QString("KMzaradadizu"));
    QCOMPARE(w->MMChinese->text(), QString("中文"));
    QVERIFY(!w->OldFiles1->menuAction()->isVisible());
    QVERIFY(w->MMchart2->isChecked());  // gZhuXin defaults to lines
    QCOMPARE(m.TestSettings.iCaptureRate, 1);
    QCOMPARE(w->minimumSize(), QSize(800, 600));
    QCOMPARE(w->ChannelIndicators.size(), std::size_t(24));
    QCOMPARE(w->ChannelIndicators[23]->objectName(), QString("lblC4"));
    QCOMPARE(static_cast<QLabel*>(w->ChannelIndicators[12])->text(), QString("A1"));
    QVERIFY(w->ThreadSeries->isRunning());
    QVERIFY(w->SGData->isVisibleTo(w->pDataTable));
    QCOMPARE(w->SGData->Cell(0, 0), QString("合闸"));
    QCOMPARE(w->SGData->Cell(12, 0), QString("C4"));
    QCOMPARE(w->EdtSourceCtrl->text(), QString("内电源110 V"));
    for (const char* name : {"tbnew", "tbopen", "tbsave", "tbpreview", "TbPrint", "TBset", "tbTest", "TBpara",
                             "TBDataTable", "TBCoor", "tbCali", "TBKeyBoard"})
        QVERIFY2(w->ToolBar1->findChild<QWidget*>(name), name);
}

void TestMainWindow::openShowsTestAndTables()
{
    const std::string path = writeTestFile("close.vud");
    QVERIFY(!path.empty());
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    QVERIFY(w->OpenTestFile(path, true));
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - close.vud"));
    QVERIFY(m.gbHaveData && m.gbSaved);
    QVERIFY(!w->ActSave->isEnabled());
    QVERIFY(w->ActSaveAs->isEnabled() && w->ActPrint->isEnabled() && w->ActPrintView->isEnabled());
    QCOMPARE(w->RecentFiles().front(), path);
    QVERIFY(!m.Raw.FilteredCurrent.empty());  // the worker pass ran
    // The grids show the analysis: every channel row has a close time.
    for (int row = 1; row <= 12; ++row)
        QVERIFY2(!w->SGData->Cell(row, 1).isEmpty(), qPrintable(QString::number(row)));
    QCOMPARE(w->SGData->Cell(9, 4), QString("过冲行程"));
    QCOMPARE(w->VisibleGrid(), w->SGData);
    QCOMPARE(w->paneltitle->fields[0]->text(), QString("ZN63-12 型"));
    QCOMPARE(w->paneltitle->fields[3]->text(), QString("2019-06-03"));
    QCOMPARE(w->MyChart->bottomTitle(), QString("T(0.1ms)"));
    QVERIFY(!w->AnalysisRunning());

    // Opening it again through the open path keeps one entry, at the top.
    QVERIFY(w->OpenTestFile(path, true));
    QCOMPARE(w->RecentFiles().size(), std::size_t(1));
}

void TestMainWindow::openFailureKeepsTheTestInMemory_data()
{
    QTest::addColumn<int>("keepBytes");
    QTest::newRow("missing") << -1;
    QTest::newRow("header only") << 3000;
    QTest::newRow("inside the arrays") << 5000;
}

void TestMainWindow::openFailureKeepsTheTestInMemory()
{
    QFETCH(int, keepBytes);
    const std::string good = writeTestFile("good.vud");
    const std::string bad = (m_home / "bad.vud").string();
    fs::remove(bad);
    if (keepBytes >= 0) {
        // Another test's header, cut short: its settings must not reach the model.
        SyntheticShape other;
        other.iOperateMode = 1;
        fs::copy_file(writeTestFile("other.vud", other), bad);
        fs::resize_file(bad, static_cast<std::uintmax_t>(keepBytes));
    }
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    QVERIFY(w->OpenTestFile(good, true));
    const MeasurementModel before = m;
    const QString closeTime = w->SGData->Cell(1, 1);
    ModalHelper modal;
    modal.thenButton(QMessageBox::Ok);
    QVERIFY(!w->OpenTestFile(bad, true));
    QCOMPARE(modal.messages.value(0), QString("打开数据文件失败！"));
    // All or nothing: the test, its settings, its name and what shows of it stay.
    QVERIFY(m.gbHaveData && m.gbSaved);
    QCOMPARE(m.TestSettings.iOperateMode, before.TestSettings.iOperateMode);
    QVERIFY(EncodeTestFile(m) == EncodeTestFile(before));  // header settings, samples, title
    QCOMPARE(m.Raw.ViewCurrent, before.Raw.ViewCurrent);
    QCOMPARE(m.Raw.CaptureContacts, before.Raw.CaptureContacts);
    QCOMPARE(m.strTestName, before.strTestName);
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - good.vud"));
    QCOMPARE(w->SGData->Cell(1, 1), closeTime);
    QVERIFY(w->ActSaveAs->isEnabled());
    QCOMPARE(w->RecentFiles().size(), std::size_t(1));
}

void TestMainWindow::noResultsWithoutATest()
{
    const std::string path = writeTestFile("close.vud");
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    auto dataCellsEmpty = [&] {
        for (TResultGrid* g : {w->SGData, w->sgData1})
            for (int row = 1; row <= 12; ++row)
                for (int col = 1; col < g->columnCount(); ++col)
                    if (!g->IsFixedCell(row, col) && !(g == w->SGData && col == 4) && !g->Cell(row, col).isEmpty())
                        return false;
        return true;
    };
    QVERIFY(dataCellsEmpty());  // at start
    QVERIFY(w->OpenTestFile(path, true));
    QVERIFY(!dataCellsEmpty());
    // A new test: labels stay, no value that was not measured. Its settings dialog is
    // cancelled.
    {
        ModalHelper modal;
        modal.thenReject();
        w->ActNew->trigger();
    }
    QVERIFY(!m.gbHaveData);
    QVERIFY(dataCellsEmpty());
    QCOMPARE(w->SGData->Cell(9, 4), QString("过冲行程"));
    // The state a cancelled console or a failed record read leaves: results refreshed
    // without a test.
    QVERIFY(w->OpenTestFile(path, true));
    m.gbHaveData = false;
    w->ClearAnalysis();
    w->RefreshResults();
    QVERIFY(dataCellsEmpty());
    QCOMPARE(w->SGData->Cell(1, 0), QString("A1"));
}

void TestMainWindow::failedSaveSaysWhy()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    LoadSettings(m, (m_home / "none.ini").string());
    FillSyntheticTest(m);
    m.gbHaveData = true;
    m.gbSaved = false;
    w->EnableFileActions();
    QVERIFY(fs::create_directories(m_home / "Test Record"));
    // Saving onto a folder's name fails in the rename, after the data were written.
    QVERIFY(fs::create_directories(m_home / "Test Record" / "taken.vud" / "inside"));
    ModalHelper modal;
    modal.then([&](QWidget* d) {
        auto* dlg = qobject_cast<QFileDialog*>(d);
        dlg->selectFile(QString::fromStdString((m_home / "Test Record" / "taken.vud").string()));
        static_cast<QDialog*>(dlg)->done(QDialog::Accepted);
    });
    modal.thenButton(QMessageBox::Ok);
    w->ActSave->trigger();
    QCOMPARE(modal.messages.value(0), QString("保存数据文件失败！\nIs a directory"));
    QVERIFY(!m.gbSaved);
    // Nothing is left beside it.
    QCOMPARE(std::distance(fs::directory_iterator(m_home / "Test Record"), fs::directory_iterator{}), 1);
}

void TestMainWindow::recentFilesMenu()
{
    const std::string a = writeTestFile("a.vud");
    const std::string b = writeTestFile("b.vud");
    QVERIFY(SaveRecentFiles(recentFilesPath(), {a, b}));
    MeasurementModel m;
    {
        auto w = makeWindow(m);
        w->show();
        QVERIFY(w->OldFiles1->menuAction()->isVisible());
        const QList<QAction*> items = w->OldFiles1->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QString::fromStdString(a));
        items[1]->trigger();  // opening from the menu leaves the order alone
        QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - b.vud"));
        QCOMPARE(w->RecentFiles(), (std::vector<std::string>{a, b}));
        QVERIFY(w->OpenTestFile(b, true));  // the open dialog's way moves it up
        QCOMPARE(w->RecentFiles(), (std::vector<std::string>{b, a}));
        QCOMPARE(items.size(), w->OldFiles1->actions().size());  // menu not rebuilt until next start
    }
    QCOMPARE(LoadRecentFiles(recentFilesPath()), (std::vector<std::string>{b, a}));
}

void TestMainWindow::guardRefusesDuringRefresh()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    m.gbRefreshing = true;
    m.gbAutoRefresh = true;
    ModalHelper modal;
    modal.thenButton(QMessageBox::Ok);
    modal.thenButton(QMessageBox::Ok);
    w->ActOpen->trigger();
    w->ActDataTable->trigger();
    QCOMPARE(modal.messages,
             QStringList({"正在刷新断点,请重试！", "正在刷新断点,请重试！"}));
    QCOMPARE(modal.dialogKinds, QStringList({"QMessageBox", "QMessageBox"}));
    QCOMPARE(w->NanBook->currentWidget(), w->pPara);  // nothing changed
    // Outside a refresh the command runs and the timer follows gbAutoRefresh afterwards.
    m.gbRefreshing = false;
    w->ActDataTable->trigger();
    QCOMPARE(w->NanBook->currentWidget(), w->pDataTable);
    QVERIFY(w->ActDataTable->isChecked() && !w->ActPara->isChecked());
    QVERIFY(w->tmrRefresh->isActive());
    m.gbAutoRefresh = false;
    w->ActPara->trigger();
    QVERIFY(!w->tmrRefresh->isActive());
}

void TestMainWindow::askToSaveNoDiscards()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    LoadSettings(m, (m_home / "none.ini").string());
    FillSyntheticTest(m);
    m.gbHaveData = true;  // as after an upload
    m.gbSaved = false;
    w->RefreshTitle();
    w->EnableFileActions();
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - 未保存数据"));
    QVERIFY(w->ActSave->isEnabled() && w->ActSaveAs->isEnabled());
    ModalHelper modal;
    modal.thenButton(QMessageBox::No);
    w->ActNew->trigger();
    QCOMPARE(modal.messages, QStringList({"要保存当前的测试数据吗？"}));
    // No second question, no save dialog: then the settings dialog of the new test.
    QCOMPARE(modal.dialogKinds, QStringList({"QMessageBox", "TFrmSetParam"}));
    QVERIFY(!m.gbHaveData && !m.gbSaved);
    QVERIFY(m.Raw.ViewCurrent.empty());
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - 新建试验"));
}

void TestMainWindow::saveInFreshFolderAndConfirmReplace()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    LoadSettings(m, (m_home / "none.ini").string());
    FillSyntheticTest(m);
    m.gbHaveData = true;
    m.gbSaved = false;
    w->EnableFileActions();
    QVERIFY(!fs::exists(m_home / "Test Record"));

    ModalHelper modal;
    QString shownDir, shownTitle;
    QStringList shownFilters;
    modal.then([&](QWidget* d) {
        auto* dlg = qobject_cast<QFileDialog*>(d);
        shownDir = dlg->directory().absolutePath();
        shownTitle = dlg->windowTitle();
        shownFilters = dlg->nameFilters();
        ModalHelper::typeFileName(dlg, "first");
    });
    w->ActSave->trigger();
    const fs::path saved = m_home / "Test Record" / "first.vud";
    QCOMPARE(shownDir, QString::fromStdString((m_home / "Test Record").string()));
    QCOMPARE(shownTitle, QString("保存当前测试数据"));
    QCOMPARE(shownFilters, QStringList({"测试数据文件(*.vud)"}));
    QVERIFY(fs::exists(saved));
    QVERIFY(m.gbSaved);
    QCOMPARE(w->windowTitle(), QString("zedididuze(3.9) - first.vud"));
    QVERIFY(!w->ActSave->isEnabled());
    const auto sizeBefore = fs::file_size(saved);

    // Save as over the same name: the dialog asks; No keeps the earlier test untouched.
    std::ofstream(saved, std::ios::binary | std::ios::trunc) << "earlier test";
    modal.then([&](QWidget* d) {
        auto* dlg = qobject_cast<QFileDialog*>(d);
        shownTitle = dlg->windowTitle();
        ModalHelper::typeFileName(dlg, QString::fromStdString(saved.string()));
    });
    modal.thenButton(QMessageBox::No);  // the replace question
    modal.thenReject();                 // back in the file dialog: cancel
    const int before = modal.messages.size();
    w->ActSaveAs->trigger();
    QCOMPARE(shownTitle, QString("另存为当前测试数据"));
    QCOMPARE(modal.messages.size(), before + 1);
    QVERIFY(modal.messages.last().contains("first.vud"));
    QCOMPARE(modal.pending(), 0);
    std::ifstream in(saved, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    QCOMPARE(QString::fromStdString(content), QString("earlier test"));
    QVERIFY(sizeBefore > 100);
}

void TestMainWindow::userEditStaysUntilNextAnalysis()
{
    const std::string path = writeTestFile("edit.vud");
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    QVERIFY(w->OpenTestFile(path, true));
    const QString computed = w->SGData->Cell(2, 1);
    const QString summary = w->SGData->Cell(6, 5);
    w->SGData->item(2, 1)->setText("99.9");
    w->SGData->item(6, 5)->setText("typed");
    // A chart-only rebuild (style change) keeps the typed cells and the table values.
    w->Actzhu->trigger();
    QVERIFY(m.gZhuXin && w->MMchart1->isChecked());
    QCOMPARE(w->SGData->Cell(2, 1), QString("99.9"));
    QCOMPARE(w->SGData->Cell(6, 5), QString("typed"));
    QCOMPARE(w->SGData->Cell(3, 1).isEmpty(), false);
    // The next analysis writes the computed values again.
    QVERIFY(w->OpenTestFile(path, true));
    QCOMPARE(w->SGData->Cell(2, 1), computed);
    QCOMPARE(w->SGData->Cell(6, 5), summary);
}

void TestMainWindow::chartRebuildReusesWorkerPass()
{
    const std::string path = writeTestFile("reuse.vud");
    MeasurementModel m;
    auto w = makeWindow(m);
    QVERIFY(w->OpenTestFile(path, true));
    const auto* filtered = m.Raw.FilteredCurrent.data();
    QVERIFY(filtered);
    w->Actzhu->trigger();  // chart only: the filter is not run again
    QCOMPARE(m.Raw.FilteredCurrent.data(), filtered);
    w->ResetWorkerBlock();  // as a resolution change does
    w->ActXianxin->trigger();
    QVERIFY(m.Raw.FilteredCurrent.data() != filtered);
    QVERIFY(!m.Raw.FilteredCurrent.empty());
}

// The pyramids the chart draws from are built on the worker, often before the pass is
// requested; they must be those of the views and FilteredCurrent in memory after each step.
void TestMainWindow::chartDrawsTheRecordingInMemory()
{
    SyntheticShape opening;
    opening.iOperateMode = 1;
    opening.littleEndian = false;
    const std::string closePath = writeTestFile("close.vud");
    const std::string openPath = writeTestFile("open.vud", opening);
    MeasurementModel m;
    auto w = makeWindow(m);
    const auto drawsModel = [&](const char* step) {
        const std::shared_ptr<const ChartCapture> shown = w->Waveform->capture();
        QVERIFY2(shown, step);
        const std::shared_ptr<const ChartCapture> fresh = makeChartCapture(m, TakeSnapshot(m));
        QVERIFY2(shown->sampleCount == fresh->sampleCount && shown->sampleCount > 0, step);
        QVERIFY2(shown->travel->values() == fresh->travel->values(), step);
        QVERIFY2(shown->filtered->values() == fresh->filtered->values(), step);
        bool sameContacts = shown->contacts->size() == fresh->contacts->size();
        for (std::size_t i = 0; sameContacts && i < fresh->contacts->size(); ++i)
            sameContacts = shown->contacts->word(i) == fresh->contacts->word(i);
        QVERIFY2(sameContacts, step);
    };
    QVERIFY(w->OpenTestFile(closePath, false));
    drawsModel("open");
    w->Actzhu->trigger();
    drawsModel("bar style, pass reused");
    w->FullAnalysis();
    drawsModel("full analysis, pass reused");
    // The worker block is zeroed after the results were computed: the pass runs again.
    w->RefreshResults();
    w->ResetWorkerBlock();
    const auto* filtered = m.Raw.FilteredCurrent.data();
    w->RunAnalysis();
    QVERIFY(m.Raw.FilteredCurrent.data() != filtered);
    drawsModel("pass after a reset");
    // A pass queued for results that were never drawn belongs to the old recording.
    w->ResetWorkerBlock();
    w->RefreshResults();
    QVERIFY(w->OpenTestFile(openPath, false));
    drawsModel("another file");
    QVERIFY(!w->Waveform->capture()->travel->values().empty());
    QCOMPARE(w->Waveform->capture()->travel->value(0), std::int32_t{1600});  // open first: starts closed
}

void TestMainWindow::threePhaseTable()
{
    SyntheticShape shape;
    shape.iTestMode = 4;
    const std::string path = writeTestFile("three.vud", shape);
    MeasurementModel m;
    auto w = makeWindow(m);
    w->show();
    QVERIFY(w->OpenTestFile(path, true));
    QVERIFY(w->sgData1->isVisibleTo(w->pDataTable));
    QVERIFY(!w->SGData->isVisibleTo(w->pDataTable));
    QCOMPARE(w->VisibleGrid(), w->sgData1);
    QCOMPARE(w->sgData1->columnCount(), 4);
    QCOMPARE(w->sgData1->Cell(0, 1), QString("A 相"));
    QVERIFY(!w->sgData1->Cell(1, 1).isEmpty());
}

void TestMainWindow::closeAsksForUnsavedDataAndSavesState()
{
    std::ofstream(m_home / "Vud.ini", std::ios::binary) << "[Common]\r\nred=10\r\n[Screen]\r\nsave=1\r\n";
    MeasurementModel m;
    TFrmMain* w = makeWindow(m).release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFrmMain> alive(w);
    w->show();
    QCOMPARE(m.red, 10);
    m.red = 33;
    FillSyntheticTest(m);
    m.gbHaveData = true;
    m.gbSaved = false;
    ModalHelper modal;
    // Yes, then cancelling the save dialog: the window stays with the data.
    modal.thenButton(QMessageBox::Yes);
    modal.thenReject();
    QVERIFY(!w->close());
    QVERIFY(alive && m.gbHaveData);
    modal.messages.clear();
    modal.thenButton(QMessageBox::No);
    QVERIFY(w->close());
    // The question comes first, before the closing handshake (which fails here).
    QCOMPARE(modal.messages.value(0), QString("要保存当前的测试数据吗？"));
    QTRY_VERIFY(alive.isNull());
    // Released: settings written (the Screen section kept and the geometry added).
    MeasurementModel back;
    LoadSettings(back, (m_home / "Vud.ini").string());
    QCOMPARE(back.red, 33);
    QCOMPARE(back.save, 1);
    QVERIFY(back.width >= 800);
}

void TestMainWindow::geometryRestore_data()
{
    QTest::addColumn<int>("save");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("kept") << 1 << QSize(1000, 700);
    QTest::newRow("not kept") << 0 << QSize();
}

void TestMainWindow::geometryRestore()
{
    QFETCH(int, save);
    QFETCH(QSize, expected);
    std::ofstream(m_home / "Vud.ini", std::ios::binary)
        << "[Screen]\r\nsave=" << save << "\r\nleft=40\r\ntop=30\r\nwidth=1000\r\nheight=700\r\n";
    MeasurementModel m;
    auto w = makeWindow(m);
    if (expected.isValid())  // never beyond the screen
        QCOMPARE(w->size(), expected.boundedTo(w->maximumSize()));
    else
        QVERIFY(w->size() != QSize(1000, 700));
    // A saved size below the limits never makes the window smaller than 800 x 600.
    std::ofstream(m_home / "Vud.ini", std::ios::binary) << "[Screen]\r\nsave=1\r\nwidth=300\r\nheight=200\r\n";
    MeasurementModel small;
    auto w2 = makeWindow(small);
    QVERIFY(w2->width() >= 800 && w2->height() >= 600);
}

void TestMainWindow::viewAndToggleCommands()
{
    MeasurementModel m;
    auto w = makeWindow(m);
    // Soft keyboard: the choice toggles and stays shown on its button.
    QVERIFY(!m.gbSoftKeyboard);
    w->ActKeyBoard->trigger();
    QVERIFY(m.gbSoftKeyboard && w->ActKeyBoard->isChecked());
    w->ActKeyBoard->trigger();
    QVERIFY(!m.gbSoftKeyboard && !w->ActKeyBoard->isChecked());
    // Grid lines of the chart follow the grid command, its button down while shown.
    QVERIFY(w->MyChart->gridVisible() && w->ActCoordinate->isChecked());
    w->ActCoordinate->trigger();
    QVERIFY(!w->MyChart->gridVisible() && !w->ActCoordinate->isChecked());
    // Chart style without data changes only the setting.
    w->Actzhu->trigger();
    QVERIFY(m.gZhuXin && w->MMchart1->isChecked() && !w->MMchart2->isChecked());
    w->ActXianxin->trigger();
    QVERIFY(!m.gZhuXin && w->MMchart2->isChecked());
    // A refused style command leaves both the setting and the checked item alone.
    m.gbRefreshing = true;
    ModalHelper modal;
    modal.thenButton(QMessageBox::Ok);
    w->Actzhu->trigger();
    QVERIFY(!m.gZhuXin && w->MMchart2->isChecked() && !w->MMchart1->isChecked());
    QCOMPARE(modal.messages, QStringList({"正在刷新断点,请重试！"}));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
