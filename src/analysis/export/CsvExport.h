#pragma once
// The recording in memory as a CSV table for spreadsheets: UTF-8 (with a byte-order mark,
// so spreadsheets take it as UTF-8), comma separated, decimal point, CR LF rows, a header
// row with units, then one row per sample of the views as analysed:
//   time (ms), coil current (A), travel (mm; only for tests that record it), median-filtered
//   coil current (A), and one 0/1 column per shown contact (1 = closed).
// Values are the analysis' own conversions: current in whole mA, travel in hundredths of
// a millimetre by the test's sensor scaling. Rows are streamed, never held in memory.

#include <string>
#include <string_view>

#include "ExportStatus.h"
#include "GlobVar.h"

// Writes the table to `path` atomically. The filtered current is the model's
// FilteredCurrent when it matches the views, else the filter runs here. Column titles in
// Chinese when `chinese`.
ExportStatus ExportCsv(const MeasurementModel& m, const std::string& path, bool chinese,
                       const ExportProgress& progress = {});

// One CSV field: quoted when it holds a comma, a quote or a line break. A text that a
// spreadsheet would take for a formula (leading = + - @, and not a plain number) gets a
// leading apostrophe.
std::string CsvField(std::string_view text);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
