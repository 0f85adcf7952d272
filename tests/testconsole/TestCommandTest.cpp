// The main window's test command against the simulated instrument: a close test run from
// the console is uploaded and analysed on either transport, a low-voltage test stops at the
// breaker's pickup voltage, a cancelled console switches the supply off, and the failures
// of the preparing commands end the command with their messages.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "InProcessSim.h"
#include "ModalDriver.h"
#include "UDlgTest.h"
#include "UMain.h"
#include "UResultGrid.h"

namespace {

namespace fs = std::filesystem;

enum class Transport { Serial, Usb };

class TestCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("vud-testcommand-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("VUD_HOME", (home.string() + "/").c_str(), 1);
        ::setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }

    // Settings of the program: the transport and the test.
    void settings(Transport t, const std::string& port, const std::string& test)
    {
        std::ofstream ini(home / "Vud.ini");
        ini << "[Common]\r\ngbChinese=1\r\ngbCommMode=" << (t == Transport::Usb ? 1 : 0) << "\r\nComm=" << port
            << "\r\nCommRate=115200\r\n" << test;
    }
    std::unique_ptr<TFrmMain> window(MeasurementModel& m)
    {
        auto w = std::make_unique<TFrmMain>(m);
        w->show();
        return w;
    }
    std::string commLog()
    {
        std::ostringstream all;
        if (fs::exists(home / "Log"))
            for (const auto& e : fs::directory_iterator(home / "Log")) all << std::ifstream(e.path()).rdbuf();
        return all.str();
    }
    static void close(std::unique_ptr<TFrmMain>& w, MeasurementModel& m)
    {
        m.gbSaved = true;  // closing must not stop at the save question
        w->close();
        w.reset();
    }
    fs::path home;
};

const char* kCloseTest = "iTestMode=3\r\niOperateMode=0\r\niSourceMode=2\r\niM3TestTime=3\r\niDuanKouShu=3\r\n"
                         "iTimeDisplay1=1\r\niTimeDisplay2=1\r\niTimeDisplay3=1\r\niTimeDisplay4=1\r\n"
                         "iTimeDisplay5=1\r\niTimeDisplay6=1\r\niTimeDisplay7=1\r\niTimeDisplay8=1\r\n"
                         "iTimeDisplay9=1\r\niTimeDisplay10=1\r\niTimeDisplay11=1\r\niTimeDisplay12=1\r\n";

SimSetup fastSim()
{
    SimSetup s;
    s.instrument.workDelays = false;
    return s;
}

// Presses "测试" once when the console shows, after its operation prompt.
void pressTestOnce(ModalDriver& d)
{
    d.onDialog = [done = false](QWidget* w) mutable {
        auto* console = qobject_cast<TFrmTest*>(w);
        if (!console || done || !console->BtnTest->isEnabled() || console->TimerFH->isActive()) return;
        done = true;
        console->BtnTest->click();
    };
}

class CloseTest : public TestCommand, public ::testing::WithParamInterface<Transport> {};

TEST_P(CloseTest, IsUploadedAndAnalysed)
{
    InProcessSim sim(fastSim());
    settings(GetParam(), sim.serialPath(), kCloseTest);
    MeasurementModel m;
    ModalDriver driver;
    pressTestOnce(driver);
    auto w = window(m);
    ASSERT_TRUE(m.gbAutoRefresh);

    w->ActTest->trigger();
    ASSERT_TRUE(driver.texts.empty()) << driver.texts.front();
    ASSERT_TRUE(m.gbHaveData);
    EXPECT_FALSE(m.gbSaved);
    EXPECT_TRUE(w->ActSave->isEnabled());
    EXPECT_NE(w->windowTitle().toStdString().find("未保存数据"), std::string::npos);
    EXPECT_TRUE(w->tmrRefresh->isActive());
    EXPECT_EQ(m.TestSettings.iTestMode, 3);
    EXPECT_EQ(m.Raw.gbLittleEndianSamples, GetParam() == Transport::Usb);

    // The window's close times are the instants the breaker's contacts touched.
    auto rec = sim.instrument().recording(0);
    ASSERT_TRUE(rec);
    ASSERT_FALSE(rec->truth.operations.empty());
    const double sampleMs = 1000.0 / rec->truth.sampleRateHz;
    ASSERT_EQ(rec->truth.operations[0].channels.size(), 12u);
    for (const ChannelTruth& ch : rec->truth.operations[0].channels) {
        const QString cell = w->SGData->Cell(ch.channel, 1);
        bool ok = false;
        const double ms = cell.toDouble(&ok);
        ASSERT_TRUE(ok) << "channel " << ch.channel << ": " << cell.toStdString();
        EXPECT_NEAR(ms, ch.timeMs, sampleMs / 2 + 1e-6) << "channel " << ch.channel;
    }

    // A second test asks about the unsaved one; an operator who wants it saved and then
    // cancels the file dialog keeps it, and the instrument is not touched.
    driver.onDialog = [](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w)) files->reject();
    };
    driver.answer = QMessageBox::Yes;
    const std::size_t testsBefore = sim.instrument().recordCount();
    w->ActTest->trigger();
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], "要保存当前的测试数据吗？");
    EXPECT_TRUE(m.gbHaveData);
    EXPECT_EQ(sim.instrument().recordCount(), static_cast<int>(testsBefore));

    // Answering no discards it and records the next test; the breaker is closed now, so
    // the console offers an open operation first (declined).
    driver.answer = QMessageBox::No;
    pressTestOnce(driver);
    w->ActTest->trigger();
    ASSERT_EQ(driver.texts.size(), 3u);
    EXPECT_EQ(driver.texts[1], "要保存当前的测试数据吗？");
    EXPECT_EQ(driver.texts[2], "是否做分闸操作！");
    EXPECT_TRUE(m.gbHaveData);
    EXPECT_EQ(sim.instrument().recordCount(), static_cast<int>(testsBefore) + 1);
    close(w, m);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, CloseTest, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return info.param == Transport::Usb ? "Usb" : "Serial"; });

TEST_F(TestCommand, LowVoltageTestStopsAtThePickupVoltage)
{
    SimSetup setup = fastSim();
    setup.instrument.pickupVolts = 45;
    InProcessSim sim(setup);
    settings(Transport::Serial, sim.serialPath(),
             "iTestMode=1\r\niOperateMode=0\r\niSourceMode=1\r\niDuanKouShu=1\r\niM1StartVoltage=30\r\n"
             "iM1StopVoltage=110\r\niM1VoltageOffset=5\r\niTimeDisplay1=1\r\niTimeDisplay5=1\r\niTimeDisplay9=1\r\n");
    MeasurementModel m;
    ModalDriver driver;
    int pulses = 0;
    driver.onDialog = [&](QWidget* w) {
        auto* t = qobject_cast<TFrmTest*>(w);
        if (!t) return;
        if (t->lblTip->isVisible() && t->lblTip->text() == "已完成低电压动作实验！") {
            t->BtnCancel->click();
        } else if (t->BtnStart->text() == "开启" && t->BtnStart->isEnabled() && pulses == 0) {
            t->BtnStart->click();
        } else if (t->BtnTest->isEnabled() && t->BtnTest->text() == "测试") {
            ++pulses;
            t->BtnTest->click();
        }
    };
    auto w = window(m);
    w->ActTest->trigger();
    EXPECT_TRUE(driver.texts.empty()) << driver.texts.front();
    EXPECT_EQ(pulses, 4);  // 30, 35, 40, 45 V
    EXPECT_EQ(m.Raw.iTestVoltage, 45);
    EXPECT_FALSE(m.gbPowerOn);
    EXPECT_FALSE(m.gbHaveData);
    EXPECT_TRUE(sim.instrument().breakerClosed());
    // The command switched the supply off at the start voltage after the console closed.
    EXPECT_NE(commLog().find("发送 F9 03 00 00 1E AA 55"), std::string::npos);
    EXPECT_EQ(w->EdtSourceCtrl->text().toStdString(), "30 V");
    close(w, m);
}

TEST_F(TestCommand, CancelledConsoleSwitchesTheSupplyOffOverUsb)
{
    InProcessSim sim(fastSim());
    settings(Transport::Usb, sim.serialPath(), kCloseTest);
    MeasurementModel m;
    m.gbPowerOn = true;
    ModalDriver driver;
    driver.onDialog = [](QWidget* w) {
        if (auto* t = qobject_cast<TFrmTest*>(w)) t->BtnCancel->click();
    };
    auto w = window(m);
    w->ActTest->trigger();
    EXPECT_TRUE(driver.texts.empty()) << driver.texts.front();
    EXPECT_FALSE(m.gbPowerOn);
    EXPECT_FALSE(m.gbHaveData);
    EXPECT_EQ(sim.instrument().recordCount(), 0);
    EXPECT_TRUE(w->tmrRefresh->isActive());
    close(w, m);
}

// A refused timing test fails with its message and keeps the console open; nothing is
// uploaded, so the instrument's previous recording never poses as this test.
class RefusedTest : public TestCommand, public ::testing::WithParamInterface<Transport> {};

TEST_P(RefusedTest, ShowsItsMessageAndUploadsNothing)
{
    SimSetup setup = fastSim();
    setup.instrument.nakCodes.insert(0xFA);
    InProcessSim sim(setup);
    settings(GetParam(), sim.serialPath(), kCloseTest);
    MeasurementModel m;
    ModalDriver driver;
    int presses = 0;
    driver.onDialog = [&](QWidget* w) {
        auto* t = qobject_cast<TFrmTest*>(w);
        if (!t) return;
        if (presses++ == 0) t->BtnTest->click();
        else t->BtnCancel->click();
    };
    auto w = window(m);
    w->ActTest->trigger();
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], "发送测试命令失败！");
    EXPECT_GE(presses, 2);  // the console stayed open after the message
    EXPECT_FALSE(m.gbHaveData);
    close(w, m);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, RefusedTest, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return info.param == Transport::Usb ? "Usb" : "Serial"; });

struct FailureCase {
    const char* name;
    Transport transport;
    std::uint8_t nak;
    bool usbRefuse;
    const char* message;
};

class PreparationFails : public TestCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreparationFails, EndsTheCommandWithItsMessage)
{
    const FailureCase& c = GetParam();
    SimSetup setup = fastSim();
    if (c.nak) setup.instrument.nakCodes.insert(c.nak);
    setup.faults.usbRefuse = c.usbRefuse;
    InProcessSim sim(setup);
    settings(c.transport, sim.serialPath(), kCloseTest);
    MeasurementModel m;
    ModalDriver driver;
    bool consoleShown = false;
    driver.onDialog = [&](QWidget* w) {
        if (auto* t = qobject_cast<TFrmTest*>(w)) {
            consoleShown = true;
            t->BtnCancel->click();
        }
    };
    auto w = window(m);
    const std::size_t before = driver.texts.size();  // the refused handshake's box, if any
    w->ActTest->trigger();
    ASSERT_EQ(driver.texts.size(), before + 1);
    EXPECT_EQ(driver.texts.back(), c.message);
    EXPECT_FALSE(consoleShown);
    EXPECT_EQ(w->tmrRefresh->isActive(), m.gbAutoRefresh);
    close(w, m);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PreparationFails,
    ::testing::Values(FailureCase{"ParamsSerial", Transport::Serial, 0xF5, false, "发送参数失败！"},
                      FailureCase{"ParamsUsb", Transport::Usb, 0, true, "发送参数失败！"},
                      FailureCase{"ChannelStates", Transport::Serial, 0xF7, false, "读取当前断口状态失败！"},
                      FailureCase{"SensorState", Transport::Serial, 0xF8, false, "读取传感器状态失败！"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
