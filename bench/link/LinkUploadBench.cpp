// Upload throughput against the simulated instrument in this process: RS232 paced at the
// line rate (end to end, against the line rate) and USB through libKM4710.so (against the
// same transfers made straight through the library).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "DeviceLink.h"
#include "Frame.h"
#include "InProcessSim.h"
#include "InstrumentCommands.h"
#include "UploadLayout.h"
#include "UploadTest.h"

namespace {

namespace fs = std::filesystem;

struct Rig {
    Rig(SimSetup setup, bool usb, int baud) : sim(setup)
    {
        model.gbChinese = false;
        model.gbCommMode = usb;
        model.TestSettings = defaultTestSettings();
        link = std::make_unique<DeviceLink>(model, (fs::temp_directory_path() / "vud-linkbench/").string());
        if (usb) {
            link->LoadUsb();
            std::vector<std::uint8_t> block(4096, 0), reply(4096, 0);
            block[0] = 0xE0;
            link->UsbTransact(block.data(), 4096, reply.data(), nullptr, 0, 4096);  // connect
        } else {
            link->OpenSerial(sim.serialPath(), baud);
        }
    }
    // Records one test of the given settings in the instrument.
    bool record(int mode, int captureRate, int tenths)
    {
        TDataTableType& s = model.TestSettings;
        s.iTestMode = static_cast<std::uint8_t>(mode);
        s.iCaptureRate = static_cast<std::uint8_t>(captureRate);
        s.iM3TestTime = static_cast<std::uint8_t>(tenths);
        return instrument::handshake(*link, nullptr).ok && instrument::sendParams(*link, nullptr).ok &&
               instrument::startTimingTest(*link, nullptr).ok;
    }
    InProcessSim sim;
    MeasurementModel model;
    std::unique_ptr<DeviceLink> link;
};

void SerialUpload(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    SimSetup setup;
    setup.instrument.workDelays = false;
    setup.baud = baud;
    setup.pacing = true;
    Rig rig(setup, false, baud);
    if (!rig.record(3, 0, 2)) {
        state.SkipWithError("test did not run");
        return;
    }
    const std::size_t blk = protocol::sampleBlockBytes(2, 0);
    const std::size_t bytes = protocol::kInfoA1Bytes + protocol::kInfoA0Bytes + protocol::serialUploadBytes(3, blk);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const LinkResult r = UploadTest(*rig.link, 0);
        seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (!r) state.SkipWithError("upload failed");
    }
    const double lineBytesPerSecond = baud / 10.0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["line_rate_pct"] = 100.0 * (bytes / seconds) / lineBytesPerSecond;
}
BENCHMARK(SerialUpload)->Arg(57600)->Arg(115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 9.9 s at 100 ksps, mode 3: a header and 3 x 10 packets of up to 200000 bytes. Each
// iteration makes the same transfers twice, straight through the library (the floor) and
// as UploadTest, so a busy machine slows both alike; ratio_pct compares their sums.
void UsbUploadVsRawRelay(benchmark::State& state)
{
    SimSetup setup;
    setup.instrument.workDelays = false;
    Rig rig(setup, true, 0);
    if (!rig.record(3, 0, 99)) {
        state.SkipWithError("test did not run");
        return;
    }
    EASYUSB& usb = rig.link->usb();
    // The relay lands the bytes in memory as large as the recording, as any upload must.
    const std::size_t packets = protocol::usbPacketCount(protocol::sampleBlockBytes(99, 0));
    std::vector<unsigned char> landing(4096 + 3 * packets * protocol::kUsbPacketBytes);
    unsigned char* reply = landing.data();
    const auto exchange = [&](const protocol::Bytes& frame, std::size_t replyBytes) {
        protocol::Bytes block = protocol::usbBlock(frame);
        auto header = protocol::usbLengthHeader(4096);
        unsigned char ack = 0;
        usb.WriteData23xx(1, header.data(), 2, 1000);
        usb.ReadData23xx(0, &ack, 1, 1000);
        usb.WriteData23xx(3, block.data(), 4096, 1000);
        usb.ReadData23xx(2, reply, static_cast<int>(replyBytes), 10000);
        reply += replyBytes;
    };
    const auto rawRelay = [&] {
        reply = landing.data();
        exchange(protocol::getDataUsbFrame(0, 0, 0), 4096);
        for (int signal = 1; signal <= 3; ++signal)
            for (std::size_t k = 0; k < packets; ++k)
                exchange(protocol::getDataUsbFrame(0, signal, static_cast<int>(k)), protocol::kUsbPacketBytes);
    };
    UploadTest(*rig.link, 0);  // the simulator builds and caches the recording once
    rawRelay();
    double uploadSeconds = 0, relaySeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        rawRelay();
        const double relay = clock.nsecsElapsed() / 1e9;
        clock.restart();
        const LinkResult r = UploadTest(*rig.link, 0);
        const double upload = clock.nsecsElapsed() / 1e9;
        if (!r) state.SkipWithError("upload failed");
        relaySeconds += relay;
        uploadSeconds += upload;
        state.SetIterationTime(upload);
    }
    state.counters["MB"] = 3 * protocol::sampleBytes(99, 0) / 1e6;
    state.counters["relay_ms"] = 1000 * relaySeconds / static_cast<double>(state.iterations());
    state.counters["ratio_pct"] = 100 * uploadSeconds / relaySeconds;
}
BENCHMARK(UsbUploadVsRawRelay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv)
{
    // Every batch is echoed to the debug output as hex; the figures are what counts here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) fprintf(stderr, "%s\n", qPrintable(text));
    });
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
