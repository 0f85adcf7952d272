/*
 * The main window of the instrument program. The constructor builds actions, menus, the tool bar
 * and the pages in that order, because each step uses pointers made by the one before. It then
 * loads the password, start-up state and recent files, and starts the ThreadSeries worker, which
 * is wired both ways to the AnalysisView. Most commands run through Guarded: it refuses them while
 * a contact refresh is running, stops the refresh timer for the length of the command, and
 * restores the timer afterwards. closeEvent asks to save and runs the closing handshake, and the
 * destructor releases the link and stores settings, recent files and the password.
 */
#include "UMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "AnalysisView.h"
#include "LimitsView.h"
#include "DesktopServices.h"
#include "MyChart.h"
#include "PanBtnBar.h"
#include "ReferenceDiffView.h"
#include "Panel3.h"
#include "WaveformPanel.h"
#include "MainCommands.h"
#include "MainRules.h"
#include "ToolIcons.h"
#include "UDataCenter.h"
#include "ULanguage.h"
#include "UResultGrid.h"
#include "UStatusPanel.h"
#include "TThreadSeries.h"
#include "ThhALed.h"
#include "UTitlePanel.h"

namespace {

constexpr int kRefreshIntervalMs = 3000;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;

QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// An empty ini path falls back to settingsPath().
TFrmMain::TFrmMain(MeasurementModel& model, std::string iniPath, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_iniPath(iniPath.empty() ? settingsPath() : std::move(iniPath))
{
    setObjectName("FrmMain");
    // createMenus adds the actions, createToolBar reads ActUserInfo's text, and createPages hangs
    // ActRefDiff on a button and passes m_iniPath to LimitsView, so this order is required.
    createActions();
    createMenus();
    createToolBar();
    createPages();

    MeasurementModel& m = m_model;
    // Creation order as the instrument program has always done it.
    m.strPassword = LoadPassword(passwordStorePath());
    m_shown = false;
    m.gbRefreshing = false;
    // The timer is created stopped. It runs only after restoreRefreshTimer starts it, from Guarded
    // or btnRefreshClick.
    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName("tmrRefresh");
    tmrRefresh->setInterval(kRefreshIntervalMs);
    tmrRefresh->stop();
    connect(tmrRefresh, &QTimer::timeout, this, &TFrmMain::tmrRefreshTimer);

    // StartUpState receives the model and the settings path before any text is picked from the
    // model below.
    StartUpState(m, m_iniPath);
    applyLanguageTexts();
    m_recentFiles = LoadRecentFiles(recentFilesPath());
    buildRecentMenu();
    // A true gZhuXin checks the bar style (Actzhu), and false checks the line style.
    CheckedChartItem = m.gZhuXin ? MMchart1 : MMchart2;
    CheckedChartItem->setChecked(true);

    ShowPowerSource();
    EnableFileActions();
    RefreshTitle();
    m_analysis->LayoutTables();

    NanBook->setCurrentWidget(pPara);
    ActPara->setChecked(true);

    // The analysis is cleared before the worker exists, so its first pass sees the cleared state.
    ClearAnalysis();
    // The worker runs WorkerPass. A run-ahead request from the analysis goes to the thread, which
    // then calls RunAhead back. Both callbacks are set before Start.
    ThreadSeries = new TThreadSeries([this] { return m_analysis->WorkerPass(); }, this);
    ThreadSeries->SetRunAhead([this] { m_analysis->RunAhead(); });
    m_analysis->SetRunAheadRequest([this] { ThreadSeries->RequestRunAhead(); });
    ThreadSeries->Start();
    // The tail margin is derived from the M3 test time in the loaded settings.
    m.TailMargin = computeTailMargin(m.TestSettings.iM3TestTime);
    m.gbSoftKeyboard = false;
    Waveform->setBackground(m.red, m.green, m.blue);
    TranslateForm(m.gbChinese, this);

    // The comm mode is recorded as it was at start-up, before LinkStartUp runs.
    m_startCommMode = m.gbCommMode;
    ActTest->setEnabled(true);
    LinkStartUp();
    // MMvoltageverify is ActVoltageCheck, so voltage calibration is unavailable in comm mode.
    if (m.gbCommMode)
        MMvoltageverify->setEnabled(false);

    m.Raw.iTestVoltage = 0;
    // The tables are laid out again after the test voltage is reset.
    m_analysis->LayoutTables();
    applySizeLimits();
    // Geometry comes last, after the minimum and maximum sizes are set.
    restoreGeometryFromSettings();
}

TFrmMain::~TFrmMain()
{
    // The worker is stopped before the link is released and before the model is saved and cleared.
    if (ThreadSeries)
        ThreadSeries->Stop();
    // Release: port first, then everything the next start reads back.
    LinkRelease();
    SaveSettings(m_model, m_iniPath);
    SaveRecentFiles(recentFilesPath(), m_recentFiles);
    SavePassword(passwordStorePath(), m_model.strPassword);
    // Raw data is cleared only after SaveSettings has read the model.
    m_model.Raw.clearAll();
}

// ---------------------------------------------------------------- construction

void TFrmMain::createActions()
{
    // When handler is nullptr, no connection is made. Otherwise guarded decides whether the call
    // goes through Guarded. `if constexpr` keeps the member-pointer call from being compiled for
    // nullptr.
    auto make = [this](const char* name, const char* caption, auto handler, bool guarded = true) {
        auto* a = new QAction(u8(caption), this);
        a->setObjectName(name);
        if constexpr (!std::is_same_v<decltype(handler), std::nullptr_t>) {
            connect(a, &QAction::triggered, this, [this, handler, guarded] {
                if (guarded)
                    Guarded([this, handler] { (this->*handler)(); });
                else
                    (this->*handler)();
            });
        }
        return a;
    };
    using F = void (TFrmMain::*)();
    // Actions made with none get their handlers connected separately below, through
    // SettingsAction, or through FindMainCommand.
    const auto none = nullptr;

    ActNew = make("ActNew", "新建", F(&TFrmMain::ActNewExecute), false);
    ActOpen = make("ActOpen", "打开...", F(&TFrmMain::ActOpenExecute), false);
    ActOpenReference = make("ActOpenReference", "打开参考试验...", F(&TFrmMain::ActOpenReferenceExecute));
    ActClearReference = make("ActClearReference", "清除参考试验", F(&TFrmMain::ActClearReferenceExecute));
    ActClearReference->setEnabled(false);
    ActRefDiff = make("ActRefDiff", "与参考之差", none);
    ActSaveData = make("ActSaveData", "存储至SD卡", F(&TFrmMain::ActSaveDataExecute));
    ActSave = make("ActSave", "保存...", none);
    connect(ActSave, &QAction::triggered, this, [this] { Guarded([this] { SaveTest(false); }); });
    ActSaveAs = make("ActSaveAs", "另存...", none);
    connect(ActSaveAs, &QAction::triggered, this, [this] { Guarded([this] { SaveTest(true); }); });
    ActPageSet = make("ActPageSet", "页面设置...", none);
    ActPrintView = make("ActPrintView", "打印预览...", none);
    ActPrint = make("ActPrint", "打印", none);
    ActExportPdf = make("ActExportPdf", "导出PDF", none);
    ActExportWord = make("ActExportWord", "Word格式...", none);
    ActExportExcel = make("ActExportExcel", "Excel格式...", none);
    ActPMS = make("ActPMS", "PMS试验项导出", none);
    ActExportComtrade = make("ActExportComtrade", "COMTRADE格式...", none);
    ActExportCsv = make("ActExportCsv", "CSV格式...", none);
    connect(ActExportComtrade, &QAction::triggered, this, [this] { Guarded([this] { ExportWaveforms(true); }); });
    connect(ActExportCsv, &QAction::triggered, this, [this] { Guarded([this] { ExportWaveforms(false); }); });
    ActUpTestRecord = make("ActUpTestRecord", "历史记录...", F(&TFrmMain::ActUpTestRecordExecute), false);
    ActExit = make("ActExit", "系统退出", F(&TFrmMain::ActExitExecute), false);

    struct SettingsPage {
        QAction** action;
        const char* name;
        const char* caption;
    };
    const SettingsPage pages[] = {
        {&ActUserInfo, "ActUserInfo", "用户信息"},       {&ActTestMode, "ActTestMode", "测量模式"},
        {&ActVoltageMode, "ActVoltageMode", "测速选型"}, {&ActSourceCtrl, "ActSourceCtrl", "电源操控"},
        {&ActCloseOpen, "ActCloseOpen", "合分操作"},     {&ActVoltage, "ActVoltage", "动作电压"},
        {&ActTrigCtrl, "ActTrigCtrl", "同步触发"},       {&ActParamDisplay, "ActParamDisplay", "参数显示"},
    };
    // The page index 0 to 7 follows the order of pages[] and is handed to SettingsAction. These
    // calls are not wrapped in Guarded here.
    for (int page = 0; page < 8; ++page) {
        QAction* a = make(pages[page].name, pages[page].caption, none);
        *pages[page].action = a;
        connect(a, &QAction::triggered, this, [this, a, page] { SettingsAction(a, page); });
    }

    ActTest = make("ActTest", "测试...", F(&TFrmMain::ActTestExecute));
    ActTest->setEnabled(false);  // enabled at the end of start-up
    ActPara = make("ActPara", "波形图", F(&TFrmMain::ActParaExecute));
    ActDataTable = make("ActDataTable", "数据表", F(&TFrmMain::ActDataTableExecute));
    ActPara->setCheckable(true);
    ActDataTable->setCheckable(true);
    auto* pagesGroup = new QActionGroup(this);
    pagesGroup->addAction(ActPara);
    pagesGroup->addAction(ActDataTable);
    ActCoordinate = make("ActCoordinate", "栅格线", F(&TFrmMain::ActCoordinateExecute));
    ActCoordinate->setCheckable(true);
    ActCoordinate->setChecked(true);

    ActLed = make("ActLed", "系统时间设置(&S)...", F(&TFrmMain::ActLedExecute));
    ActVoltageCheck = make("ActVoltageCheck", "电压校准(&V)...", F(&TFrmMain::ActVoltageCheckExecute));
    ActComm = make("ActComm", "通讯设置(&C)...", F(&TFrmMain::ActCommExecute));
    ActPrintAdjust = make("ActPrintAdjust", "曲线图背景色(&A)...", F(&TFrmMain::ActPrintAdjustExecute));
    ActPassword = make("ActPassword", "密码保护(&P)...", none);
    actOtherSetting = make("actOtherSetting", "其它设置", F(&TFrmMain::ShowOtherSettings));
    ActLimits = make("ActLimits", "限值...", none);
    connect(ActLimits, &QAction::triggered, this, [this] { Guarded([this] { ActLimitsExecute(); }); });
    connect(ActPassword, &QAction::triggered, this, [this] { Guarded([this] { ActPasswordExecute(); }); });
    // The action has an empty caption and sits in no menu. Adding it to the window is what makes
    // its shortcut work.
    ActSystemEntry = make("ActSystemEntry", "", F(&TFrmMain::ActSystemEntryExecute));
    ActSystemEntry->setShortcut(QKeySequence(QString::fromLatin1(kSystemEntryShortcut)));
    addAction(ActSystemEntry);

    Actzhu = make("Actzhu", "柱形线", none);
    ActXianxin = make("ActXianxin", "线形线", none);
    // Chart style changes bypass Guarded.
    connect(Actzhu, &QAction::triggered, this, [this] { ChartStyleExecute(true); });
    connect(ActXianxin, &QAction::triggered, this, [this] { ChartStyleExecute(false); });
    ActAbout = make("ActAbout", "关于...", F(&TFrmMain::ActAboutExecute));
    ActCalculate = make("ActCalculate", "计算器...", F(&TFrmMain::ActCalculateExecute));
    ActKeyBoard = make("ActKeyBoard", "软键盘...", F(&TFrmMain::ActKeyBoardExecute));
    ActKeyBoard->setCheckable(true);

    // The menu items that carry one of these actions are the action.
    MSave = ActSave;
    MSaveAs = ActSaveAs;
    MPageSet = ActPageSet;
    MPrintView = ActPrintView;
    MPrint = ActPrint;
    MTest = ActTest;
    MMvoltageverify = ActVoltageCheck;

    ActNew->setShortcut(QKeySequence::New);
    ActOpen->setShortcut(QKeySequence::Open);
    ActSave->setShortcut(QKeySequence::Save);
    ActPrint->setShortcut(QKeySequence::Print);

    // Commands of the layers above the window (report, exports) registered by action name.
    for (QAction* a : findChildren<QAction*>()) {
        if (const MainCommand* command = FindMainCommand(a->objectName().toStdString()))
            connect(a, &QAction::triggered, this, [this, command] { Guarded([this, command] { (*command)(*this); }); });
    }
}

void TFrmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    MMFile = bar->addMenu(u8("文件(&F)"));
    MMFile->setObjectName("MMFile");
    MMFile->addAction(ActNew);
    MMFile->addAction(ActOpen);
    MMFile->addAction(ActOpenReference);
    MMFile->addAction(ActClearReference);
    MMFile->addAction(ActSaveData);
    MMFile->addAction(ActSave);
    MMFile->addAction(ActSaveAs);
    OldFiles1 = MMFile->addMenu(u8("最近打开文件"));
    OldFiles1->setObjectName("OldFiles1");
    // The recent-files submenu stays hidden until buildRecentMenu finds entries.
    OldFiles1->menuAction()->setVisible(false);
    MMFile->addSeparator();
    MMFile->addAction(ActPageSet);
    // Page setup stays in the menu but is never shown.
    ActPageSet->setVisible(false);
    MXPrint = MMFile->addAction(u8("下位机打印"));
    MXPrint->setObjectName("MXPrint");
    connect(MXPrint, &QAction::triggered, this, &TFrmMain::MXPrintClick);
    MMFile->addAction(ActPrintView);
    MMFile->addAction(ActPrint);
    MMFile->addAction(ActExportPdf);
    MMExport = MMFile->addMenu(u8("数据导出"));
    MMExport->setObjectName("MMExport");
    MMExport->addAction(ActExportWord);
    MMExport->addAction(ActExportExcel);
    MMExport->addAction(ActPMS);
    MMExport->addSeparator();
    MMExport->addAction(ActExportComtrade);
    MMExport->addAction(ActExportCsv);
    MMFile->addSeparator();
    MMFile->addAction(ActUpTestRecord);
    MMFile->addSeparator();
    MMFile->addAction(ActExit);

    MMSet = bar->addMenu(u8("设置(&S)"));
    MMSet->setObjectName("MMSet");
    for (QAction* a : {ActUserInfo, ActTestMode, ActVoltageMode, ActSourceCtrl, ActCloseOpen, ActVoltage,
                       ActTrigCtrl, ActParamDisplay})
        MMSet->addAction(a);

    MMTest = bar->addMenu(u8("测试(&T)"));
    MMTest->setObjectName("MMTestMenu");
    MMTest->addAction(ActTest);

    MMView = bar->addMenu(u8("查看(&Q)"));
    MMView->setObjectName("MMView");
    MMView->addAction(ActPara);
    MMView->addAction(ActDataTable);
    MMView->addSeparator();
    MMView->addAction(ActCoordinate);

    MMSystem = bar->addMenu(u8("系统(&S)"));
    MMSystem->setObjectName("MMSystem");
    MMSystem->addAction(ActLed);
    MMSystem->addAction(ActVoltageCheck);
    MMSystem->addAction(ActComm);
    MMSystem->addSeparator();
    MMSystem->addAction(ActPrintAdjust);
    MMSystem->addAction(ActPassword);
    MMSystem->addAction(actOtherSetting);
    MMSystem->addAction(ActLimits);
    MMSystem->addSeparator();
    MMLanguage = MMSystem->addMenu(u8("语言"));
    MMLanguage->setObjectName("MMLanguage");
    MMChinese = MMLanguage->addAction(u8("中文"));
    MMChinese->setObjectName("MMChinese");
    MMEnglish = MMLanguage->addAction(u8("英文"));
    MMEnglish->setObjectName("MMEnglish");
    connect(MMChinese, &QAction::triggered, this, [this] { LanguageClick(true); });
    connect(MMEnglish, &QAction::triggered, this, [this] { LanguageClick(false); });

    MMCurve = bar->addMenu(u8("曲线(&C)"));
    MMCurve->setObjectName("MMCurve");
    MMchart1 = Actzhu;
    MMchart2 = ActXianxin;
    // Being in one exclusive group keeps exactly one chart style checked.
    MMchart1->setCheckable(true);
    MMchart2->setCheckable(true);
    auto* styles = new QActionGroup(this);
    styles->addAction(MMchart1);
    styles->addAction(MMchart2);
    MMCurve->addAction(MMchart1);
    MMCurve->addAction(MMchart2);

    MMHelp = bar->addMenu(u8("关于(&A)"));
    MMHelp->setObjectName("MMHelp");
    MMHelp->addAction(ActAbout);

    // The menu items that are their action keep the item's name for the language file.
    const std::pair<QAction*, const char*> items[] = {
        {ActNew, "MMNew"},           {ActOpen, "MMOpen"},           {ActSaveData, "saveSD"},
        {ActOpenReference, "MMOpenReference"}, {ActClearReference, "MMClearReference"},
        {ActSave, "MSave"},          {ActSaveAs, "MSaveAs"},        {ActPageSet, "MPageSet"},
        {ActPrintView, "MPrintView"}, {ActPrint, "MPrint"},         {ActExportWord, "MMWord"},
        {ActExportExcel, "MMExcel"}, {ActPMS, "MMPMS"},             {ActUpTestRecord, "MMHistory"},
        {ActExit, "MMExit"},         {ActUserInfo, "MMTitle"},      {ActTestMode, "MMTestMode"},
        {ActVoltageMode, "MMSpeed"}, {ActSourceCtrl, "MMPower"},    {ActCloseOpen, "MMSequence"},
        {ActVoltage, "MMMintrip"},   {ActTrigCtrl, "MMtrigger"},    {ActParamDisplay, "MMResult"},
        {ActTest, "MTest"},          {ActPara, "MMGRAPH"},          {ActDataTable, "MMData"},
        {ActCoordinate, "MMGrid"},   {ActLed, "mSystem1"},          {ActVoltageCheck, "MMvoltageverify"},
        {ActComm, "MMcommunicationset"}, {ActPrintAdjust, "MMbackground"}, {ActPassword, "MMPassWord"},
        {actOtherSetting, "MMOtherSetting"}, {Actzhu, "MMchart1"},  {ActXianxin, "MMchart2"},
        {ActAbout, "MMAbout"},
    };
    // The property carries the menu item's name for the language file, since the action's object
    // name differs from it.
    for (const auto& [action, name] : items)
        action->setProperty(kComponentNameProperty, QString::fromLatin1(name));
}

void TFrmMain::createToolBar()
{
    ToolBar1 = addToolBar(u8("ToolBar1"));
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(28, 28));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    // The user-information button is designed disabled while its menu item works, so it
    // carries an action of its own that stays disabled.
    TBsetAction = new QAction(ActUserInfo->text(), this);
    TBsetAction->setObjectName("TBsetAction");
    TBsetAction->setEnabled(false);
    // Triggering this action would forward to ActUserInfo, but it stays disabled.
    connect(TBsetAction, &QAction::triggered, ActUserInfo, &QAction::trigger);

    struct Button {
        const char* name;
        QAction* action;
        const char* icon;
        const char* text;  // short text under the picture; the hint is the action's caption
    };
    const Button buttons[] = {
        {"tbnew", ActNew, "new", "新建"},         {"tbopen", ActOpen, "open", "打开"},
        {"tbsave", ActSave, "save", "保存"},      {"tbpreview", ActPrintView, "preview", "预览"},
        {"TbPrint", ActPrint, "print", "打印"},   {"TBset", TBsetAction, "user", "用户信息"},
        {"tbTest", ActTest, "test", "测试"},      {"TBpara", ActPara, "chart", "波形图"},
        {"TBDataTable", ActDataTable, "table", "数据表"}, {"TBCoor", ActCoordinate, "grid", "栅格线"},
        {"tbCali", ActCalculate, "calculator", "计算器"}, {"TBKeyBoard", ActKeyBoard, "keyboard", "软键盘"},
    };
    for (const Button& b : buttons) {
        b.action->setIcon(ToolIcon(b.icon));
        b.action->setIconText(u8(b.text));
        ToolBar1->addAction(b.action);
        // The hint lives on the action too: the button takes it back on every change.
        const QString hint = b.action->text().remove('&').remove(QStringLiteral("..."));
        b.action->setToolTip(hint);
        if (QWidget* w = ToolBar1->widgetForAction(b.action)) {
            w->setObjectName(b.name);
            w->setToolTip(hint);
        }
        // A separator follows the print, test and data-table buttons.
        if (QStringLiteral("TbPrint") == b.name || QStringLiteral("TBDataTable") == b.name ||
            QStringLiteral("tbTest") == b.name)
            ToolBar1->addSeparator();
    }

    StatusBar1 = new TStatusPanel(this);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(StatusBar1, 1);
    statusBar()->setSizeGripEnabled(true);
}

void TFrmMain::createPages()
{
    NanBook = new QStackedWidget(this);
    NanBook->setObjectName("NanBook");
    pDefault = new QWidget(NanBook);
    pDefault->setObjectName("Default");
    NanBook->addWidget(pDefault);
    pPara = createChartPage();
    // The pages sit at indexes 0 (Default), 1 (pPara) and 2 (pDataTable).
    NanBook->addWidget(pPara);
    pDataTable = createResultsPage();
    NanBook->addWidget(pDataTable);
    setCentralWidget(NanBook);

    // The grids and title panel must already exist, because their pointers are copied into w for
    // AnalysisView.
    AnalysisWidgets w;
    w.SGData = SGData;
    w.sgData1 = sgData1;
    w.panelGrid1 = panelGrid1;
    w.paneltitle = paneltitle;
    m_analysis = std::make_unique<AnalysisView>(m_model, w);
    ChartHooks hooks;
    hooks.view = [this] { return Waveform->chartView(); };
    // The chart hooks forward to Waveform, which createChartPage has already made.
    hooks.fullRedraw = [this](std::shared_ptr<const ChartCapture> c, const AnalysisResults& r, const ChartValues& v) {
        Waveform->fullRedraw(std::move(c), r, v);
    };
    hooks.clear = [this] { Waveform->clearAnalysis(); };
    m_analysis->SetChart(std::move(hooks));
    m_limits = new LimitsView(m_model, SGData, sgData1, lblVerdict, m_iniPath, this);
    m_refDiff = new ReferenceDiffView(m_model, *m_limits, SGData, sgData1, panelGrids, SGDiff, ActRefDiff, this);
    connect(m_limits, &LimitsView::referenceChanged, this, &TFrmMain::ReferenceChanged);
    // Called once so the reference-dependent state matches the model from the start.
    ReferenceChanged();
}

QWidget* TFrmMain::createChartPage()
{
    auto* page = new QWidget(NanBook);
    page->setObjectName("pPara");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    GBSwitch = new QGroupBox(u8("开关状态"), page);
    GBSwitch->setObjectName("GBSwitch");
    auto* sw = new QHBoxLayout(GBSwitch);
    sw->setContentsMargins(8, 4, 8, 4);
    sw->setSpacing(4);
    std::vector<QWidget*> labels;
    for (int k = 0; k < kChannelCount; ++k) {
        // Small round, unbordered, red when lit and never blinking; the link sets it.
        auto* lamp = new ThhALed(GBSwitch);
        lamp->SetBordered(false);
        lamp->SetTrueColor(Qt::red);
        lamp->SetInterval(0);
        lamp->setObjectName(kLampNames[k]);
        auto* label = new QLabel(kLampCaptions[k], GBSwitch);
        label->setObjectName(QString("lbl") + kLampCaptions[k]);
        sw->addWidget(lamp);
        sw->addWidget(label);
        // Every fourth lamp gets a wider gap: k = 3, 7 and so on give 14 px, all others 6 px.
        sw->addSpacing(k % 4 == 3 ? 14 : 6);
        ChannelIndicators.push_back(lamp);
        labels.push_back(label);
    }
    // ChannelIndicators holds all lamps first and then all labels. With N channels, lamp k is at
    // index k and its label at N + k.
    ChannelIndicators.insert(ChannelIndicators.end(), labels.begin(), labels.end());
    lblMetion = new QLabel(GBSwitch);
    lblMetion->setObjectName("lblMetion");
    lblMetion->setStyleSheet("color: red; font-weight: bold;");
    sw->addWidget(lblMetion);
    sw->addStretch();
    btnRefresh = new QPushButton(u8("继续刷新"), GBSwitch);
    btnRefresh->setObjectName("btnRefresh");
    // The button is shown elsewhere. Clicking it hides it again and restarts the refresh timer.
    btnRefresh->hide();
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmMain::btnRefreshClick);
    sw->addWidget(btnRefresh);
    layout->addWidget(GBSwitch);

    Waveform = new WaveformPanel(m_model, page);
    MyChart = Waveform->chart();
    PanBtnBar = Waveform->buttons();
    Panel3 = Waveform->panel3();
    EdtSourceCtrl = Panel3->EdtSourceCtrl;
    // Clicking a cursor field applies the soft-keyboard setting in the same way as the password
    // fields do.
    connect(Waveform, &WaveformPanel::cursorFieldClicked, this,
            [this] { ApplyInputMode(this, m_model.gbSoftKeyboard); });
    layout->addWidget(Waveform, 1);
    return page;
}

QWidget* TFrmMain::createResultsPage()
{
    auto* page = new QWidget(NanBook);
    page->setObjectName("pDataTable");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 6);
    paneltitle = new TTitlePanel(page);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(paneltitle, 1);
    lblVerdict = new QLabel(page);
    lblVerdict->setObjectName("lblVerdict");
    lblVerdict->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(lblVerdict, 0, Qt::AlignVCenter);
    btnRefDiff = new QToolButton(page);
    btnRefDiff->setObjectName("btnRefDiff");
    btnRefDiff->setDefaultAction(ActRefDiff);
    btnRefDiff->setToolButtonStyle(Qt::ToolButtonTextOnly);
    titleRow->addWidget(btnRefDiff, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);
    // The normal grids in one panel, so the difference view can take their place.
    panelGrids = new QWidget(page);
    panelGrids->setObjectName("panelGrids");
    auto* grids = new QVBoxLayout(panelGrids);
    grids->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelGrids, 1);
    // SGDiff shares the page layout with panelGrids, so the two can be swapped by showing one and
    // hiding the other.
    SGDiff = new TResultGrid("SGDiff", page);
    layout->addWidget(SGDiff, 1);
    SGData = new TResultGrid("SGData", panelGrids);
    grids->addWidget(SGData, 1);
    panelGrid1 = new QWidget(panelGrids);
    panelGrid1->setObjectName("Panel1");
    auto* pl = new QVBoxLayout(panelGrid1);
    pl->setContentsMargins(0, 0, 0, 0);
    sgData1 = new TResultGrid("sgData1", panelGrid1);
    pl->addWidget(sgData1);
    grids->addWidget(panelGrid1, 1);
    // panelGrid1 starts hidden, leaving SGData to fill panelGrids.
    panelGrid1->hide();
    return page;
}

void TFrmMain::buildRecentMenu()
{
    // Old items are dropped on each rebuild. The new ones are named OldFile1 to OldFileN in list
    // order.
    OldFiles1->clear();
    OldFiles1->menuAction()->setVisible(!m_recentFiles.empty());
    int index = 0;
    for (const std::string& path : m_recentFiles) {
        QAction* item = OldFiles1->addAction(QString::fromStdString(path));
        item->setObjectName(QString("OldFile%1").arg(++index));
        // The path is captured by value, so the item keeps its own copy of the entry.
        connect(item, &QAction::triggered, this, [this, path] { RecentFileClick(path); });
    }
}

void TFrmMain::applyLanguageTexts()
{
    MeasurementModel& m = m_model;
    // This caption heads every box that ShowMessage opens.
    m.strMsgCaption = pick(m, kCaptionZh, kCaptionEn);
    MMChinese->setText(u8(pick(m, "中文", "Chinese")));
    MMEnglish->setText(u8(pick(m, "英文", "English")));
    ActExportPdf->setText(u8(pick(m, "导出PDF", "Export PDF...")));
    ActExportComtrade->setText(u8(pick(m, "COMTRADE格式...", "COMTRADE Files...")));
    ActExportCsv->setText(u8(pick(m, "CSV格式...", "CSV File...")));
    ActLimits->setText(u8(pick(m, "限值...", "Limits...")));
    // The status-bar hints of the report items: no language file reaches them.
    ActPageSet->setStatusTip(u8(pick(m, "打印页面设置", "Page setup for the report")));
    ActPrintView->setStatusTip(u8(pick(m, "预览测试报告", "Preview the test report")));
    ActPrint->setStatusTip(u8(pick(m, "打印测试报告", "Print the test report")));
    ActOpenReference->setText(u8(pick(m, "打开参考试验...", "Open reference test...")));
    ActClearReference->setText(u8(pick(m, "清除参考试验", "Clear reference test")));
    ActRefDiff->setText(u8(pick(m, "与参考之差", "Difference to reference")));
}

void TFrmMain::applySizeLimits()
{
    setMinimumSize(kMinWidth, kMinHeight);
    // The maximum size follows the window's current screen, and is left unset when there is none.
    if (const QScreen* s = screen())
        setMaximumSize(s->size());
}

void TFrmMain::restoreGeometryFromSettings()
{
    const MeasurementModel& m = m_model;
    // Any save flag other than 1 uses the designed placement. On a screen with 1366x728 available,
    // 0.92 gives 1257x670 after rounding. That is below 1280x800, so it is used, and it is already
    // above the 800x600 minimum.
    if (m.save != 1) {
        // Designed placement: roomy for the chart, never beyond the screen.
        QSize size(1280, 800);
        if (const QScreen* s = screen())
            size = size.boundedTo(s->availableSize() * 0.92);
        resize(size.expandedTo(QSize(kMinWidth, kMinHeight)));
        return;
    }
    // A stored size is raised to the minimum if smaller. The stored position is applied unchecked.
    resize(std::max(m.width, kMinWidth), std::max(m.height, kMinHeight));
    move(m.left, m.top);
}

// ---------------------------------------------------------------- state shown

void TFrmMain::RefreshTitle() { setWindowTitle(QString::fromStdString(ComposeTitle(m_model))); }

void TFrmMain::EnableFileActions()
{
    // Save follows its own flag, while the other file actions need data.
    const FileActionState s = FileActions(m_model);
    ActSave->setEnabled(s.save);
    for (QAction* a : {ActSaveAs, ActPageSet, ActPrintView, ActPrint, ActExportPdf, ActExportComtrade, ActExportCsv})
        a->setEnabled(s.withData);
}

void TFrmMain::ShowPowerSource()
{
    // The field is left unchanged when PowerSourceText yields no text.
    if (const auto text = PowerSourceText(m_model))
        EdtSourceCtrl->setText(QString::fromStdString(*text));
}

QMessageBox::StandardButton TFrmMain::ShowMessage(QMessageBox::Icon icon, const char* zh, const char* en,
                                                  QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromStdString(m_model.strMsgCaption), u8(pick(m_model, zh, en)), buttons, this);
    // exec returns the standard button that was clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool TFrmMain::Guarded(const std::function<void()>& work)
{
    // A refused command returns false, and the work does not run.
    if (m_model.gbRefreshing) {
        ShowMessage(QMessageBox::Information, "正在刷新断点,请重试！", "Refreshing Switch Status,Please try again！");
        return false;
    }
    // No refresh tick can run during the work, not even while a modal dialog inside it runs the
    // event loop.
    tmrRefresh->stop();
    // The timer follows gbAutoRefresh afterwards, also when the work throws.
    struct Restore {
        TFrmMain* w;
        ~Restore() { w->restoreRefreshTimer(); }
    } restore{this};
    work();
    return true;
}

// ---------------------------------------------------------------- window events

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown keeps resizes made before the first show, such as restoreGeometryFromSettings in the
    // constructor, from re-applying the limits.
    m_shown = true;
}

void TFrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Re-applying on each resize updates the maximum to the screen the window is on now.
    if (m_shown)
        applySizeLimits();
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // The analysis wait owns the model until the worker is done.
    if (m_analysisRunning || m_closing) {
        event->ignore();
        return;
    }
    // Unsaved recordings are not dropped silently; an operator who wanted them saved and
    // did not get a file keeps the window.
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    // m_closing stops a second close from repeating the handshake. It also keeps
    // restoreRefreshTimer from starting the timer again.
    m_closing = true;
    tmrRefresh->stop();
    LinkClosingHandshake();
    ThreadSeries->Stop();
    // Window placement is written here. The rest of the settings are saved in the destructor.
    SaveWindowState(m_iniPath, pos().x(), pos().y(), width(), height());
    event->accept();
}

void TFrmMain::tmrRefreshTimer()
{
    // While the flag is set, Guarded refuses commands. Clear resets it when the refresh returns or
    // throws.
    m_model.gbRefreshing = true;
    struct Clear {
        MeasurementModel& m;
        ~Clear() { m.gbRefreshing = false; }
    } clear{m_model};
    RefreshContactStates();
}

void TFrmMain::restoreRefreshTimer()
{
    // The timer restarts only with auto-refresh on and the window not closing.
    if (m_model.gbAutoRefresh && !m_closing)
        tmrRefresh->start();
    else
        tmrRefresh->stop();
}

void TFrmMain::btnRefreshClick()
{
    // The button hides again, and the timer follows gbAutoRefresh once more.
    btnRefresh->hide();
    restoreRefreshTimer();
    lblMetion->clear();
}
