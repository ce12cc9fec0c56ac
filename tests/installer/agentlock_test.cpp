// The job agent's lock file under its one protocol: two real agents, the installer and the workbench's
// look at it, their lock calls interleaved (VELMORA_TEST_LOCK_PAUSE holds a take or a look between
// its open and its lock). One agent runs, the other and the installer refuse, and a look never makes
// a starting agent refuse.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "common/install/installfiles.h"
#include "platform/files/filelock.h"
#include "tests/installer/sourcefixture.h"
#include "tests/support/releasedchild.h"
#include "tests/support/waitfor.h"

namespace {

namespace fs = std::filesystem;

// A generous bound that only turns a hang into a failure.
constexpr std::chrono::milliseconds kBound{60000};

class AgentLock : public InstallSource {
  protected:
    void SetUp() override {
        ASSERT_TRUE(RunInstall(request_).ok());
        lock_ = request_.installDir + "/" + kAgentLockFile;
        fs::create_directories(pause_);
    }

    // The real agent, in the install folder the registry names; it idles there ("open client error")
    // holding its lock, its stderr in NAME.err. With `pause`, its take of the lock waits for Go().
    pid_t StartAgent(const std::string& name, bool pause = false) {
        const std::string err = tmp_ / (name + ".err");
        return StartInOwnGroup([&] {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (pause) ::setenv("VELMORA_TEST_LOCK_PAUSE", ("velmoraagent.lock:" + pause_).c_str(), 1);
            if (!freopen(err.c_str(), "w", stderr)) _exit(126);
            const std::string program = std::string(VELMORA_BIN) + "/velmoraagent";
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        });
    }
    // The workbench's look (the Tools menu's agent item), in a process of its own held between its
    // open and its look until Go(); its exit code 0 when it saw the agent run.
    pid_t StartLook() {
        return StartInOwnGroup([&] {
            ::setenv("VELMORA_TEST_LOCK_PAUSE", ("velmoraagent.lock:" + pause_).c_str(), 1);
            _exit(FileLock::Held(lock_) ? 0 : 1);
        });
    }
    bool Reached() { return WaitFor([&] { return fs::exists(pause_ + "/reached"); }, kBound); }
    void Go() { Put(pause_ + "/go", "", 0600); }
    void Reset() {
        fs::remove_all(pause_);
        fs::create_directories(pause_);
    }
    // Whether the agent runs on with its lock, or ended (refused) first.
    bool RunsWithTheLock(pid_t pid) {
        EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(pid) || FileLock::Held(lock_); }, kBound));
        return ProcessRuns(pid) && FileLock::Held(lock_);
    }

    std::string lock_;
    const std::string pause_ = tmp_ / "pause";
};

}  // namespace

// An agent that opened the lock file just before the installer gave its lock up (and removed the
// file) takes the lock on the file that has the name, not on the removed one: a second agent then
// refuses, and so does the installer.
TEST_F(AgentLock, OneAgentRunsWhenItsTakeMeetsTheInstallersRelease) {
    ReleasedChild first;
    {
        FileLock::Attempt installer = FileLock::TryTake(lock_);
        ASSERT_EQ(installer.outcome, FileLock::Outcome::Taken);
        first.pid = StartAgent("first", true);
        ASSERT_TRUE(Reached());
    }
    const pid_t firstPid = first.pid;
    Go();
    ASSERT_TRUE(RunsWithTheLock(firstPid)) << Slurp(tmp_ / "first.err");
    ReleasedChild second(StartAgent("second"));
    EXPECT_EQ(second.Exit(kBound), 1);
    EXPECT_NE(Slurp(tmp_ / "second.err").find("Another agent runs in " + request_.installDir), std::string::npos)
        << Slurp(tmp_ / "second.err");
    EXPECT_TRUE(ProcessRuns(firstPid));
    const Status install = RunInstall(request_);
    EXPECT_FALSE(install.ok());
    EXPECT_NE(install.message().find("The job agent runs in"), std::string::npos) << install.message();
    // Stopped, the agent gives the lock up and its file goes; the installer goes ahead.
    ASSERT_EQ(::kill(firstPid, SIGTERM), 0);
    EXPECT_EQ(first.Exit(kBound), 0);
    EXPECT_FALSE(FileLock::Held(lock_));
    EXPECT_FALSE(fs::exists(lock_));
    EXPECT_TRUE(RunInstall(request_).ok());
}

// The Tools menu looks at the lock while an agent starts (the file a killed agent left is there): the
// agent runs, and the look sees it.
TEST_F(AgentLock, ALookWhileAnAgentStartsMakesItRefuseNothing) {
    {
        const ReleasedChild killed(StartAgent("killed"));
        ASSERT_TRUE(RunsWithTheLock(killed.pid));
    }
    // Killed, the agent left its file, its lock gone with the last of its threads.
    ASSERT_TRUE(fs::exists(lock_));
    ASSERT_FALSE(FileLock::Held(lock_));
    Reset();
    ReleasedChild look(StartLook());
    ASSERT_TRUE(Reached());
    const ReleasedChild agent(StartAgent("agent"));
    EXPECT_TRUE(RunsWithTheLock(agent.pid)) << Slurp(tmp_ / "agent.err");
    Go();
    EXPECT_EQ(look.Exit(kBound), 0) << "the look saw no agent";
    EXPECT_TRUE(ProcessRuns(agent.pid));
}
