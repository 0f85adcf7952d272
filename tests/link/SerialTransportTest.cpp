// The serial transport against a pseudo-terminal standing in for the instrument's line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialComm.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The master side of a pseudo-terminal; the slave path is the port name.
class PtyLine {
public:
    // Granting and unlocking the master lets the slave be opened by the path that ptsname returns.
    // That path is handed to the transport as its port name.
    PtyLine()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_slave = ::ptsname(m_master);
    }
    // Closing the master hangs up the slave side. SendFailsWhenTheLineIsGone relies on this.
    ~PtyLine() { ::close(m_master); }
    const std::string& path() const { return m_slave; }
    // The ASSERT only leaves this helper, so a short write fails the test but does not end it.
    void write(const Bytes& b) { ASSERT_EQ(::write(m_master, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Polls in 50 ms slices until at least want bytes arrive or the time runs out. It can return
    // fewer than asked for, or more, since each read takes up to 4096 bytes.
    Bytes read(std::size_t want, std::chrono::milliseconds timeout = 2000ms)
    {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

private:
    int m_master = -1;
    std::string m_slave;
};

// Collects every batch the poller hands over.
struct BatchLog {
    // The receive procedure runs on the transport's polling thread while the test thread reads the
    // log, so every access is locked.
    std::mutex mutex;
    std::vector<Bytes> batches;
    TCommThread::ReceiveProc proc()
    {
        return [this](const std::uint8_t* d, std::size_t n) {
            std::lock_guard lock(mutex);
            batches.emplace_back(d, d + n);
        };
    }
    // Batch borders depend on timing, so tests compare the joined stream and count batches only
    // where the count matters.
    Bytes joined()
    {
        std::lock_guard lock(mutex);
        Bytes all;
        for (auto& b : batches) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return batches.size();
    }
};

// Checks cond every 10 ms and gives up only after the deadline has passed, so a condition already
// true returns at once.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(SerialTransport, SendsAndReceivesThroughTheDevice)
{
    PtyLine line;
    TSerialComm comm;
    BatchLog log;
    comm.SetReceiveProc(log.proc());
    ASSERT_TRUE(comm.Open(line.path(), 57600));
    const Bytes frame{0xF7, 0xAA, 0x55};
    EXPECT_TRUE(comm.Send(frame.data(), frame.size()));
    EXPECT_EQ(line.read(3), frame);
    const Bytes reply{0xF7, 0x02, 0x0F, 0xFF, 0xAA, 0x55};
    line.write(reply);
    ASSERT_TRUE(waitFor([&] { return log.joined().size() >= reply.size(); }));
    EXPECT_EQ(log.joined(), reply);
}

// After a failed Open the object stays closed, and both Send and Close report false instead of
// using a bad handle.
TEST(SerialTransport, MissingDeviceFailsAndSendThenFails)
{
    TSerialComm comm;
    EXPECT_FALSE(comm.Open("/dev/does-not-exist-vud", 57600));
    EXPECT_FALSE(comm.IsOpen());
    const std::uint8_t e0 = 0xE0;
    EXPECT_FALSE(comm.Send(&e0, 1));
    EXPECT_FALSE(comm.Close());
}

// Close reports true only for the call that actually closes. After that Send fails as on a port
// that was never opened.
TEST(SerialTransport, CloseTwiceSecondIsFalse)
{
    PtyLine line;
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(line.path(), 115200));
    EXPECT_TRUE(comm.Close());
    EXPECT_FALSE(comm.Close());
    const std::uint8_t e0 = 0xE0;
    EXPECT_FALSE(comm.Send(&e0, 1));
}

// While the first transport holds the device, a second Open of the same path is refused. It
// succeeds once the first has closed.
TEST(SerialTransport, DeviceIsNotShared)
{
    PtyLine line;
    TSerialComm first, second;
    ASSERT_TRUE(first.Open(line.path(), 57600));
    EXPECT_FALSE(second.Open(line.path(), 57600));
    first.Close();
    EXPECT_TRUE(second.Open(line.path(), 57600));
}

// A driver queue larger than a batch: a pseudo-terminal never holds more than 4095 bytes,
// so the device is faked here.
class QueuePort : public TCommPort {
public:
    // Guards the queue between the polling thread, which calls the three overrides, and the test,
    // which pushes bytes.
    std::mutex mutex;
    Bytes queue;
    int purges = 0;
    // Reports the queue length as the byte count waiting in the driver.
    bool ClearCommError(CommHandle, std::size_t& waiting) override
    {
        std::lock_guard lock(mutex);
        waiting = queue.size();
        return true;
    }
    // Refuses a read larger than the queue and otherwise removes bytes from the front, the way a
    // driver buffer drains.
    bool ReadWaiting(CommHandle, std::uint8_t* dest, std::size_t count) override
    {
        std::lock_guard lock(mutex);
        if (count > queue.size()) return false;
        std::copy_n(queue.begin(), count, dest);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
        return true;
    }
    // Counts each purge so the test can see the poller threw the queue away.
    bool PurgeReceive(CommHandle) override
    {
        std::lock_guard lock(mutex);
        queue.clear();
        ++purges;
        return true;
    }
    void push(const Bytes& b)
    {
        std::lock_guard lock(mutex);
        queue.insert(queue.end(), b.begin(), b.end());
    }
};

// Bytes are queued before the poller gets its handle and starts, so its first look sees the whole
// 4097. One byte over a batch makes it purge and deliver nothing, while 4096 bytes still arrive as
// a single batch.
TEST(SerialTransport, OverfullQueueIsPurgedAndNothingDelivered)
{
    QueuePort port;
    BatchLog log;
    TCommThread poller(port);
    poller.SetReceiveProc(log.proc());
    port.push(Bytes(4097, 0x5A));
    poller.SetHandle(3);
    poller.Resume();
    ASSERT_TRUE(waitFor([&] { std::lock_guard l(port.mutex); return port.purges == 1; }));
    EXPECT_EQ(log.count(), 0u);
    port.push(Bytes(4096, 0x11));  // exactly one batch is still delivered
    ASSERT_TRUE(waitFor([&] { return log.count() == 1; }));
    EXPECT_EQ(log.joined(), Bytes(4096, 0x11));
    poller.Terminate();
}

// A second descriptor of the port, opened before the transport takes it exclusively: it
// shows how many bytes still wait on the line.
class LineWatch {
public:
    // Opened before the transport takes the port exclusively, so it stays usable afterwards. Raw
    // mode keeps the terminal from processing the test bytes before they are counted.
    explicit LineWatch(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios raw{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_fd, TCSANOW, &raw);
        }
    }
    ~LineWatch()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // FIONREAD gives the number of unread bytes on the port, and -1 means the query failed.
    int waiting() const
    {
        int n = -1;
        return ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : -1;
    }

private:
    int m_fd;
};

// The two bytes written before Open are read and discarded, since no receive procedure is
// installed yet. Once the procedure is set, only the later byte 0x03 reaches it.
TEST(SerialTransport, CallbackInstalledAfterOpenGetsTheNextBatch)
{
    PtyLine line;
    LineWatch watch(line.path());
    ASSERT_TRUE(watch.ok());
    line.write({0x01, 0x02});
    ASSERT_TRUE(waitFor([&] { return watch.waiting() == 2; }));
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(line.path(), 57600));
    // Read and dropped: no callback yet.
    ASSERT_TRUE(waitFor([&] { return watch.waiting() == 0; }));
    BatchLog log;
    comm.SetReceiveProc(log.proc());
    line.write({0x03});
    ASSERT_TRUE(waitFor([&] { return log.count() >= 1; }));
    EXPECT_EQ(log.joined(), (Bytes{0x03}));
}

TEST(SerialTransport, SendFailsWhenTheLineIsGone)
{
    auto line = std::make_unique<PtyLine>();
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(line->path(), 57600));
    // Destroying the PtyLine closes the master, so the transport's next write has no far end.
    line.reset();  // the other end hangs up
    const Bytes frame(64, 0xF5);
    EXPECT_FALSE(comm.Send(frame.data(), frame.size()));
}

TEST(SerialTransport, NonStandardRateOpens)
{
    PtyLine line;
    TSerialComm comm;
    // 56000 is not one of the usual termios rates, yet Open still succeeds.
    EXPECT_TRUE(comm.Open(line.path(), 56000));
}

// A flow-control setup number and the block expected after applying it to base().
struct FlowCase {
    int setup;
    DeviceControlBlock expected;
};

// Every flow field starts at a value none of the setups would leave there by accident. That way
// each row shows exactly which fields its setup touches.
DeviceControlBlock base()
{
    DeviceControlBlock d;
    d.fOutxCtsFlow = true;
    d.fOutxDsrFlow = true;
    d.fDtrControl = DtrControl::Enable;
    d.fRtsControl = RtsControl::Enable;
    d.fOutX = true;
    d.fInX = true;
    d.XonChar = 0x01;
    d.XoffChar = 0x02;
    d.XonLim = 7;
    d.XoffLim = 9;
    return d;
}

// Builds an expected block as base() plus the changes a setup should make.
DeviceControlBlock with(const std::function<void(DeviceControlBlock&)>& f)
{
    DeviceControlBlock d = base();
    f(d);
    return d;
}

class FlowSetups : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowSetups, ChangeOnlyTheirFields)
{
    DeviceControlBlock d = base();
    applyFlowControl(d, GetParam().setup);
    EXPECT_EQ(d, GetParam().expected);
}

// Setup 0 clears CTS, DSR and both XON/XOFF flags but keeps DTR and RTS enabled. Setup 1 only
// moves RTS to handshake. Setup 5 turns on XON/XOFF with 0x11 and 0x13 and limits of 100. Setup 6
// leaves base() unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, FlowSetups,
    ::testing::Values(
        FlowCase{0, with([](auto& d) { d.fOutxCtsFlow = d.fOutxDsrFlow = d.fOutX = d.fInX = false; })},
        FlowCase{1, with([](auto& d) { d.fRtsControl = RtsControl::Handshake; })},
        FlowCase{2, with([](auto& d) {
                     d.fOutxCtsFlow = true;
                     d.fOutxDsrFlow = false;
                     d.fDtrControl = DtrControl::Handshake;
                     d.fOutX = d.fInX = false;
                 })},
        FlowCase{3, with([](auto& d) {
                     d.fOutxCtsFlow = false;
                     d.fOutxDsrFlow = true;
                     d.fRtsControl = RtsControl::Handshake;
                     d.fOutX = d.fInX = false;
                 })},
        FlowCase{4, with([](auto& d) {
                     d.fOutxCtsFlow = false;
                     d.fOutxDsrFlow = true;
                     d.fDtrControl = DtrControl::Handshake;
                     d.fOutX = d.fInX = false;
                 })},
        FlowCase{5, with([](auto& d) {
                     d.fOutxCtsFlow = d.fOutxDsrFlow = false;
                     d.fOutX = d.fInX = true;
                     d.XonChar = 0x11;
                     d.XoffChar = 0x13;
                     d.XonLim = d.XoffLim = 100;
                 })},
        FlowCase{6, base()}));

// Reads the real pty settings back after a Set and Get round trip. Setup 1 changes RTS, while rate
// 19200, 8 data bits, parity 0 and the other flow flags stay as they were opened.
TEST(FlowSetups, SetupOneOnARealDeviceKeepsTheRest)
{
    PtyLine line;
    TCommPort port;
    const CommHandle h = port.OpenPort(line.path(), 19200, 8, 0, 0, 0);
    ASSERT_NE(h, kNoHandle);
    DeviceControlBlock before;
    ASSERT_TRUE(port.GetCommState(h, before));
    DeviceControlBlock changed = before;
    applyFlowControl(changed, 1);
    ASSERT_TRUE(port.SetCommState(h, changed));
    DeviceControlBlock after;
    ASSERT_TRUE(port.GetCommState(h, after));
    EXPECT_EQ(after.fRtsControl, RtsControl::Handshake);
    EXPECT_EQ(after.BaudRate, 19200);
    EXPECT_EQ(after.ByteSize, 8);
    EXPECT_EQ(after.Parity, 0);
    EXPECT_EQ(after.fOutX, before.fOutX);
    EXPECT_EQ(after.fOutxDsrFlow, before.fOutxDsrFlow);
    port.ClosePort(h);
}

TEST(PortNames, MapToLocalDevices)
{
    EXPECT_EQ(localDevicePath("\\\\?\\COM1"), "/dev/ttyS0");
    EXPECT_EQ(localDevicePath("COM12"), "/dev/ttyS11");
    EXPECT_EQ(localDevicePath("\\\\?\\/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(localDevicePath("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(localDevicePath("COM0"), "COM0");
    EXPECT_EQ(localDevicePath("COMX"), "COMX");
}

}  // namespace
