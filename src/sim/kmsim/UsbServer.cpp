/*
 * Serves the USB side over a Unix stream socket. acceptLoop takes connections and runs serve for
 * each on its own thread; serve decodes fixed-size relay requests into pipe writes and reads. A
 * two-byte write on pipe 1 starts an exchange and queues an acceptance byte on pipe 0. The next
 * write on pipe 3 is parsed as a command, and any reply is queued on pipe 2 with a ready time.
 * m_busyUntil is shared by all connections under m_mutex, and makes headers be refused while a
 * delayed reply is pending. stop ends the acceptor, joins every client, then closes and unlinks
 * the socket.
 */
#include "UsbServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>

#include "UsbRelay.h"

namespace {

// Rejects an empty path and one with no room for the terminating NUL; the copy includes the NUL.
bool makeAddress(const std::string& path, sockaddr_un& addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

UsbServer::UsbServer(Instrument& instrument, LineFaults& faults, std::string socketPath, Logger log)
    : m_instrument(instrument), m_faults(faults), m_path(std::move(socketPath)), m_log(std::move(log))
{
}

UsbServer::~UsbServer() { stop(); }

bool UsbServer::open(std::string& error)
{
    sockaddr_un addr;
    if (!makeAddress(m_path, addr)) {
        error = "unusable socket path: " + m_path;
        return false;
    }
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        error = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    // EADDRINUSE means a socket file already exists at the path.
    if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE) {
            error = "cannot bind " + m_path + ": " + std::strerror(errno);
            return false;
        }
        // Left behind by a simulator that was killed, or still in use?
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A successful connect means some process is listening. A refusal means the file was left
        // behind, so it is unlinked and bound again.
        const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(probe);
        if (live) {
            error = "another simulator is serving " + m_path + " (use --socket PATH or --no-usb)";
            return false;
        }
        ::unlink(m_path.c_str());
        if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            error = "cannot bind " + m_path + ": " + std::strerror(errno);
            return false;
        }
    }
    // The backlog is 4 pending connections.
    if (::listen(m_listen, 4) != 0) {
        error = "cannot listen on " + m_path + ": " + std::strerror(errno);
        return false;
    }
    // Recorded so that stop unlinks only a socket this object bound.
    m_bound = true;
    return true;
}

void UsbServer::start()
{
    m_running = true;
    m_acceptor = std::thread([this] { acceptLoop(); });
}

void UsbServer::stop()
{
    // The acceptor polls in 200 ms steps, so it sees the flag and returns within about that time.
    m_running = false;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<Client> clients;
    {
        std::lock_guard lock(m_mutex);
        // The clients are swapped out under the lock and joined outside it, because client threads
        // take m_mutex in busy() and when extending m_busyUntil.
        clients.swap(m_clients);
    }
    for (Client& c : clients)
        c.thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
    if (m_bound)
        ::unlink(m_path.c_str());
    m_bound = false;
}

void UsbServer::reapFinished()
{
    std::vector<Client> ended;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            // Set only after serve has returned, so the join below does not wait on a running
            // connection.
            if (it->finished->load()) {
                ended.push_back(std::move(*it));
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Client& c : ended)
        c.thread.join();
}

bool UsbServer::busy()
{
    std::lock_guard lock(m_mutex);
    return std::chrono::steady_clock::now() < m_busyUntil;
}

void UsbServer::acceptLoop()
{
    while (m_running) {
        reapFinished();
        pollfd pfd{m_listen, POLLIN, 0};
        // A timeout or an error simply loops, which also reaps ended clients and rechecks
        // m_running.
        if (::poll(&pfd, 1, 200) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        m_log("usb: library connected");
        // Shared, so the flag outlives both the thread's lambda and the Client entry.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(m_mutex);
        m_clients.push_back({std::thread([this, fd, finished] {
                                 serve(fd);
                                 *finished = true;
                             }),
                             finished});
    }
}

// One connection is one program holding the library: its pipes and the exchange state.
void UsbServer::serve(int fd)
{
    using Clock = std::chrono::steady_clock;
    struct Transfer {
        protocol::Bytes bytes;
        Clock::time_point ready{};  // not readable before this
    };
    // Keyed by pipe number. A read on any other pipe creates an empty queue and times out with a
    // zero count.
    std::map<int, std::deque<Transfer>> pipes;  // transfers waiting on pipes 0 and 2
    bool headerAccepted = false;
    std::size_t announced = 0;
    std::vector<std::uint8_t> data;
    while (m_running) {
        std::uint8_t req[usbrelay::kRequestBytes];
        // A request that cannot be received in full ends the connection.
        if (!usbrelay::recvAll(fd, req, sizeof req, usbrelay::kNoDeadline, &m_running))
            break;
        // Request layout: op in byte 0, pipe in byte 1, little-endian length at byte 4,
        // little-endian timeout in ms at byte 8.
        const std::uint8_t op = req[0];
        const int pipe = req[1];
        const std::uint32_t length = usbrelay::getLe32(req + 4);
        const std::uint32_t timeoutMs = usbrelay::getLe32(req + 8);
        // An oversized length or an unknown op drops the connection without an answer.
        if (length > usbrelay::kMaxTransfer || (op != usbrelay::kOpWrite && op != usbrelay::kOpRead))
            break;
        // Every answer starts with a little-endian 32-bit byte count.
        std::uint8_t answer[4];
        if (op == usbrelay::kOpWrite) {
            data.resize(length);
            if (!usbrelay::recvAll(fd, data.data(), length, usbrelay::kNoDeadline, &m_running))
                break;
            std::uint32_t accepted = 0;
            if (pipe == 1 && length == 2) {
                // A new exchange: whatever the PC did not collect from the last one is gone.
                pipes.clear();
                // The header carries a big-endian length; bytes 0x00 0x0C announce 12.
                announced = (std::size_t{data[0]} << 8) | data[1];
                // Busy with a test or a record fetch, the instrument takes no new command.
                headerAccepted = !m_faults.options().usbRefuse && !busy();
                pipes[0].push_back({{static_cast<std::uint8_t>(headerAccepted ? 1 : 0)}});
                // The header write itself is always counted as taken in full, even when refused;
                // the refusal travels in the pipe 0 byte.
                accepted = 2;
            } else if (pipe == 3 && headerAccepted) {
                headerAccepted = false;
                accepted = length;
                // An announced length limits the parse, and 0 means the whole write; for example,
                // 12 announced with 64 written parses 12 bytes.
                const std::size_t n = std::min<std::size_t>(length, announced ? announced : length);
                const auto cmd = protocol::parseUsbCommand({data.data(), n});
                if (cmd && m_faults.options().closeOn == cmd->code) {
                    m_log("usb: closing the connection (fault on demand)");
                    break;
                }
                if (cmd) {
                    // The header request starts an upload; the stall counts from there.
                    if (cmd->code == protocol::cmdGetData && cmd->data.size() >= 4 && cmd->data[2] == 0)
                        m_faults.startUpload();
                    UsbReply reply = m_instrument.handleUsb(*cmd);
                    if (reply.upload) {
                        // Unlike the serial side, a partial allowance drops the whole reply rather
                        // than sending part of it.
                        const std::size_t allowed = m_faults.uploadAllowance(reply.bytes.size());
                        if (allowed < reply.bytes.size()) {
                            m_log("usb: upload stalled (fault on demand)");
                            reply.bytes.clear();
                        }
                    }
                    if (!reply.bytes.empty()) {
                        reply.bytes.resize(m_faults.apply(reply.bytes.data(), reply.bytes.size()));
                        const auto ready = Clock::now() + std::chrono::milliseconds(reply.readyAfterMs);
                        // Only delayed replies extend the busy time. std::max keeps a shorter
                        // delay from cutting an earlier, longer one.
                        if (reply.readyAfterMs > 0) {
                            std::lock_guard lock(m_mutex);
                            m_busyUntil = std::max(m_busyUntil, ready);
                        }
                        // A reply left empty queues nothing, so the PC's read on pipe 2 times out
                        // with a zero count.
                        pipes[2].push_back({std::move(reply.bytes), ready});
                    }
                } else {
                    m_log("usb: command block not understood");
                }
            }
            usbrelay::putLe32(answer, accepted);
            if (!usbrelay::sendAll(fd, answer, sizeof answer))
                break;
        } else {
            auto& queue = pipes[pipe];
            // Nothing to send, or the reply of work still going on: the device lets the read
            // wait, and a read that times out first gets a short count.
            const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
            const auto readable = [&] { return !queue.empty() && Clock::now() >= queue.front().ready; };
            // Sleeps at most 20 ms, or the remaining time plus 1 ms; with 7 ms left, it sleeps 8
            // ms.
            while (m_running && !readable() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(
                    20, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1)));
            // A timed-out read gets a count of 0 and no data.
            if (!readable()) {
                usbrelay::putLe32(answer, 0);
                if (!usbrelay::sendAll(fd, answer, sizeof answer))
                    break;
                continue;
            }
            protocol::Bytes& front = queue.front().bytes;
            // A read shorter than the transfer takes its head and leaves the rest queued; a
            // 100-byte reply read 64 at a time arrives as 64 and then 36 bytes.
            const std::size_t n = std::min<std::size_t>(front.size(), length);
            usbrelay::putLe32(answer, static_cast<std::uint32_t>(n));
            if (!usbrelay::sendAll(fd, answer, sizeof answer) || !usbrelay::sendAll(fd, front.data(), n))
                break;
            if (n == front.size())
                queue.pop_front();
            else
                front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    ::close(fd);
    m_log("usb: library disconnected");
}
