#pragma once
// What each series of the chart holds: the placement of the full redraw after an analysis
// and of the redraws by the buttons beside the chart. Builds series descriptions over the
// capture's pyramids; no points are materialised. Plain C++; no Qt.

#include <memory>
#include <string>

#include "AnalysisPipeline.h"
#include "ChartSeries.h"
#include "GlobVar.h"
#include "SampleAccess.h"
#include "SamplePyramid.h"

// Band fractions of the left axis (0..24).
inline constexpr double kAxisMax = 24.0;
inline constexpr double kTravelBottom = kAxisMax * 20 / 120;
inline constexpr double kTravelTop = kAxisMax * 59 / 120;
inline constexpr double kCurrentBottom = kAxisMax * 1 / 120;
inline constexpr double kCurrentTop = kAxisMax * 19 / 120;
// Contact channel k (1..12): closed level A, open level B, bar floor C.
double contactLevelA(int channel);
double contactLevelB(int channel);
double contactLevelC(int channel);

// The pyramids of one capture. Built once per capture (and per FilteredCurrent), then
// shared read-only by every series that draws from it.
struct ChartCapture {
    std::shared_ptr<const SampleSet> samples;
    std::shared_ptr<const ContactPyramid> contacts;  // N samples, channel order
    std::shared_ptr<const AnalogPyramid> travel;     // T(i), i < N
    std::shared_ptr<const AnalogPyramid> filtered;   // FilteredSample(i), i < N
    int sampleCount = 0;  // N of the views
    int spp = 1;          // samples per 0.1 ms of the views
    int tailMargin = 5;
    int lastDrawn() const { return sampleCount - tailMargin; }  // n
    int tenMs() const { return 100 * spp; }                      // W
};

// Any thread: the travel and contact pyramids of `s` (N = its sampleCount); `filtered`
// is left empty for addFilteredCurrent.
std::shared_ptr<ChartCapture> makeViewCapture(std::shared_ptr<const SampleSet> s);
// Any thread: the pyramid of a FilteredCurrent buffer (high byte first) over the capture's
// N samples; samples past the buffer's readable end read as 0.
void addFilteredCurrent(ChartCapture& c, const ByteBuffer& filteredCurrent);
// Any thread: both of the above.
std::shared_ptr<const ChartCapture> makeChartCapture(std::shared_ptr<const SampleSet> s,
                                                     const ByteBuffer& filteredCurrent);
// Interface thread: the same over the model's FilteredCurrent.
std::shared_ptr<const ChartCapture> makeChartCapture(const MeasurementModel& m, std::shared_ptr<const SampleSet> s);

// Full redraw (chart build after an analysis), every point for i = 0 .. N - TailMargin - 1.
// Line style: closed at A, open at C; bar style: open at B, closed alternating A/C with the
// nine extra points 0.1 apart at 0.1 ms resolution (iTimeInterval 2).
ChartSeries fullContactSeries(const ChartCapture& c, int channel, bool bar, int iTimeInterval);
// Scaled by the worker's extremes (ChartBands of the analysis).
ChartSeries fullTravelSeries(const ChartCapture& c, const AnalysisResults& r);
ChartSeries fullVelocitySeries(const ChartCapture& c, const AnalysisResults& r);
ChartSeries fullCurrentSeries(const ChartCapture& c, const AnalysisResults& r);
// One marker cross stroke (point1 .. Point4) mapped with the full redraw's travel scale.
ChartSeries fullMarkerSeries(const AnalysisResults& r, const MarkerStroke& m);

// Button redraws, every point for i = 0 .. n. Line style: closed at A, open at B; extra
// points 0.01 apart. Solo: the channel spans its phase band (A(g+1), B(g+3), C(g+4)).
ChartSeries buttonContactSeries(const ChartCapture& c, int channel, bool solo, bool bar, int iTimeInterval);

// The travel button's trace: every tenth sample below n, scaled by a fresh min/max over
// 0..n; its value labels and the marker mapping come with it.
struct ButtonTravel {
    ChartSeries series;
    std::string lblMaxDg, lblMaxDg1;
    int min = 0, max = 0;
    double offset = 0, scale = 0;  // y = offset + scale x count
    bool markersShown = false;     // max - min > 99 and iOperateMode 0 or 1
};
ButtonTravel buttonTravelSeries(const ChartCapture& c, bool travelInverted);
ChartSeries markerSeriesWith(const MarkerStroke& m, double offset, double scale);

// The velocity button's trace: u(i) = s (T(i) - T(i + W)) for i = 1 while i + W <= n, scaled
// by its own min/max (s = -1 for iOperateMode 1, 3, 4).
ChartSeries buttonVelocitySeries(const ChartCapture& c);

// Building blocks for a chart with a placement of its own (the printed report's copy):
// a contact trace for samples 0..lastSample with the given levels, and an analog trace
// over explicit values, point j at (xOrigin + xStride x j, offset + scale x values[j]).
ChartSeries contactSeriesWith(const ChartCapture& c, int channel, int lastSample, double yClosed, double yOpen,
                              double yFloor, bool bar, double extraStep);
ChartSeries analogSeriesWith(std::vector<std::int32_t> values, int xOrigin, int xStride, double offset, double scale);

// A vertical cursor line over the full axis height.
ChartSeries cursorLineSeries(double x);

// A reference test drawn beneath the current one. Aligned at sample 0 (the record start)
// on the current test's time base; travel, velocity and current in the current test's
// bands and scales, converted through mm when the travel scaling differs, so a longer
// stroke or a slower motion shows as such.
struct ReferenceCapture {
    std::shared_ptr<const ChartCapture> capture;
    std::shared_ptr<const AnalogPyramid> velocity;  // MotionSign (T(i) - T(i + W)), last W repeated
    bool travelInverted = false;
    double hundredthsMmPerCount = 0;  // travel scaling (0: no movement to scale by)
};
// Any thread: the reference's pyramids and velocity (O(N) once per reference).
std::shared_ptr<const ReferenceCapture> makeReferenceCapture(std::shared_ptr<const SampleSet> s,
                                                             const ByteBuffer& filteredCurrent,
                                                             const AnalysisResults& r);
// Hundredths of mm per travel count of a capture's scaling (0 when it has none).
double hundredthsMmPerCount(const SampleSet& s);
// The reference's twin of the current series at `index` (contacts: same levels in line
// style, only for channels the reference recorded; travel, velocity, current: the current
// series' mapping; `travelInverted` is the current test's). Empty when the current series
// is empty or is a marker.
ChartSeries referenceSeriesFor(int index, const ChartSeries& current, const ChartCapture& cur, bool travelInverted,
                               const ReferenceCapture& ref);
