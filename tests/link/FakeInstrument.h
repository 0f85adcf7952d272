/*
 * The constructor opens the pseudo-terminal master and starts a thread that reads commands and
 * plays the script back. path() names the slave side for the code under test to open. setScript
 * and received share m_script and m_received with the thread under m_mutex. The script is copied
 * under the lock and run outside it, so a long reply never holds the lock. The destructor raises
 * m_stop, which every wait in the thread checks, then joins the thread before closing the master.
 */
#pragma once
// A scripted instrument on the master side of a pseudo-terminal: each command the PC sends
// is answered by the test's script, piece by piece with pauses, so batch boundaries and
// silences are under the test's control.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Frame.h"

class FakeInstrument {
public:
    struct Piece {
        int delayMs;
        protocol::Bytes bytes;
    };
    using Script = std::function<std::vector<Piece>(const protocol::Command&)>;

    FakeInstrument()
    {
        // Non-blocking, so a reply nobody reads any more cannot hold up the end of a test.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        // ptsname returns a static buffer; copying it into m_path keeps the name valid.
        m_path = ::ptsname(m_master);
        m_thread = std::thread([this] { run(); });
    }
    ~FakeInstrument()
    {
        // Joining before close keeps the thread from using a closed descriptor.
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    const std::string& path() const { return m_path; }
    void setScript(Script s)
    {
        std::lock_guard lock(m_mutex);
        m_script = std::move(s);
    }
    std::vector<protocol::Command> received()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller's list does not change while the thread keeps appending.
        return m_received;
    }

private:
    void run()
    {
        protocol::CommandReader reader;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // The 20 ms poll timeout lets the loop notice m_stop even when nothing arrives.
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) continue;
            reader.feed({buf, static_cast<std::size_t>(n)});
            // One read may hold several commands or only part of one; the reader carries partial
            // bytes into the next feed.
            while (auto c = reader.next()) {
                Script script;
                {
                    std::lock_guard lock(m_mutex);
                    m_received.push_back(*c);
                    script = m_script;
                }
                // Without a script, commands are still recorded but get no reply.
                if (!script) continue;
                for (const Piece& piece : script(*c)) {
                    // A delay is slept in 10 ms steps, rounded up to the next multiple of 10, so a
                    // stop cuts it short.
                    for (int waited = 0; waited < piece.delayMs && !m_stop; waited += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    writeAll(piece.bytes);
                }
            }
        }
    }
    void writeAll(const protocol::Bytes& b)
    {
        std::size_t done = 0;
        while (done < b.size() && !m_stop) {
            // Writes go in chunks of at most 1024 bytes; a failed or zero write on the
            // non-blocking master is retried after 5 ms until stopped.
            const ssize_t w = ::write(m_master, b.data() + done, std::min<std::size_t>(b.size() - done, 1024));
            if (w > 0) done += static_cast<std::size_t>(w);
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int m_master = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    Script m_script;
    std::vector<protocol::Command> m_received;
};
