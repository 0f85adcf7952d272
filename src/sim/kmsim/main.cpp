// kmsim: the simulated instrument. See kmsim --help.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <pthread.h>

#include "KmsimOptions.h"
#include "RecordCommand.h"
#include "SerialServer.h"
#include "UsbRelay.h"
#include "UsbServer.h"

namespace {

// serial and usb are declared after log and instrument, so they are destroyed before what they
// refer to.
int serve(const KmsimOptions& o)
{
    // Signals are taken by sigwait below, never by a worker thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before any thread is created, so the worker threads inherit the mask and the three
    // signals stay pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a closed socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::mutex logMutex;
    // The mutex keeps log lines from different threads from interleaving. Without verbose, every
    // line is dropped.
    auto log = [&](const std::string& line) {
        if (!o.verbose)
            return;
        std::lock_guard lock(logMutex);
        std::cerr << "kmsim: " << line << std::endl;
    };

    Instrument instrument(o.instrument);
    instrument.setLogger(log);
    // One fault state is shared by both servers.
    LineFaults faults(o.faults, o.instrument.seed);

    std::unique_ptr<SerialServer> serial;
    std::unique_ptr<UsbServer> usb;
    std::string error;
    if (o.serial) {
        serial = std::make_unique<SerialServer>(instrument, faults, o.serialOptions, log);
        if (!serial->open(error)) {
            std::cerr << "kmsim: " << error << "\n";
            return 1;
        }
    }
    if (o.usb) {
        usb = std::make_unique<UsbServer>(instrument, faults,
                                          o.socketPath.empty() ? usbrelay::defaultSocketPath() : o.socketPath, log);
        if (!usb->open(error)) {
            std::cerr << "kmsim: " << error << "\n";
            // The serial side is already open, so it is stopped, which also removes its symlink.
            if (serial)
                serial->stop();
            return 1;
        }
    }
    // stdout gets only the device path (or "none"), so a script can read it; the status goes to
    // stderr.
    std::cout << (serial ? serial->devicePath() : std::string("none")) << std::endl;
    std::cerr << "kmsim: serving";
    if (serial) {
        std::cerr << " RS232 on " << serial->devicePath();
        if (!o.serialOptions.linkPath.empty())
            std::cerr << " (" << o.serialOptions.linkPath << ")";
        if (o.serialOptions.pacing)
            std::cerr << " at " << o.serialOptions.baud << " baud";
        else
            std::cerr << " unpaced";
    }
    if (usb)
        std::cerr << (serial ? ", " : " ") << "USB on " << usb->socketPath();
    std::cerr << "; Ctrl+C ends" << std::endl;

    if (serial)
        serial->start();
    if (usb)
        usb->start();
    int sig = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP arrives, then stops both servers.
    sigwait(&stopSignals, &sig);
    if (serial)
        serial->stop();
    if (usb)
        usb->stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    KmsimOptions options;
    std::string error;
    if (!parseKmsimOptions(args, options, error)) {
        std::cerr << "kmsim: " << error << "\n";
        // Exit status 2 is for bad options.
        return 2;
    }
    switch (options.action) {
    case KmsimOptions::Action::Help:
        std::cout << kmsimHelp();
        return 0;
    case KmsimOptions::Action::Record:
        return runRecord(options);
    case KmsimOptions::Action::Truth:
        return runTruth(options);
    case KmsimOptions::Action::Serve:
        // Serve leaves the switch and runs the servers below.
        break;
    }
    return serve(options);
}
