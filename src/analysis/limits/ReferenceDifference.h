#pragma once
// The results table as its difference to a reference test: current - reference per cell, in
// the cell's unit. Read from the tables as shown (a typed-over cell as typed). Plain C++.

#include <string>

#include "ResultsTable.h"

// One cell: current - reference with the decimals of the more precise text, "+" before a
// positive difference, "0.00" (never "-0.00") for none; "" when either is no number.
std::string CellDifference(const std::string& current, const std::string& reference);

// Row 0, column 0 and `labelColumn` (-1: none) keep the current table's texts; every other
// cell is CellDifference of the two tables' cells at the same place.
ResultGrid DifferenceGrid(const ResultGrid& current, const ResultGrid& reference, int labelColumn);

// Whether the reference's table compares cell by cell with the current one: the same
// operation and the same table (three-phase or not).
bool ReferenceComparable(int iOperateMode, bool threePhaseTable, int referenceOperateMode,
                         bool referenceThreePhaseTable);
