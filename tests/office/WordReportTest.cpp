// The Word report over the recording office: the table cells for narrow and wide tables,
// the picture in place of "pic" or at the start, cancel at each step (no file left),
// a missing template, a missing word processor and a template that does not fit.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "RecordingOffice.h"
#include "WordReport.h"

namespace fs = std::filesystem;

namespace {

// Builds report content with ten header strings "h0" to "h9" and the table's rowCount rows filled
// with "row/column" text. Row 12, column 2 holds "12/2".
ReportContent content(int columns, bool chinese)
{
    ReportContent c;
    c.chinese = chinese;
    for (int i = 0; i < 10; ++i)
        c.header[i] = "h" + std::to_string(i);
    c.table.setColumnCount(columns);
    for (int r = 0; r < c.table.rowCount; ++r)
        for (int col = 0; col < columns; ++col)
            c.table.set(r, col, std::to_string(r) + "/" + std::to_string(col));
    return c;
}

class WordExportTest : public ::testing::Test {
protected:
    // Each process gets its own temporary folder holding a small template file and an out.doc
    // target; TearDown removes the whole folder.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vud-word-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        templ = (dir / "Model.pat").string();
        std::ofstream(templ) << "template";
        target = (dir / "out.doc").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string templ, target;
};

TEST_F(WordExportTest, FillsTheTableAndReplacesPic)
{
    // Three columns cover a narrow table and eight cover the widest, which matches the default
    // maxResultCell of 8.
    for (int columns : {3, 8}) {
        SCOPED_TRACE(columns);
        RecordingEngine engine;
        RecordingUi ui;
        EXPECT_EQ(RunWordExport(engine, ui, content(columns, true), "/p/t.bmp", templ, target), ExportOutcome::Done);
        const FakeDocument& d = engine.record.document;
        EXPECT_EQ(d.path, target);
        for (int i = 0; i < 5; ++i) {
            // The ten header values fill rows 1 to 5 in two cells: h0..h4 in cell 2 and h5..h9 in
            // cell 4.
            EXPECT_EQ(d.cells.at({1, 1 + i, 2}), "h" + std::to_string(i));
            EXPECT_EQ(d.cells.at({1, 1 + i, 4}), "h" + std::to_string(5 + i));
        }
        // Result rows begin at table row 6, so 13 rows end at row 18, which is the default
        // maxTableRow; cells past the column count must stay unset.
        for (int r = 0; r < 13; ++r)
            for (int col = 0; col < 8; ++col)
                EXPECT_EQ(d.cells.count({1, 6 + r, 1 + col}), col < columns ? 1u : 0u);
        EXPECT_EQ(d.cells.at({1, 18, columns}), "12/" + std::to_string(columns - 1));
        // Ten header cells plus 13 rows of results: 49 cells for 3 columns and 114 for 8.
        EXPECT_EQ(d.cells.size(), 10u + 13u * columns);
        ASSERT_EQ(d.pictures.size(), 1u);
        EXPECT_TRUE(d.pictures[0].atPic);
        EXPECT_EQ(d.pictures[0].width, 469);
        EXPECT_EQ(d.pictures[0].height, 350);
        EXPECT_EQ(d.saves, 2);
        EXPECT_TRUE(engine.record.quit);
        EXPECT_TRUE(fs::exists(target));
        // The progress opens with a count maximum of 4 and a process maximum of 3, takes three
        // steps, and ends without a close event.
        const std::vector<std::string> events = {"open 正在为报表转换作准备，请稍候... 4 3", "step 1,1", "tip 正在模板制作过程中...",
                                                 "step 2,2", "tip 正在加载数据过程中...", "step 3,3"};
        EXPECT_EQ(ui.events, events);  // the caller closes the dialog after opening the document
        const auto& c = engine.record.calls;
        EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
                  (std::vector<std::string>{"StartWord", "SetVisible false", "SetCaption jjj", "OpenDocument " + target,
                                            "SetProofing false false"}));
        // Header cells first, then the results rows in order, cells left to right.
        EXPECT_EQ(c[5], "SetCellText 1,1,2 h0");
        // The five h0..h4 cells are calls 5 to 9, so call 10 starts the second header column, and
        // call 15 is the first result cell, after all ten header cells.
        EXPECT_EQ(c[10], "SetCellText 1,1,4 h5");
        EXPECT_EQ(c[15], "SetCellText 1,6,1 0/0");
    }
}

TEST_F(WordExportTest, WithoutPicThePictureGoesToTheStart)
{
    RecordingEngine engine;
    engine.record.document.hasPic = false;
    RecordingUi ui;
    EXPECT_EQ(RunWordExport(engine, ui, content(3, false), "/p/t.bmp", templ, target), ExportOutcome::Done);
    ASSERT_EQ(engine.record.document.pictures.size(), 1u);
    EXPECT_FALSE(engine.record.document.pictures[0].atPic);
}

TEST_F(WordExportTest, CancelAtEachStepLeavesNoFile)
{
    // Cancel at steps 1 and 2 comes before the document is opened; cancel at step 3 comes after
    // OpenDocument but before any cell is written. In every case the target is gone.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        RecordingEngine engine;
        RecordingUi ui;
        ui.cancelAtStep = step;
        EXPECT_EQ(RunWordExport(engine, ui, content(3, true), "/p/t.bmp", templ, target), ExportOutcome::Cancelled);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(engine.record.quit);
        EXPECT_EQ(engine.record.count("OpenDocument"), step >= 3 ? 1 : 0);
        EXPECT_EQ(engine.record.count("SetCellText"), 0);
        EXPECT_EQ(engine.record.document.saves, 0);
        EXPECT_EQ(ui.events.back(), "close");
        EXPECT_TRUE(ui.warnings.empty());
    }
}

TEST_F(WordExportTest, MissingTemplateWritesNothing)
{
    for (bool zh : {true, false}) {
        RecordingEngine engine;
        RecordingUi ui;
        // An empty template path fails before any engine call, not even StartWord, with the
        // warning in the content's language.
        EXPECT_EQ(RunWordExport(engine, ui, content(3, zh), "/p/t.bmp", "", target), ExportOutcome::Failed);
        EXPECT_EQ(ui.warnings,
                  std::vector<std::string>{zh ? "系统数据已遭到破坏！\r\r请重新安装系统！" : "Can not find Model file!"});
        EXPECT_TRUE(engine.record.calls.empty());
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(WordExportTest, NoWordProcessorKeepsTheCopy)
{
    for (bool zh : {true, false}) {
        RecordingEngine engine;
        engine.available = false;
        RecordingUi ui;
        EXPECT_EQ(RunWordExport(engine, ui, content(3, zh), "/p/t.bmp", templ, target), ExportOutcome::NoServer);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{zh ? "启动Word失败！\r\r请先安装Word！"
                                                             : "Failed to start Word!\r\rPlease install Word!"});
        // The target exists here: the template copy is made before the word processor is started,
        // and it stays when the start fails.
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(ui.events.back(), "close");
    }
}

TEST_F(WordExportTest, CopyFailure)
{
    RecordingEngine engine;
    RecordingUi ui;
    // The target folder does not exist, so the copy fails before any engine call.
    EXPECT_EQ(RunWordExport(engine, ui, content(3, false), "/p/t.bmp", templ, (dir / "no/such/out.doc").string()),
              ExportOutcome::Failed);
    EXPECT_EQ(ui.warnings, std::vector<std::string>{"Failed to export!"});
    EXPECT_TRUE(engine.record.calls.empty());
}

// A template with too few rows or cells, or a failing call: the mismatch warning, quit,
// the target keeps the copied template, nothing opened.
TEST_F(WordExportTest, TemplateThatDoesNotFit)
{
    struct Case {
        int rows, headerCells, resultCells;
        const char* failOn;
    } cases[] = {{17, 4, 8, ""}, {18, 3, 8, ""}, {18, 4, 7, ""}, {18, 4, 8, "OpenDocument"}, {18, 4, 8, "Save"},
                 {18, 4, 8, "InsertPicture"}};
    for (const auto& k : cases) {
        // The trace number packs the three limits. For {17, 4, 8} it is 1700 + 40 + 8 = 1748.
        SCOPED_TRACE(k.rows * 100 + k.headerCells * 10 + k.resultCells);
        RecordingEngine engine;
        engine.record.maxTableRow = k.rows;
        engine.record.maxHeaderCell = k.headerCells;
        engine.record.maxResultCell = k.resultCells;
        engine.record.failOn = k.failOn;
        RecordingUi ui;
        EXPECT_EQ(RunWordExport(engine, ui, content(8, true), "/p/t.bmp", templ, target), ExportOutcome::Failed);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{"模板格式不匹配！"});
        EXPECT_TRUE(engine.record.quit);
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(ui.events.back(), "close");
    }
}

}  // namespace

TEST_F(WordExportTest, VerdictsAppendedOnANewPageAfterTheTemplate)
{
    RecordingEngine engine;
    RecordingUi ui;
    ReportContent c = content(4, false);
    report::VerdictTexts v;
    v.heading = "Limit verdicts";
    v.facts = {{"Test", "t.vud"}, {"Limit set", "Set"}, {"Overall verdict", "FAIL: 1 failed, 0 passed, 0 not judged"}};
    v.columns = {"Value", "Channel", "Measured", "Limit", "Verdict", "Out by"};
    v.rows.push_back({{"Close time (ms)", "A1", "41.20", "30 .. 40", "FAIL", "above by 1.2"}, Verdict::Fail});
    c.verdict = v;
    EXPECT_EQ(RunWordExport(engine, ui, c, "/p/t.bmp", templ, target), ExportOutcome::Done);
    const FakeDocument& d = engine.record.document;
    // The template's table and picture exactly as without verdicts.
    RecordingEngine plainEngine;
    RecordingUi plainUi;
    RunWordExport(plainEngine, plainUi, content(4, false), "/p/t.bmp", templ, target);
    EXPECT_EQ(d.cells, plainEngine.record.document.cells);
    EXPECT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.saves, 2);

    // One bold heading on a new page, then one "label: value" paragraph for each of the three
    // facts.
    ASSERT_EQ(d.appendedParagraphs.size(), 4u);
    EXPECT_EQ(d.appendedParagraphs[0].text, "Limit verdicts");
    EXPECT_TRUE(d.appendedParagraphs[0].newPage);
    EXPECT_TRUE(d.appendedParagraphs[0].bold);
    EXPECT_EQ(d.appendedParagraphs[1].text, "Test: t.vud");
    EXPECT_FALSE(d.appendedParagraphs[1].newPage);
    EXPECT_EQ(d.appendedParagraphs[3].text, "Overall verdict: FAIL: 1 failed, 0 passed, 0 not judged");
    ASSERT_EQ(d.appendedTables.size(), 1u);
    // The table's first row is the column headings and each verdict row adds its texts; the
    // Verdict value itself adds no cell.
    EXPECT_EQ(d.appendedTables[0], (std::vector<std::vector<std::string>>{
                                       {"Value", "Channel", "Measured", "Limit", "Verdict", "Out by"},
                                       {"Close time (ms)", "A1", "41.20", "30 .. 40", "FAIL", "above by 1.2"}}));
    // After the picture, before the saves.
    const auto& calls = engine.record.calls;
    // std::find gives the first exact match, so "Save" here is the first Save call; comparing the
    // iterators checks the order within the call log.
    const auto picture = std::find(calls.begin(), calls.end(), "InsertPicture /p/t.bmp");
    const auto table = std::find(calls.begin(), calls.end(), "AppendTable 2");
    const auto save = std::find(calls.begin(), calls.end(), "Save");
    EXPECT_LT(picture, table);
    EXPECT_LT(table, save);

    // A word processor that cannot append: the template does not fit, as for any fill step.
    RecordingEngine failing;
    // The verdict content is not Chinese, so the mismatch warning comes in English.
    failing.record.failOn = "AppendTable";
    RecordingUi failUi;
    EXPECT_EQ(RunWordExport(failing, failUi, c, "/p/t.bmp", templ, target), ExportOutcome::Failed);
    EXPECT_EQ(failUi.warnings, (std::vector<std::string>{"The template format does not match!"}));
}
