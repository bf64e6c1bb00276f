#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace kelvane {

// How many threads data-parallel work uses: requested when positive, else one per processor.
int WorkerThreads(int requested = 0);

// Threads that are always joined: by Join, or when the group goes out of scope, so no thread
// outlives the objects it works on.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ~ThreadGroup() { Join(); }
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Starts count threads, the k-th running body(k).
    void Start(int count, const std::function<void(int)>& body);
    // Waits for every thread started.
    void Join();

private:
    std::vector<std::thread> threads_;
};

// Runs body(0) to body(count - 1) at once, body(count - 1) on the calling thread, and returns when
// all are done; the first exception thrown by any of them is thrown here. For work split into even
// shares that need nothing from each other (summing up sites, counting days).
void RunOnThreads(int count, const std::function<void(int)>& body);

}  // namespace kelvane
