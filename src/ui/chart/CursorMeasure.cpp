/*
 * Turns pointer positions and typed cursor times into the text of a measurement panel. readPointer
 * gives the live time, travel, velocity and current under the pointer. place and editChanged set
 * the two cursor lines and their travel fields, and updateDifferences derives the time, travel and
 * average-velocity differences and refreshes the reference test's matching fields through
 * updateReference. The shared state is CursorFields, the two line positions, the next-cursor
 * number and a queue of pending placements; most entry points do nothing while haveData() is
 * false.
 */
#include "CursorMeasure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string formatByResolution(double value, int spp)
{
    char buf[64];
    // spp 10 gets two decimals and any other rate one, so 3.14159 shows as "3.14" at spp 10 and
    // "3.1" at spp 1.
    std::snprintf(buf, sizeof buf, spp == 10 ? "%.2f" : "%.1f", value);
    return buf;
}

namespace {

std::string formatFixed(double value, const char* format)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Hundredths of mm between the positions of counts a and b (signed b - a for the known-stroke
// scalings; the nominal scaling measures the count difference).
std::int64_t distanceBetween(const SampleSet& s, int a, int b)
{
    if (s.settings().iResSetUp == 0)
        return s.travelDistance(b - a);
    return s.travelDistance(b) - s.travelDistance(a);
}

bool openFirst(int iOperateMode) { return iOperateMode == 1 || iOperateMode == 3 || iOperateMode == 4; }

// x is in samples and 10 x spp samples make 1 ms, so sample 250 at spp 1 is 25.0 ms.
double timeOf(double x, int spp) { return x / (10.0 * spp); }

}  // namespace

std::string travelFromStart(const SampleSet& s, int i)
{
    return s.formatTravel(distanceBetween(s, s.travelSample(0), s.travelSample(i)));
}

PointerReadout readPointer(const SampleSet& s, int lastDrawn, double x)
{
    const int spp = s.samplesPerTenthMs();
    // The pointer is rounded to the nearest sample and clamped to the last drawn one, so a pointer
    // past the trace reads the final drawn sample.
    const int i = static_cast<int>(std::min<std::int64_t>(Nearest(x), lastDrawn));
    PointerReadout r;
    r.T = formatByResolution(timeOf(i, spp), spp);
    r.S = travelFromStart(s, i);
    const int w = 100 * spp;
    // Velocity compares the travel 10 ms ahead (w = 100 x spp samples). Only the magnitude is
    // kept, and the operate mode then sets the sign.
    std::int64_t d = std::llabs(distanceBetween(s, s.travelSample(i), s.travelSample(i + w)));
    // d hundredths of mm per 10 ms is d / 10 hundredths of m/s.
    std::int64_t v = Nearest(static_cast<double>(d) / 10.0);
    if (openFirst(s.settings().iOperateMode))
        v = -v;
    r.V = FormatVelocity(v);
    if (v < 0)
        r.V.insert(r.V.begin(), '-');
    // CurrentMilliamps' value is divided by 1000 and shown at the same resolution as the time.
    r.I = formatByResolution(static_cast<double>(CurrentMilliamps(s.currentSample(i))) / 1000.0, spp);
    return r;
}

std::optional<double> parseTypedNumber(const std::string& text)
{
    // Surrounding whitespace is trimmed and a comma is accepted as the decimal point, so " 12,5 "
    // parses as 12.5; a blank string has no value.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string t = text.substr(first, last - first + 1);
    std::replace(t.begin(), t.end(), ',', '.');
    // Plain decimal numbers only: no hex, no exponent, no inf/nan.
    if (t.find_first_not_of("+-.0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // strtod must consume the whole string, so "1.2.3" or a lone "-" fail. errno rejects overflow
    // such as hundreds of digits.
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno != 0 || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void CursorMeasure::setData(std::shared_ptr<const SampleSet> samples, int lastDrawn)
{
    m_samples = std::move(samples);
    m_lastDrawn = lastDrawn;
}

void CursorMeasure::clearData() { m_samples.reset(); }

void CursorMeasure::setReference(std::shared_ptr<const SampleSet> reference, int lastDrawn)
{
    m_reference = std::move(reference);
    m_referenceLast = lastDrawn;
    updateReference();
}

void CursorMeasure::updateReference()
{
    CursorFields& f = m_fields;
    for (std::string* field : {&f.EdtS1Ref, &f.EdtS2Ref, &f.EdtxSRef, &f.EdtAveVRef})
        field->clear();
    if (!m_reference || !haveData())
        return;
    const SampleSet& r = *m_reference;
    const int spp = r.samplesPerTenthMs();
    // A time the reference did not record has no reading (never the last sample's).
    auto travelAt = [&](const std::string& timeText) -> std::optional<std::int64_t> {
        const auto t = parseTypedNumber(timeText);
        if (!t)
            return std::nullopt;
        // A time in ms becomes a sample position (12.34 ms at spp 1 is x 123.4, sample 123).
        // Positions beyond half a sample outside 0..m_referenceLast are rejected, not clamped.
        const double x = *t * 10.0 * spp;
        if (x < -0.5 || x > m_referenceLast + 0.5)
            return std::nullopt;
        const auto i = static_cast<int>(Nearest(x));
        return distanceBetween(r, r.travelSample(0), r.travelSample(i));
    };
    const auto s1 = travelAt(f.EdtT1), s2 = travelAt(f.EdtT2);
    if (s1)
        f.EdtS1Ref = r.formatTravel(*s1);
    if (s2)
        f.EdtS2Ref = r.formatTravel(*s2);
    if (!s1 || !s2)
        return;
    // As shown, like the current test's differences.
    const auto v1 = parseTypedNumber(f.EdtS1Ref), v2 = parseTypedNumber(f.EdtS2Ref);
    const auto t1 = parseTypedNumber(f.EdtT1), t2 = parseTypedNumber(f.EdtT2);
    if (!v1 || !v2)
        return;
    // The travel difference is formatted at the reference's own resolution. Average velocity needs
    // distinct times; with equal times EdtAveVRef stays as cleared above.
    f.EdtxSRef = formatByResolution(std::fabs(*v1 - *v2), spp);
    if (*t1 != *t2)
        f.EdtAveVRef = formatFixed(std::fabs((*v1 - *v2) / (*t1 - *t2)), "%.3f");
}

void CursorMeasure::pointerMoved(double x, bool leftHeld)
{
    if (!haveData())
        return;
    if (leftHeld)
        markDragged();
    const PointerReadout r = readPointer(*m_samples, m_lastDrawn, x);
    m_fields.EdtT = r.T;
    m_fields.EdtS = r.S;
    m_fields.EdtV = r.V;
    m_fields.EdtI = r.I;
}

void CursorMeasure::place(double x)
{
    if (!haveData())
        return;
    // Each applied placement advances m_next, so the first Enter or click sets cursor 1 and the
    // second sets cursor 2. Later ones are dropped until escape or resetQueue sets m_next back to
    // 0.
    m_pending.push_back(Pending{static_cast<std::uint8_t>(m_next), x, 0.0, 1});
    const int spp = m_samples->samplesPerTenthMs();
    while (!m_pending.empty()) {
        const Pending p = m_pending.front();
        m_pending.pop_front();
        if (p.cursor == 0) {
            m_line1 = p.x;
            m_next = 1;
            m_fields.EdtT1 = formatByResolution(timeOf(p.x, spp), spp);
            editChanged(1, m_fields.EdtT1);
        } else if (p.cursor == 1) {
            m_line2 = p.x;
            m_next = 2;
            m_fields.EdtT2 = formatByResolution(timeOf(p.x, spp), spp);
            editChanged(2, m_fields.EdtT2);
        }
        // Cursor number 2: both cursors are placed; the point is dropped.
    }
    m_placedByKey = true;
}

void CursorMeasure::editChanged(int tag, const std::string& text)
{
    if (tag == 1)
        m_fields.EdtT1 = text;
    else if (tag == 2)
        m_fields.EdtT2 = text;
    else
        return;
    if (!haveData())
        return;
    const int spp = m_samples->samplesPerTenthMs();
    const std::optional<double> t = parseTypedNumber(text);
    std::string& travelField = tag == 1 ? m_fields.EdtS1 : m_fields.EdtS2;
    if (t) {
        // The typed time is converted back to a sample position: 2.35 ms at spp 10 is x = 235.
        const double x = *t * 10.0 * spp;
        // The line follows the typed time only while m_placedByKey is false; the flag is cleared
        // below, so only one edit after place is affected.
        if (!m_placedByKey)
            (tag == 1 ? m_line1 : m_line2) = x;
        const auto i = static_cast<int>(std::min<std::int64_t>(m_lastDrawn, Nearest(x)));
        travelField = travelFromStart(*m_samples, i);
    } else {
        // Not a time: nothing to measure at.
        travelField.clear();
    }
    m_placedByKey = false;
    updateDifferences();
}

void CursorMeasure::updateDifferences()
{
    // This dereferences m_samples and is reached from editChanged only after its haveData() check.
    // The reference fields are refreshed first, so they follow every change of the cursor times.
    const int spp = m_samples->samplesPerTenthMs();
    const auto t1 = parseTypedNumber(m_fields.EdtT1), t2 = parseTypedNumber(m_fields.EdtT2);
    const auto s1 = parseTypedNumber(m_fields.EdtS1), s2 = parseTypedNumber(m_fields.EdtS2);
    updateReference();
    if (!t1 || !t2 || !s1 || !s2) {
        // One cursor is missing or unreadable: no difference to show.
        m_fields.Edtxt.clear();
        m_fields.EdtxS.clear();
        return;
    }
    m_fields.Edtxt = formatByResolution(std::fabs(*t1 - *t2), spp);
    m_fields.EdtxS = formatByResolution(std::fabs(*s1 - *s2), spp);
    if (*t1 != *t2)
        m_fields.EdtAveV = formatFixed(std::fabs((*s1 - *s2) / (*t1 - *t2)), "%.3f");
}

void CursorMeasure::escape()
{
    if (!haveData())
        return;
    // Escape drops queued placements and both lines but leaves the panel's text fields as they
    // are.
    m_pending.clear();
    m_next = 0;
    m_line1.reset();
    m_line2.reset();
}

void CursorMeasure::leftPressed()
{
    if (!haveData())
        return;
    m_pressed = true;
}

void CursorMeasure::buttonReleased()
{
    // Only a press followed by movement with the left button held (markDragged in pointerMoved)
    // clears the panel; a plain click keeps it.
    if (haveData() && m_pressed && m_dragged) {
        for (std::string* f : {&m_fields.EdtT1, &m_fields.EdtS1, &m_fields.EdtT2, &m_fields.EdtS2, &m_fields.Edtxt,
                               &m_fields.EdtxS, &m_fields.EdtAveV, &m_fields.EdtS1Ref, &m_fields.EdtS2Ref,
                               &m_fields.EdtxSRef, &m_fields.EdtAveVRef})
            f->clear();
        // The lines go with their fields, or the chart shows cursors the panel no longer
        // measures; the next Enter or click places cursor 1 again.
        resetQueue();
    }
    m_pressed = false;
    m_dragged = false;
}

void CursorMeasure::resetQueue()
{
    m_pending.clear();
    m_next = 0;
    m_line1.reset();
    m_line2.reset();
}

void CursorMeasure::clearAll()
{
    m_fields = CursorFields{};
    m_line1.reset();
    m_line2.reset();
    m_placedByKey = false;
    m_pending.clear();
    m_samples.reset();
}
