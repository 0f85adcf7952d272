/*
 * Draws the waveform chart into any painter in three layers: paintFrame fills the background and
 * draws the grid, ticks, labels and title; paintTraces draws every series in device pixels;
 * paintOverlay draws the cursor lines T1 and T2. Each trace costs about one column per device
 * pixel: dense analog and contact traces become per-column min/max strokes read from their sample
 * pyramids, and sparse ones become polylines or steps. The widget keeps the frame and traces in a
 * pixmap that invalidate() marks stale, and draws the cursor lines and the zoom rubber band over
 * it on every paint. Mouse handling tracks a left press and drag, then on release either zooms,
 * undoes the zoom or emits clicked.
 */
#include "MyChart.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "SampleAccess.h"

namespace {

// Indices up to SeriesC4 are coloured in groups of four by index / 4: indices 0–3 get the first
// colour, 4–7 the second, and every later one up to SeriesC4 the third.
QColor defaultColor(int index)
{
    if (index <= SeriesC4) {
        const int phase = index / 4;
        return phase == 0 ? QColor(255, 204, 0) : phase == 1 ? QColor(0, 128, 0) : QColor(255, 0, 0);
    }
    switch (index) {
    case SeriesDistance:
        return QColor(0, 0, 255);
    case SeriesSpeed:
        return QColor(0, 0, 160);
    case SeriesI:
        return QColor(128, 0, 128);
    case point1:
        return QColor(255, 255, 0);
    case Point2:
        return QColor(255, 255, 255);
    case Point3:
        return QColor(128, 128, 128);
    case Point4:
        return QColor(255, 0, 255);
    case SeriesY1:
        return QColor(0, 0, 255);
    case SeriesY2:
        return QColor(255, 128, 64);
    default:
        return Qt::black;
    }
}

// Axis step of 1, 2 or 5 times a power of ten giving at least `minPixels` between labels.
double niceStep(double range, double pixels, double minPixels)
{
    // A zero or negative range or width would make log10 below fail, so 1 is returned instead.
    if (range <= 0 || pixels <= 0)
        return 1;
    // raw is the smallest step that keeps minPixels between labels. For range 24 over 400 pixels
    // at 16: raw 0.96, mag 0.1; the steps 0.1, 0.2 and 0.5 are too small, so 1.0 is returned.
    const double raw = range * minPixels / pixels;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw)
            return m * mag;
    return 10 * mag;
}

QString axisLabel(double v, double step)
{
    // Decimals follow the step: 0.5 gives 1 and 0.05 gives 2. The epsilon keeps a step of 0.1,
    // whose -log10 may come out a hair above 1, at one decimal instead of two.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(v, 'f', decimals);
}

// Maps axis values to device pixels of the plot area.
struct DeviceMap {
    QRectF plot;  // device pixels
    double x0, x1, y0, y1;
    double px(double x) const { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); }
    // Device y grows downward, so the bottom of the plot carries y0.
    double py(double y) const { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); }
};

// Column c covers [x0 + c k, x0 + (c + 1) k); the stroke spans [lo, hi] in axis units.
struct Column {
    double lo = 0, hi = 0;
    bool used = false;
};

// Vertical strokes, each stretched to meet the next column so steep edges leave no gap.
// A flat stretch is as thick as the pen, like a line drawn through its points. Equal
// neighbouring strokes merge into one rectangle, so flat stretches cost one fill.
void drawColumns(QPainter& p, const DeviceMap& map, std::vector<Column>& cols)
{
    // The pen width is used in whole pixels, at least 1, and split around the stroke: width 3 puts
    // 1 pixel above and 1 below, width 2 puts 0 above and 1 below.
    const int penPixels = std::max(1, static_cast<int>(p.pen().widthF()));
    const int above = (penPixels - 1) / 2, below = penPixels - 1 - above;
    // Column indices are offsets from the floored left edge of the plot, one column per pixel.
    const int left = static_cast<int>(std::floor(map.plot.left()));
    QVector<QRect> rects;
    // One rectangle covers columns first..last, widened by the pen split on each side.
    auto flush = [&](int first, int last, int top, int bottom) {
        rects.append(QRect(QPoint(left + first - above, top), QPoint(left + last + below, bottom)));
    };
    int runFirst = -1, runTop = 0, runBottom = 0;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        // An unused column ends the current run, so gaps in the trace stay empty.
        if (!cols[c].used) {
            if (runFirst >= 0)
                flush(runFirst, static_cast<int>(c) - 1, runTop, runBottom);
            runFirst = -1;
            continue;
        }
        double lo = cols[c].lo, hi = cols[c].hi;
        // Stretching to the next column closes vertical jumps. If column c is at 2 and column c+1
        // is at 10, column c spans 2..10.
        if (c + 1 < cols.size() && cols[c + 1].used) {
            hi = std::max(hi, cols[c + 1].lo);
            lo = std::min(lo, cols[c + 1].hi);
        }
        // Pixel rows top..bottom inclusive, so a flat column still gets its pixel.
        const int top = static_cast<int>(std::floor(map.py(hi))) - above;
        const int bottom = static_cast<int>(std::floor(map.py(lo))) + below;
        // A column with the same pixel rows as the run only extends it.
        if (runFirst >= 0 && top == runTop && bottom == runBottom)
            continue;
        if (runFirst >= 0)
            flush(runFirst, static_cast<int>(c) - 1, runTop, runBottom);
        runFirst = static_cast<int>(c);
        runTop = top;
        runBottom = bottom;
    }
    // The last run is still open after the loop.
    if (runFirst >= 0)
        flush(runFirst, static_cast<int>(cols.size()) - 1, runTop, runBottom);
    p.save();
    // The rectangles are filled in the pen colour with no outline, so each covers exactly its
    // pixels.
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    p.drawRects(rects);
    p.restore();
}

}  // namespace

MyChart::MyChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyChart"));
    // Mouse tracking makes pointerMoved fire even with no button held.
    setMouseTracking(true);
    // paintEvent covers the whole widget with the cached pixmap, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 200);
    for (int i = 0; i < kSeriesCount; ++i) {
        m_colors[static_cast<std::size_t>(i)] = defaultColor(i);
        // The markers point1..Point4 default to 2 pixels wide and every other series to 1.
        m_penWidths[static_cast<std::size_t>(i)] = (i >= point1 && i <= Point4) ? 2 : 1;
    }
}

// For h = 400 the top margin is 25 and the bottom margin 43.
int MyChart::topMargin(int h) { return static_cast<int>(Nearest(0.01 * h + 21)); }
int MyChart::bottomMargin(int h) { return static_cast<int>(Nearest(0.01 * h + 39)); }

// QRect's right() and bottom() are inclusive, so the margins are taken from those edges.
QRect MyChart::plotRectIn(const QRect& target)
{
    const int h = target.height();
    return QRect(QPoint(target.left() + kLeftMargin, target.top() + topMargin(h)),
                 QPoint(target.right() - kRightMargin, target.bottom() - bottomMargin(h)));
}

void MyChart::invalidate()
{
    // Every change to what paintFrame or paintTraces draws must come through here, or the stale
    // pixmap keeps being shown.
    m_cacheValid = false;
    update();
}

void MyChart::setSeries(int index, ChartSeries s)
{
    // index must be below kSeriesCount; std::array's operator[] does not check it.
    m_series[static_cast<std::size_t>(index)] = std::move(s);
    invalidate();
}

void MyChart::clearSeries(int index) { setSeries(index, ChartSeries{}); }

void MyChart::setReferenceSeries(int index, ChartSeries s)
{
    m_reference[static_cast<std::size_t>(index)] = std::move(s);
    invalidate();
}

void MyChart::clearReferenceSeries()
{
    for (ChartSeries& s : m_reference)
        s = ChartSeries{};
    invalidate();
}

bool MyChart::hasReference() const
{
    // A reference counts as present when any of its series is not Empty.
    return std::any_of(m_reference.begin(), m_reference.end(),
                       [](const ChartSeries& s) { return s.kind != ChartSeries::Kind::Empty; });
}

void MyChart::setReferenceShown(bool shown)
{
    // An unchanged flag returns early, so the cached layer is not rebuilt.
    if (m_referenceShown == shown)
        return;
    m_referenceShown = shown;
    invalidate();
}

void MyChart::clearAllSeries()
{
    // The cursor lines live in m_series as SeriesY1 and SeriesY2, so they are cleared too.
    for (ChartSeries& s : m_series)
        s = ChartSeries{};
    invalidate();
}

QColor MyChart::seriesColor(int index) const { return m_colors[static_cast<std::size_t>(index)]; }
int MyChart::seriesPenWidth(int index) const { return m_penWidths[static_cast<std::size_t>(index)]; }

void MyChart::setSeriesColor(int index, const QColor& c)
{
    m_colors[static_cast<std::size_t>(index)] = c;
    invalidate();
}

void MyChart::setBottomAxis(double max, const QString& title)
{
    // A non-positive max becomes 1, so the x range never has zero width for the divisions in the
    // mappings.
    m_bottomMax = max > 0 ? max : 1;
    m_bottomTitle = title;
    // Returns to the full view without emitting zoomChanged.
    m_x0 = 0;
    m_x1 = m_bottomMax;
    m_y0 = 0;
    m_y1 = 24;
    m_zoomed = false;
    invalidate();
}

void MyChart::setBottomTitle(const QString& title)
{
    m_bottomTitle = title;
    invalidate();
}

void MyChart::setLeftLabelsVisible(bool shown)
{
    m_leftLabels = shown;
    invalidate();
}

void MyChart::setGridVisible(bool shown)
{
    m_grid = shown;
    invalidate();
}

void MyChart::setBackgroundColor(const QColor& c)
{
    m_background = c;
    invalidate();
}

void MyChart::zoomTo(double x0, double x1, double y0, double y1)
{
    // The negated comparisons also reject NaN bounds, and empty or inverted ranges are refused.
    if (!(x1 > x0) || !(y1 > y0))
        return;
    m_x0 = x0;
    m_x1 = x1;
    m_y0 = y0;
    m_y1 = y1;
    m_zoomed = true;
    invalidate();
    emit zoomChanged();
}

void MyChart::undoZoom()
{
    const bool was = m_zoomed;
    m_x0 = 0;
    m_x1 = m_bottomMax;
    m_y0 = 0;
    m_y1 = 24;
    m_zoomed = false;
    invalidate();
    // zoomChanged fires only when a zoom was actually undone.
    if (was)
        emit zoomChanged();
}

void MyChart::setCursorLine(int which, std::optional<double> x)
{
    // Any value of which other than 1 selects T2.
    const int index = which == 1 ? SeriesY1 : SeriesY2;
    ChartSeries s;
    if (x)
        s = ChartSeries::makeLine({ChartPoint{*x, 0.0}, ChartPoint{*x, 24.0}});
    m_series[static_cast<std::size_t>(index)] = std::move(s);
    update();  // the cursor lines are drawn over the cached traces
}

std::optional<double> MyChart::cursorLine(int which) const
{
    const ChartSeries& s = series(which == 1 ? SeriesY1 : SeriesY2);
    // The cursor's position is the x of the line's first point.
    if (s.kind != ChartSeries::Kind::Line || s.line.empty())
        return std::nullopt;
    return s.line.front().x;
}

double MyChart::xValueAt(double widgetX) const
{
    const QRect pr = plotRect();
    // max(1, …) prevents division by zero when the plot collapses. Example: left 34, width 500,
    // view 0..1000, widgetX 284 gives 250 / 500 × 1000 = 500.
    return m_x0 + (widgetX - pr.left()) / std::max(1, pr.width()) * (m_x1 - m_x0);
}

double MyChart::yValueAt(double widgetY) const
{
    const QRect pr = plotRect();
    // Measured up from the bottom edge, because widget y grows downward.
    return m_y0 + (pr.bottom() - widgetY) / std::max(1, pr.height()) * (m_y1 - m_y0);
}

double MyChart::widgetXOf(double xValue) const
{
    const QRect pr = plotRect();
    // The inverse of xValueAt. It relies on m_x1 > m_x0, which zoomTo and setBottomAxis keep.
    return pr.left() + (xValue - m_x0) / (m_x1 - m_x0) * pr.width();
}

void MyChart::paint(QPainter& p, const QRect& target) const
{
    // The report's own margins, when set, replace the designed ones.
    const QRect plot = m_plotMargins ? target.marginsRemoved(*m_plotMargins) : plotRectIn(target);
    paintFrame(p, target, plot);
    paintTraces(p, plot);
    paintOverlay(p, plot);
}

void MyChart::paintFrame(QPainter& p, const QRect& target, const QRect& plot) const
{
    p.save();
    p.fillRect(target, m_background);
    QFont f = p.font();
    f.setPointSizeF(m_textPoints);
    p.setFont(f);
    const QFontMetrics fm(f);

    // Left labels need at least 16 pixels between them; bottom labels need 80, because their
    // numbers are wider.
    const double yStep = niceStep(m_y1 - m_y0, plot.height(), 16);
    const double xStep = niceStep(m_x1 - m_x0, plot.width(), 80);
    auto xAt = [&](double v) { return plot.left() + (v - m_x0) / (m_x1 - m_x0) * plot.width(); };
    auto yAt = [&](double v) { return plot.bottom() - (v - m_y0) / (m_y1 - m_y0) * plot.height(); };

    const QPen gridPen(Qt::white, 0, Qt::DotLine);
    const QPen axisPen(Qt::black, 0);
    // Left axis ticks and labels.
    for (double v = std::ceil(m_y0 / yStep - 1e-9) * yStep; v <= m_y1 + 1e-9; v += yStep) {
        const double y = yAt(v);
        if (m_grid) {
            p.setPen(gridPen);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        p.setPen(axisPen);
        p.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
        // Ticks are drawn even when the numbers are hidden.
        if (!m_leftLabels)
            continue;
        const QString s = axisLabel(v, yStep);
        // Labels are right-aligned in the left margin, ending 6 pixels before the axis.
        p.drawText(QRectF(target.left(), y - fm.height() / 2.0, plot.left() - target.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, s);
    }
    // Bottom axis ticks and labels.
    for (double v = std::ceil(m_x0 / xStep - 1e-9) * xStep; v <= m_x1 + 1e-9; v += xStep) {
        const double x = xAt(v);
        if (m_grid) {
            p.setPen(gridPen);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        p.setPen(axisPen);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        const QString label = axisLabel(v, xStep);
        const double w = fm.horizontalAdvance(label) + 2;
        // Keep the end labels inside the chart.
        const double left = std::clamp(x - w / 2, double(target.left()), double(target.right()) - w);
        p.drawText(QRectF(left, plot.bottom() + 5, w, fm.height()), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.setPen(axisPen);
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // The title sits one text row below the tick labels.
    p.drawText(QRectF(plot.left(), plot.bottom() + 6 + fm.height(), plot.width(), fm.height() + 4),
               Qt::AlignHCenter | Qt::AlignTop, m_bottomTitle);
    p.restore();
}

void MyChart::paintTraces(QPainter& p, const QRect& plot) const
{
    if (plot.width() < 2 || plot.height() < 2)
        return;  // too small to show anything
    p.save();
    // Work in device pixels: one column per device pixel, whatever the painter's scale.
    const QTransform toDevice = p.deviceTransform();
    // The same geometry as the axes: value min on plot.bottom(), max plot.height() above it.
    const QRectF devPlot = toDevice.mapRect(QRectF(plot.left(), plot.bottom() - plot.height(), plot.width(), plot.height()));
    // The horizontal device scale enlarges pen widths, so they keep their logical thickness.
    const double devScale = std::max(1e-6, toDevice.m11());
    // A high-DPI device keeps its own scale below the world transform: undo that too.
    p.resetTransform();
    p.setWorldTransform(p.deviceTransform().inverted());
    // The clip reaches one pixel past the plot, so wide pens at the edges are not cut.
    p.setClipRect(devPlot.adjusted(-1, -1, 1, 1));
    // Without antialiasing, rectangles and lines land on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);

    // One column per device pixel: 500 logical pixels at a pixel ratio of 2 give 1000 columns.
    const int cols = std::max(1, static_cast<int>(std::lround(devPlot.width())));
    // The visible range in the samples of the series being drawn (a reference test at
    // another rate has its own); set per series below.
    double x0 = m_x0, x1 = m_x1;
    DeviceMap map{devPlot, m_x0, m_x1, m_y0, m_y1};
    // Samples per column: a view of 0..1000 over 500 columns gives k = 2.
    double k = (x1 - x0) / cols;  // samples per column

    auto penFor = [&](int index, const ChartSeries& s, bool reference) {
        QColor c = m_colors[static_cast<std::size_t>(index)];
        // A series' own point colour overrides the configured colour.
        if (s.pointColor)
            c = QColor((*s.pointColor)[0], (*s.pointColor)[1], (*s.pointColor)[2]);
        // Reference traces use the dimmed colour and a width of one logical pixel, whatever the
        // series' width.
        double width = std::max(1.0, std::round(m_penWidths[static_cast<std::size_t>(index)] * devScale));
        if (reference) {
            c.setAlpha(kReferenceAlpha);
            width = std::max(1.0, std::round(devScale));
        }
        QPen pen(c, width);
        // Flat caps keep stroke ends from reaching past their points.
        pen.setCapStyle(Qt::FlatCap);
        if (index == SeriesY1 || index == SeriesY2)
            pen.setStyle(Qt::DotLine);
        return pen;
    };
    // The points from one before the view to one after it, as a polyline (steps for contacts).
    auto drawPoints = [&](const ChartSeries& s, double margin) {
        QPolygonF poly;
        s.forEachPoint(x0 - margin, x1 + margin,
                       [&](const ChartPoint& pt) { poly.append(QPointF(map.px(pt.x), map.py(pt.y))); });
        // A single visible point is drawn as a point.
        if (poly.size() == 1)
            p.drawPoint(poly.front());
        else
            p.drawPolyline(poly);
    };
    // Steps through the points (contacts zoomed in): every stroke is axis-aligned, so they
    // are filled as rectangles, which the raster engine does far faster than a polyline.
    auto drawSteps = [&](const ChartSeries& s) {
        // Each point adds a horizontal stroke at the previous level, reaching to this x, and then
        // a vertical stroke at x when the level changes. Pen widths are split as in drawColumns.
        const int w = std::max(1, static_cast<int>(p.pen().widthF()));
        const int before = (w - 1) / 2, after = w - 1 - before;
        QVector<QRect> rects;
        bool first = true;
        int px = 0, py = 0;
        s.forEachPoint(x0 - 1, x1 + 1, [&](const ChartPoint& pt) {
            const int x = static_cast<int>(std::floor(map.px(pt.x)));
            const int y = static_cast<int>(std::floor(map.py(pt.y)));
            if (!first) {
                rects.append(QRect(QPoint(std::min(px, x) - before, py - before), QPoint(std::max(px, x) + after, py + after)));
                if (y != py)
                    rects.append(QRect(QPoint(x - before, std::min(py, y) - before), QPoint(x + after, std::max(py, y) + after)));
            }
            first = false;
            px = x;
            py = y;
        });
        // If only one point is visible, a w×w square marks it.
        if (rects.isEmpty() && !first)
            rects.append(QRect(px - before, py - before, w, w));
        p.save();
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawRects(rects);
        p.restore();
    };

    // Contact columns are summarised once per contact source and range, for all twelve channels.
    std::shared_ptr<const ContactPyramid> contactSource;
    double contactX0 = 0, contactK = 0;
    std::vector<ContactSummary> contactCols;
    std::vector<char> contactColUsed;
    auto summarise = [&](const std::shared_ptr<const ContactPyramid>& source) {
        // The summary is reused while the source, x0 and k are unchanged, so channels sharing a
        // pyramid query it only once.
        if (source == contactSource && contactX0 == x0 && contactK == k)
            return;
        contactSource = source;
        contactX0 = x0;
        contactK = k;
        contactCols.assign(static_cast<std::size_t>(cols), ContactSummary{});
        contactColUsed.assign(static_cast<std::size_t>(cols), 0);
        for (int c = 0; c < cols; ++c) {
            // Column c covers samples [ceil(x0 + ck), ceil(x0 + (c+1)k)), clamped at 0. With x0 =
            // 0 and k = 2.5, column 1 covers samples 3 and 4. Columns left of sample 0 get a == b
            // and stay unused.
            const double a = std::max(0.0, std::ceil(x0 + c * k));
            const double b = std::max(0.0, std::ceil(x0 + (c + 1) * k));
            if (b > a)
                contactColUsed[static_cast<std::size_t>(c)] = source->query(
                    static_cast<std::size_t>(a), static_cast<std::size_t>(b), contactCols[static_cast<std::size_t>(c)]);
        }
    };

    // The column buffer is shared by all series, and each path resets used before filling it.
    std::vector<Column> columns(static_cast<std::size_t>(cols));
    auto drawSeries = [&](const ChartSeries& s) {
        if (s.kind == ChartSeries::Kind::Line) {
            // Cursor-style lines are drawn whole, whatever the view.
            drawPoints(s, 1e300);
            return;
        }
        if (s.kind == ChartSeries::Kind::Analog) {
            const AnalogTrace& a = s.analog;
            if (a.count() == 0)
                return;
            // At two samples per column or fewer, a polyline through the real points shows more
            // than min/max columns would.
            if (k / a.xStride <= 2) {
                drawPoints(s, a.xStride);
                return;
            }
            for (int c = 0; c < cols; ++c) {
                // Sample indices come in the trace's own units through its origin and stride. With
                // origin 0, stride 1, x0 0 and k 4, column 2 covers samples 8..11.
                const double lo = std::ceil((x0 + c * k - a.xOrigin) / a.xStride);
                const double hi = std::ceil((x0 + (c + 1) * k - a.xOrigin) / a.xStride);
                Column& col = columns[static_cast<std::size_t>(c)];
                col.used = false;
                const double first = std::max(0.0, lo);
                // The range is cut to the samples the trace has.
                const double last = std::min(static_cast<double>(a.count()), hi);
                if (last <= first)
                    continue;
                const MinMax mm = a.source->query(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
                // scale may be negative, which swaps min and max, so both ends are ordered again.
                const double y1 = a.offset + a.scale * mm.min, y2 = a.offset + a.scale * mm.max;
                col = Column{std::min(y1, y2), std::max(y1, y2), true};
            }
            drawColumns(p, map, columns);
            return;
        }
        // Contact trace.
        const ContactTrace& t = s.contact;
        // Without a source or any sample there is nothing to draw.
        if (!t.source || t.lastSample < 0)
            return;
        // Below half a sample per column, each sample is wide enough to draw as an exact step.
        if (k < 0.5) {
            drawSteps(s);
            return;
        }
        if (k <= 2) {
            // Two samples or fewer per column: each column takes the levels the steps pass
            // through in it, the level carried in from the left included.
            for (Column& col : columns)
                col.used = false;
            auto add = [&](int c, double y) {
                if (c < 0 || c >= cols)
                    return;
                Column& col = columns[static_cast<std::size_t>(c)];
                col = col.used ? Column{std::min(col.lo, y), std::max(col.hi, y), true} : Column{y, y, true};
            };
            bool first = true;
            int prevCol = 0;
            double prevY = 0;
            s.forEachPoint(x0 - 1, x1 + 1, [&](const ChartPoint& pt) {
                // Column index relative to the floored plot edge, matching drawColumns.
                const int c = static_cast<int>(std::floor(map.px(pt.x) - std::floor(devPlot.left())));
                if (!first)
                    for (int h = std::max(prevCol, 0); h <= std::min(c, cols - 1); ++h)
                        add(h, prevY);
                add(c, pt.y);
                first = false;
                prevCol = c;
                prevY = pt.y;
            });
            drawColumns(p, map, columns);
            return;
        }
        summarise(t.source);
        // Channels count from 1: channel 1 tests bit 0x0001.
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (t.channel - 1));
        for (int c = 0; c < cols; ++c) {
            Column& col = columns[static_cast<std::size_t>(c)];
            col.used = false;
            // Columns past the trace's last sample stay empty.
            if (!contactColUsed[static_cast<std::size_t>(c)] || std::ceil(x0 + c * k) > t.lastSample)
                continue;
            const ContactSummary& sum = contactCols[static_cast<std::size_t>(c)];
            double lo = 1e300, hi = -1e300;
            auto add = [&](double y) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            };
            // A column spans every level its samples reach: the open level, the closed level and,
            // for bars, the floor level when low is set or extraStep is positive.
            if (sum.anyOpen() & bit)
                add(t.yOpen);
            if (sum.anyClosed & bit) {
                add(t.yClosed);
                if (t.bar && ((sum.low & bit) || t.extraStep > 0))
                    add(t.yFloor);
            }
            col = Column{lo, hi, true};
        }
        drawColumns(p, map, columns);
    };

    // The reference test first, so every current trace lies over it.
    for (const bool reference : {true, false}) {
        if (reference && !m_referenceShown)
            continue;
        const ChartSeriesSet& set = reference ? m_reference : m_series;
        for (int index = 0; index < kSeriesCount; ++index) {
            if (index == SeriesY1 || index == SeriesY2)
                continue;  // drawn over the cached layer
            const ChartSeries& s = set[static_cast<std::size_t>(index)];
            if (s.kind == ChartSeries::Kind::Empty)
                continue;
            // xScale turns view samples into the series' own samples: with scale 10, a view of
            // 0..1000 becomes 0..100, and k is recomputed from that range.
            const double scale = s.xScale > 0 ? s.xScale : 1.0;
            x0 = m_x0 / scale;
            x1 = m_x1 / scale;
            map = DeviceMap{devPlot, x0, x1, m_y0, m_y1};
            k = (x1 - x0) / cols;
            // The pen must be set first, because drawColumns and drawSteps read its width and
            // colour.
            p.setPen(penFor(index, s, reference));
            drawSeries(s);
        }
    }
    p.restore();
}

void MyChart::paintOverlay(QPainter& p, const QRect& plot) const
{
    p.save();
    // The extra pixel on the right and bottom lets lines on the inclusive QRect edges show.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    for (int index : {SeriesY1, SeriesY2}) {
        const ChartSeries& s = m_series[static_cast<std::size_t>(index)];
        if (s.kind != ChartSeries::Kind::Line || s.line.size() < 2)
            continue;
        // Cursor lines are always 1 pixel and dotted, whatever their configured pen width.
        QPen pen(m_colors[static_cast<std::size_t>(index)], 1, Qt::DotLine);
        p.setPen(pen);
        auto at = [&](const ChartPoint& pt) {
            // The overlay is drawn in logical coordinates, with the same mapping as xValueAt
            // inverted.
            return QPointF(plot.left() + (pt.x - m_x0) / (m_x1 - m_x0) * plot.width(),
                           plot.bottom() - (pt.y - m_y0) / (m_y1 - m_y0) * plot.height());
        };
        for (std::size_t i = 1; i < s.line.size(); ++i)
            p.drawLine(at(s.line[i - 1]), at(s.line[i]));
    }
    p.restore();
}

void MyChart::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const QSize devSize = size() * dpr;
    // The layer is rebuilt when stale, or when the widget size or pixel ratio has changed, for
    // example on a screen with another ratio.
    if (!m_cacheValid || m_cache.size() != devSize || m_cache.devicePixelRatioF() != dpr) {
        // The pixmap is sized in device pixels and tagged with the ratio, so painting into it uses
        // logical coordinates.
        m_cache = QPixmap(devSize);
        m_cache.setDevicePixelRatio(dpr);
        QPainter cp(&m_cache);
        // The cache uses the designed margins, the same rectangle plotRect() gives to the mouse
        // mappings and the overlay.
        const QRect plot = plotRectIn(rect());
        paintFrame(cp, rect(), plot);
        paintTraces(cp, plot);
        m_cacheValid = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);
    paintOverlay(p, plotRect());
    // The rubber band runs from the press to the current position, normalized for any drag
    // direction.
    if (m_dragging) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRect(m_pressPos, m_dragPos).normalized());
    }
}

void MyChart::resizeEvent(QResizeEvent*) { m_cacheValid = false; }

// Only the left button starts press tracking, but every button is reported through buttonPressed.
void MyChart::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragging = false;
        m_pressPos = e->position().toPoint();
        m_dragPos = m_pressPos;
    }
    emit buttonPressed(e->button(), e->position().toPoint());
}

void MyChart::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        // A move of (2, 1) has Manhattan length 3, which starts a drag. Once set, the flag stays
        // until release.
        if ((pos - m_pressPos).manhattanLength() >= kDragPixels)
            m_dragging = true;
        if (m_dragging) {
            m_dragPos = pos;
            update();
        }
    }
    // Emitted on every move, with axis values even outside the plot.
    emit pointerMoved(xValueAt(pos.x()), yValueAt(pos.y()), e->buttons());
}

void MyChart::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_pressed) {
        const QPoint pos = e->position().toPoint();
        // With zoom disabled, a drag ends in neither a zoom nor a click.
        if (m_dragging && m_zoomEnabled) {
            const QPoint d = pos - m_pressPos;
            if (d.x() > 0 && d.y() > 0) {
                // Right-down drag: y runs from the release point (lower) to the press point
                // (upper), because widget y grows downward. A rightward-up drag or a purely
                // vertical one does nothing.
                zoomTo(xValueAt(m_pressPos.x()), xValueAt(pos.x()), yValueAt(pos.y()), yValueAt(m_pressPos.y()));
            } else if (d.x() < 0) {
                // Dragging leftwards undoes the zoom.
                undoZoom();
            }
        } else if (!m_dragging) {
            // Only a release without a drag counts as a click.
            emit clicked(xValueAt(pos.x()), yValueAt(pos.y()));
        }
        m_pressed = false;
        const bool wasDragging = m_dragging;
        m_dragging = false;
        // Repainting erases the rubber band.
        if (wasDragging)
            update();
    }
    // buttonReleased follows every release, after any zoom or click it caused.
    emit buttonReleased(e->button());
}
