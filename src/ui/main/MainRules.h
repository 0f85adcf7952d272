#pragma once
// The main window's rules that need no widget: title, file-action enabling, the
// power-source text, file-dialog texts. Plain C++ so tests check them directly.

#include <optional>
#include <string>
#include <vector>

#include "GlobVar.h"

inline constexpr const char* kTitleFormatZh = "zedididuze%s - ";
inline constexpr const char* kTitleFormatEn = "Rudedod Adavevu Vuvuvovo%s -";
inline constexpr const char* kTitleVersion = "(3.9)";
inline constexpr const char* kUnsavedZh = "未保存数据";
inline constexpr const char* kUnsavedEn = "Unsaved";
inline constexpr const char* kApplicationTitle = "KMzaradadizu(3.8)";
inline constexpr const char* kTestRecordFolder = "Test Record";

// Replaces strTestName by the unsaved marker when data are loaded but not saved, then
// composes the window title from it (UTF-8).
std::string ComposeTitle(MeasurementModel& m);

struct FileActionState {
    bool save = false;     // ActSave, MSave
    bool withData = false; // ActSaveAs, MSaveAs, ActPageSet, MPageSet, ActPrintView, MPrintView, ActPrint, MPrint
};
FileActionState FileActions(const MeasurementModel& m);

// Text of EdtSourceCtrl; nullopt when the field keeps its text.
std::optional<std::string> PowerSourceText(const MeasurementModel& m);

// Qt file-dialog filter built from "测试数据文件(*%s)|*%s" / "Test File(*%s)|*%s".
std::string TestFileFilter(bool chinese);

// The program's command line (after the program name): a test file to open and
// "--reference FILE" (or "--reference=FILE"), the reference test drawn beneath it. An
// option it does not know, or --reference without a file, is named in `problem`.
struct MainArguments {
    std::string testFile, referenceFile;
    std::string problem;
};
MainArguments ParseMainArguments(const std::vector<std::string>& args);

// File name without its folder.
std::string FileNameOnly(const std::string& path);

// The status-panel texts of the online state.
inline constexpr const char* kNotOnlineZh = "联机状态：未连接！";
inline constexpr const char* kNotOnlineEn = "Not online!";
bool IsNotOnlineText(const std::string& text);
