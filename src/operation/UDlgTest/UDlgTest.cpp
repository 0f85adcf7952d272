/*
 * Runs the test console dialog. The constructor builds the widgets, translates them and creates
 * three timers. BtnRefreshClick reads contact and sensor states into the indicators. ShowSettings
 * fills the settings fields and the supply switch, and may start TimerFH, which asks whether to
 * reverse the operation. BtnStartClick switches the supply; in mode 1 it ramps the supply and
 * TimerVolatage polls it. BtnTestClick either starts a timing test and accepts the dialog, or
 * starts one low-voltage step at a time while Timer1 polls the reply. m_currentVolts, m_anyClosed,
 * m_operationAtOpen and the model's gbPowerOn are shared between these handlers, and the captions
 * of BtnStart and BtnTest also serve as state.
 */
#include "UDlgTest.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ConsolePictures.h"
#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "StateBits.h"
#include "ThhALed.h"
#include "UDlgProcess.h"
#include "ULanguage.h"

namespace {

// Poll interval of Timer1, which reads the replies to a low-voltage step.
constexpr int kStepIntervalMs = 500;
// Delay before TimerFH asks about the opposite operation, so the question comes after ShowSettings
// has returned.
constexpr int kPromptDelayMs = 500;
// Poll interval of TimerVolatage during the supply ramp.
constexpr int kRampIntervalMs = 1000;
// Maximum of the ramp progress bar; ramp readings are shown against this scale.
constexpr int kRampMaxVolts = 220;

constexpr int kWidth = 480;
// With the sensor group (top 176, height 72) shown, the settings group moves down 80 to 256.
constexpr int kSettingsTopWithSensor = 256;
constexpr int kSettingsTop = 176;
// The dialog grows by 70 with the sensor group. The buttons sit at top + 300: 556 leaves 38 of
// 594, and 476 leaves 48 of 524, which is room for the 30-high buttons.
constexpr int kHeightWithSensor = 594;
constexpr int kHeight = 524;
constexpr int kSettingsHeight = 284;
constexpr int kButtonsBelowSettings = 300;

// Colour of a wired contact that reads open; red marks a closed one.
const QColor kOpenColour(192, 192, 192);

// A caption as designed; the language file gives the other language.
QString designed(const char* zh) { return QString::fromUtf8(zh); }

// Mode 1 selects the stepped low-voltage test; every path that differs for it checks this.
bool isMinTrip(const MeasurementModel& m) { return m.TestSettings.iTestMode == 1; }

}  // namespace

// setParam may be empty; SettingsShortcut checks it before calling.
TFrmTest::TFrmTest(MeasurementModel& model, DeviceLink& link, std::function<bool(int)> setParam, QWidget* parent)
    : QDialog(parent), m_model(model), m_link(link), m_setParam(std::move(setParam))
{
    setObjectName("FrmTest");
    setWindowTitle(tr2("测试", "Test"));
    // The low-voltage test starts from the configured start voltage; Timer1Timer raises it after
    // each step.
    m_currentVolts = model.TestSettings.iM1StartVoltage;
    // Remembered so SettingsShortcut can tell whether the settings dialog changed the operation.
    m_operationAtOpen = model.TestSettings.iOperateMode;
    buildWidgets();
    TranslateForm(model.gbChinese, this);
    lblTip->clear();  // its key is the results page's note; the console sets it when needed

    // Each timer handler stops its own timer first and restarts it only to continue. This means a
    // slow handler never overlaps with the next tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kStepIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TFrmTest::Timer1Timer);
    TimerFH = new QTimer(this);
    TimerFH->setObjectName("TimerFH");
    TimerFH->setInterval(kPromptDelayMs);
    connect(TimerFH, &QTimer::timeout, this, &TFrmTest::TimerFHTimer);
    TimerVolatage = new QTimer(this);
    TimerVolatage->setObjectName("TimerVolatage");
    TimerVolatage->setInterval(kRampIntervalMs);
    connect(TimerVolatage, &QTimer::timeout, this, &TFrmTest::TimerVolatageTimer);

    // Runs last because it positions the groups and buttons that buildWidgets created.
    DoLayout();
}

QString TFrmTest::tr2(const char* zh, const char* en) const { return QString::fromUtf8(pick(m_model, zh, en)); }

void TFrmTest::buildWidgets()
{
    GBSwitch = new QGroupBox(designed("开关状态"), this);
    GBSwitch->setObjectName("GBSwitch");
    GBSwitch->setGeometry(8, 8, kWidth - 16, 160);
    // Lamps go four to a row, 110 apart, in rows 42 apart. For example, k = 5 lands at x = 138, y
    // = 76.
    for (int k = 0; k < kChannelCount; ++k) {
        // One row per phase, four breaks each.
        const int x = 28 + (k % 4) * 110;
        const int y = 34 + (k / 4) * 42;
        // A lamp lights in its true colour when its value is set. ShowStates sets the value for
        // wired channels and changes the colour to show whether the contact is open or closed.
        hh[k] = new ThhALed(GBSwitch, ThhALed::LargeRound);
        hh[k]->setObjectName(kLampNames[k]);
        hh[k]->SetBordered(false);
        hh[k]->SetTrueColor(Qt::red);
        hh[k]->SetInterval(0);
        hh[k]->move(x, y);
        // The caption sits 30 to the right of its lamp and is disabled for unwired channels.
        lblCh[k] = new QLabel(kLampCaptions[k], GBSwitch);
        lblCh[k]->setObjectName(QString("lbl") + kLampCaptions[k]);
        lblCh[k]->setGeometry(x + 30, y, 40, 22);
    }

    GBSensor = new QGroupBox(designed("传感器状态"), this);
    GBSensor->setObjectName("GBSensor");
    GBSensor->setGeometry(8, kSettingsTop, kWidth - 16, 72);
    // All sensor pictures share one place and start hidden; ShowSensor shows at most one of them.
    for (int k = 0; k < kChannelCount; ++k) {
        ImgSensor[k] = new QLabel(GBSensor);
        ImgSensor[k]->setObjectName(QString("ImgSensor%1").arg(k));
        ImgSensor[k]->setPixmap(SensorPicture(k));
        ImgSensor[k]->setGeometry(16, 24, 300, 40);
        ImgSensor[k]->hide();
    }
    // The note uses the same rectangle as the pictures and replaces them when iResSetUp is 2.
    lblSenorTip = new QLabel(designed("加速度传感器"), GBSensor);
    lblSenorTip->setObjectName("lblSenorTip");
    lblSenorTip->setGeometry(16, 24, 300, 40);
    lblSenorTip->hide();

    GBSetting = new QGroupBox(designed("当前主要设置参数"), this);
    GBSetting->setObjectName("GBSetting");
    const char* fieldNames[] = {"EdtTestMode", "EdtM1AutoMode", "EdtVoltageOffset", "EdtM1TimeOffset",
                                "EdtCloseOpenCtrl", "EdtSourceCtrl"};
    const char* labelNames[] = {"lblTestMode", "lblActMode", "lblVoltageOffset", "lblTimeOffset",
                                "lblCloseOpenCtrl", "lblPower"};
    std::array<QLabel*, console::FieldCount> labels{};
    // Each settings row is 32 below the previous one and holds a caption, a read-only value and a
    // Set button. Both the button and a double-click on the value open the same settings page.
    for (int k = 0; k < console::FieldCount; ++k) {
        const int y = 26 + k * 32;
        labels[k] = new QLabel(GBSetting);
        labels[k]->setObjectName(labelNames[k]);
        labels[k]->setGeometry(12, y, 104, 24);
        m_fields[k] = new QLineEdit(GBSetting);
        m_fields[k]->setObjectName(fieldNames[k]);
        m_fields[k]->setReadOnly(true);
        m_fields[k]->setGeometry(118, y, 170, 24);
        // Lets eventFilter turn a double-click on the read-only value into the settings shortcut.
        m_fields[k]->installEventFilter(this);
        SetButtons[k] = new QPushButton(designed("设置"), GBSetting);
        SetButtons[k]->setObjectName(QString("Button%1").arg(k + 1));
        SetButtons[k]->setGeometry(294, y, 56, 24);
        // The field is captured by value, so each button keeps its own row index.
        const auto field = static_cast<console::Field>(k);
        connect(SetButtons[k], &QPushButton::clicked, this, [this, field] { SettingsShortcut(field); });
    }
    // The named members alias the array in the order of fieldNames. That order must match
    // console::Field, because the index is cast to a field.
    EdtTestMode = m_fields[0];
    EdtM1AutoMode = m_fields[1];
    EdtVoltageOffset = m_fields[2];
    EdtM1TimeOffset = m_fields[3];
    EdtCloseOpenCtrl = m_fields[4];
    EdtSourceCtrl = m_fields[5];
    lblTestMode = labels[0];
    lblActMode = labels[1];
    lblVoltageOffset = labels[2];
    lblTimeOffset = labels[3];
    lblCloseOpenCtrl = labels[4];
    lblPower = labels[5];
    // Only these two captions are fixed here; ShowSettings sets the other four from the current
    // mode.
    lblTestMode->setText(tr2("测量模式：", "Test Mode"));
    lblPower->setText(tr2("电源操控：", "Power"));

    // Image1 shows the supply off and Image2 the supply on, in the same place; the code shows one
    // and hides the other.
    Image1 = new QLabel(GBSetting);
    Image1->setObjectName("Image1");
    Image1->setPixmap(SupplyPicture(false));
    Image1->setGeometry(378, 34, 64, 64);
    Image2 = new QLabel(GBSetting);
    Image2->setObjectName("Image2");
    Image2->setPixmap(SupplyPicture(true));
    Image2->setGeometry(378, 34, 64, 64);
    Image2->hide();
    // The button's caption also serves as state: BtnStartClick switches on when it reads ON and
    // off otherwise.
    BtnStart = new QPushButton(designed("开启"), GBSetting);
    BtnStart->setObjectName("BtnStart");
    BtnStart->setGeometry(370, 112, 80, 28);
    connect(BtnStart, &QPushButton::clicked, this, &TFrmTest::BtnStartClick);

    // Shown only while the mode 1 supply ramps.
    GPVolatage = new QProgressBar(GBSetting);
    GPVolatage->setObjectName("GPVolatage");
    GPVolatage->setGeometry(12, 222, kWidth - 40, 18);
    GPVolatage->setFormat("%v V");
    GPVolatage->hide();
    lblTip = new QLabel(GBSetting);
    lblTip->setObjectName("lblTip");
    lblTip->setGeometry(12, 248, kWidth - 40, 24);
    lblTip->setStyleSheet("color: red; font-weight: bold;");
    lblTip->hide();

    BtnRefresh = new QPushButton(designed("状态刷新"), this);
    BtnRefresh->setObjectName("BtnRefresh");
    connect(BtnRefresh, &QPushButton::clicked, this, &TFrmTest::BtnRefreshClick);
    BtnTest = new QPushButton(designed("测试"), this);
    BtnTest->setObjectName("BtnTest");
    connect(BtnTest, &QPushButton::clicked, this, &TFrmTest::BtnTestClick);
    BtnCancel = new QPushButton(designed("取消"), this);
    BtnCancel->setObjectName("BtnCancel");
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Without this, Enter in the dialog could press one of these buttons as the default.
    for (QPushButton* b : {BtnRefresh, BtnTest, BtnCancel}) b->setAutoDefault(false);
}

void TFrmTest::DoLayout()
{
    const int mode = m_model.TestSettings.iTestMode;
    // Modes 3 and 4 show the sensor group. For example, mode 3 puts the settings at 256, the
    // buttons at 556 and the height at 594.
    const bool sensor = mode == 3 || mode == 4;
    GBSensor->setVisible(sensor);
    const int top = sensor ? kSettingsTopWithSensor : kSettingsTop;
    GBSetting->setGeometry(8, top, kWidth - 16, kSettingsHeight);
    const int buttonsY = top + kButtonsBelowSettings;
    BtnRefresh->setGeometry(16, buttonsY, 96, 30);
    BtnTest->setGeometry((kWidth - 96) / 2, buttonsY, 96, 30);
    BtnCancel->setGeometry(kWidth - 112, buttonsY, 96, 30);
    setFixedSize(kWidth, sensor ? kHeightWithSensor : kHeight);
}

int TFrmTest::ShowStates(std::uint8_t s1, std::uint8_t s2)
{
    const TDataTableType& s = m_model.TestSettings;
    // The closed flags are derived from the two state bytes and the settings, and indexed from
    // channel 0.
    const auto closed = closedChannels(s, s1, s2);
    int count = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        // Channels are numbered from 1 for channelEnabled. An unwired channel has its lamp off and
        // its caption greyed.
        const bool wired = channelEnabled(s, k + 1);
        hh[k]->SetValue(wired);
        if (wired) {
            hh[k]->SetTrueColor(closed[k] ? QColor(Qt::red) : kOpenColour);
            // Only wired closed contacts count. For example, two wired channels with one closed
            // returns 1 and sets m_anyClosed.
            count += closed[k] ? 1 : 0;
        }
        lblCh[k]->setEnabled(wired);
    }
    // Cached for TimerFH and for ShowSettings' decision to offer the opposite operation.
    m_anyClosed = count > 0;
    return count;
}

void TFrmTest::ShowSensor(std::uint8_t picture)
{
    // With iResSetUp 2 the note replaces all pictures. Otherwise only the picture whose index
    // equals picture is shown, so a value at or beyond the channel count shows none.
    const bool note = m_model.TestSettings.iResSetUp == 2;
    lblSenorTip->setVisible(note);
    for (int k = 0; k < kChannelCount; ++k) ImgSensor[k]->setVisible(!note && k == picture);
}

void TFrmTest::ShowSettings()
{
    const MeasurementModel& m = m_model;
    const TDataTableType& s = m.TestSettings;
    // The captions and values depend on the mode and on m_currentVolts, so the source field
    // follows the low-voltage steps.
    const console::SettingsTexts t = console::settingsTexts(m, m_currentVolts);
    EdtTestMode->setText(QString::fromUtf8(t.testMode));
    QLabel* labels[] = {lblActMode, lblVoltageOffset, lblTimeOffset, lblCloseOpenCtrl};
    QLineEdit* values[] = {EdtM1AutoMode, EdtVoltageOffset, EdtM1TimeOffset, EdtCloseOpenCtrl};
    for (int k = 0; k < 4; ++k) {
        labels[k]->setText(QString::fromUtf8(t.labels[k]));
        values[k]->setText(QString::fromUtf8(t.values[k]));
    }
    // With no source text the field keeps whatever it showed before.
    if (t.source) EdtSourceCtrl->setText(QString::fromUtf8(*t.source));

    const int kind = console::supplyKind(s);
    // Kind 1 is a supply this console switches: BtnStart shows its state from gbPowerOn, and
    // testing waits until the supply is on. Kinds 2 and 3 hide the switch and allow testing. Any
    // other kind leaves these widgets unchanged.
    if (kind == 1) {
        BtnStart->show();
        if (m.gbPowerOn) {
            showSupplyOn();
        } else {
            setButtonText(BtnStart, "开启", "ON");
            Image1->show();
            Image2->hide();
            BtnTest->setEnabled(false);
        }
    } else if (kind == 2 || kind == 3) {
        Image1->hide();
        Image2->hide();
        BtnStart->hide();
        BtnTest->setEnabled(true);
    }
    // The switch is enabled only when InterPowerMode is 0. InterPowerMode 1 enables testing even
    // when a kind 1 supply is off.
    BtnStart->setEnabled(s.InterPowerMode == 0);
    if (s.InterPowerMode == 1) BtnTest->setEnabled(true);

    // Depends on m_anyClosed from the last ShowStates; TimerFH asks the question 500 ms later.
    if (console::offersOppositeOperation(s, m_anyClosed)) TimerFH->start();
}

bool TFrmTest::SendParams()
{
    // The progress is closed before any failure box appears.
    LinkProgress* dlg = m_link.openProgress(linktext::kParamsTip);
    const LinkResult r = instrument::sendParams(m_link, dlg);
    DeviceLink::closeProgress(dlg);
    if (!r) {
        fail(r.message);
        return false;
    }
    // Updated only after a successful send, so the shortcut compares against the operation the
    // instrument last received.
    m_operationAtOpen = m_model.TestSettings.iOperateMode;
    return true;
}

void TFrmTest::SettingsShortcut(console::Field field)
{
    // The page depends on both the test mode and the field pressed.
    const int page = console::shortcutPage(m_model.TestSettings.iTestMode, field);
    // The dialog's result is not checked; the settings are shown and sent whichever way it closed.
    if (m_setParam) m_setParam(page);
    // A changed operation restarts the low-voltage sequence at its start voltage.
    if (m_model.TestSettings.iOperateMode != m_operationAtOpen) m_currentVolts = m_model.TestSettings.iM1StartVoltage;
    // A new test mode may show or hide the sensor group, so the layout is redone before the fields
    // are filled.
    if (field == console::FieldTestMode) DoLayout();
    ShowSettings();
    SendParams();
}

bool TFrmTest::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on any of the six values opens its page, and true stops the event there.
    // Other events and widgets fall through to QDialog.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 0; k < console::FieldCount; ++k) {
            if (watched == m_fields[k]) {
                SettingsShortcut(static_cast<console::Field>(k));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmTest::BtnRefreshClick()
{
    // One progress covers both reads and is closed before any failure message.
    LinkProgress* dlg = m_link.openProgress(linktext::kChannelStateTip);
    protocol::StateBytes state;
    LinkResult r = instrument::readChannelState(m_link, dlg, state);
    if (r) {
        ShowStates(state.s1, state.s2);
        const int mode = m_model.TestSettings.iTestMode;
        // The sensor is read only in modes 3 and 4 and only after the contact read succeeded.
        // Reusing r means a failed sensor read is the one reported.
        if (mode == 3 || mode == 4) {
            std::uint8_t picture = 0;
            r = instrument::readSensorState(m_link, dlg, picture);
            if (r) ShowSensor(picture);
        }
    }
    DeviceLink::closeProgress(dlg);
    if (!r) fail(r.message);
}

void TFrmTest::BtnStartClick()
{
    // Step polling stops while the supply is switched.
    Timer1->stop();
    MeasurementModel& m = m_model;
    const TDataTableType& s = m.TestSettings;
    // gbCommMode marks the USB link, as the message says; the low-voltage test is refused there.
    if (m.gbCommMode && isMinTrip(m)) {
        inform("USB通讯方式暂且无低电压测试功能！", "Can not do Min. trip in USB mode!");
        return;
    }
    m_link.exchange().begin(protocol::cmdPower);
    lblTip->hide();
    // The caption decides the direction: ON or 开启 means switch on, anything else means switch off.
    const bool on = buttonReads(BtnStart, "开启", "ON");

    // Switching on in mode 1 does not wait for the instrument. The ramp is read every second by
    // TimerVolatage, and BtnStart stays disabled until that handler sees the ramp end or fail.
    if (isMinTrip(m) && on) {
        // The supply ramps up; its reports are read by TimerVolatage.
        m_currentVolts = s.iM1StartVoltage;
        EdtSourceCtrl->setText(QString::fromStdString(console::voltsText(m_currentVolts)));
        const LinkResult r = instrument::powerNoWait(m_link, true, s.iM1StartVoltage);
        if (!r) {
            fail(linktext::kPowerOnFailedLowVoltage);
            return;
        }
        GPVolatage->setMaximum(kRampMaxVolts);
        GPVolatage->setValue(0);
        GPVolatage->show();
        TimerVolatage->start();
        BtnStart->setEnabled(false);
        return;
    }

    // Mode 1 switches at the start voltage, and every other mode at the set voltage.
    const int volts = isMinTrip(m) ? s.iM1StartVoltage : s.iSetVoltage;
    LinkProgress* dlg = m_link.openProgress(on ? linktext::kPowerOnTip : linktext::kPowerOffTip);
    const LinkResult r = instrument::power(m_link, dlg, on, volts);
    DeviceLink::closeProgress(dlg);
    if (!r) {
        fail(r.message);
        return;
    }
    if (on) {
        showSupplyOn();
    } else {
        setButtonText(BtnStart, "开启", "ON");
        Image2->hide();
        Image1->show();
        BtnTest->setEnabled(false);
        // The model keeps the supply state for the next ShowSettings.
        m.gbPowerOn = false;
    }
}

void TFrmTest::TimerVolatageTimer()
{
    TimerVolatage->stop();
    // Each tick reads the whole reply collected so far.
    const console::RampReading r = console::readRamp(m_link.exchange().ReplyBuffer);
    switch (r.kind) {
    // Progress and KeepTicking restart the timer. On and Failed end the ramp and re-enable
    // BtnStart.
    case console::RampReading::Progress:
        GPVolatage->setValue(r.volts);
        TimerVolatage->start();
        return;
    case console::RampReading::KeepTicking:
        TimerVolatage->start();
        return;
    case console::RampReading::On:
        GPVolatage->hide();
        BtnStart->setEnabled(true);
        showSupplyOn();
        return;
    case console::RampReading::Failed:
        GPVolatage->hide();
        BtnStart->setEnabled(true);
        fail(linktext::kPowerOnFailedLowVoltage);
        return;
    }
}

void TFrmTest::BtnTestClick()
{
    // Pressing Test ends any ramp polling.
    TimerVolatage->stop();
    MeasurementModel& m = m_model;
    // With power code 1 the caption stays Test while a step runs (see below). This guard keeps a
    // second press from starting another step before Timer1 finishes.
    if (m.DevicePowerCode == 1 && isMinTrip(m) && Timer1->isActive()) return;
    if (m.gbCommMode && isMinTrip(m)) {
        inform("USB通讯方式暂且无低电压测试功能！", "Can not do Min.trip in USB mode!");
        return;
    }
    // A timing test is a single command: success accepts the dialog, and failure leaves it open.
    if (!isMinTrip(m)) {
        LinkProgress* dlg = m_link.openProgress(linktext::kTestTip);
        const LinkResult r = instrument::startTimingTest(m_link, dlg);
        DeviceLink::closeProgress(dlg);
        if (r) {
            accept();
        } else {
            fail(r.message);
        }
        return;
    }
    // The caption Test starts a step, and End finishes the running sequence on the instrument.
    if (buttonReads(BtnTest, "测试", "Test")) {
        m_operationAtOpen = m.TestSettings.iOperateMode;
        lblTip->hide();
        // Only the low byte is sent. For example, 300 becomes 300 & 0xFF = 44.
        const LinkResult r = instrument::startLowVoltageStep(m_link, m_currentVolts & 0xFF);
        if (!r) {
            fail(linktext::kStartStepFailed);
            return;
        }
        // With power code 1 the caption stays Test, so the guard above handles repeated presses.
        if (m.DevicePowerCode != 1) setButtonText(BtnTest, "结束", "End");
        Timer1->start();
        return;
    }
    LinkProgress* dlg = m_link.openProgress(linktext::kEndTestTip);
    const LinkResult r = instrument::endTest(m_link, dlg, true);
    DeviceLink::closeProgress(dlg);
    if (!r) {
        fail(r.message);
        return;
    }
    setButtonText(BtnTest, "测试", "Test");
    Timer1->stop();
}

void TFrmTest::Timer1Timer()
{
    Timer1->stop();
    MeasurementModel& m = m_model;
    const TDataTableType& s = m.TestSettings;
    const CommandExchange& x = m_link.exchange();
    // The reply buffer and the waiting flag together decide the kind of reading.
    const console::StepReading r = console::readStep(x.ReplyBuffer, x.gbWaiting);
    switch (r.kind) {
    // The instrument ended the sequence: voltage, captions and supply display return to their
    // start.
    case console::StepReading::SequenceOver:
        setButtonText(BtnTest, "测试", "Test");
        m_currentVolts = s.iM1StartVoltage;
        setButtonText(BtnStart, "开启", "ON");
        showSupplyOff();
        return;
    case console::StepReading::Voltage:
        // A voltage report updates the field and the raw record, then polling continues.
        m_currentVolts = r.volts;
        EdtSourceCtrl->setText(QString::fromStdString(console::voltsText(r.volts)));
        // The raw record keeps only the low byte of the voltage.
        m.Raw.iTestVoltage = static_cast<std::uint8_t>(r.volts);
        Timer1->start();
        return;
    case console::StepReading::KeepWaiting:
        Timer1->start();
        return;
    // Polling ends and the caption returns to Test, with the voltage unchanged.
    case console::StepReading::Stopped:
        setButtonText(BtnTest, "测试", "Test");
        return;
    case console::StepReading::Contacts:
        break;
    }
    // A contacts reading ends this step. Closed counts the wired closed contacts used to judge
    // whether the test is finished.
    const int closed = ShowStates(r.s1, r.s2);
    EdtSourceCtrl->setText(QString::fromStdString(console::voltsText(r.volts)));
    m_currentVolts = r.volts;
    m.Raw.iTestVoltage = static_cast<std::uint8_t>(r.volts);
    setButtonText(BtnTest, "测试", "Test");
    // When finished, the voltage resets for the next run and the supply is shown off.
    if (console::stepFinished(s, closed)) {
        m_currentVolts = s.iM1StartVoltage;
        lblTip->setText(tr2("已完成低电压动作实验！", "Finish!"));
        lblTip->show();
        setButtonText(BtnStart, "开启", "ON");
        showSupplyOff();
        return;
    }
    lblTip->setText(tr2("按测试继续，按取消退出！", "Press test continue,press cancel to exit!"));
    lblTip->show();
    // The next press of Test steps up by the offset. For example, 60 V with an offset of 5 sends
    // 65.
    m_currentVolts += s.iM1VoltageOffset;
}

void TFrmTest::TimerFHTimer()
{
    TimerFH->stop();
    TDataTableType& s = m_model.TestSettings;
    // Only timing tests (modes 2 to 4) offer the opposite operation.
    if (s.iTestMode < 2 || s.iTestMode > 4) return;
    bool yes = false;
    // If a contact is closed and the mode is 0, the dialog offers mode 1; if none is closed and
    // the mode is 1, it offers mode 0. A yes writes the new mode into the model.
    if (m_anyClosed && s.iOperateMode == 0) {
        yes = QMessageBox::question(this, QString::fromStdString(m_model.strMsgCaption),
                                    tr2("是否做分闸操作！", "Is do O Operating?")) == QMessageBox::Yes;
        if (yes) s.iOperateMode = 1;
    } else if (!m_anyClosed && s.iOperateMode == 1) {
        yes = QMessageBox::question(this, QString::fromStdString(m_model.strMsgCaption),
                                    tr2("是否做合闸操作！", "Is do C operating?")) == QMessageBox::Yes;
        if (yes) s.iOperateMode = 0;
    }
    // The field is refreshed even on no, showing the operation the model holds.
    EdtCloseOpenCtrl->setText(QString::fromUtf8(console::operationName(m_model, s.iOperateMode)));
    lblCloseOpenCtrl->show();
    EdtCloseOpenCtrl->show();
    // Parameters go to the instrument only when the mode changed.
    if (yes) SendParams();
}

void TFrmTest::showSupplyOn()
{
    BtnTest->setEnabled(true);
    Image2->show();
    Image1->hide();
    // The caption now reads OFF, so the next BtnStart press switches off.
    setButtonText(BtnStart, "关闭", "OFF");
    m_model.gbPowerOn = true;
}

void TFrmTest::showSupplyOff()
{
    const TDataTableType& s = m_model.TestSettings;
    Image2->hide();
    Image1->show();
    // Testing stays possible when the supply is not console-switched or InterPowerMode is 1,
    // matching ShowSettings. Callers set BtnStart's caption themselves.
    BtnTest->setEnabled(console::supplyKind(s) != 1 || s.InterPowerMode == 1);
    m_model.gbPowerOn = false;
}

void TFrmTest::done(int result)
{
    // Accept, reject and the close box all pass here. The timers stop first so no handler runs on
    // a closing dialog.
    Timer1->stop();
    TimerFH->stop();
    TimerVolatage->stop();
    // A pulse sequence still running is ended on the instrument.
    if (!m_model.gbCommMode && isMinTrip(m_model) && buttonReads(BtnTest, "结束", "End"))
        instrument::endTest(m_link, nullptr, false);
    QDialog::done(result);
}

void TFrmTest::setButtonText(QPushButton* button, const char* zh, const char* en)
{
    button->setText(tr2(zh, en));
}

bool TFrmTest::buttonReads(QPushButton* button, const char* zh, const char* en) const
{
    const QString text = button->text();
    // Either language matches, so the check holds whichever captions the dialog shows.
    return text == QString::fromUtf8(zh) || text == QString::fromUtf8(en);
}

void TFrmTest::fail(const LinkText& message)
{
    // Modal: the handler that failed waits until the box is closed.
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(m_model.strMsgCaption),
                    QString::fromUtf8(message.pick(m_model)), QMessageBox::Ok, this);
    box.exec();
}

void TFrmTest::inform(const char* zh, const char* en)
{
    QMessageBox box(QMessageBox::Information, QString::fromStdString(m_model.strMsgCaption), tr2(zh, en),
                    QMessageBox::Ok, this);
    box.exec();
}
