/*
 * Runs the voltage calibration dialog. The constructor lays out two read-only voltage fields, a
 * hidden meter picture, the calibrate button and two timers. BtnOkClick starts calibration on the
 * instrument, changes the title and starts both timers. Timer1 cycles the needle picture through
 * frames 1 to 4. Timer2 polls the collected reply once a second: a 6-byte reply updates both
 * voltages, and a 3-byte reply ends the calibration. done stops both timers.
 */
#include "UDlgVoltageCheck.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "ULanguage.h"
#include "UtilityMessage.h"

namespace {

constexpr int kAnimationMs = 100;
constexpr int kPollMs = 1000;
constexpr int kPictureSize = 40;

// One frame of the working picture: a meter dial whose needle sweeps across four steps.
QPixmap meterFrame(int frame)
{
    // Drawn at twice the device pixel ratio so it stays sharp on high-density screens.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(kPictureSize, kPictureSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dial(3, 3, kPictureSize - 6, kPictureSize - 6);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(250, 246, 220));
    p.drawEllipse(dial);
    p.setPen(QPen(QColor(200, 40, 40), 2.5));
    // QPainter arc angles are in sixteenths of a degree: the arc starts at 20° and spans 35°.
    p.drawArc(dial.adjusted(5, 5, -5, -5), 20 * 16, 35 * 16);  // the red zone
    const QPointF centre = dial.center();
    p.save();
    p.translate(centre);
    // The needle turns 40° per frame, from -60° at frame 1 to +60° at frame 4.
    p.rotate(-60.0 + 40.0 * (frame - 1));
    p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -(kPictureSize / 2.0 - 9)));
    p.restore();
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(centre, 2.5, 2.5);
    return pm;
}

}  // namespace

TFrmVoltageCheck::TFrmVoltageCheck(DeviceLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName("FrmVoltageCheck");
    setWindowTitle(QString::fromUtf8(voltagetext::kCaption.pick(link.model())));

    Label1 = new QLabel(QString::fromUtf8("设置电压(V)："), this);
    Label1->setObjectName("lblSetVoltage");
    Label2 = new QLabel(QString::fromUtf8("回检电压(V)："), this);
    Label2->setObjectName("lblSampleVoltage");
    // Every field is read-only and right-aligned; only Timer2 writes into them.
    auto field = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(90);
        e->clear();
        return e;
    };
    EdtSetVoltage = field("EdtSetVoltage");
    EdtSampleVoltage = field("EdtSampleVoltage");
    BtnOk = new QPushButton(QString::fromUtf8("校准"), this);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmVoltageCheck::BtnOkClick);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(kPictureSize, kPictureSize);
    Image1->setPixmap(meterFrame(1));
    // Hidden without giving up its place, so the dialog does not jump when it shows.
    QSizePolicy keep = Image1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Image1->setSizePolicy(keep);
    Image1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kAnimationMs);
    connect(Timer1, &QTimer::timeout, this, &TFrmVoltageCheck::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(kPollMs);
    connect(Timer2, &QTimer::timeout, this, &TFrmVoltageCheck::Timer2Timer);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    grid->addWidget(EdtSetVoltage, 0, 1);
    grid->addWidget(Label2, 1, 0, Qt::AlignRight);
    grid->addWidget(EdtSampleVoltage, 1, 1);
    grid->addWidget(Image1, 0, 2, 2, 1, Qt::AlignCenter);
    grid->setColumnMinimumWidth(2, kPictureSize + 16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    TranslateForm(link.model().gbChinese, this);
    // Room for the longer captions the calibration shows.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

// The button stays disabled until Timer2 sees the final reply, so calibration cannot be started
// twice.
void TFrmVoltageCheck::BtnOkClick()
{
    const MeasurementModel& m = m_link.model();
    const LinkResult r = instrument::startCalibration(m_link);
    if (!r) {
        ShowUtilityMessage(this, m, QMessageBox::Critical, r.message);
        return;
    }
    setWindowTitle(QString::fromUtf8(linktext::kCalibrateCaption.pick(m)));
    BtnOk->setEnabled(false);
    m_frame = 1;
    Image1->setPixmap(meterFrame(m_frame));
    Image1->show();
    Timer1->start();
    Timer2->start();
}

void TFrmVoltageCheck::Timer1Timer()
{
    // The frame wraps from 4 back to 1: 4 % 4 + 1 = 1.
    m_frame = m_frame % 4 + 1;
    Image1->setPixmap(meterFrame(m_frame));
}

void TFrmVoltageCheck::Timer2Timer()
{
    // Stopped while the buffer is read and restarted only if polling continues.
    Timer2->stop();
    const ByteBuffer& b = m_link.exchange().ReplyBuffer;
    if (b.size() == 3) {
        Timer1->stop();
        BtnOk->setEnabled(true);
        Image1->hide();
        // Only these exact three bytes count as finished; any other 3-byte reply reports failure.
        const bool finished = b[0] == 0xF4 && b[1] == 0xAA && b[2] == 0x55;
        setWindowTitle(QString::fromUtf8((finished ? voltagetext::kFinished : voltagetext::kFailed).pick(m_link.model())));
        return;
    }
    if (b.size() == 6) {
        // Each voltage is a big-endian 16-bit value. For example, bytes 0x01 and 0x2C give 256 +
        // 44 = 300.
        EdtSetVoltage->setText(QString::number(b[2] * 256 + b[3]));
        EdtSampleVoltage->setText(QString::number(b[4] * 256 + b[5]));
    }
    // Replies of any other length wait for the next poll.
    Timer2->start();
}

void TFrmVoltageCheck::done(int result)
{
    // Esc and the window's close box both end here; a closed dialog polls no more.
    Timer1->stop();
    Timer2->stop();
    QDialog::done(result);
}
