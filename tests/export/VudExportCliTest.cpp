// `vud export` and `vud analyse --summary` run as a script would, against the recorded
// sample files and the single-file analysis.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "CaptureFixture.h"
#include "ComtradeExport.h"
#include "CsvExport.h"
#include "TestDir.h"
#include "UDataCenter.h"

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the process did not end through a normal exit.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command line in the test's folder, so relative paths land there.
CliRun run(const TestDir& dir, const std::string& commandLine)
{
    // stderr goes to a file in the test folder and is read after pclose; stdout comes through the
    // pipe.
    const std::string errPath = dir.file("stderr.txt");
    // The folder becomes both the working directory and VUD_HOME. Paths are single-quoted, so they
    // must not contain a single quote.
    const std::string command = "cd '" + dir.file("") + "' && VUD_HOME='" + dir.file("") + "' " + commandLine + " 2>'" +
                                errPath + "'";
    FILE* p = popen(command.c_str(), "r");
    CliRun r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    const int status = pclose(p);
    // A run killed by a signal, for instance by timeout, is reported as -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = TestDir::read(errPath);
    return r;
}

CliRun vud(const TestDir& dir, const std::string& args) { return run(dir, std::string(VUD_BINARY) + " " + args); }

// Wraps a path in single quotes for the shell command line.
std::string q(const std::string& s) { return "'" + s + "'"; }

// Writes a 12-channel close test file into the folder and returns its path. It fails the calling
// test, not the helper, if writing fails.
std::string writeTest(const TestDir& dir, const std::string& name)
{
    Capture c(3, 0, 0, 1);
    c.ramp(800, 2000, 6000, 1);
    for (std::size_t i = 0; i < c.current.size(); ++i) c.current[i] = static_cast<std::uint16_t>((i * 13) % 1700);
    for (int k = 1; k <= 12; ++k) c.closed(k, 4000 + static_cast<std::size_t>(k), 10000);
    TDataTableType set;
    set.iTestResLength = 1000;
    MeasurementModel m = makeModel(c, set);
    m.TestTitle.strSetXHGG.assign("LW36-126");
    const std::string path = dir.file(name);
    EXPECT_TRUE(WriteTestFile(m, path));
    return path;
}

TEST(VudExport, WritesComtradeAndCsvInOneRun)
{
    TestDir dir;
    const std::string file = writeTest(dir, "t.vud");
    const CliRun r = vud(dir, "export " + q(file) + " --comtrade " + q(dir.file("rec")) + " --csv " + q(dir.file("t.csv")) +
                                  " --lang en");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    MeasurementModel m;
    ASSERT_EQ(ReadTestFile(m, file), ReadResult::Ok);
    // TailMargin is set on the re-read model before ComtradeConfig is expected to match the CLI's
    // .cfg byte for byte.
    m.TailMargin = TailMargin(m.TestSettings.iM3TestTime);
    EXPECT_EQ(TestDir::read(dir.file("rec.cfg")), ComtradeConfig(m));
    // 10000 records of 14 bytes each: 8 for sample number and stamp, 4 for two analogue channels,
    // 2 for one word holding the 12 digital states.
    EXPECT_EQ(TestDir::read(dir.file("rec.dat")).size(), 10000u * (8 + 4 + 2));
    ASSERT_TRUE(ExportCsv(m, dir.file("lib.csv"), false).ok);
    // The CLI's CSV must equal the library's ExportCsv output for the same model.
    EXPECT_EQ(TestDir::read(dir.file("t.csv")), TestDir::read(dir.file("lib.csv")));
}

TEST(VudExport, BadInputFailsWithTheReadersMessageAndWritesNothing)
{
    TestDir dir;
    const std::string good = writeTest(dir, "good.vud");
    // The first 9000 bytes of a valid file serve as a truncated input.
    TestDir::write(dir.file("short.vud"), TestDir::read(good).substr(0, 9000));
    struct Case {
        const char* args;
        int exitCode;
        const char* message;
    };
    // Exit code 1 means the input could not be read or the output not written, 2 means a usage
    // error. Each message is matched as a substring of stderr.
    const Case cases[] = {
        {"export short.vud --csv out.csv", 1, "cannot read test file 'short.vud': missing, truncated or not a test file"},
        {"export absent.vud --comtrade out", 1, "cannot read test file 'absent.vud'"},
        {"export good.vud", 2, "usage: vud export"},
        {"export good.vud --csv", 2, "usage: vud export"},
        {"export good.vud --pdf out.pdf", 2, "usage: vud export"},
        {"export good.vud --csv no/such/dir/out.csv", 1, "CSV export failed: cannot write 'no/such/dir/out.csv'"},
    };
    for (const Case& c : cases) {
        const CliRun r = vud(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    // None of the failed runs may leave an output file behind.
    for (const char* name : {"out.csv", "out.cfg", "out.dat"}) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
}

// --- the summary -------------------------------------------------------------------------

std::vector<std::string> splitCsv(const std::string& line)
{
    // Splits one CSV line, honouring quotes and doubled quotes inside them. The last field is
    // always pushed, so "a," gives two fields and an empty line gives one empty field.
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(field);
    return out;
}

std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
    std::string body = text;
    if (body.rfind(std::string(kUtf8Bom), 0) == 0) body.erase(0, kUtf8Bom.size());
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find("\r\n", pos);
        // When no CR LF remains, end is npos and substr takes the rest as the final row.
        rows.push_back(splitCsv(body.substr(pos, end - pos)));
        pos = end == std::string::npos ? body.size() : end + 2;
    }
    return rows;
}

// The JSON strings of `vud analyse --format json`, in order, from `from` on.
std::vector<std::string> jsonStrings(const std::string& json, std::size_t from, std::size_t to)
{
    std::vector<std::string> out;
    for (std::size_t i = from; i < to; ++i) {
        if (json[i] != '"') continue;
        std::string s;
        for (++i; json[i] != '"'; ++i) {
            if (json[i] == '\\') {
                ++i;
                s += json[i] == 'n' ? '\n' : json[i] == 'r' ? '\r' : json[i] == 't' ? '\t' : json[i];
            } else {
                s += json[i];
            }
        }
        out.push_back(s);
    }
    return out;
}

struct JsonTable {
    bool threePhase = false;
    std::vector<std::vector<std::string>> cells;
    std::map<std::string, std::string> title;
};

JsonTable parseAnalyse(const std::string& json)
{
    JsonTable t;
    // The three-phase layout is recognised by its table name.
    t.threePhase = json.find("\"table\": \"sgData1\"") != std::string::npos;
    const std::size_t cells = json.find("\"cells\": [");
    const std::size_t title = json.find("\"title\": {");
    const std::size_t results = json.find("\"results\":");
    // The offset 10 is the length of "\"cells\": [", so the search finds the first row's own
    // bracket.
    std::size_t row = json.find('[', cells + 10);
    // Rows are taken until the next '[' lies beyond the title object. Each row ends at the first
    // ']', so a ']' inside a cell would cut the row short.
    while (row < title) {
        const std::size_t end = json.find("]", row);
        t.cells.push_back(jsonStrings(json, row, end));
        row = json.find('[', end);
    }
    const std::vector<std::string> kv = jsonStrings(json, json.find('{', title), results);
    // Title strings alternate key and value; an unpaired last string is ignored.
    for (std::size_t i = 0; i + 1 < kv.size(); i += 2) t.title[kv[i]] = kv[i + 1];
    return t;
}

// Where the table's cell goes in the summary: found by the table's own labels.
std::string headerFor(const JsonTable& t, std::size_t row, std::size_t col)
{
    // Derives the unit suffix from the label: none for the bounce count, mm for travel-like
    // labels, m/s for speed, ms otherwise.
    const auto unit = [](const std::string& label) -> std::string {
        if (label == "弹跳次数") return "";
        if (label.find("行程") != std::string::npos || label == "开距" || label == "超程" || label == "过冲" ||
            label == "反弹")
            return " (mm)";
        if (label.find("速度") != std::string::npos) return " (m/s)";
        return " (ms)";
    };
    if (!t.threePhase) {
        // In a six-column single-phase table, column 4 holds the label for the value in column 5
        // of the same row. Any other cell becomes "heading row-label" plus the heading's unit.
        if (col == 5) return t.cells[row][4] + unit(t.cells[row][4]);
        return t.cells[0][col] + " " + t.cells[row][0] + unit(t.cells[0][col]);
    }
    // Values the three-phase table repeats in every column are single summary values.
    static const std::map<std::string, std::string> shared = {
        {"总行程", "总行程 (mm)"}, {"过冲", "过冲行程 (mm)"}, {"反弹", "反弹行程 (mm)"},
        {"辅开切时", "辅开切时 (ms)"}, {"不同期", "三相同期 (ms)"}};
    const std::string& label = t.cells[row][0];
    if (shared.count(label)) return shared.at(label);
    // Columns 1 to 3 are phases A, B and C.
    return label + " " + std::string(1, "ABC"[col - 1]) + unit(label);
}

void copySamples(const std::string& to)
{
    // Builds a tree with a nested folder, an upper-case .VUD extension, a truncated test file and
    // a text file. The summaries below expect six test files from it, so notes.txt is not counted.
    fs::create_directories(to + "/b/nested");
    fs::copy_file(SAMPLES_DIR "/close-12ch.vud", to + "/close-12ch.vud");
    fs::copy_file(SAMPLES_DIR "/open-12ch.vud", to + "/b/open-12ch.vud");
    fs::copy_file(SAMPLES_DIR "/three-phase.vud", to + "/b/nested/three-phase.vud");
    fs::copy_file(SAMPLES_DIR "/close-open.vud", to + "/close-open.VUD");
    fs::copy_file(SAMPLES_DIR "/time-10k-usb.vud", to + "/b/time-10k-usb.vud");
    TestDir::write(to + "/b/broken.vud", TestDir::read(SAMPLES_DIR "/close-12ch.vud").substr(0, 7000));
    TestDir::write(to + "/notes.txt", "not a test");
}

// A pipe named like a test file would block a reader that opens it: it gets an error row.
TEST(VudSummary, APipeNamedLikeATestFileDoesNotStopTheBatch)
{
    TestDir dir;
    const std::string tests = dir.file("tests");
    fs::create_directories(tests);
    fs::copy_file(SAMPLES_DIR "/time-10k-usb.vud", tests + "/a.vud");
    // The FIFO blocks any reader that opens it until a writer appears; timeout 60 bounds the run
    // if that happens.
    ASSERT_EQ(::mkfifo((tests + "/b.vud").c_str(), 0600), 0);
    const CliRun r = run(dir, "timeout 60 " VUD_BINARY " analyse --summary " + q(tests) + " --lang en");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto rows = csvRows(r.out);
    // Header, the readable file's row, and the pipe's error row.
    ASSERT_EQ(rows.size(), 3u);
    // Column 1 is the error message, empty for a file that was analysed.
    EXPECT_EQ(rows[1][1], "");
    EXPECT_EQ(rows[2][0], tests + "/b.vud");
    EXPECT_EQ(rows[2][1], "Failed to open test file!");
    // Exporting the pipe on its own must fail with exit code 1 too.
    const CliRun single = run(dir, "timeout 60 " VUD_BINARY " export tests/b.vud --csv out.csv");
    EXPECT_EQ(single.exitCode, 1);
}

TEST(VudSummary, RowsEqualTheSingleFileAnalysisAndABrokenFileGetsItsRow)
{
    TestDir dir;
    const std::string tests = dir.file("tests");
    copySamples(tests);
    const CliRun r = vud(dir, "analyse --summary " + q(tests) + " --jobs 2");
    ASSERT_EQ(r.exitCode, 1) << r.err;  // one file failed
    // stderr reports how many files failed out of how many.
    EXPECT_NE(r.err.find("1 of 6"), std::string::npos) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 7u);
    const std::vector<std::string>& header = rows[0];
    // Rows are sorted by path; "/b/…" comes before "/close…" because 'b' sorts before 'c'.
    const std::vector<std::string> order = {"/b/broken.vud", "/b/nested/three-phase.vud", "/b/open-12ch.vud",
                                            "/b/time-10k-usb.vud", "/close-12ch.vud", "/close-open.VUD"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(rows[i + 1].size(), header.size()) << i;
        EXPECT_EQ(rows[i + 1][0], tests + order[i]);
    }
    EXPECT_EQ(rows[1][1], "打开数据文件失败！");
    // The broken file's row has only its path and message.
    for (std::size_t c = 2; c < header.size(); ++c) EXPECT_EQ(rows[1][c], "") << header[c];

    std::map<std::string, std::size_t> column;
    // Maps each header name to its column index.
    for (std::size_t c = 0; c < header.size(); ++c) column[header[c]] = c;
    // Table values start right after the sample-rate column.
    const std::size_t firstValue = column.at("采样率(Hz)") + 1;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];
        // Each readable file is analysed alone as JSON; its title fields and table cells must
        // reappear in its summary row.
        const CliRun single = vud(dir, "analyse " + q(row[0]) + " --format json");
        ASSERT_EQ(single.exitCode, 0);
        const JsonTable t = parseAnalyse(single.out);
        EXPECT_EQ(row[1], "");
        EXPECT_EQ(row[column.at("型号规格")], t.title.at("EdtDuanluType"));
        EXPECT_EQ(row[column.at("出厂编号")], t.title.at("EdtDuanluCoop"));
        EXPECT_EQ(row[column.at("试验日期")], t.title.at("EdtTestDate"));
        EXPECT_EQ(row[column.at("实验人员")], t.title.at("EdtUserCoop"));
        // The three-phase table has no operation heading: the summary names it all the same.
        EXPECT_EQ(row[column.at("操作")], t.threePhase ? "合闸" : t.cells[0][0]);
        std::size_t filled = 0;
        for (std::size_t r2 = 1; r2 < t.cells.size(); ++r2) {
            for (std::size_t c = 1; c < t.cells[r2].size(); ++c) {
                // Skips the label column of a six-column single-phase table, whose text headerFor
                // uses for column 5.
                if (!t.threePhase && c == 4 && t.cells[0].size() == 6) continue;  // label column
                const std::string h = headerFor(t, r2, c);
                ASSERT_TRUE(column.count(h)) << row[0] << ": no column " << h;
                EXPECT_EQ(row[column.at(h)], t.cells[r2][c]) << row[0] << " " << h;
            }
        }
        // Blank where the table has none: the values present are exactly the table's.
        std::size_t tableValues = 0;
        // Counts the non-empty table cells, with the same label-column skip.
        for (std::size_t r2 = 1; r2 < t.cells.size(); ++r2)
            for (std::size_t c = 1; c < t.cells[r2].size(); ++c)
                if (!(!t.threePhase && c == 4 && t.cells[0].size() == 6) && !t.cells[r2][c].empty()) ++tableValues;
        // The three-phase table repeats its shared values in three columns.
        for (std::size_t c = firstValue; c < row.size(); ++c) filled += !row[c].empty();
        // The single-phase count must match exactly. The three-phase table repeats shared values
        // that the summary holds once, so only some filled value is required.
        if (!t.threePhase) EXPECT_EQ(filled, tableValues) << row[0];
        else EXPECT_GT(filled, 0u);
    }
    // By the sorted order, rows 4 and 5 are time-10k-usb.vud and close-12ch.vud.
    EXPECT_EQ(rows[4][column.at("采样率(Hz)")], "10000");
    EXPECT_EQ(rows[5][column.at("采样率(Hz)")], "100000");
}

TEST(VudSummary, OneJobAndManyGiveTheSameOutput)
{
    TestDir dir;
    const std::string tests = dir.file("tests");
    copySamples(tests);
    const std::string ini = dir.file("my.ini");
    // An INI file with CR LF lines that sets iAllDistanceDisplay to 0.
    TestDir::write(ini, "[Common]\r\niAllDistanceDisplay=0\r\n");
    const CliRun one = vud(dir, "analyse --summary " + q(tests) + " --jobs 1 --lang en --settings " + q(ini));
    const CliRun many = vud(dir, "analyse --summary " + q(tests) + " --jobs 5 --lang en --settings " + q(ini));
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(many.exitCode, 1);
    // One job and five jobs must give byte-identical stdout, so row order does not depend on
    // scheduling.
    EXPECT_EQ(one.out, many.out);
    const auto rows = csvRows(one.out);
    EXPECT_EQ(rows[0][0], "File");
    EXPECT_EQ(rows[0][2], "Breaker type");
    EXPECT_EQ(rows[1][1], "Failed to open test file!");
    // The settings file hides the stroke cell.
    const auto& header = rows[0];
    // If the column is absent, find returns end and the index equals header.size(), which fails
    // the next assertion.
    const std::size_t stroke = static_cast<std::size_t>(std::find(header.begin(), header.end(), "Stroke (mm)") - header.begin());
    ASSERT_LT(stroke, header.size());
    // Row 5 is close-12ch.vud, whose stroke cell the settings leave blank.
    EXPECT_EQ(rows[5][0], tests + "/close-12ch.vud");
    EXPECT_EQ(rows[5][stroke], "");

    // A folder that does not exist exits 1, while --jobs 0 is a usage error with exit code 2.
    const CliRun empty = vud(dir, "analyse --summary " + q(dir.file("nothing")));
    EXPECT_EQ(empty.exitCode, 1);
    const CliRun usage = vud(dir, "analyse --summary " + q(tests) + " --jobs 0");
    EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
