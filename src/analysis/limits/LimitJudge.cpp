/*
 * Judges the values the visible results table shows against a limit set. JudgeTables walks each
 * data cell of the grid and asks QuantityOfCell which limit key and channel or phase the cell
 * holds. It then looks the limit up in the set and parses the cell, plus the matching cell of a
 * fitting reference test, with CellNumber. JudgeValue decides each verdict; the verdicts are
 * counted and kept per cell. DescribeJudgement turns one kept cell into a readable line.
 */
#include "LimitJudge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string formatNumber(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Bounds computed from a reference carry binary rounding (35.2 * 1.1 = 38.720000000000006):
// a value shown equal to the bound must still pass.
bool atLeast(double v, double bound) { return v >= bound - 1e-9 * std::max(1.0, std::fabs(bound)); }
// The tolerance is a billionth of the bound's size, and never less than 1e-9. For a bound of
// 38.720000000000006 it is about 3.9e-8, so a shown 38.72 passes.
bool atMost(double v, double bound) { return v <= bound + 1e-9 * std::max(1.0, std::fabs(bound)); }

constexpr const char* kChannelNames[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};
constexpr const char* kPhaseNames[] = {"A", "B", "C"};

// SGData columns 1.. by operation.
const std::vector<const char*>& channelKeys(int op)
{
    // Rows are indexed by iOperateMode 0..5, and table column c holds entry c-1. Any other mode
    // gets the empty list, so none of its channel cells is judged.
    static const std::vector<std::vector<const char*>> all = {
        {"CloseTime", "BounceTime", "BounceCount"},
        {"OpenTime", "BounceTime", "BounceCount"},
        {"CloseTime", "CloseOpenTime"},
        {"OpenTime", "DeadTime", "OpenCloseTime", "ReclosingTime"},
        {"FirstOpenTime", "CloseTime", "ReopenTime", "CloseOpenTime", "DeadTime", "OpenCloseTime", "ReclosingTime"},
        {"CloseTime", "CloseOpenTime", "DeadTime", "OpenCloseTime", "ReclosingTime"},
    };
    static const std::vector<const char*> none;
    return op >= 0 && op < 6 ? all[static_cast<std::size_t>(op)] : none;
}

// For close and open, kSummaryKeys gives the key of column 5 by row-1. In the three-phase table
// kThreePhaseKeys is indexed the same way; its first entry is null because QuantityOfCell picks
// CloseTime or OpenTime for row 1 by operation.
constexpr const char* kSummaryKeys[] = {"SyncA",      "SyncB",      "SyncC",     "SyncABC",
                                        "CurrentLength", "Stroke",  "ContactGap", "OverTravel",
                                        "Overshoot",  "Rebound",    "Velocity",  "MaxVelocity"};
constexpr const char* kThreePhaseKeys[] = {nullptr,       "BounceTime", "BounceCount", "Stroke",
                                           "ContactGap",  "OverTravel", "Overshoot",   "Rebound",
                                           "Velocity",    "MaxVelocity", "CurrentLength", "SyncABC"};

}  // namespace

const char* VerdictName(Verdict v)
{
    switch (v) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Missing: return "missing";
    default: return "none";
    }
}

ValueVerdict JudgeValue(const Limit& limit, std::optional<double> value, std::optional<double> reference)
{
    ValueVerdict r;
    r.value = value;
    r.low = limit.min;
    r.high = limit.max;
    r.limitText = limit.text;
    // A relative limit replaces any absolute bounds with reference plus or minus d. Without a
    // reference value it is Missing, whatever the value is.
    if (limit.relative) {
        r.reference = reference;
        if (!reference) {
            r.verdict = Verdict::Missing;
            r.limitText = "ref +- " + formatNumber(limit.deviation) + (limit.percent ? "%" : "") + " (no reference)";
            return r;
        }
        // The percentage is taken of the reference's magnitude, so low stays below high even for a
        // negative reference. For example, reference 35.2 at 10% gives d 3.52 and bounds 31.68 ..
        // 38.72.
        const double d = limit.percent ? std::fabs(*reference) * limit.deviation / 100.0 : limit.deviation;
        r.low = *reference - d;
        r.high = *reference + d;
        r.limitText = "ref " + formatNumber(*reference) + " +- " + formatNumber(limit.deviation) +
                      (limit.percent ? "%" : "") + " (" + formatNumber(*r.low) + " .. " + formatNumber(*r.high) + ")";
    } else if (!limit.min && !limit.max) {
        r.verdict = Verdict::NoLimit;
        return r;
    }
    if (!value) {
        r.verdict = Verdict::Missing;
        return r;
    }
    // The low bound is checked first. excess is the distance outside the bound, e.g. 41.2 against
    // a maximum of 40 gives 1.2000000000000028, which the rounding below makes 1.2.
    if (r.low && !atLeast(*value, *r.low)) {
        r.verdict = Verdict::Fail;
        r.excess = *r.low - *value;
    } else if (r.high && !atMost(*value, *r.high)) {
        r.verdict = Verdict::Fail;
        r.excess = *value - *r.high;
    } else {
        r.verdict = Verdict::Pass;
    }
    // Shown values have at most a few decimals: keep the binary noise of the subtraction out.
    r.excess = std::round(r.excess * 1e6) / 1e6;
    return r;
}

std::optional<double> CellNumber(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // After trimming spaces and tabs, only digits, signs and points are accepted, so units,
    // exponents or letters give no number. strtod must consume the whole text, so "1-2" or "."
    // give nullopt too.
    if (b == e || e - b > 40) return std::nullopt;
    for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return std::nullopt;
    }
    const std::string s = text.substr(b, e - b);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

CellQuantity QuantityOfCell(bool threePhaseTable, int op, int row, int col)
{
    // Row 0 and column 0 are never judged. Data rows 1..12 index the channel names A1..C4 or the
    // three-phase keys.
    if (row < 1 || row > 12 || col < 1) return {};
    if (threePhaseTable) {
        // Columns 1..3 of the three-phase table are phases A, B and C. This table is only judged
        // for operations 0 and 1.
        if (col > 3 || (op != 0 && op != 1)) return {};
        const char* key = row == 1 ? (op == 0 ? "CloseTime" : "OpenTime") : kThreePhaseKeys[row - 1];
        return {key, kPhaseNames[col - 1]};
    }
    const bool closeOrOpen = op == 0 || op == 1;
    // Column 5 of the close and open tables holds a summary value that belongs to no channel, so
    // where is empty.
    if (closeOrOpen && col == 5) return {kSummaryKeys[row - 1], ""};
    const std::vector<const char*>& keys = channelKeys(op);
    if (col > static_cast<int>(keys.size())) return {};
    return {keys[static_cast<std::size_t>(col - 1)], kChannelNames[row - 1]};
}

const CellJudgement* TableJudgement::at(int row, int col) const
{
    // This is a linear search of the kept cells. It returns null for a cell that was not judged:
    // no limit, blank text, or NoLimit.
    for (const CellJudgement& c : cells)
        if (c.row == row && c.col == col) return &c;
    return nullptr;
}

TableJudgement JudgeTables(const LimitSet& set, const ResultsTables& t, int op, const ReferenceTables& reference)
{
    TableJudgement out;
    out.threePhaseTable = t.threePhaseVisible;
    const ResultGrid& g = t.visible();
    // Reference cells are read only when the reference has the same operation and the same table
    // kind, so that cell (row, col) means the same quantity in both. Otherwise every relative
    // limit is Missing.
    const bool referenceFits = reference.tables && reference.iOperateMode == op &&
                               reference.tables->threePhaseVisible == t.threePhaseVisible;
    for (int row = 1; row < g.rowCount; ++row)
        for (int col = 1; col < g.colCount; ++col) {
            const CellQuantity q = QuantityOfCell(t.threePhaseVisible, op, row, col);
            if (q.key.empty()) continue;
            const Limit* limit = set.find(op, q.key, q.where);
            // An empty cell shows no value (a channel not wired, a value switched off): not judged.
            if (!limit || g.cell(row, col).find_first_not_of(" \t") == std::string::npos) continue;
            std::optional<double> ref;
            if (referenceFits) ref = CellNumber(reference.tables->visible().cell(row, col));
            CellJudgement c{row, col, q.key, q.where, JudgeValue(*limit, CellNumber(g.cell(row, col)), ref)};
            switch (c.result.verdict) {
            case Verdict::Pass: ++out.passed; break;
            case Verdict::Fail: ++out.failed; break;
            case Verdict::Missing: ++out.missing; break;
            // NoLimit cells are neither counted nor kept.
            default: continue;
            }
            out.cells.push_back(std::move(c));
        }
    // Missing cells alone do not decide the overall verdict. With passed 0, failed 0 and missing
    // 3, overall stays NoLimit.
    out.overall = out.failed ? Verdict::Fail : out.passed ? Verdict::Pass : Verdict::NoLimit;
    return out;
}

std::string DescribeJudgement(const CellJudgement& c, const std::string& valueText)
{
    std::string s = c.key + (c.where.empty() ? "" : " " + c.where) + " " + (valueText.empty() ? "(no value)" : valueText);
    const ValueVerdict& r = c.result;
    if (r.verdict == Verdict::Fail) {
        // If the value is not under low, the fail must come from high, because JudgeValue checks
        // low first.
        const bool below = r.low && r.value && *r.value < *r.low;
        s += below ? ": below " + formatNumber(*r.low) : ": above " + formatNumber(*r.high);
        s += " by " + formatNumber(r.excess);
    } else {
        s += std::string(": ") + VerdictName(r.verdict);
    }
    return s + " [" + r.limitText + "]";
}
