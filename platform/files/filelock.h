// A lock on a file of its own that one holder at a time has: another process, or another FileLock
// of this one, cannot take the same path while it lives. Used where programs on one install
// directory must not pick the same name for their work files, and for the one protocol of the job
// agent's lock file (the agent, the installer, the uninstaller and the workbench's look): the lock
// is an open file description lock (F_OFD_SETLK), with flock() beside it for the programs of an
// earlier install, the name checked to still be the file locked, the file removed while still held;
// a look takes nothing.
//
// Threading: a FileLock belongs to one thread at a time; TryTake may be called from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/text/status.h"

class FileLock {
  public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Outcome { Taken, Held, Failed };
    struct Attempt {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<FileLock> lock;  // set when taken
        Status status;                   // why it failed
    };
    // Takes the lock on `path`, creating the file (0600, empty) when missing; Held when another
    // holder has it. The file goes when the lock is given up.
    static Attempt TryTake(const std::string& path);
    // TryTake, waiting for another holder to give the lock up instead of answering Held.
    static Attempt Take(const std::string& path);
    // Whether some holder has the lock on `path` now. Only looks (F_OFD_GETLK): it creates, takes and
    // removes nothing, so a taker at the same instant is never refused for it.
    static bool Held(const std::string& path);

    const std::string& Path() const { return path_; }

  private:
    FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    static Attempt Acquire(const std::string& path, bool wait);
    int fd_;
    std::string path_;
};

// A lock every holder of one path shares, for programs that may run side by side on one folder but
// must know whether they do: each holds it for as long as it runs, and Alone asks whether any other
// holder has it now. The file stays (an empty 0600 file): another holder may still have it open.
//
// Threading: one thread at a time.
class SharedLock {
  public:
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    // Joins the holders of `path`, creating the file when missing; nothing, with the reason in
    // `why`, when it cannot be opened or locked.
    static std::unique_ptr<SharedLock> Take(const std::string& path, Status& why);
    // Whether no other holder has the lock now. Asking only looks: every holder, the asker included,
    // keeps its lock whatever the answer.
    bool Alone();

  private:
    explicit SharedLock(int fd) : fd_(fd) {}
    int fd_;
};
