#include "VudLimitOptions.h"

#include <cstdio>
#include <filesystem>

#include "OpenTest.h"

bool LoadLimitOptions(const std::string& limitsPath, const std::string& referencePath,
                      const MeasurementModel& settings, ChartView view, LoadedLimits& out)
{
    std::string path = limitsPath;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && path.find('/') == std::string::npos) {
        const std::string inFolder = limitsDir() + path;
        if (std::filesystem::exists(inFolder, ec)) path = inFolder;
    }
    const LimitFileResult r = ReadLimitSet(path);
    if (!r.ok()) {
        for (const std::string& e : r.errors) std::fprintf(stderr, "vud: %s: %s\n", path.c_str(), e.c_str());
        return false;
    }
    out.set = r.set;
    out.setName = r.set.name.empty() ? std::filesystem::path(path).filename().string() : r.set.name;

    if (referencePath.empty()) {
        if (out.set.usesReference())
            std::fprintf(stderr, "vud: %s has relative limits but no --reference is given; they are not judged\n",
                         path.c_str());
        return true;
    }
    out.referenceModel = settings;
    out.reference = std::make_unique<AnalysisState>();
    const ReadResult read = OpenTest(out.referenceModel, *out.reference, referencePath);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read reference test '%s': %s\n", referencePath.c_str(), ReadFailureText(read));
        return false;
    }
    RunFullAnalysis(out.referenceModel, *out.reference, view);
    return true;
}
