// The instrument utilities of the main window: stored records, communication settings,
// the instrument's clock, voltage calibration, printing on the instrument and saving to
// its SD card.
#include <QTimer>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "UDlgComm.h"
#include "UDlgGetRecord.h"
#include "UDlgProcess.h"
#include "UDlgSystem.h"
#include "UDlgVoltageCheck.h"
#include "UMain.h"
#include "UStatusPanel.h"

namespace {

// Runs one progress-dialog command of the catalogue; a failure shows its message.
template <typename Command>
void RunWithProgress(TFrmMain& w, DeviceLink& link, const LinkText& tip, Command command)
{
    LinkProgress* dlg = link.openProgress(tip);
    const LinkResult r = command(dlg);
    DeviceLink::closeProgress(dlg);
    if (!r) w.ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
}

}  // namespace

// The record count, the record dialog and the upload of the chosen record; the test in
// memory gives way only once a record is chosen.
void TFrmMain::ReadInstrumentRecords()
{
    if (!m_link) return;
    int count = 0;
    LinkProgress* dlg = m_link->openProgress(linktext::kRecordCountTip);
    const LinkResult r = instrument::recordCount(*m_link, dlg, count);
    DeviceLink::closeProgress(dlg);
    if (!r) {
        ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
        return;
    }
    if (count == 0) {
        ShowMessage(QMessageBox::Critical, recordtext::kNoRecords.zh, recordtext::kNoRecords.en);
        return;
    }
    TFrmGetRecordData records(*m_link, count, this);
    if (records.exec() != QDialog::Accepted) return;
    const int record = records.Record();
    DiscardTest();
    UploadRecord(record);
}

void TFrmMain::ActCommExecute()
{
    if (!m_link) return;
    TFrmComm dlg(*m_link, m_startCommMode,
                 [this](const LinkText& t) { StatusBar1->setText(QString::fromUtf8(t.pick(m_model))); }, this);
    dlg.exec();
    MMvoltageverify->setEnabled(!m_model.gbCommMode);
}

void TFrmMain::ActLedExecute()
{
    if (!m_link) return;
    TFrmSystem dlg(*m_link, this);
    dlg.exec();
}

void TFrmMain::ActVoltageCheckExecute()
{
    if (!m_link) return;
    TFrmVoltageCheck dlg(*m_link, this);
    dlg.exec();
}

void TFrmMain::ActSaveDataExecute()
{
    if (!m_link) return;
    RunWithProgress(*this, *m_link, linktext::kSaveSDTip, [this](LinkProgress* dlg) { return instrument::saveSD(*m_link, dlg); });
}

// Printing on the instrument stops the refresh like every command but is not refused by a
// running one.
void TFrmMain::MXPrintClick()
{
    tmrRefresh->stop();
    struct Restore {
        TFrmMain* w;
        ~Restore() { w->restoreRefreshTimer(); }
    } restore{this};
    if (!m_link) return;
    RunWithProgress(*this, *m_link, linktext::kPrintTip, [this](LinkProgress* dlg) { return instrument::print(*m_link, dlg); });
}
