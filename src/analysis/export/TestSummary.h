#pragma once
// The batch summary: every test file under a folder analysed as the window would analyse
// it, one CSV row per test. Plain C++.
//
// Columns: the file path; the reader's message for a file that cannot be read (blank
// otherwise); the header texts; test mode, operation and sample rate; then every value the
// visible results table shows, each in a column of its own meaning (per-channel times,
// bounces, the summary values, the per-phase values of the three-phase table), blank where
// the table has none. Values are the table's own texts.

#include <functional>
#include <string>
#include <vector>

#include "GlobVar.h"
#include "LimitJudge.h"

// With a limit set, two columns follow the values: the test's verdict and its failed values.
struct SummaryLimits {
    const LimitSet* set = nullptr;
    ReferenceTables reference;  // for relative limits
};

// The header row's fields.
std::vector<std::string> SummaryHeader(bool chinese, bool withVerdict = false);

// One test's fields (as many as the header). `settings` is the model the test is opened
// over (SettingsModel); `failed` is set when the file could not be read. Any thread.
// `failsLimits` is set when a value fails the limit set.
std::vector<std::string> SummaryRow(const MeasurementModel& settings, const std::string& path, bool& failed,
                                    const SummaryLimits& limits = {}, bool* failsLimits = nullptr);

// A line of CSV from fields (CR LF at the end).
std::string CsvLine(const std::vector<std::string>& fields);

// What a folder holds: the *.vud files (any case of the extension) in it and below, and
// the folders that could not be listed, together in order of their paths.
struct SummaryEntry {
    std::string path;
    std::string error;  // set for a folder that could not be listed
};
std::vector<SummaryEntry> FindTestFiles(const std::string& folder, std::string& error);

// Analyses the entries on `jobs` threads and hands each line (header first) to `emit` in
// entry order on the calling thread. Returns the number of entries that failed; with limits,
// `failedTests` counts the tests that fail them.
int RunSummary(const std::vector<SummaryEntry>& entries, const MeasurementModel& settings, int jobs,
               const std::function<void(const std::string& line)>& emit, const SummaryLimits& limits = {},
               int* failedTests = nullptr);
