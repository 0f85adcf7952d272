/*
 * Builds one simulated test and writes it out either as a test file or as a ground-truth JSON
 * document. recordingFor chooses the breaker's starting state and runs the simulation. fillModel
 * copies the recording's settings, title and sample buffers into a MeasurementModel. runRecord
 * chains the two, writes the model, then writes the truth if a path was given. runTruth only
 * simulates and writes the truth, to stdout unless a path was given.
 */
#include "RecordCommand.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "UDataCenter.h"

namespace {

// An empty string means the current local time. Otherwise it accepts the date alone (the time then
// stays at midnight) or the date with a full time; four or five converted fields are rejected.
bool parseDate(const std::string& s, std::tm& tm)
{
    // Clears every field, tm_isdst and the weekday fields included, so only the six fields set
    // below carry values.
    tm = {};
    if (s.empty()) {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &tm);
        return true;
    }
    int y, mo, d, h = 0, mi = 0, se = 0;
    // The return value counts the converted fields, so "YYYY-MM-DD" yields 3 and leaves h, mi and
    // se at their zero defaults.
    const int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
    if (n != 3 && n != 6)
        return false;
    if (y < 2000 || y > 2255 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0
        || se > 59)
        return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    return true;
}

// Head and tail around the sample bytes, as the capture buffers hold them.
ByteBuffer captureBuffer(const std::vector<std::uint16_t>& samples, bool littleEndian)
{
    // Layout is kBufferHead zero bytes, then the samples in the chosen byte order, then
    // kBufferTail zero bytes.
    ByteBuffer b(kBufferHead, 0);
    const std::vector<std::uint8_t> bytes = sampleBytes(samples, littleEndian);
    b.insert(b.end(), bytes.begin(), bytes.end());
    b.insert(b.end(), kBufferTail, 0);
    return b;
}

}  // namespace

Recording recordingFor(const KmsimOptions& o)
{
    // Needs a non-empty plan. Without an explicit start state the breaker starts closed, unless
    // the first planned operation is a close, in which case it starts open.
    const bool firstCloses = plannedCommands(o.test).front().kind == OperationKind::Close;
    const bool initiallyClosed = o.startClosedGiven ? o.instrument.startClosed : !firstCloses;
    return simulateRecording(o.test, initiallyClosed, o.instrument.seed, o.instrument.breaker);
}

bool fillModel(const KmsimOptions& o, const Recording& rec, MeasurementModel& m, std::string& error)
{
    std::tm when{};
    if (!parseDate(o.date, when)) {
        error = "--date takes \"YYYY-MM-DD hh:mm:ss\" (years 2000..2255), got \"" + o.date + "\"";
        return false;
    }
    // The whole settings block is copied from the recording, and then adjusted below.
    m.TestSettings = rec.settings;
    TDataTableType& s = m.TestSettings;
    s.iTimeInterval = 1;
    // Runs after the copy and the interval change, so the flags come from the adjusted settings.
    rebuildChannelFlags(s);

    TTestTitle& t = m.TestTitle;
    t.strSetXHGG.assign(o.title.breakerType);
    t.strSetZZDW.assign(o.title.maker);
    t.strSetCCBH.assign(o.title.serial);
    t.strSetSYDD.assign(o.title.location);
    t.strSetSYDW.assign(o.title.company);
    t.strSetSYRY.assign(o.title.operatorName);
    t.strSetSYYQ.assign(o.title.instrument);
    t.strSetBZ.assign(o.title.remark);
    // The set date is fixed here whatever the options say; only the test date comes from --date.
    t.iSetY = 2020;
    t.iSetM = 6;
    t.iSetD = 1;
    setTestDateTime(t, when);

    // The instrument's 13-character shadow of the title.
    TRestParamDataType& r = s.Rest;
    const String128* longTexts[8] = {&t.strSetXHGG, &t.strSetZZDW, &t.strSetCCBH, &t.strSetSYDD,
                                     &t.strSetSYDW, &t.strSetSYRY, &t.strSetSYYQ, &t.strSetBZ};
    String13* shortTexts[8] = {&r.strRestXHGG, &r.strRestZZDW, &r.strRestCCBH, &r.strRestSYDD,
                               &r.strRestSYDW, &r.strRestSYRY, &r.strRestSYYQ, &r.strRestBZ};
    // Pairs are matched by index, so both arrays must list the eight fields in the same order.
    for (int i = 0; i < 8; ++i)
        shortTexts[i]->assign(longTexts[i]->bytes());
    // The set year is stored as an offset from 1900 in one byte.
    r.iRestSetY = static_cast<std::uint8_t>(t.iSetY - 1900);
    r.iRestSetM = static_cast<std::uint8_t>(t.iSetM);
    r.iRestSetD = static_cast<std::uint8_t>(t.iSetD);
    r.iRestTestY = t.iTestY;
    r.iRestTestM = t.iTestM;
    r.iRestTestD = t.iTestD;
    r.iRestTestH = t.iTestH;
    r.iRestTestN = t.iTestN;
    r.iRestTestS = t.iTestS;

    RawCapture& raw = m.Raw;
    // Clearing first means a mode without travel leaves the travel buffer as clearAll left it,
    // since it is filled only when modeHasTravel holds.
    raw.clearAll();
    raw.gbLittleEndianSamples = o.littleEndian;
    raw.iCaptureInterval = 1;
    raw.iTestVoltage = static_cast<std::uint8_t>(s.iSetVoltage);
    raw.CaptureCurrent = captureBuffer(rec.current, o.littleEndian);
    raw.CaptureContacts = captureBuffer(rec.contacts, o.littleEndian);
    if (modeHasTravel(s.iTestMode))
        raw.CaptureTravel = captureBuffer(rec.travel, o.littleEndian);
    // The view buffers start as copies of the capture buffers.
    raw.ViewCurrent = raw.CaptureCurrent;
    raw.ViewTravel = raw.CaptureTravel;
    raw.ViewContacts = raw.CaptureContacts;
    m.gbHaveData = true;
    return true;
}

namespace {
bool writeTruth(const std::string& path, const GroundTruth& truth)
{
    const std::string json = truthJson(truth);
    // A path of "-" sends the JSON to stdout.
    if (path == "-") {
        std::cout << json;
        return static_cast<bool>(std::cout.flush());
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << json;
    // A file that failed to open leaves the stream failed, so that failure also shows up here as
    // false.
    return static_cast<bool>(f.flush());
}
}  // namespace

int runRecord(const KmsimOptions& o)
{
    const Recording rec = recordingFor(o);
    MeasurementModel model;
    std::string error;
    if (!fillModel(o, rec, model, error)) {
        std::cerr << "kmsim: " << error << "\n";
        // Exit status 2 is for a bad --date value and 1 for a write failure. The test file is
        // written before the truth, so a truth failure leaves the test file in place.
        return 2;
    }
    if (!WriteTestFile(model, o.outPath)) {
        std::cerr << "kmsim: cannot write " << o.outPath << "\n";
        return 1;
    }
    if (!o.truthPath.empty() && !writeTruth(o.truthPath, rec.truth)) {
        std::cerr << "kmsim: cannot write " << o.truthPath << "\n";
        return 1;
    }
    return 0;
}

int runTruth(const KmsimOptions& o)
{
    return writeTruth(o.truthPath.empty() ? "-" : o.truthPath, recordingFor(o).truth) ? 0 : 1;
}
