#include "platform/files/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/files/files.h"

FileLock::~FileLock() {
    // Removed while still held: a taker that opened this file meanwhile finds it gone and starts
    // again on a new one, so two holders never share a name.
    ::unlink(path_.c_str());
    ::close(fd_);
}

FileLock::Attempt FileLock::TryTake(const std::string& path) { return Acquire(path, false); }

FileLock::Attempt FileLock::Take(const std::string& path) { return Acquire(path, true); }

FileLock::Attempt FileLock::Acquire(const std::string& path, bool wait) {
    Attempt a;
    auto fail = [&](const std::string& why) {
        a.outcome = Outcome::Failed;
        a.status = Status::Error("Unable to lock " + path + ": " + why);
        return std::move(a);
    };
    // The holder before may remove the file between our open and our lock: then take the new one.
    // A waiter only goes round again after a holder gave the lock up.
    for (int round = 0; wait || round < 100; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kSecretFileMode);
        if (fd < 0) return fail(std::strerror(errno));
        int locked;
        while ((locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) {
                a.outcome = Outcome::Held;
                return a;
            }
            return fail(std::strerror(err));
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            a.outcome = Outcome::Taken;
            a.lock.reset(new FileLock(fd, path));
            return a;
        }
        ::close(fd);
    }
    return fail("its file keeps being replaced");
}

bool FileLock::Held(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // A shared lock is refused while the holder's exclusive one stands.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

SharedLock::~SharedLock() { ::close(fd_); }

namespace {

// Open file description locks: each holder's read lock is its own, and asking for a write lock with
// F_OFD_GETLK only looks. A refused flock() conversion would drop the asker's own shared lock.
struct flock WholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

}  // namespace

std::unique_ptr<SharedLock> SharedLock::Take(const std::string& path, Status& why) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kSecretFileMode);
    if (fd < 0) {
        why = Status::Error("Unable to open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    struct flock range = WholeFile(F_RDLCK);
    int taken;
    while ((taken = ::fcntl(fd, F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
    }
    if (taken == 0) return std::unique_ptr<SharedLock>(new SharedLock(fd));
    why = Status::Error("Unable to lock " + path + ": " + std::strerror(errno));
    ::close(fd);
    return nullptr;
}

bool SharedLock::Alone() {
    struct flock range = WholeFile(F_WRLCK);
    // A holder whose lock cannot be seen is not proof of company: said alone only when asked well.
    if (::fcntl(fd_, F_OFD_GETLK, &range) != 0) return false;
    return range.l_type == F_UNLCK;
}
