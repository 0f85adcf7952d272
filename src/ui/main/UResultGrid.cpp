/*
 * A 13-row QTableWidget whose cells are all painted by a private delegate: fixed cells (row 0,
 * column 0 and an optional label column) are drawn raised in silver, and data cells are tinted by
 * a verdict kept under kVerdictRole, with a triangle for a fail. Layout sets the column count and
 * label column, rewrites every item's text and flags, and shares out the width. SetCell and
 * SetDataCells then fill cells through itemAt, which creates missing items. The current-cell
 * signal switches edit triggers off on fixed cells and back on for value cells. Column widths are
 * shared again on every resize.
 */
#include "UResultGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {

const QColor kFixedColour(192, 192, 192);  // silver

class GridCellDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid and keeps it, to ask which cells are fixed and which is
    // current.
    explicit GridCellDelegate(TResultGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        p->save();
        QFont font = p->font();
        // Every cell, fixed or not, is drawn at kFontPixels whatever the painter's font was.
        font.setPixelSize(TResultGrid::kFontPixels);
        p->setFont(font);

        if (m_grid->IsFixedCell(index.row(), index.column())) {
            // Raised: the cell grown by one pixel over the grid line, light top-left edges
            // and dark bottom-right edges; the text sits two pixels left of the centre.
            const QRect raised = r.adjusted(0, 0, 1, 1);
            p->fillRect(raised, kFixedColour);
            p->setPen(QColor(128, 128, 128));
            p->drawRect(raised.adjusted(0, 0, -1, -1));
            p->setPen(Qt::white);
            p->drawLine(raised.topLeft(), raised.bottomLeft() - QPoint(0, 1));
            p->drawLine(raised.topLeft(), raised.topRight() - QPoint(1, 0));
            p->setPen(Qt::black);
            p->drawLine(raised.topRight(), raised.bottomRight());
            p->drawLine(raised.bottomLeft(), raised.bottomRight());
            p->drawText(r.translated(-2, 0), Qt::AlignCenter, text);
        } else {
            // The focused current cell is drawn highlighted even when its selection state is not
            // set.
            const bool current = index == m_grid->currentIndex() && m_grid->hasFocus();
            const bool selected = (option.state & QStyle::State_Selected) || current;
            const QPalette& pal = m_grid->palette();
            const int verdict = index.data(TResultGrid::kVerdictRole).toInt();
            const QColor base = verdict != TResultGrid::kVerdictNone ? TResultGrid::VerdictColour(verdict)
                                                                     : pal.color(QPalette::Base);
            p->fillRect(r, selected ? pal.color(QPalette::Active, QPalette::Highlight) : base);
            p->setPen(selected ? Qt::white : Qt::black);
            p->drawText(r, Qt::AlignCenter, text);
            if (verdict == TResultGrid::kVerdictFailHigh || verdict == TResultGrid::kVerdictFailLow) {
                // The shape says which bound the value misses, without relying on colour.
                const int s = std::min(8, r.height() / 3);
                const QPoint c(r.right() - s - 3, r.center().y());
                const bool up = verdict == TResultGrid::kVerdictFailHigh;
                const QPolygon tri({QPoint(c.x() - s / 2 - 1, c.y() + (up ? s / 2 : -s / 2)),
                                    QPoint(c.x() + s / 2 + 1, c.y() + (up ? s / 2 : -s / 2)),
                                    QPoint(c.x(), c.y() + (up ? -s / 2 - 1 : s / 2 + 1))});
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(Qt::NoPen);
                // The triangle is white on the highlight so it stays visible, and dark orange
                // otherwise.
                p->setBrush(selected ? QColor(Qt::white) : QColor(0xA0, 0x3A, 0x00));
                p->drawPolygon(tri);
            }
        }
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The editor uses the same pixel size as the painted text, so the cell does not change
        // size while it is edited.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        QFont font = editor->font();
        font.setPixelSize(TResultGrid::kFontPixels);
        editor->setFont(font);
        return editor;
    }

private:
    TResultGrid* m_grid;
};

}  // namespace

// The grid starts with kRows rows and 2 columns, and Layout sets the real count. Headers are
// hidden because row 0 and column 0 act as headers, and rows are fixed at 26 pixels.
TResultGrid::TResultGrid(const QString& name, QWidget* parent) : QTableWidget(kRows, 2, parent)
{
    setObjectName(name);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(26);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new GridCellDelegate(this));
    setWordWrap(false);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { onCurrentCellChanged(row, column); });
}

// Returns null for a cell outside the grid. Otherwise it creates an item when none exists, so
// setters also work on cells never written.
QTableWidgetItem* TResultGrid::itemAt(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
    }
    return it;
}

bool TResultGrid::IsFixedCell(int row, int column) const
{
    // With m_labelColumn at -1 no valid column matches, so only row 0 and column 0 are fixed.
    return row == 0 || column == 0 || column == m_labelColumn;
}

bool TResultGrid::IsEditableCell(int row, int column) const
{
    return row > 0 && column > 0 && column != m_labelColumn && row < rowCount() && column < columnCount();
}

void TResultGrid::onCurrentCellChanged(int row, int column)
{
    // Editing follows the selected cell: on for value cells, off for the label columns.
    if (IsEditableCell(row, column))
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
    else
        setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TResultGrid::Layout(int columns, int labelColumn, const std::vector<std::vector<std::string>>& labels)
{
    clearSelection();
    // A request for 0 columns still gets 1.
    setColumnCount(std::max(columns, 1));
    setRowCount(kRows);
    // A label column outside the new column count is dropped. For example, label column 4 with 4
    // columns (0..3) becomes -1.
    m_labelColumn = labelColumn < columns ? labelColumn : -1;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* it = itemAt(r, c);
            QString text;
            const bool fixed = IsFixedCell(r, c);
            // Only fixed cells take label text; every data cell is cleared to an empty string.
            if (fixed && r < static_cast<int>(labels.size()) && c < static_cast<int>(labels[r].size()))
                text = QString::fromStdString(labels[r][c]);
            it->setText(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (IsEditableCell(r, c))
                flags |= Qt::ItemIsEditable;
            // Row 0 and column 0 cannot be selected; the label column stays selectable.
            if (r == 0 || c == 0)
                flags &= ~Qt::ItemIsSelectable;
            it->setFlags(flags);
        }
    }
    ShareColumns(parentWidget() ? parentWidget()->width() : width());
}

void TResultGrid::SetCell(int row, int column, const std::string& text)
{
    if (QTableWidgetItem* it = itemAt(row, column))
        it->setText(QString::fromStdString(text));
}

void TResultGrid::SetDataCells(const std::vector<std::vector<std::string>>& cells)
{
    // Starts at row and column 1 and skips fixed cells. A shorter `cells` fills only what it
    // covers, and an empty string clears its cell.
    for (int r = 1; r < kRows && r < static_cast<int>(cells.size()); ++r)
        for (int c = 1; c < columnCount() && c < static_cast<int>(cells[r].size()); ++c)
            if (!IsFixedCell(r, c))
                SetCell(r, c, cells[r][c]);
}

QString TResultGrid::Cell(int row, int column) const
{
    // This is const, so it does not create items: a cell never written reads as an empty string.
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

QColor TResultGrid::VerdictColour(int verdict)
{
    switch (verdict) {
    case kVerdictPass: return QColor(0xC6, 0xE4, 0xF5);      // light sky blue
    case kVerdictFailHigh:
    case kVerdictFailLow: return QColor(0xF7, 0xB8, 0x6E);   // orange
    case kVerdictMissing: return QColor(0xE2, 0xE2, 0xE2);   // grey
    // kVerdictNone and any unknown value give white, though paint uses the palette base for None.
    default: return QColor(Qt::white);
    }
}

void TResultGrid::ShareColumns(int areaWidth)
{
    // For example, 410 pixels and 4 columns give (410-10)/4 = 100 pixels each; 60 pixels and 5
    // columns give 10, which is raised to the minimum of 20.
    const int share = std::max(20, (areaWidth - 10) / std::max(1, columnCount()));
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, share);
}

void TResultGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    // The base class handles the event first, then the columns are shared out again at the new
    // width.
    ShareColumns(event->size().width());
}
