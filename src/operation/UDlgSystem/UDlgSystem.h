#pragma once
// TFrmSystem: the instrument's clock. Opens with the PC's date and time; read shows the
// instrument's, set sends the PC's at the moment of the press. Interface thread only.

#include <array>

#include <QDialog>

#include "LinkTexts.h"
#include "Replies.h"

class DeviceLink;
class QDateTime;
class QLineEdit;
class QPushButton;

namespace systemtext {
inline constexpr LinkText kCaption{"系统时间设置", "System Time"};
}

// The PC's date and time as the instrument's clock fields.
protocol::ClockFields ClockFieldsOf(const QDateTime& t);

class TFrmSystem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSystem(DeviceLink& link, QWidget* parent = nullptr);

    // Year, month, day, hour, minute, second (read-only).
    QLineEdit *EdtYear = nullptr, *EdtMonth = nullptr, *EdtDay = nullptr, *EdtHour = nullptr,
              *EdtMinute = nullptr, *EdtSecond = nullptr;
    QPushButton* BtnTimeRead = nullptr;
    QPushButton* BtnTimeSet = nullptr;
    QPushButton* BtnCancel = nullptr;

    void ShowClock(const protocol::ClockFields& c);

private:
    void BtnTimeReadClick();
    void BtnTimeSetClick();

    DeviceLink& m_link;
};
