/*
 * Checks how ReplyDispatcher turns incoming byte batches into the state of a CommandExchange and a
 * MeasurementModel. Each table row starts an exchange with begin(command), feeds its batches one
 * call at a time as separate receive batches would arrive, then compares the waiting and reply-OK
 * flags and the collected frame. F7 and F8 frames are collected in StatusBuffer and every other
 * command's frame in ReplyBuffer. The separate tests cover a dispatcher with nothing awaited,
 * upload commands steered by ExpectedCommand, handshake values stored into the model, and a new
 * command started over a half-received reply. The channel-state tests check that closedCount and
 * closedChannels only count channels switched on by rebuildChannelFlags for a given iDuanKouShu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplyDispatcher.h"
#include "StateBits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Batch {
    Bytes bytes;
};

// One row of the dispatch table: the command handed to begin, the batches fed in order, the two
// model settings some replies depend on, and the expected end state.
struct DispatchCase {
    std::string name;
    std::uint8_t command;
    std::vector<Bytes> batches;
    // Copied into TestSettings.iTestMode. The FA rows show that mode 1 and mode 3 judge the same
    // bytes differently from mode 2, so each row names its mode.
    int testMode = 2;
    int duanKouShu = 3;
    bool waiting;   // gbWaiting after the last batch
    bool replyOk;   // gbReplyOK after the last batch
    Bytes reply;    // ReplyBuffer (or StatusBuffer for F7/F8) afterwards
};

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, EndsAsExpected)
{
    const DispatchCase& c = GetParam();
    MeasurementModel m;
    m.TestSettings.iTestMode = static_cast<std::uint8_t>(c.testMode);
    m.TestSettings.iDuanKouShu = static_cast<std::uint8_t>(c.duanKouShu);
    CommandExchange ex;
    ex.begin(c.command);
    // The return value is ignored here. Only the state left after the last batch is checked.
    for (const Bytes& b : c.batches) ReplyDispatcher(ex, b.data(), b.size(), m);
    EXPECT_EQ(ex.gbWaiting, c.waiting);
    EXPECT_EQ(ex.gbReplyOK, c.replyOk);
    // F7 and F8 frames are stored apart from the others, so the buffer to compare is picked by
    // command.
    const ByteBuffer& buffer = (c.command == 0xF7 || c.command == 0xF8) ? ex.StatusBuffer : ex.ReplyBuffer;
    EXPECT_EQ(buffer, c.reply);
}

// Worked rows: StateSplitFourTwo completes only when AA 55 arrives in the second batch, and
// StateFirstPartOnly shows the first four bytes alone leave it waiting. ExtraBytesDropped keeps
// the F8 frame up to its tail and drops the rest. TestNakIsPositive shows that for FA even A5 5A
// counts as a good reply. In step mode an FA 03 state report is accepted when every enabled
// channel reads closed: 0x15 with one break per phase gives 3 of 3, and 0x0F 0xFF with three gives
// 12. 0x03 with one break is not enough and keeps waiting.
const DispatchCase kCases[] = {
    {"StateInOneBatch", 0xF7, {{0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55}}, 2, 3, false, true, {0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55}},
    {"StateSplitFourTwo", 0xF7, {{0xF7, 0x02, 0x01, 0x02}, {0xAA, 0x55}}, 2, 3, false, true, {0xF7, 0x02, 0x01, 0x02, 0xAA, 0x55}},
    {"StateFirstPartOnly", 0xF7, {{0xF7, 0x02, 0x01, 0x02}}, 2, 3, true, false, {0xF7, 0x02, 0x01, 0x02}},
    {"StateOneByteThenRest", 0xF7, {{0xF7}, {0x02, 0x01, 0x02, 0xAA, 0x55}}, 2, 3, false, true, {0xF7, 0x02, 0x01, 0x02, 0xAA, 0x55}},
    {"ExtraBytesDropped", 0xF8, {{0xF8, 0x01, 0x05, 0xAA, 0x55, 0xE0, 0x00, 0x01}}, 2, 3, false, true, {0xF8, 0x01, 0x05, 0xAA, 0x55}},
    {"ParamsNak", 0xF5, {{0xF5, 0xA5, 0x5A}}, 2, 3, false, false, {}},
    {"ParamsAck", 0xF5, {{0xF5, 0xAA, 0x55}}, 2, 3, false, true, {}},
    {"ThreeByteOtherDropped", 0xF5, {{0xF1, 0xAA, 0x55}}, 2, 3, true, false, {}},
    {"ClockInTwoBatches", 0xF1, {{0xF1, 0x06, 0x09, 0x0C}, {0x1F, 0x17, 0x3B, 0x3A, 0xAA, 0x55}}, 2, 3, false, true,
     {0xF1, 0x06, 0x09, 0x0C, 0x1F, 0x17, 0x3B, 0x3A, 0xAA, 0x55}},
    {"RecordCountZero", 0xFD, {{0xFD, 0x01, 0x00, 0xAA, 0x55}}, 2, 3, false, true, {0xFD, 0x01, 0x00, 0xAA, 0x55}},
    {"TestNakIsPositive", 0xFA, {{0xFA, 0xA5, 0x5A}}, 2, 3, false, true, {0xFA, 0xA5, 0x5A}},
    {"TestAck", 0xFA, {{0xFA, 0xAA, 0x55}}, 2, 3, false, true, {0xFA, 0xAA, 0x55}},
    {"TestFiveByteTimingMode", 0xFA, {{0xFA, 0x01, 0x33, 0xAA, 0x55}}, 3, 3, false, true, {}},
    {"TestFiveByteWrongTail", 0xFA, {{0xFA, 0x01, 0x33, 0xAA, 0x54}}, 3, 3, true, false, {}},
    {"StepVoltageReport", 0xFA, {{0xFA, 0x01, 0x28, 0xAA, 0x55}}, 1, 3, true, false, {0xFA, 0x01, 0x28, 0xAA, 0x55}},
    {"StepStateNotEnough", 0xFA, {{0xFA, 0x03, 0x00, 0x03, 0x28, 0xAA, 0x55}}, 1, 1, true, false,
     {0xFA, 0x03, 0x00, 0x03, 0x28, 0xAA, 0x55}},
    {"StepStateThreeOfThree", 0xFA, {{0x00, 0xFA, 0x03, 0x00, 0x15, 0x28, 0xAA, 0x55}}, 1, 1, false, true,
     {0xFA, 0x03, 0x00, 0x15, 0x28, 0xAA, 0x55}},
    {"StepStateCutShort", 0xFA, {{0x00, 0x00, 0x00, 0xFA, 0x03, 0x0F, 0xFF}}, 1, 3, true, false, {}},
    {"StepStateTwelve", 0xFA, {{0xFA, 0x03, 0x0F, 0xFF, 0x28, 0xAA, 0x55}}, 1, 3, false, true, {0xFA, 0x03, 0x0F, 0xFF, 0x28, 0xAA, 0x55}},
    {"SupplyReportKept", 0xF9, {{0xF9, 0x01, 0x6E, 0xAA, 0x55}}, 1, 3, true, false, {0xF9, 0x01, 0x6E, 0xAA, 0x55}},
    {"SupplyNak", 0xF9, {{0xF9, 0x01, 0x6E, 0xAA, 0x55}, {0xF9, 0xA5, 0x5A}}, 1, 3, false, false, {0xF9, 0xA5, 0x5A}},
    {"CalibrationDone", 0xF4, {{0xF4, 0x00, 0x00, 0x6E, 0x00, 0x6D}, {0xF4, 0xAA, 0x55}}, 2, 3, false, true, {0xF4, 0xAA, 0x55}},
    {"CalibrationOtherThreeBytes", 0xF4, {{0xF4, 0x00, 0x00}}, 2, 3, true, false, {0xF4, 0x00, 0x00}},
    {"HandshakeNeedsThreeBytes", 0xE0, {{0xE0, 0x00, 0x12, 0x00}}, 2, 3, true, false, {}},
    {"GoodbyeSeventeen", 0xE1, {{0xE1, 0x42, 0x59, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}, 2, 3, false, true, {}},
    {"GoodbyeWrongLength", 0xE1, {{0xE1, 0x42, 0x59, 1, 2}}, 2, 3, true, false, {}},
    {"EndTestCarriesFa", 0xE2, {{0xFA, 0xAA, 0x55}}, 1, 3, false, true, {}},
    {"EndTestNak", 0xE2, {{0xFA, 0xA5, 0x5A}}, 1, 3, false, false, {}},
    {"EndTestOwnCodeIgnored", 0xE2, {{0xE2, 0xAA, 0x55}}, 1, 3, true, false, {}},
    {"PrintEcho", 0xA3, {{0xA3, 0x01, 0x0F, 0xAA, 0x55}}, 2, 3, false, true, {}},
    {"PrintOtherEcho", 0xA3, {{0xA3, 0x01, 0x0E, 0xAA, 0x55}}, 2, 3, true, false, {}},
    {"UnknownCommand", 0xB0, {{0x00, 0xAA, 0x55}}, 2, 3, true, false, {}},
};

// The name generator turns each row's name into the test name, so names must stay unique and be
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Rules, DispatchTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Clearing gbWaiting by hand stands for an exchange nobody listens to any more. A perfect
// acknowledgement is then reported as Dropped and leaves gbReplyOK false.
TEST(ReplyDispatcher, DropsEverythingWhenNothingIsAwaited)
{
    MeasurementModel m;
    CommandExchange ex;
    ex.begin(0xF5);
    ex.gbWaiting = false;  // e.g. cancelled
    const Bytes late{0xF5, 0xAA, 0x55};
    EXPECT_EQ(ReplyDispatcher(ex, late.data(), late.size(), m), DispatchOutcome::Dropped);
    EXPECT_FALSE(ex.gbReplyOK);
}

// For FC every byte, the AA 55 tail included, is appended to DataStream, and the exchange keeps
// waiting. Setting ExpectedCommand to A0 or A1 sends the next batch whole into InfoBlockA0 or
// InfoBlockA1.
TEST(ReplyDispatcher, UploadCommandsCollectEveryByteInOrder)
{
    MeasurementModel m;
    CommandExchange ex;
    ex.begin(0xFC);
    const Bytes a{1, 2, 3}, b{0xAA, 0x55};
    ReplyDispatcher(ex, a.data(), a.size(), m);
    ReplyDispatcher(ex, b.data(), b.size(), m);
    EXPECT_EQ(ex.DataStream, (Bytes{1, 2, 3, 0xAA, 0x55}));
    EXPECT_TRUE(ex.gbWaiting);
    // Changing ExpectedCommand directly, without begin, is enough to steer the next batch into
    // another block.
    ex.ExpectedCommand = 0xA0;
    ReplyDispatcher(ex, a.data(), a.size(), m);
    ex.ExpectedCommand = 0xA1;
    ReplyDispatcher(ex, b.data(), b.size(), m);
    EXPECT_EQ(ex.InfoBlockA0, a);
    EXPECT_EQ(ex.InfoBlockA1, b);
}

// E0 01 21 sets both DeviceSampleCode and SampleRate to 1 and DevicePowerCode to 1. Over serial
// the whole third byte lands in InterPowerMode and DeviceVariant becomes 2.
TEST(ReplyDispatcher, HandshakeStoresValuesOverSerial)
{
    MeasurementModel m;
    m.TestSettings.iCaptureRate = 0;
    CommandExchange ex;
    ex.begin(0xE0);
    const Bytes reply{0xE0, 0x01, 0x21};
    EXPECT_EQ(ReplyDispatcher(ex, reply.data(), reply.size(), m), DispatchOutcome::Handshake);
    EXPECT_TRUE(ex.gbReplyOK);
    EXPECT_EQ(m.DeviceSampleCode, 1);
    EXPECT_EQ(m.TestSettings.SampleRate, 1);
    EXPECT_EQ(m.DevicePowerCode, 1);
    EXPECT_EQ(m.TestSettings.InterPowerMode, 0x21);  // the whole byte over RS232
    EXPECT_EQ(m.DeviceVariant, 2);
    EXPECT_STREQ(handshakeAxisTitle(m.TestSettings), "T(0.01ms)");

    // The last argument selects the USB reading, which masks the power byte: 0x21 & 0x0F = 1.
    // storeFailedHandshake then puts 2 in the rate and power fields but leaves DeviceVariant
    // alone.
    storeHandshake(m, 0x00, 0x21, true);
    EXPECT_EQ(m.TestSettings.InterPowerMode, 1);  // the low four bits over USB
    storeFailedHandshake(m);
    EXPECT_EQ(m.TestSettings.SampleRate, 2);
    EXPECT_EQ(m.TestSettings.InterPowerMode, 2);
    EXPECT_EQ(m.DeviceSampleCode, 2);
    EXPECT_EQ(m.DevicePowerCode, 2);
    EXPECT_EQ(m.DeviceVariant, 2);  // kept
}

TEST(ReplyDispatcher, NewCommandOverwritesAnUnfinishedReply)
{
    MeasurementModel m;
    CommandExchange ex;
    ex.begin(0xF1);
    const Bytes part{0xF1, 0x06, 0x09};
    // Only F1 06 arrives, leaving the clock reply half done when the next begin runs.
    ReplyDispatcher(ex, part.data(), part.size() - 1, m);
    ex.begin(0xFD);
    const Bytes count{0xFD, 0x01, 0x04, 0xAA, 0x55};
    ReplyDispatcher(ex, count.data(), count.size(), m);
    EXPECT_TRUE(ex.gbReplyOK);
    EXPECT_EQ(ex.ReplyBuffer, count);
}

// A break count, the two status bytes S1 and S2, and how many enabled channels they should show
// closed.
struct StateCase {
    int duanKouShu;
    std::uint8_t s1, s2;
    int closed;
};

class ChannelStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(ChannelStates, CountsOnlyEnabledChannels)
{
    const StateCase& c = GetParam();
    TDataTableType s;
    s.iDuanKouShu = static_cast<std::uint8_t>(c.duanKouShu);
    // The flags must be rebuilt after iDuanKouShu changes, because closedCount only looks at
    // channels those flags enable.
    rebuildChannelFlags(s);
    EXPECT_EQ(closedCount(s, c.s1, c.s2), c.closed);
}

// With three breaks all 12 bits in S1 0x0F and S2 0xFF count, while one break counts only 3. S2
// 0xEA with one break counts 0, since bits 1, 3, 5, 6 and 7 are outside bits 0, 2 and 4. With two
// breaks, S2 0x3F gives 6. S1 0xF0 gives 0, because the high half of S1 holds no channel.
INSTANTIATE_TEST_SUITE_P(BitMap, ChannelStates,
                         ::testing::Values(StateCase{3, 0x0F, 0xFF, 12}, StateCase{1, 0x0F, 0xFF, 3},
                                           StateCase{1, 0x00, 0x15, 3},  // A1, B1, C1 = S2 bits 0, 2, 4
                                           StateCase{1, 0x0F, 0xEA, 0}, StateCase{2, 0x00, 0x3F, 6},
                                           StateCase{3, 0x0F, 0x00, 4}, StateCase{3, 0xF0, 0x00, 0}));

// The indices put four channels in each phase: A1 to A4 at 0 to 3, B at 4 to 7 and C at 8 to 11.
TEST(ChannelStates, EachChannelHasItsBit)
{
    TDataTableType s;
    s.iDuanKouShu = 3;
    rebuildChannelFlags(s);
    // A3 is S2 bit 6, B3 S1 bit 0, C4 S1 bit 3.
    EXPECT_EQ(closedChannels(s, 0x00, 0x40)[2], true);
    EXPECT_EQ(closedChannels(s, 0x01, 0x00)[6], true);
    EXPECT_EQ(closedChannels(s, 0x08, 0x00)[11], true);
    EXPECT_EQ(closedCount(s, 0x08, 0x00), 1);
}

}  // namespace
