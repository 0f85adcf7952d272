/*
 * Streams the recording's samples as CSV rows through an AtomicStream, so the target changes only
 * when commit succeeds. ExportCsv gathers the filtered current and the enabled contacts first,
 * then builds the text in chunks and formats each number with fixed() from the integer units the
 * sample access returns. CsvField is the per-field quoting that the summary's CsvLine also uses.
 */
#include "CsvExport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AtomicStream.h"
#include "SampleAccess.h"
#include "UThreadSeries.h"

namespace {

// Rows per write and per progress report; the text buffer holds at most one chunk.
constexpr int kChunkRows = 8192;

// Appends v / 10^decimals with exactly `decimals` digits after the point (v >= 0).
void fixed(std::string& out, std::int64_t v, int decimals)
{
    char digits[24];
    int n = 0;
    std::uint64_t u = static_cast<std::uint64_t>(v < 0 ? -v : v);
    // Digits come out least significant first, and the loop runs until there are at least decimals
    // + 1 of them, so a zero precedes the point: v = 5 with decimals 3 gives 5,0,0,0 and prints
    // 0.005.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u > 0 || n <= decimals);
    if (v < 0) out += '-';
    // The point follows the digit whose index equals decimals: v = 1234 with decimals 2 prints
    // 12.34. With decimals 0 no point is written.
    for (int i = n - 1; i >= 0; --i) {
        out += digits[i];
        if (i == decimals && decimals > 0) out += '.';
    }
}

// The filtered current of the views: the model's when it belongs to them, else computed.
std::vector<std::uint16_t> filteredCurrent(const MeasurementModel& m, const SampleSet& s)
{
    ByteBuffer computed;
    const ByteBuffer* buffer = &m.Raw.FilteredCurrent;
    // A FilteredCurrent of a different size than the views' current buffer does not belong to
    // these views, so the filter is run again on the sample set.
    if (buffer->empty() || buffer->size() != s.currentBufferBytes()) {
        computed = RunWorkerPass(s, WorkerBlock{}).FilteredCurrent;
        buffer = &computed;
    }
    // Samples past the buffer's readable part are left out, so the vector may be shorter than
    // sampleCount. A negative count gives an empty vector.
    const int n = std::min(s.sampleCount(), ReadableSamples(buffer->size()));
    std::vector<std::uint16_t> out(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // Each sample is two bytes, high byte first, after a head of kBufferHead bytes.
        const std::size_t at = kBufferHead + 2 * static_cast<std::size_t>(i);
        out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(((*buffer)[at] << 8) | (*buffer)[at + 1]);
    }
    return out;
}

}  // namespace

namespace {
// A plain decimal number: "-1.25", "+3", "0.00".
bool isNumber(std::string_view t)
{
    // Takes an optional sign, then digits with at most one point. At least one digit is needed, so
    // "+" fails and "-.5" passes.
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digits = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}
}  // namespace

std::string CsvField(std::string_view text)
{
    std::string value;
    // "=SUM(A1)" becomes "'=SUM(A1)", while "-3.5" stays as it is.
    if (!text.empty() && std::strchr("=+-@", text.front()) && !isNumber(text)) value = "'";
    value += text;
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

ExportStatus ExportCsv(const MeasurementModel& m, const std::string& path, bool chinese, const ExportProgress& progress)
{
    if (!modeHasCurrentAndContacts(m.TestSettings.iTestMode) || m.Raw.ViewCurrent.size() < 7)
        return ExportStatus::failure("the test holds no recording");
    const SampleSet s(m);
    const TDataTableType& set = s.settings();
    const bool hasTravel = modeHasTravel(set.iTestMode);
    const std::vector<std::uint16_t> filtered = filteredCurrent(m, s);
    std::vector<int> contacts;
    for (int k = 1; k <= kChannelCount; ++k)
        if (channelEnabled(set, k)) contacts.push_back(k);

    // Every early return below leaves the target untouched, because the stream's destructor
    // discards the uncommitted temporary.
    AtomicStream out(path);
    if (!out.ok()) return ExportStatus::failure("cannot write '" + path + "': " + systemMessage(out.error()));

    // The header row goes out as the start of the first chunk.
    std::string text(kUtf8Bom);
    text += chinese ? "时间(ms),电流(A)" : "Time (ms),Current (A)";
    if (hasTravel) text += chinese ? ",行程(mm)" : ",Travel (mm)";
    text += chinese ? ",滤波电流(A)" : ",Filtered current (A)";
    for (int k : contacts) {
        static constexpr const char* names[] = {"A1", "A2", "A3", "A4", "B1", "B2",
                                                "B3", "B4", "C1", "C2", "C3", "C4"};
        text += ',';
        text += names[k - 1];
    }
    text += "\r\n";

    // Sample i is i / (10 x samples per 0.1 ms) ms: two decimals at 100 ksps, one at 10 ksps.
    const int timeDecimals = s.samplesPerTenthMs() == 10 ? 2 : 1;
    const int n = s.sampleCount();
    const auto at = [](const std::vector<std::uint16_t>& v, int i) {
        return static_cast<std::size_t>(i) < v.size() ? static_cast<int>(v[static_cast<std::size_t>(i)]) : 0;
    };
    for (int start = 0; start < n; start += kChunkRows) {
        const int end = std::min(n, start + kChunkRows);
        for (int i = start; i < end; ++i) {
            // At 100 ksps, sample 250 prints as 2.50 ms.
            fixed(text, i, timeDecimals);
            text += ',';
            // Whole mA printed with three decimals reads as amperes: 1500 prints as 1.500.
            fixed(text, CurrentMilliamps(s.currentSample(i)), 3);
            if (hasTravel) {
                text += ',';
                fixed(text, s.travelDistance(s.travelSample(i)), 2);
            }
            text += ',';
            fixed(text, CurrentMilliamps(at(filtered, i)), 3);
            // Past the end of the contact buffer, every contact reads as open.
            const int word = s.contacts().size() > static_cast<std::size_t>(i) ? s.contacts()[static_cast<std::size_t>(i)] : 0;
            for (int k : contacts) {
                text += ',';
                text += static_cast<char>('0' + ((word >> ChannelBit(k)) & 1));
            }
            text += "\r\n";
        }
        out.write(text);
        text.clear();
        if (!out.ok()) return ExportStatus::failure("cannot write '" + path + "': " + systemMessage(out.error()));
        // The product is computed in 64 bits, so end × 100 cannot overflow an int. Here n > 0,
        // because the loop ran.
        if (progress && !progress(static_cast<int>(static_cast<long long>(end) * 100 / n)))
            return ExportStatus{false, true, "cancelled"};
    }
    // This is empty after a full run; it holds the header alone when there are no samples.
    out.write(text);
    if (!out.commit()) return ExportStatus::failure("cannot write '" + path + "': " + systemMessage(out.error()));
    return ExportStatus::success();
}
