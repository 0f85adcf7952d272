#pragma once
// `vud analyse --summary DIR`: every test file under DIR analysed into one CSV row each.

#include <string>
#include <vector>

inline constexpr const char* kSummaryUsage =
    "analyse --summary DIR [--settings Vud.ini] [--lang zh|en] [--jobs N] [--limits LIMITS.ini [--reference REF.vud]]"
    " > summary.csv";

// args as given to `vud analyse`. Exit code: the number of files that could not be read
// plus, with --limits, the number of tests that fail them (at most 100); 2 for a usage
// error, 1 when DIR cannot be listed or the limit set or reference cannot be read.
int runAnalyseSummary(const std::vector<std::string>& args);
