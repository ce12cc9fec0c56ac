#include "common/modulewindow/commandqueue.h"

#include <deque>
#include <mutex>

namespace {

struct FileQueue {
    std::mutex lock;
    std::deque<StringList> files;
};

FileQueue& TheQueue() {
    static FileQueue queue;
    return queue;
}

}  // namespace

void PostCommandFile(const StringList& lines) {
    FileQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.files.push_back(lines);
}

std::optional<StringList> TakeCommandFile() {
    FileQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    if (q.files.empty()) return std::nullopt;
    StringList lines = std::move(q.files.front());
    q.files.pop_front();
    return lines;
}

std::size_t PendingCommandFiles() {
    FileQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    return q.files.size();
}

void ClearCommandFiles() {
    FileQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.files.clear();
}
