/*
 * Builds the lower-case column and range texts the spreadsheet calls take.
 */
#include "OfficeServer.h"

std::string ColumnLetters(int column)
{
    std::string s;
    // Column 28: high is 1, giving "a", and 27 % 26 = 1 gives "b", so "ab".
    const int high = (column - 1) / 26;
    if (high > 0)
        s += static_cast<char>(96 + high);
    s += static_cast<char>(97 + (column - 1) % 26);
    return s;
}

std::string RangeText(int column1, int row1, int column2, int row2)
{
    return ColumnLetters(column1) + std::to_string(row1) + ":" + ColumnLetters(column2) + std::to_string(row2);
}
