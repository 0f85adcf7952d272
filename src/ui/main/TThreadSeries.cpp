#include "TThreadSeries.h"

#include <exception>
#include <utility>

TThreadSeries::TThreadSeries(WorkerPass workerPass, QObject* parent)
    : QThread(parent), m_workerPass(std::move(workerPass))
{
}

TThreadSeries::TThreadSeries(std::function<bool()> workerPass, std::function<void()> chartBuild, QObject* parent)
    : TThreadSeries(
          [pass = std::move(workerPass), build = std::move(chartBuild)]() -> std::function<void()> {
              return pass() ? build : std::function<void()>{};
          },
          parent)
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
    if (!wait(QDeadlineTimer(timeoutMs)))
        return false;
    // The loop let go of m_mutex last; taking it here orders everything the worker did
    // before whatever follows the stop, in a way ThreadSanitizer sees too (QThread::wait's
    // own join goes through a lock inside Qt that it cannot see).
    std::lock_guard lock(m_mutex);
    return true;
}

void TThreadSeries::wake()
{
    // Taking the lock orders the flag change before the sleeper's check.
    { std::lock_guard lock(m_mutex); }
    m_wakeUp.notify_all();
}

void TThreadSeries::sleepUntilWoken()
{
    std::unique_lock lock(m_mutex);
    m_wakeUp.wait(lock, [this] {
        return SeriesRequest.load() || m_runAheadRequest.load() || isInterruptionRequested();
    });
}

void TThreadSeries::waitForBuild()
{
    // SeriesRequest stays set meanwhile: waking on it would spin for the whole build.
    std::unique_lock lock(m_mutex);
    m_wakeUp.wait(lock, [this] { return m_buildDone.load() || isInterruptionRequested(); });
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
            std::function<void()> apply;
            try {
                apply = m_workerPass();
            } catch (...) {
                apply = nullptr;  // e.g. out of memory for the filtered buffer: an empty chart
            }
            if (apply) {
                // Queued to this object, which lives on the interface thread; waiting on a
                // condition that Stop also wakes, not a blocking call, keeps a closing
                // window from deadlocking here.
                m_buildDone = false;
                QMetaObject::invokeMethod(
                    this,
                    [this, apply = std::move(apply)] {
                        try {
                            apply();
                        } catch (const std::exception& e) {
                            qWarning("chart build failed: %s", e.what());
                        }
                        m_buildDone = true;
                        wake();
                    },
                    Qt::QueuedConnection);
                waitForBuild();
            }
            SeriesRequest = false;
            emit passFinished();
            m_buildDone = false;
        }
        sleepUntilWoken();
    }
    std::lock_guard lock(m_mutex);  // the last thing the worker does; Stop takes it after the join
}
