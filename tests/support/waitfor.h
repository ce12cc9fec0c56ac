// Waits on a plain thread, looking every 20 ms, until `done` or `limit`; false when the limit passed
// first. A test that must act once another thread or process got somewhere waits on that, since a
// fixed delay may come too early on a slow machine. (On the UI thread, PumpUntil runs the event loop.)
#pragma once

#include <chrono>
#include <functional>
#include <thread>

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
