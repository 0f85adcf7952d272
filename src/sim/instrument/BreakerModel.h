#pragma once
// The simulated breaker: one recording (coil current, travel, contact words) of the
// operation a parameter block asks for, and the ground truth of what the breaker did.
// Plain C++; no Qt. The same settings, starting state and seed give the same recording.

#include <cstdint>
#include <string>
#include <vector>

#include "GlobVar.h"

struct BreakerOptions {
    // Stroke with the nominal-length scaling; the known-stroke scalings take the stroke
    // from the settings (iTestResDistance or iTestResAdd) so the analysis can match it.
    double strokeMm = 32.0;
    double overTravelMm = 7.0;  // travel after contact touch, scaled with the stroke
    bool risingMounting = true;  // closing moves the sensor count up
    double phaseSpreadMs = 0.6;  // spread of the three phases
    double breakSpreadMs = 0.2;  // spread of the breaks within a phase
    double bounceChance = 0.35;  // per channel and closing
    double coilOhms = 50.0;
    double noise = 1.0;  // 0 = clean signals
};

enum class OperationKind { Close, Open };

struct ChannelTruth {
    int channel = 0;        // 1..12, A1..C4
    std::int64_t sample = -1;  // first sample in the new state (-1: no change recorded)
    double timeMs = 0;       // that sample's time
    double travelMm = 0;     // travel from the open position at that time (no sensor noise)
    int bounces = 0;         // re-openings after the first touch
    double bounceMs = 0;     // first touch to final touch
};

struct OperationTruth {
    OperationKind kind = OperationKind::Close;
    double commandMs = 0;
    bool performed = false;  // false: breaker already there, the auxiliary switch kept the coil dead
    double armatureMs = 0, coilCutoffMs = 0, peakCurrentA = 0;
    double motionStartMs = 0, motionEndMs = 0;
    double strokeMm = 0, contactGapMm = 0, overTravelMm = 0, overshootMm = 0, reboundMm = 0;
    double averageSpeedMps = 0, maxSpeedMps = 0, contactSpeedMps = 0;
    std::vector<ChannelTruth> channels;  // wired channels only
};

struct GroundTruth {
    std::uint64_t seed = 0;
    int testMode = 0, operateMode = 0, recordingTenths = 0;
    int sampleRateHz = 0;
    std::int64_t samples = 0;
    bool risingMounting = true;
    bool initiallyClosed = false, finallyClosed = false;
    double travelCountsPerMm = 0;
    int restCounts = 0;  // travel count at the open position
    std::vector<OperationTruth> operations;
};

struct Recording {
    TDataTableType settings;
    std::vector<std::uint16_t> current, travel, contacts;
    GroundTruth truth;
};

// The commands of an operation: kind and start time (ms) for iOperateMode 0..5.
struct PlannedCommand {
    OperationKind kind;
    double atMs;
};
std::vector<PlannedCommand> plannedCommands(const TDataTableType& settings);

Recording simulateRecording(const TDataTableType& settings, bool initiallyClosed, std::uint64_t seed,
                            const BreakerOptions& options = {});

// Sample block bytes (no head or tail), high byte first unless littleEndian.
std::vector<std::uint8_t> sampleBytes(const std::vector<std::uint16_t>& samples, bool littleEndian);

std::string truthJson(const GroundTruth& truth);
const char* channelName(int channel);  // "A1" .. "C4"
// Channels wired for iDuanKouShu 1, 2, 3 (bit k-1 = channel k); 0 for other codes.
std::uint16_t wiredChannelMask(int iDuanKouShu);
