/*
 * Owner-drawn status text whose colour follows IsNotOnlineText: red when that check holds for the
 * current text, green (0, 128, 0) otherwise. setText stores the text and asks for a repaint, and
 * paintEvent draws it left-aligned and vertically centred.
 */
#include "UStatusPanel.h"

#include <QPainter>

#include "MainRules.h"

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("StatusPanel");
    setMinimumWidth(220);
}

void TStatusPanel::setText(const QString& text)
{
    m_text = text;
    update();
}

QColor TStatusPanel::textColour() const
{
    return IsNotOnlineText(m_text.toStdString()) ? QColor(Qt::red) : QColor(0, 128, 0);
}

QSize TStatusPanel::sizeHint() const
{
    // The width is never below the 220 set as the minimum and otherwise is the text's advance plus
    // 16 pixels of padding. The height is one font line plus 6.
    return {std::max(220, fontMetrics().horizontalAdvance(m_text) + 16), fontMetrics().height() + 6};
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(textColour());
    p.drawText(rect().adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
