// The scheduler across restarts: runs the agent died in, history rows not stored or cut midway,
// a full disk, runs waiting for a slot, and the files a run leaves behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "agent/scheduler/dispatched.h"
#include "tests/agent/schedulerfixture.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schedulertest;

namespace {

// The restart tests share the scheduler fixture; a suite of their own keeps each run short.
class SchedulerRestarts : public SchedulerTest {};

}  // namespace

TEST_F(SchedulerRestarts, ARunTheAgentDiedInIsRecordedAtTheNextStart) {
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    AddJob(2, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    // The agent is killed during the runs: their records never come back.
    runner_.finishes = false;
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    runner_.ReleaseAndJoin({});
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / kDispatchedRunsFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    now_.second += 20;
    MakeScheduler();
    Step();
    EXPECT_EQ(runner_.started.size(), 2u);  // the minute's runs are not dispatched again
    // Only the job that keeps history gets its row.
    const Lines hists = Rows("select jobid,runstart,runstatus,runmessage from qj_hists");
    ASSERT_EQ(hists.size(), 1u);
    EXPECT_EQ(hists[0],
              "1~" + TimeToStr(DateTime{2024, 5, 15, 9, 59, 1, 0}) + "~Error~agent_ended_during_the_run..");
    // Recorded once: a further restart finds nothing open.
    MakeScheduler();
    Step();
    EXPECT_EQ(Rows("select jobid from qj_hists").size(), 1u);
}

// The repository refuses the history writes (a full disk, the engine gone): no row is lost. Each run's
// row, its report's rows with it, waits in the dispatch record and goes in at the next tick or the
// next start; a write whose answer was lost is not written twice.
TEST_F(SchedulerRestarts, AHistoryRowTheRepositoryDidNotStoreIsWrittenLaterOnce) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    AddJob(2, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute, "Y", "->5");
    enum class Repo { Answers, Refuses, StoresUnanswered } repo = Repo::Refuses;
    repoFilter_ = [&](const Lines& batch, bool select) {
        const bool history = !select && batch.at(0).rfind("insert into qj_hist", 0) == 0;
        if (history && repo == Repo::Refuses)
            return RepoAnswer{Status::Error("No space left on device"), {}, false, {}};
        RepoAnswer answer = repo_->Run(batch, select);
        if (history && repo == Repo::StoresUnanswered)
            answer.status = Status::Error("The job repository did not answer within 60 s");
        return answer;
    };
    const auto pendingLines = [this] {
        Lines record, pending;
        ReadTextLines(dir_ / kDispatchedRunsFile, record);
        for (const std::string& line : record)
            if (line.rfind("H~", 0) == 0) pending.push_back(line);
        return pending;
    };
    MakeScheduler();
    Step();  // 9:59:01
    SettleRuns();
    now_ = DateTime{2024, 5, 15, 10, 0, 1, 0};
    ASSERT_TRUE(scheduler_->Tick());
    SettleRuns();
    ASSERT_EQ(runner_.started.size(), 4u);
    EXPECT_TRUE(Rows("select jobid from qj_hists").empty());
    EXPECT_EQ(pendingLines().size(), 4u);
    // Still refused at the next tick; then the agent is killed and started again on a repository
    // that answers.
    Step();
    EXPECT_TRUE(Rows("select jobid from qj_hists").empty());
    repo = Repo::Answers;
    MakeScheduler();
    Step();
    Lines rows = Rows("select jobid,runstart,runstatus,runmessage from qj_hists");
    std::sort(rows.begin(), rows.end());
    const std::string at959 = TimeToStr(DateTime{2024, 5, 15, 9, 59, 1, 0});
    const std::string at1000 = TimeToStr(DateTime{2024, 5, 15, 10, 0, 1, 0});
    EXPECT_EQ(rows, (Lines{"1~" + at959 + "~Successful~done, with a comma",
                           "1~" + at1000 + "~Successful~done, with a comma",
                           "2~" + at959 + "~Successful~done, with a comma",
                           "2~" + at1000 + "~Successful~done, with a comma"}));
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=2"),
              (Lines{"spid 12 blocked 'x`", "spid 12 blocked 'x`"}));
    EXPECT_TRUE(pendingLines().empty());

    // The repository stores a row but its answer is lost: the row is kept, found stored at the next
    // tick, and neither it nor its report's rows go in twice.
    repo = Repo::StoresUnanswered;
    now_ = DateTime{2024, 5, 15, 10, 1, 1, 0};
    ASSERT_TRUE(scheduler_->Tick());
    SettleRuns();
    EXPECT_EQ(pendingLines().size(), 2u);
    repo = Repo::Answers;
    Step();
    EXPECT_TRUE(pendingLines().empty());
    EXPECT_EQ(Rows("select jobid from qj_hists").size(), 6u);
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=2").size(), 3u);
    MakeScheduler();
    Step();
    EXPECT_EQ(Rows("select jobid from qj_hists").size(), 6u);
}

TEST_F(SchedulerRestarts, HistoryWritesOnAFullDiskGoInOnceThereIsRoomAgain) {
    // The install directory on a filesystem of its own, filled up by another file.
    if (const std::string why = MountSmallDisk(); !why.empty()) GTEST_SKIP() << why;
    AddJob(1, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute, "Y", "1");
    AddJob(2, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute, "Y", "1");
    // Reports longer than the room the repository file's last page has left, which a full disk
    // still lets a write use.
    runner_.report.clear();
    for (int i = 1; i <= 30; ++i) runner_.report.push_back("spid " + std::to_string(i) + " blocked");
    MakeScheduler();
    now_ = DateTime{2024, 5, 15, 9, 59, 1, 0};  // the next tick stays in this minute
    ASSERT_TRUE(scheduler_->Tick());
    ASSERT_EQ(runner_.started.size(), 2u);
    runner_.ReleaseAndJoin({});
    // The disk fills while the runs last; they end on it.
    FillDisk();
    scheduler_->TakeFinished();
    EXPECT_NE(std::find_if(log_.begin(), log_.end(),
                           [](const std::string& l) {
                               return l.find("history is kept for later") != std::string::npos;
                           }),
              log_.end());
    // Room again: the next tick writes both rows.
    std::filesystem::remove(dir_ / "filler");
    Step();
    Lines rows = Rows("select jobid,runstatus from qj_hists");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Lines{"1~Successful", "2~Successful"}));
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=1").size(), 30u);
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=2").size(), 30u);
}

// After a restart the board shows the day's ended runs with their result, not as waiting: a single
// run that ended, and one the dead agent left (ended at the restart); the next day they wait again.
TEST_F(SchedulerRestarts, ARestartShowsTheRunsThatEndedTodayWithTheirResult) {
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", "\"D\",\"0 1 2 3 4 5 6\",\"09:59:00\",\"09:59:00\",99,\"x\",\"*\"");
    AddJob(2, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", "\"D\",\"0 1 2 3 4 5 6\",\"10:00:00\",\"10:00:00\",99,\"x\",\"*\"");
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    MakeScheduler();
    Step();  // 9:59:01: job 1 runs
    ASSERT_EQ(runner_.started.size(), 1u);
    SettleRuns();
    const TodayEntry ended = *Entry("1");
    ASSERT_EQ(ended.status, "Successful");
    // Job 2 runs at 10:00 and the agent dies during its run.
    runner_.finishes = false;
    now_ = DateTime{2024, 5, 15, 10, 0, 1, 0};
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    runner_.ReleaseAndJoin({});
    struct Case {
        DateTime restart;
        const char* status1;
        const char* status2;
    } cases[] = {{{2024, 5, 15, 14, 0, 1, 0}, "Successful", "Error"}, {{2024, 5, 16, 8, 0, 1, 0}, "waiting", "waiting"}};
    for (const Case& c : cases) {
        now_ = c.restart;
        MakeScheduler();
        Step();
        EXPECT_EQ(runner_.started.size(), 2u);
        ASSERT_NE(Entry("1"), nullptr);
        EXPECT_EQ(Entry("1")->status, c.status1);
        EXPECT_EQ(Entry("2")->status, c.status2);
        if (std::string(c.status1) == "Successful") {
            EXPECT_EQ(Entry("1")->start, ended.start);
            EXPECT_EQ(Entry("1")->end, ended.end);
            EXPECT_EQ(Entry("1")->nextRun, ended.nextRun);
        }
    }
}

TEST_F(SchedulerRestarts, ARunWaitingForASlotWhenTheAgentEndsRunsOrIsRecordedAtTheNextStart) {
    const char* at10 = "\"D\",\"0 1 2 3 4 5 6\",\"10:00:00\",\"10:00:00\",99,\"x\",\"*\"";
    struct Case {
        const char* name;
        DateTime restart;
        size_t starts;          // after the restart's tick
        const char* fourthRow;  // the waiting job's history row, if it gets one at the restart
    } cases[] = {
        {"the same day: it runs", {2024, 5, 15, 10, 3, 1, 0}, 4, nullptr},
        {"the next day: it is recorded", {2024, 5, 16, 9, 0, 1, 0}, 3, "4~Error~agent_ended_before_the_run.."},
    };
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    for (const Case& c : cases) {
        Seed({"delete from qj_procs"});
        Seed({"delete from qj_schs"});
        Seed({"delete from qj_hists"});
        DeleteFileIfExists(dir_ / kDispatchedRunsFile);
        for (int id = 1; id <= 4; ++id) AddJob(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", at10);
        runner_.started.clear();
        // The agent dies during the three runs; the fourth waits for a slot.
        runner_.finishes = false;
        MakeScheduler();
        now_ = DateTime{2024, 5, 15, 10, 0, 1, 0};
        ASSERT_TRUE(scheduler_->Tick());
        ASSERT_EQ(runner_.started.size(), 3u) << c.name;
        EXPECT_EQ(scheduler_->Queue().size(), 1u) << c.name;
        runner_.ReleaseAndJoin({});
        runner_.finishes = true;
        now_ = c.restart;
        MakeScheduler();
        ASSERT_TRUE(scheduler_->Tick());
        SettleRuns();
        ASSERT_EQ(runner_.started.size(), c.starts) << c.name;
        if (c.starts == 4) {
            EXPECT_EQ(runner_.started.back().first.jobId, "4") << c.name;
        }
        const Lines fourth = Rows("select jobid,runstatus,runmessage from qj_hists where jobid = 4");
        EXPECT_EQ(fourth, c.fourthRow ? Lines{c.fourthRow} : Lines{"4~Successful~done, with a comma"}) << c.name;
        // A run that did not run is filed under its due time, not the restart's.
        if (c.fourthRow)
            EXPECT_EQ(Rows("select rundate,runstart,runend from qj_hists where jobid = 4"),
                      Lines{"05/15/2024~" + TimeToStr(DateTime{2024, 5, 15, 10, 0, 0, 0}) + "~" +
                            TimeToStr(DateTime{2024, 5, 15, 10, 0, 0, 0})})
                << c.name;
        // Once: a further restart neither runs nor records it again.
        MakeScheduler();
        ASSERT_TRUE(scheduler_->Tick());
        SettleRuns();
        EXPECT_EQ(runner_.started.size(), c.starts) << c.name;
        EXPECT_EQ(Rows("select jobid from qj_hists where jobid = 4").size(), 1u) << c.name;
    }
}

TEST_F(SchedulerRestarts, AnOutputLinkAnotherUserPlantedInASharedFolderIsNeitherFollowedNorEmptied) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to set up";
    const uid_t other = 4321;
    TempDir shared("agentsched-shared");
    ::chmod(shared.path().c_str(), 01777);
    ASSERT_TRUE(WriteTextLines(dir_ / "victim.txt", {"keep"}).ok());
    std::filesystem::create_symlink(dir_ / "victim.txt", shared / "out.dlm");
    ASSERT_EQ(::lchown((shared / "out.dlm").c_str(), other, other), 0);
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "Y", "->" + (shared / "out.dlm"));
    MakeScheduler();
    Step();
    SettleRuns();
    EXPECT_TRUE(runner_.started.empty());
    Lines kept;
    ASSERT_TRUE(ReadTextLines(dir_ / "victim.txt", kept).ok());
    EXPECT_EQ(kept, Lines{"keep"});
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists"),
              Lines{"1~Error~invalid_output_file.." + (shared / "out.dlm")});
}

TEST_F(SchedulerRestarts, AScriptAnotherUserOwnsOrMayRewriteIsNotRun) {
    // A SQL script, and an interpreter's script on an external program's command line (absolute, or
    // relative to the install directory where the program runs).
    struct Case {
        const char* name;
        const char* type;
        mode_t mode;
        bool otherOwner;
        bool relative;
    } cases[] = {{"others may write it", "SQL_SCRIPT", 0666, false, false},
                 {"another user owns it", "SQL_SCRIPT", 0644, true, false},
                 {"a shell script others may write", "EXTERNAL_EXE", 0666, false, false},
                 {"a shell script another user owns", "EXTERNAL_EXE", 0755, true, false},
                 {"a relative shell script others may write", "EXTERNAL_EXE", 0666, false, true}};
    int id = 0;
    std::vector<std::string> refused;
    for (const Case& c : cases) {
        if (c.otherOwner && ::geteuid() != 0) continue;
        ++id;
        const std::string file = "s" + std::to_string(id) + ".sql";
        const std::string script = dir_ / file;
        ASSERT_TRUE(WriteTextLines(script, {"select 1"}).ok());
        ASSERT_EQ(::chmod(script.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(script.c_str(), 4321, 4321), 0);
        }
        const std::string named = c.relative ? file : script;
        if (std::string(c.type) == "SQL_SCRIPT")
            AddJob(id, c.type, "ASE1", named, kEveryMinute);
        else
            AddJob(id, c.type, "ASE1", "/bin/sh", kEveryMinute, "Y", "->-e " + named);
        refused.push_back(std::to_string(id) + "~Error~unsafe_script.." + named);
    }
    // Words that name no file are the program's own business.
    ++id;
    AddJob(id, "EXTERNAL_EXE", "ASE1", "/bin/echo", kEveryMinute, "Y", "->no such file here");
    MakeScheduler();
    // Three slots: the refused runs give theirs back at the next tick.
    for (int i = 0; i < 3; ++i) Step();
    SettleRuns();
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_EQ(runner_.started[0].first.jobId, std::to_string(id));
    Lines hists = Rows("select jobid,runstatus,runmessage from qj_hists where runstatus = \"Error\"");
    std::sort(hists.begin(), hists.end());
    EXPECT_EQ(hists, refused);
}

TEST_F(SchedulerRestarts, ARunCrossingMidnightIsFiledUnderTheDayItStarted) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql",
           "\"D\",\"0 1 2 3 4 5 6\",\"23:59:00\",\"23:59:00\",99,\"x\",\"*\"");
    MakeScheduler();
    now_ = DateTime{2024, 5, 15, 23, 59, 1, 0};
    ASSERT_TRUE(scheduler_->Tick());
    ASSERT_EQ(runner_.started.size(), 1u);
    runner_.ReleaseAndJoin({});
    // It ends after midnight.
    now_ = DateTime{2024, 5, 16, 0, 0, 30, 0};
    scheduler_->TakeFinished();
    const Lines rows = Rows("select jobid,rundate from qj_hists");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("05/15/2024"), std::string::npos) << rows[0];
}

// A damaged line of the dispatched-runs file is left out; the run a dead agent left open beside it is
// still recorded, and the file keeps it until then.
TEST_F(SchedulerRestarts, ADamagedDispatchedRunLineLeavesTheOthers) {
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    runner_.finishes = false;
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    runner_.ReleaseAndJoin({});
    Lines lines;
    ASSERT_TRUE(ReadTextLines(dir_ / kDispatchedRunsFile, lines).ok());
    ASSERT_EQ(lines.size(), 1u);
    for (const char* instant : {"-", "--", "-x", "1-2"})
        lines.insert(lines.begin(), std::string("7~") + instant + "~R~Y~09:59:01~05/15/2024");
    lines.insert(lines.begin(), "-");
    // An ended run whose waiting instant is damaged: kept, with no run waiting.
    lines.push_back("9~1715759941~E~Y~09:59:01~05/15/2024~--");
    ASSERT_TRUE(WriteTextLines(dir_ / kDispatchedRunsFile, lines, 0600).ok());
    const auto read = ReadDispatchedRuns(lines);
    EXPECT_EQ(read.size(), 2u);
    ASSERT_EQ(read.count("9"), 1u);
    EXPECT_FALSE(read.at("9").waiting.has_value());

    now_.second += 20;
    MakeScheduler();
    Step();
    EXPECT_EQ(Rows("select jobid,runstatus from qj_hists"), Lines{"1~Error"});
}

// Where nothing can be made beside an export's dump files (a folder the user may not write), each
// goes through a work file of the job ("72.dmp8", "72.dmp81" ...); a run the agent's death cut short
// leaves them, however many the parameter file names, and the next start's sweep (and the end of a
// run) removes every one, and every temporary beside a work file. The user's files beside them stay.
TEST_F(SchedulerRestarts, EveryStagedDumpFileOfARunIsSwept) {
    const auto stage = [&](const std::string& jobId) {
        // What the tool wrote before the agent died.
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(WriteTextLines(dir_ / (jobId + kDumpWorkSuffix + (i ? std::to_string(i) : "")), {"dump"}).ok());
    };
    const Lines users = {"72.dmp", "72.dmp8x", "72.dmp8.bak", "dmp81", "report8.txt", "x.dmp81"};
    for (const std::string& name : users) ASSERT_TRUE(WriteTextLines(dir_ / name, {"mine"}).ok());
    const auto workFiles = [this] {
        static const std::regex dump("[0-9]+\\.dmp8[0-9]*");
        Lines names;
        for (const auto& item : std::filesystem::directory_iterator(dir_.path())) {
            const std::string name = item.path().filename().string();
            if (std::regex_match(name, dump)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    stage("72");
    stage("73");
    ASSERT_EQ(workFiles().size(), 24u);
    EXPECT_TRUE(FileExists(dir_ / "72.dmp811"));
    // A run's end takes its own job's files only.
    DeleteJobWorkFiles(dir_.path(), "72");
    Lines left = workFiles();
    ASSERT_EQ(left.size(), 12u);
    EXPECT_EQ(left.front(), "73.dmp8");
    // The temporaries a download or write of a work file leaves when the agent is killed go too;
    // a user's dot-files beside them stay.
    const Lines temps = {".11.log8.velmora-4711-AbC123", ".73.out8.velmora-12-x9Y8z7",
                         ".73.dmp81.velmora-4711-qwerty"};
    const Lines dotFiles = {".profile.velmora-4711-AbC123", ".11.log8", ".11.log8.velmora-4711-AbC1234",
                            ".report8.txt.velmora-1-abcdef", ".11.log8.AbC123"};
    for (const std::string& name : temps) ASSERT_TRUE(WriteTextLines(dir_ / name, {"part"}).ok());
    for (const std::string& name : dotFiles) ASSERT_TRUE(WriteTextLines(dir_ / name, {"mine"}).ok());
    DeleteJobWorkFiles(dir_.path(), "72");
    EXPECT_TRUE(FileExists(dir_ / ".73.out8.velmora-12-x9Y8z7"));
    SweepAgentFiles(dir_.path());
    EXPECT_EQ(workFiles(), Lines{});
    for (const std::string& name : temps) EXPECT_FALSE(FileExists(dir_ / name)) << name;
    for (const std::string& name : users) EXPECT_TRUE(FileExists(dir_ / name)) << name;
    for (const std::string& name : dotFiles) EXPECT_TRUE(FileExists(dir_ / name)) << name;
}

// A write of a report's rows cut midway (the engine killed after some of its batches): the next tick
// writes exactly the rows not stored yet, each reported line as often as the report holds it.
TEST_F(SchedulerRestarts, AReportWriteCutMidwayIsCompletedWithoutRepeatingARow) {
    AddJob(2, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute, "Y", "->5");
    runner_.report = {"spid 1 blocked", "spid 2 blocked", "spid 2 blocked",
                      "spid 3 blocked", "spid 4 blocked", "(5 rows affected)"};
    bool cut = true;
    repoFilter_ = [&](const Lines& batch, bool select) {
        if (select || !cut || std::find(batch.begin(), batch.end(), "go") == batch.end())
            return repo_->Run(batch, select);
        cut = false;
        // The run's row and the first three of the five report rows reach the file, then the run is gone.
        Lines first;
        int batches = 0;
        for (const std::string& line : batch) {
            if (line == "go" && ++batches == 4) break;
            first.push_back(line);
        }
        repo_->Run(first, false);
        return RepoAnswer{Status::Error("kvosql was killed"), {}, false, {}};
    };
    MakeScheduler();
    Step();
    SettleRuns();
    ASSERT_EQ(runner_.started.size(), 1u);
    Lines stored = Rows("select resultstr from qj_hist_details where jobid=2");
    ASSERT_EQ(stored.size(), 3u) << "the cut left part of the report";
    Step();
    stored = Rows("select resultstr from qj_hist_details where jobid=2");
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (Lines{"spid 1 blocked", "spid 2 blocked", "spid 2 blocked", "spid 3 blocked",
                             "spid 4 blocked"}));
    EXPECT_EQ(Rows("select jobid from qj_hists"), Lines{"2"});
    // Nothing is left pending: a restart writes nothing more.
    MakeScheduler();
    Step();
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=2").size(), 5u);
}

// On a server repository (the stub driver as SQL Server): the rows hold the day and time of their
// run, also when they go in after midnight, and a report write the link cut is completed with the
// rows the server does not hold yet for that run, exactly as sent.
TEST_F(SchedulerRestarts, AServerRowKeepsItsRunsDayAndACutReportIsCompleted) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.AddDataSource("jobdsn", "SQL Server");
    const std::string tables = R"(
match prefix select * from qj_hosts
end
match prefix select jobid,server_type,dsn_name,proctype,jobname,savehist,param1,param2,outfmt from qj_procs
  columns jobid INT | server_type VARCHAR(9) | dsn_name VARCHAR(30) | proctype VARCHAR(20) | jobname VARCHAR(30) | savehist VARCHAR(1) | param1 VARCHAR(40) | param2 VARCHAR(40) | outfmt VARCHAR(5)
  row 2 | SYBASE | ASE1 | BLOCKED_PROCESSES | job2 | Y | x | ->5 | .htm
end
match prefix select * from qj_schs
  columns jobid INT | poccurs VARCHAR(1) | weekdays VARCHAR(13) | sttime VARCHAR(11) | endtime VARCHAR(11) | frequency INT | hourmin VARCHAR(11) | ddmmyy VARCHAR(10) | spare INT | created VARCHAR(20)
  row 2 | D | 0 1 2 3 4 5 6 | 08:00:00 | 20:00:00 | 1 | x | * | 0 | x
end
match prefix select * from qj_notis
end
match prefix insert into qj_hists
  rowcount 1
end
)";
    // Before its first write the run's rows are counted: none yet. The details' batch reaches the
    // server, which stores two of its rows before the link goes.
    stub.WriteScript(tables + R"(
match prefix select jobid,runstart,runend,runstatus from qj_hists
  columns jobid INT | runstart VARCHAR(20) | runend VARCHAR(20) | runstatus VARCHAR(20)
end
match prefix select jobid,runstart,runend,resultstr from qj_hist_details
  columns jobid INT | runstart VARCHAR(20) | runend VARCHAR(20) | resultstr VARCHAR(150)
end
match prefix insert into qj_hist_details
  error 08S01 0 [Velmora][Stub]Communication link failure
end
)");
    JobRepoSettings settings;
    settings.record = {"", "SQLSERVER", "jobdsn", "", "sa", "pw"};
    JobRepository server(settings);
    repoFilter_ = [&](const Lines& batch, bool select) { return server.Run(batch, select); };
    kind_ = "SQLSERVER";
    runner_.report = {"spid 1 blocked", "spid 2 blocked", "spid 3 blocked", "(3 rows affected)"};
    MakeScheduler();
    Step();  // 9:59:01
    SettleRuns();
    ASSERT_EQ(runner_.started.size(), 1u);
    const std::string row = "(2,'BLOCKED_PROCESSES','20240515 09:59:01','09:59:01','10:35:12 AM','spid ";
    const Lines first = stub.Statements();
    EXPECT_NE(std::find(first.begin(), first.end(),
                        "insert into qj_hists\r\nvalues (2,'20240515 09:59:01','09:59:01','10:35:12 AM',"
                        "'Successful','done, with a comma')"),
              first.end());
    EXPECT_EQ(first.back(), "insert into qj_hist_details values " + row +
                                "1 blocked')\r\ninsert into "
                                "qj_hist_details values " +
                                row +
                                "2 blocked')\r\ninsert into qj_hist_details "
                                "values " +
                                row + "3 blocked')");

    // After midnight the server answers again: what it holds of the run, and a row of another run.
    stub.WriteScript(tables + R"(
match prefix select jobid,runstart,runend,runstatus from qj_hists
  columns jobid INT | runstart VARCHAR(20) | runend VARCHAR(20) | runstatus VARCHAR(20)
  row 2 | 09:59:01 | 10:35:12 AM | Successful
end
match prefix select jobid,runstart,runend,resultstr from qj_hist_details
  columns jobid INT | runstart VARCHAR(20) | runend VARCHAR(20) | resultstr VARCHAR(150)
  row 2 | 09:59:01 | 10:35:12 AM | spid 1 blocked
  row 2 | 09:59:01 | 10:35:12 AM | spid 2 blocked
  row 2 | 09:58:01 | 09:58:30 AM | spid 3 blocked
end
match prefix insert into qj_hist_details
  rowcount 1
end
)");
    stub.ClearLog();
    now_ = DateTime{2024, 5, 16, 0, 0, 30, 0};
    Step();
    Lines written;
    for (const std::string& sent : stub.Statements())
        if (sent.find("qj_hist") != std::string::npos) written.push_back(sent);
    EXPECT_EQ(written, (Lines{"select jobid,runstart,runend,runstatus from qj_hists where "
                              "convert(char(10),rundate,101) = '05/15/2024'",
                              "select jobid,runstart,runend,resultstr from qj_hist_details where "
                              "convert(char(10),rundate,101) = '05/15/2024'",
                              "insert into qj_hist_details values " + row + "3 blocked')"}));
    // Stored: nothing is pending any more.
    stub.ClearLog();
    Step();
    for (const std::string& sent : stub.Statements())
        EXPECT_EQ(sent.find("qj_hist"), std::string::npos) << sent;
}

// A dispatched script job's named report is last night's until its run puts a whole one in its place:
// dispatch deletes nothing, also where its run then fails.
TEST_F(SchedulerRestarts, ADispatchedScriptJobKeepsYesterdaysReport) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    // Outside the install directory, in a path the job table's column holds.
    TempDir reports("rp");
    const std::string report = reports / "s.htm";
    ASSERT_TRUE(WriteTextLines(report, {"yesterday"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "Y", "->" + report);
    runner_.finishes = false;
    MakeScheduler();
    At(9, 59, 1);
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_EQ(runner_.started[0].first.outputFile, report);
    Lines kept;
    ASSERT_TRUE(ReadTextLines(report, kept).ok());
    EXPECT_EQ(kept, Lines{"yesterday"});
}
