/*
 * Builds small captures in memory for analysis tests. Capture holds the settings and one 16-bit
 * vector per signal, sized from the capture rate and test time, with chained helpers that set
 * contact bits and shape travel. encodeSamples lays a vector out as a byte buffer with head and
 * tail margins, in either byte order. makeModel copies the settings and the three encoded signals
 * into a MeasurementModel.
 */
#pragma once
// Small synthetic captures for the analysis tests: a model with settings, the three
// signals written in the instrument's byte order, views equal to the capture.

#include <cstdint>
#include <vector>

#include "GlobVar.h"
#include "SampleAccess.h"

struct Capture {
    int iTestMode = 3;
    int iOperateMode = 0;
    int iCaptureRate = 1;  // 1 = 10 ksps, 0 = 100 ksps
    int iM3TestTime = 1;   // 0.1 s
    int iDuanKouShu = 3;
    bool littleEndian = false;

    std::vector<std::uint16_t> current, travel, contacts;

    Capture() = default;
    // The default constructor leaves all three vectors empty; this one sizes them to sampleCount,
    // except that travel stays empty for a mode without travel, and ramp then does nothing.
    Capture(int testMode, int operateMode, int captureRate, int testTime)
        : iTestMode(testMode), iOperateMode(operateMode), iCaptureRate(captureRate), iM3TestTime(testTime)
    {
        const std::size_t n = sampleCount();
        current.assign(n, 0);
        if (modeHasTravel(testMode)) travel.assign(n, 0);
        contacts.assign(n, 0);
    }

    std::size_t sampleCount() const
    {
        // Rate 1 with time 1 gives 1 × 1 × 1000 = 1000 samples; rate 0 with time 99 gives 10 × 99
        // × 1000 = 990000.
        return static_cast<std::size_t>(iCaptureRate == 0 ? 10 : 1) * static_cast<std::size_t>(iM3TestTime) * 1000;
    }

    // Channel k (1..12) closed on samples [from, to).
    Capture& closed(int channel, std::size_t from, std::size_t to)
    {
        // Samples past the end of contacts are ignored, and the bits of other channels are kept.
        for (std::size_t i = from; i < to && i < contacts.size(); ++i)
            contacts[i] = static_cast<std::uint16_t>(contacts[i] | (1u << ChannelBit(channel)));
        return *this;
    }
    Capture& opened(int channel, std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to && i < contacts.size(); ++i)
            contacts[i] = static_cast<std::uint16_t>(contacts[i] & ~(1u << ChannelBit(channel)));
        return *this;
    }
    // Travel: flat at `rest` before `from`, then `slope` counts per sample up to `to`, flat after.
    Capture& ramp(int rest, std::size_t from, std::size_t to, int slope)
    {
        // j clamps i into [from, to]: with rest 100, from 10, to 20 and slope 5, the value is 100
        // at i = 0, 125 at i = 15 and 150 from i = 20 on.
        for (std::size_t i = 0; i < travel.size(); ++i) {
            const std::size_t j = std::min(std::max(i, from), to);
            travel[i] = static_cast<std::uint16_t>(rest + slope * static_cast<int>(j - from));
        }
        return *this;
    }
};

inline ByteBuffer encodeSamples(const std::vector<std::uint16_t>& v, bool littleEndian)
{
    // An empty signal gives an empty buffer, not one of margins only.
    if (v.empty()) return {};
    // Samples start after kBufferHead zero bytes, and kBufferTail zero bytes follow them; 0x1234
    // is written 12 34, or 34 12 when littleEndian.
    ByteBuffer b(v.size() * 2 + kBufferHead + kBufferTail, 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::uint8_t hi = static_cast<std::uint8_t>(v[i] >> 8), lo = static_cast<std::uint8_t>(v[i] & 0xFF);
        b[kBufferHead + 2 * i] = littleEndian ? lo : hi;
        b[kBufferHead + 2 * i + 1] = littleEndian ? hi : lo;
    }
    return b;
}

// A model as after opening a file: settings, capture = views, tail margin.
inline MeasurementModel makeModel(const Capture& c, TDataTableType settings = {})
{
    MeasurementModel m;
    TDataTableType& s = m.TestSettings = settings;
    s.iTestMode = static_cast<std::uint8_t>(c.iTestMode);
    s.iOperateMode = static_cast<std::uint8_t>(c.iOperateMode);
    s.iCaptureRate = static_cast<std::uint8_t>(c.iCaptureRate);
    s.iM3TestTime = static_cast<std::uint8_t>(c.iM3TestTime);
    s.iDuanKouShu = static_cast<std::uint8_t>(c.iDuanKouShu);
    rebuildChannelFlags(s);
    // The interval is 1 for capture rate 0 and 2 otherwise, and it is stored in both the settings
    // and the raw data.
    const std::uint8_t interval = c.iCaptureRate == 0 ? 1 : 2;
    s.iTimeInterval = interval;
    m.Raw.iCaptureInterval = interval;
    m.Raw.gbLittleEndianSamples = c.littleEndian;
    m.Raw.CaptureCurrent = m.Raw.ViewCurrent = encodeSamples(c.current, c.littleEndian);
    m.Raw.CaptureTravel = m.Raw.ViewTravel = encodeSamples(c.travel, c.littleEndian);
    m.Raw.CaptureContacts = m.Raw.ViewContacts = encodeSamples(c.contacts, c.littleEndian);
    m.TailMargin = TailMargin(c.iM3TestTime);
    m.gbHaveData = true;
    return m;
}
