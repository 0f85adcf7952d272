#include "ContactAnalysis.h"

#include <algorithm>
#include <array>

namespace {

// Last index the contact searches look at.
int searchEnd(const SampleSet& s) { return s.sampleCount() - s.tailMargin(); }

// First i in [from, end] whose contact bit equals `closed`; 0 when none.
int firstWithState(const SampleSet& s, int from, int channel, bool closed)
{
    const int end = searchEnd(s);
    const std::vector<std::uint16_t>& w = s.contacts();
    const unsigned mask = 1u << ChannelBit(channel);
    const unsigned want = closed ? mask : 0u;
    int i = from;
    // Before sample 0 and beyond the buffer every contact reads open.
    if (i < 0) {
        if (!closed && i <= end) return i;
        i = 0;
    }
    const int inBuffer = std::min(end, static_cast<int>(w.size()) - 1);
    for (; i <= inBuffer; ++i)
        if ((w[static_cast<std::size_t>(i)] & mask) == want) return i;
    if (!closed && i <= end) return i;
    return 0;
}

// Scanning down from the search end, the last sample at which each channel is open and
// the last at which it is closed (-1 when never), all twelve channels in one pass.
struct LastSeen {
    std::array<int, 12> open, closed;
};

// Only the channels in `channels` (bit k - 1 for channel k) and the states asked for are
// looked for, so the scan ends as soon as those are found.
LastSeen lastSeen(const SampleSet& s, unsigned channels, bool wantOpen, bool wantClosed)
{
    LastSeen seen;
    seen.open.fill(-1);
    seen.closed.fill(-1);
    unsigned bits = 0;
    for (int k = 1; k <= kChannelCount; ++k)
        if (channels & (1u << (k - 1))) bits |= 1u << ChannelBit(k);
    unsigned needOpen = wantOpen ? bits : 0, needClosed = wantClosed ? bits : 0;
    const std::vector<std::uint16_t>& w = s.contacts();
    const auto note = [&](int i, unsigned openBits, unsigned closedBits) {
        for (int k = 1; k <= kChannelCount; ++k) {
            const unsigned bit = 1u << ChannelBit(k);
            if (openBits & bit) seen.open[static_cast<std::size_t>(k - 1)] = i;
            if (closedBits & bit) seen.closed[static_cast<std::size_t>(k - 1)] = i;
        }
        needOpen &= ~openBits;
        needClosed &= ~closedBits;
    };
    int i = searchEnd(s);
    // Beyond the buffer every contact reads open.
    if (i >= static_cast<int>(w.size()) && i >= 0) {
        note(i, needOpen, 0);
        i = static_cast<int>(w.size()) - 1;
    }
    const std::uint16_t* words = w.data();
    while (i >= 0 && (needOpen | needClosed)) {
        // Skip the samples that show nothing new: every wanted-open bit closed and every
        // wanted-closed bit open.
        const unsigned mask = needOpen | needClosed, quiet = needOpen;
        while (i >= 0 && (words[i] & mask) == quiet) --i;
        if (i < 0) break;
        const unsigned word = words[i];
        note(i, ~word & needOpen, word & needClosed);
        --i;
    }
    return seen;
}

int afterLast(const LastSeen& seen, int channel, int t, bool closed)
{
    if (t == 0) return 0;
    const std::size_t k = static_cast<std::size_t>(channel - 1);
    return (closed ? seen.closed[k] : seen.open[k]) + 1;
}

bool isCloseOrOpen(int op) { return op == 0 || op == 1; }

struct Instants {
    int t = 0, e = 0, cycles = 0;
};

// The close or open row of one channel.
Instants operateRow(const SampleSet& s, const LastSeen& seen, int channel)
{
    Instants x;
    if (s.settings().iOperateMode == 0) {
        x.t = FirstClosed(s, 0, channel);
        x.e = afterLast(seen, channel, x.t, false);
    } else {
        x.t = FirstOpen(s, 0, channel);
        x.e = afterLast(seen, channel, x.t, true);
    }
    x.cycles = BounceCount(s, channel, x.t, x.e);
    return x;
}

}  // namespace

int FirstClosed(const SampleSet& s, int from, int channel) { return firstWithState(s, from, channel, true); }
int FirstOpen(const SampleSet& s, int from, int channel) { return firstWithState(s, from, channel, false); }
int AfterLastOpen(const SampleSet& s, int channel, int t)
{
    if (channel < 1 || channel > kChannelCount) return 0;
    return t == 0 ? 0 : afterLast(lastSeen(s, 1u << (channel - 1), true, false), channel, t, false);
}

int AfterLastClosed(const SampleSet& s, int channel, int t)
{
    if (channel < 1 || channel > kChannelCount) return 0;
    return t == 0 ? 0 : afterLast(lastSeen(s, 1u << (channel - 1), false, true), channel, t, true);
}

int BounceCount(const SampleSet& s, int channel, int from, int to)
{
    const int op = s.settings().iOperateMode;
    if (!isCloseOrOpen(op) || from == 0 || to < from) return 0;
    // Close: count re-openings after the first touch. Open: re-closings after separation.
    const bool settled = op == 0;
    bool state = settled;
    int count = 0;
    for (int i = from; i <= to; ++i) {
        const bool closed = s.contactClosed(i, channel);
        if (closed != state) {
            if (state == settled) ++count;
            state = closed;
        }
    }
    return count;
}

void AnalyseContacts(const SampleSet& s, AnalysisResults& r)
{
    const TDataTableType& set = s.settings();
    const int op = set.iOperateMode;
    unsigned channels = 0;
    for (int k = 1; k <= kChannelCount; ++k)
        if (channelEnabled(set, k) || (isCloseOrOpen(op) && (k == 1 || k == 5 || k == 9))) channels |= 1u << (k - 1);
    // Close looks for the last open sample; open and the compound rows for the last closed.
    const LastSeen seen = lastSeen(s, channels, op == 0, op == 1 || op == 2 || op == 4);

    if (isCloseOrOpen(op)) {
        for (int p = 0; p < kPhases; ++p) {
            const int channel = 4 * p + 1;
            const Instants x = operateRow(s, seen, channel);
            r.PhaseOperateTime[p] = x.t;
            r.PhaseBounceTime[p] = x.e - x.t;
            r.PhaseBounceCycles[p] = x.cycles;
            r.ContactTime[channel - 1] = x.t;
        }
    }

    int d1 = 0, d2 = 0;
    if (op == 4) {
        d1 = s.msToSamples(set.iOpenCloseOpenDelay1);
        d2 = s.msToSamples(set.iOpenCloseOpenDelay2);
    } else if (op == 5) {
        d1 = s.msToSamples(set.iCloseOpenCloseDelay1);
        d2 = s.msToSamples(set.iCloseOpenCloseDelay2);
    }

    for (int k = 1; k <= kChannelCount; ++k) {
        if (!channelEnabled(set, k)) continue;
        const int i = k - 1;
        switch (op) {
        case 0:
        case 1: {
            const Instants x = operateRow(s, seen, k);
            r.OperateTime[i] = x.t;
            r.BounceTime[i] = x.e - x.t;
            r.BounceCycles[i] = x.cycles;
            r.ContactTime[i] = x.t;
            break;
        }
        case 2: {
            const int a = FirstClosed(s, 0, k);
            const int b = afterLast(seen, k, a, true);
            r.CloseTime[i] = a;
            r.CloseOpenTime[i] = b - a;
            break;
        }
        case 3: {
            const int a = FirstOpen(s, 0, k);
            const int c = FirstClosed(s, a, k);
            r.OpenTime[i] = a;
            r.DeadTime[i] = c - a;
            r.OpenCloseTime[i] = c - a;
            r.ReclosingTime[i] = c;
            break;
        }
        case 4: {
            const int a = FirstOpen(s, 0, k);
            const int c = FirstClosed(s, a + d1, k);
            const int e = afterLast(seen, k, c, true);
            r.FirstOpenTime[i] = a;
            r.CloseTime[i] = c - d1;
            r.ReopenTime[i] = e - d1 - d2;
            r.CloseOpenTime[i] = e - c;
            r.DeadTime[i] = c - a;
            r.OpenCloseTime[i] = c - a;
            r.ReclosingTime[i] = c;
            break;
        }
        case 5: {
            const int a = FirstClosed(s, 0, k);
            // The open command goes out D1 after time zero; searching from a + D1 would skip
            // the opening whenever the close takes longer than the open.
            const int c = FirstOpen(s, std::max(a, d1), k);
            const int e = FirstClosed(s, c, k);
            r.CloseTime[i] = a;
            r.CloseOpenTime[i] = c - a;
            r.DeadTime[i] = e - c;
            r.OpenCloseTime[i] = e - c;
            r.ReclosingTime[i] = e;
            break;
        }
        default:
            break;
        }
    }
}

void AnalyseCurrentLength(const SampleSet& s, AnalysisResults& r)
{
    const std::int64_t threshold = static_cast<std::int64_t>(s.settings().iTrigCurrent) * 100;
    // CurrentMilliamps is monotonic: find the smallest count above the threshold once.
    int above = 65536;
    {
        int lo = 0, hi = 65536;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (CurrentMilliamps(mid) > threshold) hi = mid;
            else lo = mid + 1;
        }
        above = lo;
    }
    const int n = s.sampleCount();
    int f = 0;
    for (int i = 10; i <= n; ++i) {
        if (s.currentSample(i) >= above) {
            f = i;
            break;
        }
    }
    int l = f;
    if (f != 0) {
        for (int i = n; i >= f + 1; --i) {
            if (s.currentSample(i) >= above) {
                l = i;
                break;
            }
        }
    }
    r.CurrentLength = l - f + 10;
}

void AnalyseSync(const SampleSet& s, AnalysisResults& r)
{
    const TDataTableType& set = s.settings();
    const bool close = set.iOperateMode == 0;
    std::array<int, kPhases> representative{};
    for (int p = 0; p < kPhases; ++p) {
        bool any = false;
        int lo = 0, hi = 0;
        for (int k = 4 * p + 1; k <= 4 * p + 4; ++k) {
            if (!channelEnabled(set, k)) continue;
            const int t = r.ContactTime[k - 1];
            if (!any) lo = hi = t;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
            any = true;
        }
        r.SyncSpread[p] = hi - lo;
        // A phase conducts when its last break closes and stops when its first one opens.
        representative[p] = !any ? 0 : close ? hi : (lo == 0 ? hi : lo);
    }
    const auto [lo, hi] = std::minmax_element(representative.begin(), representative.end());
    r.SyncSpread[3] = *hi - *lo;
}
