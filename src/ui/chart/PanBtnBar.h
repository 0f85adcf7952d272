#pragma once
// PanBtnBar: the button column left of the chart. Channel solo buttons SBA1..SBC4 (one
// group, at most one down), the travel/velocity pair SBDistance / sBSpeed (exactly one
// down), the current label button sBI (always down), the band labels lblEntry, lbldg,
// lblxq and the value labels lblMaxDg, lblMaxDg1, lblMaxXQ. layoutFor(H) places them by
// the chart height so each button sits beside its trace. Interface thread only.

#include <array>

#include <QWidget>

class QLabel;
class QToolButton;

class PanBtnBar : public QWidget {
    Q_OBJECT
public:
    explicit PanBtnBar(QWidget* parent = nullptr);

    static constexpr int kWidth = 56;
    static constexpr int kButtonHeight = 20;

    // Top of each control for a chart of height h (rounding halves to even).
    struct Layout {
        std::array<int, 12> channel{};  // SBA1..SBC4
        int lblMaxDg = 0, lbldg = 0, SBDistance = 0, sBSpeed = 0;
        int lblMaxDg1 = 0, lblMaxXQ = 0, lblxq = 0, sBI = 0, lblEntry = 0;
        int buttonHeight = kButtonHeight;
    };
    static Layout layoutFor(int h);
    void applyLayout(int chartHeight);

    std::array<QToolButton*, 12> SB{};  // SBA1..SBC4, tags 1..12
    QToolButton* SBDistance = nullptr;  // tag 1, down at start
    QToolButton* sBSpeed = nullptr;     // tag 2
    QToolButton* sBI = nullptr;
    QLabel* lblEntry = nullptr;
    QLabel* lbldg = nullptr;
    QLabel* lblxq = nullptr;
    QLabel* lblMaxDg = nullptr;
    QLabel* lblMaxDg1 = nullptr;
    QLabel* lblMaxXQ = nullptr;

    bool travelShown() const;
    // Sets the pair without emitting travelClicked.
    void showTravel(bool travel);
    int downChannel() const;  // 1..12, or 0 when all are up

signals:
    // A channel button was clicked; `down` is its state after the click.
    void channelClicked(int channel, bool down);
    // SBDistance (travel true) or sBSpeed was clicked.
    void travelClicked(bool travel);
};
