#pragma once
// `vud analyse --summary DIR`: every test file under DIR analysed into one CSV row each.

#include <string>
#include <vector>

inline constexpr const char* kSummaryUsage =
    "analyse --summary DIR [--settings Vud.ini] [--lang zh|en] [--jobs N] > summary.csv";

// args as given to `vud analyse`. Exit code: the number of files that failed (at most
// 100), 2 for a usage error, 1 when DIR cannot be listed.
int runAnalyseSummary(const std::vector<std::string>& args);
