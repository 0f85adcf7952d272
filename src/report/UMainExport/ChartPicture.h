#pragma once
// The chart picture t.bmp of the Excel and Word reports: the waveform view as shown, its
// channel-button column at the left and the chart area, at their size on screen. Interface
// thread only.

#include <QSize>
#include <QString>

#include "AnalysisPipeline.h"
#include "GlobVar.h"

class WaveformPanel;

// program folder + "t.bmp"
QString ChartPicturePath();
// Renders the button column and the chart of `panel` into a bitmap file (replaced when it
// exists). False when it could not be written.
bool SaveChartPicture(WaveformPanel& panel, const QString& path);
// Without a window (command line): builds a waveform view of `size` over the analysed test
// in `m` / `st` offscreen and saves it as SaveChartPicture does.
bool RenderChartPicture(MeasurementModel& m, const AnalysisState& st, ChartView view, QSize size,
                        const QString& path);
