/*
 * Computes the pixel geometry of the on-screen report and fills its text grids. The layout is a
 * table from x 40 to 680 with 25-pixel rows, a header band down to y 125 split by three
 * separators, and result columns from y 125 to 450. The column count is clamped to
 * 1..kResultColsMax before any width is computed.
 */
#include "ReportLayout.h"

#include <algorithm>

namespace report {

namespace {

constexpr int kTableLeft = 40;
constexpr int kTableRight = 680;
constexpr int kRowHeight = 25;
constexpr int kHeaderBottom = 125;  // rule 5
constexpr int kTableBottom = 450;   // rule 18
constexpr std::array<int, kHeaderSeparators> kSeparatorX = {146, 358, 464};
constexpr std::array<int, kHeaderCols> kHeaderCellLeft = {60, 166, 378, 484};
// Where each header cell's text may run to: the next rule.
constexpr std::array<int, kHeaderCols> kHeaderCellRight = {146, 358, 464, 680};
constexpr int kCellTextHeight = 16;

int clampColumns(int columns) { return std::clamp(columns, 1, kResultColsMax); }

}  // namespace

// Rule i lies at y = 25 * i, so rule 5 is at 125, the header bottom.
Rect HorizontalRule(int i) { return Rect{kTableLeft, kRowHeight * i, kTableRight - kTableLeft, 1}; }

Rect HeaderSeparator(int j) { return Rect{kSeparatorX[static_cast<std::size_t>(j)], 0, 1, kHeaderBottom}; }

int ResultColumnWidth(int columns) { return (kTableRight - kTableLeft) / clampColumns(columns); }

Rect ResultRule(int j, int columns)
{
    const int c = clampColumns(columns);
    // The last rule is placed at the right edge rather than at 40 + width * c, so integer division
    // cannot leave a gap. With 3 columns the width is 213 and rule 3 sits at 680, not 679. Rules
    // beyond c collapse to zero height.
    const int x = j == c ? kTableRight : kTableLeft + ResultColumnWidth(c) * j;
    if (j > c)
        return Rect{x, kHeaderBottom, 1, 0};
    if (j == 0 || j == c)
        return Rect{x, 0, 1, kTableBottom};
    return Rect{x, kHeaderBottom, 1, kTableBottom - kHeaderBottom};
}

Rect HeaderCell(int row, int col)
{
    const auto k = static_cast<std::size_t>(col - 1);
    // Row and col are 1-based. Row 1 text starts at y 8 and row 2 at y 33, and column 1 spans x
    // 60..146.
    return Rect{kHeaderCellLeft[k], kRowHeight * (row - 1) + 8, kHeaderCellRight[k] - kHeaderCellLeft[k],
                kCellTextHeight};
}

Rect ResultCell(int row, int col, int columns)
{
    const int w = ResultColumnWidth(columns);
    // Col is 0-based and row is 1-based. Row 1 starts at y 133, 8 pixels below the header band,
    // and the width leaves a 20-pixel margin.
    return Rect{60 + w * col, 133 + kRowHeight * (row - 1), w - 20, kCellTextHeight};
}

void FillHeader(ReportTexts& t, const std::array<std::string, 10>& labels, const std::array<std::string, 10>& fields)
{
    for (int i = 0; i < kHeaderRows; ++i) {
        const auto [left, right] = kHeaderFields[static_cast<std::size_t>(i)];
        auto& row = t.header[static_cast<std::size_t>(i)];
        row[0] = labels[static_cast<std::size_t>(left)];
        row[1] = fields[static_cast<std::size_t>(left)];
        row[2] = labels[static_cast<std::size_t>(right)];
        row[3] = fields[static_cast<std::size_t>(right)];
    }
}

void FillResults(ReportTexts& t, const ResultGrid& table)
{
    t.rows = std::clamp(table.rowCount, 0, kResultRowsMax);
    t.cols = std::clamp(table.colCount, 0, kResultColsMax);
    // Every cell outside the clamped size is cleared, so a smaller table never shows texts left
    // from an earlier one.
    for (int r = 0; r < kResultRowsMax; ++r)
        for (int c = 0; c < kResultColsMax; ++c)
            t.results[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                r < t.rows && c < t.cols ? table.cell(r, c) : std::string();
}

}  // namespace report
