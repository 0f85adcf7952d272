// libFuzzer target: any text as Vud.ini. Loading never fails; saving what was loaded and
// loading it again gives the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IniFile.h"
#include "UDataCenter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IniFile ini;
    ini.loadText(std::string(reinterpret_cast<const char*>(data), size));
    MeasurementModel m;
    LoadSettingsFrom(m, ini);
    SaveSettingsTo(ini, m);
    IniFile again;
    again.loadText(ini.text());
    MeasurementModel back;
    LoadSettingsFrom(back, again);
    IniFile first, second;
    SaveSettingsTo(first, m);
    SaveSettingsTo(second, back);
    if (first.text() != second.text()) std::abort();
    return 0;
}
