#include "platform/process/process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process/coredumps.h"
#include "platform/process/workers.h"
#include "tests/support/releasedchild.h"
#include "tests/support/rescue.h"
#include "tests/support/sanitizers.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace fs = std::filesystem;

namespace {

const char* const kTempPrefix = "velmora-process-";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void MakeExecutable(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
}

ProcessLaunch Shell(const std::string& script) {
    ProcessLaunch run;
    run.program = "/bin/sh";
    run.args = {"-c", script};
    run.stdoutTarget = OutputTarget::Capture();
    run.stderrTarget = OutputTarget::Capture();
    return run;
}

// The "Name:\tvalue" lines of a /proc/<pid>/status text.
std::map<std::string, std::string> StatusFields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

unsigned long long SignalBit(int sig) { return 1ULL << (sig - 1); }

// This test program run as the child of AProcessRunsUntilItsLastThreadHasEnded: it locks the file the
// variable names, starts a thread that waits for a signal, and ends its first thread alone.
constexpr char kFirstThreadEnds[] = "VELMORA_TEST_FIRST_THREAD_ENDS";
const bool kRunAsFirstThreadEnds = [] {
    const char* lock = std::getenv(kFirstThreadEnds);
    if (!lock) return false;
    const int fd = ::open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0) ::_exit(126);
    std::thread([] {
        for (;;) ::pause();
    }).detach();
    ::syscall(SYS_exit, 0);
    return true;
}();

// Whether some process holds a lock on the file (a look that takes none).
bool LockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The state letter of /proc/PID/stat: its first thread's, 'Z' once that one has ended.
char ShownState(pid_t pid) {
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

std::atomic<pid_t> g_ownPid{0};
std::atomic<int> g_foreignRuns{0};

void CountForeignRun(int) {
    if (::getpid() != g_ownPid.load()) g_foreignRuns.fetch_add(1);
}

}  // namespace

TEST(ProcessTest, ExitCodesAndCapturedOutput) {
    struct Case {
        std::string script;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"echo hello", 0, "hello\n", ""},
        {"echo oops >&2; exit 3", 3, "", "oops\n"},
        {"printf 'a\\r\\nb'; exit 255", 255, "a\r\nb", ""},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunProcess(Shell(c.script));
        EXPECT_TRUE(r.status.ok()) << c.script << ": " << r.status.message();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(r.stdoutText, c.out) << c.script;
        EXPECT_EQ(r.stderrText, c.err) << c.script;
        EXPECT_FALSE(r.crashed || r.timedOut || r.cancelled) << c.script;
    }
}

TEST(ProcessTest, ArgumentsReachTheChildUnchangedWithoutAShell) {
    ProcessLaunch run;
    run.program = "/bin/sh";
    run.args = {
        "-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh", "a b", "$HOME", "'q'", ";rm -rf /",
        ""};
    run.stdoutTarget = OutputTarget::Capture();
    ProcessResult r = RunProcess(run);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.stdoutText, "[a b][$HOME]['q'][;rm -rf /][]");
}

TEST(ProcessTest, StdinTextIsFedAndClosed) {
    ProcessLaunch run;
    run.program = "/bin/cat";
    run.stdinText = "secret\npassword";
    run.stdoutTarget = OutputTarget::Capture();
    ProcessResult r = RunProcess(run);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, "secret\npassword");
}

TEST(ProcessTest, LargeInputAndOutputDoNotDeadlock) {
    std::string big(3 * 1024 * 1024, 'x');
    for (size_t i = 0; i < big.size(); i += 100) big[i] = '\n';
    ProcessLaunch run;
    run.program = "/bin/cat";
    run.stdinText = big;
    run.stdoutTarget = OutputTarget::Capture();
    ProcessResult r = RunProcess(run);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.stdoutText.size(), big.size());
    EXPECT_TRUE(r.stdoutText == big);
}

TEST(ProcessTest, ChildThatIgnoresItsInputDoesNotKillUs) {
    ProcessLaunch run = Shell("exec 0<&-; exit 0");
    run.stdinText = std::string(1024 * 1024, 'y');
    ProcessResult r = RunProcess(run);
    EXPECT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ProcessTest, WithoutStdinTextTheChildReadsEndOfFile) {
    ProcessLaunch run;
    run.program = "/bin/cat";
    run.stdoutTarget = OutputTarget::Capture();
    ProcessResult r = RunProcess(run);
    EXPECT_TRUE(r.status.ok());
    EXPECT_EQ(r.stdoutText, "");
}

TEST(ProcessTest, WorkingDirectoryEnvironmentAndOutputFiles) {
    TempDir dir{kTempPrefix};
    ProcessLaunch run;
    run.program = "/bin/sh";
    run.args = {"-c", "pwd; echo \"$VELMORA_X\"; echo err >&2"};
    run.workingDir = dir.path();
    run.env = {{"VELMORA_X", "value with blanks"}};
    run.stdoutTarget = OutputTarget::ToFile(dir / "out.txt");
    run.stderrTarget = OutputTarget::ToStdout();
    ProcessResult r = RunProcess(run);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(Slurp(dir / "out.txt"), fs::canonical(dir.path()).string() + "\nvalue with blanks\nerr\n");

    run.args = {"-c", "echo more"};
    run.stdoutTarget = OutputTarget::ToFile(dir / "out.txt", true);
    ASSERT_TRUE(RunProcess(run).status.ok());
    EXPECT_EQ(Slurp(dir / "out.txt"),
              fs::canonical(dir.path()).string() + "\nvalue with blanks\nerr\nmore\n");
}

TEST(ProcessTest, StartFailuresSayWhy) {
    TempDir dir{kTempPrefix};
    std::ofstream(dir / "notexec") << "#!/bin/sh\n";
    struct Case {
        ProcessLaunch run;
        std::string message;
    };
    ProcessLaunch missing;
    missing.program = dir / "nosuchprogram";
    ProcessLaunch missingInPath;
    missingInPath.program = "velmora-no-such-program";
    ProcessLaunch notExecutable;
    notExecutable.program = dir / "notexec";
    ProcessLaunch badDir;
    badDir.program = "/bin/sh";
    badDir.workingDir = dir / "nodir";
    ProcessLaunch badOutput;
    badOutput.program = "/bin/sh";
    badOutput.stdoutTarget = OutputTarget::ToFile(dir / "nodir/out.txt");
    Case cases[] = {
        {missing, "Unable to Execute: " + (dir / "nosuchprogram") + ": No such file or directory"},
        {missingInPath, "Unable to Execute: velmora-no-such-program: No such file or directory"},
        {notExecutable, "Unable to Execute: " + (dir / "notexec") + ": Permission denied"},
        {badDir, "Unable to Execute: /bin/sh: " + (dir / "nodir") + ": No such file or directory"},
        {badOutput, "Unable to open " + (dir / "nodir/out.txt") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        Process p;
        Status st = p.Start(c.run);
        EXPECT_FALSE(st.ok()) << c.message;
        EXPECT_EQ(st.message(), c.message);
        EXPECT_FALSE(p.Running());
        ProcessResult r = RunProcess(c.run);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.status.message(), c.message);
    }
}

TEST(ProcessTest, TimeoutTerminatesTheChild) {
    ProcessLaunch run;
    run.program = "/bin/sleep";
    run.args = {"30"};
    WaitOptions options;
    options.timeout = std::chrono::milliseconds(200);
    ProcessResult r = RunProcess(run, options);
    EXPECT_FALSE(r.status.ok());
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.status.message(), "Timed out: /bin/sleep did not end within 0.2 s");
}

TEST(ProcessTest, TheEndIsSeenAtOnceWhateverThePumpInterval) {
    TempDir dir{kTempPrefix};
    // Captured output closes its pipes early; output to a file leaves nothing to poll but the child.
    const OutputTarget targets[] = {OutputTarget::Capture(), OutputTarget::ToFile(dir / "out.txt")};
    for (const OutputTarget& target : targets) {
        ProcessLaunch run;
        run.program = "/bin/sh";
        run.args = {"-c", "exec >&-; exec 2>&-; sleep 0.2"};
        run.stdoutTarget = target;
        run.stderrTarget = target;
        WaitOptions options;
        // Far beyond the bound below: an end seen only at the next pump comes too late for it.
        options.pumpInterval = std::chrono::hours(1);
        auto ran = std::make_shared<std::promise<ProcessResult>>();
        std::future<ProcessResult> result = ran->get_future();
        std::thread([ran, run, options] { ran->set_value(RunProcess(run, options)); }).detach();
        ASSERT_EQ(result.wait_for(std::chrono::minutes(2)), std::future_status::ready);
        const ProcessResult r = result.get();
        EXPECT_TRUE(r.status.ok()) << r.status.message();
    }
}

TEST(ProcessTest, CancelFromAnotherThreadKillsAChildThatIgnoresTerm) {
    Process p;
    ASSERT_TRUE(p.Start(Shell("trap '' TERM; while :; do sleep 1; done")).ok());
    std::atomic<bool> cancel{false};
    int pumps = 0;
    WaitOptions options;
    options.cancelFlag = &cancel;
    options.grace = std::chrono::milliseconds(100);
    options.pump = [&] {
        if (++pumps == 5) std::thread([&] { cancel = true; }).join();
    };
    ProcessResult r = p.Wait(options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.status.message(), "Cancelled: /bin/sh");
    EXPECT_GE(pumps, 5);
}

TEST(ProcessTest, CancelEndsTheWholeProcessGroup) {
    TempDir dir{kTempPrefix};
    Process p;
    ProcessLaunch run = Shell("sleep 30 & echo $! > '" + (dir / "pid") + "'; wait");
    ASSERT_TRUE(p.Start(run).ok());
    WaitOptions options;
    options.cancelled = [&] { return fs::exists(dir / "pid") && fs::file_size(dir / "pid") > 0; };
    ProcessResult r = p.Wait(options);
    EXPECT_TRUE(r.cancelled);
    pid_t grandchild = std::stoi(Slurp(dir / "pid"));
    // The kernel ends it once it is scheduled.
    EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(grandchild); }, std::chrono::seconds(60)));
}

TEST(ProcessTest, CrashIsReported) {
    ProcessResult r = RunProcess(Shell("kill -SEGV $$"));
    EXPECT_FALSE(r.status.ok());
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_NE(r.status.message().find("ended abnormally"), std::string::npos);
}

TEST(ProcessTest, DestroyingARunningProcessLeavesNoChild) {
    pid_t pid;
    {
        Process p;
        ProcessLaunch run;
        run.program = "/bin/sleep";
        run.args = {"30"};
        ASSERT_TRUE(p.Start(run).ok());
        pid = p.Pid();
        EXPECT_TRUE(p.Running());
    }
    EXPECT_FALSE(ProcessRuns(pid));
}

TEST(ProcessTest, AReleasedChildRunsOnAfterItsProcessIsGone) {
    TempDir dir{kTempPrefix};
    std::atomic<bool> release{true};
    WaitOptions options;
    options.releaseFlag = &release;
    ProcessResult r;
    {
        Process p;
        ProcessLaunch run;
        run.program = "/bin/sh";
        run.args = {"-c", "read line; echo \"$line\"; sleep 30"};
        run.stdinText = "fed first\n";
        run.stdoutTarget = OutputTarget::ToFile(dir / "console");
        ASSERT_TRUE(p.Start(run).ok());
        r = p.Wait(options);
        EXPECT_TRUE(p.Released());
        EXPECT_FALSE(p.Running());
    }
    ReleasedChild child(r.pid);
    EXPECT_TRUE(r.released);
    EXPECT_TRUE(r.status.ok()) << r.status.message();
    ASSERT_GT(r.pid, 0);
    EXPECT_TRUE(ProcessRuns(r.pid));
    // Its input was written before the release.
    WaitFor([&] { return !Slurp(dir / "console").empty(); }, std::chrono::seconds(60));
    EXPECT_EQ(Slurp(dir / "console"), "fed first\n");
    EXPECT_TRUE(EndReleasedChild(std::exchange(child.pid, -1)));
}

// A SIGKILL reaches a process's threads one after another: its first thread may show it as a zombie
// while the others still end, its files and locks still theirs. It has ended once the last one has.
TEST(ProcessTest, AProcessRunsUntilItsLastThreadHasEnded) {
    TempDir dir{kTempPrefix};
    const std::string lock = dir / "held.lock";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ReleasedChild child(StartInOwnGroup([&] {
        ::setenv(kFirstThreadEnds, lock.c_str(), 1);
        ::execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
    }));
    const pid_t pid = child.pid;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return ShownState(pid) == 'Z' && LockHeld(lock); }, std::chrono::seconds(60)))
        << ShownState(pid);
    EXPECT_TRUE(ProcessRuns(pid));
    EXPECT_TRUE(ProcessGroupRuns(pid));
    // Ended with its group, the process has given its lock up.
    EXPECT_TRUE(EndProcessGroup(pid, std::chrono::seconds(60)));
    EXPECT_FALSE(LockHeld(lock));
    EXPECT_FALSE(ProcessRuns(pid));
    EXPECT_FALSE(ProcessGroupRuns(pid));
    EXPECT_EQ(child.Exit(std::chrono::seconds(60)), 128 + SIGTERM);
}

TEST(ProcessTest, TerminateAndKill) {
    Process p;
    ProcessLaunch run;
    run.program = "/bin/sleep";
    run.args = {"30"};
    ASSERT_TRUE(p.Start(run).ok());
    p.Terminate();
    EXPECT_FALSE(p.Running());
    ASSERT_TRUE(p.Start(Shell("trap '' TERM; sleep 30")).ok());
    p.Terminate(std::chrono::milliseconds(100));
    EXPECT_FALSE(p.Running());
}

TEST(ProcessTest, DetachedChildRunsOnAfterUs) {
    TempDir dir{kTempPrefix};
    ProcessLaunch run;
    run.program = "/bin/sh";
    run.args = {"-c", "read line; echo \"$line\" > got.tmp; mv got.tmp got"};
    run.workingDir = dir.path();
    run.stdinText = "from stdin\n";
    ASSERT_TRUE(StartDetached(run).ok());
    WaitFor([&] { return fs::exists(dir / "got"); }, std::chrono::seconds(60));
    EXPECT_EQ(Slurp(dir / "got"), "from stdin\n");

    ProcessLaunch missing;
    missing.program = dir / "missing";
    Status st = StartDetached(missing);
    EXPECT_EQ(st.message(), "Unable to Execute: " + (dir / "missing") + ": No such file or directory");
}

TEST(ProcessTest, ChildHasItsOwnSessionTheGivenUmaskAndNoSignalOfOursBlocked) {
    const mode_t ours = ::umask(022);
    ::umask(ours);
    // What we ignore stays ignored in the child, but for the signals a child must see as the default;
    // what we block is not blocked there.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldUsr2, oldPipe;
    ::sigaction(SIGUSR2, &ignore, &oldUsr2);
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
    struct Case {
        std::optional<mode_t> mask;
        mode_t expected;
    } cases[] = {{std::nullopt, ours}, {077, 077}, {027, 027}, {0, 0}};
    for (const Case& c : cases) {
        ProcessLaunch run;
        run.program = "/bin/cat";
        run.args = {"/proc/self/status"};
        run.stdoutTarget = OutputTarget::Capture();
        run.fileModeMask = c.mask;
        ProcessResult r = RunProcess(run);
        if (!r.status.ok()) {
            ADD_FAILURE() << r.status.message();  // and on, to put our signal state back
            continue;
        }
        auto fields = StatusFields(r.stdoutText);
        EXPECT_EQ(std::stoi(fields["Umask"], nullptr, 8), static_cast<int>(c.expected))
            << std::oct << c.expected;
        EXPECT_EQ(fields["NSsid"], fields["Pid"]);
        EXPECT_EQ(fields["NSpgid"], fields["Pid"]);
        EXPECT_EQ(std::stoull(fields["SigBlk"], nullptr, 16), 0u);
        const unsigned long long ignored = std::stoull(fields["SigIgn"], nullptr, 16);
        EXPECT_TRUE(ignored & SignalBit(SIGUSR2)) << fields["SigIgn"];
        EXPECT_FALSE(ignored & SignalBit(SIGPIPE)) << fields["SigIgn"];
    }
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGUSR2, &oldUsr2, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
}

// A child shares our memory until it execs: a handler of ours run there would act on our state.
// Signals to our process group reach a child until it has its own session.
TEST(ProcessTest, AHandlerOfOursNeverRunsInAChild) {
    if (SanitizedBuild()) GTEST_SKIP() << "sanitized builds start children by fork()";
    // In a process of its own, leading a group of its own, so that the signals hit nothing else.
    const pid_t sub = ::fork();
    ASSERT_GE(sub, 0);
    if (sub == 0) {
        ::setpgid(0, 0);
        g_ownPid = ::getpid();
        struct sigaction count = {};
        count.sa_handler = CountForeignRun;
        count.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &count, nullptr);
        std::atomic<bool> stop{false};
        std::thread storm([&] {
            while (!stop) ::kill(0, SIGUSR1);
        });
        int unexpected = 0;
        for (int i = 0; i < 300; ++i) {
            ProcessLaunch run;
            run.program = "/bin/true";
            const ProcessResult r = RunProcess(run);
            // One that caught a signal before its session was its own ends by it: ours are the
            // default there.
            if (!(r.status.ok() && r.exitCode == 0) && r.signal != SIGUSR1) ++unexpected;
        }
        stop = true;
        storm.join();
        ::_exit(g_foreignRuns > 0 ? 1 : (unexpected > 0 ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(sub, &status, 0), sub);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 1) << "a handler ran in a child";
    EXPECT_NE(WEXITSTATUS(status), 2) << "a child neither ran nor ended by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Started while some of our standard descriptors are closed, the child's pipes land on them: each
// still reaches the child where it belongs (in a process of ours whose descriptors may be closed).
TEST(ProcessTest, PipesOnOurClosedStandardDescriptorsStillReachTheChild) {
    for (const std::vector<int>& closed : std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 1}, {0, 1, 2}}) {
        std::string name;
        for (int fd : closed) name += std::to_string(fd);
        const pid_t sub = ::fork();
        ASSERT_GE(sub, 0);
        if (sub == 0) {
            for (int fd : closed) ::close(fd);
            ProcessLaunch run;
            run.program = "/bin/sh";
            run.args = {"-c", "cat; echo err >&2"};
            run.stdinText = "through";
            run.stdoutTarget = OutputTarget::Capture();
            run.stderrTarget = OutputTarget::Capture();
            const ProcessResult r = RunProcess(run);
            if (!r.status.ok() || r.exitCode != 0) ::_exit(1);
            ::_exit(r.stdoutText == "through" && r.stderrText == "err\n" ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(sub, &status, 0), sub);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed " << name << (WEXITSTATUS(status) == 1 ? ": the run failed" : ": wrong output");
    }
}

// At the program's end: a child that outlives SIGTERM, still within its grace, is killed with its
// group at once; a released child runs on.
TEST(ProcessTest, KillRunningChildrenEndsWhatIsStillBeingStoppedButNotAReleasedChild) {
    TempDir tmp(kTempPrefix);
    const std::string pidFile = tmp.path() + "/grandchild";
    const std::string termed = tmp.path() + "/termed";
    // Its child ignores SIGTERM from birth; the shell notes it and waits on.
    ProcessLaunch deaf = Shell("trap '' TERM; sh -c 'exec sleep 600' & trap 'echo > " + termed +
                               "' TERM; echo $! > " + pidFile + "; while :; do wait; done");
    Process stubborn;
    ASSERT_TRUE(stubborn.Start(deaf).ok());
    ProcessLaunch free = Shell("sleep 600");
    free.stdoutTarget = OutputTarget::Discard();
    free.stderrTarget = OutputTarget::Discard();
    Process released;
    ASSERT_TRUE(released.Start(free).ok());
    const pid_t releasedPid = released.Pid();
    // Its shell may run sleep as a child of its own: the group goes when the test ends.
    ReleasedChild releasedGroup(releasedPid);
    released.Release();
    ASSERT_TRUE(WaitFor([&] { return !Slurp(pidFile).empty(); }, std::chrono::seconds(60)));
    const pid_t grandchild = std::atoi(Slurp(pidFile).c_str());
    ASSERT_GT(grandchild, 0);
    // Stopped as a window's client is: SIGTERM, then SIGKILL only after a grace far beyond the test.
    std::thread stopping([&] { stubborn.Terminate(std::chrono::seconds(600)); });
    const bool beingStopped = WaitFor([&] { return fs::exists(termed); }, std::chrono::seconds(60));
    {
        // Were it left to its grace, the stop would end only by this kill.
        const pid_t group = stubborn.Pid();
        Rescue rescue([group] { ::kill(-group, SIGKILL); });
        KillRunningChildren();
        stopping.join();
        EXPECT_TRUE(rescue.Done()) << "the child was left to its grace";
    }
    ASSERT_TRUE(beingStopped);
    EXPECT_FALSE(stubborn.Running());
    // The group went with it.
    EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(grandchild); }, std::chrono::seconds(60)));
    EXPECT_TRUE(ProcessRuns(releasedPid));
    EXPECT_TRUE(EndReleasedChild(std::exchange(releasedGroup.pid, -1)));
}

TEST(ProcessTest, ManyThreadsStartingChildrenAtOnceAllGetTheirExitCodes) {
    constexpr int kThreads = 16;
    constexpr int kRuns = 20;
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRuns; ++i) {
                const int code = (t * kRuns + i) % 256;
                const std::string tag = std::to_string(t) + "-" + std::to_string(i);
                ProcessLaunch run = Shell("echo " + tag + "; exit " + std::to_string(code));
                run.stdinText = tag;
                const ProcessResult r = RunProcess(run);
                if (!r.status.ok() || r.exitCode != code || r.stdoutText != tag + "\n")
                    wrong[t].push_back(tag + ": " + r.status.message() + " " + std::to_string(r.exitCode) +
                                       " " + r.stdoutText);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(wrong[t].empty()) << wrong[t].front();
}

TEST(ProcessTest, ResolveProgramLooksInBinThenBesideUsThenPath) {
    TempDir install{kTempPrefix};
    fs::create_directories(install / "bin");
    MakeExecutable(install / "bin/kvosql", "exit 0");
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"kvosql", install / "bin/kvosql"},
        {"kvosql.exe", install / "bin/kvosql"},
        {"KVOSQL.EXE", "KVOSQL"},
        {"bin\\kvosql.exe", install / "bin/kvosql"},
        {"bin/kvosql", install / "bin/kvosql"},
        {"sh", "/usr/bin/sh"},
        {"/bin/cat", "/bin/cat"},
        {"velmora-nothing.exe", "velmora-nothing"},
    };
    for (const auto& c : cases) {
        std::string got = ResolveProgram(c.name, install.path());
        if (c.expected == "/usr/bin/sh") {
            EXPECT_TRUE(got == "/usr/bin/sh" || got == "/bin/sh") << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.name;
        }
    }
    // Beside the running program: this test binary finds itself by its own name.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string selfName = fs::path(self).filename().string();
    EXPECT_EQ(ResolveProgram(selfName + ".exe", install.path()), self);
    EXPECT_EQ(RunningProgramDir(), fs::path(self).parent_path().string());
}

// A program holding logins leaves no core dump and admits no attach, unless the user asks for dumps.
TEST(CoreDumpsTest, TheProcessIsMarkedNotDumpableUnlessDumpsAreAllowed) {
    struct Case {
        const char* allow;  // nullptr: the variable unset
        int dumpable;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"", 0}, {"1", 1}};
    for (const Case& c : cases) {
        // In a child, as the mark cannot be taken back from this test process.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.allow)
                ::setenv(kAllowCoreDumpsVariable, c.allow, 1);
            else
                ::unsetenv(kAllowCoreDumpsVariable);
            const std::string said = ForbidCoreDumps();
            if (said.empty() != (c.dumpable == 0)) ::_exit(10);
            ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.dumpable) << (c.allow ? c.allow : "unset");
    }
}

// The children a killed run of ours left are found by the mark in their environment, with the
// grandchildren of their group; another mark or none is not ours to end.
TEST(MarkedProcessGroupsTest, FindsTheGroupsThatCarryTheMarkOnly) {
    auto sleeper = [](std::vector<std::pair<std::string, std::string>> env) {
        ProcessLaunch launch;
        launch.program = "/bin/sh";
        // The group's leader starts a second sleeper of its own.
        launch.args = {"-c", "sleep 600 & exec sleep 600"};
        launch.env = std::move(env);
        return launch;
    };
    const std::string value = "/srv/velmora install/with = and\ttab";
    Process marked, unmarked, other;
    ASSERT_TRUE(marked.Start(sleeper({{"VELMORA_TEST_MARK", value}})).ok());
    ASSERT_TRUE(unmarked.Start(sleeper({})).ok());
    ASSERT_TRUE(other.Start(sleeper({{"VELMORA_TEST_MARK", value + "2"}})).ok());
    // A child whose exec has just closed our pipe may not show its new environment yet.
    std::vector<pid_t> groups;
    WaitFor([&] {
        groups = MarkedProcessGroups("VELMORA_TEST_MARK", value);
        return !groups.empty();
    }, std::chrono::seconds(60));
    EXPECT_EQ(groups, std::vector<pid_t>{marked.Pid()});
    EXPECT_TRUE(MarkedProcessGroups("VELMORA_TEST_MARK", "/srv/velmora").empty());
    EXPECT_TRUE(EndProcessGroup(marked.Pid(), std::chrono::milliseconds(2000)));
    EXPECT_TRUE(MarkedProcessGroups("VELMORA_TEST_MARK", value).empty());
    EXPECT_TRUE(other.Running());
}

namespace {

// A static whose destruction the program's exit would run; says so on stderr.
struct ExitMark {
    ~ExitMark() { std::fputs("statics destroyed\n", stderr); }
};

}  // namespace

// A worker still running at the end is left with the process: the exit destroys nothing it may read.
// Without one the program ends the ordinary way.
TEST(WorkersAtExit, AWorkerStillRunningIsLeftBeforeTheStaticsGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ExitMark mark;
            StartWorkerThread([] {
                for (;;) ::pause();
            });
            LeaveIfWorkersRemain(7, std::chrono::milliseconds(0));
            std::exit(3);
        },
        ::testing::ExitedWithCode(7), ::testing::Not(::testing::HasSubstr("statics destroyed")));
    EXPECT_EXIT(
        {
            static ExitMark mark;
            StartWorkerThread([] {});
            LeaveIfWorkersRemain(7, std::chrono::seconds(60));
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), ::testing::HasSubstr("statics destroyed"));
}
