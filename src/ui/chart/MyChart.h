#pragma once
// MyChart: the waveform chart. Left axis fixed 0..24, bottom axis in samples, white grid,
// series as compact descriptions (ChartSeries.h) drawn by per-pixel-column min/max through
// the sample pyramids. Paints onto any QPainter (widget, image, printer) through paint();
// the widget caches the trace layer in a pixmap and draws cursor lines and the zoom rubber
// band over it. Rectangle zoom by dragging right-down; dragging left (or undoZoom) undoes.
// Interface thread only.

#include <optional>

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "ChartSeries.h"

class QPainter;

class MyChart : public QWidget {
    Q_OBJECT
public:
    explicit MyChart(QWidget* parent = nullptr);

    // Margins of the plot area inside a chart of height h (pixels). They follow the button
    // column's formula, so the 24 axis units line up with PanBtnBar's rows.
    static int topMargin(int h);     // round(0.01 h + 21)
    static int bottomMargin(int h);  // round(0.01 h + 39)
    static constexpr int kLeftMargin = 34;
    static constexpr int kRightMargin = 12;

    // Series, by SeriesIndex. Setting or clearing repaints.
    const ChartSeries& series(int index) const { return m_series[static_cast<std::size_t>(index)]; }
    void setSeries(int index, ChartSeries s);
    void clearSeries(int index);
    void clearAllSeries();  // every series, cursor lines included

    // The reference test's traces, drawn dimmed (the series' colour at low alpha, one pixel)
    // beneath all current series, with the same ranges, zoom and decimation. Only the
    // widget shows them; paint() leaves them out while referenceShown() is false.
    const ChartSeries& referenceSeries(int index) const { return m_reference[static_cast<std::size_t>(index)]; }
    void setReferenceSeries(int index, ChartSeries s);
    void clearReferenceSeries();
    bool hasReference() const;
    void setReferenceShown(bool shown);
    bool referenceShown() const { return m_referenceShown; }
    static constexpr int kReferenceAlpha = 110;

    // Colour and pen width of each series (defaults as designed; markers 2 pixels wide).
    QColor seriesColor(int index) const;
    int seriesPenWidth(int index) const;
    void setSeriesColor(int index, const QColor& c);

    // Bottom axis: 0..max samples, with its title ("T(0.01ms)" or "T(0.1ms)").
    void setBottomAxis(double max, const QString& title);
    void setBottomTitle(const QString& title);
    double bottomMax() const { return m_bottomMax; }
    QString bottomTitle() const { return m_bottomTitle; }

    // The numbers of the left axis (the report's copy hides them).
    void setLeftLabelsVisible(bool shown);
    void setGridVisible(bool shown);
    bool gridVisible() const { return m_grid; }
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return m_background; }

    // Zoom. The full view is 0..bottomMax by 0..24.
    void zoomTo(double x0, double x1, double y0, double y1);
    void undoZoom();
    bool isZoomed() const { return m_zoomed; }
    double viewXMin() const { return m_x0; }
    double viewXMax() const { return m_x1; }
    double viewYMin() const { return m_y0; }
    double viewYMax() const { return m_y1; }

    // Cursor lines T1 (1) and T2 (2): a vertical line over the full height at sample x,
    // or none. Shorthand for SeriesY1 / SeriesY2 as two-point lines.
    void setCursorLine(int which, std::optional<double> x);
    std::optional<double> cursorLine(int which) const;

    // Widget position <-> axis values (inside or outside the plot area).
    QRect plotRect() const { return plotRectIn(rect()); }
    double xValueAt(double widgetX) const;
    double yValueAt(double widgetY) const;
    double widgetXOf(double xValue) const;

    // Draws the whole chart (background, grid, axes, traces, markers, cursor lines) into
    // `target` of any painter, with the current ranges. Cost grows with the width of
    // `target` in device pixels, not with the capture length. Margins and pens are in the
    // painter's logical pixels: on a printer, scale the painter to about 96 units per inch
    // first; traces still get one column per device pixel.
    void paint(QPainter& p, const QRect& target) const;
    static QRect plotRectIn(const QRect& target);

    // The report's copy: its own plot margins instead of the designed ones, and the point
    // size of the axis texts in the painter's units (8 by default).
    void setPlotMargins(const QMargins& margins) { m_plotMargins = margins; }
    void setTextPointSize(double points) { m_textPoints = points; }

    // When false, mouse presses, drags and wheel do not zoom (the report's copy).
    void setZoomEnabled(bool on) { m_zoomEnabled = on; }
    // True while the left button drags (moved at least kDragPixels since the press).
    bool isDragging() const { return m_dragging; }
    static constexpr int kDragPixels = 3;

signals:
    // Mouse over the chart, with the pointer's axis values.
    void pointerMoved(double xValue, double yValue, Qt::MouseButtons buttons);
    void buttonPressed(Qt::MouseButton button, QPoint pos);
    void buttonReleased(Qt::MouseButton button);
    // A left press and release without a drag.
    void clicked(double xValue, double yValue);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void paintTraces(QPainter& p, const QRect& plot) const;
    void paintFrame(QPainter& p, const QRect& target, const QRect& plot) const;
    void paintOverlay(QPainter& p, const QRect& plot) const;
    void invalidate();

    ChartSeriesSet m_series;
    ChartSeriesSet m_reference;
    bool m_referenceShown = true;
    std::array<QColor, kSeriesCount> m_colors;
    std::array<int, kSeriesCount> m_penWidths;
    double m_bottomMax = 1000;
    QString m_bottomTitle = QStringLiteral("T(0.1ms)");
    bool m_grid = true;
    bool m_leftLabels = true;
    QColor m_background = QColor(192, 192, 192);
    std::optional<QMargins> m_plotMargins;
    double m_textPoints = 8;

    double m_x0 = 0, m_x1 = 1000, m_y0 = 0, m_y1 = 24;
    bool m_zoomed = false;
    bool m_zoomEnabled = true;

    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos, m_dragPos;

    // Trace layer cache: valid while ranges, size, pixel ratio and series are unchanged.
    mutable QPixmap m_cache;
    mutable bool m_cacheValid = false;
};
