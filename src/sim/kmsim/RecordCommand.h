#pragma once
// kmsim record / kmsim truth: one simulated test as a test file or as ground truth.

#include "KmsimOptions.h"

int runRecord(const KmsimOptions& options);
int runTruth(const KmsimOptions& options);

// The recording made by record and truth for these options.
Recording recordingFor(const KmsimOptions& options);
// The model holding that recording as an upload over RS232 (or USB with --usb) leaves it.
bool fillModel(const KmsimOptions& options, const Recording& recording, MeasurementModel& model, std::string& error);
