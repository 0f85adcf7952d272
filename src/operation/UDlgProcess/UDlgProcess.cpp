/*
 * A frameless, application-modal progress dialog with a tip label, two vertical bars, a cancel
 * button and a busy icon animated by a timer. Callers set the ranges first, then the positions;
 * `SetPosition` clamps each value into the bar's current range. The cancel button and Esc
 * (`reject`) only set `m_cancelled` and emit `cancelRequested`. Closing stops the timer, and
 * `WA_DeleteOnClose` deletes the dialog. `progressDialogsOf` returns a factory that builds a new
 * dialog on each call.
 */
#include "UDlgProcess.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ULanguage.h"

namespace {

constexpr int kIconSize = 32;
// The icon advances one frame every 100 ms, so the lit quarter goes round once in 400 ms.
constexpr int kIconIntervalMs = 100;

// One frame of the busy icon: an hourglass-like ring with the lit quarter moving round.
QPixmap iconFrame(int frame)
{
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(4, 4, kIconSize - 8, kIconSize - 8);
    for (int q = 0; q < 4; ++q) {
        // frame runs 1..4 from `onIconTick`; `(frame - 1) % 4` maps it to quarter 0..3, so frame 4
        // lights quarter 3.
        const bool lit = q == (frame - 1) % 4;
        p.setPen(QPen(lit ? QColor(0, 90, 200) : QColor(190, 200, 215), 5, Qt::SolidLine, Qt::FlatCap));
        // Angles are in sixteenths of a degree: quarter q starts at 98 - 90q degrees and sweeps 74
        // degrees clockwise. For q = 0 that is 98 down to 24, and q = 1 starts at 8, leaving a
        // 16-degree gap between quarters.
        p.drawArc(ring, (90 - q * 90) * 16 + 8 * 16, -74 * 16);
    }
    return pm;
}

QProgressBar* verticalBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setOrientation(Qt::Vertical);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

}  // namespace

TFrmProcess::TFrmProcess(QWidget* owner, bool chinese) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("FrmProcess");
    // `close()` frees the dialog, so no caller may use the pointer after `Close()`.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kWidth, kHeight);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setGeometry(22, 28, kIconSize, kIconSize);
    imgIcon->setPixmap(iconFrame(1));

    lblTip = new QLabel(QString::fromUtf8("系统正在检测数据，请稍候 ..."), this);
    lblTip->setObjectName("lblTip");
    lblTip->setGeometry(66, 22, 170, 44);
    lblTip->setWordWrap(true);

    PBCount = verticalBar(this);
    PBCount->setObjectName("PBCount");
    PBCount->setGeometry(246, 14, 16, 134);
    PBProcess = verticalBar(this);
    PBProcess->setObjectName("PBProcess");
    PBProcess->setGeometry(268, 14, 16, 134);

    BtnCancel = new QPushButton(QString::fromUtf8("取消"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(100, 112, 80, 28);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        emit cancelRequested();
    });

    TranslateForm(chinese, this);
    // The tip's key belongs to the results page's note: the default tip is set here.
    lblTip->setText(QString::fromUtf8(chinese ? "系统正在检测数据，请稍候 ..." : "Checking data, please wait ..."));

    m_iconTimer = new QTimer(this);
    m_iconTimer->setInterval(kIconIntervalMs);
    connect(m_iconTimer, &QTimer::timeout, this, &TFrmProcess::onIconTick);
    // The animation runs from construction, before the dialog is shown.
    m_iconTimer->start();
}

void TFrmProcess::SetTip(const QString& text) { lblTip->setText(text); }

void TFrmProcess::SetCountRange(int minimum, int maximum)
{
    // A maximum below the minimum is raised to it, so `SetCountRange(5, 2)` gives 5..5. This keeps
    // the range valid for `std::clamp` in `SetPosition`.
    PBCount->setRange(minimum, std::max(minimum, maximum));
    PBCount->setValue(minimum);
}

void TFrmProcess::SetProcessRange(int minimum, int maximum)
{
    PBProcess->setRange(minimum, std::max(minimum, maximum));
    PBProcess->setValue(minimum);
}

void TFrmProcess::SetPosition(int count, int process)
{
    // Out-of-range positions are clamped: process 15000 on a 1..12000 bar shows 12000.
    PBCount->setValue(std::clamp(count, PBCount->minimum(), PBCount->maximum()));
    PBProcess->setValue(std::clamp(process, PBProcess->minimum(), PBProcess->maximum()));
}

void TFrmProcess::Refresh()
{
    if (!isVisible())
        show();
    // `repaint()` paints at once rather than waiting for the event loop, which callers that never
    // return to it need.
    repaint();
}

void TFrmProcess::HideCancel()
{
    BtnCancel->hide();
    // The height drops by 15 px and the bars become 150 - 31 = 119 px, keeping the same 31 px
    // margin they had at 165 (165 - 134).
    setFixedSize(kWidth, kHeightWithoutCancel);
    PBCount->setGeometry(246, 14, 16, kHeightWithoutCancel - 31);
    PBProcess->setGeometry(268, 14, 16, kHeightWithoutCancel - 31);
}

void TFrmProcess::showEvent(QShowEvent* event)
{
    // The dialog is centred before the base `showEvent`, so it appears at its final place.
    centreOnOwner();
    QDialog::showEvent(event);
}

void TFrmProcess::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Borderless: draw a frame of our own so the dialog stands out from the window below.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // The rectangle is shrunk by one pixel so the right and bottom edges fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFrmProcess::closeEvent(QCloseEvent* event)
{
    // close() ends the dialog; QDialog would route it through reject(), which only cancels.
    m_iconTimer->stop();
    // Accepting lets the close go through; the timer was stopped first, so no icon tick runs after
    // closing.
    event->accept();
}

void TFrmProcess::reject()
{
    // Esc cancels only while the button is visible; after `HideCancel`, Esc does nothing.
    if (BtnCancel->isVisible()) {
        m_cancelled = true;
        emit cancelRequested();
    }
}

void TFrmProcess::onIconTick()
{
    // Cycles 1, 2, 3, 4, 1: for example 4 % 4 + 1 = 1.
    m_iconFrame = m_iconFrame % 4 + 1;
    imgIcon->setPixmap(iconFrame(m_iconFrame));
}

void TFrmProcess::centreOnOwner()
{
    QRect area;
    // The dialog centres on the owner's top-level window frame, else on the primary screen's free
    // area; with neither, it stays where it is.
    if (QWidget* owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

std::function<LinkProgress*()> progressDialogsOf(QWidget* owner, const bool* chinese)
{
    // The pointer is read each time a dialog is built, so it must stay valid as long as the
    // returned function is used.
    return [owner, chinese] { return new TFrmProcess(owner, chinese ? *chinese : true); };
}
