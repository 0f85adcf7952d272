#pragma once
// The verdict of a test against its limit set as the printed report's extra page and the
// office exports' extra sheet / appended table show it: a heading, the facts (test, limit
// set, reference test, overall verdict with counts) and one row per judged value, failed
// ones first. Texts in the report's language; the geometry of the printed page in report
// units of 1/96 inch, like the report's first page. Plain C++.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "LimitJudge.h"
#include "ReportLayout.h"
#include "ResultsTable.h"

namespace report {

inline constexpr int kVerdictColumns = 6;  // value, channel, shown value, limit, verdict, by how much

struct VerdictRow {
    std::array<std::string, kVerdictColumns> cells;
    Verdict verdict = Verdict::NoLimit;
};

struct VerdictTexts {
    std::string heading;                                    // the page's / sheet's title
    std::vector<std::pair<std::string, std::string>> facts;  // label, text
    Verdict overall = Verdict::NoLimit;
    std::array<std::string, kVerdictColumns> columns;       // column headings
    std::vector<VerdictRow> rows;
};

// What the heading names besides the verdicts.
struct VerdictSource {
    std::string testName;       // the test's file name (or the window's name for an unsaved test)
    std::string setName;        // the set's Name, else its file name
    std::string referenceName;  // the reference test's file name; empty = none
};

// Rows: failed values first, then those that could not be judged, then the passed ones,
// each group in the table's order. `shown` is the table judged (for the values as shown).
VerdictTexts MakeVerdictTexts(const TableJudgement& judgement, const ResultGrid& shown, const VerdictSource& source,
                              bool chinese);

// The value name of a limit key with its unit, e.g. "合闸时间 (ms)" / "Close time (ms)".
std::string VerdictValueName(const std::string& key, bool chinese);

// Page geometry. The verdict pages follow the report's page; each has the report's title
// band (the heading in the title's place) and a detail area below it.
inline constexpr int kVerdictRowHeight = 20;
inline constexpr int kVerdictFactHeight = 20;
inline constexpr int kVerdictTableTopFirst = 110;  // below four fact lines
inline constexpr int kVerdictTableTopNext = 0;
inline constexpr int kVerdictDetailHeight = 960;   // printable A4 height 1047 less the title band
inline constexpr std::array<int, kVerdictColumns + 1> kVerdictColumnX = {40, 190, 250, 320, 510, 580, 680};

// Data rows on the first verdict page and on each further one (the column headings repeat).
int VerdictRowsPerPage(bool firstPage);
// Verdict pages needed for `rows` judged values (at least one: the facts).
int VerdictPageCount(int rows);
// The first row and the number of rows on verdict page `page` (0-based).
std::pair<int, int> VerdictRowsOnPage(int page, int rows);
// Top of the column-heading row on a verdict page, in the detail area.
int VerdictTableTop(bool firstPage);
// Cell (`line` 0 = headings, 1.. data rows of the page; column 0..5), text inset 4 units.
Rect VerdictCell(bool firstPage, int line, int column);
// Fact line i (0..) of the first verdict page.
Rect VerdictFact(int i);

}  // namespace report
