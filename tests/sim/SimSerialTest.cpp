// kmsim over the pseudo-terminal: replies byte for byte, uploads, reports, faults, pacing.

#include <gtest/gtest.h>

#include <thread>

#include "Frame.h"
#include "HeaderRecord.h"
#include "Instrument.h"
#include "KmsimProcess.h"
#include "ParamBlock.h"
#include "Replies.h"
#include "UploadLayout.h"

using namespace protocol;
using namespace std::chrono_literals;

namespace {

// Drives the simulator over its pseudo-terminal and checks each reply byte for byte. It covers
// handshake and status replies, parameter blocks and the channel state they leave, serial uploads
// and stored records, clock and title, calibration reports, the low-voltage test sequence,
// injected faults, the device symlink and the line rate. Each test starts a fresh SimProcess with
// command-line options and opens a PtyClient on the device path it prints; both are held by the
// SerialSim fixture, and calling start again replaces them. exchange sends one frame and reads up
// to the given count of reply bytes, so an empty result means nothing came back in time.
Bytes paramsFrame(const TDataTableType& s)
{
    const auto f = encodeParamBlock(s);
    return Bytes(f.begin(), f.end());
}

// Starts from defaultTestSettings and overrides only the five fields the tests vary, each narrowed
// to one byte; for example settings(2, 1, 1, 2, 0) gives mode 2, one tenth of a second, capture
// rate 1, two channels and operating mode 0.
TDataTableType settings(int mode, int tenths, int rate, int channels = 3, int op = 0)
{
    TDataTableType s = defaultTestSettings();
    s.iTestMode = static_cast<std::uint8_t>(mode);
    s.iM3TestTime = static_cast<std::uint8_t>(tenths);
    s.iCaptureRate = static_cast<std::uint8_t>(rate);
    s.iDuanKouShu = static_cast<std::uint8_t>(channels);
    s.iOperateMode = static_cast<std::uint8_t>(op);
    return s;
}

// Acknowledgements are the command code followed by AA 55; kAckTest also answers the end-test
// frame.
const Bytes kAckParams = {0xF5, 0xAA, 0x55};
const Bytes kAckTest = {0xFA, 0xAA, 0x55};

class SerialSim : public testing::Test {
protected:
    // Both checks must pass before anything is sent: an empty path means the simulator printed
    // none, and the client can only be opened once the path is known.
    void start(std::vector<std::string> args)
    {
        sim = std::make_unique<SimProcess>(std::move(args));
        ASSERT_FALSE(sim->device().empty()) << "kmsim printed no device path";
        pty = std::make_unique<PtyClient>(sim->device());
        ASSERT_TRUE(pty->ok());
    }
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<PtyClient> pty;
};

// Reads a big-endian 16-bit word, as the serial stream sends it: bytes 0x00 0x15 give 0x0015. The
// caller keeps at + 1 inside b.
std::uint16_t be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }

}  // namespace

TEST_F(SerialSim, HandshakeGoodbyeAndStatusReplies)
{
    // The codes given here are what the replies are compared with; sensor code 7 comes back in
    // byte 2 of the sensor-state reply.
    start({"--no-pacing", "--no-delays", "--sample-code", "1", "--power-code", "1", "--variant", "2", "--sensor", "7"});
    EXPECT_EQ(pty->exchange(handshakeFrame(), 3), (Bytes{0xE0, 0x01, 0x21}));
    // Only the length and the first three bytes of the goodbye reply are fixed; the other fourteen
    // bytes are not compared.
    const Bytes bye = pty->exchange(goodbyeFrame(), 17);
    ASSERT_EQ(bye.size(), 17u);
    EXPECT_EQ(Bytes(bye.begin(), bye.begin() + 3), (Bytes{0xE1, 0x42, 0x59}));
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdChannelState), 6), (Bytes{0xF7, 0x02, 0x00, 0x00, 0xAA, 0x55}));
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdSensorState), 5), (Bytes{0xF8, 0x01, 7, 0xAA, 0x55}));
    // The print command is echoed back unchanged.
    EXPECT_EQ(pty->exchange(printFrame(), 5), printFrame());
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdSaveSD), 3), (Bytes{0xFB, 0xAA, 0x55}));
    EXPECT_EQ(pty->exchange(endTestFrame(), 3), kAckTest) << "end test is acknowledged as FA";
    // Nothing is awaited after the mode switch and the delete.
    EXPECT_TRUE(pty->exchange(commModeFrame(true), 1, 400).empty());
    EXPECT_TRUE(pty->exchange(deleteRecordFrame(0), 1, 400).empty());
}

TEST_F(SerialSim, ParametersDecideWhatTheChannelStateShows)
{
    start({"--no-pacing", "--no-delays"});
    // Before any test the channel state reads zero; the parameter block alone is acknowledged with
    // F5 and changes nothing yet.
    EXPECT_EQ(pty->exchange(paramsFrame(settings(2, 1, 1, 2, 0)), 3), kAckParams);
    EXPECT_EQ(pty->exchange(testFrame(0), 3), kAckTest);
    // Closed, six channels wired: A1 A2 B1 B2 C1 C2 = S2 0x3F.
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdChannelState), 6), (Bytes{0xF7, 0x02, 0x00, 0x3F, 0xAA, 0x55}));
    // New parameters change the state at once: with three channels and operating mode 1 it shows
    // all twelve bits 0x0FFF before a test, and the following test clears them. The state
    // therefore follows both the parameter block and the last test.
    EXPECT_EQ(pty->exchange(paramsFrame(settings(2, 1, 1, 3, 1)), 3), kAckParams);
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdChannelState), 6), (Bytes{0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55}));
    EXPECT_EQ(pty->exchange(testFrame(0), 3), kAckTest);
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdChannelState), 6), (Bytes{0xF7, 0x02, 0x00, 0x00, 0xAA, 0x55}));
    // A well-framed block of the wrong length is refused.
    EXPECT_EQ(pty->exchange(Bytes{0xF5, 0x03, 0x01, 0x02, 0x03, 0xAA, 0x55}, 3), (Bytes{0xF5, 0xA5, 0x5A}));
}

// Runs the upload test once for each mode in the instantiation below.
class SerialUpload : public SerialSim, public testing::WithParamInterface<int> {};

TEST_P(SerialUpload, StreamSizesHeadsAndHeader)
{
    const int mode = GetParam();
    start({"--no-pacing", "--no-delays", "--seed", "7"});
    const TDataTableType sent = settings(mode, 1, 0, 1, 0);
    ASSERT_EQ(pty->exchange(paramsFrame(sent), 3), kAckParams);
    ASSERT_EQ(pty->exchange(testFrame(0), 3), kAckTest);

    // A1 is checked only for its length and first byte; A0 is checked whole by isValidInfoA0.
    const Bytes a1 = pty->exchange(infoA1Frame(), 193);
    ASSERT_EQ(a1.size(), 193u);
    EXPECT_EQ(a1[0], 0xA1);
    const Bytes a0 = pty->exchange(infoA0Frame(), 1621);
    EXPECT_TRUE(isValidInfoA0(a0));

    // The stream is the 193-byte header followed by one block of blk bytes per signal of the mode,
    // which the offsets below rely on.
    const std::size_t blk = sampleBlockBytes(1, 0);
    const std::size_t total = serialUploadBytes(mode, blk);
    pty->send(getDataSerialFrame(0));
    // Asking for one byte more than the total makes any surplus byte show up in the size check.
    const Bytes stream = pty->read(total + 1, 10000, 500);
    ASSERT_EQ(stream.size(), total) << "nothing more than the expected total";

    TDataTableType got = defaultTestSettings();
    // Re-encoding both the decoded header and the sent settings and comparing them shows every
    // byte of the parameter block survived the round trip.
    ASSERT_TRUE(DecodeHeader(std::span(stream).first(193), false, got));
    EXPECT_EQ(encodeParamBlock(got), encodeParamBlock(sent));

    // Mode 2 uploads two blocks, whose head byte 4 carries 1 and 3; modes 3 and 4 upload three
    // blocks carrying 1, 2 and 3.
    const std::vector<int> signals = mode == 2 ? std::vector<int>{1, 3} : std::vector<int>{1, 2, 3};
    for (std::size_t k = 0; k < signals.size(); ++k) {
        // Block k starts right after the header, at 193 + k * blk.
        const std::size_t s = 193 + k * blk;
        EXPECT_EQ(stream[s + 4], signals[k]) << "head byte 4 of block " << k;
        EXPECT_EQ(stream[s + blk - 2], 0xAA);
        EXPECT_EQ(stream[s + blk - 1], 0x55);
    }
    // Contact block, high byte first: all three wired contacts open at the start, closed at
    // the end, and no bit outside A1 B1 C1.
    const std::size_t contacts = 193 + (signals.size() - 1) * blk + 6;
    // Each block has 6 head bytes before its samples and the AA 55 trailer after them, so it holds
    // (blk - 8) / 2 two-byte samples; the contact samples are in the last block, starting 6 bytes
    // in.
    const std::size_t n = (blk - 8) / 2;
    EXPECT_EQ(be16(stream, contacts), 0x0000);
    EXPECT_EQ(be16(stream, contacts + 2 * (n - 1)), 0x0015);
    // Masking with ~0x0015 keeps every bit other than bits 0, 2 and 4, so any such bit set fails
    // at that sample.
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(be16(stream, contacts + 2 * i) & ~0x0015, 0) << "sample " << i;
}

// Modes 2, 3 and 4 are covered; mode 2 is the only one with two blocks.
INSTANTIATE_TEST_SUITE_P(Modes, SerialUpload, testing::Values(2, 3, 4));

TEST_F(SerialSim, StoredRecordsCountDeleteAndUpload)
{
    // --records 3 preloads three stored records; the count reply carries the number in byte 2.
    start({"--no-pacing", "--no-delays", "--records", "3"});
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdRecordCount), 5), (Bytes{0xFD, 0x01, 3, 0xAA, 0x55}));
    // No reply to a delete; the simulator serves the commands in the order they came.
    pty->send(deleteRecordFrame(2));
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdRecordCount), 5), (Bytes{0xFD, 0x01, 2, 0xAA, 0x55}));
    // The header says how long the rest of the stream is.
    pty->send(getDataSerialFrame(2));
    // The header is read alone first so that its own settings can size the rest of the stream.
    const Bytes head = pty->read(193, 3000);
    ASSERT_EQ(head.size(), 193u);
    TDataTableType s = defaultTestSettings();
    ASSERT_TRUE(DecodeHeader(head, false, s));
    // rest is the total for the record's mode and block size minus the header already read; asking
    // for one byte more shows any surplus.
    const std::size_t rest = serialUploadBytes(s.iTestMode, sampleBlockBytes(s.iM3TestTime, s.iCaptureRate)) - 193;
    EXPECT_EQ(pty->read(rest + 1, 10000, 500).size(), rest);
    // A record that is not there.
    EXPECT_EQ(pty->exchange(getDataSerialFrame(9), 3), (Bytes{0xFC, 0xA5, 0x5A}));
    // Deleting with record number 0 takes the count from 2 to 0, so number 0 removes every
    // remaining record.
    pty->send(deleteRecordFrame(0));
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdRecordCount), 5), (Bytes{0xFD, 0x01, 0, 0xAA, 0x55}));
}

TEST_F(SerialSim, ClockAndTitleKeepWhatWasSet)
{
    start({"--no-pacing", "--no-delays"});
    EXPECT_EQ(pty->exchange(setClockFrame(Path::Serial, 2009, 3, 4, 5, 6, 7), 3), (Bytes{0xF0, 0xAA, 0x55}));
    const Bytes clock = pty->exchange(queryFrame(Path::Serial, cmdReadClock), 10);
    const auto c = decodeClockReply(clock, Path::Serial);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->year, 2009);
    EXPECT_EQ(c->month, 3);
    EXPECT_EQ(c->day, 4);
    EXPECT_EQ(c->minute, 6);
    // The hour is not compared, and the seconds may advance by up to two between setting the clock
    // and reading it.
    EXPECT_GE(c->second, 7);
    EXPECT_LE(c->second, 9);

    // Only one title field is set and the rest keep their defaults; the whole encoded record must
    // come back unchanged from byte 2 of the 111-byte reply.
    TTestTitle t;
    t.strSetXHGG.assign("ZW32-12");
    const auto record = encodeTitleRecord(t);
    EXPECT_EQ(pty->exchange(writeTitleFrame(Path::Serial, record), 3), (Bytes{0xF2, 0xAA, 0x55}));
    const Bytes back = pty->exchange(queryFrame(Path::Serial, cmdReadTitle), 111);
    ASSERT_EQ(back.size(), 111u);
    EXPECT_EQ(back[1], 0x6B);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin() + 2));
}

TEST_F(SerialSim, CalibrationReportsThenFinished)
{
    start({"--no-pacing", "--no-delays"});
    pty->send(calibrateFrame());
    // The 33 bytes are five six-byte reports, then the three-byte F4 AA 55 finish. Each report
    // starts with F4 and holds a set value in bytes 2–3 and a measured value in bytes 4–5, both
    // read big-endian.
    const Bytes all = pty->read(33, 5000);
    ASSERT_EQ(all.size(), 33u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(all[6 * k], 0xF4);
        const int set = be16(all, 6 * k + 2), measured = be16(all, 6 * k + 4);
        // Measured may differ from set by up to 2 counts.
        EXPECT_NEAR(measured, set, 2);
    }
    EXPECT_EQ(Bytes(all.begin() + 30, all.end()), (Bytes{0xF4, 0xAA, 0x55}));
}

TEST_F(SerialSim, LowVoltageTestOperatesAtThePickupVoltage)
{
    // With a pickup of 40 and a run from 30 to 110, the steps at 30 and 35 leave the contacts at
    // 0x0000, and the step at 40 reports 0x0015.
    start({"--no-pacing", "--no-delays", "--pickup", "40"});
    TDataTableType s = settings(1, 3, 1, 1, 0);
    s.iM1StartVoltage = 30;
    s.iM1StopVoltage = 110;
    ASSERT_EQ(pty->exchange(paramsFrame(s), 3), kAckParams);

    // Supply ramp: voltage reports, then the acknowledgement.
    pty->send(powerFrame(true, 30));
    // The ramp sends an unknown number of voltage reports, so up to 200 bytes are read and only
    // the last eight are fixed: the final report at 30, then the F9 acknowledgement.
    Bytes ramp = pty->read(200, 4000, 600);
    ASSERT_GE(ramp.size(), 8u);
    EXPECT_EQ(Bytes(ramp.end() - 8, ramp.end()), (Bytes{0xF9, 0x01, 30, 0xAA, 0x55, 0xF9, 0xAA, 0x55}));

    for (int volts : {30, 35}) {
        pty->send(testFrame(volts));
        // Each step gives a five-byte report with the voltage, then a seven-byte result with two
        // contact bytes and the voltage again.
        EXPECT_EQ(pty->read(5, 2000), (Bytes{0xFA, 0x01, static_cast<std::uint8_t>(volts), 0xAA, 0x55}));
        EXPECT_EQ(pty->read(7, 2000), (Bytes{0xFA, 0x03, 0x00, 0x00, static_cast<std::uint8_t>(volts), 0xAA, 0x55}));
    }
    pty->send(testFrame(40));
    EXPECT_EQ(pty->read(5, 2000), (Bytes{0xFA, 0x01, 40, 0xAA, 0x55}));
    EXPECT_EQ(pty->read(7, 2000), (Bytes{0xFA, 0x03, 0x00, 0x15, 40, 0xAA, 0x55}));
    // The channel state keeps the contacts closed by the last step.
    EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdChannelState), 6), (Bytes{0xF7, 0x02, 0x00, 0x15, 0xAA, 0x55}));
}

TEST_F(SerialSim, LowVoltageSequenceEndsPastTheStopVoltage)
{
    // A pickup above the stop voltage keeps the contacts open. A step at the stop voltage 50 ends
    // the sequence, so the open result is followed at once by the FA AA 55 finish, 15 bytes in
    // all.
    start({"--no-pacing", "--no-delays", "--pickup", "200"});
    TDataTableType s = settings(1, 3, 1, 1, 0);
    s.iM1StopVoltage = 50;
    ASSERT_EQ(pty->exchange(paramsFrame(s), 3), kAckParams);
    pty->send(testFrame(50));
    EXPECT_EQ(pty->read(15, 3000), (Bytes{0xFA, 0x01, 50, 0xAA, 0x55, 0xFA, 0x03, 0x00, 0x00, 50, 0xAA, 0x55, 0xFA, 0xAA, 0x55}));
}

// One injected-NAK case: the command to send and the exact reply expected.
struct NakCase {
    Bytes command;
    Bytes reply;
};

class SerialNak : public SerialSim, public testing::WithParamInterface<NakCase> {};

TEST_P(SerialNak, NegativeAcknowledgementOnDemand)
{
    // The codes are given in several spellings (upper case, 0x prefix, lower case), and each is
    // expected to take effect. The test and end-test frames both answer with FA, so "fa" covers
    // both cases. Asking for 4 bytes with a short wait checks that the reply is exactly the three
    // listed bytes.
    start({"--no-pacing", "--no-delays", "--nak", "F5", "--nak", "0xF7", "--nak", "fa", "--nak", "E2"});
    EXPECT_EQ(pty->exchange(GetParam().command, 4, 400), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Codes, SerialNak,
                         testing::Values(NakCase{paramsFrame(settings(3, 3, 0)), {0xF5, 0xA5, 0x5A}},
                                         NakCase{queryFrame(Path::Serial, cmdChannelState), {0xF7, 0xA5, 0x5A}},
                                         NakCase{testFrame(0), {0xFA, 0xA5, 0x5A}},
                                         NakCase{endTestFrame(), {0xFA, 0xA5, 0x5A}},
                                         NakCase{handshakeFrame(), {0xE0, 0x00, 0x10}}));

TEST_F(SerialSim, SilenceDropAndCorruption)
{
    {
        // Each block calls start again, replacing the previous simulator and client. --silent E0
        // mutes only the handshake, so the record-count query is still answered.
        start({"--no-pacing", "--no-delays", "--silent", "E0"});
        EXPECT_TRUE(pty->exchange(handshakeFrame(), 3, 600).empty());
        EXPECT_EQ(pty->exchange(queryFrame(Path::Serial, cmdRecordCount), 5).size(), 5u);
    }
    {
        // With all, every command goes unanswered.
        start({"--no-pacing", "--no-delays", "--silent", "all"});
        EXPECT_TRUE(pty->exchange(queryFrame(Path::Serial, cmdRecordCount), 5, 600).empty());
    }
    {
        // With --drop 1 the handshake, the first command, gets no reply.
        start({"--no-pacing", "--no-delays", "--drop", "1"});
        EXPECT_TRUE(pty->exchange(handshakeFrame(), 3, 600).empty());
    }
    {
        // --corrupt 1 still sends three bytes, but each one differs from the normal E0 00 10.
        start({"--no-pacing", "--no-delays", "--corrupt", "1"});
        const Bytes r = pty->exchange(handshakeFrame(), 3);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_NE(r[0], 0xE0);
        EXPECT_NE(r[1], 0x00);
        EXPECT_NE(r[2], 0x10);
    }
}

TEST_F(SerialSim, UploadStallsAfterTheGivenBytes)
{
    // The upload stops at exactly 5000 bytes even though up to 200000 are asked for.
    start({"--no-pacing", "--no-delays", "--stall-after", "5000"});
    ASSERT_EQ(pty->exchange(paramsFrame(settings(3, 3, 0)), 3), kAckParams);
    pty->send(getDataSerialFrame(0));
    EXPECT_EQ(pty->read(200000, 5000, 700).size(), 5000u);
    // The instrument still answers afterwards.
    EXPECT_EQ(pty->exchange(handshakeFrame(), 3), (Bytes{0xE0, 0x00, 0x10}));
}

TEST_F(SerialSim, LineClosesOnDemand)
{
    // The handshake is still served; the F7 query makes the simulator hang up, which read reports
    // through hungUp and not with bytes.
    start({"--no-pacing", "--no-delays", "--close-on", "F7"});
    EXPECT_EQ(pty->exchange(handshakeFrame(), 3), (Bytes{0xE0, 0x00, 0x10}));
    pty->send(queryFrame(Path::Serial, cmdChannelState));
    bool hungUp = false;
    EXPECT_TRUE(pty->read(6, 2000, 0, &hungUp).empty());
    EXPECT_TRUE(hungUp);
}

TEST_F(SerialSim, SymlinkNamesTheDevice)
{
    // The link name carries the test's process id so that runs in parallel do not share a path.
    const std::string link = "/tmp/kmsim-link-" + std::to_string(::getpid());
    {
        start({"--no-pacing", "--link", link});
        char target[256] = {};
        // readlink writes no terminator; the zeroed buffer and the size - 1 limit leave one in
        // place.
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), sim->device());
        PtyClient viaLink(link);
        ASSERT_TRUE(viaLink.ok());
        EXPECT_EQ(viaLink.exchange(handshakeFrame(), 3), (Bytes{0xE0, 0x00, 0x10}));
        // Resetting sim stops the simulator inside the scope, before the link's absence is
        // checked.
        sim.reset();
    }
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link goes with the simulator";
}

// Pacing is what the program's upload timing and progress rely on: the rate on the line
// must be the configured baud rate / 10 within a few percent.
struct PacingCase {
    // Value passed to --baud: a rate, or follow.
    std::string baudOption;
    speed_t programSpeed;  // what the program sets on its end
    // Baud rate whose tenth is the expected bytes per second.
    int expectedBaud;
};

class SerialPacing : public SerialSim, public testing::WithParamInterface<PacingCase> {};

TEST_P(SerialPacing, UploadArrivesAtTheLineRate)
{
    const PacingCase& c = GetParam();
    // start is not used because the client must open the device at programSpeed; --no-pacing is
    // left out so the simulator paces its output.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--no-delays", "--baud", c.baudOption});
    pty = std::make_unique<PtyClient>(sim->device(), c.programSpeed);
    ASSERT_TRUE(pty->ok());
    ASSERT_EQ(pty->exchange(paramsFrame(settings(3, 1, 1)), 3), kAckParams);
    const std::size_t total = serialUploadBytes(3, sampleBlockBytes(1, 1));  // 6217 bytes
    pty->send(getDataSerialFrame(0));
    const Bytes stream = pty->read(total, 30000);
    ASSERT_EQ(stream.size(), total);
    const double seconds = std::chrono::duration<double>(pty->lastByteAt() - pty->firstByteAt()).count();
    // n bytes leave n - 1 gaps between the first and the last arrival, so total - 1 is divided by
    // the time. At 115200 baud the target is 11520 bytes/s with a 4% margin of 460.8.
    const double rate = (total - 1) / seconds;
    RecordProperty("bytes_per_second", std::to_string(rate));
    EXPECT_NEAR(rate, c.expectedBaud / 10.0, c.expectedBaud / 10.0 * 0.04) << "measured " << rate << " bytes/s";
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialPacing,
                         testing::Values(PacingCase{"57600", B57600, 57600}, PacingCase{"115200", B57600, 115200},
                                         PacingCase{"follow", B230400, 230400}));

TEST_F(SerialSim, HandshakeArrivesAloneAfterTheProgramReopensItsPort)
{
    // Pacing is on here so the upload is still running when the client is dropped.
    start({"--no-delays"});
    ASSERT_EQ(pty->exchange(paramsFrame(settings(3, 3, 0)), 3), kAckParams);
    pty->send(getDataSerialFrame(0));
    // The program quits mid-upload, unread bytes on the line.
    ASSERT_TRUE(pty->waitForWaiting(1, 3000));
    // Replacing pty closes the old client while bytes are still queued. The new client must then
    // see only the handshake reply, which is read with room for one extra byte.
    pty = std::make_unique<PtyClient>(sim->device());
    pty->send(handshakeFrame());
    std::this_thread::sleep_for(100ms);  // the program's poll period
    EXPECT_EQ(pty->read(4, 1000, 300), (Bytes{0xE0, 0x00, 0x10}));
}
