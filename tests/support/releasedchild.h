// For tests of children left running on purpose: whether one still runs (a zombie does not), and
// ending it with its process group once the test is done, whichever way it ends.
// Threading: any thread; only /proc and signals are touched.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// The child exists and is not a zombie (its state in /proc/PID/stat is not "Z").
inline bool ChildRunning(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string stat = ss.str();
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Some process of the group runs (zombies left to a reaper that never comes do not count).
inline bool GroupRunning(pid_t group) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string stat = ss.str();
        const size_t close = stat.rfind(')');
        char state = 0;
        long parent = 0, pgrp = 0;
        if (close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3)
            continue;
        if (pgrp == group && state != 'Z') return true;
    }
    return false;
}

// SIGKILL to the child's group (it leads one of its own); true once nothing of the group runs, the
// children it started included.
inline bool EndReleasedChild(pid_t pid) {
    if (pid <= 0) return true;
    ::kill(-pid, SIGKILL);
    for (int i = 0; i < 500 && (ChildRunning(pid) || GroupRunning(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !ChildRunning(pid) && !GroupRunning(pid);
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
};
