#pragma once
// The analysis pipeline: what a full analysis of the test in memory computes, in which order
// and on which thread. Plain C++; no Qt (the desktop program adds the thread, the progress
// dialog and the drawing).
//
// API summary
//   SampleAccess.h    Nearest, CurrentMilliamps, TravelDistance, FormatTime/Travel/Velocity,
//                     TailMargin, ResampleViews, single-sample accessors over the model, and
//                     SampleSet: the immutable decoded views + time base the analysis reads.
//   ContactAnalysis.h searches, per-channel/phase times, bounces, sync, current length.
//   TravelAnalysis.h  extremes, orientation, overshoot, stroke, speed points, velocities.
//   UThreadSeries.h   the worker pass (median filter + extremes): RunWorkerPass on any
//                     thread, ApplyWorkerPass on the interface thread.
//   ResultsTable.h    SGData / sgData1 / title panel texts (ResultsTables).
//   this header       AnalysisState, ClearAnalysis, RefreshResults, BuildChartValues,
//                     ChartBands, RunFullAnalysis.
//
// A full analysis in the desktop program (interface thread unless noted):
//   auto snap = TakeSnapshot(model);                    // after the views are final
//   RefreshResults(model, *snap, state);                 // tables + timing/travel results
//   WorkerOutcome o = RunWorkerPass(*snap, state.results.worker());   // worker thread
//   const bool ok = o.ok;
//   ApplyWorkerPass(model, state.results, std::move(o));
//   if (ok) BuildChartValues(model, *snap, state, view);   // labels, overshoot, markers
//   ShowTitle(model, state.tables);
// RunFullAnalysis does the same on the calling thread (command line, tests).
// The model must not change between TakeSnapshot and ApplyWorkerPass.

#include <array>
#include <string>
#include <vector>

#include "AnalysisResults.h"
#include "ContactAnalysis.h"
#include "GlobVar.h"
#include "ResultsTable.h"
#include "SampleAccess.h"
#include "TravelAnalysis.h"
#include "UThreadSeries.h"

// Which trace the chart's middle band shows (SBDistance or sBSpeed down).
enum class ChartView { Travel, Velocity };

// One speed-point marker stroke: x in samples, the two ends as travel counts.
struct MarkerStroke {
    int x0 = 0, x1 = 0;
    int count0 = 0, count1 = 0;
};

// What the chart build computes besides the series points.
struct ChartValues {
    std::string lblMaxXQ, lblMaxDg, lblMaxDg1;  // value labels beside the bands
    bool markersShown = false;
    SpeedPoint point1, point2;                 // the speed points of channel A1
    std::array<MarkerStroke, 4> markers{};     // point1, Point2, Point3, Point4
};

// Vertical placement of the chart build: y = axisMin + (axisMax - axisMin) x fraction.
struct ChartBands {
    double axisMin = 0, axisMax = 24;

    double at(double fraction) const { return axisMin + (axisMax - axisMin) * fraction; }
    double travelBottom() const { return at(20.0 / 120); }
    double travelTop() const { return at(59.0 / 120); }
    double currentBottom() const { return at(1.0 / 120); }
    double currentTop() const { return at(19.0 / 120); }
    double contactLow(int channel) const { return at((115.0 - 5 * (channel - 1)) / 120); }
    double contactMiddle(int channel) const { return at((117.0 - 5 * (channel - 1)) / 120); }
    double contactHigh(int channel) const { return at((119.0 - 5 * (channel - 1)) / 120); }

    // Travel count, displacement (MotionSign x (T(j) - T(j + W))) and filtered current count
    // to y, scaled by the worker's extremes (0 scale when an extreme range is empty).
    double travelY(const AnalysisResults& r, double count) const;
    double speedY(const AnalysisResults& r, double displacement) const;
    double currentY(const AnalysisResults& r, double count) const;
};

// Everything a full analysis leaves besides the model's FilteredCurrent.
struct AnalysisState {
    AnalysisResults results;
    ResultsTables tables;
    ChartValues chart;
};

// Empties the capture, the views and FilteredCurrent, zeroes the worker block and clears
// the value labels. Interface thread; never while a worker pass runs.
void ClearAnalysis(MeasurementModel& m, AnalysisState& st);

// Tables laid out and cleared, contact analysis, and for close and open tests the current
// length, stroke, velocities and sync, each written to its cells.
void RefreshResults(const MeasurementModel& m, const SampleSet& s, AnalysisState& st);

// The value steps of the chart build, after a successful worker pass: orientation, value
// labels, overshoot and rebound (travel view), the speed-point markers (travel view).
void BuildChartValues(const MeasurementModel& m, const SampleSet& s, AnalysisState& st, ChartView view);

// The debug lines the chart build writes for the markers ("Point1 iT1=%d,iY1=%.4f" ...).
std::vector<std::string> MarkerDebugLines(const AnalysisState& st, const ChartBands& bands);

// RefreshResults, the worker pass and the chart values, ShowTitle, on this thread.
// Returns false when the worker pass failed (FilteredCurrent empty, no chart values).
bool RunFullAnalysis(MeasurementModel& m, AnalysisState& st, ChartView view);
