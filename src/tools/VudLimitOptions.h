#pragma once
// --limits FILE and --reference FILE of `vud analyse` (single test and --summary).

#include <memory>
#include <string>

#include "AnalysisPipeline.h"
#include "LimitJudge.h"
#include "UDataCenter.h"

struct LoadedLimits {
    LimitSet set;
    std::string setName;  // the set's Name, else its file name
    MeasurementModel referenceModel;
    std::unique_ptr<AnalysisState> reference;  // analysed reference test, if given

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
