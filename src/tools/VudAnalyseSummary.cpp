// `vud analyse --summary DIR`: the batch analysis, in parallel, one CSV row per test.
#include "VudAnalyseSummary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "OpenTest.h"
#include "TestSummary.h"
#include "VudLimitOptions.h"

namespace {

// Exit codes above 125 mean something else to a shell.
constexpr int kMaxFailureCode = 100;

// This parser does not use CommonOptions, so --view is rejected here. A batch always judges the
// travel view.
struct Options {
    std::string folder, settings, limits, reference;
    bool chinese = true;
    int jobs = 0;
};

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // --summary may appear only once, and a second one fails parsing.
        if (a == "--summary" && hasValue && o.folder.empty()) {
            o.folder = args[++i];
        } else if (a == "--settings" && hasValue) {
            o.settings = args[++i];
        } else if (a == "--limits" && hasValue) {
            o.limits = args[++i];
        } else if (a == "--reference" && hasValue) {
            o.reference = args[++i];
        } else if (a == "--lang" && hasValue && (args[i + 1] == "zh" || args[i + 1] == "en")) {
            o.chinese = args[++i] == "zh";
        } else if (a == "--jobs" && hasValue) {
            const std::string& v = args[++i];
            // --jobs needs a whole positive integer with no trailing text, so "4x" or "0" fails.
            const auto r = std::from_chars(v.data(), v.data() + v.size(), o.jobs);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || o.jobs < 1) return false;
        } else {
            return false;
        }
    }
    return !o.folder.empty() && (o.reference.empty() || !o.limits.empty());
}

}  // namespace

int runAnalyseSummary(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kSummaryUsage);
        return 2;
    }
    // Zero means --jobs was not given, so the hardware thread count is used, or 1 when
    // hardware_concurrency reports 0.
    if (o.jobs == 0) o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string error;
    const std::vector<SummaryEntry> entries = FindTestFiles(o.folder, error);
    if (!error.empty()) {
        std::fprintf(stderr, "vud: cannot read folder '%s': %s\n", o.folder.c_str(), error.c_str());
        return 1;
    }
    const MeasurementModel settings = SettingsModel(o.settings.empty() ? settingsPath() : o.settings, o.chinese);
    LoadedLimits limits;
    SummaryLimits summaryLimits;
    if (!o.limits.empty()) {
        if (!LoadLimitOptions(o.limits, o.reference, settings, ChartView::Travel, limits)) return 1;
        summaryLimits = {&limits.set, limits.referenceTables()};
    }
    int failedTests = 0;
    // CSV lines reach stdout through the callback. The return value counts unreadable files, and
    // failedTests receives the tests that fail the limits.
    const int failed = RunSummary(
        entries, settings, o.jobs, [](const std::string& line) { std::fwrite(line.data(), 1, line.size(), stdout); },
        summaryLimits, &failedTests);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vud: cannot write the summary\n");
        return 1;
    }
    if (failed > 0) std::fprintf(stderr, "vud: %d of %zu test files could not be read\n", failed, entries.size());
    if (failedTests > 0) std::fprintf(stderr, "vud: %d of %zu tests fail the limits\n", failedTests, entries.size());
    // The sum is capped, e.g. 3 unreadable files and 150 failing tests exit with 100, not 153.
    return std::min(failed + failedTests, kMaxFailureCode);
}
