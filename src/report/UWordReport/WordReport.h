#pragma once
// The Word report: the template Model/Model.pat copied to the target, its first table
// filled with the test header and the visible results table, the chart picture put in
// place of the word "pic", saved. Runs against the office interface. Interface thread.

#include <string>

#include "ExcelReport.h"
#include "ExportFlow.h"
#include "OfficeServer.h"

// Size of the chart picture in the document, in points.
inline constexpr double kWordPictureWidth = 469;
inline constexpr double kWordPictureHeight = 350;

// Fills table 1: header values (rows 1..5, cells 2 and 4), then the results rows from row 6.
void FillWordTable(WordServer& word, const ReportContent& content);

// The verdicts after everything the template holds: a heading on a new page, the facts,
// then one table of the judged values with its column headings.
void AppendWordVerdict(WordServer& word, const report::VerdictTexts& verdict, bool chinese);

// The document work of the Word export. `templatePath` empty means the template is
// missing. On Done the caller waits 500 ms and opens the target; on Cancelled the target
// is gone; on Failed the target keeps its last saved state.
ExportOutcome RunWordExport(OfficeEngine& engine, ExportUi& ui, const ReportContent& content,
                            const std::string& picturePath, const std::string& templatePath,
                            const std::string& target);

inline constexpr const char* kWordStartFailedZh = "启动Word失败！\r\r请先安装Word！";
inline constexpr const char* kWordStartFailedEn = "Failed to start Word!\r\rPlease install Word!";
inline constexpr const char* kWordMismatchZh = "模板格式不匹配！";
inline constexpr const char* kWordMismatchEn = "The template format does not match!";
inline constexpr const char* kWordCopyFailedZh = "系统操作发生意外！";
inline constexpr const char* kWordCopyFailedEn = "Failed to export!";
