// The report page's geometry and the texts it copies.
#include <gtest/gtest.h>

#include "ReportLayout.h"

using report::Rect;

namespace {

// Holds the expected geometry for one column count: the cell width, and the x and height of each
// of the nine vertical rules. A height of 0 means the rule is not drawn.
struct ColumnsCase {
    int columns;
    int width;
    std::array<int, 9> ruleX;       // x of rules 0..8
    std::array<int, 9> ruleHeight;  // height of rules 0..8
};

class ResultColumns : public ::testing::TestWithParam<ColumnsCase> {};

// The width is 640 divided by the column count, truncated, so 7 columns give 91. Rule j stands at
// 40 + width*j except the last, which is pinned to 680. Cells start 20 to the right of their rule,
// row 1 at y 133 and each later row 25 lower.
TEST_P(ResultColumns, RulesAndCells)
{
    const ColumnsCase& c = GetParam();
    EXPECT_EQ(report::ResultColumnWidth(c.columns), c.width);
    for (int j = 0; j <= 8; ++j) {
        const Rect r = report::ResultRule(j, c.columns);
        EXPECT_EQ(r.width, 1) << "rule " << j;
        EXPECT_EQ(r.height, c.ruleHeight[static_cast<std::size_t>(j)]) << "rule " << j;
        // A rule of height 0 is invisible, so its x is not checked.
        if (r.height > 0) {
            EXPECT_EQ(r.left, c.ruleX[static_cast<std::size_t>(j)]) << "rule " << j;
            // Rules 0 and C run through the whole table, the inner ones through the results.
            EXPECT_EQ(r.top, (j == 0 || j == c.columns) ? 0 : 125) << "rule " << j;
            EXPECT_EQ(r.top + r.height, 450) << "rule " << j;
        }
    }
    for (int j = 0; j < c.columns; ++j) {
        EXPECT_EQ(report::ResultCell(1, j, c.columns).left, 60 + c.width * j);
        EXPECT_EQ(report::ResultCell(1, j, c.columns).top, 133);
        EXPECT_EQ(report::ResultCell(13, j, c.columns).top, 133 + 25 * 12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ResultColumns,
    ::testing::Values(
        // Three columns: the last rule still at 680 although 40 + 3 x 213 = 679; 4..8 invisible.
        ColumnsCase{3, 213, {40, 253, 466, 680, 0, 0, 0, 0, 0}, {450, 325, 325, 450, 0, 0, 0, 0, 0}},
        ColumnsCase{4, 160, {40, 200, 360, 520, 680, 0, 0, 0, 0}, {450, 325, 325, 325, 450, 0, 0, 0, 0}},
        ColumnsCase{5, 128, {40, 168, 296, 424, 552, 680, 0, 0, 0}, {450, 325, 325, 325, 325, 450, 0, 0, 0}},
        ColumnsCase{7, 91, {40, 131, 222, 313, 404, 495, 586, 680, 0}, {450, 325, 325, 325, 325, 325, 325, 450, 0}},
        ColumnsCase{8, 80, {40, 120, 200, 280, 360, 440, 520, 600, 680}, {450, 325, 325, 325, 325, 325, 325, 325, 450}}));

TEST(ReportLayout, RulesAndHeaderCells)
{
    // Horizontal rules lie 25 apart from y 0, each 640 wide at x 40. Rule 5 at 125 therefore
    // divides header from results, and rule 18 at 450 ends the table.
    for (int i = 0; i < report::kHorizontalRules; ++i)
        EXPECT_EQ(report::HorizontalRule(i), (Rect{40, 25 * i, 640, 1})) << i;
    EXPECT_EQ(report::HorizontalRule(5).top, 125);   // header | results
    EXPECT_EQ(report::HorizontalRule(18).top, 450);  // end of the table
    const int sepX[] = {146, 358, 464};
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(report::HeaderSeparator(j), (Rect{sepX[j], 0, 1, 125})) << j;
    // Header text starts 20 to the right of the left edge or of its separator (40, 146, 358 and
    // 464 give 60, 166, 378 and 484) and 8 below its row's top rule.
    const int cellX[] = {60, 166, 378, 484};
    for (int i = 1; i <= 5; ++i)
        for (int k = 1; k <= 4; ++k) {
            const Rect r = report::HeaderCell(i, k);
            EXPECT_EQ(r.left, cellX[k - 1]);
            EXPECT_EQ(r.top, 25 * (i - 1) + 8);
        }
    EXPECT_EQ(report::kChart, (Rect{90, 456, 585, 457}));
    EXPECT_EQ(report::kTitleLabel.left, 150);
    EXPECT_EQ(report::kTitleLabel.top, 24);
    EXPECT_EQ(report::kTitleLabel.width, 411);
}

// Labels and fields 0..4 fill the left half of rows 1..5, and 5..9 fill the right half, each label
// followed by its field.
TEST(ReportLayout, HeaderTakesPanelFieldsInReportOrder)
{
    std::array<std::string, 10> labels, fields;
    for (int i = 0; i < 10; ++i) {
        labels[static_cast<std::size_t>(i)] = "L" + std::to_string(i);
        fields[static_cast<std::size_t>(i)] = "F" + std::to_string(i);
    }
    report::ReportTexts t;
    report::FillHeader(t, labels, fields);
    // Type | company, manufacturer | operator, number | instrument, factory date | test date,
    // location | remark.
    const std::array<std::array<std::string, 4>, 5> want = {{{"L0", "F0", "L5", "F5"},
                                                             {"L1", "F1", "L6", "F6"},
                                                             {"L2", "F2", "L7", "F7"},
                                                             {"L3", "F3", "L8", "F8"},
                                                             {"L4", "F4", "L9", "F9"}}};
    EXPECT_EQ(t.header, want);
}

// FillResults copies all 13 rows and the grid's columns, and blanks columns 3..7 even when they
// held stale text. A grid wider than the page is clipped to 8 columns, and its column 7 is still
// copied.
TEST(ReportLayout, ResultsCopyTheTableAndEmptyTheRest)
{
    ResultGrid g;
    g.setColumnCount(3);
    for (int r = 0; r < g.rowCount; ++r)
        for (int c = 0; c < 3; ++c)
            g.set(r, c, std::to_string(r) + ":" + std::to_string(c));
    report::ReportTexts t;
    for (auto& row : t.results)
        row.fill("stale");
    report::FillResults(t, g);
    EXPECT_EQ(t.rows, 13);
    EXPECT_EQ(t.cols, 3);
    EXPECT_EQ(t.results[0][0], "0:0");
    EXPECT_EQ(t.results[12][2], "12:2");
    for (const auto& row : t.results)
        for (int c = 3; c < 8; ++c)
            EXPECT_EQ(row[static_cast<std::size_t>(c)], "");

    ResultGrid wide;
    wide.setColumnCount(10);  // more than the page holds: clipped to 8
    wide.set(1, 7, "last");
    report::FillResults(t, wide);
    EXPECT_EQ(t.cols, 8);
    EXPECT_EQ(t.results[1][7], "last");
}

}  // namespace
