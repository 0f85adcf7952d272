// `vud export` with LibreOffice for real: the files are Excel 97 / Word 97 compound files,
// their cells and texts read back by conversion match `vud analyse`, merges and drop-down
// lists survive, the picture is embedded, an existing PMS workbook keeps its cover sheet
// and the rows below the last channel, and a missing office suite writes nothing.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Result of one shell command; exitCode is -1 when the shell doesn't exit normally.
struct ShellRun {
    int exitCode;
    std::string out;
};

// Runs the command with standard error folded into the output, reads until end of file, and takes
// the shell's exit status from pclose.
ShellRun shell(const std::string& command)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    ShellRun r{-1, {}};
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
        r.out.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Wraps in single quotes so paths with spaces or Chinese characters reach the command as one word;
// this holds only for strings without a single quote.
std::string q(const std::string& s) { return "'" + s + "'"; }

// Whole file as raw bytes; a file that can't be opened gives an empty string.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares the first eight bytes with the fixed compound-file signature; a shorter or missing file
// compares unequal.
bool compoundFile(const fs::path& p)
{
    const std::string head = slurp(p).substr(0, 8);
    return head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

// Looks anywhere in the bytes for a PNG marker or "BM" followed by a NUL byte, a coarse sign that
// an image is embedded.
bool hasPicture(const fs::path& p)
{
    const std::string bytes = slurp(p);
    return bytes.find("\x89PNG") != std::string::npos || bytes.find(std::string("BM", 2) + '\0') != std::string::npos;
}

const std::string kSamples = VUD_SAMPLES;

// One temp folder per process serves the whole suite: home for VUD_HOME, out for exports, plus a
// conversion folder and a LibreOffice profile.
class OfficeReal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = fs::temp_directory_path() / ("vud-office-real-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "out");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static ShellRun vud(const std::string& args)
    {
        // The offscreen Qt platform lets the export run without a display.
        return shell("VUD_HOME=" + q((dir / "home").string()) + " QT_QPA_PLATFORM=offscreen " + VUD_BINARY + " " + args);
    }
    // Converts files with a LibreOffice of its own; returns the output folder.
    static fs::path convert(const std::string& filter, const std::vector<fs::path>& files)
    {
        const fs::path out = dir / "conv";
        fs::create_directories(out);
        // Its own user profile under dir, and every file in one soffice call. Outputs keep the
        // input's stem in the shared conv folder, and a failed conversion is recorded without
        // stopping the test.
        std::string cmd = "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                          " --headless --convert-to " + q(filter) + " --outdir " + q(out.string());
        for (const auto& f : files)
            cmd += " " + q(f.string());
        const ShellRun r = shell(cmd);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return out;
    }
    // Splits each line on commas outside quotes; a doubled quote inside quotes becomes one quote.
    // `a,"b,""c"""` gives {a, b,"c"}. A quoted cell spanning lines is not rejoined, since lines
    // are split first.
    static std::vector<std::vector<std::string>> csv(const fs::path& p)
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(slurp(p));
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::string cell;
            bool quoted = false;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '"') {
                    if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        quoted = !quoted;
                    }
                } else if (c == ',' && !quoted) {
                    cells.push_back(cell);
                    cell.clear();
                } else {
                    cell += c;
                }
            }
            // The last cell is pushed after the loop, so an empty line gives one empty cell and a
            // trailing comma gives a trailing empty cell.
            cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }

    // Set in SetUpTestSuite and shared by every test of the suite.
    static fs::path dir;
};

fs::path OfficeReal::dir;

// All three documents in one pass of conversions, to keep LibreOffice starts few.
TEST_F(OfficeReal, ExcelWordAndPmsDocuments)
{
    // The Excel export is asked for report.b.xls but expected as report.xls, by the
    // cut-at-first-dot rule.
    const fs::path xls = dir / "out" / "report.xls";
    const fs::path doc = dir / "out" / "report.doc";
    const fs::path pms = dir / "out" / "pms.xls";

    ShellRun r = vud("export " + q(kSamples + "/close-12ch.vud") + " --excel " + q((dir / "out" / "report.b.xls").string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = vud("export " + q(kSamples + "/three-phase.vud") + " --word " + q(doc.string()) + " --lang en");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Item 473 is written first; item 472 then goes into the same workbook.
    r = vud("export " + q(kSamples + "/close-12ch.vud") + " --pms 473 " + q(pms.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The second PMS export reopens the workbook: the cover stays, the item sheet is rewritten.
    r = vud("export " + q(kSamples + "/open-12ch.vud") + " --pms 472 " + q(pms.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;

    for (const fs::path& p : {xls, doc, pms}) {
        ASSERT_TRUE(fs::exists(p)) << p;
        EXPECT_TRUE(compoundFile(p)) << p;
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "report.b.xls"));
    EXPECT_TRUE(hasPicture(xls));
    EXPECT_TRUE(hasPicture(doc));

    // `analyse` prints tab-separated tables that the converted documents are compared against.
    const ShellRun excelTable = vud("analyse " + q(kSamples + "/close-12ch.vud"));
    const ShellRun wordTable = vud("analyse " + q(kSamples + "/three-phase.vud") + " --lang en");
    const ShellRun openTable = vud("analyse " + q(kSamples + "/open-12ch.vud"));

    // Each sheet becomes its own CSV named <stem>-<sheet>.csv. The fods conversion gives XML for
    // the merge, frame and validation checks.
    fs::path conv = convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", {xls, pms});
    convert("txt:Text (encoded):UTF8", {doc});
    convert("fods", {xls, pms});

    // Excel: the table rows 8..20, columns as the window's table, header and note.
    const auto sheet = csv(conv / "report-Sheet1.csv");
    // Rows are zero-based: sheet[0] is row 1 (the title) and sheet[20] is row 21 (the note).
    ASSERT_GE(sheet.size(), 21u);
    EXPECT_EQ(sheet[0][0], "断路器动特性试验报告");
    EXPECT_EQ(sheet[2][0], "型号规格");
    EXPECT_EQ(sheet[6][4], "备    注");
    EXPECT_EQ(sheet[20][0], "注：时间(ms),速度(m/s),行程(mm)。");
    std::istringstream tsv(excelTable.out);
    std::string line;
    // The first 13 analyse lines must match sheet rows 8..20 (index 7 + row) cell by cell.
    for (int row = 0; row < 13 && std::getline(tsv, line); ++row) {
        std::istringstream cells(line);
        std::string cell;
        for (int col = 0; std::getline(cells, cell, '\t'); ++col)
            EXPECT_EQ(sheet[7 + row].at(col), cell) << "row " << row << " col " << col;
    }
    const std::string xlsXml = slurp(conv / "report.fods");
    // The title merge A1:H2 shows as a span of 8 columns by 2 rows; draw:frame shows the embedded
    // picture.
    EXPECT_NE(xlsXml.find("table:number-columns-spanned=\"8\" table:number-rows-spanned=\"2\""), std::string::npos);
    EXPECT_NE(xlsXml.find("<draw:frame"), std::string::npos);

    // Word: header values and every results cell of the three-phase table.
    const std::string text = slurp(conv / "report.txt");
    // "Breaker type" must appear in the Word text, while "pic" must not.
    for (const char* s : {"Breaker type", "pic"})
        EXPECT_EQ(text.find(s) != std::string::npos, std::string(s) != "pic") << s;
    std::istringstream wtsv(wordTable.out);
    // Every non-empty cell of the English analyse output must appear somewhere in the Word text.
    while (std::getline(wtsv, line)) {
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            if (!cell.empty()) {
                EXPECT_NE(text.find(cell), std::string::npos) << cell;
            }
    }

    // PMS: the cover from the first export, the item sheet of the second.
    const auto cover = csv(conv / "pms-首页.csv");
    ASSERT_GE(cover.size(), 26u);
    EXPECT_EQ(cover[0][0], "试验报告编号");
    EXPECT_EQ(cover[25][0], "断路器的时间参数（真空断路器）,473");
    EXPECT_EQ(cover[25][1], "KM4710");
    fs::path itemCsv;
    // The item sheet is found by the file-name prefix "pms-472,", since its name goes on after the
    // comma.
    for (const auto& e : fs::directory_iterator(conv))
        if (e.path().filename().string().rfind("pms-472,", 0) == 0)
            itemCsv = e.path();
    ASSERT_FALSE(itemCsv.empty());
    const auto item = csv(itemCsv);
    ASSERT_GE(item.size(), 15u);
    EXPECT_EQ(item[0][1], "代码:jy_ZkDlq5");
    EXPECT_EQ(item[1][1], "相别,xb10,String");
    EXPECT_EQ(item[3][1], "A1");
    EXPECT_EQ(item[14][1], "C4");
    // An open test writes C (open time); E and G of the earlier close test's 473 rows stay.
    std::istringstream otsv(openTable.out);
    std::getline(otsv, line);
    std::getline(otsv, line);
    // Skips analyse's heading line, then compares C4 plus a tab with the text right after the
    // first tab of the next line, so C4 must equal that whole field.
    EXPECT_EQ(item[3][2] + "\t", line.substr(line.find('\t') + 1, item[3][2].size() + 1));
    EXPECT_FALSE(item[3][6].empty());  // G4 of the 473 sheet (bounce time) was not overwritten
    const std::string pmsXml = slurp(conv / "pms.fods");
    // Drop-down validation and its list entries must survive in the PMS workbook.
    EXPECT_NE(pmsXml.find("table:content-validation "), std::string::npos);
    EXPECT_NE(pmsXml.find("&quot;预试&quot;"), std::string::npos);
    EXPECT_NE(pmsXml.find("&quot;是&quot;"), std::string::npos);
}

// With a limit set: the verdict sheet after the report sheet, the verdict table after the
// Word report's content, both from one LibreOffice session.
TEST_F(OfficeReal, VerdictSheetAndTable)
{
    const fs::path xls = dir / "out" / "judged.xls";
    const fs::path doc = dir / "out" / "judged.doc";
    // One command with limits writes both documents.
    const ShellRun r = vud("export " + q(kSamples + "/close-12ch.vud") + " --limits " + q(SAMPLE_LIMITS) + " --excel " +
                           q(xls.string()) + " --word " + q(doc.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path conv = convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", {xls});
    convert("txt:Text (encoded):UTF8", {doc});

    const auto report = csv(conv / "judged-Sheet1.csv");
    ASSERT_GE(report.size(), 21u);
    EXPECT_EQ(report[0][0], "断路器动特性试验报告");
    const auto verdict = csv(conv / "judged-判定.csv");
    ASSERT_GE(verdict.size(), 46u);  // heading, three facts, a blank row, headings, 40 values
    EXPECT_EQ(verdict[0][0], "限值判定");
    EXPECT_EQ(verdict[3][1], "不合格：3 项不合格，37 项合格，0 项无法判定");
    EXPECT_EQ(verdict[5], (std::vector<std::string>{"数值", "通道", "测量值", "限值", "判定", "超出量"}));
    // The first table row is channel A4's close time, over its upper limit by 0.01.
    EXPECT_EQ(verdict[6], (std::vector<std::string>{"合闸时间 (ms)", "A4", "57.86", ".. 57.85", "不合格", "超出上限 0.01"}));

    const std::string text = slurp(conv / "judged.txt");
    const std::size_t type = text.find("型号规格");
    const std::size_t heading = text.find("限值判定");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_LT(type, heading);  // after the template's content
    EXPECT_NE(text.find("总判定：不合格：3 项不合格", heading), std::string::npos);
    // Cells of the verdict table, including a below-the-lower-limit excess, must all appear after
    // the heading.
    for (const char* cell : {"超出量", "A4", "57.86", ".. 57.85", "超出上限 0.01", "低于下限 0.01"})
        EXPECT_NE(text.find(cell, heading), std::string::npos) << cell;
}

TEST_F(OfficeReal, MissingOfficeSuiteWritesNothing)
{
    const fs::path out = dir / "out" / "none.xls";
    // VUD_SOFFICE points at a path that doesn't exist. The export must fail with exit code 1 and
    // the Chinese start message, and write no file.
    const ShellRun r = shell("VUD_SOFFICE=/nonexistent/soffice VUD_HOME=" + q((dir / "home").string()) + " " + VUD_BINARY +
                        " export " + q(kSamples + "/close-12ch.vud") + " --excel " + q(out.string()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("启动Excel失败！"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    const ShellRun w = shell("VUD_SOFFICE=/nonexistent/soffice VUD_HOME=" + q((dir / "home").string()) + " " + VUD_BINARY +
                        " export " + q(kSamples + "/close-12ch.vud") + " --word " + q((dir / "out" / "none.doc").string()) +
                        " --lang en");
    // With --lang en, the Word failure message is in English.
    EXPECT_EQ(w.exitCode, 1);
    EXPECT_NE(w.out.find("Failed to start Word!"), std::string::npos) << w.out;
}

TEST_F(OfficeReal, UnknownPmsItemIsRefused)
{
    // An unknown PMS item is a usage error (exit code 2), and the output must contain 5502.
    const ShellRun r = vud("export " + q(kSamples + "/close-12ch.vud") + " --pms 999 " + q((dir / "out" / "x.xls").string()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("5502"), std::string::npos);
}

}  // namespace
