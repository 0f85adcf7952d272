// The main window's parts on their own: progress dialog and Delay, the analysis thread,
// the result grid's cell rules, the other-settings dialog, the about box.
#include <atomic>
#include <fstream>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "DesktopServices.h"
#include "TThreadSeries.h"
#include "UDataCenter.h"
#include "UDlgAbout.h"
#include "UDlgOtherSetting.h"
#include "UDlgSetEntry.h"
#include "UDlgProcess.h"
#include "UResultGrid.h"

class TestUiParts : public QObject {
    Q_OBJECT
private slots:
    void delayWaitsAndServesEvents();
    void progressDialog();
    void workerRunsPassOffThreadAndBuildOnInterface();
    void workerFailureSkipsChartBuild();
    void workerStopsWhileBuildPending();
    void workerCarriesTheOutcomeInTheQueuedCall();
    void workerRunsAheadOnItsThread();
    void gridLayoutAndEditing_data();
    void gridLayoutAndEditing();
    void gridColumnsShareWidth();
    void gridDrawsFixedRaisedAndSelectedHighlighted();
    void calculatorLookup();
    void otherSettingsWritesFlag();
    void channelCapacity_data();
    void channelCapacity();
    void aboutBox_data();
    void aboutBox();
};

// Delay must both block for at least the given time and keep the event loop turning. The 5 ms
// single-shot timer can only fire while Delay serves events, so `fired` being true shows it does
// not simply sleep.
void TestUiParts::delayWaitsAndServesEvents()
{
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    Delay(30);
    QVERIFY(clock.elapsed() >= 30);
    QVERIFY(fired);
}

// The owner is shown first so the progress dialog opens over a visible parent. The checks run in
// order: fixed size and texts, ranges, positions, cancel by Esc, hiding the cancel button, then
// self-deletion on close.
void TestUiParts::progressDialog()
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    // A QPointer is used because the dialog deletes itself when closed. The pointer turns null at
    // that point, which the last check waits for.
    QPointer<TFrmProcess> dlg = new TFrmProcess(&owner);
    QCOMPARE(dlg->size(), QSize(TFrmProcess::kWidth, TFrmProcess::kHeight));
    QCOMPARE(dlg->lblTip->text(), QString("系统正在检测数据，请稍候 ..."));
    QCOMPARE(dlg->BtnCancel->text(), QString("取消"));
    // Both ranges start at 1, and each bar's value is set to its minimum. This is why both values
    // read 1 before any position is given.
    dlg->SetCountRange(1, 10);
    dlg->SetProcessRange(1, 12000);
    QCOMPARE(dlg->PBCount->value(), 1);
    QCOMPARE(dlg->PBProcess->value(), 1);
    QCOMPARE(dlg->PBProcess->maximum(), 12000);
    // SetPosition sets both bars in one call: the first argument goes to the count bar and the
    // second to the process bar.
    dlg->SetPosition(3, 500);
    QCOMPARE(dlg->PBCount->value(), 3);
    QCOMPARE(dlg->PBProcess->value(), 500);
    dlg->show();
    QVERIFY(!dlg->Cancelled());
    QTest::keyClick(dlg, Qt::Key_Escape);  // Esc is the cancel button, the dialog stays
    QVERIFY(dlg->Cancelled());
    QVERIFY(dlg->isVisible());
    // Without the cancel button the dialog shrinks to kHeightWithoutCancel instead of its full
    // kHeight.
    dlg->HideCancel();
    QCOMPARE(dlg->height(), TFrmProcess::kHeightWithoutCancel);
    QVERIFY(!dlg->BtnCancel->isVisible());
    dlg->close();
    // QTRY_VERIFY keeps serving events until the pointer clears, so the deletion does not have to
    // happen inside close() itself.
    QTRY_VERIFY(dlg.isNull());  // frees itself
}

// The pass function runs on the worker's own thread, and the build function runs on the thread
// that owns the worker. Values written in the pass are atomics; the build's counters are plain
// ints because only this thread touches them.
void TestUiParts::workerRunsPassOffThreadAndBuildOnInterface()
{
    std::atomic<Qt::HANDLE> passThread{nullptr};
    Qt::HANDLE buildThread = nullptr;
    std::atomic<int> passes{0};
    int builds = 0;
    TThreadSeries worker(
        [&] {
            passThread = QThread::currentThreadId();
            ++passes;
            return true;
        },
        [&] {
            buildThread = QThread::currentThreadId();
            ++builds;
        });
    worker.Start();
    // Start is checked to have put the thread at the lowest priority.
    QCOMPARE(worker.priority(), QThread::LowestPriority);
    // Two rounds show that the worker goes back to waiting after a pass and serves a second
    // request. The counts must equal the round number each time.
    for (int round = 1; round <= 2; ++round) {
        worker.RequestPass();
        QElapsedTimer clock;
        clock.start();
        // SeriesRequest clears only once both the pass and the build have run, since builds is
        // checked right after. Delay keeps this thread's event loop turning so the queued build
        // can run; a wait without events would never see it. The wait gives up after 5000 ms.
        while (worker.SeriesRequest && clock.elapsed() < 5000)
            Delay(10);
        QVERIFY(!worker.SeriesRequest);
        QCOMPARE(passes.load(), round);
        QCOMPARE(builds, round);
    }
    QVERIFY(passThread.load() != QThread::currentThreadId());
    QCOMPARE(buildThread, QThread::currentThreadId());
    // Stop returns true once the thread has ended, and isFinished confirms it.
    QVERIFY(worker.Stop());
    QVERIFY(worker.isFinished());
}

// A pass that returns false still clears SeriesRequest, but the build is skipped, so builds stays
// 0.
void TestUiParts::workerFailureSkipsChartBuild()
{
    int builds = 0;
    TThreadSeries worker([] { return false; }, [&] { ++builds; });
    worker.Start();
    worker.RequestPass();
    QTRY_VERIFY_WITH_TIMEOUT(!worker.SeriesRequest, 5000);
    QCOMPARE(builds, 0);
    // An exception in the pass (out of memory) is a failure too, never a dead worker.
    TThreadSeries throwing([]() -> bool { throw std::bad_alloc(); }, [&] { ++builds; });
    throwing.Start();
    throwing.RequestPass();
    QTRY_VERIFY_WITH_TIMEOUT(!throwing.SeriesRequest, 5000);
    QCOMPARE(builds, 0);
}

void TestUiParts::workerStopsWhileBuildPending()
{
    // The interface thread never returns to the event loop here, so the chart build cannot
    // run; stopping must still end the worker instead of deadlocking.
    std::atomic<bool> passRan{false};
    // Here the build function does nothing, because the queued build is never expected to run in
    // this test.
    TThreadSeries worker(
        [&] {
            passRan = true;
            return true;
        },
        [] {});
    worker.Start();
    worker.RequestPass();
    QElapsedTimer clock;
    clock.start();
    // yieldCurrentThread serves no events, so the build the pass queues for this thread stays
    // pending. This is the case that Stop must still end.
    while (!passRan && clock.elapsed() < 5000)
        QThread::yieldCurrentThread();
    QVERIFY(passRan);
    // Stop with 2000 must return true even though the build queued for this thread never ran.
    QVERIFY(worker.Stop(2000));
}

void TestUiParts::workerCarriesTheOutcomeInTheQueuedCall()
{
    // Each pass hands its own value to the interface thread; nothing else is shared.
    std::atomic<int> passes{0};
    std::vector<std::pair<int, Qt::HANDLE>> applied;
    // This constructor takes a single pass function that returns the work to apply on the
    // interface thread. An empty function means there is nothing to apply. Traced: pass 1 gives 10
    // and is applied, pass 2 gives 20 and returns empty, pass 3 gives 30 and is applied, so
    // `applied` holds {10, 30}.
    TThreadSeries worker([&]() -> std::function<void()> {
        const int value = ++passes * 10;
        if (value == 20)
            return {};  // nothing to apply
        // `value` is captured by copy, so each queued call carries its own number. `applied` is
        // captured by reference but is touched only on the interface thread.
        return [&applied, value] { applied.emplace_back(value, QThread::currentThreadId()); };
    });
    worker.Start();
    for (int round = 1; round <= 3; ++round) {
        worker.RequestPass();
        QTRY_VERIFY_WITH_TIMEOUT(!worker.SeriesRequest, 5000);
    }
    QCOMPARE(applied.size(), std::size_t(2));
    QCOMPARE(applied[0].first, 10);
    QCOMPARE(applied[1].first, 30);
    for (const auto& a : applied)
        QCOMPARE(a.second, QThread::currentThreadId());
    QVERIFY(worker.Stop());
}

void TestUiParts::workerRunsAheadOnItsThread()
{
    std::atomic<Qt::HANDLE> aheadThread{nullptr};
    std::atomic<int> aheads{0};
    std::atomic<bool> throwNext{true};
    int builds = 0;
    TThreadSeries worker([] { return true; }, [&] { ++builds; });
    // SetRunAhead is given before Start. throwNext.exchange(false) returns true only on the first
    // call, so only the first run-ahead throws.
    worker.SetRunAhead([&] {
        aheadThread = QThread::currentThreadId();
        ++aheads;
        if (throwNext.exchange(false))
            throw std::bad_alloc();
    });
    worker.Start();
    // Once per request; the first one throws, and the worker still serves the next ones.
    worker.RequestRunAhead();
    QTRY_COMPARE_WITH_TIMEOUT(aheads.load(), 1, 5000);
    worker.RequestRunAhead();
    QTRY_COMPARE_WITH_TIMEOUT(aheads.load(), 2, 5000);
    // The run-ahead work runs on the worker's thread, not on this one.
    QVERIFY(aheadThread.load() != QThread::currentThreadId());
    worker.RequestPass();
    QTRY_VERIFY_WITH_TIMEOUT(!worker.SeriesRequest, 5000);
    // A run-ahead request never leads to a build: after two run-aheads and one pass, builds is 1.
    QCOMPARE(builds, 1);
    // A second pass is a point where any stray run-ahead would have happened.
    worker.RequestPass();
    QTRY_VERIFY_WITH_TIMEOUT(!worker.SeriesRequest, 5000);
    QCOMPARE(builds, 2);
    // aheads is still 2 after two passes, so a pass does not trigger the run-ahead work.
    QCOMPARE(aheads.load(), 2);
    QVERIFY(worker.Stop());
}

void TestUiParts::gridLayoutAndEditing_data()
{
    // labelColumn -1 means the layout has no label column, as in the o-c-o and three-phase rows.
    // row and column pick the cell whose fixed and editable state is checked.
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("labelColumn");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("editable");
    QTest::newRow("close: value cell") << 6 << 4 << 3 << 1 << false << true;
    QTest::newRow("close: label column") << 6 << 4 << 3 << 4 << true << false;
    QTest::newRow("close: summary value") << 6 << 4 << 9 << 5 << false << true;
    QTest::newRow("close: channel names") << 6 << 4 << 5 << 0 << true << false;
    QTest::newRow("close: header") << 6 << 4 << 0 << 2 << true << false;
    QTest::newRow("o-c-o: column 4 is a value") << 8 << -1 << 2 << 4 << false << true;
    QTest::newRow("o-c-o: last column") << 8 << -1 << 12 << 7 << false << true;
    QTest::newRow("three-phase") << 4 << -1 << 10 << 3 << false << true;
}

void TestUiParts::gridLayoutAndEditing()
{
    QFETCH(int, columns);
    QFETCH(int, labelColumn);
    QFETCH(int, row);
    QFETCH(int, column);
    TResultGrid grid("SGData");
    // The labels have 13 rows, each as wide as the grid. Only row 0, column 0 and, for wide
    // layouts, row 9, column 4 are given text.
    std::vector<std::vector<std::string>> labels(13, std::vector<std::string>(columns));
    labels[0][0] = "合闸";
    // The guard keeps the index inside the row. The three-phase row has only 4 columns, so
    // labels[9][4] would be out of range there.
    if (columns > 4)
        labels[9][4] = "过冲行程";
    grid.Layout(columns, labelColumn, labels);
    QCOMPARE(grid.rowCount(), TResultGrid::kRows);
    QCOMPARE(grid.columnCount(), columns);
    QTEST(grid.IsFixedCell(row, column), "fixed");
    QTEST(grid.IsEditableCell(row, column), "editable");
    // The item's own editable flag must agree with IsEditableCell, not only the method's answer.
    QTEST(bool(grid.item(row, column)->flags() & Qt::ItemIsEditable), "editable");
    QCOMPARE(grid.Cell(0, 0), QString("合闸"));
    if (labelColumn == 4)
        QCOMPARE(grid.Cell(9, 4), QString("过冲行程"));

    // Data cells take values; a fresh layout clears them but keeps the labels.
    std::vector<std::vector<std::string>> cells(13, std::vector<std::string>(columns, "7.5"));
    grid.SetDataCells(cells);
    // For a fixed cell the comparison is with itself, so only data cells are really checked to
    // read 7.5.
    QCOMPARE(grid.Cell(row, column), grid.IsFixedCell(row, column) ? grid.Cell(row, column) : QString("7.5"));
    // Laying out again empties the data cells. Row 0, column 0 still reading its label is covered
    // by the earlier check.
    grid.Layout(columns, labelColumn, labels);
    if (!grid.IsFixedCell(row, column))
        QCOMPARE(grid.Cell(row, column), QString());
}

void TestUiParts::gridColumnsShareWidth()
{
    TResultGrid grid("SGData");
    grid.Layout(8, -1, {});
    // ShareColumns(810) over 8 columns must give each column exactly 100 pixels. So the width
    // handed out is less than 810 / 8 = 101.25 per column.
    grid.ShareColumns(810);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(grid.columnWidth(c), 100);
}

void TestUiParts::gridDrawsFixedRaisedAndSelectedHighlighted()
{
    TResultGrid grid("SGData");
    // Six columns with label column 4 is the close-test layout. Row 5 then has a fixed name cell,
    // a plain data cell and a fixed label cell.
    grid.resize(610, 400);
    grid.Layout(6, 4, {});
    grid.show();
    grid.setFocus();
    // The grid has focus, so the current cell is painted with the Active highlight colour that the
    // check expects.
    grid.setCurrentCell(2, 2);
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage img = grid.viewport()->grab().toImage();
    // Each sample is taken 4 pixels in from the cell's left edge, at its vertical centre.
    const auto centre = [&](int row, int column) {
        const QRect r = grid.visualRect(grid.model()->index(row, column));
        return img.pixelColor(r.left() + 4, r.center().y());
    };
    const QColor silver(192, 192, 192);
    QCOMPARE(centre(0, 3), silver);  // header
    QCOMPARE(centre(5, 0), silver);  // channel name
    QCOMPARE(centre(5, 4), silver);  // the label column of close and open tests
    QCOMPARE(centre(5, 3), grid.palette().color(QPalette::Base));
    QCOMPARE(centre(2, 2), grid.palette().color(QPalette::Active, QPalette::Highlight));
    // Raised: white along the top edge of a fixed cell.
    const QRect head = grid.visualRect(grid.model()->index(0, 2));
    // The top edge of a fixed header cell is drawn white, which gives the raised look.
    QCOMPARE(img.pixelColor(head.center().x(), head.top()), QColor(Qt::white));
}

void TestUiParts::calculatorLookup()
{
    QTemporaryDir dir;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is replaced by the empty temporary folder, so the first lookup finds nothing and
    // returns an empty string.
    qputenv("PATH", dir.path().toUtf8());
    QCOMPARE(FindCalculator(), QString());
    QFile fake(dir.path() + "/xcalc");
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\n");
    fake.close();
    // The file gets owner read and execute permission before the second lookup. That lookup must
    // return the full path inside the folder.
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(FindCalculator(), dir.path() + "/xcalc");
    qputenv("PATH", oldPath);
}

void TestUiParts::otherSettingsWritesFlag()
{
    QTemporaryDir dir;
    const std::string ini = (dir.path() + "/Vud.ini").toStdString();
    // The settings file uses CRLF line ends with save=1 under [Screen], so the checkbox must start
    // checked.
    std::ofstream(ini) << "[Screen]\r\nsave=1\r\nleft=5\r\n";
    // The second argument chooses Chinese texts; the false case below gives the English title and
    // button.
    QPointer<TfrmOtherSetting> dlg = new TfrmOtherSetting(ini, true);
    QCOMPARE(dlg->windowTitle(), QString("其它设置"));
    QCOMPARE(dlg->cbSaveStatus->text(), QString("保存退出前主窗口的状态"));
    dlg->show();
    QVERIFY(dlg->cbSaveStatus->isChecked());
    QVERIFY(!dlg->isModal());
    dlg->cbSaveStatus->setChecked(false);
    // The Close button writes the flag at once: ReadSaveFlag reads 0 before the dialog is gone.
    // The dialog then deletes itself, which QTRY_VERIFY waits for.
    dlg->BtnClose->click();
    QCOMPARE(ReadSaveFlag(ini), 0);
    QTRY_VERIFY(dlg.isNull());

    TfrmOtherSetting english(ini, false);
    QCOMPARE(english.windowTitle(), QString("Other Settings"));
    QCOMPARE(english.BtnClose->text(), QString("Close"));
    english.show();
    QVERIFY(!english.cbSaveStatus->isChecked());
    english.cbSaveStatus->setChecked(true);
    english.close();  // closing by the window frame writes too
    QCOMPARE(ReadSaveFlag(ini), 1);
}

void TestUiParts::channelCapacity_data()
{
    // initial is the one-based preselected choice, with 0 meaning none. The group's checked id is
    // therefore initial - 1, and -1 when nothing is preselected.
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("click");  // item index, -1 none
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("result");
    // The result is the clicked button's index plus one when OK is pressed: index 1 gives 2 and
    // index 2 gives 3. Cancel keeps the initial value, as the third row shows.
    QTest::newRow("12 preselected, OK") << 3 << -1 << true << 3;
    QTest::newRow("choose 6, OK") << 3 << 1 << true << 2;
    QTest::newRow("choose 3, cancel keeps") << 2 << 0 << false << 2;
    QTest::newRow("nothing preselected, choose 12") << 0 << 2 << true << 3;
}

void TestUiParts::channelCapacity()
{
    QFETCH(int, initial);
    QFETCH(int, click);
    QFETCH(bool, ok);
    TFrmSetEntry dlg(static_cast<std::uint8_t>(initial), true);
    QCOMPARE(dlg.windowTitle(), QString("断口数设置"));
    QCOMPARE(dlg.RGEntry->title(), QString("断口数(个)"));
    QCOMPARE(dlg.entryItems->checkedId(), initial - 1);
    if (click >= 0)
        dlg.entryItems->button(click)->click();
    (ok ? dlg.BtnOK : dlg.BtnCancel)->click();
    QTEST(int(dlg.Capacity()), "result");
    // A temporary built with false must show the English title.
    QCOMPARE(TFrmSetEntry(1, false).windowTitle(), QString("Channels set"));
}

void TestUiParts::aboutBox_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("width");
    // The English box is 50 pixels wider than kBaseWidth.
    QTest::newRow("zh") << true << "关于" << "zedididuze(V3.9)" << "版本3.9" << TFrmAbout::kBaseWidth;
    QTest::newRow("en") << false << "About" << "Zeze zivovuv Irir Oraduvez Eziriv(V3.9)" << "Version 3.9"
                        << TFrmAbout::kBaseWidth + 50;
}

void TestUiParts::aboutBox()
{
    QFETCH(bool, chinese);
    TFrmAbout about(chinese);
    QTEST(about.windowTitle(), "caption");
    QTEST(about.lblTitle->text(), "title");
    QTEST(about.lblVersion->text(), "version");
    QCOMPARE(about.lblDate->text(), QString("2018-12-03"));
    QTEST(about.width(), "width");
    // Only in English is the title font checked, at 8 points.
    if (!chinese)
        QCOMPARE(about.lblTitle->font().pointSize(), 8);
}

QTEST_MAIN(TestUiParts)
#include "tst_uiparts.moc"
