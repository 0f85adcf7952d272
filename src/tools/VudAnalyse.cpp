// `vud analyse`: opens a test file as the program does, runs the full analysis and prints
// the visible results table (tsv) or the table, the title panel and the raw results (json).
#include <charconv>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "AnalysisPipeline.h"
#include "OpenTest.h"
#include "UDataCenter.h"
#include "VudAnalyseSummary.h"
#include "VudCommand.h"
#include "VudLimitOptions.h"
#include "VudOptions.h"

namespace {

// Printed after "usage: vud " on a parse error and registered as the help text. The --summary form
// is dispatched before this parser ever runs.
constexpr const char* kUsage =
    "analyse FILE.vud [--settings Vud.ini] [--lang zh|en] [--view travel|velocity] [--format tsv|json]\n"
    "        [--limits LIMITS.ini [--reference REF.vud]]\n"
    "  analyse --summary DIR [--settings Vud.ini] [--lang zh|en] [--jobs N]\n"
    "        [--limits LIMITS.ini [--reference REF.vud]] > summary.csv";

struct Options : CommonOptions {
    std::string file, limits, reference;
    bool json = false;
};

// Each argument is offered to takeCommonOption first. The first argument without a dash becomes
// the file; a second such argument, an unknown flag or a flag lacking its value fails. --reference
// is accepted only with --limits, so "x.vud --reference r.vud" fails.
bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (takeCommonOption(args, i, o)) continue;
        if (a == "--limits" && hasValue) {
            o.limits = args[++i];
        } else if (a == "--reference" && hasValue) {
            o.reference = args[++i];
        } else if (a == "--format" && hasValue && (args[i + 1] == "tsv" || args[i + 1] == "json")) {
            o.json = args[++i] == "json";
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && (o.reference.empty() || !o.limits.empty());
}

// Escapes quote, backslash and control bytes; bytes from 0x80 up pass through unchanged, so UTF-8
// text is kept as is.
std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string number(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Writes a JSON array, sending floating elements through number and integral ones through
// std::to_string.
template <typename T>
std::string array(const T& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        if constexpr (std::is_floating_point_v<typename T::value_type>) out += number(values[i]);
        else out += std::to_string(values[i]);
    }
    return out + "]";
}

// Writes one line per row of the visible grid with tab-separated cells, and the cell text is not
// escaped.
void printTsv(const ResultGrid& g)
{
    for (int row = 0; row < g.rowCount; ++row) {
        std::string line;
        for (int col = 0; col < g.colCount; ++col) {
            if (col) line += '\t';
            line += g.cell(row, col);
        }
        std::printf("%s\n", line.c_str());
    }
}

// Exit code of a test that fails its limits (1 and 2 are taken by read and usage errors).
constexpr int kFailsLimits = 3;

// limits stays null without --limits, and the printers use that to decide whether verdicts are
// written.
struct Verdicts {
    const LoadedLimits* limits = nullptr;
    TableJudgement judgement;
};

std::string optionalNumber(const std::optional<double>& v) { return v ? number(*v) : "null"; }

void printVerdictsTsv(const Verdicts& v, const ResultGrid& g)
{
    std::printf("\nLimits\t%s\n", v.limits->setName.c_str());
    std::printf("Value\tWhere\tShown\tLimit\tVerdict\tBy\n");
    for (const CellJudgement& c : v.judgement.cells) {
        // The By column shows the excess only for a failed value and is left empty otherwise.
        const std::string by = c.result.verdict == Verdict::Fail ? number(c.result.excess) : "";
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", c.key.c_str(), c.where.c_str(), g.cell(c.row, c.col).c_str(),
                    c.result.limitText.c_str(), VerdictName(c.result.verdict), by.c_str());
    }
    std::printf("Verdict\t%s\n", VerdictName(v.judgement.overall));
}

std::string verdictsJson(const Verdicts& v, const ResultGrid& g)
{
    const TableJudgement& j = v.judgement;
    std::string out = ",\n  \"limits\": {\n    \"set\": " + jsonString(v.limits->setName) +
                      ",\n    \"verdict\": " + jsonString(VerdictName(j.overall)) +
                      ",\n    \"passed\": " + std::to_string(j.passed) + ", \"failed\": " + std::to_string(j.failed) +
                      ", \"missing\": " + std::to_string(j.missing) + ",\n    \"values\": [";
    for (std::size_t i = 0; i < j.cells.size(); ++i) {
        const CellJudgement& c = j.cells[i];
        const ValueVerdict& r = c.result;
        out += i ? ",\n      " : "\n      ";
        out += "{\"row\": " + std::to_string(c.row) + ", \"col\": " + std::to_string(c.col) +
               ", \"value\": " + jsonString(c.key) + ", \"where\": " + jsonString(c.where) +
               ", \"shown\": " + jsonString(g.cell(c.row, c.col)) + ", \"limit\": " + jsonString(r.limitText) +
               ", \"low\": " + optionalNumber(r.low) + ", \"high\": " + optionalNumber(r.high) +
               ", \"reference\": " + optionalNumber(r.reference) + ", \"verdict\": " +
               jsonString(VerdictName(r.verdict)) + ", \"by\": " + number(r.excess) + "}";
    }
    // An empty value list closes on the same line, giving "[]".
    return out + (j.cells.empty() ? "]\n  }" : "\n    ]\n  }");
}

void printJson(const AnalysisState& st, const Verdicts& verdicts)
{
    const ResultsTables& t = st.tables;
    const AnalysisResults& r = st.results;
    const ResultGrid& g = t.visible();
    std::string out = "{\n  \"table\": " + jsonString(t.visibleName()) + ",\n  \"cells\": [\n";
    for (int row = 0; row < g.rowCount; ++row) {
        out += "    [";
        for (int col = 0; col < g.colCount; ++col) out += (col ? ", " : "") + jsonString(g.cell(row, col));
        out += row + 1 < g.rowCount ? "],\n" : "]\n";
    }
    out += "  ],\n  \"title\": {\n";
    // The title panel becomes an object keyed by kTitleFieldNames, reading t.title at the same
    // index.
    for (std::size_t i = 0; i < kTitleFieldNames.size(); ++i) {
        out += "    " + jsonString(kTitleFieldNames[i]) + ": " + jsonString(t.title[i]);
        out += i + 1 < kTitleFieldNames.size() ? ",\n" : "\n";
    }
    out += "  },\n  \"results\": {\n";
    // Fields appear in the output in this order. Scalars go through std::to_string and per-channel
    // series through array.
    std::vector<std::pair<const char*, std::string>> fields = {
        {"MotionSign", std::to_string(r.MotionSign)},
        {"TravelInverted", r.TravelInverted ? "true" : "false"},
        {"TravelMax", std::to_string(r.TravelMax)},
        {"TravelMaxIndex", std::to_string(r.TravelMaxIndex)},
        {"TravelMin", std::to_string(r.TravelMin)},
        {"TravelMinIndex", std::to_string(r.TravelMinIndex)},
        {"TravelMinAfterMax", std::to_string(r.TravelMinAfterMax)},
        {"TravelMaxAfterMin", std::to_string(r.TravelMaxAfterMin)},
        {"SpeedMax", std::to_string(r.SpeedMax)},
        {"SpeedMaxIndex", std::to_string(r.SpeedMaxIndex)},
        {"SpeedMin", std::to_string(r.SpeedMin)},
        {"SpeedMinIndex", std::to_string(r.SpeedMinIndex)},
        {"CurrentMax", std::to_string(r.CurrentMax)},
        {"CurrentMin", std::to_string(r.CurrentMin)},
        {"MaxExcursion", std::to_string(r.MaxExcursion)},
        {"Overshoot", std::to_string(r.Overshoot)},
        {"Rebound", std::to_string(r.Rebound)},
        {"Stroke", std::to_string(r.Stroke)},
        {"MaxVelocity", std::to_string(r.MaxVelocity)},
        {"CurrentLength", std::to_string(r.CurrentLength)},
        {"ContactTime", array(r.ContactTime)},
        {"OperateTime", array(r.OperateTime)},
        {"BounceTime", array(r.BounceTime)},
        {"BounceCycles", array(r.BounceCycles)},
        {"CloseTime", array(r.CloseTime)},
        {"CloseOpenTime", array(r.CloseOpenTime)},
        {"OpenTime", array(r.OpenTime)},
        {"DeadTime", array(r.DeadTime)},
        {"OpenCloseTime", array(r.OpenCloseTime)},
        {"ReclosingTime", array(r.ReclosingTime)},
        {"FirstOpenTime", array(r.FirstOpenTime)},
        {"ReopenTime", array(r.ReopenTime)},
        {"PhaseOperateTime", array(r.PhaseOperateTime)},
        {"PhaseBounceTime", array(r.PhaseBounceTime)},
        {"PhaseBounceCycles", array(r.PhaseBounceCycles)},
        {"OverTravel", array(r.OverTravel)},
        {"ContactGap", array(r.ContactGap)},
        {"AverageVelocity", array(r.AverageVelocity)},
        {"SyncSpread", array(r.SyncSpread)},
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += "    " + jsonString(fields[i].first) + ": " + fields[i].second;
        out += i + 1 < fields.size() ? ",\n" : "\n";
    }
    out += "  }";
    // The limits text begins with its own comma, so it must come after results is closed and
    // before the final brace.
    if (verdicts.limits) out += verdictsJson(verdicts, g);
    out += "\n}\n";
    std::fputs(out.c_str(), stdout);
}

int runAnalyse(const std::vector<std::string>& args)
{
    // --summary anywhere in the arguments hands the whole list to the batch command, which parses
    // it itself.
    for (const std::string& a : args)
        if (a == "--summary") return runAnalyseSummary(args);
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kUsage);
        return 2;
    }
    const std::string ini = settingsFileOf(o);
    MeasurementModel m = SettingsModel(ini, o.chinese);
    AnalysisState st;
    const ReadResult read = OpenTest(m, st, o.file);
    if (read != ReadResult::Ok) {
        std::fprintf(stderr, "vud: cannot read test file '%s': %s\n", o.file.c_str(), ReadFailureText(read));
        return 1;
    }
    RunFullAnalysis(m, st, o.view);

    LoadedLimits limits;
    Verdicts verdicts;
    if (!o.limits.empty()) {
        // The limits are loaded against a fresh settings model rather than m, which OpenTest and
        // the analysis have already worked on.
        const MeasurementModel settings = SettingsModel(ini, o.chinese);
        if (!LoadLimitOptions(o.limits, o.reference, settings, o.view, limits)) return 1;
        verdicts.limits = &limits;
        // The judgement depends on the test's operate mode and, with --reference, on the reference
        // test's tables.
        verdicts.judgement = JudgeTables(limits.set, st.tables, m.TestSettings.iOperateMode, limits.referenceTables());
    }
    if (o.json) printJson(st, verdicts);
    else printTsv(st.tables.visible());
    // In tsv the verdicts follow the results after a blank line; in json they are already inside
    // the object.
    if (verdicts.limits && !o.json) printVerdictsTsv(verdicts, st.tables.visible());
    // A failed flush, e.g. into a closed pipe, gives exit code 1 even though the output was built.
    if (std::fflush(stdout) != 0) return 1;
    // Returns 0 for a pass or when no limits were given, and 3 when the limits fail.
    return verdicts.limits && verdicts.judgement.overall == Verdict::Fail ? kFailsLimits : 0;
}

// Registers the subcommand while this file's statics are initialised; the stored value is not
// read.
const bool registered = registerVudCommand({"analyse", kUsage, runAnalyse});

}  // namespace
