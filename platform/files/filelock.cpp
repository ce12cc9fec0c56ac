#include "platform/files/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/files/files.h"

namespace {

// Open file description locks: each holder's lock is its own, and asking with F_OFD_GETLK only
// looks. A look that took a lock of its own, however briefly, would make a taker at that instant
// think the lock held.
struct flock WholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

// For the tests of the interleavings: VELMORA_TEST_LOCK_PAUSE="NAME:DIR" holds the first take or look
// of a lock file named NAME between its open and its lock, DIR/reached written, until DIR/go exists
// (at most a minute). Off without it.
void PausePoint(const std::string& path) {
    static bool paused = false;
    const char* v = std::getenv("VELMORA_TEST_LOCK_PAUSE");
    if (!v || paused) return;
    const std::string_view plan(v);
    const size_t colon = plan.find(':');
    if (colon == std::string_view::npos) return;
    const std::string name(plan.substr(0, colon)), dir(plan.substr(colon + 1));
    const size_t slash = path.rfind('/');
    if ((slash == std::string::npos ? path : path.substr(slash + 1)) != name) return;
    paused = true;
    WriteScratchFile(dir + "/reached", "", kSecretFileMode);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!FileExists(dir + "/go") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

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
        PausePoint(path);
        struct flock range = WholeFile(F_WRLCK);
        int locked;
        while ((locked = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
        }
        // Programs of an earlier install took the file with flock() alone: one of them holding it
        // (an agent still running while an installer of today runs) holds it for us too.
        if (locked == 0) {
            while ((locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
            }
        }
        if (locked != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EAGAIN || err == EACCES || err == EWOULDBLOCK) {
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
    PausePoint(path);
    struct flock range = WholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

SharedLock::~SharedLock() { ::close(fd_); }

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
