/*
 * Drives a serial port on POSIX through a device control block that is translated to and from
 * termios. Handles are file descriptors, and a negative handle makes every call fail or do
 * nothing. OpenPort maps the name, opens the device exclusively, reads the current state, overlays
 * the requested settings and writes it back. Fields termios cannot hold are kept in g_extras under
 * the descriptor. They are stored on each successful SetCommState, merged by GetCommState and
 * dropped by ClosePort.
 */
#include "CommPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

struct SpeedCode {
    int baud;
    speed_t code;
};
// Rates in this table use termios speed constants, and any other positive rate goes through
// setCustomBaud.
constexpr SpeedCode kSpeeds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

// Record fields termios cannot hold, remembered per open device so a read-modify-write of
// the record keeps them.
std::mutex g_extrasMutex;
// Keyed by descriptor and touched only under g_extrasMutex.
std::map<int, DeviceControlBlock> g_extras;

}  // namespace

// Codes 0..5 each set a fixed group of flags, and other codes leave dcb unchanged. Code 1 changes
// only fRtsControl, so the remaining flags keep their earlier values.
void applyFlowControl(DeviceControlBlock& dcb, int flowControl)
{
    switch (flowControl) {
    case 0:
        dcb.fOutxCtsFlow = false;
        dcb.fOutxDsrFlow = false;
        dcb.fOutX = false;
        dcb.fInX = false;
        break;
    case 1:
        dcb.fRtsControl = RtsControl::Handshake;
        break;
    case 2:
        dcb.fOutxCtsFlow = true;
        dcb.fOutxDsrFlow = false;
        dcb.fDtrControl = DtrControl::Handshake;
        dcb.fOutX = false;
        dcb.fInX = false;
        break;
    case 3:
        dcb.fOutxCtsFlow = false;
        dcb.fOutxDsrFlow = true;
        dcb.fRtsControl = RtsControl::Handshake;
        dcb.fOutX = false;
        dcb.fInX = false;
        break;
    case 4:
        dcb.fOutxCtsFlow = false;
        dcb.fOutxDsrFlow = true;
        dcb.fDtrControl = DtrControl::Handshake;
        dcb.fOutX = false;
        dcb.fInX = false;
        break;
    case 5:
        dcb.fOutxCtsFlow = false;
        dcb.fOutxDsrFlow = false;
        dcb.fOutX = true;
        dcb.fInX = true;
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        dcb.XonLim = 100;
        dcb.XoffLim = 100;
        break;
    default:
        break;
    }
}

// A leading prefix is stripped, then COMn with n of 1 or more maps to /dev/ttyS(n-1): "COM3"
// becomes "/dev/ttyS2". COM0, non-digit suffixes and all other names pass through unchanged.
std::string localDevicePath(const std::string& portName)
{
    std::string name = portName;
    static const std::string kPrefix = "\\\\?\\";
    if (name.rfind(kPrefix, 0) == 0) name.erase(0, kPrefix.size());
    if (name.size() > 3 && (name.rfind("COM", 0) == 0 || name.rfind("com", 0) == 0)) {
        int n = 0;
        bool digits = true;
        for (std::size_t i = 3; i < name.size(); ++i) {
            // Parsing stops once n exceeds 10000, before the next multiply could overflow; such
            // names pass through as given.
            if (name[i] < '0' || name[i] > '9' || n > 10000) {
                digits = false;
                break;
            }
            n = n * 10 + (name[i] - '0');
        }
        if (digits && n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return name;
}

CommHandle TCommPort::OpenPort(const std::string& name, int baudRate, int byteSize, int parity, int stopBits, int flowControl)
{
    const std::string path = localDevicePath(name);
    if (path.empty()) return kNoHandle;
    // O_NONBLOCK keeps open from waiting on modem lines; it is cleared again further down.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNoHandle;
    // Not shared: refuse a device another program (or another of our windows) holds.
    if (!isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return kNoHandle;
    }
    // Writes block until the bytes are with the driver, as the protocol expects.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The device's current state is read first, so any field not set below keeps its value.
    DeviceControlBlock dcb;
    if (!GetCommState(fd, dcb)) {
        ::close(fd);
        return kNoHandle;
    }
    dcb.BaudRate = baudRate;
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    applyFlowControl(dcb, flowControl);
    if (!SetCommState(fd, dcb)) {
        // ClosePort is used here, not close, so any record stored for the descriptor is also
        // dropped.
        ClosePort(fd);
        return kNoHandle;
    }
    return fd;
}

bool TCommPort::GetCommState(CommHandle h, DeviceControlBlock& dcb)
{
    if (h < 0) return false;
    termios tio{};
    if (::tcgetattr(h, &tio) != 0) return false;
    {
        std::lock_guard lock(g_extrasMutex);
        auto it = g_extras.find(h);
        // The record starts from the remembered copy (or defaults) and is then overwritten from
        // termios.
        dcb = it != g_extras.end() ? it->second : DeviceControlBlock{};
    }
    const speed_t code = ::cfgetospeed(&tio);
    for (const SpeedCode& s : kSpeeds)
        if (s.code == code) dcb.BaudRate = s.baud;
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    // These codes mirror SetCommState: 0 none, 1 and 2 with PARODD set or clear, 3 and 4 the same
    // with CMSPAR.
    if (!(tio.c_cflag & PARENB)) dcb.Parity = 0;
    else if (tio.c_cflag & CMSPAR) dcb.Parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else dcb.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
    // CSTOPB cannot tell codes 1 and 2 apart, so a remembered nonzero value is kept.
    if (tio.c_cflag & CSTOPB) {
        if (dcb.StopBits == 0) dcb.StopBits = 2;
    } else {
        dcb.StopBits = 0;
    }
    const bool rtscts = (tio.c_cflag & CRTSCTS) != 0;
    // Flow flags are overwritten only when termios disagrees with them, so remembered DTR and DSR
    // settings survive.
    if (rtscts != (dcb.fOutxCtsFlow || dcb.fRtsControl == RtsControl::Handshake)) {
        dcb.fOutxCtsFlow = rtscts;
        dcb.fRtsControl = rtscts ? RtsControl::Handshake : RtsControl::Enable;
    }
    dcb.fOutX = (tio.c_iflag & IXON) != 0;
    dcb.fInX = (tio.c_iflag & IXOFF) != 0;
    dcb.XonChar = tio.c_cc[VSTART];
    dcb.XoffChar = tio.c_cc[VSTOP];
    return true;
}

bool TCommPort::SetCommState(CommHandle h, const DeviceControlBlock& dcb)
{
    if (h < 0) return false;
    termios tio{};
    if (::tcgetattr(h, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CSIZE;
    switch (dcb.ByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    // Invalid values fail before tcsetattr, leaving the device and g_extras untouched.
    default: return false;
    }
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (dcb.Parity) {
    case 0: break;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }
    if (dcb.StopBits == 0) tio.c_cflag &= ~CSTOPB;
    else if (dcb.StopBits == 1 || dcb.StopBits == 2) tio.c_cflag |= CSTOPB;  // 1.5 only exists for 5-bit bytes
    else return false;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RtsControl::Handshake) tio.c_cflag |= CRTSCTS;
    else tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (dcb.fOutX) tio.c_iflag |= IXON;
    if (dcb.fInX) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = dcb.XonChar;
    tio.c_cc[VSTOP] = dcb.XoffChar;
    // With VMIN 1 and VTIME 0, a read waits for at least one byte and has no timeout.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    if (dcb.BaudRate <= 0) return false;
    bool standard = false;
    for (const SpeedCode& s : kSpeeds) {
        if (s.baud == dcb.BaudRate) {
            ::cfsetispeed(&tio, s.code);
            ::cfsetospeed(&tio, s.code);
            standard = true;
        }
    }
    // The custom rate is applied only after the termios write. If it fails, the other settings
    // stay applied but are not remembered.
    if (::tcsetattr(h, TCSANOW, &tio) != 0) return false;
    if (!standard && !setCustomBaud(h, dcb.BaudRate)) return false;
    std::lock_guard lock(g_extrasMutex);
    // The record is remembered only after every step succeeds.
    g_extras[h] = dcb;
    return true;
}

bool TCommPort::ClearCommError(CommHandle h, std::size_t& waiting)
{
    waiting = 0;
    if (h < 0) return false;
    int n = 0;
    // FIONREAD reports the bytes queued for reading; a negative count is treated as 0.
    if (::ioctl(h, FIONREAD, &n) != 0) return false;
    waiting = n > 0 ? static_cast<std::size_t>(n) : 0;
    return true;
}

bool TCommPort::ReadWaiting(CommHandle h, std::uint8_t* dest, std::size_t count)
{
    if (h < 0) return false;
    std::size_t got = 0;
    // The loop continues through partial reads and EINTR. A zero-byte read or an error fails the
    // call. Since reads block, asking for more than ClearCommError reported can wait indefinitely.
    while (got < count) {
        const ssize_t r = ::read(h, dest + got, count - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool TCommPort::WritePort(CommHandle h, const std::uint8_t* data, std::size_t count)
{
    if (h < 0) return false;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t w = ::write(h, data + done, count - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool TCommPort::LineLost(CommHandle h)
{
    if (h < 0) return false;
    pollfd pfd{h, POLLIN, 0};
    // The poll uses a zero timeout. EINTR, EAGAIN and ENOMEM are not taken as a lost line, but any
    // other poll error is.
    if (::poll(&pfd, 1, 0) < 0) return errno != EINTR && errno != EAGAIN && errno != ENOMEM;
    // Only hangup or error events count; pending input alone does not.
    return (pfd.revents & (POLLHUP | POLLERR)) != 0;
}

// Discards input received but not yet read.
bool TCommPort::PurgeReceive(CommHandle h) { return h >= 0 && ::tcflush(h, TCIFLUSH) == 0; }

void TCommPort::ClosePort(CommHandle h)
{
    if (h < 0) return;
    {
        std::lock_guard lock(g_extrasMutex);
        // The entry is erased before close, so a descriptor number reused later starts without the
        // old record.
        g_extras.erase(h);
    }
    ::close(h);
}
