/*
 * Serves the instrument over a pseudo-terminal with two threads. readLoop polls the master side,
 * splits the input into commands, hands each one to the instrument and queues its timed emissions.
 * writeLoop takes each queued item once it is due and sends it through sendPaced, which throttles
 * to the line rate and applies the line faults. The queue, guarded by m_mutex and signalled
 * through m_cv, is how the reader passes items to the writer; m_running, m_lineClosed and
 * m_abortUpload are atomics read by both threads. open must succeed before start, and stop joins
 * both threads before it closes the descriptors and removes the symlink.
 */
#include "SerialServer.h"

#include "LineSpeed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

namespace {
// A partial command older than this is line noise; the instrument forgets it.
constexpr auto kStaleInput = 500ms;
// At 57600 baud (5760 bytes a second), 32 bytes take about 5.6 ms.
constexpr std::size_t kPacingBurst = 32;

// Shows at most max bytes, then the total. For example, 30 bytes with max 24 print 24 hex pairs
// followed by "... (30 bytes)".
std::string hexLine(const char* prefix, const std::uint8_t* p, std::size_t n, std::size_t max = 24)
{
    std::string s = prefix;
    // Room for " XX" and the terminating NUL.
    char b[4];
    for (std::size_t i = 0; i < n && i < max; ++i) {
        std::snprintf(b, sizeof b, " %02X", p[i]);
        s += b;
    }
    if (n > max)
        s += " ... (" + std::to_string(n) + " bytes)";
    return s;
}
}  // namespace

SerialServer::SerialServer(Instrument& instrument, LineFaults& faults, SerialOptions options, Logger log)
    : m_instrument(instrument), m_faults(faults), m_options(std::move(options)), m_log(std::move(log))
{
}

SerialServer::~SerialServer() { stop(); }

bool SerialServer::open(std::string& error)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. If a later
    // step fails, the descriptors already opened stay in the members and are closed by stop, which
    // the destructor calls.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_path = name;
    // Keeping the PC side open here means the line survives the program closing and
    // reopening its port, and puts it in raw mode before anyone reads it (an echoing line
    // discipline would hand our own replies back to us).
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver. The B57600 set next
    // is only the line's nominal speed; pacing uses m_options.baud or the program's own rate.
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetspeed(&tio, B57600);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    if (!m_options.linkPath.empty()) {
        struct stat st{};
        // lstat examines the link itself. An existing symlink is replaced, but any other kind of
        // file is refused.
        if (::lstat(m_options.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = "will not replace " + m_options.linkPath + ": it exists and is not a symlink";
                return false;
            }
            ::unlink(m_options.linkPath.c_str());
        }
        if (::symlink(name, m_options.linkPath.c_str()) != 0) {
            error = "cannot make the link " + m_options.linkPath + ": " + std::strerror(errno);
            return false;
        }
        // Only a link this object made is removed later.
        m_linkMade = true;
    }
    return true;
}

void SerialServer::start()
{
    // Set before the threads start, so their loops do not exit at once.
    m_running = true;
    m_writer = std::thread([this] { writeLoop(); });
    m_reader = std::thread([this] { readLoop(); });
}

void SerialServer::stop()
{
    // The notify wakes a writer blocked in wait. Both joins come before the closes, so no thread
    // is still using a descriptor when it is closed.
    m_running = false;
    m_cv.notify_all();
    if (m_reader.joinable())
        m_reader.join();
    if (m_writer.joinable())
        m_writer.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With the descriptors at -1 and the link flag cleared, a second call finds nothing to join,
    // close or unlink.
    m_master = m_slave = -1;
    removeLink();
}

void SerialServer::removeLink()
{
    if (m_linkMade)
        ::unlink(m_options.linkPath.c_str());
    m_linkMade = false;
}

// Runs on the reader thread, so it joins only the writer, and readLoop returns right after.
// Setting m_lineClosed ends writeLoop and writeAll. The later stop still joins the reader, and
// skips the descriptors because they are now -1.
void SerialServer::closeLine()
{
    m_log("closing the serial line (fault on demand)");
    m_lineClosed = true;
    m_cv.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    ::close(m_master);
    ::close(m_slave);
    m_master = m_slave = -1;
    removeLink();
}

// A handshake opens a session: whatever an earlier session left unsent or unread (the
// program closed its port mid-answer) is gone, as it would be on a freshly opened port, so
// the handshake reply arrives alone.
void SerialServer::startSession()
{
    // The writer flushes once it has let go of what it is sending.
    std::lock_guard lock(m_mutex);
    // Items queued by the earlier session are dropped. An item the writer is already sending is
    // outside the queue; if it is an upload, it stops on the m_abortUpload flag the reader set
    // just before this call.
    m_queue.clear();
    // A flush item, due at once, ahead of everything queued afterwards.
    m_queue.push_back(Item{Clock::now(), {}, false, true});
    m_cv.notify_all();
}

void SerialServer::enqueue(std::vector<Emission> emissions)
{
    if (emissions.empty())
        return;
    std::lock_guard lock(m_mutex);
    // Delays add up: each one counts from the due time of the emission before it. Delays of 0, 20
    // and 30 ms give due times of now, now+20 and now+50 ms.
    auto due = Clock::now();
    for (Emission& e : emissions) {
        due += std::chrono::milliseconds(e.delayMs);
        m_queue.push_back(Item{due, std::move(e.bytes), e.upload, false});
    }
    m_cv.notify_all();
}

void SerialServer::readLoop()
{
    protocol::CommandReader reader;
    auto lastInput = Clock::now();
    std::uint8_t buf[4096];
    while (m_running && !m_lineClosed) {
        pollfd pfd{m_master, POLLIN, 0};
        // The 50 ms timeout makes the loop check m_running and the stale input timer at least that
        // often.
        const int r = ::poll(&pfd, 1, 50);
        if (r > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                m_log(hexLine("serial in ", buf, static_cast<std::size_t>(n)));
                reader.feed({buf, static_cast<std::size_t>(n)});
                lastInput = Clock::now();
            }
        } else if (r > 0) {
            std::this_thread::sleep_for(50ms);  // nobody on the other side
        }
        // Every complete command is drained, including after a poll timeout.
        while (auto cmd = reader.next()) {
            // The command that triggers the close fault never reaches the instrument.
            if (m_faults.options().closeOn == cmd->code) {
                closeLine();
                return;
            }
            // Any new command ends an upload in progress; sendPaced checks the flag before each
            // chunk.
            m_abortUpload = true;
            // The session flush is queued before this command's own emissions, so the handshake
            // reply follows the flush.
            if (cmd->code == protocol::cmdHandshake)
                startSession();
            enqueue(m_instrument.handleSerial(*cmd));
        }
        // lastInput moves only when bytes arrive, so a partial command with no further bytes for
        // more than 500 ms is dropped.
        if (reader.pending() > 0 && Clock::now() - lastInput > kStaleInput) {
            m_log("serial: dropped " + std::to_string(reader.pending()) + " bytes of an incomplete command");
            reader.clear();
        }
    }
}

void SerialServer::writeLoop()
{
    // The lock is held except while an item is sent, which is when the reader can enqueue.
    std::unique_lock lock(m_mutex);
    while (m_running && !m_lineClosed) {
        if (m_queue.empty()) {
            m_cv.wait(lock, [&] { return !m_running || m_lineClosed || !m_queue.empty(); });
            continue;
        }
        if (Clock::now() < m_queue.front().due) {
            // After waking, the loop checks again, because the front item may have changed (for
            // example, startSession cleared the queue).
            m_cv.wait_until(lock, m_queue.front().due);
            continue;
        }
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while sending, so the reader can queue items and flag an abort at the same
        // time.
        lock.unlock();
        if (item.flush)
            ::tcflush(m_slave, TCIFLUSH);
        else
            sendPaced(item);
        lock.lock();
    }
}

bool SerialServer::writeAll(const std::uint8_t* p, std::size_t n)
{
    // The master is non-blocking. EAGAIN and EINTR, and a zero-byte write, lead to a poll of up to
    // 100 ms for room. The result is false on any other error, or when stopping leaves bytes
    // unwritten.
    while (n > 0 && m_running && !m_lineClosed) {
        const ssize_t k = ::write(m_master, p, n);
        if (k > 0) {
            p += k;
            n -= static_cast<std::size_t>(k);
            continue;
        }
        if (k < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
    }
    return n == 0;
}

void SerialServer::sendPaced(const Item& item)
{
    int baud = m_options.baud;
    if (m_options.followProgram) {
        const int programs = terminalBaudRate(m_slave);
        if (programs > 0)
            baud = programs;
    }
    // For example, 57600 baud gives 5760 bytes a second.
    const double bytesPerSecond = baud / 10.0;  // 8N1: ten bits a byte
    // Marks the start of the upload for the fault counters and clears any earlier abort. A command
    // that arrives afterwards sets the flag again.
    if (item.upload) {
        m_faults.startUpload();
        m_abortUpload = false;
    }
    const auto now = Clock::now();
    // The pacing budget restarts only when the line has drained. Back-to-back items share one
    // epoch, so a new item cannot burst ahead of bytes that are still going out at the line rate.
    if (now >= m_lineFreeAt) {
        m_epoch = now;
        m_sentSinceEpoch = 0;
    }
    m_log(hexLine("serial out", item.bytes.data(), item.bytes.size()));
    std::uint8_t chunk[512];
    std::size_t pos = 0;
    while (pos < item.bytes.size() && m_running && !m_lineClosed) {
        if (item.upload && m_abortUpload) {
            m_log("serial: upload abandoned after " + std::to_string(pos) + " bytes (new command)");
            return;
        }
        std::size_t n = std::min(item.bytes.size() - pos, sizeof chunk);
        if (m_options.pacing) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - m_epoch).count();
            // The number of bytes allowed by now. For example, 10 ms after the epoch at 5760
            // bytes/s: floor(57.6)+1 = 58.
            const auto due = static_cast<std::size_t>(std::floor(elapsed * bytesPerSecond)) + 1;
            // Wake for a few bytes at a time (about 5 ms at 57600 baud), not for each one.
            const std::size_t want = std::min<std::size_t>(n, kPacingBurst);
            // When fewer than want bytes are allowed, it sleeps until byte number sent+want is
            // due, at (sent+want-1)/rate. With 58 bytes sent and want 32, that is 89/5760 s, about
            // 15.5 ms after the epoch.
            if (due < m_sentSinceEpoch + want) {
                const double nextAt = static_cast<double>(m_sentSinceEpoch + want - 1) / bytesPerSecond;
                std::this_thread::sleep_until(m_epoch + std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::duration<double>(nextAt)));
                continue;
            }
            // Sends every byte allowed so far, at most one 512-byte chunk.
            n = std::min(n, due - m_sentSinceEpoch);
        }
        if (item.upload) {
            // The fault allowance may shorten the chunk. Zero stalls the upload, and the rest of
            // the item is never sent.
            const std::size_t allowed = m_faults.uploadAllowance(n);
            if (allowed == 0) {
                m_log("serial: upload stalled after " + std::to_string(pos) + " bytes (fault on demand)");
                return;
            }
            n = allowed;
        }
        std::memcpy(chunk, item.bytes.data() + pos, n);
        // apply may change how many bytes go out, but pos and the pacing count advance by n, the
        // source bytes consumed.
        const std::size_t out = m_faults.apply(chunk, n);
        if (!writeAll(chunk, out))
            return;
        pos += n;
        m_sentSinceEpoch += n;
    }
    // The time at which the last byte sent clears the line at the line rate; the next item
    // compares against it.
    m_lineFreeAt = m_epoch + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(m_sentSinceEpoch) / bytesPerSecond));
}
