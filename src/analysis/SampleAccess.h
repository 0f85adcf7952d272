#pragma once
// Sample access, conversions and number formats of the waveform analysis. Plain C++; no Qt.
//
// Time base. The analysis, the chart and every format read the VIEW buffers in the views'
// own time base: when the views are reduced from a 0.01 ms capture to 0.1 ms
// (iCaptureInterval 1, iTimeInterval 2) they hold one sample per 0.1 ms, so
// ViewSamplesPerTenthMs is 1 and ViewSampleCount is iM3TestTime x 1000. Otherwise the views
// equal the capture and the capture rate iCaptureRate decides (10 or 1 sample per 0.1 ms).
// iCaptureRate, the capture buffers and what a file stores keep describing the capture.
//
// Two ways in:
//  - free functions over a model (CurrentSample(m, i) ...): for the chart and the cursors,
//    any number of single reads;
//  - SampleSet: an immutable decoded copy of the views plus the time base and the settings
//    the analysis reads. Build it on the interface thread (TakeSnapshot), then read it from
//    any thread. All analysis functions take one.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GlobVar.h"

// Rounds to the nearest integer, halves to the even neighbour (as the settings dialog does).
std::int64_t Nearest(double x);

// 2047 counts are 20 A. Result in mA.
std::int64_t CurrentMilliamps(int count);

// True when the views hold a 0.1 ms reduction of a 0.01 ms capture.
bool ViewsReduced(const TDataTableType& s, const RawCapture& raw);
// Samples per 0.1 ms of the views (10 or 1) and their sample count N.
int ViewSamplesPerTenthMs(const MeasurementModel& m);
int ViewSampleCount(const MeasurementModel& m);

// Sample i of a 6+2N+2 buffer, as the accessors read it: 0 for i < 0, beyond the buffer and
// for an absent buffer. The contact bit of channel k (1..12) in a contact word.
int ChannelBit(int channel);
// Number of samples the accessor rule lets one read from a buffer of this length.
int ReadableSamples(std::size_t bufferBytes);

// Single reads over the model's views (interface thread).
int CurrentSample(const MeasurementModel& m, int i);
int TravelSample(const MeasurementModel& m, int i);
bool ContactClosed(const MeasurementModel& m, int i, int channel);
int FilteredSample(const MeasurementModel& m, int i);  // always high byte first
// Sample i of a capture buffer as (byte 6+2i) x 256 + (byte 7+2i), whatever the byte order.
int CaptureSample(const ByteBuffer& buffer, int i);

// Brings the views to iTimeInterval (see the file comment). Returns false only when a
// 0.1 ms capture would have to give a 0.01 ms view; the views are then left unchanged and
// the caller shows the message. Interface thread; never while the worker pass runs.
bool ResampleViews(MeasurementModel& m, bool force);

// 5 samples when the recording is shorter than 0.6 s, else 14.
int TailMargin(int iM3TestTime);

// Number formats every result uses. Decimals follow the views' time base
// (one decimal at 1 sample per 0.1 ms, two at 10).
std::string FormatTime(std::int64_t samples, int samplesPerTenthMs);         // ms
std::string FormatTravel(std::int64_t hundredthsMm, int samplesPerTenthMs);  // mm
std::string FormatVelocity(std::int64_t hundredthsMps);                      // m/s, "%.2f"

// The decoded, immutable sample set one analysis reads. Cheap to share between threads.
class SampleSet {
public:
    SampleSet() = default;
    explicit SampleSet(const MeasurementModel& m);

    const TDataTableType& settings() const { return m_settings; }
    int sampleCount() const { return m_n; }              // N
    int samplesPerTenthMs() const { return m_spp; }      // 10 or 1
    int tailMargin() const { return m_tailMargin; }      // samples
    int tenMs() const { return 100 * m_spp; }            // W, samples in 10 ms
    // Byte length of ViewCurrent: FilteredCurrent is sized like it.
    std::size_t currentBufferBytes() const { return m_currentBytes; }

    int currentSample(int i) const { return read(m_current, i); }
    int travelSample(int i) const { return read(m_travel, i); }
    bool contactClosed(int i, int channel) const
    {
        return (read(m_contacts, i) >> ChannelBit(channel)) & 1;
    }
    // Decoded samples (only the readable ones; reads beyond are 0).
    const std::vector<std::uint16_t>& current() const { return m_current; }
    const std::vector<std::uint16_t>& travel() const { return m_travel; }
    const std::vector<std::uint16_t>& contacts() const { return m_contacts; }

    // Travel count (or count difference, nominal scaling) to hundredths of mm, by iResSetUp.
    std::int64_t travelDistance(int x) const;
    std::string formatTime(std::int64_t samples) const { return FormatTime(samples, m_spp); }
    std::string formatTravel(std::int64_t d) const { return FormatTravel(d, m_spp); }
    // A delay in ms as samples of this time base.
    int msToSamples(int ms) const { return ms * 10 * m_spp; }

    // For tests and tools that build a set without a model.
    static SampleSet fromSamples(const TDataTableType& settings, int tailMargin, std::vector<std::uint16_t> current,
                                 std::vector<std::uint16_t> travel, std::vector<std::uint16_t> contacts);

private:
    static int read(const std::vector<std::uint16_t>& v, int i)
    {
        return (i >= 0 && static_cast<std::size_t>(i) < v.size()) ? v[static_cast<std::size_t>(i)] : 0;
    }
    void prepareScaling();

    TDataTableType m_settings;
    int m_n = 0;
    int m_spp = 1;
    int m_tailMargin = 5;
    std::size_t m_currentBytes = 0;
    std::vector<std::uint16_t> m_current, m_travel, m_contacts;
    // Known-stroke scaling: T(0), T(N-1) and the stroke S in hundredths of mm.
    float m_t0 = 0, m_te = 0;
};

// Interface thread: a snapshot of the model's views for the worker and the analysis.
std::shared_ptr<const SampleSet> TakeSnapshot(const MeasurementModel& m);

// Convenience over the model (builds the scaling from the views each call).
std::int64_t TravelDistance(const MeasurementModel& m, int x);
