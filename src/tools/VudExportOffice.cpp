// `vud export ... --excel | --word | --pms`: the office documents of the main window's
// export actions, written through the same export steps without a window. The chart
// picture is rendered offscreen; LibreOffice starts once for all formats of a command.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QScreen>

#include "ChartPicture.h"
#include "ExcelReport.h"
#include "LibreOfficeEngine.h"
#include "OpenTest.h"
#include "OfficeExports.h"
#include "PmsReport.h"
#include "UDataCenter.h"
#include "VudExport.h"
#include "VudLimitOptions.h"
#include "WindowsFonts.h"
#include "WordReport.h"

namespace {

// A picture of about the chart's size in the main window.
constexpr int kChartWidth = 960;
// Both the Excel and the Word picture are rendered at this 960 by 540 size.
constexpr int kChartHeight = 540;

// Creates the QApplication that offscreen chart rendering needs, but only when no Qt application
// exists yet. Further calls within the same command return at once, so several formats share one
// application.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // A platform the caller already set is kept. Otherwise the offscreen platform lets the export
    // run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments are static because QApplication keeps references to argc and argv, and this
    // application is never deleted.
    static int argc = 1;
    static char name[] = "vud";
    static char* argv[] = {name, nullptr};
    // Lives to the end of the process, as LibreOffice does.
    new QApplication(argc, argv);
    RegisterWindowsFontNames();
}

// OUT is resolved against the current working directory, so ReportTarget always receives an
// absolute path.
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

// False (after a message) when --limits names a set that cannot be used.
bool reportContent(ExportContext& c, ReportContent& content)
{
    // analysed() runs the full analysis on its first call only. The Excel and Word exports of one
    // command reuse that result.
    const AnalysisState& st = c.analysed();
    content.chinese = c.chinese();
    content.header = st.tables.title;
    content.table = st.tables.visible();
    LoadedLimits limits;
    bool have = false;
    // The limits are loaded over a fresh model from the chosen Vud.ini, not over the opened test's
    // model. A reference test is then opened with the same settings.
    const MeasurementModel settings = SettingsModel(c.settingsFile(), c.chinese());
    // False only when a set named by --limits cannot be used. An unusable side file is reported,
    // leaves `have` false, and the report is written without a verdict.
    if (!LoadReportLimits(c.file(), c.limits(), c.reference(), settings, c.view(), limits, have))
        return false;
    // A verdict is added only when a set was loaded and the test holds data; otherwise
    // content.verdict is left untouched.
    if (have && c.model().gbHaveData)
        content.verdict = ReportVerdict(limits, st, c.model().TestSettings.iOperateMode, c.file(), c.chinese());
    return true;
}

bool chartPicture(ExportContext& c, ChartPictureFile& picture)
{
    // Without a primary screen, the screen size fields keep their defaults.
    picture.path = ChartPicturePath().toStdString();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        picture.screenWidth = screen->size().width();
        picture.screenHeight = screen->size().height();
    }
    // A render failure returns false, and the caller exits with 1 before any Run*Export call.
    if (!RenderChartPicture(c.model(), c.analysed(), c.view(), QSize(kChartWidth, kChartHeight),
                            QString::fromStdString(picture.path))) {
        std::fprintf(stderr, "vud: cannot write the chart picture '%s'\n", picture.path.c_str());
        return false;
    }
    return true;
}

// Done maps to exit code 0. Any other outcome prints the warnings, the details when there are any,
// and the LibreOffice start error only for NoServer, then returns 1.
int finish(ExportOutcome outcome, const SilentExportUi& ui)
{
    if (outcome == ExportOutcome::Done)
        return 0;
    std::fprintf(stderr, "vud: %s\n", ui.warnings.c_str());
    if (!ui.details.empty())
        std::fprintf(stderr, "vud: %s\n", ui.details.c_str());
    const std::string& why = LibreOfficeEngine::Shared().StartError();
    if (outcome == ExportOutcome::NoServer && !why.empty())
        std::fprintf(stderr, "vud: %s\n", why.c_str());
    return 1;
}

}  // namespace

// Steps run in order: application, report content (which fails on a bad --limits), chart picture,
// then the export. Each failure before the export returns 1.
int ExportExcelCommand(ExportContext& c, const std::string& out)
{
    ensureApplication();
    ReportContent content;
    if (!reportContent(c, content))
        return 1;
    ChartPictureFile picture;
    if (!chartPicture(c, picture))
        return 1;
    SilentExportUi ui;
    return finish(RunExcelExport(LibreOfficeEngine::Shared(), ui, content, picture,
                                 ReportTarget(absolute(out), ".xls")),
                  ui);
}

int ExportWordCommand(ExportContext& c, const std::string& out)
{
    ensureApplication();
    ReportContent content;
    if (!reportContent(c, content))
        return 1;
    ChartPictureFile picture;
    if (!chartPicture(c, picture))
        return 1;
    SilentExportUi ui;
    return finish(RunWordExport(LibreOfficeEngine::Shared(), ui, content, picture.path, WordTemplatePath(),
                                ReportTarget(absolute(out), ".doc")),
                  ui);
}

int ExportPmsCommand(ExportContext& c, const std::string& out)
{
    // The round trip through to_string accepts only the exact decimal code. "12x", " 12" and "012"
    // all parse to 12 but do not equal "12". An empty code parses to 0 and fails against "0".
    const PmsItem* item = FindPmsItem(std::atoi(c.code().c_str()));
    if (!item || std::to_string(item->code) != c.code()) {
        std::fprintf(stderr, "vud: unknown PMS item '%s'; items:", c.code().c_str());
        for (const PmsItem& i : PmsItems())
            std::fprintf(stderr, " %d", i.code);
        std::fprintf(stderr, "\n");
        // An unknown code returns 2, with the list of valid codes, before any application is
        // created or analysis is run.
        return 2;
    }
    ensureApplication();
    const AnalysisState& st = c.analysed();
    // Whether the target already exists is checked here and passed to RunPmsExport.
    const std::string target = ReportTarget(absolute(out), ".xls");
    // The year, month and day, and the system locale's short date-time text, all come from this
    // one reading of the clock.
    const QDateTime now = QDateTime::currentDateTime();
    const auto samples = TakeSnapshot(c.model());
    const PmsContent content = MakePmsContent(c.model(), st.tables.SGData, samples.get(), st.results,
                                              now.date().year(), now.date().month(), now.date().day(),
                                              QLocale::system().toString(now, QLocale::ShortFormat).toStdString());
    SilentExportUi ui;
    return finish(RunPmsExport(LibreOfficeEngine::Shared(), ui, *item, content, target, std::filesystem::exists(target)),
                  ui);
}
