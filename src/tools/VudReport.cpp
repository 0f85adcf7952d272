// `vud report`: opens a test file as the program does, runs the full analysis and writes the
// printed report's page as a PDF, without a display.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "ReportOutput.h"
#include "UDataCenter.h"
#include "UDlgMainReport.h"
#include "VudCommand.h"
#include "WindowsFonts.h"

namespace {

constexpr const char* kUsage =
    "report FILE.vud --out REPORT.pdf [--settings Vud.ini] [--lang zh|en] [--view travel|velocity]";

struct Options {
    std::string file, out, settings;
    bool chinese = true;
    ChartView view = ChartView::Travel;
};

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--out" && hasValue) {
            o.out = args[++i];
        } else if (a == "--settings" && hasValue) {
            o.settings = args[++i];
        } else if (a == "--lang" && hasValue && (args[i + 1] == "zh" || args[i + 1] == "en")) {
            o.chinese = args[++i] == "zh";
        } else if (a == "--view" && hasValue && (args[i + 1] == "travel" || args[i + 1] == "velocity")) {
            o.view = args[++i] == "travel" ? ChartView::Travel : ChartView::Velocity;
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.out.empty();
}

const char* readFailure(ReadResult r)
{
    switch (r) {
    case ReadResult::NoMemory: return "not enough memory";
    case ReadResult::IoError: return "input/output error";
    default: return "missing, truncated or not a test file";
    }
}

int runReport(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kUsage);
        return 2;
    }
    MeasurementModel m;
    AnalysisState st;
    const std::string ini = o.settings.empty() ? settingsPath() : o.settings;
    m.TestSettings.iCaptureRate = 1;
    NewTestReset(m, ini);
    ClearAnalysis(m, st);
    const ReadResult read = ReadTestFile(m, o.file);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", o.file.c_str(), readFailure(read));
        return 1;
    }
    m.TailMargin = TailMargin(m.TestSettings.iM3TestTime);
    m.gbSaved = true;
    m.gbHaveData = m.Raw.ViewCurrent.size() >= 7;
    m.gbChinese = o.chinese;
    const bool analysed = RunFullAnalysis(m, st, o.view);

    // Drawing needs a GUI application; without a display it runs offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "vud";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    RegisterWindowsFontNames();

    std::shared_ptr<const ChartCapture> capture;
    if (analysed && m.gbHaveData)
        capture = makeChartCapture(m, TakeSnapshot(m));
    const std::unique_ptr<TQrpMain> report = TQrpMain::FromAnalysis(m, st, capture, o.view, true);
    std::string error;
    if (!WriteReportPdf(*report, o.out, error)) {
        std::fprintf(stderr, "vud: cannot write '%s': %s\n", o.out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

const bool registered = registerVudCommand({"report", kUsage, runReport});

}  // namespace
