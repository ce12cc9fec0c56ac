#include "platform/process/workers.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

void StartWorkerThread(std::function<void()> work) {
    std::thread([work = std::move(work), counted = WorkerCount()]() mutable {
        try {
            work();
        } catch (...) {
            // The caller's work reports its own failures; nothing may end the program from here.
        }
        work = nullptr;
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
