/*
 * Turns two result tables into a table of differences. DifferenceGrid walks the current table and
 * copies its header row, its first column and the label column. It sends every other pair of cells
 * to CellDifference, which parses both texts with CellNumber and formats current minus reference
 * at the finer of the two precisions.
 */
#include "ReferenceDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LimitJudge.h"

namespace {

// Counts the digits right after the first '.', stopping at the first non-digit: "12.50 ms" gives
// 2, "12" gives 0.
int decimalsOf(const std::string& text)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        return 0;
    int n = 0;
    for (std::size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++n;
    return n;
}

}  // namespace

std::string CellDifference(const std::string& current, const std::string& reference)
{
    const auto a = CellNumber(current), b = CellNumber(reference);
    if (!a || !b)
        return {};
    // Capped at 6. Example: "1.25" against "1.1" gives 2 decimals and scale 100, and the
    // difference rounds to 0.15, shown as "+0.15".
    const int decimals = std::min(6, std::max(decimalsOf(current), decimalsOf(reference)));
    const double scale = std::pow(10.0, decimals);
    // Round once at the shown precision, so 0.1 - 0.3 shows -0.20, not -0.19999.
    const double d = std::round((*a - *b) * scale) / scale;
    char buf[64];
    // A rounded zero is passed as plain 0.0 so that a negative zero prints without a sign.
    std::snprintf(buf, sizeof buf, d > 0 ? "+%.*f" : "%.*f", decimals, d == 0 ? 0.0 : d);
    return buf;
}

ResultGrid DifferenceGrid(const ResultGrid& current, const ResultGrid& reference, int labelColumn)
{
    ResultGrid out;
    out.setColumnCount(current.colCount);
    for (int r = 0; r < current.rowCount; ++r)
        for (int c = 0; c < current.colCount; ++c) {
            if (r == 0 || c == 0 || c == labelColumn)
                out.set(r, c, current.cell(r, c));
            else
                out.set(r, c, CellDifference(current.cell(r, c), reference.cell(r, c)));
        }
    return out;
}

bool ReferenceComparable(int iOperateMode, bool threePhaseTable, int referenceOperateMode,
                         bool referenceThreePhaseTable)
{
    return iOperateMode == referenceOperateMode && threePhaseTable == referenceThreePhaseTable;
}
