// Each due time runs once, with its row: a full disk, a stop and a restart; a backlog of rows beside a
// due job; a row written again after the clock went back.
#include <gtest/gtest.h>

#include "agent/scheduler/dispatched.h"
#include "tests/agent/schedulerfixture.h"

using namespace schedulertest;

namespace {

class SchedulerRuns : public SchedulerTest {
  protected:
    Lines PendingLines() {
        Lines record, pending;
        ReadTextLines(dir_ / kDispatchedRunsFile, record);
        for (const std::string& line : record)
            if (line.rfind("H~", 0) == 0) pending.push_back(line);
        return pending;
    }
};

}  // namespace

// A run whose dispatch cannot be recorded (a full disk) waits, and the board says why; the agent
// stopped before there is room again runs each due time once after its restart, each run with its row.
TEST_F(SchedulerRuns, ADueRunWaitsWhileItsDispatchCannotBeRecorded) {
    if (const std::string why = MountSmallDisk(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    AddJob(2, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    MakeScheduler();
    At(9, 59, 1);
    ASSERT_EQ(runner_.started.size(), 2u);
    FillDisk();
    At(10, 0, 1);
    At(10, 0, 4);
    EXPECT_EQ(runner_.started.size(), 2u);
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
    EXPECT_NE(scheduler_->BoardNote().find("waits: The dispatch record cannot be saved"), std::string::npos)
        << scheduler_->BoardNote();
    EXPECT_NE(scheduler_->BoardNote().find("No space left on device"), std::string::npos);
    // Stopped before there is room; started again once there is.
    scheduler_->EndRunsAtStop();
    std::filesystem::remove(dir_ / "filler");
    MakeScheduler();
    At(10, 0, 40);
    At(10, 0, 43);
    ASSERT_EQ(runner_.started.size(), 4u);
    EXPECT_EQ(runner_.started[2].first.runInstant, LocalInstant(DateTime{2024, 5, 15, 10, 0, 0, 0}));
    EXPECT_EQ(scheduler_->BoardNote(), "");
    Lines rows = Rows("select jobid,runstart from qj_hists");
    std::sort(rows.begin(), rows.end());
    const std::string at959 = TimeToStr(DateTime{2024, 5, 15, 9, 59, 1, 0});
    const std::string at1000 = TimeToStr(DateTime{2024, 5, 15, 10, 0, 40, 0});
    Lines expected = {"1~" + at1000, "1~" + at959, "2~" + at1000, "2~" + at959};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

// Four hundred rows wait beside a due job: the job is dispatched first, and the rows go in a few
// writes, each taking a part of them, until none waits.
TEST_F(SchedulerRuns, ABacklogOfRowsWaitsBehindADueJobAndGoesInParts) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    Lines record;
    for (int i = 0; i < 400; ++i) {
        const DateTime start{2024, 5, 14 + i % 2, i / 60 % 24, i % 60, 0, 0};
        record.push_back("H~" + std::to_string(7 + i % 4) + "~N~SQL_SCRIPT~" +
                         (i % 2 ? "05/15/2024" : "05/14/2024") + "~" + TimeToStr(start) + "~" +
                         TimeToStr(start) + "~Successful~done");
    }
    ASSERT_TRUE(WriteTextLines(dir_ / kDispatchedRunsFile, record, 0600).ok());
    bool writtenBeforeDispatch = false;
    repoFilter_ = [&](const Lines& batch, bool select) {
        if (!select && runner_.started.empty()) writtenBeforeDispatch = true;
        return repo_->Run(batch, select);
    };
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    EXPECT_FALSE(writtenBeforeDispatch);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_TRUE(PendingLines().empty());
    EXPECT_EQ(Rows("select jobid from qj_hists").size(), 400u);
    EXPECT_LE(changeRuns_, 4);
}

// The clock set back a minute brings a due time round again, dispatched at the same second as its
// first run and ending alike: its row, written again after a write that got no answer, is told from
// the first run's by the count read before its first write, whether that write stored it or not.
TEST_F(SchedulerRuns, ARowWrittenAgainIsNotTakenForAnEarlierRunAlike) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    enum class Write { Answered, Refused, StoredUnanswered };
    struct Case {
        const char* name;
        Write write;
    } cases[] = {{"refused", Write::Refused}, {"stored, its answer lost", Write::StoredUnanswered}};
    for (const Case& c : cases) {
        Seed({"delete from qj_hists"});
        DeleteFileIfExists(dir_ / kDispatchedRunsFile);
        Seed({"delete from qj_procs"});
        Seed({"delete from qj_schs"});
        AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
        Write write = Write::Answered;
        repoFilter_ = [&](const Lines& batch, bool select) {
            const bool row = !select && batch.at(0).rfind("insert into qj_hists", 0) == 0;
            if (row && write == Write::Refused) {
                write = Write::Answered;
                return RepoAnswer{
                    Status::Error("The job repository did not answer within 60 s"), {}, false, {}};
            }
            RepoAnswer answer = repo_->Run(batch, select);
            if (row && write == Write::StoredUnanswered) {
                write = Write::Answered;
                answer.status = Status::Error("The job repository did not answer within 60 s");
            }
            return answer;
        };
        runner_.started.clear();
        MakeScheduler();
        At(10, 0, 1);
        At(10, 1, 1);
        write = c.write;
        At(10, 0, 1);  // set back a minute: 10:00 runs again
        ASSERT_EQ(runner_.started.size(), 3u) << c.name;
        EXPECT_EQ(PendingLines().size(), 1u) << c.name;
        At(10, 0, 4);
        EXPECT_TRUE(PendingLines().empty()) << c.name;
        const std::string at1000 = TimeToStr(DateTime{2024, 5, 15, 10, 0, 1, 0});
        Lines rows = Rows("select jobid,runstart,runend from qj_hists");
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (Lines{"1~" + at1000 + "~10:35:12 AM", "1~" + at1000 + "~10:35:12 AM",
                               "1~" + TimeToStr(DateTime{2024, 5, 15, 10, 1, 1, 0}) + "~10:35:12 AM"}))
            << c.name;
    }
}

// "Every 60 Minute(s) between 22:00 and 02:00" runs through the night, the day's list keeping it
// after midnight.
TEST_F(SchedulerRuns, AWindowPastMidnightRunsThroughTheNight) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql",
           "\"D\",\"0 1 2 3 4 5 6\",\"22:00:00\",\"02:00:00\",60,\"x\",\"*\"", "N");
    MakeScheduler();
    At(21, 59, 1);
    At(22, 0, 1);
    At(23, 0, 1);
    EXPECT_EQ(Entry("1")->nextRun, "00000");
    now_.day = 16;
    At(0, 0, 1);
    ASSERT_NE(Entry("1"), nullptr);
    At(1, 0, 1);
    At(2, 0, 1);
    At(3, 0, 1);
    std::vector<int> hours;
    for (const auto& [job, handOff] : runner_.started) hours.push_back(LocalWallTime(job.runInstant).hour);
    EXPECT_EQ(hours, (std::vector<int>{22, 23, 0, 1, 2}));
}

// Sixty jobs fall due at the first tick: the record takes every due run and the three dispatched in
// one write, before any of them starts (not one write a due job); the three ends taken together are
// one more write, and each later tick's dispatches one each.
TEST_F(SchedulerRuns, ATickWritesTheRecordOnceForAllItsDueRunsAndDispatches) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    Lines jobs;
    for (int id = 1; id <= 60; ++id) {
        const Lines rows = JobRows(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
        jobs.insert(jobs.end(), rows.begin(), rows.end());
    }
    Seed(jobs);
    MakeScheduler();
    now_ = DateTime{2024, 5, 15, 9, 59, 1, 0};
    ASSERT_TRUE(scheduler_->Tick());
    EXPECT_EQ(scheduler_->RecordWrites(), 1);
    ASSERT_EQ(runner_.started.size(), 3u);
    Lines record;
    ASSERT_TRUE(ReadTextLines(dir_ / kDispatchedRunsFile, record).ok());
    const std::map<std::string, DispatchedRun> runs = ReadDispatchedRuns(record);
    ASSERT_EQ(runs.size(), 60u);
    int running = 0, waiting = 0;
    for (const auto& [id, run] : runs) {
        running += run.running;
        waiting += run.waiting.has_value();
    }
    EXPECT_EQ(running, 3);
    EXPECT_EQ(waiting, 57);
    for (const auto& [job, handOff] : runner_.started) EXPECT_TRUE(runs.at(job.jobId).running) << job.jobId;
    SettleRuns();
    EXPECT_EQ(scheduler_->RecordWrites(), 2);
    Step();
    EXPECT_EQ(runner_.started.size(), 6u);
    SettleRuns();
    EXPECT_EQ(scheduler_->RecordWrites(), 4);
}

// A tick that comes late across midnight (the agent held by a repository wait, a sleep, a clock
// step) still runs the ended day's last due run, once, with its row; the new day's runs follow. A
// run of a job the new day does not list, due or waiting for a slot at midnight, runs too.
TEST_F(SchedulerRuns, ALateTickAcrossMidnightRunsTheEndedDaysLastDueRun) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    auto at = [](int year, int month, int d, int h, int m, int s) {
        return DateTime{year, month, d, h, m, s, 0};
    };
    auto daily = [](const std::string& time) {
        return "\"D\",\"0 1 2 3 4 5 6\",\"" + time + "\",\"" + time + "\",99,\"x\",\"*\"";
    };
    const std::string on30th = "\"M\",\"0 1 2 3 4 5 6\",\"23:58:00\",\"23:58:00\",99,\"x\",\"30\"";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> jobs;
        std::vector<DateTime> ticks;
        size_t runs;
    };
    const Case cases[] = {
        {"month end", {{1, daily("23:59:00")}}, {at(2024, 6, 30, 23, 58, 58), at(2024, 7, 1, 0, 0, 30)}, 1},
        {"year end", {{1, daily("23:59:00")}}, {at(2024, 12, 31, 23, 58, 58), at(2025, 1, 1, 0, 0, 30)}, 1},
        {"the agent held a minute", {{1, daily("23:30:00")}},
         {at(2024, 6, 30, 23, 29, 50), at(2024, 7, 1, 0, 1, 10), at(2024, 7, 1, 0, 1, 13)}, 1},
        {"the same late tick before noon", {{1, daily("11:59:00")}},
         {at(2024, 6, 30, 11, 58, 58), at(2024, 6, 30, 12, 0, 30)}, 1},
        {"a job due on the ended day only",
         {{4, on30th}},
         {at(2024, 6, 30, 23, 57, 58), at(2024, 7, 1, 0, 0, 30)},
         1},
        // Three runs take the slots at 23:58; the fourth, due on the 30th only, waits past midnight.
        {"a run waiting for a slot at midnight",
         {{1, daily("23:58:00")}, {2, daily("23:58:00")}, {3, daily("23:58:00")}, {4, on30th}},
         {at(2024, 6, 30, 23, 57, 58), at(2024, 6, 30, 23, 58, 1), at(2024, 7, 1, 0, 0, 30)},
         4},
    };
    for (const Case& c : cases) {
        Seed({"delete from qj_hists"});
        Seed({"delete from qj_procs"});
        Seed({"delete from qj_schs"});
        DeleteFileIfExists(dir_ / kDispatchedRunsFile);
        for (const auto& [id, schedule] : c.jobs) AddJob(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", schedule);
        runner_.started.clear();
        scheduler_.reset();
        MakeScheduler();
        std::optional<long long> wall;
        for (const DateTime& tick : c.ticks) {
            const long long instant = LocalInstant(tick);
            monotonicMs_ += wall ? (instant - *wall) * 1000 : 3000;
            wall = instant;
            now_ = tick;
            ASSERT_TRUE(scheduler_->Tick()) << c.name;
            SettleRuns();
        }
        EXPECT_EQ(runner_.started.size(), c.runs) << c.name;
        EXPECT_EQ(Rows("select jobid from qj_hists").size(), c.runs) << c.name;
        EXPECT_EQ(scheduler_->FreeSlots().size(), 3u) << c.name;
    }
}
