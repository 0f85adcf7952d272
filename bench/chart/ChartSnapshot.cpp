// Renders the chart page with a synthetic recording to PNG files for looking at:
// chart_snapshot <output folder> [length in 0.1 s | test.vud]. Offscreen: QT_QPA_PLATFORM=offscreen.
// chart_snapshot <file.vud> [length] writes the synthetic recording as a test file instead.
#include <cstdio>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"
#include "ChartFixture.h"
#include "MyChart.h"
#include "PanBtnBar.h"
#include "Panel3.h"
#include "WaveformPanel.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // With no arguments, pictures go to the current folder and the source "3" gives a synthetic
    // recording of 0.3 s.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString source = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("3");

    MeasurementModel m;
    // This grey is also the background passed to the panel below.
    m.red = m.green = m.blue = 192;
    // A source ending in .vud is read from disk. Anything else is taken as a length in tenths of a
    // second; text that is not a number reads as 0.
    if (source.endsWith(QLatin1String(".vud"))) {
        // A recorded test, opened the way the program opens one.
        if (ReadTestFile(m, source.toStdString()) != ReadResult::Ok) {
            std::printf("cannot read %s\n", argv[2]);
            return 1;
        }
        m.TailMargin = computeTailMargin(m.TestSettings.iM3TestTime);
        m.gbHaveData = true;
        std::printf("iTimeInterval %d, iCaptureRate %d, iM3TestTime %d\n", m.TestSettings.iTimeInterval,
                    m.TestSettings.iCaptureRate, m.TestSettings.iM3TestTime);
    } else {
        chartfixture::Shape shape;
        shape.iM3TestTime = source.toInt();
        chartfixture::makeCapture(m, shape);
    }
    // An output path ending in .vud makes the program write the recording with test mode 3 and
    // exit without drawing.
    if (out.endsWith(QLatin1String(".vud"))) {
        m.TestSettings.iTestMode = 3;
        const bool ok = WriteTestFile(m, out.toStdString());
        std::printf("%s %s\n", ok ? "wrote" : "failed to write", argv[1]);
        return ok ? 0 : 1;
    }

    WaveformPanel panel(m);
    panel.resize(1400, 800);
    panel.setBackground(m.red, m.green, m.blue);
    panel.show();

    // Each redraw runs the whole analysis again with the panel's current view, then processes
    // events so the widget shows the result.
    auto redraw = [&] {
        AnalysisState st;
        RunFullAnalysis(m, st, panel.chartView());
        panel.fullRedraw(TakeSnapshot(m), st.results, st.chart);
        app.processEvents();
    };
    // Pending events are processed first so that queued repaints reach the grabbed picture.
    auto save = [&](const char* name) {
        app.processEvents();
        panel.grab().save(out + QLatin1Char('/') + QLatin1String(name));
        std::printf("%s\n", name);
    };

    redraw();
    save("line.png");
    m.gZhuXin = true;
    redraw();
    save("bar.png");
    MyChart* chart = panel.chart();
    // Around the first closing of A1, 0.65 ms wide.
    const std::size_t firstClose = panel.capture() ? panel.capture()->contacts->size() : 0;
    std::size_t edge = 0;
    // Finds the first sample whose contact word differs from the one before it. If nothing
    // changes, edge stays 0.
    for (std::size_t i = 1; i < firstClose; ++i)
        if (panel.capture()->contacts->word(i) != panel.capture()->contacts->word(i - 1)) {
            edge = i;
            break;
        }
    // Without a capture, 10 is used as spp.
    const int spp = panel.capture() ? panel.capture()->spp : 10;
    // The window runs from 5 spp before the edge to 60 spp after it. With spp = 10 that is edge −
    // 50 to edge + 600.
    const double x0 = edge - 5.0 * spp, x1 = edge + 60.0 * spp;
    chart->zoomTo(x0, x1, 12, 24);
    save("bar_zoomed.png");
    m.gZhuXin = false;
    redraw();
    // The same window is zoomed again after the line-mode redraw, so the two zoomed pictures cover
    // identical ranges.
    chart->zoomTo(x0, x1, 12, 24);
    save("line_zoomed.png");
    chart->undoZoom();
    panel.measure().place(edge - 100.0 * spp);
    panel.measure().place(edge + 120.0 * spp);
    panel.measure().pointerMoved(edge + 10.0 * spp, false);
    panel.chart()->setCursorLine(1, panel.measure().line(1));
    panel.chart()->setCursorLine(2, panel.measure().line(2));
    panel.panel3()->showFields();
    save("cursors.png");
    panel.travelButtonClicked(false);
    save("velocity.png");
    panel.travelButtonClicked(true);
    panel.buttons()->SB[5]->click();  // SBB2 solo
    save("solo_b2.png");
    chart->setGridVisible(false);
    save("nogrid.png");
    {
        // The path the printed report takes: a painter scaled from logical to device pixels.
        QImage print(2400, 1200, QImage::Format_RGB32);
        QPainter p(&print);
        // The scale of 3 maps the 800 × 400 logical rectangle onto the whole 2400 × 1200 image.
        p.scale(3, 3);
        chart->paint(p, QRect(0, 0, 800, 400));
        p.end();
        print.save(out + QStringLiteral("/scaled3x.png"));
        std::printf("scaled3x.png\n");
    }
    // The small size is saved last, so it does not change the earlier pictures.
    panel.resize(1024, 560);
    save("small.png");
    return 0;
}
