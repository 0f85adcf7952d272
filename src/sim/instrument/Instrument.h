#pragma once
// The simulated instrument: what it answers to each command on either path, its breaker,
// its stored records and its clock. Plain C++; no Qt. Thread-safe: the RS232 and the USB
// server call it from their own threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BreakerModel.h"
#include "Frame.h"
#include "GlobVar.h"
#include "Replies.h"

// One timed piece of an RS232 answer: sent delayMs after the previous piece (or after the
// command for the first one).
struct Emission {
    int delayMs = 0;
    protocol::Bytes bytes;
    bool upload = false;  // part of a data upload (the stall fault counts these bytes)
};

// One USB reply transfer on pipe 2.
struct UsbReply {
    protocol::Bytes bytes;  // empty: no reply
    bool upload = false;    // a sample packet
    int readyAfterMs = 0;   // the instrument works this long before the reply can be read
};

struct InstrumentOptions {
    protocol::Handshake handshake{0, 0, 1};
    std::uint8_t sensorPicture = 0;
    int pickupVolts = 62;  // low-voltage test: the breaker operates from this voltage on
    BreakerOptions breaker;
    std::uint64_t seed = 1;
    bool startClosed = false;
    int storedRecords = 0;   // records already in memory at power-on
    bool workDelays = true;  // false: answer as soon as possible (reports still spaced)
    std::set<std::uint8_t> nakCodes;     // answered with the negative acknowledgement
    std::set<std::uint8_t> silentCodes;  // not answered at all
    bool silentAll = false;
    std::string truthDir;  // ground truth of every test as JSON files here when set
};

inline constexpr int kMaxStoredRecords = 100;

class Instrument {
public:
    explicit Instrument(InstrumentOptions options);

    std::vector<Emission> handleSerial(const protocol::Command& command);
    UsbReply handleUsb(const protocol::Command& command);

    int recordCount() const;
    bool breakerClosed() const;
    TDataTableType parameters() const;
    // The test header record as last written by 0xF2 (or the one made at power-on).
    std::array<std::uint8_t, protocol::kTitleRecordBytes> titleRecord() const;
    // The recording of record 0 (latest test) or 1..count; nothing when there is none.
    std::shared_ptr<const Recording> recording(int record);

    // Called (under the instrument's lock) with every line worth logging.
    void setLogger(std::function<void(const std::string&)> logger);

private:
    struct StoredTest {
        std::uint64_t id = 0;
        TDataTableType settings;
        bool initiallyClosed = false;
        std::uint64_t seed = 0;
        protocol::ClockFields when;
    };

    std::vector<Emission> respond(const protocol::Command& c, protocol::Path path);
    std::vector<Emission> lowVoltageStep(int volts);
    std::vector<Emission> powerSwitch(const protocol::Command& c, protocol::Path path);
    std::vector<Emission> runTimingTest();
    std::vector<Emission> serialUpload(int record);
    UsbReply usbUpload(int record, int signal, int packet);
    const StoredTest* findTest(int record);
    std::shared_ptr<const Recording> recordingOf(const StoredTest& test);
    StoredTest makeTest(const TDataTableType& settings);
    protocol::ClockFields now() const;
    protocol::StateBytes contactState() const;
    int delay(int ms) const;
    void log(const std::string& line);

    mutable std::mutex m_mutex;
    InstrumentOptions m_options;
    TDataTableType m_params;
    bool m_closed = false;
    long long m_clockOffsetSec = 0;
    std::array<std::uint8_t, protocol::kTitleRecordBytes> m_title{};
    std::vector<StoredTest> m_records;
    std::optional<StoredTest> m_latest;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_cachedId = 0;
    std::shared_ptr<const Recording> m_cached;
    std::function<void(const std::string&)> m_logger;
};

// Test settings as a fresh program has them (the settings file's defaults).
TDataTableType defaultTestSettings();
