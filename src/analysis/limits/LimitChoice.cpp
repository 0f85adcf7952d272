/*
 * Records which limit set and reference test go with a test, either in a side INI file beside the
 * test or under [Limits] in the program's INI file. Both places share readChoice and writeChoice,
 * which convert between the GBK the INI file holds and the UTF-8 the rest of the code uses.
 */
#include "LimitChoice.h"

#include <cstdio>
#include <filesystem>

#include "IniFile.h"
#include "TextCodec.h"

namespace {
constexpr const char* kSection = "Limits";

// IniFile holds GBK; names and paths are UTF-8 everywhere else.
LimitChoice readChoice(const IniFile& ini)
{
    return {gbkToUtf8(ini.readString(kSection, "Set", "")), gbkToUtf8(ini.readString(kSection, "Reference", ""))};
}

void writeChoice(IniFile& ini, const LimitChoice& c)
{
    ini.writeString(kSection, "Set", utf8ToGbk(c.set));
    ini.writeString(kSection, "Reference", utf8ToGbk(c.reference));
}
}  // namespace

std::string LimitSidePath(const std::string& testPath)
{
    std::filesystem::path p(testPath);
    p.replace_extension(".limits");
    return p.string();
}

bool ReadLimitChoice(const std::string& testPath, LimitChoice& choice)
{
    const std::string side = LimitSidePath(testPath);
    std::error_code ec;
    // A missing side file, or a folder of that name, returns false before anything is loaded, so
    // the caller's choice is left untouched.
    if (!std::filesystem::is_regular_file(side, ec)) return false;
    IniFile ini;
    if (!ini.load(side)) return false;
    choice = readChoice(ini);
    return true;
}

bool WriteLimitChoice(const std::string& testPath, const LimitChoice& choice)
{
    const std::string side = LimitSidePath(testPath);
    if (side == testPath) return false;  // "x.limits" as a test name: never overwrite the test
    // An all-empty choice removes the side file instead of writing blank keys. A side file that
    // was already absent also succeeds, because remove sets no error for it.
    if (choice == LimitChoice{}) {
        std::error_code ec;
        std::filesystem::remove(side, ec);
        return !ec;
    }
    IniFile ini;
    writeChoice(ini, choice);
    return ini.save(side);
}

LimitChoice LoadDefaultLimitChoice(const std::string& iniPath)
{
    IniFile ini;
    // The load result is ignored. If the file is missing or has no [Limits] keys, readString's
    // empty defaults give no set and no reference.
    ini.load(iniPath);
    return readChoice(ini);
}

bool SaveDefaultLimitChoice(const std::string& iniPath, const LimitChoice& choice)
{
    IniFile ini;
    ini.load(iniPath);  // other sections stay as they are
    writeChoice(ini, choice);
    return ini.save(iniPath);
}
