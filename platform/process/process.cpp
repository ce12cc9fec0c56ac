#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

// Sanitizers keep state of their own about every process and fix it up in their fork interceptor; a
// child sharing our memory would bypass that and corrupt it. Their builds start children by fork().
#if defined(VELMORA_SANITIZED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_FORK_CHILDREN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VELMORA_FORK_CHILDREN 1
#endif
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ExecError(const std::string& program, int err) {
    return "Unable to Execute: " + program + ": " + std::strerror(err);
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string LookupEnv(const std::vector<std::pair<std::string, std::string>>& extra,
                      const std::string& name) {
    for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
        if (it->first == name) return it->second;
    }
    const char* value = ::getenv(name.c_str());
    return value ? value : "";
}

// The PATH search is done before the child starts: nothing in the child may allocate.
std::string SearchPath(const std::string& name, const std::string& pathList) {
    size_t start = 0;
    while (start <= pathList.size()) {
        size_t end = pathList.find(':', start);
        if (end == std::string::npos) end = pathList.size();
        std::string dir = pathList.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == key; });
        if (!replaced) out.push_back(std::move(entry));
    }
    for (const auto& [key, value] : extra) {
        auto same = [&](const std::string& s) { return s.compare(0, key.size() + 1, key + "=") == 0; };
        out.erase(std::remove_if(out.begin(), out.end(), same), out.end());
        out.push_back(key + "=" + value);
    }
    return out;
}

std::vector<char*> CStrings(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes what the pipe takes now. A child that has closed its stdin must not kill us with SIGPIPE,
// so the signal is blocked around the write and a pending one swallowed.
// Returns false when the reader is gone or the write failed.
bool WriteSome(int fd, const std::string& text, size_t& written) {
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    bool ok = true;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, std::min<size_t>(text.size() - written, 65536));
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ok = false;
        break;
    }
    if (!ok && !wasPending) {
        struct timespec zero = {0, 0};
        ::sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return ok;
}

// Everything the child needs, prepared before it starts.
struct Launch {
    std::string program;  // as given, for messages
    std::string path;     // what execve runs
    std::vector<std::string> argStore;
    std::vector<std::string> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string workingDir;
    int stdinFd = -1;   // child's end
    int stdoutFd = -1;  // child's end
    int stderrFd = -1;  // child's end; -2: same as stdout
    int fileModeMask = -1;  // the child's umask; -1: ours
    // Descriptors the child keeps at their numbers (ascending, above 2): a folder a path given to it
    // goes through ("/dev/fd/N/name").
    int keep[8] = {};
    int keepCount = 0;
};

// What the child reports through the error pipe before exec.
struct ChildFailure {
    int stage;  // 1 chdir, 2 exec, 3 fd set-up, 4 setsid/fork
    int err;
};

// The child's set-up below runs, where the build allows, in a process that shares our memory until it
// execs (see SpawnChild). So it makes system calls only (and sigaction, glibc's thin wrapper): it
// takes no lock, allocates nothing and never acts on a cancellation of the thread that started it.
// errno is that thread's, which waits meanwhile.
[[noreturn]] void ChildExit(int code) {
    for (;;) ::syscall(SYS_exit_group, code);
}

[[noreturn]] void ChildFail(int errFd, int stage) {
    ChildFailure failure{stage, errno};
    ::syscall(SYS_write, errFd, &failure, sizeof failure);
    ChildExit(127);
}

bool SetSignalMask(const sigset_t* mask, sigset_t* old) {
    // The kernel's set is _NSIG bits; glibc's sigset_t is larger.
    return ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, mask, old, _NSIG / 8) == 0;
}

// Blocks every signal of the calling thread, glibc's own included; returns the mask to put back.
sigset_t BlockAllSignals() {
    sigset_t all, old = {};
    std::memset(&all, 0xff, sizeof all);
    SetSignalMask(&all, &old);
    return old;
}

// Every handler of ours becomes the default before any signal can reach the child: in a child
// sharing our memory a handler would act on the parent's state. Ignored signals stay ignored across
// exec, except those a child must see as the default.
void ResetSignals() {
    static const struct sigaction kDefault = {};
    for (int sig = 1; sig < _NSIG; ++sig) {
        struct sigaction current;
        // glibc's reserved signals answer EINVAL: it sends them only to its own threads by id.
        if (::sigaction(sig, nullptr, &current) != 0) continue;
        const bool ours = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        const bool mustBeDefault = sig == SIGPIPE || sig == SIGTERM || sig == SIGINT || sig == SIGQUIT ||
                                   sig == SIGHUP || sig == SIGCHLD;
        if (ours || (mustBeDefault && current.sa_handler != SIG_DFL)) ::sigaction(sig, &kDefault, nullptr);
    }
    static const sigset_t kNone = {};
    SetSignalMask(&kNone, nullptr);
}

bool MoveFd(int from, int to) { return from == to || ::syscall(SYS_dup3, from, to, 0) == to; }

// A descriptor on 0, 1 or 2 as a copy above them; others (and -1) as they are.
int LiftFd(int fd, bool closeOnExec) {
    if (fd < 0 || fd > 2) return fd;
    return static_cast<int>(::syscall(SYS_fcntl, fd, closeOnExec ? F_DUPFD_CLOEXEC : F_DUPFD, 3));
}

// Runs in the child, every signal blocked until its handlers are reset.
[[noreturn]] void ExecChild(const Launch& launch, int errFd, bool newSession) {
    if (newSession) {
        if (::syscall(SYS_setsid) < 0) ChildFail(errFd, 4);
    } else {
        ::syscall(SYS_setpgid, 0, 0);
    }
    ResetSignals();

    // Opened while our own standard descriptors were closed, a pipe or file of the child's may sit on
    // 0, 1 or 2: left there it keeps its close-on-exec flag, or the move of another overwrites it.
    // Each such one goes above 2 first (the error pipe staying close-on-exec).
    const int liftedErrFd = LiftFd(errFd, true);
    if (liftedErrFd < 0) ChildFail(errFd, 3);
    errFd = liftedErrFd;
    int nullFd = LiftFd(static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR)), false);
    int in = LiftFd(launch.stdinFd >= 0 ? launch.stdinFd : nullFd, false);
    int out = LiftFd(launch.stdoutFd >= 0 ? launch.stdoutFd : nullFd, false);
    int err = LiftFd(launch.stderrFd == -2 ? out : (launch.stderrFd >= 0 ? launch.stderrFd : nullFd), false);
    if (launch.stdoutFd == -3) out = 1;
    if (launch.stderrFd == -3) err = 2;
    if (in < 0 || out < 0 || err < 0) ChildFail(errFd, 3);
    if (!MoveFd(in, 0) || !MoveFd(out, 1) || !MoveFd(err, 2)) ChildFail(errFd, 3);
    // Nothing else of ours leaks into the child but what it is to keep; the error pipe closes itself
    // on exec. The ranges between the kept ones (the error pipe among them) go.
    int stay[9];
    int count = 0;
    bool errListed = false;
    for (int k = 0; k < launch.keepCount; ++k) {
        if (!errListed && errFd < launch.keep[k]) {
            stay[count++] = errFd;
            errListed = true;
        }
        stay[count++] = launch.keep[k];
    }
    if (!errListed) stay[count++] = errFd;
    unsigned from = 3;
    for (int i = 0; i < count; ++i) {
        const unsigned fd = static_cast<unsigned>(stay[i]);
        if (fd > from) ::syscall(SYS_close_range, from, fd - 1, 0u);
        if (fd + 1 > from) from = fd + 1;
    }
    ::syscall(SYS_close_range, from, ~0u, 0u);
    for (int k = 0; k < launch.keepCount; ++k)
        if (::syscall(SYS_fcntl, launch.keep[k], F_SETFD, 0) != 0) ChildFail(errFd, 3);

    if (launch.fileModeMask >= 0) ::syscall(SYS_umask, launch.fileModeMask);
    if (!launch.workingDir.empty() && ::syscall(SYS_chdir, launch.workingDir.c_str()) != 0)
        ChildFail(errFd, 1);
    ::syscall(SYS_execve, launch.path.c_str(), launch.argv.data(), launch.envp.data());
    ChildFail(errFd, 2);
}

struct ChildStart {
    const Launch* launch;
    int errRead;
    int errWrite;
};

int RunChild(void* arg) {
    const auto* start = static_cast<const ChildStart*>(arg);
    ::syscall(SYS_close, start->errRead);
    // A session of its own: no controlling terminal, so a client that finds no password on its
    // standard input fails instead of prompting on the user's terminal.
    ExecChild(*start->launch, start->errWrite, true);
}

// Starts a child running ExecChild; its pid, or -1 with errno set. The calling thread blocks every
// signal until the child has its own dispositions: the child starts with that mask and lifts it.
pid_t SpawnChild(const Launch& launch, int errRead, int errWrite) {
    ChildStart start{&launch, errRead, errWrite};
#ifdef VELMORA_FORK_CHILDREN
    const sigset_t old = BlockAllSignals();
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(&start);
    const int err = errno;
#else
    // The child borrows our memory until it execs, with this thread suspended (CLONE_VFORK): fork()
    // would copy the page tables of the whole program and make its pages copy-on-write, which many
    // threads starting children at once pay for in faults and serialized forks. posix_spawn cannot
    // set the child's umask. The stack is the child's own; the set-up needs a few KiB.
    constexpr size_t kGuard = 4096;
    constexpr size_t kStack = 64 * 1024;
    void* stack = ::mmap(nullptr, kGuard + kStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    ::mprotect(stack, kGuard, PROT_NONE);
    const sigset_t old = BlockAllSignals();
    const pid_t pid = ::clone(RunChild, static_cast<char*>(stack) + kGuard + kStack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int err = errno;
    ::munmap(stack, kGuard + kStack);
#endif
    SetSignalMask(&old, nullptr);
    errno = err;
    return pid;
}

std::string FailureText(const Launch& launch, const ChildFailure& failure) {
    switch (failure.stage) {
        case 1:
            return "Unable to Execute: " + launch.program + ": " + launch.workingDir + ": " +
                   std::strerror(failure.err);
        case 3:
            return "Unable to Execute: " + launch.program +
                   ": cannot set up its input and output: " + std::strerror(failure.err);
        default:
            return ExecError(launch.program, failure.err);
    }
}

// Opens the parent's side of an output target; `childFd` is what the child gets.
Status OpenOutput(const OutputTarget& target, int& childFd, int& parentFd) {
    childFd = -1;
    parentFd = -1;
    switch (target.kind) {
        case OutputTarget::Kind::Discard:
            return Status::Ok();
        case OutputTarget::Kind::Inherit:
            childFd = -3;
            return Status::Ok();
        case OutputTarget::Kind::ToStdout:
            childFd = -2;
            return Status::Ok();
        case OutputTarget::Kind::File: {
            int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (target.append ? O_APPEND : O_TRUNC);
            childFd = ::open(target.path.c_str(), flags, 0644);
            if (childFd < 0) {
                return Status::Error("Unable to open " + target.path + ": " + std::strerror(errno));
            }
            return Status::Ok();
        }
        case OutputTarget::Kind::Capture: {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0)
                return Status::Error(std::string("pipe: ") + std::strerror(errno));
            parentFd = fds[0];
            childFd = fds[1];
            SetNonBlocking(parentFd);
            return Status::Ok();
        }
    }
    return Status::Ok();
}

// Prepares argv, envp, the program path and the child's descriptors. On failure closes what it opened.
Status PrepareLaunch(const ProcessLaunch& what, Launch& launch, int& stdinParent, int& stdoutParent,
                     int& stderrParent) {
    launch.program = what.program;
    stdinParent = stdoutParent = stderrParent = -1;
    if (what.program.empty()) return Status::Error("Unable to Execute: no program given");
    if (what.program.find('/') != std::string::npos) {
        launch.path = what.program;
    } else {
        launch.path = SearchPath(what.program, LookupEnv(what.env, "PATH"));
        if (launch.path.empty()) return Status::Error(ExecError(what.program, ENOENT));
    }
    launch.argStore.push_back(what.program);
    launch.argStore.insert(launch.argStore.end(), what.args.begin(), what.args.end());
    launch.envStore = BuildEnvironment(what.env);
    launch.argv = CStrings(launch.argStore);
    launch.envp = CStrings(launch.envStore);
    launch.workingDir = what.workingDir;
    if (what.fileModeMask) launch.fileModeMask = static_cast<int>(*what.fileModeMask);
    std::vector<int> keep = what.keepFds;
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    if (keep.size() > std::size(launch.keep) || (!keep.empty() && keep.front() < 3))
        return Status::Error("Unable to Execute: " + what.program + ": the descriptors to keep are not above 2, or too many");
    for (int fd : keep) launch.keep[launch.keepCount++] = fd;

    if (what.stdinText) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return Status::Error(std::string("pipe: ") + std::strerror(errno));
        launch.stdinFd = fds[0];
        stdinParent = fds[1];
        SetNonBlocking(stdinParent);
    }
    Status st = OpenOutput(what.stdoutTarget, launch.stdoutFd, stdoutParent);
    if (st) {
        if (what.stdoutTarget.kind != OutputTarget::Kind::ToStdout) {
            st = OpenOutput(what.stderrTarget, launch.stderrFd, stderrParent);
        } else {
            st = Status::Error("Unable to Execute: " + what.program + ": stdout cannot go to stdout");
        }
    }
    if (!st) {
        for (int* fd : {&launch.stdinFd, &launch.stdoutFd, &launch.stderrFd, &stdinParent, &stdoutParent,
                        &stderrParent}) {
            if (*fd >= 0) CloseFd(*fd);
        }
    }
    return st;
}

void CloseChildEnds(Launch& launch) {
    for (int* fd : {&launch.stdinFd, &launch.stdoutFd, &launch.stderrFd}) {
        if (*fd >= 0) CloseFd(*fd);
    }
}

// An error pipe whose write end is at fd 3 or above, so the child's stdio set-up cannot clobber it.
bool ErrorPipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    if (fds[1] < 3) {
        int high = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
        ::close(fds[1]);
        fds[1] = high;
    }
    return fds[1] >= 0;
}

// Reads the child's report: none (EOF) means exec succeeded.
bool ReadFailure(int fd, ChildFailure& failure) {
    for (;;) {
        ssize_t n = ::read(fd, &failure, sizeof failure);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof failure);
    }
}

void DrainInto(int& fd, std::string& sink) {
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) CloseFd(fd);
        return;
    }
}

// The children of every Process still running, for KillRunningChildren. Never destroyed: a thread
// still stopping a child at the program's exit may reach it.
std::mutex& ChildrenMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::set<pid_t>& RunningChildren() {
    static auto* children = new std::set<pid_t>;
    return *children;
}

void TrackChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    RunningChildren().insert(pid);
}

// Before the child is reaped: until then its id cannot be another's.
void ForgetChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    RunningChildren().erase(pid);
}

}  // namespace

void KillRunningChildren() {
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    for (pid_t pid : RunningChildren())
        if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
}

Process::~Process() {
    if (Running()) Kill();
    CloseFds();
}

void Process::Release() {
    if (!Running()) return;
    released_ = true;
    CloseFds();
    const pid_t pid = pid_;
    ForgetChild(pid);
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void Process::CloseFds() {
    CloseFd(stdinFd_);
    CloseFd(stdoutFd_);
    CloseFd(stderrFd_);
}

Status Process::Start(const ProcessLaunch& what) {
    if (Running())
        return Status::Error("Unable to Execute: " + what.program + ": a child is still running");
    CloseFds();
    pid_ = -1;
    reaped_ = false;
    released_ = false;
    statusLost_ = false;
    waitStatus_ = 0;
    signalSent_ = false;
    stdinWritten_ = 0;
    stdinText_ = what.stdinText.value_or("");
    stdoutText_.clear();
    stderrText_.clear();
    program_ = what.program;

    Launch launch;
    Status st = PrepareLaunch(what, launch, stdinFd_, stdoutFd_, stderrFd_);
    if (!st) return st;
    int errPipe[2];
    if (!ErrorPipe(errPipe)) {
        CloseChildEnds(launch);
        CloseFds();
        return Status::Error(ExecError(what.program, errno));
    }
    pid_t pid = SpawnChild(launch, errPipe[0], errPipe[1]);
    int forkErr = errno;
    ::close(errPipe[1]);
    CloseChildEnds(launch);
    if (pid < 0) {
        ::close(errPipe[0]);
        CloseFds();
        return Status::Error(ExecError(what.program, forkErr));
    }
    pid_ = pid;
    // The error pipe closes only at exec, after setsid: from then on the group exists.
    ChildFailure failure{};
    bool failed = ReadFailure(errPipe[0], failure);
    ::close(errPipe[0]);
    if (failed) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        CloseFds();
        return Status::Error(FailureText(launch, failure));
    }
    TrackChild(pid);
    if (stdinFd_ >= 0) {
        if (!WriteSome(stdinFd_, stdinText_, stdinWritten_) || stdinWritten_ == stdinText_.size()) {
            CloseFd(stdinFd_);
        }
    }
    return Status::Ok();
}

bool Process::TryReap() {
    if (pid_ <= 0 || reaped_ || released_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno == ECHILD) {
            // Someone else reaped it (a SIGCHLD handler of the caller's); the status is lost.
            statusLost_ = true;
            reaped_ = true;
            ForgetChild(pid_);
        }
        return reaped_;
    }
    if (info.si_pid != pid_) return false;
    ForgetChild(pid_);
    // While the leader is a zombie its group id cannot be reused: end what it left behind in its
    // group when we are stopping it, then reap.
    if (signalSent_) ::kill(-pid_, SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    waitStatus_ = status;
    statusLost_ = r != pid_;
    reaped_ = true;
    return true;
}

void Process::SignalGroup(int sig) {
    if (pid_ <= 0 || reaped_) return;
    if (::kill(-pid_, sig) != 0) ::kill(pid_, sig);
}

// One round: feed stdin, collect output, check for the end. Returns true once the child is reaped.
bool Process::PollOnce(int timeoutMs) {
    struct pollfd fds[4];
    int count = 0;
    if (stdinFd_ >= 0) fds[count++] = {stdinFd_, POLLOUT, 0};
    if (stdoutFd_ >= 0) fds[count++] = {stdoutFd_, POLLIN, 0};
    if (stderrFd_ >= 0) fds[count++] = {stderrFd_, POLLIN, 0};
    // The child's end wakes the poll as well, so a long pump interval never delays seeing it.
    const int pidFd = pid_ > 0 && !reaped_ ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
    if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
    if (count > 0) {
        ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
    } else if (timeoutMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
    if (pidFd >= 0) ::close(pidFd);
    if (stdinFd_ >= 0) {
        if (!WriteSome(stdinFd_, stdinText_, stdinWritten_) || stdinWritten_ == stdinText_.size()) {
            CloseFd(stdinFd_);
        }
    }
    DrainInto(stdoutFd_, stdoutText_);
    DrainInto(stderrFd_, stderrText_);
    return TryReap();
}

ProcessResult Process::Wait(const WaitOptions& options) {
    ProcessResult result;
    if (pid_ <= 0 || released_) {
        result.status =
            Status::Error("Unable to Execute: " + program_ + (released_ ? ": released" : ": not started"));
        return result;
    }
    result.started = true;
    result.pid = pid_;
    const auto start = Clock::now();
    const int interval = static_cast<int>(std::max<long long>(1, options.pumpInterval.count()));
    std::optional<Clock::time_point> killAt;
    // The last sign of work, looked for a few times a second: a caller's measure may read files.
    auto lastWork = start, lastLook = start;
    size_t seenOutput = 0;
    long long seenActivity = options.activity ? options.activity() : 0;
    while (!PollOnce(interval)) {
        if (options.pump) options.pump();
        if (!signalSent_) {
            bool cancel = (options.cancelFlag && options.cancelFlag->load()) ||
                          (options.cancelled && options.cancelled());
            bool late = options.timeout && Clock::now() - start >= *options.timeout;
            bool stalled = false;
            if (options.stallTimeout && !cancel && !late) {
                const auto now = Clock::now();
                if (const size_t output = stdoutText_.size() + stderrText_.size(); output != seenOutput) {
                    seenOutput = output;
                    lastWork = now;
                }
                if (options.activity && now - lastLook >= std::chrono::milliseconds(200)) {
                    lastLook = now;
                    if (const long long a = options.activity(); a != seenActivity) {
                        seenActivity = a;
                        lastWork = now;
                    }
                }
                stalled = now - lastWork >= *options.stallTimeout;
            }
            if (cancel || late || stalled) {
                result.cancelled = cancel;
                result.timedOut = !cancel && (late || stalled);
                result.stalled = !cancel && !late && stalled;
                SignalGroup(SIGTERM);
                signalSent_ = true;
                killAt = Clock::now() + options.grace;
            } else if (options.releaseFlag && options.releaseFlag->load() && stdinFd_ < 0) {
                DrainInto(stdoutFd_, stdoutText_);
                DrainInto(stderrFd_, stderrText_);
                result.stdoutText = std::move(stdoutText_);
                result.stderrText = std::move(stderrText_);
                stdoutText_.clear();
                stderrText_.clear();
                Release();
                result.released = true;
                return result;
            }
        } else if (killAt && Clock::now() >= *killAt) {
            SignalGroup(SIGKILL);
            killAt.reset();
        }
    }
    // The child is gone; take what is left in the pipes without waiting on grandchildren holding them.
    DrainInto(stdoutFd_, stdoutText_);
    DrainInto(stderrFd_, stderrText_);
    CloseFds();
    result.stdoutText = std::move(stdoutText_);
    result.stderrText = std::move(stderrText_);
    stdoutText_.clear();
    stderrText_.clear();

    if (statusLost_) {
        if (!signalSent_) result.status = Status::Error(program_ + ": its exit status was taken elsewhere");
    } else if (WIFEXITED(waitStatus_)) {
        result.exitCode = WEXITSTATUS(waitStatus_);
    } else if (WIFSIGNALED(waitStatus_)) {
        result.signal = WTERMSIG(waitStatus_);
        result.crashed = !signalSent_;
    }
    if (result.cancelled) {
        result.status = Status::Error("Cancelled: " + program_);
    } else if (result.stalled) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.stallTimeout->count() / 1000.0);
        result.status = Status::Error("Timed out: " + program_ + " showed no progress for " + seconds + " s");
    } else if (result.timedOut) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.timeout->count() / 1000.0);
        result.status = Status::Error("Timed out: " + program_ + " did not end within " + seconds + " s");
    } else if (result.crashed) {
        result.status = Status::Error(program_ + " ended abnormally: " + ::strsignal(result.signal));
    }
    return result;
}

void Process::Terminate(std::chrono::milliseconds grace) {
    if (!Running()) return;
    SignalGroup(SIGTERM);
    signalSent_ = true;
    const auto deadline = Clock::now() + grace;
    while (!TryReap()) {
        if (Clock::now() >= deadline) {
            Kill();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Process::Kill() {
    if (!Running()) return;
    SignalGroup(SIGKILL);
    signalSent_ = true;
    ForgetChild(pid_);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    waitStatus_ = status;
    statusLost_ = r != pid_;
    reaped_ = true;
}

ProcessResult RunProcess(const ProcessLaunch& what, const WaitOptions& options) {
    Process process;
    Status st = process.Start(what);
    if (!st) {
        ProcessResult result;
        result.status = st;
        return result;
    }
    if (options.started) options.started(process.Pid());
    return process.Wait(options);
}

namespace {

// The fields of a /proc/<pid>/stat (or a thread's task/<tid>/stat) from field 3 (the state) on;
// empty when there is no such process.
std::vector<std::string> StatFieldsAt(const std::string& path) {
    std::string stat;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[1024];
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        stat.assign(buffer, n);
    }
    // The name in parentheses may hold anything: the fields count from its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream in(stat.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

std::vector<std::string> StatFields(const std::string& pid) {
    return StatFieldsAt("/proc/" + pid + "/stat");
}

bool Ended(const std::vector<std::string>& fields) {
    return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

// Some thread of the process has not ended. Its first thread shows the process as a zombie as soon as
// it ends, while the others may still be ending (a SIGKILL reaches each in turn) with the process's
// files and locks still theirs.
bool SomeThreadRuns(const std::string& pid, const std::vector<std::string>& fields) {
    if (!Ended(fields)) return true;
    if (fields.empty()) return false;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec))
        if (!Ended(StatFieldsAt(task.path().string() + "/stat"))) return true;
    return false;
}

}  // namespace

std::optional<unsigned long long> ProcessStartTicks(pid_t pid) {
    const std::vector<std::string> f = StatFields(std::to_string(pid));
    // Field 22 is the start time.
    if (f.size() < 20 || f[19].empty() || f[19].find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(f[19]);
}

bool ProcessRuns(pid_t pid) {
    if (pid <= 0) return false;
    const std::string id = std::to_string(pid);
    return SomeThreadRuns(id, StatFields(id));
}

bool ProcessGroupRuns(pid_t group) {
    if (group <= 1 || (::kill(-group, 0) != 0 && errno != EPERM)) return false;
    // An ended process waits as a zombie until its parent (init, for an orphan) collects it.
    const std::string id = std::to_string(group);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> f = StatFields(name);
        // Field 3 is the state, field 5 the process group.
        if (f.size() > 2 && f[2] == id && SomeThreadRuns(name, f)) return true;
    }
    return false;
}

std::vector<pid_t> MarkedProcessGroups(const std::string& name, const std::string& value) {
    std::vector<pid_t> groups;
    for (const MarkedGroup& marked : MarkedProcessGroups(name, value, "")) groups.push_back(marked.group);
    return groups;
}

std::vector<MarkedGroup> MarkedProcessGroups(const std::string& name, const std::string& value,
                                             const std::string& tagName) {
    const std::string entry = name + "=" + value;
    const std::string tagPrefix = tagName + "=";
    const pid_t ours = ::getpgrp();
    std::vector<MarkedGroup> groups;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = dir.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat owner;
        if (::stat(dir.path().c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
        const std::vector<std::string> f = StatFields(pid);
        if (f.size() < 3 || f[0] == "Z" || f[0] == "X" || f[2].empty() ||
            f[2].find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t group = static_cast<pid_t>(std::stol(f[2]));
        if (group <= 1 || group == ours ||
            std::any_of(groups.begin(), groups.end(),
                        [group](const MarkedGroup& g) { return g.group == group; }))
            continue;
        std::ifstream in(dir.path() / "environ", std::ios::binary);
        bool marked = false;
        std::string tag;
        for (std::string var; std::getline(in, var, '\0');) {
            if (var == entry) marked = true;
            if (!tagName.empty() && var.rfind(tagPrefix, 0) == 0) tag = var.substr(tagPrefix.size());
        }
        if (marked) groups.push_back({group, tag});
    }
    return groups;
}

bool EndProcessGroup(pid_t group, std::chrono::milliseconds grace) {
    if (group <= 1) return true;
    auto waitGone = [group](std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (ProcessGroupRuns(group)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    ::kill(-group, SIGTERM);
    if (waitGone(grace)) return true;
    ::kill(-group, SIGKILL);
    return waitGone(std::chrono::milliseconds(1000));
}

Status StartDetached(const ProcessLaunch& what) {
    if (what.stdoutTarget.kind == OutputTarget::Kind::Capture ||
        what.stderrTarget.kind == OutputTarget::Kind::Capture) {
        return Status::Error("Unable to Execute: " + what.program +
                             ": a detached program's output cannot be captured");
    }
    Launch launch;
    int stdinParent, stdoutParent, stderrParent;
    Status st = PrepareLaunch(what, launch, stdinParent, stdoutParent, stderrParent);
    if (!st) return st;
    int errPipe[2];
    if (!ErrorPipe(errPipe)) {
        CloseChildEnds(launch);
        CloseFd(stdinParent);
        return Status::Error(ExecError(what.program, errno));
    }
    // Rare (a program started to outlive us), so the middle process is a fork: it must start a child
    // of its own, which a process borrowing our memory cannot do safely.
    const sigset_t old = BlockAllSignals();
    pid_t middle = ::fork();
    if (middle == 0) {
        ::close(errPipe[0]);
        if (stdinParent >= 0) ::close(stdinParent);
        pid_t grandchild = ::fork();
        if (grandchild < 0) ChildFail(errPipe[1], 4);
        if (grandchild == 0) ExecChild(launch, errPipe[1], true);
        ::_exit(0);
    }
    int forkErr = errno;
    SetSignalMask(&old, nullptr);
    ::close(errPipe[1]);
    CloseChildEnds(launch);
    if (middle < 0) {
        ::close(errPipe[0]);
        CloseFd(stdinParent);
        return Status::Error(ExecError(what.program, forkErr));
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    ChildFailure failure{};
    bool failed = ReadFailure(errPipe[0], failure);
    ::close(errPipe[0]);
    if (failed) {
        CloseFd(stdinParent);
        return Status::Error(FailureText(launch, failure));
    }
    if (stdinParent >= 0) {
        const std::string& text = *what.stdinText;
        size_t written = 0;
        bool ok = WriteSome(stdinParent, text, written);
        CloseFd(stdinParent);
        if (!ok || written < text.size()) {
            return Status::Error("Unable to pass the input to " + what.program);
        }
    }
    return Status::Ok();
}

std::string RunningProgramDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().string();
}

std::string ResolveProgram(const std::string& name, const std::string& installDir) {
    std::string clean = name;
    std::replace(clean.begin(), clean.end(), '\\', '/');
    if (clean.size() > 4) {
        std::string tail = clean.substr(clean.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (tail == ".exe") clean.resize(clean.size() - 4);
    }
    if (clean.empty()) return clean;
    if (clean.front() == '/') {
        if (IsExecutableFile(clean) || !IsExecutableFile(name)) return clean;
        return name;
    }
    std::string base = fs::path(clean).filename().string();
    std::vector<std::string> candidates;
    if (!installDir.empty()) {
        // "bin/kvosql" is relative to the install directory; a bare name lives in its bin/.
        candidates.push_back(installDir + "/" +
                             (clean.find('/') != std::string::npos ? clean : "bin/" + clean));
    }
    std::string beside = RunningProgramDir();
    if (!beside.empty()) candidates.push_back(beside + "/" + base);
    for (const auto& candidate : candidates) {
        if (IsExecutableFile(candidate)) return candidate;
    }
    const char* path = ::getenv("PATH");
    std::string found = SearchPath(base, path ? path : "");
    return found.empty() ? clean : found;
}
