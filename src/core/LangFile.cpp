/*
 * Finds a language file in a list of candidate folders and reads it through IniFile, giving values
 * of its "Translations" section back as UTF-8.
 */
#include "LangFile.h"

#include <cstdlib>
#include <filesystem>

#include "TextCodec.h"
#include "UDataCenter.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSection = "Translations";

std::string withSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}
}  // namespace

std::vector<std::string> langFolders()
{
    if (const char* dir = std::getenv("VUD_LANG_DIR"); dir && *dir) return {withSlash(dir)};
    std::vector<std::string> folders;
    // add skips exact duplicates, so a program folder equal to the executable's folder is searched
    // once.
    auto add = [&folders](const std::string& dir) {
        for (const std::string& f : folders)
            if (f == dir) return;
        folders.push_back(dir);
    };
    add(programDir() + "Lang/");
    const std::string exe = executableDir();
    add(exe + "Lang/");
    std::error_code ec;
    // weakly_canonical folds the ".." away; on error the installed folder is left out.
    const fs::path installed = fs::weakly_canonical(fs::path(exe) / ".." / "share" / "kmzaradadizu" / "Lang", ec);
    if (!ec) add(withSlash(installed.string()));
    return folders;
}

std::string langFilePath(bool chinese)
{
    const char* name = chinese ? "Chinese.lang" : "English.lang";
    for (const std::string& folder : langFolders()) {
        std::error_code ec;
        if (fs::is_regular_file(folder + name, ec)) return folder + name;
    }
    return {};
}

bool LangFile::load(const std::string& path)
{
    m_ini = IniFile();
    // An empty path, as langFilePath gives when no folder holds the file, fails without touching
    // the disk; m_ini was reset so nothing of an earlier load remains.
    m_loaded = !path.empty() && m_ini.load(path);
    return m_loaded;
}

void LangFile::parse(std::string_view text)
{
    m_ini = IniFile();
    // Held as GBK like a loaded file.
    m_ini.parse(!isAscii(text) && isValidUtf8(text) ? utf8ToGbk(text) : std::string(text));
    // Any text, even empty, counts as loaded.
    m_loaded = true;
}

LangFile LangFile::forLanguage(bool chinese)
{
    LangFile lang;
    lang.load(langFilePath(chinese));
    return lang;
}

std::optional<std::string> LangFile::text(std::string_view key) const
{
    // Names that differ only in case (btnRefresh of the main window, BtnRefresh of the test
    // console) keep their own keys: the exact spelling first.
    auto value = m_ini.value(kSection, key, true);
    // The fallback ignores case, so a key present only in another spelling still matches.
    if (!value) value = m_ini.value(kSection, key);
    if (!value) return std::nullopt;
    return gbkToUtf8(*value);
}
