// The scheduler works from the job lists and data sources as they stand now: a job changed during its
// run, reads of the repository that fail, a new dsn9.dat.
#include <gtest/gtest.h>

#include "agent/scheduler/dispatched.h"
#include "mainwindow/services/shutdown.h"
#include "platform/text/keyindex.h"
#include "tests/agent/schedulerfixture.h"

using namespace schedulertest;

namespace {

class SchedulerLists : public SchedulerTest {
  protected:
    void Signal() { ASSERT_TRUE(WriteTextLines(dir_ / "amd9.txt", {"x"}).ok()); }
    // The job's run that the runner holds ends now.
    void EndRun(size_t started) {
        finished_.Push(
            MakeFinishedRecord(runner_.started.at(started).first, "Successful", "", "10:00:30 AM"));
        scheduler_->TakeFinished();
    }
};

}  // namespace

// A job deleted, set inactive or moved to another day while it runs is not started again at the due
// times after the change: its entry stays on the board until the run ends, and is never queued.
TEST_F(SchedulerLists, AJobChangedDuringItsRunIsNotStartedAgain) {
    struct Case {
        const char* name;
        Lines change;
    } cases[] = {
        {"deleted", {"delete from qj_procs where jobid = 1"}},
        {"set inactive", {"update qj_procs set status=\"I\" where jobid = 1"}},
        // 15 May 2024 is a Wednesday.
        {"moved to Monday", {"update qj_schs set poccurs=\"W\",weekdays=\"1\" where jobid = 1"}},
    };
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    for (const Case& c : cases) {
        Seed({"delete from qj_procs"});
        Seed({"delete from qj_schs"});
        AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
        runner_.started.clear();
        runner_.finishes = false;
        DeleteFileIfExists(dir_ / kDispatchedRunsFile);
        MakeScheduler();
        At(9, 59, 1);
        ASSERT_EQ(runner_.started.size(), 1u) << c.name;
        Seed(c.change);
        Signal();
        At(10, 0, 1);
        ASSERT_NE(Entry("1"), nullptr) << c.name;
        EXPECT_EQ(Entry("1")->status, "Running") << c.name;
        EXPECT_TRUE(scheduler_->Queue().empty()) << c.name;
        EndRun(0);
        At(10, 0, 4);
        At(10, 1, 1);
        At(10, 2, 1);
        EXPECT_EQ(runner_.started.size(), 1u) << c.name;
        EXPECT_TRUE(scheduler_->Queue().empty()) << c.name;
        // Its run ended: the next rebuild no longer lists it.
        Signal();
        At(10, 2, 4);
        EXPECT_EQ(Entry("1"), nullptr) << c.name;
    }
}

// Reads of the job tables that the repository does not answer are tried again at each tick, the
// board says why, and a change signal is kept until a read succeeds.
TEST_F(SchedulerLists, ALoadTheRepositoryDidNotAnswerIsTriedAgainAtEachTick) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    bool answers = false;
    int reads = 0;
    repoFilter_ = [&](const Lines& batch, bool select) {
        if (select && !answers) {
            ++reads;
            return RepoAnswer{Status::Error("Login failed: the server is starting"), {}, false, {}};
        }
        return repo_->Run(batch, select);
    };
    MakeScheduler();
    // The server repository restarts at boot: the first reads fail.
    At(9, 59, 1);
    At(9, 59, 4);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(runner_.started.empty());
    EXPECT_TRUE(scheduler_->Today().empty());
    EXPECT_NE(scheduler_->BoardNote().find("Login failed: the server is starting"), std::string::npos)
        << scheduler_->BoardNote();
    EXPECT_NE(scheduler_->BoardNote().find("no job runs until"), std::string::npos);
    answers = true;
    At(10, 0, 1);
    // The due times since the start are caught up once: the job's last one.
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_EQ(Entry("1")->status, "Successful");
    EXPECT_EQ(scheduler_->BoardNote(), "");

    // A change whose read fails: the signal is kept, the lists read before go on.
    AddJob(2, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    Signal();
    answers = false;
    At(10, 1, 1);
    EXPECT_FALSE(FileExists(dir_ / "amd9.txt"));
    EXPECT_EQ(Entry("2"), nullptr);
    EXPECT_EQ(runner_.started.size(), 2u);  // job 1 as read before
    EXPECT_NE(scheduler_->BoardNote().find("the jobs run as read before"), std::string::npos);
    At(10, 1, 4);
    answers = true;
    At(10, 1, 7);
    ASSERT_NE(Entry("2"), nullptr);
    EXPECT_EQ(scheduler_->BoardNote(), "");
    At(10, 2, 1);
    EXPECT_EQ(runner_.started.size(), 4u);
}

// A password changed or a data source removed in the workbench (a new dsn9.dat) reaches the next run;
// the file gone (the workbench closed) keeps the list read last.
TEST_F(SchedulerLists, ANewDataSourceListReachesTheNextRun) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    MakeScheduler();
    At(9, 59, 1);
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_EQ(runner_.started[0].second.parameters[5], "se\"cr~et");
    std::string pass;
    ASSERT_TRUE(ScramblePassword("n3w", kDefaultPwdAlphabet, pass).ok());
    ASSERT_TRUE(
        WriteTextLines(dir_ / "dsn9.dat", {"ase1~ASE1~sa~" + pass + "~P~N~N~N~SYBASE~12.5.1~h~5000"}).ok());
    At(10, 0, 1);
    ASSERT_EQ(runner_.started.size(), 2u);
    EXPECT_EQ(runner_.started[1].second.parameters[5], "n3w");
    DeleteFileIfExists(dir_ / "dsn9.dat");
    At(10, 1, 1);
    ASSERT_EQ(runner_.started.size(), 3u);
    EXPECT_EQ(runner_.started[2].second.parameters[5], "n3w");
    ASSERT_TRUE(
        WriteTextLines(dir_ / "dsn9.dat", {"xase1~XASE1~other~" + pass + "~P~N~N~N~SQLSERVER~15.0~h~1433"})
            .ok());
    At(10, 2, 1);
    EXPECT_EQ(runner_.started.size(), 3u);
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists where runstatus = \"Error\""),
              Lines{"1~Error~DataSource_not_found..ASE1"});
}

// The board says which job does not run and why: a stored schedule row the agent refuses, a job's
// second row (stored before the window refused one), a due run that waits for a slot or for its run
// before to end, which the board shows "Queued" rather than as not yet due.
TEST_F(SchedulerLists, TheBoardSaysWhichJobDoesNotRunAndWhy) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    for (int id = 1; id <= 4; ++id) AddJob(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    Seed({"insert into qj_schs values (2,\"D\",\"0 1 2 3 4 5 6\",\"03:00:00\",\"03:00:00\",99,\"x\",\"*\",0,\"x\")"});
    AddJob(5, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", "\"W\",\"\",\"06:00:00\",\"06:00:00\",99,\"x\",\"*\"", "N");
    runner_.finishes = false;
    MakeScheduler();
    At(9, 59, 1);
    ASSERT_EQ(runner_.started.size(), 3u);
    EXPECT_EQ(Entry("4")->status, "Queued");
    const std::string note = scheduler_->BoardNote();
    EXPECT_NE(note.find("Job 5 does not run by its schedule row: Weekly: tick at least one day"), std::string::npos)
        << note;
    EXPECT_NE(note.find("Job 2 has 2 schedule rows: only the one read first runs"), std::string::npos) << note;
    EXPECT_NE(note.find("Job 4 is due since 09:59 and waits: every slot runs a job"), std::string::npos) << note;
    // A minute on, job 1 is due again while its run goes on.
    At(10, 0, 1);
    EXPECT_EQ(Entry("1")->status, "Running");
    EXPECT_NE(scheduler_->BoardNote().find("Job 1 is due since 10:00 and waits: its run before has not ended"),
              std::string::npos)
        << scheduler_->BoardNote();
}

// The workbench's close keeps the data sources: an agent started after it runs the jobs on them. An
// agent started where there never was a dsn9.dat runs on too: a job that needs no data source runs,
// one that needs it ends DataSource_not_found, and the board says why until the file comes.
TEST_F(SchedulerLists, AStartWithoutTheDataSourceListRunsWhatNeedsNone) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    AddJob(2, "EXTERNAL_EXE", "", "/bin/true", kEveryMinute);
    ShutdownInput closing{dir_.path(), 50, "", "N"};
    RunShutdownCleanup(closing);
    ASSERT_TRUE(FileExists(dir_ / "dsn9.dat"));
    Lines kept;
    ASSERT_TRUE(ReadTextLines(dir_ / "dsn9.dat", kept).ok());
    DeleteFileIfExists(dir_ / "dsn9.dat");
    MakeScheduler();
    At(9, 59, 1);
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_EQ(runner_.started[0].first.jobId, "2");
    EXPECT_NE(scheduler_->BoardNote().find("dsn9.dat could not be read"), std::string::npos)
        << scheduler_->BoardNote();
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists where jobid = 1"),
              Lines{"1~Error~DataSource_not_found..ASE1"});
    // The workbench writes it: the next run has its data source, and its row.
    ASSERT_TRUE(WriteTextLines(dir_ / "dsn9.dat", kept).ok());
    At(10, 0, 1);
    ASSERT_EQ(runner_.started.size(), 3u);
    EXPECT_EQ(runner_.started[1].first.jobId, "1");
    EXPECT_EQ(runner_.started[1].first.sourceRow.at(1), "ASE1");
    EXPECT_EQ(scheduler_->BoardNote(), "");
}

namespace {

// A cost test's scheduler settings: the lists read from memory, every change the repository takes.
SchedulerSettings CostSettings(const std::string& dir, const Lines& procs, const Lines& schedules,
                               DelayedRunner& runner, FinishedQueue& finished) {
    SchedulerSettings s;
    s.dir = dir;
    s.passwordAlphabet = kDefaultPwdAlphabet;
    s.repo = [&procs, &schedules](const Lines& batch, bool select) {
        RepoAnswer a;
        a.status = Status::Ok();
        const std::string sql = batch.empty() ? std::string() : batch[0];
        if (!select) {
            a.lines = {"Rows Affected: 1"};
        } else if (sql.find("qj_procs") != std::string::npos) {
            a.lines = procs;
        } else if (sql.find("qj_schs") != std::string::npos) {
            a.lines = schedules;
        } else {
            a.lines = {"header"};
        }
        return a;
    };
    s.log = [](const std::string&) {};
    s.runner = &runner;
    s.finished = &finished;
    return s;
}

// A scheduler over `jobs` active jobs, each with a daily schedule due every minute from 08:00 on; the
// repository answers the list reads from memory. Runs the first read at 09:59:58, the tick at 10:00:01
// that queues every job, and a tick after a change saved in the job window that reads the lists again
// while the runs wait. Gives the key comparisons those ticks made and the queue left.
std::pair<long long, size_t> TicksOverJobs(int jobs) {
    TempDir dir("agentcost");
    EXPECT_TRUE(WriteTextLines(dir / "dsn9.dat", {"ase1~ASE1~sa~x~P~N~N~N~SYBASE~12.5.1~h~5000"}).ok());
    Lines procs = {"jobid~server_type~dsn_name~proctype~jobname~savehist~param1~param2~outfmt"};
    Lines schedules = {"jobid~poccurs~weekdays~starttime~endtime~frequency~x~y"};
    for (int i = 1; i <= jobs; ++i) {
        const std::string id = std::to_string(i);
        procs.push_back(id + "~SYBASE~ASE1~SQL_SCRIPT~job" + id + "~N~" + id + ".sql~~.htm");
        schedules.push_back(id + "~D~0 1 2 3 4 5 6~08:00:00~20:00:00~1~x~*");
    }
    FinishedQueue finished;
    DelayedRunner runner(finished, dir.path());
    DateTime now{2024, 5, 15, 9, 59, 58, 0};
    long long monotonic = 0;
    SchedulerSettings s = CostSettings(dir.path(), procs, schedules, runner, finished);
    s.clock = [&] { return now; };
    s.monotonicMs = [&] { return monotonic; };
    AgentScheduler scheduler(s);
    EXPECT_TRUE(scheduler.Tick());
    EXPECT_EQ(scheduler.Today().size(), static_cast<size_t>(jobs));
    const long long before = KeyComparisons();
    now.second = 1;
    ++now.minute;
    monotonic += 3000;
    EXPECT_TRUE(scheduler.Tick());
    EXPECT_TRUE(WriteTextLines(dir / "amd9.txt", {"x"}).ok());
    now.second = 4;
    monotonic += 3000;
    EXPECT_TRUE(scheduler.Tick());
    const long long compared = KeyComparisons() - before;
    const size_t queued = scheduler.Queue().size();
    runner.ReleaseAndJoin({});
    scheduler.TakeFinished();
    SweepAgentFiles(dir.path());
    return {compared, queued};
}

}  // namespace

// Twenty thousand jobs in the agent: each change saved in the job window rebuilds today's list, and
// the queued runs are checked against it, while the tick, the dispatch and the board wait. Every job
// and entry is looked up, never searched for: four times the jobs cost at most about five times the
// comparisons (a search per job costs sixteen).
TEST(SchedulerCost, TodaysListAndTheQueuedRunsGrowWithTheJobs) {
    const auto [small, smallQueue] = TicksOverJobs(250);
    const auto [large, largeQueue] = TicksOverJobs(1000);
    // Each tick gives the three slots a run; the others wait, queued across the lists' new read.
    EXPECT_EQ(smallQueue, 250u - 6);
    EXPECT_EQ(largeQueue, 1000u - 6);
    EXPECT_GT(small, 0);
    EXPECT_LE(large, small * 5) << small << " comparisons at 250 jobs, " << large << " at 1000";
}

namespace {

struct Resumed {
    long long compared = 0, writes = 0;
    size_t queued = 0, waitingToday = 0, waitingBefore = 0, rowsKept = 0;
};

// A restarted agent over `jobs` active jobs (due from noon on), whose last agent ended with a run of
// each waiting for a slot: the odd jobs' runs due this morning, the even jobs' due yesterday. Gives
// the key comparisons and the record's writes of its first tick, the queue it left, and what the
// record holds after it: the runs still waiting by day, and the history rows kept (written or not).
Resumed ResumeOverRuns(int jobs) {
    TempDir dir("agentresume");
    EXPECT_TRUE(WriteTextLines(dir / "dsn9.dat", {"ase1~ASE1~sa~x~P~N~N~N~SYBASE~12.5.1~h~5000"}).ok());
    Lines procs = {"jobid~server_type~dsn_name~proctype~jobname~savehist~param1~param2~outfmt"};
    Lines schedules = {"jobid~poccurs~weekdays~starttime~endtime~frequency~x~y"};
    const long long today = LocalInstant(DateTime{2024, 5, 15, 9, 0, 0, 0});
    const long long yesterday = LocalInstant(DateTime{2024, 5, 14, 9, 0, 0, 0});
    std::map<std::string, DispatchedRun> left;
    for (int i = 1; i <= jobs; ++i) {
        const std::string id = std::to_string(i);
        procs.push_back(id + "~SYBASE~ASE1~SQL_SCRIPT~job" + id + "~Y~" + id + ".sql~~.htm");
        schedules.push_back(id + "~D~0 1 2 3 4 5 6~12:00:00~20:00:00~1~x~*");
        DispatchedRun run;
        run.instant = yesterday - 86400;
        run.result = "Successful";
        run.saveHist = "Y";
        run.waiting = i % 2 ? today : yesterday;
        left[id] = run;
    }
    EXPECT_TRUE(WriteTextLines(dir / kDispatchedRunsFile, DispatchedRunLines(left)).ok());
    FinishedQueue finished;
    DelayedRunner runner(finished, dir.path());
    DateTime now{2024, 5, 15, 9, 59, 58, 0};
    SchedulerSettings s = CostSettings(dir.path(), procs, schedules, runner, finished);
    s.clock = [&] { return now; };
    s.monotonicMs = [] { return 0LL; };
    AgentScheduler scheduler(s);
    Resumed r;
    const long long before = KeyComparisons();
    EXPECT_TRUE(scheduler.Tick());
    r.compared = KeyComparisons() - before;
    r.writes = scheduler.RecordWrites();
    r.queued = scheduler.Queue().size();
    Lines record;
    EXPECT_TRUE(ReadTextLines(dir / kDispatchedRunsFile, record).ok());
    for (const auto& [id, run] : ReadDispatchedRuns(record)) {
        r.waitingToday += run.waiting == today;
        r.waitingBefore += run.waiting.has_value() && *run.waiting < today;
    }
    r.rowsKept = ReadPendingHistories(record).size();
    runner.ReleaseAndJoin({});
    scheduler.TakeFinished();
    SweepAgentFiles(dir.path());
    return r;
}

}  // namespace

// A restart after a day of waiting runs: each run the last agent left waiting is queued again or
// recorded as not run through a look-up, not a search of the queue, and the record takes them all in
// one write, not one write (of the whole record) a run. Four times the runs cost at most about five
// times the comparisons and the same writes.
TEST(SchedulerCost, RunsLeftWaitingAreTakenUpInOneWrite) {
    const Resumed small = ResumeOverRuns(500);
    const Resumed large = ResumeOverRuns(2000);
    for (const auto& [r, jobs] : {std::pair{small, size_t{500}}, std::pair{large, size_t{2000}}}) {
        SCOPED_TRACE(jobs);
        // The three slots take a run each; this morning's others wait on, yesterday's are recorded.
        EXPECT_EQ(r.queued, jobs / 2 - 3);
        EXPECT_EQ(r.waitingToday, jobs / 2 - 3);
        EXPECT_EQ(r.waitingBefore, 0u);
        // Each of yesterday's runs left its row; a write the repository does not take keeps them all.
        EXPECT_GE(r.rowsKept, jobs / 2);
    }
    EXPECT_EQ(large.rowsKept - small.rowsKept, size_t{750});
    EXPECT_GT(small.compared, 0);
    EXPECT_LE(large.compared, small.compared * 5) << small.compared << " comparisons at 500 runs, "
                                                  << large.compared << " at 2000";
    EXPECT_EQ(large.writes, small.writes);
}

// The pending history rows a write updates and then drops are found by id: four times the rows cost
// at most about five times the comparisons, and each row is updated or dropped exactly.
TEST(DispatchedCost, PendingRowsAreUpdatedAndDroppedByLookUp) {
    TempDir dir("pendingcost");
    auto measure = [&](int n) {
        DispatchedRuns record(dir / ("runs" + std::to_string(n)));
        EXPECT_TRUE(record.Load().ok());
        record.Hold();
        for (int i = 0; i < n; ++i) {
            PendingHistory h;
            h.run.jobId = std::to_string(i);
            h.run.result = "Error";
            EXPECT_TRUE(record.NotWaiting(h.run.jobId, h).ok());
        }
        EXPECT_TRUE(record.Release().ok());
        // Every second row written, every fourth stored.
        std::vector<PendingHistory> written;
        std::vector<long long> stored;
        for (const PendingHistory& h : record.PendingHistories()) {
            const int i = std::stoi(h.run.jobId);
            if (i % 2 == 0) {
                written.push_back(h);
                written.back().written = true;
                written.back().rowsBefore = i;
            }
            if (i % 4 == 0) stored.push_back(h.id);
        }
        const long long before = KeyComparisons();
        EXPECT_TRUE(record.UpdatePending(written).ok());
        EXPECT_TRUE(record.DropPending(stored).ok());
        const long long compared = KeyComparisons() - before;
        const std::vector<PendingHistory>& left = record.PendingHistories();
        EXPECT_EQ(left.size(), static_cast<size_t>(n - n / 4));
        for (const PendingHistory& h : left) {
            const int i = std::stoi(h.run.jobId);
            EXPECT_NE(i % 4, 0);
            EXPECT_EQ(h.written, i % 2 == 0) << i;
            EXPECT_EQ(h.rowsBefore.value_or(-1), i % 2 == 0 ? i : -1) << i;
        }
        return compared;
    };
    const long long small = measure(1000);
    const long long large = measure(4000);
    EXPECT_GT(small, 0);
    EXPECT_LE(large, small * 5) << small << " comparisons at 1000 rows, " << large << " at 4000";
}
