#pragma once
// ThhALed: a small contact-state lamp. Lit, it shows TrueColor (red for a closed contact
// on the console); unlit, FalseColor. With Blink and a non-zero Interval a lit lamp
// alternates between the two colours. Mouse enter and leave go to optional handlers.

#include <QColor>
#include <QWidget>

#include <functional>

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
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool Bordered READ Bordered WRITE SetBordered)
    Q_PROPERTY(bool Blink READ Blink WRITE SetBlink)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(Style LEDStyle READ LEDStyle WRITE SetLEDStyle)
public:
    enum Style { SmallRound, LargeRound, SmallSquare, LargeSquare, Vertical, Horizontal };
    Q_ENUM(Style)

    explicit ThhALed(QWidget* parent = nullptr, Style style = SmallRound);

    bool Value() const { return m_value; }
    void SetValue(bool value);
    QColor TrueColor() const { return m_trueColor; }
    void SetTrueColor(const QColor& colour);
    QColor FalseColor() const { return m_falseColor; }
    void SetFalseColor(const QColor& colour);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& colour);
    bool Bordered() const { return m_bordered; }
    void SetBordered(bool bordered);
    bool Blink() const { return m_blinkEnabled; }
    void SetBlink(bool blink);
    // Blink period in ms; 0 never blinks.
    int Interval() const { return m_intervalMs; }
    void SetInterval(int ms);
    // Shape and size: small round 16 x 16, large round 22 x 22, small and large square,
    // vertical 16 x 22, horizontal 22 x 16.
    Style LEDStyle() const { return m_style; }
    void SetLEDStyle(Style style);

    std::function<void()> OnMouseEnter, OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateBlink();

    Style m_style;
    bool m_value = false;
    bool m_bordered = true;
    bool m_blinkEnabled = true;
    bool m_blinkPhase = false;
    int m_intervalMs = 1000;
    QColor m_trueColor = Qt::green;
    QColor m_falseColor = QColor(192, 192, 192);
    QColor m_borderColor = QColor(80, 80, 80);
    QTimer* m_blink = nullptr;
};
