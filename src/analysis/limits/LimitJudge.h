#pragma once
// Verdicts of a limit set on the results table. Values are judged as the table shows them
// (so a value typed into a cell is judged as typed, as the report prints it). Plain C++.

#include <optional>
#include <string>
#include <vector>

#include "LimitSet.h"
#include "ResultsTable.h"

enum class Verdict {
    NoLimit,  // the set has no limit for this value
    Pass,
    Fail,
    Missing,  // a limit, but no value (or, for a relative limit, no reference value)
};
const char* VerdictName(Verdict v);  // "none", "pass", "fail", "missing"

struct ValueVerdict {
    Verdict verdict = Verdict::NoLimit;
    std::optional<double> value, reference;
    std::optional<double> low, high;  // the bounds the value was held against
    double excess = 0;                // how far outside, in the value's unit (Fail only)
    std::string limitText;            // e.g. "30 .. 40", "ref 35.2 +- 10% (31.68 .. 38.72)"
};

// Judges one value. A value equal to a bound passes (within rounding of the bound itself).
ValueVerdict JudgeValue(const Limit& limit, std::optional<double> value, std::optional<double> reference);

// The number a cell shows, if it shows one.
std::optional<double> CellNumber(const std::string& text);

// What a cell of the visible table holds: the limit key and where ("A1", "B", ""); empty
// key for a cell that holds no judged value.
struct CellQuantity {
    std::string key, where;
};
CellQuantity QuantityOfCell(bool threePhaseTable, int iOperateMode, int row, int col);

struct CellJudgement {
    int row = 0, col = 0;
    std::string key, where;
    ValueVerdict result;
};

struct TableJudgement {
    bool threePhaseTable = false;
    std::vector<CellJudgement> cells;  // every cell the set has a limit for, in row order
    Verdict overall = Verdict::NoLimit;  // Fail if any fails, else Pass if any passes
    int passed = 0, failed = 0, missing = 0;

    const CellJudgement* at(int row, int col) const;
};

// The reference test, for relative limits: its tables and its iOperateMode. A reference of
// another operation or table gives no reference values.
struct ReferenceTables {
    const ResultsTables* tables = nullptr;
    int iOperateMode = -1;
};

// Empty cells are not judged; a cell whose text is not a number is Missing.
TableJudgement JudgeTables(const LimitSet& set, const ResultsTables& t, int iOperateMode,
                           const ReferenceTables& reference = {});

// "Close time A1 41.20: above 40 by 1.20" style line for lists of failed values.
std::string DescribeJudgement(const CellJudgement& c, const std::string& valueText);
