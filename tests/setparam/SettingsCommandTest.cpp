// The settings dialog as the main window and the test console open it, against the
// simulated instrument: every settings action opens its page and Cancel changes nothing,
// New opens the first page, and a test set up in the dialog (test mode, channel count and,
// from the console's shortcut, the operation) is run, uploaded and analysed as set up.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "InProcessSim.h"
#include "IniFile.h"
#include "ModalDriver.h"
#include "UDataCenter.h"
#include "UDlgSetParam.h"
#include "UDlgTest.h"
#include "UMain.h"
#include "UResultGrid.h"

namespace {

namespace fs = std::filesystem;

// Selects the link the ini file names: Usb writes gbCommMode=1 and Serial writes gbCommMode=0.
enum class Transport { Serial, Usb };

// Test settings appended after the [Common] keys. The run test relies on iDuanKouShu=3 from here
// staying in Vud.ini until the window is destroyed.
const char* kCloseTest = "iTestMode=3\r\niOperateMode=0\r\niSourceMode=2\r\niM3TestTime=3\r\niDuanKouShu=3\r\n"
                         "iSetY=2020\r\niTimeDisplay1=1\r\niTimeDisplay2=1\r\niTimeDisplay3=1\r\niTimeDisplay4=1\r\n"
                         "iTimeDisplay5=1\r\niTimeDisplay6=1\r\niTimeDisplay7=1\r\niTimeDisplay8=1\r\n"
                         "iTimeDisplay9=1\r\niTimeDisplay10=1\r\niTimeDisplay11=1\r\niTimeDisplay12=1\r\n";

// Each test gets its own home directory. VUD_HOME points at it with a trailing slash, and
// SELVANE_CONFIG at a file inside it, so the program's files land there and not in the user's
// home.
class SettingsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps separate test binaries apart. remove_all first clears anything left
        // by an earlier run that had the same id.
        home = fs::temp_directory_path() / ("vud-settingscmd-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("VUD_HOME", (home.string() + "/").c_str(), 1);
        ::setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }

    // Rewrites Vud.ini from scratch with CRLF lines. Each test calls this before it builds the
    // main window.
    void settings(Transport t, const std::string& port)
    {
        std::ofstream ini(home / "Vud.ini");
        ini << "[Common]\r\ngbChinese=1\r\ngbCommMode=" << (t == Transport::Usb ? 1 : 0) << "\r\nComm=" << port
            << "\r\nCommRate=115200\r\n" << kCloseTest;
    }
    // Reads the whole of Vud.ini as text. If the file is missing the result is an empty string.
    std::string iniText()
    {
        std::ifstream in(home / "Vud.ini");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // gbSaved is set before close() so the window closes without meeting unsaved data. reset()
    // then destroys the window, and the run test checks Vud.ini only after that.
    static void close(std::unique_ptr<TFrmMain>& w, MeasurementModel& m)
    {
        m.gbSaved = true;
        w->close();
        w.reset();
    }
    fs::path home;
};

// workDelays=false lets the simulated instrument answer without waiting. closed decides whether
// its breaker starts closed.
SimSetup fastSim(bool closed = false)
{
    SimSetup s;
    s.instrument.workDelays = false;
    s.instrument.startClosed = closed;
    return s;
}

TEST_F(SettingsCommand, EachActionOpensItsPageAndCancelChangesNothing)
{
    InProcessSim sim(fastSim());
    settings(Transport::Usb, sim.serialPath());
    MeasurementModel m;
    ModalDriver driver;
    std::vector<int> pages;
    // ModalDriver hands every modal dialog to this handler. Dialogs that are not the settings
    // dialog are skipped here, and the driver keeps their message texts.
    driver.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<TFrmSetParam*>(w);
        if (!d) return;
        pages.push_back(d->MyPageCtrl->currentIndex());
        // A refused OK stores the fields before the refusal; Cancel gives them back.
        d->EdtM3TestTime->setText("8.0");
        d->EdtTestResLength->setText("0");
        d->BtnOk->click();
        d->BtnCancel->click();
    };
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    // Auto refresh must be on at the start, otherwise the check that tmrRefresh is still active
    // after the dialogs would prove nothing.
    ASSERT_TRUE(m.gbAutoRefresh);
    // Copied before any dialog so the refused OK, which stored 8.0 as the time, can be shown to
    // have been undone by Cancel.
    const TDataTableType before = m.TestSettings;
    // The array order matches the page order: the nth action must open page n, giving 0 through 7.
    QAction* actions[] = {w->ActUserInfo,  w->ActTestMode, w->ActVoltageMode, w->ActSourceCtrl,
                          w->ActCloseOpen, w->ActVoltage,  w->ActTrigCtrl,    w->ActParamDisplay};
    for (QAction* a : actions) a->trigger();
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Every action's refused OK produces one message, so there are eight texts in all.
    ASSERT_EQ(driver.texts.size(), 8u);
    EXPECT_EQ(driver.texts[0], "“标称长度”范围在0.1~999.9mm之间！\r\r请重新输入！");
    EXPECT_EQ(m.TestSettings.iM3TestTime, before.iM3TestTime);
    EXPECT_TRUE(w->tmrRefresh->isActive());

    // New: the first page, captioned with the new test's name.
    std::string caption;
    // A new handler replaces the first one; pages keeps growing, so only its last entry belongs to
    // New.
    driver.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<TFrmSetParam*>(w);
        if (!d) return;
        pages.push_back(d->MyPageCtrl->currentIndex());
        caption = d->windowTitle().toStdString();
        d->BtnCancel->click();
    };
    w->ActNew->trigger();
    EXPECT_EQ(pages.back(), 0);
    EXPECT_EQ(caption, "测试设置 - 新建试验");
    close(w, m);
}

class SetUpAndRun : public SettingsCommand, public ::testing::WithParamInterface<Transport> {};

// Time test, six channels, open operation: set in the dialog, run, uploaded and analysed.
TEST_P(SetUpAndRun, TheRecordingFollowsTheNewSettings)
{
    // The breaker starts closed, so the open operation chosen below really moves it.
    InProcessSim sim(fastSim(true));
    settings(GetParam(), sim.serialPath());
    MeasurementModel m;
    ModalDriver driver;
    driver.answer = QMessageBox::No;  // the console's offer to open first: not taken
    // The handler is called once for each dialog as it appears. step makes each branch act once
    // and in order: mode page, channel page, console, operation page, start the test, then dismiss
    // whatever is left.
    enum { Mode, Channels, Console, Operation, Test, Done } step = Mode;
    std::vector<int> pages;
    driver.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<TFrmSetParam*>(w);
        auto* console = qobject_cast<TFrmTest*>(w);
        if (d) pages.push_back(d->MyPageCtrl->currentIndex());
        if (d && step == Mode) {
            d->RBTestMode2->click();
            d->BtnOk->click();
            step = Channels;
        } else if (d && step == Channels) {
            d->rbentry2->click();
            d->BtnOk->click();
            step = Console;
        } else if (console && step == Console && !console->TimerFH->isActive()) {
            step = Operation;
            // This button opens the settings dialog on page 4, which is why pages ends with 4.
            console->SetButtons[4]->click();  // the operation's "设置"
        } else if (d && step == Operation) {
            d->RBOperateMode[1]->click();
            d->BtnOk->click();
            step = Test;
        } else if (console && step == Test && console->BtnTest->isEnabled()) {
            EXPECT_EQ(console->EdtCloseOpenCtrl->text().toStdString(), "分闸");
            step = Done;
            console->BtnTest->click();
        } else if (console && step == Done) {
            console->BtnCancel->click();  // the test failed with its message: end, do not hang
        } else if (d && step == Done) {
            d->BtnCancel->click();
        }
    };
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    ASSERT_TRUE(m.gbAutoRefresh);
    // ActTestMode opens page 1 and ActVoltageMode opens page 2. ActTest opens the console, which
    // drives the rest of the state machine.
    w->ActTestMode->trigger();
    w->ActVoltageMode->trigger();
    w->ActTest->trigger();
    ASSERT_EQ(step, Done);
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 4}));
    // The confirmation is the only message expected. If more appear, the last one is printed.
    ASSERT_EQ(driver.texts.size(), 1u) << driver.texts.back();
    EXPECT_EQ(driver.texts[0], "是否做分闸操作！");

    // What the instrument was told and what came back.
    const TDataTableType sent = sim.instrument().parameters();
    EXPECT_EQ(sent.iTestMode, 2);
    EXPECT_EQ(sent.iDuanKouShu, 2);
    EXPECT_EQ(sent.iOperateMode, 1);
    ASSERT_TRUE(m.gbHaveData);
    EXPECT_EQ(m.TestSettings.iTestMode, 2);
    EXPECT_EQ(m.TestSettings.iDuanKouShu, 2);
    EXPECT_EQ(m.TestSettings.iOperateMode, 1);
    // recording(0) is the most recent recording, the one this test just made.
    auto rec = sim.instrument().recording(0);
    ASSERT_TRUE(rec);
    ASSERT_FALSE(rec->truth.operations.empty());
    EXPECT_EQ(rec->truth.operations[0].kind, OperationKind::Open);
    const auto& channels = rec->truth.operations[0].channels;
    // iDuanKouShu=2 gives six channel truths, the same number kmsim's --channels 6 writes as
    // iDuanKouShu 2.
    ASSERT_EQ(channels.size(), 6u);
    // Each grid time may differ from the truth by half a sample period. For example, at 100000 Hz
    // sampleMs is 0.01, so the tolerance is 0.005 ms.
    const double sampleMs = 1000.0 / rec->truth.sampleRateHz;
    for (const ChannelTruth& ch : channels) {
        const QString cell = w->SGData->Cell(ch.channel, 1);
        bool ok = false;
        const double ms = cell.toDouble(&ok);
        ASSERT_TRUE(ok) << "channel " << ch.channel << ": " << cell.toStdString();
        EXPECT_NEAR(ms, ch.timeMs, sampleMs / 2 + 1e-6) << "channel " << ch.channel;
    }
    // Channels that are not wired have no results.
    EXPECT_TRUE(w->SGData->Cell(3, 1).isEmpty() || w->SGData->Cell(3, 1) == "-");

    // The settings reach Vud.ini when the program ends, not before.
    EXPECT_NE(iniText().find("iDuanKouShu=3"), std::string::npos);
    close(w, m);
    const std::string ini = iniText();
    EXPECT_NE(ini.find("iDuanKouShu=2"), std::string::npos);
    EXPECT_NE(ini.find("iTestMode=2"), std::string::npos);
    EXPECT_NE(ini.find("iOperateMode=1"), std::string::npos);
}

// Names the instances Serial and Usb instead of index numbers.
INSTANTIATE_TEST_SUITE_P(BothTransports, SetUpAndRun, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return info.param == Transport::Usb ? "Usb" : "Serial"; });

}  // namespace
