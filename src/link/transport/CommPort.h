#pragma once
// TCommPort: one serial device over POSIX termios. The line and flow-control settings go
// through a device-control record of our own, so the six flow-control set-ups read the
// same as on the instrument's original platform; fields without a termios equivalent
// (DSR flow, DTR handshake) are kept in the record and have no effect on the line.

#include <cstddef>
#include <cstdint>
#include <string>

using CommHandle = int;
inline constexpr CommHandle kNoHandle = -1;

enum class DtrControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2 };
enum class RtsControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2, Toggle = 3 };

struct DeviceControlBlock {
    int BaudRate = 9600;
    int ByteSize = 8;
    int Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int StopBits = 0;  // 0 one, 1 one and a half, 2 two
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    DtrControl fDtrControl = DtrControl::Enable;
    RtsControl fRtsControl = RtsControl::Enable;
    bool fOutX = false;
    bool fInX = false;
    std::uint8_t XonChar = 0x11;
    std::uint8_t XoffChar = 0x13;
    int XonLim = 2048;
    int XoffLim = 512;
    bool operator==(const DeviceControlBlock&) const = default;
};

// Applies flow-control set-up 0..5 to a record read from the device: only the fields the
// set-up names change. Other numbers change nothing.
void applyFlowControl(DeviceControlBlock& dcb, int flowControl);

// The local device for a port name: "\\?\" is dropped, "COMn" is the n-th serial device
// (/dev/ttyS<n-1>), anything else (a device path such as /dev/ttyUSB0 or a pseudo-terminal)
// is used as it is.
std::string localDevicePath(const std::string& portName);

// Virtual so a test can stand in a device whose queue outgrows what a pseudo-terminal holds.
class TCommPort {
public:
    virtual ~TCommPort() = default;
    // Opens the device exclusively and sets the line; kNoHandle on any failure.
    virtual CommHandle OpenPort(const std::string& name, int baudRate, int byteSize, int parity, int stopBits, int flowControl);
    virtual bool GetCommState(CommHandle h, DeviceControlBlock& dcb);
    virtual bool SetCommState(CommHandle h, const DeviceControlBlock& dcb);
    // Clears line errors and reports the bytes waiting in the receive queue.
    virtual bool ClearCommError(CommHandle h, std::size_t& waiting);
    // Reads exactly `count` waiting bytes into dest.
    virtual bool ReadWaiting(CommHandle h, std::uint8_t* dest, std::size_t count);
    // True only when every byte was written.
    virtual bool WritePort(CommHandle h, const std::uint8_t* data, std::size_t count);
    virtual bool PurgeReceive(CommHandle h);
    // True when the device is gone: hung up (the far end of a line closed, a USB adapter
    // pulled) or failing with an I/O error. A silent device is not lost.
    virtual bool LineLost(CommHandle h);
    virtual void ClosePort(CommHandle h);
};

// Sets any integer line rate (termios2); false when the driver refuses it.
bool setCustomBaud(int fd, int baudRate);
