#include "TThreadSeries.h"

#include <exception>
#include <utility>

TThreadSeries::TThreadSeries(std::function<bool()> workerPass, std::function<void()> chartBuild, QObject* parent)
    : QThread(parent), m_workerPass(std::move(workerPass)), m_chartBuild(std::move(chartBuild))
{
}

TThreadSeries::~TThreadSeries() { Stop(); }

void TThreadSeries::Start() { start(QThread::LowestPriority); }

bool TThreadSeries::Stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    requestInterruption();
    return wait(QDeadlineTimer(timeoutMs));
}

void TThreadSeries::run()
{
    while (!isInterruptionRequested()) {
        if (SeriesRequest.load()) {
            bool ok = false;
            try {
                ok = m_workerPass();
            } catch (...) {
                ok = false;  // e.g. out of memory for the filtered buffer: an empty chart
            }
            if (ok) {
                // Queued to this object, which lives on the interface thread; polling
                // instead of a blocking call keeps a closing window from deadlocking here.
                m_buildDone = false;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        try {
                            m_chartBuild();
                        } catch (const std::exception& e) {
                            qWarning("chart build failed: %s", e.what());
                        }
                        m_buildDone = true;
                    },
                    Qt::QueuedConnection);
                while (!m_buildDone.load() && !isInterruptionRequested())
                    msleep(1);
            }
            SeriesRequest = false;
        }
        msleep(kPollMs);
    }
}
