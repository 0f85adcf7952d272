#pragma once
// The main window's office exports: ActExportExcel, ActExportWord and ActPMS (with the menu
// item MMPMS) run their handlers here under the window's busy guard. Interface thread only.

#include <functional>
#include <string>

#include <QString>

class OfficeEngine;
class TFrmMain;

// Connects the three export actions of `window` to their handlers, using `engine` (the
// shared LibreOffice engine when null) for the office work.
void InstallOfficeExports(TFrmMain& window, OfficeEngine* engine = nullptr);

// Opens a folder or a document on the desktop. Tests replace it to watch what would open.
std::function<void(const QString& path)>& DesktopOpener();

// The handlers (what the actions run inside the busy guard).
void ActExportExcelExecute(TFrmMain& window, OfficeEngine& engine);
void ActExportWordExecute(TFrmMain& window, OfficeEngine& engine);
void ActPMSExecute(TFrmMain& window, OfficeEngine& engine);

// The Word template Model/Model.pat of the program folder; a per-user program folder first
// gets a copy of the one shipped beside the executable. Empty when there is none.
std::string WordTemplatePath();
