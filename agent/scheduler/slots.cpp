#include "agent/scheduler/slots.h"

#include <utility>

#include "platform/text/datetime.h"

void FinishedQueue::Push(FinishedJobRecord record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
}

std::vector<FinishedJobRecord> FinishedQueue::TakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, {});
}

bool FinishedQueue::Empty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.empty();
}

void NotBuiltSlotRunner::Start(const CurrentJob& job, const JobHandOff&) {
    queue_.Push(MakeFinishedRecord(job, "Error", "worker_not_built..", TimeToStr(Now())));
}
