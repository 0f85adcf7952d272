/*
 * Parses the options shared by subcommands, one name and value pair at a time, and resolves which
 * Vud.ini to use.
 */
#include "VudOptions.h"

#include "UDataCenter.h"

bool takeCommonOption(const std::vector<std::string>& args, std::size_t& i, CommonOptions& o)
{
    // A name in the last position has no value and is rejected. A bad value such as `--lang fr`
    // also falls through to false.
    if (i + 1 >= args.size()) return false;
    const std::string& a = args[i];
    const std::string& v = args[i + 1];
    if (a == "--settings") {
        o.settings = v;
    } else if (a == "--lang" && (v == "zh" || v == "en")) {
        o.chinese = v == "zh";
    } else if (a == "--view" && (v == "travel" || v == "velocity")) {
        o.view = v == "travel" ? ChartView::Travel : ChartView::Velocity;
    } else {
        return false;
    }
    ++i;
    return true;
}

std::string settingsFileOf(const CommonOptions& o) { return o.settings.empty() ? settingsPath() : o.settings; }
