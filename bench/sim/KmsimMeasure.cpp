// kmsim_measure: times the simulator the way the program meets it.
//   pacing     bytes per second of a paced upload against baud / 10
//   serial     a typical upload over the pseudo-terminal (0.3 s at 100 ksps, three signals)
//   usb        a 9.9 s recording at 100 ksps through libKM4710.so (header + 30 packets)
// Usage: kmsim_measure [pacing|serial|usb|all] [--baud N]

#include <cstdio>
#include <cstring>
#include <string>

#include "Frame.h"
#include "Instrument.h"
#include "KmsimProcess.h"
#include "ParamBlock.h"
#include "UploadLayout.h"

using namespace protocol;

namespace {

// Starts from the default settings and changes only mode, length, rate and iDuanKouShu. The
// encoded block is then copied into a Bytes.
Bytes paramsFrame(int mode, int tenths, int rate)
{
    TDataTableType s = defaultTestSettings();
    s.iTestMode = static_cast<std::uint8_t>(mode);
    s.iM3TestTime = static_cast<std::uint8_t>(tenths);
    s.iCaptureRate = static_cast<std::uint8_t>(rate);
    s.iDuanKouShu = 3;
    const auto f = encodeParamBlock(s);
    return Bytes(f.begin(), f.end());
}

// Gives the time from a to b in seconds as a double.
double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

bool serialUpload(int baud, int mode, int tenths, int rate, const char* label)
{
    // Delays are turned off so that only the line pacing shapes the timing. A reply of exactly 3
    // bytes counts as the simulator having answered.
    SimProcess sim({"--no-delays", "--baud", std::to_string(baud)});
    PtyClient pty(sim.device());
    if (!pty.ok() || pty.exchange(paramsFrame(mode, tenths, rate), 3).size() != 3) {
        std::fprintf(stderr, "simulator did not answer\n");
        return false;
    }
    // The upload size is computed up front, and the read below waits for exactly that many bytes.
    const std::size_t total = serialUploadBytes(mode, sampleBlockBytes(tenths, rate));
    const auto sent = SteadyClock::now();
    pty.send(getDataSerialFrame(0));
    const Bytes stream = pty.read(total, 3600 * 1000);
    // Line time runs from the first byte to the last, so request latency is left out. n bytes span
    // n − 1 byte times, hence stream.size() − 1.
    const double wire = seconds(pty.firstByteAt(), pty.lastByteAt());
    // The nominal rate is baud / 10 because each byte costs ten bits on the line; at 57600 baud
    // that is 5760 bytes/s.
    const double rateBps = (stream.size() - 1) / wire;
    std::printf("%s: %zu bytes at %d baud: %.2f s after the request, %.0f bytes/s on the line "
                "(nominal %.0f, %+.2f %%)\n",
                label, stream.size(), baud, seconds(sent, pty.lastByteAt()), rateBps, baud / 10.0,
                100.0 * (rateBps - baud / 10.0) / (baud / 10.0));
    // The upload succeeds only if every expected byte arrived.
    return stream.size() == total;
}

bool usbUpload()
{
    SimProcess sim({"--no-serial", "--no-delays"});
    UsbClient usb(sim.socket());
    Bytes reply;
    if (!usb.ok() || usb.transact(paramsFrame(3, 99, 0), reply) != 0) {
        std::fprintf(stderr, "simulator did not answer over USB\n");
        return false;
    }
    const auto tTest = SteadyClock::now();
    // The test command is timed on its own, because the simulator makes the recording at that
    // point.
    if (usb.transact(testFrame(0), reply) != 0)
        return false;
    std::printf("usb: test command of a 9.9 s recording at 100 ksps (recording made): %.3f s\n",
                seconds(tTest, SteadyClock::now()));
    const std::size_t blk = sampleBlockBytes(99, 0);
    const auto t0 = SteadyClock::now();
    if (usb.transact(getDataUsbFrame(0, 0, 0), reply) != 0)
        return false;
    const auto t1 = SteadyClock::now();
    std::size_t bytes = 0, packets = 0;
    // Each signal 1 to 3 asks for every packet of its block. bytes adds up each packet's real
    // payload, so a shorter last packet is counted correctly.
    for (int signal = 1; signal <= 3; ++signal)
        for (std::size_t k = 0; k < usbPacketCount(blk); ++k) {
            if (usb.transact(getDataUsbFrame(0, signal, static_cast<int>(k)), reply, kUsbPacketBytes) != 0)
                return false;
            bytes += usbPacketBytes(blk, k);
            ++packets;
        }
    const auto t2 = SteadyClock::now();
    std::printf("usb: 9.9 s at 100 ksps, three signals: header %.3f s, %zu packets (%zu sample bytes, last %zu) in "
                "%.3f s, %.1f MB/s\n",
                seconds(t0, t1), packets, bytes, usbLastPacketBytes(blk), seconds(t1, t2), bytes / seconds(t1, t2) / 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string what = "all";
    int baud = 57600;
    // --baud takes the next argument. Any other argument replaces the choice, and the last one
    // wins. A choice that matches none of the three runs nothing and exits with 0.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--baud") && i + 1 < argc)
            baud = std::atoi(argv[++i]);
        else
            what = argv[i];
    }
    bool ok = true;
    // Pacing uses rate 1 (10 ksps) and serial uses rate 0 (100 ksps), both at the same baud.
    if (what == "pacing" || what == "all")
        ok &= serialUpload(baud, 3, 3, 1, "pacing (0.3 s at 10 ksps)");
    if (what == "serial" || what == "all")
        ok &= serialUpload(baud, 3, 3, 0, "serial (0.3 s at 100 ksps)");
    if (what == "usb" || what == "all")
        ok &= usbUpload();
    return ok ? 0 : 1;
}
