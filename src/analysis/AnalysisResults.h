#pragma once
// The computed values of one test. Plain C++; no Qt.
//
// Units: times and instants in samples of the views' time base (SampleSet), distances in
// hundredths of mm, AverageVelocity in m/s, MaxVelocity in hundredths of m/s, extremes in
// raw counts. Channel arrays are indexed k - 1 for channel k = 1..12 (A1..C4); phase arrays
// 0, 1, 2 = A, B, C; SyncSpread 0..3 = A, B, C, ABC.

#include <array>
#include <cstdint>

inline constexpr int kPhases = 3;

// What the worker pass produces besides FilteredCurrent; zeroed as a whole.
struct WorkerBlock {
    bool AnalysisDone = false;
    int TravelMax = 0, TravelMaxIndex = 0;
    int TravelMin = 0, TravelMinIndex = 0;
    int TravelMinAfterMax = 0, TravelMaxAfterMin = 0;
    int SpeedMax = 0, SpeedMaxIndex = 0;  // counts per 10 ms
    int SpeedMin = 0, SpeedMinIndex = 0;
    int CurrentMax = 0, CurrentMin = 0;  // counts of FilteredCurrent
};

struct AnalysisResults : WorkerBlock {
    int MotionSign = 0;  // -1 open-first, +1 close-first; set by the worker pass
    bool TravelInverted = false;

    using ChannelValues = std::array<int, 12>;
    ChannelValues ContactTime{}, OperateTime{}, BounceTime{}, BounceCycles{};
    ChannelValues CloseTime{}, CloseOpenTime{}, OpenTime{}, DeadTime{};
    ChannelValues OpenCloseTime{}, ReclosingTime{}, FirstOpenTime{}, ReopenTime{};

    std::array<int, kPhases> PhaseOperateTime{}, PhaseBounceTime{}, PhaseBounceCycles{};
    std::array<int, 4> SyncSpread{};
    int CurrentLength = 0;

    std::int64_t MaxExcursion = 0, Overshoot = 0, Rebound = 0, Stroke = 0;
    std::array<std::int64_t, kPhases> OverTravel{}, ContactGap{};
    std::array<double, kPhases> AverageVelocity{};
    std::int64_t MaxVelocity = 0;  // before the raise against an average

    WorkerBlock& worker() { return *this; }
    const WorkerBlock& worker() const { return *this; }
};
