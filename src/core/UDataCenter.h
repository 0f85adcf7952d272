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

class IniFile;

// Vud.ini. A missing or unreadable file gives the defaults and reports nothing.
void LoadSettings(MeasurementModel& m, const std::string& iniPath);
// The same from (to) a profile in memory.
void LoadSettingsFrom(MeasurementModel& m, const IniFile& ini);
void SaveSettingsTo(IniFile& ini, const MeasurementModel& m);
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
// A test file's contents, decoded apart from the model so that a failed read changes nothing.
struct TestFileContents {
    TDataTableType TestSettings;  // the model's settings with the file's fields over them
    TTestTitle TestTitle;
    RawCapture Raw;  // the stored buffers; every other buffer empty
};
// Reads a file on top of `base`, the settings in memory (a file holds only some fields).
ReadResult LoadTestFile(const std::string& path, const TDataTableType& base, TestFileContents& out);
// Parses a whole file image (the reading rules of LoadTestFile); `out` is meaningful only on Ok.
ReadResult DecodeTestFile(const TDataTableType& base, const std::uint8_t* data, std::size_t size,
                          TestFileContents& out);
// Puts decoded contents into the model: settings, title and the whole capture.
void CommitTestFile(MeasurementModel& m, TestFileContents&& contents);
// All or nothing: on any failure the model is exactly as it was.
ReadResult ReadTestFile(MeasurementModel& m, const std::string& path);
ReadResult DecodeTestFile(MeasurementModel& m, const std::uint8_t* data, std::size_t size);

// Writes a temporary file in the target's folder and renames it over the target only when
// complete: a failed save leaves an existing file untouched and returns false with the
// system's error number in `error` (when given). A symbolic link is written through to
// the file it points at.
bool WriteTestFile(const MeasurementModel& m, const std::string& path, int* error = nullptr);
// The file's bytes as WriteTestFile writes them.
std::vector<std::uint8_t> EncodeTestFile(const MeasurementModel& m);
// The message of a failed save: `message`, then the system's reason for `error` on a line of
// its own (just `message` when error is 0).
std::string SaveFailureText(const std::string& message, int error);

inline constexpr const char* kOpenFailedZh = "打开数据文件失败！";
inline constexpr const char* kOpenFailedEn = "Failed to open test file!";
inline constexpr const char* kNoMemoryZh = "系统可用内存不够！";
inline constexpr const char* kNoMemoryEn = "System memory is not enough!";
inline constexpr const char* kReadErrorZh = "读数据文件出错！";
inline constexpr const char* kReadErrorEn = "Failed to read file!";
inline constexpr const char* kSaveFailedZh = "保存数据文件失败！";
inline constexpr const char* kSaveFailedEn = "Failed to save test file!";
