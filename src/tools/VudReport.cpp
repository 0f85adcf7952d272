// `vud report`: opens a test file as the program does, runs the full analysis and writes the
// printed report's page as a PDF, without a display; with a limit set (the side file's or
// --limits) the verdict pages follow it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "OpenTest.h"
#include "ReportOutput.h"
#include "UDataCenter.h"
#include "UDlgMainReport.h"
#include "VudCommand.h"
#include "VudLimitOptions.h"
#include "VudOptions.h"
#include "WindowsFonts.h"

namespace {

// The same text serves the command list of `vud help` and the usage message on bad arguments.
constexpr const char* kUsage =
    "report FILE.vud --out REPORT.pdf [--settings Vud.ini] [--lang zh|en] [--view travel|velocity]\n"
    "        [--limits LIMITS.ini [--reference REF.vud]]   (else the limits chosen beside the test)";

struct Options : CommonOptions {
    std::string file, out, limits, reference;
};

// Options may come in any order. The first argument not starting with '-' is the test file, and a
// second such argument fails. An empty argument or a lone option name fails, as does --reference
// without --limits.
bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--out" && hasValue) {
            o.out = args[++i];
        } else if (a == "--limits" && hasValue) {
            o.limits = args[++i];
        } else if (a == "--reference" && hasValue) {
            o.reference = args[++i];
        } else if (takeCommonOption(args, i, o)) {
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.out.empty() && (o.reference.empty() || !o.limits.empty());
}

int runReport(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kUsage);
        return 2;
    }
    // The model starts from the Vud.ini settings and language, and the test is then opened into
    // it.
    MeasurementModel m = SettingsModel(settingsFileOf(o), o.chinese);
    AnalysisState st;
    const ReadResult read = OpenTest(m, st, o.file);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", o.file.c_str(), ReadFailureText(read));
        return 1;
    }
    // The analysis result is kept, because the chart capture is built only when the analysis ran
    // and the test holds data.
    const bool analysed = RunFullAnalysis(m, st, o.view);
    LoadedLimits limits;
    bool haveLimits = false;
    // A separate settings model is built because `m` now holds the opened test. The reference test
    // must start from the settings alone.
    if (!LoadReportLimits(o.file, o.limits, o.reference, SettingsModel(settingsFileOf(o), o.chinese), o.view, limits,
                          haveLimits))
        return 1;

    // Drawing needs a GUI application; without a display it runs offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are declared before `app`, so they outlive it when the function returns.
    int argc = 1;
    char name[] = "vud";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    RegisterWindowsFontNames();

    std::shared_ptr<const ChartCapture> capture;
    // Without a capture, the report is built with a null chart capture.
    if (analysed && m.gbHaveData)
        capture = makeChartCapture(m, TakeSnapshot(m));
    const std::unique_ptr<TQrpMain> report = TQrpMain::FromAnalysis(m, st, capture, o.view, true);
    if (haveLimits && m.gbHaveData)
        report->SetVerdict(ReportVerdict(limits, st, m.TestSettings.iOperateMode, o.file, m.gbChinese));
    std::string error;
    // WriteReportPdf fills `error` with the reason on failure.
    if (!WriteReportPdf(*report, o.out, error)) {
        std::fprintf(stderr, "vud: cannot write '%s': %s\n", o.out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

const bool registered = registerVudCommand({"report", kUsage, runReport});

}  // namespace
