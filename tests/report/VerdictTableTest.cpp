// The verdict pages' texts and geometry: failed values first, both languages, the facts, and
// the rows spread over as many pages as they need.
#include <gtest/gtest.h>

#include "LimitSet.h"
#include "VerdictTable.h"

namespace {

// A close test: A1 41.20 too long, A3 29.50 too short, A2 passes, A1's bounce passes, the
// stroke has a relative limit but no reference test.
struct Fixture {
    // The tables handed to JudgeTables; the tests fill only SGData, the single-phase results grid.
    ResultsTables tables;
    LimitSet set;
    TableJudgement judgement;

    // The grid is set to six columns and filled by (row, column): rows 1 to 3 give channels A1 to
    // A3, column 1 the close time and column 2 the bounce time, and row 6 column 5 the stroke,
    // which carries no channel. Against 30 .. 40, A1's 41.20 is 1.2 over the top and A3's 29.50 is
    // 0.5 under the bottom, while A2's 35.00 passes; the bounce 1.00 passes against .. 2.
    Fixture()
    {
        ResultGrid& g = tables.SGData;
        g.setColumnCount(6);
        g.set(1, 1, "41.20");
        g.set(1, 2, "1.00");
        g.set(2, 1, "35.00");
        g.set(3, 1, "29.50");
        g.set(6, 5, "120.50");
        // The stroke's limit is relative to a reference test, and the fixture names none, so that
        // value can only come out as not judged.
        const LimitFileResult r = ParseLimitSet("[Close]\nCloseTime = 30 .. 40\nBounceTime = .. 2\nStroke = ref +- 0.5\n");
        EXPECT_TRUE(r.ok());
        set = r.set;
        judgement = JudgeTables(set, tables, 0);
    }
};

// Copies each row's cells into a vector, so that whole rows compare with EXPECT_EQ against a
// vector literal whatever container the cells are kept in.
std::vector<std::vector<std::string>> rowsOf(const report::VerdictTexts& t)
{
    std::vector<std::vector<std::string>> out;
    for (const report::VerdictRow& r : t.rows)
        out.emplace_back(r.cells.begin(), r.cells.end());
    return out;
}

// The order is pinned across the groups: the two failures A1 and A3, then the unjudged stroke,
// then the two passes. That gives 2 failed, 2 passed and 1 not judged, 5 rows in all.
TEST(VerdictTexts, FailedFirstThenNotJudgedThenPassedInBothLanguages)
{
    const Fixture f;
    // The fields are the test file, the limit set and the reference test; the empty third leaves
    // out the reference line, so only three facts.
    const report::VerdictSource source{"close.vud", "Type XYZ", ""};
    const report::VerdictTexts zh = report::MakeVerdictTexts(f.judgement, f.tables.SGData, source, true);
    EXPECT_EQ(zh.heading, "限值判定");
    EXPECT_EQ(zh.overall, Verdict::Fail);
    ASSERT_EQ(zh.facts.size(), 3u);  // no reference test: no line for it
    EXPECT_EQ(zh.facts[0], (std::pair<std::string, std::string>{"试验", "close.vud"}));
    EXPECT_EQ(zh.facts[1], (std::pair<std::string, std::string>{"限值", "Type XYZ"}));
    EXPECT_EQ(zh.facts[2].second, "不合格：2 项不合格，2 项合格，1 项无法判定");
    ASSERT_EQ(zh.rows.size(), 5u);
    const auto rows = rowsOf(zh);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"合闸时间 (ms)", "A1", "41.20", "30 .. 40", "不合格", "超出上限 1.2"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"合闸时间 (ms)", "A3", "29.50", "30 .. 40", "不合格", "低于下限 0.5"}));
    EXPECT_EQ(rows[2],
              (std::vector<std::string>{"总行程 (mm)", "", "120.50", "ref +- 0.5 (no reference)", "无法判定", ""}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"弹跳时间 (ms)", "A1", "1.00", ".. 2", "合格", ""}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"合闸时间 (ms)", "A2", "35.00", "30 .. 40", "合格", ""}));
    EXPECT_EQ(zh.rows[0].verdict, Verdict::Fail);
    EXPECT_EQ(zh.rows[2].verdict, Verdict::Missing);

    // With a reference test named there are four facts, and its line comes before the overall
    // verdict.
    const report::VerdictTexts en =
        report::MakeVerdictTexts(f.judgement, f.tables.SGData, {"close.vud", "Type XYZ", "ref.vud"}, false);
    EXPECT_EQ(en.heading, "Limit verdicts");
    ASSERT_EQ(en.facts.size(), 4u);
    EXPECT_EQ(en.facts[2], (std::pair<std::string, std::string>{"Reference test", "ref.vud"}));
    EXPECT_EQ(en.facts[3], (std::pair<std::string, std::string>{"Overall verdict", "FAIL: 2 failed, 2 passed, 1 not judged"}));
    EXPECT_EQ(en.columns, (std::array<std::string, 6>{"Value", "Channel", "Measured", "Limit", "Verdict", "Out by"}));
    EXPECT_EQ(rowsOf(en)[0], (std::vector<std::string>{"Close time (ms)", "A1", "41.20", "30 .. 40", "FAIL", "above by 1.2"}));
    EXPECT_EQ(rowsOf(en)[1][5], "below by 0.5");
}

// The .B suffix ties the limit to phase B, read from sgData1 at (1, 2). 56.40 is under the top of
// 56.5, so the set passes with one passing row.
TEST(VerdictTexts, ThreePhaseCellsNameTheirPhaseAndAPassingTestSaysSo)
{
    ResultsTables t;
    t.threePhaseVisible = true;
    t.sgData1.setColumnCount(4);
    t.sgData1.set(1, 2, "56.40");
    const LimitFileResult r = ParseLimitSet("[Close]\nCloseTime.B = .. 56.5\n");
    ASSERT_TRUE(r.ok());
    const TableJudgement j = JudgeTables(r.set, t, 0);
    const report::VerdictTexts zh = report::MakeVerdictTexts(j, t.sgData1, {"t.vud", "S", ""}, true);
    ASSERT_EQ(zh.rows.size(), 1u);
    EXPECT_EQ(zh.rows[0].cells[1], "B相");
    EXPECT_EQ(zh.facts.back().second, "合格：0 项不合格，1 项合格，0 项无法判定");
    const report::VerdictTexts en = report::MakeVerdictTexts(j, t.sgData1, {"t.vud", "S", ""}, false);
    EXPECT_EQ(en.rows[0].cells[1], "phase B");
    EXPECT_EQ(en.facts.back().second, "pass: 0 failed, 1 passed, 0 not judged");
    // A set with no limit for any value shown: a page that says nothing was judged.
    const TableJudgement none = JudgeTables(ParseLimitSet("[Open]\nOpenTime = 1 .. 2\n").set, t, 0);
    EXPECT_EQ(report::MakeVerdictTexts(none, t.sgData1, {"t.vud", "S", ""}, false).facts.back().second,
              "not judged: 0 failed, 0 passed, 0 not judged");
}

// The name must differ from the bare key in both languages, for every key in kLimitKeys.
TEST(VerdictTexts, EveryLimitKeyHasANameInBothLanguages)
{
    for (const char* key : kLimitKeys) {
        EXPECT_NE(report::VerdictValueName(key, true), key);
        EXPECT_NE(report::VerdictValueName(key, false), key);
    }
    EXPECT_EQ(report::VerdictValueName("BounceCount", false), "Bounce count");  // a count has no unit
    EXPECT_EQ(report::VerdictValueName("MaxVelocity", true), "最大速度 (m/s)");
}

// A row total, the pages it needs, and for each page the pair (first row index, row count).
struct PagesCase {
    int rows;
    int pages;
    std::vector<std::pair<int, int>> ranges;
};

class VerdictPages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(VerdictPages, RowsSpreadOverPages)
{
    const PagesCase& c = GetParam();
    // For example, 87 rows fill the first page with 40 and the second with 46, up to index 86,
    // which leaves one row starting at 86 on a third page. Zero rows still make one page, with an
    // empty range.
    EXPECT_EQ(report::VerdictPageCount(c.rows), c.pages);
    for (int p = 0; p < c.pages; ++p)
        EXPECT_EQ(report::VerdictRowsOnPage(p, c.rows), c.ranges[static_cast<std::size_t>(p)]) << "page " << p;
}

// 40 rows below the facts on the first verdict page, 46 on each further one.
INSTANTIATE_TEST_SUITE_P(Rows, VerdictPages,
                         ::testing::Values(PagesCase{0, 1, {{0, 0}}}, PagesCase{1, 1, {{0, 1}}},
                                           PagesCase{40, 1, {{0, 40}}}, PagesCase{41, 2, {{0, 40}, {40, 1}}},
                                           PagesCase{86, 2, {{0, 40}, {40, 46}}},
                                           PagesCase{87, 3, {{0, 40}, {40, 46}, {86, 1}}}));

// The cell at row index rows-per-page in column 5, the sixth and last column, is the lowest and
// rightmost one checked. The table spans x = 40 to 680.
TEST(VerdictPages, TableStaysInsideThePrintableArea)
{
    EXPECT_EQ(report::VerdictRowsPerPage(true), 40);
    EXPECT_EQ(report::VerdictRowsPerPage(false), 46);
    for (bool first : {true, false}) {
        const report::Rect last = report::VerdictCell(first, report::VerdictRowsPerPage(first), 5);
        // The printable A4 height less the title band, in report units.
        EXPECT_LE(last.top + last.height, report::kVerdictDetailHeight);
        EXPECT_EQ(last.left + last.width, 680);  // the report table's right edge
        EXPECT_EQ(report::VerdictCell(first, 0, 0).left, 40);
    }
    // The facts stand above the table.
    EXPECT_LE(report::VerdictFact(3).top + report::VerdictFact(3).height, report::VerdictTableTop(true));
}

}  // namespace
