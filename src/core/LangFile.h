#pragma once
// The language files Lang/Chinese.lang and Lang/English.lang: profile files with the
// section "Translations" and keys component name + ".Caption" or ".Hint". Plain C++.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IniFile.h"

// Folders searched for the language files, first match wins: VUD_LANG_DIR alone when set;
// else the program folder's "Lang", the executable's own "Lang" (a build tree or a
// portable copy) and the installed share/kmzaradadizu/Lang beside the executable's folder.
std::vector<std::string> langFolders();
// Full path of the file for the language ("Chinese.lang" / "English.lang") in the first
// folder that holds it; empty when none does.
std::string langFilePath(bool chinese);

class LangFile {
public:
    // False (and no entries) when the file is missing or unreadable.
    bool load(const std::string& path);
    void parse(std::string_view text);
    // The language of `chinese`, from langFilePath(); missing file: no entries.
    static LangFile forLanguage(bool chinese);

    // Text of "Translations"/key as UTF-8; nothing when the key is absent. An empty value
    // is a value: the caller shows nothing.
    std::optional<std::string> text(std::string_view key) const;
    bool loaded() const { return m_loaded; }

private:
    IniFile m_ini;
    bool m_loaded = false;
};
