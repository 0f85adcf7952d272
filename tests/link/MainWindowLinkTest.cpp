// The main window's link steps against the simulated instrument: online at start on either
// transport, the contact-state refresh into the indicators, an upload with its redraw, and
// the messages when the port cannot be opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "DeviceLink.h"
#include "InProcessSim.h"
#include "UMain.h"
#include "UStatusPanel.h"

namespace {

namespace fs = std::filesystem;

// Closes every message box that appears and keeps its text.
class BoxCloser {
public:
    BoxCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

class MainWindowLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("vud-mainlink-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("VUD_HOME", (home.string() + "/").c_str(), 1);
        ::setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }
    void settings(bool usb, const std::string& port = "COM1")
    {
        std::ofstream ini(home / "Vud.ini");
        ini << "[Common]\r\ngbChinese=1\r\ngbCommMode=" << (usb ? 1 : 0) << "\r\nComm=" << port
            << "\r\nCommRate=115200\r\niDuanKouShu=1\r\niTimeDisplay1=1\r\niTimeDisplay5=1\r\niTimeDisplay9=1\r\n";
    }
    static void wait(int ms)
    {
        QTimer t;
        t.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        t.start(ms);
        loop.exec();
    }
    fs::path home;
};

SimSetup closedBreaker()
{
    SimSetup s;
    s.instrument.workDelays = false;
    s.instrument.startClosed = true;
    s.instrument.storedRecords = 2;
    return s;
}

TEST_F(MainWindowLink, OnlineOverUsbAndUploadRedraws)
{
    InProcessSim sim(closedBreaker());
    settings(true);
    MeasurementModel m;
    BoxCloser boxes;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    EXPECT_EQ(w->StatusBar1->text().toStdString(), "联机状态：USB！");
    EXPECT_TRUE(m.gbAutoRefresh);
    EXPECT_TRUE(w->tmrRefresh->isActive());
    ASSERT_TRUE(w->UploadRecord(1));
    EXPECT_TRUE(m.gbHaveData);
    EXPECT_FALSE(m.gbSaved);
    EXPECT_NE(w->windowTitle().toStdString().find("未保存数据"), std::string::npos);
    m.gbSaved = true;  // closing must not stop at the save question
    w->close();
    w.reset();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

TEST_F(MainWindowLink, OnlineOverSerialRefreshesTheIndicators)
{
    InProcessSim sim(closedBreaker());
    settings(false, sim.serialPath());
    MeasurementModel m;
    BoxCloser boxes;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    EXPECT_EQ(w->StatusBar1->text().toStdString(), "联机状态：RS232！");
    wait(3600);  // one refresh tick
    ASSERT_GE(w->ChannelIndicators.size(), 24u);
    QWidget* a1 = w->ChannelIndicators[0];
    QWidget* a2 = w->ChannelIndicators[1];
    EXPECT_TRUE(a1->property("Value").toBool());
    EXPECT_EQ(a1->property("TrueColor").value<QColor>(), QColor(Qt::red));  // closed breaker
    EXPECT_FALSE(a2->property("Value").toBool());  // A2 is not wired with three channels
    EXPECT_FALSE(w->ChannelIndicators[13]->isEnabled());
    w->close();
    w.reset();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(fs::exists(home / "Log"));
}

// The far end closes the line (a USB-serial adapter pulled): the refresh notices at once,
// the window goes offline and the refresh stops, as after a failed probe.
TEST_F(MainWindowLink, VanishedSerialPortGoesOffline)
{
    SimSetup setup = closedBreaker();
    setup.faults.closeOn = 0xF7;
    InProcessSim sim(setup);
    settings(false, sim.serialPath());
    MeasurementModel m;
    BoxCloser boxes;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    EXPECT_EQ(w->StatusBar1->text().toStdString(), "联机状态：RS232！");
    wait(3600);  // the first refresh tick asks for the states
    EXPECT_EQ(w->StatusBar1->text().toStdString(), "联机状态：未连接！");
    EXPECT_FALSE(w->tmrRefresh->isActive());
    EXPECT_FALSE(m.gbAutoRefresh);
    EXPECT_FALSE(w->Link()->SerialOpen());
    w->close();
    w.reset();
}

TEST_F(MainWindowLink, MissingPortStartsOfflineWithItsMessages)
{
    settings(false, "/dev/vud-no-such-port");
    MeasurementModel m;
    BoxCloser boxes;
    auto w = std::make_unique<TFrmMain>(m);
    w->show();
    EXPECT_EQ(w->StatusBar1->text().toStdString(), "联机状态：未连接！");
    EXPECT_FALSE(m.gbAutoRefresh);
    EXPECT_FALSE(w->tmrRefresh->isActive());
    EXPECT_EQ(w->lblMetion->text().toStdString(), "不能刷新（未联机）");
    EXPECT_EQ(m.DevicePowerCode, 2);
    ASSERT_GE(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "打开串口失败！\r\r请查看串口设置是否正确！");
    EXPECT_EQ(boxes.texts[1], "发送握手命令失败！");
    w->close();  // the closing handshake cannot be sent either
    w.reset();
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[2], "发送握手命令失败！");
}

}  // namespace
