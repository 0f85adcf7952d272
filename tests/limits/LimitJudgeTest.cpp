/*
 * Checks limit judging at three levels. JudgeValue judges single values against absolute and
 * reference-relative limits. JudgeTables judges a laid-out results table with an optional
 * reference table. QuantityOfCell maps a cell to its value key and channel. CellNumber decides
 * which cell texts reach judging at all. closeTables builds the grid, and at(row, col) returns
 * null for each cell that was not judged.
 */
#include <gtest/gtest.h>

#include "LimitJudge.h"

namespace {

// An empty optional leaves that side unbounded; with both sides empty the value is judged NoLimit.
Limit absolute(std::optional<double> min, std::optional<double> max)
{
    Limit l;
    l.min = min;
    l.max = max;
    return l;
}

// The deviation is an absolute amount, or with percent set a percentage of the reference value.
Limit relative(double deviation, bool percent)
{
    Limit l;
    l.relative = true;
    l.deviation = deviation;
    l.percent = percent;
    return l;
}

struct JudgeCase {
    const char* name;
    Limit limit;
    std::optional<double> value, reference;
    Verdict verdict;
    // How far the value lies outside the violated bound; 0 when it passes or cannot be judged.
    double excess;
};

class Judging : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judging, VerdictAndMargin)
{
    const JudgeCase& k = GetParam();
    const ValueVerdict r = JudgeValue(k.limit, k.value, k.reference);
    EXPECT_EQ(r.verdict, k.verdict) << k.name;
    // The tolerance absorbs floating error, since 41.2 - 40 is not exactly 1.2.
    EXPECT_NEAR(r.excess, k.excess, 1e-9) << k.name;
}

// The relative cases work out as follows. 35.2 ± 0.5 gives [34.7, 35.7], so 34.6 misses by 0.1.
// 35.2 ± 10% gives at most 38.72, so 38.73 misses by 0.01. 10% of |-10| is 1, giving [-11, -9], so
// -11 sits on the bound and passes.
INSTANTIATE_TEST_SUITE_P(
    Table, Judging,
    ::testing::Values(
        JudgeCase{"inside", absolute(30, 40), 35, {}, Verdict::Pass, 0},
        JudgeCase{"at minimum", absolute(30, 40), 30, {}, Verdict::Pass, 0},
        JudgeCase{"at maximum", absolute(30, 40), 40, {}, Verdict::Pass, 0},
        JudgeCase{"below", absolute(30, 40), 29.9, {}, Verdict::Fail, 0.1},
        JudgeCase{"above", absolute(30, 40), 41.2, {}, Verdict::Fail, 1.2},
        JudgeCase{"max only", absolute({}, 2), -100, {}, Verdict::Pass, 0},
        JudgeCase{"min only above", absolute(2.5, {}), 1e9, {}, Verdict::Pass, 0},
        JudgeCase{"min only below", absolute(2.5, {}), 2.49, {}, Verdict::Fail, 0.01},
        JudgeCase{"no value", absolute(30, 40), {}, {}, Verdict::Missing, 0},
        JudgeCase{"no bounds", absolute({}, {}), 5, {}, Verdict::NoLimit, 0},
        JudgeCase{"ref inside", relative(0.5, false), 35.4, 35.2, Verdict::Pass, 0},
        JudgeCase{"ref below", relative(0.5, false), 34.6, 35.2, Verdict::Fail, 0.1},
        // 35.2 * 1.1 and 35.2 * 0.9 are not exact in binary: the shown bound still passes.
        JudgeCase{"ref at plus 10%", relative(10, true), 38.72, 35.2, Verdict::Pass, 0},
        JudgeCase{"ref at minus 10%", relative(10, true), 31.68, 35.2, Verdict::Pass, 0},
        JudgeCase{"ref above 10%", relative(10, true), 38.73, 35.2, Verdict::Fail, 0.01},
        JudgeCase{"ref percent of negative", relative(10, true), -11, -10, Verdict::Pass, 0},
        JudgeCase{"ref zero deviation", relative(0, false), 3.0, 3.0, Verdict::Pass, 0},
        JudgeCase{"no reference", relative(1, false), 3.0, {}, Verdict::Missing, 0},
        JudgeCase{"reference but no value", relative(1, false), {}, 3.0, Verdict::Missing, 0}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so "ref at plus 10%"
        // becomes ref_at_plus_10_.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(CellNumber, OnlyWholeNumbersCount)
{
    EXPECT_EQ(CellNumber("35.20"), 35.2);
    EXPECT_EQ(CellNumber(" -0.5 "), -0.5);
    EXPECT_EQ(CellNumber("3"), 3.0);
    EXPECT_FALSE(CellNumber(""));
    EXPECT_FALSE(CellNumber("n/a"));
    EXPECT_FALSE(CellNumber("12ms"));
    EXPECT_FALSE(CellNumber("0x10"));
}

// A close test's table: A1 slow, A2 fine, B1 empty (channel off), stroke short.
ResultsTables closeTables(const char* a1, const char* stroke)
{
    MeasurementModel m;
    m.gbChinese = false;
    m.TestSettings.iOperateMode = 0;
    ResultsTables t;
    LayoutTables(m, t);
    // Rows 1 and 2 are channels A1 and A2; columns 1 to 3 hold close time, bounce time and bounce
    // count.
    t.SGData.set(1, 1, a1);
    t.SGData.set(1, 2, "1.50");
    t.SGData.set(1, 3, "2");
    t.SGData.set(2, 1, "35.00");
    t.SGData.set(2, 2, "2.00");
    t.SGData.set(2, 3, "3");
    t.SGData.set(6, 5, stroke);
    return t;
}

TEST(JudgeTables, EveryLimitedCellOfTheVisibleTable)
{
    const LimitFileResult f = ParseLimitSet(
        "[Close]\nCloseTime=30..40\nCloseTime.A2=..34\nBounceTime=..2\nBounceCount=..3\nStroke=ref+-1\nSyncABC=..5\n");
    ASSERT_TRUE(f.ok());
    const ResultsTables t = closeTables("41.20", "118.00");
    const ResultsTables ref = closeTables("35.00", "120.50");

    // The braced pair is the reference tables and their operation; relative limits get reference
    // values only when it matches operation 0.
    const TableJudgement j = JudgeTables(f.set, t, 0, {&ref, 0});
    EXPECT_EQ(j.overall, Verdict::Fail);
    ASSERT_TRUE(j.at(1, 1) && j.at(2, 1) && j.at(6, 5));
    EXPECT_EQ(j.at(1, 1)->result.verdict, Verdict::Fail);  // 41.20 > 40
    EXPECT_NEAR(j.at(1, 1)->result.excess, 1.2, 1e-9);
    EXPECT_EQ(j.at(2, 1)->result.verdict, Verdict::Fail);  // A2's own limit
    EXPECT_EQ(j.at(1, 2)->result.verdict, Verdict::Pass);
    EXPECT_EQ(j.at(2, 2)->result.verdict, Verdict::Pass);  // equal to the maximum
    EXPECT_EQ(j.at(6, 5)->result.verdict, Verdict::Fail);  // 118 < 120.5 - 1
    // The reference stroke 120.50 ± 1 gives a minimum of 119.5, which 118 misses by 1.5.
    EXPECT_NEAR(j.at(6, 5)->result.excess, 1.5, 1e-9);
    EXPECT_EQ(j.at(3, 1), nullptr);  // no value shown (channel not wired): not judged
    EXPECT_EQ(j.at(4, 5), nullptr);  // sync cell empty
    EXPECT_EQ(j.at(1, 4), nullptr);  // the label column is never judged
    // The failures are A1's 41.20 above 40, A2's 35.00 above its own ..34, and the stroke. The
    // empty B1 and sync cells count in no total.
    EXPECT_EQ(j.failed, 3);
    EXPECT_EQ(j.passed, 4);  // bounce time and count of A1 and A2 (A2's at the maximum)
    EXPECT_EQ(DescribeJudgement(*j.at(1, 1), "41.20"), "CloseTime A1 41.20: above 40 by 1.2 [30..40]");

    // Without the reference, the relative limit cannot be judged; the rest can.
    const TableJudgement alone = JudgeTables(f.set, t, 0);
    EXPECT_EQ(alone.at(6, 5)->result.verdict, Verdict::Missing);
    // A reference of another operation gives no reference values.
    EXPECT_EQ(JudgeTables(f.set, t, 0, {&ref, 1}).at(6, 5)->result.verdict, Verdict::Missing);

    // A value typed over a cell is judged as typed; text that is no number cannot pass.
    ResultsTables typed = closeTables("38.00", "n/a");
    const TableJudgement edited = JudgeTables(f.set, typed, 0, {&ref, 0});
    EXPECT_EQ(edited.at(6, 5)->result.verdict, Verdict::Missing);
    EXPECT_EQ(edited.at(1, 1)->result.verdict, Verdict::Pass);
    // Only the stroke's "n/a" is missing, while 38.00 now lies inside 30..40.
    EXPECT_EQ(edited.missing, 1);

    const ResultsTables good = closeTables("35.00", "120.00");
    const LimitFileResult loose = ParseLimitSet("[Close]\nCloseTime=30..40\nStroke=ref+-1\n");
    // Both limited values pass: 35.00 lies in 30..40, and 120.00 lies within 120.50 ± 1.
    EXPECT_EQ(JudgeTables(loose.set, good, 0, {&ref, 0}).overall, Verdict::Pass);
    // An empty set judges nothing, so the overall verdict is NoLimit rather than Pass.
    EXPECT_EQ(JudgeTables(LimitSet{}, good, 0).overall, Verdict::NoLimit);
}

TEST(QuantityOfCell, FollowsTheTableLayout)
{
    struct Case {
        bool threePhase;
        int op, row, col;
        const char* key;
        const char* where;
    } cases[] = {
        {false, 0, 1, 1, "CloseTime", "A1"},   {false, 1, 12, 1, "OpenTime", "C4"},
        {false, 1, 5, 2, "BounceTime", "B1"},  {false, 0, 12, 5, "MaxVelocity", ""},
        {false, 0, 1, 4, "", ""},              {false, 4, 3, 7, "ReclosingTime", "A3"},
        {false, 2, 1, 3, "", ""},              {false, 5, 9, 5, "ReclosingTime", "C1"},
        {true, 0, 1, 2, "CloseTime", "B"},     {true, 1, 1, 3, "OpenTime", "C"},
        {true, 0, 12, 1, "SyncABC", "A"},      {true, 3, 1, 1, "", ""},
        {false, 0, 0, 1, "", ""},
    };
    for (const Case& c : cases) {
        // An empty key marks a cell with no judged quantity, such as the label column 4 or header
        // row 0. An empty where marks a value that is not per channel.
        const CellQuantity q = QuantityOfCell(c.threePhase, c.op, c.row, c.col);
        EXPECT_EQ(q.key, c.key) << c.op << " " << c.row << "," << c.col;
        EXPECT_EQ(q.where, c.where) << c.op << " " << c.row << "," << c.col;
    }
}

}  // namespace
