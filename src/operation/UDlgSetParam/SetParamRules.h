#pragma once
// The test settings dialog's rules that need no widget: what each control shows for the
// model, which choices exist, and the OK validation that stores the controls back into
// the model field by field, in a fixed order, stopping at the first refused value.
// Plain C++ so a table of inputs tests them without a window.

#include <array>
#include <optional>
#include <string>

#include "GlobVar.h"

namespace setparam {

// Pages of the dialog.
enum Page {
    PageUserInfo,
    PageTestMode,
    PageVelocity,
    PagePower,
    PageSequence,
    PageMinTrip,
    PageTrigger,
    PageResults,
    PageCount
};

inline constexpr int kFixedVelocityCount = 13;
inline constexpr int kEditableVelocityCount = 6;
inline constexpr int kOperationCount = 6;

// What the dialog's controls hold. Edit texts are UTF-8 as typed; selections are indexes
// (-1: nothing selected). Filled from the model by fromModel, read back by the dialog.
struct DialogInput {
    // Page 0.
    std::string strSetXHGG, strSetZZDW, strSetCCBH;
    std::string setY, setM, setD;
    std::string strSetSYDD, strSetSYDW, strSetSYRY, strSetSYYQ, strSetBZ;
    // Page 1.
    std::string m3TestTime;
    int testMode = 0;           // 1..4, 0 when no button is checked
    int timeIntervalIndex = 0;  // RGTimeInterval
    bool sampleRate1 = false;   // 10 ksps checked
    int resSetUp = 0;           // 0, 1, or 2 when neither button is checked
    std::string testResLength, testResDistance;
    // Page 2.
    int duanKouShu = 0;  // 1..3, 0 when no button is checked
    int fixedVelocity = -1;
    int editableVelocity = -1;
    std::string tt11, tt12, tt2, ss11, ss12, ss2, pp11, pp12, pp21, pp22;
    // Page 3.
    int sourceKind = 1;     // 1 internal, 2 external supply, 3 external trigger
    bool coilHold = false;  // rbCir2 "电保持"
    std::string setVoltage;
    // Page 4.
    int operateMode = 0;  // 0..5
    std::string closeTime, openTime, closeOpenDelay, openCloseDelay;
    std::string openCloseOpenDelay1, openCloseOpenDelay2, closeOpenCloseDelay1, closeOpenCloseDelay2;
    // Page 5.
    std::string m1StartVoltage, m1StopVoltage, m1VoltageOffset, m1TimeOffset;
    int lowVolTrigIndex = 0;
    // Page 6.
    bool trigVoltage = false, trigCurrent = false, trigSensor = false, trigCloseOpen = false;
    std::string trigCurrentAmps;
    // Page 7: cbSwitchTimeDisplay .. cbMaxSpeedDisplay.
    std::array<bool, 8> results{};
};

// The controls as the model fills them (texts formatted, selections decoded).
DialogInput fromModel(const MeasurementModel& m);

// A refused value: the validation row (1..27) and its message.
struct Refusal {
    int row = 0;
    const char* zh = "";
    const char* en = "";
    const char* pick(bool chinese) const { return chinese ? zh : en; }
};

// The header fields of page 0 (rows 1..11), each stored as soon as it passes.
std::optional<Refusal> storeHeader(const DialogInput& in, TTestTitle& title);

// Every page (rows 1..27) with the storing order between the checks; on success also the
// channel flags from iDuanKouShu and TailMargin. On a refusal the fields before the
// refused one are already stored.
std::optional<Refusal> storeAll(const DialogInput& in, MeasurementModel& m);

// Velocity definition coding: fixed item k is (k + 1) x 16 on speed page 0, editable item
// k is (k + 15) x 16 on page 1, no selection 224 on page 1.
struct VelocityCode {
    int iOutSddyS = 0;
    int iSpeedPage = 0;
};
VelocityCode encodeVelocity(int fixedIndex, int editableIndex);
// The selection iOutSddyS stands for: {fixed, editable}, the other -1 (both -1 when the
// code names no item).
std::pair<int, int> decodeVelocity(int iOutSddyS);

// Which channel-count buttons ("3", "6", "12") the capacity gbSystemEntryNum allows.
std::array<bool, 3> channelChoices(int gbSystemEntryNum);
// Which sample-rate buttons ({100 ksps, 10 ksps}) the instrument's SampleRate allows.
std::array<bool, 2> sampleRateChoices(int sampleRate);
// The operation button shown for the model: "合闸" for a low-voltage test with a combined
// sequence, the last button for codes above 5.
int shownOperation(int iTestMode, int iOperateMode);
// A low-voltage test allows only close and open.
inline bool operationAllowed(int testMode, int operation) { return testMode != 1 || operation <= 1; }
// The result rows group shows for a close or open operation only.
inline bool resultRowsShown(int operation) { return operation <= 1; }

// Texts of the two velocity lists and the criterion list in the interface language.
const char* fixedVelocityText(int index, bool chinese);
const char* editableVelocityText(int index, bool chinese);
const char* lowVolTrigText(int index, bool chinese);

}  // namespace setparam
