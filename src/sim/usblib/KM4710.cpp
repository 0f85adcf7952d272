/*
 * Relays the two exported transfer calls to a simulator over a Unix stream socket. WriteData23xx
 * and ReadData23xx both go through transfer, which checks the arguments, takes a process-wide
 * mutex and then drives ensureConnected and exchange. The mutex guards the shared descriptor and
 * its path, so one request and its answer never interleave with another thread's. The socket path
 * is read again on every call, so a changed path replaces the connection. A broken connection is
 * closed and, when the request cannot have reached the simulator, retried once on a new
 * connection.
 */
#include "KM4710.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "UsbRelay.h"

namespace {

using Clock = std::chrono::steady_clock;

// Slack on top of the caller's timeout for the round trip to the simulator.
constexpr int kRelaySlackMs = 2000;

std::mutex g_mutex;
int g_fd = -1;
std::string g_path;  // where g_fd is connected

void disconnect()
{
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
}

// Keeps the open connection only while the configured path is unchanged. Otherwise it drops the
// connection and connects again, returning false with g_fd at -1 if the path is too long, the
// socket cannot be made or nothing listens.
bool ensureConnected()
{
    const std::string path = usbrelay::defaultSocketPath();
    if (g_fd >= 0 && path == g_path)
        return true;
    disconnect();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    g_fd = fd;
    g_path = path;
    return true;
}

enum class Outcome { Done, Lost, Failed };

// One request and its answer. Lost: the connection broke before the simulator could have
// acted on the request, so it may be sent again on a fresh connection.
Outcome exchange(std::uint8_t op, int pipe, unsigned char* buffer, int length, int timeout, int& count)
{
    // One deadline covers sending, waiting and receiving together, e.g. a 500 ms timeout allows
    // 2500 ms in all.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout + kRelaySlackMs);
    std::uint8_t request[usbrelay::kRequestBytes] = {op, static_cast<std::uint8_t>(pipe), 0, 0};
    usbrelay::putLe32(request + 4, static_cast<std::uint32_t>(length));
    usbrelay::putLe32(request + 8, static_cast<std::uint32_t>(timeout));
    if (!usbrelay::sendAll(g_fd, request, sizeof request, deadline))
        return Outcome::Lost;
    if (op == usbrelay::kOpWrite && !usbrelay::sendAll(g_fd, buffer, static_cast<std::size_t>(length), deadline))
        return Outcome::Failed;
    std::uint8_t answer[4];
    if (!usbrelay::recvAll(g_fd, answer, sizeof answer, deadline))
        return Outcome::Failed;
    const std::uint32_t n = usbrelay::getLe32(answer);
    // A count above the requested length would overrun buffer on a read, so it is rejected before
    // any payload is read.
    if (n > static_cast<std::uint32_t>(length))
        return Outcome::Failed;  // the other side does not speak our protocol
    if (op == usbrelay::kOpRead && n > 0 && !usbrelay::recvAll(g_fd, buffer, n, deadline))
        return Outcome::Failed;
    count = static_cast<int>(n);
    return Outcome::Done;
}

int transfer(std::uint8_t op, int pipe, unsigned char* buffer, int length, int timeout)
{
    // A negative length, a null buffer with bytes to move or a size above kMaxTransfer returns 0,
    // the same as an absent simulator.
    if (length < 0 || (length > 0 && !buffer) || static_cast<std::uint32_t>(length) > usbrelay::kMaxTransfer)
        return 0;
    if (timeout < 0)
        timeout = 0;
    std::lock_guard lock(g_mutex);
    // A simulator restarted since the last call: one retry on a fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A failure on a connection opened in this same attempt is not retried, so only a stale
        // connection earns the second try.
        const bool fresh = g_fd < 0;
        if (!ensureConnected())
            return 0;
        int count = 0;
        const Outcome o = exchange(op, pipe, buffer, length, timeout, count);
        if (o == Outcome::Done)
            return count;
        disconnect();
        if (o == Outcome::Failed || fresh)
            return 0;
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int WriteData23xx(int pipe, unsigned char* buffer, int length,
                                                                    int timeout)
{
    return transfer(usbrelay::kOpWrite, pipe, buffer, length, timeout);
}

extern "C" __attribute__((visibility("default"))) int ReadData23xx(int pipe, unsigned char* buffer, int length,
                                                                   int timeout)
{
    return transfer(usbrelay::kOpRead, pipe, buffer, length, timeout);
}
