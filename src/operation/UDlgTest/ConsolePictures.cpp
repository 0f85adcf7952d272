/*
 * Draws the test console's pictures into transparent pixmaps: a 64 x 64 supply lamp, green when on
 * and grey when off, and a 300 x 40 travel sensor. The sensor picture has a body, a rod and twelve
 * evenly spaced ticks. A red marker points at the tick for the given state, and the state number
 * is printed on the body.
 */
#include "ConsolePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
constexpr int kSupplySize = 64;
constexpr int kSensorWidth = 300;
constexpr int kSensorHeight = 40;
constexpr int kSensorStates = 12;
}  // namespace

QPixmap SupplyPicture(bool on)
{
    QPixmap pm(kSupplySize, kSupplySize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor lamp = on ? QColor(30, 170, 60) : QColor(150, 150, 150);
    // The gradient centre sits up and to the left of the circle's centre (32, 32), which gives a
    // highlight.
    QRadialGradient g(QPointF(24, 22), 36);
    g.setColorAt(0, lamp.lighter(170));
    g.setColorAt(1, lamp);
    p.setBrush(g);
    p.setPen(QPen(lamp.darker(160), 2));
    p.drawEllipse(QRectF(4, 4, 56, 56));
    // The power symbol: an open ring with a bar through its gap.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
    // at 120° and spanning 300° leaves the gap from 60° to 120°, centred at the top, where the
    // vertical bar at x = 32 is drawn.
    p.drawArc(QRectF(18, 19, 28, 28), 120 * 16, 300 * 16);
    p.drawLine(QPointF(32, 14), QPointF(32, 31));
    return pm;
}

QPixmap SensorPicture(int index)
{
    QPixmap pm(kSensorWidth, kSensorHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Sensor body with its rod; the marker sits at the state's position along the scale.
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(210, 215, 225));
    p.drawRoundedRect(QRectF(2, 8, 46, 24), 4, 4);
    p.setBrush(QColor(160, 165, 175));
    p.drawRect(QRectF(48, 17, kSensorWidth - 56, 6));
    const double left = 60;
    // The ticks run from x = 60 to x = 288, which makes each step 228 / 11 ≈ 20.7 px. State 11
    // therefore sits at x = 288.
    const double step = (kSensorWidth - 72) / double(kSensorStates - 1);
    for (int k = 0; k < kSensorStates; ++k) {
        const double x = left + k * step;
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawLine(QPointF(x, 26), QPointF(x, 33));
    }
    const double x = left + index * step;
    p.setPen(QPen(QColor(150, 20, 20), 1));
    p.setBrush(QColor(220, 40, 40));
    QPainterPath marker;
    marker.moveTo(x, 15);
    marker.lineTo(x - 6, 4);
    marker.lineTo(x + 6, 4);
    marker.closeSubpath();
    p.drawPath(marker);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(4, 8, 42, 24), Qt::AlignCenter, QString::number(index));
    return pm;
}
