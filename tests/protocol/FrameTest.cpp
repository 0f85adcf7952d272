// Command frames, acknowledgements, the instrument's command reader and the reply forms.

#include <gtest/gtest.h>

#include "Frame.h"
#include "Replies.h"

using namespace protocol;

// The name is printed when a frame differs; built holds the builder's output, which is compared
// byte for byte with expected.
struct FrameCase {
    const char* name;
    Bytes built;
    Bytes expected;
};

class CommandFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(CommandFrames, ExactBytes) { EXPECT_EQ(GetParam().built, GetParam().expected) << GetParam().name; }

// In these expected frames, Serial ones end with AA 55 and USB ones do not, and a second byte
// after the code counts the data bytes before that ending (3 for power). The clock year goes as
// year minus 2000 (2009 gives 9, 2026 gives 26). Voltages take two bytes, high byte first: 110
// gives 00 6E and 300 gives 01 2C.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CommandFrames,
    testing::Values(
        FrameCase{"handshake", handshakeFrame(), {0xE0}},
        FrameCase{"goodbye", goodbyeFrame(), {0xE1}},
        FrameCase{"end test", endTestFrame(), {0xE2}},
        FrameCase{"clock 2009", setClockFrame(Path::Serial, 2009, 3, 4, 5, 6, 7),
                  {0xF0, 0x06, 9, 3, 4, 5, 6, 7, 0xAA, 0x55}},
        FrameCase{"clock over USB", setClockFrame(Path::Usb, 2026, 12, 31, 23, 59, 58), {0xF0, 0x06, 26, 12, 31, 23, 59, 58}},
        FrameCase{"read clock", queryFrame(Path::Serial, cmdReadClock), {0xF1, 0xAA, 0x55}},
        FrameCase{"read clock USB", queryFrame(Path::Usb, cmdReadClock), {0xF1}},
        FrameCase{"channel state", queryFrame(Path::Serial, cmdChannelState), {0xF7, 0xAA, 0x55}},
        FrameCase{"calibrate", calibrateFrame(), {0xF4, 0xAA, 0x55}},
        FrameCase{"power 110 V", powerFrame(true, 110), {0xF9, 0x03, 0x01, 0x00, 0x6E, 0xAA, 0x55}},
        FrameCase{"power off 300 V", powerFrame(false, 300), {0xF9, 0x03, 0x00, 0x01, 0x2C, 0xAA, 0x55}},
        FrameCase{"timing test", testFrame(0), {0xFA, 0x02, 0x01, 0x00, 0xAA, 0x55}},
        FrameCase{"step at 296 V keeps the low byte", testFrame(296), {0xFA, 0x02, 0x01, 0x28, 0xAA, 0x55}},
        FrameCase{"serial upload", getDataSerialFrame(7), {0xFC, 0x02, 7, 0x00, 0xAA, 0x55}},
        FrameCase{"USB packet", getDataUsbFrame(0, 3, 9), {0xFC, 0x04, 0, 0x01, 3, 9}},
        FrameCase{"USB record wait", getDataUsbFrame(5, kGetDataWaitQuery, 0), {0xFC, 0x04, 5, 0x01, 0xFF, 0x00}},
        FrameCase{"delete all", deleteRecordFrame(0), {0xFE, 0x01, 0x00, 0xAA, 0x55}},
        FrameCase{"to USB", commModeFrame(true), {0xFF, 0x01, 0x33, 0xAA, 0x55}},
        FrameCase{"to RS232", commModeFrame(false), {0xFF, 0x01, 0x44, 0xAA, 0x55}},
        FrameCase{"info A0", infoA0Frame(), {0xA0, 0x01, 0x00, 0xAA, 0x55}},
        FrameCase{"info A1", infoA1Frame(), {0xA1, 0x02, 0x00, 0x00, 0xAA, 0x55}},
        FrameCase{"print", printFrame(), {0xA3, 0x01, 0x0F, 0xAA, 0x55}}));

// The length header is two bytes, high byte first: 4096 gives 10 00 and 70 gives 00 46. The 7-byte
// power frame fills block bytes 0 to 6, and the rest up to 4096 stays zero.
TEST(UsbBlocks, LengthHeaderAndPadding)
{
    EXPECT_EQ(usbLengthHeader(4096), (std::array<std::uint8_t, 2>{0x10, 0x00}));
    EXPECT_EQ(usbLengthHeader(70), (std::array<std::uint8_t, 2>{0x00, 0x46}));
    const Bytes block = usbBlock(powerFrame(true, 110));
    ASSERT_EQ(block.size(), 4096u);
    EXPECT_EQ(block[0], 0xF9);
    EXPECT_EQ(block[6], 0x55);
    EXPECT_TRUE(std::all_of(block.begin() + 7, block.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Acknowledgements, Classification)
{
    // Only the exact three bytes are accepted. A different expected code (0xF7), a reversed ending
    // or a fourth byte all give None.
    EXPECT_EQ(classifyAck(Bytes{0xF5, 0xAA, 0x55}), AckKind::Positive);
    EXPECT_EQ(classifyAck(Bytes{0xF5, 0xA5, 0x5A}), AckKind::Negative);
    EXPECT_EQ(classifyAck(Bytes{0xF5, 0xAA, 0x55}, 0xF7), AckKind::None);
    EXPECT_EQ(classifyAck(Bytes{0xF5, 0x55, 0xAA}), AckKind::None);
    EXPECT_EQ(classifyAck(Bytes{0xF5, 0xAA, 0x55, 0x00}), AckKind::None);
    EXPECT_EQ(buildAck(0xFA, false), (Bytes{0xFA, 0xA5, 0x5A}));
}

TEST(CommandReader, ReassemblesWhateverTheBatchBoundaries)
{
    // The stream is 1 + 70 + 3 = 74 bytes. Splits 1, 8, ..., 71 cut it inside each frame at some
    // point, and all three commands must come out every time.
    Bytes stream = handshakeFrame();
    const auto params = [] {
        Bytes b(70, 0);
        b[0] = 0xF5;
        b[1] = 0x42;
        b[68] = 0xAA;
        b[69] = 0x55;
        return b;
    }();
    stream.insert(stream.end(), params.begin(), params.end());
    const Bytes f7 = queryFrame(Path::Serial, cmdChannelState);
    stream.insert(stream.end(), f7.begin(), f7.end());

    for (std::size_t split = 1; split < stream.size(); split += 7) {
        CommandReader r;
        std::vector<Command> got;
        r.feed(std::span(stream).first(split));
        while (auto c = r.next())
            got.push_back(*c);
        r.feed(std::span(stream).subspan(split));
        while (auto c = r.next())
            got.push_back(*c);
        ASSERT_EQ(got.size(), 3u) << "split at " << split;
        EXPECT_EQ(got[0].code, 0xE0);
        EXPECT_EQ(got[1].code, 0xF5);
        // 70 bytes less the code, the length byte and the two ending bytes leave 66 data bytes.
        EXPECT_EQ(got[1].data.size(), 66u);
        EXPECT_EQ(got[2], (Command{0xF7, {}}));
        EXPECT_EQ(r.discarded(), 0u);
    }
}

TEST(CommandReader, SkipsNoiseAndBrokenFrames)
{
    CommandReader r;
    // Noise, a frame with a wrong end mark, a short command missing its AA 55, then good ones.
    const Bytes noisy = {0x00, 0x13, 0xF9, 0x03, 0x01, 0x00, 0x6E, 0xAA, 0x56, 0xF7, 0xAA, 0x54, 0xFD, 0xAA, 0x55, 0xE1};
    r.feed(noisy);
    std::vector<std::uint8_t> codes;
    while (auto c = r.next())
        codes.push_back(c->code);
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{0xFD, 0xE1}));
    EXPECT_GT(r.discarded(), 0u);
    EXPECT_EQ(r.pending(), 0u);
}

TEST(CommandReader, WaitsForTheRestOfAFrame)
{
    CommandReader r;
    const Bytes f = powerFrame(true, 220);
    // Four of the power frame's seven bytes cannot form a command, so they stay pending until the
    // rest arrives.
    r.feed(std::span(f).first(4));
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.pending(), 4u);
    r.feed(std::span(f).subspan(4));
    const auto c = r.next();
    ASSERT_TRUE(c);
    // 220 is 0xDC, and with the on flag the data is 01 00 DC.
    EXPECT_EQ(c->data, (Bytes{0x01, 0x00, 0xDC}));
}

TEST(UsbCommands, ParsedFromTheBlockStart)
{
    Bytes params(70, 0);
    params[0] = 0xF5;
    params[1] = 0x42;
    // In a USB block the command is parsed from byte 0, and the padding after it is ignored.
    const auto p = parseUsbCommand(usbBlock(params));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->data.size(), 66u);
    const auto q = parseUsbCommand(usbBlock(queryFrame(Path::Usb, cmdReadClock)));
    ASSERT_TRUE(q);
    EXPECT_EQ(*q, (Command{0xF1, {}}));
    const auto g = parseUsbCommand(usbBlock(getDataUsbFrame(2, 1, 4)));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data, (Bytes{2, 1, 1, 4}));
    // An unknown code, a length running past the buffer and an empty buffer all give no command.
    EXPECT_FALSE(parseUsbCommand(usbBlock(Bytes{0x12})));
    EXPECT_FALSE(parseUsbCommand(Bytes{0xF5, 0x42, 1, 2}));  // length runs past the block
    EXPECT_FALSE(parseUsbCommand(Bytes{}));
}

TEST(ContactState, BitMapOfBothByteForms)
{
    // All twelve closed: S1 = 0x0F, S2 = 0xFF.
    const StateBytes all = stateBytesFromMask(0x0FFF);
    EXPECT_EQ(all.s1, 0x0F);
    EXPECT_EQ(all.s2, 0xFF);
    EXPECT_EQ(maskFromStateBytes(0x0F, 0xFF), 0x0FFF);
    // A3 is S2 bit 6, B3 is S1 bit 0, C4 is S1 bit 3.
    EXPECT_EQ(stateBytesFromMask(1u << 2).s2, 0x40);
    EXPECT_EQ(stateBytesFromMask(1u << 6).s1, 0x01);
    EXPECT_EQ(stateBytesFromMask(1u << 11).s1, 0x08);
    // The sample word uses the same bits: C1 and C2 are 0x0030.
    EXPECT_EQ(contactWordFromMask((1u << 8) | (1u << 9)), 0x0030);
    EXPECT_EQ(contactWordBit(7), 8);
    // Contact 13 has no bit in the word and gives -1.
    EXPECT_EQ(contactWordBit(13), -1);
}

TEST(Replies, FixedFormsOfTheInstrument)
{
    const Bytes bye = goodbyeReply();
    ASSERT_EQ(bye.size(), 17u);
    EXPECT_EQ(bye[0], 0xE1);
    EXPECT_EQ(bye[1], 0x42);
    EXPECT_EQ(bye[2], 0x59);

    const Bytes a0 = infoA0Block();
    EXPECT_TRUE(isValidInfoA0(a0));
    Bytes broken = a0;
    // Changing byte 1620, or cutting the block to its first 1620 bytes, must make it invalid.
    broken[1620] = 0;
    EXPECT_FALSE(isValidInfoA0(broken));
    EXPECT_FALSE(isValidInfoA0(std::span(a0).first(1620)));
    const Bytes a1 = infoA1Block();
    EXPECT_GE(a1.size(), 193u);
    EXPECT_EQ(a1[0], 0xA1);

    EXPECT_EQ(handshakeReply({1, 1, 2}), (Bytes{0xE0, 0x01, 0x21}));
    const Handshake h = decodeHandshake(0, 0x31);
    EXPECT_EQ(h.powerCode, 1);
    EXPECT_EQ(h.variant, 3);
    // Both values go as two bytes, high byte first: 110 gives 00 6E and 109 gives 00 6D.
    EXPECT_EQ(calibrationReport(110, 109), (Bytes{0xF4, 0x04, 0x00, 0x6E, 0x00, 0x6D}));
    EXPECT_EQ(stepStateReport({0x01, 0x15}, 40), (Bytes{0xFA, 0x03, 0x01, 0x15, 40, 0xAA, 0x55}));
}

TEST(Replies, ClockOnlyFromTheExactForm)
{
    const ClockFields c{2009, 1, 2, 3, 4, 5};
    const Bytes r = clockReply(c);
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(decodeClockReply(r, Path::Serial), c);
    // One byte short of the 10-byte reply is refused; over USB the same reply is read from a
    // padded block.
    EXPECT_FALSE(decodeClockReply(std::span(r).first(9), Path::Serial));
    EXPECT_EQ(decodeClockReply(usbBlock(r), Path::Usb), c);
}

TEST(Replies, ClockFieldsAtAndPastTheirLimits)
{
    const struct {
        ClockFields c;
        bool possible;
    } cases[] = {
        {{2000, 1, 1, 0, 0, 0}, true},     {{2099, 12, 31, 23, 59, 59}, true}, {{2090, 0, 0, 0, 0, 0}, false},
        {{2026, 13, 1, 0, 0, 0}, false},   {{2026, 1, 32, 0, 0, 0}, false},    {{2026, 1, 1, 24, 0, 0}, false},
        {{2026, 1, 1, 0, 60, 0}, false},   {{2026, 1, 1, 0, 0, 60}, false},    {{2165, 90, 5, 0, 0, 0}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(clockFieldsPossible(k.c), k.possible) << k.c.year << "-" << k.c.month << "-" << k.c.day << " " << k.c.hour
                                                         << ":" << k.c.minute << ":" << k.c.second;
}

TEST(Replies, UsbRefusalIsTheCommandsNegativeAcknowledgement)
{
    // Only the negative acknowledgement of the same command counts as a refusal; a positive one,
    // another command's refusal, a clock reply or a short buffer do not.
    EXPECT_TRUE(isUsbRefusal(usbBlock(buildAck(0xF1, false)), 0xF1));
    EXPECT_FALSE(isUsbRefusal(usbBlock(buildAck(0xF1, true)), 0xF1));
    EXPECT_FALSE(isUsbRefusal(usbBlock(buildAck(0xF5, false)), 0xF1));  // another command's refusal
    EXPECT_FALSE(isUsbRefusal(usbBlock(clockReply({2009, 1, 2, 3, 4, 5})), 0xF1));
    EXPECT_FALSE(isUsbRefusal(Bytes{0xF1, 0xA5}, 0xF1));
}

TEST(TitleRecord, InstrumentCodingAndPadding)
{
    TTestTitle t;
    t.strSetXHGG.assign("ZN63A-12/1250");  // 13 characters: fills the slot
    t.strSetZZDW.assign("AB\xC4\xCF");       // GBK bytes have no code in a slot
    t.strSetBZ.assign("~");
    t.iSetY = 11;  // two-digit year as the settings default holds it
    t.iSetM = 5;
    t.iSetD = 6;
    const auto r = encodeTitleRecord(t);
    // Characters are stored as their code minus 0x20; the two GBK bytes are dropped, so only "AB"
    // comes back, and the rest of the slot holds padding above 0x5F.
    EXPECT_EQ(r[0], 'Z' - 0x20);
    EXPECT_EQ(decodeTitleText(std::span(r).subspan(kTitleTextSlots[0], 13)), "ZN63A-12/1250");
    EXPECT_EQ(decodeTitleText(std::span(r).subspan(kTitleTextSlots[1], 13)), "AB");
    EXPECT_GT(r[kTitleTextSlots[1] + 2], 0x5F) << "padding";
    EXPECT_EQ(decodeTitleText(std::span(r).subspan(kTitleTextSlots[7], 13)), "~");
    // The two-digit year 11 is read as 2011 and stored as 111. The Serial frame comes out two
    // bytes longer than the USB one.
    EXPECT_EQ(r[kTitleYearAt], 111);  // 2011 - 1900
    EXPECT_EQ(r[kTitleYearAt + 1], 5);
    EXPECT_EQ(writeTitleFrame(Path::Serial, r).size(), 111u);
    EXPECT_EQ(writeTitleFrame(Path::Usb, r).size(), 109u);
}
