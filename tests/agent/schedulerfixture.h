// The scheduler tests' fixture: a real brisajob.sdb through kvosql, an injected clock stepping 3 s
// per tick and a test double in the slots that ends each job after a delay on its own thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "agent/scheduler/history.h"
#include "agent/scheduler/scheduler.h"
#include "common/jobs/reposql.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/session/password.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

using Lines = std::vector<std::string>;

namespace schedulertest {

// Ends each job "Successful" after `delay` on a thread of its own, writing a report line first.
class DelayedRunner : public SlotRunner {
  public:
    DelayedRunner(FinishedQueue& queue, std::string dir) : queue_(queue), dir_(std::move(dir)) {}
    ~DelayedRunner() override { ReleaseAndJoin({}); }
    void Start(const CurrentJob& job, const JobHandOff& handOff) override {
        started.push_back({job, handOff});
        // The job's work script as the client would read it: the run removes it when it ends.
        Lines script;
        if (ReadTextLines(dir_ + "/" + job.jobId + ".sql8", script).ok()) scriptsAtStart[job.jobId] = script;
        threads_.emplace_back([this, job] {
            std::this_thread::sleep_for(delay);
            if (!finishes) return;
            WriteTextLines(dir_ + "/" + job.jobId + ".out8", report);
            queue_.Push(MakeFinishedRecord(job, "Successful", "done, with a comma", "10:35:12 AM"));
        });
    }
    void ReleaseAndJoin(std::chrono::milliseconds) override {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    std::chrono::milliseconds delay{50};
    bool finishes = true;  // false: the runs never come back, as when the agent is killed
    Lines report = {"spid 12 blocked \"x\"", "(1 row affected)"};  // what each run reports
    std::vector<std::pair<CurrentJob, JobHandOff>> started;
    std::map<std::string, Lines> scriptsAtStart;

  private:
    FinishedQueue& queue_;
    std::string dir_;
    std::vector<std::thread> threads_;
};

class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = {dir_ / "brisajob.sdb", "BRISABASE"};
        const ProcessResult made = RunProcess(launch);
        ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
        JobRepoSettings settings;
        settings.record.type = "BRISABASE";
        settings.installDir = dir_.path();
        settings.program = std::string(VELMORA_BIN) + "/kvosql";
        settings.workFile = "qja8.sql";
        repo_ = std::make_unique<JobRepository>(settings);
        std::string pass;
        ASSERT_TRUE(ScramblePassword("se\"cr~et", kDefaultPwdAlphabet, pass).ok());
        ASSERT_TRUE(WriteTextLines(dir_ / "dsn9.dat",
                                   {"ase1~ASE1~sa~" + pass + "~P~N~N~N~SYBASE~12.5.1~h~5000",
                                    "xase1~XASE1~other~" + pass + "~P~N~N~N~SQLSERVER~15.0~h~1433"})
                        .ok());
        now_ = DateTime{2024, 5, 15, 9, 58, 58, 0};
    }
    void Seed(const Lines& batch) {
        const RepoAnswer a = repo_->Run(batch, false);
        ASSERT_TRUE(a.status.ok()) << a.status.message();
    }
    // A job's two rows; one engine run seeds many jobs, as each run is a process of its own.
    static Lines JobRows(int id, const std::string& type, const std::string& source,
                         const std::string& param1, const std::string& schedule,
                         const std::string& savehist = "Y", const std::string& param2 = "->") {
        const std::string i = std::to_string(id);
        return {"insert into qj_procs values (" + i + ",\"SYBASE\",\"" + source + "\",\"" + type +
                    "\",\"job" + i + "\",\"" + savehist + "\",\"A\",\"" + param1 + "\",\"" + param2 +
                    "\",\"x\",1,\".htm\")",
                "insert into qj_schs values (" + i + "," + schedule + ",0,\"x\")"};
    }
    void AddJob(int id, const std::string& type, const std::string& source, const std::string& param1,
                const std::string& schedule, const std::string& savehist = "Y",
                const std::string& param2 = "->") {
        Seed(JobRows(id, type, source, param1, schedule, savehist, param2));
    }
    void MakeScheduler(int ftpPort = 21) {
        SchedulerSettings s;
        s.kind = kind_;
        s.dir = dir_.path();
        s.passwordAlphabet = kDefaultPwdAlphabet;
        s.repo = [this](const Lines& batch, bool select) {
            if (!select) ++changeRuns_;
            return repoFilter_ ? repoFilter_(batch, select) : repo_->Run(batch, select);
        };
        s.log = [this](const std::string& line) { log_.push_back(line); };
        s.clock = [this] { return now_; };
        s.monotonicMs = [this] { return monotonicMs_; };
        s.runner = &runner_;
        s.finished = &finished_;
        s.ftpPort = ftpPort;
        s.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        scheduler_ = std::make_unique<AgentScheduler>(s);
    }
    // One tick of each timer, 3 s later.
    void Step() {
        now_.second += 3;
        monotonicMs_ += 3000;
        if (now_.second >= 60) now_.second -= 60, ++now_.minute;
        if (now_.minute >= 60) now_.minute -= 60, ++now_.hour;
        ASSERT_TRUE(scheduler_->Tick());
        scheduler_->TakeFinished();
    }
    void SettleRuns() {
        runner_.ReleaseAndJoin({});
        scheduler_->TakeFinished();
    }
    // One tick at the given time of the fixture's day, the finished runs taken after it; the
    // monotonic clock goes on as the wall clock does, and by a tick across a step back.
    void At(int h, int m, int s) {
        const long long before = LocalInstant(now_);
        now_.hour = h;
        now_.minute = m;
        now_.second = s;
        const long long after = LocalInstant(now_);
        monotonicMs_ += after > before ? (after - before) * 1000 : 3000;
        ASSERT_TRUE(scheduler_->Tick());
        SettleRuns();
    }
    const TodayEntry* Entry(const std::string& id) {
        for (const TodayEntry& e : scheduler_->Today())
            if (e.job.jobId == id) return &e;
        return nullptr;
    }
    Lines Rows(const std::string& sql) { return DataLines(repo_->Run({sql}, true).lines); }
    // Puts the install directory on a small filesystem of its own, its files copied; the reason when
    // it cannot be (it needs root).
    std::string MountSmallDisk() {
        if (::geteuid() != 0) return "a small filesystem of its own needs root to mount";
        std::string bytes;
        Lines sources;
        if (!ReadFileText(dir_ / "brisajob.sdb", bytes).ok() ||
            !ReadTextLines(dir_ / "dsn9.dat", sources).ok())
            return "the install directory cannot be read";
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0)
            return std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
        mounted_ = true;
        if (!WriteFileAtomic(dir_ / "brisajob.sdb", bytes, 0600).ok() ||
            !WriteTextLines(dir_ / "dsn9.dat", sources).ok())
            return "the install directory cannot be copied";
        return "";
    }
    // Fills the install directory's filesystem with the file "filler".
    void FillDisk() {
        std::ofstream filler(dir_ / "filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    void TearDown() override {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }

    TempDir dir_{"agentsched"};
    std::unique_ptr<JobRepository> repo_;
    FinishedQueue finished_;
    DelayedRunner runner_{finished_, dir_.path()};
    DateTime now_;
    long long monotonicMs_ = 0;  // what the monotonic clock reads: tests move it with the wall clock
    Lines log_;
    int changeRuns_ = 0;  // the scheduler's repository runs that change rows
    std::unique_ptr<AgentScheduler> scheduler_;
    // Stands between the scheduler and the repository when set (a refusing or silent repository,
    // or one on a server, with its kind in kind_).
    std::function<RepoAnswer(const Lines&, bool)> repoFilter_;
    std::string kind_ = "BRISABASE";
    bool mounted_ = false;
};

inline const char* kEveryMinute = "\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\"";

}  // namespace schedulertest
