/*
 * Turns analysis results into the texts of the results page: the per-channel table SGData, the
 * three-phase table sgData1 and the ten title fields. LayoutTables runs first. It sizes SGData
 * from the heading row of the operation, which also wipes every cell, and then writes the fixed
 * labels in the chosen language. The writers then fill only data cells through ResultGrid::set, so
 * the row and column numbers they use must match the label tables here. ShowTitle fills the title
 * array, and IsDataCell and CellEditable answer cell queries from the grids.
 */
#include "ResultsTable.h"

#include <cstdio>

#include "TextCodec.h"
#include "TravelAnalysis.h"

namespace {

// One fixed label in both languages; pickLabel in LayoutTables picks zh when gbChinese is set,
// else en.
struct Label {
    const char* zh;
    const char* en;
};

// cell() returns a reference, so the out-of-range answer needs static storage rather than a
// temporary.
const std::string kEmpty;

// Row 0 of SGData by operation.
const std::vector<Label>& headings(int op)
{
    // The size of each inner list sets SGData's column count for that operation: 6 for close and
    // open, 3, 5, 8 and 6 for codes 2 to 5. Each count is one more than the values
    // WriteContactResults writes. In close and open the two empty headings head the summary label
    // column 4 and its value column 5.
    static const std::vector<std::vector<Label>> all = {
        {{"合闸", "Close"}, {"合闸时间", "Close Time"}, {"弹跳时间", "Bounce"}, {"弹跳次数", "Cycle"}, {"", ""}, {"", ""}},
        {{"分闸", "Open"}, {"分闸时间", "Open Time"}, {"弹跳时间", "Bounce"}, {"弹跳次数", "Cycle"}, {"", ""}, {"", ""}},
        {{"合分", "Close Open"}, {"合闸时间", "Close time"}, {"金短时间", "C-O TIME"}},
        {{"分合", "Open Close"}, {"分闸时间", "Open Time"}, {"无流时间", "Dead time"}, {"分合时间", "O-C Time"},
         {"重合时间", "Reclosing time"}},
        {{"分合分", "O-c-O"}, {"初分时间", "First open time"}, {"合闸时间", "Close time"}, {"再分时间", "Reopen time"},
         {"金短时间", "C-O TIME"}, {"无流时间", "Dead time"}, {"分合时间", "o-c time"}, {"重合时间", "Reclosing time"}},
        {{"合分合", "C-open-c"}, {"合闸时间", "Close Time"}, {"金短时间", "C-O TIME"}, {"无流时间", "Dead time"},
         {"分合时间", "O-C Time"}, {"重合时间", "Reclosing time"}},
    };
    // An operation code outside 0..5 gets a bare six-column table.
    static const std::vector<Label> unknown(6, Label{"", ""});
    // Both branches return a reference to static data, so the caller may keep it.
    return op >= 0 && op < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(op)] : unknown;
}

// Column 4 of SGData in close and open operations.
constexpr std::array<Label, 12> kSummaryLabels = {{
    {"A相同期", "delta A"},
    {"B相同期", "delta B"},
    {"C相同期", "delta C"},
    {"三相同期", "delta ABC"},
    {"辅开切时", "Current length"},
    {"总行程", "Stroke"},
    {"开距", "Contact sep"},
    {"超行程", "Contact length"},
    {"过冲行程", "overshoot"},
    {"反弹行程", "rebound"},
    {"速度", "velocity"},
    {"最大速度", "Max velocity"},
}};

// Column 0 heading is empty; columns 1 to 3 are the phases that WriteContactResults and
// WriteSummaryResults fill as p + 1.
constexpr std::array<Label, 4> kPhaseHeadings = {{{"", ""}, {"A 相", "Phase A"}, {"B 相", "Phase B"}, {"C 相", "Phase C"}}};

// Entry r - 1 labels row r of sgData1. The writers use the same order: rows 1 to 3 for contacts, 4
// to 6 and 9 to 12 for the summary, 7 and 8 for overshoot and rebound.
constexpr std::array<Label, 12> kThreePhaseLabels = {{
    {"合/分时间", "Operate Time"},
    {"弹跳时间", "Bounce Time"},
    {"弹跳次数", "Bounce Cyc."},
    {"总行程", "Stroke"},
    {"开距", "Gap"},
    {"超程", "Over travel"},
    {"过冲", "Over shoot"},
    {"反弹", "Rebound"},
    {"平均速度", "AverageVe."},
    {"最大速度", "MaxVelo."},
    {"辅开切时", "Cur.Length"},
    {"不同期", "Delta ABC"},
}};

// Codes 0 and 1 are the close and open operations, the only ones with phase rows and the summary
// column.
bool closeOrOpen(int op) { return op == 0 || op == 1; }

// 24 bytes hold any int in decimal with its sign.
std::string formatInt(int v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

// Always two decimals, unlike the time and travel formatters, whose precision follows the sample
// rate.
std::string formatAverage(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Title strings are stored as GBK bytes; the grids and title hold UTF-8, so each one is converted
// here.
std::string text(const String128& s) { return gbkToUtf8(s.bytes()); }

}  // namespace

// Every row is replaced with empty strings, so a call clears all contents; rowCount stays as it
// was.
void ResultGrid::setColumnCount(int columns)
{
    colCount = columns;
    cells.assign(static_cast<std::size_t>(rowCount), std::vector<std::string>(static_cast<std::size_t>(columns)));
}

// Out-of-range reads give kEmpty, so callers need no bounds check.
const std::string& ResultGrid::cell(int row, int col) const
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount) return kEmpty;
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// Out-of-range writes are dropped silently, so a writer that names a missing column changes
// nothing.
void ResultGrid::set(int row, int col, std::string value)
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount) return;
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(value);
}

// For example, areaWidth 610 with 6 columns gives 600 / 6 = 100. The remainder is dropped, and 0
// columns gives 0 instead of dividing by zero.
int ResultGrid::columnWidth(int areaWidth) const { return colCount > 0 ? (areaWidth - 10) / colCount : 0; }

void LayoutTables(const MeasurementModel& m, ResultsTables& t)
{
    const int op = m.TestSettings.iOperateMode;
    const auto pickLabel = [&](const Label& l) { return std::string(m.gbChinese ? l.zh : l.en); };
    // Only iTestMode 4 shows the three-phase table; visible() follows this flag.
    t.threePhaseVisible = m.TestSettings.iTestMode == 4;

    const std::vector<Label>& head = headings(op);
    // The column count must be set before any label is written, because set() ignores columns that
    // do not exist yet.
    t.SGData.setColumnCount(static_cast<int>(head.size()));
    for (std::size_t c = 0; c < head.size(); ++c) t.SGData.set(0, static_cast<int>(c), pickLabel(head[c]));
    for (int k = 1; k <= kChannelCount; ++k) {
        char name[8];
        // Channels 1 to 4, 5 to 8 and 9 to 12 become A, B and C with index (k - 1) % 4 + 1; for
        // example, k = 6 gives "B2".
        std::snprintf(name, sizeof name, "%s%d", k <= 4 ? "A" : k <= 8 ? "B" : "C", (k - 1) % 4 + 1);
        t.SGData.set(k, 0, name);
        // Row k's label in column 4 names the value that WriteSummaryResults later puts in column
        // 5 of the same row.
        if (closeOrOpen(op)) t.SGData.set(k, 4, pickLabel(kSummaryLabels[static_cast<std::size_t>(k - 1)]));
    }

    t.sgData1.setColumnCount(4);
    for (int c = 0; c < 4; ++c) t.sgData1.set(0, c, pickLabel(kPhaseHeadings[static_cast<std::size_t>(c)]));
    for (int row = 1; row < kResultRows; ++row) t.sgData1.set(row, 0, pickLabel(kThreePhaseLabels[static_cast<std::size_t>(row - 1)]));

    // Cleared here and refilled only by ShowTitle.
    t.title.fill(std::string());
}

// Writes only enabled channels, so disabled rows keep the blanks left by LayoutTables. Values go
// in columns 1 onward in the order of headings(op); an unknown operation gives an empty row and
// writes nothing.
void WriteContactResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t)
{
    const TDataTableType& set = s.settings();
    const int op = set.iOperateMode;
    for (int k = 1; k <= kChannelCount; ++k) {
        if (!channelEnabled(set, k)) continue;
        const std::size_t i = static_cast<std::size_t>(k - 1);
        std::vector<std::string> row;
        switch (op) {
        case 0:
        case 1:
            row = {s.formatTime(r.OperateTime[i]), s.formatTime(r.BounceTime[i]), formatInt(r.BounceCycles[i])};
            break;
        case 2:
            row = {s.formatTime(r.CloseTime[i]), s.formatTime(r.CloseOpenTime[i])};
            break;
        case 3:
            row = {s.formatTime(r.OpenTime[i]), s.formatTime(r.DeadTime[i]), s.formatTime(r.OpenCloseTime[i]),
                   s.formatTime(r.ReclosingTime[i])};
            break;
        case 4:
            row = {s.formatTime(r.FirstOpenTime[i]), s.formatTime(r.CloseTime[i]),    s.formatTime(r.ReopenTime[i]),
                   s.formatTime(r.CloseOpenTime[i]), s.formatTime(r.DeadTime[i]),     s.formatTime(r.OpenCloseTime[i]),
                   s.formatTime(r.ReclosingTime[i])};
            break;
        case 5:
            row = {s.formatTime(r.CloseTime[i]), s.formatTime(r.CloseOpenTime[i]), s.formatTime(r.DeadTime[i]),
                   s.formatTime(r.OpenCloseTime[i]), s.formatTime(r.ReclosingTime[i])};
            break;
        default:
            break;
        }
        for (std::size_t c = 0; c < row.size(); ++c) t.SGData.set(k, static_cast<int>(c) + 1, std::move(row[c]));
    }

    // The Phase* arrays are filled by AnalyseContacts for close and open only.
    if (!closeOrOpen(op)) return;
    for (int p = 0; p < kPhases; ++p) {
        t.sgData1.set(1, p + 1, s.formatTime(r.PhaseOperateTime[static_cast<std::size_t>(p)]));
        t.sgData1.set(2, p + 1, s.formatTime(r.PhaseBounceTime[static_cast<std::size_t>(p)]));
        t.sgData1.set(3, p + 1, formatInt(r.PhaseBounceCycles[static_cast<std::size_t>(p)]));
    }
}

// Rows 1 to 4 of column 5 get the A, B, C and three-phase sync spreads, matching the first four
// summary labels. Every other row is written only when its display flag is exactly 1.
void WriteSummaryResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t)
{
    const TDataTableType& set = s.settings();
    if (!closeOrOpen(set.iOperateMode)) return;
    ResultGrid& g = t.SGData;
    for (int row = 1; row <= 4; ++row) g.set(row, 5, s.formatTime(r.SyncSpread[static_cast<std::size_t>(row - 1)]));
    if (set.iSwitchTimeDisplay == 1) g.set(5, 5, s.formatTime(r.CurrentLength));
    if (set.iAllDistanceDisplay == 1) g.set(6, 5, s.formatTravel(r.Stroke));
    if (set.iOpenDistanceDisplay == 1) g.set(7, 5, s.formatTravel(r.ContactGap[0]));
    if (set.iOverDistanceDisplay == 1) g.set(8, 5, s.formatTravel(r.OverTravel[0]));
    if (set.iSpeedDisplay == 1) g.set(11, 5, formatAverage(r.AverageVelocity[0]));
    if (set.iMaxSpeedDisplay == 1) g.set(12, 5, FormatVelocity(RaisedMaxVelocity(r.MaxVelocity, r.AverageVelocity[0])));

    ResultGrid& h = t.sgData1;
    for (int p = 0; p < kPhases; ++p) {
        const int c = p + 1;
        const std::size_t i = static_cast<std::size_t>(p);
        // Stroke is one value repeated in every phase column, while gap, over-travel and average
        // velocity are per phase.
        h.set(4, c, s.formatTravel(r.Stroke));
        h.set(5, c, s.formatTravel(r.ContactGap[i]));
        h.set(6, c, s.formatTravel(r.OverTravel[i]));
        h.set(9, c, formatAverage(r.AverageVelocity[i]));
        // Each phase's maximum is compared with that phase's own average.
        h.set(10, c, FormatVelocity(RaisedMaxVelocity(r.MaxVelocity, r.AverageVelocity[i])));
        if (set.iSwitchTimeDisplay == 1) h.set(11, c, s.formatTime(r.CurrentLength));
        // The three-phase spread, index 3, is repeated in each phase column.
        h.set(12, c, s.formatTime(r.SyncSpread[3]));
    }
}

// Rows 9 and 10 of SGData and rows 7 and 8 of sgData1 are the overshoot and rebound labels; one
// value repeats in all three phase columns.
void WriteOvershootResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t)
{
    const TDataTableType& set = s.settings();
    // Compound operations end at the opposite position: measured there the values would show
    // nearly the whole stroke, so they are left out.
    if (!closeOrOpen(set.iOperateMode)) return;
    if (set.iExcessDistanceDisplay == 1) t.SGData.set(9, 5, s.formatTravel(r.Overshoot));
    if (set.iReboundDistanceDisplay == 1) t.SGData.set(10, 5, s.formatTravel(r.Rebound));
    for (int c = 1; c <= kPhases; ++c) {
        t.sgData1.set(7, c, s.formatTravel(r.Overshoot));
        t.sgData1.set(8, c, s.formatTravel(r.Rebound));
    }
}

// The factory date is zero-padded to 4-2-2 digits, while the test date is unpadded and its time is
// padded to two digits. The ten entries follow panel order, with the factory date fourth and the
// test time ninth.
void ShowTitle(const MeasurementModel& m, ResultsTables& t)
{
    const TTestTitle& h = m.TestTitle;
    char factory[64], tested[96];
    std::snprintf(factory, sizeof factory, "%.4d-%.2d-%.2d", h.iSetY, h.iSetM, h.iSetD);
    std::snprintf(tested, sizeof tested, "%d-%d-%d %.2d:%.2d:%.2d", h.iTestY, h.iTestM, h.iTestD, h.iTestH, h.iTestN,
                  h.iTestS);
    t.title = {text(h.strSetXHGG), text(h.strSetZZDW), text(h.strSetCCBH), factory,           text(h.strSetSYDD),
               text(h.strSetSYDW), text(h.strSetSYRY), text(h.strSetSYYQ), tested, text(h.strSetBZ)};
}

// Row 0 and column 0 are fixed. In SGData for close and open, column 4 holds labels, so it is not
// a data cell; every other cell is.
bool IsDataCell(bool threePhaseTable, int iOperateMode, int row, int col)
{
    if (row == 0 || col == 0) return false;
    return threePhaseTable || !(closeOrOpen(iOperateMode) && col == 4);
}

// Codes above 1 allow editing every column; any other code blocks columns 0 and 4.
bool CellEditable(int iOperateMode, int col) { return iOperateMode > 1 || (col != 0 && col != 4); }
