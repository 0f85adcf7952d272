/*
 * Builds and walks the three kinds of chart series. The factories set the kind and move the trace
 * or points in. pointCount and forEachPoint switch on that kind and read contact bits or analog
 * values from the shared pyramid only as points are asked for, and points() gathers everything
 * through forEachPoint over an unbounded window.
 */
#include "ChartSeries.h"

#include <algorithm>
#include <cmath>

ChartSeries ChartSeries::makeContact(ContactTrace t)
{
    ChartSeries s;
    s.kind = Kind::Contact;
    s.contact = std::move(t);
    return s;
}

ChartSeries ChartSeries::makeAnalog(AnalogTrace t)
{
    ChartSeries s;
    s.kind = Kind::Analog;
    s.analog = std::move(t);
    return s;
}

ChartSeries ChartSeries::makeLine(std::vector<ChartPoint> points)
{
    ChartSeries s;
    s.kind = Kind::Line;
    s.line = std::move(points);
    return s;
}

std::size_t ChartSeries::pointCount() const
{
    switch (kind) {
    case Kind::Empty:
        return 0;
    case Kind::Line:
        return line.size();
    case Kind::Analog:
        return analog.count();
    case Kind::Contact: {
        if (!contact.source || contact.lastSample < 0)
            return 0;
        // Bar style with extras adds nine points per closed sample, so the count must scan every
        // sample's channel bit; 100 samples with 30 closed give 100 + 270 = 370.
        const auto samples = static_cast<std::size_t>(contact.lastSample) + 1;
        if (!(contact.bar && contact.extraStep > 0))
            return samples;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (contact.channel - 1));
        std::size_t closed = 0;
        for (std::size_t i = 0; i < samples; ++i)
            closed += (contact.source->word(i) & bit) ? 1 : 0;
        return samples + 9 * closed;
    }
    }
    return 0;
}

void ChartSeries::forEachPoint(double xFirst, double xLast, const std::function<void(const ChartPoint&)>& fn) const
{
    auto emit = [&](double x, double y) {
        if (x >= xFirst && x <= xLast)
            fn(ChartPoint{x, y});
    };
    switch (kind) {
    case Kind::Empty:
        return;
    case Kind::Line:
        for (const ChartPoint& p : line)
            emit(p.x, p.y);
        return;
    case Kind::Analog: {
        const AnalogTrace& a = analog;
        if (a.count() == 0 || a.xStride <= 0)
            return;
        // Only indices whose x lies in the window are visited: with xOrigin 10, xStride 10 and
        // window 25..70, lo = ceil(1.5) = 2 and hi = floor(6) = 6, so j runs 2..6, then is clipped
        // to 0..count()-1.
        const double lo = std::ceil((xFirst - a.xOrigin) / a.xStride);
        const double hi = std::floor((xLast - a.xOrigin) / a.xStride);
        const double maxIndex = static_cast<double>(a.count() - 1);
        for (double j = std::max(0.0, lo); j <= std::min(hi, maxIndex); j += 1) {
            const auto idx = static_cast<std::size_t>(j);
            emit(a.xOrigin + a.xStride * j, a.offset + a.scale * a.source->value(idx));
        }
        return;
    }
    case Kind::Contact: {
        const ContactTrace& c = contact;
        if (!c.source || c.lastSample < 0)
            return;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (c.channel - 1));
        const bool extras = c.bar && c.extraStep > 0;
        const double first = std::max(0.0, std::floor(xFirst));
        // The walk reaches one sample past ceil(xLast); emit still filters each point by the
        // window, so that sample adds only points that fall inside it.
        const double last = std::min(static_cast<double>(c.lastSample), std::ceil(xLast) + 1);
        for (double d = first; d <= last; d += 1) {
            const auto i = static_cast<std::size_t>(d);
            const bool closed = c.source->word(i) & bit;
            if (!closed) {
                emit(d, c.yOpen);
                continue;
            }
            // The extras lie between the previous sample and this one, before this sample's own
            // point; with extraStep 0.1, closed sample 5 gets x = 4.1 .. 4.9, floor at 4.1, 4.3,
            // and so on.
            if (extras)
                for (int j = 1; j <= 9; ++j)
                    emit(d - 1 + c.extraStep * j, (j % 2) ? c.yFloor : c.yClosed);
            // In bar style, a closed sample whose bit is set in lowMask sits on the floor instead
            // of yClosed.
            emit(d, (c.bar && (c.source->lowMask(i) & bit)) ? c.yFloor : c.yClosed);
        }
        return;
    }
    }
}

std::vector<ChartPoint> ChartSeries::points() const
{
    std::vector<ChartPoint> out;
    forEachPoint(-1e300, 1e300, [&](const ChartPoint& p) { out.push_back(p); });
    return out;
}
