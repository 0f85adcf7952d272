// kmsim through libKM4710.so loaded with the dynamic loader: the pipe behaviour the program
// relies on, replies, the large upload and the faults.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "Frame.h"
#include "HeaderRecord.h"
#include "Instrument.h"
#include "KmsimProcess.h"
#include "ParamBlock.h"
#include "Replies.h"
#include "UploadLayout.h"

using namespace protocol;

namespace {

// Runs the simulator with its serial side off and reaches it through UsbClient, which loads the
// USB library and talks to the simulator's socket. transact carries out one command exchange,
// returning 0 on success or a nonzero code, and fills reply with the block read back. Several
// tests instead drive the pipes by hand in the order transact follows: a two-byte header on pipe
// 1, a one-byte answer on pipe 0, a 4096-byte command block on pipe 3 and the reply on pipe 2.
// Covered are padded replies, pipe rules, a ten-packet upload, stored-record waits, faults, work
// times, memory across many connections, a missing simulator and reconnection.
Bytes paramsFrame(const TDataTableType& s)
{
    const auto f = encodeParamBlock(s);
    return Bytes(f.begin(), f.end());
}

// Returns at most the first n bytes, fewer when b is shorter, so comparisons on a short reply fail
// instead of reading past its end.
Bytes head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size()))); }

class UsbSim : public testing::Test {
protected:
    // --no-serial is always added, and the simulator is then expected to report its device as
    // none; dlerror is printed if the library could not be loaded.
    void start(std::vector<std::string> args)
    {
        args.push_back("--no-serial");
        sim = std::make_unique<SimProcess>(std::move(args));
        ASSERT_EQ(sim->device(), "none");
        usb = std::make_unique<UsbClient>(sim->socket());
        ASSERT_TRUE(usb->ok()) << ::dlerror();
    }
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<UsbClient> usb;
};

}  // namespace

TEST_F(UsbSim, PipesAndReplyBlocks)
{
    start({"--no-delays", "--records", "2"});
    Bytes reply;
    // Every reply comes as a 4096-byte block: the reply bytes, then zeros.
    ASSERT_EQ(usb->transact(handshakeFrame(), reply), 0);
    ASSERT_EQ(reply.size(), 4096u);
    EXPECT_EQ(head(reply, 3), (Bytes{0xE0, 0x00, 0x10}));
    EXPECT_TRUE(std::all_of(reply.begin() + 3, reply.end(), [](std::uint8_t b) { return b == 0; }));

    ASSERT_EQ(usb->transact(goodbyeFrame(), reply), 0);
    EXPECT_EQ(head(reply, 3), (Bytes{0xE1, 0x42, 0x59}));
    ASSERT_EQ(usb->transact(paramsFrame(defaultTestSettings()), reply), 0);
    EXPECT_EQ(head(reply, 3), (Bytes{0xF5, 0xAA, 0x55}));
    ASSERT_EQ(usb->transact(queryFrame(Path::Usb, cmdRecordCount), reply), 0);
    EXPECT_EQ(reply[2], 2) << "record count in reply byte 2";
    ASSERT_EQ(usb->transact(queryFrame(Path::Usb, cmdReadClock), reply), 0);
    EXPECT_TRUE(decodeClockReply(reply, Path::Usb));
    ASSERT_EQ(usb->transact(queryFrame(Path::Usb, cmdChannelState), reply), 0);
    EXPECT_EQ(head(reply, 4), (Bytes{0xF7, 0x02, 0x00, 0x00}));
    ASSERT_EQ(usb->transact(commModeFrame(false), reply), 0);
    // Over USB the communication-mode switch is answered with FF in byte 0, while the serial test
    // expects no reply to it.
    EXPECT_EQ(reply[0], 0xFF);

    // A short command block is accepted as announced: a 70-byte header, 70 bytes on pipe 3.
    ASSERT_EQ(usb->transact(paramsFrame(defaultTestSettings()), reply, 4096, 70), 0);
    EXPECT_EQ(head(reply, 3), (Bytes{0xF5, 0xAA, 0x55}));
}

TEST_F(UsbSim, PipeRulesWithoutAnExchange)
{
    start({"--no-delays"});
    unsigned char buf[4096] = {};
    // No header announced: the command block is not taken, and nothing waits on pipe 2.
    EXPECT_EQ(usb->write(3, buf, 4096, 1000), 0);
    EXPECT_EQ(usb->readFn(2, buf, 4096, 200), 0);
    EXPECT_EQ(usb->readFn(0, buf, 1, 200), 0);
}

TEST_F(UsbSim, NineSecondsAtFullRateComeInTenPacketsPerSignal)
{
    start({"--no-delays", "--seed", "3"});
    TDataTableType s = defaultTestSettings();
    s.iTestMode = 3;
    // 99 tenths at capture rate 0 is 990000 samples per signal, that is 1980000 bytes, as checked
    // below.
    s.iM3TestTime = 99;
    s.iCaptureRate = 0;
    s.iDuanKouShu = 3;
    Bytes reply;
    ASSERT_EQ(usb->transact(paramsFrame(s), reply), 0);
    ASSERT_EQ(usb->transact(testFrame(0), reply), 0);
    EXPECT_EQ(head(reply, 3), (Bytes{0xFA, 0xAA, 0x55}));

    ASSERT_EQ(usb->transact(getDataUsbFrame(0, 0, 0), reply), 0);
    // The recording length goes out in byte 4 as 255 - 99 = 156; the header is taken from the
    // first 191 bytes of the reply.
    EXPECT_EQ(reply[4], 255 - 99) << "recording length sent as 255 - value";
    TDataTableType got = defaultTestSettings();
    ASSERT_TRUE(DecodeHeader(headerBufferFromUsbReply(std::span(reply).first(191)), true, got));
    EXPECT_EQ(encodeParamBlock(got), encodeParamBlock(s));

    const std::size_t blk = sampleBlockBytes(got.iM3TestTime, got.iCaptureRate);
    // The 1980000 bytes of a signal are split into ten packets, the last holding 180000;
    // usbPacketBytes gives the useful size of packet k, and the rest of each read is not kept.
    const std::size_t packets = usbPacketCount(blk);
    ASSERT_EQ(packets, 10u);
    ASSERT_EQ(usbLastPacketBytes(blk), 180000u);
    for (int signal = 1; signal <= 3; ++signal) {
        Bytes samples;
        for (std::size_t k = 0; k < packets; ++k) {
            Bytes packet;
            // Each packet is a separate exchange naming the signal and the packet index, read into
            // a kUsbPacketBytes buffer.
            ASSERT_EQ(usb->transact(getDataUsbFrame(0, signal, static_cast<int>(k)), packet, kUsbPacketBytes), 0)
                << "signal " << signal << " packet " << k;
            const std::size_t n = usbPacketBytes(blk, k);
            samples.insert(samples.end(), packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(n));
            if (k + 1 == packets) {
                EXPECT_TRUE(std::all_of(packet.begin() + static_cast<std::ptrdiff_t>(n), packet.end(),
                                        [](std::uint8_t b) { return b == 0; }))
                    << "the last packet is zero after its 180000 bytes";
            }
        }
        ASSERT_EQ(samples.size(), 1980000u);
        if (signal == 3) {
            // Little-endian contact words: open at the start, all twelve closed at the end.
            EXPECT_EQ(samples[0] | samples[1] << 8, 0x0000);
            // Over USB the low byte comes first, the reverse of the serial stream.
            EXPECT_EQ(samples[samples.size() - 2] | samples.back() << 8, 0x0FFF);
        }
    }
    // The last packet may also be read with its own size.
    Bytes last;
    // A read sized exactly to the last packet's 180000 bytes also succeeds.
    EXPECT_EQ(usb->transact(getDataUsbFrame(0, 1, 9), last, 180000), 0);
    // Past the last packet: refused.
    ASSERT_EQ(usb->transact(getDataUsbFrame(0, 1, 10), reply), 0);
    EXPECT_EQ(head(reply, 3), (Bytes{0xFC, 0xA5, 0x5A}));
}

TEST_F(UsbSim, StoredRecordWaitComesInReplyByte2)
{
    start({"--no-delays", "--records", "1"});
    Bytes reply;
    // kGetDataWaitQuery in the signal slot asks for record 1's wait instead of data; the answer
    // must be at least 1.
    ASSERT_EQ(usb->transact(getDataUsbFrame(1, kGetDataWaitQuery, 0), reply), 0);
    EXPECT_EQ(reply[0], 0xFC);
    EXPECT_GE(reply[2], 1);
    // Signal 0 then returns the header, whose stored record is expected to be mode 3.
    ASSERT_EQ(usb->transact(getDataUsbFrame(1, 0, 0), reply), 0);
    TDataTableType got = defaultTestSettings();
    ASSERT_TRUE(DecodeHeader(headerBufferFromUsbReply(std::span(reply).first(191)), true, got));
    EXPECT_EQ(got.iTestMode, 3);
}

TEST_F(UsbSim, FaultsOnDemand)
{
    {
        start({"--no-delays", "--nak", "F5"});
        Bytes reply;
        ASSERT_EQ(usb->transact(paramsFrame(defaultTestSettings()), reply), 0);
        EXPECT_EQ(head(reply, 3), (Bytes{0xF5, 0xA5, 0x5A}));
    }
    {
        // --usb-refuse makes transact return code 3; the same code appears later for a busy
        // instrument.
        start({"--no-delays", "--usb-refuse"});
        Bytes reply;
        EXPECT_EQ(usb->transact(handshakeFrame(), reply), 3);
    }
    {
        start({"--no-delays", "--silent", "E0"});
        // Driven by hand so that the final pipe-2 read gets its own timeout: with the handshake
        // silenced, it returns 0 bytes only after about its full 300 ms.
        unsigned char hdr[2] = {0x10, 0x00}, one = 0;
        Bytes block = usbBlock(handshakeFrame());
        ASSERT_EQ(usb->write(1, hdr, 2, 1000), 2);
        ASSERT_EQ(usb->readFn(0, &one, 1, 1000), 1);
        ASSERT_EQ(usb->write(3, block.data(), 4096, 1000), 4096);
        const auto t0 = SteadyClock::now();
        EXPECT_EQ(usb->readFn(2, block.data(), 4096, 300), 0);
        EXPECT_GE(SteadyClock::now() - t0, std::chrono::milliseconds(250)) << "a silent device lets the read time out";
    }
    {
        // Each signal is 400000 bytes in two packets, so the 300000-byte limit falls inside the
        // second packet of signal 1; the first packet arrives whole and the second read gets
        // nothing.
        start({"--no-delays", "--stall-after", "300000"});
        TDataTableType s = defaultTestSettings();
        s.iM3TestTime = 20;  // two packets per signal at 100 ksps
        s.iCaptureRate = 0;
        Bytes reply;
        ASSERT_EQ(usb->transact(paramsFrame(s), reply), 0);
        ASSERT_EQ(usb->transact(testFrame(0), reply), 0);
        ASSERT_EQ(usb->transact(getDataUsbFrame(0, 0, 0), reply), 0);
        ASSERT_EQ(usb->transact(getDataUsbFrame(0, 1, 0), reply, kUsbPacketBytes), 0);
        unsigned char hdr[2] = {0x10, 0x00}, one = 0;
        Bytes block = usbBlock(getDataUsbFrame(0, 1, 1));
        ASSERT_EQ(usb->write(1, hdr, 2, 1000), 2);
        ASSERT_EQ(usb->readFn(0, &one, 1, 1000), 1);
        ASSERT_EQ(usb->write(3, block.data(), 4096, 1000), 4096);
        Bytes packet(kUsbPacketBytes);
        EXPECT_EQ(usb->readFn(2, packet.data(), static_cast<int>(packet.size()), 300), 0) << "stalled";
    }
}

// With its work times the instrument answers a test once it is recorded and stored: a read
// before that gets a short count, and a new command is not accepted meanwhile.
TEST_F(UsbSim, TimingTestIsAnsweredOnlyAfterItsWork)
{
    // Without --no-delays the simulator applies its work times; --records 0 starts with no stored
    // records.
    start({"--records", "0"});
    TDataTableType s = defaultTestSettings();
    s.iTestMode = 3;
    s.iM3TestTime = 1;
    Bytes reply;
    ASSERT_EQ(usb->transact(paramsFrame(s), reply), 0);
    unsigned char hdr[2] = {0x10, 0x00}, accepted = 0xEE;
    Bytes block = usbBlock(testFrame(0));
    const auto sent = SteadyClock::now();
    ASSERT_EQ(usb->write(1, hdr, 2, 1000), 2);
    ASSERT_EQ(usb->readFn(0, &accepted, 1, 1000), 1);
    ASSERT_EQ(usb->write(3, block.data(), 4096, 1000), 4096);
    // A read on pipe 2 before the test is done gets 0 bytes within 300 ms; a read allowed up to
    // 5000 ms then gets the whole block.
    EXPECT_EQ(usb->readFn(2, block.data(), 4096, 300), 0) << "read before the test is done";
    ASSERT_EQ(usb->readFn(2, block.data(), 4096, 5000), 4096);
    EXPECT_EQ(head(block, 3), (Bytes{0xFA, 0xAA, 0x55}));
    const auto answered = SteadyClock::now() - sent;
    // The answer may come no sooner than 1000 ms and no later than 0.1 s of recording plus 2000
    // ms.
    EXPECT_GE(answered, std::chrono::milliseconds(1000));
    EXPECT_LE(answered, std::chrono::milliseconds(1 * 100 + 2000)) << "within the PC's wait";

    block = usbBlock(testFrame(0));
    ASSERT_EQ(usb->write(1, hdr, 2, 1000), 2);
    ASSERT_EQ(usb->readFn(0, &accepted, 1, 1000), 1);
    const auto second = SteadyClock::now();
    ASSERT_EQ(usb->write(3, block.data(), 4096, 1000), 4096);
    // The reply to the second test is not read; while it runs, a new exchange returns code 3.
    EXPECT_EQ(usb->transact(queryFrame(Path::Usb, cmdChannelState), reply), 3) << "busy recording";
    // Free again once the test is recorded and stored, within the PC's wait.
    int state = -1;
    // Polls every 20 ms until the channel query returns 0 or the 2100 ms window has passed.
    while ((state = usb->transact(queryFrame(Path::Usb, cmdChannelState), reply)) != 0
           && SteadyClock::now() - second < std::chrono::milliseconds(1 * 100 + 2000))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state, 0);
}

// Every program holding the library is one connection; the ones that ended are let go, so
// a simulator serving all day does not grow.
TEST(UsbSimMemory, FinishedConnectionsLeaveTheResidentSizeFlat)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator and shadow memory keep freed memory resident, so the size grows";
#endif
    // Started directly, not through the fixture; each connection below uses a raw socket, not the
    // library, so it ends as soon as it is closed.
    SimProcess sim({"--no-serial", "--no-delays"});
    const auto connectOnce = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sim.socket().c_str());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            // One length header on pipe 1 and its answer, as the library sends them.
            const unsigned char request[14] = {'W', 1, 0, 0, 2, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x10, 0x00};
            unsigned char answer[4];
            (void)!::write(fd, request, sizeof request);
            (void)!::read(fd, answer, sizeof answer);
        }
        ::close(fd);
    };
    // Reads a number from the simulator's /proc status. rfind at position 0 matches the key only
    // at the start of a line, atol skips the spaces after it, and -1 means the key was not found.
    const auto status = [&](const char* key) {
        std::ifstream in("/proc/" + std::to_string(sim.pid()) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0)
                return std::atol(line.c_str() + std::strlen(key));
        return -1L;
    };
    // Measured once the finished connections' threads are gone.
    const auto settled = [&] {
        // Waits up to 10 s for the thread count to fall to 4 or below, then reads the resident
        // size in kB.
        const auto end = SteadyClock::now() + std::chrono::seconds(10);
        while (status("Threads:") > 4 && SteadyClock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status("VmRSS:");
    };
    for (int i = 0; i < 10; ++i)
        connectOnce();
    // The size after 10 connections is the baseline; 290 more may add at most 1024 kB.
    const long after10 = settled();
    for (int i = 10; i < 300; ++i)
        connectOnce();
    const long after300 = settled();
    ASSERT_GT(after10, 0);
    EXPECT_LE(after300, after10 + 1024) << "kB resident after 10 connections: " << after10;
    EXPECT_LE(status("Threads:"), 4) << "finished client threads are joined";
}

TEST(UsbLibrary, NoSimulatorGivesShortCountsAtOnce)
{
    // No simulator is listening on this path, so every call fails.
    UsbClient usb("/tmp/kmsim-nobody-" + std::to_string(::getpid()) + ".sock");
    ASSERT_TRUE(usb.ok());
    unsigned char hdr[2] = {0x10, 0x00};
    const auto t0 = SteadyClock::now();
    // Despite 1000 ms timeouts, write and read give 0 bytes and together return in under a second;
    // transact reports code 1.
    EXPECT_EQ(usb.write(1, hdr, 2, 1000), 0);
    EXPECT_EQ(usb.readFn(0, hdr, 1, 1000), 0);
    EXPECT_LT(SteadyClock::now() - t0, std::chrono::milliseconds(1000));
    Bytes reply;
    EXPECT_EQ(usb.transact(handshakeFrame(), reply), 1);
}

TEST(UsbLibrary, ReconnectsToARestartedSimulator)
{
    const std::string socket = "/tmp/kmsim-restart-" + std::to_string(::getpid()) + ".sock";
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--no-serial", "--no-delays", "--socket", socket});
    UsbClient usb(socket);
    Bytes reply;
    // The first exchange opens the connection; after the simulator is replaced on the same socket
    // path, the same UsbClient succeeds again.
    ASSERT_EQ(usb.transact(handshakeFrame(), reply), 0);
    sim.reset();
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--no-serial", "--no-delays", "--socket", socket});
    EXPECT_EQ(usb.transact(handshakeFrame(), reply), 0);
    EXPECT_EQ(reply[0], 0xE0);
}
