#pragma once
// UploadTest: fetches a recording from the instrument over the selected transport into the
// model's capture and view buffers. Interface thread only.

#include <functional>

#include "LinkTexts.h"

class DeviceLink;

struct UploadHooks {
    // Clears the cursor-edit state of the chart (finish step of a successful upload).
    std::function<void()> clearCursorEdit;
    // Resamples the view buffers to the display resolution (USB upload shown at 0.1 ms).
    std::function<void(MeasurementModel&)> resampleViews;
    // Zeroes the analysis extremes when the upload starts.
    std::function<void()> resetAnalysis;
};

// record 0 is the test just run, 1..100 a record stored in the instrument. On success the
// buffers, the decoded TestSettings fields and the flags are set (gbHaveData, gbSaved
// false, for record 0 the test date and time); the caller then refreshes analysis and
// display. On failure the buffers stay empty and settings, title and flags keep their
// values; the result carries the message to show.
LinkResult UploadTest(DeviceLink& link, int record, const UploadHooks& hooks = {});
