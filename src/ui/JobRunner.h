#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvane {

// The window's one way to run work in the background. Each job runs on a thread of its own and is
// joined, never left running: when it ends (its result is then handed over on the window's thread),
// or when the runner shuts down (jobs cancelled first). A job reaches the window only through
// CallOnWindow, which a shutdown releases, so a job never waits for a window that is going away.
// What a job hands the window passes through queues under the runner's own lock; the event that
// wakes the window carries nothing, so every hand-over is ordered by that lock alone.
class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;

    // Runs work on a thread of its own, then done on the window's thread, unless the runner shut down
    // first. cancel stops the work promptly from the window's thread (a shutdown calls it).
    void Start(std::function<void()> work, std::function<void()> done, std::function<void()> cancel);

    // From a job: runs call on the window's thread and waits for it. False, with call not run, once
    // the runner is shutting down.
    bool CallOnWindow(const std::function<void()>& call);

    // Cancels every job and waits for them all; done is called for none of them.
    void Shutdown();

    // True while a job runs.
    bool Busy() const { return !jobs_.empty(); }

private:
    struct Job {
        std::thread thread;
        std::function<void()> done;
        std::function<void()> cancel;
    };
    // A call waiting for the window's thread, shared with the job waiting for it.
    struct Call {
        std::function<void()> call;
        bool finished = false;
    };

    // Has the window's thread run Drain soon.
    void Wake();
    // On the window's thread: runs the calls waiting and hands over the jobs that ended.
    Q_INVOKABLE void Drain();
    void Finished(std::uint64_t id);

    std::map<std::uint64_t, Job> jobs_;  // on the window's thread only
    std::uint64_t nextId_ = 0;
    std::mutex mutex_;  // guards what follows, shared with the jobs
    std::condition_variable answered_;
    std::vector<std::shared_ptr<Call>> calls_;  // waiting for the window's thread
    std::vector<std::uint64_t> ended_;          // jobs whose work returned
    bool shuttingDown_ = false;
};

}  // namespace kelvane
