/*
 * Implements the unlock dialog: a lock picture that blinks between a resting colour and an alarm
 * colour, a password field, and OK and Cancel. The constructor builds both lock pixmaps, stacks
 * them in one grid cell and starts a timer that swaps which one is visible. OK compares the typed
 * text with the model's password, or with a default when the model has none. It counts each miss
 * and, past the allowed number, warns and rejects.
 */
#include "UDlgLogin.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DesktopServices.h"
#include "UDataCenter.h"
#include "ULanguage.h"

namespace {
constexpr int kLockSize = 48;
}

// Drawn at twice the resolution with a device-pixel ratio of 2, so the picture stays 48 logical
// pixels and renders sharply on high-density screens. `lit` picks the red alarm body over the
// brass one.
QPixmap LockPicture(bool lit)
{
    const qreal ratio = 2.0;
    QPixmap pm(QSize(kLockSize, kLockSize) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shackle.
    p.setPen(QPen(QColor(110, 110, 120), 5, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shackle;
    shackle.moveTo(15, 24);
    shackle.lineTo(15, 15);
    // A sweep from 180 degrees by -180 traces the top half of the 18 by 20 ellipse, from the left
    // leg at x 15 over to x 33, where the right leg drops.
    shackle.arcTo(QRectF(15, 5, 18, 20), 180, -180);
    shackle.lineTo(33, 24);
    p.drawPath(shackle);
    // Body: brass at rest, red in the alarm phase.
    const QColor body = lit ? QColor(214, 40, 40) : QColor(218, 170, 40);
    // The gradient runs down the body from 22 to 44, lighter at the top and darker at the bottom.
    QLinearGradient g(0, 22, 0, 44);
    g.setColorAt(0, body.lighter(130));
    g.setColorAt(1, body.darker(120));
    p.setPen(QPen(body.darker(160), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(8, 22, 32, 22), 4, 4);
    // Keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 20));
    p.drawEllipse(QPointF(24, 30.5), 3.2, 3.2);
    p.drawRect(QRectF(22.6, 31, 2.8, 7));
    return pm;
}

TLoginDlg::TLoginDlg(const MeasurementModel& m, QWidget* parent)
    : QDialog(parent), m_model(m), m_expected(m.strPassword.empty() ? std::string(kDefaultPassword) : m.strPassword)
{
    setObjectName("LoginDlg");
    setWindowTitle(QString::fromUtf8(pick(m, "系统解锁", "Unlock")));

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(LockPicture(false));
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setPixmap(LockPicture(true));
    Image2->hide();
    // Both pictures share one fixed size and one grid cell, so swapping them never shifts the
    // layout.
    for (QLabel* image : {Image1, Image2}) image->setFixedSize(kLockSize, kLockSize);

    lblLocked = new QLabel(QString::fromUtf8("本控制系统已加锁。"), this);
    lblLocked->setObjectName("lblLocked");
    lblPassword = new QLabel(QString::fromUtf8("请输入密码："), this);
    lblPassword->setObjectName("lblPassword");
    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName("EdtPassword");
    EdtPassword->setEchoMode(QLineEdit::Password);
    // The filter lets a click on the field apply the model's soft-keyboard setting.
    EdtPassword->installEventFilter(this);
    lblPassword->setBuddy(EdtPassword);

    OKBtn = new QPushButton(QString::fromUtf8("确认"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromUtf8("取消"), this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &TLoginDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kBlinkMs);
    connect(Timer1, &QTimer::timeout, this, &TLoginDlg::Timer1Timer);

    // Translation runs after the widgets and object names exist and before the layout. The fixed
    // size below is taken from the translated texts.
    TranslateForm(m.gbChinese, this);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(Image2, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblLocked, 0, 1);
    grid->addWidget(lblPassword, 1, 1);
    grid->addWidget(EdtPassword, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    EdtPassword->setMinimumWidth(200);
    // The size is fixed once from the layout's hint. Texts changed later would not resize the
    // dialog.
    setFixedSize(sizeHint());

    EdtPassword->setFocus();
    Timer1->start();
}

bool TLoginDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the field only trigger ApplyInputMode. The base class then decides whether the
    // event goes on.
    if (watched == EdtPassword && event->type() == QEvent::MouseButtonPress)
        ApplyInputMode(this, m_model.gbSoftKeyboard);
    return QDialog::eventFilter(watched, event);
}

void TLoginDlg::Timer1Timer()
{
    // Image1 starts visible and Image2 hidden, so each tick hides whichever shows and shows the
    // other.
    const bool first = !Image1->isHidden();
    Image1->setVisible(!first);
    Image2->setVisible(first);
}

void TLoginDlg::warn(const char* zh, const char* en)
{
    // A modal warning whose title and text follow the model's language.
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(pick(m_model, "口令验证", "password confirm")),
                    QString::fromUtf8(pick(m_model, zh, en)), QMessageBox::Ok, this);
    box.exec();
}

void TLoginDlg::OKBtnClick()
{
    // An exact, case-sensitive comparison of the UTF-8 text.
    if (EdtPassword->text().toStdString() == m_expected) {
        accept();
        return;
    }
    ++m_failures;
    // Only misses are counted. With kAllowedFailures at 2, the first two misses clear the field
    // for a retry, and the third warns and closes the dialog as rejected.
    if (m_failures > kAllowedFailures) {
        warn("您是非法用户！", "Invalid user!");
        reject();
        return;
    }
    warn("您输入的密码是错误的！\r\r请重新输入！", "Invalid enter");
    // The wrong entry is cleared and focus returned, ready for the next attempt.
    EdtPassword->clear();
    EdtPassword->setFocus();
}
