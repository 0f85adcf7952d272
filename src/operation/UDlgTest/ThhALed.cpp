/*
 * Paints a contact lamp as a radial-gradient circle or a rounded rectangle, sized by its style.
 * Each setter stores its value and repaints. SetValue, SetBlink and SetInterval also call
 * updateBlink, which starts or stops a timer. On each tick the timer flips the blink phase, and
 * paintEvent draws the unlit colour during one phase. Enter and leave events run the base handling
 * first and then the optional callbacks.
 */
#include "ThhALed.h"

#include <QEnterEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

namespace {
QSize styleSize(ThhALed::Style style)
{
    switch (style) {
    case ThhALed::LargeRound:
    case ThhALed::LargeSquare: return {22, 22};
    case ThhALed::Vertical: return {16, 22};
    case ThhALed::Horizontal: return {22, 16};
    // SmallRound and SmallSquare fall through to 16 x 16.
    default: return {16, 16};
    }
}
}  // namespace

ThhALed::ThhALed(QWidget* parent, Style style) : QWidget(parent), m_style(style)
{
    // Each style's fixed size is reapplied by SetLEDStyle when the style changes.
    setFixedSize(styleSize(style));
    m_blink = new QTimer(this);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkPhase = !m_blinkPhase;
        update();
    });
}

void ThhALed::SetValue(bool value)
{
    m_value = value;
    updateBlink();
    update();
}

void ThhALed::SetTrueColor(const QColor& colour)
{
    m_trueColor = colour;
    update();
}

void ThhALed::SetFalseColor(const QColor& colour)
{
    m_falseColor = colour;
    update();
}

void ThhALed::SetBorderColor(const QColor& colour)
{
    m_borderColor = colour;
    update();
}

void ThhALed::SetBlink(bool blink)
{
    m_blinkEnabled = blink;
    updateBlink();
    update();
}

void ThhALed::SetLEDStyle(Style style)
{
    m_style = style;
    setFixedSize(styleSize(style));
    update();
}

void ThhALed::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter();
}

void ThhALed::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave();
}

void ThhALed::SetBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void ThhALed::SetInterval(int ms)
{
    m_intervalMs = ms;
    updateBlink();
}

void ThhALed::updateBlink()
{
    // Resetting the phase makes a lamp that starts blinking begin lit. Because of this, repeated
    // calls restart the blink cycle. The timer runs only while the lamp is lit, blinking is
    // enabled and the interval is positive.
    m_blinkPhase = false;
    if (m_value && m_blinkEnabled && m_intervalMs > 0) {
        m_blink->start(m_intervalMs);
    } else {
        m_blink->stop();
    }
}

void ThhALed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // While lit, the lamp shows TrueColor except during the off phase of a blink. When unlit, it
    // always shows FalseColor.
    const QColor fill = m_value && !m_blinkPhase ? m_trueColor : m_falseColor;
    // The 1.5 px inset keeps the 1 px outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient g(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() * 0.6);
    g.setColorAt(0, fill.lighter(160));
    g.setColorAt(1, fill);
    p.setBrush(g);
    // Without a border colour, the outline is a darker shade of the current fill.
    p.setPen(m_bordered ? QPen(m_borderColor, 1) : QPen(fill.darker(140), 1));
    // The square, vertical and horizontal styles all use the rounded rectangle.
    const bool round = m_style == SmallRound || m_style == LargeRound;
    if (round) {
        p.drawEllipse(r);
    } else {
        p.drawRoundedRect(r, 2, 2);
    }
}
