/*
 * Paints the toolbar and program icons with QPainter into transparent pixmaps at run time.
 * ToolIcon draws a kind twice, at device-pixel ratios 1 and 2, so the same coordinates serve
 * normal and high-density screens. ProgramIcon draws one 48-unit design scaled to four pixel
 * sizes. The page and printer shapes are shared helpers, and draw dispatches on the kind's name.
 */
#include "ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The logical icon edge in device-independent pixels. The shapes below are laid out on this 32 by
// 32 grid.
constexpr int kSize = 32;
const QColor kInk(40, 60, 90);
const QColor kPaper(250, 250, 245);
const QColor kAccent(0, 110, 200);

// A sheet with its top-right corner cut off, outlined in kInk and filled with kPaper. The two
// extra lines draw the folded corner. The new and preview icons paint over it.
void page(QPainter& p)
{
    QPainterPath path;
    path.moveTo(8, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(8, 29);
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

// Shapes are drawn back to front, each covering the one before: paper at the top, the grey body,
// then the output sheet with two text lines in front of the body.
void printer(QPainter& p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));
    p.setBrush(QColor(170, 180, 195));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
}

// Compares the kind against each known name in turn. An unknown name paints nothing, so both
// pixmaps stay transparent and the icon shows empty.
void draw(QPainter& p, const QString& kind)
{
    if (kind == "new") {
        page(p);
        // A plus sign centred in the lower part of the page.
        p.setPen(QPen(kAccent, 2.5));
        p.drawLine(QPointF(17, 15), QPointF(17, 25));
        p.drawLine(QPointF(12, 20), QPointF(22, 20));
    } else if (kind == "open") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 8, 24, 19));
        p.setBrush(QColor(250, 220, 120));
        // The flap is drawn after the folder back and covers its lower part. Its top edge is wider
        // than the back.
        QPolygonF flap({QPointF(3, 27), QPointF(8, 14), QPointF(30, 14), QPointF(27, 27)});
        p.drawPolygon(flap);
    } else if (kind == "save") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(220, 225, 230));
        p.drawRect(QRectF(8, 18, 16, 10));
    } else if (kind == "preview") {
        page(p);
        p.setPen(QPen(kAccent, 2.5));
        p.setBrush(Qt::NoBrush);
        // A ring with a short handle toward the lower right, drawn with no brush so the page shows
        // through.
        p.drawEllipse(QPointF(15, 17), 5, 5);
        p.drawLine(QPointF(19, 21), QPointF(24, 26));
    } else if (kind == "print") {
        printer(p);
    } else if (kind == "user") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(120, 160, 210));
        p.drawEllipse(QPointF(16, 10), 6, 6);
        // drawChord takes angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // circle, lying under the head. Only that half falls inside the canvas.
        p.drawChord(QRectF(5, 17, 22, 22), 0, 180 * 16);
    } else if (kind == "test") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(255, 200, 0));
        QPolygonF bolt({QPointF(18, 2), QPointF(7, 18), QPointF(15, 18), QPointF(12, 30), QPointF(25, 12),
                        QPointF(17, 12)});
        p.drawPolygon(bolt);
    } else if (kind == "chart") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 4, 26, 24));
        p.setPen(QPen(kAccent, 2));
        // A step line in the accent colour with a purple polyline drawn over it.
        p.drawPolyline(QPolygonF({QPointF(5, 24), QPointF(11, 24), QPointF(11, 10), QPointF(18, 10),
                                  QPointF(18, 24), QPointF(27, 24)}));
        p.setPen(QPen(QColor(128, 0, 128), 1.5));
        p.drawPolyline(QPolygonF({QPointF(5, 20), QPointF(12, 19), QPointF(16, 14), QPointF(21, 18), QPointF(27, 17)}));
    } else if (kind == "table") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 5, 26, 22));
        // The header band is filled one unit inside the border at the top and left, so the outline
        // stays visible.
        p.fillRect(QRectF(4, 6, 25, 5), QColor(192, 192, 192));
        for (int y : {11, 16, 21})
            p.drawLine(QPointF(3, y), QPointF(29, y));
        for (int x : {11, 20})
            p.drawLine(QPointF(x, 5), QPointF(x, 27));
    } else if (kind == "grid") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 1.2));
        // Three white lines each way, at 10, 16 and 22, split the grey square into a four by four
        // grid.
        for (int v : {9, 15, 21}) {
            p.drawLine(QPointF(4, v + 1), QPointF(28, v + 1));
            p.drawLine(QPointF(v + 1, 4), QPointF(v + 1, 28));
        }
    } else if (kind == "calculator") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 2, 2);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(9, 5, 14, 6));
        p.setBrush(kPaper);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(9 + c * 5, 14 + r * 5, 3.5, 3.5));
    } else if (kind == "keyboard") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(2, 9, 28, 16), 2, 2);
        p.setBrush(kPaper);
        for (int c = 0; c < 6; ++c) {
            p.drawRect(QRectF(5 + c * 4, 12, 2.5, 2.5));
            p.drawRect(QRectF(5 + c * 4, 16, 2.5, 2.5));
        }
        // A wide bar below the two key rows.
        p.drawRect(QRectF(9, 20, 14, 2.5));
    }
}

}  // namespace

QIcon ToolIcon(const QString& kind)
{
    QIcon icon;
    // Both pixmaps cover 32 logical units. At ratio 2 the pixmap is 64 pixels, and
    // setDevicePixelRatio makes the painter draw the same coordinates at double resolution. The
    // icon then holds one pixmap per density.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pm(QSize(kSize, kSize) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, kind);
        // Painting is ended before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The design uses 48 units. Scaling maps it to each size; for example, 16 gives a factor
        // of 1/3, so the 44-unit square becomes about 14.7 pixels.
        p.scale(size / 48.0, size / 48.0);
        p.setBrush(QColor(0, 90, 170));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(2, 2, 44, 44, 8, 8);
        // Three round-capped white strokes: a low segment on the left, a diagonal rising from its
        // end, and a separate low segment on the right.
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(10, 34, 20, 34);
        p.drawLine(20, 34, 34, 16);
        p.drawLine(30, 34, 38, 34);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
