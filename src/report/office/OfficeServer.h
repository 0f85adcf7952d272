#pragma once
// The office operations the Excel, Word and PMS exports rely on: a spreadsheet server and a
// word-processor server, each started hidden by an OfficeEngine. The exports are written
// against these interfaces only; LibreOfficeEngine runs them on LibreOffice, the tests on
// a recording fake. Every failing call throws OfficeError, which ends the export step.
// Rows, columns, sheets, tables and workbooks are 1-based; sizes are in points.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Border edges of every cell of a range, and their weights.
enum BorderEdge { kBorderLeft = 1, kBorderRight = 2, kBorderTop = 3, kBorderBottom = 4 };
inline constexpr int kBorderThin = 2;
inline constexpr int kBorderThick = 4;

class SpreadsheetServer {
public:
    virtual ~SpreadsheetServer() = default;

    virtual void SetDisplayAlerts(bool on) = 0;
    virtual void SetVisible(bool on) = 0;
    // A new workbook with one sheet, which becomes the active workbook and sheet.
    virtual void AddWorkbook() = 0;
    // Opens an existing workbook; it becomes the active one (its own active sheet).
    virtual void OpenWorkbook(const std::string& path) = 0;
    // Saves the active workbook as an Excel 97 file, replacing one of that name.
    virtual void SaveAs(const std::string& path) = 0;
    virtual void Save() = 0;
    virtual void SelectSheet(int index) = 0;
    // Adds one sheet after the active sheet and makes it the active sheet.
    virtual void AddSheetAfterActive() = 0;
    virtual void SetSheetName(const std::string& name) = 0;  // at most 31 characters kept

    // The rest act on the active sheet. Ranges are texts such as "A3:H20" or "a1:h2".
    virtual void SetCell(int row, int column, const std::string& text) = 0;
    virtual void Merge(const std::string& range) = 0;
    virtual void SetBorder(const std::string& range, int edge, int weight) = 0;
    virtual void RemoveBorder(const std::string& range, int edge) = 0;
    // Width in characters of the default font; column 0 means every column.
    virtual void SetColumnWidth(int column, double width) = 0;
    virtual void CentreAll() = 0;
    // An empty name keeps the font face.
    virtual void SetRowFont(int row, const std::string& name, double size) = 0;
    virtual void SetFill(int row, int column, std::uint32_t bgr) = 0;  // 0xBBGGRR
    // An in-cell drop-down list of comma-separated choices that rejects other entries.
    virtual void AddListValidation(int row, int column, const std::string& choices) = 0;
    // Embeds a picture file at left/top with the given size.
    virtual void InsertPicture(const std::string& path, double left, double top, double width, double height) = 0;

    virtual int WorkbookCount() = 0;
    virtual void CloseWorkbook(int index) = 0;  // without saving
    virtual void Quit() = 0;
};

class WordServer {
public:
    virtual ~WordServer() = default;

    virtual void SetVisible(bool on) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Opens a document for editing; the selection is its start.
    virtual void OpenDocument(const std::string& path) = 0;
    virtual void SetProofing(bool spelling, bool grammar) = 0;
    // Replaces the text of cell `cell` of row `row` of table `table`.
    virtual void SetCellText(int table, int row, int cell, const std::string& text) = 0;
    // Selects the next whole-word, case-insensitive match, wrapping around; false when none.
    virtual bool FindWord(const std::string& word) = 0;
    // Puts an embedded inline picture in place of the selection.
    virtual void InsertPicture(const std::string& path, double width, double height) = 0;
    // Adds a left-aligned paragraph at the end of the document, starting a new page when
    // `newPage`; `bold` for a heading.
    virtual void AppendParagraph(const std::string& text, bool newPage, bool bold) = 0;
    // Adds a table at the end of the document holding `rows` (the first row the column
    // headings, set bold); returns its table number.
    virtual int AppendTable(const std::vector<std::vector<std::string>>& rows) = 0;
    virtual void Save() = 0;
    // Ends without saving.
    virtual void Quit() = 0;
};

class OfficeEngine {
public:
    virtual ~OfficeEngine() = default;
    // Null when the office suite is missing or does not start.
    virtual std::unique_ptr<SpreadsheetServer> StartSpreadsheet() = 0;
    virtual std::unique_ptr<WordServer> StartWord() = 0;
};

// Column n (1-based) as lower-case letters: 1 "a", 26 "z", 27 "aa".
std::string ColumnLetters(int column);
// letters(c1) + r1 + ":" + letters(c2) + r2.
std::string RangeText(int column1, int row1, int column2, int row2);
