#pragma once
// The measurement model: the one set of test settings, test header, raw capture and
// application flags. Plain C++; no Qt.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Length-prefixed single-byte text of capacity N (GBK bytes), kept as its raw slot so a
// file read and written again is identical byte for byte.
template <std::size_t N>
struct ShortString {
    std::array<std::uint8_t, N + 1> raw{};

    static constexpr std::size_t capacity() { return N; }
    std::size_t length() const { return std::min<std::size_t>(raw[0], N); }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(raw.data() + 1), length()); }
    // Takes up to N bytes; the rest of the slot is cleared.
    void assign(std::string_view gbk)
    {
        raw.fill(0);
        const std::size_t n = std::min(gbk.size(), N);
        raw[0] = static_cast<std::uint8_t>(n);
        std::copy_n(gbk.begin(), n, raw.begin() + 1);
    }
    bool operator==(const ShortString&) const = default;
};

using String13 = ShortString<13>;
using String128 = ShortString<128>;

// Instrument header: the 13-character shadow of the test header that the instrument stores.
struct TRestParamDataType {
    String13 strRestXHGG;
    String13 strRestZZDW;
    String13 strRestCCBH;
    std::uint8_t iRestSetY = 0;  // factory year - 1900
    std::uint8_t iRestSetM = 0;
    std::uint8_t iRestSetD = 0;
    String13 strRestSYDD;
    String13 strRestSYDW;
    String13 strRestSYRY;
    String13 strRestSYYQ;
    String13 strRestBZ;
    std::uint16_t iRestTestY = 0;  // full year
    std::uint16_t iRestTestM = 0;
    std::uint16_t iRestTestD = 0;
    std::uint16_t iRestTestH = 0;
    std::uint16_t iRestTestN = 0;
    std::uint16_t iRestTestS = 0;
};

inline constexpr int kChannelCount = 12;

struct TDataTableType {
    TRestParamDataType Rest;

    std::uint8_t iTestMode = 0;  // 1 low-voltage, 2 time, 3 time-velocity, 4 three travel channels
    std::uint8_t bSubTestMode = 0;
    std::uint8_t SampleRate = 0;
    std::uint8_t iCaptureRate = 0;  // 0 = 100 ksps, 1 = 10 ksps
    std::uint8_t InterPowerMode = 0;
    std::uint8_t iTimeInterval = 0;  // 1 = 0.01 ms, 2 = 0.1 ms
    std::uint8_t iM3TestTime = 0;    // 0.1 s units
    std::uint8_t iMaxSpeedMode = 0;
    std::uint8_t iDuanKouShu = 0;  // 1 = 3, 2 = 6, 3 = 12 channels
    std::uint8_t iResSetUp = 0;
    std::int32_t iTestResLength = 0;    // 0.1 mm
    std::int32_t iTestResDistance = 0;  // 0.1 mm
    std::int32_t iTestResAdd = 0;       // 0.1 mm
    std::uint8_t iSpeedPage = 0;
    std::int32_t iOutSddyS = 0;
    std::int32_t iTT11 = 0, iTT12 = 0, iTT2 = 0;              // 0.01 ms
    std::int32_t iSS11 = 0, iSS12 = 0, iSS2 = 0;              // 0.1 mm
    std::int32_t iPP11 = 0, iPP12 = 0, iPP21 = 0, iPP22 = 0;  // 0.1 %
    std::uint8_t iSourceMode = 0;
    std::int32_t iSetVoltage = 0;
    std::uint8_t iOperateMode = 0;  // 0 close .. 5 close-open-close
    std::int32_t iOpenTime = 0, iCloseTime = 0;
    std::int32_t iOpenCloseDelay = 0, iCloseOpenDelay = 0;
    std::int32_t iOpenCloseOpenDelay1 = 0, iOpenCloseOpenDelay2 = 0;
    std::int32_t iCloseOpenCloseDelay1 = 0, iCloseOpenCloseDelay2 = 0;
    std::int32_t iM1StartVoltage = 0, iM1StopVoltage = 0;
    std::uint8_t iM1VoltageOffset = 0, iM1TimeOffset = 0;
    std::uint8_t iLowVolTrig = 0;
    std::uint8_t iTrigModeVoltage = 0, iTrigModeCurrent = 0, iTrigModeSensor = 0, iTrigModeCloseOpen = 0;
    std::int32_t iTrigCurrent = 0;  // 0.1 A

    // iTimeDisplay1..12 at index 0..11 (channels A1..C4).
    std::array<std::uint8_t, kChannelCount> iTimeDisplay{};

    std::uint8_t iSwitchTimeDisplay = 0, iAllDistanceDisplay = 0, iOpenDistanceDisplay = 0;
    std::uint8_t iOverDistanceDisplay = 0, iExcessDistanceDisplay = 0, iReboundDistanceDisplay = 0;
    std::uint8_t iSpeedDisplay = 0, iMaxSpeedDisplay = 0, iPushThreePhase = 0;
};

inline constexpr std::size_t kTitleBlockSize = 1050;

struct TTestTitle {
    String128 strSetXHGG;  // breaker type and rating
    String128 strSetZZDW;  // manufacturer
    String128 strSetCCBH;  // serial number
    String128 strSetSYDD;  // test location
    String128 strSetSYDW;  // testing company
    String128 strSetSYRY;  // operator
    String128 strSetSYYQ;  // instrument
    String128 strSetBZ;    // remark
    std::uint16_t iSetY = 0, iSetM = 0, iSetD = 0;
    std::uint16_t iTestY = 0, iTestM = 0, iTestD = 0, iTestH = 0, iTestN = 0, iTestS = 0;

    // The eight texts in block order.
    std::array<String128*, 8> texts();
    std::array<const String128*, 8> texts() const;
};

struct tm;
// Stamps the test date and time (full year, month 1..12) from a broken-down local time.
void setTestDateTime(TTestTitle& title, const struct tm& when);

// The packed 1050-byte form (texts as raw slots, words little-endian).
std::array<std::uint8_t, kTitleBlockSize> packTitle(const TTestTitle& title);
TTestTitle unpackTitle(const std::uint8_t* block);

inline constexpr std::size_t kBufferHead = 6;
inline constexpr std::size_t kBufferTail = 2;

using ByteBuffer = std::vector<std::uint8_t>;

// Capture buffers and their views: 6 head bytes, 16-bit samples, 2 tail bytes.
struct RawCapture {
    ByteBuffer CaptureCurrent, CaptureTravel, CaptureContacts;
    ByteBuffer ViewCurrent, ViewTravel, ViewContacts;
    ByteBuffer FilteredCurrent;  // median-filtered current, high byte first
    std::uint8_t iCaptureInterval = 0;  // 1 = 0.01 ms, 2 = 0.1 ms
    bool gbLittleEndianSamples = false;
    std::uint8_t iTestVoltage = 0;

    void clearViews()
    {
        ViewCurrent.clear();
        ViewTravel.clear();
        ViewContacts.clear();
        FilteredCurrent.clear();
    }
    void clearAll()
    {
        CaptureCurrent.clear();
        CaptureTravel.clear();
        CaptureContacts.clear();
        clearViews();
    }
};

struct MeasurementModel {
    TDataTableType TestSettings;
    TTestTitle TestTitle;
    RawCapture Raw;

    // Application state. Texts held here are UTF-8 unless noted.
    bool gbHaveData = false;
    bool gbSaved = false;
    std::string strTestName;
    bool gbChinese = true;
    std::string strMsgCaption;
    bool gbCommMode = true;  // true = USB
    std::string Comm;        // serial port name
    int CommRate = 0;
    std::uint8_t gbSystemEntryNum = 0;
    std::uint8_t DeviceSampleCode = 0, DevicePowerCode = 0, DeviceVariant = 0;
    bool gbPowerOn = false;
    std::string strPassword;  // single-byte text
    int FrmStyle = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    bool gZhuXin = false;
    int giLRAdjust = 0, giTopAdjust = 0;
    int save = 0, left = 0, top = 0, width = 0, height = 0;
    bool gbSoftKeyboard = false;
    bool gbRefreshing = false;
    bool gbAutoRefresh = false;

    int TailMargin = 5;
};

// The program's single instance. Code that reads the model takes it by reference.
MeasurementModel& theModel();

// Derived values.
int samplesPerTenthMs(const TDataTableType& s);
int computeTailMargin(int iM3TestTime);
// Expected capture bytes n of one signal (without head and tail).
std::size_t captureByteCount(const TDataTableType& s);
bool channelEnabled(const TDataTableType& s, int channel);  // channel 1..12
void rebuildChannelFlags(TDataTableType& s);
// Whether a test of this mode stores current/travel/contacts.
bool modeHasCurrentAndContacts(int iTestMode);
bool modeHasTravel(int iTestMode);

inline constexpr const char* kNewTestZh = "新建试验";
inline constexpr const char* kNewTestEn = "New test";
inline constexpr const char* kCaptionZh = "KMzaradadizu";
inline constexpr const char* kCaptionEn = "Torvik";

// Picks the Chinese or English text by the language flag.
inline const char* pick(const MeasurementModel& m, const char* zh, const char* en) { return m.gbChinese ? zh : en; }

// Small text helpers.
std::string includeTrailingPathDelimiter(std::string path);
std::string leftStr(const std::string& s, std::size_t n);
std::string rightStr(const std::string& s, std::size_t n);
