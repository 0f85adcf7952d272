// The Excel report over the recording office: every cell, merge, border and width of the
// sheet for narrow and wide tables in both languages; the export steps, cancel at each
// step, a missing office suite and a failing step; the target-name rule.
#include <algorithm>

#include <gtest/gtest.h>

#include "ExcelReport.h"
#include "RecordingOffice.h"

namespace {

// Builds report content with header values h0..h9 and each table cell named by position: row 2,
// column 1 holds "r2c1". The layout test's check of sheet rows 8..20 relies on the table having 13
// rows.
ReportContent content(int columns, bool chinese)
{
    ReportContent c;
    c.chinese = chinese;
    for (int i = 0; i < 10; ++i)
        c.header[i] = "h" + std::to_string(i);
    c.table.setColumnCount(columns);
    for (int r = 0; r < c.table.rowCount; ++r)
        for (int col = 0; col < columns; ++col)
            c.table.set(r, col, "r" + std::to_string(r) + "c" + std::to_string(col));
    return c;
}

// One layout run: column count and language.
struct LayoutCase {
    int columns;
    bool chinese;
};

class ExcelSheetLayout : public ::testing::TestWithParam<LayoutCase> {};

// Checks the whole sheet of one narrow or wide table in one language, down to the count of written
// cells.
TEST_P(ExcelSheetLayout, EveryCellMergeBorderAndWidth)
{
    const auto [columns, chinese] = GetParam();
    OfficeRecord r;
    RecordingSpreadsheet xl(r);
    xl.AddWorkbook();
    WriteExcelSheet(xl, content(columns, chinese));
    const FakeSheet& s = r.workbooks.back().sheets.at(0);

    // Each of the four edges of A3:H20 has weight 2, and exactly four border entries exist, so no
    // other range gets a border.
    for (int edge = 1; edge <= 4; ++edge)
        EXPECT_EQ(s.borders.at({"A3:H20", edge}), 2);
    EXPECT_EQ(s.borders.size(), 4u);
    EXPECT_EQ(s.widths.size(), 1u);
    // A single column width is set, at index 0, to 9.5.
    EXPECT_DOUBLE_EQ(s.widths.at(0), 9.5);
    EXPECT_TRUE(s.centred);
    // Row 1 uses the Chinese font name only in Chinese (empty in English), at size 24.
    EXPECT_EQ(s.rowFonts.at(1).first, chinese ? "隶书" : "");
    EXPECT_DOUBLE_EQ(s.rowFonts.at(1).second, 24);

    EXPECT_EQ(s.cell(1, 1), chinese ? "断路器动特性试验报告" : "Rudedod Adavevu Vuvuvovo report");
    const char* zh[] = {"型号规格", "制造单位", "出厂编号", "出厂日期", "实验地点",
                        "实验单位", "实验人员", "实验仪器", "试验日期", "备    注"};
    const char* en[] = {"Breaker type", "manufacturer", "Serial number", "breaker id", "test location",
                        "company name", "operator", "test instrument", "Date of test", "reference"};
    // Header rows 3..7 put labels in A and E and values in B and F. For i=0, A3 holds the first
    // label, B3 "h0", E3 the sixth label and F3 "h5".
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.cell(3 + i, 1), chinese ? zh[i] : en[i]);
        EXPECT_EQ(s.cell(3 + i, 2), "h" + std::to_string(i));
        EXPECT_EQ(s.cell(3 + i, 5), chinese ? zh[5 + i] : en[5 + i]);
        EXPECT_EQ(s.cell(3 + i, 6), "h" + std::to_string(5 + i));
    }
    // Table rows 8..20 across A..H. Cell (8,1) must be "r0c0", and columns beyond the table's
    // width must stay empty, so a 3-column table leaves D..H blank.
    for (int row = 8; row <= 20; ++row)
        for (int col = 1; col <= 8; ++col)
            EXPECT_EQ(s.cell(row, col),
                      col <= columns ? "r" + std::to_string(row - 8) + "c" + std::to_string(col - 1) : "")
                << row << "," << col;
    EXPECT_EQ(s.cell(21, 1), chinese ? "注：时间(ms),速度(m/s),行程(mm)。" : "Note:Time(ms),Velocity(m/s),Stroke(mm).");
    // Merges are lowercase and in this exact order. With 3 columns the cell count below is 1 + 20
    // + 39 + 1 = 61.
    const std::vector<std::string> merges = {"a1:h2", "b3:d3", "b4:d4", "b5:d5", "b6:d6", "b7:d7",
                                             "f3:h3", "f4:h4", "f5:h5", "f6:h6", "f7:h7", "a21:h21"};
    EXPECT_EQ(s.merges, merges);
    // Title, 20 header cells, the table, the note: nothing else is written.
    EXPECT_EQ(s.cells.size(), 1u + 20u + 13u * columns + 1u);
}

// Three and eight columns in each language; eight columns fill A..H.
INSTANTIATE_TEST_SUITE_P(ColumnsAndLanguages, ExcelSheetLayout,
                         ::testing::Values(LayoutCase{3, true}, LayoutCase{3, false}, LayoutCase{8, true},
                                           LayoutCase{8, false}));

// Order of the first calls: runs of calls of the same kind collapse into one, and AddWorkbook is
// ignored. The last call must be the note's merge.
TEST(ExcelSheetLayout, FillOrder)
{
    OfficeRecord r;
    RecordingSpreadsheet xl(r);
    xl.AddWorkbook();
    WriteExcelSheet(xl, content(4, true));
    std::vector<std::string> kinds;
    for (const std::string& c : r.calls) {
        // The kind is the text before the first space: "Merge a21:h21" gives "Merge".
        const std::string kind = c.substr(0, c.find(' '));
        if (kind != "AddWorkbook" && (kinds.empty() || kinds.back() != kind))
            kinds.push_back(kind);
    }
    const std::vector<std::string> head = {"SetBorder", "SetColumnWidth", "CentreAll", "SetRowFont", "SetCell", "Merge"};
    ASSERT_GE(kinds.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + head.size()), head);
    EXPECT_EQ(r.calls.back(), "Merge a21:h21");
}

TEST(ExcelExport, WritesSavesClosesAndQuits)
{
    RecordingEngine engine;
    RecordingUi ui;
    const ChartPictureFile picture{"/p/t.bmp", 1920, 1080};
    // A full export in Chinese with a 1920x1080 screen picture.
    EXPECT_EQ(RunExcelExport(engine, ui, content(3, true), picture, "/r/a.xls"), ExportOutcome::Done);
    const FakeWorkbook& saved = engine.record.files.at("/r/a.xls");
    ASSERT_EQ(saved.sheets.size(), 1u);
    ASSERT_EQ(saved.sheets[0].pictures.size(), 1u);
    const auto& p = saved.sheets[0].pictures[0];
    EXPECT_EQ(p.path, "/p/t.bmp");
    EXPECT_EQ(p.left, 0);
    // The picture sits at left 0, top 340, width 600; its height comes from ExcelPictureHeight.
    EXPECT_EQ(p.top, 340);
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.height, 338);  // 1080 x 600 / 1920 = 337.5, half to even
    EXPECT_EQ(saved.sheets[0].cell(1, 1), "断路器动特性试验报告");
    // Afterwards no workbook is open and the server has quit.
    EXPECT_TRUE(engine.record.workbooks.empty());
    EXPECT_TRUE(engine.record.quit);
    const std::vector<std::string> events = {"open 正在进行Excel报表转换，请稍候... 2 3", "step 1,2", "step 1,3",
                                             "step 2,4", "close"};
    EXPECT_EQ(ui.events, events);
    const auto& c = engine.record.calls;
    // SaveAs to the target comes before any filling, so a cancel at the first step still leaves an
    // empty saved workbook.
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
              (std::vector<std::string>{"StartSpreadsheet", "SetDisplayAlerts false", "SetVisible false", "AddWorkbook",
                                        "SaveAs /r/a.xls"}));
    // The export ends by counting workbooks, closing workbook 1, and quitting.
    EXPECT_EQ(std::vector<std::string>(c.end() - 3, c.end()),
              (std::vector<std::string>{"WorkbookCount", "CloseWorkbook 1", "Quit"}));
}

TEST(ExcelExport, PictureHeightFollowsTheScreen)
{
    // Height is 600 scaled by height/width, rounded. 1920x1080 gives 337.5, which rounds to even
    // as 338; 1366x768 gives 337.33, which becomes 337; 1024x768 and 800x600 both give 450.
    EXPECT_EQ(ExcelPictureHeight(1024, 768), 450);
    EXPECT_EQ(ExcelPictureHeight(1920, 1080), 338);
    EXPECT_EQ(ExcelPictureHeight(1366, 768), 337);  // 337.33
    EXPECT_EQ(ExcelPictureHeight(800, 600), 450);
}

// Cancel at the first, second and third step: what was saved last stays, the rest is
// skipped, the workbooks are closed and the server quit.
TEST(ExcelExport, CancelAtEachStep)
{
    // Each step gets a fresh engine and UI, with cancel requested at that step.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        RecordingEngine engine;
        RecordingUi ui;
        ui.cancelAtStep = step;
        EXPECT_EQ(RunExcelExport(engine, ui, content(3, false), {"/p/t.bmp", 800, 600}, "/r/a.xls"),
                  ExportOutcome::Cancelled);
        const FakeWorkbook& saved = engine.record.files.at("/r/a.xls");
        // Cells are filled in step 2 but reach the file only with the picture's save. A cancel at
        // steps 1 or 2 leaves the empty workbook saved by SaveAs.
        EXPECT_EQ(saved.sheets[0].cells.empty(), step <= 2);  // filled sheet saved only with the picture
        EXPECT_EQ(engine.record.count("InsertPicture"), step >= 3 ? 1 : 0);
        EXPECT_EQ(engine.record.count("SetCell") > 0, step >= 2);
        EXPECT_TRUE(engine.record.quit);
        EXPECT_TRUE(engine.record.workbooks.empty());
        EXPECT_EQ(ui.steps, step);
        EXPECT_EQ(ui.events.back(), "close");
        // A cancel shows no warning.
        EXPECT_TRUE(ui.warnings.empty());
    }
}

TEST(ExcelExport, NoOfficeSuiteWritesNothing)
{
    // Without a server, only StartSpreadsheet is called and one warning appears, in the content's
    // language.
    for (bool zh : {true, false}) {
        RecordingEngine engine;
        engine.available = false;
        RecordingUi ui;
        EXPECT_EQ(RunExcelExport(engine, ui, content(3, zh), {}, "/r/a.xls"), ExportOutcome::NoServer);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{zh ? "启动Excel失败！" : "Failed to start Excel!"});
        EXPECT_EQ(engine.record.calls, std::vector<std::string>{"StartSpreadsheet"});
        EXPECT_TRUE(ui.events.size() == 1);  // only the warning: no progress dialog
    }
}

// A failing call in any step: the warning, then every workbook closed and the server quit;
// the file keeps what was saved last.
TEST(ExcelExport, FailingStepWarnsAndCleansUp)
{
    // Makes each listed call fail in turn, in both languages. The export must report Failed, show
    // one warning, quit, close every workbook and close the progress dialog.
    for (const char* failing : {"AddWorkbook", "SaveAs", "SetBorder", "Merge", "InsertPicture", "Save"}) {
        SCOPED_TRACE(failing);
        for (bool zh : {true, false}) {
            RecordingEngine engine;
            engine.record.failOn = failing;
            RecordingUi ui;
            EXPECT_EQ(RunExcelExport(engine, ui, content(3, zh), {}, "/r/a.xls"), ExportOutcome::Failed);
            EXPECT_EQ(ui.warnings, std::vector<std::string>{zh ? "转换成Excel格式失败！" : "Failed to export to Excel!"});
            EXPECT_TRUE(engine.record.quit);
            EXPECT_TRUE(engine.record.workbooks.empty());
            EXPECT_EQ(ui.events.back(), "close");
            // When Save fails, the file keeps the empty workbook from SaveAs.
            if (std::string(failing) == "Save") {
                EXPECT_TRUE(engine.record.files.at("/r/a.xls").sheets[0].cells.empty());
            }
        }
    }
}

// The name is cut at the first dot of the file name only (dots in folders stay), then the
// extension is added. "a.b.xls" becomes "a.xls", "report" becomes "report.doc", and ".hidden" is
// cut at its leading dot to "/r/.xls".
TEST(ReportTarget, CutAtTheFirstDotOfTheName)
{
    struct Case {
        const char* chosen;
        const char* ext;
        const char* target;
    } cases[] = {
        {"/r/a.b.xls", ".xls", "/r/a.xls"},
        {"/r/a.xls", ".xls", "/r/a.xls"},
        {"/r/report", ".doc", "/r/report.doc"},
        {"/r.d/x.y/name.doc", ".doc", "/r.d/x.y/name.doc"},
        {"/r/试验.报告.doc", ".doc", "/r/试验.doc"},
        {"/r/.hidden", ".xls", "/r/.xls"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportTarget(c.chosen, c.ext), c.target) << c.chosen;
}

// 1-based lowercase column letters that roll over after z: 27 gives "aa", 52 "az", 53 "ba".
// RangeText takes column and row of each corner: (2,3,4,3) gives "b3:d3".
TEST(ColumnLetters, LowerCaseNames)
{
    EXPECT_EQ(ColumnLetters(1), "a");
    EXPECT_EQ(ColumnLetters(8), "h");
    EXPECT_EQ(ColumnLetters(26), "z");
    EXPECT_EQ(ColumnLetters(27), "aa");
    EXPECT_EQ(ColumnLetters(52), "az");
    EXPECT_EQ(ColumnLetters(53), "ba");
    EXPECT_EQ(RangeText(2, 3, 4, 3), "b3:d3");
}

}  // namespace

namespace {

// Verdict content with one row each of Fail, Missing and Pass, and an overall Fail.
report::VerdictTexts verdictTexts()
{
    report::VerdictTexts v;
    v.heading = "限值判定";
    v.overall = Verdict::Fail;
    v.facts = {{"试验", "t.vud"}, {"限值", "Set"}, {"总判定", "不合格：1 项不合格，1 项合格，1 项无法判定"}};
    v.columns = {"数值", "通道", "测量值", "限值", "判定", "超出量"};
    v.rows.push_back({{"合闸时间 (ms)", "A1", "41.20", "30 .. 40", "不合格", "超出上限 1.2"}, Verdict::Fail});
    v.rows.push_back({{"总行程 (mm)", "", "120.50", "ref +- 0.5 (no reference)", "无法判定", ""}, Verdict::Missing});
    v.rows.push_back({{"合闸时间 (ms)", "A2", "35.00", "30 .. 40", "合格", ""}, Verdict::Pass});
    return v;
}

}  // namespace

TEST(ExcelExport, VerdictSheetAfterTheReportSheet)
{
    RecordingEngine engine;
    RecordingUi ui;
    ReportContent c = content(5, true);
    c.verdict = verdictTexts();
    EXPECT_EQ(RunExcelExport(engine, ui, c, {"/p/t.bmp", 1920, 1080}, "/r/a.xls"), ExportOutcome::Done);
    const FakeWorkbook& saved = engine.record.files.at("/r/a.xls");
    ASSERT_EQ(saved.sheets.size(), 2u);
    // The report's sheet first, as without limits: the same cells and the picture.
    RecordingEngine plainEngine;
    RecordingUi plainUi;
    RunExcelExport(plainEngine, plainUi, content(5, true), {"/p/t.bmp", 1920, 1080}, "/r/a.xls");
    const FakeSheet& plain = plainEngine.record.files.at("/r/a.xls").sheets[0];
    EXPECT_EQ(saved.sheets[0].cells, plain.cells);
    EXPECT_EQ(saved.sheets[0].merges, plain.merges);
    EXPECT_EQ(saved.sheets[0].pictures.size(), 1u);
    // Index 0 stays active, so the workbook opens on the report.
    EXPECT_EQ(saved.active, 0);  // the workbook opens on the report

    const FakeSheet& s = saved.sheets[1];
    EXPECT_EQ(s.name, "判定");
    // Heading in A1, facts in rows 2..4 (label in A, value in B), table headings in row 6, values
    // in rows 7..9.
    EXPECT_EQ(s.cell(1, 1), "限值判定");
    EXPECT_EQ(s.cell(2, 1), "试验");
    EXPECT_EQ(s.cell(2, 2), "t.vud");
    EXPECT_EQ(s.cell(4, 2), "不合格：1 项不合格，1 项合格，1 项无法判定");
    const std::vector<std::vector<std::string>> table = {
        {"数值", "通道", "测量值", "限值", "判定", "超出量"},
        {"合闸时间 (ms)", "A1", "41.20", "30 .. 40", "不合格", "超出上限 1.2"},
        {"总行程 (mm)", "", "120.50", "ref +- 0.5 (no reference)", "无法判定", ""},
        {"合闸时间 (ms)", "A2", "35.00", "30 .. 40", "合格", ""}};
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(s.cell(6 + r, 1 + col), table[r][col]) << r << "," << col;
    // The heading spans A1:F1, and each fact value spans B to F.
    EXPECT_EQ(s.merges, (std::vector<std::string>{"a1:f1", "b2:f2", "b3:f3", "b4:f4"}));
    for (int edge = 1; edge <= 4; ++edge)
        EXPECT_EQ(s.borders.at({"a6:f9", edge}), 2);
    // The fail and not-judged verdicts and the overall verdict in the grid's tints.
    EXPECT_EQ(s.fills.at({7, 5}), 0x6EB8F7u);
    EXPECT_EQ(s.fills.at({8, 5}), 0xE2E2E2u);
    EXPECT_EQ(s.fills.count({9, 5}), 0u);
    EXPECT_EQ(s.fills.at({4, 2}), 0x6EB8F7u);
    // Added before the one save of the filled workbook; the progress steps stay as they were.
    const auto& calls = engine.record.calls;
    // The verdict sheet is added after the picture is inserted, and exactly one Save follows it.
    const auto added = std::find(calls.begin(), calls.end(), "AddSheetAfterActive");
    const auto insert = std::find_if(calls.begin(), calls.end(), [](const std::string& x) { return x.rfind("InsertPicture", 0) == 0; });
    ASSERT_NE(added, calls.end());
    EXPECT_LT(insert, added);
    EXPECT_EQ(std::count(added, calls.end(), "Save"), 1);
    EXPECT_EQ(ui.events, plainUi.events);

    // In English the sheet is "Verdict"; a failing verdict sheet fails the export as any step.
    c.chinese = false;
    RecordingEngine failing;
    failing.record.failOn = "SetSheetName";
    RecordingUi failUi;
    EXPECT_EQ(RunExcelExport(failing, failUi, c, {"/p/t.bmp", 1920, 1080}, "/r/a.xls"), ExportOutcome::Failed);
    EXPECT_TRUE(failing.record.quit);
    EXPECT_EQ(failing.record.count("SetSheetName Verdict"), 1);
}
