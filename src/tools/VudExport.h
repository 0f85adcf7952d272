#pragma once
// `vud export FILE.vud [--settings Vud.ini] [--lang zh|en] --FORMAT OUT ...`: the test file
// is opened once, then each format flag runs its function (one file per family of formats).
// A function returns the command's exit code: 0 done, 1 failed (after its message on stderr).

#include <string>

#include "AnalysisPipeline.h"

class ExportContext {
public:
    ExportContext(MeasurementModel& model, AnalysisState& state, std::string file, bool chinese)
        : m_model(model), m_state(state), m_file(std::move(file)), m_chinese(chinese)
    {
    }

    MeasurementModel& model() { return m_model; }
    const std::string& file() const { return m_file; }
    bool chinese() const { return m_chinese; }
    // The full analysis as the window shows it (travel view), run on the first call.
    AnalysisState& analysed();

private:
    MeasurementModel& m_model;
    AnalysisState& m_state;
    std::string m_file;
    bool m_chinese;
    bool m_analysed = false;
};

using ExportFunction = int (*)(ExportContext& context, const std::string& out);

// Raw waveforms (VudExportWaveforms.cpp).
int ExportComtradeCommand(ExportContext& context, const std::string& out);
int ExportCsvCommand(ExportContext& context, const std::string& out);
