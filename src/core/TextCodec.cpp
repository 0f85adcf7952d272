#include "TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// One descriptor per direction and thread, opened on first use: opening one costs far more
// than converting a settings value.
iconv_t converter(const char* to, const char* from)
{
    struct Cached {
        iconv_t cd;
        ~Cached()
        {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    if (std::string_view(to) == "UTF-8") {
        thread_local const Cached toUtf8{iconv_open(to, from)};
        return toUtf8.cd;
    }
    thread_local const Cached toGbk{iconv_open(to, from)};
    return toGbk.cd;
}

// Runs iconv over the whole input; on an invalid or unconvertible sequence emits `bad` and
// skips one character (one byte of GBK, one sequence of UTF-8).
std::string convert(const char* to, const char* from, std::string_view in, std::string_view bad)
{
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): show it, skip one byte.
        out.append(bad);
        std::size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            const std::string_view rest(src, srcLeft);
            skip = std::max<std::size_t>(1, utf8SequenceLength(rest, 0));
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return out;
}

// Length of the UTF-8 sequence at s[i], or 0 when it is not a valid one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned minCode = 0;
    unsigned code = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) { n = 2; code = c & 0x1F; minCode = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; code = c & 0x0F; minCode = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; code = c & 0x07; minCode = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        code = (code << 6) | (cc & 0x3F);
    }
    if (code < minCode || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

std::string gbkToUtf8(std::string_view gbk)
{
    if (isAscii(gbk)) return std::string(gbk);
    return convert("UTF-8", "GBK", gbk, kReplacement);
}

std::string utf8ToGbk(std::string_view utf8)
{
    if (isAscii(utf8)) return std::string(utf8);
    return convert("GBK", "UTF-8", utf8, "?");
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
