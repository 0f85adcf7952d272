// `vud export`: opens a test file as the program does and routes each format flag to its
// function. A new format adds one row to kFormats and its function in a file of its own.
#include "VudExport.h"

#include <cstdio>
#include <vector>

#include "OpenTest.h"
#include "VudCommand.h"

namespace {

struct ExportFormat {
    const char* flag;
    const char* argument;
    ExportFunction run;
};

constexpr ExportFormat kFormats[] = {
    {"--comtrade", "OUT", ExportComtradeCommand},
    {"--csv", "OUT.csv", ExportCsvCommand},
};

const char* usage()
{
    static const std::string text = [] {
        std::string u = "export FILE.vud [--settings Vud.ini] [--lang zh|en]";
        for (const ExportFormat& f : kFormats) u += std::string(" [") + f.flag + " " + f.argument + "]";
        return u + "\n      (at least one format; several run in the order given)";
    }();
    return text.c_str();
}

struct Job {
    const ExportFormat* format;
    std::string out;
};

struct Options {
    std::string file, settings;
    bool chinese = true;
    std::vector<Job> jobs;
};

const ExportFormat* findFormat(const std::string& flag)
{
    for (const ExportFormat& f : kFormats)
        if (flag == f.flag) return &f;
    return nullptr;
}

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (const ExportFormat* f = findFormat(a); f && hasValue && !args[i + 1].empty()) {
            o.jobs.push_back({f, args[++i]});
        } else if (a == "--settings" && hasValue) {
            o.settings = args[++i];
        } else if (a == "--lang" && hasValue && (args[i + 1] == "zh" || args[i + 1] == "en")) {
            o.chinese = args[++i] == "zh";
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.jobs.empty();
}

int runExport(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", usage());
        return 2;
    }
    MeasurementModel m = SettingsModel(o.settings.empty() ? settingsPath() : o.settings, o.chinese);
    AnalysisState st;
    const ReadResult read = OpenTest(m, st, o.file);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", o.file.c_str(), ReadFailureText(read));
        return 1;
    }
    ExportContext context(m, st, o.file, o.chinese);
    int result = 0;
    for (const Job& job : o.jobs)
        if (job.format->run(context, job.out) != 0) result = 1;
    return result;
}

const bool registered = registerVudCommand({"export", usage(), runExport});

}  // namespace

AnalysisState& ExportContext::analysed()
{
    if (!m_analysed) {
        RunFullAnalysis(m_model, m_state, ChartView::Travel);
        m_analysed = true;
    }
    return m_state;
}
