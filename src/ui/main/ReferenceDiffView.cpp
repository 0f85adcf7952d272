/*
 * Shows the difference between the visible result grid and the reference test. It copies that
 * grid's texts into a ResultGrid, lets DifferenceGrid subtract the reference, lays the result into
 * SGDiff and adds tooltips. While the view shows, each cell change restarts a 40 ms single-shot
 * timer. Switching the toggle on or getting a new reference recomputes at once. The toggle's
 * checked state drives show(), which swaps SGDiff and the normal grids.
 */
#include "ReferenceDiffView.h"

#include <QAction>
#include <QTimer>

#include "LimitsView.h"
#include "ReferenceDifference.h"
#include "UResultGrid.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Copies no more rows than the ResultGrid holds, so extra grid rows are dropped. The column count
// is taken from the grid first.
ResultGrid shownGrid(const TResultGrid* g)
{
    ResultGrid out;
    out.setColumnCount(g->columnCount());
    for (int r = 0; r < g->rowCount() && r < out.rowCount; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            out.set(r, c, g->Cell(r, c).toStdString());
    return out;
}

}  // namespace

ReferenceDiffView::ReferenceDiffView(MeasurementModel& model, LimitsView& limits, TResultGrid* SGData,
                                     TResultGrid* sgData1, QWidget* normal, TResultGrid* SGDiff, QAction* toggle,
                                     QObject* parent)
    : QObject(parent), m_model(model), m_limits(limits), m_SGData(SGData), m_sgData1(sgData1), m_normal(normal),
      m_SGDiff(SGDiff), m_toggle(toggle), m_timer(new QTimer(this))
{
    m_toggle->setCheckable(true);
    m_SGDiff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_SGDiff->hide();
    // One recomputation per burst of cell changes (an analysis writes every cell).
    m_timer->setSingleShot(true);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, &ReferenceDiffView::Refresh);
    for (TResultGrid* g : {m_SGData, m_sgData1})
        connect(g, &QTableWidget::itemChanged, this, [this] {
            if (Showing())
                m_timer->start();
        });
    connect(m_toggle, &QAction::toggled, this, &ReferenceDiffView::show);
    // The toggle sits in every grid's context menu, SGDiff's included, so the view can be left
    // from where it shows.
    for (TResultGrid* g : {m_SGData, m_sgData1, m_SGDiff}) {
        g->addAction(m_toggle);
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // Sets the toggle's enabled state from the first moment.
    ReferenceChanged();
}

bool ReferenceDiffView::Showing() const { return m_toggle->isChecked(); }

void ReferenceDiffView::ReferenceChanged()
{
    const bool have = m_limits.HasReference();
    m_toggle->setEnabled(have);
    // Unchecking emits toggled(false), which runs show(false) through the connection made in the
    // constructor.
    if (!have && m_toggle->isChecked())
        m_toggle->setChecked(false);  // back to the normal view
    else if (Showing())
        Refresh();
}

void ReferenceDiffView::show(bool on)
{
    // Recomputed before it becomes visible, so it appears with current values.
    if (on)
        Refresh();
    m_SGDiff->setVisible(on);
    m_normal->setVisible(!on);
}

void ReferenceDiffView::Refresh()
{
    // A pending timer call would only repeat this work, so it is dropped.
    m_timer->stop();
    // The three-phase grid sgData1 is compared only when it shows and SGData is hidden. Otherwise
    // SGData is compared.
    const bool three = !m_sgData1->isHidden() && m_SGData->isHidden();
    const TResultGrid* grid = three ? m_sgData1 : m_SGData;
    const ResultGrid current = shownGrid(grid);
    const AnalysisState* ref = m_limits.Reference();
    const bool zh = m_model.gbChinese;
    QString why;
    ResultGrid shown;
    // Both tests' operate modes and three-phase visibility must agree, as ReferenceComparable
    // judges. Otherwise only labels remain, and `why` becomes the tooltip of every data cell.
    if (ref && ReferenceComparable(m_model.TestSettings.iOperateMode, three, m_limits.ReferenceOperateMode(),
                                   ref->tables.threePhaseVisible)) {
        shown = DifferenceGrid(current, ref->tables.visible(), grid->LabelColumn());
    } else {
        shown = DifferenceGrid(current, ResultGrid{}, grid->LabelColumn());  // labels only
        why = ref ? (zh ? u8("参考试验的操作不同，无法比较。") : u8("The reference test is of another operation."))
                  : (zh ? u8("没有参考试验。") : u8("No reference test."));
    }
    // Layout gets text only for the header row, the first column and the label column. The data
    // cells arrive separately through SetDataCells.
    std::vector<std::vector<std::string>> labels(static_cast<std::size_t>(shown.rowCount));
    for (int r = 0; r < shown.rowCount; ++r)
        for (int c = 0; c < shown.colCount; ++c)
            labels[static_cast<std::size_t>(r)].push_back(
                (r == 0 || c == 0 || c == grid->LabelColumn()) ? shown.cell(r, c) : std::string());
    m_SGDiff->Layout(shown.colCount, grid->LabelColumn(), labels);
    m_SGDiff->SetDataCells(shown.cells);
    // Each difference names its two values.
    for (int r = 1; r < shown.rowCount; ++r)
        for (int c = 1; c < shown.colCount; ++c) {
            QTableWidgetItem* it = m_SGDiff->item(r, c);
            if (!it)
                continue;
            // Editing is blocked per item as well as on the whole widget.
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);  // a view, never typed into
            // Label-column cells get no tooltip.
            if (c == grid->LabelColumn())
                continue;
            QString tip = why;
            // A filled difference names both source values, as in "this test 12.5, reference
            // 12.1". An empty one carries the reason, which is empty when a comparison was made.
            if (!shown.cell(r, c).empty())
                tip = (zh ? u8("本次 %1，参考 %2") : u8("this test %1, reference %2"))
                          .arg(grid->Cell(r, c), QString::fromStdString(ref->tables.visible().cell(r, c)));
            it->setToolTip(tip);
        }
    // The widget-wide tooltip is empty whenever the two tests were compared.
    m_SGDiff->setToolTip(why);
}
