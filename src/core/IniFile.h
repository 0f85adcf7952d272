#pragma once
// A Windows-style profile file: "[Section]" headers and "key=value" lines, CR LF line ends,
// values held as GBK bytes. Lines it does not change are written back as they were.

#include "AtomicFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty profile. A file that is
    // valid UTF-8 with non-ASCII text is taken as UTF-8 and held as GBK.
    bool load(const std::string& path);
    // The text of a file as load takes it (UTF-8 or GBK).
    void loadText(std::string text);
    void parse(std::string_view text);

    // Keys match without regard to case, as the profile functions do; matchCase asks for
    // the exact spelling.
    std::optional<std::string> value(std::string_view section, std::string_view key, bool matchCase = false) const;
    std::string readString(std::string_view section, std::string_view key, const std::string& fallback) const;
    // Decimal (or $hex / 0x hex) 32-bit integer; anything else gives the fallback.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;
    // False only when the stored integer is 0.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the key's line in place, or adds it at the end of its section (the section at
    // the end of the file when missing). The value reads back as written: line breaks become
    // spaces, and blanks at its ends or enclosing quotes are kept by quoting it.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    std::string text() const;
    // Writes beside the target and renames over it, so a failed write keeps the old file.
    bool save(const std::string& path) const;

private:
    // Each line keeps what it names, so a lookup does not parse every line again.
    struct Line {
        std::string raw;
        enum Kind { Other, Blank, Section, Key } kind = Other;
        std::string name;  // the section's or the key's name
        explicit Line(std::string text);
    };
    std::vector<Line> m_lines;

    std::optional<std::size_t> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(std::size_t sectionLine, std::string_view key, bool matchCase = false) const;
};

bool readWholeFile(const std::string& path, std::string& out);

// The profile functions' text rules, for other readers of INI-style files: blanks are space,
// tab, CR and LF; names compare without regard to ASCII case.
std::string_view trimIniSpace(std::string_view s);
bool iniEqualsNoCase(std::string_view a, std::string_view b);
