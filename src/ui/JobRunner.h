#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvane {

// The window's one way to run work in the background. Each job runs on a thread of its own and is
// joined, never left running: when it ends (its result is then handed over on the window's thread),
// or when the runner shuts down (jobs cancelled first). A job reaches the window only through
// CallOnWindow, which a shutdown releases, so a job never waits for a window that is going away.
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

    void Finished(std::uint64_t id);

    std::map<std::uint64_t, Job> jobs_;  // on the window's thread only
    std::uint64_t nextId_ = 0;
    std::mutex mutex_;  // guards what follows, shared with the jobs
    std::condition_variable answered_;
    bool shuttingDown_ = false;
};

}  // namespace kelvane
