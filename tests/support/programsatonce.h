// For tests of files several programs write at once: runs a body in forked child processes that all
// start together and waits for every one of them.
// Threading: call from the test's thread; the children only run `body` and end with _exit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

// Runs `body(k)` for k = 0 .. count - 1, each in a child process of its own, all at once; true when
// every child ended with its body's true.
inline bool ProgramsAtOnce(int count, const std::function<bool(int)>& body) {
    std::vector<pid_t> children;
    for (int k = 0; k < count; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(body(k) ? 0 : 1);
        if (pid > 0) children.push_back(pid);
    }
    bool all = static_cast<int>(children.size()) == count;
    for (const pid_t pid : children) {
        int status = 0;
        all = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
    }
    return all;
}
