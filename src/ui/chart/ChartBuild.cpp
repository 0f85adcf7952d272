/*
 * Builds the chart's series from a decoded test. makeViewCapture and makeChartCapture turn a
 * SampleSet into a ChartCapture holding travel, channel-ordered contact words and filtered
 * current. The full* functions build the main chart's series from that capture and the ranges in
 * AnalysisResults. The button* functions draw only up to lastDrawn(), and referenceSeriesFor
 * rescales another test's capture into the current test's counts. Vertical placement always goes
 * through an offset plus scale times value. Series share the capture's pyramids by shared_ptr.
 */
#include "ChartBuild.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// Each channel gets three levels, A, B and C, stepping down by 5/120 of kAxisMax per channel.
// Channel 1 uses 119, 117 and 115; channel 2 uses 114, 112 and 110. So the bands of neighbouring
// channels never overlap.
double contactLevelA(int channel) { return kAxisMax * (119 - 5 * (channel - 1)) / 120.0; }
double contactLevelB(int channel) { return kAxisMax * (117 - 5 * (channel - 1)) / 120.0; }
double contactLevelC(int channel) { return kAxisMax * (115 - 5 * (channel - 1)) / 120.0; }

namespace {

// y = offset + scale x value, with bottom + (v - min) x k (or top - (v - min) x k).
struct Mapping {
    double offset = 0, scale = 0;
};

// Example: bottom 10, top 50, min 100, max 300 gives k = 0.2. Non-inverted, the offset is 10 - 20
// = -10, so 100 maps to 10 and 300 to 50. Inverted, the offset is 50 + 20 = 70 with scale -0.2, so
// 100 maps to 50 and 300 to 10. When min equals max, k is 0 and every value sits flat at bottom
// (or top).
Mapping bandMapping(double bottom, double top, long long min, long long max, bool inverted)
{
    const double k = max != min ? (top - bottom) / static_cast<double>(max - min) : 0.0;
    if (inverted)
        return {top + k * static_cast<double>(min), -k};
    return {bottom - k * static_cast<double>(min), k};
}

ChartSeries analogSeries(std::shared_ptr<const AnalogPyramid> src, std::size_t count, int xOrigin, int xStride,
                         Mapping map)
{
    AnalogTrace t;
    t.source = std::move(src);
    t.limit = count;
    t.xOrigin = xOrigin;
    t.xStride = xStride;
    t.offset = map.offset;
    t.scale = map.scale;
    return ChartSeries::makeAnalog(std::move(t));
}

}  // namespace

// Fills a contact trace over the capture's shared contact words. The extra step is kept only for
// bar style; line style always gets 0.
ChartSeries contactSeriesWith(const ChartCapture& c, int channel, int lastSample, double yClosed, double yOpen,
                              double yFloor, bool bar, double extraStep)
{
    ContactTrace t;
    t.source = c.contacts;
    t.channel = channel;
    t.yClosed = yClosed;
    t.yOpen = yOpen;
    t.yFloor = yFloor;
    t.bar = bar;
    t.extraStep = bar ? extraStep : 0.0;
    t.lastSample = lastSample;
    return ChartSeries::makeContact(std::move(t));
}

ChartSeries analogSeriesWith(std::vector<std::int32_t> values, int xOrigin, int xStride, double offset, double scale)
{
    // count is read before `values` is moved into the pyramid.
    const std::size_t count = values.size();
    return analogSeries(std::make_shared<AnalogPyramid>(std::move(values)), count, xOrigin, xStride,
                        Mapping{offset, scale});
}

namespace {

// Indices below 0 or past the end read 0. This lets the velocity loops read j + w beyond the last
// sample without a bounds check.
int travelAt(const ChartCapture& c, long long i)
{
    return (i >= 0 && static_cast<std::size_t>(i) < c.travel->size()) ? c.travel->value(static_cast<std::size_t>(i)) : 0;
}

// Hundredths of mm from the first sample's position to count x.
std::int64_t distanceFromStart(const SampleSet& s, int x)
{
    // With iResSetUp 0 the count difference from the first sample is converted. Otherwise both
    // counts are converted and their distances subtracted.
    const int t0 = s.travelSample(0);
    if (s.settings().iResSetUp == 0)
        return s.travelDistance(x - t0);
    return s.travelDistance(x) - s.travelDistance(t0);
}

// Operate modes 1, 3 and 4 are the ones treated as opening first. They flip the sign of the button
// velocity and swap the button distance labels.
bool openFirst(int iOperateMode) { return iOperateMode == 1 || iOperateMode == 3 || iOperateMode == 4; }

}  // namespace

namespace {

// Contact word (bits by ChannelBit) to channel order (bit k-1 = channel k). Bits 12..15
// carry no channel, so a table over the low twelve bits remaps every word.
const std::array<std::uint16_t, 4096>& channelOrderTable()
{
    // Built once, on the first call. Entry w has bit k-1 set for every channel k whose
    // ChannelBit(k) bit is set in w.
    static const std::array<std::uint16_t, 4096> table = [] {
        std::array<std::uint16_t, 4096> t{};
        for (unsigned w = 0; w < t.size(); ++w)
            for (int k = 1; k <= 12; ++k)
                if ((w >> ChannelBit(k)) & 1u)
                    t[w] = static_cast<std::uint16_t>(t[w] | (1u << (k - 1)));
        return t;
    }();
    return table;
}

}  // namespace

std::shared_ptr<ChartCapture> makeViewCapture(std::shared_ptr<const SampleSet> s)
{
    auto c = std::make_shared<ChartCapture>();
    // A negative sampleCount is clamped to 0, giving an empty capture rather than a huge size_t.
    const std::size_t n = static_cast<std::size_t>(std::max(0, s->sampleCount()));
    c->sampleCount = static_cast<int>(n);
    c->spp = s->samplesPerTenthMs();
    c->tailMargin = s->tailMargin();

    // Samples past the decoded ones read as 0, as the accessors read them.
    const std::vector<std::uint16_t>& t = s->travel();
    std::vector<std::int32_t> travel;
    travel.reserve(n);
    // At most n decoded values are copied and the rest padded with 0. For example, n 1000 with 900
    // decoded leaves the last 100 samples at 0.
    travel.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(n, t.size())));
    travel.resize(n, 0);
    c->travel = std::make_shared<AnalogPyramid>(std::move(travel));

    const std::array<std::uint16_t, 4096>& toChannels = channelOrderTable();
    const std::vector<std::uint16_t>& raw = s->contacts();
    const std::size_t decoded = std::min(n, raw.size());
    std::vector<std::uint16_t> words(n, 0);
    for (std::size_t i = 0; i < decoded; ++i)
        words[i] = toChannels[raw[i] & 0x0FFFu];
    c->contacts = std::make_shared<ContactPyramid>(std::move(words));

    // s is moved in last because the lines above still read through it. The capture keeps the
    // SampleSet alive for the button and reference code.
    c->samples = std::move(s);
    return c;
}

void addFilteredCurrent(ChartCapture& c, const ByteBuffer& filteredCurrent)
{
    const std::size_t n = static_cast<std::size_t>(std::max(0, c.sampleCount));
    // readable is bounded both by sampleCount and by what the buffer holds. Samples beyond it read
    // 0.
    const std::size_t readable = std::min(n, static_cast<std::size_t>(ReadableSamples(filteredCurrent.size())));
    std::vector<std::int32_t> filtered(n, 0);
    if (readable > 0) {
        // Samples start after kBufferHead header bytes and are read high byte first. For example,
        // bytes 0x01, 0x02 give 258.
        const std::uint8_t* bytes = filteredCurrent.data() + kBufferHead;
        for (std::size_t i = 0; i < readable; ++i)
            filtered[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    }
    c.filtered = std::make_shared<AnalogPyramid>(std::move(filtered));
}

std::shared_ptr<const ChartCapture> makeChartCapture(std::shared_ptr<const SampleSet> s,
                                                     const ByteBuffer& filteredCurrent)
{
    std::shared_ptr<ChartCapture> c = makeViewCapture(std::move(s));
    addFilteredCurrent(*c, filteredCurrent);
    return c;
}

std::shared_ptr<const ChartCapture> makeChartCapture(const MeasurementModel& m, std::shared_ptr<const SampleSet> s)
{
    return makeChartCapture(std::move(s), m.Raw.FilteredCurrent);
}

ChartSeries fullContactSeries(const ChartCapture& c, int channel, bool bar, int iTimeInterval)
{
    // The tail margin is left out of the full chart. sampleCount 1000 with tailMargin 20 draws
    // contacts up to sample 979.
    const int last = c.sampleCount - c.tailMargin - 1;
    // Bars open at level B. Lines use level C both for open and as the floor.
    const double open = bar ? contactLevelB(channel) : contactLevelC(channel);
    return contactSeriesWith(c, channel, last, contactLevelA(channel), open, contactLevelC(channel), bar,
                         iTimeInterval == 2 ? 0.1 : 0.0);
}

ChartSeries fullTravelSeries(const ChartCapture& c, const AnalysisResults& r)
{
    // Travel shows sampleCount minus tailMargin samples, scaled between the analysis's TravelMin
    // and TravelMax.
    const auto count = static_cast<std::size_t>(std::max(0, c.sampleCount - c.tailMargin));
    return analogSeries(c.travel, count, 0, 1,
                        bandMapping(kTravelBottom, kTravelTop, r.TravelMin, r.TravelMax, r.TravelInverted));
}

ChartSeries fullVelocitySeries(const ChartCapture& c, const AnalysisResults& r)
{
    const int count = std::max(0, c.sampleCount - c.tailMargin);
    const int w = c.tenMs();
    // The last W samples repeat the last full window's value.
    const int lastWindow = std::max(0, c.sampleCount - w - c.tailMargin);
    std::vector<std::int32_t> u(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int j = std::min(i, lastWindow);
        u[static_cast<std::size_t>(i)] = r.MotionSign * (travelAt(c, j) - travelAt(c, j + w));
    }
    ChartSeries s = analogSeries(std::make_shared<AnalogPyramid>(std::move(u)), static_cast<std::size_t>(count), 0, 1,
                                 bandMapping(kTravelBottom, kTravelTop, r.SpeedMin, r.SpeedMax, false));
    s.pointColor = {{0, 0, 255}};  // the build draws velocity in blue
    return s;
}

ChartSeries fullCurrentSeries(const ChartCapture& c, const AnalysisResults& r)
{
    const auto count = static_cast<std::size_t>(std::max(0, c.sampleCount - c.tailMargin));
    return analogSeries(c.filtered, count, 0, 1,
                        bandMapping(kCurrentBottom, kCurrentTop, r.CurrentMin, r.CurrentMax, false));
}

ChartSeries markerSeriesWith(const MarkerStroke& m, double offset, double scale)
{
    // Both ends of the stroke go through the same offset and scale as the curve they mark.
    ChartSeries s = ChartSeries::makeLine({ChartPoint{static_cast<double>(m.x0), offset + scale * m.count0},
                                           ChartPoint{static_cast<double>(m.x1), offset + scale * m.count1}});
    s.pointColor = {{128, 0, 0}};  // maroon, however the markers are drawn
    return s;
}

ChartSeries fullMarkerSeries(const AnalysisResults& r, const MarkerStroke& m)
{
    // The travel mapping is used so that markers line up with the full travel curve, including
    // when it is inverted.
    const Mapping map = bandMapping(kTravelBottom, kTravelTop, r.TravelMin, r.TravelMax, r.TravelInverted);
    return markerSeriesWith(m, map.offset, map.scale);
}

ChartSeries buttonContactSeries(const ChartCapture& c, int channel, bool solo, bool bar, int iTimeInterval)
{
    // g is the first channel of the group of four less one. For channel 6, g is 4. A solo trace is
    // closed at channel 5's A, open at channel 7's B and floored at channel 8's C, so it spans the
    // whole group's band.
    const int g = 4 * ((channel - 1) / 4);
    const double yClosed = solo ? contactLevelA(g + 1) : contactLevelA(channel);
    const double yOpen = solo ? contactLevelB(g + 3) : contactLevelB(channel);
    const double yFloor = solo ? contactLevelC(g + 4) : contactLevelC(channel);
    return contactSeriesWith(c, channel, c.lastDrawn(), yClosed, yOpen, yFloor, bar, iTimeInterval == 2 ? 0.01 : 0.0);
}

ButtonTravel buttonTravelSeries(const ChartCapture& c, bool travelInverted)
{
    ButtonTravel out;
    const int n = c.lastDrawn();
    // The range covers samples 0 through n inclusive. An empty or invalid range gives min and max
    // of 0, and so a flat mapping.
    const MinMax mm = c.travel->query(0, static_cast<std::size_t>(std::max(0, n) + 1));
    out.min = mm.valid() ? mm.min : 0;
    out.max = mm.valid() ? mm.max : 0;
    const Mapping map = bandMapping(kTravelBottom, kTravelTop, out.min, out.max, travelInverted);
    out.offset = map.offset;
    out.scale = map.scale;

    std::vector<std::int32_t> tenth;
    // Only every tenth sample is kept, passed with stride 10. For example, n 95 keeps samples 0,
    // 10, ... 90, which is ten points.
    for (int i = 0; i < n; i += 10)
        tenth.push_back(travelAt(c, i));
    const std::size_t count = tenth.size();
    out.series = analogSeries(std::make_shared<AnalogPyramid>(std::move(tenth)), count, 0, 10, map);

    const SampleSet& s = *c.samples;
    const int mode = s.settings().iOperateMode;
    const std::string zero = s.formatTravel(0);
    // Close-first modes put the largest distance in lblMaxDg and zero in lblMaxDg1; open-first
    // modes do the reverse. An inverted sensor takes the other extreme of the range as its far
    // end.
    if (!openFirst(mode)) {
        out.lblMaxDg = s.formatTravel(distanceFromStart(s, travelInverted ? out.min : out.max));
        out.lblMaxDg1 = zero;
    } else {
        out.lblMaxDg = zero;
        out.lblMaxDg1 = s.formatTravel(distanceFromStart(s, travelInverted ? out.max : out.min));
    }
    // Markers show only for a travel range over 99 counts and operate mode 0 or 1.
    out.markersShown = out.max - out.min > 99 && (mode == 0 || mode == 1);
    return out;
}

ChartSeries buttonVelocitySeries(const ChartCapture& c)
{
    const int n = c.lastDrawn();
    const int w = c.tenMs();
    // The sign comes from the operate mode, not from the analysis's MotionSign as in the full
    // chart.
    const int sign = openFirst(c.samples->settings().iOperateMode) ? -1 : 1;
    std::vector<std::int32_t> u;
    // Windows run from i = 1 while i + w stays within n. For example, n 500 and w 100 give 400
    // values, the first drawn at x 1. When n is below w + 1 the list is empty and an empty series
    // is returned.
    for (int i = 1; i + w <= n; ++i)
        u.push_back(sign * (travelAt(c, i) - travelAt(c, i + w)));
    if (u.empty())
        return {};
    const std::size_t count = u.size();
    auto src = std::make_shared<AnalogPyramid>(std::move(u));
    // The series is scaled to its own minimum and maximum rather than to the analysis's SpeedMin
    // and SpeedMax.
    const MinMax mm = src->query(0, count);
    return analogSeries(std::move(src), count, 1, 1, bandMapping(kTravelBottom, kTravelTop, mm.min, mm.max, false));
}

ChartSeries cursorLineSeries(double x)
{
    return ChartSeries::makeLine({ChartPoint{x, 0.0}, ChartPoint{x, kAxisMax}});
}

double hundredthsMmPerCount(const SampleSet& s)
{
    // Nominal scaling is linear from count 0; known-stroke scaling from the first sample.
    constexpr int kSpan = 100000;
    // The average is taken over 100000 counts, starting at count 0 for nominal scaling or at the
    // first sample otherwise. For example, a span distance of 50000 gives 0.5 hundredths of a
    // millimetre per count.
    const int from = s.settings().iResSetUp == 0 ? 0 : s.travelSample(0);
    return static_cast<double>(s.travelDistance(from + kSpan)) / kSpan;
}

std::shared_ptr<const ReferenceCapture> makeReferenceCapture(std::shared_ptr<const SampleSet> s,
                                                             const ByteBuffer& filteredCurrent,
                                                             const AnalysisResults& r)
{
    auto ref = std::make_shared<ReferenceCapture>();
    // Both values are taken before s is moved into the capture below.
    ref->hundredthsMmPerCount = hundredthsMmPerCount(*s);
    ref->travelInverted = r.TravelInverted;
    auto c = makeChartCapture(std::move(s), filteredCurrent);
    const int count = std::max(0, c->sampleCount - c->tailMargin);
    const int w = c->tenMs();
    const int lastWindow = std::max(0, c->sampleCount - w - c->tailMargin);
    // Velocity is computed as in fullVelocitySeries, with the same repeated last window, but the
    // sign comes from the reference's own operate mode.
    const int sign = openFirst(c->samples->settings().iOperateMode) ? -1 : 1;
    std::vector<std::int32_t> u(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int j = std::min(i, lastWindow);
        u[static_cast<std::size_t>(i)] = sign * (travelAt(*c, j) - travelAt(*c, j + w));
    }
    ref->velocity = std::make_shared<AnalogPyramid>(std::move(u));
    ref->capture = std::move(c);
    return ref;
}

ChartSeries referenceSeriesFor(int index, const ChartSeries& current, const ChartCapture& cur, bool travelInverted,
                               const ReferenceCapture& ref)
{
    // An absent reference capture, or an empty current series, gives an empty overlay.
    if (!ref.capture || current.kind == ChartSeries::Kind::Empty)
        return {};
    const ChartCapture& rc = *ref.capture;
    ChartSeries out;
    // Contact overlays reuse the current series' channel levels. A channel the reference test has
    // disabled gives no overlay.
    if (index >= SeriesA1 && index <= SeriesC4 && current.kind == ChartSeries::Kind::Contact) {
        const ContactTrace& t = current.contact;
        if (!channelEnabled(rc.samples->settings(), t.channel))
            return {};
        // Line style: bars beneath bars would hide the current test.
        out = contactSeriesWith(rc, t.channel, rc.lastDrawn(), t.yClosed, t.yOpen, t.yFloor, false, 0.0);
    } else if (current.kind == ChartSeries::Kind::Analog &&
               (index == SeriesDistance || index == SeriesSpeed || index == SeriesI)) {
        const AnalogTrace& a = current.analog;
        // Counts of the reference in counts of the current test.
        double ratio = 1.0;
        if (index != SeriesI) {
            const double own = hundredthsMmPerCount(*cur.samples);
            if (own > 0 && ref.hundredthsMmPerCount > 0)
                ratio = ref.hundredthsMmPerCount / own;
            // A sensor mounted the other way counts the other way.
            if (ref.travelInverted != travelInverted)
                ratio = -ratio;
        }
        const auto count = static_cast<std::size_t>(std::max(0, rc.sampleCount - rc.tailMargin));
        if (index == SeriesDistance) {
            // Both start at the current test's first position.
            const double start = travelAt(cur, 0) - ratio * travelAt(rc, 0);
            out = analogSeries(rc.travel, count, 0, 1, Mapping{a.offset + a.scale * start, a.scale * ratio});
        } else if (index == SeriesSpeed) {
            out = analogSeries(ref.velocity, count, 0, 1, Mapping{a.offset, a.scale * ratio});
        } else {
            out = analogSeries(rc.filtered, count, 0, 1, Mapping{a.offset, a.scale});
        }
        out.pointColor = current.pointColor;
    } else {
        return {};
    }
    // xScale is the ratio of samples per tenth of a millisecond. For example, a current test at 10
    // and a reference at 5 give 2.
    out.xScale = static_cast<double>(cur.spp) / rc.spp;
    return out;
}
