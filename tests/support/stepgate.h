// Holds a worker at a step of its choosing (a sort's first step, a load once its file is read) until
// the test opens the gate, so the test sees the window while the work lasts. Pair it with a Rescue
// that opens it after the generous bound, so a step never reached fails the test instead of hanging.
//
// Threading: Hold on the worker; Open and Reached on any thread.
#pragma once

#include <condition_variable>
#include <mutex>

class StepGate {
  public:
    void Hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        wake_.wait(lock, [this] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    bool Reached() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool reached_ = false, open_ = false;
};
