#pragma once
// `vud export FILE.vud [--settings Vud.ini] [--lang zh|en] --FORMAT OUT ...`: the test file
// is opened once, then each format flag runs its function (one file per family of formats).
// A function returns the command's exit code: 0 done, 1 failed (after its message on stderr).

#include <string>

#include "AnalysisPipeline.h"

class ExportContext {
public:
    ExportContext(MeasurementModel& model, AnalysisState& state, std::string file, bool chinese,
                  ChartView view = ChartView::Travel)
        : m_model(model), m_state(state), m_file(std::move(file)), m_chinese(chinese), m_view(view)
    {
    }

    MeasurementModel& model() { return m_model; }
    const std::string& file() const { return m_file; }
    bool chinese() const { return m_chinese; }
    ChartView view() const { return m_view; }
    // The full analysis as the window shows it (in the chosen view), run on the first call.
    AnalysisState& analysed();
    // The value before OUT of a format that takes one (the PMS item code).
    const std::string& code() const { return m_code; }
    void setCode(std::string code) { m_code = std::move(code); }
    // --limits and --reference (empty: the side file beside the test decides), and the
    // Vud.ini a reference test is opened with.
    const std::string& limits() const { return m_limits; }
    const std::string& reference() const { return m_reference; }
    const std::string& settingsFile() const { return m_settingsFile; }
    void setLimits(std::string limits, std::string reference, std::string settingsFile)
    {
        m_limits = std::move(limits);
        m_reference = std::move(reference);
        m_settingsFile = std::move(settingsFile);
    }

private:
    MeasurementModel& m_model;
    AnalysisState& m_state;
    std::string m_file;
    bool m_chinese;
    ChartView m_view;
    std::string m_code, m_limits, m_reference, m_settingsFile;
    bool m_analysed = false;
};

using ExportFunction = int (*)(ExportContext& context, const std::string& out);

// Raw waveforms (VudExportWaveforms.cpp).
int ExportComtradeCommand(ExportContext& context, const std::string& out);
int ExportCsvCommand(ExportContext& context, const std::string& out);
// Office documents through LibreOffice (VudExportOffice.cpp): the Excel report, the Word
// report, the PMS test-item workbook of context.code(). 2 for an unknown item code.
int ExportExcelCommand(ExportContext& context, const std::string& out);
int ExportWordCommand(ExportContext& context, const std::string& out);
int ExportPmsCommand(ExportContext& context, const std::string& out);
