/*
 * Spreads calls of one function over threads, each call getting its own index. Exceptions are
 * caught inside each thread, since one that escaped a std::thread would end the program, and are
 * passed on after the join.
 */
#include "platform/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace kelvane {

int WorkerThreads(int requested) {
    if (requested > 0) return requested;
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void ThreadGroup::Start(int count, const std::function<void(int)>& body) {
    threads_.reserve(threads_.size() + static_cast<std::size_t>(std::max(0, count)));
    for (int k = 0; k < count; ++k) threads_.emplace_back([body, k] { body(k); });
}

void ThreadGroup::Join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

void RunOnThreads(int count, const std::function<void(int)>& body) {
    if (count <= 1) {
        if (count == 1) body(0);
        return;
    }
    std::mutex mutex;
    std::exception_ptr failure;
    const auto guarded = [&](int k) {
        try {
            body(k);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        ThreadGroup helpers;
        helpers.Start(count - 1, guarded);
        guarded(count - 1);
    }
    // The group's destructor has joined the helpers by now, so failure can be read without the
    // lock.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kelvane
