/*
 * Turns a chart capture and analysis results into the report chart's series, colours and labels on
 * a vertical scale where q maps 0..120 onto 0..24. Channels take the top half of that scale,
 * travel or velocity the middle band q(20)..q(59) and the filtered current the bottom band
 * q(1)..q(19). Each analog trace is sampled every tenth sample and scaled into its band by its own
 * minimum and maximum through band. Nothing here paints; the report draws the result with its own
 * chart.
 */
#include "ReportChart.h"

#include <algorithm>
#include <vector>

#include "TravelAnalysis.h"

namespace {

constexpr double kAxis = 24.0;
// Five steps of the 120 scale make one chart unit: q(5) = 1, q(60) = 12, q(120) = 24.
double q(double n120) { return kAxis * n120 / 120.0; }

constexpr const char* kChannelNames[12] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};

// y = bottom + (v - min) s, or top - (v - min) s when inverted; s = 0 for an empty range.
struct Band {
    double offset = 0, scale = 0;
};
// Example: bottom 4, top 11.8, min 0, max 100 gives s = 0.078. Upright, the offset is 4 and a
// value of 100 lands on 11.8. Inverted, the offset is 11.8 and the scale -0.078, so 100 lands on
// 4.
Band band(double bottom, double top, std::int64_t min, std::int64_t max, bool inverted)
{
    const double s = max != min ? (top - bottom) / static_cast<double>(max - min) : 0.0;
    if (inverted)
        return {top + s * static_cast<double>(min), -s};
    return {bottom - s * static_cast<double>(min), s};
}

// Every tenth value of `at` for i = 0, 10, ... while i < end.
template <typename F>
std::vector<std::int32_t> everyTenth(int end, F at)
{
    std::vector<std::int32_t> out;
    // An end of 25 yields i = 0, 10, 20, three values. A zero or negative end yields none, and the
    // reservation never goes negative.
    out.reserve(static_cast<std::size_t>(std::max(0, end) / 10 + 1));
    for (int i = 0; i < end; i += 10)
        out.push_back(at(i));
    return out;
}

MinMax extremes(const AnalogPyramid& p, int lastInclusive)
{
    // The inclusive last index becomes an exclusive end clamped to the pyramid. A lastInclusive of
    // -1 queries nothing, and an end past the size is cut to the size.
    const auto end = static_cast<std::size_t>(std::clamp(lastInclusive + 1, 0, static_cast<int>(p.size())));
    return p.query(0, end);
}

}  // namespace

ReportChart BuildReportChart(const ChartCapture& c, const AnalysisResults& r, std::optional<ChartView> view, bool bars,
                             bool chinese, bool print)
{
    ReportChart out;
    const SampleSet& s = *c.samples;
    const TDataTableType& set = s.settings();
    const int f = c.spp;
    const int n = c.sampleCount;
    const int last = n - c.tailMargin;  // N - E, drawn inclusive
    out.bottomMax = n;
    // Ten samples per unit selects the finer time title; any other spp gives 0.1 ms.
    out.bottomTitle = f == 10 ? "T(0.01ms)" : "T(0.1ms)";

    for (int k = 1; k <= 12; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // Channels come in groups of four: k 1..4, 5..8 and 9..12 get the three phase colours,
        // which are set even for channels that are not shown.
        const int phase = (k - 1) / 4;
        out.colours[i] = phase == 0 ? Rgb{255, 204, 0} : phase == 1 ? Rgb{0, 128, 0} : Rgb{255, 0, 0};
        if (set.iTimeDisplay[i] != 1)
            continue;
        out.channelLabels[i] = kChannelNames[i];
        // Each shown channel's three levels sit one chart unit lower than the previous channel's:
        // k = 1 uses q(119), q(117) and q(115), that is 23.8, 23.4 and 23.0. Nothing is drawn when
        // the tail margin leaves no sample or there are no contacts.
        if (last >= 0 && c.contacts)
            out.series[i] = contactSeriesWith(c, k, last, q(124 - 5 * k), q(122 - 5 * k), q(120 - 5 * k), bars, 0.0);
    }

    const Rgb travelColour = print ? kReportBlack : kReportBlue;
    const Rgb currentColour = print ? kReportBlack : kReportPurple;
    out.colours[SeriesDistance] = travelColour;
    out.colours[SeriesSpeed] = travelColour;
    out.colours[SeriesI] = currentColour;
    for (int m = point1; m <= Point4; ++m)
        out.colours[static_cast<std::size_t>(m)] = kReportMaroon;

    const double top = q(59), bottom = q(20);
    // Travel and velocity both fill SeriesDistance. With no view neither does, and the middle band
    // stays empty.
    if (view == ChartView::Travel && c.travel) {
        const MinMax mm = extremes(*c.travel, last);
        const std::int64_t vmin = mm.valid() ? mm.min : 0, vmax = mm.valid() ? mm.max : 0;
        const Band b = band(bottom, top, vmin, vmax, r.TravelInverted);
        out.series[SeriesDistance] = analogSeriesWith(everyTenth(last, [&](int i) { return c.travel->value(static_cast<std::size_t>(i)); }),
                                                      0, 10, b.offset, b.scale);
        const int mode = set.iOperateMode;
        // Markers need a travel range of at least 100 and operate mode 0 or 1. Each speed point
        // gets two strokes, 20 f samples either side of its index, one from 10 below its travel to
        // 10 above and one back down, so they cross at the point.
        if (vmax - vmin >= 100 && (mode == 0 || mode == 1)) {
            const SpeedPoint a = SpeedPoint1(s, r, 1);
            const SpeedPoint z = SpeedPoint2(s, r, a.index, 1);
            const int dx = 20 * f;
            const auto stroke = [&](SpeedPoint p, int from, int to) {
                return markerSeriesWith(MarkerStroke{p.index - dx, p.index + dx, p.travel + from, p.travel + to},
                                        b.offset, b.scale);
            };
            out.series[point1] = stroke(a, -10, 10);
            out.series[Point2] = stroke(a, 10, -10);
            out.series[Point3] = stroke(z, -10, 10);
            out.series[Point4] = stroke(z, 10, -10);
        }
    } else if (view == ChartView::Velocity && c.travel) {
        // The velocity is the travel difference across l = 100 f samples, negated for modes 1, 3
        // and 4. With f = 10, u(i) = v(i) - v(i + 1000).
        const int l = 100 * f;
        const int h = (set.iOperateMode == 1 || set.iOperateMode == 3 || set.iOperateMode == 4) ? -1 : 1;
        const int count = n - l;  // u(i) for i = 0 .. N - L - 1
        const auto v = [&](int i) { return c.travel->value(static_cast<std::size_t>(i)); };
        std::int64_t umin = 0, umax = 0;
        // When count is zero or less the loop does not run and the range stays 0..0.
        for (int i = 0; i < count; ++i) {
            const std::int64_t u = h * (v(i) - v(i + l));
            if (i == 0 || u < umin) umin = u;
            if (i == 0 || u > umax) umax = u;
        }
        // A still breaker gives an empty range: the trace lies on the band bottom.
        const Band b = band(bottom, top, umin, umax, false);
        // Sampling stops below count - 1, so every index i + l that is read stays below n - 1.
        out.series[SeriesDistance] =
            analogSeriesWith(everyTenth(count - 1, [&](int i) { return h * (v(i) - v(i + l)); }), 0, 10, b.offset, b.scale);
    }

    // The current trace does not depend on the view; it is added whenever a filtered pyramid
    // exists.
    if (c.filtered) {
        const MinMax mm = extremes(*c.filtered, last);
        const Band b = band(q(1), q(19), mm.valid() ? mm.min : 0, mm.valid() ? mm.max : 0, false);
        out.series[SeriesI] = analogSeriesWith(everyTenth(last, [&](int i) { return c.filtered->value(static_cast<std::size_t>(i)); }),
                                               0, 10, b.offset, b.scale);
    }

    out.travelLabel = view == ChartView::Travel ? (chinese ? "行程" : "Travel") : (chinese ? "速度" : "velocity");
    out.currentLabel = chinese ? "电流" : "Current";
    return out;
}
