/*
 * Turns kmsim's command line into a KmsimOptions. An optional leading word picks the action, and
 * every later argument is looked up in one of two tables: flags that take no value, and options
 * whose handler checks its value and stores it into the instrument, fault, serial, test or title
 * settings. Small helpers in the anonymous namespace do the strict parsing of integers, finite
 * numbers, hexadecimal command codes and operation names. Checks that involve several options run
 * only once all arguments are read, and the channel flags are rebuilt last. kmsimHelp returns the
 * usage text.
 */
#include "KmsimOptions.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// Succeeds only when strtoll consumes the whole string, so "12x" fails; leading blanks are still
// skipped by strtoll.
bool parseInt(const std::string& s, long long& out, int base = 10)
{
    // Needed because for an empty string strtoll leaves end at the terminator, which would
    // otherwise pass as the number 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so it is cleared first to tell an out-of-range value
    // (ERANGE) from a good one.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

// The whole string must be read, and isfinite rejects "inf", "nan" and values that overflow to
// infinity.
bool parseDouble(const std::string& s, double& out)
{
    // Same reason as in parseInt: an empty string would otherwise read as 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Accepts hexadecimal with or without a 0x or 0X prefix, from 0 to 255: "F5" and "0xF5" give 245,
// while "100" (256) and "-1" fail.
bool parseCode(std::string s, int& code)
{
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
        s = s.substr(2);
    long long v;
    if (!parseInt(s, v, 16) || v < 0 || v > 255)
        return false;
    code = static_cast<int>(v);
    return true;
}

// Takes a long or short operation name, or a decimal digit 0..5, and returns -1 for anything else:
// "oco" gives 4, "3" gives 3, "6" gives -1.
int operationFromName(const std::string& s)
{
    static const std::map<std::string, int> names = {
        {"close", 0}, {"c", 0}, {"open", 1}, {"o", 1}, {"close-open", 2}, {"co", 2}, {"open-close", 3}, {"oc", 3},
        {"open-close-open", 4}, {"oco", 4}, {"close-open-close", 5}, {"coc", 5}};
    if (auto it = names.find(s); it != names.end())
        return it->second;
    long long v;
    return parseInt(s, v) && v >= 0 && v <= 5 ? static_cast<int>(v) : -1;
}

}  // namespace

// The test settings start from the program defaults, then become a time-velocity test (mode 3) on
// 12 channels (code 3, as --channels maps it).
bool parseKmsimOptions(const std::vector<std::string>& args, KmsimOptions& o, std::string& error)
{
    o.test = defaultTestSettings();
    o.test.iTestMode = 3;
    o.test.iDuanKouShu = 3;
    // An action word is consumed only in first place; "serve" keeps the default action, and any
    // other first argument is parsed as an option.
    std::size_t i = 0;
    if (!args.empty()) {
        if (args[0] == "record") {
            o.action = KmsimOptions::Action::Record;
            ++i;
        } else if (args[0] == "truth") {
            o.action = KmsimOptions::Action::Truth;
            ++i;
        } else if (args[0] == "serve") {
            ++i;
        }
    }

    using Handler = std::function<bool(const std::string&)>;
    // Builds a handler that accepts only a finite number within [lo, hi] and hands it to set. lo,
    // hi and set are captured by value, so the handler still works after this lambda returns. The
    // setter casts with truncation, so "57600.9" becomes a baud of 57600.
    auto number = [&](double lo, double hi, auto set) {
        return Handler([=, &error](const std::string& v) {
            double d;
            if (!parseDouble(v, d) || d < lo || d > hi) {
                error = "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got \"" + v + "\"";
                return false;
            }
            set(d);
            return true;
        });
    };
    // "all" is passed to the setter as -2, and each setter gives it its own meaning: --silent sets
    // silentAll, while --nak leaves its set unchanged.
    auto code = [&](auto set) {
        return Handler([=, &error](const std::string& v) {
            if (v == "all") {
                set(-2);
                return true;
            }
            int c;
            if (!parseCode(v, c)) {
                error = "expected a command code in hexadecimal (such as F5), got \"" + v + "\"";
                return false;
            }
            set(c);
            return true;
        });
    };
    // Keeps a reference to the target field; this is valid because the tables exist only while
    // this call runs and o outlives it.
    auto text = [](std::string& target) { return Handler([&target](const std::string& v) { target = v; return true; }); };

    InstrumentOptions& in = o.instrument;
    TDataTableType& t = o.test;
    // Options that take a value, as "--name value" or "--name=value". The handlers write straight
    // into o, so a repeated option takes its last value, except --nak and --silent, which add to
    // their sets.
    const std::map<std::string, Handler> withValue = {
        {"--link", text(o.serialOptions.linkPath)},
        {"--socket", text(o.socketPath)},
        {"--baud", Handler([&, n = number(50, 4000000, [&](double d) { o.serialOptions.baud = static_cast<int>(d); })](
                               const std::string& v) {
             // "follow" sets followProgram and skips the range check; any other value clears
             // followProgram and must then be a rate from 50 to 4000000.
             o.serialOptions.followProgram = v == "follow";
             return o.serialOptions.followProgram || n(v);
         })},
        {"--records", number(0, kMaxStoredRecords, [&](double d) { in.storedRecords = static_cast<int>(d); })},
        {"--sample-code", number(0, 255, [&](double d) { in.handshake.sampleCode = static_cast<std::uint8_t>(d); })},
        {"--power-code", number(0, 15, [&](double d) { in.handshake.powerCode = static_cast<std::uint8_t>(d); })},
        {"--variant", number(0, 15, [&](double d) { in.handshake.variant = static_cast<std::uint8_t>(d); })},
        {"--sensor", number(0, 255, [&](double d) { in.sensorPicture = static_cast<std::uint8_t>(d); })},
        {"--pickup", number(0, 255, [&](double d) { in.pickupVolts = static_cast<int>(d); })},
        {"--truth-dir", text(in.truthDir)},
        {"--nak", code([&](int c) { if (c >= 0) in.nakCodes.insert(static_cast<std::uint8_t>(c)); })},
        {"--silent", code([&](int c) {
             // -2 is the "all" that the code handler passes on.
             if (c == -2)
                 in.silentAll = true;
             else
                 in.silentCodes.insert(static_cast<std::uint8_t>(c));
         })},
        {"--close-on", code([&](int c) { o.faults.closeOn = c; })},
        {"--drop", number(0, 1, [&](double d) { o.faults.dropRate = d; })},
        {"--corrupt", number(0, 1, [&](double d) { o.faults.corruptRate = d; })},
        {"--stall-after", number(0, 1e12, [&](double d) { o.faults.stallAfter = static_cast<long long>(d); })},
        {"--seed", number(0, 1.8e19, [&](double d) { in.seed = static_cast<std::uint64_t>(d); })},
        {"--mounting", Handler([&](const std::string& v) {
             // Only the two exact words are accepted; case matters.
             if (v != "rising" && v != "falling") {
                 error = "--mounting takes rising or falling";
                 return false;
             }
             in.breaker.risingMounting = v == "rising";
             return true;
         })},
        {"--stroke", number(1, 1000, [&](double d) { in.breaker.strokeMm = d; })},
        {"--over-travel", number(0.1, 500, [&](double d) { in.breaker.overTravelMm = d; })},
        {"--spread", number(0, 50, [&](double d) { in.breaker.phaseSpreadMs = d; in.breaker.breakSpreadMs = d / 3; })},
        {"--bounce", number(0, 1, [&](double d) { in.breaker.bounceChance = d; })},
        {"--noise", number(0, 100, [&](double d) { in.breaker.noise = d; })},
        {"--out", text(o.outPath)},
        {"--truth", text(o.truthPath)},
        {"--date", text(o.date)},
        {"--mode", number(2, 4, [&](double d) { t.iTestMode = static_cast<std::uint8_t>(d); })},
        {"--op", Handler([&](const std::string& v) {
             // operationFromName returns -1 for an unknown name or a number outside 0..5.
             const int op = operationFromName(v);
             if (op < 0) {
                 error = "--op takes close, open, close-open, open-close, open-close-open, close-open-close or 0..5";
                 return false;
             }
             t.iOperateMode = static_cast<std::uint8_t>(op);
             return true;
         })},
        {"--time", number(0.1, 20, [&](double d) { t.iM3TestTime = static_cast<std::uint8_t>(std::lround(d * 10)); })},
        {"--rate", Handler([&](const std::string& v) {
             // The stored code is 1 for 10 ksps and 0 for 100 ksps; the later length check relies
             // on 0 meaning 100 ksps.
             if (v != "100k" && v != "10k") {
                 error = "--rate takes 100k or 10k";
                 return false;
             }
             t.iCaptureRate = v == "10k" ? 1 : 0;
             return true;
         })},
        {"--channels", Handler([&](const std::string& v) {
             // Maps the channel count to its code (3 to 1, 6 to 2, 12 to 3); any other text gives
             // 0 and is rejected.
             const int c = v == "3" ? 1 : v == "6" ? 2 : v == "12" ? 3 : 0;
             if (!c) {
                 error = "--channels takes 3, 6 or 12";
                 return false;
             }
             t.iDuanKouShu = static_cast<std::uint8_t>(c);
             return true;
         })},
        {"--delay1", number(0, 65535, [&](double d) {
             // One value sets the first delay of all four compound operations, so the one chosen
             // by --op always gets it.
             const int v = static_cast<int>(d);
             t.iCloseOpenDelay = t.iOpenCloseDelay = t.iOpenCloseOpenDelay1 = t.iCloseOpenCloseDelay1 = v;
         })},
        {"--delay2", number(0, 65535, [&](double d) { t.iOpenCloseOpenDelay2 = t.iCloseOpenCloseDelay2 = static_cast<int>(d); })},
        {"--voltage", number(0, 65535, [&](double d) { t.iSetVoltage = static_cast<int>(d); })},
        {"--scaling", number(0, 2, [&](double d) { t.iResSetUp = static_cast<std::uint8_t>(d); })},
        {"--sensor-length", number(0.1, 6553.5, [&](double d) { t.iTestResLength = static_cast<int>(std::lround(d * 10)); })},
        {"--known-stroke", number(0.1, 6553.5, [&](double d) {
             // Stored in tenths of a millimetre, the same value in both fields: 32.5 becomes 325.
             t.iTestResDistance = t.iTestResAdd = static_cast<int>(std::lround(d * 10));
         })},
        {"--breaker-type", text(o.title.breakerType)},
        {"--maker", text(o.title.maker)},
        {"--serial-number", text(o.title.serial)},
        {"--location", text(o.title.location)},
        {"--company", text(o.title.company)},
        {"--operator", text(o.title.operatorName)},
        {"--remark", text(o.title.remark)},
    };
    // Flags take no value. --closed and --open also mark the position as given, so a recording
    // keeps it instead of choosing one. --usb selects little-endian samples and is unrelated to
    // --no-usb.
    const std::map<std::string, std::function<void()>> flags = {
        {"--help", [&] { o.action = KmsimOptions::Action::Help; }},
        {"-h", [&] { o.action = KmsimOptions::Action::Help; }},
        {"--no-serial", [&] { o.serial = false; }},
        {"--no-usb", [&] { o.usb = false; }},
        {"--no-pacing", [&] { o.serialOptions.pacing = false; }},
        {"--no-delays", [&] { in.workDelays = false; }},
        {"--verbose", [&] { o.verbose = true; }},
        {"--closed", [&] { in.startClosed = true; o.startClosedGiven = true; }},
        {"--open", [&] { in.startClosed = false; o.startClosedGiven = true; }},
        {"--usb-refuse", [&] { o.faults.usbRefuse = true; }},
        {"--usb", [&] { o.littleEndian = true; }},
    };

    // i starts after any action word.
    for (; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool hasValue = false;
        // Only arguments that begin with "--" are split at the first '='; "-h=x" stays whole and
        // is then reported as unknown.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // A flag written with "=value" does not match here and falls through to the value table,
        // where it is reported as an unknown option.
        if (auto f = flags.find(name); f != flags.end() && !hasValue) {
            f->second();
            continue;
        }
        auto h = withValue.find(name);
        if (h == withValue.end()) {
            error = "unknown option " + args[i] + " (see kmsim --help)";
            return false;
        }
        // The next argument is always taken as the value, even if it looks like an option: "--out
        // --verbose" sets outPath to "--verbose".
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        // The handler's message gets the option name in front, for example --drop 2 gives: --drop:
        // expected a number from 0.000000 to 1.000000, got "2" (std::to_string writes six
        // decimals).
        if (!h->second(value)) {
            error = name + ": " + error;
            return false;
        }
    }
    // These checks run after the loop, so they do not depend on the order of the options.
    if (o.action == KmsimOptions::Action::Record && o.outPath.empty()) {
        error = "record needs --out FILE.vud";
        return false;
    }
    if (o.action == KmsimOptions::Action::Serve && !o.serial && !o.usb) {
        error = "--no-serial and --no-usb leave nothing to serve";
        return false;
    }
    // access needs both write and search permission on the path, so both writing files in it and
    // reaching them by name are possible.
    if (!o.instrument.truthDir.empty() && ::access(o.instrument.truthDir.c_str(), W_OK | X_OK) != 0) {
        error = "--truth-dir: " + o.instrument.truthDir + " is not a writable folder";
        return false;
    }
    // iM3TestTime is in tenths of a second, so 99 is 9.9 s: --time 12 stores 120 and fails unless
    // --rate 10k is also given, at any position.
    if (t.iCaptureRate == 0 && t.iM3TestTime > 99) {
        error = "--time: at 100 ksps a recording is at most 9.9 s";
        return false;
    }
    // Called last so that it sees the final mode and channel settings.
    rebuildChannelFlags(t);
    return true;
}

// The text is a raw string literal with static storage, so the returned pointer stays valid for
// the whole run.
const char* kmsimHelp()
{
    return R"(kmsim - simulated circuit-breaker test instrument (KM4710)

Usage:
  kmsim [serve] [options]          serve the instrument until interrupted (Ctrl+C)
  kmsim record --out FILE.vud [test options] [breaker options] [--truth FILE|-]
                                   write one simulated test as a test file
  kmsim truth [test options] [breaker options]
                                   print the ground truth (JSON) of that recording
  kmsim --help                     this text

Serving: the RS232 side is a pseudo-terminal; its device path is the first line printed.
The USB side is a local socket that libKM4710.so connects to.
  --link PATH           also make PATH a symlink to the serial device (removed at exit)
  --socket PATH         USB relay socket; default $KM4710_SOCKET, else
                        $XDG_RUNTIME_DIR/km4710.sock, else /tmp/km4710-<uid>.sock
  --no-serial           do not serve RS232 (the first line is then "none")
  --no-usb              do not serve USB
  --baud N|follow       line rate the replies are paced at (default 57600, ten bits a byte);
                        follow: the rate the program set on its end of the line
  --no-pacing           send replies at full speed
  --no-delays           answer without the instrument's work times (reports stay 150 ms apart);
                        with them, a USB test or stored-record read is busy until its work is
                        done: reads before then get a short count, new commands are refused
  --records N           records stored in the instrument at power-on (default 0, at most 100)
  --closed | --open     breaker position at power-on (default open)
  --sample-code N       handshake byte 1: 0 both rates, 1 10 ksps only (default 0)
  --power-code N        handshake internal-supply code (default 0)
  --variant N           handshake variant (default 1)
  --sensor P            sensor state picture 0..11 (default 0)
  --pickup V            low-voltage test: the breaker operates from V volts on (default 62)
  --truth-dir DIR       write the ground truth of every test to DIR/latest.json and
                        DIR/test-<n>.json
  --verbose             log commands and replies to standard error

Faults on demand:
  --nak CODE            answer command CODE (hex, e.g. F5) with [CODE A5 5A]; repeatable
  --silent CODE|all     never answer CODE (or anything); repeatable
  --drop RATE           lose each sent byte with probability RATE (0..1)
  --corrupt RATE        alter each sent byte with probability RATE (0..1)
  --stall-after N       stop every upload after N of its bytes
  --close-on CODE       close the serial line (USB: the connection) when CODE arrives
  --usb-refuse          answer the USB length header with 0 instead of 1

Breaker:
  --seed N              randomness seed (default 1); the same seed gives the same recordings
  --mounting rising|falling   travel sensor count rises or falls on closing (default rising)
  --stroke MM           stroke with nominal-length scaling (default 32); known-stroke
                        scalings use the stroke of the settings
  --over-travel MM      contact over-travel at that stroke (default 7)
  --spread MS           spread of the contact instants across phases (default 0.6)
  --bounce P            chance of closing bounces per contact (default 0.35)
  --noise X             measurement noise scale (default 1, 0 = clean)

Test options (record, truth; defaults are the program's, in a 12-channel time-velocity test):
  --mode 2|3|4          time, time-velocity, time-velocity with three travel channels
  --op NAME             close, open, close-open, open-close, open-close-open,
                        close-open-close (or 0..5)
  --time SECONDS        recording length, 0.1 .. 9.9 at 100 ksps, .. 20 at 10 ksps (default 0.3)
  --rate 100k|10k       sample rate (default 100k)
  --channels 3|6|12     wired contact channels (default 12)
  --delay1 MS, --delay2 MS    delays between the commands of a compound operation
  --voltage V           operating voltage (default 110)
  --scaling 0|1|2       travel scaling; --sensor-length MM, --known-stroke MM
  --closed | --open     breaker position before the test (default: what the first command needs)
  --usb                 store the samples low byte first, as a USB upload does
  --date "YYYY-MM-DD hh:mm:ss"   test date (default now)
  --breaker-type, --maker, --serial-number, --location, --company, --operator, --remark TEXT
)";
}
