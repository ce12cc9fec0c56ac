// Files that several windows and programs re-read, change and rewrite (histories, definitions, the
// registry file): every writer makes its change under an exclusive lock on "<path>.lock" (a FileLock,
// gone with its holder), on what the file holds at that moment, so none loses what another wrote
// between its read and its write.
//
// Threading: any thread; the lock is per open file description, so two windows of one process
// exclude each other as two processes do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/text/status.h"

// What a shared file's lock adds to its name.
inline constexpr const char* kSharedLockEnding = ".lock";

class SharedFileLock {
  public:
    // Waits for the lock of `path`.
    explicit SharedFileLock(const std::string& path);
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;
    bool ok() const { return lock_ != nullptr; }
    // Why the lock could not be had ("Unable to lock <path>.lock: <reason>").
    const std::string& Error() const { return error_; }

  private:
    std::unique_ptr<FileLock> lock_;
    std::string error_;
};

// The change of one shared file: `bytes` holds the file (empty when there is none); `write` says
// whether the changed bytes go back.
using SharedFileChange = std::function<Status(std::string& bytes, bool& write)>;

// Under the file's SharedFileLock: reads the file, lets `change` change it and, when it says so and
// succeeds, writes it atomically (WriteFileAtomic with `mode`).
Status UpdateSharedFile(const std::string& path, const SharedFileChange& change,
                        mode_t mode = kPlainFileMode);
