#pragma once
// The chart's series as compact descriptions: a contact trace is a channel of the contact
// pyramid plus its three levels, an analog trace is a pyramid plus a linear y mapping, and
// only the few short lines (markers, cursor lines) hold explicit points. The points a series
// stands for (bar style's extra points included) are enumerated by forEachPoint, so nothing
// ever materialises a million points. Plain C++; no Qt.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "SamplePyramid.h"

// Series indices; the names are those of the chart's series.
enum SeriesIndex : int {
    SeriesA1 = 0,  // .. SeriesC4 = 11, channel k at index k - 1
    SeriesC4 = 11,
    SeriesDistance = 12,
    SeriesSpeed,
    SeriesI,
    point1,
    Point2,
    Point3,
    Point4,
    SeriesY1,
    SeriesY2,
    kSeriesCount
};

struct ChartPoint {
    double x = 0;  // sample index (fractional for bar style's extra points)
    double y = 0;  // left-axis units, 0..24
    bool operator==(const ChartPoint&) const = default;
};

// One point per sample 0..lastSample: open at yOpen; closed at yClosed, or at yFloor when bar
// style puts the sample on the floor (ContactPyramid::lowMask). With extraStep > 0 (bar style
// at 0.1 ms), each closed sample is preceded by nine points at x = i - 1 + extraStep x j,
// j = 1..9, on the floor for odd j and at yClosed for even j.
struct ContactTrace {
    std::shared_ptr<const ContactPyramid> source;
    int channel = 0;  // 1..12
    double yClosed = 0, yOpen = 0, yFloor = 0;
    bool bar = false;
    double extraStep = 0;
    int lastSample = -1;
};

// Point j (0 <= j < count()) is (xOrigin + xStride x j, offset + scale x value(j)).
struct AnalogTrace {
    std::shared_ptr<const AnalogPyramid> source;
    std::size_t limit = static_cast<std::size_t>(-1);  // points beyond are not part of the trace
    std::size_t count() const { return source ? std::min(limit, source->size()) : 0; }
    int xOrigin = 0;
    int xStride = 1;
    double offset = 0, scale = 0;
};

struct ChartSeries {
    enum class Kind { Empty, Contact, Analog, Line };
    Kind kind = Kind::Empty;
    ContactTrace contact;
    AnalogTrace analog;
    std::vector<ChartPoint> line;  // markers and cursor lines: a polyline
    // Colour of the points when the build gives one (red, green, blue); else the series'.
    std::optional<std::array<std::uint8_t, 3>> pointColor;
    // Chart samples per sample of this series: a reference test recorded at another rate
    // stays on the chart's time base. Point x values are in the series' own samples.
    double xScale = 1.0;

    static ChartSeries makeContact(ContactTrace t);
    static ChartSeries makeAnalog(AnalogTrace t);
    static ChartSeries makeLine(std::vector<ChartPoint> points);
    bool empty() const { return pointCount() == 0; }
    // Number of points the series stands for (O(samples) for bar style with extra points).
    std::size_t pointCount() const;
    // Calls fn for each point with xFirst <= x <= xLast, in order.
    void forEachPoint(double xFirst, double xLast, const std::function<void(const ChartPoint&)>& fn) const;
    // All points (tests and small series only).
    std::vector<ChartPoint> points() const;
};

using ChartSeriesSet = std::array<ChartSeries, kSeriesCount>;
