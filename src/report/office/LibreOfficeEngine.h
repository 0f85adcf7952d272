#pragma once
// The office operations on LibreOffice. A small Python-UNO bridge process
// (vud-office-bridge.py beside the executable) starts one hidden soffice with a profile of
// its own and runs each operation through the UNO API; this side sends one JSON request a
// line and reads one reply a line. The bridge and its soffice live from the first export
// to the end of the program, so later exports do not pay for the start again.
// Interface thread only. While a call waits, paint events keep being processed (no input).
//
// Environment: VUD_SOFFICE (the soffice program), VUD_OFFICE_BRIDGE (the bridge script),
// VUD_PYTHON (the Python with the uno module, default /usr/bin/python3).

#include <memory>
#include <string>

#include "OfficeServer.h"

class OfficeBridge;

class LibreOfficeEngine : public OfficeEngine {
public:
    LibreOfficeEngine();
    ~LibreOfficeEngine() override;

    // The engine of this program run (created on first use, ended at exit).
    static LibreOfficeEngine& Shared();

    std::unique_ptr<SpreadsheetServer> StartSpreadsheet() override;
    std::unique_ptr<WordServer> StartWord() override;

    // Ends the bridge and LibreOffice (the next start pays again).
    void Shutdown();
    // Why the last start failed ("" after a success).
    const std::string& StartError() const { return m_startError; }

private:
    bool ensureStarted();

    std::shared_ptr<OfficeBridge> m_bridge;
    std::string m_startError;
};
