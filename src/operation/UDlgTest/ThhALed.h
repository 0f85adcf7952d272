#pragma once
// ThhALed: a small contact-state lamp. Lit, it shows TrueColor (red for a closed contact
// on the console); unlit, FalseColor. With Blink and a non-zero Interval a lit lamp
// alternates between the two colours.

#include <QColor>
#include <QWidget>

class QTimer;

// The contact-state lamps of channels A1..C4 and their label captions (labels "lbl" + caption).
inline constexpr const char* kLampNames[] = {"hhA1", "hhA2", "hhA3", "hhA4", "hhB1", "hhB2",
                                             "hhB3", "hhB4", "hhC1", "hhc2", "hhc3", "hhc4"};
inline constexpr const char* kLampCaptions[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};

class ThhALed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Value READ Value WRITE SetValue)
    Q_PROPERTY(QColor TrueColor READ TrueColor WRITE SetTrueColor)
    Q_PROPERTY(QColor FalseColor READ FalseColor WRITE SetFalseColor)
public:
    enum Style { SmallRound, LargeRound, SmallSquare, LargeSquare, Vertical, Horizontal };

    explicit ThhALed(QWidget* parent = nullptr, Style style = SmallRound);

    bool Value() const { return m_value; }
    void SetValue(bool value);
    QColor TrueColor() const { return m_trueColor; }
    void SetTrueColor(const QColor& colour);
    QColor FalseColor() const { return m_falseColor; }
    void SetFalseColor(const QColor& colour);
    void SetBordered(bool bordered);
    // Blink period in ms; 0 never blinks.
    void SetInterval(int ms);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateBlink();

    Style m_style;
    bool m_value = false;
    bool m_bordered = true;
    bool m_blinkPhase = false;
    int m_intervalMs = 1000;
    QColor m_trueColor = Qt::green;
    QColor m_falseColor = QColor(192, 192, 192);
    QTimer* m_blink = nullptr;
};
