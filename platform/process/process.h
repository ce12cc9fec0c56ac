// The one runner for every child program: an argument vector (no shell), a working directory,
// optional text fed to standard input (credentials go there, never on the command line), extra
// environment, output to a file or captured. The caller waits for the exit code with an optional
// time bound, pumping its own event loop, and can cancel: terminate, then kill after a grace.
//
// Threading: a Process belongs to the thread that started it; Wait blocks that thread but calls the
// caller's pump every ~15 ms, so a Qt caller passes QCoreApplication::processEvents. The cancel flag
// may be set from any thread. Children run in their own process group so the whole tree can be ended.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/status.h"

// Where a child's stdout or stderr goes.
struct OutputTarget {
    enum class Kind { Discard, Inherit, Capture, File, ToStdout };
    Kind kind = Kind::Discard;
    std::string path;     // Kind::File
    bool append = false;  // Kind::File: add to the file instead of replacing it

    static OutputTarget Discard() { return {}; }
    static OutputTarget Inherit() { return {Kind::Inherit, {}, false}; }
    static OutputTarget Capture() { return {Kind::Capture, {}, false}; }
    static OutputTarget ToFile(std::string path, bool append = false) {
        return {Kind::File, std::move(path), append};
    }
    // stderr only: into whatever stdout goes to.
    static OutputTarget ToStdout() { return {Kind::ToStdout, {}, false}; }
};

struct ProcessLaunch {
    std::string program;            // a path, or a bare name looked up in PATH
    std::vector<std::string> args;  // not including the program itself
    std::string workingDir;         // empty: the caller's current directory
    // Written to the child's standard input, which is then closed. Without it stdin is /dev/null.
    std::optional<std::string> stdinText;
    std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) ours
    OutputTarget stdoutTarget = OutputTarget::Discard();
    OutputTarget stderrTarget = OutputTarget::Discard();
    // Set: the child's umask, whatever ours is (what it creates is as private as this says).
    std::optional<mode_t> fileModeMask;
    // Open descriptors of ours (above 2, at most 8) the child keeps at the same numbers, its
    // close-on-exec flag cleared: a folder a path given to it goes through ("/dev/fd/N/name").
    std::vector<int> keepFds;
};

struct WaitOptions {
    std::optional<std::chrono::milliseconds> timeout;  // none: wait for the end
    std::function<void()> pump;                        // called every pumpInterval while waiting
    std::chrono::milliseconds pumpInterval{15};
    const std::atomic<bool>* cancelFlag = nullptr;  // set: cancel the child
    std::function<bool()> cancelled;                // returns true: cancel the child
    std::chrono::milliseconds grace{2000};          // between SIGTERM and SIGKILL
    // Set: once its standard input is written, stop waiting and Release the child (it keeps
    // running). Captured output ends there: a released child writes to a file or nowhere.
    const std::atomic<bool>* releaseFlag = nullptr;
    // Set: RunProcess calls it with the child's pid once the child runs, before the wait (a caller
    // that keeps a record of its children, to end them should it die).
    std::function<void(pid_t)> started;
    // Set: the child is ended as at `timeout` once it has shown no sign of work for this long: nothing
    // new on its captured pipes and no change in what `activity` returns (the caller's own measure,
    // such as the size of the files the child writes). A child still working runs on.
    std::optional<std::chrono::milliseconds> stallTimeout;
    std::function<long long()> activity;
};

struct ProcessResult {
    // ok when the child ran and ended by itself (whatever its exit code); otherwise why not:
    // it could not start, timed out, was cancelled or died of a signal.
    Status status;
    int exitCode = -1;  // valid when the child exited normally
    bool started = false;
    bool timedOut = false;
    bool stalled = false;  // timed out by WaitOptions::stallTimeout (timedOut is set too)
    bool cancelled = false;
    bool crashed = false;    // ended by a signal we did not send
    int signal = 0;          // the signal that ended it, if any
    bool released = false;   // left running by releaseFlag; status ok, no exit code
    pid_t pid = -1;          // the child's, once started
    std::string stdoutText;  // OutputTarget::Capture
    std::string stderrText;
};

class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child still running is killed with its group and reaped, so none is left behind, unless
    // it was released.
    ~Process();

    // Starts the child. Fails with "Unable to Execute: <program>: <reason>" when it cannot run.
    Status Start(const ProcessLaunch& what);

    // Waits for the end, feeding stdin and collecting captured output meanwhile.
    ProcessResult Wait(const WaitOptions& options = {});

    // SIGTERM to the child's group, then SIGKILL after `grace`; blocks until the child is reaped.
    void Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    // SIGKILL to the child's group at once; blocks until the child is reaped.
    void Kill();
    // Lets a running child go: it keeps running in its own process group, nothing here signals it
    // any more, its pipes to us close, and a background thread collects its end so it leaves no
    // zombie.
    void Release();

    // Started, ours (not released) and not yet reaped.
    bool Running() const { return pid_ > 0 && !reaped_ && !released_; }
    bool Released() const { return released_; }
    pid_t Pid() const { return pid_; }

  private:
    bool PollOnce(int timeoutMs);
    void SignalGroup(int sig);
    bool TryReap();
    void CloseFds();

    std::string program_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool released_ = false;
    int waitStatus_ = 0;
    bool statusLost_ = false;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdinText_;
    size_t stdinWritten_ = 0;
    std::string stdoutText_;
    std::string stderrText_;
    bool signalSent_ = false;
};

// Starts a child, waits for it and returns the outcome (a start failure included).
ProcessResult RunProcess(const ProcessLaunch& what, const WaitOptions& options = {});

// Kills, with its group, every child a Process of ours still runs (released and detached ones
// excepted): at the program's end, so that none outlives it, whatever thread was still stopping it
// (a client that ignores SIGTERM waits out its grace before its SIGKILL).
void KillRunningChildren();

// Starts a child that outlives us (own session, reaped by init). ok when it started; the error
// says why not. Output cannot be captured; stdin text must fit the pipe (64 KiB).
Status StartDetached(const ProcessLaunch& what);

// When the process started, as the kernel counts it (ticks after boot): with the pid it tells one
// process from a later one that got the same pid. None when no such process runs.
std::optional<unsigned long long> ProcessStartTicks(pid_t pid);
// Whether the process still runs: until every thread of it has ended, since the last one ending
// gives its files and locks up. A zombie waiting to be collected has ended.
bool ProcessRuns(pid_t pid);
// Whether any process of the group still runs (as ProcessRuns).
bool ProcessGroupRuns(pid_t group);
// Ends a process group that is not our child's Process (a released client, one a killed run of
// ours left): SIGTERM, then SIGKILL after `grace` to what is left. True once none of it runs; false
// when some of it outlived the kill's own short wait.
bool EndProcessGroup(pid_t group, std::chrono::milliseconds grace);
// The process groups, other than ours, of this user's processes whose environment held name=value
// when they started: the children a killed run of ours left, found even where no record of their
// pids was written before the kill.
std::vector<pid_t> MarkedProcessGroups(const std::string& name, const std::string& value);
// The same, each with the value its first process found held `tagName` (empty when none), so a
// caller can tell which of its runs a group belongs to.
struct MarkedGroup {
    pid_t group = 0;
    std::string tag;
};
std::vector<MarkedGroup> MarkedProcessGroups(const std::string& name, const std::string& value,
                                             const std::string& tagName);

// Finds a program of ours: `<installDir>/bin/NAME`, else beside the running program, else PATH.
// Windows spellings are accepted: a trailing ".exe" is dropped and "bin\kvosql.exe" is bin/kvosql.
// An absolute path is kept. When nothing is found the cleaned name is returned, so starting it
// fails with a clear message.
std::string ResolveProgram(const std::string& name, const std::string& installDir);

// Directory of the running program (/proc/self/exe), empty when unknown.
std::string RunningProgramDir();
