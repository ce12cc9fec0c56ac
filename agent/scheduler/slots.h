// The slot-worker seam: dispatch hands a prepared job to a SlotRunner, and every job's end comes
// back as a FinishedJobRecord through one queue that the main thread drains. The runner here is
// the least one: it ends each job "Error" at once, so no slot is held until real workers exist.
// Threading: FinishedQueue may be pushed from any thread; a SlotRunner is started from the main
// thread.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "agent/scheduler/handoff.h"

class FinishedQueue {
  public:
    void Push(FinishedJobRecord record);
    std::vector<FinishedJobRecord> TakeAll();
    bool Empty();

  private:
    std::mutex mutex_;
    std::vector<FinishedJobRecord> records_;
};

class SlotRunner {
  public:
    virtual ~SlotRunner() = default;
    // Runs the job of `job.slot`; its end is pushed to the queue the runner was given.
    virtual void Start(const CurrentJob& job, const JobHandOff& handOff) = 0;
    // The agent stops: the runs' clients are left running; waits at most `bound` for the workers.
    virtual void ReleaseAndJoin(std::chrono::milliseconds bound) { (void)bound; }
};

class NotBuiltSlotRunner : public SlotRunner {
  public:
    explicit NotBuiltSlotRunner(FinishedQueue& queue) : queue_(queue) {}
    void Start(const CurrentJob& job, const JobHandOff& handOff) override;

  private:
    FinishedQueue& queue_;
};
