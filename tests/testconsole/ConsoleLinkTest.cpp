// The test console against the simulated instrument on both transports: the low-voltage
// pulse sequence up to the breaker's pickup voltage, the supply switch and its ramp, the
// timing test, the operation prompt, the settings shortcuts and every failure message.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DeviceLink.h"
#include "InProcessSim.h"
#include "ModalDriver.h"
#include "ThhALed.h"
#include "UDlgTest.h"

namespace {

namespace fs = std::filesystem;

enum class Transport { Serial, Usb };

using Tweak = std::function<void(TDataTableType&)>;

// Owns one console session: the in-process simulator, a model set up from the tweak, a DeviceLink
// on the chosen transport and a shown TFrmTest. The simulator's lines are collected for simLines,
// and the link's log folder is read by commLog.
class Rig {
public:
    // tweak edits the default settings before rebuildChannelFlags, so the channel flags follow a
    // changed iDuanKouShu; chinese picks the message language the failure cases compare against.
    Rig(SimSetup setup, Transport t, const Tweak& tweak = {}, bool chinese = true) : sim(std::move(setup))
    {
        // The folder is named by process id and emptied first, so commLog never reads an earlier
        // rig's files.
        logDir = fs::temp_directory_path() / ("vud-console-" + std::to_string(::getpid()));
        fs::remove_all(logDir);
        model.gbChinese = chinese;
        model.strMsgCaption = chinese ? kCaptionZh : kCaptionEn;
        model.gbCommMode = t == Transport::Usb;
        model.TestSettings = defaultTestSettings();
        if (tweak) tweak(model.TestSettings);
        rebuildChannelFlags(model.TestSettings);
        sim.instrument().setLogger([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_simLog.push_back(line);
        });
        link = std::make_unique<DeviceLink>(model, logDir.string() + "/");
        EXPECT_TRUE(sim.ok()) << sim.error();
        if (t == Transport::Serial) {
            EXPECT_TRUE(link->OpenSerial(sim.serialPath(), 115200));
        } else {
            // The result of the 0xE0 block is ignored; it only absorbs that one failure before the
            // test's own commands.
            EXPECT_TRUE(link->LoadUsb()) << link->usb().LoadError();
            // A connection left from an earlier simulator fails once and reconnects.
            std::vector<std::uint8_t> block(4096, 0), reply(4096, 0);
            block[0] = 0xE0;
            link->UsbTransact(block.data(), 4096, reply.data(), nullptr, 0, 4096);
        }
        // Stands in for the settings window: it records the requested page, lets settingsHook play
        // the operator's edit on the model, and returns true.
        console = std::make_unique<TFrmTest>(model, *link, [this](int page) {
            pages.push_back(page);
            if (settingsHook) settingsHook(model.TestSettings);
            return true;
        });
        link->setProgressFactory(progressDialogsOf(console.get()));
        console->show();
    }
    // The console goes before the link it refers to, and both go before the log folder is removed;
    // sim is declared before them, so its servers stop after both.
    ~Rig()
    {
        console.reset();
        link.reset();
        fs::remove_all(logDir);
    }
    // The instrument's log lines that contain `text`.
    std::vector<std::string> simLines(const std::string& text)
    {
        std::lock_guard lock(m_logMutex);
        std::vector<std::string> out;
        for (const std::string& l : m_simLog)
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    std::string commLog()
    {
        std::ostringstream all;
        // Every file in the folder is concatenated in directory order; callers search the result
        // for sent commands such as 发送 E2.
        for (const auto& e : fs::directory_iterator(logDir)) all << std::ifstream(e.path()).rdbuf();
        return all.str();
    }

private:
    // The simulator's log outlives the simulator's threads, which may still log a late
    // command while the rig is taken down.
    std::mutex m_logMutex;
    // Declared before sim, so it is destroyed only after the simulator's threads have stopped.
    std::vector<std::string> m_simLog;

public:
    InProcessSim sim;
    MeasurementModel model;
    fs::path logDir;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<TFrmTest> console;
    std::vector<int> pages;
    Tweak settingsHook;
};

// Without work delays the simulator answers at once. pickup is the lowest pulse voltage that
// operates the breaker, and closed starts it in the closed position.
SimSetup fastSim(int pickup = 62, bool closed = false)
{
    SimSetup s;
    s.instrument.workDelays = false;
    s.instrument.pickupVolts = pickup;
    s.instrument.startClosed = closed;
    return s;
}

std::string text(const QWidget* w)
{
    if (auto* b = qobject_cast<const QPushButton*>(w)) return b->text().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().toStdString();
    return {};
}

// Minimum trip test on one break, pulsing from 30 V up to 220 V in 5 V steps. sourceKind 1 is the
// internal supply, which needs the supply switch before testing; 2 is external and does not.
Tweak minTrip(int operation, int sourceKind = 1)
{
    return [=](TDataTableType& s) {
        s.iTestMode = 1;
        s.iDuanKouShu = 1;
        s.iOperateMode = static_cast<std::uint8_t>(operation);
        s.iM1StartVoltage = 30;
        s.iM1StopVoltage = 220;
        s.iM1VoltageOffset = 5;
        s.iSourceMode = static_cast<std::uint8_t>(sourceKind);
    };
}

// Timing test of the given mode with iM3TestTime 3 (0.3 s) and 110 V, shown as 内电源110 V when the
// internal supply is chosen.
Tweak timing(int mode, int sourceKind)
{
    return [=](TDataTableType& s) {
        s.iTestMode = static_cast<std::uint8_t>(mode);
        s.iM3TestTime = 3;
        s.iSourceMode = static_cast<std::uint8_t>(sourceKind);
        s.iSetVoltage = 110;
    };
}

// --- The low-voltage action test ---

struct StepsCase {
    const char* name;
    int operation;
    bool startClosed;
};

class LowVoltageSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(LowVoltageSteps, PulseUpToThePickupVoltage)
{
    const StepsCase& c = GetParam();
    ModalDriver boxes;
    // Pickup at 40 V, with a 30 V start and 5 V steps, gives exactly three pulses: 30 V and 35 V
    // leave the breaker alone and 40 V operates it. The open case starts closed, so the open
    // operation can act.
    Rig rig(fastSim(40, c.startClosed), Transport::Serial, minTrip(c.operation));
    TFrmTest& t = *rig.console;
    ASSERT_TRUE(t.SendParams());
    t.ShowSettings();
    EXPECT_EQ(text(t.EdtSourceCtrl), "30 V");
    EXPECT_FALSE(t.BtnTest->isEnabled());  // internal supply still off

    // Switching on ramps the supply; the console follows the instrument's reports.
    t.BtnStart->click();
    EXPECT_FALSE(t.BtnStart->isEnabled());
    EXPECT_TRUE(t.GPVolatage->isVisible());
    EXPECT_EQ(t.GPVolatage->maximum(), 220);
    ASSERT_TRUE(waitFor([&] { return rig.model.gbPowerOn; }, 8000));
    EXPECT_FALSE(t.GPVolatage->isVisible());
    EXPECT_TRUE(t.BtnStart->isEnabled());
    EXPECT_EQ(text(t.BtnStart), "关闭");
    EXPECT_TRUE(t.Image2->isVisible());
    EXPECT_FALSE(t.Image1->isVisible());
    ASSERT_TRUE(t.BtnTest->isEnabled());

    // 30 V and 35 V leave the breaker where it was; 40 V operates it.
    const int next[] = {35, 40};
    // Each click sends one pulse. The tip shows once the step has ended, and the voltage has then
    // advanced by one step for the next click.
    for (int pulse = 0; pulse < 3; ++pulse) {
        t.BtnTest->click();
        EXPECT_EQ(text(t.BtnTest), "结束");
        ASSERT_TRUE(waitFor([&] { return t.lblTip->isVisible(); }, 5000)) << "pulse " << pulse;
        EXPECT_EQ(text(t.BtnTest), "测试");
        if (pulse < 2) {
            EXPECT_EQ(text(t.lblTip), "按测试继续，按取消退出！");
            EXPECT_EQ(t.CurrentVoltage(), next[pulse]);
        }
    }
    EXPECT_EQ(text(t.lblTip), "已完成低电压动作实验！");
    EXPECT_EQ(rig.model.Raw.iTestVoltage, 40);
    EXPECT_EQ(text(t.EdtSourceCtrl), "40 V");
    // After the pickup the console resets to the start voltage, keeps the operating voltage in
    // Raw.iTestVoltage and switches the supply off.
    EXPECT_EQ(t.CurrentVoltage(), 30);
    EXPECT_EQ(text(t.BtnStart), "开启");
    EXPECT_FALSE(rig.model.gbPowerOn);
    EXPECT_TRUE(t.Image1->isVisible());
    EXPECT_FALSE(t.BtnTest->isEnabled());
    EXPECT_EQ(t.hh[0]->Value(), true);
    // The lamp colour follows the operation: grey after an open, red after a close.
    EXPECT_EQ(t.hh[0]->TrueColor(), c.operation == 1 ? QColor(192, 192, 192) : QColor(Qt::red));
    EXPECT_EQ(t.hh[1]->Value(), false);  // A2 is not wired with three channels

    const auto pulses = rig.simLines("low-voltage pulse");
    ASSERT_EQ(pulses.size(), 3u);
    EXPECT_NE(pulses[0].find("30 V: no action"), std::string::npos) << pulses[0];
    EXPECT_NE(pulses[1].find("35 V: no action"), std::string::npos) << pulses[1];
    EXPECT_NE(pulses[2].find("40 V: breaker operated"), std::string::npos) << pulses[2];
    // ModalDriver records every message box, and none may appear on the success path; front() is
    // only streamed when the expectation fails, so an empty list is never read.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

INSTANTIATE_TEST_SUITE_P(Operations, LowVoltageSteps,
                         ::testing::Values(StepsCase{"Close", 0, false}, StepsCase{"Open", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LowVoltageEnd, EndButtonAndClosingEndTheRunningStep)
{
    ModalDriver boxes;
    // The instrument keeps the pulse going, so only the end command's reply comes back.
    SimSetup setup = fastSim();
    // The reply to 0xFA is withheld, so the step never ends by itself and only the end button or
    // closing the console stops it.
    setup.instrument.silentCodes.insert(0xFA);
    Rig rig(setup, Transport::Serial, minTrip(0, 2));
    TFrmTest& t = *rig.console;
    ASSERT_TRUE(t.SendParams());
    t.ShowSettings();
    ASSERT_TRUE(t.BtnTest->isEnabled());  // external supply: no switch needed

    t.BtnTest->click();
    ASSERT_EQ(text(t.BtnTest), "结束");
    // A wait whose condition never holds just runs the event loop for 700 ms while the step stays
    // open.
    waitFor([] { return false; }, 700);  // Timer1 keeps waiting for the reports
    EXPECT_EQ(text(t.BtnTest), "结束");
    t.BtnTest->click();  // 0xE2, awaited
    EXPECT_EQ(text(t.BtnTest), "测试");
    EXPECT_FALSE(t.Timer1->isActive());

    t.BtnTest->click();
    ASSERT_EQ(text(t.BtnTest), "结束");
    // The log is searched only past its earlier length, so the E2 sent by the first end click does
    // not count.
    const std::size_t sentBefore = rig.commLog().size();
    t.reject();  // closing mid-step sends 0xE2 without waiting
    EXPECT_FALSE(t.Timer1->isActive());
    EXPECT_NE(rig.commLog().find("发送 E2", sentBefore), std::string::npos);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

// --- Timing tests ---

class TimingTest : public ::testing::TestWithParam<Transport> {};

// On both transports the supply switch goes on, off and on again, with BtnTest enabled only while
// the supply is on. One test press then accepts the console, and the instrument holds a recording.
TEST_P(TimingTest, SupplySwitchThenOnePressRecords)
{
    ModalDriver boxes;
    Rig rig(fastSim(), GetParam(), timing(3, 1));
    TFrmTest& t = *rig.console;
    ASSERT_TRUE(t.SendParams());
    t.ShowSettings();
    EXPECT_EQ(text(t.EdtSourceCtrl), "内电源110 V");
    EXPECT_FALSE(t.BtnTest->isEnabled());

    t.BtnStart->click();
    EXPECT_EQ(text(t.BtnStart), "关闭");
    EXPECT_TRUE(rig.model.gbPowerOn);
    EXPECT_TRUE(t.BtnTest->isEnabled());
    t.BtnStart->click();
    EXPECT_EQ(text(t.BtnStart), "开启");
    EXPECT_FALSE(rig.model.gbPowerOn);
    EXPECT_FALSE(t.BtnTest->isEnabled());
    t.BtnStart->click();

    t.BtnTest->click();
    EXPECT_EQ(t.result(), QDialog::Accepted);
    EXPECT_TRUE(rig.sim.instrument().recording(0));
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, TimingTest, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return info.param == Transport::Usb ? "Usb" : "Serial"; });

TEST(OperationPrompt, ClosedBreakerIsOfferedAnOpenOperation)
{
    ModalDriver boxes;
    Rig rig(fastSim(62, true), Transport::Serial, timing(4, 2));
    TFrmTest& t = *rig.console;
    // With this state pair the prompt timer asks for an open operation. ModalDriver answers Yes by
    // default, and the console switches to open and sends the parameters again.
    t.ShowStates(0x0F, 0xFF);
    t.ShowSettings();
    EXPECT_TRUE(t.TimerFH->isActive());
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.empty(); }, 2000));
    EXPECT_EQ(boxes.texts[0], "是否做分闸操作！");
    EXPECT_EQ(rig.model.TestSettings.iOperateMode, 1);
    EXPECT_EQ(text(t.EdtCloseOpenCtrl), "分闸");
    EXPECT_EQ(rig.sim.instrument().parameters().iOperateMode, 1);  // sent again
    EXPECT_EQ(rig.sim.instrument().parameters().iTestMode, 4);
}

// --- Settings shortcuts ---

TEST(Shortcuts, ChangedOperationRestartsAtTheStartVoltage)
{
    ModalDriver boxes;
    Rig rig(fastSim(), Transport::Serial, minTrip(0, 2));
    TFrmTest& t = *rig.console;
    t.ShowSettings();

    // Each settingsHook plays the operator's edit for the next shortcut. Raising the start voltage
    // with the operation unchanged leaves the running voltage at 30 V.
    rig.settingsHook = [](TDataTableType& s) { s.iM1StartVoltage = 50; };
    QTest::mouseDClick(t.EdtM1AutoMode, Qt::LeftButton);
    EXPECT_EQ(t.CurrentVoltage(), 30);  // same operation: the voltage carries on
    EXPECT_EQ(text(t.EdtM1AutoMode), "50 V");

    // Changing the operation restarts the sequence at the new 50 V start voltage and resends the
    // parameters.
    rig.settingsHook = [](TDataTableType& s) { s.iOperateMode = 1; };
    t.SetButtons[4]->click();
    EXPECT_EQ(t.CurrentVoltage(), 50);
    EXPECT_EQ(text(t.EdtSourceCtrl), "50 V");
    EXPECT_EQ(rig.sim.instrument().parameters().iOperateMode, 1);

    rig.settingsHook = [](TDataTableType& s) { s.iTestMode = 3; };
    t.SetButtons[0]->click();
    // One page per shortcut: 5 for the voltage and operation shortcuts, 1 for the test mode. Mode
    // 3 shows the sensor group, which makes the console 594 pixels high and moves the settings
    // group down to 256.
    EXPECT_EQ(rig.pages, (std::vector<int>{5, 5, 1}));
    EXPECT_TRUE(t.GBSensor->isVisible());
    EXPECT_EQ(t.height(), 594);
    EXPECT_EQ(t.GBSetting->y(), 256);
    EXPECT_EQ(text(t.EdtTestMode), "时间--速度");
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

// --- Failures ---

struct FailureCase {
    const char* name;
    Transport transport;
    Tweak settings;
    // A command code the instrument refuses.
    std::uint8_t nak;  // 0: none
    bool usbRefuse;
    // A command code the instrument never answers.
    std::uint8_t silent;  // 0: none
    bool cancel;          // the operator cancels the progress dialog
    bool chinese;
    // Triggers the failing command; message is the text of the single box expected.
    std::function<void(TFrmTest&)> act;
    const char* message;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Each case must raise exactly one message box with the expected text, and the console must stay
// shown without being accepted.
TEST_P(Failures, ShowTheirMessageAndKeepTheConsole)
{
    const FailureCase& c = GetParam();
    SimSetup setup = fastSim();
    if (c.nak) setup.instrument.nakCodes.insert(c.nak);
    if (c.silent) setup.instrument.silentCodes.insert(c.silent);
    setup.faults.usbRefuse = c.usbRefuse;
    ModalDriver boxes;
    boxes.cancelProgress = c.cancel;
    Rig rig(setup, c.transport, c.settings, c.chinese);
    TFrmTest& t = *rig.console;
    t.ShowSettings();
    c.act(t);
    waitFor([&] { return !boxes.texts.empty(); }, 5000);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], c.message);
    EXPECT_NE(t.result(), QDialog::Accepted);
    EXPECT_TRUE(t.isVisible());
}

void clickTest(TFrmTest& t) { t.BtnTest->click(); }
void clickStart(TFrmTest& t) { t.BtnStart->click(); }
void clickRefresh(TFrmTest& t) { t.BtnRefresh->click(); }

// Each case fails one command in one of three ways: a refused command or connection, an unanswered
// command the operator cancels, or a USB rule that the console enforces itself. The MinTrip USB
// cases set no instrument fault, because the console refuses low-voltage testing over USB on its
// own.
INSTANTIATE_TEST_SUITE_P(
    Commands, Failures,
    ::testing::Values(
        FailureCase{"TestRefusedOverUsb", Transport::Usb, timing(2, 2), 0, true, 0, false, true, clickTest, "发送测试命令失败！"},
        FailureCase{"TestCancelledOverSerial", Transport::Serial, timing(2, 2), 0, false, 0xFA, true, false, clickTest,
                    "Failed to send test command!"},
        FailureCase{"SupplyOnSerial", Transport::Serial, timing(2, 1), 0xF9, false, 0, false, true, clickStart,
                    "正在开启电源失败！"},
        FailureCase{"SupplyOnUsb", Transport::Usb, timing(2, 1), 0, true, 0, false, true, clickStart, "正在开启电源失败！"},
        FailureCase{"SupplyRampNegative", Transport::Serial, minTrip(0), 0xF9, false, 0, false, true, clickStart,
                    "开启电源失败！"},
        FailureCase{"ChannelStates", Transport::Serial, timing(2, 2), 0xF7, false, 0, false, true, clickRefresh,
                    "读取当前断口状态失败！"},
        FailureCase{"ChannelStatesOverUsbEnglish", Transport::Usb, timing(3, 2), 0, true, 0, false, false, clickRefresh,
                    "Failed to get channels status!"},
        FailureCase{"SensorStateSerial", Transport::Serial, timing(3, 2), 0xF8, false, 0, false, true, clickRefresh,
                    "读取传感器状态失败！"},
        FailureCase{"ParamsAfterShortcut", Transport::Serial, timing(2, 2), 0xF5, false, 0, false, true,
                    [](TFrmTest& t) { t.SetButtons[1]->click(); }, "发送参数失败！"},
        FailureCase{"EndCommand", Transport::Serial, minTrip(0, 2), 0xE2, false, 0xFA, false, true,
                    [](TFrmTest& t) {
                        // The first click starts a step that stays open because 0xFA goes
                        // unanswered; the second sends 0xE2, which the instrument refuses.
                        t.BtnTest->click();
                        t.BtnTest->click();
                    },
                    "发送结束测试命令失败！"},
        FailureCase{"MinTripSupplyOverUsb", Transport::Usb, minTrip(0), 0, false, 0, false, true, clickStart,
                    "USB通讯方式暂且无低电压测试功能！"},
        FailureCase{"MinTripSupplyOverUsbEnglish", Transport::Usb, minTrip(0), 0, false, 0, false, false, clickStart,
                    "Can not do Min. trip in USB mode!"},
        FailureCase{"MinTripTestOverUsbEnglish", Transport::Usb, minTrip(0, 2), 0, false, 0, false, false, clickTest,
                    "Can not do Min.trip in USB mode!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
