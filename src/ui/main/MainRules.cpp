/*
 * Implements the main-window rules that need no widget using plain string handling. Formatted
 * texts go through snprintf into fixed buffers. Each bilingual choice follows the model's language
 * through pick. The command line is read in one left-to-right scan that collects every problem
 * instead of stopping at the first.
 */
#include "MainRules.h"

#include <cstdio>

namespace {

// snprintf cuts output longer than the buffer and always terminates it, so an overlong argument
// yields a shortened string, not an overrun.
std::string format1(const char* fmt, const char* arg)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, arg);
    return buf;
}

std::string formatInt(const char* fmt, int value)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

}  // namespace

std::string ComposeTitle(MeasurementModel& m)
{
    // This changes the model itself, so later readers of strTestName also see the unsaved marker.
    if (m.gbHaveData && !m.gbSaved)
        m.strTestName = pick(m, kUnsavedZh, kUnsavedEn);
    return format1(pick(m, kTitleFormatZh, kTitleFormatEn), kTitleVersion) + m.strTestName;
}

FileActionState FileActions(const MeasurementModel& m)
{
    // Save needs data that is not yet saved. The other file actions need only loaded data.
    return {m.gbHaveData && !m.gbSaved, m.gbHaveData};
}

std::optional<std::string> PowerSourceText(const MeasurementModel& m)
{
    const TDataTableType& s = m.TestSettings;
    // Mode 1 shows its start voltage. Modes 2 to 4 switch on the low four bits of iSourceMode; for
    // example, 0x12 selects case 2, external power. Any other mode or source leaves the field's
    // text unchanged.
    if (s.iTestMode == 1)
        return formatInt("%d V", s.iM1StartVoltage);
    if (s.iTestMode < 2 || s.iTestMode > 4)
        return std::nullopt;
    switch (s.iSourceMode & 0x0F) {
    case 1:
        if (s.InterPowerMode == 1)
            return std::string(pick(m, "内电源", "internal power"));
        return formatInt(pick(m, "内电源%d V", "internal power%d V"), s.iSetVoltage);
    case 2:
        return std::string(pick(m, "外电源", "external power"));
    case 3:
        return std::string(pick(m, "外同步", "external trigger"));
    default:
        return std::nullopt;
    }
}

std::string TestFileFilter(bool chinese)
{
    // The description already carries the pattern in brackets, which is what Qt reads.
    return format1(chinese ? "测试数据文件(*%s)" : "Test File(*%s)", ".vud");
}

std::string FileNameOnly(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsNotOnlineText(const std::string& text) { return text == kNotOnlineZh || text == kNotOnlineEn; }

MainArguments ParseMainArguments(const std::vector<std::string>& args)
{
    MainArguments out;
    const std::string option = "--reference";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == option) {
            // A trailing --reference with no argument after it is reported instead of being read
            // past the end.
            if (i + 1 < args.size())
                out.referenceFile = args[++i];
            else
                out.problem += "--reference needs a file\n";
        } else if (a.rfind(option + "=", 0) == 0) {
            // rfind from position 0 is a prefix test. "--reference=a.vud" gives a.vud, while
            // "--reference=" gives an empty name and a problem.
            out.referenceFile = a.substr(option.size() + 1);
            if (out.referenceFile.empty())
                out.problem += "--reference needs a file\n";
        } else if (!a.empty() && a[0] == '-') {
            out.problem += "unknown option " + a + "\n";
        } else if (out.testFile.empty()) {
            // The first bare argument is the test file. Later ones are problems, and the first one
            // stays.
            out.testFile = a;
        } else {
            out.problem += "more than one test file: " + a + "\n";
        }
    }
    return out;
}
