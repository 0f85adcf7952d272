/*
 * Saves the chart picture used by the office reports. It grabs the waveform panel's button column
 * and chart into a BMP, hiding the reference curve only for the grab. RenderChartPicture builds an
 * offscreen panel over the model and analysis state, lets events settle, draws the test, then
 * saves it the same way.
 */
#include "ChartPicture.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>

#include "MyChart.h"
#include "PanBtnBar.h"
#include "UDataCenter.h"
#include "WaveformPanel.h"

QString ChartPicturePath() { return QString::fromStdString(programDir()) + QStringLiteral("t.bmp"); }

bool SaveChartPicture(WaveformPanel& panel, const QString& path)
{
    // Takes the smallest rectangle holding both the button column and the chart.
    const QRect area = panel.buttons()->geometry().united(panel.chart()->geometry());
    // The reports show the test alone, as their command-line twins draw it.
    const bool reference = panel.chart()->referenceShown();
    panel.chart()->setReferenceShown(false);
    const QPixmap picture = panel.grab(area);
    // Restores the earlier reference setting, so the panel on screen looks unchanged after the
    // grab.
    panel.chart()->setReferenceShown(reference);
    // The old file goes first, so a failed grab or save leaves no stale picture behind.
    QFile::remove(path);
    return !picture.isNull() && picture.toImage().convertToFormat(QImage::Format_RGB32).save(path, "BMP");
}

bool RenderChartPicture(MeasurementModel& m, const AnalysisState& st, ChartView view, QSize size, const QString& path)
{
    WaveformPanel panel(m);
    // show() then lays the panel out and paints it without a window appearing.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.resize(size);
    panel.setBackground(m.red, m.green, m.blue);
    panel.travelButtonClicked(view == ChartView::Travel);
    panel.show();
    // Events run once after show so the size and layout settle before drawing, and again after the
    // redraw so painting ends before the grab. Without data, the empty chart is saved.
    QApplication::processEvents();
    if (m.gbHaveData)
        panel.fullRedraw(TakeSnapshot(m), st.results, st.chart);
    QApplication::processEvents();
    return SaveChartPicture(panel, path);
}
