// File → 数据导出: the recording's raw waveforms as COMTRADE files or a CSV table, through
// the same Qt-free writers as `vud export`.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ComtradeExport.h"
#include "CsvExport.h"
#include "UDataCenter.h"
#include "UDlgProcess.h"
#include "UMain.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The per-format texts and names for the export: dialog object name, bilingual filter, default
// suffix and bilingual failure message.
struct WaveformFormat {
    const char* dialogName;
    const char* filterZh;
    const char* filterEn;
    const char* suffix;
    const char* failedZh;
    const char* failedEn;
};

constexpr WaveformFormat kComtrade = {"SaveDialogComtrade", "COMTRADE文件(*.cfg)", "COMTRADE files (*.cfg)", "cfg",
                                      "COMTRADE文件导出失败！", "Failed to export COMTRADE files!"};
constexpr WaveformFormat kCsv = {"SaveDialogCsv", "CSV文件(*.csv)", "CSV files (*.csv)", "csv",
                                 "CSV文件导出失败！", "Failed to export CSV file!"};

}  // namespace

void TFrmMain::ExportWaveforms(bool comtrade)
{
    MeasurementModel& m = m_model;
    const WaveformFormat& f = comtrade ? kComtrade : kCsv;
    // The export is refused without a test, or when the test mode records no current and contact
    // waveforms.
    if (!m.gbHaveData || !modeHasCurrentAndContacts(m.TestSettings.iTestMode)) {
        ShowMessage(QMessageBox::Information, "没有可导出的波形数据！", "No waveform data to export!");
        return;
    }
    const QString folder = QString::fromStdString(programDir()) + "Report";
    QDir().mkpath(folder);
    QFileDialog dlg(this, u8(pick(m, "导出波形数据", "Export waveform data")), folder, u8(pick(m, f.filterZh, f.filterEn)));
    dlg.setObjectName(f.dialogName);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(f.suffix);
    // Asked below instead: a COMTRADE record is two files.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Only a saved test proposes a name: the test name without its last suffix, for example
    // "run.2.vud" gives "run.2".
    if (m.gbSaved)
        dlg.selectFile(QFileInfo(QString::fromStdString(m.strTestName)).completeBaseName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const std::string chosen = dlg.selectedFiles().constFirst().toStdString();

    // A COMTRADE export writes a .cfg and a .dat file, so both paths from ComtradeFilesFor are
    // checked; for example, if both exist, the question names "x.cfg, x.dat".
    std::vector<std::string> targets;
    if (comtrade) {
        const ComtradePaths paths = ComtradeFilesFor(chosen);
        targets = {paths.cfg, paths.dat};
    } else {
        targets = {chosen};
    }
    QStringList existing;
    for (const std::string& t : targets)
        if (QFileInfo::exists(QString::fromStdString(t)))
            existing << QFileInfo(QString::fromStdString(t)).fileName();
    if (!existing.isEmpty()) {
        const QString question = m.gbChinese ? u8("%1 已存在，要替换吗？") : u8("%1 already exists. Replace it?");
        QMessageBox box(QMessageBox::Question, QString::fromStdString(m.strMsgCaption), question.arg(existing.join(", ")),
                        QMessageBox::Yes | QMessageBox::No, this);
        // No is the default, so pressing Enter does not replace existing files.
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
    }

    auto* progress = new TFrmProcess(this, m_model.gbChinese);
    progress->SetTip(u8(pick(m, "正在导出数据，请稍候...", "Exporting data, please wait...")));
    progress->SetCountRange(1, 1);
    progress->SetProcessRange(0, 100);
    progress->show();
    progress->Refresh();
    // The writers call this with a percentage. Processing events lets the progress dialog repaint
    // and register its cancel; returning false asks the writer to stop.
    const ExportProgress step = [progress](int percent) {
        progress->SetPosition(1, percent);
        QApplication::processEvents();
        return !progress->Cancelled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportStatus status = comtrade ? ExportComtrade(m, chosen, step) : ExportCsv(m, chosen, m.gbChinese, step);
    QApplication::restoreOverrideCursor();
    progress->close();

    // A cancelled export ends without any message.
    if (status.cancelled)
        return;
    if (!status.ok) {
        // The failure text is followed by the writer's own message on a new line.
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(m.strMsgCaption),
                        u8(pick(m, f.failedZh, f.failedEn)) + "\n" + QString::fromStdString(status.message),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QStringList written;
    // Every target file is listed with native separators: both files for COMTRADE, the single
    // table for CSV.
    for (const std::string& t : targets)
        written << QDir::toNativeSeparators(QString::fromStdString(t));
    QMessageBox box(QMessageBox::Information, QString::fromStdString(m.strMsgCaption),
                    u8(pick(m, "数据导出完成：", "Exported:")) + "\n" + written.join("\n"), QMessageBox::Ok, this);
    box.exec();
}
