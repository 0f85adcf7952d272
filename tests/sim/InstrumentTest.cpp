// The instrument's logic in process: stored records, ground truth files, USB forms.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Frame.h"
#include "HeaderRecord.h"
#include "Instrument.h"
#include "ParamBlock.h"
#include "UploadLayout.h"

using namespace protocol;

namespace {

// Turns a built frame back into the Command the instrument handles. A frame that does not parse
// gives a default Command.
Command commandOf(const Bytes& frame)
{
    const auto c = parseUsbCommand(frame);
    return c ? *c : Command{};
}

// The encoded parameter block goes through the USB parser, and the same Command is then fed to
// handleSerial or handleUsb.
Command paramsCommand(const TDataTableType& s)
{
    const auto f = encodeParamBlock(s);
    return commandOf(Bytes(f.begin(), f.end()));
}

InstrumentOptions quick()
{
    InstrumentOptions o;
    o.workDelays = false;
    return o;
}

}  // namespace

// One tenth of a second at rate code 1 keeps each of the 102 tests short. Two records past the
// limit show that the count stops at 100.
TEST(Instrument, KeepsTheLast100Records)
{
    Instrument inst(quick());
    TDataTableType s = defaultTestSettings();
    s.iM3TestTime = 1;
    s.iCaptureRate = 1;
    inst.handleSerial(paramsCommand(s));
    for (int i = 0; i < 102; ++i)
        inst.handleSerial(commandOf(testFrame(0)));
    EXPECT_EQ(inst.recordCount(), 100);
    const auto reply = inst.handleUsb(commandOf(queryFrame(Path::Usb, cmdRecordCount)));
    // The USB count reply is a full 4096-byte packet with the count at byte 2.
    ASSERT_EQ(reply.bytes.size(), 4096u);
    EXPECT_EQ(reply.bytes[2], 100);
}

TEST(Instrument, CompoundOperationStartsFromTheBreakersPosition)
{
    Instrument inst(quick());
    TDataTableType s = defaultTestSettings();
    s.iOperateMode = 5;  // close-open-close
    s.iCloseOpenCloseDelay1 = s.iCloseOpenCloseDelay2 = 90;
    s.iM3TestTime = 3;
    inst.handleSerial(paramsCommand(s));
    inst.handleSerial(commandOf(testFrame(0)));
    // Close-open-close leaves the breaker closed, which the second run depends on.
    EXPECT_TRUE(inst.breakerClosed());
    const auto rec = inst.recording(0);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->truth.operations.size(), 3u);
    for (const OperationTruth& op : rec->truth.operations)
        EXPECT_TRUE(op.performed);
    // A second close-open-close starts from closed: the first close does nothing.
    inst.handleSerial(commandOf(testFrame(0)));
    EXPECT_FALSE(inst.recording(0)->truth.operations[0].performed);
}

TEST(Instrument, GroundTruthFileMatchesTheUploadedContacts)
{
    // mkdtemp replaces the X's with a unique name. The two truth files and the directory are
    // removed at the end.
    char dir[] = "/tmp/kmsim-truth-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    InstrumentOptions o = quick();
    o.truthDir = dir;
    o.seed = 99;
    Instrument inst(o);
    TDataTableType s = defaultTestSettings();
    s.iTestMode = 3;
    s.iDuanKouShu = 3;
    s.iM3TestTime = 2;
    s.iCaptureRate = 0;
    inst.handleUsb(paramsCommand(s));
    inst.handleUsb(commandOf(testFrame(0)));
    std::ifstream f(std::string(dir) + "/latest.json");
    const std::string json((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(json.empty());

    // The contact packet over USB, low byte first: each channel flips at its truth sample.
    const UsbReply packet = inst.handleUsb(commandOf(getDataUsbFrame(0, kSignalContacts, 0)));
    ASSERT_EQ(packet.bytes.size(), kUsbPacketBytes);
    // Word i is built from bytes 2i and 2i+1, low byte first.
    const auto word = [&](std::int64_t i) { return packet.bytes[2 * i] | packet.bytes[2 * i + 1] << 8; };
    const auto rec = inst.recording(0);
    for (const ChannelTruth& ch : rec->truth.operations[0].channels) {
        const int bit = 1 << contactWordBit(ch.channel);
        EXPECT_FALSE(word(ch.sample - 1) & bit);
        EXPECT_TRUE(word(ch.sample) & bit);
        char entry[64];
        // The text must match the truth file exactly, including quotes and spacing, because it is
        // found with find().
        std::snprintf(entry, sizeof entry, "\"channel\": \"%s\", \"sample\": %lld", channelName(ch.channel),
                      static_cast<long long>(ch.sample));
        EXPECT_NE(json.find(entry), std::string::npos) << entry;
    }
    std::remove((std::string(dir) + "/latest.json").c_str());
    std::remove((std::string(dir) + "/test-1.json").c_str());
    ::rmdir(dir);
}

TEST(Instrument, UsbFormsOfHeaderAndStoredRecordWait)
{
    InstrumentOptions o = quick();
    // Two records are stored from the start, so record 2 can be read without running a test.
    o.storedRecords = 2;
    Instrument inst(o);
    const UsbReply wait = inst.handleUsb(commandOf(getDataUsbFrame(2, kGetDataWaitQuery, 0)));
    EXPECT_EQ(wait.bytes[0], 0xFC);
    EXPECT_EQ(wait.bytes[1], 0x01);
    const UsbReply header = inst.handleUsb(commandOf(getDataUsbFrame(2, 0, 0)));
    TDataTableType s{};
    // The header is the first 191 bytes of the reply. The settings are compared through their
    // encoded blocks rather than field by field.
    ASSERT_TRUE(DecodeHeader(headerBufferFromUsbReply(std::span(header.bytes).first(191)), true, s));
    const TDataTableType stored = inst.recording(2)->settings;
    EXPECT_EQ(encodeParamBlock(s), encodeParamBlock(stored));
    // Serial form of the same record: the plain length at byte 6.
    const auto stream = inst.handleSerial(commandOf(getDataSerialFrame(2)));
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_TRUE(stream[0].upload);
    // Byte 6 of the serial upload holds iM3TestTime.
    EXPECT_EQ(stream[0].bytes[6], stored.iM3TestTime);
    EXPECT_EQ(stream[0].bytes.size(), serialUploadBytes(stored.iTestMode, sampleBlockBytes(stored.iM3TestTime, stored.iCaptureRate)));
}
