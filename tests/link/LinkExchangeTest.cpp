// The serial exchange patterns, the catalogue's reply reading and the serial upload,
// against a scripted instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DeviceLink.h"
#include "FakeInstrument.h"
#include "HeaderRecord.h"
#include "InstrumentCommands.h"
#include "Replies.h"
#include "UDlgProcess.h"
#include "UploadLayout.h"
#include "UploadTest.h"

namespace {

namespace fs = std::filesystem;
using protocol::Bytes;
using Piece = FakeInstrument::Piece;

// Builds the link on the fake instrument's pseudo-terminal at 115200 baud. Unlike KmsimLink, it
// clears the log directory first, so logText sees only this test's log.
class SerialLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        logDir = fs::temp_directory_path() / ("vud-linktest-" + std::to_string(::getpid()));
        fs::remove_all(logDir);
        model.gbCommMode = false;
        model.gbChinese = false;
        link = std::make_unique<DeviceLink>(model, logDir.string() + "/");
        ASSERT_TRUE(link->OpenSerial(instrument.path(), 115200));
    }
    void TearDown() override
    {
        link.reset();
        fs::remove_all(logDir);
    }
    std::string logText()
    {
        std::stringstream s;
        // Concatenates every file in the log directory, in whatever order the directory iterator
        // yields them.
        for (const auto& e : fs::directory_iterator(logDir)) s << std::ifstream(e.path()).rdbuf();
        return s.str();
    }
    // Answers every command with the same pieces.
    void answer(std::vector<Piece> pieces)
    {
        // The pieces are captured by value, so the script stays valid after the argument is gone.
        instrument.setScript([pieces](const protocol::Command&) { return pieces; });
    }

    FakeInstrument instrument;
    MeasurementModel model;
    fs::path logDir;
    std::unique_ptr<DeviceLink> link;
};

struct WaitCase {
    // The case name, which becomes the parameterised test's name.
    const char* name;
    // The raw frame handed to SendCommandWait.
    Bytes frame;
    // The pieces the fake instrument answers every command with.
    std::vector<Piece> reply;
    // The verdict SendCommandWait must return.
    bool result;
    Bytes status;  // StatusBuffer afterwards (F7)
};

class SendCommandWaitCases : public SerialLink, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SendCommandWaitCases, EndsWithTheDispatchersVerdict)
{
    const WaitCase& c = GetParam();
    answer(c.reply);
    EXPECT_EQ(link->SendCommandWait(nullptr, c.frame.data(), c.frame.size()), c.result);
    // An empty expected status means the case does not check StatusBuffer.
    if (!c.status.empty()) {
        EXPECT_EQ(link->exchange().StatusBuffer, c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SendCommandWaitCases,
    ::testing::Values(
        WaitCase{"TestNakIsSuccess", {0xFA, 0x02, 0x01, 0x00, 0xAA, 0x55}, {{50, {0xFA, 0xA5, 0x5A}}}, true, {}},
        WaitCase{"StateSplitOverTwoPolls",
                 {0xF7, 0xAA, 0x55},
                 {{0, {0xF7, 0x02, 0x01, 0x04}}, {250, {0xAA, 0x55}}},
                 true,
                 {0xF7, 0x02, 0x01, 0x04, 0xAA, 0x55}},
        WaitCase{"StateWithTrailingNoise",
                 {0xF7, 0xAA, 0x55},
                 {{0, {0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55, 0x13, 0x37}}},
                 true,
                 {0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLink, ParamsNegativeAcknowledgementFails)
{
    answer({{20, {0xF5, 0xA5, 0x5A}}});
    const LinkResult r = instrument::sendParams(*link, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, "Failed to send params!");
    // After a refusal, the next acknowledged attempt succeeds. The parameter frame must carry 66
    // data bytes.
    answer({{20, {0xF5, 0xAA, 0x55}}});
    EXPECT_TRUE(instrument::sendParams(*link, nullptr).ok);
    ASSERT_FALSE(instrument.received().empty());
    EXPECT_EQ(instrument.received().back().data.size(), 66u);
}

TEST_F(SerialLink, CancelEndsTheWaitAndALateReplyIsDropped)
{
    answer({{800, {0xF5, 0xAA, 0x55}}});
    auto* dlg = new TFrmProcess();
    dlg->show();
    // Cancel at 200 ms ends the wait before the reply piece scheduled at 800 arrives.
    QTimer::singleShot(200, dlg, [dlg] { dlg->BtnCancel->click(); });
    const Bytes frame{0xF5, 0x00, 0xAA, 0x55};
    EXPECT_FALSE(link->SendCommandWait(dlg, frame.data(), frame.size()));
    dlg->close();
    // Gives the late reply time to come. It must be dropped, without setting gbReplyOK or starting
    // a wait.
    Delay(1000);
    EXPECT_FALSE(link->exchange().gbReplyOK);
    EXPECT_FALSE(link->exchange().gbWaiting);
}

TEST_F(SerialLink, QuickWaitTakesAcknowledgementOrGivesUp)
{
    answer({{0, protocol::channelStateReply({0x00, 0x15})}});
    protocol::StateBytes s;
    EXPECT_TRUE(instrument::readChannelState(*link, nullptr, s, true).ok);
    // The second state byte given to channelStateReply comes back as s2.
    EXPECT_EQ(s.s2, 0x15);
    answer({{0, {0xF7, 0xA5, 0x5A}}});
    const LinkResult r = instrument::readChannelState(*link, nullptr, s, true);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "读取当前断口状态失败！");
}

TEST_F(SerialLink, MalformedRepliesReadAsZero)
{
    // An acknowledged count reply that cannot be read yields 0 but still succeeds.
    answer({{0, {0xFD, 0x02, 0x05, 0x00, 0xAA, 0x55}}});
    int count = -1;
    EXPECT_TRUE(instrument::recordCount(*link, nullptr, count).ok);
    EXPECT_EQ(count, 0);
    answer({{0, protocol::recordCountReply(7)}});
    EXPECT_TRUE(instrument::recordCount(*link, nullptr, count).ok);
    EXPECT_EQ(count, 7);
    answer({{0, {0xF7, 0xAA, 0x55}}});  // acknowledged but no state: reads 0 0
    // Pre-set to 9, so the zeros prove the bare acknowledgement overwrote them.
    protocol::StateBytes s{9, 9};
    EXPECT_TRUE(instrument::readChannelState(*link, nullptr, s).ok);
    EXPECT_EQ(s.s1, 0);
    EXPECT_EQ(s.s2, 0);
}

TEST_F(SerialLink, HandshakeStoresValuesAndIsLogged)
{
    QSignalSpy spy(link.get(), &DeviceLink::handshakeReceived);
    // From [E0 00 11] the link stores sample code 0, power code 1 and variant 1, and emits
    // handshakeReceived once.
    answer({{10, {0xE0, 0x00, 0x11}}});
    EXPECT_TRUE(instrument::handshake(*link, nullptr).ok);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model.DeviceSampleCode, 0);
    EXPECT_EQ(model.DevicePowerCode, 1);
    EXPECT_EQ(model.DeviceVariant, 1);
    const std::string log = logText();
    // The log holds one line for the bytes sent and one for the bytes received, in hex, each
    // indented by two spaces and ended with CRLF.
    EXPECT_NE(log.find("  发送 E0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  收到 E0 00 11\r\n"), std::string::npos) << log;
}

TEST_F(SerialLink, GoodbyeIsSentWithoutWaiting)
{
    EXPECT_TRUE(instrument::goodbye(*link).ok);
    QElapsedTimer clock;
    clock.start();
    while (instrument.received().empty() && clock.elapsed() < 3000) Delay(10);
    ASSERT_EQ(instrument.received().size(), 1u);
    EXPECT_EQ(instrument.received()[0].code, 0xE1);
    // With the port closed, even goodbye fails.
    link->CloseSerial();
    const LinkResult r = instrument::goodbye(*link);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, "Failed to Communication!");
}

TEST_F(SerialLink, ClockFieldsOnlyFromAnExactReply)
{
    answer({{0, protocol::clockReply({2009, 3, 5, 10, 20, 30})}});
    std::optional<protocol::ClockFields> c;
    EXPECT_TRUE(instrument::readClock(*link, nullptr, c).ok);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->year, 2009);
    EXPECT_EQ(c->second, 30);

    // An acknowledged reply of the wrong length gives no clock fields, yet the read is not a
    // failure.
    answer({{0, {0xF1, 0x05, 0x09, 0x03, 0x05, 0x0A, 0x14, 0xAA, 0x55}}});  // 9 bytes: no fields, no failure
    EXPECT_TRUE(instrument::readClock(*link, nullptr, c).ok);
    EXPECT_FALSE(c.has_value());

    answer({{0, {0xF0, 0xAA, 0x55}}});
    EXPECT_TRUE(instrument::setClock(*link, nullptr, {2009, 1, 2, 3, 4, 5}).ok);
    // The year 2009 goes out as 9, followed by month, day, hour, minute and second.
    EXPECT_EQ(instrument.received().back().data, (Bytes{9, 1, 2, 3, 4, 5}));
}

// --- Serial upload ---

Bytes sampleBlock(std::size_t blk, std::uint8_t signal, std::uint8_t fill)
{
    // A blk-byte block filled with fill. Its first six bytes are zero except byte 4, the head that
    // names the signal, and it ends in AA 55.
    Bytes b(blk, fill);
    std::fill_n(b.begin(), 6, 0);
    b[4] = signal;
    b[blk - 2] = 0xAA;
    b[blk - 1] = 0x55;
    return b;
}

TDataTableType uploadSettings(int mode)
{
    TDataTableType s;
    s.iTestMode = static_cast<std::uint8_t>(mode);
    s.iM3TestTime = 1;
    // One tenth at rate 1 gives blocks of 2008 bytes.
    s.iCaptureRate = 1;  // blk = 2008
    s.iDuanKouShu = 2;
    s.iTimeInterval = 2;
    return s;
}

class SerialUpload : public SerialLink {
protected:
    // A1 and A0 blocks, then the header and the blocks with the given head bytes.
    void script(int mode, std::vector<std::uint8_t> heads, std::size_t cutStreamAt = SIZE_MAX, bool badA0 = false,
                int rate = 1)
    {
        TDataTableType s = uploadSettings(mode);
        s.iCaptureRate = static_cast<std::uint8_t>(rate);
        const std::size_t blk = protocol::sampleBlockBytes(s.iM3TestTime, s.iCaptureRate);
        const auto header = protocol::encodeHeaderRecord(s, false);
        Bytes stream(header.begin(), header.end());
        for (std::uint8_t h : heads) {
            // The fill is 0x10 times the head, so head 1 fills 0x10, 2 fills 0x20 and 3 fills
            // 0x30. The tests read index 100 to see where each block landed.
            const Bytes b = sampleBlock(blk, h, static_cast<std::uint8_t>(0x10 * h));
            stream.insert(stream.end(), b.begin(), b.end());
        }
        // Cutting the stream short makes the instrument stop mid-upload.
        if (cutStreamAt < stream.size()) stream.resize(cutStreamAt);
        Bytes a0 = protocol::infoA0Block();
        // Damages one byte of the A0 block.
        if (badA0) a0[1619] = 0;
        // Only the A1, A0 and get-data commands are answered; any other command gets no reply.
        instrument.setScript([stream, a0](const protocol::Command& c) -> std::vector<Piece> {
            if (c.code == protocol::cmdInfoA1) return {{10, protocol::infoA1Block()}};
            if (c.code == protocol::cmdInfoA0) return {{10, a0}};
            if (c.code == protocol::cmdGetData) return {{10, stream}};
            return {};
        });
    }
};

TEST_F(SerialUpload, ModeTwoEndsAfterCurrentAndContacts)
{
    script(2, {1, 3});
    model.TestTitle.iTestY = 1999;
    const LinkResult r = UploadTest(*link, 0);
    ASSERT_TRUE(r.ok) << r.message.en;
    EXPECT_TRUE(model.gbHaveData);
    EXPECT_FALSE(model.gbSaved);
    EXPECT_EQ(model.TestSettings.iTestMode, 2);
    EXPECT_EQ(model.TestSettings.iDuanKouShu, 2);
    // The display flags are rebuilt from the break count the header carried.
    EXPECT_EQ(model.TestSettings.iTimeDisplay[1], 1);  // rebuilt from iDuanKouShu
    EXPECT_EQ(model.Raw.ViewCurrent.size(), 2008u);
    EXPECT_EQ(model.Raw.ViewCurrent[100], 0x10);
    EXPECT_EQ(model.Raw.ViewContacts[100], 0x30);
    EXPECT_TRUE(model.Raw.ViewTravel.empty());
    EXPECT_EQ(model.Raw.CaptureContacts, model.Raw.ViewContacts);
    EXPECT_FALSE(model.Raw.gbLittleEndianSamples);
    // Uploading the latest test, index 0, stamps the title with the PC clock and overwrites 1999.
    EXPECT_NE(model.TestTitle.iTestY, 1999);  // stamped with the PC clock
    // The stream buffer is emptied once the upload completes.
    EXPECT_TRUE(link->exchange().DataStream.empty());
}

TEST_F(SerialUpload, BlocksGoWhereTheirHeadSays)
{
    // Heads 1, 3 and 2 send current, contacts and travel, whatever order the blocks arrive in.
    script(3, {1, 3, 2});
    ASSERT_TRUE(UploadTest(*link, 4).ok);
    EXPECT_EQ(model.Raw.ViewContacts[100], 0x30);
    EXPECT_EQ(model.Raw.ViewTravel[100], 0x20);
    // Asking for index 4 sends data bytes [4 0] with the get-data command.
    EXPECT_EQ(instrument.received().back().data, (Bytes{4, 0}));
}

struct BrokenUpload {
    // The case name, which becomes the parameterised test's name.
    const char* name;
    // The test mode encoded into the header.
    int mode;
    // The head byte of each streamed block, in order.
    std::vector<std::uint8_t> heads;
    // The stream length to cut to; SIZE_MAX keeps the whole stream.
    std::size_t cut;
    // Whether the A0 block is damaged.
    bool badA0;
    // The capture rate encoded into the header.
    int rate = 1;
};

class BrokenSerialUploads : public SerialUpload, public ::testing::WithParamInterface<BrokenUpload> {};

TEST_P(BrokenSerialUploads, FailWithTheMessageAndLeaveTheTestAlone)
{
    const BrokenUpload& c = GetParam();
    script(c.mode, c.heads, c.cut, c.badA0, c.rate);
    // The earlier test's state is pre-set, so the checks prove a failed upload keeps its flags,
    // mode and year.
    model.gbHaveData = true;
    model.gbSaved = true;
    model.TestSettings.iTestMode = 4;
    model.TestTitle.iTestY = 1999;
    const LinkResult r = UploadTest(*link, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.zh, "发送获取数据命令失败！");
    EXPECT_STREQ(r.message.en, "Send to obtain data command failed!");
    EXPECT_TRUE(model.gbHaveData);
    EXPECT_TRUE(model.gbSaved);
    EXPECT_EQ(model.TestSettings.iTestMode, 4);
    EXPECT_EQ(model.TestTitle.iTestY, 1999);
    EXPECT_TRUE(model.Raw.ViewCurrent.empty());
    EXPECT_TRUE(model.Raw.CaptureContacts.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenSerialUploads,
                         ::testing::Values(BrokenUpload{"DamagedInfoBlock", 2, {1, 3}, SIZE_MAX, true},
                                           BrokenUpload{"DamagedBlockHead", 3, {1, 9, 3}, SIZE_MAX, false},
                                           BrokenUpload{"StalledStream", 3, {1, 2, 3}, 3000, false},
                                           BrokenUpload{"DamagedHeaderMode", 9, {1, 3}, SIZE_MAX, false},
                                           BrokenUpload{"DamagedHeaderRate", 2, {1, 3}, SIZE_MAX, false, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialUpload, SilentInstrumentFailsAtTheInfoBlock)
{
    // An empty script answers nothing, so the upload fails at its first info block.
    instrument.setScript({});
    EXPECT_FALSE(UploadTest(*link, 0).ok);
}

}  // namespace
