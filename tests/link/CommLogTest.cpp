/*
 * Tests the communication log and the information-block wait. The hex line formatter is checked on
 * its own. CommLog is given a log folder and, optionally, a clock lambda, so each test fixes the
 * local day it writes on. The file-based tests use the CommLogFiles fixture, which hands out a
 * throwaway folder and deletes it afterwards. They check which LogFileN.txt receives a line, how
 * the timestamped CRLF line reads, that the log appends within a day and empties a file left from
 * another day, and that a folder it cannot create raises no exception.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommLog.h"
#include "UploadRules.h"

namespace {

namespace fs = std::filesystem;

// Builds a local-time instant from calendar fields through mktime. tm_isdst = -1 lets mktime
// decide daylight saving itself. The default hour of 12 gives the "12:00:00" timestamp expected
// below.
std::chrono::system_clock::time_point localDay(int year, int month, int day, int hour = 12)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CommLogFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name gives two test processes running at once different
        // folders; remove_all clears anything left from an earlier run.
        dir = fs::temp_directory_path() / ("vud-commlog-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The log folder is passed with a trailing separator, and the Log subfolder does not exist
    // yet, so CommLog must create it.
    std::string logDir() const { return (dir / "Log").string() + "/"; }
    fs::path dir;
};

TEST(HexLine, PrefixThenSpacedUpperCaseHex)
{
    const std::uint8_t e0[] = {0xE0};
    EXPECT_EQ(hexLine(kSentPrefix, e0, 1), "发送 E0");
    const std::uint8_t reply[] = {0xf7, 0x02, 0x0a, 0x00, 0xAA, 0x55};
    EXPECT_EQ(hexLine(kReceivedPrefix, reply, 6), "收到 F7 02 0A 00 AA 55");
    // With zero bytes only the prefix remains, with no trailing space.
    EXPECT_EQ(hexLine(kSentPrefix, reply, 0), "发送");
}

TEST_F(CommLogFiles, FifthOfTheMonthWritesLogFile5)
{
    // The clock is fixed at 5 March, so the file is named after the day of the month:
    // LogFile5.txt.
    CommLog log(logDir(), [] { return localDay(2026, 3, 5); });
    const std::uint8_t e0[] = {0xE0};
    log.WriteLog(hexLine(kSentPrefix, e0, 1));
    const fs::path file = dir / "Log" / "LogFile5.txt";
    ASSERT_TRUE(fs::exists(file));
    const std::string text = readAll(file);
    EXPECT_NE(text.find("2026-03-05 12:00:00  发送 E0\r\n"), std::string::npos) << text;
}

TEST_F(CommLogFiles, SameDayAppendsAcrossRunsNewDayEmptiesOldFile)
{
    auto now = localDay(2026, 3, 5);
    // LogFile5 stands for an earlier run on the same day; LogFile6 has the same day number but
    // comes from the previous month.
    fs::create_directories(dir / "Log");
    { std::ofstream(dir / "Log" / "LogFile5.txt") << "earlier run\r\n"; }
    { std::ofstream(dir / "Log" / "LogFile6.txt") << "last month\r\n"; }

    CommLog log(logDir(), [&] { return now; });
    log.WriteLog("a");
    EXPECT_NE(readAll(dir / "Log" / "LogFile5.txt").find("earlier run"), std::string::npos);

    // The same CommLog object moves to day 6 mid-run, so the day must be checked on every write.
    now = localDay(2026, 3, 6, 0);  // midnight passes while the program runs
    log.WriteLog("b");
    const std::string day6 = readAll(dir / "Log" / "LogFile6.txt");
    // The stale month's content is gone and the new line follows the timestamp after two spaces.
    EXPECT_EQ(day6.find("last month"), std::string::npos);
    EXPECT_NE(day6.find("  b\r\n"), std::string::npos);
    log.WriteLog("c");
    // A second write on the new day appends rather than emptying the file again.
    EXPECT_NE(readAll(dir / "Log" / "LogFile6.txt").find("  b\r\n"), std::string::npos);
}

TEST_F(CommLogFiles, UnwritableFolderIsSwallowed)
{
    fs::create_directories(dir);
    { std::ofstream(dir / "Log") << "a file where the folder should be"; }
    CommLog log(logDir());
    EXPECT_NO_THROW(log.WriteLog("x"));
}

TEST(InfoBlockWait, AtLeastASecondAndTwiceTheTransfer)
{
    // The expected values fit the rule max(1000, 2 × bytes × 10 bits ÷ baud), rounded up to whole
    // ms. For example, 1621 × 10 / 9600 = 1.6885 s, doubled = 3377.1, giving 3378. A baud of 0
    // falls back to 1000.
    EXPECT_EQ(infoBlockWaitMs(193, 57600), 1000);
    EXPECT_EQ(infoBlockWaitMs(1621, 57600), 1000);
    EXPECT_EQ(infoBlockWaitMs(1621, 9600), 3378);  // 1621 bytes take 1.69 s at 9600 baud
    EXPECT_EQ(infoBlockWaitMs(1621, 300), 108068);
    EXPECT_EQ(infoBlockWaitMs(1621, 0), 1000);
}

}  // namespace
