#pragma once
// Travel and velocity: extremes, orientation, overshoot and rebound, stroke / over-travel /
// gap, the speed points of the 19 speed definitions, average and maximum velocity.
// Plain C++; pure reads of a SampleSet plus AnalysisResults; any thread.

#include <cstdint>

#include "AnalysisResults.h"
#include "SampleAccess.h"

// +1 for close-first operations (0, 2, 5), -1 for open-first ones.
int MotionSignOf(int iOperateMode);
bool IsOpenFirst(int iOperateMode);

// The travel and displacement extremes of the worker pass, without the median filter
// (the worker computes the same values in its own pass).
void ComputeTravelExtremes(const SampleSet& s, int motionSign, WorkerBlock& b);

// Orientation flag: the closed position is drawn at the top.
bool TravelDirection(const SampleSet& s);
// MaxExcursion, Overshoot, Rebound (needs the extremes and TravelInverted).
void ComputeOvershoot(const SampleSet& s, AnalysisResults& r);
// Stroke, OverTravel, ContactGap (close and open tests; needs ContactTime).
void ComputeStroke(const SampleSet& s, AnalysisResults& r);

// Speed definition 0..18 from iOutSddyS, or -1 (no speed points).
int SpeedDefinition(std::int32_t iOutSddyS);

struct SpeedPoint {
    int index = 0;
    int travel = 0;  // count
    bool operator==(const SpeedPoint&) const = default;
};
SpeedPoint SpeedPoint1(const SampleSet& s, const AnalysisResults& r, int channel);
SpeedPoint SpeedPoint2(const SampleSet& s, const AnalysisResults& r, int pointOneIndex, int channel);

// m/s between the two speed points of a channel (1..12); 0 when it has no contact instant.
double AverageVelocity(const SampleSet& s, const AnalysisResults& r, int channel);
// Hundredths of m/s over the steepest 10 ms window.
std::int64_t MaxVelocity(const SampleSet& s);
// The maximum shown beside an average v (m/s): never below it.
std::int64_t RaisedMaxVelocity(std::int64_t maxVelocity, double averageVelocity);
// Hundredths of m/s at the displacement maximum (the chart's velocity view).
std::int64_t SpeedViewMaximum(const SampleSet& s, const WorkerBlock& b);
