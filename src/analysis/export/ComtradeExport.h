#pragma once
// The recording in memory as a COMTRADE record (IEEE C37.111-1999): a .cfg text file and a
// BINARY .dat file. Plain C++.
//
// Content: station name = breaker type, recording device = serial number; analogue
// channels for the coil current (A) and, when the test records it, the travel (mm, by the
// sensor scaling of the test); one digital channel per wired contact A1..C4 (1 = closed);
// the rate and samples of the views as analysed; the test date and time as the first-sample
// and trigger stamps; line frequency 50 Hz. Analogue samples are the recorded 16-bit counts
// (shifted into the signed range only when a count exceeds 32767), so a = the count's scale
// and b undoes the shift; min and max are the smallest and largest value stored.

#include <string>

#include "ExportStatus.h"
#include "GlobVar.h"

struct ComtradePaths {
    std::string cfg, dat;
};
// OUT, OUT.cfg or OUT.dat all name the pair OUT.cfg + OUT.dat.
ComtradePaths ComtradeFilesFor(const std::string& out);

// The .cfg text (CR LF line ends, texts in the test file's own code page).
std::string ComtradeConfig(const MeasurementModel& m);

// Writes both files. Each appears complete or not at all; a failure or a cancel leaves any
// older pair of that name as it was. The model's views must not change meanwhile.
ExportStatus ExportComtrade(const MeasurementModel& m, const std::string& out,
                            const ExportProgress& progress = {});
