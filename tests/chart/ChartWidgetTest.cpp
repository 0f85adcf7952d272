// The chart page's widgets offscreen: button column layout, channel and travel buttons,
// mouse and keys on the chart, and what the decimated drawing keeps visible.
#include <QtTest>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "ChartFixture.h"
#include "MyChart.h"
#include "PanBtnBar.h"
#include "Panel3.h"
#include "WaveformPanel.h"

namespace {

// One chart page over its own model and analysis state. The panel is built from the model, so the
// model must outlive it; member order guarantees that.
struct Page {
    MeasurementModel model;
    AnalysisState state;
    std::unique_ptr<WaveformPanel> panel;

    explicit Page(const chartfixture::Shape& shape = {}, bool loadData = true)
    {
        // The colour fields are set before the panel is constructed from the model.
        model.red = model.green = model.blue = 192;
        panel = std::make_unique<WaveformPanel>(model);
        panel->resize(1200, 700);
        panel->show();
        // loadData false leaves a shown page with no capture, which the no-data tests use.
        if (!loadData)
            return;
        chartfixture::makeCapture(model, shape);
        redraw();
    }
    void redraw()
    {
        // The analysis fills state.results and state.chart first; fullRedraw then draws a snapshot
        // of the model with those values.
        RunFullAnalysis(model, state, panel->chartView());
        panel->fullRedraw(TakeSnapshot(model), state.results, state.chart);
    }
    MyChart* chart() const { return panel->chart(); }
    PanBtnBar* buttons() const { return panel->buttons(); }
    TPanel3* panel3() const { return panel->panel3(); }
    // Maps chart coordinates to widget pixels. The y axis spans 0..24 from the plot's bottom edge
    // up, so y = 12 lands halfway up the plot.
    QPoint at(double x, double y) const
    {
        const QRect pr = chart()->plotRect();
        return QPoint(qRound(chart()->widgetXOf(x)), qRound(pr.bottom() - y / 24.0 * pr.height()));
    }
};

// A pointer movement over the chart (delivered directly: offscreen has no real pointer).
void moveTo(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    // Sent straight to the widget. The buttons argument marks a drag in progress, even though no
    // press is pending from a real pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Compares RGB only, masking off alpha, and clamps the row range to the image.
bool columnHasColor(const QImage& img, int x, int yFrom, int yTo, QRgb rgb)
{
    for (int y = std::max(0, yFrom); y <= std::min(img.height() - 1, yTo); ++y)
        if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
            return true;
    return false;
}

}  // namespace

// QtTest runs each private slot as a test case; a slot ending in _data supplies rows to the slot
// of the same name.
class ChartWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void buttonColumnLayout_data();
    void buttonColumnLayout();
    void plotAreaMatchesTheButtonRows();
    void channelButtonsSoloAndRelease();
    void disabledChannelStaysEmpty();
    void travelAndVelocityButtons();
    void fullRedrawResetsZoomAndCursors();
    void clickPlacesCursorsAndDragZooms();
    void rightButtonActsAsEsc();
    void keysPlaceAtThePointer();
    void withoutDataTheMouseDoesNothing();
    void typingInT1MovesTheLine();
    void decimationKeepsOneSampleEvents();
    void zoomedInBounceStaysVisible_data();
    void zoomedInBounceStaysVisible();
    void styleChangeRedrawsWithoutTouchingTheAxis();
    void emptyOrShortBuffersDrawSafely();
};

void ChartWidgetTest::buttonColumnLayout_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<QList<int>>("tops");  // A1, C4, lblMaxDg, lbldg, SBDistance, sBSpeed,
                                           // lblMaxDg1, lblMaxXQ, lblxq, sBI
    QTest::newRow("600") << 600 << QList<int>{29, 271, 291, 337, 359, 381, 454, 467, 491, 513};
    // row = 797 / 24: row x 12 is 398.5, so C4 and lblMaxDg round half to even.
    QTest::newRow("875") << 875 << QList<int>{43, 408, 428, 508, 541, 575, 681, 694, 741, 774};
    // e = round(28.5) = 28 and b = round(46.5) = 46, both halves to even.
    QTest::newRow("750") << 750 << QList<int>{36, 346, 366, 431, 459, 487, 578, 591, 628, 656};
}

void ChartWidgetTest::buttonColumnLayout()
{
    QFETCH(int, h);
    QFETCH(QList<int>, tops);
    // The layout is a pure function of height, so it is checked without building a widget.
    const PanBtnBar::Layout l = PanBtnBar::layoutFor(h);
    const QList<int> got{l.channel[0], l.channel[11], l.lblMaxDg, l.lbldg, l.SBDistance,
                         l.sBSpeed,    l.lblMaxDg1,   l.lblMaxXQ, l.lblxq, l.sBI};
    QCOMPARE(got, tops);
}

void ChartWidgetTest::plotAreaMatchesTheButtonRows()
{
    Page page;
    const int h = page.chart()->height();
    const QRect pr = page.chart()->plotRect();
    QCOMPARE(pr.top(), MyChart::topMargin(h));
    QCOMPARE(h - 1 - pr.bottom(), MyChart::bottomMargin(h));
    // Each channel button's bottom edge sits on the axis line just below its trace.
    const PanBtnBar::Layout l = PanBtnBar::layoutFor(h);
    for (int k = 1; k <= 12; ++k) {
        // (24.0 - (24 - k)) reduces to k, so channel k's axis line is k/24 of the plot height
        // below its top. The button's top plus 20 must land within 2 px of that line.
        const double axisLine = pr.top() + (24.0 - (24 - k)) / 24.0 * pr.height();
        QVERIFY(std::abs(l.channel[static_cast<std::size_t>(k - 1)] + 20 - axisLine) < 2.0);
    }
    QCOMPARE(page.buttons()->SB[0]->y(), l.channel[0]);
}

void ChartWidgetTest::channelButtonsSoloAndRelease()
{
    Page page;
    QToolButton* a3 = page.buttons()->SB[2];
    QToolButton* b2 = page.buttons()->SB[5];
    // Zoomed in first, so the test can show that pressing a channel button resets the zoom.
    page.chart()->zoomTo(1000, 2000, 0, 24);
    QTest::mouseClick(a3, Qt::LeftButton);
    QVERIFY(a3->isChecked());
    QVERIFY(!page.chart()->isZoomed());
    QVERIFY(page.chart()->series(SeriesA1).empty());
    QVERIFY(page.chart()->series(SeriesA1 + 3).empty());
    const ChartSeries& solo = page.chart()->series(SeriesA1 + 2);
    // A solo trace spans the phase band: closed at the level of the phase's first channel, open at
    // the middle level of its third, while the other channels of that phase are emptied.
    QCOMPARE(solo.contact.yClosed, contactLevelA(1));
    QCOMPARE(solo.contact.yOpen, contactLevelB(3));

    // SBB2 releases SBA3, but phase A keeps its solo drawing.
    QTest::mouseClick(b2, Qt::LeftButton);
    QVERIFY(!a3->isChecked());
    // Channel buttons release each other across phases, but phase A keeps its solo drawing after
    // its button is released by B2.
    QVERIFY(b2->isChecked());
    QVERIFY(page.chart()->series(SeriesA1).empty());
    QCOMPARE(page.chart()->series(SeriesA1 + 2).contact.yClosed, contactLevelA(1));
    QCOMPARE(page.chart()->series(SeriesA1 + 5).contact.yClosed, contactLevelA(5));
    QVERIFY(page.chart()->series(SeriesA1 + 4).empty());

    // Releasing SBB2 draws the four B channels normally (button placement: open at B(k)).
    QTest::mouseClick(b2, Qt::LeftButton);
    QVERIFY(!b2->isChecked());
    for (int k = 5; k <= 8; ++k) {
        QCOMPARE(page.chart()->series(SeriesA1 + k - 1).contact.yOpen, contactLevelB(k));
        // Button placement draws up to the capture's last drawn sample, which is one sample
        // further than the full redraw.
        QCOMPARE(page.chart()->series(SeriesA1 + k - 1).contact.lastSample,
                 page.panel->capture()->lastDrawn());
    }
}

void ChartWidgetTest::disabledChannelStaysEmpty()
{
    chartfixture::Shape shape;
    // With one break per phase, channels 2..4 of each phase are disabled. Soloing a disabled
    // channel leaves all of phase A empty.
    shape.iDuanKouShu = 1;  // A1, B1, C1
    Page page(shape);
    QVERIFY(page.chart()->series(SeriesA1 + 1).empty());
    QTest::mouseClick(page.buttons()->SB[1], Qt::LeftButton);  // SBA2 down
    for (int k = 1; k <= 4; ++k)
        QVERIFY(page.chart()->series(SeriesA1 + k - 1).empty());
    QTest::mouseClick(page.buttons()->SB[1], Qt::LeftButton);  // up: phase A normally
    QVERIFY(!page.chart()->series(SeriesA1).empty());
    QVERIFY(page.chart()->series(SeriesA1 + 1).empty());
}

void ChartWidgetTest::travelAndVelocityButtons()
{
    Page page;
    PanBtnBar* b = page.buttons();
    QVERIFY(b->SBDistance->isChecked());
    QVERIFY(!page.chart()->series(point1).empty());
    // Travel and speed work as a pair of exclusive buttons. Speed hides the travel trace and its
    // markers, starts at x = 1 and blanks the lower travel label.
    QTest::mouseClick(b->sBSpeed, Qt::LeftButton);
    QVERIFY(b->sBSpeed->isChecked());
    QVERIFY(!b->SBDistance->isChecked());
    QVERIFY(page.chart()->series(SeriesDistance).empty());
    QVERIFY(page.chart()->series(point1).empty());
    QVERIFY(!page.chart()->series(SeriesSpeed).empty());
    QCOMPARE(page.chart()->series(SeriesSpeed).analog.xOrigin, 1);
    QVERIFY(b->lblMaxDg1->text().isEmpty());
    // Clicking the down button again keeps it down.
    QTest::mouseClick(b->sBSpeed, Qt::LeftButton);
    QVERIFY(b->sBSpeed->isChecked());
    QTest::mouseClick(b->SBDistance, Qt::LeftButton);
    QVERIFY(b->SBDistance->isChecked());
    QVERIFY(!b->sBSpeed->isChecked());
    QVERIFY(page.chart()->series(SeriesSpeed).empty());
    // The travel button redraw takes every tenth sample.
    QCOMPARE(page.chart()->series(SeriesDistance).analog.xStride, 10);
    QVERIFY(!page.chart()->series(Point4).empty());
    QCOMPARE(b->lblMaxDg1->text(), QStringLiteral("0.00"));
    // The current band's button cannot be released.
    QTest::mouseClick(b->sBI, Qt::LeftButton);
    QVERIFY(b->sBI->isChecked());
}

void ChartWidgetTest::fullRedrawResetsZoomAndCursors()
{
    Page page;
    // The default capture is 30000 samples at 0.01 ms each.
    QCOMPARE(page.chart()->bottomTitle(), QStringLiteral("T(0.01ms)"));
    QCOMPARE(page.chart()->bottomMax(), 30000.0);
    page.panel->measure().place(500);
    page.chart()->zoomTo(100, 900, 2, 20);
    // A full redraw drops the zoom and both cursors and sets the next cursor back to the first.
    page.redraw();
    QVERIFY(!page.chart()->isZoomed());
    QVERIFY(!page.chart()->cursorLine(1));
    QCOMPARE(page.panel->measure().nextCursor(), 0);
    // The full redraw ends one sample before n = 30000 - 5.
    QCOMPARE(page.chart()->series(SeriesA1).contact.lastSample, 30000 - 5 - 1);

    chartfixture::Shape slow;
    slow.iCaptureRate = 1;
    Page tenK(slow);
    QCOMPARE(tenK.chart()->bottomTitle(), QStringLiteral("T(0.1ms)"));
}

void ChartWidgetTest::clickPlacesCursorsAndDragZooms()
{
    Page page;
    // The first click places cursor 1 and fills T1; the second places cursor 2 and fills the
    // average velocity.
    QTest::mouseClick(page.chart(), Qt::LeftButton, {}, page.at(10000, 12));
    QVERIFY(page.chart()->cursorLine(1).has_value());
    QVERIFY(!page.panel3()->EdtT1->text().isEmpty());
    QTest::mouseClick(page.chart(), Qt::LeftButton, {}, page.at(20000, 12));
    QVERIFY(page.chart()->cursorLine(2).has_value());
    QVERIFY(!page.panel3()->EdtAveV->text().isEmpty());
    // 40 samples of tolerance absorbs the rounding of a pixel position back to a sample index.
    QVERIFY(std::abs(*page.chart()->cursorLine(2) - 20000) < 40);

    // A drag right-down zooms into the rectangle and empties the cursor fields.
    const QPoint from = page.at(5000, 20), to = page.at(15000, 6);
    // A drag from upper-left to lower-right zooms to that rectangle. It clears the cursor fields,
    // while the pointer readout EdtT, set by the move, stays filled.
    QTest::mousePress(page.chart(), Qt::LeftButton, {}, from);
    moveTo(page.chart(), to, Qt::LeftButton);
    QTest::mouseRelease(page.chart(), Qt::LeftButton, {}, to);
    QVERIFY(page.chart()->isZoomed());
    QVERIFY(std::abs(page.chart()->viewXMin() - 5000) < 40);
    QVERIFY(std::abs(page.chart()->viewXMax() - 15000) < 40);
    QVERIFY(page.panel3()->EdtT1->text().isEmpty());
    QVERIFY(page.panel3()->EdtAveV->text().isEmpty());
    QVERIFY(!page.panel3()->EdtT->text().isEmpty());
}

void ChartWidgetTest::rightButtonActsAsEsc()
{
    Page page;
    QTest::mouseClick(page.chart(), Qt::LeftButton, {}, page.at(10000, 12));
    // The right button clears the cursor lines and the next-cursor index as Esc does, but keeps
    // the field texts.
    QTest::mouseClick(page.chart(), Qt::RightButton, {}, page.at(12000, 12));
    QVERIFY(!page.chart()->cursorLine(1));
    QVERIFY(!page.panel3()->EdtT1->text().isEmpty());  // texts stay
    QCOMPARE(page.panel->measure().nextCursor(), 0);
}

void ChartWidgetTest::keysPlaceAtThePointer()
{
    Page page;
    // The window has to be active for keys to arrive and for QCursor::setPos to be read back.
    page.panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.panel.get()));
    QCursor::setPos(page.chart()->mapToGlobal(page.at(8000, 12)));
    // Keys go where the application sends them: the focus widget, else the window.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.panel->window();
    // Enter places exactly one cursor at the pointer's position; the arrow key moves the real
    // pointer by one pixel.
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(page.chart()->cursorLine(1).has_value());
    QVERIFY(std::abs(*page.chart()->cursorLine(1) - 8000) < 40);
    QVERIFY(!page.chart()->cursorLine(2).has_value());  // one Enter, one cursor
    const QPoint before = QCursor::pos();
    QTest::keyClick(target, Qt::Key_Right);
    QCOMPARE(QCursor::pos(), before + QPoint(1, 0));
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!page.chart()->cursorLine(1).has_value());
}

void ChartWidgetTest::withoutDataTheMouseDoesNothing()
{
    // Without data, clicks, moves and keys place nothing, fill no field and leave the pointer
    // where it was.
    Page page({}, false);
    QTest::mouseClick(page.chart(), Qt::LeftButton, {}, page.at(100, 12));
    moveTo(page.chart(), page.at(200, 12));
    QVERIFY(!page.chart()->cursorLine(1));
    QVERIFY(page.panel3()->EdtT->text().isEmpty());
    QVERIFY(page.panel3()->EdtT1->text().isEmpty());
    page.panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.panel.get()));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.panel->window();
    const QPoint pointer = QCursor::pos();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Left);
    QVERIFY(!page.chart()->cursorLine(1));
    QCOMPARE(QCursor::pos(), pointer);

    // Data loaded, then cleared: the same.
    Page cleared;
    // Both steps are needed: the model flag says there is no data, and clearAnalysis empties the
    // series and labels.
    cleared.model.gbHaveData = false;
    cleared.panel->clearAnalysis();
    QTest::mouseClick(cleared.chart(), Qt::LeftButton, {}, cleared.at(100, 12));
    QVERIFY(!cleared.chart()->cursorLine(1));
    QVERIFY(cleared.chart()->series(SeriesI).empty());
    QVERIFY(cleared.buttons()->lblMaxXQ->text().isEmpty());
}

void ChartWidgetTest::typingInT1MovesTheLine()
{
    Page page;
    QLineEdit* t1 = page.panel3()->EdtT1;
    // Clicking a cursor field emits cursorFieldClicked once, which is the hook for an on-screen
    // keyboard.
    QSignalSpy softKeyboard(page.panel.get(), &WaveformPanel::cursorFieldClicked);
    QTest::mouseClick(t1, Qt::LeftButton);
    QCOMPARE(softKeyboard.count(), 1);
    t1->setFocus();
    t1->clear();
    QTest::keyClicks(t1, "12.5");
    QVERIFY(page.chart()->cursorLine(1).has_value());
    // T1 is typed in ms. At 0.01 ms per sample, 12.5 ms is sample 1250.
    QCOMPARE(*page.chart()->cursorLine(1), 1250.0);
    QVERIFY(!page.panel3()->EdtS1->text().isEmpty());
}

void ChartWidgetTest::decimationKeepsOneSampleEvents()
{
    // 9.9 s at 100 ksps: a one-sample travel spike and a one-sample contact bounce.
    TDataTableType s;
    s.iTestMode = 3;
    s.iCaptureRate = 0;
    s.iM3TestTime = 99;
    // iM3TestTime 99 at 100 ksps gives 990000 samples, far more than any surface has columns, so
    // the drawing must decimate.
    const int n = 990000, spike = 654321, bounce = 123457;
    std::vector<std::uint16_t> travel(n, 100), contacts(n, 0);
    travel[spike] = 1100;
    contacts[bounce] = 1;  // A1
    MeasurementModel empty;
    const auto capture = makeChartCapture(
        empty, std::make_shared<SampleSet>(SampleSet::fromSamples(s, 14, {}, std::move(travel), std::move(contacts))));
    AnalysisResults r;
    r.TravelMin = 100;
    // TravelMax 1100 puts the spike exactly on kTravelTop.
    r.TravelMax = 1100;

    MyChart chart;
    chart.setBottomAxis(n, QStringLiteral("T(0.01ms)"));
    chart.setSeries(SeriesDistance, fullTravelSeries(*capture, r));
    chart.setSeries(SeriesA1, fullContactSeries(*capture, 1, false, 1));
    struct Surface {
        int width;
        int ratio;  // device pixels per logical pixel
    };
    // Three plain widths plus an 800-pixel surface at device ratio 2, so positions are checked in
    // device pixels.
    for (const Surface surface : {Surface{640, 1}, Surface{1000, 1}, Surface{1920, 1}, Surface{800, 2}}) {
        const int width = surface.width, ratio = surface.ratio;
        QImage img(width * ratio, 600 * ratio, QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        QPainter p(&img);
        const QRect logical(0, 0, width, 600);
        chart.paint(p, logical);
        p.end();
        const QRect pr = MyChart::plotRectIn(logical);
        // Device pixel positions of a sample and a level.
        auto columnOf = [&](int sample) {
            return static_cast<int>((pr.left() + double(sample) / n * pr.width()) * ratio);
        };
        auto rowOf = [&](double y) { return static_cast<int>((pr.bottom() - y / 24 * pr.height()) * ratio); };
        const int xs = columnOf(spike);
        const int top = rowOf(kTravelTop);
        // The spike or bounce may land in the computed column or the one after it because of
        // rounding; either counts.
        QVERIFY2(columnHasColor(img, xs, top - 2, top + 2, qRgb(0, 0, 255)) ||
                     columnHasColor(img, xs + 1, top - 2, top + 2, qRgb(0, 0, 255)),
                 qPrintable(QStringLiteral("spike lost at width %1").arg(width)));
        const int xb = columnOf(bounce);
        const int closedRow = rowOf(contactLevelA(1));
        QVERIFY2(columnHasColor(img, xb, closedRow - 1, closedRow + 1, qRgb(255, 204, 0)) ||
                     columnHasColor(img, xb + 1, closedRow - 1, closedRow + 1, qRgb(255, 204, 0)),
                 qPrintable(QStringLiteral("bounce lost at width %1").arg(width)));
        // Elsewhere the trace stays on its open level.
        QVERIFY(!columnHasColor(img, columnOf(500000), closedRow - 1, closedRow + 1, qRgb(255, 204, 0)));
    }
}

void ChartWidgetTest::zoomedInBounceStaysVisible_data()
{
    QTest::addColumn<double>("samplesShown");
    // Over an 800-pixel plot: 1600 samples give two per column, 800 give one, and 100 give eight
    // columns per sample.
    QTest::newRow("two per column") << 1600.0;
    QTest::newRow("one per column") << 800.0;
    QTest::newRow("several columns per sample") << 100.0;
}

void ChartWidgetTest::zoomedInBounceStaysVisible()
{
    QFETCH(double, samplesShown);
    TDataTableType s;
    s.iTestMode = 3;
    s.iCaptureRate = 0;
    s.iM3TestTime = 3;
    const int n = 30000, bounce = 12345;
    std::vector<std::uint16_t> contacts(n, 0);
    for (int i = 12000; i < 13000; ++i)
        contacts[static_cast<std::size_t>(i)] = 1;  // A1 closed ...
    // Closed for samples 12000..12999 except for one open sample at the bounce.
    contacts[bounce] = 0;                            // ... but for one sample
    MeasurementModel empty;
    const auto capture =
        makeChartCapture(empty, std::make_shared<SampleSet>(SampleSet::fromSamples(s, 5, {}, {}, std::move(contacts))));
    MyChart chart;
    chart.setBottomAxis(n, QStringLiteral("T(0.01ms)"));
    chart.setSeries(SeriesA1, buttonContactSeries(*capture, 1, false, false, 1));
    const QRect logical(0, 0, 846, 600);  // an 800-pixel plot
    const QRect pr = MyChart::plotRectIn(logical);
    // The 0.3 offset keeps sample boundaries off exact column edges.
    const double first = bounce - samplesShown / 2 + 0.3;
    chart.zoomTo(first, first + samplesShown, 0, 24);
    QImage img(logical.size(), QImage::Format_RGB32);
    QPainter p(&img);
    chart.paint(p, logical);
    p.end();
    const int x = pr.left() + static_cast<int>((bounce - first) / samplesShown * pr.width());
    const int openRow = static_cast<int>(pr.bottom() - contactLevelB(1) / 24 * pr.height());
    bool seen = false;
    // Checks columns x - 1 to x + 2 for the open level B(1) of the button placement.
    for (int dx = -1; dx <= 2; ++dx)
        seen = seen || columnHasColor(img, x + dx, openRow - 1, openRow + 1, qRgb(255, 204, 0));
    QVERIFY(seen);
}

void ChartWidgetTest::styleChangeRedrawsWithoutTouchingTheAxis()
{
    Page page;
    // gZhuXin selects bar style, whose open level is B; line style opens at C. Neither changes the
    // bottom axis.
    page.model.gZhuXin = true;
    page.redraw();
    QVERIFY(page.chart()->series(SeriesA1).contact.bar);
    QCOMPARE(page.chart()->series(SeriesA1).contact.yOpen, contactLevelB(1));
    QCOMPARE(page.chart()->bottomMax(), 30000.0);
    page.model.gZhuXin = false;
    page.redraw();
    QVERIFY(!page.chart()->series(SeriesA1).contact.bar);
    QCOMPARE(page.chart()->series(SeriesA1).contact.yOpen, contactLevelC(1));
}

void ChartWidgetTest::emptyOrShortBuffersDrawSafely()
{
    // Buffers shorter than the settings say (a cut recording) and absent buffers read as 0.
    Page page;
    // The travel buffer is cut short, the contacts are removed and the filtered buffer is left
    // with 7 bytes, while the settings still describe the full capture.
    page.model.Raw.ViewTravel.resize(1000);
    page.model.Raw.ViewContacts.clear();
    page.model.Raw.FilteredCurrent.resize(7);
    // Redrawn with the old results and chart values, so the series read past the end of the
    // shorter buffers.
    page.panel->fullRedraw(TakeSnapshot(page.model), page.state.results, page.state.chart);
    QTest::mouseClick(page.buttons()->SB[0], Qt::LeftButton);
    QTest::mouseClick(page.buttons()->sBSpeed, Qt::LeftButton);
    moveTo(page.chart(), page.at(29990, 12));
    // Past the cut the travel reads 0: the readout is the distance back to the rest
    // position at 600 counts of a 150 mm sensor.
    QCOMPARE(page.panel3()->EdtS->text(), QStringLiteral("43.97"));
    QVERIFY(!page.panel->grab().isNull());

    // No samples at all.
    page.model.TestSettings.iM3TestTime = 0;
    page.model.Raw.clearAll();
    page.panel->fullRedraw(TakeSnapshot(page.model), AnalysisResults{}, ChartValues{});
    QTest::mouseClick(page.buttons()->SBDistance, Qt::LeftButton);
    QTest::mouseClick(page.chart(), Qt::LeftButton, {}, page.at(10, 12));
    QVERIFY(!page.panel->grab().isNull());
    QVERIFY(page.chart()->series(SeriesI).empty());

    // A target smaller than the margins.
    QImage tiny(20, 10, QImage::Format_RGB32);
    QPainter p(&tiny);
    page.chart()->paint(p, tiny.rect());
}

QTEST_MAIN(ChartWidgetTest)
#include "ChartWidgetTest.moc"
