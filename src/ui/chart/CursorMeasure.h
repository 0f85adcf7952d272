#pragma once
// The cursor readings beside the chart: the pointer readout ("当前参数") and the two time
// cursors T1 / T2 with their differences ("自定义分析"). All the rules live here, over the
// texts of Panel3's fields, so tests drive them without widgets. Readings come from the
// raw view samples, never from the chart's decimated drawing. Plain C++; no Qt.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "SampleAccess.h"

struct CursorFields {
    std::string EdtT, EdtS, EdtV, EdtI;
    std::string EdtT1, EdtS1, EdtT2, EdtS2;
    std::string Edtxt, EdtxS, EdtAveV;
    // The reference test at the same times T1 and T2: travel, travel difference, average
    // velocity; empty without a reference or where a time lies outside its recording.
    std::string EdtS1Ref, EdtS2Ref, EdtxSRef, EdtAveVRef;
};

// Pointer readout at chart position x (samples) over the views; x is rounded (halves to
// even) and capped at lastDrawn. Travel from the first sample in mm; velocity over the next
// 10 ms in m/s, negative for open-first operations (1, 3, 4); coil current in A.
struct PointerReadout {
    std::string T, S, V, I;
};
PointerReadout readPointer(const SampleSet& s, int lastDrawn, double x);

// "%.2f" at 10 samples per 0.1 ms, "%.1f" at 1.
std::string formatByResolution(double value, int spp);
// Travel at sample i from the first sample, as shown ("%.2f" / "%.1f" mm, no sign).
std::string travelFromStart(const SampleSet& s, int i);
// A typed time: the trimmed text as a decimal number ('.' or ','), or nothing.
std::optional<double> parseTypedNumber(const std::string& text);

class CursorMeasure {
public:
    // Data loaded: readings use `samples`; lastDrawn = n. Without data every event is ignored.
    void setData(std::shared_ptr<const SampleSet> samples, int lastDrawn);
    void clearData();
    bool haveData() const { return m_samples != nullptr; }
    // A reference test read at the cursors' times (aligned at sample 0, at its own rate);
    // lastDrawn is its n. Null clears it. The reference fields follow at once.
    void setReference(std::shared_ptr<const SampleSet> reference, int lastDrawn);
    bool haveReference() const { return m_reference != nullptr; }

    const CursorFields& fields() const { return m_fields; }
    // Cursor line positions (SeriesY1 = 1, SeriesY2 = 2), none when cleared.
    std::optional<double> line(int which) const { return which == 1 ? m_line1 : m_line2; }
    int nextCursor() const { return m_next; }
    bool placedByKey() const { return m_placedByKey; }
    std::size_t pendingCount() const { return m_pending.size(); }

    // Mouse over the chart at position x; with the left button held after a press the
    // dragged flag is set. Updates EdtT, EdtS, EdtV, EdtI.
    void pointerMoved(double x, bool leftHeld);
    // Enter or a click: queue x with the current cursor number and work the queue off.
    void place(double x);
    // EdtT1 (tag 1) or EdtT2 (tag 2) now holds `text` (typed, or written by place).
    void editChanged(int tag, const std::string& text);
    // Focus entered EdtT1 or EdtT2: typing always moves the line.
    void editEntered() { m_placedByKey = false; }
    // Esc and the right button: queue emptied, number 0, both lines cleared; texts kept.
    void escape();
    // Left button: press remembered; a release after a drag (a zoom) empties the cursor
    // fields and clears both lines, as Esc does.
    void leftPressed();
    void markDragged() { if (m_pressed) m_dragged = true; }
    void buttonReleased();
    bool pressed() const { return m_pressed; }
    bool dragged() const { return m_dragged; }

    // Full chart redraw: queue emptied, number 0, both lines cleared. Open and upload: number 0.
    void resetQueue();
    void resetCursorNumber() { m_next = 0; }
    // ClearAnalysis: every reading emptied, lines cleared, placed-by-key flag cleared.
    void clearAll();

private:
    struct Pending {
        std::uint8_t cursor = 0;
        double x = 0, y = 0;
        std::uint8_t advance = 1;
    };
    void updateDifferences();
    void updateReference();

    std::shared_ptr<const SampleSet> m_samples;
    std::shared_ptr<const SampleSet> m_reference;
    int m_referenceLast = 0;
    int m_lastDrawn = 0;
    CursorFields m_fields;
    std::optional<double> m_line1, m_line2;
    std::deque<Pending> m_pending;
    int m_next = 0;
    bool m_placedByKey = false;
    bool m_pressed = false, m_dragged = false;
};
