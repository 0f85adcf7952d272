// The console's widget-free rules: settings texts, the supply-ramp and step reports, the end
// of a low-voltage sequence and the pages of the settings shortcuts.
#include <gtest/gtest.h>

#include "StateBits.h"
#include "TestConsoleRules.h"

namespace {

using console::RampReading;
using console::StepReading;

// Builds a model whose settings cover both the min-trip ramp and the timing fields, so each case
// names only its mode and language. The defaults are a 30 to 220 V ramp in 5 V steps every 3
// units, iDuanKouShu 3, operation 0, and source 1 at 110 V.
MeasurementModel model(int mode, bool chinese = true)
{
    MeasurementModel m;
    m.gbChinese = chinese;
    TDataTableType& s = m.TestSettings;
    s.iTestMode = static_cast<std::uint8_t>(mode);
    s.iM1StartVoltage = 30;
    s.iM1StopVoltage = 220;
    s.iM1VoltageOffset = 5;
    s.iM1TimeOffset = 3;
    s.iM3TestTime = 3;
    s.iDuanKouShu = 3;
    s.iOperateMode = 0;
    s.iSourceMode = 1;
    s.iSetVoltage = 110;
    return m;
}

// One row of the settings-text table. tweak runs on the settings after model() and before
// settingsTexts, so a case changes only the fields it is about.
struct TextsCase {
    const char* name;
    int mode;
    bool chinese;
    void (*tweak)(TDataTableType&);
    const char* testMode;
    std::array<const char*, 4> labels;
    std::array<const char*, 4> values;
    const char* source;  // nullptr: the field keeps its text
};

class SettingsTexts : public ::testing::TestWithParam<TextsCase> {};

TEST_P(SettingsTexts, ShowTheModesFields)
{
    const TextsCase& c = GetParam();
    MeasurementModel m = model(c.mode, c.chinese);
    if (c.tweak) c.tweak(m.TestSettings);
    // The 45 passed here is the current voltage: the min-trip cases expect it back as the source
    // text "45 V", while the timing modes show the supply there instead.
    const console::SettingsTexts t = console::settingsTexts(m, 45);
    EXPECT_EQ(t.testMode, c.testMode);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(t.labels[k], c.labels[k]) << k;
        EXPECT_EQ(t.values[k], c.values[k]) << k;
    }
    // A null expectation means settingsTexts must leave source empty, so the screen field is not
    // overwritten.
    if (c.source) {
        ASSERT_TRUE(t.source);
        EXPECT_EQ(*t.source, c.source);
    } else {
        EXPECT_FALSE(t.source);
    }
}

// Worked values: iM3TestTime 3 shows as "0.3 S" and 25 as "2.5 S". iDuanKouShu 1, 2 and 3 give 3,
// 6 and 12 channels. Operation 0 reads close, 4 reads O-C-O and 9 reads 合分合. Source 0x12 is
// external power, 3 is external trigger, and 0 leaves the field alone. InterPowerMode 1 drops the
// voltage from the internal-supply text.
INSTANTIATE_TEST_SUITE_P(
    Modes, SettingsTexts,
    ::testing::Values(
        TextsCase{"MinTripShowsTheCurrentVoltage", 1, true, nullptr, "低电压动作",
                  {"起始电压：", "终止电压：", "升压幅度：", "间隔时间："}, {"30 V", "220 V", "5 V", "3 S"}, "45 V"},
        TextsCase{"MinTripEnglish", 1, false, nullptr, "Min.trip", {"start vol", "end vol", "pulse step", "pulse interval"},
                  {"30 V", "220 V", "5 V", "3 S"}, "45 V"},
        TextsCase{"TimeInternalSupply", 2, true, nullptr, "时间", {"测量时间：", "最大速度：", "断口数：", "合分操作："},
                  {"0.3 S", "10 ms", "12个", "合闸"}, "内电源110 V"},
        TextsCase{"TimeMotionEnglish", 3, false,
                  [](TDataTableType& s) { s.iDuanKouShu = 1; s.iOperateMode = 4; s.iSourceMode = 0x12; s.iM3TestTime = 25; },
                  "time-motion", {"timelength", "maxspeed", "channels", "Sequence"}, {"2.5 S", "10 ms", "3", "O-C-O"},
                  "external power"},
        TextsCase{"SupplyNotSetFromThePc", 4, true,
                  [](TDataTableType& s) { s.InterPowerMode = 1; s.iDuanKouShu = 2; s.iOperateMode = 9; },
                  "时间--速度", {"测量时间：", "最大速度：", "断口数：", "合分操作："}, {"0.3 S", "10 ms", "6个", "合分合"},
                  "内电源"},
        TextsCase{"ExternalTrigger", 2, false, [](TDataTableType& s) { s.iSourceMode = 3; }, "time",
                  {"timelength", "maxspeed", "channels", "Sequence"}, {"0.3 S", "10 ms", "12", "C"}, "external trigger"},
        TextsCase{"UnknownSupplyKeepsTheField", 2, true, [](TDataTableType& s) { s.iSourceMode = 0; }, "时间",
                  {"测量时间：", "最大速度：", "断口数：", "合分操作："}, {"0.3 S", "10 ms", "12个", "合闸"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One reply buffer for readStep. waiting tells whether the step still expects its report, which
// decides how a negative acknowledgement is read.
struct StepCase {
    const char* name;
    ByteBuffer reply;
    bool waiting;
    StepReading::Kind kind;
    int volts;
};

class StepReports : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepReports, AreReadByTheirForm)
{
    const StepCase& c = GetParam();
    const StepReading r = console::readStep(c.reply, c.waiting);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.volts, c.volts);
}

// Step frames start with 0xFA and end with 0xAA 0x55. Code 0x01 carries the pulse voltage in its
// third byte, and code 0x03 carries two state bytes and then the voltage. A bare 0xAA 0x55 ends
// the sequence. 0xA5 0x5A is ignored while waiting but stops the step otherwise. An empty buffer
// or a frame with another header reads as KeepWaiting.
INSTANTIATE_TEST_SUITE_P(
    Reports, StepReports,
    ::testing::Values(StepCase{"EndOfSequence", {0xFA, 0xAA, 0x55}, false, StepReading::SequenceOver, 0},
                      StepCase{"PulseVoltage", {0xFA, 0x01, 40, 0xAA, 0x55}, true, StepReading::Voltage, 40},
                      StepCase{"ContactReport", {0xFA, 0x03, 0x00, 0x15, 40, 0xAA, 0x55}, true, StepReading::Contacts, 40},
                      StepCase{"NothingYet", {}, true, StepReading::KeepWaiting, 0},
                      StepCase{"NegativeAckWhileWaiting", {0xFA, 0xA5, 0x5A}, true, StepReading::KeepWaiting, 0},
                      StepCase{"NegativeAckEndsTheStep", {0xFA, 0xA5, 0x5A}, false, StepReading::Stopped, 0},
                      StepCase{"ForeignSevenBytes", {0xF9, 0x03, 0, 0, 40, 0xAA, 0x55}, true, StepReading::KeepWaiting, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The contact report's bytes at offsets 2 and 3 come back unchanged as s1 and s2, also when the
// step is not waiting.
TEST(StepReports, ContactReportCarriesTheStateBytes)
{
    const StepReading r = console::readStep({0xFA, 0x03, 0x0F, 0xC3, 62, 0xAA, 0x55}, false);
    EXPECT_EQ(r.s1, 0x0F);
    EXPECT_EQ(r.s2, 0xC3);
}

// Ramp frames use the 0xF9 header. Code 0x01 reports the voltage reached, 0xAA 0x55 says the
// supply is on, and 0xA5 0x5A says it failed. A progress frame followed by the acknowledgement in
// one buffer must read as KeepTicking, not as either frame.
TEST(SupplyRamp, ReportsAndTheFinalAcknowledgement)
{
    EXPECT_EQ(console::readRamp({0xF9, 0x01, 77, 0xAA, 0x55}).kind, RampReading::Progress);
    EXPECT_EQ(console::readRamp({0xF9, 0x01, 77, 0xAA, 0x55}).volts, 77);
    EXPECT_EQ(console::readRamp({}).kind, RampReading::KeepTicking);
    EXPECT_EQ(console::readRamp({0xF9, 0x01, 77, 0xAA, 0x55, 0xF9, 0xAA, 0x55}).kind, RampReading::KeepTicking);
    EXPECT_EQ(console::readRamp({0xF9, 0xAA, 0x55}).kind, RampReading::On);
    EXPECT_EQ(console::readRamp({0xF9, 0xA5, 0x5A}).kind, RampReading::Failed);
}

// With operation 1 the step ends only when no contact is closed. With operations 0, 2 and 5 it
// needs the full channel count for iDuanKouShu; for example, 2 needs 6, so 5 closed contacts keep
// it running.
TEST(StepEnd, OpenEndsWithEveryContactOpenCloseWithAllOfTheChannelCount)
{
    TDataTableType s;
    s.iOperateMode = 1;
    EXPECT_TRUE(console::stepFinished(s, 0));
    EXPECT_FALSE(console::stepFinished(s, 1));
    const int counts[] = {3, 6, 12};
    for (int operation : {0, 2, 5}) {
        s.iOperateMode = static_cast<std::uint8_t>(operation);
        for (int d = 1; d <= 3; ++d) {
            s.iDuanKouShu = static_cast<std::uint8_t>(d);
            EXPECT_FALSE(console::stepFinished(s, counts[d - 1] - 1)) << operation << " " << d;
            EXPECT_TRUE(console::stepFinished(s, counts[d - 1])) << operation << " " << d;
        }
    }
}

TEST(Shortcuts, OpenTheirPages)
{
    using console::shortcutPage;
    // Expected page for each console::Field in enum order, for test modes 1 and 3. Both arrays
    // need console::FieldCount entries.
    const int minTrip[] = {1, 5, 5, 5, 5, 3};
    const int timing[] = {1, 1, 2, 2, 4, 3};
    for (int f = 0; f < console::FieldCount; ++f) {
        EXPECT_EQ(shortcutPage(1, console::Field(f)), minTrip[f]) << f;
        EXPECT_EQ(shortcutPage(3, console::Field(f)), timing[f]) << f;
    }
}

// In mode 4 the prompt appears for operation 0 when the flag is true and for operation 1 when it
// is false. Operation 2, and mode 1 with operation 0, never offer it.
TEST(OperationPrompt, OffersTheOppositeOperationInTimingTestsOnly)
{
    TDataTableType s;
    s.iTestMode = 4;
    s.iOperateMode = 0;
    EXPECT_TRUE(console::offersOppositeOperation(s, true));
    EXPECT_FALSE(console::offersOppositeOperation(s, false));
    s.iOperateMode = 1;
    EXPECT_TRUE(console::offersOppositeOperation(s, false));
    EXPECT_FALSE(console::offersOppositeOperation(s, true));
    s.iOperateMode = 2;
    EXPECT_FALSE(console::offersOppositeOperation(s, true));
    s.iTestMode = 1;
    s.iOperateMode = 0;
    EXPECT_FALSE(console::offersOppositeOperation(s, true));
}

}  // namespace
