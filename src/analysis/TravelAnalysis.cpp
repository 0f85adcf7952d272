/*
 * Computes the travel results of one analysis from a SampleSet: the travel and 10 ms displacement
 * extremes, orientation, overshoot and rebound, stroke, over-travel and gap, the two speed points
 * of each speed definition, and the average and maximum velocities. ComputeTravelExtremes fills a
 * WorkerBlock. ComputeOvershoot and ComputeStroke read values already in AnalysisResults: the
 * extremes with TravelInverted, and ContactTime. AverageVelocity calls SpeedPoint1 first and
 * passes its index to SpeedPoint2, because several definitions search onwards from that first
 * point. Every read goes through the SampleSet or a padded copy of its travel, so an index past
 * the buffer reads 0.
 */
#include "TravelAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ContactAnalysis.h"

namespace {

enum class Direction { Forward, Backward };

// First point at least D hundredths of mm from the travel at s; (0, T(s)) when none.
SpeedPoint distanceSearch(const SampleSet& s, int start, Direction dir, std::int64_t d, int limit)
{
    // The reference is the scaled position at the start; each candidate is compared by the
    // absolute difference of scaled positions, so the search finds travel in either direction.
    const std::int64_t ref = s.travelDistance(s.travelSample(start));
    const int step = dir == Direction::Forward ? 1 : -1;
    // The limit is inclusive in both directions. An index of 0 in the result also marks "not
    // found", so a hit at sample 0 looks the same as a miss.
    for (int i = start; dir == Direction::Forward ? i <= limit : i >= limit; i += step) {
        const int t = s.travelSample(i);
        if (std::llabs(ref - s.travelDistance(t)) >= d) return {i, t};
    }
    return {0, s.travelSample(start)};
}

// First point whose share of the full travel passes P percent; (0, 0) when none.
SpeedPoint percentSearch(const SampleSet& s, int start, Direction dir, std::int64_t p, int limit)
{
    const int t0 = s.travelSample(0);
    // Full travel runs from sample 0 to sample N-2. A flat recording is given a span of 1 so the
    // share never divides by zero. Example: T(0)=1000 and T(N-2)=3000 give full=2000, and t=1020
    // is 1 %.
    int full = std::abs(s.travelSample(s.sampleCount() - 2) - t0);
    if (full == 0) full = 1;
    const auto pct = [&](int t) { return static_cast<float>(std::abs(t - t0) * 100.0 / full); };
    if (dir == Direction::Forward) {
        for (int i = start; i <= limit; ++i) {
            const int t = s.travelSample(i);
            // Forward searches stop at the first share at or above P; backward ones stop at the
            // first share at or below P.
            if (pct(t) >= static_cast<float>(p)) return {i, t};
        }
    } else {
        for (int i = start; i >= limit; --i) {
            const int t = s.travelSample(i);
            if (pct(t) <= static_cast<float>(p)) return {i, t};
        }
    }
    return {0, 0};
}

// The travel samples 0 .. count - 1 as one array, zero-padded when the buffer is shorter.
const std::uint16_t* travelWords(const SampleSet& s, std::size_t count, std::vector<std::uint16_t>& padded)
{
    const std::vector<std::uint16_t>& tv = s.travel();
    // A long enough buffer is used directly; otherwise `padded` holds the copy and must outlive
    // the returned pointer.
    if (tv.size() >= count) return tv.data();
    padded.assign(count, 0);
    std::copy(tv.begin(), tv.end(), padded.begin());
    return padded.data();
}

SpeedPoint at(const SampleSet& s, int index) { return {index, s.travelSample(index)}; }

// An editable time in 0.01 ms as samples.
int editableSamples(const SampleSet& s, std::int32_t hundredthsMs)
{
    // Converts 0.01 ms to samples at the current rate. Example: 250 (2.5 ms) is 250 samples at 10
    // per 0.1 ms and 25 at 1.
    return static_cast<int>(Nearest(static_cast<double>(hundredthsMs) * s.samplesPerTenthMs() / 10));
}

// The setting is in tenths of a percent; 125 gives 12.5, which rounds to 12 (half to even).
std::int64_t tenthPercent(std::int32_t v) { return Nearest(static_cast<double>(v) / 10); }

// Distance between two travel counts by the scaling in use.
std::int64_t travelBetween(const SampleSet& s, int from, int to)
{
    // Nominal scaling (iResSetUp 0) converts the count difference; other scalings convert each
    // count and subtract.
    if (s.settings().iResSetUp == 0) return s.travelDistance(to - from);
    return s.travelDistance(to) - s.travelDistance(from);
}

}  // namespace

bool IsOpenFirst(int iOperateMode) { return iOperateMode == 1 || iOperateMode == 3 || iOperateMode == 4; }
int MotionSignOf(int iOperateMode) { return IsOpenFirst(iOperateMode) ? -1 : 1; }

void ComputeTravelExtremes(const SampleSet& s, int motionSign, WorkerBlock& b)
{
    const int n = s.sampleCount();
    // Indices from 0 to N-90 are scanned. Below 90 samples the block is left untouched.
    const int last = n - 90;
    if (last < 0) return;
    const int w = s.tenMs();
    // Every index read below is under N - 89.
    std::vector<std::uint16_t> padded;
    // Padding to W+1 words keeps T[w] readable even when N is short.
    const std::uint16_t* T = travelWords(s, static_cast<std::size_t>(std::max(n, w + 1)), padded);

    b.TravelMax = b.TravelMin = T[0];
    b.TravelMaxIndex = b.TravelMinIndex = 0;
    // Displacement is travel now minus travel 10 ms later, multiplied by the sign so that forward
    // motion counts positive.
    b.SpeedMax = b.SpeedMin = motionSign * (T[0] - T[w]);
    b.SpeedMaxIndex = b.SpeedMinIndex = 0;

    // Strict comparisons: the first occurrence of an extreme wins.
    const auto track = [](int v, int i, int& max, int& maxIndex, int& min, int& minIndex) {
        if (v > max) {
            max = v;
            maxIndex = i;
        }
        if (v < min) {
            min = v;
            minIndex = i;
        }
    };
    // Example with N=1000, W=100 and a tail margin of 14: last is 910, travel is scanned over
    // 1..897, and displacement windows start at 1..811, which reaches T[911].
    const int travelLast = std::min(last, n - s.tailMargin() - 89);
    for (int i = 1; i <= travelLast; ++i) track(T[i], i, b.TravelMax, b.TravelMaxIndex, b.TravelMin, b.TravelMinIndex);
    const int speedLast = std::min(last, n - w - 89);
    for (int i = 1; i <= speedLast; ++i)
        track(motionSign * (T[i] - T[i + w]), i, b.SpeedMax, b.SpeedMaxIndex, b.SpeedMin, b.SpeedMinIndex);
    // Starting the after-extreme search at the extreme itself gives the extreme back when nothing
    // follows it. Unlike the scans above, these two loops run up to last and do not stop at the
    // tail margin.
    int minAfter = b.TravelMax, maxAfter = b.TravelMin;
    for (int i = b.TravelMaxIndex + 1; i <= last; ++i) minAfter = std::min<int>(minAfter, T[i]);
    for (int i = b.TravelMinIndex + 1; i <= last; ++i) maxAfter = std::max<int>(maxAfter, T[i]);
    b.TravelMinAfterMax = minAfter;
    b.TravelMaxAfterMin = maxAfter;
}

bool TravelDirection(const SampleSet& s)
{
    const bool openFirst = IsOpenFirst(s.settings().iOperateMode);
    // The travel at the index that FirstOpen or FirstClosed returns is compared with sample 0.
    // Rising travel means "top" for open-first modes, and the reverse for the other modes.
    const int index = openFirst ? FirstOpen(s, 0, 1) : FirstClosed(s, 0, 1);
    const bool rises = s.travelSample(index) > s.travelSample(0);
    return openFirst ? rises : !rises;
}

void ComputeOvershoot(const SampleSet& s, AnalysisResults& r)
{
    // Sample N-18 serves as the rest position at the end of the recording.
    const int te = s.travelSample(s.sampleCount() - 18);
    const int t0 = s.travelSample(0);
    // The extreme in the direction of motion and the swing back from it.
    const bool towardsMin = IsOpenFirst(s.settings().iOperateMode) ? !r.TravelInverted : r.TravelInverted;
    const int x = towardsMin ? r.TravelMin : r.TravelMax;
    const int y = towardsMin ? r.TravelMaxAfterMin : r.TravelMinAfterMax;
    // MaxExcursion is measured from the start, Overshoot beyond the rest position, and Rebound as
    // the swing back, relative to the same rest position.
    r.MaxExcursion = s.travelDistance(x) - s.travelDistance(t0);
    r.Overshoot = s.travelDistance(x) - s.travelDistance(te);
    r.Rebound = s.travelDistance(y) - s.travelDistance(te);
}

void ComputeStroke(const SampleSet& s, AnalysisResults& r)
{
    const TDataTableType& set = s.settings();
    const int op = set.iOperateMode;
    // Only operate modes 0 and 1 get these results; any other mode leaves them unchanged.
    if (op != 0 && op != 1) return;
    const int tend = s.travelSample(s.sampleCount() - 1);
    // An open operation measures from sample 4, a close operation from sample 0.
    const int tstart = op == 0 ? s.travelSample(0) : s.travelSample(4);
    const bool nominal = set.iResSetUp == 0;
    // With nominal scaling the stroke is the measured travel. Otherwise it is a settings value
    // times 10: iTestResDistance when iResSetUp is 1, else iTestResAdd.
    if (nominal) r.Stroke = s.travelDistance(tend - tstart);
    else r.Stroke = static_cast<std::int64_t>(set.iResSetUp == 1 ? set.iTestResDistance : set.iTestResAdd) * 10;
    for (int p = 0; p < kPhases; ++p) {
        // Each phase uses the contact time at index 4p. A close test measures from that instant to
        // the end; an open test measures from the start to that instant.
        const int tp = s.travelSample(r.ContactTime[4 * p]);
        if (op == 0) r.OverTravel[p] = nominal ? s.travelDistance(tend - tp) : s.travelDistance(tend) - s.travelDistance(tp);
        else r.OverTravel[p] = nominal ? s.travelDistance(tp - tstart) : s.travelDistance(tp) - s.travelDistance(tstart);
        // Both rounded to 0.1 mm first, so gap plus over-travel adds up to the shown stroke.
        r.ContactGap[p] = Nearest(static_cast<double>(r.Stroke) / 10) * 10 - Nearest(static_cast<double>(r.OverTravel[p]) / 10) * 10;
    }
}

int SpeedDefinition(std::int32_t iOutSddyS)
{
    // The definition comes from bits 4..11: k-1 up to 208 and k-2 above it. Example: 48 gives 2
    // and 240 gives 13. Values under 16, and any result outside 0..18, give -1.
    const int k = (iOutSddyS / 16) % 256;
    const int d = iOutSddyS <= 208 ? k - 1 : k - 2;
    return (d >= 0 && d <= 18) ? d : -1;
}

SpeedPoint SpeedPoint1(const SampleSet& s, const AnalysisResults& r, int channel)
{
    const TDataTableType& set = s.settings();
    const int d = SpeedDefinition(set.iOutSddyS);
    const int t0 = r.ContactTime[static_cast<std::size_t>(channel - 1)];
    const int last = s.sampleCount() - 2;
    const bool open = set.iOperateMode == 1;
    // An unknown definition returns {0, 0}.
    switch (d) {
    case 0: case 2: case 4: case 6: case 7: case 8: case 11: case 12: case 13: case 15: case 18:
        return at(s, t0);
    case 1:
        // 50 samples per 0.1 ms-unit is 5 ms before the contact instant.
        return at(s, t0 - 50 * s.samplesPerTenthMs());
    case 3: case 5: case 9: case 16:
        // An open test (mode 1) searches forward from the contact instant for 1 % of travel. Other
        // modes search backward, down to index 100, for 99 %.
        return open ? percentSearch(s, t0, Direction::Forward, 1, last) : percentSearch(s, t0, Direction::Backward, 99, 100);
    case 10:
        return percentSearch(s, 0, Direction::Forward, 10, last);
    case 14:
        return at(s, t0 - editableSamples(s, set.iTT2));
    case 17:
        return percentSearch(s, 0, Direction::Forward, tenthPercent(set.iPP11), last);
    default:
        return {};
    }
}

SpeedPoint SpeedPoint2(const SampleSet& s, const AnalysisResults& r, int a, int channel)
{
    const TDataTableType& set = s.settings();
    const int op = set.iOperateMode;
    // Both branches below use the same distances in hundredths of mm, so 600 is 6 mm. w is 10 ms
    // and w5 is 5 ms.
    if (op != 0 && op != 1) return {};
    const int d = SpeedDefinition(set.iOutSddyS);
    const int t0 = r.ContactTime[static_cast<std::size_t>(channel - 1)];
    const int last = s.sampleCount() - 2;
    const int w = s.tenMs();
    const int w5 = 50 * s.samplesPerTenthMs();
    constexpr auto fwd = Direction::Forward;
    constexpr auto back = Direction::Backward;
    // A close test (mode 0) mostly searches backward from the contact instant, with limit 0 for
    // distances and 100 for percentages.
    if (op == 0) {
        switch (d) {
        case 0: return at(s, t0 - w);
        case 1: return at(s, t0 + w5);
        case 2: return distanceSearch(s, t0, back, 600, 0);
        case 3: case 5: case 9: case 16: return percentSearch(s, a, back, 1, 100);
        case 4: return distanceSearch(s, t0, back, 1200, 0);
        case 6: return distanceSearch(s, t0, back, 1600, 0);
        case 7: return distanceSearch(s, t0, back, 3600, 0);
        case 8: return distanceSearch(s, t0, back, 4000, 0);
        case 10: return percentSearch(s, a, fwd, 90, last);
        case 11: return percentSearch(s, t0, back, 10, 100);
        case 12: return percentSearch(s, t0, back, 20, 100);
        case 13: return at(s, t0 - editableSamples(s, set.iTT12));
        case 14: return at(s, t0 + editableSamples(s, set.iTT2));
        case 15: return distanceSearch(s, t0, back, static_cast<std::int64_t>(set.iSS12) * 10, 0);
        case 17: return percentSearch(s, t0, fwd, tenthPercent(set.iPP12), last);
        case 18: return percentSearch(s, t0, back, tenthPercent(set.iPP22), 100);
        default: return {};
        }
    }
    // Mode 1 searches forward, and most percentage cases start from point one `a` rather than from
    // the contact instant.
    switch (d) {
    case 0: return at(s, t0 + w);
    case 1: return at(s, t0 + w5);
    case 2: case 3: return distanceSearch(s, t0, fwd, 600, last);
    case 4: case 5: return distanceSearch(s, t0, fwd, 1200, last);
    case 6: return distanceSearch(s, t0, fwd, 3200, last);
    case 7: return distanceSearch(s, t0, fwd, 7200, last);
    case 8: return distanceSearch(s, t0, fwd, 9000, last);
    case 9: return percentSearch(s, a, fwd, 99, last);
    case 10: case 11: return percentSearch(s, a, fwd, 90, last);
    case 12: return percentSearch(s, a, fwd, 80, last);
    case 13: return at(s, t0 + editableSamples(s, set.iTT11));
    case 14: return at(s, t0 + editableSamples(s, set.iTT2));
    case 15: return distanceSearch(s, t0, fwd, static_cast<std::int64_t>(set.iSS11) * 10, last);
    case 16: return distanceSearch(s, t0, fwd, static_cast<std::int64_t>(set.iSS2) * 10, last);
    case 17: return percentSearch(s, a, fwd, tenthPercent(set.iPP12), last);
    case 18: return percentSearch(s, a, fwd, tenthPercent(set.iPP21), last);
    default: return {};
    }
}

double AverageVelocity(const SampleSet& s, const AnalysisResults& r, int channel)
{
    // A contact time of 0 counts as no contact instant.
    if (r.ContactTime[static_cast<std::size_t>(channel - 1)] == 0) return 0;
    const SpeedPoint p1 = SpeedPoint1(s, r, channel);
    const SpeedPoint p2 = SpeedPoint2(s, r, p1.index, channel);
    // Identical indices would divide by zero.
    if (p1.index == p2.index) return 0;
    const double ds = static_cast<double>(travelBetween(s, p1.travel, p2.travel));
    // Hundredths of mm per sample to mm per ms.
    return std::fabs(ds / (p2.index - p1.index) / 10 * s.samplesPerTenthMs());
}

std::int64_t MaxVelocity(const SampleSet& s)
{
    const int w = s.tenMs();
    // Windows start at 100 and the last one ends at sample N-1. The padding keeps T[100+W]
    // readable when N is short.
    const int last = s.sampleCount() - w - 1;
    std::vector<std::uint16_t> padded;
    const std::uint16_t* T = travelWords(s, static_cast<std::size_t>(std::max(last + w, 100 + w) + 1), padded);
    int best = std::abs(T[100 + w] - T[100]);
    int start = 100;
    for (int l = 100; l <= last; ++l) {
        const int d = std::abs(T[l + w] - T[l]);
        // Strict comparison keeps the earliest steepest window, including the seed window at 100.
        if (d > best) {
            best = d;
            start = l;
        }
    }
    // Nominal scaling converts the count span; other scalings convert both ends of the chosen
    // window.
    const std::int64_t dist = s.settings().iResSetUp == 0 ? s.travelDistance(best) : travelBetween(s, T[start], T[start + w]);
    // s / W x 100 / 10 x spp hundredths of m/s is exactly s / 10; divide once so that ties
    // stay ties and round to even.
    return Nearest(static_cast<double>(dist) / 10);
}

std::int64_t RaisedMaxVelocity(std::int64_t maxVelocity, double averageVelocity)
{
    // The result is in hundredths of m/s. Example: an average of 3.217 and a maximum of 300 give
    // Nearest(325.7) = 326.
    if (static_cast<double>(maxVelocity) < averageVelocity * 100) return Nearest(averageVelocity * 100 + 4);
    return maxVelocity;
}

std::int64_t SpeedViewMaximum(const SampleSet& s, const WorkerBlock& b)
{
    const int a = b.SpeedMaxIndex;
    const int ta = s.travelSample(a), tw = s.travelSample(a + s.tenMs());
    // Travel at the displacement maximum minus travel one window later, scaled like MaxVelocity
    // and divided by 10 in the same way.
    const std::int64_t dist = s.settings().iResSetUp == 0 ? s.travelDistance(ta - tw) : s.travelDistance(ta) - s.travelDistance(tw);
    return Nearest(static_cast<double>(dist) / 10);
}
