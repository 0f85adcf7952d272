/*
 * Lays out the PMS workbook through a SpreadsheetServer and runs the export around it. For a new
 * target, RunPmsExport writes the cover with WritePmsCover, adds a sheet and writes the item sheet
 * with WritePmsItemSheet. For an existing target it rewrites sheet 2 only. WritePmsItemSheet picks
 * a headings function and a row function by the item's family, and each row function reads one
 * channel's values through Row from the PmsContent that MakePmsContent collects from the model.
 */
#include "PmsReport.h"

#include <cstdio>

#include "GlobVar.h"
#include "SampleAccess.h"
#include "TextCodec.h"
#include "TravelAnalysis.h"

namespace {

// snprintf writes into a 256-byte buffer and cuts longer output to 255 bytes plus the terminator,
// so the result can be shorter than the full text.
std::string format(const char* fmt, auto... values)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, values...);
    return buf;
}

// Column letter (upper case, A..Z) for the fixed references of this sheet.
char col(int column) { return static_cast<char>('A' + column - 1); }
// ref(2, 1) gives "B1" and ref(2, 1, 4, 1) gives "B1:D1". Only columns 1..26 map to a single
// letter.
std::string ref(int column, int row) { return col(column) + std::to_string(row); }
std::string ref(int c1, int r1, int c2, int r2) { return ref(c1, r1) + ":" + ref(c2, r2); }

// Cuts a UTF-8 text to its first `count` characters.
std::string firstCharacters(const std::string& s, std::size_t count)
{
    // A character starts at every byte not of the form 10xxxxxx. The loop stops at the lead byte
    // of character count+1, so i ends as the byte length of the first count characters. For
    // example, "ab中d" with count 3 stops at byte 5 (the lead byte of d) and keeps "ab中". A shorter
    // text is returned whole.
    std::size_t chars = 0, i = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == count)
                break;
            ++chars;
        }
        ++i;
    }
    return s.substr(0, i);
}

void label(SpreadsheetServer& xl, int row, int column, const char* text, std::uint32_t fill)
{
    // With an empty text only the fill is set, which the cover uses for the blank padding cells
    // around multi-row labels.
    if (*text)
        xl.SetCell(row, column, text);
    xl.SetFill(row, column, fill);
}

// Row 2 (and row 3) headings: `columns` from column B on.
void headings(SpreadsheetServer& xl, int row, int firstColumn, std::initializer_list<const char*> columns)
{
    int c = firstColumn;
    for (const char* text : columns)
        xl.SetCell(row, c++, text);
}

// One heading over rows 2 and 3 of each column first..last.
void tallHeadings(SpreadsheetServer& xl, int firstColumn, std::initializer_list<const char*> columns)
{
    int c = firstColumn;
    for (const char* text : columns) {
        xl.SetCell(2, c, text);
        xl.Merge(RangeText(c, 2, c, 3));
        ++c;
    }
}

// Summary rows of column 5 of the per-channel table.
enum Summary { kSyncA = 1, kSyncThree = 4, kTotalTravel = 6, kOverTravel = 8, kMaxVelocity = 12 };

// Binds one sheet row to one channel, so each family's row function can read that channel's values
// and write cells by column number alone. It holds references and must not outlive the server or
// content it was built from.
struct Row {
    SpreadsheetServer& xl;
    const PmsContent& c;
    int row;      // sheet row
    int channel;  // 1..12

    void set(int column, const std::string& text) const { xl.SetCell(row, column, text); }
    // The perChannel row index is the channel number itself. Column 1 holds the time and column 2
    // the bounce.
    std::string time() const { return c.perChannel.cell(channel, 1); }
    std::string bounce() const { return c.perChannel.cell(channel, 2); }
    std::string summary(int r) const { return c.perChannel.cell(r, 5); }
    // Four channels per phase: channels 1-4 read summary row 1, 5-8 row 2 and 9-12 row 3. For
    // example, channel 6 gives 1 + 5 / 4 = 2.
    std::string phaseSync() const { return summary(kSyncA + (channel - 1) / 4); }
    std::string velocity() const { return format("%.2f", c.velocity[static_cast<std::size_t>(channel - 1)]); }
    std::string testVoltage() const { return format("%d", c.testVoltage); }
    std::string ratedVoltage() const { return format("%d", c.ratedVoltage); }
    // Modes other than 0 and 1 make both tests false, so velocityRow and timeRow write nothing
    // beyond column B for those modes.
    bool close() const { return c.operateMode == 0; }
    bool open() const { return c.operateMode == 1; }
};

void velocityHeadings(SpreadsheetServer& xl, const PmsItem& item)
{
    headings(xl, 2, 2,
             {"相别,xb10,String", "分闸时间(ms),fzsj20,number", "合闸时间(ms),hzsj30,number",
              item.code == 472 ? "刚合速度(m/s),ggsd40,number" : "刚合速度(m/s),ghsd40,number",
              "最大合闸速度(m/s),zdhzsd50,number", "刚分速度(m/s),gfsd60,number", "最大分闸速度(m/s),zdfzsd70,number"});
}

void velocityRow(const Row& r)
{
    // A close test writes the time, the velocity and the maximum-velocity summary to D, E and F.
    // An open test writes them to C, G and H.
    if (r.close()) {
        r.set(4, r.time());
        r.set(5, r.velocity());
        r.set(6, r.summary(kMaxVelocity));
    } else if (r.open()) {
        r.set(3, r.time());
        r.set(7, r.velocity());
        r.set(8, r.summary(kMaxVelocity));
    }
}

void timeHeadings(SpreadsheetServer& xl, const PmsItem& item)
{
    // B is merged over rows 2-3, and the two group titles span C:D and E:F in row 2. Their
    // sub-headings fill row 3 from C.
    xl.SetCell(2, 2, "相别,xb,String");
    xl.Merge("B2:B3");
    xl.SetCell(2, 3, "最大分闸不同期性(ms)");
    xl.Merge("C2:D2");
    xl.SetCell(2, 5, "最大合闸不同期性(ms)");
    xl.Merge("E2:F2");
    headings(xl, 3, 3,
             {"三相间,sxj10,number", "同相间,txj20,number", "三相间,sxj30,number", "同相间,txj40,number",
              "弹跳时间(ms),ttsj50,number"});
    if (item.code == 473)
        xl.SetCell(3, 8, "弹跳相别,xb45,number");
}

void timeRow(const Row& r)
{
    // An open test fills the pair C, D and a close test fills E, F plus the bounce in G. The
    // three-phase value is the same summary row for every channel, while phaseSync changes by
    // phase.
    if (r.open()) {
        r.set(3, r.summary(kSyncThree));
        r.set(4, r.phaseSync());
    } else if (r.close()) {
        r.set(5, r.summary(kSyncThree));
        r.set(6, r.phaseSync());
        r.set(7, r.bounce());
    }
}

void voltageHeadings(SpreadsheetServer& xl)
{
    headings(xl, 2, 2,
             {"相别,xb10,String", "合闸电压(V),hzdy20,number", "分闸电压1(V),fzdy30,number", "分闸电压2(V),fzdy40,number"});
}

// Mode 0 writes the test voltage to C. Every other mode, compound ones included, writes it to D.
void voltageRow(const Row& r) { r.set(r.close() ? 3 : 4, r.testVoltage()); }

void sf6MechanicalHeadings(SpreadsheetServer& xl)
{
    tallHeadings(xl, 2,
                 {"相别,xb10,String", "分闸时间1(ms),fzsj20,number", "分闸时间2(ms),fzsj30,number",
                  "合闸时间(ms),hzsj40,number", "分闸时间厂规最大值(ms),fzsjcgzdz41,number",
                  "分闸时间厂规最小值(ms),fzsjcgzxz42,number", "合闸时间厂规最大值(ms),hzsjcgzdz43,number",
                  "合闸时间厂规最小值(ms),hzsjcgzxz44,number"});
    tallHeadings(xl, 16,
                 {"合闸弹跳(ms),hztt80,number", "总行程(mm),zxc85,number", "超程(mm),qc90,number",
                  "合闸(ms),hz95,number", "分闸1(ms),fz96,number"});
    xl.SetCell(2, 10, "分闸同期1(ms)");
    xl.Merge("J2:K2");
    xl.SetCell(2, 12, "分闸同期2(ms)");
    xl.Merge("L2:M2");
    xl.SetCell(2, 14, "合闸同期(ms)");
    xl.Merge("N2:O2");
    headings(xl, 3, 10,
             {"三相间,sxj45,number", "同相间,txj50,number", "三相间,sxj55,number", "同相间,txj60,number",
              "三相间,sxj65,number", "同相间,txj70,number"});
}

void sf6MechanicalRow(const Row& r)
{
    // Close writes the time to E, the bounce to P and the sync pair to N, O. Open writes the time
    // to C and the sync pair to J, K. Total travel (Q) and over-travel (R) are written for every
    // mode.
    if (r.close()) {
        r.set(5, r.time());
        r.set(16, r.bounce());
        r.set(14, r.summary(kSyncThree));
        r.set(15, r.phaseSync());
    } else if (r.open()) {
        r.set(3, r.time());
        r.set(10, r.summary(kSyncThree));
        r.set(11, r.phaseSync());
    }
    r.set(17, r.summary(kTotalTravel));
    r.set(18, r.summary(kOverTravel));
}

void gisVoltageHeadings(SpreadsheetServer& xl)
{
    headings(xl, 2, 2,
             {"相别,xb10,String", "额定操作电压(V),edczdy15,String", "合闸电压(V),hzdy20,number",
              "30%合闸电压时，动作情况,hzdy25,String", "80%合闸电压时，动作情况,hzdy30,String",
              "分闸电压1(V),fzdy35,number", "30％分闸电压时，分闸线圈1动作情况,fzxq40,String",
              "65％分闸电压时，分闸线圈1动作情况,fzxq45,String", "分闸电压2(V),fzdy50,number",
              "30％分闸电压时，分闸线圈2动作情况,fzxq55,String", "65％分闸电压时，分闸线圈2动作情况,fzxq60,String"});
}

void gisVoltageRow(const Row& r)
{
    r.set(3, r.ratedVoltage());
    // The voltage column before the two action cells gets "动作" as well.
    const int first = r.close() ? 4 : 7;
    r.set(first, "动作");
    r.set(first + 1, "不动作");
    r.set(first + 2, "不动作");
}

void contactVelocityHeadings(SpreadsheetServer& xl, const PmsItem& item)
{
    // Item 5502 has its own heading set, and 482, the other item of this family, uses the second
    // set. Both lay out the same eight columns B..I.
    if (item.code == 5502)
        headings(xl, 2, 2,
                 {"相别,xb10,String", "合闸速度（m/s）,HZSD22,number", "分闸速度1（m/s）,FZSD27,number",
                  "分闸速度2（m/s）,FZSD32,number", "合闸速度厂规最大值(m/s),HZCGZDZ37,number",
                  "合闸速度厂规最小值(m/s),HZCGZXZ42,number", "分闸速度厂规最大值(m/s),FZCGZDZ45,number",
                  "分闸速度厂规最小值(m/s),FZCGZXZ50,number"});
    else
        headings(xl, 2, 2,
                 {"相别,xb10,String", "合闸速度(m/s),hzsd35,number", "分闸速度1(m/s),fzsd80,number",
                  "分闸速度2(m/s),fzsd90,number", "合闸速度厂规最大值(m/s),hzsdcgzdz95,number",
                  "合闸速度厂规最小值(m/s),hzsdcgzxz96,number", "分闸速度厂规最大值(m/s),fzsdcgzdz97,number",
                  "分闸速度厂规最小值(m/s),fzsdcgzxz98,number"});
}

void contactVelocityRow(const Row& r) { r.set(r.close() ? 3 : 4, r.velocity()); }

void sf6VoltageHeadings(SpreadsheetServer& xl)
{
    // The nine tall headings fill B..J. K:L take a merged row-2 title with the two coil
    // sub-headings in row 3.
    tallHeadings(xl, 2,
                 {"相别,xb10,String", "合闸电压(V),hzdy20,number", "30%合闸电压时，动作情况,hzdy25,String",
                  "80%合闸电压时，动作情况,hzdy27,String", "分闸电压1(V),fzdy30,number",
                  "65%分闸电压时，分闸线圈1动作情况,fzdy35,String", "分闸电压2(V),fzdy40,number",
                  "65%分闸电压时，分闸线圈2动作情况,fzdy45,String", "系统额定操作电压Un(V),edczdy45,number"});
    xl.SetCell(2, 11, "30%额定分闸电压时动作情况");
    xl.Merge("K2:L2");
    xl.SetCell(3, 11, "分闸线圈1,fzxq50,String");
    xl.SetCell(3, 12, "分闸线圈2,fzxq60,String");
}

void sf6VoltageRow(const Row& r)
{
    // The rated voltage goes to J for every mode. Close writes the test voltage to C and texts to
    // D, E. Any other mode writes the test voltage to F and a text to G.
    r.set(10, r.ratedVoltage());
    if (r.close()) {
        r.set(3, r.testVoltage());
        r.set(4, "不动作");
        r.set(5, "不动作");
    } else {
        r.set(6, r.testVoltage());
        r.set(7, "不动作");
    }
    // The test voltage also goes to K, the first action column of the 30 % row.
    r.set(11, r.testVoltage());
}

}  // namespace

std::string PmsSheetName(const PmsItem& item)
{
    // 31 is the spreadsheet's sheet-name length limit. Counting characters rather than bytes keeps
    // a Chinese name from being cut inside a character.
    return firstCharacters(std::to_string(item.code) + "," + item.name, 31);
}

void WritePmsCover(SpreadsheetServer& xl, const PmsItem& item, const PmsContent& c)
{
    // Builds the fixed cover block A1:D26 on the active sheet. It draws a thick outer border
    // first, then the coloured labels in A (and C), the values or drop-down lists beside them, and
    // spacer rows merged across A:D. Most value cells are only coloured and left for the user to
    // fill.
    xl.SetSheetName("首页");
    xl.CentreAll();
    for (int edge = kBorderLeft; edge <= kBorderBottom; ++edge)
        xl.SetBorder("A1:D26", edge, kBorderThick);
    xl.SetColumnWidth(1, 54.63);
    xl.SetColumnWidth(2, 19);
    xl.SetColumnWidth(3, 25.88);
    xl.SetColumnWidth(4, 19.88);

    // Writes B, then merges B:D of that row. An empty text leaves B blank but coloured.
    auto mergedValue = [&](int row, const std::string& text, std::uint32_t fill) {
        if (!text.empty())
            xl.SetCell(row, 2, text);
        xl.SetFill(row, 2, fill);
        xl.Merge(ref(2, row, 4, row));
    };
    auto value = [&](int row, int column, const std::string& text, std::uint32_t fill) {
        if (!text.empty())
            xl.SetCell(row, column, text);
        xl.SetFill(row, column, fill);
    };
    auto list = [&](int row, int column, const char* choices, std::uint32_t fill) {
        xl.AddListValidation(row, column, choices);
        xl.SetFill(row, column, fill);
    };
    // Removes the horizontal borders inside three stacked A cells, so the middle row's label reads
    // as one block beside its merged B:D value.
    auto removeBetween = [&](int top) {  // horizontal lines between rows top..top+2 of A
        xl.RemoveBorder(ref(1, top), kBorderBottom);
        xl.RemoveBorder(ref(1, top + 1), kBorderTop);
        xl.RemoveBorder(ref(1, top + 1), kBorderBottom);
        xl.RemoveBorder(ref(1, top + 2), kBorderTop);
    };

    label(xl, 1, 1, "试验报告编号", kPmsLightBlue);
    mergedValue(1, "", kPmsWhite);
    label(xl, 2, 1, "试验报告名称", kPmsLightBlue);
    mergedValue(2, format("(XX变)%d-%.2d-%.2d %s 试验项报告", c.todayYear, c.todayMonth, c.todayDay, item.name), kPmsWhite);
    label(xl, 3, 1, "试验报告类型", kPmsLightBlue);
    list(3, 2, "预试,大修,小修,交接,检查", kPmsWhite);
    label(xl, 3, 3, "气候", kPmsLightBlue);
    list(3, 4, "晴,多云,阴,雨,雪", kPmsRed);
    // The date parts are unpadded while the time parts are padded to two digits. The same text
    // serves as both start and end time.
    const std::string when =
        format("%d-%d-%d %.2d:%.2d:%.2d", c.testYear, c.testMonth, c.testDay, c.testHour, c.testMinute, c.testSecond);
    label(xl, 4, 1, "试验开始时间", kPmsLightBlue);
    value(4, 2, when, kPmsRed);
    label(xl, 4, 3, "试验结束时间", kPmsLightBlue);
    value(4, 4, when, kPmsRed);
    label(xl, 5, 1, "湿度（%）", kPmsLightBlue);
    value(5, 2, "", kPmsRed);
    label(xl, 5, 3, "温度（℃）", kPmsLightBlue);
    value(5, 4, "", kPmsRed);
    label(xl, 6, 1, "负责人", kPmsLightBlue);
    value(6, 2, "", kPmsWhite);
    label(xl, 6, 3, "参与人员", kPmsLightBlue);
    value(6, 4, c.operatorName, kPmsWhite);
    label(xl, 7, 1, "试验报告填写日期", kPmsLightBlue);
    mergedValue(7, c.now, kPmsWhite);
    xl.Merge("A8:D8");
    label(xl, 9, 1, "设备名称", kPmsSilver);
    mergedValue(9, "", kPmsWhite);
    label(xl, 10, 1, "SAP中设备唯一编号", kPmsSilver);
    mergedValue(10, "", kPmsWhite);
    xl.SetFill(11, 1, kPmsWhite);
    xl.Merge("A11:D11");
    label(xl, 12, 1, "设备型号", kPmsYellow);
    value(12, 2, "", kPmsWhite);
    label(xl, 12, 3, "电压等级", kPmsYellow);
    value(12, 4, "", kPmsWhite);
    label(xl, 13, 1, "生产厂家", kPmsYellow);
    value(13, 2, c.manufacturer, kPmsWhite);
    label(xl, 13, 3, "生产日期", kPmsYellow);
    value(13, 4, format("%.2d-%.2d-%.2d", c.factoryYear, c.factoryMonth, c.factoryDay), kPmsWhite);
    label(xl, 14, 1, "投运日期", kPmsYellow);
    value(14, 2, "", kPmsWhite);
    label(xl, 14, 3, "设备类型", kPmsYellow);
    value(14, 4, "", kPmsWhite);
    label(xl, 15, 1, "变电所", kPmsYellow);
    mergedValue(15, "", kPmsWhite);
    xl.Merge("A16:D16");
    label(xl, 17, 1, "试验结果是否合格", kPmsYellow);
    list(17, 2, "是,否", kPmsRed);
    xl.Merge("C17:D17");
    label(xl, 18, 1, "", kPmsYellow);
    label(xl, 19, 1, "试验结论", kPmsYellow);
    label(xl, 20, 1, "", kPmsYellow);
    removeBetween(18);
    xl.SetFill(18, 2, kPmsRed);
    xl.Merge("B18:D20");
    label(xl, 21, 1, "", kPmsYellow);
    label(xl, 22, 1, "备注", kPmsYellow);
    label(xl, 23, 1, "", kPmsYellow);
    removeBetween(21);
    if (!c.remark.empty())
        xl.SetCell(21, 2, c.remark);
    xl.SetFill(21, 2, kPmsRed);
    xl.Merge("B21:D23");
    for (int column = 1; column <= 4; ++column)
        xl.SetFill(24, column, kPmsWhite);
    // Turns row 24 into a blank band inside the box. The inner vertical borders go, while the left
    // border of A and the right border of D stay.
    for (int column = 1; column <= 4; ++column) {
        if (column > 1)
            xl.RemoveBorder(ref(column, 24), kBorderLeft);
        if (column < 4)
            xl.RemoveBorder(ref(column, 24), kBorderRight);
    }
    label(xl, 25, 1, "试验项名称", kPmsLightBlue);
    label(xl, 25, 2, "试验仪器名称", kPmsLightBlue);
    xl.Merge("B25:C25");
    label(xl, 25, 4, "结论", kPmsLightBlue);
    label(xl, 26, 1, "", kPmsYellow);
    // Column A of row 26 gives the name, then the code, which is the reverse of the sheet-name
    // order.
    xl.SetCell(26, 1, std::string(item.name) + "," + std::to_string(item.code));
    xl.SetCell(26, 2, "KM4710");
    xl.SetFill(26, 2, kPmsRed);
    xl.Merge("B26:C26");
    xl.SetFill(26, 4, kPmsRed);
}

void WritePmsItemSheet(SpreadsheetServer& xl, const PmsItem& item, const PmsContent& c)
{
    // Row 1 carries the sheet code in B and the item name in C. Rows 2-3 hold the headings, so
    // data starts at row 4.
    xl.SetSheetName(PmsSheetName(item));
    xl.SetCell(1, 2, std::string("代码:") + item.sheetCode);
    xl.SetCell(1, 3, std::string("试验项名称:") + item.name);
    switch (item.family) {
    case PmsFamily::Velocity: velocityHeadings(xl, item); break;
    case PmsFamily::Time: timeHeadings(xl, item); break;
    case PmsFamily::Voltage: voltageHeadings(xl); break;
    case PmsFamily::Sf6Mechanical: sf6MechanicalHeadings(xl); break;
    case PmsFamily::GisVoltage: gisVoltageHeadings(xl); break;
    case PmsFamily::ContactVelocity: contactVelocityHeadings(xl, item); break;
    case PmsFamily::Sf6Voltage: sf6VoltageHeadings(xl); break;
    }
    // Only channels flagged as shown take a row, and the rows are packed without gaps. With
    // channels 1, 2 and 5 shown, they land in rows 4, 5 and 6.
    int row = 4;
    for (int channel = 1; channel <= 12; ++channel) {
        if (!c.shown[static_cast<std::size_t>(channel - 1)])
            continue;
        const Row r{xl, c, row++, channel};
        r.set(2, c.perChannel.cell(channel, 0));
        switch (item.family) {
        case PmsFamily::Velocity: velocityRow(r); break;
        case PmsFamily::Time: timeRow(r); break;
        case PmsFamily::Voltage: voltageRow(r); break;
        case PmsFamily::Sf6Mechanical: sf6MechanicalRow(r); break;
        case PmsFamily::GisVoltage: gisVoltageRow(r); break;
        case PmsFamily::ContactVelocity: contactVelocityRow(r); break;
        case PmsFamily::Sf6Voltage: sf6VoltageRow(r); break;
        }
    }
}

ExportOutcome RunPmsExport(OfficeEngine& engine, ExportUi& ui, const PmsItem& item, const PmsContent& content,
                           const std::string& target, bool targetExists)
{
    // If the server fails to start, the function warns and returns before any progress dialog is
    // opened, so there is nothing to close.
    std::unique_ptr<SpreadsheetServer> xl = engine.StartSpreadsheet();
    if (!xl) {
        ui.Warn("启动Excel失败！");
        return ExportOutcome::NoServer;
    }
    ui.OpenProgress("正在进行Excel报表转换，请稍候...", 2, 3);
    ExportOutcome outcome = ExportOutcome::Done;
    // Each step checks for cancel; the rest is skipped when the operator cancelled.
    auto run = [&]() -> bool {
        xl->SetDisplayAlerts(false);
        xl->SetVisible(false);
        // An existing target keeps its cover. Sheet 2 is selected so that the item sheet is
        // written over it.
        if (targetExists) {
            xl->OpenWorkbook(target);
            xl->SelectSheet(2);
        } else {
            xl->AddWorkbook();
            xl->SaveAs(target);
            if (!ui.Step(1, 2))
                return false;
            WritePmsCover(*xl, item, content);
            xl->AddSheetAfterActive();
        }
        if (!ui.Step(1, targetExists ? 2 : 3))
            return false;
        WritePmsItemSheet(*xl, item, content);
        xl->Save();
        return ui.Step(2, targetExists ? 3 : 4);
    };
    try {
        if (!run())
            outcome = ExportOutcome::Cancelled;
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        ui.Warn("转换成Excel格式失败！");
        outcome = ExportOutcome::Failed;
    }
    try {
        // Closing from the highest index down keeps the indices of the workbooks still to close
        // from shifting.
        for (int i = xl->WorkbookCount(); i >= 1; --i)
            xl->CloseWorkbook(i);
        xl->Quit();
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        // A cleanup error turns only a Done outcome into Failed. A cancel or an earlier failure
        // keeps its outcome, and its warning is not shown twice.
        if (outcome == ExportOutcome::Done) {
            ui.Warn("转换成Excel格式失败！");
            outcome = ExportOutcome::Failed;
        }
    }
    ui.CloseProgress();
    return outcome;
}

PmsContent MakePmsContent(const MeasurementModel& m, const ResultGrid& perChannel, const SampleSet* samples,
                          const AnalysisResults& results, int todayYear, int todayMonth, int todayDay,
                          const std::string& now)
{
    PmsContent c;
    // Text fields are converted from GBK bytes to UTF-8, so the sheet writers can pass them on
    // unchanged.
    const TDataTableType& s = m.TestSettings;
    c.perChannel = perChannel;
    for (std::size_t k = 0; k < 12; ++k) {
        c.shown[k] = s.iTimeDisplay[k] == 1;
        // Without samples every velocity is 0.0 and prints as "0.00". Index k is passed on as the
        // 1-based channel k+1.
        c.velocity[k] = samples ? AverageVelocity(*samples, results, static_cast<int>(k) + 1) : 0.0;
    }
    c.operateMode = s.iOperateMode;
    c.testVoltage = m.Raw.iTestVoltage;
    c.ratedVoltage = s.iM1StopVoltage;
    const TRestParamDataType& h = s.Rest;
    c.operatorName = gbkToUtf8(h.strRestSYRY.bytes());
    c.manufacturer = gbkToUtf8(h.strRestZZDW.bytes());
    c.remark = gbkToUtf8(h.strRestBZ.bytes());
    // The stored year counts from 1900. Month and day are taken as stored.
    c.factoryYear = h.iRestSetY + 1900;
    c.factoryMonth = h.iRestSetM;
    c.factoryDay = h.iRestSetD;
    const TTestTitle& t = m.TestTitle;
    c.testYear = t.iTestY;
    c.testMonth = t.iTestM;
    c.testDay = t.iTestD;
    c.testHour = t.iTestH;
    c.testMinute = t.iTestN;
    c.testSecond = t.iTestS;
    c.todayYear = todayYear;
    c.todayMonth = todayMonth;
    c.todayDay = todayDay;
    c.now = now;
    return c;
}
