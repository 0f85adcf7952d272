// The test command: prepare the instrument, run the test console, then upload the
// recording or switch the operating supply off again.
#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "MyChart.h"
#include "ReplyDispatcher.h"
#include "UDlgProcess.h"
#include "UDlgTest.h"
#include "UMain.h"

namespace {
constexpr int kBeforeParamsMs = 100;
constexpr int kBeforeSupplyOffMs = 1000;
}  // namespace

// Runs under the busy guard, which restores the refresh timer afterwards.
void TFrmMain::ActTestExecute()
{
    if (!m_link) return;
    MeasurementModel& m = m_model;
    TDataTableType& s = m.TestSettings;

    // An operator who asked to save and got no file keeps the test in memory.
    if (!AskToSave()) return;
    m.gbHaveData = false;
    m.gbSaved = false;
    m.strTestName = pick(m, kNewTestZh, kNewTestEn);
    ClearAnalysis();
    RefreshResults();
    EnableFileActions();
    RefreshTitle();

    s.SampleRate = m.DeviceSampleCode;
    s.InterPowerMode = m.DevicePowerCode;
    MyChart->setBottomTitle(QString::fromUtf8(handshakeAxisTitle(s)));

    Delay(kBeforeParamsMs);
    LinkProgress* dlg = m_link->openProgress(linktext::kParamsTip);
    protocol::StateBytes state;
    std::uint8_t sensor = 0;
    LinkResult r = instrument::sendParams(*m_link, dlg);
    if (r) r = instrument::readChannelState(*m_link, dlg, state);
    if (r && (s.iTestMode == 3 || s.iTestMode == 4)) r = instrument::readSensorState(*m_link, dlg, sensor);
    DeviceLink::closeProgress(dlg);
    if (!r) {
        ShowMessage(QMessageBox::Critical, r.message.zh, r.message.en);
        return;
    }

    int result = QDialog::Rejected;
    {
        TFrmTest console(m, *m_link, [this](int page) { return ShowSetParam(page); }, this);
        console.ShowStates(state.s1, state.s2);
        console.ShowSensor(sensor);
        console.ShowSettings();
        result = console.exec();
    }

    if (result == QDialog::Accepted) {
        ClearAnalysis();
        UploadRecord(0);
    } else {
        Delay(kBeforeSupplyOffMs);
        instrument::powerNoWait(*m_link, false, s.iM1StartVoltage);
        m.gbPowerOn = false;
    }
    RefreshTitle();
    ShowPowerSource();
}
