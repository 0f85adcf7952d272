/*
 * Runs the vud command-line tool as a child process and checks what it prints and its exit code.
 * sampleTest builds a measurement with known settings, title fields and patterned capture buffers,
 * and WriteTestFile saves it into a TestDir folder. vud() runs the tool on that path through the
 * shell and collects stdout and stderr together. The tests cover the info listing, a resave that
 * must reproduce its input byte for byte, and the error path for files that cannot be read.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "TestDir.h"
#include "UDataCenter.h"

namespace {
struct CliRun {
    int exitCode;
    std::string out;
};

CliRun vud(const std::string& args)
{
    // Appending 2>&1 sends stderr into the same pipe, so error text such as "cannot read test
    // file" ends up in out.
    const std::string command = std::string(VUD_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    CliRun r{-1, {}};
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    // pclose waits for the tool and returns its wait status. A run ended by a signal rather than
    // by exiting leaves exitCode at -1.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Single quotes keep a path that holds spaces together as one shell word.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

MeasurementModel sampleTest()
{
    MeasurementModel m;
    m.TestSettings.iTestMode = 3;
    m.TestSettings.iM3TestTime = 2;
    m.TestSettings.iCaptureRate = 1;
    m.TestSettings.iDuanKouShu = 2;
    m.TestSettings.iOperateMode = 1;
    m.Raw.iCaptureInterval = 1;
    // The title is stored as these raw bytes, not as UTF-8; the info test expects the tool to
    // print it converted, as its strSetXHGG line shows.
    m.TestTitle.strSetXHGG.assign("\xD0\xCD\xBA\xC5 A");  // 型号 A
    m.TestTitle.iSetY = 2011;
    m.TestTitle.iSetM = 3;
    m.TestTitle.iSetD = 4;
    m.TestTitle.iTestY = 2026;
    m.TestTitle.iTestM = 12;
    m.TestTitle.iTestD = 12;
    // Single-digit values check zero padding: month 3 and day 4 must print as 2011-03-04, and hour
    // 9, minute 5, second 1 as 09:05:01.
    m.TestTitle.iTestH = 9;
    m.TestTitle.iTestN = 5;
    m.TestTitle.iTestS = 1;
    for (ByteBuffer* b : {&m.Raw.CaptureCurrent, &m.Raw.CaptureTravel, &m.Raw.CaptureContacts}) {
        // Each buffer is 8 bytes longer than captureByteCount gives for these settings, so the
        // CaptureTravel=4008 that info must print is that count plus 8.
        b->assign(captureByteCount(m.TestSettings) + 8, 0);
        // i * 7 is truncated to a byte, so i = 37 gives 259 and is stored as 3. The varied pattern
        // means any lost or shifted byte changes the file.
        for (std::size_t i = 0; i < b->size(); ++i) (*b)[i] = static_cast<std::uint8_t>(i * 7);
    }
    return m;
}
}  // namespace

TEST(VudCli, InfoPrintsFieldsSizesAndTitleAsUtf8)
{
    TestDir dir;
    const std::string path = dir.file("t.vud");
    ASSERT_TRUE(WriteTestFile(sampleTest(), path));
    const CliRun r = vud("info " + quoted(path));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* line : {"iTestMode=3\n", "iM3TestTime=2\n", "iOperateMode=1\n", "iTimeDisplay3=0\n",
                             "iTimeDisplay6=1\n", "SampleCount=2000\n", "CaptureTravel=4008\n",
                             "strSetXHGG=型号 A\n", "FactoryDate=2011-03-04\n", "TestDate=2026-12-12 09:05:01\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(VudCli, ResaveIsByteIdentical)
{
    TestDir dir;
    const std::string in = dir.file("in.vud"), out = dir.file("out.vud");
    ASSERT_TRUE(WriteTestFile(sampleTest(), in));
    ASSERT_EQ(vud("resave " + quoted(in) + " " + quoted(out)).exitCode, 0);
    // The comparison covers the whole file, including the 8 extra bytes of each buffer.
    EXPECT_EQ(TestDir::read(out), TestDir::read(in));
}

TEST(VudCli, UnreadableFilesExitOneWithAMessage)
{
    TestDir dir;
    const std::string junk = dir.file("junk.vud");
    // A file that exists but holds only 100 'x' bytes, which the reader must reject.
    TestDir::write(junk, std::string(100, 'x'));
    for (const std::string& args : {"info " + quoted(dir.file("absent.vud")), "info " + quoted(junk),
                                    "resave " + quoted(junk) + " " + quoted(dir.file("o.vud"))}) {
        const CliRun r = vud(args);
        EXPECT_EQ(r.exitCode, 1) << args;
        EXPECT_NE(r.out.find("cannot read test file"), std::string::npos) << r.out;
    }
    // A resave whose input cannot be read must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.vud")));
}
