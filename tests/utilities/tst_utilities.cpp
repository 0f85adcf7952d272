// The instrument utilities driven through the main window against the simulated
// instrument on both transports: stored records, communication settings, clock, voltage
// calibration, printing on the instrument and saving to its SD card.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QComboBox>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "BreakerModel.h"
#include "DeviceLink.h"
#include "InProcessSim.h"
#include "ModalHelper.h"
#include "SyntheticTest.h"
#include "UDlgComm.h"
#include "UDlgGetRecord.h"
#include "UDlgProcess.h"
#include "UDlgSystem.h"
#include "UDlgVoltageCheck.h"
#include "UMain.h"
#include "UStatusPanel.h"

namespace fs = std::filesystem;

namespace {

// The simulator, the settings it is reached with and the main window, for one test.
class Bench {
public:
    // The home folder is named after the process id and emptied first. The environment is set
    // before TFrmMain is created, so the window reads this folder. The ini chooses mode 1 for USB
    // and 0 for serial, on the simulator's serial path at 115200.
    Bench(bool usb, SimSetup setup = quick()) : sim(setup)
    {
        home = fs::temp_directory_path() / ("vud-utilities-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("VUD_HOME", (home.string() + "/").c_str(), 1);
        ::setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
        // The logger may be called from the simulator's threads, so each line is appended under
        // logMutex.
        sim.instrument().setLogger([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            simLog += line + "\n";
        });
        std::ofstream ini(home / "Vud.ini");
        ini << "[Common]\r\ngbChinese=1\r\ngbCommMode=" << (usb ? 1 : 0) << "\r\nComm=" << sim.serialPath()
            << "\r\nCommRate=115200\r\n";
        ini.close();
        window = std::make_unique<TFrmMain>(model);
        window->show();
    }
    ~Bench()
    {
        ModalHelper closer;  // a closing handshake on a dead port says so
        model.gbSaved = true;  // closing must not stop at the save question
        // The window is closed and destroyed before the home folder is removed.
        window->close();
        window.reset();
        fs::remove_all(home);
    }
    // Work delays are turned off, and the instrument starts with 3 stored records.
    static SimSetup quick()
    {
        SimSetup s;
        s.instrument.workDelays = false;
        s.instrument.storedRecords = 3;
        return s;
    }
    // Searches the whole simulator log for a substring, holding the lock.
    bool simSaw(const std::string& text)
    {
        std::lock_guard lock(logMutex);
        return simLog.find(text) != std::string::npos;
    }
    // Everything the program sent, from its communication log.
    std::string sentLog() const
    {
        std::string all;
        for (const auto& f : fs::directory_iterator(home / "Log")) {
            std::ifstream in(f.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    QString status() const { return window->StatusBar1->text(); }

    // The simulator's log outlives the simulator's threads.
    std::mutex logMutex;
    std::string simLog;
    InProcessSim sim;
    fs::path home;
    MeasurementModel model;
    std::unique_ptr<TFrmMain> window;
};

// Queues a handler for the next modal. If that modal is not of type Dialog, QVERIFY2 records the
// failure, names the class and leaves the lambda before f runs.
template <typename Dialog>
void answer(ModalHelper& h, std::function<void(Dialog*)> f)
{
    h.then([f](QWidget* w) {
        auto* d = qobject_cast<Dialog*>(w);
        QVERIFY2(d, qPrintable(QString("unexpected modal ") + w->metaObject()->className()));
        f(d);
    });
}

void okBox(ModalHelper& h) { h.thenButton(QMessageBox::Ok); }

// The instrument refuses `code`. Over USB a refusal block still arrives with result 0,
// which the commands take as done; there only silence fails.
void refuse(SimSetup& setup, bool usb, std::uint8_t code)
{
    (usb ? setup.instrument.silentCodes : setup.instrument.nakCodes).insert(code);
}

// Presses the cancel button of every progress dialog that shows, as a tired operator would.
class ProgressCanceller : public QObject {
public:
    // Every 300 ms, every visible progress dialog among the top-level windows gets its cancel
    // button clicked. The timer can fire while a modal wait serves events, and it stops when the
    // object is destroyed.
    ProgressCanceller()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TFrmProcess*>(w); p && p->isVisible()) p->BtnCancel->click();
        });
        m_timer.start(300);
    }

private:
    QTimer m_timer;
};

// Index 0 is USB and index 1 is serial, which matches the `usb ? 0 : 1` lookups below.
const char* kTransports[] = {"usb", "serial"};

// Adds one row per transport for the tests whose _data slot is only this.
void transportRows()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("usb") << true;
    QTest::newRow("serial") << false;
}

}  // namespace

class UtilitiesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InProcessSim::socketPath(); }

    void recordNumberRule_data();
    void recordNumberRule();
    void baudRule_data();
    void baudRule();
    void portChoices();

    void uploadStoredRecord_data() { transportRows(); }
    void uploadStoredRecord();
    void historyKeepsAnUnsavedTestUntilARecordArrives();
    void deleteRecords_data();
    void deleteRecords();
    void recordFieldRules();
    void recordCountFailure_data() { transportRows(); }
    void recordCountFailure();

    void switchTransport();
    void commRefusesBadBaud();
    void commReportsPortThatWillNotOpen();

    void clock_data();
    void clock();

    void printAndSave_data();
    void printAndSave();
    void printIsNotRefusedByRefresh();

    void calibrationAgainstInstrument();
    void calibrationReports_data();
    void calibrationReports();
    void calibrationRefusedOverUsb();

    void renderDialogs();
};

void UtilitiesTest::recordNumberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // -1: refused
    // Accepted numbers run from 0 to 100 inclusive, with surrounding spaces trimmed. Signs,
    // letters and empty text give no value, read here as -1.
    QTest::newRow("latest") << "0" << 0;
    QTest::newRow("trimmed") << "  7 " << 7;
    QTest::newRow("highest") << "100" << 100;
    QTest::newRow("above") << "101" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("letters") << "2a" << -1;
    QTest::newRow("empty") << "" << -1;
}

void UtilitiesTest::recordNumberRule()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto n = ParseRecordNumber(text);
    QCOMPARE(n.value_or(-1), expected);
}

void UtilitiesTest::baudRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("listed") << "57600" << 57600;
    // Any positive whole number is accepted, not only listed rates: 43000 passes once trimmed,
    // while zero is refused.
    QTest::newRow("spaces") << " 43000 " << 43000;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("letters") << "96OO" << -1;
    QTest::newRow("empty") << "" << -1;
}

void UtilitiesTest::baudRule()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ParseBaudRate(text).value_or(-1), expected);
}

void UtilitiesTest::portChoices()
{
    // The list starts with COM1 to COM16. Device paths follow, except those that name a COM port
    // already listed: /dev/ttyS0 is dropped while /dev/ttyS20 stays. The current port comes last.
    const QStringList ports = CommPortChoices("/dev/pts/7", {"/dev/ttyS0", "/dev/ttyS20", "/dev/ttyUSB0"});
    QCOMPARE(ports.first(), QString("COM1"));
    QCOMPARE(ports.at(15), QString("COM16"));
    QVERIFY(!ports.contains("/dev/ttyS0"));  // that is COM1
    QVERIFY(ports.contains("/dev/ttyS20"));
    QVERIFY(ports.contains("/dev/ttyUSB0"));
    QCOMPARE(ports.last(), QString("/dev/pts/7"));
    // A current port that is already a COM name adds nothing, leaving exactly the 16 COM entries.
    QCOMPARE(CommPortChoices("com3", {}).size(), 16);
}

void UtilitiesTest::uploadStoredRecord()
{
    QFETCH(bool, usb);
    Bench b(usb);
    ModalHelper h;
    int limit = 0;
    answer<TFrmGetRecordData>(h, [&](TFrmGetRecordData* d) {
        QCOMPARE(d->windowTitle(), QString("历史记录"));
        QCOMPARE(d->EdtRecord->text(), QString("1"));
        // Five clicks up stop at the stored count, so limit reads 3.
        for (int i = 0; i < 5; ++i) d->UpDownUp->click();
        limit = d->EdtRecord->text().toInt();
        d->EdtRecord->setText("2");
        d->BtnHistoryRead->click();
    });
    b.window->ActUpTestRecord->trigger();
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join("|")));
    QCOMPARE(limit, 3);
    QVERIFY(b.model.gbHaveData);
    QVERIFY(b.window->windowTitle().contains("未保存数据"));
    auto rec = b.sim.instrument().recording(2);
    QVERIFY(rec);
    // The capture holds 6 bytes ahead of the samples, so the expected samples are compared from
    // offset 6.
    const auto expected = sampleBytes(rec->current, usb);
    const ByteBuffer& got = b.model.Raw.CaptureCurrent;
    QVERIFY(got.size() >= expected.size() + 6);
    QVERIFY(std::equal(expected.begin(), expected.end(), got.begin() + 6));
    // Reading a record leaves the instrument's stored count at 3.
    QCOMPARE(b.sim.instrument().recordCount(), 3);
    // After the exchange the refresh timer runs again exactly when auto-refresh is on.
    QCOMPARE(b.window->tmrRefresh->isActive(), b.model.gbAutoRefresh);
}

void UtilitiesTest::historyKeepsAnUnsavedTestUntilARecordArrives()
{
    Bench b(true);
    FillSyntheticTest(b.model);
    b.model.gbHaveData = true;  // a test just run, not saved
    b.model.gbSaved = false;
    b.window->RefreshTitle();
    b.window->EnableFileActions();
    const ByteBuffer before = b.model.Raw.CaptureCurrent;

    // The save question comes first; No, then Cancel in the record dialog: the test stays.
    ModalHelper h;
    // Handlers are used in the order modals appear: first the save question, answered No, then the
    // record dialog.
    h.thenButton(QMessageBox::No);
    answer<TFrmGetRecordData>(h, [](TFrmGetRecordData* d) { d->BtnCancel->click(); });
    b.window->ActUpTestRecord->trigger();
    QCOMPARE(h.dialogKinds, (QStringList{"QMessageBox", "TFrmGetRecordData"}));
    QCOMPARE(h.messages, QStringList{"要保存当前的测试数据吗？"});
    QVERIFY(b.model.gbHaveData && !b.model.gbSaved);
    QCOMPARE(b.model.Raw.CaptureCurrent, before);
    QVERIFY(b.window->windowTitle().endsWith("未保存数据"));
    QVERIFY(b.window->ActSave->isEnabled());

    // A chosen record replaces it.
    h.thenButton(QMessageBox::No);
    answer<TFrmGetRecordData>(h, [](TFrmGetRecordData* d) {
        d->EdtRecord->setText("1");
        d->BtnHistoryRead->click();
    });
    b.window->ActUpTestRecord->trigger();
    // The save question is asked again on the second trigger, because the test is still unsaved.
    // That makes two messages in total.
    QCOMPARE(h.messages.size(), 2);
    auto rec = b.sim.instrument().recording(1);
    QVERIFY(rec);
    const auto expected = sampleBytes(rec->current, true);
    QVERIFY(b.model.Raw.CaptureCurrent.size() >= expected.size() + 6);
    QVERIFY(std::equal(expected.begin(), expected.end(), b.model.Raw.CaptureCurrent.begin() + 6));
}

void UtilitiesTest::deleteRecords_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("stays");  // the dialog stays open
    // One delete of record 2 leaves 2 of the 3 records; delete-all leaves 0. Both close the
    // dialog.
    for (bool usb : {true, false}) {
        const char* t = kTransports[usb ? 0 : 1];
        QTest::addRow("%s-one", t) << usb << "BtnDelete" << "2" << 2 << false;
        QTest::addRow("%s-all", t) << usb << "BtnDeleteAll" << "2" << 0 << false;
    }
    // Text of "0" or "x" deletes nothing and leaves the dialog open, so the handler has to cancel
    // it.
    QTest::newRow("zero-does-nothing") << true << "BtnDelete" << "0" << 3 << true;
    QTest::newRow("unparsable-does-nothing") << false << "BtnDelete" << "x" << 3 << true;
}

void UtilitiesTest::deleteRecords()
{
    QFETCH(bool, usb);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, left);
    QFETCH(bool, stays);
    Bench b(usb);
    ModalHelper h;
    bool open = false;
    answer<TFrmGetRecordData>(h, [&](TFrmGetRecordData* d) {
        d->EdtRecord->setText(text);
        d->findChild<QPushButton*>(button)->click();
        open = d->isVisible();
        if (open) d->BtnCancel->click();
    });
    b.window->ActUpTestRecord->trigger();
    QCOMPARE(open, stays);
    QVERIFY(!b.model.gbHaveData);
    // QTRY_COMPARE allows the instrument's count to change after the dialog has closed.
    QTRY_COMPARE(b.sim.instrument().recordCount(), left);
    // With no records left, a new trigger shows a message box instead of the dialog.
    if (left == 0) {
        okBox(h);
        b.window->ActUpTestRecord->trigger();
        QCOMPARE(h.messages, QStringList{"当前无历史数据！"});
    }
    QVERIFY(h.messages.size() <= 1);
}

void UtilitiesTest::recordFieldRules()
{
    SimSetup setup = Bench::quick();
    setup.instrument.storedRecords = 5;
    Bench b(true, setup);
    ModalHelper h;
    QStringList steps;
    answer<TFrmGetRecordData>(h, [&](TFrmGetRecordData* d) {
        // With 5 records, eight clicks up stop at 5 and the Down key gives 4. Stepping down from 0
        // gives 1.
        for (int i = 0; i < 8; ++i) d->UpDownUp->click();
        steps << d->EdtRecord->text();
        QTest::keyClick(d->EdtRecord, Qt::Key_Down);
        steps << d->EdtRecord->text();
        d->EdtRecord->setText("0");
        d->UpDownDown->click();
        steps << d->EdtRecord->text();
        d->EdtRecord->setText("101");
        d->BtnHistoryRead->click();
    });
    okBox(h);
    // The instrument takes the low byte of the number: 256 must not reach it as "all".
    answer<TFrmGetRecordData>(h, [](TFrmGetRecordData* d) {
        d->EdtRecord->setText("256");
        d->BtnDelete->click();
    });
    okBox(h);
    h.thenReject();
    // Both 101 for reading and 256 for deleting are refused with the range message, and the last
    // queued answer rejects the dialog.
    b.window->ActUpTestRecord->trigger();
    QCOMPARE(steps, (QStringList{"5", "4", "1"}));
    const QString range = "“下位机编号”范围在0~100之间！\r\r请重新输入！";
    QCOMPARE(h.messages, (QStringList{range, range}));
    // The count stays 5, so the refused 256 did not delete anything.
    QCOMPARE(b.sim.instrument().recordCount(), 5);
    QVERIFY(!b.model.gbHaveData);
}

void UtilitiesTest::recordCountFailure()
{
    QFETCH(bool, usb);
    SimSetup setup = Bench::quick();
    // Refusing 0xFD makes the count read fail. The program then shows only the failure message and
    // never opens the record dialog.
    refuse(setup, usb, 0xFD);
    Bench b(usb, setup);
    ModalHelper h;
    okBox(h);
    b.window->ActUpTestRecord->trigger();
    QCOMPARE(h.messages, QStringList{"读取历史数据总和失败！"});
    QVERIFY(!h.dialogKinds.contains("TFrmGetRecordData"));
}

void UtilitiesTest::switchTransport()
{
    Bench b(false);
    QCOMPARE(b.status(), QString("联机状态：RS232！"));
    QVERIFY(b.window->MMvoltageverify->isEnabled());
    // The same link object is kept across both switches and is checked after each one.
    DeviceLink* link = b.window->Link();
    ModalHelper h;
    bool serialFieldsEnabled = false;
    answer<TFrmComm>(h, [&](TFrmComm* d) {
        QVERIFY(d->rbCommMode2->isChecked());
        d->rbCommMode1->setChecked(true);
        // Choosing USB disables both the port box and the rate box.
        serialFieldsEnabled = d->ComboBox1->isEnabled() || d->cbrate->isEnabled();
        d->BtnTest->click();
    });
    b.window->ActComm->trigger();
    QVERIFY(!serialFieldsEnabled);
    QCOMPARE(b.status(), QString("联机状态：USB！"));
    QVERIFY(b.model.gbCommMode);
    QVERIFY(!link->SerialOpen());
    QVERIFY(!b.window->MMvoltageverify->isEnabled());
    // The switch frame is found in the program's own communication log.
    QVERIFY(b.sentLog().find("  发送 FF 01 33 AA 55\r\n") != std::string::npos);
    QTRY_VERIFY(b.simSaw("switched to USB"));

    // Back to RS232 on the simulator's port at another rate.
    answer<TFrmComm>(h, [&](TFrmComm* d) {
        QVERIFY(d->rbCommMode1->isChecked());
        d->rbCommMode2->setChecked(true);
        serialFieldsEnabled = d->ComboBox1->isEnabled() && d->cbrate->isEnabled();
        d->ComboBox1->setCurrentText(QString::fromStdString(b.sim.serialPath()));
        // The spaces around the rate are trimmed, and 57600 reaches both the model and the open
        // port.
        d->cbrate->setCurrentText(" 57600 ");
        d->BtnTest->click();
    });
    b.window->ActComm->trigger();
    QVERIFY(serialFieldsEnabled);
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join("|")));
    QCOMPARE(b.status(), QString("联机状态：RS232！"));
    QVERIFY(!b.model.gbCommMode);
    QCOMPARE(b.model.CommRate, 57600);
    QVERIFY(link->SerialOpen());
    QCOMPARE(link->SerialBaudRate(), 57600);
    QVERIFY(b.window->MMvoltageverify->isEnabled());
    QVERIFY(b.simSaw("usb FF"));
    QTRY_VERIFY(b.simSaw("switched to RS232"));

    // The link works on the new port.
    b.window->ActSaveData->trigger();
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join("|")));
}

void UtilitiesTest::commRefusesBadBaud()
{
    Bench b(true);
    ModalHelper h;
    bool stays = false;
    answer<TFrmComm>(h, [&](TFrmComm* d) {
        d->rbCommMode2->setChecked(true);
        // "57k" is not a rate. The error message comes first; the second queued answer then finds
        // the dialog still open and cancels it.
        d->cbrate->setCurrentText("57k");
        d->BtnTest->click();
    });
    okBox(h);
    answer<TFrmComm>(h, [&](TFrmComm* d) {
        stays = true;
        d->BtnCancel->click();
    });
    b.window->ActComm->trigger();
    QVERIFY(stays);
    QCOMPARE(h.messages, QStringList{"打开串口失败！\r\r请查看串口设置是否正确！"});
    QCOMPARE(b.status(), QString("联机状态：未连接！"));
    // Nothing is applied: the mode stays USB and the rate stays 115200.
    QVERIFY(b.model.gbCommMode);  // nothing applied
    QCOMPARE(b.model.CommRate, 115200);
    QVERIFY(!b.window->MMvoltageverify->isEnabled());
}

void UtilitiesTest::commReportsPortThatWillNotOpen()
{
    Bench b(true);
    ModalHelper h;
    answer<TFrmComm>(h, [&](TFrmComm* d) {
        d->rbCommMode2->setChecked(true);
        d->ComboBox1->setCurrentText("/dev/no-such-port");
        d->BtnTest->click();
    });
    okBox(h);
    b.window->ActComm->trigger();
    // Even with the failure message, the serial mode and the new port name are kept, and the
    // simulator is told to switch.
    QCOMPARE(h.messages, QStringList{"打开串口失败！\r\r请查看串口设置是否正确！"});
    QCOMPARE(b.status(), QString("联机状态：RS232！"));
    QCOMPARE(b.model.Comm, std::string("/dev/no-such-port"));
    QVERIFY(!b.model.gbCommMode);
    QVERIFY(b.simSaw("switched to RS232"));
}

void UtilitiesTest::clock_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<int>("nak");  // 0: none
    QTest::addColumn<QStringList>("messages");
    for (bool usb : {true, false}) {
        const char* t = kTransports[usb ? 0 : 1];
        QTest::addRow("%s", t) << usb << 0 << QStringList{};
        // Refusing 0xF1 makes reading the clock fail; refusing 0xF0 makes setting it fail. Each
        // refusal gives one message.
        QTest::addRow("%s-read-refused", t) << usb << 0xF1 << QStringList{"读取系统时间失败！"};
        QTest::addRow("%s-set-refused", t) << usb << 0xF0 << QStringList{"设置系统时间失败！"};
    }
}

void UtilitiesTest::clock()
{
    QFETCH(bool, usb);
    QFETCH(int, nak);
    QFETCH(QStringList, messages);
    SimSetup setup = Bench::quick();
    if (nak) refuse(setup, usb, static_cast<std::uint8_t>(nak));
    Bench b(usb, setup);
    ModalHelper h;
    QStringList opened, afterRead;
    answer<TFrmSystem>(h, [&](TFrmSystem* d) {
        QCOMPARE(d->windowTitle(), QString("系统时间设置"));
        opened << d->EdtYear->text() << d->EdtMonth->text();
        // ShowClock fills the fields with a known time before reading. A failed read leaves those
        // values in place, while a good read replaces the year with the current one.
        d->ShowClock({2001, 2, 3, 4, 5, 6});
        d->BtnTimeRead->click();
        afterRead << d->EdtYear->text() << d->EdtMonth->text() << d->EdtSecond->text();
        d->BtnTimeSet->click();
        d->BtnCancel->click();
    });
    for (int i = 0; i < messages.size(); ++i) okBox(h);
    b.window->ActLed->trigger();
    const QDate today = QDate::currentDate();
    // The dialog opens on today's date, with the month padded to two digits.
    QCOMPARE(opened, (QStringList{QString::number(today.year()), QString("%1").arg(today.month(), 2, 10, QChar('0'))}));
    QCOMPARE(h.messages, messages);
    if (nak == 0xF1)
        QCOMPARE(afterRead, (QStringList{"2001", "02", "06"}));
    else
        QCOMPARE(afterRead.first(), QString::number(today.year()));
    // The set command reaches the simulator in every row, including the one where reading was
    // refused.
    QVERIFY(b.simSaw(usb ? "usb F0" : "serial F0"));
    QCOMPARE(b.window->tmrRefresh->isActive(), b.model.gbAutoRefresh);
}

void UtilitiesTest::printAndSave_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("failure");
    for (bool usb : {true, false}) {
        const char* t = kTransports[usb ? 0 : 1];
        for (bool refused : {false, true}) {
            QTest::addRow("%s-print%s", t, refused ? "-refused" : "")
                << usb << "MXPrint" << refused << "正在执行打印命令，请稍候..." << "发送打印命令失败！";
            QTest::addRow("%s-sd%s", t, refused ? "-refused" : "")
                << usb << "ActSaveData" << refused << "正在发送存储SD卡命令，请稍候..." << "发送存储SD卡命令失败！";
        }
    }
}

void UtilitiesTest::printAndSave()
{
    QFETCH(bool, usb);
    QFETCH(QString, action);
    QFETCH(bool, refused);
    QFETCH(QString, tip);
    QFETCH(QString, failure);
    SimSetup setup = Bench::quick();
    // 0xA3 is sent for printing and 0xFB for saving to the SD card.
    const std::uint8_t code = action == "MXPrint" ? 0xA3 : 0xFB;
    // Over USB these wait for the instrument's work and then take any block: only a lost
    // connection fails them.
    if (refused && usb)
        setup.faults.closeOn = code;
    else if (refused)
        refuse(setup, usb, code);
    Bench b(usb, setup);
    ModalHelper h;
    if (refused) okBox(h);
    // The printer's echo is awaited for two minutes; the operator gives up sooner.
    std::optional<ProgressCanceller> canceller;
    // Only a refused print over serial waits for the printer's echo, so only that row needs the
    // canceller.
    if (refused && !usb && code == 0xA3) canceller.emplace();
    b.window->findChild<QAction*>(action)->trigger();
    QCOMPARE(h.messages, refused ? QStringList{failure} : QStringList{});
    if (!refused) QVERIFY(h.progressTips.contains(tip));
    // On success, the command code appears in the simulator's log.
    if (!refused) QVERIFY(b.simSaw(code == 0xA3 ? " A3 " : " FB "));
    QCOMPARE(b.window->tmrRefresh->isActive(), b.model.gbAutoRefresh);
}

void UtilitiesTest::printIsNotRefusedByRefresh()
{
    Bench b(true);
    ModalHelper h;
    // While a refresh is marked as running, printing still goes through but saving to the SD card
    // is refused with a message.
    b.model.gbRefreshing = true;  // as while a refresh waits for its reply
    b.window->MXPrint->trigger();
    QVERIFY(h.messages.isEmpty());
    QVERIFY(b.simSaw("usb A3"));
    okBox(h);
    b.window->ActSaveData->trigger();
    QCOMPARE(h.messages, QStringList{"正在刷新断点,请重试！"});
    QVERIFY(!b.simSaw("usb FB"));
    b.model.gbRefreshing = false;
}

void UtilitiesTest::calibrationAgainstInstrument()
{
    Bench b(false);
    ModalHelper h;
    QString during, after;
    bool pictureShown = false, buttonBack = false;
    answer<TFrmVoltageCheck>(h, [&](TFrmVoltageCheck* d) {
        QCOMPARE(d->windowTitle(), QString("电压校准"));
        QVERIFY(d->EdtSetVoltage->text().isEmpty());
        d->BtnOk->click();
        during = d->windowTitle();
        // Once started, the picture shows, the button is disabled and Timer1 runs. Up to 8 seconds
        // are allowed for the button to come back.
        pictureShown = d->Image1->isVisible() && !d->BtnOk->isEnabled() && d->Timer1->isActive();
        QTRY_VERIFY_WITH_TIMEOUT(d->BtnOk->isEnabled(), 8000);
        after = d->windowTitle();
        buttonBack = !d->Image1->isVisible() && !d->Timer1->isActive();
        d->reject();
    });
    b.window->ActVoltageCheck->trigger();
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join("|")));
    QCOMPARE(during, QString("电压校准--正在校准，请稍候..."));
    QVERIFY(pictureShown);
    QCOMPARE(after, QString("电压校准--电压校准完毕！"));
    QVERIFY(buttonBack);
}

void UtilitiesTest::calibrationReports_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("setVolts");
    QTest::addColumn<QString>("measuredVolts");
    QTest::addColumn<QString>("caption");
    const QString calibrating = "电压校准--正在校准，请稍候...";
    // Six-byte reports fill both voltage fields and keep the calibrating caption. Any three-byte
    // report ends polling with a finished or failed caption, and a four-byte one changes nothing.
    QTest::newRow("voltages") << QByteArray("\xF4\x01\x00\x6E\x00\x6D", 6) << "110" << "109" << calibrating;
    QTest::newRow("high-byte") << QByteArray("\xF4\x00\x01\x2C\x01\x2B", 6) << "300" << "299" << calibrating;
    QTest::newRow("finished") << QByteArray("\xF4\xAA\x55", 3) << "" << "" << "电压校准--电压校准完毕！";
    QTest::newRow("refused") << QByteArray("\xF4\xA5\x5A", 3) << "" << "" << "电压校准--电压校准失败！";
    QTest::newRow("other-3-bytes") << QByteArray("\x00\x00\x00", 3) << "" << "" << "电压校准--电压校准失败！";
    QTest::newRow("partial") << QByteArray("\xF4\x01\x00\x6E", 4) << "" << "" << calibrating;
}

void UtilitiesTest::calibrationReports()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, setVolts);
    QFETCH(QString, measuredVolts);
    QFETCH(QString, caption);
    // The instrument stays silent; the test places each report where the link collects it.
    SimSetup setup = Bench::quick();
    // Silencing 0xF4 keeps the simulator from answering, so only the bytes placed by the test are
    // read.
    setup.instrument.silentCodes.insert(0xF4);
    Bench b(false, setup);
    ModalHelper h;
    QStringList seen;
    bool polling = false;
    answer<TFrmVoltageCheck>(h, [&](TFrmVoltageCheck* d) {
        d->BtnOk->click();
        ByteBuffer& buffer = b.window->Link()->exchange().ReplyBuffer;
        buffer.assign(report.begin(), report.end());
        // The dialog's next poll reads it (its own handler runs before the spy's).
        QSignalSpy polled(d->Timer2, &QTimer::timeout);
        QVERIFY(polled.wait(5000));
        seen << d->EdtSetVoltage->text() << d->EdtSampleVoltage->text() << d->windowTitle();
        polling = d->Timer2->isActive();
        d->reject();
    });
    b.window->ActVoltageCheck->trigger();
    QCOMPARE(seen, (QStringList{setVolts, measuredVolts, caption}));
    // Timer2 keeps polling unless the report is exactly three bytes long.
    QCOMPARE(polling, report.size() != 3);
}

void UtilitiesTest::calibrationRefusedOverUsb()
{
    Bench b(true);
    // Over USB the menu entry is disabled. The dialog is therefore built directly on the window's
    // link.
    QVERIFY(!b.window->MMvoltageverify->isEnabled());
    // Reached anyway, the serial port is closed and the start fails.
    TFrmVoltageCheck d(*b.window->Link(), b.window.get());
    d.show();
    ModalHelper h;
    okBox(h);
    d.BtnOk->click();
    QCOMPARE(h.messages, QStringList{"校验电压失败！"});
    // After the failed start the caption, the button and Timer2 are all left as they were before
    // it.
    QCOMPARE(d.windowTitle(), QString("电压校准"));
    QVERIFY(d.BtnOk->isEnabled());
    QVERIFY(!d.Timer2->isActive());
}

// Pictures of the dialogs for a look by eye (set UTILITY_PICTURES to a folder).
void UtilitiesTest::renderDialogs()
{
    const QByteArray dir = qgetenv("UTILITY_PICTURES");
    // Without the folder variable the test is skipped instead of failing.
    if (dir.isEmpty()) QSKIP("UTILITY_PICTURES not set");
    Bench b(false);
    DeviceLink& link = *b.window->Link();
    bool usbInEffect = false;
    // The record dialog is given 5 records to show.
    TFrmGetRecordData records(link, 5);
    TFrmComm comm(link, usbInEffect, [](const LinkText&) {});
    TFrmSystem clockDialog(link);
    TFrmVoltageCheck voltage(link);
    // The picture and both voltages are set by hand, so the voltage dialog is pictured as if
    // calibrating.
    voltage.Image1->show();
    voltage.EdtSetVoltage->setText("110");
    voltage.EdtSampleVoltage->setText("109");
    const std::pair<QWidget*, const char*> dialogs[] = {
        {&records, "records"}, {&comm, "comm"}, {&clockDialog, "clock"}, {&voltage, "voltage"}};
    for (auto [w, name] : dialogs) {
        w->show();
        QVERIFY(w->grab().save(QString("%1/%2.png").arg(QString::fromLocal8Bit(dir), name)));
        w->hide();
    }
}

QTEST_MAIN(UtilitiesTest)
#include "tst_utilities.moc"
