// `vud analyse`: opens a test file as the program does, runs the full analysis and prints
// the visible results table (tsv) or the table, the title panel and the raw results (json).
#include <charconv>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"
#include "VudAnalyseSummary.h"
#include "VudCommand.h"

namespace {

constexpr const char* kUsage =
    "analyse FILE.vud [--settings Vud.ini] [--lang zh|en] [--view travel|velocity] [--format tsv|json]\n"
    "  analyse --summary DIR [--settings Vud.ini] [--lang zh|en] [--jobs N] > summary.csv";

struct Options {
    std::string file, settings;
    bool chinese = true;
    ChartView view = ChartView::Travel;
    bool json = false;
};

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--settings" && hasValue) {
            o.settings = args[++i];
        } else if (a == "--lang" && hasValue && (args[i + 1] == "zh" || args[i + 1] == "en")) {
            o.chinese = args[++i] == "zh";
        } else if (a == "--view" && hasValue && (args[i + 1] == "travel" || args[i + 1] == "velocity")) {
            o.view = args[++i] == "travel" ? ChartView::Travel : ChartView::Velocity;
        } else if (a == "--format" && hasValue && (args[i + 1] == "tsv" || args[i + 1] == "json")) {
            o.json = args[++i] == "json";
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty();
}

const char* readFailure(ReadResult r)
{
    switch (r) {
    case ReadResult::NoMemory: return "not enough memory";
    case ReadResult::IoError: return "input/output error";
    default: return "missing, truncated or not a test file";
    }
}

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

void printJson(const AnalysisState& st)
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
    for (std::size_t i = 0; i < kTitleFieldNames.size(); ++i) {
        out += "    " + jsonString(kTitleFieldNames[i]) + ": " + jsonString(t.title[i]);
        out += i + 1 < kTitleFieldNames.size() ? ",\n" : "\n";
    }
    out += "  },\n  \"results\": {\n";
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
    out += "  }\n}\n";
    std::fputs(out.c_str(), stdout);
}

int runAnalyse(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--summary") return runAnalyseSummary(args);
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: vud %s\n", kUsage);
        return 2;
    }
    MeasurementModel m;
    AnalysisState st;
    const std::string ini = o.settings.empty() ? settingsPath() : o.settings;
    StartUpState(m, ini);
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
    RunFullAnalysis(m, st, o.view);
    if (o.json) printJson(st);
    else printTsv(st.tables.visible());
    return 0;
}

const bool registered = registerVudCommand({"analyse", kUsage, runAnalyse});

}  // namespace
