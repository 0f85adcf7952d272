#pragma once
// The result grids SGData and sgData1: string grids whose row 0 and column 0 are fixed,
// that draw every cell themselves (13-pixel font, raised fixed cells, centred text) and
// allow range selection and editing. Interface thread only.

#include <string>
#include <vector>

#include <QTableWidget>

class TResultGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TResultGrid(const QString& name, QWidget* parent = nullptr);

    static constexpr int kRows = 13;
    static constexpr int kFontPixels = 13;

    // Lays out `columns` columns and writes the fixed labels. `labelColumn` is the column
    // drawn and guarded like a fixed one (4 in close and open operations of SGData), or -1.
    // Every data cell is cleared; a label column keeps the texts given in `labels`.
    // `labels` holds row 0 (columns 0..last) and column 0 (rows 1..12), and for a label
    // column its rows 1..12; other cells of it are ignored.
    void Layout(int columns, int labelColumn, const std::vector<std::vector<std::string>>& labels);
    // Writes one data cell (UTF-8); out-of-range cells are ignored.
    void SetCell(int row, int column, const std::string& text);
    // Writes every data cell of `cells` (rows 1..12, columns 1..last), skipping the label
    // column and empty texts of the fixed cells.
    void SetDataCells(const std::vector<std::vector<std::string>>& cells);
    QString Cell(int row, int column) const;

    int LabelColumn() const { return m_labelColumn; }
    // Whether the cell is drawn and guarded as a fixed one.
    bool IsFixedCell(int row, int column) const;
    // Whether a user may type into the cell: every cell but column 0 and the label column.
    bool IsEditableCell(int row, int column) const;

    // A cell's limit verdict, kept as item data under kVerdictRole: tinted when not selected
    // (sky blue pass, orange fail, grey not judged: apart for colour-blind eyes too), a fail
    // also marked by a triangle pointing the way it misses.
    static constexpr int kVerdictRole = Qt::UserRole + 1;
    enum VerdictKind { kVerdictNone = 0, kVerdictPass, kVerdictFailHigh, kVerdictFailLow, kVerdictMissing };
    static QColor VerdictColour(int verdict);

    // Gives each column an equal share of `areaWidth` less 10 pixels.
    void ShareColumns(int areaWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableWidgetItem* itemAt(int row, int column);
    void onCurrentCellChanged(int row, int column);

    int m_labelColumn = -1;
};
