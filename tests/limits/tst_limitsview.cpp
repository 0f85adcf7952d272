// Limits in the window, offscreen: the colour and tooltip of each judged cell, the overall
// verdict beside the title panel, a typed-over value judged again, the choice remembered in
// Vud.ini and beside the test, and the choice dialog.
#include <filesystem>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QtTest>

#include "IniFile.h"
#include "LimitsView.h"
#include "ModalHelper.h"
#include "UMain.h"
#include "UResultGrid.h"

namespace fs = std::filesystem;

class TestLimitsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void colouredCellsAndOverallVerdict();
    void choiceDialogListsTheLimitsFolder();

private:
    std::unique_ptr<TFrmMain> window(MeasurementModel& m);
    QTemporaryDir m_dir;
    fs::path m_home;
};

void TestLimitsView::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_home = m_dir.path().toStdString();
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
    fs::create_directories(m_home / "Limits");
    fs::copy_file(SAMPLE_LIMITS, m_home / "Limits" / "Sample.ini");
    for (const char* f : {"close-12ch.vud", "open-12ch.vud"})
        fs::copy_file(fs::path(SAMPLES_DIR) / f, m_home / f);
}

std::unique_ptr<TFrmMain> TestLimitsView::window(MeasurementModel& m)
{
    std::unique_ptr<TFrmMain> w;
    ModalHelper closer;  // the start-up's "no instrument" boxes
    w = std::make_unique<TFrmMain>(m);
    w->resize(1000, 700);
    w->show();
    return w;
}

// The colour a grid paints at the centre of a cell.
static QColor paintedColour(TResultGrid* g, int row, int col)
{
    const QImage image = g->viewport()->grab().toImage();
    const QRect r = g->visualRect(g->model()->index(row, col));
    return image.pixelColor(r.left() + 3, r.top() + 3);
}

void TestLimitsView::colouredCellsAndOverallVerdict()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    const std::string test = (m_home / "close-12ch.vud").string();
    QVERIFY(w->OpenTestFile(test, false));
    w->Limits()->Choose({"Sample.ini", ""});
    w->ActDataTable->trigger();

    TResultGrid* g = w->findChild<TResultGrid*>("SGData");
    QVERIFY(g);
    QTRY_VERIFY(g->isVisible());
    const auto verdictAt = [&](int r, int c) { return g->item(r, c)->data(TResultGrid::kVerdictRole).toInt(); };
    QTRY_COMPARE(verdictAt(4, 1), int(TResultGrid::kVerdictFailHigh));  // A4 close time 57.86 > 57.85
    QCOMPARE(verdictAt(9, 2), int(TResultGrid::kVerdictFailHigh));  // C1 bounce 1.42 > 1.4
    QCOMPARE(verdictAt(11, 5), int(TResultGrid::kVerdictFailLow));   // velocity 1.09 < 1.1
    QCOMPARE(verdictAt(1, 1), int(TResultGrid::kVerdictPass));
    QCOMPARE(verdictAt(4, 5), int(TResultGrid::kVerdictPass));       // sync 0.66 at its maximum
    QCOMPARE(verdictAt(5, 5), int(TResultGrid::kVerdictNone));       // no limit
    QCOMPARE(verdictAt(1, 4), int(TResultGrid::kVerdictNone));       // label column
    QVERIFY(g->item(4, 1)->toolTip().contains(".. 57.85"));
    QVERIFY(g->item(4, 1)->toolTip().contains(QString::fromUtf8("高于上限 0.01")));
    QCOMPARE(paintedColour(g, 4, 1), TResultGrid::VerdictColour(TResultGrid::kVerdictFailHigh));
    QCOMPARE(paintedColour(g, 1, 1), TResultGrid::VerdictColour(TResultGrid::kVerdictPass));

    QLabel* verdict = w->findChild<QLabel*>("lblVerdict");
    QVERIFY(verdict && verdict->isVisible());
    QVERIFY(verdict->text().contains(QString::fromUtf8("不合格：3 项")));
    QVERIFY(verdict->toolTip().contains("Velocity 1.09: below 1.1 by 0.01"));

    // The screenshot of a failing test.
    const QString shot = qEnvironmentVariable("LIMITS_SCREENSHOT");
    if (!shot.isEmpty())
        w->grab().save(shot);

    // The choice went to Vud.ini and beside the test; the test file itself is untouched.
    IniFile ini;
    ini.load((m_home / "Vud.ini").string());
    QCOMPARE(ini.readString("Limits", "Set", ""), std::string("Sample.ini"));
    QVERIFY(fs::exists(m_home / "close-12ch.limits"));
    QCOMPARE(fs::file_size(test), fs::file_size(fs::path(SAMPLES_DIR) / "close-12ch.vud"));

    // A value typed over a cell is judged as typed.
    g->item(4, 1)->setText("57.80");
    g->item(9, 2)->setText("1.40");
    QTRY_VERIFY(verdict->text().contains(QString::fromUtf8("不合格：1 项")));
    QCOMPARE(verdictAt(4, 1), int(TResultGrid::kVerdictPass));
    QCOMPARE(verdictAt(9, 2), int(TResultGrid::kVerdictPass));

    // Another test follows its own side file: "none" beside it wins over Vud.ini.
    const std::string open = (m_home / "open-12ch.vud").string();
    IniFile side;
    side.writeString("Limits", "Set", "");
    side.save((m_home / "open-12ch.limits").string());
    QVERIFY(w->OpenTestFile(open, false));
    QTRY_VERIFY(verdict->isHidden());
    QCOMPARE(w->findChild<TResultGrid*>("SGData")->item(12, 5)->data(TResultGrid::kVerdictRole).toInt(), 0);
    // The first test brings its own choice back.
    QVERIFY(w->OpenTestFile(test, false));
    QTRY_VERIFY(verdict->isVisible());
    QTRY_VERIFY(verdict->text().contains(QString::fromUtf8("不合格：3 项")));

    // A test uploaded since is another test: a new choice never lands beside the old file.
    m.gbSaved = false;
    m.strTestName = "new";
    w->Limits()->Choose({});
    QVERIFY(fs::exists(m_home / "close-12ch.limits"));
    QVERIFY(verdict->isHidden());
}

void TestLimitsView::choiceDialogListsTheLimitsFolder()
{
    LimitChoice choice{"Sample.ini", "/x/ref.vud"};
    QStringList items;
    ModalHelper helper;
    helper.then([&](QWidget* dlg) {
        auto* sets = dlg->findChild<QComboBox*>("CbLimitSet");
        for (int i = 0; i < sets->count(); ++i)
            items << sets->itemText(i);
        sets->setCurrentIndex(0);
        static_cast<QDialog*>(dlg)->accept();
    });
    QVERIFY(ChooseLimits(nullptr, true, (m_home / "Limits/").string(), choice));
    QCOMPARE(items, (QStringList{QString::fromUtf8("无"), "Sample.ini"}));
    QCOMPARE(choice.set, std::string());
    QCOMPARE(choice.reference, std::string("/x/ref.vud"));
}

QTEST_MAIN(TestLimitsView)
#include "tst_limitsview.moc"
