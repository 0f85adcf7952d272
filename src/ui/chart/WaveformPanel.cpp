/*
 * Joins the button column, the chart and the reading panel, and keeps them consistent with the
 * current capture, the analysis results and an optional reference test. fullRedraw stores the
 * results and the capture, rebuilds every series and hands the samples to the CursorMeasure, while
 * button clicks redraw only the affected band. After any change to the chart's series,
 * syncReference rebuilds the dimmed reference series from what the chart now shows. Chart mouse
 * signals and, through an application-wide event filter, the Enter, Esc and arrow keys drive the
 * measure. The cursor lines and reading fields are refreshed afterwards, and the button layout
 * follows the chart's height.
 */
#include "WaveformPanel.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "MyChart.h"
#include "PanBtnBar.h"
#include "Panel3.h"

namespace {

// The speed-point crosses: two strokes of +-2 ms and +-10 counts around each point.
std::array<MarkerStroke, 4> markerStrokes(SpeedPoint a, SpeedPoint b, int spp)
{
    // For example, spp = 10 gives dx = 200 samples on each side of the point.
    const int dx = 20 * spp;
    auto stroke = [&](SpeedPoint p, int from, int to) {
        return MarkerStroke{p.index - dx, p.index + dx, p.travel + from, p.travel + to};
    };
    // Each point gets a rising and a falling stroke that cross at the point, and point a's two
    // strokes come first.
    return {stroke(a, -10, 10), stroke(a, 10, -10), stroke(b, -10, 10), stroke(b, 10, -10)};
}

}  // namespace

WaveformPanel::WaveformPanel(MeasurementModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("WaveformPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_buttons = new PanBtnBar(this);
    m_chart = new MyChart(this);
    // m_measure is a member object already constructed when the body runs, so the panel can hold a
    // reference to it.
    m_panel3 = new TPanel3(m_measure, this);
    row->addWidget(m_buttons);
    // Only the chart stretches; the button bar and the panel keep their own widths.
    row->addWidget(m_chart, 1);
    row->addWidget(m_panel3);
    // The chart's own Resize and Show events reposition the buttons, as handled in eventFilter.
    m_chart->installEventFilter(this);

    connect(m_chart, &MyChart::pointerMoved, this, [this](double x, double, Qt::MouseButtons) {
        if (!dataLoaded())
            return;
        // isDragging lets the measure apply its drag rule, and the fields are redrawn on every
        // move.
        m_measure.pointerMoved(x, m_chart->isDragging());
        m_panel3->showFields();
    });
    connect(m_chart, &MyChart::buttonPressed, this, [this](Qt::MouseButton b, QPoint) {
        if (!dataLoaded())
            return;
        if (b == Qt::LeftButton) {
            m_measure.leftPressed();
        } else if (b == Qt::RightButton) {
            m_measure.escape();
            syncCursorLines();
        }
    });
    connect(m_chart, &MyChart::buttonReleased, this, [this](Qt::MouseButton) {
        // Unlike the other chart handlers, this one has no dataLoaded check, so every release
        // reaches the measure.
        m_measure.buttonReleased();
        m_panel3->showFields();
        syncCursorLines();
    });
    connect(m_chart, &MyChart::clicked, this, [this](double x, double) {
        if (!dataLoaded())
            return;
        m_measure.place(x);
        syncCursorLines();
        m_panel3->showFields();
    });
    // Typing in T1 or T2 moves the lines, and a click on those edits is forwarded to the main
    // window.
    connect(m_panel3, &TPanel3::cursorEdited, this, &WaveformPanel::syncCursorLines);
    connect(m_panel3, &TPanel3::cursorFieldClicked, this, &WaveformPanel::cursorFieldClicked);
    connect(m_buttons, &PanBtnBar::channelClicked, this, &WaveformPanel::channelButtonClicked);
    connect(m_buttons, &PanBtnBar::travelClicked, this, &WaveformPanel::travelButtonClicked);

    // Enter, Esc and the arrows reach the cursors before the focused control sees them.
    qApp->installEventFilter(this);
}

// Removes the application-wide filter that the constructor installed.
WaveformPanel::~WaveformPanel() { qApp->removeEventFilter(this); }

ChartView WaveformPanel::chartView() const
{
    return m_buttons->travelShown() ? ChartView::Travel : ChartView::Velocity;
}

// Both the model flag and a capture are required; clearAnalysis drops the capture, which stops key
// and mouse handling.
bool WaveformPanel::dataLoaded() const { return m_model.gbHaveData && m_capture != nullptr; }

void WaveformPanel::fullRedraw(std::shared_ptr<const SampleSet> samples, const AnalysisResults& results,
                               const ChartValues& values)
{
    // Builds the capture on the calling thread, then takes the capture path.
    fullRedraw(makeChartCapture(m_model, std::move(samples)), results, values);
}

void WaveformPanel::fullRedraw(std::shared_ptr<const ChartCapture> capture, const AnalysisResults& results,
                               const ChartValues& values)
{
    // The results and values are kept because drawMiddleBand and syncReference read m_results on
    // later clicks.
    m_results = results;
    m_values = values;
    m_capture = std::move(capture);
    const ChartCapture& c = *m_capture;

    m_measure.resetQueue();
    // spp 10 selects "T(0.01ms)" as the axis title, and any other value selects "T(0.1ms)".
    m_chart->setBottomAxis(c.sampleCount, c.spp == 10 ? QStringLiteral("T(0.01ms)") : QStringLiteral("T(0.1ms)"));
    m_chart->clearAllSeries();

    const bool bar = m_model.gZhuXin;
    const int interval = m_model.TestSettings.iTimeInterval;
    // Channel k goes to series SeriesA1 + k - 1; disabled channels stay cleared.
    for (int k = 1; k <= 12; ++k)
        if (channelEnabled(m_model.TestSettings, k))
            m_chart->setSeries(SeriesA1 + k - 1, fullContactSeries(c, k, bar, interval));
    // Only one middle trace is drawn, chosen by the pair's state. The markers need both the travel
    // view and values.markersShown.
    if (chartView() == ChartView::Travel) {
        m_chart->setSeries(SeriesDistance, fullTravelSeries(c, results));
        if (values.markersShown)
            for (int i = 0; i < 4; ++i)
                m_chart->setSeries(point1 + i, fullMarkerSeries(results, values.markers[static_cast<std::size_t>(i)]));
    } else {
        m_chart->setSeries(SeriesSpeed, fullVelocitySeries(c, results));
    }
    m_chart->setSeries(SeriesI, fullCurrentSeries(c, results));

    m_buttons->lblMaxXQ->setText(QString::fromStdString(values.lblMaxXQ));
    m_buttons->lblMaxDg->setText(QString::fromStdString(values.lblMaxDg));
    m_buttons->lblMaxDg1->setText(QString::fromStdString(values.lblMaxDg1));

    // syncReference must run after every setSeries above, because it copies from
    // m_chart->series(i).
    m_measure.setData(c.samples, c.lastDrawn());
    syncReference();
    syncCursorLines();
}

void WaveformPanel::setReference(std::shared_ptr<const ReferenceCapture> reference)
{
    m_reference = std::move(reference);
    syncReference();
    m_panel3->showFields();
}

void WaveformPanel::syncReference()
{
    // Old reference series are cleared first, so none outlive a redraw or a removed reference.
    m_chart->clearReferenceSeries();
    const bool shown = m_reference && m_reference->capture;
    m_panel3->setReferenceVisible(shown);
    if (!shown) {
        m_measure.setReference(nullptr, 0);
        return;
    }
    m_measure.setReference(m_reference->capture->samples, m_reference->capture->lastDrawn());
    // Without a capture the measure still receives the reference samples, but no dimmed traces are
    // drawn.
    if (!m_capture)
        return;
    // Every series slot gets a reference counterpart built from what the chart currently holds in
    // that slot.
    for (int i = 0; i < kSeriesCount; ++i)
        m_chart->setReferenceSeries(
            i, referenceSeriesFor(i, m_chart->series(i), *m_capture, m_results.TravelInverted, *m_reference));
}

void WaveformPanel::clearAnalysis()
{
    // The capture is reset first, so syncReference below draws no reference traces but still hands
    // the reference to the measure.
    m_capture.reset();
    m_chart->clearAllSeries();
    for (QLabel* l : {m_buttons->lblMaxXQ, m_buttons->lblMaxDg, m_buttons->lblMaxDg1})
        l->clear();
    m_measure.clearAll();
    syncReference();
    m_panel3->showFields();
    syncCursorLines();
}

void WaveformPanel::resetCursorNumber() { m_measure.resetCursorNumber(); }

void WaveformPanel::setBackground(int red, int green, int blue) { m_chart->setBackgroundColor(QColor(red, green, blue)); }

void WaveformPanel::channelButtonClicked(int channel, bool down)
{
    m_chart->undoZoom();
    // g is the zero-based first index of the clicked channel's group. Channel 6 gives g = 4, which
    // clears SeriesA1 + 4 through + 7, the B1..B4 traces.
    const int g = 4 * ((channel - 1) / 4);
    for (int j = g; j < g + 4; ++j)
        m_chart->clearSeries(SeriesA1 + j);
    if (!m_capture) {
        syncReference();
        return;
    }
    const bool bar = m_model.gZhuXin;
    const int interval = m_model.TestSettings.iTimeInterval;
    // A down click draws the clicked channel alone; an up click redraws every enabled channel of
    // its group.
    if (down) {
        if (channelEnabled(m_model.TestSettings, channel))
            m_chart->setSeries(SeriesA1 + channel - 1, buttonContactSeries(*m_capture, channel, true, bar, interval));
    } else {
        for (int k = g + 1; k <= g + 4; ++k)
            if (channelEnabled(m_model.TestSettings, k))
                m_chart->setSeries(SeriesA1 + k - 1, buttonContactSeries(*m_capture, k, false, bar, interval));
    }
    // The reference traces are rebuilt to follow the changed series.
    syncReference();
}

void WaveformPanel::travelButtonClicked(bool travel)
{
    m_chart->undoZoom();
    // The pair is set here too, so the method also works as a command from outside the buttons.
    m_buttons->showTravel(travel);
    drawMiddleBand();
    syncReference();
}

void WaveformPanel::drawMiddleBand()
{
    // Both middle traces and all four marker series are cleared, so switching views leaves nothing
    // of the other view.
    for (int i : {int(SeriesDistance), int(SeriesSpeed), int(point1), int(Point2), int(Point3), int(Point4)})
        m_chart->clearSeries(i);
    if (!m_capture)
        return;
    const ChartCapture& c = *m_capture;
    const SampleSet& s = *c.samples;
    if (m_buttons->travelShown()) {
        ButtonTravel t = buttonTravelSeries(c, m_results.TravelInverted);
        m_chart->setSeries(SeriesDistance, std::move(t.series));
        m_buttons->lblMaxDg->setText(QString::fromStdString(t.lblMaxDg));
        m_buttons->lblMaxDg1->setText(QString::fromStdString(t.lblMaxDg1));
        // The second speed point is searched from the first point's index. The strokes use the
        // travel trace's offset and scale so that they land on it.
        if (t.markersShown) {
            const SpeedPoint a = SpeedPoint1(s, m_results, 1);
            const SpeedPoint b = SpeedPoint2(s, m_results, a.index, 1);
            const auto strokes = markerStrokes(a, b, c.spp);
            for (int i = 0; i < 4; ++i)
                m_chart->setSeries(point1 + i, markerSeriesWith(strokes[static_cast<std::size_t>(i)], t.offset, t.scale));
        }
    } else {
        m_chart->setSeries(SeriesSpeed, buttonVelocitySeries(c));
        // In the velocity view only lblMaxDg is filled, with the formatted maximum velocity.
        m_buttons->lblMaxDg->setText(QString::fromStdString(FormatVelocity(SpeedViewMaximum(s, m_results))));
        m_buttons->lblMaxDg1->clear();
    }
}

void WaveformPanel::syncCursorLines()
{
    m_chart->setCursorLine(1, m_measure.line(1));
    m_chart->setCursorLine(2, m_measure.line(2));
}

void WaveformPanel::placeFromPointer()
{
    // The global pointer position is mapped into chart pixels, and xValueAt turns that pixel
    // column into an axis value.
    const QPoint pos = m_chart->mapFromGlobal(QCursor::pos());
    m_measure.place(m_chart->xValueAt(pos.x()));
    syncCursorLines();
    m_panel3->showFields();
}

bool WaveformPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the chart handle its own resize and show as well.
    if (watched == m_chart && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        m_buttons->applyLayout(m_chart->height());
        return false;
    }
    // Keys are acted on only with data loaded, the panel visible and its window active; otherwise
    // they pass through untouched.
    if (event->type() != QEvent::KeyPress || !dataLoaded() || !isVisible() || !window()->isActiveWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // An ignored key travels up the parent chain and passes the filter again at each step;
    // act only where it starts, at the focus widget (or the window when nothing has focus).
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    if (watched != first)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        placeFromPointer();
        break;
    case Qt::Key_Escape:
        m_measure.escape();
        syncCursorLines();
        break;
    case Qt::Key_Left:
        // The arrow keys move the mouse pointer by one screen pixel, so a following Enter places a
        // cursor at the new position.
        QCursor::setPos(QCursor::pos() - QPoint(1, 0));
        break;
    case Qt::Key_Right:
        QCursor::setPos(QCursor::pos() + QPoint(1, 0));
        break;
    default:
        break;
    }
    // Keys are never consumed, so the focused control still receives them.
    return false;
}

void WaveformPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The panel's resize can change the chart's height, and the button column is laid out from the
    // chart's height rather than the panel's.
    m_buttons->applyLayout(m_chart->height());
}

void WaveformPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Placement is redone once the chart has the size it is shown at.
    m_buttons->applyLayout(m_chart->height());
}
