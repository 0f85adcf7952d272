#pragma once
// Where the report goes: the current printer (chosen by page setup, used without a
// dialog), a PDF file written whole or not at all. Interface thread.

#include <string>

class QPrinter;
class TQrpMain;

// The printer later prints go to; page setup changes it. Lives until the program ends.
QPrinter& CurrentPrinter();

// Prints the pages on `printer`, portrait with 10 mm margins. False when the printer
// cannot start (no printer, unwritable output file).
bool PrintReport(const TQrpMain& report, QPrinter& printer);

// Writes the pages as an A4 PDF (vector text and chart) to `path` through a
// temporary file renamed over it, so a failure leaves an existing file as it was.
// On failure returns false and sets `error`.
bool WriteReportPdf(const TQrpMain& report, const std::string& path, std::string& error);
