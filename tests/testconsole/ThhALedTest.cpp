// The contact-state lamp's properties: shape sizes, blinking only when lit, asked for and
// given a period, border colour, and the mouse enter and leave handlers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTimer>

#include "ThhALed.h"

namespace {

TEST(ThhALed, ShapesAndDefaults)
{
    // A lamp made with no arguments is already small and round at 16 by 16, bordered, set to blink
    // every 1000 ms, green when lit and grey when not.
    ThhALed led;
    EXPECT_EQ(led.LEDStyle(), ThhALed::SmallRound);
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_TRUE(led.Bordered());
    EXPECT_TRUE(led.Blink());
    EXPECT_EQ(led.Interval(), 1000);
    EXPECT_EQ(led.TrueColor(), QColor(Qt::green));
    EXPECT_EQ(led.FalseColor(), QColor(192, 192, 192));
    // Each remaining style with the size it must set: large shapes are 22 square, while Vertical
    // and Horizontal swap 16 and 22.
    const std::pair<ThhALed::Style, QSize> shapes[] = {
        {ThhALed::LargeRound, {22, 22}}, {ThhALed::SmallSquare, {16, 16}}, {ThhALed::LargeSquare, {22, 22}},
        {ThhALed::Vertical, {16, 22}},   {ThhALed::Horizontal, {22, 16}},
    };
    for (const auto& [style, size] : shapes) {
        // Setting by property name checks that the style, and below the border colour, are
        // reachable through Qt's property system and not only as C++ setters.
        led.setProperty("LEDStyle", QVariant::fromValue(style));
        EXPECT_EQ(led.size(), size);
    }
    led.setProperty("BorderColor", QColor(Qt::blue));
    EXPECT_EQ(led.BorderColor(), QColor(Qt::blue));
}

TEST(ThhALed, BlinksOnlyLitWithBlinkAndAPeriod)
{
    ThhALed led;
    auto* timer = led.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    // The timer runs only while the lamp is lit, Blink is on and the interval is above zero. Each
    // step below changes one of these, and interval 0 stops it even when lit and blinking.
    led.SetInterval(50);
    EXPECT_FALSE(timer->isActive());  // unlit
    led.SetValue(true);
    EXPECT_TRUE(timer->isActive());
    led.SetBlink(false);
    EXPECT_FALSE(timer->isActive());
    led.SetBlink(true);
    EXPECT_TRUE(timer->isActive());
    led.SetInterval(0);
    EXPECT_FALSE(timer->isActive());
}

TEST(ThhALed, MouseEnterAndLeaveReachTheirHandlers)
{
    ThhALed led;
    int entered = 0, left = 0;
    led.OnMouseEnter = [&] { ++entered; };
    led.OnMouseLeave = [&] { ++left; };
    // sendEvent delivers the event at once, so each handler must have run exactly once with no
    // event loop.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(&led, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&led, &leave);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

}  // namespace
