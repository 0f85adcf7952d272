// `vud device` as a script runs it, against the kmsim program over its pseudo-terminal and
// through libKM4710.so.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// Declared here so that posix_spawn hands kmsim the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Result of one shell command. exitCode stays -1 when the pipe can't be opened or the shell
// doesn't exit normally, so it never equals the 0, 1 or 2 the tests expect.
struct CliRun {
    int exitCode = -1;
    std::string out;  // standard output and error together
};

// Runs the command through the shell with standard error folded into the pipe, reads until end of
// file, then lets pclose wait for the shell. Because a shell runs it, variable assignments placed
// before the program apply to that one command only, which vud() and the logging test rely on.
CliRun run(const std::string& command)
{
    CliRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int status = pclose(p);
    // A child killed by a signal has no exit status, so it counts as -1 rather than as any real
    // code.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// kmsim as its own process, serving RS232 on a pseudo-terminal and USB on a socket of
// this test's own.
class KmsimProcess {
public:
    // delays: the instrument takes its work times, as it does by default.
    explicit KmsimProcess(const fs::path& dir, std::vector<std::string> extra = {}, bool delays = false)
    {
        // The socket lives in the test's own home, so concurrent tests never share one and
        // TearDown removes it with the folder.
        socket = (dir / "km4710.sock").string();
        const fs::path out = dir / "kmsim.out";
        // Two stored records are served; RecordsClockAndUploadOfAStoredRecord expects "2" as the
        // last line of `records`.
        std::vector<std::string> args{KMSIM_BINARY, "--no-pacing", "--records", "2", "--socket", socket};
        // Only UsbTestWaitsForTheInstrumentsWork passes delays=true; every other test runs without
        // the instrument's work times.
        if (!delays) args.push_back("--no-delays");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings held by args, so args must stay alive until posix_spawn
        // returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // kmsim's standard output goes to kmsim.out, truncated on each start. Without the
        // truncation, the refusals loop could read a device line left by an earlier simulator in
        // the same home.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn(&m_pid, KMSIM_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Polls up to 100 times, 50 ms apart (about 5 s), for the first line kmsim writes; that
        // line is used as the pseudo-terminal path. If nothing arrives, device stays empty, which
        // HandshakeOnBothTransports asserts against.
        for (int i = 0; i < 100 && device.empty(); ++i) {
            usleep(50000);
            std::ifstream in(out);
            std::getline(in, device);
        }
    }
    // SIGTERM and then waitpid, so the child is reaped and has exited before the next simulator
    // starts on the same socket path in a loop.
    ~KmsimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Pseudo-terminal path taken from kmsim's first output line; used as the `--port` argument.
    std::string device;
    std::string socket;

private:
    pid_t m_pid = -1;
};

// Each test gets a fresh home named by process id and test name. It holds Vud.ini, every output
// file and the simulator's socket, and is removed after the test.
class VudDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("vud-device-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that had the same pid and test name.
        fs::remove_all(home);
        fs::create_directories(home);
        // Chinese settings by default; tests that check English messages rewrite the file with
        // writeSettings(false).
        writeSettings(true);
    }
    void TearDown() override { fs::remove_all(home); }
    // Writes CRLF lines in a [Common] section. TimingTestRunsAndSaves reads iTestMode back via
    // `info`, and UsbTestWaitsForTheInstrumentsWork derives its lower time bound from
    // iM3TestTime=1.
    void writeSettings(bool chinese, int mode = 3)
    {
        std::ofstream ini(home / "Vud.ini");
        ini << "[Common]\r\ngbChinese=" << (chinese ? 1 : 0) << "\r\niTestMode=" << mode
            << "\r\niM3TestTime=1\r\niCaptureRate=1\r\niSourceMode=2\r\n";
    }
    CliRun vud(const KmsimProcess& sim, const std::string& args, const std::string& env = {})
    {
        // VUD_HOME gets a trailing slash, and KM4710_SOCKET always points at this simulator, so
        // `--usb` commands reach it. Extra env text, if any, is prefixed to the same shell line.
        return run(env + " VUD_HOME=" + home.string() + "/ KM4710_SOCKET=" + sim.socket + " " + VUD_BINARY + " device " + args);
    }
    // Arguments for the `test` action, with settings and output both inside home.
    std::string testArgs(const std::string& out) const
    {
        return "test --settings " + (home / "Vud.ini").string() + " --out " + (home / out).string();
    }
    fs::path home;
};

TEST_F(VudDevice, HandshakeOnBothTransports)
{
    // The power code given to the simulator must come back as DevicePowerCode=1 in the handshake
    // output.
    KmsimProcess sim(home, {"--power-code", "1"});
    ASSERT_FALSE(sim.device.empty());
    CliRun serial = vud(sim, "--port " + sim.device + " handshake");
    EXPECT_EQ(serial.exitCode, 0) << serial.out;
    EXPECT_NE(serial.out.find("联机状态：RS232！"), std::string::npos) << serial.out;
    EXPECT_NE(serial.out.find("DevicePowerCode=1"), std::string::npos);
    CliRun usb = vud(sim, "--usb handshake");
    EXPECT_EQ(usb.exitCode, 0) << usb.out;
    EXPECT_NE(usb.out.find("联机状态：USB！"), std::string::npos) << usb.out;
    // A handshake creates the Log folder under VUD_HOME.
    EXPECT_TRUE(fs::exists(home / "Log"));
}

TEST_F(VudDevice, RecordsClockAndUploadOfAStoredRecord)
{
    KmsimProcess sim(home);
    CliRun records = vud(sim, "--usb records");
    EXPECT_EQ(records.exitCode, 0) << records.out;
    // The output's last line must be exactly "2", matching the simulator's two stored records.
    EXPECT_TRUE(std::regex_search(records.out, std::regex("(^|\n)2\n$"))) << records.out;
    CliRun clock = vud(sim, "--port " + sim.device + " clock");
    EXPECT_EQ(clock.exitCode, 0) << clock.out;
    // The clock must end the output as yyyy-mm-dd hh:mm:ss.
    EXPECT_TRUE(std::regex_search(clock.out, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n$"))) << clock.out;
    EXPECT_EQ(vud(sim, "--usb set-clock").exitCode, 0);
    // Uploads the same record over each transport. The file is removed first, so the size check
    // proves this upload wrote it.
    for (const std::string& transport : {std::string("--usb"), "--port " + sim.device}) {
        const fs::path file = home / "record.vud";
        fs::remove(file);
        CliRun upload = vud(sim, transport + " upload --record 1 --out " + file.string());
        EXPECT_EQ(upload.exitCode, 0) << upload.out;
        EXPECT_GT(fs::file_size(file), 1000u);
    }
}

TEST_F(VudDevice, TimingTestRunsAndSaves)
{
    KmsimProcess sim(home);
    for (const std::string& transport : {std::string("--usb"), "--port " + sim.device}) {
        const fs::path file = home / "test.vud";
        fs::remove(file);
        CliRun test = vud(sim, transport + " test --settings " + (home / "Vud.ini").string() + " --out " + file.string());
        EXPECT_EQ(test.exitCode, 0) << test.out;
        EXPECT_TRUE(fs::exists(file));
        // `info` reads the saved file back; iTestMode=3 shows that the settings file passed with
        // --settings was used.
        CliRun info = run(std::string(VUD_BINARY) + " info " + file.string());
        EXPECT_NE(info.out.find("iTestMode=3"), std::string::npos) << info.out;
    }
}

TEST_F(VudDevice, FailuresPrintTheProgramsMessagesInTheSettingsLanguage)
{
    // One simulator serves three failures. The test action must fail with the params message, a
    // missing port must fail to open, and the upload must fail with the data-command message. No
    // failure may leave an output file.
    KmsimProcess sim(home, {"--nak", "F5", "--stall-after", "500"});
    // English settings, so the first two messages are checked in English; the file is switched
    // back to Chinese before the upload.
    writeSettings(false);
    CliRun params = vud(sim, "--port " + sim.device + " test --settings " + (home / "Vud.ini").string() + " --out " +
                              (home / "x.vud").string());
    EXPECT_EQ(params.exitCode, 1);
    EXPECT_NE(params.out.find("Failed to send params!"), std::string::npos) << params.out;
    EXPECT_FALSE(fs::exists(home / "x.vud"));

    // This port path doesn't exist, so opening fails before any exchange with the simulator.
    CliRun missing = vud(sim, "--port /dev/vud-no-such-port handshake");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("Failed to open serial port!"), std::string::npos) << missing.out;

    writeSettings(true);
    CliRun stalled = vud(sim, "--port " + sim.device + " upload --record 1 --out " + (home / "y.vud").string());
    EXPECT_EQ(stalled.exitCode, 1);
    EXPECT_NE(stalled.out.find("发送获取数据命令失败！"), std::string::npos) << stalled.out;
    EXPECT_FALSE(fs::exists(home / "y.vud"));

    // Exit code 2 marks bad usage: both --usb and --port given, or upload without its options.
    EXPECT_EQ(vud(sim, "handshake --usb --port x").exitCode, 2);
    EXPECT_EQ(vud(sim, "upload").exitCode, 2);
}

// Over USB the instrument answers a test only once it has recorded and stored it; the
// command line waits for it as the window does.
TEST_F(VudDevice, UsbTestWaitsForTheInstrumentsWork)
{
    // delays=true makes the simulator take its work times.
    KmsimProcess sim(home, {}, true);
    const auto start = std::chrono::steady_clock::now();
    CliRun test = vud(sim, "--usb " + testArgs("t.vud"));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(test.exitCode, 0) << test.out;
    EXPECT_TRUE(fs::exists(home / "t.vud"));
    // Lower bound traced from the settings: iM3TestTime=1 gives 1 x 100 = 100 ms, plus 2000 ms, so
    // at least 2100 ms.
    EXPECT_GE(ms, 1 * 100 + 2000);  // iM3TestTime x 100 + 2000 ms
}

// One refusal: the code passed as --nak, the action words, and the English message expected.
struct RefusedCase {
    const char* code;
    const char* action;  // "test" or another action
    const char* message;
};

// Every command refused over USB fails with its own message and writes nothing.
TEST_F(VudDevice, UsbRefusalsFailWithTheirMessages)
{
    // English settings, because the expected messages are in English.
    writeSettings(false);
    const RefusedCase cases[] = {
        {"E0", "handshake", "Failed to Communication!"},
        {"F1", "clock", "Failed to read system time!"},
        {"F0", "set-clock", "Failed to set system time!"},
        {"FD", "records", "Failed to read the sum of the historical data!"},
        {"FC", "upload --record 1", "Get parameters failed!"},
        {"F5", "test", "Failed to send params!"},
        {"F7", "test", "Failed to get channels status!"},
        {"F8", "test", "Failed to get sensor status!"},
        {"FA", "test", "Failed to send test command!"},
        {"FC", "test", "Get parameters failed!"},
    };
    // A new simulator for each case, since each needs a different --nak code. The old one is ended
    // by its destructor at the end of each iteration.
    for (const RefusedCase& c : cases) {
        KmsimProcess sim(home, {"--nak", c.code});
        // Clears the previous case's file, so the absence check speaks for this case alone.
        fs::remove(home / "x.vud");
        const std::string action = c.action;
        // `test` gets its full arguments, an upload gets --out inside home, and every other action
        // gets no extra words.
        CliRun r = vud(sim, "--usb " + (action == "test" ? testArgs("x.vud") : action + (action.starts_with("upload") ? " --out " + (home / "x.vud").string() : "")));
        EXPECT_EQ(r.exitCode, 1) << c.code << " " << c.action << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.code << " " << c.action << "\n" << r.out;
        EXPECT_FALSE(fs::exists(home / "x.vud")) << c.code;
    }
}

TEST_F(VudDevice, ImpossibleClockReplyPrintsTheReadFailure)
{
    // With a corrupted clock reply, the read failure is printed in Chinese (the default settings)
    // and no date-shaped text may appear.
    KmsimProcess sim(home, {"--corrupt", "1"});
    CliRun clock = vud(sim, "--usb clock");
    EXPECT_EQ(clock.exitCode, 1);
    EXPECT_NE(clock.out.find("读取系统时间失败！"), std::string::npos) << clock.out;
    EXPECT_FALSE(std::regex_search(clock.out, std::regex("\\d{4}-\\d\\d-\\d\\d"))) << clock.out;
}

// The command line starts as the program does: 10 ksps unless asked otherwise.
TEST_F(VudDevice, TestRunsAtTheStartRateOrTheOneAskedFor)
{
    KmsimProcess sim(home);
    const struct {
        const char* rate;
        const char* expected;
    } cases[] = {{"", "iCaptureRate=1"}, {" --rate 10k", "iCaptureRate=1"}, {" --rate 100k", "iCaptureRate=0"}};
    for (const auto& c : cases) {
        const fs::path file = home / "rate.vud";
        fs::remove(file);
        CliRun test = vud(sim, "--usb " + testArgs("rate.vud") + c.rate);
        // ASSERT rather than EXPECT, since reading back a file that a failed test never wrote
        // would say nothing.
        ASSERT_EQ(test.exitCode, 0) << c.rate << "\n" << test.out;
        CliRun info = run(std::string(VUD_BINARY) + " info " + file.string());
        EXPECT_NE(info.out.find(c.expected), std::string::npos) << c.rate << "\n" << info.out;
    }
    // 50k is not an accepted rate, and --rate is refused on actions other than `test`; both are
    // usage errors (exit code 2).
    EXPECT_EQ(vud(sim, "--usb " + testArgs("rate.vud") + " --rate 50k").exitCode, 2);
    EXPECT_EQ(vud(sim, "--usb handshake --rate 10k").exitCode, 2);
}

// Frames go to the communication log, not to the terminal, unless the debug output is on.
TEST_F(VudDevice, FramesReachTheTerminalOnlyWhenEnabled)
{
    KmsimProcess sim(home);
    // Without debug output, neither the sent nor the received frame text may reach the terminal.
    CliRun quiet = vud(sim, "--port " + sim.device + " handshake");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("发送 E0"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("收到"), std::string::npos) << quiet.out;
    // The env prefix enables the vud.link.debug logging category for this one command only.
    CliRun loud = vud(sim, "--port " + sim.device + " handshake", "QT_LOGGING_RULES=vud.link.debug=true");
    EXPECT_EQ(loud.exitCode, 0) << loud.out;
    EXPECT_NE(loud.out.find("发送 E0"), std::string::npos) << loud.out;
    EXPECT_NE(loud.out.find("收到 E0"), std::string::npos) << loud.out;
}

}  // namespace
