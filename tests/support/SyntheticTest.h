#pragma once
// A believable close (or open) operation of a 12-break breaker written into a model: coil
// current pulse, travel S-curve with overshoot, each contact closing with a short bounce.
// Used by the widget tests, the screenshots and the benchmark.

#include <cmath>
#include <cstdint>

#include "GlobVar.h"

struct SyntheticShape {
    int iTestMode = 3;
    int iOperateMode = 0;  // 0 close, 1 open
    int iCaptureRate = 1;  // 1 = 10 ksps, 0 = 100 ksps
    int iM3TestTime = 3;   // 0.1 s units
    int iDuanKouShu = 3;
    bool littleEndian = true;
};

inline void putSample(ByteBuffer& b, std::size_t i, int value, bool littleEndian)
{
    const auto v = static_cast<std::uint16_t>(value);
    const std::size_t at = 6 + 2 * i;
    b[at] = static_cast<std::uint8_t>(littleEndian ? v & 0xFF : v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(littleEndian ? v >> 8 : v & 0xFF);
}

// Fills TestSettings' capture fields, the capture and the views of `m`.
inline void FillSyntheticTest(MeasurementModel& m, const SyntheticShape& shape = {})
{
    TDataTableType& s = m.TestSettings;
    s.iTestMode = static_cast<std::uint8_t>(shape.iTestMode);
    s.iOperateMode = static_cast<std::uint8_t>(shape.iOperateMode);
    s.iCaptureRate = static_cast<std::uint8_t>(shape.iCaptureRate);
    s.iTimeInterval = static_cast<std::uint8_t>(shape.iCaptureRate == 0 ? 1 : 2);
    s.iM3TestTime = static_cast<std::uint8_t>(shape.iM3TestTime);
    s.iDuanKouShu = static_cast<std::uint8_t>(shape.iDuanKouShu);
    rebuildChannelFlags(s);
    RawCapture& raw = m.Raw;
    raw.iCaptureInterval = s.iTimeInterval;
    raw.gbLittleEndianSamples = shape.littleEndian;

    const int spp = shape.iCaptureRate == 0 ? 10 : 1;
    const std::size_t n = static_cast<std::size_t>(spp) * shape.iM3TestTime * 1000;
    const auto ms = [spp](double t) { return static_cast<std::size_t>(t * 10 * spp); };
    ByteBuffer current(2 * n + 8, 0), travel(2 * n + 8, 0), contacts(2 * n + 8, 0);
    const bool closing = shape.iOperateMode != 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (10.0 * spp);  // ms
        // Coil current: rise, armature dip, plateau, cut by the auxiliary switch at 45 ms.
        double amps = 0;
        if (t > 5 && t < 45)
            amps = 1400 * (1 - std::exp(-(t - 5) / 3.0)) - (t > 14 && t < 20 ? 300 * std::sin((t - 14) / 6 * M_PI) : 0);
        amps += 6 * std::sin(static_cast<double>(i) * 1.7);  // a little noise for the median filter
        putSample(current, i, static_cast<int>(std::max(0.0, amps)), shape.littleEndian);
        // Travel: S-curve from 20 ms to 55 ms with a damped overshoot.
        double x = 0;
        if (t > 20)
            x = t < 55 ? 0.5 - 0.5 * std::cos((t - 20) / 35 * M_PI) : 1 + 0.04 * std::exp(-(t - 55) / 6) * std::sin((t - 55) / 2);
        if (!closing)
            x = 1 - x;
        putSample(travel, i, static_cast<int>(400 + 1200 * x), shape.littleEndian);
    }
    static constexpr int kBits[12] = {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11};
    for (int k = 0; k < 12; ++k) {
        if (!s.iTimeDisplay[static_cast<std::size_t>(k)])
            continue;
        const std::size_t change = ms(42.0 + 0.35 * k);
        for (std::size_t i = 0; i < n; ++i) {
            bool closed = closing ? i >= change : i < change;
            // One bounce of 0.3 ms, 0.5 ms after the first touch.
            if (closing && i >= change + ms(0.5) && i < change + ms(0.8))
                closed = false;
            if (closed) {
                const std::size_t at = 6 + 2 * i;
                const int word = shape.littleEndian ? contacts[at] | contacts[at + 1] << 8 : contacts[at] << 8 | contacts[at + 1];
                putSample(contacts, i, word | 1 << kBits[k], shape.littleEndian);
            }
        }
    }
    raw.CaptureCurrent = current;
    raw.CaptureContacts = contacts;
    raw.CaptureTravel = shape.iTestMode >= 3 ? travel : ByteBuffer{};
    raw.ViewCurrent = raw.CaptureCurrent;
    raw.ViewTravel = raw.CaptureTravel;
    raw.ViewContacts = raw.CaptureContacts;
    raw.FilteredCurrent.clear();
    m.TailMargin = computeTailMargin(shape.iM3TestTime);
}
