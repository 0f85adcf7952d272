#pragma once
// TThreadSeries: the one analysis worker. It polls SeriesRequest every 10 ms; for each
// request it runs the worker pass (median filter and extremes, off the interface thread),
// then has the chart build run on the interface thread and waits for it, then clears the
// flag. Runs at the lowest priority from window creation to window close. Between
// requests it may run work ahead of the next one (RequestRunAhead).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QThread>

class TThreadSeries : public QThread {
    Q_OBJECT
public:
    // `workerPass` runs on the worker thread and returns false on failure (the chart build
    // is then skipped); `chartBuild` runs on the interface thread (the thread that creates
    // this object). Neither may be empty.
    TThreadSeries(std::function<bool()> workerPass, std::function<void()> chartBuild, QObject* parent = nullptr);
    ~TThreadSeries() override;

    // Set by the interface thread to ask for one pass; cleared by the worker when the pass
    // and the chart build are complete.
    std::atomic<bool> SeriesRequest{false};

    // Sets SeriesRequest and wakes the worker at once instead of at its next poll.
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

    static constexpr int kPollMs = 10;

signals:
    // Emitted by the worker right after it cleared SeriesRequest (queued to the interface).
    void passFinished();

protected:
    void run() override;

private:
    // Sleeps up to `ms` or until woken by RequestPass, RequestRunAhead or Stop.
    void sleepUnlessWoken(int ms);
    // Sleeps up to `ms` or until the chart build is done or Stop.
    void waitForBuild(int ms);
    void wake();

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::function<bool()> m_workerPass;
    std::function<void()> m_chartBuild;
    std::function<void()> m_runAhead;
    std::atomic<bool> m_buildDone{false};
    std::atomic<bool> m_runAheadRequest{false};
};
