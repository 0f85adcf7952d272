#pragma once
// WaveformPanel: the chart page's working part, PanBtnBar | MyChart | Panel3, and the rules
// that join them: the full redraw after an analysis, the button redraws, the chart style,
// and the cursors (pointer readout, T1/T2 by Enter, click and typing, Esc and the right
// button, the arrow keys, the drag rule).
//
// Use from the main window (interface thread):
//   auto* wave = new WaveformPanel(model, page);        // embeds the three widgets
//   wave->chart()  -> MyChart,  wave->buttons() -> PanBtnBar,  wave->panel3() -> TPanel3
//   at start:            wave->setBackground(model.red, model.green, model.blue);
//   ClearAnalysis:       wave->clearAnalysis();
//   open / upload:       wave->resetCursorNumber();
//   chart build (after ApplyWorkerPass and BuildChartValues(..., wave->chartView())):
//                        wave->fullRedraw(snapshot, state.results, state.chart);
//                        or, with pyramids built off this thread (makeChartCapture):
//                        wave->fullRedraw(capture, state.results, state.chart);
//   grid command:        wave->chart()->setGridVisible(on);
//   axis title only:     wave->chart()->setBottomTitle("T(0.1ms)");
//   colour command:      wave->setBackground(r, g, b);
// Cursor keys: the panel installs an application-wide event filter; Enter, Esc and the
// arrows act while data are loaded and the chart page's window is active.
//
// Reuse for pictures (report, exports): chart()->paint(painter, rect) draws the chart as
// shown; a chart with a placement of its own is a separate MyChart filled with
// contactSeriesWith / analogSeriesWith over capture() (ChartBuild.h).

#include <memory>

#include <QWidget>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "CursorMeasure.h"
#include "GlobVar.h"

class MyChart;
class PanBtnBar;
class TPanel3;

class WaveformPanel : public QWidget {
    Q_OBJECT
public:
    explicit WaveformPanel(MeasurementModel& model, QWidget* parent = nullptr);
    ~WaveformPanel() override;

    MyChart* chart() const { return m_chart; }
    PanBtnBar* buttons() const { return m_buttons; }
    TPanel3* panel3() const { return m_panel3; }
    CursorMeasure& measure() { return m_measure; }

    // Which trace the middle band shows (SBDistance / sBSpeed).
    ChartView chartView() const;

    // The chart part of RunAnalysis and the chart build: undo zoom, clear the cursor lines
    // and the pending points, axis 0..N with its title, every trace by the full redraw's
    // placement (style from gZhuXin, channels by iTimeDisplay), value labels and markers
    // from `values`. `samples` is the snapshot the analysis ran on; FilteredCurrent is read
    // from the model. Also starts the cursor readings on this data.
    void fullRedraw(std::shared_ptr<const SampleSet> samples, const AnalysisResults& results,
                    const ChartValues& values);
    // The same over pyramids already built from the snapshot and the model's FilteredCurrent.
    void fullRedraw(std::shared_ptr<const ChartCapture> capture, const AnalysisResults& results,
                    const ChartValues& values);
    // ClearAnalysis: every series, the value labels and every cursor field emptied.
    void clearAnalysis();
    void resetCursorNumber();
    // Chart background; the caller stores red/green/blue in the model.
    void setBackground(int red, int green, int blue);

    // Button commands (also what the buttons do when clicked).
    void channelButtonClicked(int channel, bool down);
    void travelButtonClicked(bool travel);

    // The capture the chart draws from (null without data).
    std::shared_ptr<const ChartCapture> capture() const { return m_capture; }

    // A reference test (null: none): drawn dimmed beneath every trace the chart shows
    // (MyChart::referenceSeries), kept through redraws, button clicks and new data, and
    // read by the cursors beside the current test's readings.
    void setReference(std::shared_ptr<const ReferenceCapture> reference);
    std::shared_ptr<const ReferenceCapture> reference() const { return m_reference; }

signals:
    // EdtT1 or EdtT2 was clicked: the soft-keyboard input mode applies (main window).
    void cursorFieldClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool dataLoaded() const;
    void placeFromPointer();
    void syncCursorLines();
    void drawMiddleBand();
    void syncReference();

    MeasurementModel& m_model;
    MyChart* m_chart = nullptr;
    PanBtnBar* m_buttons = nullptr;
    TPanel3* m_panel3 = nullptr;
    CursorMeasure m_measure;
    std::shared_ptr<const ChartCapture> m_capture;
    std::shared_ptr<const ReferenceCapture> m_reference;
    AnalysisResults m_results;
    ChartValues m_values;
};
