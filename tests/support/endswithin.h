// Runs a step that may wait for good (a login a driver never ends) on a thread of its own and waits
// for it up to a generous bound: a step that never ends fails its test instead of hanging the run.
// Such a step is left running to the process's end, so it owns whatever it uses (capture by value or
// through shared pointers). The bound only ends a broken run; nothing is judged by the clock.
//
// Threading: call from the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/waitfor.h"

inline bool EndsWithin(std::function<void()> step,
                       std::chrono::milliseconds bound = std::chrono::minutes(2)) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([step = std::move(step), done] {
        step();
        *done = true;
    }).detach();
    return WaitFor([done] { return done->load(); }, bound);
}
