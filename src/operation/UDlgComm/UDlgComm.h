#pragma once
// TFrmComm: the communication settings. OK switches the instrument and the link to the
// chosen transport and stores gbCommMode, Comm and CommRate; the status panel text goes out
// through the status callback. Interface thread only.

#include <functional>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "LinkTexts.h"

class DeviceLink;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace commtext {
inline constexpr LinkText kCaption{"通讯设置", "Comm set"};
// The English status after the settings is spelt differently from the start-up one.
inline constexpr LinkText kOnlineUsb{"联机状态：USB！", "Online:USB!"};
}  // namespace commtext

// The port list: COM1..COM16, then the machine's other serial devices, then `current` when
// none of those names it (a simulator's pseudo-terminal, a port unplugged for now).
QStringList CommPortChoices(const QString& current, const QStringList& machinePorts);
// The serial devices of this machine (their device paths).
QStringList MachineSerialPorts();
// The baud text as OK takes it: a positive integer after trimming, otherwise nothing.
std::optional<int> ParseBaudRate(const QString& text);

class TFrmComm : public QDialog {
    Q_OBJECT
public:
    using StatusSink = std::function<void(const LinkText&)>;

    // usbInEffect: the transport the link was last set up for; OK updates it.
    TFrmComm(DeviceLink& link, bool& usbInEffect, StatusSink showStatus, QWidget* parent = nullptr);

    QRadioButton* rbCommMode1 = nullptr;  // USB
    QRadioButton* rbCommMode2 = nullptr;  // serial
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* cbrate = nullptr;
    QPushButton* BtnTest = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void BtnTestClick();
    void applyUsb();
    // False when the port did not open.
    bool applySerial(int baudRate);
    void enableSerialFields();

    DeviceLink& m_link;
    bool& m_usbInEffect;
    StatusSink m_showStatus;
};
