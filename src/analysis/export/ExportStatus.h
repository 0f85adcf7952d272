#pragma once
// What an export returns, and how it reports progress. Plain C++.

#include <functional>
#include <string>

struct ExportStatus {
    bool ok = false;
    bool cancelled = false;
    std::string message;  // English detail of a failure, for the command line and logs

    static ExportStatus success() { return {true, false, {}}; }
    static ExportStatus failure(std::string why) { return {false, false, std::move(why)}; }
};

// Called now and then with the share done (0..100); returning false cancels the export,
// which then leaves no file behind. Runs on the exporting thread.
using ExportProgress = std::function<bool(int percent)>;
