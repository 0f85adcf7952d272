#pragma once
// The local-socket protocol between libKM4710.so and kmsim. Header-only and shared by both
// sides.
//
// Request: 12 bytes (op 'W' or 'R', pipe, 2 zero bytes, length LE32, timeout ms LE32), for
// 'W' followed by the bytes. Answer: a LE32 count, for 'R' followed by that many bytes.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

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

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// Moves exactly n bytes through the socket. False when the peer closes, on an error, at the
// deadline, or once *running turns false (checked at least every 200 ms).
inline bool moveAll(int fd, std::uint8_t* p, std::size_t n, bool sending, Deadline deadline,
                    const std::atomic<bool>* running)
{
    using namespace std::chrono;
    while (n > 0) {
        if (running && !*running)
            return false;
        const auto now = steady_clock::now();
        if (now >= deadline)
            return false;
        const long long left = deadline == kNoDeadline ? 200 : duration_cast<milliseconds>(deadline - now).count();
        pollfd pfd{fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 200)));
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        const ssize_t k = sending ? ::send(fd, p, n, MSG_NOSIGNAL) : ::recv(fd, p, n, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

inline bool sendAll(int fd, const std::uint8_t* p, std::size_t n, Deadline deadline = kNoDeadline,
                    const std::atomic<bool>* running = nullptr)
{
    return moveAll(fd, const_cast<std::uint8_t*>(p), n, true, deadline, running);
}

inline bool recvAll(int fd, std::uint8_t* p, std::size_t n, Deadline deadline = kNoDeadline,
                    const std::atomic<bool>* running = nullptr)
{
    return moveAll(fd, p, n, false, deadline, running);
}

}  // namespace usbrelay
