/*
 * Stands in for an office suite in memory. RecordingEngine owns one OfficeRecord and passes it by
 * reference to each RecordingSpreadsheet or RecordingWord it starts, so every server from one
 * engine shares the same call log, open workbooks, saved files and single document. Each server
 * method first logs its name and arguments through log(), which throws OfficeError when that name
 * equals failOn, so a failing call still shows in the log but changes nothing. Calls that touch a
 * workbook act on the active sheet of the most recently added or opened workbook, and throw when
 * none is open. RecordingUi plays the progress dialog and the warnings, and reports cancel from
 * one chosen Step.
 */
#pragma once
// A recording office engine for the export tests: keeps what a workbook or document would
// hold (cells, merges, borders, widths, fills, lists, pictures) in memory and logs every
// call in order. A call can be made to fail by its name, and the engine can be absent.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ExportFlow.h"
#include "OfficeServer.h"

struct FakeSheet {
    // The name defaults to empty; AddWorkbook passes "Sheet1" and AddSheetAfterActive passes a
    // numbered name through this constructor.
    FakeSheet(std::string sheetName = {}) : name(std::move(sheetName)) {}

    std::string name;
    std::map<std::pair<int, int>, std::string> cells;  // (row, column)
    std::vector<std::string> merges;
    // RemoveBorder stores 0 instead of erasing, so an edge that was removed stays distinct from an
    // edge never touched.
    std::map<std::tuple<std::string, int>, int> borders;  // (range, edge) -> weight, 0 removed
    std::map<int, double> widths;                          // column (0 = all)
    bool centred = false;
    std::map<int, std::pair<std::string, double>> rowFonts;
    // The colour is kept exactly as passed to SetFill, with no conversion.
    std::map<std::pair<int, int>, std::uint32_t> fills;
    std::map<std::pair<int, int>, std::string> lists;
    struct Picture {
        std::string path;
        double left, top, width, height;
    };
    std::vector<Picture> pictures;

    // An unset cell and a cell set to empty text both give an empty string, so tests can compare
    // without checking presence first.
    std::string cell(int row, int column) const
    {
        auto it = cells.find({row, column});
        return it == cells.end() ? std::string() : it->second;
    }
};

struct FakeWorkbook {
    std::vector<FakeSheet> sheets;
    // Zero-based index into sheets, while SelectSheet takes a one-based number: SelectSheet(2)
    // sets active to 1.
    int active = 0;
    std::string path;
};

struct FakeDocument {
    std::string path;
    std::map<std::tuple<int, int, int>, std::string> cells;  // (table, row, cell)
    // FindWord returns this value whatever word it is asked for, so it decides whether the next
    // picture counts as placed at the found word.
    bool hasPic = true;
    struct Picture {
        std::string path;
        double width, height;
        // Copied from RecordingWord's m_atPic at the moment of insertion.
        bool atPic;
    };
    std::vector<Picture> pictures;
    // Counts Save calls; SetCellText and the other calls never touch it.
    int saves = 0;
    struct Paragraph {
        std::string text;
        bool newPage, bold;
    };
    std::vector<Paragraph> appendedParagraphs;
    std::vector<std::vector<std::vector<std::string>>> appendedTables;
};

struct OfficeRecord {
    std::vector<std::string> calls;  // in order, e.g. "SaveAs /tmp/a.xls"
    std::vector<FakeWorkbook> workbooks;  // open ones
    // SaveAs and Save store a copy here, and OpenWorkbook copies one back out, so edits to an open
    // workbook reach this map only through another save.
    std::map<std::string, FakeWorkbook> files;  // saved workbooks by path
    FakeDocument document;
    // Compared with the bare call name and not its arguments, so "Save" fails every Save but no
    // SaveAs; an empty string disables it.
    std::string failOn;  // call name that throws
    bool quit = false;
    // Files that exist for OpenWorkbook besides `files`.
    int maxTableRow = 18, maxHeaderCell = 4, maxResultCell = 8;

    // Counts entries equal to the name or starting with the name and a space. With calls {"Save",
    // "SaveAs /a", "Save x"}, count("Save") is 2, because "SaveAs /a" has no space after "Save".
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& c : calls)
            if (c == name || c.rfind(name + " ", 0) == 0)
                ++n;
        return n;
    }
};

class RecordingSpreadsheet : public SpreadsheetServer {
public:
    explicit RecordingSpreadsheet(OfficeRecord& r) : m_r(r) {}

    void SetDisplayAlerts(bool on) override { log("SetDisplayAlerts", on ? "true" : "false"); }
    void SetVisible(bool on) override { log("SetVisible", on ? "true" : "false"); }
    // The new workbook is pushed last, so book() makes it the current one, with its single sheet
    // active.
    void AddWorkbook() override
    {
        log("AddWorkbook");
        FakeWorkbook b;
        b.sheets.push_back({"Sheet1"});
        m_r.workbooks.push_back(b);
    }
    // Only paths already in files can be opened; anything else throws after being logged. The copy
    // gets the path it was opened from.
    void OpenWorkbook(const std::string& path) override
    {
        log("OpenWorkbook", path);
        auto it = m_r.files.find(path);
        if (it == m_r.files.end())
            throw OfficeError("no such file");
        m_r.workbooks.push_back(it->second);
        m_r.workbooks.back().path = path;
    }
    // The path is set before the copy, so the stored workbook carries its own path and a later
    // Save goes back to it.
    void SaveAs(const std::string& path) override
    {
        log("SaveAs", path);
        book().path = path;
        m_r.files[path] = book();
    }
    void Save() override
    {
        log("Save");
        m_r.files[book().path] = book();
    }
    void SelectSheet(int index) override
    {
        log("SelectSheet", std::to_string(index));
        // The index is one-based: 0 or anything past the sheet count throws, and the active sheet
        // is left unchanged.
        if (index < 1 || index > static_cast<int>(book().sheets.size()))
            throw OfficeError("no sheet");
        book().active = index - 1;
    }
    void AddSheetAfterActive() override
    {
        log("AddSheetAfterActive");
        auto& b = book();
        // The new sheet goes right after the active one and is named from the count before
        // insertion. With one sheet, "Sheet2" goes to position 1 and active becomes 1.
        b.sheets.insert(b.sheets.begin() + b.active + 1, FakeSheet{"Sheet" + std::to_string(b.sheets.size() + 1)});
        ++b.active;
    }
    void SetSheetName(const std::string& name) override
    {
        log("SetSheetName", name);
        sheet().name = name;
    }
    void SetCell(int row, int column, const std::string& text) override
    {
        log("SetCell", std::to_string(row) + "," + std::to_string(column) + " " + text);
        sheet().cells[{row, column}] = text;
    }
    void Merge(const std::string& range) override
    {
        log("Merge", range);
        sheet().merges.push_back(range);
    }
    void SetBorder(const std::string& range, int edge, int weight) override
    {
        log("SetBorder", range + " " + std::to_string(edge) + " " + std::to_string(weight));
        sheet().borders[{range, edge}] = weight;
    }
    void RemoveBorder(const std::string& range, int edge) override
    {
        log("RemoveBorder", range + " " + std::to_string(edge));
        sheet().borders[{range, edge}] = 0;
    }
    void SetColumnWidth(int column, double width) override
    {
        log("SetColumnWidth", std::to_string(column));
        sheet().widths[column] = width;
    }
    void CentreAll() override
    {
        log("CentreAll");
        sheet().centred = true;
    }
    void SetRowFont(int row, const std::string& name, double size) override
    {
        log("SetRowFont", std::to_string(row) + " " + name);
        sheet().rowFonts[row] = {name, size};
    }
    void SetFill(int row, int column, std::uint32_t bgr) override
    {
        log("SetFill", std::to_string(row) + "," + std::to_string(column));
        sheet().fills[{row, column}] = bgr;
    }
    void AddListValidation(int row, int column, const std::string& choices) override
    {
        log("AddListValidation", std::to_string(row) + "," + std::to_string(column) + " " + choices);
        sheet().lists[{row, column}] = choices;
    }
    void InsertPicture(const std::string& path, double left, double top, double width, double height) override
    {
        log("InsertPicture", path);
        sheet().pictures.push_back({path, left, top, width, height});
    }
    int WorkbookCount() override
    {
        log("WorkbookCount");
        return static_cast<int>(m_r.workbooks.size());
    }
    // The index is one-based, like SelectSheet: CloseWorkbook(1) erases the first open workbook.
    void CloseWorkbook(int index) override
    {
        log("CloseWorkbook", std::to_string(index));
        m_r.workbooks.erase(m_r.workbooks.begin() + (index - 1));
    }
    void Quit() override
    {
        log("Quit");
        m_r.quit = true;
    }

private:
    // The entry is pushed before the failOn check, so a call made to fail still appears in calls
    // and is counted by count(). Arguments follow the name after one space.
    void log(const std::string& name, const std::string& args = {})
    {
        m_r.calls.push_back(args.empty() ? name : name + " " + args);
        if (!m_r.failOn.empty() && name == m_r.failOn)
            throw OfficeError("failed: " + name);
    }
    // The current workbook is always the last one in the list, whether it was added or opened.
    FakeWorkbook& book()
    {
        if (m_r.workbooks.empty())
            throw OfficeError("no workbook");
        return m_r.workbooks.back();
    }
    // at() throws std::out_of_range if active has been left past the last sheet.
    FakeSheet& sheet() { return book().sheets.at(book().active); }

    OfficeRecord& m_r;
};

class RecordingWord : public WordServer {
public:
    explicit RecordingWord(OfficeRecord& r) : m_r(r) {}

    void SetVisible(bool on) override { log("SetVisible", on ? "true" : "false"); }
    void SetCaption(const std::string& caption) override { log("SetCaption", caption); }
    // Only the path is recorded. m_atPic is reset, so a picture inserted before a successful
    // FindWord counts as not placed at the word.
    void OpenDocument(const std::string& path) override
    {
        log("OpenDocument", path);
        m_r.document.path = path;
        m_atPic = false;
    }
    void SetProofing(bool spelling, bool grammar) override
    {
        log("SetProofing", std::string(spelling ? "true" : "false") + " " + (grammar ? "true" : "false"));
    }
    void SetCellText(int table, int row, int cell, const std::string& text) override
    {
        log("SetCellText", std::to_string(table) + "," + std::to_string(row) + "," + std::to_string(cell) + " " + text);
        // Rows 1 to 5 are checked against the header limit and later rows against the result
        // limit. With the defaults, (1, 3, 4) and (1, 6, 8) are accepted; (1, 3, 5), (1, 19, 1)
        // and any table other than 1 throw, after being logged.
        const int cells = row <= 5 ? m_r.maxHeaderCell : m_r.maxResultCell;
        if (table != 1 || row < 1 || row > m_r.maxTableRow || cell < 1 || cell > cells)
            throw OfficeError("no such cell");
        m_r.document.cells[{table, row, cell}] = text;
    }
    bool FindWord(const std::string& word) override
    {
        log("FindWord", word);
        m_atPic = m_r.document.hasPic;
        return m_atPic;
    }
    void InsertPicture(const std::string& path, double width, double height) override
    {
        log("InsertPicture", path);
        m_r.document.pictures.push_back({path, width, height, m_atPic});
    }
    void AppendParagraph(const std::string& text, bool newPage, bool bold) override
    {
        // Only a new-page paragraph gets a "page " prefix in the log; the bold flag is kept in the
        // document and not logged.
        log("AppendParagraph", std::string(newPage ? "page " : "") + text);
        m_r.document.appendedParagraphs.push_back({text, newPage, bold});
    }
    int AppendTable(const std::vector<std::vector<std::string>>& rows) override
    {
        log("AppendTable", std::to_string(rows.size()));
        m_r.document.appendedTables.push_back(rows);
        // The first appended table returns 2 and the second returns 3.
        return 1 + static_cast<int>(m_r.document.appendedTables.size());  // after the template's table
    }
    void Save() override
    {
        log("Save");
        ++m_r.document.saves;
    }
    void Quit() override
    {
        log("Quit");
        m_r.quit = true;
    }

private:
    void log(const std::string& name, const std::string& args = {})
    {
        m_r.calls.push_back(args.empty() ? name : name + " " + args);
        if (!m_r.failOn.empty() && name == m_r.failOn)
            throw OfficeError("failed: " + name);
    }

    OfficeRecord& m_r;
    // Set by FindWord and cleared by OpenDocument; InsertPicture stores it with each picture.
    bool m_atPic = false;
};

// A start is logged even when available is false; the caller then gets a null server and no other
// call reaches the record.
class RecordingEngine : public OfficeEngine {
public:
    OfficeRecord record;
    bool available = true;

    std::unique_ptr<SpreadsheetServer> StartSpreadsheet() override
    {
        record.calls.push_back("StartSpreadsheet");
        return available ? std::make_unique<RecordingSpreadsheet>(record) : nullptr;
    }
    std::unique_ptr<WordServer> StartWord() override
    {
        record.calls.push_back("StartWord");
        return available ? std::make_unique<RecordingWord>(record) : nullptr;
    }
};

// Records the progress steps and warnings; cancels at a chosen step.
class RecordingUi : public ExportUi {
public:
    std::vector<std::string> events;
    std::vector<std::string> warnings;
    int cancelAtStep = 0;  // 1-based step number that reports cancel, 0 never
    int steps = 0;
    bool open = false;

    void OpenProgress(const std::string& tip, int countMax, int processMax) override
    {
        open = true;
        events.push_back("open " + tip + " " + std::to_string(countMax) + " " + std::to_string(processMax));
    }
    void SetTip(const std::string& tip) override { events.push_back("tip " + tip); }
    // The counter is raised before the compare, so the first Step is number 1. With cancelAtStep 2
    // the first call returns true and the second returns false; with 0 no call ever returns false.
    bool Step(int count, int process) override
    {
        events.push_back("step " + std::to_string(count) + "," + std::to_string(process));
        return ++steps != cancelAtStep;
    }
    void CloseProgress() override
    {
        open = false;
        events.push_back("close");
    }
    void Warn(const std::string& text) override
    {
        warnings.push_back(text);
        events.push_back("warn " + text);
    }
};
