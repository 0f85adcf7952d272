// The main window's rules that need no widget: title, file-action enabling, power-source
// text, the test-file filter.
#include <QtTest>

#include "MainRules.h"

// Drives the pure rule functions straight from a MeasurementModel, so no window or application
// object is created.
class TestMainRules : public QObject {
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void fileActions_data();
    void fileActions();
    void powerSource_data();
    void powerSource();
    void filterAndNames();
};

void TestMainRules::title_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("haveData");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nameAfter");
    // With no data yet, the test name is shown as given and left unchanged in the model.
    QTest::newRow("zh new") << true << false << false << "新建试验" << "zedididuze(3.9) - 新建试验" << "新建试验";
    QTest::newRow("en new, no space after the dash")
        << false << false << false << "New test" << "Rudedod Adavevu Vuvuvovo(3.9) -New test" << "New test";
    // Uploaded but unsaved data replace the name "a.vud" with an unsaved marker in the title and
    // in strTestName.
    QTest::newRow("zh upload unsaved") << true << true << false << "a.vud" << "zedididuze(3.9) - 未保存数据"
                                       << "未保存数据";
    QTest::newRow("en upload unsaved") << false << true << false << "a.vud"
                                       << "Rudedod Adavevu Vuvuvovo(3.9) -Unsaved" << "Unsaved";
    // Once saved, the file's own name is shown and kept.
    QTest::newRow("opened file") << true << true << true << "b.vud" << "zedididuze(3.9) - b.vud" << "b.vud";
}

void TestMainRules::title()
{
    QFETCH(bool, chinese);
    QFETCH(bool, haveData);
    QFETCH(bool, saved);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, nameAfter);
    // A fresh model per row, so flags from an earlier row cannot leak into this one.
    MeasurementModel m;
    m.gbChinese = chinese;
    m.gbHaveData = haveData;
    m.gbSaved = saved;
    m.strTestName = name.toStdString();
    QCOMPARE(QString::fromStdString(ComposeTitle(m)), title);
    // The marker replaces the name in the model too, as the save dialog and reports see it.
    QCOMPARE(QString::fromStdString(m.strTestName), nameAfter);
}

void TestMainRules::fileActions_data()
{
    QTest::addColumn<bool>("haveData");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("withData");
    // Save is enabled only when there is data that is not yet saved; the other data actions follow
    // gbHaveData alone, whatever gbSaved says.
    QTest::newRow("no data") << false << false << false << false;
    QTest::newRow("no data, saved flag") << false << true << false << false;
    QTest::newRow("uploaded") << true << false << true << true;
    QTest::newRow("opened") << true << true << false << true;
}

void TestMainRules::fileActions()
{
    QFETCH(bool, haveData);
    QFETCH(bool, saved);
    MeasurementModel m;
    m.gbHaveData = haveData;
    m.gbSaved = saved;
    // FileActionState is checked on its save and withData fields only.
    const FileActionState s = FileActions(m);
    QTEST(s.save, "save");
    QTEST(s.withData, "withData");
}

void TestMainRules::powerSource_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("testMode");
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("interPower");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("text");
    // Test mode 1 shows the start voltage, 30 here, whatever the source mode is.
    QTest::newRow("low-voltage test") << true << 1 << 1 << 0 << true << "30 V";
    // With internal source mode 1, InterPowerMode 0 or 2 appends iSetVoltage (110 V), while 1
    // shows the bare label.
    QTest::newRow("internal, set from PC") << true << 3 << 1 << 0 << true << "内电源110 V";
    QTest::newRow("internal, fixed supply") << true << 3 << 1 << 1 << true << "内电源";
    QTest::newRow("internal en") << false << 2 << 1 << 2 << true << "internal power110 V";
    // 0x12 gives the same text as source mode 2, so the 0x10 bit does not change the result.
    QTest::newRow("electrically held coil bit ignored") << true << 4 << 0x12 << 0 << true << "外电源";
    QTest::newRow("external en") << false << 3 << 2 << 0 << true << "external power";
    QTest::newRow("external trigger") << true << 2 << 3 << 0 << true << "外同步";
    QTest::newRow("external trigger en") << false << 2 << 3 << 0 << true << "external trigger";
    // An unrecognised source or test mode returns no value, so the caller keeps its current text;
    // the empty text column is never compared.
    QTest::newRow("unknown source keeps the text") << true << 3 << 5 << 0 << false << "";
    QTest::newRow("unknown mode keeps the text") << true << 0 << 1 << 0 << false << "";
}

void TestMainRules::powerSource()
{
    QFETCH(bool, chinese);
    QFETCH(int, testMode);
    QFETCH(int, sourceMode);
    QFETCH(int, interPower);
    QFETCH(bool, changes);
    QFETCH(QString, text);
    MeasurementModel m;
    m.gbChinese = chinese;
    m.TestSettings.iTestMode = static_cast<std::uint8_t>(testMode);
    m.TestSettings.iSourceMode = static_cast<std::uint8_t>(sourceMode);
    m.TestSettings.InterPowerMode = static_cast<std::uint8_t>(interPower);
    // Fixed voltages, so the expected strings trace back to them: 110 for the set voltage and 30
    // for the first start voltage.
    m.TestSettings.iSetVoltage = 110;
    m.TestSettings.iM1StartVoltage = 30;
    const auto got = PowerSourceText(m);
    // has_value() is checked first; the string is read only when a change is expected.
    QCOMPARE(got.has_value(), changes);
    if (changes)
        QCOMPARE(QString::fromStdString(*got), text);
}

void TestMainRules::filterAndNames()
{
    QCOMPARE(QString::fromStdString(TestFileFilter(true)), QString("测试数据文件(*.vud)"));
    QCOMPARE(QString::fromStdString(TestFileFilter(false)), QString("Test File(*.vud)"));
    // Both '/' and '\\' count as separators, spaces inside the name survive, and a path without a
    // separator comes back whole.
    QCOMPARE(FileNameOnly("/home/u/Test Record/a b.vud"), std::string("a b.vud"));
    QCOMPARE(FileNameOnly("C:\\data\\x.vud"), std::string("x.vud"));
    QCOMPARE(FileNameOnly("plain.vud"), std::string("plain.vud"));
    // Both language forms of the not-connected status match; a connected status naming its
    // transport does not.
    QVERIFY(IsNotOnlineText("联机状态：未连接！"));
    QVERIFY(IsNotOnlineText("Not online!"));
    QVERIFY(!IsNotOnlineText("联机状态：USB！"));
}

// QTEST_APPLESS_MAIN builds no QApplication, which these widget-free rules allow.
QTEST_APPLESS_MAIN(TestMainRules)
#include "tst_mainrules.moc"
