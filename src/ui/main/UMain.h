#pragma once
// TFrmMain: the main window. Owns the menus, tool bar, status panel, the page book with
// the chart page "pPara" and the results page "pDataTable", the refresh timer, the
// analysis worker and every main-window command. Interface thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMessageBox>

#include "AnalysisPipeline.h"
#include "GlobVar.h"

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QLabel;
class LimitsView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TFrmSetParam;
class TResultGrid;
class TStatusPanel;
class TThreadSeries;
class TTitlePanel;
class AnalysisView;
class DeviceLink;
class MyChart;
class PanBtnBar;
class TPanel3;
class WaveformPanel;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation sequence on `model` (settings from `iniPath`, which defaults to
    // settingsPath()). The worker thread starts here and stops when the window closes.
    explicit TFrmMain(MeasurementModel& model, std::string iniPath = {}, QWidget* parent = nullptr);
    ~TFrmMain() override;

    MeasurementModel& model() { return m_model; }

    // Title, file-action enabling and power-source text from the model.
    void RefreshTitle();
    void EnableFileActions();
    void ShowPowerSource();

    // Runs `work` under the busy guard: refused with a message while a contact-state
    // refresh talks to the instrument; otherwise the refresh timer is off for its duration
    // and afterwards follows gbAutoRefresh. Returns false when refused.
    bool Guarded(const std::function<void()>& work);

    // File commands. OpenTestFile reads `path` as the open dialog or a recent-file item
    // would (addToRecent: the open dialog's way). Returns true on success.
    bool OpenTestFile(const std::string& path, bool addToRecent);
    // Asks whether to save unsaved data first (Yes runs Save). False only when the operator
    // chose Yes and the data did not reach a file (dialog cancelled or save failed).
    bool AskToSave();
    // Save and save-as with their dialogs; false when cancelled or failed.
    bool SaveTest(bool saveAs);
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

    // Analysis pipeline: ClearAnalysis; the full analysis is RefreshResults, RunAnalysis,
    // ShowTitle; RunAnalysis alone redraws the chart (style change).
    void ClearAnalysis();
    void RefreshResults();
    void RunAnalysis();
    void ShowTitle();
    void FullAnalysis();
    // The time-resolution choice of the settings dialog calls this: the filtered current
    // and the extremes no longer match the views, so the next pass runs again.
    void ResetWorkerBlock();
    // The analysis of the test in memory (results, tables, chart values).
    const struct AnalysisState& Analysis() const;
    // True while RunAnalysis waits for the worker.
    bool AnalysisRunning() const { return m_analysisRunning; }

    // The other-settings dialog (modeless).
    void ShowOtherSettings();

    // Instrument-link hooks (bodies in UMainLink.cpp): the online probe and port opening
    // at start, the closing handshake, the release of the port, one contact-state refresh.
    void LinkStartUp();
    void LinkClosingHandshake();
    void LinkRelease();
    void RefreshContactStates();
    // The instrument link: created by LinkStartUp, released by LinkRelease (null outside).
    DeviceLink* Link() const { return m_link; }
    // Uploads `record` (0 = the test just run) and, on success, redoes the analysis, chart,
    // title and file actions; a failure shows its message. True on success.
    bool UploadRecord(int record);
    // The test settings dialog (UMainLink.cpp) on `page`; true on OK. A cancelled dialog
    // leaves the model as it was.
    bool ShowSetParam(int page);
    // The dialog created (creation rules applied) but not yet shown.
    std::unique_ptr<TFrmSetParam> CreateSetParam();
    // The unlock dialog (UMainCommands.cpp): true when the operator may pass.
    bool Unlock();

    // Message box with strMsgCaption and the text of the current language.
    QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, const char* zh, const char* en,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Components other parts of the program reach by name.
    QMenu *MMFile = nullptr, *MMSet = nullptr, *MMTest = nullptr, *MMView = nullptr, *MMSystem = nullptr,
          *MMCurve = nullptr, *MMHelp = nullptr;
    QMenu *OldFiles1 = nullptr, *MMExport = nullptr, *MMLanguage = nullptr;
    QAction *ActNew = nullptr, *ActOpen = nullptr, *ActSaveData = nullptr, *ActSave = nullptr,
            *ActSaveAs = nullptr, *ActPageSet = nullptr, *ActPrintView = nullptr, *ActPrint = nullptr,
            *ActExportWord = nullptr, *ActExportExcel = nullptr, *ActPMS = nullptr, *ActUpTestRecord = nullptr,
            *ActExit = nullptr;
    QAction* ActExportPdf = nullptr;  // the printed page as a PDF file
    // Raw waveform export (UMainExport.cpp).
    QAction *ActExportComtrade = nullptr, *ActExportCsv = nullptr;
    // 系统 → 限值...: the limit set and reference test (UMainLimits.cpp); lblVerdict beside
    // the title panel shows the overall verdict.
    QAction* ActLimits = nullptr;
    QLabel* lblVerdict = nullptr;
    // 文件 → 打开参考试验... / 清除参考试验 (UMainLimits.cpp): the reference test drawn
    // beneath the current one, read by the cursors and compared in the grids.
    QAction *ActOpenReference = nullptr, *ActClearReference = nullptr;
    // The results page's difference view (ReferenceDiffView): SGDiff in place of the grids
    // while ActRefDiff (btnRefDiff beside lblVerdict, the grids' context menu) is checked.
    QAction* ActRefDiff = nullptr;
    QToolButton* btnRefDiff = nullptr;
    TResultGrid* SGDiff = nullptr;
    QWidget* panelGrids = nullptr;  // SGData and panelGrid1
    // Loads `path` as the reference test (the command line's --reference, the menu). A file
    // that cannot be read shows a message and changes nothing. True when it was loaded.
    bool OpenReferenceFile(const std::string& path);
    LimitsView* Limits() const { return m_limits; }
    QAction *ActUserInfo = nullptr, *ActTestMode = nullptr, *ActVoltageMode = nullptr, *ActSourceCtrl = nullptr,
            *ActCloseOpen = nullptr, *ActVoltage = nullptr, *ActTrigCtrl = nullptr, *ActParamDisplay = nullptr;
    QAction *ActTest = nullptr, *ActPara = nullptr, *ActDataTable = nullptr, *ActCoordinate = nullptr;
    QAction *ActLed = nullptr, *ActVoltageCheck = nullptr, *ActComm = nullptr, *ActPrintAdjust = nullptr,
            *ActPassword = nullptr, *actOtherSetting = nullptr, *ActSystemEntry = nullptr;
    // Service staff reach ActSystemEntry by this shortcut only; no menu item or button.
    static constexpr const char* kSystemEntryShortcut = "Ctrl+Shift+E";
    QAction *Actzhu = nullptr, *ActXianxin = nullptr, *ActAbout = nullptr, *ActCalculate = nullptr,
            *ActKeyBoard = nullptr;
    // Menu items that are not the action itself (a Delphi menu item and its action share
    // state; here the item is the action, these name the ones without a twin).
    QAction *MXPrint = nullptr, *MMChinese = nullptr, *MMEnglish = nullptr, *MMchart1 = nullptr,
            *MMchart2 = nullptr, *MMvoltageverify = nullptr, *MTest = nullptr, *MSave = nullptr,
            *MSaveAs = nullptr, *MPageSet = nullptr, *MPrintView = nullptr, *MPrint = nullptr;
    QAction* CheckedChartItem = nullptr;
    QAction* TBsetAction = nullptr;  // behind the tool button TBset

    QToolBar* ToolBar1 = nullptr;
    TStatusPanel* StatusBar1 = nullptr;
    QStackedWidget* NanBook = nullptr;
    QWidget *pDefault = nullptr, *pPara = nullptr, *pDataTable = nullptr;
    WaveformPanel* Waveform = nullptr;  // PanBtnBar | MyChart | Panel3 with their rules
    ::MyChart* MyChart = nullptr;
    TPanel3* Panel3 = nullptr;
    ::PanBtnBar* PanBtnBar = nullptr;
    QGroupBox* GBSwitch = nullptr;
    QLabel* lblMetion = nullptr;
    QPushButton* btnRefresh = nullptr;
    QLineEdit* EdtSourceCtrl = nullptr;
    TResultGrid* SGData = nullptr;
    TResultGrid* sgData1 = nullptr;
    QWidget* panelGrid1 = nullptr;  // sgData1 with its panel
    TTitlePanel* paneltitle = nullptr;
    // The analysis the grids and the chart show (results, chart values, tables).
    const AnalysisState& AnalysisShown() const;
    // The results grid the page shows (sgData1 for three-phase tests), as printed and exported.
    TResultGrid* VisibleGrid() const;
    QTimer* tmrRefresh = nullptr;
    TThreadSeries* ThreadSeries = nullptr;

    // Channel lists in channel order A1..C4, built once at start.
    std::vector<QWidget*> ChannelIndicators;  // hhA1..hhc4, then lblA1..lblC4
    bool WindowShown() const { return m_shown; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createPages();
    QWidget* createChartPage();
    QWidget* createResultsPage();
    void buildRecentMenu();
    void applyLanguageTexts();
    void restoreGeometryFromSettings();
    void applySizeLimits();

    // Commands.
    void ActNewExecute();
    void ActOpenExecute();
    void RecentFileClick(const std::string& path);
    void ActUpTestRecordExecute();
    void SettingsAction(QAction* action, int page);
    void ChartStyleExecute(bool bars);
    void ActParaExecute();
    void ActDataTableExecute();
    void ActCoordinateExecute();
    void ActPrintAdjustExecute();
    void ActAboutExecute();
    void ActCalculateExecute();
    void ActKeyBoardExecute();
    void ActExitExecute();
    void ActSystemEntryExecute();
    void ActPasswordExecute();
    // Language menu: the new language, the main window translated with it, the restart
    // message, then the window closes so the setting is saved.
    void LanguageClick(bool chinese);
    // Instrument utilities (UMainUtilities.cpp).
    void ReadInstrumentRecords();
    // The new-test state: flags, name, title, file actions, analysis and empty result cells.
    void DiscardTest();
    void ActCommExecute();
    void ActLedExecute();
    void ActVoltageCheckExecute();
    void ActSaveDataExecute();
    void MXPrintClick();
    // File → 数据导出 → COMTRADE / CSV (UMainExport.cpp).
    void ExportWaveforms(bool comtrade);
    void ActLimitsExecute();
    void ActOpenReferenceExecute();
    void ActClearReferenceExecute();
    // The reference test changed (or was cleared): chart overlay, cursors, menu, grids.
    void ReferenceChanged();
    // The test command (UMainTest.cpp).
    void ActTestExecute();
    void tmrRefreshTimer();
    void waitForWorker(int ms);
    void restoreRefreshTimer();
    void btnRefreshClick();

    // Open steps shared by the dialog and the recent-files menu.
    bool readAndShow(const std::string& path, const char* failZh, const char* failEn);
    void afterFileCommand();
    QString testRecordDir(bool create) const;

    MeasurementModel& m_model;
    std::string m_iniPath;
    std::vector<std::string> m_recentFiles;
    std::unique_ptr<AnalysisView> m_analysis;
    LimitsView* m_limits = nullptr;
    class ReferenceDiffView* m_refDiff = nullptr;
    bool m_shown = false;
    bool m_analysisRunning = false;
    bool m_closing = false;
    bool m_startCommMode = true;  // transport chosen at start
    DeviceLink* m_link = nullptr;
};
