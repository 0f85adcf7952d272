#pragma once
// Judges one received serial batch against the outstanding command. Plain C++ so every
// rule is tested byte by byte and fuzzed.

#include <cstddef>
#include <cstdint>

#include "CommandExchange.h"
#include "GlobVar.h"

enum class DispatchOutcome {
    Dropped,    // nothing awaited, or the batch does not fit the outstanding command
    Collected,  // bytes kept; the reply is not complete yet (or completion is the caller's)
    Positive,   // reply complete and positive
    Negative,   // reply complete and negative
    Handshake,  // handshake reply: values stored in the model, positive
};

// Interprets the batch (data, n) by ex.ExpectedCommand. Reads iTestMode and iDuanKouShu
// of the model for the 0xFA reports and stores the handshake values into the model.
// The caller sets the chart's time-axis caption when the outcome is Handshake.
DispatchOutcome ReplyDispatcher(CommandExchange& ex, const std::uint8_t* data, std::size_t n, MeasurementModel& m);

// Stores the handshake bytes b1, b2 (reply of 0xE0). Over RS232 InterPowerMode takes the
// whole byte b2, over USB its low four bits.
void storeHandshake(MeasurementModel& m, std::uint8_t b1, std::uint8_t b2, bool viaUsb);
// The values a failed handshake leaves behind (DeviceVariant keeps its value).
void storeFailedHandshake(MeasurementModel& m);

// Time-axis caption after a handshake, by iCaptureRate.
const char* handshakeAxisTitle(const TDataTableType& s);
