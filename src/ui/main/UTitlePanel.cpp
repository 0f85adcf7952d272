/*
 * Builds the test header panel once in the constructor: ten label and line-edit pairs in a
 * two-column grid, then a sunken rule and the tip label. Each label and field gets its object name
 * from the tables in this file and in ResultsTable.h, so code that looks widgets up by name can
 * find them. SetTexts and Clear only touch the field texts; the layout and the labels stay as
 * built.
 */
#include "UTitlePanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ResultsTable.h"

namespace {

// Label component names follow the fields so the language file can reach them.
constexpr const char* kLabelNames[TTitlePanel::kFieldCount] = {
    "lblDuanluType", "lblDuanluAddr", "lblDuanluCoop", "lblDuanluNum", "lblDuanluDate",
    "lblSetSYDD",    "lblUserCoop",   "lblTestUser",   "lblTestDate",  "lblRemark"};

}  // namespace

TTitlePanel::TTitlePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("paneltitle");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < kFieldCount; ++i) {
        labels[i] = new QLabel(QString::fromUtf8(kTitleFieldLabels[i]), this);
        labels[i]->setObjectName(kLabelNames[i]);
        fields[i] = new QLineEdit(this);
        fields[i]->setObjectName(kTitleFieldNames[i]);
        // The pairs fill columns top to bottom, five per column. For example, i = 7 gives row 2
        // and grid columns 2 (label) and 3 (field), so fields 0–4 sit on the left and 5–9 on the
        // right.
        const int row = i % 5;
        const int col = (i / 5) * 2;
        grid->addWidget(labels[i], row, col);
        grid->addWidget(fields[i], row, col + 1);
    }
    // Only the two field columns stretch, so the labels keep their natural width and the extra
    // space goes to the edits.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);

    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    lblTip = new QLabel(QString::fromUtf8(kTitleTip), this);
    lblTip->setObjectName("lblTip");
    outer->addWidget(lblTip);
}

void TTitlePanel::SetTexts(const std::array<std::string, kFieldCount>& texts)
{
    for (int i = 0; i < kFieldCount; ++i) {
        fields[i]->setText(QString::fromStdString(texts[i]));
        // Moving the cursor to the start makes a text longer than the edit show its beginning, not
        // its end.
        fields[i]->setCursorPosition(0);
    }
}

void TTitlePanel::Clear()
{
    for (QLineEdit* f : fields)
        f->clear();
}
