/*
 * Builds the reading panel: three group boxes stacked in a vertical layout that ends in a stretch,
 * each reading shown as a line edit in a caption/field/unit grid row. showFields copies the
 * CursorMeasure's texts into the edits while m_showing is set. That flag lets the textChanged
 * handlers on EdtT1 and EdtT2 tell the panel's own writes apart from typing. Typed text goes to
 * the measure's edit rule, after which the panel redisplays every field and emits cursorEdited. An
 * event filter on the same two edits reports focus entry to the measure and clicks to the owner.
 */
#include "Panel3.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// One row: caption, field, unit.
QLineEdit* addRow(QGridLayout* grid, QWidget* parent, int row, const char* field, const QString& caption,
                  const QString& unit, bool editable)
{
    // The object name also feeds the label names: mid(3) drops the three-character prefix, so
    // "EdtS1" yields lblS1 and lblS1Unit.
    const QString name = QString::fromLatin1(field);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(!editable);
    edit->setMinimumWidth(70);
    // Read-only fields take focus only by a click, never by Tab.
    if (!editable)
        edit->setFocusPolicy(Qt::ClickFocus);
    const QString base = name.mid(3);  // EdtT1 -> lblT1, lblT1Unit
    // Edtxt, EdtxS and EdtAveV pass an empty caption and get no column-0 label, but the unit label
    // is always added.
    if (!caption.isEmpty())
        grid->addWidget(label(parent, QStringLiteral("lbl") + base, caption), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(label(parent, QStringLiteral("lbl") + base + QStringLiteral("Unit"), unit), row, 2);
    return edit;
}

}  // namespace

TPanel3::TPanel3(CursorMeasure& measure, QWidget* parent) : QWidget(parent), m_measure(measure)
{
    setObjectName(QStringLiteral("Panel3"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);

    GBCurrent = new QGroupBox(QStringLiteral("当前参数"), this);
    GBCurrent->setObjectName(QStringLiteral("GBCurrent"));
    auto* g1 = new QGridLayout(GBCurrent);
    EdtT = addRow(g1, GBCurrent, 0, "EdtT", QStringLiteral("T"), QStringLiteral("ms"), false);
    EdtS = addRow(g1, GBCurrent, 1, "EdtS", QStringLiteral(" S"), QStringLiteral("mm"), false);
    EdtV = addRow(g1, GBCurrent, 2, "EdtV", QStringLiteral(" V"), QStringLiteral("m/s"), false);
    EdtI = addRow(g1, GBCurrent, 3, "EdtI", QStringLiteral(" I"), QStringLiteral("A"), false);

    GBCustom = new QGroupBox(QStringLiteral("自定义分析"), this);
    GBCustom->setObjectName(QStringLiteral("GBCustom"));
    auto* g2 = new QGridLayout(GBCustom);
    // Row 0 heads the reference column; empty (no height) without a reference.
    EdtT1 = addRow(g2, GBCustom, 1, "EdtT1", QStringLiteral("T1"), QStringLiteral("ms"), true);
    EdtS1 = addRow(g2, GBCustom, 2, "EdtS1", QStringLiteral("S1"), QStringLiteral("mm"), false);
    EdtT2 = addRow(g2, GBCustom, 3, "EdtT2", QStringLiteral("T2 "), QStringLiteral("ms"), true);
    EdtS2 = addRow(g2, GBCustom, 4, "EdtS2", QStringLiteral("S2"), QStringLiteral("mm"), false);
    Edtxt = addRow(g2, GBCustom, 5, "Edtxt", QString(), QStringLiteral("ms"), false);
    EdtxS = addRow(g2, GBCustom, 6, "EdtxS", QString(), QStringLiteral("mm"), false);
    EdtAveV = addRow(g2, GBCustom, 7, "EdtAveV", QString(), QStringLiteral("m/s"), false);
    lblRefCustom = label(GBCustom, QStringLiteral("lblRefCustom"), QStringLiteral("参考"));
    lblRefCustom->setAlignment(Qt::AlignCenter);
    g2->addWidget(lblRefCustom, 0, 3);
    // Each reference field goes into column 3, beside the row it mirrors: S1 in row 2, S2 in row
    // 4, xS in row 6 and AveV in row 7.
    auto refField = [&](const char* name, int row) {
        auto* edit = new QLineEdit(GBCustom);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setFixedWidth(64);  // the panel grows as little as it can beside the chart
        // Dimmed like the reference traces.
        edit->setStyleSheet(QStringLiteral("QLineEdit { color: #505050; background: #ececec; }"));
        g2->addWidget(edit, row, 3);
        return edit;
    };
    EdtS1Ref = refField("EdtS1Ref", 2);
    EdtS2Ref = refField("EdtS2Ref", 4);
    EdtxSRef = refField("EdtxSRef", 6);
    EdtAveVRef = refField("EdtAveVRef", 7);
    // The column starts hidden; the owner shows it while a reference is loaded.
    setReferenceVisible(false);
    // The tags must be set before the loop below reads them into the handlers, since an unset
    // property would read as 0.
    EdtT1->setProperty("tag", 1);
    EdtT2->setProperty("tag", 2);

    grpSource = new QGroupBox(QStringLiteral("电源"), this);
    grpSource->setObjectName(QStringLiteral("grpSource"));
    auto* g3 = new QVBoxLayout(grpSource);
    EdtSourceCtrl = new QLineEdit(grpSource);
    EdtSourceCtrl->setObjectName(QStringLiteral("EdtSourceCtrl"));
    EdtSourceCtrl->setReadOnly(true);
    g3->addWidget(EdtSourceCtrl);

    m_layout->addWidget(GBCurrent);
    m_layout->addWidget(GBCustom);
    m_layout->addWidget(grpSource);
    m_layout->addStretch(1);

    for (QLineEdit* e : {EdtT1, EdtT2}) {
        e->installEventFilter(this);
        const int tag = e->property("tag").toInt();
        // textChanged fires for setText as well as for typing, which is why the m_showing guard is
        // needed.
        connect(e, &QLineEdit::textChanged, this, [this, tag](const QString& text) {
            if (m_showing)
                return;  // our own write; the measure has already run the rule
            m_measure.editChanged(tag, text.toStdString());
            // Every field is redisplayed after the rule, so the whole panel reflects the measure's
            // current state.
            showFields();
            emit cursorEdited();
        });
    }
    // Width follows the captions, so translated texts are not cut.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TPanel3::showFields()
{
    const CursorFields& f = m_measure.fields();
    m_showing = true;
    // Each edit is paired with the CursorFields string it shows; the reference fields are written
    // even while they are hidden.
    const std::pair<QLineEdit*, const std::string*> all[] = {
        {EdtT, &f.EdtT},   {EdtS, &f.EdtS},   {EdtV, &f.EdtV},   {EdtI, &f.EdtI},   {EdtT1, &f.EdtT1},   {EdtS1, &f.EdtS1},
        {EdtT2, &f.EdtT2}, {EdtS2, &f.EdtS2}, {Edtxt, &f.Edtxt}, {EdtxS, &f.EdtxS}, {EdtAveV, &f.EdtAveV},
        {EdtS1Ref, &f.EdtS1Ref}, {EdtS2Ref, &f.EdtS2Ref}, {EdtxSRef, &f.EdtxSRef}, {EdtAveVRef, &f.EdtAveVRef}};
    for (const auto& [edit, text] : all) {
        const QString t = QString::fromStdString(*text);
        // Skipping equal text leaves the caret and selection of an edit being typed into untouched
        // whenever the rule keeps the typed text.
        if (edit->text() != t)
            edit->setText(t);
    }
    m_showing = false;
}

void TPanel3::setReferenceVisible(bool shown)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblRefCustom, EdtS1Ref, EdtS2Ref, EdtxSRef, EdtAveVRef})
        w->setVisible(shown);
}

// Inserting at count() - 1 keeps added widgets above the trailing stretch, in the order of the
// calls.
void TPanel3::addBottomWidget(QWidget* w) { m_layout->insertWidget(m_layout->count() - 1, w); }

bool TPanel3::eventFilter(QObject* watched, QEvent* event)
{
    // FocusIn tells the measure that an edit has been entered, and a mouse press is passed to the
    // owner as cursorFieldClicked.
    if (watched == EdtT1 || watched == EdtT2) {
        if (event->type() == QEvent::FocusIn)
            m_measure.editEntered();
        else if (event->type() == QEvent::MouseButtonPress)
            emit cursorFieldClicked();
    }
    // The filter never consumes the event, so the edits still receive their focus and clicks.
    return QWidget::eventFilter(watched, event);
}
