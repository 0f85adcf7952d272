// COMTRADE export read back with the test's own reader: every sample, every .cfg field.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "CaptureFixture.h"
#include "ComtradeExport.h"
#include "ComtradeReader.h"
#include "TestDir.h"

namespace {

// Current with a hump and noise, travel moving over the test, contacts with bounces.
Capture busyCapture(int mode, int op, int rate, int time, int channelsCode)
{
    // The arguments follow the same order as in ComtradeCase: mode, op, rate, time.
    Capture c(mode, op, rate, time);
    c.iDuanKouShu = channelsCode;
    const std::size_t n = c.sampleCount();
    for (std::size_t i = 0; i < n; ++i) {
        // Noise of 0 to 12 counts from (i × 7919) mod 13, plus a hump of 900 to 1199 counts
        // between n/10 and n/2.
        c.current[i] = static_cast<std::uint16_t>((i * 7919) % 13 + (i > n / 10 && i < n / 2 ? 900 + (i % 300) : 0));
        // Travel rises from 500 to 2000 at n/2 and then stays there. For example, n = 1000 gives
        // 500 + 3 × i.
        if (!c.travel.empty()) c.travel[i] = static_cast<std::uint16_t>(500 + std::min<std::size_t>(i, n / 2) * 3000 / n);
    }
    for (int k = 1; k <= 12; ++k) {
        // Channel k closes 3 × k samples after n/4, a little later than the channel before it.
        const std::size_t at = n / 4 + static_cast<std::size_t>(k) * 3;
        c.closed(k, at, n);
        c.opened(k, at + 5, at + 7);  // a bounce
    }
    return c;
}

// One export scenario: Capture arguments, iDuanKouShu code, iResSetUp and sample byte order. The
// name also names the instantiated test.
struct ComtradeCase {
    const char* name;
    int mode, op, rate, time, channelsCode;
    int resSetUp;
    bool littleEndian;
};

class ComtradeRoundTrip : public ::testing::TestWithParam<ComtradeCase> {};

TEST_P(ComtradeRoundTrip, SamplesReadBackEqualAfterScaling)
{
    const ComtradeCase& p = GetParam();
    Capture c = busyCapture(p.mode, p.op, p.rate, p.time, p.channelsCode);
    c.littleEndian = p.littleEndian;
    TDataTableType set;
    set.iResSetUp = static_cast<std::uint8_t>(p.resSetUp);
    set.iTestResLength = 1250;
    set.iTestResDistance = 812;
    MeasurementModel m = makeModel(c, set);
    m.TestTitle.strSetXHGG.assign("ZN63-12");
    m.TestTitle.strSetCCBH.assign("SN-2026-7");
    m.TestTitle.iTestY = 2026;
    m.TestTitle.iTestM = 3;
    m.TestTitle.iTestD = 9;
    m.TestTitle.iTestH = 14;
    m.TestTitle.iTestN = 5;
    m.TestTitle.iTestS = 59;

    TestDir dir;
    const ExportStatus st = ExportComtrade(m, dir.file("rec"));
    ASSERT_TRUE(st.ok) << st.message;
    // readComtrade parses the pair back, so every value checked below comes from the written
    // files.
    const ComtradeRecord r = readComtrade(TestDir::read(dir.file("rec.cfg")), TestDir::read(dir.file("rec.dat")));

    const SampleSet s(m);
    const int n = s.sampleCount();
    EXPECT_EQ(r.station, "ZN63-12");
    EXPECT_EQ(r.device, "SN-2026-7");
    EXPECT_EQ(r.revYear, 1999);
    // Rate 0 gives 100 kHz and rate 1 gives 10 kHz.
    EXPECT_EQ(r.rate, p.rate == 0 ? 100000 : 10000);
    EXPECT_EQ(r.endSample, n);
    // The test time as dd/mm/yyyy,hh:mm:ss with six fractional digits. The trigger stamp repeats
    // it.
    EXPECT_EQ(r.firstStamp, "09/03/2026,14:05:59.000000");
    EXPECT_EQ(r.triggerStamp, r.firstStamp);
    EXPECT_EQ(r.lineFrequency, 50);
    EXPECT_EQ(r.timeMult, 1);
    ASSERT_EQ(r.number.size(), static_cast<std::size_t>(n));

    const bool hasTravel = modeHasTravel(p.mode);
    ASSERT_EQ(r.analog.size(), hasTravel ? 2u : 1u);
    EXPECT_EQ(r.analog[0].unit, "A");
    // Microseconds between samples, with timeMult 1: 10 at 100 kHz and 100 at 10 kHz.
    const int period = p.rate == 0 ? 10 : 100;
    for (int i = 0; i < n; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        ASSERT_EQ(r.number[u], static_cast<std::uint32_t>(i + 1));
        ASSERT_EQ(r.stamp[u], static_cast<std::uint32_t>(i * period));
        for (std::size_t a = 0; a < r.analog.size(); ++a) {
            // Raw values must lie within the min and max that the .cfg declares.
            ASSERT_GE(r.raw[a][u], r.analog[a].min);
            ASSERT_LE(r.raw[a][u], r.analog[a].max);
        }
        // The current scale is 20 A over 2047 counts.
        ASSERT_NEAR(r.value(0, u), s.currentSample(i) * 20.0 / 2047, 1e-9) << i;
        if (hasTravel) {
            const double mm = r.value(1, u);
            if (p.resSetUp == 0) {
                // With iResSetUp 0, counts scale by iTestResLength 1250 over 20470 to give
                // millimetres.
                ASSERT_NEAR(mm, s.travelSample(i) * 1250 / 20470.0, 1e-9) << i;
            } else {
                // Known stroke: the analysis' distance from the rest position (its own rounding).
                ASSERT_NEAR(std::fabs(mm) * 100, static_cast<double>(s.travelDistance(s.travelSample(i))), 0.51) << i;
            }
        }
    }
    if (hasTravel) {
        EXPECT_EQ(r.analog[1].unit, "mm");
        if (p.resSetUp != 0) {
            // The last sample reads 81.2, which is iTestResDistance 812 divided by 10.
            EXPECT_NEAR(r.value(1, static_cast<std::size_t>(n - 1)), 81.2, 1e-9);
        }
    }

    std::vector<int> wired;
    // Only the channels enabled for the iDuanKouShu code become digital channels, in channel
    // order.
    for (int k = 1; k <= 12; ++k)
        if (channelEnabled(m.TestSettings, k)) wired.push_back(k);
    ASSERT_EQ(r.digital.size(), wired.size());
    // Channel k is named names[k - 1], and its phase is that name's letter.
    static const char* names[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};
    for (std::size_t d = 0; d < wired.size(); ++d) {
        EXPECT_EQ(r.digital[d].id, names[wired[d] - 1]);
        EXPECT_EQ(r.digital[d].phase, std::string(1, names[wired[d] - 1][0]));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(r.states[d][static_cast<std::size_t>(i)], s.contactClosed(i, wired[d])) << names[wired[d] - 1] << " " << i;
    }
}

// Going by the case names, codes 1, 2 and 3 give three, six and twelve contact channels.
INSTANTIATE_TEST_SUITE_P(
    Tests, ComtradeRoundTrip,
    ::testing::Values(ComtradeCase{"twelveChannels100k", 3, 0, 0, 1, 3, 0, true},
                      ComtradeCase{"threeChannels10kTimeTest", 2, 1, 1, 2, 1, 0, false},
                      ComtradeCase{"threeChannels100k", 3, 1, 0, 1, 1, 0, false},
                      ComtradeCase{"twelveChannels10kKnownStroke", 3, 0, 1, 3, 3, 1, false},
                      ComtradeCase{"sixChannelsThreePhase", 4, 0, 0, 1, 2, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole .cfg of a small test, line by line.
TEST(ComtradeConfig, EveryLineInTheStandardsOrder)
{
    // Mode 3, rate 1, 0.1 s: 1000 samples at 10 kHz, which is the "10000,1000" line below.
    Capture c(3, 0, 1, 1);
    c.iDuanKouShu = 1;
    for (std::size_t i = 0; i < c.current.size(); ++i) {
        c.current[i] = static_cast<std::uint16_t>(i % 400);
        c.travel[i] = static_cast<std::uint16_t>(300 + i);
    }
    // Channels 1, 5 and 9 (A1, B1, C1) close, matching the three digital lines that code 1 gives.
    c.closed(1, 500, 1000).closed(5, 510, 1000).closed(9, 520, 1000);
    TDataTableType set;
    set.iTestResLength = 500;
    MeasurementModel m = makeModel(c, set);
    m.TestTitle.strSetXHGG.assign("LW36-126, 3150A");  // the comma would split the field
    m.TestTitle.strSetCCBH.assign("");
    m.TestTitle.iTestY = 2026;
    m.TestTitle.iTestM = 12;
    m.TestTitle.iTestD = 13;
    m.TestTitle.iTestH = 5;
    m.TestTitle.iTestN = 26;
    m.TestTitle.iTestS = 7;

    // Line two counts 2 analogue and 3 digital channels. The scales are 20/2047 for current and
    // 500/20470 for travel, and min and max 0..399 and 300..1299 come from the fill above. The
    // comma in the station name becomes a space, and an empty serial becomes Unknown.
    const std::vector<std::string> expected = {
        "LW36-126  3150A,Unknown,1999",
        "5,2A,3D",
        "1,Coil current,,,A,0.009770395701026,0,0,0,399,1,1,P",
        "2,Travel,,,mm,0.024425989252565,0,0,300,1299,1,1,P",
        "1,A1,A,,0",
        "2,B1,B,,0",
        "3,C1,C,,0",
        "50",
        "1",
        "10000,1000",
        "13/12/2026,05:26:07.000000",
        "13/12/2026,05:26:07.000000",
        "BINARY",
        "1",
    };
    std::string text;
    for (const std::string& line : expected) text += line + "\r\n";
    EXPECT_EQ(ComtradeConfig(m), text);

    TestDir dir;
    // Given a name ending in .cfg, the export still writes both small.cfg and small.dat.
    ASSERT_TRUE(ExportComtrade(m, dir.file("small.cfg")).ok);
    EXPECT_EQ(TestDir::read(dir.file("small.cfg")), text);
    // Sample number, time stamp, two analogue values, one digital word.
    EXPECT_EQ(TestDir::read(dir.file("small.dat")).size(), 1000u * 14);
}

// Header texts keep the test file's own code page; a long one is cut at 64 bytes between
// characters, never inside one.
TEST(ComtradeConfig, LongDoubleByteNamesAreCutBetweenCharacters)
{
    MeasurementModel m = makeModel(Capture(2, 0, 1, 1));
    std::string gbk;
    gbk += 'x';
    // 'x' followed by 40 two-byte characters makes 81 bytes.
    for (int i = 0; i < 40; ++i) gbk += "\xB6\xCF";  // 断
    m.TestTitle.strSetXHGG.assign(gbk);
    m.TestTitle.strSetCCBH.assign(" \tSN 1 ");
    const std::string cfg = ComtradeConfig(m);
    const std::string first = cfg.substr(0, cfg.find("\r\n"));
    // Byte 63 is the lead byte of a two-byte character, so a cut at 64 would split it. The cut
    // falls at 63 instead, keeping x and 31 characters. The serial loses its surrounding spaces
    // and tab.
    EXPECT_EQ(first, gbk.substr(0, 63) + ",SN 1,1999");
}

// Counts above the signed range are shifted, never wrapped, and the scale undoes it.
TEST(ComtradeConfig, CountsAboveTheSignedRangeAreShiftedNotWrapped)
{
    Capture c(2, 0, 1, 1);
    // Counts run from 30000 up to 30000 + 999 × 30 = 59970, above the signed 16-bit maximum of
    // 32767.
    for (std::size_t i = 0; i < c.current.size(); ++i) c.current[i] = static_cast<std::uint16_t>(30000 + i * 30);
    MeasurementModel m = makeModel(c);
    TestDir dir;
    ASSERT_TRUE(ExportComtrade(m, dir.file("hi")).ok);
    const ComtradeRecord r = readComtrade(TestDir::read(dir.file("hi.cfg")), TestDir::read(dir.file("hi.dat")));
    EXPECT_EQ(r.analog[0].max, 32767);
    // Every value is lowered by 59970 - 32767 = 27203, so the minimum is 30000 - 27203 = 2797 and
    // the maximum lands exactly on 32767.
    EXPECT_EQ(r.analog[0].min, 30000 - (30000 + 999 * 30 - 32767));
    // The .cfg offset undoes the shift, so values still equal counts × 20/2047.
    for (std::size_t i = 0; i < c.current.size(); ++i) ASSERT_NEAR(r.value(0, i), c.current[i] * 20.0 / 2047, 1e-9);
}

// A 0.01 ms capture shown at 0.1 ms exports the view: its rate, its samples.
TEST(ComtradeConfig, ReducedViewExportsItsOwnRate)
{
    Capture c = busyCapture(3, 0, 0, 1, 3);
    MeasurementModel m = makeModel(c);
    // Interval 2 with a rate 0 capture turns 10000 samples at 100 kHz into a 1000-sample view at
    // 10 kHz.
    m.TestSettings.iTimeInterval = 2;
    ASSERT_TRUE(ResampleViews(m, false));
    TestDir dir;
    ASSERT_TRUE(ExportComtrade(m, dir.file("view")).ok);
    const ComtradeRecord r = readComtrade(TestDir::read(dir.file("view.cfg")), TestDir::read(dir.file("view.dat")));
    EXPECT_EQ(r.rate, 10000);
    EXPECT_EQ(r.endSample, 1000);
    ASSERT_EQ(r.number.size(), 1000u);
    for (std::size_t j = 0; j < 1000; ++j) {
        ASSERT_EQ(r.stamp[j], j * 100);
        // View sample j is capture sample 10 × j.
        ASSERT_NEAR(r.value(0, j), c.current[10 * j] * 20.0 / 2047, 1e-9);
    }
}

TEST(ComtradeFiles, OutNamesThePair)
{
    const std::pair<const char*, const char*> cases[] = {
        {"out", "out"}, {"dir/out.cfg", "dir/out"}, {"out.DAT", "out"}, {"a.b/rec", "a.b/rec"}, {"rec.v1", "rec.v1"}};
    for (const auto& [out, base] : cases) {
        EXPECT_EQ(ComtradeFilesFor(out).cfg, std::string(base) + ".cfg") << out;
        EXPECT_EQ(ComtradeFilesFor(out).dat, std::string(base) + ".dat") << out;
    }
}

// A failed or cancelled export leaves an older pair as it was and nothing else behind.
TEST(ComtradeFiles, FailureOrCancelKeepsTheOldPair)
{
    MeasurementModel m = makeModel(busyCapture(3, 0, 1, 1, 3));
    TestDir dir;
    TestDir::write(dir.file("old.cfg"), "old cfg");
    TestDir::write(dir.file("old.dat"), "old dat");
    // The progress callback returns false, which cancels the export.
    const ExportStatus cancelled = ExportComtrade(m, dir.file("old"), [](int) { return false; });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(TestDir::read(dir.file("old.cfg")), "old cfg");
    EXPECT_EQ(TestDir::read(dir.file("old.dat")), "old dat");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file(""))) ++files;
    // Only the old pair remains, with no temporary or half-written new file.
    EXPECT_EQ(files, 2u);

    const ExportStatus missing = ExportComtrade(m, dir.file("no/such/folder/rec"));
    EXPECT_FALSE(missing.ok);
    // The message names the .dat path that could not be written.
    EXPECT_NE(missing.message.find("no/such/folder/rec.dat"), std::string::npos) << missing.message;

    // A test without a recording (low-voltage test) has nothing to export.
    MeasurementModel empty;
    // Mode 1 carries no sample arrays.
    empty.TestSettings.iTestMode = 1;
    EXPECT_FALSE(ExportComtrade(empty, dir.file("none")).ok);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.cfg")));
}

}  // namespace
