#pragma once
// TFrmTest: the test console. Shows the breaker's contact states, the main test settings
// and the operating-supply switch, and runs the test: a timing test (modes 2..4) with one
// press that makes the instrument operate and record, or the low-voltage action test
// (mode 1) that steps the coil voltage pulse by pulse until the breaker operates.
// Accepted only when a timing test was started; the caller then uploads the recording.
// Interface thread only.

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

#include "TestConsoleRules.h"

class DeviceLink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class ThhALed;
struct LinkText;

class TFrmTest : public QDialog {
    Q_OBJECT
public:
    // setParam opens the test settings dialog on a page (true on OK).
    TFrmTest(MeasurementModel& model, DeviceLink& link, std::function<bool(int page)> setParam,
             QWidget* parent = nullptr);

    // The contact states S1, S2 into the indicators; returns the closed enabled contacts.
    int ShowStates(std::uint8_t s1, std::uint8_t s2);
    // The sensor picture P (none above 11), or the note when iResSetUp is 2.
    void ShowSensor(std::uint8_t picture);
    // Settings fields, supply switch and the operation prompt of timing tests.
    void ShowSettings();
    // Sensor group and dialog height by the test mode.
    void DoLayout();
    // 0xF5 from the console; false after its failure message.
    bool SendParams();

    int CurrentVoltage() const { return m_currentVolts; }
    bool AnyClosed() const { return m_anyClosed; }

    // Component names of the console.
    std::array<ThhALed*, 12> hh{};      // hhA1 .. hhc4
    std::array<QLabel*, 12> lblCh{};    // lblA1 .. lblC4
    QGroupBox *GBSwitch = nullptr, *GBSetting = nullptr, *GBSensor = nullptr;
    QLineEdit *EdtTestMode = nullptr, *EdtM1AutoMode = nullptr, *EdtVoltageOffset = nullptr,
              *EdtM1TimeOffset = nullptr, *EdtCloseOpenCtrl = nullptr, *EdtSourceCtrl = nullptr;
    QLabel *lblTestMode = nullptr, *lblActMode = nullptr, *lblVoltageOffset = nullptr, *lblTimeOffset = nullptr,
           *lblCloseOpenCtrl = nullptr, *lblPower = nullptr;
    std::array<QPushButton*, 6> SetButtons{};  // Button1 .. Button6
    QPushButton *BtnStart = nullptr, *BtnRefresh = nullptr, *BtnTest = nullptr, *BtnCancel = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr;
    QProgressBar* GPVolatage = nullptr;
    QLabel* lblTip = nullptr;
    std::array<QLabel*, 12> ImgSensor{};
    QLabel* lblSenorTip = nullptr;
    QTimer *Timer1 = nullptr, *TimerFH = nullptr, *TimerVolatage = nullptr;

    void BtnStartClick();
    void BtnTestClick();
    void BtnRefreshClick();
    void SettingsShortcut(console::Field field);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void Timer1Timer();
    void TimerFHTimer();
    void TimerVolatageTimer();
    void showSupplyOn();
    void showSupplyOff();
    void setButtonText(QPushButton* button, const char* zh, const char* en);
    bool buttonReads(QPushButton* button, const char* zh, const char* en) const;
    void fail(const LinkText& message);
    void inform(const char* zh, const char* en);
    QString tr2(const char* zh, const char* en) const;

    MeasurementModel& m_model;
    DeviceLink& m_link;
    std::function<bool(int)> m_setParam;
    int m_currentVolts = 0;
    std::uint8_t m_operationAtOpen = 0;
    bool m_anyClosed = false;
    std::array<QLineEdit*, console::FieldCount> m_fields{};
};
