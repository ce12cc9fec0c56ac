// For tests of children left running on purpose: starting one that leads a process group of its own,
// collecting its exit, and ending it with its group once the test is done, whichever way it ends.
// Whether a child still runs is the platform's ProcessRuns: a zombie does not, a process whose first
// thread ended while the others still end (its files and locks still theirs) does.
// Threading: any thread; only /proc, signals and waitpid are touched.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/process/process.h"
#include "tests/support/waitfor.h"

// Forks a child that runs `child` (which execs or _exits; a return ends it with 127) as the leader of
// a group of its own. Both sides set the group, so the group is the child's before either goes on: a
// kill of it at once cannot miss a child that has not yet got that far.
inline pid_t StartInOwnGroup(const std::function<void()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        child();
        ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
}

// SIGKILL to the child and its group (it leads one of its own); true once nothing of the group runs,
// the children it started included. The bound only turns a kill that never lands into a false.
inline bool EndReleasedChild(pid_t pid) {
    if (pid <= 0) return true;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ProcessRuns(pid) || ProcessGroupRuns(pid)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !ProcessRuns(pid) && !ProcessGroupRuns(pid);
}

// A child a test released (or left running on purpose), ended with its group however the test
// leaves: a failed assertion included, so no run of the suite leaves it behind.
struct ReleasedChild {
    pid_t pid = -1;
    ReleasedChild() = default;
    explicit ReleasedChild(pid_t started) : pid(started) {}
    ReleasedChild(const ReleasedChild&) = delete;
    ReleasedChild& operator=(const ReleasedChild&) = delete;
    ~ReleasedChild() { EndReleasedChild(pid); }

    // Collects the child (one of ours) once it ends within `bound`: its exit code, 128 + the signal
    // that ended it, or -1 when it runs on. Once collected its number may go to another process at
    // any time, so nothing here signals it after; what it started is left to the test.
    int Exit(std::chrono::milliseconds bound) {
        int status = 0;
        if (pid <= 0 || !WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound)) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};
