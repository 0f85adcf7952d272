// `vud export`: opens a test file as the program does and routes each format flag to its
// function. A new format adds one row to kFormats and its function in a file of its own.
#include "VudExport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "OpenTest.h"
#include "VudCommand.h"
#include "VudOptions.h"

namespace {

// takesCode marks a format whose flag is followed by two values, CODE and then OUT; the other
// formats take OUT alone.
struct ExportFormat {
    const char* flag;
    const char* argument;
    ExportFunction run;
    bool takesCode = false;  // FLAG CODE OUT
};

// The office formats exist only when VUD_OFFICE_EXPORT is defined. Usage and parsing both follow
// this table, so a build without it rejects their flags.
constexpr ExportFormat kFormats[] = {
    {"--comtrade", "OUT", ExportComtradeCommand},
    {"--csv", "OUT.csv", ExportCsvCommand},
#ifdef VUD_OFFICE_EXPORT
    {"--excel", "OUT.xls", ExportExcelCommand},
    {"--word", "OUT.doc", ExportWordCommand},
    {"--pms", "CODE OUT.xls", ExportPmsCommand, true},
#endif
};

const char* usage()
{
    // Built once and kept static, so the returned pointer stays valid for the registration made
    // during static initialisation.
    static const std::string text = [] {
        std::string u = "export FILE.vud [--settings Vud.ini] [--lang zh|en] [--view travel|velocity]";
        for (const ExportFormat& f : kFormats) u += std::string(" [") + f.flag + " " + f.argument + "]";
#ifdef VUD_OFFICE_EXPORT
        u += "\n      [--limits LIMITS.ini [--reference REF.vud]]  (Excel and Word verdicts; else the side file's)";
#endif
        return u + "\n      (at least one format; several run in the order given)";
    }();
    return text.c_str();
}

struct Job {
    const ExportFormat* format;
    std::string out;
    std::string code;
};

struct Options : CommonOptions {
    std::string file, limits, reference;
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
        // A code-taking format stores args[i + 2] as OUT and args[i + 1] as the code, e.g. "--pms
        // C1 out.xls". A format flag missing its values, or with an empty OUT, falls through and
        // fails.
        if (const ExportFormat* f = findFormat(a); f && f->takesCode && i + 2 < args.size()) {
            o.jobs.push_back({f, args[i + 2], args[i + 1]});
            i += 2;
        } else if (f && !f->takesCode && hasValue && !args[i + 1].empty()) {
            o.jobs.push_back({f, args[++i], {}});
        } else if (takeCommonOption(args, i, o)) {
        } else if (a == "--limits" && hasValue) {
            o.limits = args[++i];
        } else if (a == "--reference" && hasValue) {
            o.reference = args[++i];
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.jobs.empty() && (o.reference.empty() || !o.limits.empty());
}

int runExport(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", usage());
        return 2;
    }
    MeasurementModel m = SettingsModel(settingsFileOf(o), o.chinese);
    AnalysisState st;
    const ReadResult read = OpenTest(m, st, o.file);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", o.file.c_str(), ReadFailureText(read));
        return 1;
    }
    ExportContext context(m, st, o.file, o.chinese, o.view);
    context.setLimits(o.limits, o.reference, settingsFileOf(o));
    int result = 0;
    // Jobs run in command-line order, each with its code set first, empty for formats without one.
    // The largest non-zero return becomes the exit code, and a failed export does not stop later
    // ones.
    for (const Job& job : o.jobs) {
        context.setCode(job.code);
        if (const int r = job.format->run(context, job.out); r != 0) result = std::max(result, r);
    }
    return result;
}

const bool registered = registerVudCommand({"export", usage(), runExport});

}  // namespace

// Runs the full analysis only on first use, so exports that never ask for analysed results skip
// it.
AnalysisState& ExportContext::analysed()
{
    if (!m_analysed) {
        RunFullAnalysis(m_model, m_state, m_view);
        m_analysed = true;
    }
    return m_state;
}
