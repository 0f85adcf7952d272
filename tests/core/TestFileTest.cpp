/*
 * Checks the binary test file through EncodeTestFile and DecodeTestFile and their file wrappers
 * WriteTestFile and ReadTestFile. makeTest builds one model the way an upload would leave it, with
 * every capture buffer filled from a seeded generator so runs repeat exactly. The tests pin bytes
 * of the 4000-byte header, the sample arrays a mode carries and the 1050-byte title block, and
 * they check byte-identical round trips. They then cut or scramble the bytes to see that decoding
 * fails and leaves the model unchanged. The expected sizes imply 20000 bytes per array per tenth
 * of a second at rate 0, and 2000 at rate 1.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <random>

#include "TestDir.h"
#include "UDataCenter.h"

namespace {
// A test as an upload leaves it: settings, header texts, and buffers with head and tail.
MeasurementModel makeTest(int mode, int tenthsOfSecond, int rate)
{
    MeasurementModel m;
    TDataTableType& s = m.TestSettings;
    // Mode, time in tenths of a second, and rate are each stored in one byte.
    s.iTestMode = static_cast<std::uint8_t>(mode);
    s.iM3TestTime = static_cast<std::uint8_t>(tenthsOfSecond);
    s.iCaptureRate = static_cast<std::uint8_t>(rate);
    s.iDuanKouShu = 3;
    s.iTestResLength = 500;
    s.iTestResDistance = 1234;
    s.iTestResAdd = 1500;
    // 0x1234 and 65535 show that both bytes of a 16-bit field survive. iTrigCurrent 0x0103 is
    // stored as its low byte only.
    s.iOutSddyS = 0x1234;
    s.iOperateMode = 2;
    s.iCloseOpenDelay = 65535;
    s.iTrigCurrent = 0x0103;
    s.iLowVolTrig = 1;
    s.InterPowerMode = 1;
    s.Rest.strRestXHGG.assign("ZN63-12");
    s.Rest.strRestBZ.assign("remark");
    s.Rest.iRestSetY = 111;
    s.Rest.iRestSetM = 5;
    s.Rest.iRestSetD = 17;
    // The year 2026 is stored as 26 (see byte 178 below).
    s.Rest.iRestTestY = 2026;
    s.Rest.iRestTestM = 12;
    s.Rest.iRestTestS = 59;
    m.Raw.iCaptureInterval = 1;
    m.Raw.gbLittleEndianSamples = true;
    m.Raw.iTestVoltage = 220;
    m.TestTitle.strSetXHGG.assign("ZN63-12/1250-31.5");
    m.TestTitle.strSetBZ.assign("\xB1\xB8\xD7\xA2");  // 备注
    // 2011 equals the header's iRestSetY of 111 plus 1900, the same value a title derived from the
    // header gives.
    m.TestTitle.iSetY = 2011;
    m.TestTitle.iTestY = 2026;
    m.TestTitle.iTestS = 7;
    const std::size_t n = captureByteCount(s);
    // Seeded by mode and time, so each combination gets its own samples, which are the same on
    // every run.
    std::mt19937 rng(mode * 100 + tenthsOfSecond);
    for (ByteBuffer* b : {&m.Raw.CaptureCurrent, &m.Raw.CaptureTravel, &m.Raw.CaptureContacts}) {
        // Each buffer holds the capture plus 8 extra bytes: a 6-byte head and a 2-byte tail that
        // the file leaves out.
        b->resize(n + 8);
        for (auto& byte : *b) byte = static_cast<std::uint8_t>(rng());
    }
    return m;
}

}  // namespace

TEST(TestFile, LayoutOfAModeTwoFile)
{
    // Mode 2 at 0.3 s and rate 0 carries two arrays of 60000 bytes each.
    MeasurementModel m = makeTest(2, 3, 0);
    const auto bytes = EncodeTestFile(m);
    ASSERT_EQ(bytes.size(), 125050u);  // 4000 + 2 x 60000 + 1050
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    // 16-bit header fields are big-endian: 1234 = 4 × 256 + 210.
    EXPECT_EQ(bytes[9], 1234 / 256);
    EXPECT_EQ(bytes[10], 1234 % 256);
    EXPECT_EQ(bytes[13], 0x12);
    EXPECT_EQ(bytes[65], 1);
    EXPECT_EQ(bytes[70], 0x03);  // low byte of the trigger current
    EXPECT_EQ(bytes[71], 7);     // length of strRestXHGG
    EXPECT_EQ(bytes[110], 111);
    EXPECT_EQ(bytes[178], 26);   // 2026 - 2000
    EXPECT_EQ(bytes[184], 220);
    EXPECT_EQ(bytes[186], 1);
    // Both flag bytes are 1 here. FlagBytes below shows how they map to sample byte order and
    // interval.
    EXPECT_EQ(bytes[3998], 1);
    EXPECT_EQ(bytes[3999], 1);
    // Current then contacts, each without head and tail.
    EXPECT_TRUE(std::equal(m.Raw.CaptureCurrent.begin() + 6, m.Raw.CaptureCurrent.end() - 2, bytes.begin() + 4000));
    EXPECT_TRUE(std::equal(m.Raw.CaptureContacts.begin() + 6, m.Raw.CaptureContacts.end() - 2, bytes.begin() + 64000));
    // Title words are little-endian.
    EXPECT_EQ(bytes[124000 + 1032], 2011 & 0xFF);
    EXPECT_EQ(bytes[124000 + 1033], 2011 >> 8);
}

TEST(TestFile, ReadBackIsByteIdentical)
{
    TestDir dir;
    // Every mode with both rates. Mode 1 carries no arrays.
    for (int mode : {1, 2, 3, 4}) {
        for (int rate : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " rate " << rate);
            const std::string path = dir.file("t.vud");
            const MeasurementModel m = makeTest(mode, 2, rate);
            ASSERT_TRUE(WriteTestFile(m, path));
            const std::string first = TestDir::read(path);
            MeasurementModel back;
            ASSERT_EQ(ReadTestFile(back, path), ReadResult::Ok);
            EXPECT_EQ(back.TestSettings.iOutSddyS, 0x1234);
            EXPECT_EQ(back.TestSettings.iCloseOpenDelay, 65535);
            EXPECT_EQ(back.TestSettings.iTrigCurrent, 3);  // zero-extended low byte
            EXPECT_EQ(back.TestSettings.Rest.iRestTestY, 2026);
            EXPECT_EQ(back.TestSettings.iTimeDisplay[11], 1);  // rebuilt from 12 channels
            EXPECT_EQ(back.TestTitle.strSetBZ.bytes(), "\xB1\xB8\xD7\xA2");
            if (mode >= 2) {
                EXPECT_EQ(back.Raw.CaptureCurrent.size(), captureByteCount(back.TestSettings) + 8);
                // After reading, the contact view equals the contact capture.
                EXPECT_EQ(back.Raw.ViewContacts, back.Raw.CaptureContacts);
            } else {
                EXPECT_TRUE(back.Raw.CaptureCurrent.empty());
            }
            // Writing what was read must reproduce the first file exactly.
            ASSERT_TRUE(WriteTestFile(back, path));
            EXPECT_EQ(TestDir::read(path), first);
        }
    }
}

TEST(TestFile, HeaderOnlyAndShortTitleDeriveTheTitle)
{
    MeasurementModel m = makeTest(1, 3, 1);
    auto bytes = EncodeTestFile(m);
    // Mode 1 holds no arrays: 4000 header bytes and the 1050-byte title.
    ASSERT_EQ(bytes.size(), 4000u + 1050u);
    // With no title, or a title one byte short, the title is rebuilt from header fields instead.
    for (std::size_t size : {std::size_t(4000), std::size_t(4000 + 1049)}) {
        MeasurementModel back;
        ASSERT_EQ(DecodeTestFile(back, bytes.data(), size), ReadResult::Ok) << size;
        EXPECT_EQ(back.TestTitle.strSetXHGG.bytes(), "ZN63-12");
        EXPECT_EQ(back.TestTitle.strSetBZ.bytes(), "remark");
        EXPECT_EQ(back.TestTitle.iSetY, 2011);  // 111 + 1900
        EXPECT_EQ(back.TestTitle.iSetD, 17);
        EXPECT_EQ(back.TestTitle.iTestY, 2026);
        EXPECT_EQ(back.TestTitle.iTestS, 59);
    }
}

TEST(TestFile, ThirteenCharacterHeaderTextKeepsTwelve)
{
    MeasurementModel m = makeTest(1, 3, 1);
    m.TestSettings.Rest.strRestCCBH.assign("ABCDEFGHIJKLM");
    const auto bytes = EncodeTestFile(m);
    // The length byte keeps 13, but only 12 characters come back.
    EXPECT_EQ(bytes[97], 13);
    MeasurementModel back;
    ASSERT_EQ(DecodeTestFile(back, bytes.data(), bytes.size()), ReadResult::Ok);
    EXPECT_EQ(back.TestSettings.Rest.strRestCCBH.raw[0], 13);
    EXPECT_EQ(back.TestSettings.Rest.strRestCCBH.bytes().substr(0, 12), "ABCDEFGHIJKL");
}

TEST(TestFile, FlagBytes)
{
    MeasurementModel m = makeTest(2, 1, 1);
    auto bytes = EncodeTestFile(m);
    struct Case {
        std::uint8_t b3998, b3999;
        bool little;
        int interval;
    };
    // From these cases: any non-zero byte 3998 means little-endian samples. Byte 3999 of 0 or 1
    // gives interval 1, and 2 or 9 gives interval 2.
    for (const Case c : {Case{0, 0, false, 1}, Case{7, 1, true, 1}, Case{1, 2, true, 2}, Case{0, 9, false, 2}}) {
        bytes[3998] = c.b3998;
        bytes[3999] = c.b3999;
        MeasurementModel back;
        // Preset to 7, so the test can see the decoder overwrite it.
        back.TestSettings.iTimeInterval = 7;
        ASSERT_EQ(DecodeTestFile(back, bytes.data(), bytes.size()), ReadResult::Ok);
        EXPECT_EQ(back.Raw.gbLittleEndianSamples, c.little);
        EXPECT_EQ(back.Raw.iCaptureInterval, c.interval);
        EXPECT_EQ(back.TestSettings.iTimeInterval, c.interval);
    }
}

TEST(TestFile, ValuesAboveSixteenBitsDoNotSurvive)
{
    MeasurementModel m = makeTest(1, 1, 1);
    m.TestSettings.iTestResLength = 65536 + 500;
    const auto bytes = EncodeTestFile(m);
    MeasurementModel back;
    ASSERT_EQ(DecodeTestFile(back, bytes.data(), bytes.size()), ReadResult::Ok);
    // 65536 + 500 keeps only its low 16 bits, which is 500.
    EXPECT_EQ(back.TestSettings.iTestResLength, 500);
}

TEST(TestFile, EveryTruncationFailsCleanly)
{
    // Mode 3 whose travel buffer was empty when written: shorter than its layout.
    MeasurementModel noTravel = makeTest(3, 1, 1);
    noTravel.Raw.CaptureTravel.clear();
    // The travel array is missing from the encoding, so the file is shorter than the mode 3 layout
    // and decoding fails.
    const auto shortFile = EncodeTestFile(noTravel);
    MeasurementModel back;
    EXPECT_EQ(DecodeTestFile(back, shortFile.data(), shortFile.size()), ReadResult::Failed);

    const auto bytes = EncodeTestFile(makeTest(3, 1, 1));
    // Mode 3 at 0.1 s and rate 1 needs the header plus three 2000-byte arrays, 10000 bytes. Any
    // shorter prefix fails, and any longer one reads with a title rebuilt from the header.
    const std::size_t arraysEnd = 4000 + 3 * 2000;
    // Every size up to 4100 covers each header byte one by one, then steps of 97 sample the rest.
    for (std::size_t size = 0; size < bytes.size(); size += (size < 4100 ? 1 : 97)) {
        // Copy so that a read past the given size would be caught by sanitizers.
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        MeasurementModel t;
        const ReadResult r = DecodeTestFile(t, prefix.data(), prefix.size());
        EXPECT_EQ(r, size < arraysEnd ? ReadResult::Failed : ReadResult::Ok) << size;
    }
}

TEST(TestFile, HostileBytesNeverCrash)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Up to 8999 bytes, so both cuts inside the header and junk long enough to pass it occur.
        std::vector<std::uint8_t> junk(rng() % 9000);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        if (junk.size() > 2) junk[1] = static_cast<std::uint8_t>(2 + round % 3);  // a mode with arrays
        if (junk.size() > 3) junk[2] = static_cast<std::uint8_t>(rng());           // up to 25.5 s
        MeasurementModel m;
        const ReadResult r = DecodeTestFile(m, junk.data(), junk.size());
        if (r == ReadResult::Ok) {
            // Success is allowed only when the full 4000-byte header is present.
            EXPECT_GE(junk.size(), 4000u);
        }
    }
}

TEST(TestFile, MissingPathAndFolderAreFailures)
{
    TestDir dir;
    MeasurementModel m;
    EXPECT_EQ(ReadTestFile(m, dir.file("absent.vud")), ReadResult::Failed);
    // An absent file gives Failed, and a folder gives IoError.
    EXPECT_EQ(ReadTestFile(m, dir.file("")), ReadResult::IoError);  // a folder
}

TEST(TestFile, SavingOverALongerFileLeavesNoTail)
{
    TestDir dir;
    const std::string path = dir.file("t.vud");
    // 500000 bytes, far longer than the 9050 bytes the new test takes.
    TestDir::write(path, std::string(500000, 'x'));
    const MeasurementModel m = makeTest(2, 1, 1);
    ASSERT_TRUE(WriteTestFile(m, path));
    // 4000 + 2 × 2000 + 1050 = 9050. None of the old file's bytes remain after it.
    EXPECT_EQ(TestDir::read(path).size(), 4000u + 2 * 2000 + 1050);
}

TEST(TestFile, FailedSaveKeepsTheOldTest)
{
    TestDir dir;
    const std::string path = dir.file("t.vud");
    const MeasurementModel small = makeTest(2, 1, 1);
    ASSERT_TRUE(WriteTestFile(small, path));
    const std::string before = TestDir::read(path);

    // A file-size limit makes the write of the larger test fail half way, as a full disk would.
    const MeasurementModel large = makeTest(3, 20, 0);
    // Ignoring SIGXFSZ turns the over-limit write into an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = WriteTestFile(large, path);
    // The limit is restored at once, before any check, so later tests are not limited.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_EQ(TestDir::read(path), before);
    // No temporary file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) ++files;
    // Only t.vud is left, so the failed save's temporary file was removed.
    EXPECT_EQ(files, 1u);
}

TEST(TestFile, FailedReadLeavesTheModelAsItWas)
{
    // The test in memory, and a different one cut short at every kind of place.
    MeasurementModel m = makeTest(2, 1, 1);
    m.TestSettings.iSpeedDisplay = 1;  // a field no file holds
    const auto before = EncodeTestFile(m);
    // A copy kept so the fields can be compared after each failed decode.
    const auto settingsBefore = m.TestSettings;
    MeasurementModel other = makeTest(3, 2, 1);
    other.TestSettings.iOperateMode = 1;
    const auto bytes = EncodeTestFile(other);
    // Cuts in the header (0, 1, 70, 186 and 3999 bytes), right after it, one byte into the second
    // array, and one byte before the arrays end. Mode 3 at 0.2 s and rate 1 has three 4000-byte
    // arrays.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70}, std::size_t{186}, std::size_t{3999},
                             std::size_t{4000}, std::size_t{4000 + 4000 + 1}, std::size_t{4000 + 3 * 4000 - 1}}) {
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        // Each cut must fail, and re-encoding m shows that none of its stored fields changed.
        ASSERT_EQ(DecodeTestFile(m, prefix.data(), prefix.size()), ReadResult::Failed) << size;
        EXPECT_EQ(EncodeTestFile(m), before) << size;
        EXPECT_EQ(m.TestSettings.iOperateMode, settingsBefore.iOperateMode) << size;
        EXPECT_EQ(m.TestSettings.iTimeDisplay, settingsBefore.iTimeDisplay) << size;
        EXPECT_EQ(m.Raw.iTestVoltage, 220) << size;
    }
    // A whole file replaces everything it holds; the fields it does not hold stay.
    ASSERT_EQ(DecodeTestFile(m, bytes.data(), bytes.size()), ReadResult::Ok);
    // The full file replaces every field m stores, so m now encodes to the other test exactly.
    EXPECT_EQ(EncodeTestFile(m), bytes);
    // iSpeedDisplay is not in the file, so it keeps its value.
    EXPECT_EQ(m.TestSettings.iSpeedDisplay, 1);
}
