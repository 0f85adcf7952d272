#pragma once
// What the link needs of a progress display: the tip, two bars and the operator's cancel.
// The progress dialog implements it; the command line passes none. Every wait of the link
// happens whether or not a display is given. Interface thread only.

#include <QString>

class LinkProgress {
public:
    virtual ~LinkProgress() = default;
    virtual void SetTip(const QString& text) = 0;
    // Each sets maximum, minimum and then the position to the minimum.
    virtual void SetCountRange(int minimum, int maximum) = 0;    // outer bar
    virtual void SetProcessRange(int minimum, int maximum) = 0;  // inner bar
    virtual void SetPosition(int count, int process) = 0;
    // Shows and repaints at once, for callers that do not return to the event loop.
    virtual void Refresh() = 0;
    virtual bool Cancelled() const = 0;
    virtual void HideCancel() = 0;
    // Ends the display; the object is gone afterwards.
    virtual void Close() = 0;
};

// Waits until at least `ms` milliseconds have passed, processing events meanwhile (queued
// replies, repaints, a cancel button). Interface thread only.
void Delay(int ms);
