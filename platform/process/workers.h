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
// counts as ended; an exception escaping it ends only the thread.
void StartWorkerThread(std::function<void()> work);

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
