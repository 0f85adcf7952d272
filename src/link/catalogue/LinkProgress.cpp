#include "LinkProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void Delay(int ms)
{
    QElapsedTimer clock;
    clock.start();
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local loop sleeps between events instead of spinning; the outer check makes the
    // wait at least `ms` even when the timer fires a little early.
    for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
