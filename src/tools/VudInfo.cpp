// `vud info` and `vud resave`: what a test file holds, and a read-write round trip.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OpenTest.h"
#include "TextCodec.h"
#include "UDataCenter.h"
#include "VudCommand.h"

namespace {
// Reads with ReadTestFile alone, with no settings model and no analysis. Any result other than Ok
// is described through ReadFailureText and gives false.
bool loadFile(MeasurementModel& m, const std::string& path)
{
    const ReadResult r = ReadTestFile(m, path);
    if (r == ReadResult::Ok) return true;
    std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", path.c_str(), ReadFailureText(r));
    return false;
}

// Title texts are stored as GBK bytes and are printed converted to UTF-8.
void printText(const char* name, const std::string& gbk) { std::printf("%s=%s\n", name, gbkToUtf8(gbk).c_str()); }

// Prints one name=value line per field, in a fixed order. It returns 2 for wrong arguments, 1 for
// an unreadable file and 0 otherwise.
int runInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vud info FILE.vud\n");
        return 2;
    }
    MeasurementModel m;
    if (!loadFile(m, args[0])) return 1;
    const TDataTableType& s = m.TestSettings;
    const TRestParamDataType& r = s.Rest;
    // Every numeric field is widened to long, so a single %ld format serves them all.
    auto num = [](const char* name, long v) { std::printf("%s=%ld\n", name, v); };

    num("iTestMode", s.iTestMode);
    num("iM3TestTime", s.iM3TestTime);
    num("iCaptureRate", s.iCaptureRate);
    num("iDuanKouShu", s.iDuanKouShu);
    num("iResSetUp", s.iResSetUp);
    num("iTestResLength", s.iTestResLength);
    num("iTestResDistance", s.iTestResDistance);
    num("iTestResAdd", s.iTestResAdd);
    num("iOutSddyS", s.iOutSddyS);
    num("iSpeedPage", s.iSpeedPage);
    num("iTT11", s.iTT11);
    num("iTT12", s.iTT12);
    num("iTT2", s.iTT2);
    num("iSS11", s.iSS11);
    num("iSS12", s.iSS12);
    num("iSS2", s.iSS2);
    num("iPP11", s.iPP11);
    num("iPP12", s.iPP12);
    num("iPP21", s.iPP21);
    num("iPP22", s.iPP22);
    num("iSourceMode", s.iSourceMode);
    num("iSetVoltage", s.iSetVoltage);
    num("iOperateMode", s.iOperateMode);
    num("iOpenTime", s.iOpenTime);
    num("iCloseTime", s.iCloseTime);
    num("iOpenCloseDelay", s.iOpenCloseDelay);
    num("iCloseOpenDelay", s.iCloseOpenDelay);
    num("iOpenCloseOpenDelay1", s.iOpenCloseOpenDelay1);
    num("iOpenCloseOpenDelay2", s.iOpenCloseOpenDelay2);
    num("iCloseOpenCloseDelay1", s.iCloseOpenCloseDelay1);
    num("iCloseOpenCloseDelay2", s.iCloseOpenCloseDelay2);
    num("iM1StartVoltage", s.iM1StartVoltage);
    num("iM1StopVoltage", s.iM1StopVoltage);
    num("iM1VoltageOffset", s.iM1VoltageOffset);
    num("iM1TimeOffset", s.iM1TimeOffset);
    num("iLowVolTrig", s.iLowVolTrig);
    num("iTrigModeVoltage", s.iTrigModeVoltage);
    num("iTrigModeCurrent", s.iTrigModeCurrent);
    num("iTrigModeSensor", s.iTrigModeSensor);
    num("iTrigModeCloseOpen", s.iTrigModeCloseOpen);
    num("iTrigCurrent", s.iTrigCurrent);
    // The Rest block holds its own copies of the title texts and dates. They are printed next to
    // the TestTitle ones further down.
    printText("strRestXHGG", r.strRestXHGG.bytes());
    printText("strRestZZDW", r.strRestZZDW.bytes());
    printText("strRestCCBH", r.strRestCCBH.bytes());
    num("iRestSetY", r.iRestSetY);
    num("iRestSetM", r.iRestSetM);
    num("iRestSetD", r.iRestSetD);
    printText("strRestSYDD", r.strRestSYDD.bytes());
    printText("strRestSYDW", r.strRestSYDW.bytes());
    printText("strRestSYRY", r.strRestSYRY.bytes());
    printText("strRestSYYQ", r.strRestSYYQ.bytes());
    printText("strRestBZ", r.strRestBZ.bytes());
    num("iRestTestY", r.iRestTestY);
    num("iRestTestM", r.iRestTestM);
    num("iRestTestD", r.iRestTestD);
    num("iRestTestH", r.iRestTestH);
    num("iRestTestN", r.iRestTestN);
    num("iRestTestS", r.iRestTestS);
    num("iTestVoltage", m.Raw.iTestVoltage);
    num("InterPowerMode", s.InterPowerMode);
    // The flag is printed as 1 or 0.
    num("gbLittleEndianSamples", m.Raw.gbLittleEndianSamples ? 1 : 0);
    num("iCaptureInterval", m.Raw.iCaptureInterval);
    num("iTimeInterval", s.iTimeInterval);
    // Keys count channels from 1 while the array counts from 0, so iTimeDisplay1 is element 0.
    for (int k = 1; k <= kChannelCount; ++k)
        std::printf("iTimeDisplay%d=%d\n", k, s.iTimeDisplay[k - 1]);

    // SampleCount is the expected capture size in bytes halved, two bytes per sample: 20000 bytes
    // give 10000. The three decoded vector sizes follow it, so a mismatch shows.
    num("SampleCount", static_cast<long>(captureByteCount(s) / 2));
    num("CaptureCurrent", static_cast<long>(m.Raw.CaptureCurrent.size()));
    num("CaptureTravel", static_cast<long>(m.Raw.CaptureTravel.size()));
    num("CaptureContacts", static_cast<long>(m.Raw.CaptureContacts.size()));

    const TTestTitle& t = m.TestTitle;
    printText("strSetXHGG", t.strSetXHGG.bytes());
    printText("strSetZZDW", t.strSetZZDW.bytes());
    printText("strSetCCBH", t.strSetCCBH.bytes());
    // The factory date is zero-padded, so year 7, month 3, day 5 prints "0007-03-05". The test
    // date below pads only the hour, minute and second.
    std::printf("FactoryDate=%.4d-%.2d-%.2d\n", t.iSetY, t.iSetM, t.iSetD);
    printText("strSetSYDD", t.strSetSYDD.bytes());
    printText("strSetSYDW", t.strSetSYDW.bytes());
    printText("strSetSYRY", t.strSetSYRY.bytes());
    printText("strSetSYYQ", t.strSetSYYQ.bytes());
    std::printf("TestDate=%d-%d-%d %.2d:%.2d:%.2d\n", t.iTestY, t.iTestM, t.iTestD, t.iTestH, t.iTestN, t.iTestS);
    printText("strSetBZ", t.strSetBZ.bytes());
    return 0;
}

// Reads a test file and writes it back out. It returns 2 for wrong arguments and 1 when either the
// read or the write fails.
int runResave(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vud resave IN.vud OUT.vud\n");
        return 2;
    }
    MeasurementModel m;
    if (!loadFile(m, args[0])) return 1;
    int error = 0;
    // WriteTestFile leaves an error number in `error`, and strerror turns it into the message
    // text.
    if (!WriteTestFile(m, args[1], &error)) {
        std::fprintf(stderr, "vud: cannot write test file '%s': %s\n", args[1].c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

// These constants are initialised by calling registerVudCommand, so both commands join the
// registry during static initialisation, before main runs.
const bool registeredInfo = registerVudCommand(
    {"info", "info FILE.vud              print the header fields, capture sizes and title texts", runInfo});
const bool registeredResave = registerVudCommand(
    {"resave", "resave IN.vud OUT.vud       read a test file and write it again", runResave});
}  // namespace
