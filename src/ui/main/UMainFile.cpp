// File commands of the main window: new test, open, recent files, save, save as.
#include <QDir>
#include <QFileDialog>

#include "AnalysisView.h"
#include "LimitsView.h"
#include "MainRules.h"
#include "UDataCenter.h"
#include "UDlgSetParam.h"
#include "UMain.h"
#include "UTitlePanel.h"
#include "WaveformPanel.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Returns the test record folder under the program folder and creates it first when `create` is
// set; if the folder still does not exist, it returns the program folder itself so the file dialog
// opens in a folder that exists. Open dialogs pass false, and only SaveTest passes true.
QString TFrmMain::testRecordDir(bool create) const
{
    const QString base = QString::fromStdString(programDir());
    const QString dir = base + kTestRecordFolder;
    if (create)
        QDir().mkpath(dir);
    return QDir(dir).exists() ? dir : base;
}

// This is the common tail of a file command: it refreshes the title, sets which file actions are
// enabled and repaints.
void TFrmMain::afterFileCommand()
{
    RefreshTitle();
    EnableFileActions();
    update();
}

// Returns true when nothing is unsaved or the operator answers No. A Yes yields SaveTest's result,
// so false means the operator chose to save but got no file. ActTestExecute stops on that false.
bool TFrmMain::AskToSave()
{
    if (!m_model.gbHaveData || m_model.gbSaved)
        return true;
    if (ShowMessage(QMessageBox::Information, "要保存当前的测试数据吗？", "Do you want to save data?",
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        return SaveTest(false);
    return true;
}

void TFrmMain::ActNewExecute()
{
    Guarded([this] {
        AskToSave();
        // Created before the reset, shown after it.
        const auto dlg = CreateSetParam();
        NewTestReset(m_model, m_iniPath);
        dlg->Execute(0);
        // These flags are cleared whatever the dialog returns, so the window holds an empty,
        // unsaved test afterwards.
        m_model.gbSaved = false;
        m_model.gbHaveData = false;
        EnableFileActions();
        RefreshTitle();
        ClearAnalysis();
        m_analysis->LayoutTables();
        m_limits->SetTestPath("");
        ShowPowerSource();
    });
}

void TFrmMain::ActOpenExecute()
{
    Guarded([this] {
        AskToSave();
        QFileDialog dlg(this, u8(pick(m_model, "打开试验数据", "Open Test File")), testRecordDir(false),
                        QString::fromStdString(TestFileFilter(m_model.gbChinese)));
        dlg.setObjectName("OpenDialog1");
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix("vud");
        // A cancelled dialog leaves the current test as it was.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        OpenTestFile(dlg.selectedFiles().constFirst().toStdString(), true);
    });
}

void TFrmMain::RecentFileClick(const std::string& path)
{
    // No busy guard here, as designed.
    AskToSave();
    // This has its own failure text, and the path is not added to the recent list again.
    readAndShow(path, "打开数据文件失败！", "Failed to open data file!");
}

bool TFrmMain::OpenTestFile(const std::string& path, bool addToRecent)
{
    const bool ok = readAndShow(path, kOpenFailedZh, kOpenFailedEn);
    if (ok && addToRecent)
        AddRecentFile(m_recentFiles, path);
    return ok;
}

bool TFrmMain::readAndShow(const std::string& path, const char* failZh, const char* failEn)
{
    MeasurementModel& m = m_model;
    // Read apart from the model: a failed open leaves the test in memory as it was.
    TestFileContents contents;
    const ReadResult result = LoadTestFile(path, m.TestSettings, contents);
    // The no-memory and read-error cases each show their own box first; every result other than Ok
    // then also shows the caller's failure box.
    if (result == ReadResult::NoMemory)
        ShowMessage(QMessageBox::Critical, kNoMemoryZh, kNoMemoryEn);
    else if (result == ReadResult::IoError)
        ShowMessage(QMessageBox::Information, kReadErrorZh, kReadErrorEn);
    if (result != ReadResult::Ok) {
        ShowMessage(QMessageBox::Information, failZh, failEn);
        afterFileCommand();
        return false;
    }
    ClearAnalysis();
    m_analysis->LayoutTables();
    CommitTestFile(m, std::move(contents));
    m.TailMargin = computeTailMargin(m.TestSettings.iM3TestTime);
    m.gbSaved = true;
    // A test counts as data only with at least 7 current samples. A file with 6 opens and is
    // shown, but with gbSaved true and gbHaveData false, so AskToSave will not prompt for it.
    m.gbHaveData = m.Raw.ViewCurrent.size() >= 7;
    Waveform->resetCursorNumber();
    // The title uses the file name without its folder.
    m.strTestName = FileNameOnly(path);
    m_limits->SetTestPath(path);
    FullAnalysis();
    ShowPowerSource();
    afterFileCommand();
    return true;
}

// Both modes always ask for a path; `saveAs` changes only the title, the dialog's object name and
// the failure text. On a cancel or a failed write it returns false and gbSaved keeps its old
// value.
bool TFrmMain::SaveTest(bool saveAs)
{
    MeasurementModel& m = m_model;
    const char* titleZh = saveAs ? "另存为当前测试数据" : "保存当前测试数据";
    const char* titleEn = saveAs ? "Saveas Test File" : "Save Test File";
    QFileDialog dlg(this, u8(pick(m, titleZh, titleEn)), testRecordDir(true),
                    QString::fromStdString(TestFileFilter(m.gbChinese)));
    dlg.setObjectName(saveAs ? "SaveDialog2" : "SaveDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix("vud");
    // Replacing an earlier test of the same name is confirmed by the dialog.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    const std::string path = dlg.selectedFiles().constFirst().toStdString();
    // WriteTestFile fills the error code, and SaveFailureText adds it to each language's message.
    int error = 0;
    if (!WriteTestFile(m, path, &error)) {
        // The operator needs the reason to act on it: a full disk, a read-only stick.
        const char* zh = saveAs ? "另存为数据文件失败！" : kSaveFailedZh;
        const char* en = saveAs ? "Failed to saveas test file!" : kSaveFailedEn;
        ShowMessage(QMessageBox::Information, SaveFailureText(zh, error).c_str(), SaveFailureText(en, error).c_str());
        return false;
    }
    m.gbSaved = true;
    m.strTestName = FileNameOnly(path);
    // The limits view gets the saved path, as SetTestPath gives it the path of an opened test.
    m_limits->TestSaved(path);
    RefreshTitle();
    EnableFileActions();
    return true;
}
