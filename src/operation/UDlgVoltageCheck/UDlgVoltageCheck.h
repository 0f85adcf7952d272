#pragma once
// TFrmVoltageCheck: the voltage calibration. The calibrate button starts it over RS232;
// Timer2 looks at the collected reply once a second, showing each voltage report and
// ending at the instrument's final acknowledgement. Interface thread only.

#include <QDialog>

#include "LinkTexts.h"

class DeviceLink;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace voltagetext {
inline constexpr LinkText kCaption{"电压校准", "voltage verify"};
inline constexpr LinkText kFinished{"电压校准--电压校准完毕！", "voltage verify--Finished!"};
inline constexpr LinkText kFailed{"电压校准--电压校准失败！", "voltage verify--Failed to calibration!"};
}  // namespace voltagetext

class TFrmVoltageCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVoltageCheck(DeviceLink& link, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EdtSetVoltage = nullptr;
    QLineEdit* EdtSampleVoltage = nullptr;
    QPushButton* BtnOk = nullptr;
    QLabel* Image1 = nullptr;  // the animation, hidden at rest
    QTimer* Timer1 = nullptr;  // 100 ms animation
    QTimer* Timer2 = nullptr;  // 1000 ms polling

protected:
    void done(int result) override;

private:
    void BtnOkClick();
    void Timer1Timer();
    void Timer2Timer();

    DeviceLink& m_link;
    int m_frame = 1;  // 1..4
};
