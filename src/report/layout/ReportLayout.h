#pragma once
// The one-page test report as geometry and texts: bands, rules, cells and fixed labels in
// report units of 1/96 inch, each measured from the top-left corner of the band that holds
// it, and the texts copied from the header panel and the visible results table. Plain C++;
// the drawing (report/UDlgMainReport) places these on the page.

#include <array>
#include <string>
#include <vector>

#include "ResultsTable.h"

namespace report {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr int kMarginMm = 10;  // all four sides of the A4 portrait page
inline constexpr int kTitleBandHeight = 75;
inline constexpr int kDetailBandHeight = 920;

inline constexpr int kHeaderRows = 5, kHeaderCols = 4;
inline constexpr int kResultRowsMax = 13, kResultColsMax = 8;
inline constexpr int kHorizontalRules = 19;
inline constexpr int kHeaderSeparators = 3;

// Title band: the label QRlblTitle, bold 20 pt in the Kai face, centred.
inline constexpr Rect kTitleLabel{150, 24, 411, 27};
inline constexpr int kTitlePointSize = 20;
inline constexpr const char* kTitleFontFamily = "楷体_GB2312";
inline constexpr const char* kTitleCaption = "KMzaradadizu(V3.5)";

// Detail band.
inline constexpr int kCellPointSize = 8;
inline constexpr Rect kChart{90, 456, 585, 457};
inline constexpr std::array<int, 12> kChannelLabelTops = {475, 492, 506, 527, 540, 561,
                                                          582, 595, 608, 629, 642, 663};
inline constexpr int kChannelLabelLeft = 64;
inline constexpr int kChannelLabelPointSize = 10;

// Horizontal rule i (0..18): the table's rows; rule 5 ends the header block, rule 18 the table.
Rect HorizontalRule(int i);
// Header separator j (0..2) at x = 146, 358, 464 through the header block.
Rect HeaderSeparator(int j);
// Width of each results column for `columns` (1..8) table columns: 640 div C.
int ResultColumnWidth(int columns);
// Results rule j (0..8) for C columns: x = 40 + w j, rule C at 680; rules 0 and C through
// the whole table, inner rules through the results block, rules beyond C of height 0.
Rect ResultRule(int j, int columns);
// Header cell (row 1..5, column 1..4): left 60, 166, 378, 484, top 25 (row - 1) + 8; its
// width reaches the next rule.
Rect HeaderCell(int row, int col);
// Results cell (row 1..13, column 0..C-1): left 60 + w j, top 133 + 25 (row - 1).
Rect ResultCell(int row, int col, int columns);

// Fixed labels of the detail band beside the chart and under the table.
struct FixedLabel {
    const char* name;     // component name, the language file's key
    const char* caption;  // designed caption
    int left, top;
    int pointSize;
};
inline constexpr FixedLabel kQRLP1{"QRLP1", "断口", 56, 452, 8};
inline constexpr FixedLabel kQRLP2{"QRLP2", "动杆", 56, 720, 8};
inline constexpr FixedLabel kQRLP3{"QRLP3", "线圈", 56, 840, 8};
inline constexpr FixedLabel kQRLTip{"QRLTip", "注：时间(ms),速度(m/s),距离(mm)。", 40, 950, 8};
inline constexpr FixedLabel kTravelLabel{"QRLTravel", "", 56, 744, 8};
inline constexpr FixedLabel kCurrentLabel{"QRLCurrent", "", 56, 864, 8};

// The texts one report prints.
struct ReportTexts {
    std::array<std::array<std::string, kHeaderCols>, kHeaderRows> header;  // [row][col]
    std::array<std::array<std::string, kResultColsMax>, kResultRowsMax> results;
    int rows = 0, cols = 0;  // R and C of the table copied
    // Translated captions of the fixed labels.
    std::string title = kTitleCaption;
    std::string qrlp1 = kQRLP1.caption, qrlp2 = kQRLP2.caption, qrlp3 = kQRLP3.caption;
    std::string tip = kQRLTip.caption;
};

// Header row i (0..4) takes panel fields (left, right) in this order: breaker type | testing
// company, manufacturer | operator, serial number | instrument, factory date | test date,
// test location | remark. Indices into the panel order of kTitleFieldNames.
inline constexpr std::array<std::array<int, 2>, kHeaderRows> kHeaderFields = {
    {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}};

// Header texts from the ten panel labels and fields (panel order).
void FillHeader(ReportTexts& t, const std::array<std::string, 10>& labels,
                const std::array<std::string, 10>& fields);
// Results texts from a table: R and C clipped to 13 and 8, cells beyond C emptied.
void FillResults(ReportTexts& t, const ResultGrid& table);

}  // namespace report
