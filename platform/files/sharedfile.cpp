#include "platform/files/sharedfile.h"

SharedFileLock::SharedFileLock(const std::string& path) {
    FileLock::Attempt taken = FileLock::Take(path + kSharedLockEnding);
    lock_ = std::move(taken.lock);
    if (!lock_) error_ = taken.status.message();
}

Status UpdateSharedFile(const std::string& path, const SharedFileChange& change, mode_t mode) {
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error(lock.Error());
    std::string bytes;
    if (FileExists(path)) {
        if (Status read = ReadFileText(path, bytes); !read.ok()) return read;
    }
    bool write = false;
    if (Status changed = change(bytes, write); !changed.ok() || !write) return changed;
    return WriteFileAtomic(path, bytes, mode);
}
