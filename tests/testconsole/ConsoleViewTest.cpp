// What the console shows without talking to the instrument: contact indicators, the sensor
// picture, the layout by test mode and the supply switch by supply kind and capability.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "DeviceLink.h"
#include "ThhALed.h"
#include "UDlgTest.h"

namespace {

// Builds a real, shown TFrmTest over a DeviceLink that logs under the temp directory, so the
// visibility checks are meaningful. The tweak runs before rebuildChannelFlags, so the channel
// flags follow the tweaked count. The members are destroyed in reverse order: console, then link,
// then the model both were built from.
struct View {
    explicit View(const std::function<void(MeasurementModel&)>& tweak)
    {
        model.gbCommMode = false;
        TDataTableType& s = model.TestSettings;
        s.iTestMode = 3;
        s.iDuanKouShu = 3;
        s.iSourceMode = 1;
        s.iSetVoltage = 110;
        s.iOperateMode = 2;  // no operation prompt
        tweak(model);
        rebuildChannelFlags(s);
        link = std::make_unique<DeviceLink>(model, std::filesystem::temp_directory_path().string() + "/vud-view-log/");
        console = std::make_unique<TFrmTest>(model, *link, nullptr);
        console->show();
    }
    MeasurementModel model;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<TFrmTest> console;
};

// Expected channel masks: bit k stands for channel k+1, lit marks enabled channels and closed
// marks those shown red.
struct StatesCase {
    const char* name;
    int duanKouShu;
    std::uint8_t s1, s2;
    int count;
    unsigned lit;     // bit k: channel k+1 lit
    unsigned closed;  // bit k: channel k+1 red
};

class ContactIndicators : public ::testing::TestWithParam<StatesCase> {};

TEST_P(ContactIndicators, ShowEnabledChannelsOnly)
{
    const StatesCase& c = GetParam();
    View v([&](MeasurementModel& m) { m.TestSettings.iDuanKouShu = static_cast<std::uint8_t>(c.duanKouShu); });
    TFrmTest& t = *v.console;
    // ShowStates returns how many enabled channels read closed, and AnyClosed must agree with a
    // nonzero count.
    EXPECT_EQ(t.ShowStates(c.s1, c.s2), c.count);
    EXPECT_EQ(t.AnyClosed(), c.count > 0);
    for (int k = 0; k < kChannelCount; ++k) {
        const bool lit = (c.lit >> k) & 1u;
        EXPECT_EQ(t.hh[k]->Value(), lit) << k;
        EXPECT_EQ(t.lblCh[k]->isEnabled(), lit) << k;
        if (lit) {
            // Closed channels are red and open ones grey (192, 192, 192); the colour of unlit
            // channels is not checked.
            EXPECT_EQ(t.hh[k]->TrueColor(), (c.closed >> k) & 1u ? QColor(Qt::red) : QColor(192, 192, 192)) << k;
        }
    }
    // The last label stays C4 whatever the channel count.
    EXPECT_EQ(t.lblCh[11]->text().toStdString(), "C4");
}

// iDuanKouShu 1 enables channels 1, 5 and 9 (0x111), and 2 adds channels 2, 6 and 10 (0x333). In
// BitMap, S1 0x09 sets bits 0 and 3 and S2 0x40 sets bit 6. These are channels 3, 7 and 12, giving
// mask 0x844.
INSTANTIATE_TEST_SUITE_P(
    States, ContactIndicators,
    ::testing::Values(StatesCase{"AllTwelveClosed", 3, 0x0F, 0xFF, 12, 0xFFF, 0xFFF},
                      StatesCase{"ThreeChannelsReadA1B1C1Only", 1, 0x0F, 0xFF, 3, 0x111, 0x111},
                      StatesCase{"AllOpen", 2, 0x00, 0x00, 0, 0x333, 0},
                      // A3 is S2 bit 6, B3 S1 bit 0, C4 S1 bit 3.
                      StatesCase{"BitMap", 3, 0x09, 0x40, 3, 0xFFF, 0x844}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 3 keeps the sensor group, so the console is 594 high with the settings group at 256.
// ShowSensor shows only the picture at the given index, and 12 shows none. With iResSetUp 2 the
// tip label replaces the picture.
TEST(SensorAndLayout, TravelModesShowTheSensorPicture)
{
    View v([](MeasurementModel&) {});
    TFrmTest& t = *v.console;
    EXPECT_TRUE(t.GBSensor->isVisible());
    EXPECT_EQ(t.height(), 594);
    EXPECT_EQ(t.GBSetting->y(), 256);
    t.ShowSensor(5);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(t.ImgSensor[k]->isVisible(), k == 5) << k;
    EXPECT_FALSE(t.lblSenorTip->isVisible());
    t.ShowSensor(12);
    for (int k = 0; k < 12; ++k) EXPECT_FALSE(t.ImgSensor[k]->isVisible()) << k;

    v.model.TestSettings.iResSetUp = 2;
    t.ShowSensor(5);
    EXPECT_TRUE(t.lblSenorTip->isVisible());
    EXPECT_FALSE(t.ImgSensor[5]->isVisible());
}

// Modes 1 and 2 hide the sensor group: the console becomes 70 shorter (524) and the settings group
// moves up 80 to 176.
TEST(SensorAndLayout, TimeAndMinTripHideTheSensorGroup)
{
    for (int mode : {1, 2}) {
        View v([&](MeasurementModel& m) { m.TestSettings.iTestMode = static_cast<std::uint8_t>(mode); });
        EXPECT_FALSE(v.console->GBSensor->isVisible()) << mode;
        EXPECT_EQ(v.console->height(), 524) << mode;
        EXPECT_EQ(v.console->GBSetting->y(), 176) << mode;
    }
}

// Expected start button, pictures and test button after ShowSettings for one supply kind,
// InterPowerMode and power state.
struct SupplyCase {
    const char* name;
    int sourceKind;
    int interPowerMode;
    bool powerOn;
    bool startVisible, startEnabled;
    const char* startText;
    bool image1, image2;
    bool testEnabled;
};

class SupplySwitch : public ::testing::TestWithParam<SupplyCase> {};

TEST_P(SupplySwitch, FollowsSupplyKindAndCapability)
{
    const SupplyCase& c = GetParam();
    View v([&](MeasurementModel& m) {
        m.TestSettings.iSourceMode = static_cast<std::uint8_t>(c.sourceKind);
        m.TestSettings.InterPowerMode = static_cast<std::uint8_t>(c.interPowerMode);
        m.gbPowerOn = c.powerOn;
    });
    TFrmTest& t = *v.console;
    t.ShowSettings();
    EXPECT_EQ(t.BtnStart->isVisible(), c.startVisible);
    EXPECT_EQ(t.BtnStart->isEnabled(), c.startEnabled);
    EXPECT_EQ(t.BtnStart->text().toStdString(), c.startText);
    EXPECT_EQ(t.Image1->isVisible(), c.image1);
    EXPECT_EQ(t.Image2->isVisible(), c.image2);
    EXPECT_EQ(t.BtnTest->isEnabled(), c.testEnabled);
}

// Source 1 with InterPowerMode 0 toggles the start text between 开启 and 关闭 and enables test only
// once power is on. InterPowerMode 1 disables the start button but leaves test enabled. Sources 2
// and 0x13 hide the start button. Image1 shows while internal power is off and Image2 while it is
// on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SupplySwitch,
    ::testing::Values(SupplyCase{"InternalOff", 1, 0, false, true, true, "开启", true, false, false},
                      SupplyCase{"InternalOn", 1, 0, true, true, true, "关闭", false, true, true},
                      SupplyCase{"NotSetFromThePcOff", 1, 1, false, true, false, "开启", true, false, true},
                      SupplyCase{"NotSetFromThePcOn", 1, 1, true, true, false, "关闭", false, true, true},
                      SupplyCase{"External", 2, 0, false, false, true, "开启", false, false, true},
                      SupplyCase{"ExternalTrigger", 0x13, 2, false, false, false, "开启", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
