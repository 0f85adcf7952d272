#pragma once
// The test console's rules that need no widget: the texts of its settings fields, the
// reading of the instrument's supply-ramp and low-voltage step reports, and when a step
// ends the sequence. Plain C++ so tests check them directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "GlobVar.h"

namespace console {

// Settings pages of the test settings dialog the console's shortcuts open.
inline constexpr int kPageTestMode = 1;
inline constexpr int kPageVelocity = 2;
inline constexpr int kPagePower = 3;
inline constexpr int kPageSequence = 4;
inline constexpr int kPageMinTrip = 5;

// The six settings fields: test type, four values, supply.
enum Field { FieldTestMode, FieldFirst, FieldSecond, FieldThird, FieldFourth, FieldSource, FieldCount };

// Page the shortcut of `field` opens.
int shortcutPage(int iTestMode, Field field);

struct SettingsTexts {
    std::string testMode;
    std::array<std::string, 4> labels;  // lblActMode, lblVoltageOffset, lblTimeOffset, lblCloseOpenCtrl
    std::array<std::string, 4> values;  // EdtM1AutoMode, EdtVoltageOffset, EdtM1TimeOffset, EdtCloseOpenCtrl
    std::optional<std::string> source;  // EdtSourceCtrl; nullopt keeps the field's text
};

// currentVolts: the console's current test voltage (shown as the supply in mode 1).
SettingsTexts settingsTexts(const MeasurementModel& m, int currentVolts);

// "合闸" .. "合分合" / "C" .. "C-O-C"; values above 5 name the last.
const char* operationName(const MeasurementModel& m, int iOperateMode);

// "%d V".
std::string voltsText(int volts);

// Low four bits of iSourceMode: 1 internal supply, 2 external supply, 3 external trigger.
inline int supplyKind(const TDataTableType& s) { return s.iSourceMode & 0x0F; }

// One tick of the supply ramp: what the reply buffer of the 0xF9 switch-on says.
struct RampReading {
    enum Kind { Progress, KeepTicking, On, Failed } kind = KeepTicking;
    int volts = 0;  // Progress: the voltage reached
};
RampReading readRamp(const ByteBuffer& reply);

// One tick of the step evaluation: what the reply buffer of a low-voltage pulse says.
struct StepReading {
    enum Kind {
        SequenceOver,  // [FA AA 55]: the instrument ended the sequence
        Voltage,       // [FA 01 V AA 55]: the pulse voltage
        KeepWaiting,   // nothing usable yet and the reply is still awaited
        Stopped,       // nothing usable and nothing awaited any more
        Contacts,      // [FA 03 S1 S2 V AA 55]: the contact states after the pulse
    } kind = KeepWaiting;
    int volts = 0;
    std::uint8_t s1 = 0, s2 = 0;
};
StepReading readStep(const ByteBuffer& reply, bool waiting);

// After a contact report with `closed` enabled contacts closed: true when the breaker has
// operated (an open test with every contact open, otherwise as many closed contacts as
// the channel count of iDuanKouShu).
bool stepFinished(const TDataTableType& s, int closed);

// Whether the console offers the opposite operation when it opens: a timing test that
// would close a closed breaker or open an open one.
bool offersOppositeOperation(const TDataTableType& s, bool anyClosed);

}  // namespace console
