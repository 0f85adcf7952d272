#include "ComtradeExport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AtomicStream.h"
#include "IniFile.h"
#include "SampleAccess.h"

namespace {

// The standard's limits: texts of at most 64 characters; a BINARY sample is a signed
// 16-bit value of which -32768 marks a missing one.
constexpr std::size_t kMaxTextBytes = 64;
constexpr int kMaxStored = 32767;
constexpr int kLineFrequencyHz = 50;
constexpr std::size_t kChunkSamples = 8192;

struct AnalogChannel {
    const char* id;
    const char* unit;
    double a = 0, b = 0;  // value = a x stored + b
    int offset = 0;       // stored = count - offset
    int min = 0, max = 0;
    const std::vector<std::uint16_t>* samples = nullptr;
};

struct Layout {
    int sampleCount = 0;
    int rateHz = 0;
    int periodUs = 0;
    std::vector<AnalogChannel> analog;
    std::vector<int> digital;  // channels 1..12 in order
};

// A header text as a .cfg field: commas and control characters would break the line,
// so they become spaces; cut to 64 bytes without splitting a double-byte character.
std::string cfgText(const std::string& gbk, const char* fallback)
{
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        const std::size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (out.size() + len > kMaxTextBytes) break;
        if (len == 1) out += (c < 0x20 || c == ',' || c == 0x7F) ? ' ' : static_cast<char>(c);
        else out.append(gbk, i, 2);
        i += len;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ') ++lead;
    out.erase(0, lead);
    return out.empty() ? fallback : out;
}

// A real number in plain decimal notation (no exponent), trailing zeros dropped.
std::string real(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15f", v);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// Counts to stored values: unshifted when they fit the signed range, else shifted down
// just enough (a span of more than 65534 counts cannot be kept whole: the top is clipped).
void fitRange(AnalogChannel& ch, int sampleCount)
{
    // Samples beyond a short buffer read as 0.
    const std::size_t readable = ch.samples->size();
    const std::size_t n = static_cast<std::size_t>(std::max(sampleCount, 0));
    int lo = readable < n ? 0 : 65535, hi = 0;
    const auto first = ch.samples->begin(), last = first + static_cast<std::ptrdiff_t>(std::min(readable, n));
    if (first != last) {
        const auto [mn, mx] = std::minmax_element(first, last);
        lo = std::min<int>(lo, *mn);
        hi = *mx;
    }
    if (n == 0) lo = 0;
    ch.offset = std::max(0, hi - kMaxStored);
    ch.min = std::clamp(lo - ch.offset, -kMaxStored, kMaxStored);
    ch.max = std::clamp(hi - ch.offset, -kMaxStored, kMaxStored);
}

Layout layoutFor(const SampleSet& s)
{
    const TDataTableType& set = s.settings();
    Layout l;
    l.sampleCount = s.sampleCount();
    l.rateHz = s.samplesPerTenthMs() * 10000;
    l.periodUs = 100 / s.samplesPerTenthMs();

    AnalogChannel current{"Coil current", "A"};
    current.samples = &s.current();
    fitRange(current, l.sampleCount);
    // 2047 counts are 20 A, as the analysis converts them.
    current.a = 20.0 / 2047;
    current.b = current.a * current.offset;
    l.analog.push_back(current);

    if (modeHasTravel(set.iTestMode)) {
        AnalogChannel travel{"Travel", "mm"};
        travel.samples = &s.travel();
        fitRange(travel, l.sampleCount);
        if (set.iResSetUp == 0) {
            // 2047 counts are the sensor's nominal length (0.1 mm units).
            travel.a = set.iTestResLength / 20470.0;
            travel.b = travel.a * travel.offset;
        } else {
            // Known stroke: the distance from the rest position at sample 0, scaled so the
            // recorded excursion is the stroke; flat when the travel never moved.
            const double strokeMm = (set.iResSetUp == 1 ? set.iTestResDistance : set.iTestResAdd) / 10.0;
            const double t0 = s.travelSample(0), te = s.travelSample(l.sampleCount - 1);
            travel.a = te == t0 ? 0 : strokeMm / (te - t0);
            travel.b = travel.a * (travel.offset - t0);
        }
        l.analog.push_back(travel);
    }

    for (int k = 1; k <= kChannelCount; ++k)
        if (channelEnabled(set, k)) l.digital.push_back(k);
    return l;
}

const char* channelName(int k)
{
    static constexpr const char* names[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};
    return names[k - 1];
}

std::string configText(const MeasurementModel& m, const Layout& l)
{
    const TTestTitle& t = m.TestTitle;
    std::string cfg;
    char line[512];
    const auto add = [&](const std::string& text) { cfg += text + "\r\n"; };

    add(cfgText(t.strSetXHGG.bytes(), "Unknown") + "," + cfgText(t.strSetCCBH.bytes(), "Unknown") + ",1999");
    const std::size_t analog = l.analog.size(), digital = l.digital.size();
    std::snprintf(line, sizeof line, "%zu,%zuA,%zuD", analog + digital, analog, digital);
    add(line);
    for (std::size_t i = 0; i < analog; ++i) {
        const AnalogChannel& ch = l.analog[i];
        // An,ch_id,ph,ccbm,uu,a,b,skew,min,max,primary,secondary,PS
        add(std::to_string(i + 1) + "," + ch.id + ",,," + ch.unit + "," + real(ch.a) + "," + real(ch.b) + ",0," +
            std::to_string(ch.min) + "," + std::to_string(ch.max) + ",1,1,P");
    }
    for (std::size_t i = 0; i < digital; ++i) {
        const int k = l.digital[i];
        // Dn,ch_id,ph,ccbm,y: the phase letter, and 0 (open) as the normal state.
        add(std::to_string(i + 1) + "," + channelName(k) + "," + std::string(1, channelName(k)[0]) + ",,0");
    }
    add(std::to_string(kLineFrequencyHz));
    add("1");
    add(std::to_string(l.rateHz) + "," + std::to_string(l.sampleCount));
    std::snprintf(line, sizeof line, "%02u/%02u/%04u,%02u:%02u:%02u.000000", t.iTestD % 100u, t.iTestM % 100u,
                  t.iTestY % 10000u, t.iTestH % 100u, t.iTestN % 100u, t.iTestS % 100u);
    add(line);  // first sample
    add(line);  // trigger
    add("BINARY");
    add("1");  // timemult: the time stamps are in microseconds
    return cfg;
}

void putU16(std::vector<char>& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void putU32(std::vector<char>& out, std::uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

}  // namespace

ComtradePaths ComtradeFilesFor(const std::string& out)
{
    std::string base = out;
    const auto slash = base.find_last_of('/');
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = base.substr(dot);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".cfg" || ext == ".dat") base.erase(dot);
    }
    return {base + ".cfg", base + ".dat"};
}

std::string ComtradeConfig(const MeasurementModel& m)
{
    const SampleSet s(m);
    return configText(m, layoutFor(s));
}

ExportStatus ExportComtrade(const MeasurementModel& m, const std::string& out, const ExportProgress& progress)
{
    if (!modeHasCurrentAndContacts(m.TestSettings.iTestMode) || m.Raw.ViewCurrent.size() < 7)
        return ExportStatus::failure("the test holds no recording");
    const SampleSet s(m);
    const Layout l = layoutFor(s);
    const ComtradePaths paths = ComtradeFilesFor(out);

    AtomicStream dat(paths.dat);
    if (!dat.ok()) return ExportStatus::failure("cannot write '" + paths.dat + "': " + systemMessage(dat.error()));

    // Each record: sample number, time stamp, the analogue values, the digital words
    // (sixteen channels a word, the first channel in the lowest bit), all little-endian.
    const std::size_t words = (l.digital.size() + 15) / 16;
    std::vector<char> chunk;
    chunk.reserve(kChunkSamples * (8 + 2 * l.analog.size() + 2 * words));
    std::vector<unsigned> digital(words);
    const int n = l.sampleCount;
    for (int start = 0; start < n; start += static_cast<int>(kChunkSamples)) {
        const int end = std::min(n, start + static_cast<int>(kChunkSamples));
        chunk.clear();
        for (int i = start; i < end; ++i) {
            putU32(chunk, static_cast<std::uint32_t>(i) + 1);
            putU32(chunk, static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(l.periodUs));
            for (const AnalogChannel& ch : l.analog) {
                const std::size_t at = static_cast<std::size_t>(i);
                const int count = at < ch.samples->size() ? (*ch.samples)[at] : 0;
                const int v = std::clamp(count - ch.offset, -kMaxStored, kMaxStored);
                putU16(chunk, static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
            }
            std::fill(digital.begin(), digital.end(), 0u);
            for (std::size_t d = 0; d < l.digital.size(); ++d)
                if (s.contactClosed(i, l.digital[d])) digital[d / 16] |= 1u << (d % 16);
            for (unsigned w : digital) putU16(chunk, w);
        }
        dat.write(chunk.data(), chunk.size());
        if (!dat.ok()) return ExportStatus::failure("cannot write '" + paths.dat + "': " + systemMessage(dat.error()));
        if (progress && !progress(static_cast<int>(static_cast<long long>(end) * 100 / n)))
            return ExportStatus{false, true, "cancelled"};
    }

    // The .cfg goes first: a failure there keeps the old pair whole.
    const std::string cfg = configText(m, l);
    if (!writeFileAtomically(paths.cfg, cfg.data(), cfg.size())) {
        const int error = errno ? errno : EIO;
        return ExportStatus::failure("cannot write '" + paths.cfg + "': " + systemMessage(error));
    }
    if (!dat.commit()) return ExportStatus::failure("cannot write '" + paths.dat + "': " + systemMessage(dat.error()));
    return ExportStatus::success();
}
