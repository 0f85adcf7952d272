#pragma once
// The results page's second view: the visible grid's difference to the reference test
// (current - reference per cell, same units; empty where either value is missing or the
// reference is of another operation). Switched by ActRefDiff, which the toggle btnRefDiff
// beside lblVerdict and the grids' context menu carry. The normal grids are never changed:
// reports, exports and verdicts keep reading them. Interface thread only.

#include <QObject>

class QAction;
class QTimer;
class QWidget;
class LimitsView;
class TResultGrid;
struct MeasurementModel;

class ReferenceDiffView : public QObject {
    Q_OBJECT
public:
    // `normal` holds SGData and sgData1 (with its panel); `SGDiff` takes its place while the
    // view shows.
    ReferenceDiffView(MeasurementModel& model, LimitsView& limits, TResultGrid* SGData, TResultGrid* sgData1,
                      QWidget* normal, TResultGrid* SGDiff, QAction* toggle, QObject* parent = nullptr);

    bool Showing() const;
    // Recomputes the view now (otherwise ~40 ms after a grid changes).
    void Refresh();
    // The reference changed: the toggle follows whether there is one.
    void ReferenceChanged();

private:
    void show(bool on);

    MeasurementModel& m_model;
    LimitsView& m_limits;
    TResultGrid* m_SGData;
    TResultGrid* m_sgData1;
    QWidget* m_normal;
    TResultGrid* m_SGDiff;
    QAction* m_toggle;
    QTimer* m_timer;
};
