#pragma once
// Settings (Vud.ini), recent files (OldFile.dat), the password store, the program folder
// and the test data file (*.vud). Plain C++; no Qt.

#include <string>
#include <vector>

#include "GlobVar.h"

// The folder every file of the system lives in or below (with a trailing '/'): the
// executable's folder when writable, else a per-user data folder with the same layout.
// VUD_HOME in the environment overrides both (tests, portable installs).
std::string programDir();
// The executable's own folder (with a trailing '/').
std::string executableDir();

std::string settingsPath();     // programDir() + "Vud.ini"
std::string recentFilesPath();  // programDir() + "OldFile.dat"

// Vud.ini. A missing or unreadable file gives the defaults and reports nothing.
void LoadSettings(MeasurementModel& m, const std::string& iniPath);
// Writes every "Common" key in load order (never iTestResAdd); leaves "Screen" as it is.
// Returns false when the file could not be written.
bool SaveSettings(const MeasurementModel& m, const std::string& iniPath);
// The "Screen" save flag as stored in the file (not in memory).
int ReadSaveFlag(const std::string& iniPath);
bool WriteSaveFlag(const std::string& iniPath, int save);
// Writes left/top/width/height only when the file's save flag is 1.
bool SaveWindowState(const std::string& iniPath, int left, int top, int width, int height);

// New-test reset: settings reloaded, data flags cleared, test name by language.
void NewTestReset(MeasurementModel& m, const std::string& iniPath);
// The state the program starts in, for the window and the command line alike: on a model
// that is zero as constructed, iCaptureRate := 1 (10 ksps), the settings loaded and the
// new-test reset.
void StartUpState(MeasurementModel& m, const std::string& iniPath);

// OldFile.dat: most recent first, at most 5, CR LF line ends.
inline constexpr std::size_t kMaxRecentFiles = 5;
std::vector<std::string> LoadRecentFiles(const std::string& path);
void AddRecentFile(std::vector<std::string>& list, const std::string& file);
bool SaveRecentFiles(const std::string& path, const std::vector<std::string>& list);

// Password, kept scrambled in a per-user settings file (organisation "Marvek",
// application "Selvane", value "Password").
inline constexpr const char* kDefaultPassword = "7351";
std::string passwordStorePath();  // $XDG_CONFIG_HOME/Marvek/Selvane.conf (SELVANE_CONFIG overrides)
std::string scramblePassword(const std::string& plain);
std::string unscramblePassword(const std::string& stored);
std::string LoadPassword(const std::string& storePath);
bool SavePassword(const std::string& storePath, const std::string& password);

// Report template programDir()/Model/Model.pat; empty when missing (the caller warns with
// kTemplateMissingZh / kTemplateMissingEn).
std::string TemplatePath();
inline constexpr const char* kTemplateMissingZh = "系统数据已遭到破坏！\r\r请重新安装系统！";
inline constexpr const char* kTemplateMissingEn = "Can not find Model file!";

// Test data file.
enum class ReadResult {
    Ok,
    Failed,    // missing or short file: caller shows "打开数据文件失败！"
    NoMemory,  // buffers could not be allocated: "系统可用内存不够！"
    IoError,   // other read error: "读数据文件出错！"
};
ReadResult ReadTestFile(MeasurementModel& m, const std::string& path);
// Writes to a temporary file beside the target and renames it over the target only when
// complete: a failed save leaves an existing file untouched and returns false.
bool WriteTestFile(const MeasurementModel& m, const std::string& path);
// The file's bytes as WriteTestFile writes them.
std::vector<std::uint8_t> EncodeTestFile(const MeasurementModel& m);
// Parses a whole file image into the model (the reading rules of ReadTestFile).
ReadResult DecodeTestFile(MeasurementModel& m, const std::uint8_t* data, std::size_t size);

inline constexpr const char* kOpenFailedZh = "打开数据文件失败！";
inline constexpr const char* kOpenFailedEn = "Failed to open test file!";
inline constexpr const char* kNoMemoryZh = "系统可用内存不够！";
inline constexpr const char* kNoMemoryEn = "System memory is not enough!";
inline constexpr const char* kReadErrorZh = "读数据文件出错！";
inline constexpr const char* kReadErrorEn = "Failed to read file!";
inline constexpr const char* kSaveFailedZh = "保存数据文件失败！";
inline constexpr const char* kSaveFailedEn = "Failed to save test file!";
