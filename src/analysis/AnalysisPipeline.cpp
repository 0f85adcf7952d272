/*
 * Computes one test's result tables and chart values from an immutable sample snapshot.
 * RefreshResults lays out the tables and writes the contact results, adding current length,
 * stroke, velocities and sync only for operate modes 0 and 1. RunFullAnalysis chains this with the
 * worker pass, and BuildChartValues runs only when that pass succeeds. ChartBands turns counts
 * into y positions within fixed fractions of the axis, scaled by the worker's extremes, and
 * AnalysisState carries results, tables and chart values between these calls.
 */
#include "AnalysisPipeline.h"

#include <cstdio>

namespace {

// An empty range gives a scale of 0, so every value sits on the band's bottom instead of dividing
// by zero.
double scale(double span, double range) { return range == 0 ? 0 : span / range; }

std::string currentLabel(const SampleSet& s, int currentMax)
{
    char buf[64];
    const double amps = static_cast<double>(CurrentMilliamps(currentMax)) / 1000;
    // With one sample per 0.1 ms the label has one decimal, otherwise two. For example, 1234 mA
    // gives "1.2A" or "1.23A".
    std::snprintf(buf, sizeof buf, s.samplesPerTenthMs() == 1 ? "%.1fA" : "%.2fA", amps);
    return buf;
}

}  // namespace

double ChartBands::travelY(const AnalysisResults& r, double count) const
{
    const double k = scale(travelTop() - travelBottom(), r.TravelMax - r.TravelMin);
    // On the default 0..24 axis the band runs from 4 to 11.8. With TravelMin 100 and TravelMax 880
    // the scale k is 0.01, so count 300 maps to 6, or to 9.8 when inverted.
    return r.TravelInverted ? travelTop() - k * (count - r.TravelMin) : travelBottom() + k * (count - r.TravelMin);
}

double ChartBands::speedY(const AnalysisResults& r, double displacement) const
{
    const double k = scale(travelTop() - travelBottom(), r.SpeedMax - r.SpeedMin);
    // Speed shares the travel band but is never inverted.
    return travelBottom() + k * (displacement - r.SpeedMin);
}

double ChartBands::currentY(const AnalysisResults& r, double count) const
{
    const double k = scale(currentTop() - currentBottom(), r.CurrentMax - r.CurrentMin);
    return currentBottom() + k * (count - r.CurrentMin);
}

void ClearAnalysis(MeasurementModel& m, AnalysisState& st)
{
    m.Raw.clearAll();
    // shrink_to_fit releases FilteredCurrent's memory as well as emptying it.
    m.Raw.FilteredCurrent.shrink_to_fit();
    // Assigning through worker() zeroes only the WorkerBlock base; per-channel and travel results
    // keep their values until the next RefreshResults.
    st.results.worker() = WorkerBlock{};
    st.chart = ChartValues{};
}

void RefreshResults(const MeasurementModel& m, const SampleSet& s, AnalysisState& st)
{
    AnalysisResults& r = st.results;
    LayoutTables(m, st.tables);
    AnalyseContacts(s, r);
    WriteContactResults(s, r, st.tables);
    const int op = s.settings().iOperateMode;
    // Other operate modes stop here, leaving their summary results and cells unwritten.
    if (op != 0 && op != 1) return;
    AnalyseCurrentLength(s, r);
    ComputeStroke(s, r);
    // Channel 4p+1 is each phase's first channel: 1, 5 and 9, that is A1, B1 and C1.
    for (int p = 0; p < kPhases; ++p) r.AverageVelocity[static_cast<std::size_t>(p)] = AverageVelocity(s, r, 4 * p + 1);
    r.MaxVelocity = MaxVelocity(s);
    AnalyseSync(s, r);
    WriteSummaryResults(s, r, st.tables);
}

void BuildChartValues(const MeasurementModel&, const SampleSet& s, AnalysisState& st, ChartView view)
{
    AnalysisResults& r = st.results;
    ChartValues& c = st.chart;
    // The reset keeps markers and labels from an earlier test from surviving; markersShown stays
    // false unless set below.
    c = ChartValues{};
    r.TravelInverted = TravelDirection(s);
    const int op = s.settings().iOperateMode;

    c.lblMaxXQ = currentLabel(s, r.CurrentMax);
    if (view == ChartView::Travel) {
        // The labels read MaxExcursion: compute it for this test first.
        ComputeOvershoot(s, r);
        const std::string excursion = s.formatTravel(r.MaxExcursion);
        const std::string zero = s.formatTravel(0);
        const bool openFirst = IsOpenFirst(op);
        c.lblMaxDg = openFirst ? zero : excursion;
        c.lblMaxDg1 = openFirst ? excursion : zero;
        WriteOvershootResults(s, r, st.tables);
    } else {
        // The velocity view returns before the marker step, so markers are only ever shown in the
        // travel view.
        c.lblMaxDg = FormatVelocity(SpeedViewMaximum(s, r));
        c.lblMaxDg1.clear();
        return;
    }

    if ((op == 0 || op == 1) && r.TravelMax - r.TravelMin > 99 && SpeedDefinition(s.settings().iOutSddyS) >= 0) {
        c.point1 = SpeedPoint1(s, r, 1);
        c.point2 = SpeedPoint2(s, r, c.point1.index, 1);
        // A marker is an X spanning 20 tenths of a millisecond on each side. At one sample per 0.1
        // ms, index 500 gives x from 480 to 520 and travel count ±10.
        const int half = 20 * s.samplesPerTenthMs();
        const auto cross = [&](const SpeedPoint& p, MarkerStroke& rising, MarkerStroke& falling) {
            rising = {p.index - half, p.index + half, p.travel - 10, p.travel + 10};
            falling = {p.index - half, p.index + half, p.travel + 10, p.travel - 10};
        };
        cross(c.point1, c.markers[0], c.markers[1]);
        cross(c.point2, c.markers[2], c.markers[3]);
        c.markersShown = true;
    }
}

std::vector<std::string> MarkerDebugLines(const AnalysisState& st, const ChartBands& bands)
{
    std::vector<std::string> lines;
    if (!st.chart.markersShown) return lines;
    for (int n = 0; n < 4; ++n) {
        const MarkerStroke& mk = st.chart.markers[static_cast<std::size_t>(n)];
        char buf[96];
        std::snprintf(buf, sizeof buf, "Point%d iT1=%d,iY1=%.4f", n + 1, mk.x0, bands.travelY(st.results, mk.count0));
        lines.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "Point%d iT2=%d,iY2=%.4f", n + 1, mk.x1, bands.travelY(st.results, mk.count1));
        lines.emplace_back(buf);
    }
    return lines;
}

bool RunFullAnalysis(MeasurementModel& m, AnalysisState& st, ChartView view)
{
    // ok is read before outcome is moved into ApplyWorkerPass. ShowTitle runs even when the pass
    // failed.
    const std::shared_ptr<const SampleSet> snap = TakeSnapshot(m);
    RefreshResults(m, *snap, st);
    WorkerOutcome outcome = RunWorkerPass(*snap, st.results.worker());
    const bool ok = outcome.ok;
    ApplyWorkerPass(m, st.results, std::move(outcome));
    if (ok) BuildChartValues(m, *snap, st, view);
    ShowTitle(m, st.tables);
    return ok;
}
