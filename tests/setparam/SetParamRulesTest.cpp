// The settings dialog's OK rules without a window: every row's accepted ends and refused
// values with their messages, what is already stored when a row refuses, the rounding of
// halves, the velocity coding and the creation and filling choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>
#include <string>

#include "SetParamRules.h"
#include "UDataCenter.h"

using namespace setparam;

namespace {

// One refusal message in both languages, keyed by its row in storeAll's order.
struct Message {
    int row;
    const char* zh;
    const char* en;
};

// Rows 1..27 in order; row 12 has three forms (variant 0, 10 ksps, 100 ksps).
const Message kMessages[] = {
    {1, "“型号规格”字符数应在128个字符以内\r\r请重新输入！", "“Breaker type”should be less than 128 characters!\r\rPlese re-enter!"},
    {2, "“制造单位”字符数应在128个字符以内\r\r请重新输入！", "“manufacturer”should be less than 128 characters!\r\rPlese re-enter!"},
    {3, "“出厂编号”字符数应在128个字符以内\r\r请重新输入！", "“serial number”should be less than 128 characters!\r\rPlese re-enter!"},
    {4, "请正确输入“出厂日期”范围在1900--2099！\r\r请重新输入！", "“breaker id”between 1900--2099!\r\rPlese re-enter!"},
    {5, "请正确输入“出厂日期”\r\r请重新输入！", "Plese re-enter “breaker id”!"},
    {6, "请正确输入“出厂日期”\r\r请重新输入！", "Plese re-enter “breaker id”!"},
    {7, "“实验地点”字符数应在128个字符以内\r\r请重新输入！", "“test location”should be less than 128 characters!\r\rPlese re-enter!"},
    {8, "“实验单位”字符数应在128个字符以内\r\r请重新输入！", "“company name”should be less than 128 characters!\r\rPlese re-enter!"},
    {9, "“实验人员”字符数应在128个字符以内\r\r请重新输入！", "“operator ”should be less than 128 characters!\r\rPlese re-enter!"},
    {10, "“实验仪器”字符数应在128个字符以内\r\r请重新输入！", "“test instrument ”should be less than 128 characters!\r\rPlese re-enter!"},
    {11, "“备注”字符数应在128个字符以内\r\r请重新输入！", "“reference  ”should be less than 128 characters!\r\rPlese re-enter!"},
    {12, "“测量时间”范围在0.1~9.9S之间！\r\r请重新输入！", "“TestLength”between 0.1~9.9S!\r\rPlese re-enter!"},
    {12, "10Ksps “测量时间”范围在0.1~20.0S之间！\r\r请重新输入！", "10Ksps “TestLength”between 0.1~20.0S!\r\rPlese re-enter!"},
    {12, "100Ksps “测量时间”范围在0.1~9.9S之间！\r\r请重新输入！", "100Ksps “TestLength”between 0.1~9.9S!\r\rPlese re-enter!"},
    {13, "“标称长度”范围在0.1~999.9mm之间！\r\r请重新输入！", "Sensor length between 0.1~999.9mm!\r\rPlese re-enter!"},
    {14, "“校准行程”范围在0.1~999.9mm之间！\r\r请重新输入！", "Verify length(rotary) between 0.1~999.9mm!\r\rPlese re-enter!"},
    {15, "“速度定义时间”范围在0~99.9ms之间！\r\r请重新输入！", "Defined time between 0~99.9ms!\r\rPlese re-enter!"},
    {16, "“速度定义行程”范围在0~99.9mm之间！\r\r请重新输入！", "Defined time between 0~99.9mm!\r\rPlese re-enter!"},
    {17, "“速度定义行程百分比”范围在0%~99.9%之间！\r\r请重新输入！", "Defined Percentage between 0%~99.9%!\r\rPlese re-enter!"},
    {18, "“内电源电压设置值”范围在5V~260V之间！\r\r请重新输入！", "internal power between 5V~260V!\r\rPlese re-enter!"},
    {19, "“合闸持续时间”范围在1~9900ms之间！\r\r请重新输入！", "Close Last Time between 1~9900ms!\r\rPlese re-enter!"},
    {20, "“分闸持续时间”范围在1~9900ms之间！\r\r请重新输入！", "Open Last Time between 1~9900ms!\r\rPlese re-enter!"},
    {21, "“合始延时”范围在1~999ms之间！\r\r请重新输入！", "Close Last Time between 1~999ms!\r\rPlese re-enter!"},
    {22, "“分始延时”范围在1~999ms之间！\r\r请重新输入！", "Open Last Time between 1~999ms!\r\rPlese re-enter!"},
    {23, "“起始电压”范围在5V~220V之间！\r\r请重新输入！", "start voltage between 5V~220V!\r\rPlese re-enter!"},
    {24, "“终止电压”范围在15V~220V之间，且小于起始电压！\r\r请重新输入！", "end voltage between 15V~220V,and small then start voltage!\r\rPlese re-enter!"},
    {25, "“升压幅度”范围在1~9V之间！\r\r请重新输入！", "pulse step between 1~9V!\r\rPlese re-enter!"},
    {26, "“间隔时间”范围在1~9S之间！\r\r请重新输入！", "pulse interval between 1~9S!\r\rPlese re-enter!"},
    {27, "“触发电流”范围在0.1~9.9A之间！\r\r请重新输入！", "coil curent between 0.1~9.9A!\r\rPlese re-enter!"},
};

// Returns the form-th entry of kMessages whose row matches, counting in table order. For example,
// message(12, 2) skips the variant-0 and 10 ksps forms and returns the 100 ksps one. A row or form
// not in the table throws logic_error.
const Message& message(int row, int form = 0)
{
    int seen = 0;
    for (const Message& m : kMessages)
        if (m.row == row && seen++ == form) return m;
    throw std::logic_error("no such row");
}

// A model for the given variant with year 2020, so an unchanged year passes row 4; filling shows
// year 11 as 0011, which row 4 refuses.
MeasurementModel defaults(int deviceVariant = 0)
{
    MeasurementModel m;
    LoadSettings(m, "/nonexistent/Vud.ini");
    m.TestTitle.iSetY = 2020;
    m.DeviceVariant = static_cast<std::uint8_t>(deviceVariant);
    return m;
}

// Every setting as Vud.ini would hold it.
std::string iniText(const MeasurementModel& m)
{
    // The file name carries the process id. Any old file is removed before saving and the file is
    // removed after reading, so only this save is compared.
    const std::string path = "/tmp/setparam-rules-" + std::to_string(::getpid()) + ".ini";
    std::remove(path.c_str());
    // EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function.
    EXPECT_TRUE(SaveSettings(m, path));
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::remove(path.c_str());
    return all.str();
}

using Edit = std::function<void(DialogInput&)>;

// One table case: the edit applied to the filled input, the expected refusing row (0 meaning
// accepted) and, for row 12, which of its three message forms.
struct RowCase {
    const char* name;
    int deviceVariant;
    Edit edit;
    int row;  // 0: accepted
    int form;
};

// Lets gtest print a case by its name when reporting a parameter.
std::ostream& operator<<(std::ostream& os, const RowCase& c) { return os << c.name; }

class RowTest : public ::testing::TestWithParam<RowCase> {};

// Fills the input from a default model, applies the case's edit and stores everything. An accepted
// case must get no refusal. A refused one must name the expected row and give its exact Chinese
// (pick(true)) and English texts.
TEST_P(RowTest, AcceptsOrRefusesWithTheRowsMessage)
{
    const RowCase& c = GetParam();
    MeasurementModel m = defaults(c.deviceVariant);
    DialogInput in = fromModel(m);
    c.edit(in);
    const auto refusal = storeAll(in, m);
    if (c.row == 0) {
        // The streamed refusal is read only when the check fails, that is when a refusal exists.
        EXPECT_FALSE(refusal) << "refused by row " << refusal->row << ": " << refusal->en;
        return;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->row, c.row);
    const Message& expected = message(c.row, c.form);
    EXPECT_STREQ(refusal->pick(true), expected.zh);
    EXPECT_STREQ(refusal->pick(false), expected.en);
}

// Repeats one Chinese character. Per the comment above kRows, each counts two bytes toward the
// 128-byte title limit, so 64 pass and 65 are refused.
std::string chinese(int characters)
{
    std::string s;
    for (int i = 0; i < characters; ++i) s += "断";
    return s;
}

// Builds an edit that sets one string field, named by member pointer, to value.
Edit text(std::string DialogInput::*field, std::string value)
{
    return [field, value](DialogInput& in) { in.*field = value; };
}

// Applies a, then b, so one case can change two fields.
Edit both(Edit a, Edit b)
{
    return [a, b](DialogInput& in) {
        a(in);
        b(in);
    };
}

// Selects the second sample-rate choice (10 ksps in row 12's messages) and sets the test time. On
// variant 0 the choice does not widen the range, so 12 s is refused with the 0.1~9.9 form. On
// variant 1 it allows 0.1 to 20.0 s with its own message.
Edit tenKsps(std::string value)
{
    return [value](DialogInput& in) {
        in.sampleRate1 = true;
        in.m3TestTime = value;
    };
}

using D = DialogInput;

// 128 GBK bytes fit a title text (64 Chinese characters); one more byte does not.
const RowCase kRows[] = {
    {"xhgg_128_ascii", 0, text(&D::strSetXHGG, std::string(128, 'x')), 0, 0},
    {"xhgg_64_chinese", 0, text(&D::strSetXHGG, chinese(64)), 0, 0},
    {"xhgg_129", 0, text(&D::strSetXHGG, std::string(129, 'x')), 1, 0},
    {"xhgg_65_chinese", 0, text(&D::strSetXHGG, chinese(65)), 1, 0},
    {"zzdw_129", 0, text(&D::strSetZZDW, std::string(129, 'x')), 2, 0},
    {"ccbh_129", 0, text(&D::strSetCCBH, std::string(129, 'x')), 3, 0},
    {"year_1900", 0, text(&D::setY, "1900"), 0, 0},
    {"year_2099", 0, text(&D::setY, "2099"), 0, 0},
    {"year_1899", 0, text(&D::setY, "1899"), 4, 0},
    {"year_2100", 0, text(&D::setY, "2100"), 4, 0},
    {"year_default_0011", 0, text(&D::setY, "0011"), 4, 0},
    {"year_empty", 0, text(&D::setY, ""), 4, 0},
    {"year_fraction", 0, text(&D::setY, "2000.5"), 4, 0},
    {"month_1_and_12", 0, both(text(&D::setM, "01"), text(&D::setD, "31")), 0, 0},
    {"month_12", 0, text(&D::setM, "12"), 0, 0},
    {"month_0", 0, text(&D::setM, "0"), 5, 0},
    {"month_13", 0, text(&D::setM, "13"), 5, 0},
    {"day_0", 0, text(&D::setD, "00"), 6, 0},
    {"day_32", 0, text(&D::setD, "32"), 6, 0},
    {"sydd_129", 0, text(&D::strSetSYDD, std::string(129, 'x')), 7, 0},
    {"sydw_129", 0, text(&D::strSetSYDW, std::string(129, 'x')), 8, 0},
    {"syry_129", 0, text(&D::strSetSYRY, std::string(129, 'x')), 9, 0},
    {"syyq_129", 0, text(&D::strSetSYYQ, std::string(129, 'x')), 10, 0},
    {"remark_129", 0, text(&D::strSetBZ, std::string(129, 'x')), 11, 0},
    {"time_0.1", 0, text(&D::m3TestTime, "0.1"), 0, 0},
    {"time_9.9", 0, text(&D::m3TestTime, " 9.9 "), 0, 0},
    {"time_0.09", 0, text(&D::m3TestTime, "0.09"), 12, 0},
    {"time_10", 0, text(&D::m3TestTime, "10"), 12, 0},
    {"time_9.94_beyond", 0, text(&D::m3TestTime, "9.94"), 12, 0},
    {"time_not_a_number", 0, text(&D::m3TestTime, "3..2"), 12, 0},
    {"time_variant0_ignores_10k", 0, tenKsps("12"), 12, 0},
    {"time_10k_20.0", 1, tenKsps("20.0"), 0, 0},
    {"time_10k_0.1", 1, tenKsps("0.1"), 0, 0},
    {"time_10k_20.1", 1, tenKsps("20.1"), 12, 1},
    {"time_10k_0", 1, tenKsps("0"), 12, 1},
    {"time_100k_9.9", 1, text(&D::m3TestTime, "9.9"), 0, 0},
    {"time_100k_10", 1, text(&D::m3TestTime, "10"), 12, 2},
    {"length_0.1", 0, text(&D::testResLength, "0.1"), 0, 0},
    {"length_999.94", 0, text(&D::testResLength, "999.94"), 0, 0},
    {"length_0.04", 0, text(&D::testResLength, "0.04"), 13, 0},
    {"length_999.96", 0, text(&D::testResLength, "999.96"), 13, 0},
    {"distance_999.9", 0, text(&D::testResDistance, "999.9"), 0, 0},
    {"distance_0", 0, text(&D::testResDistance, "0"), 14, 0},
    {"tt11_0", 0, text(&D::tt11, "0"), 0, 0},
    {"tt12_99.94", 0, text(&D::tt12, "99.94"), 0, 0},
    {"tt2_99.96", 0, text(&D::tt2, "99.96"), 15, 0},
    {"tt11_negative", 0, text(&D::tt11, "-0.1"), 15, 0},
    {"ss11_99.9", 0, text(&D::ss11, "99.9"), 0, 0},
    {"ss2_100", 0, text(&D::ss2, "100"), 16, 0},
    {"ss12_empty", 0, text(&D::ss12, ""), 16, 0},
    {"pp11_0", 0, text(&D::pp11, "0"), 0, 0},
    {"pp22_99.9", 0, text(&D::pp22, "99.9"), 0, 0},
    {"pp12_100", 0, text(&D::pp12, "100"), 17, 0},
    {"pp21_100", 0, text(&D::pp21, "100"), 17, 0},
    {"supply_5", 0, text(&D::setVoltage, "5"), 0, 0},
    {"supply_260", 0, text(&D::setVoltage, "260"), 0, 0},
    {"supply_4", 0, text(&D::setVoltage, "4"), 18, 0},
    {"supply_261", 0, text(&D::setVoltage, "261"), 18, 0},
    {"close_1", 0, text(&D::closeTime, "1"), 0, 0},
    {"close_9900", 0, text(&D::closeTime, "9900"), 0, 0},
    {"close_0", 0, text(&D::closeTime, "0"), 19, 0},
    {"open_9901", 0, text(&D::openTime, "9901"), 20, 0},
    {"close_open_999", 0, text(&D::closeOpenDelay, "999"), 0, 0},
    {"close_open_1000", 0, text(&D::closeOpenDelay, "1000"), 21, 0},
    {"open_close_0", 0, text(&D::openCloseDelay, "0"), 22, 0},
    {"oco1_is_open_start", 0, text(&D::openCloseOpenDelay1, "0"), 22, 0},
    {"oco2_is_close_start", 0, text(&D::openCloseOpenDelay2, "0"), 21, 0},
    {"coc1_is_close_start", 0, text(&D::closeOpenCloseDelay1, "1000"), 21, 0},
    {"coc2_is_open_start", 0, text(&D::closeOpenCloseDelay2, "1000"), 22, 0},
    {"start_5", 0, text(&D::m1StartVoltage, "5"), 0, 0},
    {"start_4", 0, text(&D::m1StartVoltage, "4"), 23, 0},
    {"start_221", 0, text(&D::m1StartVoltage, "221"), 23, 0},
    {"stop_equal_start", 0, both(text(&D::m1StartVoltage, "60"), text(&D::m1StopVoltage, "60")), 0, 0},
    {"stop_220", 0, both(text(&D::m1StartVoltage, "220"), text(&D::m1StopVoltage, "220")), 0, 0},
    {"stop_below_start", 0, both(text(&D::m1StartVoltage, "60"), text(&D::m1StopVoltage, "59")), 24, 0},
    {"stop_14", 0, both(text(&D::m1StartVoltage, "5"), text(&D::m1StopVoltage, "14")), 24, 0},
    {"stop_221", 0, text(&D::m1StopVoltage, "221"), 24, 0},
    {"step_1_and_9", 0, both(text(&D::m1VoltageOffset, "1"), text(&D::m1TimeOffset, "9")), 0, 0},
    {"step_10", 0, text(&D::m1VoltageOffset, "10"), 25, 0},
    {"step_0", 0, text(&D::m1VoltageOffset, "0"), 25, 0},
    {"interval_10", 0, text(&D::m1TimeOffset, "10"), 26, 0},
    {"interval_0", 0, text(&D::m1TimeOffset, "0"), 26, 0},
    {"trigger_0.1", 0, text(&D::trigCurrentAmps, "0.1"), 0, 0},
    {"trigger_9.9", 0, text(&D::trigCurrentAmps, "9.9"), 0, 0},
    {"trigger_0.04", 0, text(&D::trigCurrentAmps, "0.04"), 27, 0},
    {"trigger_9.96", 0, text(&D::trigCurrentAmps, "9.96"), 27, 0},
};

// Test names may hold only letters, digits and underscores, so any other character becomes '_';
// for example, time_0.1 runs as time_0_1.
INSTANTIATE_TEST_SUITE_P(Rows, RowTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// What a refusal leaves behind: the fields before it stored, the ones after untouched.
TEST(StoreOrder, FieldsBeforeARefusalAreAlreadyStored)
{
    // Each case edits several fields and expects a refusal at the given row; check compares the
    // result with the model before storeAll. Earlier rows hold their new values, while the refused
    // field and all later ones keep the old.
    struct Case {
        const char* name;
        Edit edit;
        int row;
        std::function<void(const MeasurementModel&, const MeasurementModel&)> check;
    };
    const Case cases[] = {
        {"month refused after the year",
         [](D& in) { in.setY = "1999"; in.setM = "13"; in.strSetSYDD = "elsewhere"; }, 5,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // Year 1999 passes row 4 and is stored; month 13 stops at row 5, so the site text of
             // row 7 is never reached.
             EXPECT_EQ(m.TestTitle.iSetY, 1999);
             EXPECT_EQ(m.TestTitle.iSetM, before.TestTitle.iSetM);
             EXPECT_EQ(m.TestTitle.strSetSYDD, before.TestTitle.strSetSYDD);
         }},
        {"sensor length refused after the mode values",
         [](D& in) { in.m3TestTime = "7.5"; in.testMode = 3; in.duanKouShu = 3; in.testResLength = "0"; }, 13,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // Test time 7.5 s is stored as 75 tenths, together with the mode and channel count,
             // before row 13 refuses length 0.
             EXPECT_EQ(m.TestSettings.iM3TestTime, 75);
             EXPECT_EQ(m.TestSettings.iTestMode, 3);
             EXPECT_EQ(m.TestSettings.iDuanKouShu, 3);
             EXPECT_EQ(m.TestSettings.iTestResLength, before.TestSettings.iTestResLength);
             // Channel flags follow only a completed OK.
             EXPECT_EQ(m.TestSettings.iTimeDisplay, before.TestSettings.iTimeDisplay);
         }},
        {"definition time refused after the velocity selection",
         [](D& in) { in.fixedVelocity = -1; in.editableVelocity = 4; in.tt11 = "12.5"; in.tt2 = "200"; }, 15,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // Editable item 4 codes as 304 on page 1, and 12.5 ms as 1250 hundredths; tt2 200
             // exceeds 99.9 and stops at row 15.
             EXPECT_EQ(m.TestSettings.iOutSddyS, 304);
             EXPECT_EQ(m.TestSettings.iSpeedPage, 1);
             EXPECT_EQ(m.TestSettings.iTT11, 1250);
             EXPECT_EQ(m.TestSettings.iTT2, before.TestSettings.iTT2);
         }},
        {"supply voltage refused after the supply mode, before the operation",
         [](D& in) { in.sourceKind = 2; in.setVoltage = "300"; in.operateMode = 4; }, 18,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // On variant 0, supply kind 2 is stored as 2 with no coil bit. 300 V exceeds row 18's
             // 260 V, so operation 4, stored later, is not stored.
             EXPECT_EQ(m.TestSettings.iSourceMode, 2);
             EXPECT_EQ(m.TestSettings.iSetVoltage, before.TestSettings.iSetVoltage);
             EXPECT_EQ(m.TestSettings.iOperateMode, before.TestSettings.iOperateMode);
         }},
        {"open time refused after the operation and the close time",
         [](D& in) { in.operateMode = 2; in.closeTime = "120"; in.openTime = "0"; }, 20,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // Operation 2 and the 120 ms close time are stored; open time 0 stops at row 20.
             EXPECT_EQ(m.TestSettings.iOperateMode, 2);
             EXPECT_EQ(m.TestSettings.iCloseTime, 120);
             EXPECT_EQ(m.TestSettings.iOpenTime, before.TestSettings.iOpenTime);
         }},
        {"trigger current refused after the criterion and the trigger flags",
         [](D& in) {
             in.lowVolTrigIndex = 1;
             in.trigVoltage = false;
             in.trigCurrentAmps = "10";
             in.results[0] = false;
         },
         27,
         [](const MeasurementModel& m, const MeasurementModel& before) {
             // Trigger index 1 is stored as 2 and the cleared voltage trigger as 0. 10 A exceeds
             // row 27's 9.9 A, so iSwitchTimeDisplay, which results[0] would change, keeps its old
             // value.
             EXPECT_EQ(m.TestSettings.iLowVolTrig, 2);
             EXPECT_EQ(m.TestSettings.iTrigModeVoltage, 0);
             EXPECT_EQ(m.TestSettings.iTrigCurrent, before.TestSettings.iTrigCurrent);
             EXPECT_EQ(m.TestSettings.iSwitchTimeDisplay, before.TestSettings.iSwitchTimeDisplay);
         }},
    };
    // Every case starts from fresh defaults, so each partial store is measured against an
    // untouched copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementModel m = defaults();
        const MeasurementModel before = m;
        DialogInput in = fromModel(m);
        c.edit(in);
        const auto refusal = storeAll(in, m);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->row, c.row);
        c.check(m, before);
    }
}

// Halves go to the even neighbour; the edits are single precision.
TEST(StoreValues, RoundingAndUnits)
{
    // Each edit is scaled to its field's unit and rounded, halves to even. For example, 3.25 s
    // gives 32.5 and so 32 tenths, 6.25 gives 62, 99.5 ms gives 100 and 0.25 A gives 2 tenths. An
    // inexact entry rounds by its single-precision value: 12.345 is 1234.50003 hundredths and so
    // 1235.
    struct Case {
        Edit edit;
        std::function<int(const TDataTableType&)> field;
        int expected;
    };
    const Case cases[] = {
        {text(&D::m3TestTime, "3.26"), [](const auto& s) { return s.iM3TestTime; }, 33},
        {text(&D::m3TestTime, "3.25"), [](const auto& s) { return s.iM3TestTime; }, 32},
        // Single precision: 3.35 is 3.3499999 and 12.345 is 12.3450003.
        {text(&D::m3TestTime, "3.35"), [](const auto& s) { return s.iM3TestTime; }, 33},
        {text(&D::testResLength, "999.94"), [](const auto& s) { return s.iTestResLength; }, 9999},
        {text(&D::testResDistance, "0.05"), [](const auto& s) { return s.iTestResDistance; }, 1},
        {text(&D::tt11, "12.345"), [](const auto& s) { return s.iTT11; }, 1235},
        {text(&D::ss2, "6.25"), [](const auto& s) { return s.iSS2; }, 62},
        {text(&D::pp21, "90"), [](const auto& s) { return s.iPP21; }, 900},
        {text(&D::setVoltage, "110.5"), [](const auto& s) { return s.iSetVoltage; }, 110},
        {text(&D::closeTime, "99.5"), [](const auto& s) { return s.iCloseTime; }, 100},
        {text(&D::trigCurrentAmps, "0.25"), [](const auto& s) { return s.iTrigCurrent; }, 2},
    };
    for (const Case& c : cases) {
        MeasurementModel m = defaults();
        DialogInput in = fromModel(m);
        c.edit(in);
        // No case may be refused; the field is read only after a full store.
        ASSERT_FALSE(storeAll(in, m));
        EXPECT_EQ(c.field(m.TestSettings), c.expected);
    }
}

// A full store rebuilds the twelve channel flags from the channel count, in three groups of four:
// one flag per group for one channel, two for two, all four for three. TailMargin follows the test
// time: 5 for 0.5 s (also with two channels, as in the dialog OK test) and 14 for 0.6 s and 2.0 s.
TEST(StoreValues, SuccessRebuildsChannelFlagsAndTailMargin)
{
    struct Case {
        int duanKouShu;
        const char* time;
        std::array<std::uint8_t, 12> flags;
        int tailMargin;
    };
    const Case cases[] = {
        {1, "0.5", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 5},
        {2, "0.6", {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, 14},
        {3, "2.0", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 14},
    };
    for (const Case& c : cases) {
        MeasurementModel m = defaults();
        m.TestSettings.iTimeDisplay.fill(0);  // a fresh Vud.ini
        DialogInput in = fromModel(m);
        in.duanKouShu = c.duanKouShu;
        in.m3TestTime = c.time;
        ASSERT_FALSE(storeAll(in, m));
        EXPECT_EQ(m.TestSettings.iTimeDisplay, c.flags);
        EXPECT_EQ(m.TailMargin, c.tailMargin);
    }
}

// Under test mode 1, operation 5 is stored as 0. Variant 0 has no coil type, so coil hold is
// dropped and supply kind 2 is stored plainly.
TEST(StoreValues, OperationAndSupplyCoding)
{
    MeasurementModel m = defaults(0);
    DialogInput in = fromModel(m);
    in.testMode = 1;
    in.operateMode = 5;
    in.sourceKind = 2;
    in.coilHold = true;  // no coil type on this instrument
    ASSERT_FALSE(storeAll(in, m));
    EXPECT_EQ(m.TestSettings.iOperateMode, 0);
    EXPECT_EQ(m.TestSettings.iSourceMode, 2);

    // Variant 1 keeps operation 1 and stores kind 3 plus 16 for coil hold, and fromModel reads
    // both back. Test mode 2 then stores operation 4 as given.
    m = defaults(1);
    in = fromModel(m);
    in.testMode = 1;
    in.operateMode = 1;
    in.sourceKind = 3;
    in.coilHold = true;
    ASSERT_FALSE(storeAll(in, m));
    EXPECT_EQ(m.TestSettings.iOperateMode, 1);
    EXPECT_EQ(m.TestSettings.iSourceMode, 3 + 16);
    EXPECT_TRUE(fromModel(m).coilHold);
    EXPECT_EQ(fromModel(m).sourceKind, 3);

    in.testMode = 2;
    in.operateMode = 4;
    ASSERT_FALSE(storeAll(in, m));
    EXPECT_EQ(m.TestSettings.iOperateMode, 4);
}

// Fixed item i codes as 16 × (i + 1) on page 0, so item 0 is 16 and item 12 is 208. Editable item
// j codes as 240 + 16 × j on page 1, so item 4 is 304. No selection codes as 224 on page 1, and
// decodeVelocity returns each pair unchanged.
TEST(Velocity, CodingBothWays)
{
    struct Case {
        int fixed, editable, code, page;
    };
    const Case cases[] = {
        {0, -1, 16, 0}, {12, -1, 208, 0}, {-1, 0, 240, 1}, {-1, 4, 304, 1}, {-1, 5, 320, 1}, {-1, -1, 224, 1},
    };
    for (const Case& c : cases) {
        const VelocityCode v = encodeVelocity(c.fixed, c.editable);
        EXPECT_EQ(v.iOutSddyS, c.code);
        EXPECT_EQ(v.iSpeedPage, c.page);
        EXPECT_EQ(decodeVelocity(c.code), std::make_pair(c.fixed, c.editable));
    }
    // Codes that name no item select nothing.
    EXPECT_EQ(decodeVelocity(0), std::make_pair(-1, -1));
    EXPECT_EQ(decodeVelocity(336), std::make_pair(-1, -1));

    // fromModel uses the same decoding for the model's iOutSddyS.
    MeasurementModel m = defaults();
    m.TestSettings.iOutSddyS = 304;
    EXPECT_EQ(fromModel(m).editableVelocity, 4);
    EXPECT_EQ(fromModel(m).fixedVelocity, -1);
}

// fromModel shows stored units as the edits show them. Tenths get one decimal (33 as 3.3, 62 as
// 6.2, 3 as 0.3), and hundredths also get one (1250 as 12.5). The month has two digits and the
// year four, so year 11 reads 0011.
TEST(Filling, ModelShownAsTheDialogShowsIt)
{
    MeasurementModel m = defaults();
    TDataTableType& s = m.TestSettings;
    s.iM3TestTime = 33;
    s.iTT11 = 1250;
    s.iSS2 = 62;
    s.iTrigCurrent = 3;
    m.TestTitle.iSetM = 6;
    m.TestTitle.iSetY = 11;
    const DialogInput in = fromModel(m);
    EXPECT_EQ(in.m3TestTime, "3.3");
    EXPECT_EQ(in.tt11, "12.5");
    EXPECT_EQ(in.ss2, "6.2");
    EXPECT_EQ(in.trigCurrentAmps, "0.3");
    EXPECT_EQ(in.setM, "06");
    EXPECT_EQ(in.setY, "0011");

    // Operation shown: a low-voltage test shows close for any combined sequence.
    EXPECT_EQ(shownOperation(1, 3), 0);
    EXPECT_EQ(shownOperation(1, 1), 1);
    EXPECT_EQ(shownOperation(2, 3), 3);
    EXPECT_EQ(shownOperation(2, 5), 5);
    EXPECT_EQ(shownOperation(2, 9), 5);
}

// Storing an unchanged fill must leave the model as it was, judged by the full ini text and the
// packed title. rebuildChannelFlags runs before the copy, so the flags are already in the form a
// completed store writes.
TEST(Filling, AcceptingTheFilledDialogChangesNothing)
{
    MeasurementModel m = defaults();
    rebuildChannelFlags(m.TestSettings);
    const MeasurementModel before = m;
    ASSERT_FALSE(storeAll(fromModel(m), m));
    EXPECT_EQ(iniText(m), iniText(before));
    EXPECT_EQ(packTitle(m.TestTitle), packTitle(before.TestTitle));
}

// By capacity, 1 offers three channels only, 2 adds six, 3 offers all, and 0 is treated like 3. By
// sample rate, 0 offers both rates, 1 only the second, and 2 neither.
TEST(Choices, ByCapacityAndSampleRate)
{
    EXPECT_EQ(channelChoices(1), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(channelChoices(2), (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(channelChoices(3), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(channelChoices(0), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(sampleRateChoices(0), (std::array<bool, 2>{true, true}));
    EXPECT_EQ(sampleRateChoices(1), (std::array<bool, 2>{false, true}));
    EXPECT_EQ(sampleRateChoices(2), (std::array<bool, 2>{false, false}));
}

// storeHeader checks and stores title fields only: a test time of 99, which row 12 refuses on OK,
// is ignored, and the mixed Chinese type text reads back unchanged.
TEST(Header, StoresPageZeroOnly)
{
    MeasurementModel m = defaults();
    DialogInput in = fromModel(m);
    in.strSetXHGG = "ZN63-12 断路器";
    in.m3TestTime = "99";  // page 1 is not looked at
    ASSERT_FALSE(storeHeader(in, m.TestTitle));
    EXPECT_EQ(fromModel(m).strSetXHGG, "ZN63-12 断路器");
}

}  // namespace
