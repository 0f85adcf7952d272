// UsbTransact against a stand-in for the USB library: every result, the header bytes, the
// time-outs and the progress steps of a waited command.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressBar>

#include <filesystem>
#include <vector>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "UDlgProcess.h"

namespace {

// One pipe call as the fake saw it. Bytes are recorded only for writes.
struct Call {
    char op;  // 'W' or 'R'
    int pipe;
    int length;
    int timeoutMs;
    std::vector<unsigned char> bytes;  // written bytes
};

// Scripted pipes: what each read returns, how much each write takes.
struct FakeUsb {
    int headerWritten = 2;
    int ackRead = 1;
    unsigned char ackByte = 1;
    int commandWritten = -1;  // -1: all
    int replyRead = -1;       // -1: all
    unsigned char replyFirst = 0xE0;
    std::vector<Call> calls;
    std::function<void()> onReplyRead;

    // onReplyRead runs before the reply buffer is filled, so a test can sample the dialog or the
    // clock at the moment the reply is read.
    void bind(EASYUSB& usb)
    {
        usb.Bind(
            [this](int pipe, unsigned char* b, int len, int timeout) {
                calls.push_back({'W', pipe, len, timeout, std::vector<unsigned char>(b, b + len)});
                if (pipe == 1) return headerWritten;
                return commandWritten < 0 ? len : commandWritten;
            },
            [this](int pipe, unsigned char* b, int len, int timeout) {
                calls.push_back({'R', pipe, len, timeout, {}});
                if (pipe == 0) {
                    if (ackRead == 1) b[0] = ackByte;
                    return ackRead;
                }
                if (onReplyRead) onReplyRead();
                if (len > 0) b[0] = replyFirst;
                return replyRead < 0 ? len : replyRead;
            });
    }
};

class UsbTransactFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gbCommMode true selects the USB transport for the link under test.
        model.gbCommMode = true;
        model.gbChinese = false;
        link = std::make_unique<DeviceLink>(model, (std::filesystem::temp_directory_path() / "vud-usbtest/").string());
        fake.bind(link->usb());
    }
    // Both the command and the reply length are 4096, the full buffer sizes.
    int transact(int waitMs = 0, TFrmProcess* dlg = nullptr)
    {
        return link->UsbTransact(command.data(), static_cast<int>(command.size()), reply.data(), dlg, waitMs,
                                 static_cast<int>(reply.size()));
    }
    MeasurementModel model;
    std::unique_ptr<DeviceLink> link;
    FakeUsb fake;
    std::vector<std::uint8_t> command = std::vector<std::uint8_t>(4096, 0);
    std::vector<std::uint8_t> reply = std::vector<std::uint8_t>(4096, 0);
};

// A fake setup, the wait passed to UsbTransact, the expected result code, and whether the command
// pipe was written.
struct ResultCase {
    const char* name;
    std::function<void(FakeUsb&)> setup;
    int waitMs;
    int result;
    bool commandWritten;
};

class UsbResults : public UsbTransactFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(UsbResults, FollowTheSteps)
{
    const ResultCase& c = GetParam();
    c.setup(fake);
    EXPECT_EQ(transact(c.waitMs), c.result);
    bool wroteCommand = false;
    for (const Call& call : fake.calls) wroteCommand |= call.op == 'W' && call.pipe == 3;
    EXPECT_EQ(wroteCommand, c.commandWritten);
}

// Result codes follow the step that failed: 1 short header, 2 no acceptance byte, 3 acceptance
// byte 0, 4 short command write, 5 short reply. Failures 1 to 3 stop before the command is
// written. After a 150 ms wait even an empty reply returns 0.
INSTANTIATE_TEST_SUITE_P(
    Table, UsbResults,
    ::testing::Values(ResultCase{"Success", [](FakeUsb&) {}, 0, 0, true},
                      ResultCase{"HeaderShort", [](FakeUsb& f) { f.headerWritten = 1; }, 0, 1, false},
                      ResultCase{"NoAcceptance", [](FakeUsb& f) { f.ackRead = 0; }, 0, 2, false},
                      ResultCase{"AcceptanceZero", [](FakeUsb& f) { f.ackByte = 0; }, 0, 3, false},
                      ResultCase{"CommandShort", [](FakeUsb& f) { f.commandWritten = 4095; }, 0, 4, true},
                      ResultCase{"ReplyShort", [](FakeUsb& f) { f.replyRead = 100; }, 0, 5, true},
                      ResultCase{"ReplyShortAfterWaitIsIgnored", [](FakeUsb& f) { f.replyRead = 0; }, 150, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A transaction is four calls: header 10 00 on pipe 1 with a one-second limit, a one-byte read on
// pipe 0, the full 4096-byte command on pipe 3, and the reply on pipe 2 with ten seconds. A wait
// cuts the reply limit to one second.
TEST_F(UsbTransactFixture, PipesLengthsAndTimeOuts)
{
    command[0] = 0xE0;
    ASSERT_EQ(transact(), 0);
    ASSERT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(fake.calls[0].pipe, 1);
    EXPECT_EQ(fake.calls[0].bytes, (std::vector<unsigned char>{0x10, 0x00}));
    EXPECT_EQ(fake.calls[0].timeoutMs, 1000);
    EXPECT_EQ(fake.calls[1].op, 'R');
    EXPECT_EQ(fake.calls[1].pipe, 0);
    EXPECT_EQ(fake.calls[1].length, 1);
    EXPECT_EQ(fake.calls[2].pipe, 3);
    EXPECT_EQ(fake.calls[2].length, 4096);
    EXPECT_EQ(fake.calls[2].bytes[0], 0xE0);
    EXPECT_EQ(fake.calls[3].pipe, 2);
    EXPECT_EQ(fake.calls[3].timeoutMs, 10000);

    fake.calls.clear();
    transact(100);
    EXPECT_EQ(fake.calls.back().timeoutMs, 1000);  // after a wait the reply gets one second
}

// With a 2550 ms wait the inner bar moves in steps of 100 from 100 to 2500, 25 steps in all. The
// last 50 ms shows no step, and the reply is read with the bar at 2500.
TEST_F(UsbTransactFixture, WaitStepsTheInnerBarBeforeTheReply)
{
    auto* dlg = new TFrmProcess();
    dlg->SetProcessRange(0, 3000);
    dlg->show();
    std::vector<int> steps;
    QObject::connect(dlg->PBProcess, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
    int atReply = -1;
    fake.onReplyRead = [&] { atReply = dlg->PBProcess->value(); };
    EXPECT_EQ(transact(2550, dlg), 0);
    dlg->close();
    ASSERT_EQ(steps.size(), 25u);
    EXPECT_EQ(steps.front(), 100);
    EXPECT_EQ(steps.back(), 2500);
    EXPECT_EQ(atReply, 2500);
}

// The instrument works for the whole wait whether or not anything shows it: the command
// line reads the reply no earlier than the window does.
TEST_F(UsbTransactFixture, WaitWithoutDialogStillWaitsBeforeTheReply)
{
    QElapsedTimer clock;
    clock.start();
    qint64 atReply = -1;
    // The time is taken when the fake's reply read starts, so it measures the wait alone.
    fake.onReplyRead = [&] { atReply = clock.elapsed(); };
    EXPECT_EQ(transact(700), 0);
    EXPECT_GE(atReply, 700);
}

// A reply starting E1 instead of the echoed E0 fails with the English message. DeviceSampleCode
// falls back to 2 while DeviceVariant keeps 3. Echoing E0 then succeeds on the same link.
TEST_F(UsbTransactFixture, HandshakeNeedsItsCodeEchoed)
{
    fake.replyFirst = 0xE1;
    model.DeviceVariant = 3;
    const LinkResult r = instrument::handshake(*link, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.en, "Failed to Communication!");
    EXPECT_EQ(model.DeviceSampleCode, 2);
    EXPECT_EQ(model.DeviceVariant, 3);
    fake.replyFirst = 0xE0;
    EXPECT_TRUE(instrument::handshake(*link, nullptr).ok);
}

// Without the library LoadUsb fails and records an error text. UsbTransact then returns 1, and
// recordCount fails with the Chinese message that pick chooses because gbChinese is set.
TEST(UsbLibrary, MissingLibraryFailsCommandsWithTheirMessages)
{
    MeasurementModel m;
    m.gbCommMode = true;
    m.gbChinese = true;
    DeviceLink link(m, (std::filesystem::temp_directory_path() / "vud-usbtest/").string());
    EXPECT_FALSE(link.LoadUsb("/nonexistent/libKM4710.so"));
    EXPECT_FALSE(link.usb().Loaded());
    EXPECT_FALSE(link.usb().LoadError().empty());
    std::vector<std::uint8_t> block(4096, 0), reply(4096, 0);
    EXPECT_EQ(link.UsbTransact(block.data(), 4096, reply.data(), nullptr, 0, 4096), 1);
    int count = 0;
    const LinkResult r = instrument::recordCount(link, nullptr, count);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.pick(m), "读取历史数据总和失败！");
}

}  // namespace
