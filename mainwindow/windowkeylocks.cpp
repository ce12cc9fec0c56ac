#include "mainwindow/windowkeylocks.h"

#include "platform/files/files.h"

bool IsLockedKeyKind(const std::string& kind) { return !kind.empty(); }

bool WindowKeyLocks::Take(const std::string& dir, const std::string& key, std::string* problem) {
    FileLock::Attempt a = FileLock::TryTake(PathInDir(dir, key + "9.lock"));
    if (a.outcome == FileLock::Outcome::Held) return false;
    if (a.outcome == FileLock::Outcome::Failed) {
        if (problem) *problem = a.status.message();
        held_[key] = nullptr;
        return true;
    }
    held_[key] = std::move(a.lock);
    return true;
}

bool WindowKeyLocks::Holds(const std::string& key) const {
    const auto it = held_.find(key);
    return it != held_.end() && it->second;
}

void WindowKeyLocks::Release(const std::string& key) { held_.erase(key); }

std::vector<std::string> WindowKeyLocks::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, lock] : held_) keys.push_back(key);
    return keys;
}
