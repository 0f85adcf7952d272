// View, system and help commands of the main window.
#include <QAction>
#include <QColorDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

#include "DesktopServices.h"
#include "UDataCenter.h"
#include "UDlgAbout.h"
#include "UDlgLogin.h"
#include "UDlgOtherSetting.h"
#include "UDlgPassword.h"
#include "UDlgSetEntry.h"
#include "ULanguage.h"
#include "UMain.h"
#include "MyChart.h"
#include "UResultGrid.h"
#include "WaveformPanel.h"

// Shows the chart page and checks ActPara, so the action's checked state matches the page even
// when this is called from code instead of the action.
void TFrmMain::ActParaExecute()
{
    NanBook->setCurrentWidget(pPara);
    ActPara->setChecked(true);
}

// The same for the results page: the page book switches to pDataTable and ActDataTable is checked.
void TFrmMain::ActDataTableExecute()
{
    NanBook->setCurrentWidget(pDataTable);
    ActDataTable->setChecked(true);
}

void TFrmMain::ActCoordinateExecute()
{
    // Both axes' grid lines together; the button stays down while they show.
    MyChart->setGridVisible(ActCoordinate->isChecked());
}

// The colour dialog opens on the current model colour. Cancelling returns an invalid colour and
// leaves both the model and the waveform background unchanged. QColor channels are 0..255, so the
// casts to std::uint8_t keep the value.
void TFrmMain::ActPrintAdjustExecute()
{
    MeasurementModel& m = m_model;
    const QColor chosen = QColorDialog::getColor(QColor(m.red, m.green, m.blue), this);
    if (!chosen.isValid())
        return;
    m.red = static_cast<std::uint8_t>(chosen.red());
    m.green = static_cast<std::uint8_t>(chosen.green());
    m.blue = static_cast<std::uint8_t>(chosen.blue());
    Waveform->setBackground(m.red, m.green, m.blue);
}

void TFrmMain::ActAboutExecute()
{
    TFrmAbout about(m_model.gbChinese, this);
    about.exec();
}

void TFrmMain::ActCalculateExecute()
{
    // One message covers both failures: no calculator was found (empty path), or the process could
    // not be started.
    const QString calculator = FindCalculator();
    if (calculator.isEmpty() || !QProcess::startDetached(calculator, {}))
        ShowMessage(QMessageBox::Information, "没有找到计算器程序！", "No calculator program found!");
}

void TFrmMain::ActKeyBoardExecute()
{
    // Flips the setting, then sets the action's check and the input mode from the model, so all
    // three agree whichever way the command was reached.
    m_model.gbSoftKeyboard = !m_model.gbSoftKeyboard;
    ActKeyBoard->setChecked(m_model.gbSoftKeyboard);
    ApplyInputMode(this, m_model.gbSoftKeyboard);
}

void TFrmMain::ActExitExecute()
{
    // A refused guard leaves the window open and the timer untouched.
    Guarded([this] {
        tmrRefresh->stop();
        // Closed from the event loop so the guard above has finished first.
        QTimer::singleShot(0, this, &QWidget::close);
    });
}

void TFrmMain::ActUpTestRecordExecute()
{
    Guarded([this] {
        // An operator who asked to save and got no file keeps the test in memory; so does
        // one who cancels the record dialog.
        if (!AskToSave())
            return;
        ReadInstrumentRecords();
    });
}

void TFrmMain::DiscardTest()
{
    // Clearing gbHaveData before RefreshResults matters: with it false, RefreshResults only lays
    // out the tables and leaves the cells empty instead of filling them from stale results.
    MeasurementModel& m = m_model;
    m.gbSaved = false;
    m.gbHaveData = false;
    m.strTestName = pick(m, kNewTestZh, kNewTestEn);
    EnableFileActions();
    RefreshTitle();
    ClearAnalysis();
    RefreshResults();
}

void TFrmMain::ActSystemEntryExecute()
{
    // Only an operator who passes the unlock dialog reaches the entry dialog. The count changes
    // only on OK, and then to the dialog's Capacity().
    if (!Unlock())
        return;
    TFrmSetEntry dlg(m_model.gbSystemEntryNum, m_model.gbChinese, this);
    if (dlg.exec() == QDialog::Accepted)
        m_model.gbSystemEntryNum = dlg.Capacity();
}

bool TFrmMain::Unlock()
{
    TLoginDlg dlg(m_model, this);
    return dlg.exec() == QDialog::Accepted;
}

void TFrmMain::ActPasswordExecute()
{
    const std::string before = m_model.strPassword;
    TPasswordForm dlg(m_model, this);
    // Nothing is written when the dialog is cancelled or the password is unchanged.
    if (dlg.exec() != QDialog::Accepted || m_model.strPassword == before)
        return;
    // Kept at once: a crash or power cut must not bring the old password back.
    if (!SavePassword(passwordStorePath(), m_model.strPassword))
        ShowMessage(QMessageBox::Warning, "无法保存密码！", "Failed to save the password!");
}

void TFrmMain::LanguageClick(bool chinese)
{
    MeasurementModel& m = m_model;
    // gbChinese and strMsgCaption are set first, so the restart message already appears in the new
    // language. The close is queued and runs only after this handler returns.
    m.gbChinese = chinese;
    m.strMsgCaption = pick(m, kCaptionZh, kCaptionEn);
    TranslateForm(chinese, this);
    ShowMessage(QMessageBox::Information, "系统设置已改变，请重新启动本软件！", "Please restart soft!");
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFrmMain::ShowOtherSettings()
{
    auto* dlg = new TfrmOtherSetting(m_iniPath, m_model.gbChinese, this);
    QPointer<TfrmOtherSetting> guard(dlg);
    // A failed settings write in the modeless dialog is reported here with the main window's
    // caption and language.
    connect(dlg, &TfrmOtherSetting::saveFailed, this, [this] {
        ShowMessage(QMessageBox::Warning, "无法写入设置文件！", "Failed to write the settings file!");
    });
    dlg->setModal(false);
    dlg->show();
}
