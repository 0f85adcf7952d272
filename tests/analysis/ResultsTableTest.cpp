/*
 * Drives the results-table side of the analysis. LayoutTables sets headings and labels by
 * operation, test mode and language. RunFullAnalysis goes from a synthetic capture to formatted
 * grid cells, chart labels and markers. Further tests cover reduced-rate views, recomputing speed
 * without filtering again, ChartBands geometry and the title fields. Cells are compared as the
 * strings the user sees: at 10 ksps one sample is 0.1 ms and one travel count is 0.1 mm. Between
 * analyses of different tests the same AnalysisState is cleared with ClearAnalysis first.
 */
#include <gtest/gtest.h>

#include <string>

#include "AnalysisPipeline.h"
#include "CaptureFixture.h"

namespace {

// Includes column 0, so a data row starts with its channel or label name.
std::vector<std::string> row(const ResultGrid& g, int r)
{
    std::vector<std::string> out;
    for (int c = 0; c < g.colCount; ++c) out.push_back(g.cell(r, c));
    return out;
}

// Skips row 0, the heading row, so only the label or value cells come back.
std::vector<std::string> column(const ResultGrid& g, int c)
{
    std::vector<std::string> out;
    for (int r = 1; r < g.rowCount; ++r) out.push_back(g.cell(r, c));
    return out;
}

struct HeadingCase {
    int op;
    std::vector<std::string> zh, en;
};

class Headings : public ::testing::TestWithParam<HeadingCase> {};

// The width of row 0 is the column count of the operation. Single close or open has six columns,
// two of them headed empty; op 2 has three, op 3 five, op 4 eight and op 5 six. Column 0 always
// lists the twelve channels.
TEST_P(Headings, ColumnsAndRowZeroInBothLanguages)
{
    const HeadingCase& k = GetParam();
    MeasurementModel m;
    m.TestSettings.iOperateMode = static_cast<std::uint8_t>(k.op);
    ResultsTables t;
    m.gbChinese = true;
    LayoutTables(m, t);
    EXPECT_FALSE(t.threePhaseVisible);
    EXPECT_EQ(row(t.SGData, 0), k.zh);
    m.gbChinese = false;
    LayoutTables(m, t);
    EXPECT_EQ(row(t.SGData, 0), k.en);
    EXPECT_EQ(column(t.SGData, 0),
              (std::vector<std::string>{"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"}));
}

// The op value is iOperateMode, the same 0–5 numbering as the contact tests.
INSTANTIATE_TEST_SUITE_P(
    Table, Headings,
    ::testing::Values(
        HeadingCase{0, {"合闸", "合闸时间", "弹跳时间", "弹跳次数", "", ""}, {"Close", "Close Time", "Bounce", "Cycle", "", ""}},
        HeadingCase{1, {"分闸", "分闸时间", "弹跳时间", "弹跳次数", "", ""}, {"Open", "Open Time", "Bounce", "Cycle", "", ""}},
        HeadingCase{2, {"合分", "合闸时间", "金短时间"}, {"Close Open", "Close time", "C-O TIME"}},
        HeadingCase{3,
                    {"分合", "分闸时间", "无流时间", "分合时间", "重合时间"},
                    {"Open Close", "Open Time", "Dead time", "O-C Time", "Reclosing time"}},
        HeadingCase{4,
                    {"分合分", "初分时间", "合闸时间", "再分时间", "金短时间", "无流时间", "分合时间", "重合时间"},
                    {"O-c-O", "First open time", "Close time", "Reopen time", "C-O TIME", "Dead time", "o-c time",
                     "Reclosing time"}},
        HeadingCase{5,
                    {"合分合", "合闸时间", "金短时间", "无流时间", "分合时间", "重合时间"},
                    {"C-open-c", "Close Time", "C-O TIME", "Dead time", "O-C Time", "Reclosing time"}}));

// Test mode 4 shows the three-phase grid sgData1, and visibleName reports it. Column 4 of SGData
// holds the summary labels next to their values in column 5, and a language switch relabels both
// grids.
TEST(Layout, SummaryLabelsAndThreePhaseLabels)
{
    MeasurementModel m;
    m.TestSettings.iOperateMode = 1;
    m.TestSettings.iTestMode = 4;
    ResultsTables t;
    LayoutTables(m, t);
    EXPECT_TRUE(t.threePhaseVisible);
    EXPECT_STREQ(t.visibleName(), "sgData1");
    EXPECT_EQ(column(t.SGData, 4), (std::vector<std::string>{"A相同期", "B相同期", "C相同期", "三相同期", "辅开切时", "总行程",
                                                             "开距", "超行程", "过冲行程", "反弹行程", "速度", "最大速度"}));
    EXPECT_EQ(row(t.sgData1, 0), (std::vector<std::string>{"", "A 相", "B 相", "C 相"}));
    EXPECT_EQ(column(t.sgData1, 0), (std::vector<std::string>{"合/分时间", "弹跳时间", "弹跳次数", "总行程", "开距", "超程",
                                                              "过冲", "反弹", "平均速度", "最大速度", "辅开切时", "不同期"}));
    m.gbChinese = false;
    LayoutTables(m, t);
    EXPECT_EQ(column(t.SGData, 4),
              (std::vector<std::string>{"delta A", "delta B", "delta C", "delta ABC", "Current length", "Stroke",
                                        "Contact sep", "Contact length", "overshoot", "rebound", "velocity", "Max velocity"}));
    EXPECT_EQ(row(t.sgData1, 0), (std::vector<std::string>{"", "Phase A", "Phase B", "Phase C"}));
    EXPECT_EQ(column(t.sgData1, 0),
              (std::vector<std::string>{"Operate Time", "Bounce Time", "Bounce Cyc.", "Stroke", "Gap", "Over travel",
                                        "Over shoot", "Rebound", "AverageVe.", "MaxVelo.", "Cur.Length", "Delta ABC"}));
    // Switching back to the time-velocity test shows SGData again.
    m.TestSettings.iTestMode = 3;
    LayoutTables(m, t);
    // Laying out again with test mode 3 hides the three-phase grid, so the flag does not stick
    // from the earlier layout.
    EXPECT_FALSE(t.threePhaseVisible);
}

TEST(Layout, ColumnWidthAndEditing)
{
    ResultGrid g;
    g.setColumnCount(6);
    // These checks only pin the values shown; the width and editing rules themselves are in
    // ResultGrid, CellEditable and IsDataCell.
    EXPECT_EQ(g.columnWidth(610), 100);
    EXPECT_TRUE(CellEditable(0, 1));
    EXPECT_FALSE(CellEditable(0, 4));
    EXPECT_FALSE(CellEditable(1, 0));
    EXPECT_TRUE(CellEditable(4, 4));
    EXPECT_FALSE(IsDataCell(false, 0, 3, 4));
    EXPECT_TRUE(IsDataCell(false, 4, 3, 4));
    EXPECT_TRUE(IsDataCell(true, 0, 3, 3));
    EXPECT_FALSE(IsDataCell(true, 0, 0, 3));
}

// A close at 10 ksps over 0.2 s: travel ramp 1000 -> 3000 counts (0.1 mm each) from sample
// 500 to 1500 with an overshoot, contacts closing at 1000 (A), 1010 (B), 1030 (C), coil
// current 1.95 A from sample 200 to 599.
Capture closeCapture(int op = 0, int testMode = 3)
{
    // Travel (counts) stays at 1000 until sample 500, then rises 2 per sample to 3098 at 1549. It
    // falls from 3100 to 2951 by 1699, then settles at 3000 from 1750. The peak 3100 is the
    // overshoot and the 2950 dip is the rebound.
    Capture c(testMode, op, 1, 2);
    for (std::size_t i = 0; i < c.travel.size(); ++i) {
        int t = 1000;
        if (i >= 500 && i < 1550) t = 1000 + 2 * static_cast<int>(i - 500);
        else if (i >= 1550 && i < 1700) t = 3100 - static_cast<int>(i - 1550);
        else if (i >= 1700) t = 2950 + std::min(static_cast<int>(i - 1700), 50);
        c.travel[i] = static_cast<std::uint16_t>(t);
    }
    for (int k = 1; k <= 12; ++k) {
        // The break offsets are 0, 10 or 30 by phase, plus 0–3 inside a phase. A1–A4 close at
        // 1000–1003, B at 1010–1013 and C at 1030–1033.
        const std::size_t at = 1000 + (k <= 4 ? 0 : k <= 8 ? 10 : 30) + static_cast<std::size_t>((k - 1) % 4);
        // Open-first operations get the mirror image: closed from 0 until the instant, so the same
        // instants become openings.
        if (IsOpenFirst(op)) c.closed(k, 0, at);
        else c.closed(k, at, 2000);
    }
    // Opens A1 on [1003, 1005) after its close at 1000, so the last closing is 1005.
    c.opened(1, 1003, 1005);  // A1 bounces once
    for (std::size_t i = 200; i < 600; ++i) c.current[i] = 200;
    return c;
}

TDataTableType displayAll()
{
    TDataTableType set;
    // All display flags set to 1 so that every summary value is written, not only its label.
    set.iTestResLength = 2047;
    set.iOutSddyS = 16;  // 10 ms before the close
    set.iTrigCurrent = 10;
    set.iSwitchTimeDisplay = set.iAllDistanceDisplay = set.iOpenDistanceDisplay = set.iOverDistanceDisplay = 1;
    set.iExcessDistanceDisplay = set.iReboundDistanceDisplay = set.iSpeedDisplay = set.iMaxSpeedDisplay = 1;
    return set;
}

TEST(FullAnalysis, CloseTestFillsChannelRowsAndSummary)
{
    MeasurementModel m = makeModel(closeCapture(), displayAll());
    AnalysisState st;
    ASSERT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
    const ResultGrid& g = st.tables.SGData;
    // The cells follow from closeCapture. A1 closes at 1000 = 100.0 ms and bounces until 1005 =
    // 0.5 ms, one cycle. Phase A's spread is 1003 − 1000 = 0.3 ms.
    EXPECT_EQ(row(g, 1), (std::vector<std::string>{"A1", "100.0", "0.5", "1", "A相同期", "0.3"}));
    EXPECT_EQ(row(g, 2), (std::vector<std::string>{"A2", "100.1", "0.0", "0", "B相同期", "0.3"}));
    EXPECT_EQ(row(g, 5), (std::vector<std::string>{"B1", "101.0", "0.0", "0", "辅开切时", "40.9"}));
    // How each value arises. Three-phase 3.0 is 1033 − 1003, the last break of C minus that of A.
    // Current 40.9 is 599 − 200 + 10 samples. Stroke 200.0 is 3000 − 1000 counts. Gap 100.0 is the
    // travel 2000 at sample 1000 minus 1000. Over travel 100.0 is 3000 − 2000. Overshoot 10.0 is
    // 3100 − 3000 and rebound 5.0 is 3000 − 2950. The speeds 2.00 come from 2 counts per sample on
    // the ramp.
    EXPECT_EQ(column(g, 5), (std::vector<std::string>{"0.3", "0.3", "0.3", "3.0", "40.9", "200.0", "100.0", "100.0",
                                                      "10.0", "5.0", "2.00", "2.00"}));
    // A1 bounced at 1003..1004: close 100.0 ms, bounce to 1005 = 0.5 ms, one bounce.
    EXPECT_EQ(st.results.BounceCycles[0], 1);
    // 3100 − 1000 = 2100 counts, 210.0 mm.
    EXPECT_EQ(st.chart.lblMaxDg, "210.0");  // this test's own excursion
    EXPECT_EQ(st.chart.lblMaxDg1, "0.0");
    EXPECT_EQ(st.chart.lblMaxXQ, "2.0A");  // 200 counts, 1954 mA
    EXPECT_TRUE(st.chart.markersShown);
    EXPECT_EQ(st.chart.point1.index, 1000);
    // point2 lies 100 samples (10 ms) before point1, the close at 1000.
    EXPECT_EQ(st.chart.point2.index, 900);
    EXPECT_EQ(st.chart.markers[0].x0, 980);
    EXPECT_EQ(st.chart.markers[0].count0, st.chart.point1.travel - 10);
    EXPECT_EQ(st.chart.markers[1].count0, st.chart.point1.travel + 10);
    EXPECT_EQ(MarkerDebugLines(st, ChartBands{}).size(), 8u);
    // rfind with position 0 only matches at the start, so this checks the prefix of the first
    // line.
    EXPECT_EQ(MarkerDebugLines(st, ChartBands{})[0].rfind("Point1 iT1=980,iY1=", 0), 0u);
}

TEST(FullAnalysis, DisplayFlagsClearValuesButKeepLabels)
{
    TDataTableType set = displayAll();
    set.iSwitchTimeDisplay = set.iAllDistanceDisplay = set.iOpenDistanceDisplay = set.iOverDistanceDisplay = 0;
    set.iExcessDistanceDisplay = set.iReboundDistanceDisplay = set.iSpeedDisplay = set.iMaxSpeedDisplay = 0;
    MeasurementModel m = makeModel(closeCapture(), set);
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    // The four spreads stay visible although every display flag is 0. All other values are blank.
    EXPECT_EQ(column(st.tables.SGData, 5),
              (std::vector<std::string>{"0.3", "0.3", "0.3", "3.0", "", "", "", "", "", "", "", ""}));
    // The label column stays filled even where its value is blank.
    EXPECT_EQ(st.tables.SGData.cell(9, 4), "过冲行程");
}

TEST(FullAnalysis, VelocityViewLeavesOvershootEmpty)
{
    MeasurementModel m = makeModel(closeCapture(), displayAll());
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Velocity);
    EXPECT_EQ(st.tables.SGData.cell(9, 5), "");
    EXPECT_EQ(st.tables.SGData.cell(10, 5), "");
    EXPECT_EQ(st.results.Overshoot, 0);
    // The displacement maximum follows the close sign: the 10 mm back-swing after the peak.
    EXPECT_EQ(st.chart.lblMaxDg, "1.00");
    EXPECT_EQ(st.chart.lblMaxDg1, "");
    EXPECT_FALSE(st.chart.markersShown);
}

TEST(FullAnalysis, DisabledChannelRowsStayEmpty)
{
    Capture c = closeCapture();
    c.iDuanKouShu = 1;
    MeasurementModel m = makeModel(c, displayAll());
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    // A2 is disabled, so its row keeps only its name and the summary pair. B has only B1 enabled,
    // so its spread is 0.0.
    EXPECT_EQ(row(st.tables.SGData, 2), (std::vector<std::string>{"A2", "", "", "", "B相同期", "0.0"}));
    EXPECT_EQ(st.tables.SGData.cell(5, 1), "101.0");
    EXPECT_EQ(st.tables.SGData.cell(9, 1), "103.0");
    // With one break per phase the three-phase spread is 1030 − 1000 = 30 samples.
    EXPECT_EQ(st.tables.SGData.cell(4, 5), "3.0");  // A1, B1, C1 at 1000, 1010, 1030
}

TEST(FullAnalysis, OpenCloseOpenWithSixChannels)
{
    Capture c(2, 4, 1, 2);
    // Two breaks per phase: channels 1, 2, 5, 6, 9 and 10 are enabled, matching grid rows 1, 2, 5,
    // 6, 9 and 10.
    c.iDuanKouShu = 2;
    for (int k = 1; k <= 12; ++k) c.closed(k, 0, 300).closed(k, 800, 1200);
    TDataTableType set = displayAll();
    set.iOpenCloseOpenDelay1 = 40;  // 400 samples
    set.iOpenCloseOpenDelay2 = 30;
    MeasurementModel m = makeModel(c, set);
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    const ResultGrid& g = st.tables.SGData;
    ASSERT_EQ(g.colCount, 8);
    // In heading order for op 4. First open 30.0 is sample 300, dead time 50.0 is 800 − 300 and
    // reclosing 80.0 is sample 800.
    const std::vector<std::string> filled = {"30.0", "40.0", "50.0", "40.0", "50.0", "50.0", "80.0"};
    for (int r : {1, 2, 5, 6, 9, 10}) {
        const std::vector<std::string> cells = row(g, r);
        EXPECT_EQ(std::vector<std::string>(cells.begin() + 1, cells.end()), filled) << "row " << r;
    }
    for (int r : {3, 4, 7, 8, 11, 12}) EXPECT_EQ(g.cell(r, 1), "") << "row " << r;
}

TEST(FullAnalysis, ThreePhaseTable)
{
    TDataTableType set = displayAll();
    MeasurementModel m = makeModel(closeCapture(0, 4), set);
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    ASSERT_TRUE(st.tables.threePhaseVisible);
    const ResultGrid& g = st.tables.sgData1;
    // Each phase uses its first break: A1 at 1000, B1 at 1010 and C1 at 1030.
    EXPECT_EQ(row(g, 1), (std::vector<std::string>{"合/分时间", "100.0", "101.0", "103.0"}));
    EXPECT_EQ(row(g, 2), (std::vector<std::string>{"弹跳时间", "0.5", "0.0", "0.0"}));
    EXPECT_EQ(row(g, 3), (std::vector<std::string>{"弹跳次数", "1", "0", "0"}));
    EXPECT_EQ(row(g, 4), (std::vector<std::string>{"总行程", "200.0", "200.0", "200.0"}));
    // Over travel is the final 3000 minus the travel at each phase's close. B: 3000 − (1000 + 2 ×
    // 510) = 980 counts, 98.0. C: 3000 − 2060 = 940, 94.0.
    EXPECT_EQ(row(g, 6), (std::vector<std::string>{"超程", "100.0", "98.0", "94.0"}));
    EXPECT_EQ(row(g, 7), (std::vector<std::string>{"过冲", "10.0", "10.0", "10.0"}));
    EXPECT_EQ(row(g, 11), (std::vector<std::string>{"辅开切时", "40.9", "40.9", "40.9"}));
    EXPECT_EQ(row(g, 12), (std::vector<std::string>{"不同期", "3.0", "3.0", "3.0"}));
}

TEST(FullAnalysis, ThreePhaseMaximumRaisedPerPhase)
{
    AnalysisResults r;
    r.MaxVelocity = 310;
    r.AverageVelocity = {3.20, 3.00, 3.12};
    r.SyncSpread = {};
    TDataTableType set = displayAll();
    set.iOperateMode = 0;
    set.iM3TestTime = 1;
    set.iCaptureRate = 0;
    // An empty sample set: the summary is written from the hand-filled results alone, with no
    // capture behind them.
    const SampleSet s = SampleSet::fromSamples(set, 5, {}, {}, {});
    ResultsTables t;
    MeasurementModel m;
    m.TestSettings = set;
    LayoutTables(m, t);
    WriteSummaryResults(s, r, t);
    // Each phase's shown maximum here is above its average. The summary maximum shows the highest
    // phase value, 3.24, not MaxVelocity.
    EXPECT_EQ(row(t.sgData1, 10), (std::vector<std::string>{"最大速度", "3.24", "3.10", "3.16"}));
    EXPECT_EQ(t.SGData.cell(12, 5), "3.24");
    EXPECT_EQ(t.SGData.cell(11, 5), "3.20");
}

TEST(FullAnalysis, CompoundOperationLeavesOvershootRowsOfThreePhaseTableEmpty)
{
    MeasurementModel m = makeModel(closeCapture(2, 4), displayAll());
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    // Overshoot, rebound and the operate-time row only apply to single operations. For op 2 they
    // stay blank.
    EXPECT_EQ(row(st.tables.sgData1, 7), (std::vector<std::string>{"过冲", "", "", ""}));
    EXPECT_EQ(row(st.tables.sgData1, 8), (std::vector<std::string>{"反弹", "", "", ""}));
    EXPECT_EQ(row(st.tables.sgData1, 1), (std::vector<std::string>{"合/分时间", "", "", ""}));
}

TEST(FullAnalysis, LabelsShowTheExcursionOfTheTestBeingAnalysed)
{
    AnalysisState st;
    MeasurementModel first = makeModel(closeCapture(), displayAll());
    RunFullAnalysis(first, st, ChartView::Travel);
    ASSERT_EQ(st.chart.lblMaxDg, "210.0");

    Capture small = closeCapture();
    // Halves every excursion above 1000, so the peak becomes 1000 + 2100 / 2 = 2050, shown as
    // 105.0 below.
    for (auto& t : small.travel) t = static_cast<std::uint16_t>(1000 + (t - 1000) / 2);
    MeasurementModel second = makeModel(small, displayAll());
    // Clearing before the next run keeps the earlier test's excursion out of the labels.
    ClearAnalysis(first, st);
    RunFullAnalysis(second, st, ChartView::Travel);
    EXPECT_EQ(st.chart.lblMaxDg, "105.0");

    // An open test puts the excursion on the lower label.
    MeasurementModel open = makeModel(closeCapture(1), displayAll());
    ClearAnalysis(second, st);
    RunFullAnalysis(open, st, ChartView::Travel);
    // An open test reports its excursion on lblMaxDg1. The close label shows zero.
    EXPECT_EQ(st.chart.lblMaxDg, "0.0");
    EXPECT_NE(st.chart.lblMaxDg1, "0.0");
}

TEST(FullAnalysis, FlatTravelAndNoCurrent)
{
    Capture c = closeCapture();
    c.travel.assign(c.travel.size(), 1234);
    c.current.assign(c.current.size(), 0);
    MeasurementModel m = makeModel(c, displayAll());
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    // Travel that never moves gives equal minimum and maximum, which puts the chart scale at zero
    // below.
    EXPECT_EQ(st.results.TravelMax, st.results.TravelMin);
    EXPECT_FALSE(st.chart.markersShown);
    EXPECT_EQ(st.tables.SGData.cell(5, 5), "1.0");  // no current above the trigger: 10 samples
    EXPECT_EQ(st.tables.SGData.cell(6, 5), "0.0");
    EXPECT_EQ(st.tables.SGData.cell(11, 5), "0.00");
    EXPECT_EQ(st.tables.SGData.cell(12, 5), "0.00");
    // Zero scale: the flat line lies on the band's bottom, or its top when inverted.
    ChartBands bands;
    EXPECT_DOUBLE_EQ(bands.travelY(st.results, 1234), st.results.TravelInverted ? bands.travelTop() : bands.travelBottom());
    EXPECT_DOUBLE_EQ(bands.currentY(st.results, 0), bands.currentBottom());
}

TEST(FullAnalysis, LowVoltageTestWithoutBuffers)
{
    MeasurementModel m;
    m.TestSettings = displayAll();
    m.TestSettings.iTestMode = 1;
    m.TestSettings.iM3TestTime = 10;
    m.TestSettings.iDuanKouShu = 3;
    rebuildChannelFlags(m.TestSettings);
    m.TailMargin = 14;
    AnalysisState st;
    EXPECT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
    // With no capture buffers the analysis still returns true and leaves the filtered current
    // empty.
    EXPECT_TRUE(m.Raw.FilteredCurrent.empty());
    EXPECT_EQ(st.tables.SGData.cell(1, 1), "0.00");
}

TEST(FullAnalysis, HundredKspsFormatsTwoDecimals)
{
    Capture c(2, 1, 0, 1);  // open at 100 ksps, N = 10000
    c.closed(1, 0, 2345);
    MeasurementModel m = makeModel(c, displayAll());
    AnalysisState st;
    RunFullAnalysis(m, st, ChartView::Travel);
    // The opening at sample 2345 of 0.01 ms is 23.45 ms, with two decimals at this rate.
    EXPECT_EQ(st.tables.SGData.cell(1, 1), "23.45");
    EXPECT_EQ(st.chart.lblMaxXQ, "0.00A");
}

TEST(Title, FieldsFromTheTestHeader)
{
    MeasurementModel m;
    m.TestTitle.strSetXHGG.assign("LW36-126");
    m.TestTitle.strSetBZ.assign("\xb2\xe2\xca\xd4");  // GBK for 测试
    m.TestTitle.iSetY = 2009;
    m.TestTitle.iSetM = 3;
    m.TestTitle.iSetD = 7;
    m.TestTitle.iTestY = 2026;
    m.TestTitle.iTestM = 1;
    m.TestTitle.iTestD = 2;
    m.TestTitle.iTestH = 8;
    m.TestTitle.iTestN = 5;
    m.TestTitle.iTestS = 9;
    ResultsTables t;
    ShowTitle(m, t);
    EXPECT_EQ(t.title[0], "LW36-126");
    // The setting date pads month and day to two digits.
    EXPECT_EQ(t.title[3], "2009-03-07");
    // The test date leaves month and day unpadded but pads hours, minutes and seconds.
    EXPECT_EQ(t.title[8], "2026-1-2 08:05:09");
    EXPECT_EQ(t.title[9], "测试");
    LayoutTables(m, t);
    // A new layout clears the title fields.
    EXPECT_EQ(t.title[0], "");
}

}  // namespace

namespace {

TEST(FullAnalysis, ReducedViewsAreTimedInTheirOwnTimeBase)
{
    // A 100 ksps close, A1 closing at 123.40 ms; the display resolution set to 0.1 ms.
    Capture c(2, 0, 0, 3);
    c.iDuanKouShu = 1;
    c.closed(1, 12340, c.sampleCount()).closed(5, 12345, c.sampleCount()).closed(9, 12400, c.sampleCount());
    for (std::size_t i = 5000; i < 6000; ++i) c.current[i] = 300;
    TDataTableType set = displayAll();
    MeasurementModel m = makeModel(c, set);
    AnalysisState full;
    RunFullAnalysis(m, full, ChartView::Travel);
    // 12340 samples of 0.01 ms at the full rate.
    EXPECT_EQ(full.tables.SGData.cell(1, 1), "123.40");
    // Current on [5000, 6000): 5999 − 5000 + 10 = 1009 samples.
    EXPECT_EQ(full.tables.SGData.cell(5, 5), "10.09");  // 1009 samples of 0.01 ms

    m.TestSettings.iTimeInterval = 2;
    // ResampleViews builds the reduced views. The following analysis works in view samples of 0.1
    // ms.
    ASSERT_TRUE(ResampleViews(m, false));
    AnalysisState reduced;
    RunFullAnalysis(m, reduced, ChartView::Travel);
    EXPECT_EQ(reduced.tables.SGData.cell(1, 1), "123.4");
    // The 12345 closing rounds up to view sample 1235.
    EXPECT_EQ(reduced.tables.SGData.cell(5, 1), "123.5");  // 12345 falls between view samples
    EXPECT_EQ(reduced.tables.SGData.cell(9, 1), "124.0");
    // The view current spans samples 500–599: 599 − 500 + 10 = 109 view samples, 10.9 ms.
    EXPECT_EQ(reduced.tables.SGData.cell(5, 5), "10.9");  // view samples 500..599, plus 10
    EXPECT_EQ(reduced.results.ContactTime[0], 1234);
    // The capture and its rate are unchanged.
    EXPECT_EQ(m.TestSettings.iCaptureRate, 0);
    // Only the views change; the capture buffers keep their full-rate size.
    EXPECT_EQ(m.Raw.CaptureContacts.size(), 2 * c.sampleCount() + 8);
}

}  // namespace

namespace {

TEST(FullAnalysis, NewSpeedDefinitionRecomputesWithoutFilteringAgain)
{
    MeasurementModel m = makeModel(closeCapture(), displayAll());
    AnalysisState st;
    ASSERT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
    const ByteBuffer filtered = m.Raw.FilteredCurrent;
    ASSERT_EQ(st.tables.SGData.cell(11, 5), "2.00");

    // Definition 1: 5 ms each side of the close.
    m.TestSettings.iOutSddyS = 2 * 16;
    // Zeroing the filtered current makes any second filter pass visible: the speed and the final
    // check would change.
    m.Raw.FilteredCurrent.assign(filtered.size(), 0);  // would show if the filter ran again
    const auto snap = TakeSnapshot(m);
    RefreshResults(m, *snap, st);
    // The worker pass is skipped because the filtering was already done for this snapshot.
    WorkerOutcome o = RunWorkerPass(*snap, st.results.worker());
    EXPECT_TRUE(o.skipped);
    ApplyWorkerPass(m, st.results, std::move(o));
    BuildChartValues(m, *snap, st, ChartView::Travel);
    EXPECT_EQ(st.tables.SGData.cell(11, 5), "2.00");
    EXPECT_EQ(st.chart.point1.index, 950);
    // The new definition puts the points 50 samples either side of the close at 1000. Both stay on
    // the constant 2-per-sample ramp, so the velocity stays 2.00.
    EXPECT_EQ(st.chart.point2.index, 1050);
    EXPECT_EQ(m.Raw.FilteredCurrent, ByteBuffer(filtered.size(), 0));

    // Opening the file again clears the analysis: the filter runs.
    ClearAnalysis(m, st);
    // ClearAnalysis marks the analysis undone and empties the view current, so the next run
    // filters again.
    EXPECT_FALSE(st.results.AnalysisDone);
    EXPECT_TRUE(m.Raw.ViewCurrent.empty());
}

}  // namespace

namespace {

TEST(ChartBands, FractionsOfTheAxis)
{
    // The bands are fixed fractions of the axis range, here 0 to 24. Travel sits above current,
    // and the contact rows take the upper half.
    const ChartBands b{0, 24};
    EXPECT_DOUBLE_EQ(b.travelBottom(), 4.0);
    EXPECT_DOUBLE_EQ(b.travelTop(), 11.8);
    EXPECT_DOUBLE_EQ(b.currentBottom(), 0.2);
    EXPECT_DOUBLE_EQ(b.currentTop(), 3.8);
    EXPECT_DOUBLE_EQ(b.contactHigh(1), 23.8);
    EXPECT_DOUBLE_EQ(b.contactMiddle(1), 23.4);
    EXPECT_DOUBLE_EQ(b.contactLow(12), 12.0);

    AnalysisResults r;
    r.TravelMin = 1000;
    r.TravelMax = 3000;
    r.SpeedMin = -200;
    r.SpeedMax = 100;
    r.CurrentMin = 0;
    r.CurrentMax = 200;
    // Travel maps linearly from TravelMin at the band bottom to TravelMax at its top.
    EXPECT_DOUBLE_EQ(b.travelY(r, 1000), b.travelBottom());
    EXPECT_DOUBLE_EQ(b.travelY(r, 3000), b.travelTop());
    r.TravelInverted = true;
    // Inverted travel swaps the ends, and the midpoint 2000 stays in the middle.
    EXPECT_DOUBLE_EQ(b.travelY(r, 1000), b.travelTop());
    EXPECT_DOUBLE_EQ(b.travelY(r, 2000), (b.travelTop() + b.travelBottom()) / 2);
    // Speed shares the travel band, from SpeedMin at the bottom to SpeedMax at the top.
    EXPECT_DOUBLE_EQ(b.speedY(r, -200), b.travelBottom());
    EXPECT_DOUBLE_EQ(b.speedY(r, 100), b.travelTop());
    EXPECT_DOUBLE_EQ(b.currentY(r, 200), b.currentTop());
}

}  // namespace
