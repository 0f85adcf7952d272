#pragma once
// kmsim's instrument and its RS232 and USB servers inside the test process: the link talks
// to them over a real pseudo-terminal and through libKM4710.so, as it would to the
// simulator program, while the test can read the instrument's own recordings.

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Instrument.h"
#include "LineFaults.h"
#include "SerialServer.h"
#include "UsbServer.h"

struct SimSetup {
    InstrumentOptions instrument;
    FaultOptions faults;
    int baud = 115200;
    bool pacing = false;
};

class InProcessSim {
public:
    explicit InProcessSim(SimSetup setup)
        : m_instrument(setup.instrument), m_faults(setup.faults, setup.instrument.seed)
    {
        std::signal(SIGPIPE, SIG_IGN);
        SerialOptions so;
        so.baud = setup.baud;
        so.pacing = setup.pacing;
        m_serial = std::make_unique<SerialServer>(m_instrument, m_faults, so, [](const std::string&) {});
        m_usb = std::make_unique<UsbServer>(m_instrument, m_faults, socketPath(), [](const std::string&) {});
        std::string error;
        m_ok = m_serial->open(error) && m_usb->open(error);
        m_error = error;
        if (m_ok) {
            m_serial->start();
            m_usb->start();
        }
    }
    ~InProcessSim()
    {
        m_serial->stop();
        m_usb->stop();
    }
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    const std::string& serialPath() const { return m_serial->devicePath(); }
    Instrument& instrument() { return m_instrument; }

    // One socket per test process, set before the library first connects.
    static std::string socketPath()
    {
        static const std::string path = [] {
            const std::string p = "/tmp/vud-linktest-" + std::to_string(::getpid()) + ".sock";
            ::setenv("KM4710_SOCKET", p.c_str(), 1);
            return p;
        }();
        return path;
    }

private:
    Instrument m_instrument;
    LineFaults m_faults;
    std::unique_ptr<SerialServer> m_serial;
    std::unique_ptr<UsbServer> m_usb;
    bool m_ok = false;
    std::string m_error;
};
