/*
 * Builds a reproducible synthetic breaker test from a settings block. plannedCommands turns the
 * operate mode into timed close/open commands. simulateRecording walks them with one seeded random
 * stream and builds a Coil current model, a Motion travel model and per-channel contact events for
 * each command that moves the breaker. It then samples current, travel and contact words over the
 * whole recording. The ground truth holds the exact timings, speeds and bounces the models
 * produced, and truthJson writes it out. Random draws come in a fixed order, so the same settings,
 * start state and seed give the same data.
 */
#include "BreakerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Replies.h"
#include "SimRandom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every current and travel sample is clamped to 0..4095 counts.
constexpr int kCountsFullScale = 4095;
// 2047 counts for 20 A, about 102.35 counts per amp, so a 4.4 A coil reads roughly 450 counts
// above the offset.
constexpr double kCurrentCountsPerAmp = 2047.0 / 20.0;

// Travel from p0 to p1 over T ms: u^2 (2 - u) starts at rest and hits the end at the mean
// speed (peak 4/3 of it at two thirds of the way); then a damped swing about p1 whose
// starting speed matches, giving overshoot, rebound and settling.
struct Motion {
    double startMs = 0, durationMs = 1;
    double p0 = 0, p1 = 0;
    double amplitude = 0, omega = 1, tauMs = 1;

    // Continuous at the end of the main move: at u = 1, u^2 (2 - u) is 1 and the sine term is 0,
    // so both branches give p1.
    double position(double t) const
    {
        if (t <= startMs)
            return p0;
        const double u = (t - startMs) / durationMs;
        if (u < 1)
            return p0 + (p1 - p0) * u * u * (2 - u);
        const double tt = t - startMs - durationMs;
        // Signs the swing along the direction of travel, so the overshoot lies past p1 whether the
        // breaker closes (rising) or opens (falling).
        const double dir = p1 >= p0 ? 1.0 : -1.0;
        return p1 + dir * amplitude * std::exp(-tt / tauMs) * std::sin(omega * tt);
    }
    double endMs() const { return startMs + durationMs; }
    // Fraction u of the main move at which the travel has covered `fraction` of it.
    static double uAtFraction(double fraction)
    {
        // Bisection over [0,1]. u^2 (2 - u) never decreases there (its slope 4u - 3u^2 is never
        // negative), so the search converges. Sixty halvings exceed double precision. Example:
        // fraction 0.5 gives u ≈ 0.597, since 0.6^2 * 1.4 = 0.504.
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (mid * mid * (2 - mid) < fraction ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
};

// Coil current of one command: rises with the coil's time constant, dips while the armature
// moves (back EMF), rises again towards V/R, and decays fast once the auxiliary switch
// (or the end of the command) breaks the circuit.
struct Coil {
    double startMs = 0, steadyA = 0;
    double armatureMs = 0, armatureTravelMs = 0, tau1Ms = 1, tau2Ms = 1, dipRatio = 0.55;
    double cutoffMs = 0, decayMs = 0.8;

    // Current of the circuit as if never cut. There are three pieces: the exponential rise up to
    // the armature time, the sin^2 dip while the armature travels, and the recovery towards
    // steadyA. Each piece starts at the value where the previous one ended.
    double beforeCut(double t) const
    {
        const double x = t - startMs;
        if (x <= 0)
            return 0;
        // Level reached when the armature starts. The dip starts from it, so the curve has no
        // step. With the tau1 set by simulateRecording this is 75% of steadyA.
        const double atArmature = steadyA * (1 - std::exp(-(armatureMs - startMs) / tau1Ms));
        if (t < armatureMs)
            return steadyA * (1 - std::exp(-x / tau1Ms));
        const double dipEnd = armatureMs + armatureTravelMs;
        const double low = atArmature * dipRatio;
        // sin^2 runs from 0 to 1 over armatureTravelMs, so the current falls smoothly from
        // atArmature to atArmature * dipRatio.
        if (t < dipEnd) {
            const double s = std::sin(kPi / 2 * (t - armatureMs) / armatureTravelMs);
            return atArmature - (atArmature - low) * s * s;
        }
        return steadyA - (steadyA - low) * std::exp(-(t - dipEnd) / tau2Ms);
    }
    // After the cutoff the current decays from its value at cutoffMs with time constant decayMs
    // (0.8 ms by default).
    double amps(double t) const
    {
        if (t < cutoffMs)
            return beforeCut(t);
        return beforeCut(cutoffMs) * std::exp(-(t - cutoffMs) / decayMs);
    }
};

// Breaks per phase: 1 wires only break 0 of each phase (channels 1, 5, 9), 2 wires breaks 0 and 1,
// and 3 wires all four. Any other code wires nothing. Example: channel 6 is break 1.
bool wired(int iDuanKouShu, int channel)
{
    const int brk = (channel - 1) % 4;  // break number within the phase, 0..3
    switch (iDuanKouShu) {
    case 1: return brk == 0;
    case 2: return brk <= 1;
    case 3: return true;
    default: return false;
    }
}

std::int64_t firstSampleAtOrAfter(double ms, double samplesPerMs)
{
    // The 1e-9 keeps a time that lies on a sample, apart from rounding, from moving to the next
    // one. 12.3 ms at 10 samples/ms gives sample 123 even if the product comes out a hair above
    // 123.
    return static_cast<std::int64_t>(std::ceil(ms * samplesPerMs - 1e-9));
}

// A transition of one channel: from `sample` on, the contact is closed or open as given.
struct ContactEvent {
    std::int64_t sample;
    bool closed;
};

}  // namespace

std::vector<PlannedCommand> plannedCommands(const TDataTableType& s)
{
    using K = OperationKind;
    // d1 is the first inter-command delay chosen by mode. d2 is only meaningful for the
    // three-command modes 4 and 5.
    const double d1 = s.iOperateMode == 2 ? s.iCloseOpenDelay
                    : s.iOperateMode == 3 ? s.iOpenCloseDelay
                    : s.iOperateMode == 4 ? s.iOpenCloseOpenDelay1
                                          : s.iCloseOpenCloseDelay1;
    const double d2 = s.iOperateMode == 4 ? s.iOpenCloseOpenDelay2 : s.iCloseOpenCloseDelay2;
    switch (s.iOperateMode) {
    case 0: return {{K::Close, 0}};
    case 1: return {{K::Open, 0}};
    case 2: return {{K::Close, 0}, {K::Open, d1}};
    case 3: return {{K::Open, 0}, {K::Close, d1}};
    case 4: return {{K::Open, 0}, {K::Close, d1}, {K::Open, d1 + d2}};
    // Mode 5, and any unlisted value, gives close–open–close.
    default: return {{K::Close, 0}, {K::Open, d1}, {K::Close, d1 + d2}};
    }
}

Recording simulateRecording(const TDataTableType& s, bool initiallyClosed, std::uint64_t seed, const BreakerOptions& o)
{
    // A single stream drives every random choice below. Reordering or skipping a draw changes all
    // later values for the same seed.
    SimRandom rng(seed);
    Recording rec;
    rec.settings = s;
    GroundTruth& truth = rec.truth;

    // iCaptureRate 1 means 10 samples/ms; anything else means 100 samples/ms.
    const double samplesPerMs = s.iCaptureRate == 1 ? 10.0 : 100.0;
    // iM3TestTime is in tenths of a second: tenths × 100 ms × samples/ms. Example: 5 tenths gives
    // 5000 samples at the low rate and 50000 at the high rate.
    const std::int64_t n = static_cast<std::int64_t>(s.iM3TestTime) * 1000 * (s.iCaptureRate == 1 ? 1 : 10);
    truth.seed = seed;
    truth.testMode = s.iTestMode;
    truth.operateMode = s.iOperateMode;
    truth.recordingTenths = s.iM3TestTime;
    truth.sampleRateHz = static_cast<int>(samplesPerMs * 1000);
    truth.samples = n;
    truth.risingMounting = o.risingMounting;
    truth.initiallyClosed = initiallyClosed;

    // Stroke and sensor scale.
    double stroke = o.strokeMm;
    // Stroke in the settings is given in tenths of a millimetre (320 → 32 mm). If neither is set,
    // or the result is not positive, the stroke falls back to the options or to 32 mm.
    if (s.iResSetUp == 1 && s.iTestResDistance > 0)
        stroke = s.iTestResDistance / 10.0;
    else if (s.iResSetUp == 2 && s.iTestResAdd > 0)
        stroke = s.iTestResAdd / 10.0;
    if (stroke <= 0)
        stroke = 32.0;
    // Over-travel scales with the stroke and is held to 5–50% of it. Example: the default 7 mm at
    // a 40 mm stroke gives 8.75 mm. The max() keeps the divisor at least 1.
    const double overTravel = std::clamp(o.overTravelMm * stroke / std::max(o.strokeMm, 1.0), 0.05 * stroke, 0.5 * stroke);
    // iResSetUp 0 spreads 2047 counts over iTestResLength (tenths of a mm, default 50 mm).
    // Otherwise 1500 counts span the stroke, e.g. 46.875 counts/mm for 32 mm.
    const double countsPerMm = s.iResSetUp == 0 ? 2047.0 / (s.iTestResLength > 0 ? s.iTestResLength / 10.0 : 50.0)
                                                : 1500.0 / stroke;
    // The open position reads 300 when rising. When falling it reads 300 plus the stroke span, so
    // closing runs down to 300. Example: 32 mm × 46.875 gives rest 1800.
    const int rest = o.risingMounting ? 300 : static_cast<int>(std::lround(300 + stroke * countsPerMm));
    truth.travelCountsPerMm = countsPerMm;
    truth.restCounts = rest;
    auto countsAt = [&](double posMm) {
        const double c = o.risingMounting ? rest + posMm * countsPerMm : rest - posMm * countsPerMm;
        return std::clamp(c, 0.0, double(kCountsFullScale));
    };

    const double volts = s.iSetVoltage > 0 ? s.iSetVoltage : 220;
    // 220 V gives sqrt(2) ≈ 1.414, which is clamped to 1.4. 110 V gives 1.0.
    const double drive = std::clamp(std::sqrt(volts / 110.0), 0.7, 1.4);  // stronger supply, quicker armature

    std::vector<Motion> motions;
    std::vector<Coil> coils;
    // Indexed by channel number 1..kChannelCount; entry 0 is not used.
    std::vector<std::vector<ContactEvent>> events(kChannelCount + 1);
    // Phase and break offsets belong to the breaker, not to one operation.
    double phaseOffset[3], breakOffset[kChannelCount + 1];
    // These offsets are drawn once per recording, so every operation of it shares them.
    for (double& p : phaseOffset)
        p = rng.uniform(-0.5, 0.5) * o.phaseSpreadMs;
    for (int k = 1; k <= kChannelCount; ++k)
        breakOffset[k] = rng.uniform(-0.5, 0.5) * o.breakSpreadMs;

    bool closed = initiallyClosed;
    double position = closed ? stroke : 0.0;
    for (const PlannedCommand& cmd : plannedCommands(s)) {
        OperationTruth op;
        op.kind = cmd.kind;
        op.commandMs = cmd.atMs;
        const bool closing = cmd.kind == OperationKind::Close;
        // Per-operation variation, drawn whether or not the breaker moves so a seed keeps
        // its meaning for every later operation.
        const double jitterT = rng.uniform(-0.03, 0.03);
        const double jitterA = rng.uniform(-0.5, 0.5);
        const double jitterCut = rng.uniform(-1.0, 1.0);
        const double dipRatio = rng.uniform(0.45, 0.65);
        // A command that asks for the state the breaker already has leaves no coil, motion or
        // contact events.
        if (closed == closing) {
            op.performed = false;
            truth.operations.push_back(op);
            continue;
        }
        op.performed = true;

        Coil coil;
        coil.startMs = cmd.atMs;
        coil.steadyA = volts / o.coilOhms;
        // Example: closing at 220 V gives 9 / 1.4 ≈ 6.43 ms after the command, plus up to ±0.5 ms
        // of jitter.
        coil.armatureMs = cmd.atMs + (closing ? 9.0 : 7.0) / drive + jitterA;
        coil.armatureTravelMs = closing ? 5.0 : 4.0;
        // Chosen so that 1 - exp(-ln 4) = 0.75: the rise reaches three quarters of V/R when the
        // armature moves.
        coil.tau1Ms = (coil.armatureMs - cmd.atMs) / std::log(4.0);
        coil.tau2Ms = closing ? 9.0 : 7.0;
        coil.dipRatio = dipRatio;

        Motion m;
        m.startMs = coil.armatureMs + coil.armatureTravelMs + (closing ? 12.0 : 3.0);
        m.durationMs = (closing ? 38.0 : 24.0) * (1 + jitterT);
        // Starting from where the previous motion ended lets a second command reverse an earlier
        // one.
        m.p0 = position;
        m.p1 = closing ? stroke : 0.0;
        m.omega = closing ? 0.45 : 0.35;
        m.tauMs = closing ? 4.0 : 9.0;
        const double travelled = std::abs(m.p1 - m.p0);
        // The swing's starting speed, amplitude × omega, equals travelled / T. That is the cubic's
        // speed at u = 1, so the velocity does not jump.
        m.amplitude = travelled / (m.durationMs * m.omega);
        motions.push_back(m);

        // Contacts touch at the contact gap on the way in, part after the over-travel on the
        // way out.
        const double fraction = closing ? (stroke - overTravel) / stroke : overTravel / stroke;
        const double uContact = Motion::uAtFraction(fraction);
        const double contactMs = m.startMs + uContact * m.durationMs;
        const double meanSpeed = travelled / m.durationMs;  // mm/ms = m/s

        // The coil is cut 8 ms (closing) or 5 ms (opening) after contact, ±1 ms. A positive
        // iCloseTime or iOpenTime can end it earlier.
        coil.cutoffMs = contactMs + (closing ? 8.0 : 5.0) + jitterCut;
        const double commandLength = closing ? s.iCloseTime : s.iOpenTime;
        if (commandLength > 0)
            coil.cutoffMs = std::min(coil.cutoffMs, cmd.atMs + commandLength);
        coils.push_back(coil);

        op.armatureMs = coil.armatureMs;
        op.coilCutoffMs = coil.cutoffMs;
        // Peak is found by scanning the coil alone in 0.05 ms steps up to the cutoff.
        double peak = 0;
        for (double t = cmd.atMs; t <= coil.cutoffMs; t += 0.05)
            peak = std::max(peak, coil.amps(t));
        op.peakCurrentA = peak;
        op.motionStartMs = m.startMs;
        op.motionEndMs = m.endMs();
        op.strokeMm = travelled;
        op.contactGapMm = stroke - overTravel;
        op.overTravelMm = overTravel;
        // The damped sine's extrema lie where tan(ωt) = ωτ. t1 is the first one (the overshoot),
        // and t2, half a period later, is the opposite swing (the rebound). Closing example: ωτ =
        // 1.8, so t1 ≈ 2.36 ms.
        const double wt = m.omega * m.tauMs;
        const double t1 = std::atan(wt) / m.omega;
        const double t2 = t1 + kPi / m.omega;
        op.overshootMm = m.amplitude * std::exp(-t1 / m.tauMs) * std::sin(m.omega * t1);
        op.reboundMm = m.amplitude * std::exp(-t2 / m.tauMs) * std::abs(std::sin(m.omega * t2));
        op.averageSpeedMps = meanSpeed;
        // Speed factor 4u - 3u^2 peaks at 4/3 when u = 2/3. Evaluated at uContact, it gives the
        // contact speed.
        op.maxSpeedMps = meanSpeed * 4.0 / 3.0;
        op.contactSpeedMps = meanSpeed * (4 * uContact - 3 * uContact * uContact);

        for (int k = 1; k <= kChannelCount; ++k) {
            if (!wired(s.iDuanKouShu, k))
                continue;
            ChannelTruth ct;
            ct.channel = k;
            // Each channel adds its phase offset (channels 1–4 use phase 0), its break offset and
            // a fresh ±0.03 ms jitter to the shared contact time.
            const double at = contactMs + phaseOffset[(k - 1) / 4] + breakOffset[k] + rng.uniform(-0.03, 0.03);
            const std::int64_t first = firstSampleAtOrAfter(at, samplesPerMs);
            // A touch past the recording end is reported as sample -1, but its time and travel are
            // still filled in.
            ct.sample = first < n ? first : -1;
            ct.timeMs = static_cast<double>(first) / samplesPerMs;
            ct.travelMm = m.position(ct.timeMs);
            // Pushed even when beyond n; the fill step later clamps to the recording.
            events[k].push_back({first, closing});
            std::int64_t last = first;
            // Only closings bounce: 1–3 re-openings. Each opens 0.12–0.6 ms after the previous
            // close and lasts 0.04–0.35 ms.
            if (closing && rng.chance(o.bounceChance)) {
                const int count = rng.between(1, 3);
                double t = at;
                for (int b = 0; b < count; ++b) {
                    const double openAt = t + rng.uniform(0.12, 0.6);
                    const double closeAt = openAt + rng.uniform(0.04, 0.35);
                    const std::int64_t so = firstSampleAtOrAfter(openAt, samplesPerMs);
                    const std::int64_t sc = firstSampleAtOrAfter(closeAt, samplesPerMs);
                    t = closeAt;
                    // t still advances, so a skipped bounce shifts the later ones.
                    if (sc <= so || so <= last)
                        continue;  // shorter than a sample: the recording cannot see it
                    events[k].push_back({so, false});
                    events[k].push_back({sc, true});
                    // The events are kept, but a bounce counts only if its re-closure falls inside
                    // the recording.
                    if (sc < n) {
                        ++ct.bounces;
                        last = sc;
                    }
                }
            }
            // Time from first touch to the last counted re-closure; 0 when there is no bounce.
            ct.bounceMs = static_cast<double>(last - first) / samplesPerMs;
            op.channels.push_back(ct);
        }
        closed = closing;
        position = m.p1;
        truth.operations.push_back(op);
    }
    truth.finallyClosed = closed;

    // Samples.
    rec.current.resize(static_cast<std::size_t>(n));
    rec.contacts.assign(static_cast<std::size_t>(n), 0);
    rec.travel.resize(static_cast<std::size_t>(n));
    const double initialPosition = initiallyClosed ? stroke : 0.0;
    // The index only moves forward as t grows. Each motion keeps describing the position,
    // including its settling swing, until the next motion starts.
    std::size_t motion = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / samplesPerMs;
        double amps = 0;
        // Overlapping commands add their coil currents.
        for (const Coil& c : coils)
            if (t >= c.startMs)
                amps += c.amps(t);
        // The current sits on a 3-count offset plus noise. Above about 40 A it saturates at 4095.
        const double cur = amps * kCurrentCountsPerAmp + 3 + o.noise * 1.2 * rng.normal();
        // Both bounds are long so that they match lround's type for std::clamp.
        rec.current[i] = static_cast<std::uint16_t>(std::clamp(std::lround(cur), 0L, long(kCountsFullScale)));

        while (motion + 1 < motions.size() && t >= motions[motion + 1].startMs)
            ++motion;
        const double pos = motions.empty() || t < motions[0].startMs ? initialPosition : motions[motion].position(t);
        const double cnt = countsAt(pos) + o.noise * 0.6 * rng.normal();
        rec.travel[i] = static_cast<std::uint16_t>(std::clamp(std::lround(cnt), 0L, long(kCountsFullScale)));
    }
    for (int k = 1; k <= kChannelCount; ++k) {
        if (!wired(s.iDuanKouShu, k))
            continue;
        const std::uint16_t mask = static_cast<std::uint16_t>(1u << protocol::contactWordBit(k));
        bool state = initiallyClosed;
        std::int64_t from = 0;
        // Sets this channel's bit over [from, to) while the contact is closed. `to` is cut at n so
        // that events past the end are harmless.
        auto fill = [&](std::int64_t to) {
            to = std::min(to, n);
            if (state)
                for (std::int64_t i = from; i < to; ++i)
                    rec.contacts[i] |= mask;
        };
        // Events are replayed in the order pushed. `from` never moves back and never passes n.
        for (const ContactEvent& e : events[k]) {
            fill(e.sample);
            from = std::max(from, std::min(e.sample, n));
            state = e.closed;
        }
        fill(n);
    }
    // Cleared only after sampling, so the random draws are the same in every test mode.
    if (!modeHasTravel(s.iTestMode))
        rec.travel.clear();
    return rec;
}

// Each 16-bit sample becomes two bytes, e.g. 0x0ABC gives 0A BC, or BC 0A when littleEndian.
std::vector<std::uint8_t> sampleBytes(const std::vector<std::uint16_t>& samples, bool littleEndian)
{
    std::vector<std::uint8_t> out(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint8_t hi = static_cast<std::uint8_t>(samples[i] >> 8);
        const std::uint8_t lo = static_cast<std::uint8_t>(samples[i] & 0xFF);
        out[2 * i] = littleEndian ? lo : hi;
        out[2 * i + 1] = littleEndian ? hi : lo;
    }
    return out;
}

// Example: iDuanKouShu 1 sets bits 0, 4 and 8, giving 0x111.
std::uint16_t wiredChannelMask(int iDuanKouShu)
{
    std::uint16_t mask = 0;
    for (int k = 1; k <= kChannelCount; ++k)
        if (wired(iDuanKouShu, k))
            mask |= static_cast<std::uint16_t>(1u << (k - 1));
    return mask;
}

const char* channelName(int channel)
{
    static const char* kNames[kChannelCount] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};
    // Any channel outside 1..kChannelCount yields "?".
    return channel >= 1 && channel <= kChannelCount ? kNames[channel - 1] : "?";
}

std::string truthJson(const GroundTruth& t)
{
    // Each piece is formatted into a 512-byte buffer and appended. Array separators are added
    // before every element after the first.
    std::string j;
    char buf[512];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        j += buf;
    };
    add("{\n  \"seed\": %llu,\n  \"testMode\": %d,\n  \"operateMode\": %d,\n  \"recordingTenths\": %d,\n",
        static_cast<unsigned long long>(t.seed), t.testMode, t.operateMode, t.recordingTenths);
    add("  \"sampleRateHz\": %d,\n  \"samples\": %lld,\n  \"mounting\": \"%s\",\n", t.sampleRateHz,
        static_cast<long long>(t.samples), t.risingMounting ? "rising" : "falling");
    add("  \"initiallyClosed\": %s,\n  \"finallyClosed\": %s,\n", t.initiallyClosed ? "true" : "false",
        t.finallyClosed ? "true" : "false");
    add("  \"travelCountsPerMm\": %.6f,\n  \"restCounts\": %d,\n  \"operations\": [", t.travelCountsPerMm, t.restCounts);
    for (std::size_t i = 0; i < t.operations.size(); ++i) {
        const OperationTruth& op = t.operations[i];
        add("%s\n    {\n      \"kind\": \"%s\",\n      \"commandMs\": %.3f,\n      \"performed\": %s", i ? "," : "",
            op.kind == OperationKind::Close ? "close" : "open", op.commandMs, op.performed ? "true" : "false");
        if (op.performed) {
            add(",\n      \"armatureMs\": %.3f,\n      \"coilCutoffMs\": %.3f,\n      \"peakCurrentA\": %.3f,\n",
                op.armatureMs, op.coilCutoffMs, op.peakCurrentA);
            add("      \"motionStartMs\": %.3f,\n      \"motionEndMs\": %.3f,\n", op.motionStartMs, op.motionEndMs);
            add("      \"strokeMm\": %.3f,\n      \"contactGapMm\": %.3f,\n      \"overTravelMm\": %.3f,\n", op.strokeMm,
                op.contactGapMm, op.overTravelMm);
            add("      \"overshootMm\": %.3f,\n      \"reboundMm\": %.3f,\n", op.overshootMm, op.reboundMm);
            add("      \"averageSpeedMps\": %.4f,\n      \"maxSpeedMps\": %.4f,\n      \"contactSpeedMps\": %.4f,\n",
                op.averageSpeedMps, op.maxSpeedMps, op.contactSpeedMps);
            j += "      \"channels\": [";
            for (std::size_t c = 0; c < op.channels.size(); ++c) {
                const ChannelTruth& ch = op.channels[c];
                add("%s\n        {\"channel\": \"%s\", \"sample\": %lld, \"timeMs\": %.2f, \"travelMm\": %.3f, "
                    "\"bounces\": %d, \"bounceMs\": %.2f}",
                    c ? "," : "", channelName(ch.channel), static_cast<long long>(ch.sample), ch.timeMs, ch.travelMm,
                    ch.bounces, ch.bounceMs);
            }
            j += "\n      ]";
        }
        j += "\n    }";
    }
    j += "\n  ]\n}\n";
    return j;
}
