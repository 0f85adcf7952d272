/*
 * Keeps the daily communication log. Each WriteLog call stamps the text with the local time from
 * the injected clock, picks the file named after that day of month, and appends one line to it
 * under the mutex. The constructor records today's file as already seen, so only a later change of
 * day empties a file. hexLine formats frame bytes for these lines.
 */
#include "CommLog.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {
std::tm localTime(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r is the reentrant POSIX conversion, so the poller and the interface thread can
    // convert at once without shared static storage.
    localtime_r(&tt, &tm);
    return tm;
}
}  // namespace

std::string hexLine(const std::string& prefix, const std::uint8_t* data, std::size_t n)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = prefix;
    line.reserve(prefix.size() + 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        line += ' ';
        line += kHex[data[i] >> 4];
        line += kHex[data[i] & 0x0F];
    }
    return line;
}

std::string logFileName(int dayOfMonth) { return "LogFile" + std::to_string(dayOfMonth) + ".txt"; }

CommLog::CommLog(std::string logDir, Clock clock)
    : m_dir(std::move(logDir)), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
{
    m_lastLogName = currentFileName();
}

std::string CommLog::fileNameAt(std::chrono::system_clock::time_point t) const
{
    return m_dir + logFileName(localTime(t).tm_mday);
}

std::string CommLog::currentFileName() const { return fileNameAt(m_clock()); }

void CommLog::WriteLog(const std::string& text)
{
    const auto now = m_clock();
    const std::tm tm = localTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);

    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    const std::string name = fileNameAt(now);
    if (name != m_lastLogName) {
        // A day number comes round again a month later, so that day's old file is deleted before
        // the first append; a failed removal only sets ec.
        std::filesystem::remove(name, ec);
        m_lastLogName = name;
    }
    // Binary append keeps the "\r\n" ending exactly as written.
    std::ofstream out(name, std::ios::app | std::ios::binary);
    if (!out) return;
    out << stamp << "  " << text << "\r\n";
}
