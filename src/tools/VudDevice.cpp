// `vud device`: the instrument commands without a window, for scripts and acceptance runs.
// The same link code as the desktop program; failures print the program's own messages in
// the language of the settings and end with a non-zero exit code.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "SampleAccess.h"
#include "UDataCenter.h"
#include "UploadTest.h"
#include "VudCommand.h"

namespace {

constexpr const char* kUsage =
    "device [--port PATH [--baud N] | --usb] [--settings Vud.ini] handshake | clock | set-clock | records |\n"
    "         upload [--record N] --out FILE.vud | test --settings Vud.ini [--rate 10k|100k] --out FILE.vud";

// port, baud and captureRate are optional so that parse can tell whether they were given at all.
struct Options {
    std::optional<std::string> port;
    std::optional<int> baud;
    bool usb = false;
    std::string settings;
    std::string action;
    int record = 0;
    std::string out;
    std::optional<int> captureRate;  // iCaptureRate: 1 = 10 ksps, 0 = 100 ksps
};

// Accepts only complete decimal text within [low, high]. Empty text, trailing characters or an
// out-of-range value fail and leave value unchanged.
bool parseInt(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--usb") {
            o.usb = true;
        } else if (a == "--port" && hasValue) {
            o.port = args[++i];
        } else if (a == "--baud" && hasValue) {
            int baud = 0;
            if (!parseInt(args[++i], 1, 4000000, baud)) return false;
            o.baud = baud;
        } else if (a == "--settings" && hasValue) {
            o.settings = args[++i];
        } else if (a == "--record" && hasValue) {
            if (!parseInt(args[++i], 0, 100, o.record)) return false;
        } else if (a == "--rate" && hasValue) {
            const std::string& rate = args[++i];
            if (rate != "10k" && rate != "100k") return false;
            o.captureRate = rate == "10k" ? 1 : 0;
        } else if (a == "--out" && hasValue) {
            o.out = args[++i];
        } else if (o.action.empty() && !a.empty() && a[0] != '-') {
            o.action = a;
        } else {
            return false;
        }
    }
    // --usb and --port exclude each other, --baud needs --port, and --rate is allowed only with
    // test.
    if (o.usb && o.port) return false;
    if (o.baud && !o.port) return false;
    if (o.captureRate && o.action != "test") return false;
    // upload and test need --out, and test also needs --settings. Any other action must be one of
    // the four plain commands, and no action at all fails.
    if (o.action == "upload" || o.action == "test") return !o.out.empty() && (o.action != "test" || !o.settings.empty());
    return o.action == "handshake" || o.action == "clock" || o.action == "set-clock" || o.action == "records";
}

// Message boxes break lines with CR; a terminal needs LF.
std::string forTerminal(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\r') c = '\n';
    return s;
}

// Picks the message in the model's language and prints it to stdout. fail prints to stderr instead
// and always returns 1.
void say(const MeasurementModel& m, const LinkText& text) { std::printf("%s\n", forTerminal(text.pick(m)).c_str()); }

int fail(const MeasurementModel& m, const LinkResult& r)
{
    std::fprintf(stderr, "%s\n", forTerminal(r.message.pick(m)).c_str());
    return 1;
}

// tm_year counts from 1900 and tm_mon from 0, so both are shifted to a full year and a 1-based
// month.
protocol::ClockFields nowFields()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// An upload without data is reported instead of written. On success the written path is printed to
// stdout.
int save(const MeasurementModel& m, const std::string& path)
{
    if (!m.gbHaveData) {
        std::fprintf(stderr, "%s\n", pick(m, "仪器记录中没有测试数据！", "The record holds no test data!"));
        return 1;
    }
    int error = 0;
    if (!WriteTestFile(m, path, &error)) {
        std::fprintf(stderr, "%s\n", SaveFailureText(pick(m, kSaveFailedZh, kSaveFailedEn), error).c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

// The finish of an upload as the program does it, without a chart.
UploadHooks uploadHooks()
{
    UploadHooks hooks;
    hooks.resampleViews = [](MeasurementModel& m) { ResampleViews(m, true); };
    return hooks;
}

// Console steps of a timing test: parameters, states, supply, test, upload.
int runTest(DeviceLink& link, const Options& o)
{
    MeasurementModel& m = link.model();
    TDataTableType& s = m.TestSettings;
    // Only test modes 2 to 4 run here, and any other mode is refused before anything is sent.
    if (s.iTestMode < 2 || s.iTestMode > 4) {
        std::fprintf(stderr, "%s\n",
                     pick(m, "命令行只能进行时间和时间--速度测试！", "Only time and time-motion tests run from the command line!"));
        return 1;
    }
    // The sample and power codes sent are the ones held in the model from the handshake, not
    // values from the settings file.
    s.SampleRate = m.DeviceSampleCode;
    s.InterPowerMode = m.DevicePowerCode;
    if (LinkResult r = instrument::sendParams(link, nullptr); !r) return fail(m, r);
    protocol::StateBytes state;
    if (LinkResult r = instrument::readChannelState(link, nullptr, state); !r) return fail(m, r);
    // Modes 3 and 4 also read the sensor state, but the byte read is not used afterwards.
    if (s.iTestMode == 3 || s.iTestMode == 4) {
        std::uint8_t picture = 0;
        if (LinkResult r = instrument::readSensorState(link, nullptr, picture); !r) return fail(m, r);
    }
    // The supply is switched on only for source mode 1 in the low nibble, a power code other than
    // 1, and a model that does not already show power on.
    if ((s.iSourceMode & 0x0F) == 1 && s.InterPowerMode != 1 && !m.gbPowerOn) {
        if (LinkResult r = instrument::power(link, nullptr, true, s.iSetVoltage); !r) return fail(m, r);
        m.gbPowerOn = true;
    }
    if (LinkResult r = instrument::startTimingTest(link, nullptr); !r) return fail(m, r);
    if (LinkResult r = UploadTest(link, 0, uploadHooks()); !r) return fail(m, r);
    return save(m, o.out);
}

int runDevice(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kUsage);
        return 2;
    }
    // QCoreApplication keeps argc and argv, and these locals live as long as app does, until
    // runDevice returns.
    int argc = 1;
    char name[] = "vud";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // The program's own start state: a test runs at the rate the window would send.
    MeasurementModel& m = theModel();
    StartUpState(m, o.settings.empty() ? settingsPath() : o.settings);
    // An explicit --rate overrides the iCaptureRate that StartUpState loaded.
    if (o.captureRate) m.TestSettings.iCaptureRate = static_cast<std::uint8_t>(*o.captureRate);
    m.strMsgCaption = m.gbChinese ? kCaptionZh : kCaptionEn;
    // The command-line flags override the settings' link choice: true selects USB and false the
    // serial port.
    if (o.usb) m.gbCommMode = true;
    if (o.port) m.gbCommMode = false;

    DeviceLink link(m, programDir() + "Log/");
    if (m.gbCommMode) {
        // A missing USB library is reported together with the loader's error, but the command
        // still goes on to the action.
        if (!link.LoadUsb()) {
            say(m, linktext::kUsbLibraryMissing);
            std::fprintf(stderr, "(%s)\n", link.usb().LoadError().c_str());
        }
    } else {
        // With --port the baud is --baud, else the settings' CommRate when positive, else 57600.
        // Without --port, OpenSerial is called with no arguments.
        const bool opened = o.port ? link.OpenSerial(*o.port, o.baud.value_or(m.CommRate > 0 ? m.CommRate : 57600))
                                   : link.OpenSerial();
        if (!opened) {
            return fail(m, LinkResult::failure(linktext::kOpenPortFailed));
        }
    }

    // Both handshake and test start with a handshake, and only the handshake action prints its
    // result and the device codes.
    if (o.action == "handshake" || o.action == "test") {
        if (LinkResult r = instrument::handshake(link, nullptr); !r) return fail(m, r);
        if (o.action == "handshake") {
            say(m, m.gbCommMode ? linktext::kOnlineUsb : linktext::kOnlineSerial);
            std::printf("DeviceSampleCode=%d\nDevicePowerCode=%d\nDeviceVariant=%d\n", m.DeviceSampleCode,
                        m.DevicePowerCode, m.DeviceVariant);
            return 0;
        }
        return runTest(link, o);
    }
    if (o.action == "clock") {
        std::optional<protocol::ClockFields> c;
        if (LinkResult r = instrument::readClock(link, nullptr, c); !r) return fail(m, r);
        // The clock dialog leaves its fields as they were; a script needs to hear of it.
        if (!c) return fail(m, LinkResult::failure(linktext::kReadClockFailed));
        std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", c->year, c->month, c->day, c->hour, c->minute, c->second);
        return 0;
    }
    if (o.action == "set-clock") {
        if (LinkResult r = instrument::setClock(link, nullptr, nowFields()); !r) return fail(m, r);
        return 0;
    }
    if (o.action == "records") {
        int count = 0;
        if (LinkResult r = instrument::recordCount(link, nullptr, count); !r) return fail(m, r);
        std::printf("%d\n", count);
        return 0;
    }
    // upload
    if (LinkResult r = UploadTest(link, o.record, uploadHooks()); !r) return fail(m, r);
    return save(m, o.out);
}

const bool registered = registerVudCommand({"device", kUsage, runDevice});

}  // namespace
