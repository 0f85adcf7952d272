// `vud analyse --limits` and `--summary --limits` over the recorded samples, run as a
// script would: the sample limit set fails exactly the values it names.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <set>
#include <sstream>

#include "LimitSet.h"
#include "TestDir.h"

namespace {

// The exit code stays -1 when the process did not exit normally.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the binary through the shell inside the test folder, which is also VUD_HOME. Standard
// output is read from the pipe, while standard error is redirected to a file read afterwards, so
// the two stay apart.
CliRun vud(const TestDir& dir, const std::string& args)
{
    const std::string errPath = dir.file("stderr.txt");
    const std::string command = "cd '" + dir.file("") + "' && VUD_HOME='" + dir.file("") + "' " VUD_BINARY " " + args +
                                " 2>'" + errPath + "'";
    FILE* p = popen(command.c_str(), "r");
    CliRun r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    const int status = pclose(p);
    // WEXITSTATUS is meaningful only after a normal exit, so a run ended by a signal yields -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = TestDir::read(errPath);
    return r;
}

// The quotes keep a sample path with spaces as one shell word.
std::string sample(const std::string& name) { return std::string("'") + SAMPLES_DIR + "/" + name + "'"; }

// Every separator starts a new field and none are merged, so "a\t\tb" gives three fields and an
// empty line gives one empty field.
std::vector<std::string> fields(const std::string& line, char sep)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// "Key Where" of every value the TSV verdict list marks with `verdict`, and the last line's verdict.
std::set<std::string> judged(const std::string& tsv, const std::string& verdict, std::string& overall)
{
    std::set<std::string> out;
    std::istringstream in(tsv);
    std::string line;
    bool inList = false;
    // Only rows after the "Value" header are listed. Column 5 holds the verdict, and the key is
    // column 1 plus column 2's channel when that is not empty.
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line, '\t');
        if (f.size() >= 2 && f[0] == "Verdict") overall = f[1];
        if (f.size() >= 1 && f[0] == "Value") inList = true;
        else if (inList && f.size() >= 5 && f[4] == verdict) out.insert(f[0] + (f[1].empty() ? "" : " " + f[1]));
    }
    return out;
}

struct SampleCase {
    const char* file;
    std::set<std::string> failing;
    int passing;  // how many values pass
};

class SampleLimits : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleLimits, FailExactlyTheNamedValues)
{
    const SampleCase& k = GetParam();
    TestDir dir;
    // With --lang en, keys and verdict words are the English ones compared below.
    const CliRun r = vud(dir, "analyse " + sample(k.file) + " --lang en --limits '" SAMPLE_LIMITS "'");
    std::string overall;
    EXPECT_EQ(judged(r.out, "fail", overall), k.failing) << r.out;
    EXPECT_EQ(overall, k.failing.empty() ? "pass" : "fail");
    // Exit code 3 signals a failed limit and 0 a pass.
    EXPECT_EQ(r.exitCode, k.failing.empty() ? 0 : 3) << r.err;
    std::string ignored;
    EXPECT_EQ(static_cast<int>(judged(r.out, "pass", ignored).size()), k.passing) << r.out;
    // No value may be missing, so each limited value in the samples has a number.
    EXPECT_TRUE(judged(r.out, "missing", ignored).empty()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleLimits,
    ::testing::Values(
        // 12 close times (A4 fails), 12 bounce times (C1 fails), 12 counts, sync, stroke, gap, velocity.
        SampleCase{"close-12ch.vud", {"CloseTime A4", "BounceTime C1", "Velocity"}, 12 + 12 + 12 + 4 - 3},
        SampleCase{"open-12ch.vud", {"Overshoot"}, 12 + 1},
        SampleCase{"close-open.vud", {"CloseOpenTime B1"}, 12 + 11},
        // Per phase: close time (B fails), bounce time and count, stroke, gap, velocity, sync.
        SampleCase{"three-phase.vud", {"CloseTime B"}, 3 * 7 - 1},
        // Only the three wired channels have times; the others are not judged.
        SampleCase{"time-10k-usb.vud", {}, 3 + 2}));

TEST(VudLimits, JsonCarriesEveryVerdictWithItsBounds)
{
    TestDir dir;
    const CliRun r = vud(dir, "analyse " + sample("close-12ch.vud") + " --format json --limits '" SAMPLE_LIMITS "'");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.out.find("\"limits\": {\n    \"set\": \"Sample breaker\",\n    \"verdict\": \"fail\""), std::string::npos)
        << r.out;
    // 37 passed plus 3 failed are the 40 judged values of close-12ch.
    EXPECT_NE(r.out.find("\"passed\": 37, \"failed\": 3, \"missing\": 0"), std::string::npos) << r.out;
    // Each entry carries its cell, the text shown, the limit as written, the parsed bounds (null
    // for an open side), the reference, the verdict and the excess.
    EXPECT_NE(r.out.find("{\"row\": 4, \"col\": 1, \"value\": \"CloseTime\", \"where\": \"A4\", \"shown\": \"57.86\", "
                         "\"limit\": \".. 57.85\", \"low\": null, \"high\": 57.85, \"reference\": null, "
                         "\"verdict\": \"fail\", \"by\": 0.01}"),
              std::string::npos)
        << r.out;
    // Without --limits nothing changes.
    const CliRun plain = vud(dir, "analyse " + sample("close-12ch.vud") + " --format json");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find("\"limits\""), std::string::npos);
}

TEST(VudLimits, SummaryAddsAVerdictColumnAndFailsWhenATestFails)
{
    TestDir dir;
    // Even with --jobs 2, the rows must come out in the order checked below.
    const CliRun r = vud(dir, "analyse --summary '" SAMPLES_DIR "' --lang en --jobs 2 --limits '" SAMPLE_LIMITS "'");
    // Four of the five samples fail.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("4 of 5 tests fail the limits"), std::string::npos) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return makes CRLF output split into the same fields.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(fields(line, ','));
    }
    // One header row plus one row for each of the five samples.
    ASSERT_EQ(rows.size(), 6u);
    const std::size_t columns = rows[0].size();
    EXPECT_EQ(rows[0][columns - 2], "Verdict");
    EXPECT_EQ(rows[0][columns - 1], "Failed values");
    std::vector<std::string> verdicts;
    // A short row yields "?" instead of indexing past its end, so it fails the comparison without
    // crashing.
    for (std::size_t i = 1; i < rows.size(); ++i) verdicts.push_back(rows[i].size() >= columns ? rows[i][columns - 2] : "?");
    // Path order: close-12ch, close-open, open-12ch, three-phase, time-10k-usb.
    EXPECT_EQ(verdicts, (std::vector<std::string>{"fail", "fail", "fail", "fail", "pass"}));
    // The last column lists failed values in the form DescribeJudgement produces.
    EXPECT_NE(r.out.find("Overshoot 2.51: above 2.5 by 0.01 [.. 2.5]"), std::string::npos);

    const CliRun plain = vud(dir, "analyse --summary '" SAMPLES_DIR "' --lang en --jobs 2");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find("Verdict"), std::string::npos);
}

TEST(VudLimits, RelativeLimitsNeedAFittingReference)
{
    TestDir dir;
    // Stroke with zero deviation plus 12 close times within 0.5% of the reference make 13 relative
    // limits.
    TestDir::write(dir.file("rel.ini"), "[Close]\nStroke = ref +- 0\nCloseTime = ref +- 0.5%\n");
    const std::string base = "analyse " + sample("close-12ch.vud") + " --limits rel.ini";
    std::string overall;

    // Judged against itself, every value equals its reference, so all 13 pass.
    const CliRun self = vud(dir, base + " --reference " + sample("close-12ch.vud"));
    EXPECT_EQ(self.exitCode, 0) << self.err;
    EXPECT_EQ(judged(self.out, "pass", overall).size(), 13u);
    EXPECT_EQ(overall, "pass");

    // An open test as the reference of a close test gives no reference values.
    const CliRun other = vud(dir, base + " --reference " + sample("open-12ch.vud"));
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(judged(other.out, "missing", overall).size(), 13u);
    // With all 13 values missing, the overall verdict is none and the exit code stays 0.
    EXPECT_EQ(overall, "none");

    const CliRun none = vud(dir, base);
    // Without --reference the relative limits cannot be judged, and a note goes to standard error.
    EXPECT_NE(none.err.find("no --reference"), std::string::npos);

    const CliRun gone = vud(dir, base + " --reference nothing.vud");
    // An unreadable reference is an error with exit code 1.
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.err.find("cannot read reference test 'nothing.vud'"), std::string::npos);
}

TEST(VudLimits, BadLimitFilesAreRefusedNamingTheLine)
{
    TestDir dir;
    TestDir::write(dir.file("bad.ini"), "[Close]\nCloseTime = 30 .. 40\nBounceTime = 2 .. 1\n");
    const CliRun r = vud(dir, "analyse " + sample("close-12ch.vud") + " --limits bad.ini");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.ini: line 3: BounceTime: the minimum is above the maximum"), std::string::npos) << r.err;
    // A refused limit file writes nothing to standard output.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(vud(dir, "analyse " + sample("close-12ch.vud") + " --reference x.vud").exitCode, 2);  // needs --limits
}

TEST(VudLimits, BareNamesAreFoundInTheLimitsFolderAndTheExampleReads)
{
    TestDir dir;
    std::filesystem::create_directories(dir.file("Limits"));
    // The copy lands in the Limits folder of VUD_HOME, where the bare name Example.ini is looked
    // up.
    std::filesystem::copy_file(EXAMPLE_LIMITS, dir.file("Limits/Example.ini"));
    EXPECT_TRUE(ReadLimitSet(EXAMPLE_LIMITS).ok());
    const CliRun r = vud(dir, "analyse " + sample("close-12ch.vud") + " --limits Example.ini");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The TSV output names the set on its Limits row.
    EXPECT_NE(r.out.find("Limits\tExample 126 kV breaker"), std::string::npos);
}

}  // namespace
