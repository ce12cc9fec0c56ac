// Worker threads that may outlive what started them: a run given up by its window (a connect the
// driver cannot interrupt, a statement whose cancel the server never answers) ends on its own,
// holding only its own state. Each such thread is counted, so a test or the end of the program can
// wait until none is left.
//
// Threading: any thread.
#pragma once

#include <chrono>
#include <functional>

// Runs `work` on a detached thread of its own. Whatever `work` holds is released before the thread
// counts as ended; an exception escaping it ends only the thread. `ended`, when given, runs on that
// thread once it no longer counts: a caller that waits for it knows the worker is gone, not only
// that its work returned.
void StartWorkerThread(std::function<void()> work, std::function<void()> ended = {});

// Counts a thread the caller starts itself (one that another thread joins) among the workers, from
// its making until it is destroyed: made before the thread starts and handed to it.
class WorkerCount {
  public:
    WorkerCount();
    ~WorkerCount();
    WorkerCount(WorkerCount&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
    WorkerCount& operator=(WorkerCount&&) = delete;
    WorkerCount(const WorkerCount&) = delete;
    WorkerCount& operator=(const WorkerCount&) = delete;

  private:
    bool counted_ = true;
};

// Waits until every counted thread has ended; false when some still run after `timeout`.
bool WaitForWorkerThreads(std::chrono::milliseconds timeout);

// The end of a program whose windows may have given workers up. Waits up to `bound` for the counted
// threads and returns once none is left; when some still run (a driver call that never returns), ends
// the process here with `code`, its output flushed, so that the exit destroys nothing they may still
// read (the statics of our code and of the libraries they are in).
void LeaveIfWorkersRemain(int code, std::chrono::milliseconds bound);

// The programs' bound for it: a worker whose client was just ended ends well within it.
inline constexpr std::chrono::milliseconds kWorkersAtExit{2000};
