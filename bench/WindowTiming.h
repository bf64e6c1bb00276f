#pragma once

// What the window benchmarks share: a steady clock, failing with a message, and best-of timing
// of a step with the repaint it asks for.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace kelvane::bench {

using Clock = std::chrono::steady_clock;

// A duration in milliseconds.
inline double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Says why a benchmark cannot go on, after the program's name, and ends it.
[[noreturn]] inline void FailWith(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::exit(1);
}

// The best of runs timings of step; prepare runs untimed before each.
inline double BestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& step) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        prepare();
        QCoreApplication::processEvents();
        const auto t0 = Clock::now();
        step();
        QCoreApplication::processEvents();  // the repaint the step asked for
        best = std::min(best, Milliseconds(Clock::now() - t0));
    }
    return best;
}

}  // namespace kelvane::bench
