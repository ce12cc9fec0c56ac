// For tests of children left running on purpose: whether one still runs (a zombie does not), and
// ending it with its process group once the test is done.
// Threading: any thread; only /proc and signals are touched.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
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

// SIGKILL to the child's group; true once it no longer runs (its reaper collects it).
inline bool EndReleasedChild(pid_t pid) {
    if (pid <= 0) return true;
    ::kill(-pid, SIGKILL);
    for (int i = 0; i < 500 && ChildRunning(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !ChildRunning(pid);
}
