/*
 * Converts a measurement model to and from a binary test file: a header of kHeaderSize bytes, the
 * capture arrays its test mode stores, then a title block. One field list, walkHeader, drives both
 * HeaderWriter, which appends bytes, and HeaderReader, which consumes them with bounds checks.
 * Decoding fills a TestFileContents that starts from base settings and is committed into the model
 * only on Ok, so a failed read leaves the model as it was. Loading reads with POSIX calls up to
 * the largest valid size; writing hands the encoded bytes to an atomic writer.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "IniFile.h"
#include "UDataCenter.h"

namespace {
constexpr std::size_t kHeaderSize = 4000;
// The last two header bytes hold the little-endian flag and the capture interval; they lie outside
// the walked fields and are set and read directly.
constexpr std::size_t kLittleEndianAt = 3998;
constexpr std::size_t kIntervalAt = 3999;
constexpr std::size_t kRestTextBytes = 13;  // length byte + 12 characters reach the file

// The header's fields in file order, walked by an encoder or a decoder so the two can never
// disagree on the layout.
template <typename Io>
bool walkHeader(Io& io, TDataTableType& s)
{
    // The && chain stops at the first field that fails. fixed writes its constant while the reader
    // skips the byte unchecked; testVoltage travels in the io object, not in s; ignoredByte writes
    // SampleRate but the reader drops it, so the decoded SampleRate is the base one.
    auto& r = s.Rest;
    return io.fixed(0) && io.byte(s.iTestMode) && io.byte(s.iM3TestTime) && io.byte(s.iCaptureRate) &&
           io.byte(s.iDuanKouShu) && io.fixed(0) && io.byte(s.iResSetUp) && io.be16(s.iTestResLength) &&
           io.be16(s.iTestResDistance) && io.be16(s.iTestResAdd) && io.be16(s.iOutSddyS) && io.byte(s.iSpeedPage) &&
           io.be16(s.iTT11) && io.be16(s.iTT12) && io.be16(s.iTT2) && io.be16(s.iSS11) && io.be16(s.iSS12) &&
           io.be16(s.iSS2) && io.be16(s.iPP11) && io.be16(s.iPP12) && io.be16(s.iPP21) && io.be16(s.iPP22) &&
           io.fixed(0) && io.byte(s.iSourceMode) && io.be16(s.iSetVoltage) && io.fixed(0) && io.byte(s.iOperateMode) &&
           io.be16(s.iOpenTime) && io.be16(s.iCloseTime) && io.be16(s.iOpenCloseDelay) && io.be16(s.iCloseOpenDelay) &&
           io.be16(s.iOpenCloseOpenDelay1) && io.be16(s.iOpenCloseOpenDelay2) && io.be16(s.iCloseOpenCloseDelay1) &&
           io.be16(s.iCloseOpenCloseDelay2) && io.be16(s.iM1StartVoltage) && io.be16(s.iM1StopVoltage) &&
           io.byte(s.iM1VoltageOffset) && io.byte(s.iM1TimeOffset) && io.byte(s.iLowVolTrig) && io.fixed(1) &&
           io.byte(s.iTrigModeVoltage) && io.byte(s.iTrigModeCurrent) && io.byte(s.iTrigModeSensor) &&
           io.byte(s.iTrigModeCloseOpen) && io.lowByte(s.iTrigCurrent) && io.text(r.strRestXHGG) &&
           io.text(r.strRestZZDW) && io.text(r.strRestCCBH) && io.byte(r.iRestSetY) && io.byte(r.iRestSetM) &&
           io.byte(r.iRestSetD) && io.text(r.strRestSYDD) && io.text(r.strRestSYDW) && io.text(r.strRestSYRY) &&
           io.text(r.strRestSYYQ) && io.text(r.strRestBZ) && io.year2000(r.iRestTestY) && io.byte(r.iRestTestM) &&
           io.byte(r.iRestTestD) && io.byte(r.iRestTestH) && io.byte(r.iRestTestN) && io.byte(r.iRestTestS) &&
           io.byte(io.testVoltage) && io.ignoredByte(s.SampleRate) && io.byte(s.InterPowerMode);
}

struct HeaderWriter {
    std::vector<std::uint8_t>& out;
    std::uint8_t testVoltage;

    bool put(std::uint8_t b) { out.push_back(b); return true; }
    bool fixed(std::uint8_t v) { return put(v); }
    // Only the low byte is kept, so 300 is written as 44.
    template <typename T> bool byte(T& v) { return put(static_cast<std::uint8_t>(v & 0xFF)); }
    template <typename T> bool ignoredByte(T& v) { return byte(v); }
    bool lowByte(std::int32_t& v) { return byte(v); }
    // High byte first: 1500 becomes 0x05, 0xDC.
    bool be16(std::int32_t& v) { return put(static_cast<std::uint8_t>((v >> 8) & 0xFF)) && put(static_cast<std::uint8_t>(v & 0xFF)); }
    bool text(String13& t)
    {
        out.insert(out.end(), t.raw.begin(), t.raw.begin() + kRestTextBytes);
        return true;
    }
    // Years since 2000 in one byte, so 2024 is written as 24.
    bool year2000(std::uint16_t& y) { return put(static_cast<std::uint8_t>((y - 2000) & 0xFF)); }
};

struct HeaderReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t testVoltage = 0;

    bool get(std::uint8_t& b)
    {
        if (pos >= size) return false;
        b = data[pos++];
        return true;
    }
    bool fixed(std::uint8_t) { std::uint8_t b; return get(b); }
    template <typename T> bool byte(T& v)
    {
        std::uint8_t b;
        if (!get(b)) return false;
        v = static_cast<T>(b);
        return true;
    }
    template <typename T> bool ignoredByte(T&) { std::uint8_t b; return get(b); }
    bool lowByte(std::int32_t& v) { return byte(v); }
    bool be16(std::int32_t& v)
    {
        std::uint8_t hi, lo;
        if (!get(hi) || !get(lo)) return false;
        v = hi * 256 + lo;
        return true;
    }
    bool text(String13& t)
    {
        // On a short read pos jumps to size, so every later getter fails too; raw is cleared first
        // so bytes past the stored 13 are zero.
        if (pos + kRestTextBytes > size) {
            pos = size;
            return false;
        }
        t.raw.fill(0);
        std::memcpy(t.raw.data(), data + pos, kRestTextBytes);
        pos += kRestTextBytes;
        return true;
    }
    bool year2000(std::uint16_t& y)
    {
        std::uint8_t b;
        if (!get(b)) return false;
        y = static_cast<std::uint16_t>(b + 2000);
        return true;
    }
};

// Which capture buffers a test of this mode stores, in file order.
std::vector<ByteBuffer*> storedCaptures(RawCapture& raw, int mode)
{
    // Only modes 2, 3 and 4 store arrays, two or three; storedViews must list the matching buffers
    // in the same order, as decoding pairs them by index.
    if (mode == 2) return {&raw.CaptureCurrent, &raw.CaptureContacts};
    if (mode == 3 || mode == 4) return {&raw.CaptureCurrent, &raw.CaptureTravel, &raw.CaptureContacts};
    return {};
}

std::vector<ByteBuffer*> storedViews(RawCapture& raw, int mode)
{
    if (mode == 2) return {&raw.ViewCurrent, &raw.ViewContacts};
    if (mode == 3 || mode == 4) return {&raw.ViewCurrent, &raw.ViewTravel, &raw.ViewContacts};
    return {};
}

TTestTitle titleFromHeader(const TRestParamDataType& r)
{
    TTestTitle title;
    const String13* rest[8] = {&r.strRestXHGG, &r.strRestZZDW, &r.strRestCCBH, &r.strRestSYDD,
                               &r.strRestSYDW, &r.strRestSYRY, &r.strRestSYYQ, &r.strRestBZ};
    auto texts = title.texts();
    for (std::size_t i = 0; i < 8; ++i) texts[i]->assign(rest[i]->bytes());
    // The set year is one byte counted from 1900, so 124 becomes 2024; the test year already came
    // through year2000 as a full year.
    title.iSetY = static_cast<std::uint16_t>(r.iRestSetY + 1900);
    title.iSetM = r.iRestSetM;
    title.iSetD = r.iRestSetD;
    title.iTestY = r.iRestTestY;
    title.iTestM = r.iRestTestM;
    title.iTestD = r.iRestTestD;
    title.iTestH = r.iRestTestH;
    title.iTestN = r.iRestTestN;
    title.iTestS = r.iRestTestS;
    return title;
}

// The most a valid file can hold: header, three arrays of the longest recording, title.
constexpr std::size_t kLargestFile = kHeaderSize + 3 * (255u * 20000u) + kTitleBlockSize;
}  // namespace

std::vector<std::uint8_t> EncodeTestFile(const MeasurementModel& m)
{
    std::vector<std::uint8_t> out;
    TDataTableType s = m.TestSettings;
    HeaderWriter w{out, m.Raw.iTestVoltage};
    out.reserve(kHeaderSize + kTitleBlockSize + m.Raw.CaptureCurrent.size() * 3);
    walkHeader(w, s);
    // Fixes the header at kHeaderSize bytes, zero-filling what the fields leave, so the two bytes
    // set next land at their fixed offsets.
    out.resize(kHeaderSize, 0);
    out[kLittleEndianAt] = m.Raw.gbLittleEndianSamples ? 1 : 0;
    out[kIntervalAt] = m.Raw.iCaptureInterval;
    RawCapture& raw = const_cast<RawCapture&>(m.Raw);
    for (const ByteBuffer* b : storedCaptures(raw, s.iTestMode)) {
        // Each buffer carries kBufferHead bytes before and kBufferTail after its samples that are
        // not stored; a buffer no longer than both together adds nothing.
        if (b->size() > kBufferHead + kBufferTail)
            out.insert(out.end(), b->begin() + kBufferHead, b->end() - kBufferTail);
    }
    const auto title = packTitle(m.TestTitle);
    out.insert(out.end(), title.begin(), title.end());
    return out;
}

ReadResult DecodeTestFile(const TDataTableType& base, const std::uint8_t* data, std::size_t size,
                          TestFileContents& out)
{
    // Starting from base keeps every field the header does not carry, such as SampleRate.
    out.TestSettings = base;
    out.Raw = RawCapture{};
    TDataTableType& s = out.TestSettings;
    HeaderReader r{data, size};
    if (!walkHeader(r, s)) return ReadResult::Failed;
    out.Raw.iTestVoltage = r.testVoltage;
    rebuildChannelFlags(s);

    // The walked fields take far fewer bytes than the header, so a file cut inside the header is
    // caught here.
    if (size < kHeaderSize) return ReadResult::Failed;
    out.Raw.gbLittleEndianSamples = data[kLittleEndianAt] != 0;
    // Any stored byte above 1 means 2, and both 0 and 1 mean 1.
    const std::uint8_t interval = data[kIntervalAt] > 1 ? 2 : 1;
    out.Raw.iCaptureInterval = interval;
    s.iTimeInterval = interval;

    std::size_t pos = kHeaderSize;
    // Every stored array is taken to hold n bytes, as the settings just read give it.
    const std::size_t n = captureByteCount(s);
    auto captures = storedCaptures(out.Raw, s.iTestMode);
    auto views = storedViews(out.Raw, s.iTestMode);
    for (std::size_t a = 0; a < captures.size(); ++a) {
        // A short file is known before anything is allocated for it.
        if (size - pos < n) return ReadResult::Failed;
        ByteBuffer& view = *views[a];
        ByteBuffer& capture = *captures[a];
        try {
            // Both buffers get kBufferHead and kBufferTail zero bytes around the n stored ones;
            // the capture then starts as a copy of the view.
            view.assign(n + kBufferHead + kBufferTail, 0);
            capture.assign(n + kBufferHead + kBufferTail, 0);
        } catch (const std::bad_alloc&) {
            out.Raw = RawCapture{};
            return ReadResult::NoMemory;
        }
        std::memcpy(view.data() + kBufferHead, data + pos, n);
        pos += n;
        capture = view;
    }

    // With at least kTitleBlockSize bytes left after the arrays, the title block is unpacked; a
    // shorter tail falls back to the texts and dates in the header.
    out.TestTitle = size - pos >= kTitleBlockSize ? unpackTitle(data + pos) : titleFromHeader(s.Rest);
    return ReadResult::Ok;
}

void CommitTestFile(MeasurementModel& m, TestFileContents&& contents)
{
    m.TestSettings = contents.TestSettings;
    m.TestTitle = contents.TestTitle;
    m.Raw = std::move(contents.Raw);
}

ReadResult DecodeTestFile(MeasurementModel& m, const std::uint8_t* data, std::size_t size)
{
    TestFileContents contents;
    const ReadResult r = DecodeTestFile(m.TestSettings, data, size, contents);
    if (r == ReadResult::Ok) CommitTestFile(m, std::move(contents));
    return r;
}

ReadResult LoadTestFile(const std::string& path, const TDataTableType& base, TestFileContents& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file or a path through a non-directory gives Failed; any other open error gives
    // IoError.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Failed : ReadResult::IoError;
    std::vector<std::uint8_t> data;
    ReadResult result = ReadResult::Ok;
    // Nothing past the largest valid layout is ever looked at.
    struct stat st {};
    std::size_t want = kLargestFile;
    // A regular file is read up to its size, capped at kLargestFile; otherwise, or when fstat
    // fails, up to kLargestFile bytes are read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) want = std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size));
    try {
        data.resize(want);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return ReadResult::NoMemory;
    }
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        // An interrupted read is retried; 0 means end of file, and data is then cut to what
        // arrived.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ReadResult::IoError;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (result != ReadResult::Ok) return result;
    data.resize(got);
    return DecodeTestFile(base, data.data(), data.size(), out);
}

ReadResult ReadTestFile(MeasurementModel& m, const std::string& path)
{
    TestFileContents contents;
    const ReadResult r = LoadTestFile(path, m.TestSettings, contents);
    if (r == ReadResult::Ok) CommitTestFile(m, std::move(contents));
    return r;
}

bool WriteTestFile(const MeasurementModel& m, const std::string& path, int* error)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodeTestFile(m);
    } catch (const std::bad_alloc&) {
        if (error) *error = ENOMEM;
        return false;
    }
    return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}

std::string SaveFailureText(const std::string& message, int error)
{
    // 0 gives the message alone; any other code adds the system's text for it on a new line.
    if (error == 0) return message;
    return message + "\n" + std::strerror(error);
}
