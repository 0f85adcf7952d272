#pragma once
// Pictures of the test console: the operating supply off and on, and the twelve states
// of the travel sensor.

#include <QPixmap>

QPixmap SupplyPicture(bool on);
// index 0..11.
QPixmap SensorPicture(int index);
