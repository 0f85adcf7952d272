// `vud analyse` run as a script would: a test file written through the core, the tables and
// values printed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CaptureFixture.h"
#include "TestDir.h"
#include "UDataCenter.h"

namespace {

// Outcome of one CLI run. exitCode stays -1 when the child did not exit normally, for example when
// a signal ended it. out holds stdout and err holds stderr.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the binary through the shell, with VUD_HOME pointing into the test directory. popen only
// captures stdout, so stderr goes to a file in that directory and is read back after pclose has
// waited for the child. args are appended as given, so callers must single-quote paths themselves.
CliRun analyse(const TestDir& dir, const std::string& args)
{
    const std::string errPath = dir.file("stderr.txt");
    const std::string command = "VUD_HOME='" + dir.file("") + "' " + VUD_BINARY + " analyse " + args + " 2>'" + errPath + "'";
    FILE* p = popen(command.c_str(), "r");
    CliRun r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    const int status = pclose(p);
    // WEXITSTATUS is only meaningful after a normal exit; a child ended by a signal keeps -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = TestDir::read(errPath);
    return r;
}

// Splits on '\n'. A final newline adds no empty element, and any '\r' stays in the line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A close at 10 ksps over 0.2 s: A contacts close at 1000, B at 1010, C at 1030; travel
// 1000 -> 3000 counts from sample 500 to 1500.
std::string writeCloseTest(const TestDir& dir, int testMode = 3, int op = 0)
{
    Capture c(testMode, op, 1, 2);
    c.ramp(1000, 500, 1500, 2);
    // Channels 1..4 close at sample 1000, 5..8 at 1010 and 9..12 at 1030. At 0.1 ms per sample
    // these become 100.0, 101.0 and 103.0 in the tables, and the 30-sample spread between phases
    // becomes 3.0.
    for (int k = 1; k <= 12; ++k) c.closed(k, k <= 4 ? 1000 : k <= 8 ? 1010 : 1030, 2000);
    TDataTableType set;
    set.iTestResLength = 2047;
    set.iOutSddyS = 16;
    MeasurementModel m = makeModel(c, set);
    // The title holds embedded double quotes so the JSON test can check that they are escaped.
    m.TestTitle.strSetXHGG.assign("LW-126 \"A\"");
    m.TestTitle.iSetY = 2011;
    m.TestTitle.iSetM = 3;
    m.TestTitle.iSetD = 4;
    const std::string path = dir.file("close.vud");
    // EXPECT rather than ASSERT because the helper returns a value. If the write fails, the path
    // is still returned and the later analyse call reports it.
    EXPECT_TRUE(WriteTestFile(m, path));
    return path;
}

// With no --lang or --format the output is Chinese TSV. It has one header row plus one row per
// channel, 13 in all, and two extra columns carry a label and its value.
TEST(VudAnalyse, TsvPrintsTheVisibleTableInEitherLanguage)
{
    TestDir dir;
    const std::string file = writeCloseTest(dir);
    const CliRun zh = analyse(dir, "'" + file + "'");
    ASSERT_EQ(zh.exitCode, 0) << zh.err;
    const std::vector<std::string> rows = lines(zh.out);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "合闸\t合闸时间\t弹跳时间\t弹跳次数\t\t");
    EXPECT_EQ(rows[1], "A1\t100.0\t0.0\t0\tA相同期\t0.0");
    EXPECT_EQ(rows[4], "A4\t100.0\t0.0\t0\t三相同期\t3.0");
    EXPECT_EQ(rows[6], "B2\t101.0\t0.0\t0\t总行程\t200.0");  // default settings show every row

    const CliRun en = analyse(dir, "'" + file + "' --lang en --format tsv");
    ASSERT_EQ(en.exitCode, 0);
    EXPECT_EQ(lines(en.out)[0], "Close\tClose Time\tBounce\tCycle\t\t");
    // Maximum velocity is (3000 - 1000) counts over (1500 - 500) samples, which is 2 counts per
    // sample and matches AverageVelocity [2, 2, 2] in the JSON.
    EXPECT_EQ(lines(en.out)[12], "C4\t103.0\t0.0\t0\tMax velocity\t2.00");
}

TEST(VudAnalyse, SettingsFileDecidesTheShownRows)
{
    TestDir dir;
    const std::string file = writeCloseTest(dir);
    const std::string ini = dir.file("my.ini");
    // INI lines end in CRLF. With both display flags at 0, the rows they control keep their label
    // but print an empty value cell.
    TestDir::write(ini, "[Common]\r\niExcessDistanceDisplay=0\r\niAllDistanceDisplay=0\r\n");
    const CliRun r = analyse(dir, "'" + file + "' --settings '" + ini + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    EXPECT_EQ(rows[6], "B2\t101.0\t0.0\t0\t总行程\t");
    EXPECT_EQ(rows[9], "C1\t103.0\t0.0\t0\t过冲行程\t");
    EXPECT_EQ(rows[10], "C2\t103.0\t0.0\t0\t反弹行程\t0.0");
}

// The JSON is checked by substring, so the exact separators ", " and ": " are part of what is
// tested.
TEST(VudAnalyse, JsonCarriesTableTitleAndRawResults)
{
    TestDir dir;
    const std::string file = writeCloseTest(dir);
    const CliRun r = analyse(dir, "'" + file + "' --format json --lang en");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& j = r.out;
    EXPECT_NE(j.find("\"table\": \"SGData\""), std::string::npos);
    EXPECT_NE(j.find("[\"A1\", \"100.0\", \"0.0\", \"0\", \"delta A\", \"0.0\"]"), std::string::npos);
    EXPECT_NE(j.find("\"EdtDuanluType\": \"LW-126 \\\"A\\\"\""), std::string::npos);
    EXPECT_NE(j.find("\"EdtDuanluNum\": \"2011-03-04\""), std::string::npos);
    EXPECT_NE(j.find("\"MotionSign\": 1"), std::string::npos);
    EXPECT_NE(j.find("\"TravelInverted\": false"), std::string::npos);
    EXPECT_NE(j.find("\"TravelMax\": 3000"), std::string::npos);
    EXPECT_NE(j.find("\"Stroke\": 20000"), std::string::npos);
    EXPECT_NE(j.find("\"MaxExcursion\": 20000"), std::string::npos);
    EXPECT_NE(j.find("\"ContactTime\": [1000, 1000, 1000, 1000, 1010, 1010, 1010, 1010, 1030, 1030, 1030, 1030]"),
              std::string::npos);
    EXPECT_NE(j.find("\"ReopenTime\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"), std::string::npos);
    EXPECT_NE(j.find("\"AverageVelocity\": [2, 2, 2]"), std::string::npos);
    // Three within-phase spreads of 0, then 30 samples between the earliest (1000) and latest
    // (1030) phase.
    EXPECT_NE(j.find("\"SyncSpread\": [0, 0, 0, 30]"), std::string::npos);
}

TEST(VudAnalyse, ThreePhaseTestAndVelocityView)
{
    TestDir dir;
    // Test mode 4 gives the per-phase table sgData1 in place of SGData, with one column per phase.
    const std::string file = writeCloseTest(dir, 4);
    const CliRun r = analyse(dir, "'" + file + "' --view velocity --format json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"table\": \"sgData1\""), std::string::npos);
    EXPECT_NE(r.out.find("[\"过冲\", \"\", \"\", \"\"]"), std::string::npos);
    EXPECT_NE(r.out.find("\"Overshoot\": 0"), std::string::npos);
    EXPECT_NE(r.out.find("\"MaxExcursion\": 0"), std::string::npos);
    const CliRun tsv = analyse(dir, "'" + file + "'");
    EXPECT_EQ(lines(tsv.out)[0], "\tA 相\tB 相\tC 相");
    EXPECT_EQ(lines(tsv.out)[1], "合/分时间\t100.0\t101.0\t103.0");
}

// Exit code 1 means the file could not be read, with nothing on stdout; 2 means the arguments were
// bad.
TEST(VudAnalyse, UnreadableFileAndBadArguments)
{
    TestDir dir;
    const CliRun missing = analyse(dir, "'" + dir.file("none.vud") + "'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("cannot read test file"), std::string::npos);

    const std::string shortFile = dir.file("short.vud");
    // A file of 100 zero bytes is too short to load, so it exits with 1 like a missing file.
    TestDir::write(shortFile, std::string(100, '\0'));
    EXPECT_EQ(analyse(dir, "'" + shortFile + "'").exitCode, 1);

    EXPECT_EQ(analyse(dir, "").exitCode, 2);
    // x.vud does not exist, yet the exit code is 2, so argument checking happens before the file
    // is read.
    EXPECT_EQ(analyse(dir, "x.vud --lang fr").exitCode, 2);
    EXPECT_EQ(analyse(dir, "x.vud --format xml").exitCode, 2);
}

}  // namespace
