// Parameter block, header record and upload sizes.

#include <gtest/gtest.h>

#include "CommandCodes.h"
#include "HeaderRecord.h"
#include "ParamBlock.h"
#include "UDataCenter.h"
#include "UploadLayout.h"

using namespace protocol;

namespace {

// Returns the settings LoadSettings leaves in a fresh model when the ini path does not exist. The
// tests use them as their baseline.
TDataTableType defaults()
{
    MeasurementModel m;
    LoadSettings(m, "/nonexistent/dir/Vud.ini");
    return m.TestSettings;
}

// Every field a distinct value, so a field in the wrong place shows.
TDataTableType distinctSettings()
{
    TDataTableType s;
    s.iTestMode = 3;
    s.iM3TestTime = 45;
    s.iCaptureRate = 1;
    s.iDuanKouShu = 2;
    s.iResSetUp = 1;
    s.iTestResLength = 0x0102;
    s.iTestResDistance = 0x0304;
    s.iTestResAdd = 0x0506;
    s.iOutSddyS = 0x0708;
    s.iSpeedPage = 1;
    // Gives ten consecutive 16-bit fields the values 0x1000..0x1009, which show up as the pairs
    // 0x10 0x00..0x10 0x09 at offsets 16..35 and pin each field's position.
    int v = 0x1000;
    for (auto m : {&TDataTableType::iTT11, &TDataTableType::iTT12, &TDataTableType::iTT2, &TDataTableType::iSS11,
                   &TDataTableType::iSS12, &TDataTableType::iSS2, &TDataTableType::iPP11, &TDataTableType::iPP12,
                   &TDataTableType::iPP21, &TDataTableType::iPP22})
        s.*m = v++;
    s.iSourceMode = 0x12;
    s.iSetVoltage = 0x2021;
    s.iOperateMode = 4;
    // Gives the second run the values 0x3000..0x3009, which appear as 0x30 nn pairs at offsets
    // 40..59 between iOperateMode at 39 and iM1VoltageOffset at 60.
    v = 0x3000;
    for (auto m : {&TDataTableType::iOpenTime, &TDataTableType::iCloseTime, &TDataTableType::iOpenCloseDelay,
                   &TDataTableType::iCloseOpenDelay, &TDataTableType::iOpenCloseOpenDelay1,
                   &TDataTableType::iOpenCloseOpenDelay2, &TDataTableType::iCloseOpenCloseDelay1,
                   &TDataTableType::iCloseOpenCloseDelay2, &TDataTableType::iM1StartVoltage,
                   &TDataTableType::iM1StopVoltage})
        s.*m = v++;
    s.iM1VoltageOffset = 0x41;
    s.iM1TimeOffset = 0x42;
    s.iLowVolTrig = 2;
    s.iTrigModeVoltage = 1;
    s.iTrigModeCurrent = 0;
    s.iTrigModeSensor = 1;
    s.iTrigModeCloseOpen = 0;
    s.iTrigCurrent = 0x37;
    return s;
}

// Compares two settings only through the 70 bytes the parameter block carries. Fields outside it,
// such as iTimeDisplay, need separate checks.
bool sameFrameFields(const TDataTableType& a, const TDataTableType& b)
{
    return encodeParamBlock(a) == encodeParamBlock(b);
}

}  // namespace

// Spot-checks the default encoding: the two opening bytes, the 0xAA 0x55 end mark at 68..69, and
// 16-bit fields stored high byte first, as at 7..8 and 16..17.
TEST(ParamBlock, DefaultSettingsGiveTheKnownBytes)
{
    const auto f = encodeParamBlock(defaults());
    EXPECT_EQ(f[0], 0xF5);
    EXPECT_EQ(f[1], 0x42);
    EXPECT_EQ(f[7], 0x01);
    EXPECT_EQ(f[8], 0xF4);
    EXPECT_EQ(f[13], 0x00);
    EXPECT_EQ(f[14], 0x10);
    EXPECT_EQ(f[16], 0x03);
    EXPECT_EQ(f[17], 0xE8);
    EXPECT_EQ(f[68], 0xAA);
    EXPECT_EQ(f[69], 0x55);
}

TEST(ParamBlock, EveryFieldAtItsOffset)
{
    std::uint8_t buf[80];
    // Prefills the buffer with 0xEE so that byte 70 reveals any write beyond the 70 bytes
    // ParamBlock reports.
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    ASSERT_EQ(ParamBlock(buf, distinctSettings()), 70);
    const std::uint8_t expected[70] = {
        0xF5, 0x42, 3, 45, 1, 2, 1, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 1,
        0x10, 0x00, 0x10, 0x01, 0x10, 0x02, 0x10, 0x03, 0x10, 0x04, 0x10, 0x05, 0x10, 0x06, 0x10, 0x07, 0x10, 0x08,
        0x10, 0x09, 0x12, 0x20, 0x21, 4,
        0x30, 0x00, 0x30, 0x01, 0x30, 0x02, 0x30, 0x03, 0x30, 0x04, 0x30, 0x05, 0x30, 0x06, 0x30, 0x07, 0x30, 0x08,
        0x30, 0x09, 0x41, 0x42, 2, 1, 0, 1, 0, 0x37, 0xAA, 0x55};
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(buf[i], expected[i]) << "offset " << i;
    EXPECT_EQ(buf[70], 0xEE) << "wrote past the frame";
}

// Wide values are truncated, not rejected. 70000 = 0x11170 keeps 0x1170 at 7..8, 300 = 0x12C keeps
// only 0x2C in the one-byte field at 67, and -1 becomes 0xFF 0xFF.
TEST(ParamBlock, KeepsOnlyTheLowBitsOfWideValues)
{
    TDataTableType s = defaults();
    s.iTestResLength = 70000;  // 0x11170
    s.iTrigCurrent = 300;      // 0x12C
    s.iSetVoltage = -1;
    const auto f = encodeParamBlock(s);
    EXPECT_EQ(f[7], 0x11);
    EXPECT_EQ(f[8], 0x70);
    EXPECT_EQ(f[67], 0x2C);
    EXPECT_EQ(f[37], 0xFF);
    EXPECT_EQ(f[38], 0xFF);
    EXPECT_EQ(f.size(), 70u);
}

TEST(ParamBlock, InstrumentDecodesWhatThePcEncodes)
{
    const TDataTableType sent = distinctSettings();
    const auto frame = encodeParamBlock(sent);
    TDataTableType got = defaults();
    ASSERT_TRUE(decodeParamBlock(frame, got));
    EXPECT_TRUE(sameFrameFields(sent, got));

    // Truncated, wrong length byte or wrong end mark: rejected and left alone.
    TDataTableType untouched = defaults();
    // Uses 69 bytes, one short of the block.
    EXPECT_FALSE(decodeParamBlock(std::span(frame).first(69), untouched));
    auto bad = frame;
    bad[69] = 0x56;
    EXPECT_FALSE(decodeParamBlock(bad, untouched));
    bad = frame;
    bad[1] = 0x41;
    EXPECT_FALSE(decodeParamBlock(bad, untouched));
    // None of the three rejected decodes may have written anything into untouched.
    EXPECT_TRUE(sameFrameFields(untouched, defaults()));
}

// The header record uses other offsets than the parameter block: iTestMode is at 5, iTestResLength
// at 11..12, iSourceMode at 41, iOperateMode at 45 and iTrigCurrent at 74.
TEST(HeaderRecord, SerialRoundTripRestoresEveryDecodedField)
{
    const TDataTableType sent = distinctSettings();
    const HeaderRecord r = encodeHeaderRecord(sent, false);
    EXPECT_EQ(r[5], 3);
    EXPECT_EQ(r[6], 45);
    EXPECT_EQ(r[11], 0x01);
    EXPECT_EQ(r[12], 0x02);
    EXPECT_EQ(r[41], 0x12);
    EXPECT_EQ(r[45], 4);
    EXPECT_EQ(r[74], 0x37);
    TDataTableType got = defaults();
    ASSERT_TRUE(DecodeHeader(r, false, got));
    EXPECT_TRUE(sameFrameFields(sent, got));
    // Channel flags follow iDuanKouShu 2: A1 A2 B1 B2 C1 C2.
    const std::array<std::uint8_t, 12> six = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(got.iTimeDisplay, six);
}

// The USB reply is the record shifted down two bytes (offset 5 becomes 3) and holds iM3TestTime as
// 255 minus the value. headerBufferFromUsbReply undoes both and leaves zeros in the first two
// buffer bytes.
TEST(HeaderRecord, UsbReplyIsShiftedAndCarriesTheInvertedLength)
{
    TDataTableType sent = distinctSettings();
    sent.iM3TestTime = 30;
    const auto reply = usbHeaderReply(encodeHeaderRecord(sent, true));
    EXPECT_EQ(reply[3], 3) << "iTestMode at record offset 5 is reply byte 3";
    EXPECT_EQ(reply[4], 225) << "255 - 30";
    const auto buffer = headerBufferFromUsbReply(reply);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    TDataTableType got = defaults();
    ASSERT_TRUE(DecodeHeader(buffer, true, got));
    EXPECT_EQ(got.iM3TestTime, 30);
    EXPECT_TRUE(sameFrameFields(sent, got));
}

TEST(HeaderRecord, ShortBufferChangesNothing)
{
    const HeaderRecord r = encodeHeaderRecord(distinctSettings(), false);
    TDataTableType s = defaults();
    // A 192-byte prefix is too short. The decode must fail without changing any field,
    // iTimeDisplay included.
    EXPECT_FALSE(DecodeHeader(std::span(r).first(192), false, s));
    EXPECT_TRUE(sameFrameFields(s, defaults()));
    EXPECT_EQ(s.iTimeDisplay, defaults().iTimeDisplay);
}

// Holds one upload case: tenths is the duration in tenths of a second and rate the sample-rate
// code (0 for 100 ksps, 1 for 10 ksps in the cases). blk, packets and last are the expected block
// size, USB packet count and final packet size.
struct UploadCase {
    int tenths, rate;
    std::size_t blk, packets, last;
};

class UploadSizes : public testing::TestWithParam<UploadCase> {};

// The block is 2 bytes per sample plus 8: 200 tenths at 10 ksps is 200000 samples, giving 400008.
// The packets together carry blk - 8 bytes in 200000-byte pieces, so 202008 gives one full packet
// plus 2000, and an index past the last packet gets 0.
TEST_P(UploadSizes, BlockAndPacketArithmetic)
{
    const UploadCase& c = GetParam();
    const std::size_t blk = sampleBlockBytes(c.tenths, c.rate);
    EXPECT_EQ(blk, c.blk);
    EXPECT_EQ(usbPacketCount(blk), c.packets);
    EXPECT_EQ(usbLastPacketBytes(blk), c.last);
    std::size_t total = 0;
    for (std::size_t k = 0; k < c.packets; ++k)
        total += usbPacketBytes(blk, k);
    EXPECT_EQ(total, blk - 8);
    EXPECT_EQ(usbPacketBytes(blk, c.packets), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadSizes,
                         testing::Values(UploadCase{99, 0, 1980008, 10, 180000},  // 9.9 s at 100 ksps
                                         UploadCase{200, 1, 400008, 2, 200000},   // 20 s at 10 ksps
                                         UploadCase{100, 1, 200008, 1, 200000},   // exactly one packet
                                         UploadCase{101, 1, 202008, 2, 2000},
                                         UploadCase{3, 0, 60008, 1, 60000},
                                         UploadCase{1, 1, 2008, 1, 2000}));

// The serial stream is 193 bytes plus one block per uploaded signal. Mode 2 sends two blocks,
// modes 3 and 4 send three, and mode 1 sends none.
TEST(UploadSizes, SerialStreamLengthByMode)
{
    const std::size_t blk = sampleBlockBytes(3, 0);
    EXPECT_EQ(serialUploadBytes(2, blk), 2 * blk + 193);
    EXPECT_EQ(serialUploadBytes(3, blk), 3 * blk + 193);
    EXPECT_EQ(serialUploadBytes(4, blk), 3 * blk + 193);
    EXPECT_EQ(serialUploadBytes(1, blk), 193u);
    EXPECT_FALSE(modeUploadsSignal(2, kSignalTravel));
    EXPECT_TRUE(modeUploadsSignal(2, kSignalContacts));
    EXPECT_TRUE(modeUploadsSignal(4, kSignalTravel));
    EXPECT_FALSE(modeUploadsSignal(1, kSignalCurrent));
}
