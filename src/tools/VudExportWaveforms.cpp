// `vud export --comtrade` and `--csv`: the recording's raw samples for fault-record viewers
// and spreadsheets.
#include <cstdio>

#include "ComtradeExport.h"
#include "CsvExport.h"
#include "VudExport.h"

namespace {

int report(const ExportStatus& status, const char* format)
{
    if (status.ok) return 0;
    std::fprintf(stderr, "vud: %s export failed: %s\n", format, status.message.c_str());
    return 1;
}

}  // namespace

int ExportComtradeCommand(ExportContext& context, const std::string& out)
{
    return report(ExportComtrade(context.model(), out), "COMTRADE");
}

int ExportCsvCommand(ExportContext& context, const std::string& out)
{
    return report(ExportCsv(context.model(), out, context.chinese()), "CSV");
}
