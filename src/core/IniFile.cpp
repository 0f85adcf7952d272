/*
 * Holds a profile as a list of Line records, each keeping its raw text with its kind and name, so
 * lookups scan classified lines and untouched lines go back out byte for byte. load reads the
 * file, loadText turns non-ASCII UTF-8 into GBK, and parse splits the text into lines. A read
 * finds the first matching header, then the first matching key before the next header, and takes
 * the value from that line's raw text again. A write replaces that line, inserts into the section
 * or appends a new section, and save joins the lines with CR LF.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TextCodec.h"

std::string_view trimIniSpace(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII A to Z are folded, so bytes of 0x80 and up, as in GBK names, must match exactly;
// unequal lengths fail at once.
bool iniEqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

namespace {
// The name of a "[Section]" line, or nothing.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimIniSpace(line);
    // Text after the first ']' is ignored, so "[Common] ; note" names "Common"; "[]" names an
    // empty section, and a '[' with no ']' is no header.
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trimIniSpace(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line)
{
    const auto t = trimIniSpace(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    // The split is at the first '=' of the untrimmed line, so "a=b=c" gives key "a" and value
    // "b=c", and "=x" gives an empty key.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view value = trimIniSpace(line.substr(eq + 1));
    // Only one matching pair is removed: "'x'" gives x, while "\"x'" and a lone quote stay as they
    // are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return KeyValue{trimIniSpace(line.substr(0, eq)), value};
}

std::optional<int> parseInteger(std::string_view s)
{
    s = trimIniSpace(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // "$1F" and "0x1F" both read as 31; "0x" alone is too short for the prefix test and then fails
    // as decimal.
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
        if (v > 0xFFFFFFFFLL) return std::nullopt;
    }
    if (negative) v = -v;
    // Hex spellings cover the full 32 bits, as the original reader's did.
    if (base == 16 && v > INT_MAX) v -= 0x100000000LL;
    // Examples: "$FFFFFFFF" became -1 above, "2147483648" fails here, "-2147483648" gives INT_MIN,
    // and "-$FFFFFFFF" falls below INT_MIN and fails.
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return static_cast<int>(v);
}
}  // namespace

IniFile::Line::Line(std::string text) : raw(std::move(text))
{
    // The header test runs first, so "[a=b]" is a section; a line that is neither header, key nor
    // blank, such as a ';' comment, keeps the kind Other.
    if (const auto section = sectionName(raw)) {
        kind = Section;
        name = std::string(*section);
    } else if (const auto kv = keyValue(raw)) {
        kind = Key;
        name = std::string(kv->key);
    } else if (trimIniSpace(raw).empty()) {
        kind = Blank;
    }
}

bool readWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    out = buffer.str();
    return true;
}

bool IniFile::load(const std::string& path)
{
    m_lines.clear();
    std::string text;
    if (!readWholeFile(path, text)) return false;
    loadText(std::move(text));
    return true;
}

void IniFile::loadText(std::string text)
{
    // ASCII text and text that is not valid UTF-8 are taken as GBK and kept; only valid UTF-8 with
    // non-ASCII bytes is converted, after a three-byte mark at its start is dropped.
    if (!isAscii(text) && isValidUtf8(text)) {
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        text = utf8ToGbk(text);
    }
    parse(text);
}

void IniFile::parse(std::string_view text)
{
    m_lines.clear();
    std::size_t start = 0;
    // A last line without a line end is still kept, a final LF adds no empty line, and "a\n\nb"
    // gives three lines with a blank one between.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.emplace_back(std::string(line));
        start = end + 1;
    }
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Line::Section && iniEqualsNoCase(l.name, section)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(std::size_t sectionLine, std::string_view key, bool matchCase) const
{
    for (std::size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Line::Section) break;
        if (l.kind == Line::Key && (matchCase ? l.name == key : iniEqualsNoCase(l.name, key))) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key, bool matchCase) const
{
    const auto s = findSection(section);
    if (!s) return std::nullopt;
    const auto k = findKey(*s, key, matchCase);
    if (!k) return std::nullopt;
    // The line was classified as Key by keyValue, so parsing its raw text again yields a value; it
    // is copied because the view points into m_lines.
    return std::string(keyValue(m_lines[*k].raw)->value);
}

std::string IniFile::readString(std::string_view section, std::string_view key, const std::string& fallback) const
{
    return value(section, key).value_or(fallback);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const
{
    const auto v = value(section, key);
    if (!v) return fallback;
    return parseInteger(*v).value_or(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    // "-1" or "$10" read true and "0" false; text such as "true" does not parse and gives the
    // fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

namespace {
// The value as a line holds it: a line break would start a line of its own (a title read from
// a test file could plant keys), so it becomes a space; a value the reader would change, with
// blanks at its ends or in matching quotes, is written in quotes, which the reader takes off.
std::string storedValue(std::string_view value)
{
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    // Example: " a" is stored as "\" a\"", which the reader trims and unquotes back to " a";
    // "\"x\"" is stored as "\"\"x\"\"" and reads back with its quotes.
    if (quoted || trimIniSpace(v).size() != v.size()) v = '"' + v + '"';
    return v;
}
}  // namespace

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line = std::string(key) + "=" + storedValue(value);
    auto s = findSection(section);
    if (!s) {
        m_lines.emplace_back("[" + std::string(section) + "]");
        m_lines.emplace_back(std::move(line));
        return;
    }
    if (const auto k = findKey(*s, key)) {
        // The Line is rebuilt so it is classified again; the key now has the spelling passed in,
        // even when it matched in another case.
        m_lines[*k] = Line(std::move(line));
        return;
    }
    // After the section's last non-blank line.
    std::size_t insertAt = *s + 1;
    for (std::size_t i = *s + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i)
        if (m_lines[i].kind != Line::Blank) insertAt = i + 1;
    // Example: for "[A]", "x=1", a blank line and "[B]", the new key goes to index 2, so the blank
    // stays before "[B]"; in an empty section it goes right after the header.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line(std::move(line)));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

std::string IniFile::text() const
{
    std::string out;
    for (const Line& l : m_lines) {
        out += l.raw;
        // The last line gets CR LF too, so LF-only input comes back with CR LF ends.
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(const std::string& path) const
{
    const std::string t = text();
    return writeFileAtomically(path, t.data(), t.size());
}
