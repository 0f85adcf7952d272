// The difference view of the results table: current - reference per cell, as shown.
#include <gtest/gtest.h>

#include "ReferenceDifference.h"

namespace {

struct DiffCase {
    const char* current;
    const char* reference;
    const char* shown;
};

class CellDifferenceTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(CellDifferenceTest, ShowsCurrentMinusReference)
{
    const DiffCase& c = GetParam();
    EXPECT_EQ(CellDifference(c.current, c.reference), c.shown) << c.current << " - " << c.reference;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellDifferenceTest,
    ::testing::Values(DiffCase{"57.86", "56.20", "+1.66"},  // later than the reference
                      DiffCase{"1.09", "1.21", "-0.12"},    // slower
                      DiffCase{"32.50", "32.50", "0.00"},   // the same, no sign
                      DiffCase{"0.1", "0.3", "-0.2"},       // no binary noise (-0.19999...)
                      DiffCase{"0.30", "0.3", "0.00"},      // never "-0.00"
                      DiffCase{"2", "3", "-1"},             // counts stay whole
                      DiffCase{"45.6", "45.55", "+0.05"},   // the finer of the two decimals
                      DiffCase{" 12.40 ", "12.00", "+0.40"},  // padded as the grid may hold it
                      DiffCase{"", "12.00", ""},            // current missing
                      DiffCase{"12.00", "", ""},            // reference missing
                      DiffCase{"--", "12.00", ""},          // text, not a number
                      DiffCase{"12.00", "n/a", ""},
                      DiffCase{"-1.50", "-2.00", "+0.50"}));

TEST(DifferenceGridTest, KeepsLabelsAndDiffersOnlyDataCells)
{
    ResultGrid current, reference;
    current.setColumnCount(6);
    reference.setColumnCount(5);  // a narrower reference: the extra column has no partner
    current.set(0, 1, "T(ms)");
    current.set(1, 0, "A1");
    current.set(1, 1, "40.10");
    current.set(1, 4, "Stroke");  // label column
    current.set(1, 5, "32.40");
    reference.set(0, 1, "other");
    reference.set(1, 1, "39.90");
    reference.set(1, 4, "Hub");
    reference.set(2, 1, "41.00");  // the current test has none there
    const ResultGrid d = DifferenceGrid(current, reference, 4);
    EXPECT_EQ(d.colCount, 6);
    EXPECT_EQ(d.cell(0, 1), "T(ms)");
    EXPECT_EQ(d.cell(1, 0), "A1");
    EXPECT_EQ(d.cell(1, 1), "+0.20");
    EXPECT_EQ(d.cell(1, 4), "Stroke");
    EXPECT_EQ(d.cell(1, 5), "");
    EXPECT_EQ(d.cell(2, 1), "");
}

TEST(DifferenceGridTest, ComparesOnlyTheSameOperationAndTable)
{
    EXPECT_TRUE(ReferenceComparable(0, false, 0, false));
    EXPECT_FALSE(ReferenceComparable(0, false, 1, false));
    EXPECT_FALSE(ReferenceComparable(0, true, 0, false));
}

}  // namespace
