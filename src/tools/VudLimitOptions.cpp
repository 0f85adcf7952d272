/*
 * Loads the limit set and optional reference test for reports and `vud analyse`, and turns a
 * judgement of an analysed test's tables into verdict texts. LoadReportLimits picks the source,
 * either the options or the side file beside the test, and hands it to LoadLimitOptions.
 * LoadLimitOptions reads the set, then opens and fully analyses the reference test over a copy of
 * the given settings model. ReportVerdict then judges with the set and the reference tables held
 * in LoadedLimits. Every failure is described on stderr.
 */
#include "VudLimitOptions.h"

#include <cstdio>
#include <filesystem>

#include "LimitChoice.h"
#include "OpenTest.h"

bool LoadLimitOptions(const std::string& limitsPath, const std::string& referencePath,
                      const MeasurementModel& settings, ChartView view, LoadedLimits& out)
{
    std::string path = limitsPath;
    std::error_code ec;
    // A path that does not exist and has no '/' is tried again inside limitsDir(). If it is not
    // there either, the original path is read, so the error message names what the user typed.
    // Passing ec keeps exists() from throwing on a bad path.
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
    // A set with no Name of its own is shown under its file name, without the folder.
    out.setName = r.set.name.empty() ? std::filesystem::path(path).filename().string() : r.set.name;

    // Without a reference the set still loads and true is returned. Relative limits only get a
    // warning and go unjudged.
    if (referencePath.empty()) {
        if (out.set.usesReference())
            std::fprintf(stderr, "vud: %s has relative limits but no --reference is given; they are not judged\n",
                         path.c_str());
        return true;
    }
    // The reference starts as a copy of `settings`, so it is opened with the same Vud.ini as the
    // test being reported.
    out.referenceModel = settings;
    out.reference = std::make_unique<AnalysisState>();
    const ReadResult read = OpenTest(out.referenceModel, *out.reference, referencePath);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read reference test '%s': %s\n", referencePath.c_str(), ReadFailureText(read));
        return false;
    }
    RunFullAnalysis(out.referenceModel, *out.reference, view);
    out.referenceName = std::filesystem::path(referencePath).filename().string();
    return true;
}

bool LoadReportLimits(const std::string& testFile, const std::string& limitsPath, const std::string& referencePath,
                      const MeasurementModel& settings, ChartView view, LoadedLimits& out, bool& have)
{
    // have is reset first, so it is false on every path that loads nothing.
    have = false;
    if (!limitsPath.empty()) {
        have = LoadLimitOptions(limitsPath, referencePath, settings, view, out);
        return have;
    }
    LimitChoice choice;
    // No side file, or a side file with no set chosen, is not an error: true with have false, and
    // the report carries no verdict.
    if (!ReadLimitChoice(testFile, choice) || choice.set.empty())
        return true;
    // As the window reads the side file: a bare name is one of the Limits folder.
    const std::string set = choice.set.find('/') == std::string::npos ? limitsDir() + choice.set : choice.set;
    have = LoadLimitOptions(set, choice.reference, settings, view, out);
    if (!have)
        std::fprintf(stderr, "vud: the limits chosen in '%s' cannot be used; written without verdicts\n",
                     LimitSidePath(testFile).c_str());
    return true;
}

report::VerdictTexts ReportVerdict(const LoadedLimits& limits, const AnalysisState& st, int iOperateMode,
                                   const std::string& testFile, bool chinese)
{
    const TableJudgement j = JudgeTables(limits.set, st.tables, iOperateMode, limits.referenceTables());
    return report::MakeVerdictTexts(j, st.tables.visible(),
                                    {std::filesystem::path(testFile).filename().string(), limits.setName,
                                     limits.referenceName},
                                    chinese);
}
