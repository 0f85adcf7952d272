#pragma once
// --limits FILE and --reference FILE of `vud analyse` (single test and --summary).

#include <memory>
#include <string>

#include "AnalysisPipeline.h"
#include "LimitJudge.h"
#include "UDataCenter.h"
#include "VerdictTable.h"

struct LoadedLimits {
    LimitSet set;
    std::string setName;  // the set's Name, else its file name
    MeasurementModel referenceModel;
    std::unique_ptr<AnalysisState> reference;  // analysed reference test, if given
    std::string referenceName;                 // its file name

    ReferenceTables referenceTables() const
    {
        return reference ? ReferenceTables{&reference->tables, referenceModel.TestSettings.iOperateMode}
                         : ReferenceTables{};
    }
};

// Reads the limit set (a bare name is looked for in the "Limits" folder too) and analyses
// the reference test over `settings`. Prints what is wrong to stderr and returns false.
bool LoadLimitOptions(const std::string& limitsPath, const std::string& referencePath,
                      const MeasurementModel& settings, ChartView view, LoadedLimits& out);

// The limit set of a test's report and exports, as the window takes it: --limits (and
// --reference) when given, else the choice in the side file beside `testFile` (a bare set
// name is one of the "Limits" folder). `have` says whether a set is loaded. False only when
// a set given by option cannot be used; an unusable side file is reported and left out.
bool LoadReportLimits(const std::string& testFile, const std::string& limitsPath, const std::string& referencePath,
                      const MeasurementModel& settings, ChartView view, LoadedLimits& out, bool& have);

// The verdict page / sheet of an analysed test (its visible table, as analysed).
report::VerdictTexts ReportVerdict(const LoadedLimits& limits, const AnalysisState& st, int iOperateMode,
                                   const std::string& testFile, bool chinese);
