#pragma once
// The Excel report: the one-sheet workbook with the title, the test header, the results
// table the main window shows, the note row and the chart picture. The sheet layout and
// the export steps run against the office interface; the window and `vud export` supply
// the content, the picture and the target. Interface thread.

#include <array>
#include <optional>
#include <string>

#include "ExportFlow.h"
#include "OfficeServer.h"
#include "ResultsTable.h"
#include "VerdictTable.h"

// What the Excel and Word reports show.
struct ReportContent {
    // The header fields in title-panel order: breaker type, manufacturer, serial number,
    // factory date, test location, testing company, operator, test instrument, test date,
    // remark.
    std::array<std::string, 10> header;
    ResultGrid table;  // the visible results table
    bool chinese = true;
    // The limit verdicts when the test has a limit set: an extra sheet after the report's
    // sheet, a table on a page of its own after the Word report's content.
    std::optional<report::VerdictTexts> verdict;
};

// The chart picture and the screen whose proportions size it on the sheet.
struct ChartPictureFile {
    std::string path;  // t.bmp in the program folder
    int screenWidth = 1024, screenHeight = 768;
};

// Height of the sheet's picture: screen height x 600 / screen width, halves to even.
int ExcelPictureHeight(int screenWidth, int screenHeight);

// Fills the active sheet: borders, widths, alignment, row-1 font, title, header rows,
// results rows, note row (in this order).
void WriteExcelSheet(SpreadsheetServer& xl, const ReportContent& content);

// The verdict sheet: heading, facts, then the table of judged values (failed ones first,
// their verdict cells filled in the grid's fail colour) from row 3 + number of facts.
void WriteVerdictSheet(SpreadsheetServer& xl, const report::VerdictTexts& verdict);
// Its name: "判定" / "Verdict".
const char* VerdictSheetName(bool chinese);

// The workbook work of the Excel export: new workbook saved as `target`, the sheet, the
// picture, the verdict sheet after it when there are verdicts, save; then every workbook closed and the server quit in every case. Warnings
// and progress go to `ui`.
ExportOutcome RunExcelExport(OfficeEngine& engine, ExportUi& ui, const ReportContent& content,
                             const ChartPictureFile& picture, const std::string& target);

inline constexpr const char* kExcelStartFailedZh = "启动Excel失败！";
inline constexpr const char* kExcelStartFailedEn = "Failed to start Excel!";
inline constexpr const char* kExcelFailedZh = "转换成Excel格式失败！";
inline constexpr const char* kExcelFailedEn = "Failed to export to Excel!";
inline constexpr const char* kExcelTipZh = "正在进行Excel报表转换，请稍候...";
inline constexpr const char* kExcelTipEn = "Exporting to Excel,please wait...";
