#pragma once
// The daily communication log: Log/LogFile<day>.txt below the program folder, one
// time-stamped line per frame sent or batch received. Plain C++.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// "发送 E0 AA 55": prefix, then a space and two upper-case hex digits per byte.
std::string hexLine(const std::string& prefix, const std::uint8_t* data, std::size_t n);
inline constexpr const char* kSentPrefix = "发送";
inline constexpr const char* kReceivedPrefix = "收到";

// "LogFile" + day of month (no leading zero) + ".txt".
std::string logFileName(int dayOfMonth);

class CommLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // logDir ends with a path separator. The file of today counts as already seen, so all
    // runs of one day append to the same file.
    explicit CommLog(std::string logDir, Clock clock = {});

    // Appends "<local date time>  <text>". On the first line of a new day the day's file is
    // emptied first (its number was used a month earlier). Failures are swallowed.
    // Thread-safe: the poller logs received batches while the interface thread logs sends.
    void WriteLog(const std::string& text);

    std::string currentFileName() const;  // full path of the file for the clock's now
    const std::string& directory() const { return m_dir; }

private:
    std::string fileNameAt(std::chrono::system_clock::time_point t) const;

    std::string m_dir;
    Clock m_clock;
    std::mutex m_mutex;
    std::string m_lastLogName;
};
