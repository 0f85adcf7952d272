/*
 * Turns a table judgement into the texts of the verdict page and splits its rows across printed
 * pages. MakeVerdictTexts builds the facts and column headings, then one row per judged cell
 * through the anonymous helpers, which choose Chinese or English wording and translate keys
 * through kKeyNames. The page functions derive their row counts from the row-height and
 * detail-height constants, and VerdictRowsOnPage with VerdictCell place each page's slice of rows.
 */
#include "VerdictTable.h"

#include <algorithm>
#include <cstdio>

namespace report {

namespace {

const char* pick(bool chinese, const char* zh, const char* en) { return chinese ? zh : en; }

struct KeyName {
    const char* key;
    const char* zh;
    const char* en;
    const char* unit;
};

constexpr KeyName kKeyNames[] = {
    {"CloseTime", "合闸时间", "Close time", "ms"},
    {"OpenTime", "分闸时间", "Open time", "ms"},
    {"BounceTime", "弹跳时间", "Bounce time", "ms"},
    {"BounceCount", "弹跳次数", "Bounce count", ""},
    {"FirstOpenTime", "初分时间", "First open time", "ms"},
    {"ReopenTime", "再分时间", "Reopen time", "ms"},
    {"CloseOpenTime", "金短时间", "Close-open time", "ms"},
    {"DeadTime", "无流时间", "Dead time", "ms"},
    {"OpenCloseTime", "分合时间", "Open-close time", "ms"},
    {"ReclosingTime", "重合时间", "Reclosing time", "ms"},
    {"SyncA", "A相同期", "Sync phase A", "ms"},
    {"SyncB", "B相同期", "Sync phase B", "ms"},
    {"SyncC", "C相同期", "Sync phase C", "ms"},
    {"SyncABC", "三相同期", "Three-phase sync", "ms"},
    {"CurrentLength", "辅开切时", "Current length", "ms"},
    {"Stroke", "总行程", "Stroke", "mm"},
    {"ContactGap", "开距", "Contact gap", "mm"},
    {"OverTravel", "超行程", "Over-travel", "mm"},
    {"Overshoot", "过冲行程", "Overshoot", "mm"},
    {"Rebound", "反弹行程", "Rebound", "mm"},
    {"Velocity", "速度", "Velocity", "m/s"},
    {"MaxVelocity", "最大速度", "Max velocity", "m/s"},
};

std::string number(double v)
{
    // %.6g keeps six significant digits, so 0.123456789 prints as "0.123457" and 12.5 as "12.5".
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Any one-byte place text is taken as a phase letter, so "A" becomes "phase A"; longer channel
// names pass unchanged.
std::string where(const std::string& w, bool zh)
{
    // A bare phase letter comes from the three-phase table.
    if (w.size() == 1)
        return zh ? w + "相" : "phase " + w;
    return w;
}

std::string verdictWord(Verdict v, bool zh)
{
    switch (v) {
    case Verdict::Pass: return pick(zh, "合格", "pass");
    case Verdict::Fail: return pick(zh, "不合格", "FAIL");
    case Verdict::Missing: return pick(zh, "无法判定", "not judged");
    default: return pick(zh, "未判定", "not judged");
    }
}

// Only failed values get an amount. "Below" needs both a lower limit and a value under it; every
// other failure is worded as above the upper limit. The amount is r.excess as the judgement
// computed it, not recomputed here.
std::string outBy(const ValueVerdict& r, bool zh)
{
    if (r.verdict != Verdict::Fail)
        return {};
    const bool below = r.low && r.value && *r.value < *r.low;
    return std::string(below ? pick(zh, "低于下限 ", "below by ") : pick(zh, "超出上限 ", "above by ")) +
           number(r.excess);
}

// Sort key: Fail 0, Missing 1, everything else 2, so passed and unlimited values share the last
// group.
int rank(Verdict v) { return v == Verdict::Fail ? 0 : v == Verdict::Missing ? 1 : 2; }

}  // namespace

std::string VerdictValueName(const std::string& key, bool chinese)
{
    for (const KeyName& k : kKeyNames)
        if (key == k.key)
            return std::string(chinese ? k.zh : k.en) + (*k.unit ? std::string(" (") + k.unit + ")" : std::string());
    return key;
}

VerdictTexts MakeVerdictTexts(const TableJudgement& j, const ResultGrid& shown, const VerdictSource& source, bool zh)
{
    VerdictTexts t;
    t.heading = pick(zh, "限值判定", "Limit verdicts");
    t.overall = j.overall;
    t.facts.emplace_back(pick(zh, "试验", "Test"), source.testName);
    t.facts.emplace_back(pick(zh, "限值", "Limit set"), source.setName);
    if (!source.referenceName.empty())
        t.facts.emplace_back(pick(zh, "参考试验", "Reference test"), source.referenceName);
    char counts[160];
    if (zh)
        std::snprintf(counts, sizeof counts, "：%d 项不合格，%d 项合格，%d 项无法判定", j.failed, j.passed, j.missing);
    else
        std::snprintf(counts, sizeof counts, ": %d failed, %d passed, %d not judged", j.failed, j.passed, j.missing);
    t.facts.emplace_back(pick(zh, "总判定", "Overall verdict"), verdictWord(j.overall, zh) + counts);
    t.columns = {pick(zh, "数值", "Value"),   pick(zh, "通道", "Channel"), pick(zh, "测量值", "Measured"),
                 pick(zh, "限值", "Limit"),   pick(zh, "判定", "Verdict"), pick(zh, "超出量", "Out by")};

    // Pointers are sorted instead of copies. stable_sort keeps the judgement's own order inside
    // each rank group.
    std::vector<const CellJudgement*> order;
    for (const CellJudgement& c : j.cells)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const CellJudgement* a, const CellJudgement* b) {
        return rank(a->result.verdict) < rank(b->result.verdict);
    });
    for (const CellJudgement* c : order) {
        VerdictRow row;
        row.verdict = c->result.verdict;
        // The measured column is the text of the shown table at the cell's row and column, so it
        // matches the printed report rather than the raw number.
        row.cells = {VerdictValueName(c->key, zh), where(c->where, zh), shown.cell(c->row, c->col),
                     c->result.limitText,           verdictWord(c->result.verdict, zh), outBy(c->result, zh)};
        t.rows.push_back(std::move(row));
    }
    return t;
}

// First page: (960 - 110 - 2*20) / 20 = 40 rows. Later pages start at 0, giving (960 - 40) / 20 =
// 46. One of the two subtracted rows is the headings row.
int VerdictRowsPerPage(bool firstPage)
{
    // Below the headings row, leaving one row's height clear at the foot of the page.
    return (kVerdictDetailHeight - VerdictTableTop(firstPage) - 2 * kVerdictRowHeight) / kVerdictRowHeight;
}

// For 100 rows, 40 fit on page 0 and the remaining 60 need ceil(60/46) = 2 more pages, so 3 in
// all. Zero rows still give one page for the facts.
int VerdictPageCount(int rows)
{
    const int first = VerdictRowsPerPage(true);
    if (rows <= first)
        return 1;
    const int next = VerdictRowsPerPage(false);
    return 1 + (rows - first + next - 1) / next;
}

// For 100 rows, page 2 begins at 40 + 46 = 86 and holds 14 rows. A page past the end gets begin
// clamped to rows and a count of 0.
std::pair<int, int> VerdictRowsOnPage(int page, int rows)
{
    const int first = VerdictRowsPerPage(true);
    const int next = VerdictRowsPerPage(false);
    const int begin = page == 0 ? 0 : first + (page - 1) * next;
    const int count = std::clamp(rows - begin, 0, page == 0 ? first : next);
    return {std::min(begin, rows), count};
}

int VerdictTableTop(bool firstPage) { return firstPage ? kVerdictTableTopFirst : kVerdictTableTopNext; }

Rect VerdictCell(bool firstPage, int line, int column)
{
    const auto c = static_cast<std::size_t>(column);
    const int left = kVerdictColumnX[c];
    return Rect{left, VerdictTableTop(firstPage) + kVerdictRowHeight * line, kVerdictColumnX[c + 1] - left,
                kVerdictRowHeight};
}

Rect VerdictFact(int i) { return Rect{40, 10 + kVerdictFactHeight * i, 640, kVerdictFactHeight}; }

}  // namespace report
