#pragma once
// The instrument's RS232 side on a pseudo-terminal: the PC opens the printed device path
// (or the symlink) as its serial port. What the instrument sends is paced at the line rate.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Instrument.h"
#include "LineFaults.h"

struct SerialOptions {
    std::string linkPath;  // symlink to the device, made at open and removed at stop
    int baud = 57600;
    bool followProgram = false;  // pace at the rate the program set on its end instead
    bool pacing = true;  // false: send at full speed
};

class SerialServer {
public:
    using Logger = std::function<void(const std::string&)>;

    SerialServer(Instrument& instrument, LineFaults& faults, SerialOptions options, Logger log);
    ~SerialServer();
    SerialServer(const SerialServer&) = delete;
    SerialServer& operator=(const SerialServer&) = delete;

    // Creates the pseudo-terminal (raw, 8N1) and the symlink. False with a message on failure.
    bool open(std::string& error);
    const std::string& devicePath() const { return m_path; }
    void start();
    // Stops both threads, closes the line and removes the symlink. Safe to call twice.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Item {
        Clock::time_point due;
        protocol::Bytes bytes;
        bool upload = false;
        bool flush = false;  // discard what the program has not read yet
    };

    void readLoop();
    void writeLoop();
    void sendPaced(const Item& item);
    bool writeAll(const std::uint8_t* p, std::size_t n);
    void enqueue(std::vector<Emission> emissions);
    void startSession();
    void closeLine();
    void removeLink();

    Instrument& m_instrument;
    LineFaults& m_faults;
    SerialOptions m_options;
    Logger m_log;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    bool m_linkMade = false;

    std::thread m_reader, m_writer;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_lineClosed{false};
    std::atomic<bool> m_abortUpload{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Item> m_queue;

    // Pacing: bytes sent since the epoch; the epoch restarts whenever the line fell idle.
    Clock::time_point m_epoch{};
    Clock::time_point m_lineFreeAt{};
    std::size_t m_sentSinceEpoch = 0;
};
