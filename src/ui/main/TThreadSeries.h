#pragma once
// TThreadSeries: the one analysis worker. It sleeps on a condition until RequestPass; for
// each request it runs the worker pass (median filter and extremes, off the interface
// thread), then has the pass's outcome applied on the interface thread (the chart build)
// and waits for it, then clears the flag. The outcome travels inside that queued call;
// nothing else is shared but the atomic flags. Runs at the lowest priority from window
// creation to window close. Between requests it may run work ahead of the next one
// (RequestRunAhead).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QThread>

class TThreadSeries : public QThread {
    Q_OBJECT
public:
    // `workerPass` runs on the worker thread and returns the call that applies its outcome,
    // which then runs on the interface thread (the thread that creates this object) while
    // the worker waits; an empty call means nothing to apply.
    using WorkerPass = std::function<std::function<void()>()>;
    explicit TThreadSeries(WorkerPass workerPass, QObject* parent = nullptr);
    // `workerPass` returns false on failure (the chart build is then skipped); `chartBuild`
    // runs on the interface thread. Neither may be empty.
    TThreadSeries(std::function<bool()> workerPass, std::function<void()> chartBuild, QObject* parent = nullptr);
    ~TThreadSeries() override;

    // Set by the interface thread (through RequestPass) to ask for one pass; cleared by the
    // worker when the pass and the chart build are complete.
    std::atomic<bool> SeriesRequest{false};

    // Sets SeriesRequest and wakes the worker.
    void RequestPass();

    // `runAhead` runs on the worker thread once after each RequestRunAhead, before the next
    // pass; an exception in it is dropped (the pass proper reports failures). Set it
    // before Start.
    void SetRunAhead(std::function<void()> runAhead) { m_runAhead = std::move(runAhead); }
    void RequestRunAhead();

    // Starts at the lowest priority.
    void Start();
    // Asks the loop to end and waits up to `timeoutMs`; true when it ended.
    bool Stop(int timeoutMs = 5000);

signals:
    // Emitted by the worker right after it cleared SeriesRequest (queued to the interface).
    void passFinished();

protected:
    void run() override;

private:
    // Sleeps until RequestPass, RequestRunAhead or Stop.
    void sleepUntilWoken();
    // Sleeps until the queued call has run, or Stop.
    void waitForBuild();
    void wake();

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    WorkerPass m_workerPass;
    std::function<void()> m_runAhead;
    std::atomic<bool> m_buildDone{false};
    std::atomic<bool> m_runAheadRequest{false};
};
