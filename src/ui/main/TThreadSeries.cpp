#include "TThreadSeries.h"

#include <exception>
#include <utility>

TThreadSeries::TThreadSeries(std::function<bool()> workerPass, std::function<void()> chartBuild, QObject* parent)
    : QThread(parent), m_workerPass(std::move(workerPass)), m_chartBuild(std::move(chartBuild))
{
}

TThreadSeries::~TThreadSeries() { Stop(); }

void TThreadSeries::Start() { start(QThread::LowestPriority); }

void TThreadSeries::RequestPass()
{
    SeriesRequest = true;
    wake();
}

void TThreadSeries::RequestRunAhead()
{
    m_runAheadRequest = true;
    wake();
}

bool TThreadSeries::Stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    requestInterruption();
    wake();
    return wait(QDeadlineTimer(timeoutMs));
}

void TThreadSeries::wake()
{
    // Taking the lock orders the flag change before the sleeper's check.
    { std::lock_guard lock(m_mutex); }
    m_wakeUp.notify_all();
}

void TThreadSeries::sleepUnlessWoken(int ms)
{
    std::unique_lock lock(m_mutex);
    m_wakeUp.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return SeriesRequest.load() || m_runAheadRequest.load() || isInterruptionRequested();
    });
}

void TThreadSeries::waitForBuild(int ms)
{
    // SeriesRequest stays set meanwhile: waking on it would spin for the whole build.
    std::unique_lock lock(m_mutex);
    m_wakeUp.wait_for(lock, std::chrono::milliseconds(ms),
                      [this] { return m_buildDone.load() || isInterruptionRequested(); });
}

void TThreadSeries::run()
{
    while (!isInterruptionRequested()) {
        if (m_runAheadRequest.exchange(false) && m_runAhead) {
            try {
                m_runAhead();
            } catch (...) {
            }
        }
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
                        wake();
                    },
                    Qt::QueuedConnection);
                while (!m_buildDone.load() && !isInterruptionRequested())
                    waitForBuild(kPollMs);
            }
            SeriesRequest = false;
            emit passFinished();
            m_buildDone = false;
        }
        sleepUnlessWoken(kPollMs);
    }
}
