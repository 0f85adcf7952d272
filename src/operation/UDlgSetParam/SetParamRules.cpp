/*
 * Converts between the stored test settings and the texts and indexes of the settings dialog.
 * `fromModel` formats stored integers (tenths, hundredths) as one-decimal texts and decodes codes
 * into selection indexes. `storeAll` goes the other way in a fixed order: it parses each text,
 * checks its range, scales and rounds it back to an integer and writes it at once, returning the
 * first refusal with its row and bilingual message. Edit texts must parse entirely through
 * `parseSingle` or `parseInteger`. The constant tables supply the list texts in either language by
 * index.
 */
#include "SetParamRules.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "SampleAccess.h"
#include "TextCodec.h"

namespace setparam {

namespace {

// One list entry in both languages; `pickPair` chooses the side.
struct Pair {
    const char* zh;
    const char* en;
};

// Entry k is stored by `encodeVelocity` as (k + 1) x 16 on speed page 0.
constexpr Pair kFixedVelocity[kFixedVelocityCount] = {
    {"分后10ms，合前10ms", "O point+10ms,C point -10ms"},
    {"分合前后各5ms", "O point+5ms,C point -5ms"},
    {"分后6mm，合前6mm", "O point+6mm,C point -6mm"},
    {"分后6mm，合全程", "O point+6mm,C (100% travel)"},
    {"分后12mm，合前12mm", "O point+12mm,C point -12mm"},
    {"分后12mm，合全程", "O point+12mm,C(100% travel)"},
    {"分后32mm,合前16mm", "O point+32mm,C point -16mm"},
    {"分后72mm,合前36mm", "O point+72mm,C point -36mm"},
    {"分后90mm,合前40mm", "O point+90mm,C point -40mm"},
    {"分合全程", "O  or C(100% travel)"},
    {"分合全程10%-90%", "O  or C(10% travel-90% travel )"},
    {"分-行程90%，行程10%-合", "O  to 90% travel,10% travel to C"},
    {"分-行程80%，行程20%-合", "O  to 80% travel,20% travel to C"},
};

// Entry k is stored as (k + 15) x 16 on speed page 1.
constexpr Pair kEditableVelocity[kEditableVelocityCount] = {
    {"分后                 ms,合前                 ms", "O point+                 ms,C point-                 ms"},
    {"分合前后各                 ms", "O/C point+/-                 ms"},
    {"分后                 mm,合前                 mm", "O point+                 mm,C point-                 mm"},
    {"分后                 mm,合全程 ", "O point+                 mm,C (100% travel)"},
    {"分合全程                 ％～                 ％", "O/C travel                 %~                 %"},
    {"分－行程                 ％，行程                 ％－合", "O to travel                 %,travel               % to C"},
};

// Index 0 and 1 stand for `iLowVolTrig` 1 and 2: `fromModel` subtracts 1 and `storeAll` adds 1.
constexpr Pair kLowVolTrig[2] = {{"断口分合", "contact state"}, {"辅助开关切换", "coil current"}};

// Each title text holds 128 bytes of GBK: a longer text would be cut when stored.
constexpr std::size_t kTextBytes = 128;

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    // A blank or empty text trims to an empty string, which both parsers refuse.
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A numeric edit as a single-precision number; nullopt when it does not parse.
std::optional<float> parseSingle(const std::string& text)
{
    std::string t = trim(text);
    // `from_chars` rejects a leading plus, so it is dropped here. A lone "+" then becomes empty
    // and is refused.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed, so "1.5mm" or "1,5" fail. The `isfinite` check refuses
    // "inf" and "nan", which `from_chars` would accept.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> parseInteger(const std::string& text)
{
    std::string t = trim(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // An out-of-range integer gives a non-zero `ec`, and "12.0" stops at the dot and fails the end
    // check; both are refused.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// value x scale, rounded half to even (the product is exact in double).
std::int64_t scaled(float value, int scale) { return Nearest(static_cast<double>(value) * scale); }

// A value read in the edit's own unit that must lie in lo..hi (single-precision bounds).
std::optional<float> inRange(const std::string& text, float lo, float hi)
{
    const auto v = parseSingle(text);
    // Bounds are inclusive and checked on the value as typed, before any rounding: with hi 260,
    // "260.4" is refused although it would round to 260.
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

// A value whose scaled, rounded form must lie in lo..hi.
std::optional<std::int64_t> scaledInRange(const std::string& text, int scale, std::int64_t lo, std::int64_t hi)
{
    const auto v = parseSingle(text);
    if (!v) return std::nullopt;
    const std::int64_t s = scaled(*v, scale);
    // The range is checked after scaling and rounding. With scale 10 and 1..9999, "999.94" gives
    // 9999 and passes, while "999.96" gives 10000 and is refused.
    if (s < lo || s > hi) return std::nullopt;
    return s;
}

// Velocity definition values: value >= 0 and value x 10 rounded <= 999; stored x scale.
std::optional<std::int32_t> definitionValue(const std::string& text, int scale)
{
    const auto v = parseSingle(text);
    // The x10 check allows 0..99.9. "99.94" (999.4 rounds to 999) passes, "99.96" is refused, and
    // so is any negative. The value is then stored with its own scale, so a time of 99.9 becomes
    // 9990.
    if (!v || *v < 0 || scaled(*v, 10) > 999) return std::nullopt;
    return static_cast<std::int32_t>(scaled(*v, scale));
}

std::string format1(double v)
{
    char buf[48];
    // Always one decimal, so a value stored in hundredths loses its second decimal here.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string formatInt(long long v, int width = 0)
{
    char buf[32];
    // The precision pads with zeros to width digits: `formatInt(7, 2)` gives "07". Under printf's
    // rule, width 0 with a value of 0 prints no digits.
    std::snprintf(buf, sizeof buf, "%.*lld", width, v);
    return buf;
}

// Title fields are held as GBK bytes and shown as UTF-8.
std::string utf8Of(const String128& s) { return gbkToUtf8(s.bytes()); }

const char* pickPair(const Pair* list, int count, int index, bool chinese)
{
    // An index out of the table, including -1 for no selection, gives an empty text.
    if (index < 0 || index >= count) return "";
    return chinese ? list[index].zh : list[index].en;
}

}  // namespace

DialogInput fromModel(const MeasurementModel& m)
{
    const TDataTableType& s = m.TestSettings;
    const TTestTitle& t = m.TestTitle;
    DialogInput in;
    in.strSetXHGG = utf8Of(t.strSetXHGG);
    in.strSetZZDW = utf8Of(t.strSetZZDW);
    in.strSetCCBH = utf8Of(t.strSetCCBH);
    // The year is padded to four digits and month and day to two, so month 3 shows as "03".
    in.setY = formatInt(t.iSetY, 4);
    in.setM = formatInt(t.iSetM, 2);
    in.setD = formatInt(t.iSetD, 2);
    in.strSetSYDD = utf8Of(t.strSetSYDD);
    in.strSetSYDW = utf8Of(t.strSetSYDW);
    in.strSetSYRY = utf8Of(t.strSetSYRY);
    in.strSetSYYQ = utf8Of(t.strSetSYYQ);
    in.strSetBZ = utf8Of(t.strSetBZ);

    // Stored in tenths of a second: 25 shows as "2.5".
    in.m3TestTime = format1(s.iM3TestTime / 10.0);
    // Codes outside 1..4 show as 0, with no radio button checked; `iDuanKouShu` is treated the
    // same way below.
    in.testMode = s.iTestMode >= 1 && s.iTestMode <= 4 ? s.iTestMode : 0;
    // The stored code is 1-based and the index 0-based; a stored 0 gives -1, no selection.
    in.timeIntervalIndex = s.iTimeInterval - 1;
    in.sampleRate1 = s.iCaptureRate != 0;
    // Any non-zero stored code shows as the second button.
    in.resSetUp = s.iResSetUp != 0 ? 1 : 0;
    in.testResLength = format1(s.iTestResLength / 10.0);
    in.testResDistance = format1(s.iTestResDistance / 10.0);

    in.duanKouShu = s.iDuanKouShu >= 1 && s.iDuanKouShu <= 3 ? s.iDuanKouShu : 0;
    // At most one of the two velocity lists gets a selection; an unknown code leaves both at -1.
    const auto [fixed, editable] = decodeVelocity(s.iOutSddyS);
    in.fixedVelocity = fixed;
    in.editableVelocity = editable;
    // Stored in hundredths: 1234 shows as "12.3", and `storeAll` writes that back as 1230.
    in.tt11 = format1(s.iTT11 / 100.0);
    in.tt12 = format1(s.iTT12 / 100.0);
    in.tt2 = format1(s.iTT2 / 100.0);
    in.ss11 = format1(s.iSS11 / 10.0);
    in.ss12 = format1(s.iSS12 / 10.0);
    in.ss2 = format1(s.iSS2 / 10.0);
    in.pp11 = format1(s.iPP11 / 10.0);
    in.pp12 = format1(s.iPP12 / 10.0);
    in.pp21 = format1(s.iPP21 / 10.0);
    in.pp22 = format1(s.iPP22 / 10.0);

    // The low four bits hold the kind. Kinds 0 and 4..15 show as 3.
    const int kind = s.iSourceMode & 0x0F;
    in.sourceKind = kind == 1 || kind == 2 ? kind : 3;
    // Any bit above the low nibble (value > 15) counts as the coil flag, which `storeAll` sets as
    // 16.
    in.coilHold = m.DeviceVariant >= 1 && s.iSourceMode > 15;
    in.setVoltage = formatInt(s.iSetVoltage);

    in.operateMode = shownOperation(s.iTestMode, s.iOperateMode);
    in.closeTime = formatInt(s.iCloseTime);
    in.openTime = formatInt(s.iOpenTime);
    in.closeOpenDelay = formatInt(s.iCloseOpenDelay);
    in.openCloseDelay = formatInt(s.iOpenCloseDelay);
    in.openCloseOpenDelay1 = formatInt(s.iOpenCloseOpenDelay1);
    in.openCloseOpenDelay2 = formatInt(s.iOpenCloseOpenDelay2);
    in.closeOpenCloseDelay1 = formatInt(s.iCloseOpenCloseDelay1);
    in.closeOpenCloseDelay2 = formatInt(s.iCloseOpenCloseDelay2);

    in.m1StartVoltage = formatInt(s.iM1StartVoltage);
    in.m1StopVoltage = formatInt(s.iM1StopVoltage);
    in.m1VoltageOffset = formatInt(s.iM1VoltageOffset);
    in.m1TimeOffset = formatInt(s.iM1TimeOffset);
    // The same 1-based to 0-based shift as `iTimeInterval`.
    in.lowVolTrigIndex = s.iLowVolTrig - 1;

    // Only an exact 1 checks a box; any other code leaves it clear.
    in.trigVoltage = s.iTrigModeVoltage == 1;
    in.trigCurrent = s.iTrigModeCurrent == 1;
    in.trigSensor = s.iTrigModeSensor == 1;
    in.trigCloseOpen = s.iTrigModeCloseOpen == 1;
    in.trigCurrentAmps = format1(s.iTrigCurrent / 10.0);

    // The order must match the `flags` array in `storeAll`.
    in.results = {s.iSwitchTimeDisplay == 1,     s.iAllDistanceDisplay == 1,    s.iOpenDistanceDisplay == 1,
                  s.iOverDistanceDisplay == 1,   s.iExcessDistanceDisplay == 1, s.iReboundDistanceDisplay == 1,
                  s.iSpeedDisplay == 1,          s.iMaxSpeedDisplay == 1};
    return in;
}

std::optional<Refusal> storeHeader(const DialogInput& in, TTestTitle& t)
{
    // Binds one edit text to its destination field, its validation row and its two messages.
    struct Text {
        const std::string& value;
        String128& field;
        int row;
        const char* zh;
        const char* en;
    };
    auto store = [](const Text& x) -> std::optional<Refusal> {
        const std::string gbk = utf8ToGbk(x.value);
        // The limit counts GBK bytes, not characters: 128 ASCII letters fit, while a Chinese
        // character takes two bytes, so 64 fit and 65 are refused.
        if (gbk.size() > kTextBytes) return Refusal{x.row, x.zh, x.en};
        x.field.assign(gbk);
        return std::nullopt;
    };
    // Rows 1..3 are stored before the date is checked, so they stay stored even if the date is
    // refused.
    const Text first[] = {
        {in.strSetXHGG, t.strSetXHGG, 1, "“型号规格”字符数应在128个字符以内\r\r请重新输入！",
         "“Breaker type”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetZZDW, t.strSetZZDW, 2, "“制造单位”字符数应在128个字符以内\r\r请重新输入！",
         "“manufacturer”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetCCBH, t.strSetCCBH, 3, "“出厂编号”字符数应在128个字符以内\r\r请重新输入！",
         "“serial number”should be less than 128 characters!\r\rPlese re-enter!"},
    };
    for (const Text& x : first)
        if (auto r = store(x)) return r;

    const auto y = parseInteger(in.setY);
    // A plain integer from 1900 to 2099 is required: "1899" and "2000.5" are refused, while
    // "+2000" passes.
    if (!y || *y < 1900 || *y > 2099)
        return Refusal{4, "请正确输入“出厂日期”范围在1900--2099！\r\r请重新输入！",
                       "“breaker id”between 1900--2099!\r\rPlese re-enter!"};
    // Each date part is stored as soon as it passes, so a valid year stays stored when the month
    // is refused.
    t.iSetY = static_cast<std::uint16_t>(*y);
    const auto mo = parseInteger(in.setM);
    if (!mo || *mo < 1 || *mo > 12) return Refusal{5, "请正确输入“出厂日期”\r\r请重新输入！", "Plese re-enter “breaker id”!"};
    t.iSetM = static_cast<std::uint16_t>(*mo);
    const auto d = parseInteger(in.setD);
    // The day is checked only against 1..31, whatever the month.
    if (!d || *d < 1 || *d > 31) return Refusal{6, "请正确输入“出厂日期”\r\r请重新输入！", "Plese re-enter “breaker id”!"};
    t.iSetD = static_cast<std::uint16_t>(*d);

    // Rows 7..11, checked only after the date has passed.
    const Text second[] = {
        {in.strSetSYDD, t.strSetSYDD, 7, "“实验地点”字符数应在128个字符以内\r\r请重新输入！",
         "“test location”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetSYDW, t.strSetSYDW, 8, "“实验单位”字符数应在128个字符以内\r\r请重新输入！",
         "“company name”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetSYRY, t.strSetSYRY, 9, "“实验人员”字符数应在128个字符以内\r\r请重新输入！",
         "“operator ”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetSYYQ, t.strSetSYYQ, 10, "“实验仪器”字符数应在128个字符以内\r\r请重新输入！",
         "“test instrument ”should be less than 128 characters!\r\rPlese re-enter!"},
        {in.strSetBZ, t.strSetBZ, 11, "“备注”字符数应在128个字符以内\r\r请重新输入！",
         "“reference  ”should be less than 128 characters!\r\rPlese re-enter!"},
    };
    for (const Text& x : second)
        if (auto r = store(x)) return r;
    return std::nullopt;
}

std::optional<Refusal> storeAll(const DialogInput& in, MeasurementModel& m)
{
    // A refusal in the header returns before any setting is touched.
    if (auto r = storeHeader(in, m.TestTitle)) return r;
    TDataTableType& s = m.TestSettings;

    // Row 12: the measurement time, whose range depends on the instrument and the rate.
    std::optional<float> seconds;
    // Variant 0 allows 0.1..9.9 s at either rate. Other variants allow up to 20.0 s at 10 ksps and
    // 9.9 s otherwise.
    if (m.DeviceVariant == 0) {
        seconds = inRange(in.m3TestTime, 0.1f, 9.9f);
        if (!seconds)
            return Refusal{12, "“测量时间”范围在0.1~9.9S之间！\r\r请重新输入！",
                           "“TestLength”between 0.1~9.9S!\r\rPlese re-enter!"};
    } else if (in.sampleRate1) {
        seconds = inRange(in.m3TestTime, 0.1f, 20.0f);
        if (!seconds)
            return Refusal{12, "10Ksps “测量时间”范围在0.1~20.0S之间！\r\r请重新输入！",
                           "10Ksps “TestLength”between 0.1~20.0S!\r\rPlese re-enter!"};
    } else {
        seconds = inRange(in.m3TestTime, 0.1f, 9.9f);
        if (!seconds)
            return Refusal{12, "100Ksps “测量时间”范围在0.1~9.9S之间！\r\r请重新输入！",
                           "100Ksps “TestLength”between 0.1~9.9S!\r\rPlese re-enter!"};
    }
    // Stored in tenths: "2.5" gives 25, and the largest value, 20.0, gives 200, which fits the
    // byte.
    s.iM3TestTime = static_cast<std::uint8_t>(scaled(*seconds, 10));
    s.iCaptureRate = in.sampleRate1 ? 1 : 0;
    // Index -1 (nothing selected) stores 0.
    s.iTimeInterval = static_cast<std::uint8_t>(in.timeIntervalIndex + 1);
    // With no button checked (0), the previously stored mode is kept; `iDuanKouShu` on the next
    // line works the same way.
    if (in.testMode >= 1 && in.testMode <= 4) s.iTestMode = static_cast<std::uint8_t>(in.testMode);
    if (in.duanKouShu >= 1 && in.duanKouShu <= 3) s.iDuanKouShu = static_cast<std::uint8_t>(in.duanKouShu);
    // The value 2 (neither button checked) is stored as it is.
    s.iResSetUp = static_cast<std::uint8_t>(in.resSetUp);

    // 0.1..999.9 mm, stored in tenths as 1..9999.
    const auto length = scaledInRange(in.testResLength, 10, 1, 9999);
    if (!length)
        return Refusal{13, "“标称长度”范围在0.1~999.9mm之间！\r\r请重新输入！",
                       "Sensor length between 0.1~999.9mm!\r\rPlese re-enter!"};
    s.iTestResLength = static_cast<std::int32_t>(*length);
    const auto distance = scaledInRange(in.testResDistance, 10, 1, 9999);
    if (!distance)
        return Refusal{14, "“校准行程”范围在0.1~999.9mm之间！\r\r请重新输入！",
                       "Verify length(rotary) between 0.1~999.9mm!\r\rPlese re-enter!"};
    s.iTestResDistance = static_cast<std::int32_t>(*distance);

    // A fixed selection wins over an editable one. With neither selected, 224 is stored on page 1.
    const VelocityCode code = encodeVelocity(in.fixedVelocity, in.editableVelocity);
    s.iOutSddyS = code.iOutSddyS;
    s.iSpeedPage = static_cast<std::uint8_t>(code.iSpeedPage);

    struct Definition {
        const std::string& text;
        std::int32_t& field;
        int scale;
    };
    // Times are stored in hundredths ("12.3" gives 1230); strokes and percentages below are stored
    // in tenths.
    const Definition times[] = {{in.tt11, s.iTT11, 100}, {in.tt12, s.iTT12, 100}, {in.tt2, s.iTT2, 100}};
    for (const Definition& x : times) {
        const auto v = definitionValue(x.text, x.scale);
        if (!v)
            return Refusal{15, "“速度定义时间”范围在0~99.9ms之间！\r\r请重新输入！",
                           "Defined time between 0~99.9ms!\r\rPlese re-enter!"};
        // Within one list, entries before a refused one are already stored.
        x.field = *v;
    }
    const Definition strokes[] = {{in.ss11, s.iSS11, 10}, {in.ss12, s.iSS12, 10}, {in.ss2, s.iSS2, 10}};
    for (const Definition& x : strokes) {
        const auto v = definitionValue(x.text, x.scale);
        if (!v)
            return Refusal{16, "“速度定义行程”范围在0~99.9mm之间！\r\r请重新输入！",
                           "Defined time between 0~99.9mm!\r\rPlese re-enter!"};
        x.field = *v;
    }
    const Definition percents[] = {
        {in.pp11, s.iPP11, 10}, {in.pp12, s.iPP12, 10}, {in.pp21, s.iPP21, 10}, {in.pp22, s.iPP22, 10}};
    for (const Definition& x : percents) {
        const auto v = definitionValue(x.text, x.scale);
        if (!v)
            return Refusal{17, "“速度定义行程百分比”范围在0%~99.9%之间！\r\r请重新输入！",
                           "Defined Percentage between 0%~99.9%!\r\rPlese re-enter!"};
        x.field = *v;
    }

    // The coil bit exists only on instruments that offer the coil type.
    const int kind = in.sourceKind >= 1 && in.sourceKind <= 3 ? in.sourceKind : 3;
    // For example, kind 2 with `coilHold` set stores 18 on variant 1 and 2 on variant 0.
    s.iSourceMode = static_cast<std::uint8_t>(kind + (m.DeviceVariant >= 1 && in.coilHold ? 16 : 0));

    // Checked as typed from 5 to 260, then rounded: "12.6" stores 13.
    const auto volts = inRange(in.setVoltage, 5, 260);
    if (!volts)
        return Refusal{18, "“内电源电压设置值”范围在5V~260V之间！\r\r请重新输入！",
                       "internal power between 5V~260V!\r\rPlese re-enter!"};
    s.iSetVoltage = static_cast<std::int32_t>(Nearest(*volts));

    // An out-of-range operation falls back to 5, the last button.
    int operation = in.operateMode >= 0 && in.operateMode < kOperationCount ? in.operateMode : kOperationCount - 1;
    // This uses `iTestMode` as just stored, or the kept value when no mode was checked. A
    // low-voltage test (mode 1) allows only 0 and 1, so a combined sequence becomes 0.
    if (s.iTestMode == 1 && operation > 1) operation = 0;
    s.iOperateMode = static_cast<std::uint8_t>(operation);

    struct Duration {
        const std::string& text;
        std::int32_t& field;
        float hi;
        int row;
    };
    // Each entry pairs a text and field with its upper bound and the row it reports. The delay
    // fields share rows 21 and 22 and their messages.
    const Duration durations[] = {
        {in.closeTime, s.iCloseTime, 9900, 19},
        {in.openTime, s.iOpenTime, 9900, 20},
        {in.closeOpenDelay, s.iCloseOpenDelay, 999, 21},
        {in.openCloseDelay, s.iOpenCloseDelay, 999, 22},
        {in.openCloseOpenDelay1, s.iOpenCloseOpenDelay1, 999, 22},
        {in.openCloseOpenDelay2, s.iOpenCloseOpenDelay2, 999, 21},
        {in.closeOpenCloseDelay1, s.iCloseOpenCloseDelay1, 999, 21},
        {in.closeOpenCloseDelay2, s.iCloseOpenCloseDelay2, 999, 22},
    };
    for (const Duration& x : durations) {
        const auto v = inRange(x.text, 1, x.hi);
        if (!v) {
            // The row chooses the message, so every 999 ms entry reports as a close or open delay.
            switch (x.row) {
            case 19:
                return Refusal{19, "“合闸持续时间”范围在1~9900ms之间！\r\r请重新输入！",
                               "Close Last Time between 1~9900ms!\r\rPlese re-enter!"};
            case 20:
                return Refusal{20, "“分闸持续时间”范围在1~9900ms之间！\r\r请重新输入！",
                               "Open Last Time between 1~9900ms!\r\rPlese re-enter!"};
            case 21:
                return Refusal{21, "“合始延时”范围在1~999ms之间！\r\r请重新输入！",
                               "Close Last Time between 1~999ms!\r\rPlese re-enter!"};
            default:
                return Refusal{22, "“分始延时”范围在1~999ms之间！\r\r请重新输入！",
                               "Open Last Time between 1~999ms!\r\rPlese re-enter!"};
            }
        }
        // The lower bound is checked before rounding, so "0.6" is refused rather than rounded up
        // to 1.
        x.field = static_cast<std::int32_t>(Nearest(*v));
    }

    const auto start = inRange(in.m1StartVoltage, 5, 220);
    if (!start)
        return Refusal{23, "“起始电压”范围在5V~220V之间！\r\r请重新输入！",
                       "start voltage between 5V~220V!\r\rPlese re-enter!"};
    s.iM1StartVoltage = static_cast<std::int32_t>(Nearest(*start));
    const auto stop = inRange(in.m1StopVoltage, 15, 220);
    // The stop voltage may equal the start but not be lower: start 100 with stop 90 is refused.
    if (!stop || *stop < *start)
        return Refusal{24, "“终止电压”范围在15V~220V之间，且小于起始电压！\r\r请重新输入！",
                       "end voltage between 15V~220V,and small then start voltage!\r\rPlese re-enter!"};
    s.iM1StopVoltage = static_cast<std::int32_t>(Nearest(*stop));
    const auto step = inRange(in.m1VoltageOffset, 1, 9);
    if (!step)
        return Refusal{25, "“升压幅度”范围在1~9V之间！\r\r请重新输入！", "pulse step between 1~9V!\r\rPlese re-enter!"};
    // The 1..9 range fits the byte field.
    s.iM1VoltageOffset = static_cast<std::uint8_t>(Nearest(*step));
    const auto interval = inRange(in.m1TimeOffset, 1, 9);
    if (!interval)
        return Refusal{26, "“间隔时间”范围在1~9S之间！\r\r请重新输入！", "pulse interval between 1~9S!\r\rPlese re-enter!"};
    s.iM1TimeOffset = static_cast<std::uint8_t>(Nearest(*interval));

    // Index -1 stores 0.
    s.iLowVolTrig = static_cast<std::uint8_t>(in.lowVolTrigIndex + 1);
    s.iTrigModeVoltage = in.trigVoltage ? 1 : 0;
    s.iTrigModeCurrent = in.trigCurrent ? 1 : 0;
    s.iTrigModeSensor = in.trigSensor ? 1 : 0;
    s.iTrigModeCloseOpen = in.trigCloseOpen ? 1 : 0;

    // 0.1..9.9 A, stored in tenths as 1..99: "0.04" rounds to 0 and is refused.
    const auto amps = scaledInRange(in.trigCurrentAmps, 10, 1, 99);
    if (!amps)
        return Refusal{27, "“触发电流”范围在0.1~9.9A之间！\r\r请重新输入！", "coil curent between 0.1~9.9A!\r\rPlese re-enter!"};
    s.iTrigCurrent = static_cast<std::int32_t>(*amps);

    std::uint8_t* const flags[] = {&s.iSwitchTimeDisplay,     &s.iAllDistanceDisplay,    &s.iOpenDistanceDisplay,
                                   &s.iOverDistanceDisplay,   &s.iExcessDistanceDisplay, &s.iReboundDistanceDisplay,
                                   &s.iSpeedDisplay,          &s.iMaxSpeedDisplay};
    // `results` has 8 entries, one per pointer in `flags`.
    for (std::size_t i = 0; i < in.results.size(); ++i) *flags[i] = in.results[i] ? 1 : 0;
    // These run only after every check has passed, so they see the values stored above.
    rebuildChannelFlags(s);
    m.TailMargin = computeTailMargin(s.iM3TestTime);
    return std::nullopt;
}

VelocityCode encodeVelocity(int fixedIndex, int editableIndex)
{
    // Fixed 0 gives 16 and fixed 12 gives 208; editable 0 gives 240 and editable 5 gives 320.
    if (fixedIndex >= 0 && fixedIndex < kFixedVelocityCount) return {(fixedIndex + 1) * 16, 0};
    if (editableIndex >= 0 && editableIndex < kEditableVelocityCount) return {(editableIndex + 15) * 16, 1};
    return {14 * 16, 1};
}

std::pair<int, int> decodeVelocity(int iOutSddyS)
{
    // 208 is the highest fixed code, so anything above it is read as editable. 224 gives k = -1
    // (no selection) and 240 gives 0.
    if (iOutSddyS > 208) {
        const int k = iOutSddyS / 16 - 15;
        return {-1, k >= 0 && k < kEditableVelocityCount ? k : -1};
    }
    // Integer division ignores the low four bits, so 17 decodes like 16 (item 0); any code below
    // 16 gives -1.
    const int k = iOutSddyS / 16 - 1;
    return {k >= 0 && k < kFixedVelocityCount ? k : -1, -1};
}

std::array<bool, 3> channelChoices(int gbSystemEntryNum)
{
    // 1 allows only "3", and 2 allows "3" and "6"; every other value allows all three.
    if (gbSystemEntryNum == 1) return {true, false, false};
    if (gbSystemEntryNum == 2) return {true, true, false};
    return {true, true, true};
}

std::array<bool, 2> sampleRateChoices(int sampleRate)
{
    // 0 allows both rates and 1 only 10 ksps; any other value allows neither.
    if (sampleRate == 0) return {true, true};
    if (sampleRate == 1) return {false, true};
    return {false, false};
}

int shownOperation(int iTestMode, int iOperateMode)
{
    if (iTestMode == 1 && iOperateMode > 1) return 0;
    // Codes outside 0..4, including 5 itself, fall back to kOperationCount - 1, which is 5.
    return iOperateMode >= 0 && iOperateMode <= 4 ? iOperateMode : kOperationCount - 1;
}

const char* fixedVelocityText(int index, bool chinese)
{
    return pickPair(kFixedVelocity, kFixedVelocityCount, index, chinese);
}

const char* editableVelocityText(int index, bool chinese)
{
    return pickPair(kEditableVelocity, kEditableVelocityCount, index, chinese);
}

const char* lowVolTrigText(int index, bool chinese) { return pickPair(kLowVolTrig, 2, index, chinese); }

}  // namespace setparam
