/*
 * Turns the model's test settings into the console's display texts and interprets the instrument's
 * reply buffers, without touching widgets. shortcutPage and settingsTexts depend on iTestMode:
 * mode 1 is the low-voltage (min. trip) test, and the other modes are timing tests. readRamp and
 * readStep classify replies by their length and fixed bytes. stepFinished and
 * offersOppositeOperation decide from contact counts how the sequence goes on.
 */
#include "TestConsoleRules.h"

#include <cstdio>

#include "StateBits.h"

namespace console {

namespace {

// The result is cut off at 127 characters if the formatted text is longer than the buffer.
std::string formatInt(const char* fmt, int value)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

}  // namespace

// In the min. trip test, all four value fields lead to the min. trip page. In other tests, the
// first field opens the test mode page, the second and third open the velocity page, and the
// fourth opens the sequence page. The source field, and anything else, opens the power page.
int shortcutPage(int iTestMode, Field field)
{
    const bool minTrip = iTestMode == 1;
    switch (field) {
    case FieldTestMode: return kPageTestMode;
    case FieldFirst: return minTrip ? kPageMinTrip : kPageTestMode;
    case FieldSecond:
    case FieldThird: return minTrip ? kPageMinTrip : kPageVelocity;
    case FieldFourth: return minTrip ? kPageMinTrip : kPageSequence;
    default: return kPagePower;
    }
}

const char* operationName(const MeasurementModel& m, int iOperateMode)
{
    static const char* const zh[] = {"合闸", "分闸", "合分", "分合", "分合分", "合分合"};
    static const char* const en[] = {"C", "O", "C-O", "O-C", "O-C-O", "C-O-C"};
    // Any index outside 0..5, including a negative one, falls back to the last name, "合分合" /
    // "C-O-C".
    const int k = iOperateMode < 0 || iOperateMode > 5 ? 5 : iOperateMode;
    return pick(m, zh[k], en[k]);
}

std::string voltsText(int volts) { return formatInt("%d V", volts); }

SettingsTexts settingsTexts(const MeasurementModel& m, int currentVolts)
{
    const TDataTableType& s = m.TestSettings;
    SettingsTexts t;
    if (s.iTestMode == 1) {
        t.testMode = pick(m, "低电压动作", "Min.trip");
        t.labels = {pick(m, "起始电压：", "start vol"), pick(m, "终止电压：", "end vol"),
                    pick(m, "升压幅度：", "pulse step"), pick(m, "间隔时间：", "pulse interval")};
        t.values = {voltsText(s.iM1StartVoltage), voltsText(s.iM1StopVoltage), voltsText(s.iM1VoltageOffset),
                    formatInt("%d S", s.iM1TimeOffset)};
        // The min. trip test shows the console's current voltage as the supply and returns before
        // the timing texts are built.
        t.source = voltsText(currentVolts);
        return t;
    }
    t.testMode = s.iTestMode == 2 ? pick(m, "时间", "time") : pick(m, "时间--速度", "time-motion");
    t.labels = {pick(m, "测量时间：", "timelength"), pick(m, "最大速度：", "maxspeed"), pick(m, "断口数：", "channels"),
                pick(m, "合分操作：", "Sequence")};
    char seconds[32];
    // iM3TestTime is in tenths of a second, so 25 shows as "2.5 S".
    std::snprintf(seconds, sizeof seconds, "%.1f S", s.iM3TestTime / 10.0);
    const char* channels = s.iDuanKouShu == 1 ? pick(m, "3个", "3") : s.iDuanKouShu == 2 ? pick(m, "6个", "6")
                                                                                          : pick(m, "12个", "12");
    // The maximum speed value is always the fixed text "10 ms".
    t.values = {seconds, "10 ms", channels, operationName(m, s.iOperateMode)};
    switch (supplyKind(s)) {
    case 1:
        t.source = s.InterPowerMode == 1 ? std::string(pick(m, "内电源", "internal power"))
                                         : formatInt(pick(m, "内电源%d V", "internal power%d V"), s.iSetVoltage);
        break;
    case 2: t.source = pick(m, "外电源", "external power"); break;
    case 3: t.source = pick(m, "外同步", "external trigger"); break;
    // Any other supply kind leaves source as nullopt, so the console keeps the field's current
    // text.
    default: break;
    }
    return t;
}

RampReading readRamp(const ByteBuffer& reply)
{
    // A 5-byte reply counts as progress whatever its bytes are, and its third byte is the voltage.
    // Replies that are neither 5 nor 3 bytes long give the default KeepTicking.
    if (reply.size() == 5) return {RampReading::Progress, reply[2]};
    if (reply.size() != 3) return {};
    const bool on = reply[0] == 0xF9 && reply[1] == 0xAA && reply[2] == 0x55;
    return {on ? RampReading::On : RampReading::Failed, 0};
}

StepReading readStep(const ByteBuffer& reply, bool waiting)
{
    StepReading r;
    if (reply.size() == 3 && reply[0] == 0xFA && reply[1] == 0xAA && reply[2] == 0x55) {
        r.kind = StepReading::SequenceOver;
    } else if (reply.size() == 5) {
        r.kind = StepReading::Voltage;
        r.volts = reply[2];
    } else if (reply.size() == 7 && reply[0] == 0xFA && reply[1] == 0x03) {
        r.kind = StepReading::Contacts;
        r.s1 = reply[2];
        r.s2 = reply[3];
        r.volts = reply[4];
    } else {
        // Replies that match nothing are ignored until the wait ends.
        r.kind = waiting ? StepReading::KeepWaiting : StepReading::Stopped;
    }
    return r;
}

bool stepFinished(const TDataTableType& s, int closed)
{
    // Operation 1 is an open ("分闸" / "O"), so it ends when no contact is closed. Every other
    // operation ends once the closed count reaches the channel count.
    if (s.iOperateMode == 1) return closed == 0;
    return closed >= channelsForDuanKouShu(s.iDuanKouShu);
}

bool offersOppositeOperation(const TDataTableType& s, bool anyClosed)
{
    // Only test modes 2 to 4 qualify. A close (operation 0) qualifies when a contact is already
    // closed, and an open (operation 1) qualifies when none is.
    if (s.iTestMode < 2 || s.iTestMode > 4) return false;
    return (anyClosed && s.iOperateMode == 0) || (!anyClosed && s.iOperateMode == 1);
}

}  // namespace console
