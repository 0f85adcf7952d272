#pragma once
// The local-socket protocol between libKM4710.so and kmsim. Header-only and shared by both
// sides.
//
// Request: 12 bytes (op 'W' or 'R', pipe, 2 zero bytes, length LE32, timeout ms LE32), for
// 'W' followed by the bytes. Answer: a LE32 count, for 'R' followed by that many bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace usbrelay {

inline constexpr const char* kSocketEnv = "KM4710_SOCKET";
inline constexpr std::uint8_t kOpWrite = 'W';
inline constexpr std::uint8_t kOpRead = 'R';
inline constexpr std::size_t kRequestBytes = 12;
// A request never moves more than this (the largest transfer is a 200000-byte packet).
inline constexpr std::uint32_t kMaxTransfer = 16u * 1024 * 1024;

inline std::string defaultSocketPath()
{
    if (const char* env = std::getenv(kSocketEnv); env && *env)
        return env;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        struct stat st{};
        if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode))
            return std::string(run) + "/km4710.sock";
    }
    return "/tmp/km4710-" + std::to_string(::getuid()) + ".sock";
}

inline void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t getLe32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace usbrelay
