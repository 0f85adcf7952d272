// The waveform CSV: header, row count, first and last rows, contact columns against the
// analysis' instants, and the safe write.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "AnalysisPipeline.h"
#include "CaptureFixture.h"
#include "CsvExport.h"
#include "TestDir.h"

namespace {

// Splits on CR LF. A tail without CR LF is kept behind a marker, so a row comparison fails visibly
// instead of dropping it.
std::vector<std::string> rowsOf(const std::string& text)
{
    std::vector<std::string> rows;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            rows.push_back("<no CR LF>" + text.substr(pos));
            break;
        }
        rows.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return rows;
}

// Plain comma split with no quote handling. A trailing empty field is not kept, which is enough
// for the numeric rows compared here.
std::vector<std::string> fields(const std::string& row)
{
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

// A close at 100 ksps over 0.1 s, twelve channels closing at staggered instants with one
// bounce each; travel rising from 1000 to 3000 counts.
MeasurementModel closeTest(int captureRate = 0, int testMode = 3, int channelsCode = 3)
{
    Capture c(testMode, 0, captureRate, 1);
    c.iDuanKouShu = channelsCode;
    const std::size_t n = c.sampleCount();
    if (!c.travel.empty()) c.ramp(1000, n / 5, n / 2, static_cast<int>(2000 / (n / 2 - n / 5)));
    // Current is zero for the first tenth of the samples, then a repeating sawtooth (i * 37) %
    // 1500.
    for (std::size_t i = 0; i < n; ++i) c.current[i] = static_cast<std::uint16_t>(i < n / 10 ? 0 : (i * 37) % 1500);
    for (int k = 1; k <= 12; ++k) {
        // Channel k closes at n / 3 + 11k, for n = 10000 that is sample 3344 for k = 1. The opened
        // call spans at + 4 to at + 6 and gives the bounce.
        const std::size_t at = n / 3 + static_cast<std::size_t>(k) * 11;
        c.closed(k, at, n).opened(k, at + 4, at + 6);
    }
    TDataTableType set;
    set.iTestResLength = 2047;
    set.iOutSddyS = 16;
    return makeModel(c, set);
}

TEST(CsvExport, HeaderRowsAndUnitsInEitherLanguage)
{
    MeasurementModel m = closeTest();
    TestDir dir;
    // Same model exported in both languages; only the header row may differ.
    ASSERT_TRUE(ExportCsv(m, dir.file("en.csv"), false).ok);
    ASSERT_TRUE(ExportCsv(m, dir.file("zh.csv"), true).ok);
    const std::string en = TestDir::read(dir.file("en.csv"));
    // rfind at position 0 tests for the UTF-8 BOM prefix.
    ASSERT_EQ(en.rfind(std::string(kUtf8Bom), 0), 0u);
    const std::vector<std::string> rows = rowsOf(en.substr(kUtf8Bom.size()));
    EXPECT_EQ(rows[0], "Time (ms),Current (A),Travel (mm),Filtered current (A),A1,A2,A3,A4,B1,B2,B3,B4,C1,C2,C3,C4");
    EXPECT_EQ(rowsOf(TestDir::read(dir.file("zh.csv")).substr(kUtf8Bom.size()))[0],
              "时间(ms),电流(A),行程(mm),滤波电流(A),A1,A2,A3,A4,B1,B2,B3,B4,C1,C2,C3,C4");
    // Header plus one row per sample.
    ASSERT_EQ(rows.size(), 1u + 10000);
    EXPECT_EQ(rows[1], "0.00,0.000,100.00,0.000,0,0,0,0,0,0,0,0,0,0,0,0");
    const SampleSet s(m);
    // The last row: 99.99 ms, its own current and travel, the unfiltered tail, all closed.
    const int last = 9999;
    // Expected last row is built with the same SampleSet conversions the export uses, so the test
    // does not hard-code scaled values.
    char expected[160];
    std::snprintf(expected, sizeof expected, "99.99,%.3f,%.2f,%.3f,1,1,1,1,1,1,1,1,1,1,1,1",
                  CurrentMilliamps(s.currentSample(last)) / 1000.0, s.travelDistance(s.travelSample(last)) / 100.0,
                  CurrentMilliamps(s.currentSample(last)) / 1000.0);
    EXPECT_EQ(rows[10000], expected);
}

// At each channel's close instant the column turns to 1; the sample before reads 0. The
// filtered column is the analysis' own FilteredCurrent.
TEST(CsvExport, ContactColumnsMatchTheAnalysedInstants)
{
    // The check is repeated for both capture rates, whose sample counts differ.
    for (int rate : {0, 1}) {
        MeasurementModel m = closeTest(rate);
        AnalysisState st;
        ASSERT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
        TestDir dir;
        ASSERT_TRUE(ExportCsv(m, dir.file("t.csv"), false).ok);
        const std::vector<std::string> rows = rowsOf(TestDir::read(dir.file("t.csv")).substr(kUtf8Bom.size()));
        const SampleSet s(m);
        ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(s.sampleCount()));
        for (int k = 1; k <= 12; ++k) {
            // ContactTime is a sample index and row 0 is the header. So row t holds sample t - 1,
            // which must read 0, and row t + 1 holds sample t, which must read 1.
            const int t = st.results.ContactTime[static_cast<std::size_t>(k - 1)];
            ASSERT_GT(t, 0);
            // Columns 0 to 3 are time, current, travel and filtered current, so channel k is
            // column 3 + k.
            const std::size_t col = 4 + static_cast<std::size_t>(k - 1);
            EXPECT_EQ(fields(rows[static_cast<std::size_t>(t)])[col], "0") << "rate " << rate << " channel " << k;
            EXPECT_EQ(fields(rows[static_cast<std::size_t>(t) + 1])[col], "1") << "rate " << rate << " channel " << k;
        }
        // Every 97th sample's filtered column is compared with FilteredSample on the same model.
        for (int i = 0; i < s.sampleCount(); i += 97) {
            const double amps = CurrentMilliamps(FilteredSample(m, i)) / 1000.0;
            ASSERT_NEAR(std::stod(fields(rows[static_cast<std::size_t>(i) + 1])[3]), amps, 1e-9) << i;
        }
    }
}

// A time test has no travel column; three channels give three contact columns. Without an
// analysis in memory the filter runs in the export and gives the same values.
TEST(CsvExport, TimeTestColumnsAndFilterWithoutAnalysis)
{
    MeasurementModel fresh = closeTest(1, 2, 1);
    // A copy that only the analysis touches. Both exports must then be byte-identical.
    MeasurementModel analysed = fresh;
    AnalysisState st;
    RunFullAnalysis(analysed, st, ChartView::Travel);
    TestDir dir;
    ASSERT_TRUE(ExportCsv(fresh, dir.file("a.csv"), false).ok);
    ASSERT_TRUE(ExportCsv(analysed, dir.file("b.csv"), false).ok);
    const std::string a = TestDir::read(dir.file("a.csv"));
    EXPECT_EQ(a, TestDir::read(dir.file("b.csv")));
    const std::vector<std::string> rows = rowsOf(a.substr(kUtf8Bom.size()));
    EXPECT_EQ(rows[0], "Time (ms),Current (A),Filtered current (A),A1,B1,C1");
    // Header plus 1000 samples. The last sample, 999, sits at 99.9 ms with 0.1 ms spacing.
    EXPECT_EQ(rows.size(), 1001u);
    EXPECT_EQ(rows[1000].substr(0, 5), "99.9,");
    EXPECT_EQ(rows[1000].substr(rows[1000].size() - 6), ",1,1,1");
}

TEST(CsvExport, FailedOrCancelledWriteKeepsTheOldFile)
{
    MeasurementModel m = closeTest(1);
    TestDir dir;
    TestDir::write(dir.file("keep.csv"), "old");
    // The progress callback cancels by returning false, which happens once the reported percent
    // reaches 50.
    const ExportStatus st = ExportCsv(m, dir.file("keep.csv"), false, [](int percent) { return percent < 50; });
    EXPECT_TRUE(st.cancelled);
    EXPECT_EQ(TestDir::read(dir.file("keep.csv")), "old");
    std::size_t files = 0;
    // Only keep.csv may remain in the folder, so no partial or temporary file is left behind.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file(""))) ++files;
    EXPECT_EQ(files, 1u);
    // A target folder that does not exist makes the write fail.
    EXPECT_FALSE(ExportCsv(m, dir.file("missing/x.csv"), false).ok);
}

TEST(CsvExport, FieldsAreQuotedAndFormulasDefused)
{
    // Fields with a comma, quote or line break are quoted, with inner quotes doubled. A leading =,
    // -, + or @ gets an apostrophe unless the field reads as a number; "@x,y" gets both
    // treatments.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"-3+4", "'-3+4"},
        {"-1.25", "-1.25"},
        {"+3", "+3"},
        {"-", "'-"},
        {"@x,y", "\"'@x,y\""},
        {"", ""},
        {"断路器", "断路器"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

}  // namespace
