/*
 * Builds a list of named factories, one for each program window or window variant, that the
 * language tests walk through. Each factory makes its window from a MeasurementModel the caller
 * has already prepared (language, caption, password). A window that needs the instrument link gets
 * a new DeviceLink over that model, put into the caller's unique_ptr slot, so the caller decides
 * how long the link lives. Several factories write fields into the caller's model before building,
 * such as the test mode, the device variant or the password. The main-window factory also writes
 * the model's language into the ini file, because TFrmMain is given that file's path.
 */
#pragma once
// Every window of the program, made offscreen for the language and screenshot tests. A
// window that needs the instrument link gets one with no instrument behind it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "DeviceLink.h"
#include "GlobVar.h"
#include "IniFile.h"
#include "ModalHelper.h"
#include "UDataCenter.h"
#include "UDlgAbout.h"
#include "UDlgComm.h"
#include "UDlgGetRecord.h"
#include "UDlgLogin.h"
#include "UDlgOtherSetting.h"
#include "UDlgPassword.h"
#include "UDlgProcess.h"
#include "UDlgSetEntry.h"
#include "UDlgSetParam.h"
#include "UDlgSystem.h"
#include "UDlgTest.h"
#include "UDlgVoltageCheck.h"
#include "UMain.h"

#include <QPainter>
#include <QPrinter>

#include "UDlgPreview.h"

struct WindowMaker {
    // Used in failure messages. A variant carries its parameter in the name, e.g. "FrmTest mode 2"
    // or "FrmSetParam page 0".
    QString name;
    // False for a window whose captions are not translated (the report preview's hints).
    bool translated = true;
    // Makes the window for the model's language; the link lives as long as the window.
    std::function<std::unique_ptr<QWidget>(MeasurementModel&, std::unique_ptr<DeviceLink>&)> make;
};

inline std::vector<WindowMaker> AllWindows(const std::string& iniPath)
{
    // Puts a new link into the caller's slot and returns it by reference; any link already in that
    // slot is destroyed. Windows are handed this reference, so the slot must outlive the window.
    auto link = [](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> DeviceLink& {
        l = std::make_unique<DeviceLink>(m, programDir() + "Log/");
        return *l;
    };
    std::vector<WindowMaker> w;
    // TFrmMain is given the ini path rather than the language, so the model's gbChinese is first
    // written into that file. load, write and save keep any other keys already in the file.
    w.push_back({"FrmMain", true, [iniPath](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     ModalHelper closer;  // start-up says the instrument is not there
                     const bool chinese = m.gbChinese;
                     IniFile ini;
                     ini.load(iniPath);
                     ini.writeBool("Common", "gbChinese", chinese);
                     ini.save(iniPath);
                     return std::make_unique<TFrmMain>(m, iniPath);
                 }});
    w.push_back({"FrmProcess", true, [](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmProcess>(nullptr, m.gbChinese);
                 }});
    // The test window is made once in mode 2 and once in mode 3, with the mode written into the
    // model before construction.
    for (int mode : {2, 3}) {
        w.push_back({QString("FrmTest mode %1").arg(mode), true,
                     [link, mode](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> std::unique_ptr<QWidget> {
                         m.TestSettings.iTestMode = static_cast<std::uint8_t>(mode);
                         return std::make_unique<TFrmTest>(m, link(m, l), nullptr);
                     }});
    }
    // The settings dialog on each of its pages, with the coil-type controls an instrument
    // of variant 1 shows.
    for (int page = 0; page < setparam::PageCount; ++page) {
        // page is captured by value, so each factory keeps its own page index for PreparePage to
        // select.
        w.push_back({QString("FrmSetParam page %1").arg(page), true,
                     [page](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                         m.DeviceVariant = 1;
                         auto dlg = std::make_unique<TFrmSetParam>(m, nullptr);
                         dlg->PreparePage(page);
                         return dlg;
                     }});
    }
    w.push_back({"FrmSystem", true, [link](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmSystem>(link(m, l));
                 }});
    w.push_back({"FrmComm", true, [link](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> std::unique_ptr<QWidget> {
                     // static, so the flag handed to the dialog still exists after this call
                     // returns; every FrmComm made here shares that one flag. The empty callback
                     // discards whatever link text the dialog reports.
                     static bool usb = true;
                     return std::make_unique<TFrmComm>(link(m, l), usb, [](const LinkText&) {});
                 }});
    w.push_back({"FrmGetRecordData", true,
                 [link](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmGetRecordData>(link(m, l), 5);
                 }});
    w.push_back({"FrmVoltageCheck", true,
                 [link](MeasurementModel& m, std::unique_ptr<DeviceLink>& l) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmVoltageCheck>(link(m, l));
                 }});
    w.push_back({"FrmAbout", true, [](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmAbout>(m.gbChinese);
                 }});
    w.push_back({"FrmSetEntry", true, [](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TFrmSetEntry>(3, m.gbChinese);
                 }});
    w.push_back({"frmOtherSetting", true, [iniPath](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TfrmOtherSetting>(iniPath, m.gbChinese);
                 }});
    w.push_back({"LoginDlg", true, [](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     return std::make_unique<TLoginDlg>(m);
                 }});
    // Two password dialog variants: a held password gives the name mode 1, and an empty one gives
    // mode 2, chosen by whether the first character is the terminator. The literals have static
    // storage, so the captured pointer stays valid.
    for (const char* password : {"7351", ""}) {
        w.push_back({QString("PasswordForm mode %1").arg(*password ? 1 : 2), true,
                     [password](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                         m.strPassword = password;
                         return std::make_unique<TPasswordForm>(m);
                     }});
    }
    // Left out of the translation checks but still built by tests that take every window.
    w.push_back({"FrmPreview", false, [](MeasurementModel& m, std::unique_ptr<DeviceLink>&) -> std::unique_ptr<QWidget> {
                     // The printer is static, so the preview can keep its address after this call.
                     // PDF output needs no physical printer when run offscreen.
                     static QPrinter printer(QPrinter::HighResolution);
                     printer.setOutputFormat(QPrinter::PdfFormat);
                     // The page callback draws a single line of text as the report body.
                     return std::make_unique<TFrmPreview>(&printer, [](QPrinter* p) {
                         QPainter painter(p);
                         painter.drawText(100, 100, "report");
                     }, nullptr, m.gbChinese);
                 }});
    return w;
}
