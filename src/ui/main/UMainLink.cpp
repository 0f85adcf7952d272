// Where the instrument link joins the main window: the port and the online probe at
// start, the contact-state refresh, the closing handshake and the release of the port.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "MainRules.h"
#include "MyChart.h"
#include "Replies.h"
#include "SampleAccess.h"
#include "StateBits.h"
#include "UDataCenter.h"
#include "UDlgProcess.h"
#include "UDlgSetParam.h"
#include "UMain.h"
#include "UStatusPanel.h"
#include "UploadTest.h"

namespace {
QString text(const MeasurementModel& m, const LinkText& t) { return QString::fromUtf8(t.pick(m)); }
}  // namespace

// Start-up, after the window is built and the worker runs: create the link, open the
// serial port (RS232), run the online probe, set the status panel, start tmrRefresh and
// set gbAutoRefresh on success.
void TFrmMain::LinkStartUp()
{
    MeasurementModel& m = m_model;
    m_link = new DeviceLink(m, programDir() + "Log/", this);
    m_link->setProgressFactory(progressDialogsOf(this, &m_model.gbChinese));
    connect(m_link, &DeviceLink::handshakeReceived, this,
            [this] { MyChart->setBottomTitle(QString::fromUtf8(handshakeAxisTitle(m_model.TestSettings))); });
    // A vanished serial device leaves the window offline, as a failed probe does.
    connect(m_link, &DeviceLink::serialLost, this, [this] {
        StatusBar1->setText(text(m_model, linktext::kNotOnline));
        lblMetion->setText(text(m_model, linktext::kNoRefreshOffline));
        tmrRefresh->stop();
        m_model.gbAutoRefresh = false;
    });

    // Users on RS232 have no USB library: the program starts anyway.
    m_link->LoadUsb();
    if (m.gbCommMode && m_link->takeUsbMissingNotice())
        ShowMessage(QMessageBox::Warning, linktext::kUsbLibraryMissing.zh, linktext::kUsbLibraryMissing.en);

    if (!m.gbCommMode && !m_link->OpenSerial())
        ShowMessage(QMessageBox::NoIcon, linktext::kOpenPortFailed.zh, linktext::kOpenPortFailed.en);

    LinkProgress* dlg = nullptr;
    if (!m.gbCommMode) {
        Delay(100);
        dlg = m_link->openProgress(linktext::kHandshakeTip);
        Delay(100);
    }
    const LinkResult r = instrument::handshake(*m_link, dlg);
    DeviceLink::closeProgress(dlg);
    if (r) {
        StatusBar1->setText(text(m, m.gbCommMode ? linktext::kOnlineUsb : linktext::kOnlineSerial));
        tmrRefresh->start();
        m.gbAutoRefresh = true;
        if (m.gbCommMode) MyChart->setBottomTitle(QString::fromUtf8(handshakeAxisTitle(m.TestSettings)));
        RefreshTitle();
        return;
    }
    StatusBar1->setText(text(m, linktext::kNotOnline));
    ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
    if (!m.gbCommMode) lblMetion->setText(text(m, linktext::kNoRefreshOffline));
    tmrRefresh->stop();
    m.gbAutoRefresh = false;
}

// First step of closing: the closing handshake (failure shows its box; closing goes on).
void TFrmMain::LinkClosingHandshake()
{
    if (!m_link) return;
    const LinkResult r = instrument::goodbye(*m_link);
    if (!r) ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
}

// Window release: stop the poller and close the port.
void TFrmMain::LinkRelease()
{
    delete m_link;
    m_link = nullptr;
}

// One tick of tmrRefresh (gbRefreshing is set around it by the caller): the contact states
// into the indicators, or the refresh stops with its note and the resume button.
void TFrmMain::RefreshContactStates()
{
    if (!m_link) return;
    MeasurementModel& m = m_model;
    protocol::StateBytes state;
    const LinkResult r = instrument::readChannelState(*m_link, nullptr, state, true);
    if (!r) {
        tmrRefresh->stop();
        btnRefresh->show();
        lblMetion->setText(m.gbCommMode ? text(m, linktext::kChannelStateFailed)
                                        : QString::fromUtf8(pick(m, "刷新失败，请检查硬件连接!", "Please check Connection!")));
        return;
    }
    const auto closed = closedChannels(m.TestSettings, state.s1, state.s2);
    for (int k = 0; k < kChannelCount && k + kChannelCount < static_cast<int>(ChannelIndicators.size()); ++k) {
        QWidget* lamp = ChannelIndicators[static_cast<std::size_t>(k)];
        QWidget* label = ChannelIndicators[static_cast<std::size_t>(k + kChannelCount)];
        const bool wired = channelEnabled(m.TestSettings, k + 1);
        lamp->setProperty("Value", wired);
        lamp->setProperty("TrueColor", closed[static_cast<std::size_t>(k)] ? QColor(Qt::red) : QColor(192, 192, 192));
        label->setEnabled(wired);
        lamp->update();
    }
}

bool TFrmMain::UploadRecord(int record)
{
    if (!m_link) return false;
    UploadHooks hooks;
    hooks.resetAnalysis = [this] { ClearAnalysis(); };
    hooks.resampleViews = [](MeasurementModel& m) { ResampleViews(m, true); };
    const LinkResult r = UploadTest(*m_link, record, hooks);
    if (!r) {
        ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
        return false;
    }
    FullAnalysis();
    EnableFileActions();
    RefreshTitle();
    return true;
}

std::unique_ptr<TFrmSetParam> TFrmMain::CreateSetParam()
{
    auto dlg = std::make_unique<TFrmSetParam>(m_model, m_link, this);
    dlg->setTimeResolutionHook([this] { ResetWorkerBlock(); });
    return dlg;
}

// The test settings dialog on `page` (0..7); true when confirmed.
bool TFrmMain::ShowSetParam(int page) { return CreateSetParam()->Execute(page); }
