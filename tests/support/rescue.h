// For a test that expects a step to return while a stand-in still holds what the step waits on (a
// held answer, a client at its gate): should the step wait after all, `rescue` lets the held thing go
// after a generous bound, so the test fails (Used()) instead of hanging. The pass is judged by the
// event (the step returned before anything was let go), never by how long it took; the bound only
// ends a broken run.
//
// Threading: the rescue runs on a thread of its own; construct, Done and Used on the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Rescue {
  public:
    explicit Rescue(std::function<void()> rescue, std::chrono::milliseconds after = std::chrono::seconds(60))
        : thread_([this, rescue = std::move(rescue), after] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (wake_.wait_for(lock, after, [this] { return done_; })) return;
              used_ = true;
              lock.unlock();
              rescue();
          }) {}
    ~Rescue() { Done(); }
    Rescue(const Rescue&) = delete;
    Rescue& operator=(const Rescue&) = delete;

    // The step returned: the rescue is no longer needed. True when it was not used.
    bool Done() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return !used_;
    }
    // Whether the held thing had to be let go: the step waited for it.
    bool Used() const { return used_; }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> used_{false};
    std::thread thread_;
};
