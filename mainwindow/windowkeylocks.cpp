#include "mainwindow/windowkeylocks.h"

#include "platform/files/files.h"

bool IsLockedKeyKind(const std::string& kind) { return !kind.empty(); }

bool WindowKeyLocks::Take(const std::string& dir, const std::string& key, std::string* problem) {
    FileLock::Attempt a = FileLock::TryTake(PathInDir(dir, key + "9.lock"));
    if (a.outcome == FileLock::Outcome::Held) return false;
    if (a.outcome == FileLock::Outcome::Failed) {
        if (problem) *problem = a.status.message();
        return true;
    }
    held_.emplace_back(key, std::move(a.lock));
    return true;
}

bool WindowKeyLocks::Holds(const std::string& key) const {
    for (const auto& h : held_)
        if (h.first == key) return true;
    return false;
}
