/*
 * Drives a kmsim child process from tests. SimProcess forks and execs the simulator with its own
 * socket path, then reads the serial device path from the first line of its standard output.
 * PtyClient opens that device raw and reads with timeouts, quiet gaps and hang-up detection.
 * UsbClient points KM4710_SOCKET at the simulator's socket before loading the library, then runs
 * the block exchange through its two exported functions. A SimProcess comes first, since the other
 * two need its device() and socket().
 */
#pragma once
// Test side of the simulator: starts kmsim, talks to it over the pseudo-terminal as a
// serial port and over libKM4710.so loaded with the dynamic loader, as the program does.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// A running kmsim; stopped (SIGTERM, then waited for) on destruction.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args)
    {
        // The counter gives each simulator started in one process its own socket path.
        static int counter = 0;
        m_socket = "/tmp/kmsim-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".sock";
        args.insert(args.begin(), {KMSIM_PATH, "--socket", m_socket});
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        // In the child: SIGTERM arrives if the test process dies, and standard output goes into
        // the pipe. execv only returns on failure, and _exit(127) then ends the child without
        // running the parent's destructors.
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(KMSIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line is the serial device path.
        std::string line;
        char c;
        pollfd pfd{out[0], POLLIN, 0};
        // Each byte gets its own 5 s poll, and a closed pipe, a timeout or a newline ends the
        // loop, so m_device stays empty if the simulator printed nothing.
        while (::poll(&pfd, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_device = line;
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& device() const { return m_device; }
    const std::string& socket() const { return m_socket; }
    // Signal 0 only checks that the process exists; a child that exited but was not reaped still
    // counts.
    bool running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_device, m_socket;
};

// The PC's end of the serial line.
class PtyClient {
public:
    explicit PtyClient(const std::string& device, speed_t speed = B57600)
    {
        // Non-blocking, so read() is paced by poll and never hangs; O_NOCTTY keeps the
        // pseudo-terminal from becoming the controlling terminal.
        m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // Raw mode passes bytes through unchanged, with no echo or line editing.
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speed);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~PtyClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    bool send(const Bytes& b) { return ::write(m_fd, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }

    // Reads until `want` bytes arrived, the line stays quiet for `quietMs` after the first
    // byte (when quietMs > 0), or `timeoutMs` passed. hungUp reports a closed line.
    Bytes read(std::size_t want, int timeoutMs, int quietMs = 0, bool* hungUp = nullptr)
    {
        Bytes out;
        const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        auto last = SteadyClock::now();
        std::uint8_t buf[65536];
        // Each pass polls for at most 20 ms, so the timeout and the quiet gap are checked at about
        // that granularity; each read is capped at the bytes still wanted, so out never exceeds
        // want.
        while (out.size() < want && SteadyClock::now() < end) {
            if (quietMs > 0 && !out.empty() && SteadyClock::now() - last > std::chrono::milliseconds(quietMs))
                break;
            pollfd pfd{m_fd, POLLIN, 0};
            const int r = ::poll(&pfd, 1, 20);
            if (r > 0 && (pfd.revents & POLLIN)) {
                const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, want - out.size()));
                if (n > 0) {
                    out.insert(out.end(), buf, buf + n);
                    last = SteadyClock::now();
                    m_lastByteAt = last;
                    // out holding exactly n bytes means this was the call's first chunk, so
                    // firstByteAt and lastByteAt describe the latest call that got data.
                    if (out.size() == static_cast<std::size_t>(n))
                        m_firstByteAt = last;
                    continue;
                }
            }
            // A hang-up only ends the read when no data was readable in the same poll, so queued
            // bytes are drained first.
            if (r > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
        }
        return out;
    }
    // Bytes that arrived and were not read yet.
    int waiting() const
    {
        int n = 0;
        // -1 on ioctl failure, which waitForWaiting treats as below any non-negative count.
        return ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : -1;
    }
    // Waits until at least `bytes` are waiting, without reading them.
    bool waitForWaiting(int bytes, int timeoutMs) const
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        while (waiting() < bytes) {
            if (SteadyClock::now() > end)
                return false;
            ::poll(nullptr, 0, 5);
        }
        return true;
    }
    // No quiet gap: returns when want bytes arrived, or after timeoutMs with whatever came; the
    // send result is not checked.
    Bytes exchange(const Bytes& command, std::size_t want, int timeoutMs = 2000)
    {
        send(command);
        return read(want, timeoutMs);
    }
    SteadyClock::time_point firstByteAt() const { return m_firstByteAt; }
    SteadyClock::time_point lastByteAt() const { return m_lastByteAt; }

private:
    int m_fd = -1;
    SteadyClock::time_point m_firstByteAt{}, m_lastByteAt{};
};

// The instrument library as the program binds it, and the program's exchange over it.
class UsbClient {
public:
    using Fn = int (*)(int, unsigned char*, int, int);

    // The variable is set before dlopen; RTLD_NOW resolves every symbol at load, so a broken
    // library fails here rather than on first call.
    explicit UsbClient(const std::string& socketPath)
    {
        ::setenv("KM4710_SOCKET", socketPath.c_str(), 1);
        m_lib = ::dlopen(KM4710_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_lib) {
            write = reinterpret_cast<Fn>(::dlsym(m_lib, "WriteData23xx"));
            readFn = reinterpret_cast<Fn>(::dlsym(m_lib, "ReadData23xx"));
        }
    }
    ~UsbClient()
    {
        if (m_lib)
            ::dlclose(m_lib);
    }
    bool ok() const { return write && readFn; }

    // One command block and its reply: 0 success, 1..5 the failed step.
    int transact(const Bytes& frame, Bytes& reply, std::size_t replyLength = 4096, int commandLength = 4096)
    {
        Bytes block(static_cast<std::size_t>(commandLength), 0);
        std::copy_n(frame.begin(), std::min(frame.size(), block.size()), block.begin());
        // The header carries the block length high byte first: 4096 gives {16, 0}. The frame is
        // zero-padded or cut to that length.
        unsigned char header[2] = {static_cast<unsigned char>(commandLength / 256),
                                   static_cast<unsigned char>(commandLength % 256)};
        if (write(1, header, 2, 1000) != 2)
            return 1;
        // Any byte other than 1 after a successful read counts as a refusal, step 3.
        unsigned char accept = 0xEE;
        if (readFn(0, &accept, 1, 1000) != 1)
            return 2;
        if (accept != 1)
            return 3;
        if (write(3, block.data(), commandLength, 1000) != commandLength)
            return 4;
        reply.assign(replyLength, 0);
        // The reply must fill replyLength exactly and gets 10 s, against 1 s for the other steps.
        if (readFn(2, reply.data(), static_cast<int>(replyLength), 10000) != static_cast<int>(replyLength))
            return 5;
        return 0;
    }

    Fn write = nullptr;
    Fn readFn = nullptr;

private:
    void* m_lib = nullptr;
};
