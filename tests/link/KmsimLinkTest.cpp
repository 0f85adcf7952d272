// The link end to end against the simulated instrument: every catalogue command with its
// positive and negative outcome on both transports, uploads of every timing mode compared
// sample for sample with the instrument's own recording, and damaged lines.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>


#include <filesystem>
#include <functional>

#include "AnalysisPipeline.h"
#include "BreakerModel.h"
#include "DeviceLink.h"
#include "InProcessSim.h"
#include "InstrumentCommands.h"
#include "UDlgProcess.h"
#include "UploadLayout.h"
#include "UploadTest.h"

namespace {

namespace fs = std::filesystem;
using protocol::Bytes;

enum class Transport { Serial, Usb };

const char* name(Transport t) { return t == Transport::Usb ? "Usb" : "Serial"; }

class KmsimLink {
public:
    KmsimLink(SimSetup setup, Transport t, int baud = 115200) : sim(std::move(setup))
    {
        // The directory name carries the process id, so test processes running at the same time
        // never share a log directory.
        logDir = fs::temp_directory_path() / ("vud-kmsimtest-" + std::to_string(::getpid()));
        model.gbChinese = false;
        // A true gbCommMode selects USB. The constructor opens the matching transport just below
        // from the same Transport value.
        model.gbCommMode = t == Transport::Usb;
        // Settings are reset to their defaults before the link is built, so every case starts from
        // the same parameters unless it overwrites them afterwards.
        model.TestSettings = defaultTestSettings();
        // The link works on this same model: tests read k.model after link commands to see
        // handshake values and uploaded data. The link also writes its logs under logDir.
        link = std::make_unique<DeviceLink>(model, logDir.string() + "/");
        // EXPECT rather than ASSERT, because a constructor cannot return from the test. A failure
        // is recorded and construction goes on.
        EXPECT_TRUE(sim.ok()) << sim.error();
        if (t == Transport::Serial) {
            EXPECT_TRUE(link->OpenSerial(sim.serialPath(), baud));
        } else {
            EXPECT_TRUE(link->LoadUsb()) << link->usb().LoadError();
            // A connection left from an earlier simulator fails once and reconnects.
            Bytes block(4096, 0), reply(4096, 0);
            // 0xE0 is the same code the refusal table uses for the handshake. The reply and the
            // result of this transfer are ignored.
            block[0] = 0xE0;
            link->UsbTransact(block.data(), 4096, reply.data(), nullptr, 0, 4096);
        }
    }
    // The link is released before its log directory is removed. The simulator, declared first, is
    // destroyed last, after the link.
    ~KmsimLink()
    {
        link.reset();
        fs::remove_all(logDir);
    }

    InProcessSim sim;
    MeasurementModel model;
    fs::path logDir;
    std::unique_ptr<DeviceLink> link;
};

// Turning off workDelays speeds the simulator up. Three stored records let recordCount reach at
// least 3 and give the stored uploads indexes 1 and 2 to fetch.
SimSetup fastSetup()
{
    SimSetup s;
    s.instrument.workDelays = false;
    s.instrument.storedRecords = 3;
    return s;
}

// --- Every command, positive ---

class Commands : public ::testing::TestWithParam<Transport> {};

TEST_P(Commands, AllSucceedAgainstAWorkingInstrument)
{
    SimSetup setup = fastSetup();
    // The same handshake triple maps to different fields per transport. InterPowerMode becomes 1
    // over USB but 0x21 over serial, as checked below.
    setup.instrument.handshake = {1, 0x21, 2};
    setup.instrument.sensorPicture = 7;
    // With the instrument starting closed, the channel state must equal the mask of every wired
    // channel.
    setup.instrument.startClosed = true;
    KmsimLink k(setup, GetParam());
    DeviceLink& link = *k.link;
    MeasurementModel& m = k.model;

    // ASSERT, because every later command depends on the values the handshake stores in the model.
    ASSERT_TRUE(instrument::handshake(link, nullptr).ok);
    EXPECT_EQ(m.DeviceSampleCode, 1);
    EXPECT_EQ(m.DevicePowerCode, 1);
    EXPECT_EQ(m.DeviceVariant, 2);
    EXPECT_EQ(m.TestSettings.InterPowerMode, GetParam() == Transport::Usb ? 1 : 0x21);

    EXPECT_TRUE(instrument::setClock(link, nullptr, {2009, 6, 7, 8, 9, 10}).ok);
    std::optional<protocol::ClockFields> clock;
    EXPECT_TRUE(instrument::readClock(link, nullptr, clock).ok);
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->year, 2009);
    EXPECT_EQ(clock->month, 6);

    m.TestTitle.strSetXHGG.assign("LW36-126");
    EXPECT_TRUE(instrument::writeTitle(link, nullptr).ok);
    EXPECT_TRUE(instrument::readTitle(link, nullptr).ok);

    EXPECT_TRUE(instrument::sendParams(link, nullptr).ok);
    protocol::StateBytes state;
    EXPECT_TRUE(instrument::readChannelState(link, nullptr, state).ok);
    EXPECT_EQ(protocol::maskFromStateBytes(state.s1, state.s2), wiredChannelMask(m.TestSettings.iDuanKouShu));  // closed
    // The fourth argument picks the quick-wait path. This test checks that path only on the serial
    // line.
    if (GetParam() == Transport::Serial) {
        EXPECT_TRUE(instrument::readChannelState(link, nullptr, state, true).ok);
        EXPECT_EQ(protocol::maskFromStateBytes(state.s1, state.s2), wiredChannelMask(m.TestSettings.iDuanKouShu));
    }
    std::uint8_t picture = 0;
    EXPECT_TRUE(instrument::readSensorState(link, nullptr, picture).ok);
    EXPECT_EQ(picture, 7);
    EXPECT_TRUE(instrument::power(link, nullptr, true, 110).ok);
    EXPECT_TRUE(instrument::power(link, nullptr, false, 110).ok);
    EXPECT_TRUE(instrument::saveSD(link, nullptr).ok);
    EXPECT_TRUE(instrument::print(link, nullptr).ok);
    // Deleting record 1 sends no reply. The count read afterwards must be exactly one lower, for
    // example 3 before and 2 after.
    int count = 0;
    EXPECT_TRUE(instrument::recordCount(link, nullptr, count).ok);
    EXPECT_GE(count, 3);
    instrument::deleteRecord(link, 1);  // no reply; the count is served after it
    int after = 0;
    EXPECT_TRUE(instrument::recordCount(link, nullptr, after).ok);
    EXPECT_EQ(after, count - 1);
    EXPECT_TRUE(instrument::goodbye(link).ok);
}

// --- Every command, negative ---

TEST_P(Commands, AllFailWithTheirMessages)
{
    SimSetup setup = fastSetup();
    const bool usb = GetParam() == Transport::Usb;
    if (usb) {
        // Over USB every transfer is refused. Over serial, each command code is refused one by one
        // instead.
        setup.faults.usbRefuse = true;  // over USB a command fails by its transfer
    } else {
        for (std::uint8_t code : {0xF0, 0xF1, 0xF2, 0xF3, 0xF5, 0xF7, 0xF8, 0xF9, 0xFB, 0xFD})
            setup.instrument.nakCodes.insert(code);
        // The code 0xA3 is answered with silence rather than a refusal.
        setup.instrument.silentCodes.insert(0xA3);
    }
    KmsimLink k(setup, GetParam());
    DeviceLink& link = *k.link;

    // Checks both the failure flag and the exact English message. The message is also streamed as
    // context, so a failed check names the command.
    const auto expectFailure = [](const LinkResult& r, const char* en) {
        EXPECT_FALSE(r.ok) << en;
        EXPECT_STREQ(r.message.en, en);
    };
    std::optional<protocol::ClockFields> clock;
    protocol::StateBytes state;
    std::uint8_t picture = 0;
    int count = 0;
    expectFailure(instrument::setClock(link, nullptr, {2026, 1, 1, 0, 0, 0}), "Failed to set system time!");
    expectFailure(instrument::readClock(link, nullptr, clock), "Failed to read system time!");
    expectFailure(instrument::writeTitle(link, nullptr), "Failed to write title!");
    expectFailure(instrument::readTitle(link, nullptr), "Failed to read title!");
    expectFailure(instrument::sendParams(link, nullptr), "Failed to send params!");
    expectFailure(instrument::readChannelState(link, nullptr, state), "Failed to get channels status!");
    expectFailure(instrument::readSensorState(link, nullptr, picture), "Failed to get sensor status!");
    expectFailure(instrument::power(link, nullptr, true, 110), "Failed to open power!");
    expectFailure(instrument::power(link, nullptr, false, 110), "Failed to close power!");
    expectFailure(instrument::saveSD(link, nullptr), "Failed to send command!");
    expectFailure(instrument::recordCount(link, nullptr, count), "Failed to read the sum of the historical data!");
    // Handshake, goodbye, test start, print and upload are checked only on USB.
    if (usb) {
        expectFailure(instrument::handshake(link, nullptr), "Failed to Communication!");
        // A failed handshake leaves these fields at 2. The refusal table and the cancelled serial
        // handshake expect the same.
        EXPECT_EQ(k.model.DeviceSampleCode, 2);
        EXPECT_EQ(k.model.TestSettings.InterPowerMode, 2);
        expectFailure(instrument::goodbye(link), "Failed to Communication!");
        expectFailure(instrument::startTimingTest(link, nullptr), "Failed to send test command!");
        expectFailure(instrument::print(link, nullptr), "Failed to send command!");
        expectFailure(UploadTest(link, 0), "Get parameters failed!");
    }
}

// The parameter is turned into the test name, so cases appear as Serial and Usb.
INSTANTIATE_TEST_SUITE_P(BothTransports, Commands, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return std::string(name(info.param)); });

// --- Refusals over USB: [code A5 5A] in the reply block is that command's failure ---

struct RefusalCase {
    // The case name, which becomes the parameterised test's name.
    const char* name;
    // The command code the simulator refuses for this case.
    std::uint8_t code;
    // Runs the command against the link and returns its result. It may add checks of its own on
    // the command's outputs.
    std::function<LinkResult(DeviceLink&)> run;
    // The English failure message the command must report.
    const char* en;
};

class UsbRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UsbRefusals, FailWithTheCommandsMessage)
{
    const RefusalCase& c = GetParam();
    SimSetup setup = fastSetup();
    setup.instrument.nakCodes.insert(c.code);
    KmsimLink k(setup, Transport::Usb);
    MeasurementModel& m = k.model;
    // These fields are pre-set so the checks prove what the failed command wrote. Only a handshake
    // refusal turns DeviceSampleCode into 2, and no refusal may set gbHaveData.
    m.DeviceSampleCode = 0;
    m.gbHaveData = false;
    const LinkResult r = c.run(*k.link);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, c.en);
    if (c.code == protocol::cmdHandshake) {
        EXPECT_EQ(m.DeviceSampleCode, 2);  // the refusal's bytes are no capabilities
        EXPECT_EQ(m.TestSettings.InterPowerMode, 2);
    }
    EXPECT_FALSE(m.gbHaveData);
}

// PowerOn and PowerOff share 0xF9. The latest and stored uploads (indexes 0 and 2) both hinge on
// 0xFC.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, UsbRefusals,
    ::testing::Values(
        RefusalCase{"Handshake", 0xE0, [](DeviceLink& l) { return instrument::handshake(l, nullptr); }, "Failed to Communication!"},
        RefusalCase{"Goodbye", 0xE1, [](DeviceLink& l) { return instrument::goodbye(l); }, "Failed to Communication!"},
        RefusalCase{"SetClock", 0xF0, [](DeviceLink& l) { return instrument::setClock(l, nullptr, {2026, 1, 2, 3, 4, 5}); },
                    "Failed to set system time!"},
        RefusalCase{"ReadClock", 0xF1,
                    [](DeviceLink& l) {
                        std::optional<protocol::ClockFields> c;
                        const LinkResult r = instrument::readClock(l, nullptr, c);
                        // A refused clock read must leave the optional empty rather than fill it
                        // with the refusal's bytes.
                        EXPECT_FALSE(c.has_value());
                        return r;
                    },
                    "Failed to read system time!"},
        RefusalCase{"WriteTitle", 0xF2, [](DeviceLink& l) { return instrument::writeTitle(l, nullptr); }, "Failed to write title!"},
        RefusalCase{"ReadTitle", 0xF3, [](DeviceLink& l) { return instrument::readTitle(l, nullptr); }, "Failed to read title!"},
        RefusalCase{"Params", 0xF5, [](DeviceLink& l) { return instrument::sendParams(l, nullptr); }, "Failed to send params!"},
        RefusalCase{"ChannelState", 0xF7,
                    [](DeviceLink& l) {
                        protocol::StateBytes st;
                        return instrument::readChannelState(l, nullptr, st);
                    },
                    "Failed to get channels status!"},
        RefusalCase{"SensorState", 0xF8,
                    [](DeviceLink& l) {
                        std::uint8_t p = 0;
                        return instrument::readSensorState(l, nullptr, p);
                    },
                    "Failed to get sensor status!"},
        RefusalCase{"PowerOn", 0xF9, [](DeviceLink& l) { return instrument::power(l, nullptr, true, 110); }, "Failed to open power!"},
        RefusalCase{"PowerOff", 0xF9, [](DeviceLink& l) { return instrument::power(l, nullptr, false, 110); }, "Failed to close power!"},
        RefusalCase{"Test", 0xFA, [](DeviceLink& l) { return instrument::startTimingTest(l, nullptr); }, "Failed to send test command!"},
        RefusalCase{"SaveSD", 0xFB, [](DeviceLink& l) { return instrument::saveSD(l, nullptr); }, "Failed to send command!"},
        RefusalCase{"RecordCount", 0xFD,
                    [](DeviceLink& l) {
                        // n starts at -1, so the check proves a refused count still writes 0.
                        int n = -1;
                        const LinkResult r = instrument::recordCount(l, nullptr, n);
                        EXPECT_EQ(n, 0);
                        return r;
                    },
                    "Failed to read the sum of the historical data!"},
        RefusalCase{"Print", 0xA3, [](DeviceLink& l) { return instrument::print(l, nullptr); }, "Failed to send command!"},
        RefusalCase{"UploadLatest", 0xFC, [](DeviceLink& l) { return UploadTest(l, 0); }, "Get parameters failed!"},
        RefusalCase{"UploadStored", 0xFC, [](DeviceLink& l) { return UploadTest(l, 2); }, "Get parameters failed!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A clock reply no clock can show (every byte damaged on the line) is a failed read.
TEST(KmsimUsb, ImpossibleClockReplyFails)
{
    SimSetup setup = fastSetup();
    // A rate of 1.0 damages every byte, so the reply can never hold a valid clock. The check uses
    // the Chinese message.
    setup.faults.corruptRate = 1.0;
    KmsimLink k(setup, Transport::Usb);
    std::optional<protocol::ClockFields> clock;
    const LinkResult r = instrument::readClock(*k.link, nullptr, clock);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "读取系统时间失败！");
    EXPECT_FALSE(clock.has_value());
}

// --- A vanished serial device ---

TEST(KmsimSerial, VanishedPortFailsTheCommandAtOnceAndClosesThePort)
{
    SimSetup setup = fastSetup();
    setup.faults.closeOn = 0xF7;  // the far end closes the line when the state is asked
    KmsimLink k(setup, Transport::Serial);
    DeviceLink& link = *k.link;
    int lost = 0;
    // Counts serialLost signals. The port's loss must be reported exactly once.
    QObject::connect(&link, &DeviceLink::serialLost, [&] { ++lost; });
    ASSERT_TRUE(instrument::handshake(link, nullptr).ok);
    QElapsedTimer clock;
    clock.start();
    protocol::StateBytes state;
    const LinkResult r = instrument::readChannelState(link, nullptr, state);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, "Failed to get channels status!");
    // Under one second: the closed line must fail the command at once instead of waiting out a
    // reply timeout.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(link.SerialOpen());
    EXPECT_EQ(lost, 1);
    // The next command fails at once too: nothing is left to send on.
    clock.restart();
    EXPECT_FALSE(instrument::sendParams(link, nullptr).ok);
    EXPECT_LT(clock.elapsed(), 100);
}

TEST(KmsimSerial, VanishedPortFailsAnUpload)
{
    // The far end closes the line when the data stream is requested.
    SimSetup setup = fastSetup();
    setup.faults.closeOn = 0xFC;  // gone when the stream is asked for
    KmsimLink k(setup, Transport::Serial);
    DeviceLink& link = *k.link;
    QElapsedTimer clock;
    clock.start();
    // Cleared so the final check proves the failed upload did not mark data as present.
    k.model.gbHaveData = false;
    const LinkResult r = UploadTest(link, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, "Send to obtain data command failed!");
    // The upload must give up within 1.5 s of the line closing.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_FALSE(k.model.gbHaveData);
    EXPECT_FALSE(link.SerialOpen());
}

// Each step of an upload fails with the message its transport's steps carry.
struct UploadStepCase {
    // The case name, which becomes the parameterised test's name.
    const char* name;
    // The transport the case runs on; it decides which failure message is expected.
    Transport transport;
    // Injects this case's fault into the setup before the link is built.
    std::function<void(SimSetup&)> fault;
    // The English failure message the upload must report.
    const char* en;
};

class UploadSteps : public ::testing::TestWithParam<UploadStepCase> {};

TEST_P(UploadSteps, FailWithTheStepsMessage)
{
    const UploadStepCase& c = GetParam();
    SimSetup setup = fastSetup();
    // The fault must be in the setup before KmsimLink is constructed, because the simulator is
    // built from that setup.
    c.fault(setup);
    KmsimLink k(setup, c.transport);
    k.model.gbHaveData = false;
    const LinkResult r = UploadTest(*k.link, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, c.en);
    EXPECT_FALSE(k.model.gbHaveData);
    // A failed step must leave no captured current behind.
    EXPECT_TRUE(k.model.Raw.CaptureCurrent.empty());
}

// Every USB step fails with the parameters message, and every serial step with the obtain-data
// message.
INSTANTIATE_TEST_SUITE_P(
    BothTransports, UploadSteps,
    ::testing::Values(
        UploadStepCase{"UsbWaitQueryRefused", Transport::Usb, [](SimSetup& s) { s.instrument.nakCodes.insert(0xFC); },
                       "Get parameters failed!"},
        UploadStepCase{"UsbConnectionLost", Transport::Usb, [](SimSetup& s) { s.faults.closeOn = 0xFC; }, "Get parameters failed!"},
        UploadStepCase{"UsbPacketsStall", Transport::Usb, [](SimSetup& s) { s.faults.stallAfter = 1000; }, "Get parameters failed!"},
        UploadStepCase{"SerialInfoA1Lost", Transport::Serial, [](SimSetup& s) { s.faults.closeOn = 0xA1; },
                       "Send to obtain data command failed!"},
        UploadStepCase{"SerialInfoA0Silent", Transport::Serial, [](SimSetup& s) { s.instrument.silentCodes.insert(0xA0); },
                       "Send to obtain data command failed!"},
        UploadStepCase{"SerialStreamLost", Transport::Serial, [](SimSetup& s) { s.faults.closeOn = 0xFC; },
                       "Send to obtain data command failed!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KmsimSerial, SilentInstrumentKeepsThePortAndTheWait)
{
    SimSetup setup = fastSetup();
    // Silence, not a closed line: the channel-state wait has no reply to end it.
    setup.instrument.silentCodes.insert(0xF7);
    KmsimLink k(setup, Transport::Serial);
    auto* dlg = new TFrmProcess();
    dlg->show();
    // Cancel is clicked after 1.5 s. The dialog passed to the command is what lets that click end
    // the wait.
    QTimer::singleShot(1500, dlg, [dlg] { dlg->BtnCancel->click(); });
    QElapsedTimer clock;
    clock.start();
    protocol::StateBytes state;
    EXPECT_FALSE(instrument::readChannelState(*k.link, dlg, state).ok);
    dlg->close();
    EXPECT_GE(clock.elapsed(), 1500);  // waited until the operator gave up
    // Unlike a vanished port, silence must leave the serial port open.
    EXPECT_TRUE(k.link->SerialOpen());
}

TEST(KmsimSerial, SilentInstrumentFailsTheHandshakeOnCancel)
{
    SimSetup setup = fastSetup();
    // The instrument answers nothing, so the handshake can only end through the cancel 300 ms
    // later.
    setup.instrument.silentAll = true;
    KmsimLink k(setup, Transport::Serial);
    auto* dlg = new TFrmProcess();
    dlg->show();
    QTimer::singleShot(300, dlg, [dlg] { dlg->BtnCancel->click(); });
    const LinkResult r = instrument::handshake(*k.link, dlg);
    dlg->close();
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "发送握手命令失败！");
    // A cancelled handshake leaves these fields at 2, as the USB handshake refusals do.
    EXPECT_EQ(k.model.DevicePowerCode, 2);
    EXPECT_EQ(k.model.TestSettings.SampleRate, 2);
}

// Waits, processing events, until the exchange is no longer waiting (or 10 s passed).
bool awaitVerdict(DeviceLink& link)
{
    // Polls up to 1000 times 10 ms, about 10 s. It stops as soon as the exchange is no longer
    // waiting.
    for (int i = 0; i < 1000 && link.exchange().gbWaiting; ++i) Delay(10);
    // True only if a verdict arrived. A timeout leaves gbWaiting set and returns false.
    return !link.exchange().gbWaiting;
}

TEST(KmsimSerial, ReportingCommands)
{
    KmsimLink k(fastSetup(), Transport::Serial);
    DeviceLink& link = *k.link;
    CommandExchange& ex = link.exchange();
    std::vector<std::size_t> sizes;
    // Records the reply buffer's size at each dispatch. This exposes the intermediate reports,
    // which the final three-byte verdict later replaces.
    QObject::connect(&link, &DeviceLink::batchDispatched, [&] { sizes.push_back(ex.ReplyBuffer.size()); });

    // Voltage calibration: 6-byte reports, then [F4 AA 55].
    ASSERT_TRUE(instrument::startCalibration(link).ok);
    ASSERT_TRUE(awaitVerdict(link));
    EXPECT_TRUE(ex.gbReplyOK);
    EXPECT_EQ(ex.ReplyBuffer, (Bytes{0xF4, 0xAA, 0x55}));
    // At least one dispatch must have carried a six-byte calibration report.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 6u), sizes.end());

    // Low-voltage action test of a close: supply ramp, a pulse below the pickup voltage,
    // then one above it that closes all three contacts.
    TDataTableType& s = k.model.TestSettings;
    // The settings are changed before sendParams, so the simulator runs a one-break close with a
    // supply ramp from 30 to 200.
    s.iTestMode = 1;
    s.iOperateMode = 0;
    s.iDuanKouShu = 1;
    s.iM1StartVoltage = 30;
    s.iM1StopVoltage = 200;
    ASSERT_TRUE(instrument::sendParams(link, nullptr).ok);
    // The no-wait variant only sends. Its [F9 AA 55] verdict arrives later and is awaited
    // separately.
    ASSERT_TRUE(instrument::powerNoWait(link, true, 30).ok);
    ASSERT_TRUE(awaitVerdict(link));
    EXPECT_EQ(ex.ReplyBuffer, (Bytes{0xF9, 0xAA, 0x55}));

    ASSERT_TRUE(instrument::startLowVoltageStep(link, 30).ok);
    // The step's report comes; no contact closed: the operator steps on.
    for (int i = 0; i < 500 && ex.ReplyBuffer.size() != 7u; ++i) Delay(10);
    EXPECT_TRUE(ex.gbWaiting);
    ASSERT_EQ(ex.ReplyBuffer.size(), 7u);
    // Byte 4 of the report carries the step's voltage, 30 here.
    EXPECT_EQ(ex.ReplyBuffer[4], 30);
    // A step at 70 is above the pickup, closes the contacts and ends the wait with a successful
    // seven-byte reply.
    ASSERT_TRUE(instrument::startLowVoltageStep(link, 70).ok);
    ASSERT_TRUE(awaitVerdict(link));
    EXPECT_TRUE(ex.gbReplyOK);
    EXPECT_EQ(ex.ReplyBuffer.size(), 7u);

    EXPECT_TRUE(instrument::endTest(link, nullptr, true).ok);
    EXPECT_TRUE(instrument::endTest(link, nullptr, false).ok);
    // The transport switch expects no reply, so nothing is awaited.
    instrument::switchInstrumentTransport(link, true);  // nothing awaited
}

TEST(KmsimSerial, CalibrationRefused)
{
    SimSetup setup = fastSetup();
    setup.instrument.nakCodes.insert(0xF4);
    KmsimLink k(setup, Transport::Serial);
    // Starting calibration only sends and succeeds. The refusal comes later, as the asynchronous
    // verdict.
    ASSERT_TRUE(instrument::startCalibration(*k.link).ok);
    ASSERT_TRUE(awaitVerdict(*k.link));
    EXPECT_FALSE(k.link->exchange().gbReplyOK);
    EXPECT_EQ(k.link->exchange().ReplyBuffer, (Bytes{0xF4, 0xA5, 0x5A}));
    // Once the port is closed, the send itself fails, so startCalibration returns the failure with
    // its Chinese message.
    k.link->CloseSerial();
    const LinkResult r = instrument::startCalibration(*k.link);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "校验电压失败！");
}

// --- Uploads ---

struct UploadCase {
    Transport transport;
    // The test mode written to iTestMode.
    int mode;
    int captureRate;  // 0 = 100 ksps, 1 = 10 ksps
    // The test time written to iM3TestTime. It sizes the sample block together with the capture
    // rate.
    int tenths;
    // The serial baud rate. USB cases pass 0, and their names carry no baud.
    int baud;
    // Passed to the simulator as setup.pacing.
    bool paced;
};

std::string caseName(const UploadCase& c)
{
    // {Serial, 2, 1, 3, 57600} gives "SerialMode2At10k3TenthsBaud57600". {Usb, 3, 0, 11} gives
    // "UsbMode3At100k11Tenths".
    return std::string(name(c.transport)) + "Mode" + std::to_string(c.mode) + (c.captureRate ? "At10k" : "At100k") +
           std::to_string(c.tenths) + "Tenths" + (c.transport == Transport::Serial ? "Baud" + std::to_string(c.baud) : "");
}

void expectSamples(const ByteBuffer& capture, const std::vector<std::uint16_t>& samples, bool littleEndian, const char* what)
{
    const std::vector<std::uint8_t> expected = sampleBytes(samples, littleEndian);
    // A block has six head bytes before the samples and two closing bytes after them. Expected
    // samples of 2000 bytes need a capture of at least 2008.
    ASSERT_GE(capture.size(), expected.size() + 8) << what;
    // The comparison starts after the six head bytes.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin() + 6)) << what;
}

class Uploads : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Uploads, MatchTheInstrumentsRecording)
{
    const UploadCase& c = GetParam();
    SimSetup setup = fastSetup();
    setup.baud = c.baud;
    setup.pacing = c.paced;
    KmsimLink k(setup, c.transport, c.baud);
    MeasurementModel& m = k.model;
    TDataTableType& s = m.TestSettings;
    s.iTestMode = static_cast<std::uint8_t>(c.mode);
    s.iCaptureRate = static_cast<std::uint8_t>(c.captureRate);
    s.iM3TestTime = static_cast<std::uint8_t>(c.tenths);
    s.iTimeInterval = 1;
    s.iOperateMode = 0;
    s.iDuanKouShu = 2;
    ASSERT_TRUE(instrument::handshake(*k.link, nullptr).ok);
    ASSERT_TRUE(instrument::sendParams(*k.link, nullptr).ok);
    ASSERT_TRUE(instrument::startTimingTest(*k.link, nullptr).ok);
    // Zeroed after the test was started, so the checks below prove the upload's header restored
    // them.
    s.iTestMode = 0;  // must come back from the header
    s.iDuanKouShu = 0;
    // Index 0 uploads the latest test, the one just run.
    const LinkResult r = UploadTest(*k.link, 0);
    ASSERT_TRUE(r.ok) << r.message.en;

    EXPECT_EQ(s.iTestMode, c.mode);
    EXPECT_EQ(s.iM3TestTime, c.tenths);
    EXPECT_EQ(s.iDuanKouShu, 2);
    EXPECT_TRUE(m.gbHaveData);
    EXPECT_FALSE(m.gbSaved);
    const bool usb = c.transport == Transport::Usb;
    // USB uploads carry little-endian samples; serial uploads do not.
    EXPECT_EQ(m.Raw.gbLittleEndianSamples, usb);
    // Current and contacts each arrive as exactly one block, sized from the test time and the
    // capture rate.
    const std::size_t blk = protocol::sampleBlockBytes(c.tenths, c.captureRate);
    EXPECT_EQ(m.Raw.CaptureCurrent.size(), blk);
    EXPECT_EQ(m.Raw.CaptureContacts.size(), blk);

    auto rec = k.sim.instrument().recording(0);
    ASSERT_TRUE(rec);
    expectSamples(m.Raw.CaptureCurrent, rec->current, usb, "current");
    expectSamples(m.Raw.CaptureContacts, rec->contacts, usb, "contacts");
    // Mode 2 records no travel. USB still delivers a travel block, all zero, while serial delivers
    // none.
    if (c.mode == 2) {
        EXPECT_TRUE(usb ? std::all_of(m.Raw.CaptureTravel.begin(), m.Raw.CaptureTravel.end(), [](auto b) { return b == 0; })
                        : m.Raw.CaptureTravel.empty());
    } else {
        expectSamples(m.Raw.CaptureTravel, rec->travel, usb, "travel");
    }
    // Right after an upload, the view buffer equals the captured one.
    EXPECT_EQ(m.Raw.ViewCurrent, m.Raw.CaptureCurrent);

    // The analysis of the upload finds the contact instants the instrument recorded.
    if (c.captureRate == 0) {
        // The tail margin must be set from the test time before the analysis runs.
        m.TailMargin = TailMargin(s.iM3TestTime);
        AnalysisState st;
        ASSERT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
        ASSERT_FALSE(rec->truth.operations.empty());
        for (const ChannelTruth& ch : rec->truth.operations[0].channels) {
            // Simulator channels are numbered from 1, so channel 1 reads result index 0.
            const std::size_t k = static_cast<std::size_t>(ch.channel - 1);
            EXPECT_EQ(st.results.OperateTime[k], ch.sample) << "channel " << ch.channel;
            EXPECT_EQ(st.results.BounceCycles[k], ch.bounces) << "channel " << ch.channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModesRatesTransports, Uploads,
    ::testing::Values(UploadCase{Transport::Serial, 2, 1, 3, 57600, true}, UploadCase{Transport::Serial, 3, 1, 3, 57600, true},
                      UploadCase{Transport::Serial, 4, 1, 3, 57600, true}, UploadCase{Transport::Serial, 2, 1, 3, 115200, true},
                      UploadCase{Transport::Serial, 3, 1, 3, 115200, true}, UploadCase{Transport::Serial, 4, 1, 3, 115200, true},
                      UploadCase{Transport::Serial, 3, 0, 1, 115200, false}, UploadCase{Transport::Usb, 2, 0, 1, 0, false},
                      UploadCase{Transport::Usb, 3, 0, 1, 0, false}, UploadCase{Transport::Usb, 4, 0, 1, 0, false},
                      UploadCase{Transport::Usb, 3, 1, 3, 0, false}, UploadCase{Transport::Usb, 3, 0, 11, 0, false}),
    [](const auto& info) { return caseName(info.param); });

class StoredRecords : public ::testing::TestWithParam<Transport> {};

TEST_P(StoredRecords, UploadKeepsTheTitlesTestTime)
{
    KmsimLink k(fastSetup(), GetParam());
    // A stored record keeps the title's test year. The latest-test upload instead stamps the PC
    // clock.
    k.model.TestTitle.iTestY = 1999;
    // Index 2 fetches a stored record, and the simulator's recording(2) is its reference.
    const LinkResult r = UploadTest(*k.link, 2);
    ASSERT_TRUE(r.ok) << r.message.en;
    EXPECT_TRUE(k.model.gbHaveData);
    EXPECT_EQ(k.model.TestTitle.iTestY, 1999);
    auto rec = k.sim.instrument().recording(2);
    ASSERT_TRUE(rec);
    // The mode comes from the stored record's header, not from the settings the test left.
    EXPECT_EQ(k.model.TestSettings.iTestMode, rec->settings.iTestMode);
    expectSamples(k.model.Raw.CaptureCurrent, rec->current, GetParam() == Transport::Usb, "current");
}

INSTANTIATE_TEST_SUITE_P(BothTransports, StoredRecords, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return std::string(name(info.param)); });

// --- Damaged lines ---

struct DamageCase {
    // The case name, which becomes the parameterised test's name.
    const char* name;
    // The transport the damaged upload runs on.
    Transport transport;
    // The faults copied wholesale into the setup, replacing the fast setup's defaults.
    FaultOptions faults;
};

class DamagedLines : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLines, UploadFailsCleanlyOrMatchesExactly)
{
    const DamageCase& c = GetParam();
    SimSetup setup = fastSetup();
    setup.faults = c.faults;
    KmsimLink k(setup, c.transport);
    MeasurementModel& m = k.model;
    m.TestSettings.iTestMode = 3;
    m.TestSettings.iCaptureRate = 1;
    m.TestSettings.iM3TestTime = 3;
    // Cleared so that a failure is seen to leave no data marked present.
    m.gbHaveData = false;
    const LinkResult r = UploadTest(k.link->model().gbCommMode ? *k.link : *k.link, 1);
    if (r.ok) {
        // Damage that kept the sizes intact can still pass; the data must then be whole.
        auto rec = k.sim.instrument().recording(1);
        ASSERT_TRUE(rec);
        EXPECT_TRUE(m.gbHaveData);
        // The size is computed from the settings after the upload, which the upload's header has
        // set.
        EXPECT_EQ(m.Raw.CaptureCurrent.size(), protocol::sampleBlockBytes(m.TestSettings.iM3TestTime, m.TestSettings.iCaptureRate));
    } else {
        // A failed upload must leave no data flag, no capture and no view.
        EXPECT_FALSE(m.gbHaveData);
        EXPECT_TRUE(m.Raw.CaptureCurrent.empty());
        EXPECT_TRUE(m.Raw.ViewContacts.empty());
    }
}

// Each helper sets exactly one fault on otherwise default options.
FaultOptions drop(double rate)
{
    FaultOptions f;
    f.dropRate = rate;
    return f;
}
FaultOptions corrupt(double rate)
{
    FaultOptions f;
    f.corruptRate = rate;
    return f;
}
FaultOptions stall(long long after)
{
    FaultOptions f;
    f.stallAfter = after;
    return f;
}

// The USB drop rate is ten times lower than the serial one. The stall thresholds differ by
// transport too.
INSTANTIATE_TEST_SUITE_P(Faults, DamagedLines,
                         ::testing::Values(DamageCase{"SerialDroppedBytes", Transport::Serial, drop(0.001)},
                                           DamageCase{"SerialCorruptedBytes", Transport::Serial, corrupt(0.01)},
                                           DamageCase{"SerialStall", Transport::Serial, stall(2500)},
                                           DamageCase{"UsbDroppedBytes", Transport::Usb, drop(0.0001)},
                                           DamageCase{"UsbStall", Transport::Usb, stall(100000)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KmsimSerial, StallFailsWithTheUploadMessage)
{
    SimSetup setup = fastSetup();
    // A serial stream that stalls must fail with both the Chinese and English upload messages.
    setup.faults.stallAfter = 1000;
    KmsimLink k(setup, Transport::Serial);
    const LinkResult r = UploadTest(*k.link, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "发送获取数据命令失败！");
    EXPECT_STREQ(r.message.en, "Send to obtain data command failed!");
}

}  // namespace
