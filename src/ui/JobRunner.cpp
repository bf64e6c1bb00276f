/*
 * Runs jobs on their own threads and brings their calls and results back to the window's thread.
 * Jobs append to two queues under the lock and post a wake-up; Drain empties both, answering
 * waiting calls before finishing ended jobs. Shutdown releases waiting jobs, cancels and joins
 * them all, after which the runner can be used again.
 */
#include "JobRunner.h"

namespace kelvane {

JobRunner::JobRunner(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("JobRunner")); }

JobRunner::~JobRunner() { Shutdown(); }

void JobRunner::Start(std::function<void()> work, std::function<void()> done, std::function<void()> cancel) {
    // Ids are not reused, so a stale id left in a running Drain cannot match a newer job.
    const std::uint64_t id = ++nextId_;
    Job& job = jobs_[id];
    job.done = std::move(done);
    job.cancel = std::move(cancel);
    job.thread = std::thread([this, id, work = std::move(work)] {
        // work must not let an exception escape, because std::thread would then terminate the
        // program.
        work();
        {
            std::lock_guard lock(mutex_);
            ended_.push_back(id);
        }
        Wake();
    });
}

void JobRunner::Wake() {
    // Queued to this object: dropped by Qt if the runner is gone, which joined every job first.
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void JobRunner::Drain() {
    std::vector<std::shared_ptr<Call>> calls;
    std::vector<std::uint64_t> ended;
    {
        // Swapped into locals because a call below may run an event loop that enters Drain again;
        // no entry is then handled twice.
        std::lock_guard lock(mutex_);
        calls.swap(calls_);
        ended.swap(ended_);
    }
    for (const std::shared_ptr<Call>& waiting : calls) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (shuttingDown_ || !waiting->call) continue;  // the job no longer waits
            call = waiting->call;
        }
        call();  // may ask the user, in an event loop of its own
        std::lock_guard lock(mutex_);
        waiting->finished = true;
        answered_.notify_all();
    }
    for (const std::uint64_t id : ended) Finished(id);
}

void JobRunner::Finished(std::uint64_t id) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return;  // joined by a shutdown already
    it->second.thread.join();
    // The job is erased before done runs, so done no longer counts it in Busy and may start
    // another.
    std::function<void()> done = std::move(it->second.done);
    jobs_.erase(it);
    if (done) done();
}

// Must not be called on the window's thread, which would wait for a Drain that it alone can run.
bool JobRunner::CallOnWindow(const std::function<void()>& call) {
    auto waiting = std::make_shared<Call>();
    waiting->call = call;
    std::unique_lock lock(mutex_);
    if (shuttingDown_) return false;
    calls_.push_back(waiting);
    lock.unlock();
    Wake();
    lock.lock();
    // The condition is tested before sleeping, so an answer given between unlock and lock is not
    // missed.
    answered_.wait(lock, [&] { return waiting->finished || shuttingDown_; });
    if (!waiting->finished) waiting->call = nullptr;  // never run after the job stopped waiting
    return waiting->finished;
}

void JobRunner::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
    }
    // Jobs blocked in CallOnWindow have to be released before the joins, or both threads would
    // wait for each other.
    answered_.notify_all();
    // All jobs are cancelled before the first join, so they wind down side by side.
    for (auto& [id, job] : jobs_) {
        if (job.cancel) job.cancel();
    }
    for (auto& [id, job] : jobs_) job.thread.join();
    jobs_.clear();
    std::lock_guard lock(mutex_);
    calls_.clear();
    ended_.clear();
    shuttingDown_ = false;
}

}  // namespace kelvane
