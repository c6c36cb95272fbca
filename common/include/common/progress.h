// Progress reporting and stop requests for long operations of the cores.
#pragma once
#include <atomic>
#include <functional>

namespace common {

struct Progress {
    // Called with a value 0..100 (or a count, where an operation says so).
    std::function<void(int)> report;
    // Set by the caller (a Cancel button, a signal handler) to ask for a stop.
    const std::atomic<bool>* stop = nullptr;

    void operator()(int v) const {
        if (report) report(v);
    }
    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }
};

} // namespace common
