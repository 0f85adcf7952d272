#pragma once
// What the office exports share: the operator side of an export (progress steps, cancel,
// warnings), the outcome and the target-name rule. Plain C++.

#include <string>

// The progress dialog and message boxes as an export sees them. Interface thread.
class ExportUi {
public:
    virtual ~ExportUi() = default;
    // Shows the progress dialog: outer bar 1..countMax, inner bar 1..processMax.
    virtual void OpenProgress(const std::string& tip, int countMax, int processMax) = 0;
    virtual void SetTip(const std::string& tip) = 0;
    // Positions both bars, repaints, waits 10 ms; false when the operator cancelled.
    virtual bool Step(int count, int process) = 0;
    virtual void CloseProgress() = 0;
    // A warning box with the program's caption.
    virtual void Warn(const std::string& text) = 0;
    // What the office reported behind a failure (diagnostics, not shown in the window).
    virtual void Detail(const std::string&) {}
};

// An ExportUi that shows nothing and never cancels; warnings are kept (command line).
class SilentExportUi : public ExportUi {
public:
    void OpenProgress(const std::string&, int, int) override {}
    void SetTip(const std::string&) override {}
    bool Step(int, int) override { return true; }
    void CloseProgress() override {}
    void Warn(const std::string& text) override { warnings += warnings.empty() ? text : "\n" + text; }
    void Detail(const std::string& text) override { details += details.empty() ? text : "\n" + text; }
    std::string warnings, details;
};

enum class ExportOutcome {
    Done,       // written; the caller opens the folder (or the document)
    Cancelled,  // the operator cancelled; nothing is opened
    NoServer,   // the office suite is not available; nothing written
    Failed,     // a step failed; its warning has been shown
};

// The chosen file name cut before the first "." of its name part, plus `extension`
// (".xls", ".doc"), in the chosen folder: "/r/a.b.xls" -> "/r/a.xls".
std::string ReportTarget(const std::string& chosen, const std::string& extension);
