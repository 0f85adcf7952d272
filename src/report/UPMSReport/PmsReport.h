#pragma once
// The PMS test-item export: a workbook for the utility's equipment-management system with
// the cover sheet "首页" and one test-item sheet (code, columns, one row per shown contact
// channel). Fourteen items, each chosen by one of 28 file-type entries of the save dialog
// (add and overwrite). Layout and export steps run against the office interface; Chinese
// only. Interface thread.

#include <array>
#include <string>
#include <vector>

#include "ExportFlow.h"
#include "OfficeServer.h"
#include "ResultsTable.h"

enum class PmsFamily { Velocity, Time, Voltage, Sf6Mechanical, GisVoltage, ContactVelocity, Sf6Voltage };

struct PmsItem {
    int code;
    const char* fileType;  // the file-type text before "(添加)" / "(覆盖)"
    const char* name;      // item name
    const char* sheetCode;
    PmsFamily family;
};

// The fourteen items in the order of the file-type list.
const std::vector<PmsItem>& PmsItems();
// The item of a code; null for any other code.
const PmsItem* FindPmsItem(int code);

// The 28 file-type entries (add, then overwrite, for each item) as save-dialog filters:
// "<text>(添加)(*.xls)", "<text>(覆盖)(*.xls)".
std::vector<std::string> PmsFileTypes();
// The item of a file-type entry (0..27); null outside.
const PmsItem* PmsItemOfFileType(int index);

// Everything the PMS workbook shows of the test.
struct PmsContent {
    ResultGrid perChannel;               // SGData
    std::array<bool, 12> shown{};        // iTimeDisplay1..12 == 1
    std::array<double, 12> velocity{};   // AverageVelocity of each channel, m/s
    int operateMode = 0;                 // 0 close, 1 open, others compound
    int testVoltage = 0;                 // iTestVoltage
    int ratedVoltage = 0;                // iM1StopVoltage
    // Cover sheet.
    std::string operatorName, manufacturer, remark;  // strRestSYRY, strRestZZDW, strRestBZ
    int factoryYear = 1900, factoryMonth = 0, factoryDay = 0;
    int testYear = 0, testMonth = 0, testDay = 0, testHour = 0, testMinute = 0, testSecond = 0;
    int todayYear = 0, todayMonth = 0, todayDay = 0;
    std::string now;  // current date and time in the system's short format
};

// Fill colours (0xBBGGRR).
inline constexpr std::uint32_t kPmsLightBlue = 0xF0CAA6;  // RGB(166, 202, 240)
inline constexpr std::uint32_t kPmsRed = 0x0000FF;
inline constexpr std::uint32_t kPmsYellow = 0x00FFFF;
inline constexpr std::uint32_t kPmsSilver = 0xC0C0C0;
inline constexpr std::uint32_t kPmsWhite = 0xFFFFFF;

// The cover sheet of `item` into the active sheet.
void WritePmsCover(SpreadsheetServer& xl, const PmsItem& item, const PmsContent& content);
// The item sheet of `item` into the active sheet (name, code row, headings, data rows).
void WritePmsItemSheet(SpreadsheetServer& xl, const PmsItem& item, const PmsContent& content);
// Code + "," + item name, cut to 31 characters.
std::string PmsSheetName(const PmsItem& item);

// The workbook work: an existing target (`targetExists`) is opened and its second sheet
// overwritten; otherwise a new workbook gets the cover and the item sheet. Every workbook
// is closed and the server quit in every case.
ExportOutcome RunPmsExport(OfficeEngine& engine, ExportUi& ui, const PmsItem& item, const PmsContent& content,
                           const std::string& target, bool targetExists);

struct MeasurementModel;
struct SampleSet;
struct AnalysisResults;

// The content from the model, the per-channel table (as shown) and the analysis of the
// test; `today` / `now` are the export's clock (year, month, day; short date and time).
PmsContent MakePmsContent(const MeasurementModel& m, const ResultGrid& perChannel, const SampleSet* samples,
                          const AnalysisResults& results, int todayYear, int todayMonth, int todayDay,
                          const std::string& now);
