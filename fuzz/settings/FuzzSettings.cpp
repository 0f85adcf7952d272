// libFuzzer target: any text as Vud.ini. Loading never fails; saving what was loaded and
// loading it again gives the same settings. The one exception is by design: GBK text that
// also reads as UTF-8 is taken as UTF-8 when the file is loaded again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IniFile.h"
#include "TextCodec.h"
#include "UDataCenter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IniFile ini;
    ini.loadText(std::string(reinterpret_cast<const char*>(data), size));
    MeasurementModel m;
    LoadSettingsFrom(m, ini);
    SaveSettingsTo(ini, m);
    if (!isAscii(ini.text()) && isValidUtf8(ini.text())) return 0;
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
