/*
 * Simulates the instrument's side of the protocol over RS232 and USB. handleSerial and handleUsb
 * take the mutex and pass commands to respond, which logs, applies the silent and NAK options, and
 * then builds replies as timed Emission lists. Tests are kept as StoredTest entries (id, settings,
 * starting state, seed, time), not as samples. recordingOf rebuilds the samples with
 * simulateRecording and caches only the last one, so repeated uploads return identical data.
 * m_closed carries the breaker state from test to test. m_records holds the stored tests, and
 * record 0 stands for the latest test.
 */
#include "Instrument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "CommandCodes.h"
#include "HeaderRecord.h"
#include "ParamBlock.h"
#include "UDataCenter.h"
#include "UploadLayout.h"

using namespace protocol;

namespace {

// Work times of the instrument, ms.
constexpr int kReportSpacingMs = 150;  // reports stay apart even without work delays
// Work delays below apply only when workDelays is on; see delay().
constexpr int kCalibrationStepMs = 1000;
constexpr int kRampStepMs = 250;
constexpr int kPrintMs = 1200;
constexpr int kSaveSdMs = 800;
constexpr int kPowerMs = 200;
constexpr int kTestOverheadMs = 300;
// Over USB a test is answered once its recording is stored, and a stored record once it
// is fetched from flash: later than the serial acknowledgement, within the PC's wait.
constexpr int kUsbStoreMs = 1200;
constexpr int kUsbFetchMs = 1500;

// Mixes the instrument seed with a test id by xor and multiply–shift steps. Each stored test gets
// its own seed, and the same seed comes back whenever that test is rebuilt.
std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t id)
{
    std::uint64_t z = seed ^ (id * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 31)) * 0xD6E8FEB86659FD93ull;
    return z ^ (z >> 32);
}

// Wraps one reply as a single emission after delayMs.
std::vector<Emission> once(Bytes b, int delayMs = 0) { return {Emission{delayMs, std::move(b), false}}; }

}  // namespace

// Loads settings from a fixed path and rebuilds the channel flags derived from them, giving the
// parameters held at power-on.
TDataTableType defaultTestSettings()
{
    MeasurementModel m;
    LoadSettings(m, "/nonexistent/kmsim/Vud.ini");
    rebuildChannelFlags(m.TestSettings);
    return m.TestSettings;
}

Instrument::Instrument(InstrumentOptions options) : m_options(std::move(options)), m_params(defaultTestSettings())
{
    m_closed = m_options.startClosed;
    TTestTitle title;
    title.strSetXHGG.assign("LW36-126");
    title.strSetZZDW.assign("KMSIM WORKS");
    title.strSetCCBH.assign("SIM-0001");
    title.iSetY = 2020;
    title.iSetM = 6;
    title.iSetD = 1;
    // The title is kept encoded; cmdWriteTitle overwrites these bytes directly.
    m_title = encodeTitleRecord(title);
    // Records already stored at power-on: alternating closes and opens of a 12-channel
    // time-velocity test.
    TDataTableType s = m_params;
    // Mode 3 with iDuanKouShu 3 wires all twelve channels.
    s.iTestMode = 3;
    s.iDuanKouShu = 3;
    rebuildChannelFlags(s);
    bool closed = false;
    // Capped at kMaxStoredRecords. The records start open and alternate close and open, so each
    // stored operation is performed. makeTest takes the next ids in order, and initiallyClosed is
    // overwritten after it.
    for (int i = 0; i < std::min(m_options.storedRecords, kMaxStoredRecords); ++i) {
        s.iOperateMode = closed ? 1 : 0;
        StoredTest t = makeTest(s);
        t.initiallyClosed = closed;
        m_records.push_back(t);
        closed = !closed;
    }
}

// Takes the mutex. log() does not, because it runs inside calls that already hold it.
void Instrument::setLogger(std::function<void(const std::string&)> logger)
{
    std::lock_guard lock(m_mutex);
    m_logger = std::move(logger);
}

void Instrument::log(const std::string& line)
{
    if (m_logger)
        m_logger(line);
}

int Instrument::recordCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_records.size());
}

bool Instrument::breakerClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

TDataTableType Instrument::parameters() const
{
    std::lock_guard lock(m_mutex);
    return m_params;
}

std::array<std::uint8_t, protocol::kTitleRecordBytes> Instrument::titleRecord() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

// Record 0 may create the latest test on first use, hence a non-const method.
std::shared_ptr<const Recording> Instrument::recording(int record)
{
    std::lock_guard lock(m_mutex);
    const StoredTest* t = findTest(record);
    return t ? recordingOf(*t) : nullptr;
}

// Returns 0 when work delays are off, so replies go out at once.
int Instrument::delay(int ms) const { return m_options.workDelays ? ms : 0; }

// Wall clock shifted by the offset that cmdSetClock stores, split into local-time fields with
// POSIX localtime_r.
ClockFields Instrument::now() const
{
    const std::time_t t = std::time(nullptr) + m_clockOffsetSec;
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

StateBytes Instrument::contactState() const
{
    // Closed reports every wired channel as closed; open reports none.
    return stateBytesFromMask(m_closed ? wiredChannelMask(m_params.iDuanKouShu) : 0);
}

// Captures the current breaker state and clock. The seed comes from the instrument seed and the
// new id.
Instrument::StoredTest Instrument::makeTest(const TDataTableType& settings)
{
    StoredTest t;
    t.id = m_nextId++;
    t.settings = settings;
    t.initiallyClosed = m_closed;
    t.seed = mixSeed(m_options.seed, t.id);
    t.when = now();
    return t;
}

// Record numbers are 1-based into m_records; 0 means the latest test, and others give nullptr. The
// pointer is good only until m_records or m_latest changes.
const Instrument::StoredTest* Instrument::findTest(int record)
{
    if (record == 0) {
        if (!m_latest) {
            // Nothing run since power-on: the instrument still holds its last recording,
            // made with the parameters it has now.
            m_latest = makeTest(m_params);
        }
        return &*m_latest;
    }
    if (record >= 1 && record <= static_cast<int>(m_records.size()))
        return &m_records[static_cast<std::size_t>(record - 1)];
    return nullptr;
}

std::shared_ptr<const Recording> Instrument::recordingOf(const StoredTest& test)
{
    // A single-entry cache keyed by id. Ids are never reused, so a cached recording cannot answer
    // for another test. Alternating between two records rebuilds each time.
    if (m_cached && m_cachedId == test.id)
        return m_cached;
    m_cached = std::make_shared<Recording>(simulateRecording(test.settings, test.initiallyClosed, test.seed, m_options.breaker));
    m_cachedId = test.id;
    return m_cached;
}

std::vector<Emission> Instrument::handleSerial(const Command& c)
{
    std::lock_guard lock(m_mutex);
    return respond(c, Path::Serial);
}

UsbReply Instrument::handleUsb(const Command& c)
{
    std::lock_guard lock(m_mutex);
    // Get-data with at least 4 bytes goes straight to the packet upload: byte 0 is the record,
    // byte 2 the signal, byte 3 the packet. This happens only when the code is neither silenced
    // nor NAKed.
    if (c.code == cmdGetData && c.data.size() >= 4 && !m_options.silentAll && !m_options.silentCodes.count(c.code)
        && !m_options.nakCodes.count(c.code))
        return usbUpload(c.data[0], c.data[2], c.data[3]);
    std::vector<Emission> e = respond(c, Path::Usb);
    if (e.empty())
        return {};
    // Only the last emission becomes the USB block. The delays of all of them add up to the time
    // the block becomes ready.
    int readyAfterMs = 0;
    for (const Emission& piece : e)
        readyAfterMs += piece.delayMs;
    // Timing tests also wait for storing. Low-voltage steps and NAKed tests do not.
    const bool timingTest = c.code == cmdTest && m_params.iTestMode != 1 && !m_options.nakCodes.count(c.code);
    if (timingTest)
        readyAfterMs += delay(kUsbStoreMs);
    return {usbBlock(e.back().bytes), false, readyAfterMs};
}

std::vector<Emission> Instrument::respond(const Command& c, Path path)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s %02X %s (%zu data bytes)", path == Path::Usb ? "usb" : "serial", c.code,
                  commandName(c.code), c.data.size());
    log(line);
    if (m_options.silentAll || m_options.silentCodes.count(c.code))
        return {};
    if (m_options.nakCodes.count(c.code)) {
        // The end-test and test commands are acknowledged under the test command's code.
        const std::uint8_t code = c.code == cmdEndTest ? cmdTest : c.code;
        return once(buildAck(code, false));
    }

    switch (c.code) {
    case cmdHandshake:
        return once(handshakeReply(m_options.handshake));
    case cmdGoodbye:
        return once(goodbyeReply());
    case cmdEndTest:
        return once(buildAck(cmdTest, true));
    case cmdSetClock: {
        if (c.data.size() < 6)
            return once(buildAck(c.code, false));
        const ClockFields f = decodeClockData(c.data);
        std::tm tm{};
        tm.tm_year = f.year - 1900;
        tm.tm_mon = f.month - 1;
        tm.tm_mday = f.day;
        tm.tm_hour = f.hour;
        tm.tm_min = f.minute;
        tm.tm_sec = f.second;
        // -1 lets mktime decide daylight saving. The offset from now is kept, so the clock keeps
        // running from the set time.
        tm.tm_isdst = -1;
        const std::time_t wanted = std::mktime(&tm);
        if (wanted == static_cast<std::time_t>(-1))
            return once(buildAck(c.code, false));
        m_clockOffsetSec = static_cast<long long>(wanted - std::time(nullptr));
        return once(buildAck(c.code, true));
    }
    case cmdReadClock:
        return once(clockReply(now()));
    case cmdWriteTitle:
        // Only a title of exactly kTitleRecordBytes is accepted.
        if (c.data.size() != kTitleRecordBytes)
            return once(buildAck(c.code, false));
        std::copy(c.data.begin(), c.data.end(), m_title.begin());
        return once(buildAck(c.code, true));
    case cmdReadTitle:
        return once(buildFrame(cmdReadTitle, m_title));
    case cmdCalibrate: {
        std::vector<Emission> out;
        int step = 0;
        for (int volts : {30, 60, 110, 160, 220}) {
            // Measured values stay within -2..+2 V of the nominal ones. Example: 30 V at step 0
            // gives 210 % 5 - 2 = -2, so 28 V; 60 V at step 1 gives 423 % 5 - 2 = 1, so 61 V.
            const int measured = volts + ((volts * 7 + step * 3) % 5) - 2;
            // Only the first report ignores the work delay.
            out.push_back({step == 0 ? kReportSpacingMs : std::max(kReportSpacingMs, delay(kCalibrationStepMs)),
                           calibrationReport(volts, measured), false});
            ++step;
        }
        out.push_back({std::max(kReportSpacingMs, delay(kCalibrationStepMs)), buildAck(cmdCalibrate, true), false});
        return out;
    }
    case cmdParams: {
        // decodeParamBlock takes a whole frame, so code, length, data and the end bytes are put
        // back together first.
        Bytes frame{cmdParams, static_cast<std::uint8_t>(c.data.size())};
        frame.insert(frame.end(), c.data.begin(), c.data.end());
        frame.push_back(kEnd1);
        frame.push_back(kEnd2);
        // Decoding into a copy leaves m_params unchanged when the block is rejected.
        TDataTableType s = m_params;
        if (!decodeParamBlock(frame, s))
            return once(buildAck(c.code, false));
        rebuildChannelFlags(s);
        m_params = s;
        return once(buildAck(c.code, true));
    }
    case cmdChannelState:
        return once(channelStateReply(contactState()));
    case cmdSensorState:
        return once(sensorStateReply(m_options.sensorPicture));
    case cmdPower:
        return powerSwitch(c, path);
    case cmdTest: {
        // The test voltage is the second data byte; it is 0 if absent.
        const int volts = c.data.size() >= 2 ? c.data[1] : 0;
        if (m_params.iTestMode == 1)
            return lowVoltageStep(volts);
        return runTimingTest();
    }
    case cmdSaveSD:
        return once(buildAck(c.code, true), delay(kSaveSdMs));
    case cmdGetData:
        // On USB the get-data command is handled in handleUsb, so respond answers nothing here.
        if (path == Path::Serial)
            return serialUpload(c.data.empty() ? 0 : c.data[0]);
        return {};
    case cmdRecordCount:
        return once(recordCountReply(static_cast<std::uint8_t>(m_records.size())));
    case cmdDeleteRecord: {
        const int r = c.data.empty() ? 0 : c.data[0];
        // 0 deletes every record. An out-of-range number deletes nothing but is still acknowledged
        // on USB. Later records move down by one.
        if (r == 0)
            m_records.clear();
        else if (r <= static_cast<int>(m_records.size()))
            m_records.erase(m_records.begin() + (r - 1));
        // Nothing is awaited over RS232; a USB exchange still returns a block.
        return path == Path::Usb ? once(buildAck(c.code, true)) : std::vector<Emission>{};
    }
    case cmdCommMode: {
        const bool toUsb = !c.data.empty() && c.data[0] == kCommModeUsb;
        log(toUsb ? "switched to USB" : "switched to RS232");
        return path == Path::Usb ? once(buildAck(c.code, true)) : std::vector<Emission>{};
    }
    case cmdInfoA0:
        return path == Path::Serial ? once(infoA0Block()) : std::vector<Emission>{};
    case cmdInfoA1:
        return path == Path::Serial ? once(infoA1Block()) : std::vector<Emission>{};
    case cmdPrint:
        return once(printFrame(), delay(kPrintMs));
    default:
        return {};
    }
}

std::vector<Emission> Instrument::powerSwitch(const Command& c, Path path)
{
    if (c.data.size() < 3)
        return once(buildAck(cmdPower, false));
    // The voltage is two bytes, high first.
    const bool on = c.data[0] == 1;
    const int volts = (c.data[1] << 8) | c.data[2];
    // Only switching on in low-voltage mode over serial ramps. Every other case is a plain
    // acknowledgement.
    if (!on || m_params.iTestMode != 1 || path == Path::Usb)
        return once(buildAck(cmdPower, true), delay(kPowerMs));
    // Low-voltage test: the supply ramps up and reports the voltage reached.
    std::vector<Emission> out;
    const int target = std::clamp(volts, 0, 255);
    // Example: a 220 V target steps by 36, reporting 0, 36, … 216 and then 220, followed by the
    // acknowledgement.
    const int step = std::max(5, target / 6);
    for (int v = 0; v < target; v += step)
        out.push_back({std::max(kReportSpacingMs, delay(kRampStepMs)), powerReport(static_cast<std::uint8_t>(v)), false});
    out.push_back({std::max(kReportSpacingMs, delay(kRampStepMs)), powerReport(static_cast<std::uint8_t>(target)), false});
    out.push_back({std::max(kReportSpacingMs, delay(kRampStepMs)), buildAck(cmdPower, true), false});
    return out;
}

std::vector<Emission> Instrument::lowVoltageStep(int volts)
{
    std::vector<Emission> out;
    out.push_back({kReportSpacingMs, stepVoltageReport(static_cast<std::uint8_t>(volts)), false});
    bool operated = false;
    // At or above the pickup voltage the breaker takes the state of the mode's first command. It
    // only counts as operated if that changes the state.
    if (volts >= m_options.pickupVolts) {
        const bool closing = plannedCommands(m_params).front().kind == OperationKind::Close;
        operated = m_closed != closing;
        m_closed = closing;
    }
    char line[64];
    std::snprintf(line, sizeof line, "low-voltage pulse %d V: %s", volts, operated ? "breaker operated" : "no action");
    log(line);
    out.push_back({std::max(kReportSpacingMs, delay(400)), stepStateReport(contactState(), static_cast<std::uint8_t>(volts)), false});
    // The test ends when nothing operated and the step has reached iM1StopVoltage. Otherwise the
    // PC expects further steps.
    if (!operated && volts >= m_params.iM1StopVoltage)
        out.push_back({std::max(kReportSpacingMs, delay(300)), buildAck(cmdTest, true), false});
    return out;
}

std::vector<Emission> Instrument::runTimingTest()
{
    // The recording is generated now, to learn the final breaker state. It stays cached, so an
    // upload of this test reuses it.
    StoredTest t = makeTest(m_params);
    std::shared_ptr<const Recording> rec = recordingOf(t);
    m_closed = rec->truth.finallyClosed;
    m_latest = t;
    // When full, the oldest record is dropped and every record number shifts down by one.
    if (m_records.size() >= static_cast<std::size_t>(kMaxStoredRecords))
        m_records.erase(m_records.begin());
    m_records.push_back(t);
    if (!m_options.truthDir.empty()) {
        const std::string json = truthJson(rec->truth);
        // The same truth is written as latest.json and under the test's id.
        for (const std::string& name : {std::string("latest.json"), "test-" + std::to_string(t.id) + ".json"}) {
            std::ofstream f(m_options.truthDir + "/" + name, std::ios::binary | std::ios::trunc);
            f << json;
        }
    }
    char line[96];
    std::snprintf(line, sizeof line, "test %llu: mode %d, operation %d, %d x 0.1 s, breaker now %s",
                  static_cast<unsigned long long>(t.id), m_params.iTestMode, m_params.iOperateMode, m_params.iM3TestTime,
                  m_closed ? "closed" : "open");
    log(line);
    // The acknowledgement waits for the recording length (tenths × 100 ms) plus overhead. Example:
    // 5 tenths gives 800 ms.
    return once(buildAck(cmdTest, true), delay(m_params.iM3TestTime * 100 + kTestOverheadMs));
}

namespace {
HeaderExtras extrasOf(const ClockFields& when, const std::array<std::uint8_t, kTitleRecordBytes>& title)
{
    HeaderExtras x;
    // The year is sent as a one-byte offset from 2000.
    x.testDateTime = {static_cast<std::uint8_t>((when.year - 2000) & 0xFF), static_cast<std::uint8_t>(when.month),
                      static_cast<std::uint8_t>(when.day), static_cast<std::uint8_t>(when.hour),
                      static_cast<std::uint8_t>(when.minute), static_cast<std::uint8_t>(when.second)};
    x.titleRecord = title;
    return x;
}

// Signal codes other than the three give nullptr.
const std::vector<std::uint16_t>* signalSamples(const Recording& r, int signal)
{
    switch (signal) {
    case kSignalCurrent: return &r.current;
    case kSignalTravel: return &r.travel;
    case kSignalContacts: return &r.contacts;
    default: return nullptr;
    }
}
}  // namespace

std::vector<Emission> Instrument::serialUpload(int record)
{
    const StoredTest* t = findTest(record);
    if (!t)
        return once(buildAck(cmdGetData, false));
    std::shared_ptr<const Recording> rec = recordingOf(*t);
    const TDataTableType& s = t->settings;
    const HeaderRecord header = encodeHeaderRecord(s, false, extrasOf(t->when, m_title));
    // The block size covers head, samples and tail for this test's length and rate.
    const std::size_t blk = sampleBlockBytes(s.iM3TestTime, s.iCaptureRate);

    Bytes stream(header.begin(), header.end());
    stream.reserve(serialUploadBytes(s.iTestMode, blk));
    // One block follows the header for each signal the test mode uploads, in code order.
    for (int signal = kSignalCurrent; signal <= kSignalContacts; ++signal) {
        if (!modeUploadsSignal(s.iTestMode, signal))
            continue;
        const std::size_t n = blk - kSampleBlockHead - kSampleBlockTail;
        // Block head: command code, 24-bit sample byte count high byte first, signal code, 0.
        const std::uint8_t head[kSampleBlockHead] = {cmdGetData, static_cast<std::uint8_t>(n >> 16),
                                                     static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                                                     static_cast<std::uint8_t>(signal), 0};
        stream.insert(stream.end(), head, head + kSampleBlockHead);
        Bytes samples = sampleBytes(*signalSamples(*rec, signal), false);
        // Pads with zeros, which covers a travel signal cleared for modes without travel.
        samples.resize(n, 0);
        stream.insert(stream.end(), samples.begin(), samples.end());
        stream.push_back(kEnd1);
        stream.push_back(kEnd2);
    }
    return {Emission{0, std::move(stream), true}};
}

UsbReply Instrument::usbUpload(int record, int signal, int packet)
{
    char line[80];
    std::snprintf(line, sizeof line, "usb upload: record %d, signal %d, packet %d", record, signal, packet);
    log(line);
    const StoredTest* t = findTest(record);
    if (!t)
        return {usbBlock(buildAck(cmdGetData, false)), false};
    const TDataTableType& s = t->settings;
    const std::size_t blk = sampleBlockBytes(s.iM3TestTime, s.iCaptureRate);
    // Time to fetch a stored record from flash, 0.1 s units.
    const std::size_t total = (blk - 8) * static_cast<std::size_t>(uploadBlockCount(s.iTestMode));
    const auto wait = static_cast<std::uint8_t>(std::min<std::size_t>(1 + total / 1000000, 255));
    if (signal == kGetDataWaitQuery)
        return {usbBlock(recordWaitReply(record == 0 ? 0 : wait)), false};
    if (signal == 0) {
        const auto block = usbHeaderReply(encodeHeaderRecord(s, true, extrasOf(t->when, m_title)));
        // Example: 2.4 MB gives a wait of 3, so with work delays on the header is ready after 300
        // + 1500 ms.
        return {Bytes(block.begin(), block.end()), false, record == 0 ? 0 : delay(wait * 100 + kUsbFetchMs)};
    }
    const std::size_t size = usbPacketBytes(blk, static_cast<std::size_t>(packet));
    // A packet past the end of the data has size 0 and is refused, as is an unknown signal.
    if (signal < kSignalCurrent || signal > kSignalContacts || size == 0)
        return {usbBlock(buildAck(cmdGetData, false)), false};
    std::shared_ptr<const Recording> rec = recordingOf(*t);
    const std::vector<std::uint16_t>& samples = *signalSamples(*rec, signal);
    // Every packet is a full 200000-byte transfer, as the program reads it; the last one
    // carries its share of samples and zeros after them.
    Bytes out(kUsbPacketBytes, 0);
    // Each packet holds kUsbPacketBytes / 2 samples, so packet p starts at sample p × 100000.
    // Unlike the serial blocks, these samples are low byte first.
    const std::size_t first = static_cast<std::size_t>(packet) * kUsbPacketBytes / 2;
    for (std::size_t i = 0; i < size / 2 && first + i < samples.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(samples[first + i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(samples[first + i] >> 8);
    }
    return {std::move(out), true};
}
