#pragma once

#include <atomic>

namespace kelvane {

// A flag one thread raises to stop work another thread is doing, such as loading a log.
class CancelToken {
public:
    // Asks the work to stop; safe from any thread, and again.
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

    // True once Cancel was called.
    bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

    // Lowers the flag again, so the token can serve the next piece of work.
    void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace kelvane
