/*
 * Reads a measurement's raw byte buffers as 16-bit samples, makes the view buffers from the
 * capture buffers, and formats times, travel and velocity as text. Sample i sits at byte
 * kBufferHead + 2i. View buffers use the byte order in gbLittleEndianSamples, while filtered and
 * capture buffers are read big-endian. The free accessors decode from the model's view buffers on
 * every call. SampleSet decodes the three views once into word vectors and keeps the two travel
 * endpoints used for scaling, so a snapshot answers the same questions without touching the model.
 * Both read the views that ResampleViews writes.
 */
#include "SampleAccess.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Channel k's contact state is bit kChannelBits[k - 1] of a contact word; ChannelBit reads this
// table.
constexpr std::array<int, 12> kChannelBits = {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11};

// An index outside [0, limit) reads 0, which means zero current or travel and every contact open.
// For example, bytes 0x34 0x12 give 0x1234 little-endian and 0x3412 big-endian.
int readBuffer(const ByteBuffer& b, int i, bool littleEndian, int limit)
{
    if (i < 0 || i >= limit) return 0;
    const std::size_t at = kBufferHead + 2 * static_cast<std::size_t>(i);
    return littleEndian ? b[at] | (b[at + 1] << 8) : (b[at] << 8) | b[at + 1];
}

// Readable samples of a view: the accessor rule, and no further than N while the views are
// reduced (beyond N a reduced view still holds stale capture bytes).
int viewLimit(const MeasurementModel& m, const ByteBuffer& b)
{
    // When views are reduced, only the first ViewSampleCount samples hold resampled data.
    const int readable = ReadableSamples(b.size());
    if (ViewsReduced(m.TestSettings, m.Raw)) return std::min(readable, ViewSampleCount(m));
    return readable;
}

std::vector<std::uint16_t> decode(const ByteBuffer& b, bool littleEndian, int limit)
{
    if (limit <= 0) return {};
    // Sample bytes start at an even offset: copy them as 16-bit words, then fix the order.
    const std::uint8_t* p = b.data() + kBufferHead;
    std::vector<std::uint16_t> out(static_cast<std::size_t>(limit));
    // A byte copy into the word vector keeps the read free of alignment needs; the swap below runs
    // only when the stored order differs from the host's.
    std::memcpy(out.data(), p, out.size() * 2);
    const bool hostLittle = std::endian::native == std::endian::little;
    if (littleEndian != hostLittle)
        for (std::uint16_t& v : out) v = static_cast<std::uint16_t>((v << 8) | (v >> 8));
    return out;
}

std::string formatFixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, decimals == 1 ? "%.1f" : "%.2f", v);
    return buf;
}

}  // namespace

// Saves and restores the caller's rounding mode, so halves always round to even: 2.5 gives 2 and
// 3.5 gives 4.
std::int64_t Nearest(double x)
{
    // nearbyint rounds halves to even in the default rounding mode; keep it explicit.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    return static_cast<std::int64_t>(r);
}

// For example, count 2047 gives 20000 and count 1 gives 9.77, rounded to 10.
std::int64_t CurrentMilliamps(int count) { return Nearest(count * 20000.0 / 2047); }

bool ViewsReduced(const TDataTableType& s, const RawCapture& raw)
{
    return raw.iCaptureInterval == 1 && s.iTimeInterval == 2;
}

int ViewSamplesPerTenthMs(const MeasurementModel& m)
{
    return ViewsReduced(m.TestSettings, m.Raw) ? 1 : samplesPerTenthMs(m.TestSettings);
}

// For example, 1 sample per tenth ms and iM3TestTime 3 give 3000 samples.
int ViewSampleCount(const MeasurementModel& m)
{
    return ViewSamplesPerTenthMs(m) * m.TestSettings.iM3TestTime * 1000;
}

// An out-of-range channel gives bit 16, above any 16-bit word, so it always reads open.
int ChannelBit(int channel) { return (channel >= 1 && channel <= 12) ? kChannelBits[channel - 1] : 16; }

// For example, a 20-byte buffer gives (20 - 7) / 2 = 6, meaning samples 0 to 5 are readable; 8
// bytes or fewer give 0.
int ReadableSamples(std::size_t bufferBytes)
{
    // Sample i is readable while 2i + 7 < length - 1.
    return bufferBytes > 8 ? static_cast<int>((bufferBytes - 7) / 2) : 0;
}

int CurrentSample(const MeasurementModel& m, int i)
{
    const ByteBuffer& b = m.Raw.ViewCurrent;
    return readBuffer(b, i, m.Raw.gbLittleEndianSamples, viewLimit(m, b));
}

int TravelSample(const MeasurementModel& m, int i)
{
    const ByteBuffer& b = m.Raw.ViewTravel;
    return readBuffer(b, i, m.Raw.gbLittleEndianSamples, viewLimit(m, b));
}

bool ContactClosed(const MeasurementModel& m, int i, int channel)
{
    const ByteBuffer& b = m.Raw.ViewContacts;
    return (readBuffer(b, i, m.Raw.gbLittleEndianSamples, viewLimit(m, b)) >> ChannelBit(channel)) & 1;
}

// The filtered current is always big-endian and is not cut back to the view length.
int FilteredSample(const MeasurementModel& m, int i)
{
    const ByteBuffer& b = m.Raw.FilteredCurrent;
    return readBuffer(b, i, false, ReadableSamples(b.size()));
}

int CaptureSample(const ByteBuffer& buffer, int i) { return readBuffer(buffer, i, false, ReadableSamples(buffer.size())); }

// With equal intervals and no force, the captures are copied whole; empty captures leave their
// views untouched. From interval 1, view sample j takes capture sample 10j, so j = 3 reads capture
// sample 30, and zeros are written once the capture runs out. The view keeps the capture's size,
// and bytes past the resampled part are not rewritten. The function returns false only when the
// capture interval is 2 and no copy applies.
bool ResampleViews(MeasurementModel& m, bool force)
{
    RawCapture& raw = m.Raw;
    const std::array<std::pair<const ByteBuffer*, ByteBuffer*>, 3> pairs = {{
        {&raw.CaptureCurrent, &raw.ViewCurrent},
        {&raw.CaptureTravel, &raw.ViewTravel},
        {&raw.CaptureContacts, &raw.ViewContacts},
    }};
    if (!force && raw.iCaptureInterval == m.TestSettings.iTimeInterval) {
        for (auto [capture, view] : pairs)
            if (!capture->empty()) *view = *capture;
        return true;
    }
    if (raw.iCaptureInterval == 1) {
        const long long views = static_cast<long long>(m.TestSettings.iM3TestTime) * 1000;
        for (auto [capture, view] : pairs) {
            if (capture->empty()) continue;
            view->resize(capture->size());
            const long long readable = ReadableSamples(capture->size());
            const long long writable = ReadableSamples(view->size());
            for (long long j = 0; j < views && j < writable; ++j) {
                const std::size_t to = kBufferHead + 2 * static_cast<std::size_t>(j);
                if (10 * j < readable) {
                    const std::size_t from = kBufferHead + 20 * static_cast<std::size_t>(j);
                    (*view)[to] = (*capture)[from];
                    (*view)[to + 1] = (*capture)[from + 1];
                } else {
                    (*view)[to] = 0;
                    (*view)[to + 1] = 0;
                }
            }
        }
        return true;
    }
    return raw.iCaptureInterval != 2;
}

// Tests shorter than 6 keep 5 samples off the end of the searches; longer ones keep 14.
int TailMargin(int iM3TestTime) { return iM3TestTime < 6 ? 5 : 14; }

std::string FormatTime(std::int64_t samples, int samplesPerTenthMs)
{
    // Negative counts show as zero. For example, 240 samples at 1 per tenth ms give "24.0", and at
    // 2 they give "12.00".
    const double ms = static_cast<double>(std::max<std::int64_t>(samples, 0)) / 10 / samplesPerTenthMs;
    return formatFixed(ms, samplesPerTenthMs == 1 ? 1 : 2);
}

std::string FormatTravel(std::int64_t hundredthsMm, int samplesPerTenthMs)
{
    // The sign is dropped: -1234 gives "12.3" at 1 sample per tenth ms and "12.34" otherwise.
    return formatFixed(static_cast<double>(std::llabs(hundredthsMm)) / 100, samplesPerTenthMs == 1 ? 1 : 2);
}

std::string FormatVelocity(std::int64_t hundredthsMps)
{
    return formatFixed(static_cast<double>(std::llabs(hundredthsMps)) / 100, 2);
}

SampleSet::SampleSet(const MeasurementModel& m)
    : m_settings(m.TestSettings)
    , m_n(ViewSampleCount(m))
    , m_spp(ViewSamplesPerTenthMs(m))
    , m_tailMargin(m.TailMargin)
    , m_currentBytes(m.Raw.ViewCurrent.size())
{
    // All three views are decoded here once, so the SampleSet no longer depends on the model.
    const bool le = m.Raw.gbLittleEndianSamples;
    m_current = decode(m.Raw.ViewCurrent, le, viewLimit(m, m.Raw.ViewCurrent));
    m_travel = decode(m.Raw.ViewTravel, le, viewLimit(m, m.Raw.ViewTravel));
    m_contacts = decode(m.Raw.ViewContacts, le, viewLimit(m, m.Raw.ViewContacts));
    prepareScaling();
}

SampleSet SampleSet::fromSamples(const TDataTableType& settings, int tailMargin, std::vector<std::uint16_t> current,
                                 std::vector<std::uint16_t> travel, std::vector<std::uint16_t> contacts)
{
    SampleSet s;
    s.m_settings = settings;
    s.m_spp = ::samplesPerTenthMs(settings);
    s.m_n = s.m_spp * settings.iM3TestTime * 1000;
    s.m_tailMargin = tailMargin;
    // Chosen so that ReadableSamples(2n + 8) = (2n + 1) / 2 = n gives back the number of current
    // samples.
    s.m_currentBytes = current.empty() ? 0 : 2 * current.size() + 8;
    s.m_current = std::move(current);
    s.m_travel = std::move(travel);
    s.m_contacts = std::move(contacts);
    s.prepareScaling();
    return s;
}

// Must run after the travel samples are stored; it takes the travel at the first and last of the N
// samples.
void SampleSet::prepareScaling()
{
    m_t0 = static_cast<float>(travelSample(0));
    m_te = static_cast<float>(travelSample(m_n - 1));
}

namespace {
double knownStroke(const TDataTableType& s)
{
    return static_cast<double>(s.iResSetUp == 1 ? s.iTestResDistance : s.iTestResAdd) * 10;
}

std::int64_t travelDistanceWith(const TDataTableType& s, float t0, float te, int x)
{
    // In mode 0 the raw count alone is scaled by iTestResLength, and the endpoints are not used.
    if (s.iResSetUp == 0) return Nearest(std::fabs(static_cast<double>(x)) * s.iTestResLength * 100 / 20470);
    const float span = std::fabs(te - t0);
    // Equal endpoints would divide by zero, so the distance is 0.
    if (span == 0) return 0;
    // The quotient is a single-precision value.
    const float q = static_cast<float>(std::fabs(static_cast<double>(x) - t0) * knownStroke(s) / span);
    return Nearest(q);
}
}  // namespace

std::int64_t SampleSet::travelDistance(int x) const { return travelDistanceWith(m_settings, m_t0, m_te, x); }

std::shared_ptr<const SampleSet> TakeSnapshot(const MeasurementModel& m) { return std::make_shared<const SampleSet>(m); }

// Same scaling as SampleSet::travelDistance, but the endpoints are read from the model's current
// view on every call.
std::int64_t TravelDistance(const MeasurementModel& m, int x)
{
    const float t0 = static_cast<float>(TravelSample(m, 0));
    const float te = static_cast<float>(TravelSample(m, ViewSampleCount(m) - 1));
    return travelDistanceWith(m.TestSettings, t0, te, x);
}
