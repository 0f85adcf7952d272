#pragma once
// A limit set: the minimum and/or maximum a breaker type's manufacturer allows for each value
// of the results table, read from a small INI-style file of the "Limits" folder. Plain C++.
//
//   [Limits]
//   Name=Type XYZ-145 (manufacturer's data sheet)
//   [Close]                     ; one section per operation
//   CloseTime = 30 .. 40        ; minimum and maximum, in the unit the table shows
//   CloseTime.A1 = 31 .. 39     ; one channel (or phase A/B/C in the three-phase table)
//   BounceTime = .. 2           ; maximum only
//   Velocity = 2.5 ..           ; minimum only
//   Stroke = ref +- 1           ; the reference test's value plus or minus 1
//   MaxVelocity = ref +- 10%    ; plus or minus 10 % of the reference test's value
//   Overshoot =                 ; no limit
//
// A value equal to a bound passes. Names of sections and keys ignore case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Limit {
    // Absolute bounds; either may be missing.
    std::optional<double> min, max;
    // Relative: the reference value plus or minus `deviation` (a percentage of the reference
    // value when `percent`).
    bool relative = false;
    double deviation = 0;
    bool percent = false;
    std::string text;  // as written, for tooltips and reports
    int line = 0;      // 1-based line in the file
};

// Sections by iOperateMode 0..5.
inline constexpr const char* kLimitSections[] = {"Close",         "Open",          "CloseOpen",
                                                 "OpenClose",     "OpenCloseOpen", "CloseOpenClose"};
// Every key a section may hold (each may also carry ".A1".."C4" or ".A"/".B"/".C").
inline constexpr const char* kLimitKeys[] = {
    "CloseTime",     "OpenTime",      "BounceTime", "BounceCount", "FirstOpenTime", "ReopenTime",
    "CloseOpenTime", "DeadTime",      "OpenCloseTime", "ReclosingTime", "SyncA",    "SyncB",
    "SyncC",         "SyncABC",       "CurrentLength", "Stroke",    "ContactGap",   "OverTravel",
    "Overshoot",     "Rebound",       "Velocity",   "MaxVelocity"};

class LimitSet {
public:
    std::string name;  // the [Limits] Name, else empty (callers show the file name)

    // The limit for `key` in operation `op`: "key.where" first, then "key"; null when the
    // file sets none (or sets it empty).
    const Limit* find(int op, std::string_view key, std::string_view where) const;
    bool empty() const { return m_entries.empty(); }
    bool usesReference() const;

    struct Entry {
        int op;
        std::string key;    // canonical spelling, with ".where" when given
        Limit limit;
    };
    const std::vector<Entry>& entries() const { return m_entries; }
    void add(Entry e) { m_entries.push_back(std::move(e)); }

private:
    std::vector<Entry> m_entries;
};

struct LimitFileResult {
    LimitSet set;
    // One message per fault, each naming its line ("line 7: ..."). A set with errors must
    // not be used: a mistyped limit would let a failing value pass.
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// Parses the text of a limit file (UTF-8, or GBK as the program's other files).
LimitFileResult ParseLimitSet(std::string_view text);
// Reads and parses a file; a missing or unreadable file gives one error.
LimitFileResult ReadLimitSet(const std::string& path);

// Parses one limit value ("30 .. 40", ".. 2", "ref +- 10%", "" = none). nullopt and a
// message for anything else.
std::optional<Limit> ParseLimitValue(std::string_view value, std::string& error);

// The "Limits" folder of the program folder (with a trailing '/').
std::string limitsDir();
// The *.ini files in a folder, by name, sorted.
std::vector<std::string> ListLimitSets(const std::string& folder);
