/*
 * Turns limit files into a LimitSet and looks limits up in it. ParseLimitSet reads the text line
 * by line and tracks the current section. Each "key = value" line of an operation section becomes
 * an entry with a canonical key; ParseLimitValue parses the value. Each fault adds a line-numbered
 * message and parsing goes on. ReadLimitSet checks and reads a file before parsing it,
 * ListLimitSets lists candidate files, and LimitSet::find serves lookups by operation, key and
 * channel or phase.
 */
#include "LimitSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "IniFile.h"
#include "TextCodec.h"
#include "UDataCenter.h"

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && iniEqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A plain decimal number filling the whole text ("12", "-0.5", "3.25"); no hex, no inf.
std::optional<double> parseNumber(std::string_view s)
{
    // Unlike CellNumber, this accepts exponents, so "1e-3" parses. "0x10", "inf" and "nan" fail
    // the character check.
    s = trimIniSpace(s);
    if (s.empty() || s.size() > 40) return std::nullopt;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    const std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

constexpr const char* kWhere[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4",
                                  "C1", "C2", "C3", "C4", "A",  "B",  "C"};

}  // namespace

std::optional<Limit> ParseLimitValue(std::string_view value, std::string& error)
{
    Limit l;
    // text keeps the trimmed value as written, for reports. An empty value returns a Limit with no
    // bounds, which ParseLimitSet later drops.
    l.text = std::string(trimIniSpace(value));
    std::string_view v = trimIniSpace(value);
    if (v.empty()) return l;  // no limit

    // "ref" ignores case. After optional spaces a plus-or-minus sign must follow, or the value is
    // refused.
    if (startsWithNoCase(v, "ref")) {
        v = trimIniSpace(v.substr(3));
        // "+-", "±" (UTF-8 or GBK) all read as plus or minus.
        if (v.substr(0, 2) == "+-") v.remove_prefix(2);
        else if (v.substr(0, 2) == "\xC2\xB1" || v.substr(0, 2) == "\xA1\xC0") v.remove_prefix(2);
        else {
            error = "a relative limit is written \"ref +- 0.5\" or \"ref +- 10%\"";
            return std::nullopt;
        }
        v = trimIniSpace(v);
        // A trailing '%' sets percent, so "ref +- 10%" gives deviation 10. A negative deviation is
        // refused. Zero is allowed and allows only the reference value itself, within the judge's
        // rounding.
        if (!v.empty() && v.back() == '%') {
            l.percent = true;
            v = trimIniSpace(v.substr(0, v.size() - 1));
        }
        const auto d = parseNumber(v);
        if (!d || *d < 0) {
            error = "the deviation \"" + std::string(v) + "\" is not a number of zero or more";
            return std::nullopt;
        }
        l.relative = true;
        l.deviation = *d;
        return l;
    }

    // The text is split at the first "..". "30 .. 40" gives min 30 and max 40, and ".. 2" gives
    // only a max. "1..2..3" leaves "2..3" as the maximum, which parseNumber rejects.
    const auto dots = v.find("..");
    if (dots == std::string_view::npos) {
        error = "a limit is written \"MIN .. MAX\", \"MIN ..\", \".. MAX\" or \"ref +- DEVIATION\"";
        return std::nullopt;
    }
    const std::string_view low = trimIniSpace(v.substr(0, dots)), high = trimIniSpace(v.substr(dots + 2));
    if (low.empty() && high.empty()) {
        error = "\"..\" needs a minimum, a maximum or both";
        return std::nullopt;
    }
    if (!low.empty()) {
        l.min = parseNumber(low);
        if (!l.min) {
            error = "the minimum \"" + std::string(low) + "\" is not a number";
            return std::nullopt;
        }
    }
    if (!high.empty()) {
        l.max = parseNumber(high);
        if (!l.max) {
            error = "the maximum \"" + std::string(high) + "\" is not a number";
            return std::nullopt;
        }
    }
    if (l.min && l.max && *l.min > *l.max) {
        error = "the minimum is above the maximum";
        return std::nullopt;
    }
    return l;
}

const Limit* LimitSet::find(int op, std::string_view key, std::string_view where) const
{
    const Limit* general = nullptr;
    // A "key.where" entry returns at once. Otherwise the last general "key" entry seen for the
    // operation is returned. With an empty where, only general entries can match.
    for (const Entry& e : m_entries) {
        if (e.op != op) continue;
        const std::string_view k = e.key;
        if (!where.empty() && k.size() == key.size() + 1 + where.size() && iniEqualsNoCase(k.substr(0, key.size()), key) &&
            k[key.size()] == '.' && iniEqualsNoCase(k.substr(key.size() + 1), where))
            return &e.limit;
        if (iniEqualsNoCase(k, key)) general = &e.limit;
    }
    return general;
}

bool LimitSet::usesReference() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.limit.relative; });
}

LimitFileResult ParseLimitSet(std::string_view text)
{
    LimitFileResult out;
    std::string converted;
    // Text that is not valid UTF-8 is read as GBK. converted must outlive the loop, because text
    // then views into it. The BOM check runs after the conversion.
    if (!isValidUtf8(text)) {
        converted = gbkToUtf8(text);
        text = converted;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    enum { None, Header, Operation } section = None;
    int op = -1;
    int lineNo = 0;
    std::size_t pos = 0;
    const auto fail = [&](const std::string& message) {
        out.errors.push_back("line " + std::to_string(lineNo) + ": " + message);
    };
    // Looping while pos <= size lets a last line without a newline be read. pos then passes the
    // end and the loop stops.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // A comment runs from ';' or '#' to the end of the line.
        const auto comment = line.find_first_of(";#");
        if (comment != std::string_view::npos) line = line.substr(0, comment);
        line = trimIniSpace(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        if (line.front() == '[') {
            // A malformed header sets the section to None, so the lines after it are not filed
            // under the previous section.
            if (line.back() != ']') {
                fail("a section header ends with ']'");
                section = None;
                continue;
            }
            const std::string_view name = trimIniSpace(line.substr(1, line.size() - 2));
            section = None;
            if (iniEqualsNoCase(name, "Limits")) {
                section = Header;
                continue;
            }
            for (int i = 0; i < 6; ++i)
                if (iniEqualsNoCase(name, kLimitSections[i])) {
                    section = Operation;
                    op = i;
                }
            if (section == None)
                fail("unknown section [" + std::string(name) +
                     "]; the sections are [Limits], [Close], [Open], [CloseOpen], [OpenClose], [OpenCloseOpen], "
                     "[CloseOpenClose]");
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            fail("expected \"Name = limit\"");
            continue;
        }
        const std::string_view key = trimIniSpace(line.substr(0, eq)), value = trimIniSpace(line.substr(eq + 1));
        // Only Name is read from [Limits]; other keys there are ignored without a message.
        if (section == Header) {
            if (iniEqualsNoCase(key, "Name")) out.set.name = std::string(value);
            continue;
        }
        if (section == None) {
            // A stray limit is reported only if the last message does not mention a section. A bad
            // header, or a run of stray lines, therefore gives one message, not one per line.
            if (out.errors.empty() || out.errors.back().find("section") == std::string::npos)
                fail("a limit outside an operation section such as [Close]");
            continue;
        }
        // The key: a known name, optionally ".A1".."C4" or ".A"/".B"/".C".
        const auto dot = key.find('.');
        const std::string_view base = key.substr(0, dot);
        const std::string_view where = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
        const char* canonical = nullptr;
        // Names match ignoring case, and the entry stores the canonical spelling: "closetime.a1"
        // becomes "CloseTime.A1". find and the duplicate check then compare like with like.
        for (const char* k : kLimitKeys)
            if (iniEqualsNoCase(base, k)) canonical = k;
        if (!canonical) {
            fail("unknown value \"" + std::string(key) + "\"");
            continue;
        }
        std::string full = canonical;
        if (dot != std::string_view::npos) {
            const char* w = nullptr;
            for (const char* x : kWhere)
                if (iniEqualsNoCase(where, x)) w = x;
            if (!w) {
                fail("\"" + std::string(where) + "\" is not a channel A1..C4 or a phase A, B, C");
                continue;
            }
            full += std::string(".") + w;
        }
        std::string error;
        std::optional<Limit> limit = ParseLimitValue(value, error);
        if (!limit) {
            fail(std::string(key) + ": " + error);
            continue;
        }
        // Duplicates are found by canonical key within one operation. The same key in [Close] and
        // [Open] does not clash.
        bool duplicate = false;
        for (const LimitSet::Entry& e : out.set.entries())
            if (e.op == op && iniEqualsNoCase(e.key, full)) {
                fail(std::string(key) + " is set twice (first on line " + std::to_string(e.limit.line) + ")");
                duplicate = true;
            }
        if (duplicate) continue;
        limit->line = lineNo;
        // Dropping an empty value means an empty "Key.A1 =" does not hide a general "Key" limit;
        // find falls back to the general one.
        if (!limit->min && !limit->max && !limit->relative) continue;  // empty: no limit
        out.set.add({op, full, std::move(*limit)});
    }
    return out;
}

LimitFileResult ReadLimitSet(const std::string& path)
{
    std::error_code ec;
    // A limit file is a few hundred bytes: anything else (a device, a huge file) is refused.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > (1u << 20)) {
        LimitFileResult r;
        r.errors.push_back("cannot read the limit file " + path);
        return r;
    }
    std::string text;
    if (!readWholeFile(path, text)) {
        LimitFileResult r;
        r.errors.push_back("cannot read the limit file " + path);
        return r;
    }
    return ParseLimitSet(text);
}

std::string limitsDir() { return programDir() + "Limits/"; }

std::vector<std::string> ListLimitSets(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Listing stops at the first error, so an unreadable folder gives an empty or partial list.
    // The extension is compared in lower case, so ".INI" counts, but a folder named "x.ini" does
    // not.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        std::error_code typeError;
        if (ext == ".ini" && it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    // The names are sorted by byte value, so letter case affects the order.
    std::sort(names.begin(), names.end());
    return names;
}
