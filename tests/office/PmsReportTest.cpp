// The PMS export over the recording office: the file-type list, the cover sheet cell by
// cell, the seven item families for close and open tests with 3 and 12 shown channels,
// the new-workbook and open-existing paths, cancel, a missing office suite and failures.
#include <gtest/gtest.h>

#include "PmsReport.h"
#include "RecordingOffice.h"

namespace {

const std::array<const char*, 12> kChannels = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};

PmsContent content(int operateMode, bool twelve)
{
    PmsContent c;
    // Six columns are declared, but only columns 0, 1, 2 and 5 get text. Rows 1 to 12 hold
    // channels 1 to 12, and row 0 stays empty. The "t", "b" and "s" prefixes plus the channel
    // number let every data cell in the sheet be traced back to its source row and column: for
    // example "s3" is perChannel row 3, column 5.
    c.perChannel.setColumnCount(6);
    for (int k = 1; k <= 12; ++k) {
        c.perChannel.set(k, 0, kChannels[k - 1]);
        c.perChannel.set(k, 1, "t" + std::to_string(k));
        c.perChannel.set(k, 2, "b" + std::to_string(k));
        c.perChannel.set(k, 5, "s" + std::to_string(k));
        // Velocity grows by half a percent per channel, so channel 1 gives 1.005 and channel 12
        // gives 12.06, which the family cases expect as "1.00" and "12.06".
        c.velocity[k - 1] = k + 0.005 * k;
        // With twelve false, only channels 1, 5 and 9 (A1, B1, C1) are shown, so the item sheet
        // gets three data rows instead of twelve.
        c.shown[k - 1] = twelve || k == 1 || k == 5 || k == 9;
    }
    // operateMode is the only per-case input besides the item code; the family cases use it to
    // choose which columns of a data row are written.
    c.operateMode = operateMode;
    c.testVoltage = 220;
    c.ratedVoltage = 110;
    c.operatorName = "张三";
    c.manufacturer = "Maker";
    c.remark = "note";
    // The cover test shows the three dates formatted differently. The factory date becomes
    // "2019-03-07" with zero padding. The test start becomes "2026-1-2 03:04:05", with an unpadded
    // date but a padded time. The today fields feed the "2026-12-13" inside the report name.
    c.factoryYear = 2019;
    c.factoryMonth = 3;
    c.factoryDay = 7;
    c.testYear = 2026;
    c.testMonth = 1;
    c.testDay = 2;
    c.testHour = 3;
    c.testMinute = 4;
    c.testSecond = 5;
    c.todayYear = 2026;
    c.todayMonth = 12;
    c.todayDay = 13;
    // now is copied verbatim into cover cell B7 rather than rebuilt from the today fields.
    c.now = "2026/12/13 5:06";
    return c;
}

// The 28 file types are 14 items, each offered twice (add and overwrite). So type index i belongs
// to codes[i / 2]; for example, indices 2 and 3 both map to 472.
TEST(PmsItems, FileTypeListAndItems)
{
    const auto types = PmsFileTypes();
    ASSERT_EQ(types.size(), 28u);
    EXPECT_EQ(types[0], "1110SF6断路器机械动作特性试验(添加)(*.xls)");
    EXPECT_EQ(types[1], "1110SF6断路器机械动作特性试验(覆盖)(*.xls)");
    EXPECT_EQ(types[27], "5502GIS断路器速度特性(覆盖)(*.xls)");
    const int codes[] = {1110, 472, 473, 474, 482, 484, 492, 493, 494, 504, 505, 506, 5501, 5502};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(PmsItemOfFileType(i)->code, codes[i / 2]);
    // Both ends just outside 0..27, and a code absent from the table, must give nullptr rather
    // than a clamped or default item.
    EXPECT_EQ(PmsItemOfFileType(28), nullptr);
    EXPECT_EQ(PmsItemOfFileType(-1), nullptr);
    EXPECT_EQ(FindPmsItem(999), nullptr);
    // The three long names come out at exactly 31 characters including the "code," prefix, which
    // is the spreadsheet sheet-name limit. 472's shorter name appears whole.
    EXPECT_EQ(PmsSheetName(*FindPmsItem(1110)), "1110,断路器机械动作特性（分合闸时间和同期性测量(SF6断");
    EXPECT_EQ(PmsSheetName(*FindPmsItem(482)), "482,断路器机械动作特性（分合闸时间和同期性测量(SF6断路");
    EXPECT_EQ(PmsSheetName(*FindPmsItem(484)), "484,断路器分、合闸电磁铁动作电压（分、合闸电磁铁动作电压（");
    EXPECT_EQ(PmsSheetName(*FindPmsItem(472)), "472,断路器的速度特性（真空断路器）");
}

// WritePmsCover is checked against complete maps of texts, fills, lists, merges and borders, so
// any extra or missing cell fails, not just a wrong one.
TEST(PmsCover, EveryCellFillMergeListAndBorder)
{
    OfficeRecord r;
    RecordingSpreadsheet xl(r);
    // The cover writer fills sheet 0 of the newest workbook, so a workbook has to exist before the
    // call.
    xl.AddWorkbook();
    // Item 473 supplies the item name used in B2 and A26. The cover puts the code after the name
    // ("...,473"), whereas sheet names put it first.
    WritePmsCover(xl, *FindPmsItem(473), content(0, false));
    const FakeSheet& s = r.workbooks.back().sheets.at(0);
    EXPECT_EQ(s.name, "首页");
    EXPECT_TRUE(s.centred);
    // Edges 1 to 4 of the whole A1:D26 block get weight 4. The removed inner lines checked below
    // are recorded separately with weight 0.
    for (int edge = 1; edge <= 4; ++edge)
        EXPECT_EQ(s.borders.at({"A1:D26", edge}), 4);
    EXPECT_EQ(s.widths, (std::map<int, double>{{1, 54.63}, {2, 19}, {3, 25.88}, {4, 19.88}}));

    // Cells with a drop-down, such as B3 and D3, are absent here, so the writer must leave their
    // text empty and only attach the list.
    const std::map<std::pair<int, int>, std::string> cells = {
        {{1, 1}, "试验报告编号"},
        {{2, 1}, "试验报告名称"},
        {{2, 2}, "(XX变)2026-12-13 断路器的时间参数（真空断路器） 试验项报告"},
        {{3, 1}, "试验报告类型"},
        {{3, 3}, "气候"},
        {{4, 1}, "试验开始时间"},
        {{4, 2}, "2026-1-2 03:04:05"},
        {{4, 3}, "试验结束时间"},
        {{4, 4}, "2026-1-2 03:04:05"},
        {{5, 1}, "湿度（%）"},
        {{5, 3}, "温度（℃）"},
        {{6, 1}, "负责人"},
        {{6, 3}, "参与人员"},
        {{6, 4}, "张三"},
        {{7, 1}, "试验报告填写日期"},
        {{7, 2}, "2026/12/13 5:06"},
        {{9, 1}, "设备名称"},
        {{10, 1}, "SAP中设备唯一编号"},
        {{12, 1}, "设备型号"},
        {{12, 3}, "电压等级"},
        {{13, 1}, "生产厂家"},
        {{13, 2}, "Maker"},
        {{13, 3}, "生产日期"},
        {{13, 4}, "2019-03-07"},
        {{14, 1}, "投运日期"},
        {{14, 3}, "设备类型"},
        {{15, 1}, "变电所"},
        {{17, 1}, "试验结果是否合格"},
        {{19, 1}, "试验结论"},
        {{21, 2}, "note"},
        {{22, 1}, "备注"},
        {{25, 1}, "试验项名称"},
        {{25, 2}, "试验仪器名称"},
        {{25, 4}, "结论"},
        {{26, 1}, "断路器的时间参数（真空断路器）,473"},
        {{26, 2}, "KM4710"},
    };
    EXPECT_EQ(s.cells, cells);

    // The colour constants are compared by value in the fills map; only the light blue one is
    // pinned to a number below.
    const std::uint32_t B = kPmsLightBlue, R = kPmsRed, Y = kPmsYellow, S = kPmsSilver, W = kPmsWhite;
    // Rows 8 and 16, which are merged full-width rows, have no fill entry at all. Likewise C25
    // inside the B25:C25 merge has none, while B25 and D25 are filled.
    const std::map<std::pair<int, int>, std::uint32_t> fills = {
        {{1, 1}, B},  {{1, 2}, W},  {{2, 1}, B},  {{2, 2}, W},  {{3, 1}, B},  {{3, 2}, W},  {{3, 3}, B},
        {{3, 4}, R},  {{4, 1}, B},  {{4, 2}, R},  {{4, 3}, B},  {{4, 4}, R},  {{5, 1}, B},  {{5, 2}, R},
        {{5, 3}, B},  {{5, 4}, R},  {{6, 1}, B},  {{6, 2}, W},  {{6, 3}, B},  {{6, 4}, W},  {{7, 1}, B},
        {{7, 2}, W},  {{9, 1}, S},  {{9, 2}, W},  {{10, 1}, S}, {{10, 2}, W}, {{11, 1}, W}, {{12, 1}, Y},
        {{12, 2}, W}, {{12, 3}, Y}, {{12, 4}, W}, {{13, 1}, Y}, {{13, 2}, W}, {{13, 3}, Y}, {{13, 4}, W},
        {{14, 1}, Y}, {{14, 2}, W}, {{14, 3}, Y}, {{14, 4}, W}, {{15, 1}, Y}, {{15, 2}, W}, {{17, 1}, Y},
        {{17, 2}, R}, {{18, 1}, Y}, {{18, 2}, R}, {{19, 1}, Y}, {{20, 1}, Y}, {{21, 1}, Y}, {{21, 2}, R},
        {{22, 1}, Y}, {{23, 1}, Y}, {{24, 1}, W}, {{24, 2}, W}, {{24, 3}, W}, {{24, 4}, W}, {{25, 1}, B},
        {{25, 2}, B}, {{25, 4}, B}, {{26, 1}, Y}, {{26, 2}, R}, {{26, 4}, R},
    };
    EXPECT_EQ(s.fills, fills);
    EXPECT_EQ(kPmsLightBlue, 0xF0CAA6u);  // RGB(166, 202, 240) as 0xBBGGRR

    // Each list is one comma-joined string of choices attached to a single cell; B17's "是,否"
    // matches the red input cell in the fills map.
    const std::map<std::pair<int, int>, std::string> lists = {
        {{3, 2}, "预试,大修,小修,交接,检查"}, {{3, 4}, "晴,多云,阴,雨,雪"}, {{17, 2}, "是,否"}};
    EXPECT_EQ(s.lists, lists);

    // Both sides are sorted, so only the set of merged ranges counts here, not the order of the
    // merge calls; the family test compares merge order exactly.
    std::vector<std::string> merges = s.merges;
    std::sort(merges.begin(), merges.end());
    std::vector<std::string> expected = {"B1:D1",  "B2:D2",   "B7:D7",   "A8:D8",   "B9:D9",  "B10:D10", "A11:D11",
                                         "B15:D15", "A16:D16", "C17:D17", "B18:D20", "B21:D23", "B25:C25", "B26:C26"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(merges, expected);

    // Removed lines: between A18..A20, A21..A23, and the vertical ones of row 24.
    std::set<std::pair<std::string, int>> removed;
    // The borders map is keyed by (range or cell name, edge); collecting weight 0 entries yields
    // just the lines the cover explicitly removes.
    for (const auto& [key, weight] : s.borders)
        if (weight == 0)
            removed.insert({std::get<0>(key), std::get<1>(key)});
    // Each removed line appears from both sides, as the bottom of A18 and the top of A19. The
    // check therefore fails if the writer clears only one of the two adjacent edges.
    const std::set<std::pair<std::string, int>> expectedRemoved = {
        {"A18", kBorderBottom}, {"A19", kBorderTop}, {"A19", kBorderBottom}, {"A20", kBorderTop},
        {"A21", kBorderBottom}, {"A22", kBorderTop}, {"A22", kBorderBottom}, {"A23", kBorderTop},
        {"A24", kBorderRight},  {"B24", kBorderLeft}, {"B24", kBorderRight}, {"C24", kBorderLeft},
        {"C24", kBorderRight},  {"D24", kBorderLeft}};
    EXPECT_EQ(removed, expectedRemoved);
}

// One row of expected cells: column letter -> text for channel k ("" = not written).
using RowCells = std::map<char, std::string>;

// One row of the family table: an item code and operate mode, the complete heading texts of rows 2
// and 3, the merges in call order, and the expected data-row cells.
struct FamilyCase {
    int code;
    // Passed straight to content(). The same code under different modes writes different columns,
    // for example 1110 mode 0 writes E and P but mode 1 writes C and J.
    int operateMode;
    std::map<std::string, std::string> headings;  // "B2" -> text (every heading cell)
    // Compared in order and as written, so lower-case ranges like "b2:b3" must come out
    // lower-case.
    std::vector<std::string> merges;
    RowCells a1;  // cells of the A1 row (besides B), as for channel 1
    RowCells c4;  // cells of the C4 row, as for channel 12
};

// Column 1 maps to 'A', so (3, 8) gives "H3". Only single letters are produced, which covers the
// columns up to T used here.
std::string cellName(int row, int column) { return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row); }

class PmsFamilies : public ::testing::TestWithParam<FamilyCase> {};

// Each case runs once with 3 shown channels and once with 12, on a fresh recording so nothing
// carries over between the two runs.
TEST_P(PmsFamilies, HeadingsAndDataRows)
{
    const FamilyCase& k = GetParam();
    const PmsItem& item = *FindPmsItem(k.code);
    for (bool twelve : {false, true}) {
        SCOPED_TRACE(twelve ? "12 channels" : "3 channels");
        OfficeRecord r;
        RecordingSpreadsheet xl(r);
        xl.AddWorkbook();
        WritePmsItemSheet(xl, item, content(k.operateMode, twelve));
        const FakeSheet& s = r.workbooks.back().sheets.at(0);
        EXPECT_EQ(s.name, PmsSheetName(item));
        // Row 1 holds the item header in B1 and C1, built from sheetCode and name. These cells are
        // excluded from the heading map below, which takes only rows 2 and 3.
        EXPECT_EQ(s.cell(1, 2), std::string("代码:") + item.sheetCode);
        EXPECT_EQ(s.cell(1, 3), std::string("试验项名称:") + item.name);
        std::map<std::string, std::string> headings;
        for (const auto& [pos, text] : s.cells)
            if (pos.first == 2 || pos.first == 3)
                headings[cellName(pos.first, pos.second)] = text;
        EXPECT_EQ(headings, k.headings);
        EXPECT_EQ(s.merges, k.merges);
        // Data rows start at row 4 and follow the shown channels in order. With 3 channels, rows
        // 4, 5 and 6 hold A1, B1 and C1.
        const std::vector<int> channels = twelve ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                                 : std::vector<int>{1, 5, 9};
        // Every non-empty cell from row 4 down is counted, so a stray write anywhere below the
        // headings makes the total differ.
        int dataCells = 0;
        for (const auto& [pos, text] : s.cells)
            dataCells += pos.first >= 4;
        std::size_t expectedCells = 0;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const int row = 4 + static_cast<int>(i);
            const int ch = channels[i];
            EXPECT_EQ(s.cell(row, 2), kChannels[ch - 1]);
            // The A1 and C4 rows are given; other channels follow the same columns.
            const RowCells& pattern = ch == 12 ? k.c4 : k.a1;
            for (const auto& [column, text] : pattern) {
                std::string want = text;
                if (ch != 1 && ch != 12)
                    continue;  // exact texts checked for A1 and C4; presence below
                EXPECT_EQ(s.cell(row, column - 'A' + 1), want) << row << column;
            }
            // Every shown row must fill the same columns as the A1 row, so the C4 pattern is
            // assumed to use the same column set.
            for (const auto& [column, text] : k.a1)
                EXPECT_FALSE(s.cell(row, column - 'A' + 1).empty()) << row << column;
            // Each row contributes column B plus the A1 columns. For 472 with 3 channels that is 3
            // × (1 + 3) = 12 cells; for 504, which has no pattern, just 3.
            expectedCells += 1 + k.a1.size();
        }
        EXPECT_EQ(static_cast<std::size_t>(dataCells), expectedCells);
        // The row right after the last channel must stay empty, so hidden channels must not leave
        // gaps or trailing rows.
        EXPECT_TRUE(s.cell(4 + static_cast<int>(channels.size()), 2).empty());
    }
}

// Each heading is "label,field code,type"; the 472 set spans B2..H2 with no second heading row and
// no merges.
const std::map<std::string, std::string> kVelocity472 = {
    {"B2", "相别,xb10,String"},          {"C2", "分闸时间(ms),fzsj20,number"},
    {"D2", "合闸时间(ms),hzsj30,number"}, {"E2", "刚合速度(m/s),ggsd40,number"},
    {"F2", "最大合闸速度(m/s),zdhzsd50,number"}, {"G2", "刚分速度(m/s),gfsd60,number"},
    {"H2", "最大分闸速度(m/s),zdfzsd70,number"}};

// 492 and 504 reuse the 472 headings except for the field code in E2.
std::map<std::string, std::string> velocity492()
{
    auto h = kVelocity472;
    h["E2"] = "刚合速度(m/s),ghsd40,number";
    return h;
}

// Rows 2 and 3 form a two-level heading whose group titles in C2 and E2 carry no field code. Only
// 473 adds the bounce-phase column H3.
std::map<std::string, std::string> timeHeadings(bool with473)
{
    std::map<std::string, std::string> h = {
        {"B2", "相别,xb,String"},       {"C2", "最大分闸不同期性(ms)"}, {"E2", "最大合闸不同期性(ms)"},
        {"C3", "三相间,sxj10,number"}, {"D3", "同相间,txj20,number"},  {"E3", "三相间,sxj30,number"},
        {"F3", "同相间,txj40,number"}, {"G3", "弹跳时间(ms),ttsj50,number"}};
    if (with473)
        h["H3"] = "弹跳相别,xb45,number";
    return h;
}

const std::map<std::string, std::string> kVoltage = {{"B2", "相别,xb10,String"},
                                                     {"C2", "合闸电压(V),hzdy20,number"},
                                                     {"D2", "分闸电压1(V),fzdy30,number"},
                                                     {"E2", "分闸电压2(V),fzdy40,number"}};

const std::map<std::string, std::string> kSf6Mechanical = {
    {"B2", "相别,xb10,String"},
    {"C2", "分闸时间1(ms),fzsj20,number"},
    {"D2", "分闸时间2(ms),fzsj30,number"},
    {"E2", "合闸时间(ms),hzsj40,number"},
    {"F2", "分闸时间厂规最大值(ms),fzsjcgzdz41,number"},
    {"G2", "分闸时间厂规最小值(ms),fzsjcgzxz42,number"},
    {"H2", "合闸时间厂规最大值(ms),hzsjcgzdz43,number"},
    {"I2", "合闸时间厂规最小值(ms),hzsjcgzxz44,number"},
    {"J2", "分闸同期1(ms)"},
    {"L2", "分闸同期2(ms)"},
    {"N2", "合闸同期(ms)"},
    {"J3", "三相间,sxj45,number"},
    {"K3", "同相间,txj50,number"},
    {"L3", "三相间,sxj55,number"},
    {"M3", "同相间,txj60,number"},
    {"N3", "三相间,sxj65,number"},
    {"O3", "同相间,txj70,number"},
    {"P2", "合闸弹跳(ms),hztt80,number"},
    {"Q2", "总行程(mm),zxc85,number"},
    {"R2", "超程(mm),qc90,number"},
    {"S2", "合闸(ms),hz95,number"},
    {"T2", "分闸1(ms),fz96,number"}};
// Vertical merges are lower-case and the three horizontal group merges are upper-case; the family
// test checks both the case and this order.
const std::vector<std::string> kSf6MechanicalMerges = {"b2:b3", "c2:c3", "d2:d3", "e2:e3", "f2:f3", "g2:g3",
                                                       "h2:h3", "i2:i3", "p2:p3", "q2:q3", "r2:r3", "s2:s3",
                                                       "t2:t3", "J2:K2", "L2:M2", "N2:O2"};

const std::map<std::string, std::string> kGis = {{"B2", "相别,xb10,String"},
                                                 {"C2", "额定操作电压(V),edczdy15,String"},
                                                 {"D2", "合闸电压(V),hzdy20,number"},
                                                 {"E2", "30%合闸电压时，动作情况,hzdy25,String"},
                                                 {"F2", "80%合闸电压时，动作情况,hzdy30,String"},
                                                 {"G2", "分闸电压1(V),fzdy35,number"},
                                                 {"H2", "30％分闸电压时，分闸线圈1动作情况,fzxq40,String"},
                                                 {"I2", "65％分闸电压时，分闸线圈1动作情况,fzxq45,String"},
                                                 {"J2", "分闸电压2(V),fzdy50,number"},
                                                 {"K2", "30％分闸电压时，分闸线圈2动作情况,fzxq55,String"},
                                                 {"L2", "65％分闸电压时，分闸线圈2动作情况,fzxq60,String"}};

// 5502 and 482 share labels but differ in field codes and label bracket style, so each keeps its
// own heading map.
const std::map<std::string, std::string> kContact5502 = {{"B2", "相别,xb10,String"},
                                                         {"C2", "合闸速度（m/s）,HZSD22,number"},
                                                         {"D2", "分闸速度1（m/s）,FZSD27,number"},
                                                         {"E2", "分闸速度2（m/s）,FZSD32,number"},
                                                         {"F2", "合闸速度厂规最大值(m/s),HZCGZDZ37,number"},
                                                         {"G2", "合闸速度厂规最小值(m/s),HZCGZXZ42,number"},
                                                         {"H2", "分闸速度厂规最大值(m/s),FZCGZDZ45,number"},
                                                         {"I2", "分闸速度厂规最小值(m/s),FZCGZXZ50,number"}};
const std::map<std::string, std::string> kContact482 = {{"B2", "相别,xb10,String"},
                                                        {"C2", "合闸速度(m/s),hzsd35,number"},
                                                        {"D2", "分闸速度1(m/s),fzsd80,number"},
                                                        {"E2", "分闸速度2(m/s),fzsd90,number"},
                                                        {"F2", "合闸速度厂规最大值(m/s),hzsdcgzdz95,number"},
                                                        {"G2", "合闸速度厂规最小值(m/s),hzsdcgzxz96,number"},
                                                        {"H2", "分闸速度厂规最大值(m/s),fzsdcgzdz97,number"},
                                                        {"I2", "分闸速度厂规最小值(m/s),fzsdcgzxz98,number"}};

const std::map<std::string, std::string> kSf6Voltage = {{"B2", "相别,xb10,String"},
                                                         {"C2", "合闸电压(V),hzdy20,number"},
                                                         {"D2", "30%合闸电压时，动作情况,hzdy25,String"},
                                                         {"E2", "80%合闸电压时，动作情况,hzdy27,String"},
                                                         {"F2", "分闸电压1(V),fzdy30,number"},
                                                         {"G2", "65%分闸电压时，分闸线圈1动作情况,fzdy35,String"},
                                                         {"H2", "分闸电压2(V),fzdy40,number"},
                                                         {"I2", "65%分闸电压时，分闸线圈2动作情况,fzdy45,String"},
                                                         {"J2", "系统额定操作电压Un(V),edczdy45,number"},
                                                         {"K2", "30%额定分闸电压时动作情况"},
                                                         {"K3", "分闸线圈1,fzxq50,String"},
                                                         {"L3", "分闸线圈2,fzxq60,String"}};
// The last entry K2:L2 spans the group heading over the two coil columns in K3 and L3.
const std::vector<std::string> kSf6VoltageMerges = {"b2:b3", "c2:c3", "d2:d3", "e2:e3", "f2:f3",
                                                    "g2:g3", "h2:h3", "i2:i3", "j2:j3", "K2:L2"};

// The time families merge the phase column down and the two group titles across, in that order.
const std::vector<std::string> kTimeMerges = {"B2:B3", "C2:D2", "E2:F2"};

// Channel 1: time t1, bounce b1, velocity 1.01 -> "1.00" ... channel 12: 12.06 -> "12.06".
INSTANTIATE_TEST_SUITE_P(
    Families, PmsFamilies,
    ::testing::Values(
        FamilyCase{472, 0, kVelocity472, {}, {{'D', "t1"}, {'E', "1.00"}, {'F', "s12"}}, {{'D', "t12"}, {'E', "12.06"}, {'F', "s12"}}},
        FamilyCase{492, 1, velocity492(), {}, {{'C', "t1"}, {'G', "1.00"}, {'H', "s12"}}, {{'C', "t12"}, {'G', "12.06"}, {'H', "s12"}}},
        FamilyCase{504, 2, velocity492(), {}, {}, {}},
        FamilyCase{473, 0, timeHeadings(true), kTimeMerges, {{'E', "s4"}, {'F', "s1"}, {'G', "b1"}}, {{'E', "s4"}, {'F', "s3"}, {'G', "b12"}}},
        FamilyCase{493, 1, timeHeadings(false), kTimeMerges, {{'C', "s4"}, {'D', "s1"}}, {{'C', "s4"}, {'D', "s3"}}},
        FamilyCase{505, 3, timeHeadings(false), kTimeMerges, {}, {}},
        FamilyCase{474, 0, kVoltage, {}, {{'C', "220"}}, {{'C', "220"}}},
        FamilyCase{494, 1, kVoltage, {}, {{'D', "220"}}, {{'D', "220"}}},
        FamilyCase{506, 4, kVoltage, {}, {{'D', "220"}}, {{'D', "220"}}},
        FamilyCase{1110, 0, kSf6Mechanical, kSf6MechanicalMerges,
                   {{'E', "t1"}, {'P', "b1"}, {'N', "s4"}, {'O', "s1"}, {'Q', "s6"}, {'R', "s8"}},
                   {{'E', "t12"}, {'P', "b12"}, {'N', "s4"}, {'O', "s3"}, {'Q', "s6"}, {'R', "s8"}}},
        FamilyCase{1110, 1, kSf6Mechanical, kSf6MechanicalMerges,
                   {{'C', "t1"}, {'J', "s4"}, {'K', "s1"}, {'Q', "s6"}, {'R', "s8"}},
                   {{'C', "t12"}, {'J', "s4"}, {'K', "s3"}, {'Q', "s6"}, {'R', "s8"}}},
        FamilyCase{1110, 5, kSf6Mechanical, kSf6MechanicalMerges, {{'Q', "s6"}, {'R', "s8"}}, {{'Q', "s6"}, {'R', "s8"}}},
        FamilyCase{5501, 0, kGis, {}, {{'C', "110"}, {'D', "动作"}, {'E', "不动作"}, {'F', "不动作"}},
                   {{'C', "110"}, {'D', "动作"}, {'E', "不动作"}, {'F', "不动作"}}},
        FamilyCase{5501, 1, kGis, {}, {{'C', "110"}, {'G', "动作"}, {'H', "不动作"}, {'I', "不动作"}},
                   {{'C', "110"}, {'G', "动作"}, {'H', "不动作"}, {'I', "不动作"}}},
        FamilyCase{5502, 0, kContact5502, {}, {{'C', "1.00"}}, {{'C', "12.06"}}},
        FamilyCase{482, 1, kContact482, {}, {{'D', "1.00"}}, {{'D', "12.06"}}},
        FamilyCase{484, 0, kSf6Voltage, kSf6VoltageMerges,
                   {{'J', "110"}, {'C', "220"}, {'D', "不动作"}, {'E', "不动作"}, {'K', "220"}},
                   {{'J', "110"}, {'C', "220"}, {'D', "不动作"}, {'E', "不动作"}, {'K', "220"}}},
        FamilyCase{484, 1, kSf6Voltage, kSf6VoltageMerges, {{'J', "110"}, {'F', "220"}, {'G', "不动作"}, {'K', "220"}},
                   {{'J', "110"}, {'F', "220"}, {'G', "不动作"}, {'K', "220"}}}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        // Code and mode together keep the test names unique, since 1110 runs with modes 0, 1 and 5
        // and 484 and 5501 each run with modes 0 and 1.
        return "Item" + std::to_string(info.param.code) + "Mode" + std::to_string(info.param.operateMode);
    });

// End to end through the recording engine and UI: RunPmsExport builds a cover plus one item sheet
// and saves them to the given path.
TEST(PmsExport, NewWorkbookHasCoverAndItemSheet)
{
    RecordingEngine engine;
    RecordingUi ui;
    const PmsItem& item = *FindPmsItem(472);
    // The final false takes the new-workbook path; the existing-file test passes true.
    EXPECT_EQ(RunPmsExport(engine, ui, item, content(0, false), "/r/p.xls", false), ExportOutcome::Done);
    // files holds what was saved, keyed by path. The checks read the result from there, not from
    // an open workbook.
    const FakeWorkbook& b = engine.record.files.at("/r/p.xls");
    ASSERT_EQ(b.sheets.size(), 2u);
    EXPECT_EQ(b.sheets[0].name, "首页");
    EXPECT_EQ(b.sheets[1].name, PmsSheetName(item));
    EXPECT_EQ(b.sheets[1].cell(4, 2), "A1");
    // The new path reports three steps after the open message and then closes the progress UI; the
    // existing-file path reports only two.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"open 正在进行Excel报表转换，请稍候... 2 3", "step 1,2", "step 1,3",
                                                   "step 2,4", "close"}));
    // After success, no workbook is left open and the engine has quit, the same cleanup the
    // failure and cancel tests expect.
    EXPECT_TRUE(engine.record.workbooks.empty());
    EXPECT_TRUE(engine.record.quit);
}

// An existing workbook: its second sheet is overwritten cell by cell; rows below the last
// channel and the cover stay as they were.
TEST(PmsExport, ExistingWorkbookOverwritesTheSecondSheet)
{
    RecordingEngine engine;
    FakeWorkbook old;
    old.sheets.push_back({"首页"});
    old.sheets[0].cells[{1, 1}] = "cover";
    old.sheets.push_back({"old item"});
    old.sheets[1].cells[{4, 2}] = "old A1";
    old.sheets[1].cells[{7, 2}] = "old row 7";
    old.sheets[1].cells[{4, 9}] = "old I4";
    engine.record.files["/r/p.xls"] = old;
    RecordingUi ui;
    EXPECT_EQ(RunPmsExport(engine, ui, *FindPmsItem(474), content(0, false), "/r/p.xls", true), ExportOutcome::Done);
    const FakeWorkbook& b = engine.record.files.at("/r/p.xls");
    ASSERT_EQ(b.sheets.size(), 2u);
    // The cover's cells must equal the old ones exactly; the existing path never rewrites the
    // first sheet.
    EXPECT_EQ(b.sheets[0].cells, old.sheets[0].cells);
    EXPECT_EQ(b.sheets[0].name, "首页");
    EXPECT_EQ(b.sheets[1].cell(4, 2), "A1");
    EXPECT_EQ(b.sheets[1].cell(6, 2), "C1");
    EXPECT_EQ(b.sheets[1].cell(7, 2), "old row 7");
    EXPECT_EQ(b.sheets[1].cell(4, 9), "old I4");
    // No new workbook is created, and the second sheet is selected exactly once before writing.
    EXPECT_EQ(engine.record.count("AddWorkbook"), 0);
    EXPECT_EQ(engine.record.count("SelectSheet 2"), 1);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"open 正在进行Excel报表转换，请稍候... 2 3", "step 1,2", "step 2,3", "close"}));
}

// An existing file needs a second sheet to overwrite. With only one sheet the export fails, shows
// the conversion warning, and still closes everything.
TEST(PmsExport, ExistingWorkbookWithoutSecondSheetFails)
{
    RecordingEngine engine;
    FakeWorkbook old;
    old.sheets.push_back({"only"});
    engine.record.files["/r/p.xls"] = old;
    RecordingUi ui;
    EXPECT_EQ(RunPmsExport(engine, ui, *FindPmsItem(474), content(0, false), "/r/p.xls", true), ExportOutcome::Failed);
    EXPECT_EQ(ui.warnings, std::vector<std::string>{"转换成Excel格式失败！"});
    EXPECT_TRUE(engine.record.workbooks.empty());
    EXPECT_TRUE(engine.record.quit);
}

// Cancel is tried at every reported step: 3 on the new path and 2 on the existing one, matching
// the step events seen above.
TEST(PmsExport, CancelAtEachStep)
{
    for (bool exists : {false, true}) {
        for (int step = 1; step <= (exists ? 2 : 3); ++step) {
            SCOPED_TRACE(std::to_string(exists) + "/" + std::to_string(step));
            RecordingEngine engine;
            if (exists) {
                FakeWorkbook old;
                old.sheets = {FakeSheet{"首页"}, FakeSheet{"x"}};
                // The existing file's item sheet "x" starts with no cells, so any cell found
                // afterwards was written by this run.
                engine.record.files["/r/p.xls"] = old;
            }
            RecordingUi ui;
            ui.cancelAtStep = step;
            EXPECT_EQ(RunPmsExport(engine, ui, *FindPmsItem(472), content(0, true), "/r/p.xls", exists),
                      ExportOutcome::Cancelled);
            const FakeWorkbook& b = engine.record.files.at("/r/p.xls");
            // Only a cancel at the last step leaves a filled item sheet. Earlier cancels still
            // leave the file saved, which is why files.at does not throw.
            const bool itemSaved = step == (exists ? 2 : 3);
            EXPECT_EQ(b.sheets.back().cells.empty(), !itemSaved);
            if (!exists) {
                // On the new path an early cancel leaves the single empty sheet from the first
                // save, so the cover is not saved either.
                EXPECT_EQ(b.sheets.size(), itemSaved ? 2u : 1u);  // the empty workbook of the first save
            }
            EXPECT_TRUE(engine.record.quit);
            EXPECT_TRUE(engine.record.workbooks.empty());
            // Whatever step is cancelled, closing the progress UI is the last event and the engine
            // still quits.
            EXPECT_EQ(ui.events.back(), "close");
        }
    }
}

TEST(PmsExport, NoOfficeSuiteAndFailingSteps)
{
    {
        RecordingEngine engine;
        // With no office suite, starting fails before anything else. Exactly one call is recorded
        // and a start warning is shown instead of the conversion one.
        engine.available = false;
        RecordingUi ui;
        EXPECT_EQ(RunPmsExport(engine, ui, *FindPmsItem(472), content(0, true), "/r/p.xls", false),
                  ExportOutcome::NoServer);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{"启动Excel失败！"});
        EXPECT_EQ(engine.record.calls.size(), 1u);
    }
    // Each named engine operation is made to fail in turn on the new path. Every one must give
    // Failed with one conversion warning, quit, and leave no open workbook.
    for (const char* failing : {"AddWorkbook", "SaveAs", "AddListValidation", "AddSheetAfterActive", "SetCell", "Save"}) {
        SCOPED_TRACE(failing);
        RecordingEngine engine;
        engine.record.failOn = failing;
        RecordingUi ui;
        EXPECT_EQ(RunPmsExport(engine, ui, *FindPmsItem(472), content(0, true), "/r/p.xls", false),
                  ExportOutcome::Failed);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{"转换成Excel格式失败！"});
        EXPECT_TRUE(engine.record.quit);
        EXPECT_TRUE(engine.record.workbooks.empty());
    }
}

}  // namespace
