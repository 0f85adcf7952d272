// Where the instrument link and the test-settings dialog join the main window. Until they
// land the program runs without an instrument: nothing is opened, the probe is not run,
// the refresh does nothing, and the settings pages are not offered.
#include <QTimer>

#include "MainRules.h"
#include "UMain.h"
#include "UStatusPanel.h"

// Start-up, after the window is built and the worker runs: prepare and open the serial
// port (RS232), run the online probe, set the status panel, start tmrRefresh and set
// gbAutoRefresh on success.
void TFrmMain::LinkStartUp()
{
    StatusBar1->setText(QString::fromUtf8(pick(m_model, kNotOnlineZh, kNotOnlineEn)));
    m_model.gbAutoRefresh = false;
}

// First step of closing: the closing handshake (failure shows its box; closing goes on).
void TFrmMain::LinkClosingHandshake() {}

// Window release: close and release the serial port.
void TFrmMain::LinkRelease() {}

// One tick of tmrRefresh (gbRefreshing is set around it by the caller).
void TFrmMain::RefreshContactStates() {}

// The test settings dialog on `page` (0..7); true when confirmed.
bool TFrmMain::ShowSetParam(int page)
{
    Q_UNUSED(page);
    return false;
}
