#include "ExcelReport.h"

#include <cmath>

namespace {

const char* pick(bool chinese, const char* zh, const char* en) { return chinese ? zh : en; }

// Labels of the two header columns, rows 3..7.
constexpr std::array<const char*, 10> kLabelsZh = {"型号规格", "制造单位", "出厂编号", "出厂日期", "实验地点",
                                                   "实验单位", "实验人员", "实验仪器", "试验日期", "备    注"};
constexpr std::array<const char*, 10> kLabelsEn = {"Breaker type",  "manufacturer", "Serial number",
                                                   "breaker id",    "test location", "company name",
                                                   "operator",      "test instrument", "Date of test",
                                                   "reference"};

// Closes every workbook from the last to the first without saving, then quits.
void closeAll(SpreadsheetServer& xl)
{
    for (int i = xl.WorkbookCount(); i >= 1; --i)
        xl.CloseWorkbook(i);
    xl.Quit();
}

}  // namespace

int ExcelPictureHeight(int screenWidth, int screenHeight)
{
    if (screenWidth <= 0)
        return 0;
    return static_cast<int>(std::nearbyint(screenHeight * 600.0 / screenWidth));
}

void WriteExcelSheet(SpreadsheetServer& xl, const ReportContent& c)
{
    for (int edge = kBorderLeft; edge <= kBorderBottom; ++edge)
        xl.SetBorder("A3:H20", edge, kBorderThin);
    xl.SetColumnWidth(0, 9.5);
    xl.CentreAll();
    xl.SetRowFont(1, c.chinese ? "隶书" : "", 24);
    xl.SetCell(1, 1, pick(c.chinese, "断路器动特性试验报告", "Rudedod Adavevu Vuvuvovo report"));
    xl.Merge(RangeText(1, 1, 8, 2));
    const auto& labels = c.chinese ? kLabelsZh : kLabelsEn;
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
    for (int r = 0; r < t.rowCount; ++r)
        for (int col = 0; col < t.colCount; ++col)
            xl.SetCell(8 + r, 1 + col, t.cell(r, col));
    const int noteRow = 8 + t.rowCount;
    xl.SetCell(noteRow, 1, pick(c.chinese, "注：时间(ms),速度(m/s),行程(mm)。", "Note:Time(ms),Velocity(m/s),Stroke(mm)."));
    xl.Merge(RangeText(1, noteRow, 8, noteRow));
}

ExportOutcome RunExcelExport(OfficeEngine& engine, ExportUi& ui, const ReportContent& content,
                             const ChartPictureFile& picture, const std::string& target)
{
    const bool zh = content.chinese;
    std::unique_ptr<SpreadsheetServer> xl = engine.StartSpreadsheet();
    if (!xl) {
        ui.Warn(pick(zh, kExcelStartFailedZh, kExcelStartFailedEn));
        return ExportOutcome::NoServer;
    }
    ui.OpenProgress(pick(zh, kExcelTipZh, kExcelTipEn), 2, 3);
    ExportOutcome outcome = ExportOutcome::Done;
    try {
        xl->SetDisplayAlerts(false);
        xl->SetVisible(false);
        xl->AddWorkbook();
        xl->SaveAs(target);
        if (!ui.Step(1, 2)) {
            outcome = ExportOutcome::Cancelled;
        } else {
            WriteExcelSheet(*xl, content);
            if (!ui.Step(1, 3)) {
                outcome = ExportOutcome::Cancelled;
            } else {
                xl->InsertPicture(picture.path, 0, 340, 600,
                                  ExcelPictureHeight(picture.screenWidth, picture.screenHeight));
                xl->Save();
                if (!ui.Step(2, 4))
                    outcome = ExportOutcome::Cancelled;
            }
        }
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        ui.Warn(pick(zh, kExcelFailedZh, kExcelFailedEn));
        outcome = ExportOutcome::Failed;
    }
    try {
        closeAll(*xl);
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        if (outcome == ExportOutcome::Done) {
            ui.Warn(pick(zh, kExcelFailedZh, kExcelFailedEn));
            outcome = ExportOutcome::Failed;
        }
    }
    ui.CloseProgress();
    return outcome;
}
