#pragma once
// Command-line options of kmsim.

#include <string>
#include <vector>

#include "Instrument.h"
#include "LineFaults.h"
#include "SerialServer.h"

struct TitleTexts {
    std::string breakerType = "LW36-126", maker = "KMSIM WORKS", serial = "SIM-0001";
    std::string location = "Test bay 1", company = "KMSIM lab", operatorName = "kmsim", instrument = "KM4710 (simulated)";
    std::string remark;
};

struct KmsimOptions {
    enum class Action { Serve, Record, Truth, Help };
    Action action = Action::Serve;

    // Serving.
    bool serial = true, usb = true;
    SerialOptions serialOptions;
    std::string socketPath;  // empty: the library's default
    bool verbose = false;
    InstrumentOptions instrument;
    FaultOptions faults;

    // record / truth.
    std::string outPath;
    std::string truthPath;  // "-" = standard output
    TDataTableType test;    // defaults, changed by the test options
    bool startClosedGiven = false;
    bool littleEndian = false;  // samples as a USB upload stores them
    std::string date;           // "YYYY-MM-DD hh:mm:ss"; empty = now
    TitleTexts title;
};

// Parses argv (without the program name). False with a message on a bad option.
bool parseKmsimOptions(const std::vector<std::string>& args, KmsimOptions& options, std::string& error);
const char* kmsimHelp();
