/*
 * Builds the communication dialog and carries out its choice. The USB and serial radio buttons
 * decide which fields can be edited. On OK the link either moves to USB, or the port and baud rate
 * are stored in the model and the serial line is reopened. The dialog then closes, and any failure
 * is reported against the parent window. The port list merges COM names, the machine's own serial
 * devices and the saved port, and the baud text is checked before anything on the link changes.
 */
#include "UDlgComm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "UDlgProcess.h"
#include "ULanguage.h"
#include "UtilityMessage.h"

namespace {

constexpr int kComPorts = 16;
// The instrument answers the switch command before it changes over.
constexpr int kSwitchSettleMs = 1000;
const char* const kBaudRates[] = {"300",   "600",   "1200",  "2400",  "4800",   "9600",  "19200",
                                  "38400", "43000", "56000", "57600", "115200", "256000"};

}  // namespace

// Example: current "/dev/pts/3" with machine ports /dev/ttyS0, /dev/ttyS20 and /dev/ttyUSB0 gives
// COM1..COM16, /dev/ttyS20, /dev/ttyUSB0, /dev/pts/3. /dev/ttyS0 is dropped because COM1 reaches
// it, while ttyS20 stays because only ttyS0..ttyS15 are covered.
QStringList CommPortChoices(const QString& current, const QStringList& machinePorts)
{
    QStringList ports;
    for (int n = 1; n <= kComPorts; ++n) ports << QStringLiteral("COM%1").arg(n);
    // COMn already opens /dev/ttyS(n-1): list only the devices it does not reach.
    static const QRegularExpression builtIn(QStringLiteral("^/dev/ttyS(\\d+)$"));
    for (const QString& p : machinePorts) {
        const auto match = builtIn.match(p);
        if (match.hasMatch() && match.captured(1).toInt() < kComPorts) continue;
        if (!ports.contains(p)) ports << p;
    }
    const QString wanted = current.trimmed();
    // Case is ignored here, so a saved "com3" adds no second COM3 entry; the machine paths above
    // are compared exactly.
    if (!wanted.isEmpty() && !ports.contains(wanted, Qt::CaseInsensitive)) ports << wanted;
    return ports;
}

QStringList MachineSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) ports << info.systemLocation();
    ports.sort();
    return ports;
}

std::optional<int> ParseBaudRate(const QString& text)
{
    bool ok = false;
    const int rate = text.trimmed().toInt(&ok, 10);
    // Trimmed text in base 10 only: " 9600 " gives 9600, while "0", "-5", "9600.5" and empty text
    // give nothing.
    if (!ok || rate <= 0) return std::nullopt;
    return rate;
}

TFrmComm::TFrmComm(DeviceLink& link, bool& usbInEffect, StatusSink showStatus, QWidget* parent)
    : QDialog(parent), m_link(link), m_usbInEffect(usbInEffect), m_showStatus(std::move(showStatus))
{
    const MeasurementModel& m = link.model();
    setObjectName("FrmComm");
    setWindowTitle(QString::fromUtf8(commtext::kCaption.pick(m)));

    auto* modes = new QFrame(this);
    modes->setObjectName("Panel1");
    modes->setFrameShape(QFrame::StyledPanel);
    rbCommMode1 = new QRadioButton(QStringLiteral("USB"), modes);
    rbCommMode1->setObjectName("rbCommMode1");
    rbCommMode2 = new QRadioButton(QString::fromUtf8("串口"), modes);
    rbCommMode2->setObjectName("rbCommMode2");
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(rbCommMode1);
    modeGroup->addButton(rbCommMode2);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(rbCommMode1);
    modeRow->addWidget(rbCommMode2);

    Label1 = new QLabel(QString::fromUtf8("串    口："), this);
    Label1->setObjectName("lblPort");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);  // a device path can be typed
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(CommPortChoices(QString::fromStdString(m.Comm), MachineSerialPorts()));
    // The saved port is set as text; CommPortChoices has already appended it when no listed entry
    // names it, and the box takes typed text without adding it to the list.
    ComboBox1->setCurrentText(QString::fromStdString(m.Comm));
    Label1->setBuddy(ComboBox1);

    Label2 = new QLabel(QString::fromUtf8("波特率："), this);
    Label2->setObjectName("lblBaudRate");
    cbrate = new QComboBox(this);
    cbrate->setObjectName("cbrate");
    cbrate->setEditable(true);
    cbrate->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kBaudRates) cbrate->addItem(QString::fromLatin1(rate));
    cbrate->setCurrentText(QString::number(m.CommRate));
    Label2->setBuddy(cbrate);

    BtnTest = new QPushButton(QString::fromUtf8("确定"), this);
    BtnTest->setObjectName("BtnTest");
    BtnTest->setDefault(true);
    BtnCancel = new QPushButton(QString::fromUtf8("取消"), this);
    BtnCancel->setObjectName("BtnCancel");
    connect(BtnTest, &QPushButton::clicked, this, &TFrmComm::BtnTestClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    (m.gbCommMode ? rbCommMode1 : rbCommMode2)->setChecked(true);
    // Called once by hand because the check above happened before the toggled connection; after
    // that, toggled fires both when the serial button is checked and when it is unchecked.
    enableSerialFields();
    connect(rbCommMode2, &QRadioButton::toggled, this, &TFrmComm::enableSerialFields);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(cbrate, 1, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnTest);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modes);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    ComboBox1->setMinimumWidth(180);
    TranslateForm(m.gbChinese, this);
    // BtnTest's key belongs to the test console's button.
    BtnTest->setText(QString::fromUtf8(m.gbChinese ? "确定" : "OK"));
    setFixedSize(sizeHint());
}

void TFrmComm::enableSerialFields()
{
    const bool serial = rbCommMode2->isChecked();
    ComboBox1->setEnabled(serial);
    cbrate->setEnabled(serial);
}

void TFrmComm::BtnTestClick()
{
    MeasurementModel& m = m_link.model();
    if (rbCommMode1->isChecked()) {
        applyUsb();
        // accept comes before the notice, so the warning is parented to the main window rather
        // than to the closing dialog.
        accept();
        // Chosen now: the program says once that it cannot reach the instrument this way.
        if (m_link.takeUsbMissingNotice())
            ShowUtilityMessage(parentWidget(), m, QMessageBox::Warning, linktext::kUsbLibraryMissing);
        return;
    }
    // A baud rate that is no number changes nothing: the link stays as it was and the
    // operator can correct the field.
    const auto baud = ParseBaudRate(cbrate->currentText());
    if (!baud) {
        m_showStatus(linktext::kNotOnline);
        ShowUtilityMessage(this, m, QMessageBox::Critical, linktext::kOpenPortFailed);
        cbrate->setFocus();
        cbrate->lineEdit()->selectAll();
        return;
    }
    // The dialog closes even when the port failed to open; the model already holds the new port
    // and rate, and the failure is shown over the parent.
    const bool opened = applySerial(*baud);
    accept();
    if (!opened) ShowUtilityMessage(parentWidget(), m, QMessageBox::Critical, linktext::kOpenPortFailed);
}

void TFrmComm::applyUsb()
{
    MeasurementModel& m = m_link.model();
    m.gbCommMode = true;
    // Switching is needed only when the link was on serial: the instrument is told first, the
    // pause covers its change-over after it answers, and the serial line is closed last.
    if (!m_usbInEffect) {
        instrument::switchInstrumentTransport(m_link, true);
        Delay(kSwitchSettleMs);
        m_link.CloseSerial();
    }
    // The library may have been installed since the program started.
    if (!m_link.usb().Loaded()) m_link.LoadUsb();
    // Marked as USB whether or not LoadUsb succeeded.
    m_usbInEffect = true;
    m_showStatus(commtext::kOnlineUsb);
}

bool TFrmComm::applySerial(int baudRate)
{
    MeasurementModel& m = m_link.model();
    m.gbCommMode = false;
    // The model is updated before the link is touched, so OpenSerial is called only after Comm and
    // CommRate hold the new choice.
    m.Comm = ComboBox1->currentText().trimmed().toStdString();
    m.CommRate = baudRate;
    if (m_usbInEffect)
        instrument::switchInstrumentTransport(m_link, false);
    else
        m_link.CloseSerial();
    // Coming from USB, the instrument is switched back instead of the serial line being closed;
    // when already on serial, the old port is closed first so the new one opens afresh.
    const bool opened = m_link.OpenSerial();
    // The flag turns to serial even when the open failed, so a later OK on USB sends the switch
    // command again.
    m_usbInEffect = false;
    m_showStatus(linktext::kOnlineSerial);
    return opened;
}
