#pragma once
// The instrument's USB side: serves libKM4710.so over a local socket with the pipe
// behaviour of the real device (length header on pipe 1, acceptance on pipe 0, command
// block on pipe 3, reply block or sample packet on pipe 2).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Instrument.h"
#include "LineFaults.h"

class UsbServer {
public:
    using Logger = std::function<void(const std::string&)>;

    UsbServer(Instrument& instrument, LineFaults& faults, std::string socketPath, Logger log);
    ~UsbServer();
    UsbServer(const UsbServer&) = delete;
    UsbServer& operator=(const UsbServer&) = delete;

    // Binds the socket; a stale socket file is replaced, a live one (another kmsim) is not.
    bool open(std::string& error);
    const std::string& socketPath() const { return m_path; }
    void start();
    void stop();

private:
    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void acceptLoop();
    void serve(int fd);
    // Joins the client threads that have ended, so connections do not add up.
    void reapFinished();
    bool busy();

    Instrument& m_instrument;
    LineFaults& m_faults;
    std::string m_path;
    Logger m_log;
    int m_listen = -1;
    bool m_bound = false;
    std::atomic<bool> m_running{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<Client> m_clients;
    // Until then the instrument is at work (a test, a record fetch): it accepts no command
    // and its reply cannot be read yet.
    std::chrono::steady_clock::time_point m_busyUntil{};
};
