#pragma once
// Contact timing: the searches over the contact bits, the per-channel and per-phase times of
// every operation, bounce counting, synchronism and the coil current duration. Plain C++.
// All functions are pure reads of a SampleSet plus writes into AnalysisResults; any thread.
// Instants are samples from sample 0; 0 means "not found".

#include "AnalysisResults.h"
#include "SampleAccess.h"

// Searches over samples from..N - TailMargin; channel 1..12.
int FirstClosed(const SampleSet& s, int from, int channel);
int FirstOpen(const SampleSet& s, int from, int channel);
// The sample after the last open (closed) one, scanning down from N - TailMargin; 0 when t
// is 0 or the contact never is open (closed).
int AfterLastOpen(const SampleSet& s, int channel, int t);
int AfterLastClosed(const SampleSet& s, int channel, int t);
// Re-openings (close) or re-closings (open) between from and to inclusive; 0 for other
// operations, for from 0 and for to < from.
int BounceCount(const SampleSet& s, int channel, int from, int to);

// Per-channel times of iOperateMode, the phase rows and ContactTime.
void AnalyseContacts(const SampleSet& s, AnalysisResults& r);
// CurrentLength from the unfiltered current (close and open tests).
void AnalyseCurrentLength(const SampleSet& s, AnalysisResults& r);
// SyncSpread from ContactTime (close and open tests).
void AnalyseSync(const SampleSet& s, AnalysisResults& r);
