/*
 * Keeps program paths and the model's persistent settings. A table of SettingKey entries ties each
 * "Common" key of the settings file to a model field through a load and a save function, and the
 * "Screen" section holds the window geometry and its save flag. Each settings saver loads the
 * existing file first, so lines it does not touch survive, changes only its own keys and writes
 * the file back atomically. Recent files are kept as a plain CR LF list, and the password store as
 * a profile holding scrambled bytes as hex.
 */
#include "UDataCenter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <array>
#include <functional>
#include <type_traits>

#include "IniFile.h"
#include "TextCodec.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kCommon = "Common";
constexpr const char* kScreen = "Screen";

std::string envOr(const char* name, const std::string& fallback)
{
    // An unset or empty variable gives the fallback.
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// True when this process may create files in dir and enter it.
bool isWritableDir(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

std::string homeDir() { return envOr("HOME", "/tmp"); }

// Every "Common" key in load order. Each entry reads the key into the model and writes it
// back; `written` is false for the one key the saver leaves alone.
struct SettingKey {
    // load sets the field from the file, or to its default when the key is absent or does not
    // parse; save writes the field back under the same key.
    std::function<void(const IniFile&, MeasurementModel&)> load;
    std::function<void(IniFile&, const MeasurementModel&)> save;
};

template <typename Field>
SettingKey intKey(const char* key, int fallback, Field field, bool written = true)
{
    return {[=](const IniFile& ini, MeasurementModel& m) {
                using T = std::remove_reference_t<decltype(field(m))>;
                // The accessor returns a reference to the field and the cast follows its type, so
                // 300 read into a one-byte field keeps its low byte, 44.
                field(m) = static_cast<T>(ini.readInteger(kCommon, key, fallback));
            },
            [=](IniFile& ini, const MeasurementModel& m) {
                // A key built with written false keeps the file's value; the const_cast only lets
                // the accessor, which takes a non-const model, read the field.
                if (written) ini.writeInteger(kCommon, key, static_cast<int>(field(const_cast<MeasurementModel&>(m))));
            }};
}

template <typename Field>
SettingKey boolKey(const char* key, bool fallback, Field field)
{
    return {[=](const IniFile& ini, MeasurementModel& m) { field(m) = ini.readBool(kCommon, key, fallback); },
            [=](IniFile& ini, const MeasurementModel& m) { ini.writeBool(kCommon, key, field(const_cast<MeasurementModel&>(m))); }};
}

template <typename Field>
SettingKey byteBoolKey(const char* key, bool fallback, Field field)
{
    // The field is an integer holding 1 or 0, stored as "1" or "0".
    return {[=](const IniFile& ini, MeasurementModel& m) { field(m) = ini.readBool(kCommon, key, fallback) ? 1 : 0; },
            [=](IniFile& ini, const MeasurementModel& m) { ini.writeBool(kCommon, key, field(const_cast<MeasurementModel&>(m)) != 0); }};
}

// A title text: GBK bytes in the model, cut to 128 bytes.
SettingKey titleKey(const char* key, String128 TTestTitle::*field)
{
    // The text goes in and out as GBK bytes with no conversion, unlike Comm.
    return {[=](const IniFile& ini, MeasurementModel& m) { (m.TestTitle.*field).assign(ini.readString(kCommon, key, "")); },
            [=](IniFile& ini, const MeasurementModel& m) { ini.writeString(kCommon, key, (m.TestTitle.*field).bytes()); }};
}

const std::vector<SettingKey>& settingKeys()
{
    using M = MeasurementModel;
// F makes a lambda returning a reference to the field, so one template both reads and writes it.
#define F(expr) [](M & m) -> auto& { return expr; }
    // Built once, on first call; the order is the load order of LoadSettingsFrom and the write
    // order of SaveSettingsTo, which is also the order keys take in a file that lacks them.
    static const std::vector<SettingKey> keys = [] {
        std::vector<SettingKey> k;
        k.push_back(boolKey("gbCommMode", true, F(m.gbCommMode)));
        // The file keeps Comm as GBK and the model as UTF-8, so it is converted both ways.
        k.push_back({[](const IniFile& ini, M& m) { m.Comm = gbkToUtf8(ini.readString(kCommon, "Comm", "COM1")); },
                     [](IniFile& ini, const M& m) { ini.writeString(kCommon, "Comm", utf8ToGbk(m.Comm)); }});
        k.push_back(intKey("FrmStyle", 0, F(m.FrmStyle)));
        k.push_back(intKey("CommRate", 57600, F(m.CommRate)));
        k.push_back(intKey("giLRAdjust", 15, F(m.giLRAdjust)));
        k.push_back(intKey("giTopAdjust", 0, F(m.giTopAdjust)));
        k.push_back(intKey("red", 192, F(m.red)));
        k.push_back(intKey("green", 192, F(m.green)));
        k.push_back(intKey("blue", 192, F(m.blue)));
        k.push_back(boolKey("gZhuXin", false, F(m.gZhuXin)));
        k.push_back(titleKey("strSetXHGG", &TTestTitle::strSetXHGG));
        k.push_back(titleKey("strSetZZDW", &TTestTitle::strSetZZDW));
        k.push_back(titleKey("strSetCCBH", &TTestTitle::strSetCCBH));
        k.push_back(intKey("iSetY", 11, F(m.TestTitle.iSetY)));
        k.push_back(intKey("iSetM", 1, F(m.TestTitle.iSetM)));
        k.push_back(intKey("iSetD", 1, F(m.TestTitle.iSetD)));
        k.push_back(titleKey("strSetSYDD", &TTestTitle::strSetSYDD));
        k.push_back(titleKey("strSetSYDW", &TTestTitle::strSetSYDW));
        k.push_back(titleKey("strSetSYRY", &TTestTitle::strSetSYRY));
        k.push_back(titleKey("strSetSYYQ", &TTestTitle::strSetSYYQ));
        k.push_back(titleKey("strSetBZ", &TTestTitle::strSetBZ));
        k.push_back(intKey("iTestMode", 2, F(m.TestSettings.iTestMode)));
        k.push_back(byteBoolKey("bSubTestMode", false, F(m.TestSettings.bSubTestMode)));
        k.push_back(intKey("SampleRate", 0, F(m.TestSettings.SampleRate)));
        k.push_back(intKey("InterPowerMode", 0, F(m.TestSettings.InterPowerMode)));
        k.push_back(intKey("iTimeInterval", 1, F(m.TestSettings.iTimeInterval)));
        k.push_back(intKey("iM3TestTime", 3, F(m.TestSettings.iM3TestTime)));
        k.push_back(intKey("iMaxSpeedMode", 3, F(m.TestSettings.iMaxSpeedMode)));
        k.push_back(intKey("iDuanKouShu", 1, F(m.TestSettings.iDuanKouShu)));
        k.push_back(intKey("iResSetUp", 0, F(m.TestSettings.iResSetUp)));
        k.push_back(intKey("iTestResLength", 500, F(m.TestSettings.iTestResLength)));
        k.push_back(intKey("iTestResDistance", 1500, F(m.TestSettings.iTestResDistance)));
        // Read with its default but never written, so a saved file keeps whatever value it had.
        k.push_back(intKey("iTestResAdd", 1500, F(m.TestSettings.iTestResAdd), false));
        k.push_back(intKey("iOutSddyS", 16, F(m.TestSettings.iOutSddyS)));
        k.push_back(intKey("iSpeedPage", 0, F(m.TestSettings.iSpeedPage)));
        k.push_back(intKey("iTT11", 1000, F(m.TestSettings.iTT11)));
        k.push_back(intKey("iTT12", 1000, F(m.TestSettings.iTT12)));
        k.push_back(intKey("iTT2", 1000, F(m.TestSettings.iTT2)));
        k.push_back(intKey("iSS11", 100, F(m.TestSettings.iSS11)));
        k.push_back(intKey("iSS12", 100, F(m.TestSettings.iSS12)));
        k.push_back(intKey("iSS2", 100, F(m.TestSettings.iSS2)));
        k.push_back(intKey("iPP11", 100, F(m.TestSettings.iPP11)));
        k.push_back(intKey("iPP12", 900, F(m.TestSettings.iPP12)));
        k.push_back(intKey("iPP21", 900, F(m.TestSettings.iPP21)));
        k.push_back(intKey("iPP22", 100, F(m.TestSettings.iPP22)));
        k.push_back(intKey("iSourceMode", 1, F(m.TestSettings.iSourceMode)));
        k.push_back(intKey("iSetVoltage", 110, F(m.TestSettings.iSetVoltage)));
        k.push_back(intKey("iOperateMode", 0, F(m.TestSettings.iOperateMode)));
        k.push_back(intKey("iOpenTime", 300, F(m.TestSettings.iOpenTime)));
        k.push_back(intKey("iCloseTime", 300, F(m.TestSettings.iCloseTime)));
        k.push_back(intKey("iOpenCloseDelay", 300, F(m.TestSettings.iOpenCloseDelay)));
        k.push_back(intKey("iCloseOpenDelay", 300, F(m.TestSettings.iCloseOpenDelay)));
        k.push_back(intKey("iOpenCloseOpenDelay1", 300, F(m.TestSettings.iOpenCloseOpenDelay1)));
        k.push_back(intKey("iOpenCloseOpenDelay2", 300, F(m.TestSettings.iOpenCloseOpenDelay2)));
        k.push_back(intKey("iCloseOpenCloseDelay1", 300, F(m.TestSettings.iCloseOpenCloseDelay1)));
        k.push_back(intKey("iCloseOpenCloseDelay2", 300, F(m.TestSettings.iCloseOpenCloseDelay2)));
        k.push_back(intKey("iM1StartVoltage", 30, F(m.TestSettings.iM1StartVoltage)));
        k.push_back(intKey("iM1StopVoltage", 110, F(m.TestSettings.iM1StopVoltage)));
        k.push_back(intKey("iM1VoltageOffset", 5, F(m.TestSettings.iM1VoltageOffset)));
        k.push_back(intKey("iM1TimeOffset", 5, F(m.TestSettings.iM1TimeOffset)));
        k.push_back(intKey("iLowVolTrig", 1, F(m.TestSettings.iLowVolTrig)));
        k.push_back(intKey("iTrigModeVoltage", 1, F(m.TestSettings.iTrigModeVoltage)));
        k.push_back(intKey("iTrigModeCurrent", 1, F(m.TestSettings.iTrigModeCurrent)));
        k.push_back(intKey("iTrigModeSensor", 1, F(m.TestSettings.iTrigModeSensor)));
        k.push_back(intKey("iTrigModeCloseOpen", 1, F(m.TestSettings.iTrigModeCloseOpen)));
        k.push_back(intKey("iTrigCurrent", 3, F(m.TestSettings.iTrigCurrent)));
        for (int i = 0; i < kChannelCount; ++i) {
            // The names live in a static array so the c_str pointers captured by the lambdas stay
            // valid for the program's life; the keys run iTimeDisplay1 up to iTimeDisplay followed
            // by kChannelCount.
            static const std::array<std::string, kChannelCount> names = [] {
                std::array<std::string, kChannelCount> n;
                for (int j = 0; j < kChannelCount; ++j) n[j] = "iTimeDisplay" + std::to_string(j + 1);
                return n;
            }();
            const char* key = names[i].c_str();
            // The integer read is cut to its low byte.
            k.push_back({[=](const IniFile& ini, M& m) { m.TestSettings.iTimeDisplay[i] = static_cast<std::uint8_t>(ini.readInteger(kCommon, key, 0)); },
                         [=](IniFile& ini, const M& m) { ini.writeInteger(kCommon, key, m.TestSettings.iTimeDisplay[i]); }});
        }
        k.push_back(intKey("iSwitchTimeDisplay", 1, F(m.TestSettings.iSwitchTimeDisplay)));
        k.push_back(intKey("iAllDistanceDisplay", 1, F(m.TestSettings.iAllDistanceDisplay)));
        k.push_back(intKey("iOpenDistanceDisplay", 1, F(m.TestSettings.iOpenDistanceDisplay)));
        k.push_back(intKey("iOverDistanceDisplay", 1, F(m.TestSettings.iOverDistanceDisplay)));
        k.push_back(intKey("iExcessDistanceDisplay", 1, F(m.TestSettings.iExcessDistanceDisplay)));
        k.push_back(intKey("iReboundDistanceDisplay", 1, F(m.TestSettings.iReboundDistanceDisplay)));
        k.push_back(intKey("iSpeedDisplay", 1, F(m.TestSettings.iSpeedDisplay)));
        k.push_back(intKey("iMaxSpeedDisplay", 1, F(m.TestSettings.iMaxSpeedDisplay)));
        k.push_back(intKey("iPushThreePhase", 1, F(m.TestSettings.iPushThreePhase)));
        k.push_back(intKey("gbSystemEntryNum", 3, F(m.gbSystemEntryNum)));
        k.push_back(boolKey("gbChinese", true, F(m.gbChinese)));
        return k;
    }();
#undef F
    return keys;
}
}  // namespace

std::string executableDir()
{
    std::error_code ec;
    // The link /proc/self/exe names the running program; when it cannot be read, the current
    // directory stands in.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return includeTrailingPathDelimiter(fs::current_path(ec).string());
    return includeTrailingPathDelimiter(exe.parent_path().string());
}

std::string programDir()
{
    // Computed once per process, so later changes to the environment or to folder permissions are
    // not seen.
    static const std::string dir = [] {
        if (const char* home = std::getenv("VUD_HOME"); home && *home) {
            std::error_code ec;
            // Creation errors are ignored; the folder is used as given.
            fs::create_directories(home, ec);
            return includeTrailingPathDelimiter(home);
        }
        const std::string exe = executableDir();
        // The executable's folder serves when writable; otherwise a folder under XDG_DATA_HOME, or
        // ~/.local/share when that is unset, is created.
        if (isWritableDir(exe)) return exe;
        const std::string data = envOr("XDG_DATA_HOME", homeDir() + "/.local/share") + "/kmzaradadizu/";
        std::error_code ec;
        fs::create_directories(data, ec);
        return data;
    }();
    return dir;
}

std::string settingsPath() { return programDir() + "Vud.ini"; }
std::string recentFilesPath() { return programDir() + "OldFile.dat"; }

void LoadSettings(MeasurementModel& m, const std::string& iniPath)
{
    IniFile ini;
    // A missing file leaves an empty profile, so every key takes its default.
    ini.load(iniPath);
    LoadSettingsFrom(m, ini);
}

void SaveSettingsTo(IniFile& ini, const MeasurementModel& m)
{
    for (const SettingKey& key : settingKeys()) key.save(ini, m);
}

void LoadSettingsFrom(MeasurementModel& m, const IniFile& ini)
{
    for (const SettingKey& key : settingKeys()) key.load(ini, m);
    // Screen keys absent from the file read as 0.
    m.save = ini.readInteger(kScreen, "save", 0);
    m.left = ini.readInteger(kScreen, "left", 0);
    m.top = ini.readInteger(kScreen, "top", 0);
    m.width = ini.readInteger(kScreen, "width", 0);
    m.height = ini.readInteger(kScreen, "height", 0);
}

bool SaveSettings(const MeasurementModel& m, const std::string& iniPath)
{
    IniFile ini;
    // Loading first keeps sections, comments and keys this code does not write, the Screen values
    // among them; with no file, the saved one holds only these keys.
    ini.load(iniPath);
    SaveSettingsTo(ini, m);
    return ini.save(iniPath);
}

int ReadSaveFlag(const std::string& iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    return ini.readInteger(kScreen, "save", 0);
}

bool WriteSaveFlag(const std::string& iniPath, int save)
{
    IniFile ini;
    ini.load(iniPath);
    ini.writeInteger(kScreen, "save", save);
    return ini.save(iniPath);
}

bool SaveWindowState(const std::string& iniPath, int left, int top, int width, int height)
{
    IniFile ini;
    ini.load(iniPath);
    // Only a flag of exactly 1 lets the geometry be saved; otherwise nothing is written and the
    // call still reports success.
    if (ini.readInteger(kScreen, "save", 0) != 1) return true;
    ini.writeInteger(kScreen, "left", left);
    ini.writeInteger(kScreen, "top", top);
    ini.writeInteger(kScreen, "width", width);
    ini.writeInteger(kScreen, "height", height);
    return ini.save(iniPath);
}

void NewTestReset(MeasurementModel& m, const std::string& iniPath)
{
    // The settings come back from the file, so unsaved changes in the model are replaced, and the
    // test name follows the language just loaded.
    LoadSettings(m, iniPath);
    m.gbHaveData = false;
    m.gbSaved = false;
    m.strTestName = m.gbChinese ? kNewTestZh : kNewTestEn;
}

void StartUpState(MeasurementModel& m, const std::string& iniPath)
{
    // iCaptureRate has no settings key, so the 1 set here survives the load that follows.
    m.TestSettings.iCaptureRate = 1;
    NewTestReset(m, iniPath);  // loads the settings
}

std::vector<std::string> LoadRecentFiles(const std::string& path)
{
    std::vector<std::string> list;
    std::string text;
    if (!readWholeFile(path, text)) return list;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Both LF and CR LF ends are accepted, and empty lines are dropped.
        if (!line.empty()) list.push_back(line);
        start = end + 1;
    }
    return list;
}

void AddRecentFile(std::vector<std::string>& list, const std::string& file)
{
    // Every earlier copy goes, the file moves to the front and the list is cut to kMaxRecentFiles:
    // adding b to a, b, c gives b, a, c.
    std::erase(list, file);
    list.insert(list.begin(), file);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

bool SaveRecentFiles(const std::string& path, const std::vector<std::string>& list)
{
    std::string text;
    // Each entry ends with CR LF, which LoadRecentFiles splits on.
    for (const std::string& f : list) text += f + "\r\n";
    return writeFileAtomically(path, text.data(), text.size());
}

std::string passwordStorePath()
{
    // A set, non-empty override variable names the store directly; otherwise it lies under
    // XDG_CONFIG_HOME, or ~/.config when that is unset.
    if (const char* p = std::getenv("SELVANE_CONFIG"); p && *p) return p;
    return envOr("XDG_CONFIG_HOME", homeDir() + "/.config") + "/Marvek/Selvane.conf";
}

std::string scramblePassword(const std::string& plain)
{
    std::string out;
    // Each byte is XORed with 0x11 and then lowered by 1, wrapping at 256; a plain zero byte
    // becomes 0x10.
    for (unsigned char b : plain) out.push_back(static_cast<char>(static_cast<std::uint8_t>((b ^ 0x11) - 1)));
    return out;
}

std::string unscramblePassword(const std::string& stored)
{
    std::string out;
    for (unsigned char s : stored) {
        // The steps of scramblePassword undone in reverse order: add 1, then XOR with 0x11.
        const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(s + 1) ^ 0x11);
        if (b == 0) break;  // a zero-terminated text ends here
        out.push_back(static_cast<char>(b));
    }
    return out;
}

namespace {
// Scrambled bytes may be anything: the store keeps them as hex.
std::string toHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // Two uppercase digits per byte, high nibble first.
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string fromHex(std::string_view hex)
{
    std::string out;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = val(hex[i]), lo = val(hex[i + 1]);
        // Reading stops at the first pair that is not hex, and a single trailing digit is ignored.
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}
}  // namespace

std::string LoadPassword(const std::string& storePath)
{
    IniFile store;
    store.load(storePath);
    const std::string stored = fromHex(store.readString("General", "Password", ""));
    const std::string plain = unscramblePassword(stored);
    // The default applies only when nothing decodes from the store (no key, an empty value, or no
    // valid leading hex pair); stored bytes whose plain text is empty give an empty password.
    return stored.empty() ? std::string(kDefaultPassword) : plain;
}

bool SavePassword(const std::string& storePath, const std::string& password)
{
    std::error_code ec;
    // The folder for the store is created first, and errors there are ignored.
    fs::create_directories(fs::path(storePath).parent_path(), ec);
    IniFile store;
    // Loading keeps any other entries of the store file.
    store.load(storePath);
    store.writeString("General", "Password", toHex(scramblePassword(password)));
    return store.save(storePath);
}

std::string TemplatePath()
{
    const std::string path = programDir() + "Model/Model.pat";
    // Empty when the template file is absent.
    return fs::exists(path) ? path : std::string();
}
