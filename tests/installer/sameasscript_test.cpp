// The installer run on the built programs in <build>/bin, next to scripts/prepare-install: both leave
// the same product key sections and files, so the workbench and the agent start from either. And the
// engine and the installer, which hold passwords, leave no core file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "common/kvo/recordfile.h"
#include "platform/process/coredumps.h"
#include "platform/process/process.h"
#include "platform/registry/installdir.h"
#include "tests/installer/sourcefixture.h"
#include "tests/support/waitfor.h"

namespace {

// The sections and value names of the product key, in file order.
std::vector<std::string> ProductSections(const std::string& registryFile) {
    std::istringstream in(Slurp(registryFile));
    std::vector<std::string> lines;
    bool inProduct = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[')
            inProduct = line.rfind("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\", 0) == 0;
        if (inProduct && !line.empty()) lines.push_back(line.substr(0, line.find('=')));
    }
    return lines;
}

TEST(SameAsScript, InstallFromTheBuildAndPrepareInstallAgree) {
    TempDir tmp("velmora-sameasscript-");
    ScopedEnv home("HOME", tmp.path());
    ScopedEnv data("XDG_DATA_HOME", tmp / "share");
    ScopedEnv desktop("XDG_DESKTOP_DIR", tmp / "Desktop");

    ProcessLaunch launch;
    launch.program = "/bin/bash";
    launch.args = {std::string(VELMORA_SOURCE_DIR) + "/scripts/prepare-install", VELMORA_BIN,
                   tmp / "script"};
    launch.env = {{"VELMORA_REGISTRY", tmp / "script.ini"}};
    launch.stderrTarget = OutputTarget::Capture();
    const ProcessResult script = RunProcess(launch);
    ASSERT_TRUE(script.status.ok() && script.exitCode == 0) << script.stderrText;

    ScopedEnv registry("VELMORA_REGISTRY", tmp / "installer.ini");
    InstallRequest request;
    request.sourceDir = VELMORA_BIN;
    request.installDir = tmp / "installed";
    request.company = "Velmora";
    request.desktopDir = UserDesktopDir();
    request.applicationsDir = UserApplicationsDir();
    const Status run = RunInstall(request);
    ASSERT_TRUE(run.ok()) << run.message();

    EXPECT_EQ(ProductSections(tmp / "installer.ini"), ProductSections(tmp / "script.ini"));
    EXPECT_EQ(ReadInstallDirectory(), request.installDir);
    for (const char* file : {"bin/velmora", "bin/kvosql", "bin/velmoraagent", "bin/brisajobsetup",
                             "help/kvohelp.hlp", "velmora.sdb", "brisajob.sdb"}) {
        EXPECT_EQ(ModeOf(tmp / "installed/" + file), ModeOf(tmp / "script/" + file)) << file;
        EXPECT_EQ(fs::file_size(tmp / "installed/" + file), fs::file_size(tmp / "script/" + file)) << file;
    }
}

// The built program up past its backdrop's first second, when the wizard opens; it is still there.
TEST(SetupProgram, StartsAndOpensItsWizardOffscreen) {
    TempDir tmp("velmora-setupprogram-");
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/brisajobsetup";
    launch.env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"HOME", tmp.path()}, {"VELMORA_REGISTRY", tmp / "registry.ini"}};
    Process setup;
    ASSERT_TRUE(setup.Start(launch).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(setup.Running());
    setup.Terminate();
    EXPECT_FALSE(fs::exists(tmp / "registry.ini"));
}

// Starts `program` in `dir` with core files allowed as far as the hard limit lets, and without the
// variable that keeps a process dumpable; its pid.
pid_t StartWithCores(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::vector<std::string>& env) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    rlimit limit{};
    ::getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
    ::unsetenv(kAllowCoreDumpsVariable);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// The system call `pid` waits in, from /proc; -1 while it runs or when it cannot be read. A process
// that may not be dumped cannot be read by another of its user (the read fails): `hidden` then.
long WaitingIn(pid_t pid, bool& hidden) {
    std::string text;
    hidden = false;
    const Status read = ReadFileText("/proc/" + std::to_string(pid) + "/syscall", text);
    if (!read.ok()) {
        hidden = read.message().find("ermission") != std::string::npos;
        return -1;
    }
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? -1 : number;
}

TEST(CoreDumps, TheEngineAndTheInstallerLeaveNone) {
    std::string dumpable;
    ReadFileText("/proc/sys/fs/suid_dumpable", dumpable);
    if (dumpable.rfind("0", 0) != 0) GTEST_SKIP() << "this kernel dumps processes marked not dumpable";
    TempDir tmp("velmora-coredumps-");
    ASSERT_TRUE(kvo::CreateRepositoryFile(tmp / "held.sdb", "~BRISABASE~~~~~~~x").ok());
    ASSERT_TRUE(WriteTextLines(tmp / "q.sql", {"repo", "go"}).ok());
    // The engine waits for the repository this test holds; the installer waits in its event loop.
    const int held = ::open((tmp / "held.sdb").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<long> loop = {SYS_ppoll};
#ifdef SYS_poll
    loop.push_back(SYS_poll);
#endif
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::vector<long> waits;
    } cases[] = {
        // Between its tries for the lock the engine sleeps.
        {std::string(VELMORA_BIN) + "/kvosql", {"held.sdb,q.sql"}, {SYS_flock, SYS_clock_nanosleep, SYS_nanosleep}},
        {std::string(VELMORA_BIN) + "/brisajobsetup", {}, loop},
    };
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + tmp.path(),
                                          "VELMORA_REGISTRY=" + (tmp / "registry.ini")};
    for (const auto& c : cases) {
        const pid_t pid = StartWithCores(c.program, c.args, tmp.path(), env);
        ASSERT_GT(pid, 0);
        bool hidden = false;
        const bool waiting = WaitFor(
            [&] {
                const long call = WaitingIn(pid, hidden);
                return hidden || std::find(c.waits.begin(), c.waits.end(), call) != c.waits.end();
            },
            std::chrono::seconds(60));
        ::kill(pid, SIGQUIT);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(waiting) << c.program;
        ASSERT_TRUE(WIFSIGNALED(status)) << c.program;
        EXPECT_FALSE(WCOREDUMP(status)) << c.program;
        for (const fs::directory_entry& e : fs::directory_iterator(tmp.path()))
            EXPECT_NE(e.path().filename().string().rfind("core", 0), 0u)
                << c.program << " left " << e.path();
    }
    ::close(held);
}

}  // namespace
