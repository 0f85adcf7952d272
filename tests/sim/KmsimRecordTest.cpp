// kmsim record / truth and the command line.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "UDataCenter.h"

namespace {

// status is the program's exit code, or -1 when it could not be run or did not exit normally.
struct CliRun {
    int status;
    std::string output;
};

// Runs the binary at KMSIM_PATH through the shell with stderr merged into output, reading until
// the pipe reaches end of file.
CliRun kmsim(const std::string& args)
{
    const std::string cmd = std::string(KMSIM_PATH) + " " + args + " 2>&1";
    CliRun r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Reads the file as bytes. A missing file gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The process id keeps paths from concurrent runs apart.
std::string tempPath(const std::string& name) { return "/tmp/kmsim-rec-" + std::to_string(::getpid()) + "-" + name; }

}  // namespace

TEST(KmsimRecord, WritesATestFileTheCoreReads)
{
    const std::string file = tempPath("close.vud"), truth = tempPath("close.json");
    const CliRun r = kmsim("record --out " + file + " --mode 2 --time 0.3 --op close --channels 6 --truth " + truth +
                        " --date '2024-05-06 07:08:09'");
    ASSERT_EQ(r.status, 0) << r.output;
    // The file size is fixed by the mode and by 0.3 s at the default rate.
    EXPECT_EQ(slurp(file).size(), 4000u + 2 * 60000 + 1050);

    MeasurementModel m;
    ASSERT_EQ(ReadTestFile(m, file), ReadResult::Ok);
    EXPECT_EQ(m.TestSettings.iTestMode, 2);
    EXPECT_EQ(m.TestSettings.iM3TestTime, 3);
    EXPECT_EQ(m.TestSettings.iCaptureRate, 0);
    // --channels 6 is stored as iDuanKouShu 2.
    EXPECT_EQ(m.TestSettings.iDuanKouShu, 2);
    EXPECT_EQ(m.TestTitle.iTestY, 2024);
    // Year and second come from the --date string.
    EXPECT_EQ(m.TestTitle.iTestS, 9);
    // Without --usb, samples are stored high byte first.
    EXPECT_FALSE(m.Raw.gbLittleEndianSamples);
    ASSERT_EQ(m.Raw.CaptureContacts.size(), 60008u);
    // Last contact word, high byte first: six channels closed (A1 A2 B1 B2 C1 C2).
    EXPECT_EQ(m.Raw.CaptureContacts[6 + 59998], 0x00);
    EXPECT_EQ(m.Raw.CaptureContacts[6 + 59999], 0x3F);

    const std::string json = slurp(truth);
    EXPECT_NE(json.find("\"kind\": \"close\""), std::string::npos);
    EXPECT_NE(json.find("\"channel\": \"C2\""), std::string::npos);
    EXPECT_EQ(json.find("\"channel\": \"C3\""), std::string::npos);
    std::remove(file.c_str());
    std::remove(truth.c_str());
}

TEST(KmsimRecord, SameSeedAndDateSameFile)
{
    const std::string a = tempPath("a.vud"), b = tempPath("b.vud"), c = tempPath("c.vud");
    // The date is fixed, so the seed is the only thing that differs between the three files.
    const std::string common = " --op close-open --delay1 60 --time 0.5 --usb --date '2024-01-01 00:00:00'";
    ASSERT_EQ(kmsim("record --out " + a + " --seed 5" + common).status, 0);
    ASSERT_EQ(kmsim("record --out " + b + " --seed 5" + common).status, 0);
    ASSERT_EQ(kmsim("record --out " + c + " --seed 6" + common).status, 0);
    EXPECT_EQ(slurp(a), slurp(b));
    EXPECT_NE(slurp(a), slurp(c));
    EXPECT_EQ(static_cast<unsigned char>(slurp(a)[3998]), 1) << "--usb stores low byte first";
    for (const auto& p : {a, b, c})
        std::remove(p.c_str());
}

TEST(KmsimCommandLine, HelpAndBadOptions)
{
    const CliRun help = kmsim("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"record", "truth", "--link", "--socket", "KM4710_SOCKET", "--no-pacing", "--nak",
                               "--silent", "--drop", "--corrupt", "--stall-after", "--close-on", "--seed", "--pickup",
                               "--mounting", "--records"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    const CliRun unknown = kmsim("--frobnicate");
    // Usage errors exit with 2; a write failure exits with 1.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown option --frobnicate"), std::string::npos);
    EXPECT_EQ(kmsim("record --time 0.3").status, 2) << "record without --out";
    // Twelve seconds at 100k is refused.
    EXPECT_EQ(kmsim("record --out /tmp/x.vud --rate 100k --time 12").status, 2) << "12 s at 100 ksps";
    EXPECT_EQ(kmsim("--nak XYZ").status, 2);
    EXPECT_EQ(kmsim("--truth-dir /nonexistent-dir").status, 2);
    EXPECT_EQ(kmsim("truth --op sideways").status, 2);
    const CliRun truth = kmsim("truth --op open --time 0.2 --rate 10k");
    EXPECT_EQ(truth.status, 0);
    // 0.2 s at 10k gives 2000 samples.
    EXPECT_NE(truth.output.find("\"samples\": 2000"), std::string::npos);
}

TEST(KmsimRecord, UnwritablePathFailsWithAMessage)
{
    const CliRun r = kmsim("record --out /nonexistent-dir/x.vud");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot write"), std::string::npos);
}
