/*
 * Lays out the Excel report through SpreadsheetServer calls. The main sheet holds a merged title,
 * a two-half header block in rows 3–7, the result grid from row 8 and a merged note row. An
 * optional verdict sheet adds a heading, fact rows, a bordered table and fills. RunExcelExport
 * drives the order: start the server, open progress, create the workbook and save it as the
 * target, then write the sheet, the picture and the verdict sheet, and save again. It checks for
 * cancellation at each progress step and turns an OfficeError into a warning. In every case where
 * the server started, it closes it afterwards.
 */
#include "ExcelReport.h"

#include <cmath>

namespace {

// Returns the Chinese or the English text; it only selects, with no copying.
const char* pick(bool chinese, const char* zh, const char* en) { return chinese ? zh : en; }

// Labels of the two header columns, rows 3..7.
constexpr std::array<const char*, 10> kLabelsZh = {"型号规格", "制造单位", "出厂编号", "出厂日期", "实验地点",
                                                   "实验单位", "实验人员", "实验仪器", "试验日期", "备    注"};
// Same order as kLabelsZh. Entries 0–4 fill the left half and 5–9 the right half, matching
// header[] indices.
constexpr std::array<const char*, 10> kLabelsEn = {"Breaker type",  "manufacturer", "Serial number",
                                                   "breaker id",    "test location", "company name",
                                                   "operator",      "test instrument", "Date of test",
                                                   "reference"};

// Closes every workbook from the last to the first without saving, then quits.
void closeAll(SpreadsheetServer& xl)
{
    // Counts down, so closing workbook i leaves the lower indices unchanged. For three workbooks,
    // it closes 3, then 2, then 1.
    for (int i = xl.WorkbookCount(); i >= 1; --i)
        xl.CloseWorkbook(i);
    xl.Quit();
}

}  // namespace

int ExcelPictureHeight(int screenWidth, int screenHeight)
{
    // A zero or negative width gives 0 instead of dividing by zero. A 1024x768 screen gives
    // 768*600/1024 = 450. A 1366x768 screen gives 337.35, which rounds to 337.
    if (screenWidth <= 0)
        return 0;
    return static_cast<int>(std::nearbyint(screenHeight * 600.0 / screenWidth));
}

void WriteExcelSheet(SpreadsheetServer& xl, const ReportContent& c)
{
    // Applies a thin line on every edge constant from kBorderLeft to kBorderBottom inclusive over
    // A3:H20.
    for (int edge = kBorderLeft; edge <= kBorderBottom; ++edge)
        xl.SetBorder("A3:H20", edge, kBorderThin);
    xl.SetColumnWidth(0, 9.5);
    xl.CentreAll();
    xl.SetRowFont(1, c.chinese ? "隶书" : "", 24);
    xl.SetCell(1, 1, pick(c.chinese, "断路器动特性试验报告", "Rudedod Adavevu Vuvuvovo report"));
    // RangeText takes (column, row, column, row), while SetCell takes (row, column). Here the
    // title covers columns 1–8 of rows 1–2.
    xl.Merge(RangeText(1, 1, 8, 2));
    const auto& labels = c.chinese ? kLabelsZh : kLabelsEn;
    // The left half puts labels in column 1 and values in column 2, merged over columns 2–4. The
    // right half uses column 5 and 6–8. For example, half 1 with i = 2 writes labels[7] at row 5,
    // column 5, and header[7] at row 5, column 6.
    for (int half = 0; half < 2; ++half) {
        const int labelColumn = half == 0 ? 1 : 5;
        for (int i = 0; i < 5; ++i) {
            const int row = 3 + i;
            xl.SetCell(row, labelColumn, labels[half * 5 + i]);
            xl.SetCell(row, labelColumn + 1, c.header[half * 5 + i]);
            xl.Merge(RangeText(labelColumn + 1, row, labelColumn + 3, row));
        }
    }
    const ResultGrid& t = c.table;
    // Results start at row 8, column 1. Five rows fill rows 8–12, and the note then lands on row
    // 13, merged across columns 1–8.
    for (int r = 0; r < t.rowCount; ++r)
        for (int col = 0; col < t.colCount; ++col)
            xl.SetCell(8 + r, 1 + col, t.cell(r, col));
    const int noteRow = 8 + t.rowCount;
    xl.SetCell(noteRow, 1, pick(c.chinese, "注：时间(ms),速度(m/s),行程(mm)。", "Note:Time(ms),Velocity(m/s),Stroke(mm)."));
    xl.Merge(RangeText(1, noteRow, 8, noteRow));
}

const char* VerdictSheetName(bool chinese) { return pick(chinese, "判定", "Verdict"); }

void WriteVerdictSheet(SpreadsheetServer& xl, const report::VerdictTexts& v)
{
    // Narrow enough that the sheet prints on one A4 width.
    constexpr std::array<double, report::kVerdictColumns> widths = {18, 8, 9, 28, 9, 14};
    for (int c = 0; c < report::kVerdictColumns; ++c)
        xl.SetColumnWidth(c + 1, widths[static_cast<std::size_t>(c)]);
    xl.SetRowFont(1, "", 16);
    // The heading is merged across every verdict column of row 1.
    xl.SetCell(1, 1, v.heading);
    xl.Merge(RangeText(1, 1, report::kVerdictColumns, 1));
    const int facts = static_cast<int>(v.facts.size());
    // Fact i sits on row 2 + i: its label in column 1 and its value merged from column 2 to the
    // last column.
    for (int i = 0; i < facts; ++i) {
        const int row = 2 + i;
        xl.SetCell(row, 1, v.facts[static_cast<std::size_t>(i)].first);
        xl.SetCell(row, 2, v.facts[static_cast<std::size_t>(i)].second);
        xl.Merge(RangeText(2, row, report::kVerdictColumns, row));
    }
    // Leaves one blank row after the facts. With 3 facts on rows 2–4, row 5 is empty, the column
    // header is on row 6 and the data starts at row 7.
    const int head = 3 + facts;
    for (int c = 0; c < report::kVerdictColumns; ++c)
        xl.SetCell(head, c + 1, v.columns[static_cast<std::size_t>(c)]);
    const int rows = static_cast<int>(v.rows.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < report::kVerdictColumns; ++c)
            xl.SetCell(head + 1 + r, c + 1, v.rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)]);
    // The border runs from the header row through the last data row.
    for (int edge = kBorderLeft; edge <= kBorderBottom; ++edge)
        xl.SetBorder(RangeText(1, head, report::kVerdictColumns, head + rows), edge, kBorderThin);
    // The results grid's tints (0xBBGGRR), on the verdict cells that do not pass.
    constexpr std::uint32_t kFailFill = 0x6EB8F7, kMissingFill = 0xE2E2E2, kPassFill = 0xF5E4C6;
    // Fail and Pass get their own tints; any other verdict gets the grey missing tint.
    auto fill = [](Verdict verdict) {
        return verdict == Verdict::Fail ? kFailFill : verdict == Verdict::Pass ? kPassFill : kMissingFill;
    };
    // Row 1 + facts is the last fact row, so the overall verdict colours that fact's value cell in
    // column 2. With 3 facts, this is row 4.
    xl.SetFill(1 + facts, 2, fill(v.overall));
    // Only rows that did not pass get a fill in their verdict column 5; passing rows stay
    // unfilled.
    for (int r = 0; r < rows; ++r)
        if (const Verdict verdict = v.rows[static_cast<std::size_t>(r)].verdict; verdict != Verdict::Pass)
            xl.SetFill(head + 1 + r, 5, fill(verdict));
}

ExportOutcome RunExcelExport(OfficeEngine& engine, ExportUi& ui, const ReportContent& content,
                             const ChartPictureFile& picture, const std::string& target)
{
    const bool zh = content.chinese;
    std::unique_ptr<SpreadsheetServer> xl = engine.StartSpreadsheet();
    // Without a server, no progress dialog is opened and nothing needs closing.
    if (!xl) {
        ui.Warn(pick(zh, kExcelStartFailedZh, kExcelStartFailedEn));
        return ExportOutcome::NoServer;
    }
    ui.OpenProgress(pick(zh, kExcelTipZh, kExcelTipEn), 2, 3);
    ExportOutcome outcome = ExportOutcome::Done;
    try {
        // Alerts are turned off and the server hidden before any workbook work, so no server
        // dialog interrupts the steps.
        xl->SetDisplayAlerts(false);
        xl->SetVisible(false);
        xl->AddWorkbook();
        // The target is written while still empty, and the later Save rewrites it. A cancel at the
        // first step therefore leaves an empty workbook at the target.
        xl->SaveAs(target);
        // A false Step means the operator cancelled; the remaining steps are skipped, but closing
        // below still runs.
        if (!ui.Step(1, 2)) {
            outcome = ExportOutcome::Cancelled;
        } else {
            WriteExcelSheet(*xl, content);
            if (!ui.Step(1, 3)) {
                outcome = ExportOutcome::Cancelled;
            } else {
                xl->InsertPicture(picture.path, 0, 340, 600,
                                  ExcelPictureHeight(picture.screenWidth, picture.screenHeight));
                if (content.verdict) {
                    xl->AddSheetAfterActive();
                    xl->SetSheetName(VerdictSheetName(zh));
                    WriteVerdictSheet(*xl, *content.verdict);
                    // Selects the first sheet again so the workbook is saved with the report sheet
                    // active.
                    xl->SelectSheet(1);
                }
                xl->Save();
                // A cancel here comes after the save, so the file is complete even though the
                // outcome is Cancelled.
                if (!ui.Step(2, 4))
                    outcome = ExportOutcome::Cancelled;
            }
        }
    } catch (const OfficeError& e) {
        // The server's detail goes to the UI before the short warning.
        ui.Detail(e.what());
        ui.Warn(pick(zh, kExcelFailedZh, kExcelFailedEn));
        outcome = ExportOutcome::Failed;
    }
    // Closing runs in its own try, after success, cancel or failure alike. A close error only
    // downgrades Done to Failed, so an earlier failure is not warned about twice.
    try {
        closeAll(*xl);
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        if (outcome == ExportOutcome::Done) {
            ui.Warn(pick(zh, kExcelFailedZh, kExcelFailedEn));
            outcome = ExportOutcome::Failed;
        }
    }
    // The progress dialog stays open until the server has quit.
    ui.CloseProgress();
    return outcome;
}
