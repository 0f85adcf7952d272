#pragma once
// The contents of the results page: the per-channel table SGData, the three-phase table
// sgData1, and the title panel. A plain model of UTF-8 cell texts that the GUI grids, the
// printed report and the exports display as they stand. Plain C++; interface thread.

#include <array>
#include <string>
#include <vector>

#include "AnalysisResults.h"
#include "GlobVar.h"
#include "SampleAccess.h"

inline constexpr int kResultRows = 13;

// Rows x columns of UTF-8 texts; row 0 and column 0 are fixed.
struct ResultGrid {
    int rowCount = kResultRows;
    int colCount = 0;
    std::vector<std::vector<std::string>> cells;  // [row][col]

    void setColumnCount(int columns);
    const std::string& cell(int row, int col) const;  // "" outside the grid
    void set(int row, int col, std::string text);      // ignored outside the grid
    // Width of each column: an equal share of the area's width less 10 pixels.
    int columnWidth(int areaWidth) const;
};

// The ten fields of the title panel, in panel order.
inline constexpr std::array<const char*, 10> kTitleFieldNames = {
    "EdtDuanluType", "EdtDuanluAddr", "EdtDuanluCoop", "EdtDuanluNum", "EdtDuanluDate",
    "EdtSetSYDD",    "EdtUserCoop",   "EdtTestUser",   "EdtTestDate",  "EdtRemark"};
// Their Chinese labels, in the same order (English labels come from the language file).
inline constexpr std::array<const char*, 10> kTitleFieldLabels = {
    "型号规格", "制造单位", "出厂编号", "出厂日期", "实验地点",
    "实验单位", "实验人员", "实验仪器", "试验日期", "备    注"};
inline constexpr const char* kTitleTip = "注：时间(ms),速度(m/s),行程(mm)。";

struct ResultsTables {
    ResultGrid SGData, sgData1;
    bool threePhaseVisible = false;     // sgData1 shown (iTestMode 4), else SGData
    std::array<std::string, 10> title;  // texts of kTitleFieldNames

    const ResultGrid& visible() const { return threePhaseVisible ? sgData1 : SGData; }
    const char* visibleName() const { return threePhaseVisible ? "sgData1" : "SGData"; }
};

// Which table shows, the column count of SGData, the fixed labels of both tables in the
// language of gbChinese; clears every data cell and the title panel.
void LayoutTables(const MeasurementModel& m, ResultsTables& t);

// The result writers, in the order RefreshResults calls them.
void WriteContactResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t);
// Close and open tests: current length, stroke, gap, over-travel, velocities, sync.
void WriteSummaryResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t);
// Overshoot and rebound (chart build, travel view, close and open tests only).
void WriteOvershootResults(const SampleSet& s, const AnalysisResults& r, ResultsTables& t);

// Title panel texts from TestTitle.
void ShowTitle(const MeasurementModel& m, ResultsTables& t);

// A data cell (not fixed, not the label column 4 of a close or open SGData) is drawn
// highlighted when selected. In SGData editing is on for compound operations and for any
// column but 0 and 4.
bool IsDataCell(bool threePhaseTable, int iOperateMode, int row, int col);
bool CellEditable(int iOperateMode, int col);
