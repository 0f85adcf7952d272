#pragma once
// A synthetic close operation for the chart tests and the benchmark: coil current pulse,
// travel S-curve with overshoot, contacts closing with bounces. Written straight into the
// model's capture and view buffers in the recorded layout (low byte first, as over USB).

#include <cmath>
#include <cstdint>
#include <vector>

#include "GlobVar.h"
#include "SampleAccess.h"

namespace chartfixture {

inline void putSample(ByteBuffer& b, int i, int v)
{
    b[static_cast<std::size_t>(6 + 2 * i)] = static_cast<std::uint8_t>(v & 0xFF);
    b[static_cast<std::size_t>(7 + 2 * i)] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Recording bit of channel k (1..12).
inline int recordedBit(int channel) { return ChannelBit(channel); }

struct Shape {
    int iM3TestTime = 3;    // 0.1 s units
    int iCaptureRate = 0;   // 0 = 100 ksps
    int iDuanKouShu = 3;    // 12 channels
    int iOperateMode = 0;   // close
    bool rising = true;     // travel counts rise while closing
    bool flatTravel = false;
};

// Fills m.TestSettings and m.Raw; gbHaveData set. Sample counts follow the settings.
inline void makeCapture(MeasurementModel& m, const Shape& shape = {})
{
    TDataTableType& s = m.TestSettings;
    s.iTestMode = 3;
    s.iCaptureRate = static_cast<std::uint8_t>(shape.iCaptureRate);
    s.iTimeInterval = shape.iCaptureRate == 0 ? 1 : 2;
    s.iM3TestTime = static_cast<std::uint8_t>(shape.iM3TestTime);
    s.iDuanKouShu = static_cast<std::uint8_t>(shape.iDuanKouShu);
    rebuildChannelFlags(s);
    s.iOperateMode = static_cast<std::uint8_t>(shape.iOperateMode);
    s.iResSetUp = 0;
    s.iTestResLength = 1500;  // 150.0 mm sensor
    s.iOutSddyS = 1 * 16;     // definition 0: 10 ms windows
    m.Raw.iCaptureInterval = s.iTimeInterval;
    m.Raw.gbLittleEndianSamples = true;

    const int spp = shape.iCaptureRate == 0 ? 10 : 1;
    const int n = spp * shape.iM3TestTime * 1000;
    const std::size_t bytes = static_cast<std::size_t>(2 * n + 8);
    ByteBuffer cur(bytes, 0), trav(bytes, 0), cont(bytes, 0);
    const double ms = 10.0 * spp;  // samples per ms
    const double start = 20 * ms, stroke = 2000, moveMs = 30;
    for (int i = 0; i < n; ++i) {
        const double t = i / ms;  // ms
        // Coil current: rises from 20 ms, peaks, dips at armature motion, falls at 60 ms.
        double amps = 0;
        if (t > 20 && t < 60)
            amps = 3.0 * (1 - std::exp(-(t - 20) / 4)) - (t > 28 && t < 34 ? 0.8 : 0.0);
        putSample(cur, i, static_cast<int>(amps * 2047 / 20) + ((i * 7919) % 5));
        // Travel: smooth stroke with overshoot and a damped rebound.
        double pos = 0;
        if (!shape.flatTravel && i > start) {
            const double u = (i - start) / (moveMs * ms);
            pos = u < 1 ? stroke * (0.5 - 0.5 * std::cos(M_PI * u))
                        : stroke + 120 * std::exp(-(u - 1) * 3) * std::sin((u - 1) * 12);
        }
        const int base = 600;
        putSample(trav, i, shape.rising ? base + static_cast<int>(pos) : base + 2200 - static_cast<int>(pos));
        // Contacts close around 40 ms, staggered per channel, with two bounces each.
        int word = 0;
        for (int k = 1; k <= 12; ++k) {
            const int close = static_cast<int>((40 + 0.3 * k) * ms);
            const bool bounce = (i >= close + static_cast<int>(0.5 * ms) && i < close + static_cast<int>(0.8 * ms)) ||
                                i == close + static_cast<int>(1.5 * ms);
            if (i >= close && !bounce)
                word |= 1 << recordedBit(k);
        }
        putSample(cont, i, word);
    }
    m.Raw.CaptureCurrent = cur;
    m.Raw.CaptureTravel = trav;
    m.Raw.CaptureContacts = cont;
    m.Raw.ViewCurrent = std::move(cur);
    m.Raw.ViewTravel = std::move(trav);
    m.Raw.ViewContacts = std::move(cont);
    m.TailMargin = computeTailMargin(shape.iM3TestTime);
    m.gbHaveData = true;
}

}  // namespace chartfixture
