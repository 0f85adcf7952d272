/*
 * Builds the column of checkable buttons and labels beside the chart and places it. The
 * constructor creates twelve channel buttons with captions A1..C4 and tags 1..12, the
 * travel/velocity pair and the current button. It wires their click rules so that channelClicked
 * or travelClicked is emitted only after all checked states are settled. layoutFor turns a chart
 * height into a top coordinate for every control from one row pitch, and applyLayout moves the
 * widgets there. The owner calls applyLayout again whenever the chart's height changes, and the
 * query methods read the checked states back.
 */
#include "PanBtnBar.h"

#include <algorithm>

#include <QLabel>
#include <QToolButton>

#include "SampleAccess.h"

namespace {

// The width kWidth - 8 = 48 px leaves 4 px on each side once applyLayout puts the button at x = 4.
// An invalid face colour, which the travel, velocity and current buttons pass as QColor(), gives a
// neutral grey down state instead of a phase colour.
QToolButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QColor& face)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(PanBtnBar::kWidth - 8, PanBtnBar::kButtonHeight);
    if (face.isValid()) {
        // Down buttons show sunken and darker, so the phase colour stays recognisable.
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px outset #808080; font-size: 11px; }"
                                        "QToolButton:checked { background: %2; border: 1px inset #404040; }")
                             .arg(face.name(), face.darker(135).name()));
    } else {
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px outset #808080; font-size: 11px; }"
                                        "QToolButton:checked { background: #c8c8c8; border: 1px inset #404040; }"));
    }
    return b;
}

// Labels are 2 px narrower than the bar and are moved to x = 1, so they sit centred in it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(PanBtnBar::kWidth - 2, 13);
    QFont f = l->font();
    f.setPixelSize(11);
    l->setFont(f);
    return l;
}

}  // namespace

PanBtnBar::PanBtnBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanBtnBar"));
    setFixedWidth(kWidth);
    static const char* kNames[12] = {"SBA1", "SBA2", "SBA3", "SBA4", "SBB1", "SBB2",
                                     "SBB3", "SBB4", "SBC1", "SBC2", "SBC3", "SBC4"};
    const QColor phase[3] = {QColor(236, 220, 79), QColor(122, 230, 26), QColor(248, 60, 54)};
    for (int i = 0; i < 12; ++i) {
        // The caption comes from the index: i / 4 picks the letter and i % 4 + 1 the digit, so i =
        // 5 gives "B2".
        const QString caption = QString(QChar(u'A' + i / 4)) + QString::number(i % 4 + 1);
        QToolButton* b = makeButton(this, kNames[i], caption, phase[i / 4]);
        b->setProperty("tag", i + 1);
        SB[static_cast<std::size_t>(i)] = b;
        // setChecked on the other buttons does not emit clicked, so only the clicked button
        // reports. Clicking the down button again leaves all twelve up and reports down = false.
        connect(b, &QToolButton::clicked, this, [this, i](bool down) {
            // One group: at most one channel button down.
            if (down)
                for (int j = 0; j < 12; ++j)
                    if (j != i)
                        SB[static_cast<std::size_t>(j)]->setChecked(false);
            emit channelClicked(i + 1, down);
        });
    }
    SBDistance = makeButton(this, "SBDistance", QStringLiteral("行程"), QColor());
    SBDistance->setProperty("tag", 1);
    SBDistance->setChecked(true);
    sBSpeed = makeButton(this, "sBSpeed", QStringLiteral("速度"), QColor());
    sBSpeed->setProperty("tag", 2);
    sBI = makeButton(this, "sBI", QStringLiteral("电流"), QColor());
    sBI->setChecked(true);
    // A click toggles a checkable button, so checking it again here keeps sBI down.
    connect(sBI, &QToolButton::clicked, this, [this] { sBI->setChecked(true); });
    // Clicking the button that is already down still emits travelClicked, with the same value.
    connect(SBDistance, &QToolButton::clicked, this, [this] {
        SBDistance->setChecked(true);  // exactly one of the pair is down
        sBSpeed->setChecked(false);
        emit travelClicked(true);
    });
    connect(sBSpeed, &QToolButton::clicked, this, [this] {
        sBSpeed->setChecked(true);
        SBDistance->setChecked(false);
        emit travelClicked(false);
    });

    lblEntry = makeLabel(this, "lblEntry", QStringLiteral("断口"));
    lbldg = makeLabel(this, "lbldg", QStringLiteral("动杆"));
    lblxq = makeLabel(this, "lblxq", QStringLiteral("线圈"));
    lblMaxDg = makeLabel(this, "lblMaxDg", QStringLiteral("max"));
    lblMaxDg1 = makeLabel(this, "lblMaxDg1", QStringLiteral("max"));
    lblMaxXQ = makeLabel(this, "lblMaxXQ", QStringLiteral("max"));
    for (QLabel* l : {lblMaxDg, lblMaxDg1})
        l->setStyleSheet(QStringLiteral("color: #0000ff;"));
    lblMaxXQ->setStyleSheet(QStringLiteral("color: #800080;"));
    // This is a provisional placement for a 600 px chart; the owner reapplies the real chart
    // height on show and resize.
    applyLayout(600);
}

// Worked for h = 600: e = 27, b = 45 and row = (600 - 27 - 45) / 24 = 22. Channel tops are then 29
// + 22r (29..271), lblMaxDg 291, lbldg 337, SBDistance 359, sBSpeed 381, lblMaxDg1 454, lblMaxXQ
// 467, lblxq 491, sBI 513, lblEntry 13, and buttonHeight is 20. row stays fractional and each
// position is rounded on its own.
PanBtnBar::Layout PanBtnBar::layoutFor(int h)
{
    const double e = static_cast<double>(Nearest(0.01 * h + 21));
    const double b = static_cast<double>(Nearest(0.01 * h + 39));
    const double row = (h - e - b) / 24.0;
    // The button form: round(row + e + row x r - 20).
    auto buttonRow = [&](int r) { return static_cast<int>(Nearest(row + e + row * r - 20)); };
    Layout l;
    for (int i = 1; i <= 12; ++i)
        l.channel[static_cast<std::size_t>(i - 1)] = buttonRow(i - 1);
    l.lblMaxDg = static_cast<int>(Nearest(e + row * 12));
    l.lbldg = buttonRow(14);
    l.SBDistance = buttonRow(15);
    l.sBSpeed = buttonRow(16);
    l.lblMaxDg1 = static_cast<int>(Nearest(row + e + row * 19 - 13));
    l.lblMaxXQ = static_cast<int>(Nearest(e + row * 20));
    l.lblxq = buttonRow(21);
    l.sBI = buttonRow(22);
    // The band label sits 16 px above the first channel button and is floored at the top edge.
    l.lblEntry = std::max(0, l.channel[0] - 16);
    // Rows narrower than a button would stack the buttons over each other.
    l.buttonHeight = std::clamp(static_cast<int>(row) - 1, 10, kButtonHeight);
    return l;
}

void PanBtnBar::applyLayout(int chartHeight)
{
    const Layout l = layoutFor(chartHeight);
    const int x = 4;
    for (QToolButton* b : SB)
        b->setFixedHeight(l.buttonHeight);
    for (QToolButton* b : {SBDistance, sBSpeed, sBI})
        b->setFixedHeight(l.buttonHeight);
    for (int i = 0; i < 12; ++i)
        SB[static_cast<std::size_t>(i)]->move(x, l.channel[static_cast<std::size_t>(i)]);
    SBDistance->move(x, l.SBDistance);
    sBSpeed->move(x, l.sBSpeed);
    sBI->move(x, l.sBI);
    lblEntry->move(1, l.lblEntry);
    lbldg->move(1, l.lbldg);
    lblxq->move(1, l.lblxq);
    lblMaxDg->move(1, l.lblMaxDg);
    lblMaxDg1->move(1, l.lblMaxDg1);
    lblMaxXQ->move(1, l.lblMaxXQ);
}

bool PanBtnBar::travelShown() const { return SBDistance->isChecked(); }

void PanBtnBar::showTravel(bool travel)
{
    SBDistance->setChecked(travel);
    sBSpeed->setChecked(!travel);
}

// Returns the tag of the first checked button; the click rule keeps at most one checked.
int PanBtnBar::downChannel() const
{
    for (int i = 0; i < 12; ++i)
        if (SB[static_cast<std::size_t>(i)]->isChecked())
            return i + 1;
    return 0;
}
