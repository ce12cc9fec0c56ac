#include "platform/process/workers.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct LiveThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

LiveThreads& Live() {
    // Never destroyed: a given-up worker may still end while the program's statics are torn down.
    static auto* live = new LiveThreads;
    return *live;
}

}  // namespace

WorkerCount::WorkerCount() {
    std::lock_guard<std::mutex> lock(Live().mutex);
    ++Live().count;
}

WorkerCount::~WorkerCount() {
    if (!counted_) return;
    LiveThreads& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    --live.count;
    live.ended.notify_all();
}

void StartWorkerThread(std::function<void()> work, std::function<void()> ended) {
    std::thread([work = std::move(work), ended = std::move(ended),
                 counted = std::optional<WorkerCount>(std::in_place)]() mutable {
        try {
            work();
        } catch (...) {
            // The caller's work reports its own failures; nothing may end the program from here.
        }
        work = nullptr;
        counted.reset();
        if (!ended) return;
        try {
            ended();
        } catch (...) {
        }
        ended = nullptr;
    }).detach();
}

bool WaitForWorkerThreads(std::chrono::milliseconds timeout) {
    LiveThreads& live = Live();
    std::unique_lock<std::mutex> lock(live.mutex);
    return live.ended.wait_for(lock, timeout, [&live] { return live.count == 0; });
}

void LeaveIfWorkersRemain(int code, std::chrono::milliseconds bound) {
    if (WaitForWorkerThreads(bound)) return;
    std::fflush(nullptr);
    std::_Exit(code);
}
