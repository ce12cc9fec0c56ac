// The scheduler on a real brisajob.sdb through kvosql: due runs, slots, reports, FTP jobs and
// clock steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/logscan.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/recordfile.h"
#include "common/session/password.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "tests/agent/schedulerfixture.h"
#include "tests/support/kvodsns.h"
#include "tests/support/kvorun.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/versionstatements.h"

using namespace schedulertest;

TEST_F(SchedulerTest, FourJobsDueForThreeSlots) {
    for (int id = 1; id <= 4; ++id) AddJob(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute);
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    runner_.delay = std::chrono::milliseconds(300);
    MakeScheduler();
    Step();  // 9:59:01, the first load
    EXPECT_EQ(scheduler_->Today().size(), 4u);
    ASSERT_EQ(runner_.started.size(), 3u);
    EXPECT_EQ(runner_.started[0].first.slot, 1);
    EXPECT_EQ(runner_.started[2].first.slot, 3);
    EXPECT_EQ(scheduler_->Queue(), std::deque<std::string>{"4"});
    EXPECT_EQ(Entry("1")->status, "Running");
    // The hand-off: the script is parameter 1, the job line hides the password, the parameter lines
    // carry it for the worker, the login is the exact data source's (not XASE1's).
    const JobHandOff& h = runner_.started[0].second;
    ASSERT_EQ(h.parameters.size(), 15u);
    EXPECT_EQ(h.jobLine, "1,1,ase1,sa,****,SYB," + (dir_ / "a.sql") + ",,SS,SQL_SCRIPT,,125,N");
    EXPECT_EQ(h.parameters[5], "se\"cr~et");
    EXPECT_EQ(h.parameters[11], dir_ / "a.sql");
    EXPECT_EQ(h.parameters[10], "SS");
    SettleRuns();
    EXPECT_EQ(Entry("1")->status, "Successful");
    EXPECT_EQ(Entry("1")->end, "10:35:12 AM");
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
    Step();
    EXPECT_EQ(runner_.started.size(), 4u);
    SettleRuns();
    // History: one row per run, the message with its comma whole.
    const Lines hists = Rows("select * from qj_hists");
    ASSERT_EQ(hists.size(), 4u);
    EXPECT_NE(hists[0].find("~Successful~done, with a comma"), std::string::npos) << hists[0];
    EXPECT_NE(hists[0].find("05/15/2024"), std::string::npos) << hists[0];
    EXPECT_FALSE(FileExists(dir_ / "1.out8"));
}

// Rows are told from the engine's count line by its place and form: a job named "dump selected
// dbs", one whose parameter reads like a count and a data source on server "RowsProd" are all
// loaded, and the stored report of a job keeps its client's count lines.
TEST_F(SchedulerTest, ValuesHoldingTheWordsOfCountLinesAreRows) {
    Seed({"insert into qj_procs values (1,\"SYBASE\",\"RowsProd\",\"SQL_SCRIPT\",\"dump selected dbs\","
          "\"Y\",\"A\",\"Rows Affected: 2\",\"->\",\"x\",1,\".htm\")"});
    Seed({"insert into qj_procs values (2,\"SYBASE\",\"ase1\",\"SQL_SCRIPT\",\"2 rows selected.\",\"Y\","
          "\"A\",\"b.sql\",\"->\",\"x\",1,\".htm\")"});
    std::string pass;
    ASSERT_TRUE(ScramblePassword("pw", kDefaultPwdAlphabet, pass).ok());
    // The file holds rows only: a data source on a server named "server" is one too.
    ASSERT_TRUE(WriteTextLines(dir_ / "dsn9.dat", {"ase1~ASE1~sa~" + pass + "~P~N~N~N~SYBASE~12.5.1~h~5000",
                                                   "RowsProd~RowsProd~sa~" + pass + "~P~N~N~N~SYBASE~15.7~h~5000",
                                                   "server~dsn~sa~" + pass + "~P~N~N~N~SYBASE~15.7~h~5000"})
                    .ok());
    AgentLists lists;
    const RepoRunFn run = [this](const Lines& batch, bool select) { return repo_->Run(batch, select); };
    ASSERT_TRUE(LoadJobTables(run, "BRISABASE", dir_.path(), lists, [](const std::string&) {}).ok());
    ASSERT_EQ(lists.jobs.size(), 2u);
    EXPECT_EQ(lists.jobs[0].jobName, "dump selected dbs");
    EXPECT_EQ(lists.jobs[0].param1, "Rows Affected: 2");
    EXPECT_EQ(lists.jobs[1].jobName, "2 rows selected.");
    ASSERT_TRUE(LoadDataSources(dir_.path(), lists.dataSources).ok());
    EXPECT_EQ(lists.dataSources.size(), 3u);
    EXPECT_NE(lists.FindDataSource("RowsProd"), nullptr);
    EXPECT_NE(lists.FindDataSource("dsn"), nullptr);
    // The report lines a job stored: "(1 row affected)" is one of them, and the last.
    EXPECT_EQ(LastReportedLine({"rundate~runstart~resultstr", "05/14/2024~10:00:00~spid 12",
                                "05/14/2024~10:00:00~(1 row affected)", "Rows Affected: 2"}),
              "(1 row affected)");
}

TEST_F(SchedulerTest, ASkippedMinuteIsCaughtUpAndOnlyOncePerMinute) {
    AddJob(1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "N");
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    MakeScheduler();
    Step();
    SettleRuns();
    EXPECT_EQ(runner_.started.size(), 1u);  // 9:59
    for (int i = 0; i < 10; ++i) Step();    // still 9:59
    SettleRuns();
    EXPECT_EQ(runner_.started.size(), 1u);
    // A tick busy for three minutes: the next one still queues the job once.
    now_.minute += 3;
    Step();
    SettleRuns();
    EXPECT_EQ(runner_.started.size(), 2u);
    EXPECT_EQ(Rows("select * from qj_hists").size(), 0u);  // "N": no history
}

TEST_F(SchedulerTest, ADayChangeRebuildsTodaysList) {
    // Wednesday only, its last run of the day behind it; Thursday's first tick drops it.
    AddJob(1, "SQL_SCRIPT", "ASE1", "a.sql", "\"W\",\"3\",\"08:00:00\",\"20:00:00\",60,\"x\",\"*\"", "N");
    MakeScheduler();
    now_ = DateTime{2024, 5, 15, 20, 30, 0, 0};
    Step();
    EXPECT_EQ(scheduler_->Today().size(), 1u);
    now_ = DateTime{2024, 5, 16, 0, 0, 0, 0};
    Step();
    EXPECT_EQ(scheduler_->Today().size(), 0u);
}

TEST_F(SchedulerTest, JobsThatCannotRunEndWithTheirErrorAndFreeTheirSlot) {
    AddJob(1, "ERROR_LOG", "nohost", "x", kEveryMinute);
    AddJob(2, "sql_script", "ASE1", "x", kEveryMinute);
    AddJob(3, "SQL_SCRIPT", "ASE1", dir_ / "missing.sql", kEveryMinute);
    AddJob(4, "SQL_SCRIPT", "ASE", "x", kEveryMinute);
    // A host password's stored form a column of 40 cut: no password, never its digits as one.
    std::string stored;
    ASSERT_TRUE(StoredHostPassword("a password of twenty", "", kDefaultPwdAlphabet, stored).ok());
    Seed(
        {"insert into qj_hosts values (\"Ftp\",\"cut\",\"scott\",\"" + stored.substr(0, 40) + "\",\"x\")"});
    AddJob(5, "FTP", "cut", "GET", kEveryMinute, "Y", "->/pub/x.txt");
    MakeScheduler();
    Step();
    Step();
    EXPECT_TRUE(runner_.started.empty());
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
    EXPECT_EQ(scheduler_->RunningCount(), 0u);
    EXPECT_EQ(Entry("1")->status, "Error");
    const Lines hists = Rows("select jobid,runstatus,runmessage from qj_hists");
    EXPECT_EQ(hists, (Lines{"1~Error~Host_not_found..SYBASE", "2~Error~Unknown job type sql_script",
                            "3~Error~File_Not_Found.." + (dir_ / "missing.sql"),
                            "4~Error~DataSource_not_found..ASE", "5~Error~invalid_password..cut"}));
}

TEST_F(SchedulerTest, ReportLinesBecomeDetailRows) {
    AddJob(5, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute);
    MakeScheduler();
    Step();
    // Its threshold "->" is no number: the job ends at once, without its report.
    ASSERT_TRUE(WriteTextLines(dir_ / "5.out8", {"spid 12 \"x\" ~y", "(1 row affected)"}).ok());
    HistoryRun run{"BRISABASE", "5", "BLOCKED_PROCESSES", "05/15/2024", "9:59", "10:00", "Successful", ""};
    for (const Lines& batch : DetailHistoryBatches(run, {"spid 12 \"x\" ~y", "(1 row affected)"}))
        ASSERT_TRUE(
            RunRepoChange([this](const Lines& b, bool s) { return repo_->Run(b, s); }, "BRISABASE", batch)
                .ok());
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=5"), Lines{"spid 12 'x'  y"});
}

// A monitoring job's reported lines go into the file repository in one engine run, each insert a
// batch of its own, in the report's order.
TEST_F(SchedulerTest, AMonitoringJobsReportedLinesGoInOneEngineRun) {
    AddJob(5, "BLOCKED_PROCESSES", "ASE1", "x", kEveryMinute, "Y", "1");
    runner_.report.clear();
    for (int i = 1; i <= 40; ++i) runner_.report.push_back("spid " + std::to_string(i) + " blocked");
    runner_.report.push_back("(40 rows affected)");
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const int before = changeRuns_;
    SettleRuns();
    // The run's qj_hists row and its reported lines.
    EXPECT_EQ(changeRuns_ - before, 1);
    const Lines details = Rows("select resultstr from qj_hist_details where jobid=5");
    ASSERT_EQ(details.size(), 40u);
    EXPECT_EQ(details.front(), "spid 1 blocked");
    EXPECT_EQ(details.back(), "spid 40 blocked");
}

TEST_F(SchedulerTest, FtpJobsMoveOneFileAndEndThemselves) {
    TempDir ftpDir("agentftp");
    TempDir hostHome("agentftphome");
    std::filesystem::create_directories(hostHome / "pub/data");
    ASSERT_TRUE(WriteTextLines(hostHome / "pub/data/report.txt", {"remote"}).ok());
    ASSERT_TRUE(WriteTextLines(dir_ / "up.txt", {"local"}).ok());
    ftpserver::FtpServer server(ftpDir.path());
    server.AddUser({"scott", "ti ger", hostHome.path()});
    ASSERT_TRUE(server.Start().ok()) << server.Log();
    // The host's password as the job window stores it, and a row saved before, in clear.
    std::string stored;
    ASSERT_TRUE(StoredHostPassword("ti ger", "", kDefaultPwdAlphabet, stored).ok());
    const std::string older = "127.0.0.1:" + std::to_string(server.port());
    Seed({"insert into qj_hosts values (\"Ftp\",\"127.0.0.1\",\"scott\",\"" + stored + "\",\"x\")"});
    Seed({"insert into qj_hosts values (\"Ftp\",\"" + older + "\",\"scott\",\"ti ger\",\"x\")"});
    struct Case {
        int id;
        std::string host, param1, param2, expected;
    } cases[] = {
        {1, "127.0.0.1", "get", "/pub/data/report.txt", "1~Successful~"},
        {7, older, "GET", "/pub/data/report.txt", "7~Successful~"},
        {2, "127.0.0.1", "PUT", "/pub/up.txt", "2~Successful~"},
        // The fixed text, then the FTP client's reason.
        {3, "127.0.0.1", "GET", "/pub/data/missing.txt",
         "3~Error~Error_finding_file:missing.txt Error: FTP download of missing.txt failed: The file does "
         "not exist (curl 78); server: 550 "},
        {4, "127.0.0.1", "GET", "/nodir/x.txt",
         "4~Error~Error_changing_dir:/nodir/ Error: FTP change to directory /nodir/ failed: "},
        {5, "127.0.0.1", "GET", "/pub/repo9", "5~Error~invalid_local_file..repo9"},
        {6, "127.0.0.1", "GET", "/pub/.profile", "6~Error~invalid_local_file...profile"},
    };
    for (const Case& c : cases) {
        const std::string i = std::to_string(c.id);
        Seed({"insert into qj_procs values (" + i + ",\"Ftp\",\"" + c.host + "\",\"FTP\",\"f" + i +
              "\",\"Y\",\"A\",\"" + c.param1 + "\",\"->" + c.param2 + "\",\"x\",1,\".htm\")"});
        Seed({"insert into qj_schs values (" + i + "," + kEveryMinute + ",0,\"x\")"});
    }
    MakeScheduler(server.port());
    for (int i = 0; i < 3; ++i) Step();
    Lines hists = Rows("select jobid,runstatus,runmessage from qj_hists");
    std::sort(hists.begin(), hists.end());
    Lines expected;
    for (const Case& c : cases) expected.push_back(c.expected);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(hists.size(), expected.size());
    for (size_t i = 0; i < hists.size(); ++i) EXPECT_EQ(hists[i].rfind(expected[i], 0), 0u) << hists[i];
    // The log has the whole reason.
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& line) {
        return line.find(">>Error_finding_file:missing.txt Error: FTP download of missing.txt failed") == 0 &&
               line.find("550 /pub/data/missing.txt") != std::string::npos;
    }));
    std::string text;
    ASSERT_TRUE(ReadFileText(dir_ / "report.txt", text).ok());
    EXPECT_EQ(text, "remote\r\n");
    EXPECT_TRUE(std::filesystem::exists(hostHome / "pub/up.txt"));
    for (const std::string& line : log_) EXPECT_EQ(line.find("ti ger"), std::string::npos) << line;
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
}

TEST_F(SchedulerTest, OutputNamesOfTheInstallsOwnFilesEndTheJobAndWriteNothing) {
    ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
    std::filesystem::create_directories(dir_ / "bin");
    for (const char* own : {"velmora.sdb", "repo9", "bin/kvosql"})
        ASSERT_TRUE(WriteTextLines(dir_ / own, {"keep"}).ok());
    std::string dsns;
    ASSERT_TRUE(ReadFileText(dir_ / "dsn9.dat", dsns).ok());
    // Beside the install folder, under a name no other test's folder can hold.
    const std::string outside = std::filesystem::path(dir_.path()).filename().string() + "-outside";
    const Lines names = {"velmora.sdb", "brisajob.sdb",      "repo9", "dsn9.dat", "bin/kvosql",
                         "../" + outside, dir_ / "bin/kvosql", ".x"};
    for (size_t i = 0; i < names.size(); ++i)
        AddJob(int(i) + 1, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", kEveryMinute, "Y", "->" + names[i]);
    MakeScheduler();
    for (int i = 0; i < 5; ++i) Step();
    SettleRuns();
    EXPECT_TRUE(runner_.started.empty());
    Lines hists = Rows("select jobid,runstatus,runmessage from qj_hists");
    ASSERT_EQ(hists.size(), names.size());
    std::sort(hists.begin(), hists.end(),
              [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(hists[i], std::to_string(i + 1) + "~Error~invalid_output_file.." + names[i]);
    for (const char* own : {"velmora.sdb", "repo9", "bin/kvosql"}) {
        Lines kept;
        EXPECT_TRUE(ReadTextLines(dir_ / own, kept).ok());
        EXPECT_EQ(kept, Lines{"keep"}) << own;
    }
    std::string dsnsAfter;
    ASSERT_TRUE(ReadFileText(dir_ / "dsn9.dat", dsnsAfter).ok());
    EXPECT_EQ(dsnsAfter, dsns);
    EXPECT_FALSE(std::filesystem::exists(dir_ / ".x"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path()).parent_path() / outside));
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
}

TEST_F(SchedulerTest, ClockStepsAndRestartsStartEachRunOnce) {
    // The zone's changes of 2024: spring forward on 31 March at 2:00, back on 27 October at 3:00.
    ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    struct Move {
        DateTime at;
        bool restart = false;
    };
    struct Case {
        const char* name;
        const char* schedule;
        std::vector<Move> moves;
        size_t starts;
    };
    const char* at10 = "\"D\",\"0 1 2 3 4 5 6\",\"10:00:00\",\"10:00:00\",99,\"x\",\"*\"";
    const char* at8 = "\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"08:00:00\",99,\"x\",\"*\"";
    const char* at230 = "\"D\",\"0 1 2 3 4 5 6\",\"02:30:00\",\"02:30:00\",99,\"x\",\"*\"";
    auto day = [](int month, int d, int h, int m, int s) { return DateTime{2024, month, d, h, m, s, 0}; };
    const char* every5 = "\"D\",\"0 1 2 3 4 5 6\",\"00:00:00\",\"23:55:00\",5,\"x\",\"*\"";
    const char* hourly = "\"D\",\"0 1 2 3 4 5 6\",\"00:00:00\",\"23:00:00\",60,\"x\",\"*\"";
    // A tick a second into each of these minutes of one day.
    auto everyFive = [&](int month, int d, std::vector<std::pair<int, int>> minutes) {
        std::vector<Move> moves;
        for (const auto& [h, m] : minutes) moves.push_back({day(month, d, h, m, 1)});
        return moves;
    };
    const Case cases[] = {
        {"restart in the due minute",
         kEveryMinute,
         {{day(5, 15, 9, 59, 1)},
          {day(5, 15, 9, 59, 31), true},
          {day(5, 15, 9, 59, 34)},
          {day(5, 15, 10, 0, 1)}},
         2},
        {"a step back within the day",
         at10,
         {{day(5, 15, 10, 0, 1)},
          {day(5, 15, 10, 5, 0)},
          {day(5, 15, 9, 59, 30)},
          {day(5, 15, 10, 0, 3)},
          {day(5, 15, 10, 1, 0)}},
         1},
        {"a step back across midnight",
         at8,
         {{day(5, 16, 0, 0, 10)},
          {day(5, 15, 23, 59, 40)},
          {day(5, 15, 23, 59, 43)},
          {day(5, 16, 0, 0, 13)}},
         0},
        {"the autumn hour shown twice",
         at230,
         {{day(10, 27, 2, 29, 58)},
          {day(10, 27, 2, 30, 1)},
          {day(10, 27, 2, 59, 58)},
          {day(10, 27, 2, 0, 1)},
          {day(10, 27, 2, 30, 1)},
          {day(10, 27, 2, 31, 1)},
          {day(10, 27, 3, 0, 1)}},
         1},
        {"the spring hour skipped",
         at230,
         {{day(3, 31, 1, 59, 58)}, {day(3, 31, 3, 0, 1)}, {day(3, 31, 3, 0, 4)}, {day(3, 31, 3, 31, 0)}},
         1},
        // A job every five minutes is not silenced by a clock going back: each due time after the
        // step runs, the one run last excepted.
        {"every five minutes through the autumn hour", every5,
         everyFive(10, 27,
                   {{2, 50},
                    {2, 55},
                    {2, 0},
                    {2, 5},
                    {2, 10},
                    {2, 15},
                    {2, 20},
                    {2, 25},
                    {2, 30},
                    {2, 35},
                    {2, 40},
                    {2, 45},
                    {2, 50},
                    {2, 55},
                    {3, 0}}),
         15},
        {"every five minutes, the clock set back 65 minutes", every5,
         everyFive(5, 15, {{11, 0}, {11, 5}, {10, 0}, {10, 5}, {10, 10}}), 5},
        // Set back past the due time run last, the clock brings it round again: five minutes on,
        // not ten, the job runs.
        {"every five minutes, the clock set back five minutes past the run last", every5,
         everyFive(5, 15, {{10, 0}, {10, 5}, {10, 7}, {10, 2}, {10, 5}, {10, 10}}), 4},
        // Three minutes after its run, the run last is not run again: no period went by.
        {"every five minutes, the clock set back three minutes past the run last", every5,
         everyFive(5, 15, {{10, 0}, {10, 5}, {10, 6}, {10, 3}, {10, 4}, {10, 5}, {10, 6}, {10, 10}}), 3},
        // A step back of a few seconds across the minute of an hourly run does not bring it round.
        {"hourly, the clock set back 5 s after the run",
         hourly,
         {{day(5, 15, 11, 0, 3)},
          {day(5, 15, 10, 59, 58)},
          {day(5, 15, 11, 0, 1)},
          {day(5, 15, 11, 0, 4)},
          {day(5, 15, 11, 1, 1)}},
         1},
        {"hourly, the clock set back 12 s after the run",
         hourly,
         {{day(5, 15, 11, 0, 3)},
          {day(5, 15, 10, 59, 51)},
          {day(5, 15, 10, 59, 57)},
          {day(5, 15, 11, 0, 0)},
          {day(5, 15, 11, 0, 3)},
          {day(5, 15, 12, 0, 3)}},
         2},
        // Set back by more than an hour, the hourly run comes round once an hour went by.
        {"hourly, the clock set back 61 minutes after the run",
         hourly,
         {{day(5, 15, 11, 0, 3)}, {day(5, 15, 11, 1, 3)}, {day(5, 15, 10, 0, 3)}, {day(5, 15, 11, 0, 3)}},
         3},
        {"every five minutes, the clock set back into the minute run last",
         every5,
         {{day(5, 15, 11, 0, 1)}, {day(5, 15, 11, 5, 30)}, {day(5, 15, 11, 5, 1)}, {day(5, 15, 11, 10, 1)}},
         3},
        {"every five minutes, a fast clock corrected by 18 hours",
         every5,
         {{day(5, 16, 4, 0, 1)},
          {day(5, 16, 4, 5, 1)},
          {day(5, 15, 10, 0, 1)},
          {day(5, 15, 10, 5, 1)},
          {day(5, 15, 10, 10, 1)}},
         5},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        Seed({"delete from qj_procs"});
        Seed({"delete from qj_schs"});
        AddJob(id, "SQL_SCRIPT", "ASE1", dir_ / "a.sql", c.schedule, "N");
        ASSERT_TRUE(WriteTextLines(dir_ / "a.sql", {"select 1"}).ok());
        runner_.started.clear();
        scheduler_.reset();
        std::optional<long long> wall;
        for (const Move& move : c.moves) {
            if (!scheduler_ || move.restart) MakeScheduler();
            // The monotonic clock goes on as the wall clock does, and by a tick across a step back.
            const long long at = LocalInstant(move.at);
            monotonicMs_ += wall && at > *wall ? (at - *wall) * 1000 : 3000;
            wall = at;
            now_ = move.at;
            ASSERT_TRUE(scheduler_->Tick());
            SettleRuns();
        }
        EXPECT_EQ(runner_.started.size(), c.starts) << c.name;
    }
    tzset();
}

namespace {

// The scheduler reading each job's server version over the stub, with velmora.sdb holding the data
// sources' rows as dsn9.dat publishes them.
class UpgradedServerSchedulerTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        ASSERT_TRUE(
            kvo::CreateRepositoryFile(dir_ / "velmora.sdb", "~SYBASE~x~x~sa~x~~~14/12/2026 10:00:00").ok());
        Kvo(KvoDsnsCreateLines());
        Lines sources;
        ASSERT_TRUE(ReadTextLines(dir_ / "dsn9.dat", sources).ok());
        for (const std::string& row : sources) StoreSourceRow(row);
    }
    void StoreSourceRow(const std::string& row) {
        std::string values;
        std::vector<std::string> fields = SplitFields(row, "~", FieldTrim::All);
        fields[3] = "x";  // the row is found by server, name and group
        for (const std::string& field : fields)
            values += std::string(values.empty() ? "" : ",") + "\"" + field + "\"";
        Kvo({"insert into kvo_dsns values(" + values + ")"});
    }
    // A data source published as the workbench publishes it: in dsn9.dat and velmora.sdb.
    void AddSource(const std::string& row) {
        Lines sources;
        ASSERT_TRUE(ReadTextLines(dir_ / "dsn9.dat", sources).ok());
        sources.push_back(row);
        ASSERT_TRUE(WriteTextLines(dir_ / "dsn9.dat", sources).ok());
        StoreSourceRow(row);
    }
    void Kvo(const Lines& statements) {
        KvoRunOptions options;
        options.installDir = dir_.path();
        options.program = std::string(VELMORA_BIN) + "/kvosql";
        ASSERT_TRUE(RunKvoSql("velmora.sdb", "fixture9.sql", statements, options).ok());
    }
    std::string StoredVersion(const std::string& dsn) {
        KvoRunOptions options;
        options.installDir = dir_.path();
        options.program = std::string(VELMORA_BIN) + "/kvosql";
        KvoResult answer;
        EXPECT_TRUE(RunKvoSql("velmora.sdb", "fixture9.sql",
                              {"select version from kvo_dsns where dsn = \"" + dsn + "\""}, options, answer)
                        .ok());
        const Lines rows = KvoResultRows(answer.lines);
        return rows.empty() ? "(no row)" : Trim(StringReplace(rows[0], "\"", "", ReplaceAll));
    }
    void MakeReadingScheduler() {
        // MakeScheduler's settings with the agent's own reader.
        SchedulerSettings s;
        s.kind = kind_;
        s.dir = dir_.path();
        s.passwordAlphabet = kDefaultPwdAlphabet;
        s.repo = [this](const Lines& batch, bool select) { return repo_->Run(batch, select); };
        s.log = [this](const std::string& line) { log_.push_back(line); };
        s.clock = [this] { return now_; };
        s.monotonicMs = [this] { return monotonicMs_; };
        s.runner = &runner_;
        s.finished = &finished_;
        s.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        s.readVersion = [this](const CurrentJob& job) {
            ++reads_;
            return ReadJobServerVersion(dir_.path(), job);
        };
        scheduler_ = std::make_unique<AgentScheduler>(s);
    }
    int Said(const std::string& text) {
        int n = 0;
        for (const std::string& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    int reads_ = 0;
};

}  // namespace

// The agent asks a job's server its version with the statement the workbench's connect and the
// registration send, per kind (Oracle's without a closing ";", which its drivers refuse), and reads a
// text as long as the server gives it whole.
TEST(AgentVersionRead, EachKindIsAskedAsTheConnectAsksIt) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
    TempDir dir("velmora-job-version-");
    const struct Case {
        const char* group;
        std::string asked, width, text, version;
    } cases[] = {
        {"SYBASE", versionstatements::kAse, "255", versionstatements::kAse16Text, "16.0 SP04 PL05"},
        {"SQLSERVER", versionstatements::kMss, "300", versionstatements::kMss2019Text, "2019"},
        {"ORACLE", versionstatements::kOracle, "80",
         "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production", "19.0.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        stub.WriteScript("match exact " + c.asked + "\n  columns version VARCHAR(" + c.width + ")\n  row " +
                         c.text + "\nend\n");
        stub.ClearLog();
        CurrentJob job;
        job.sourceRow = {"SRV1", "src1", "sa", "x", "DEV", "Y", "N", "NN", c.group, "12.5", "h", "5000"};
        job.password = "pw";
        const ServerVersionRead read = ReadJobServerVersion(dir.path(), job);
        EXPECT_EQ(read.version.value_or(""), c.version) << read.problem;
        EXPECT_EQ(stub.Statements(), Lines{c.asked});
    }
}

// A Replication Server's job is asked its version on the job's own connection too, by the server's
// own command: an upgrade from 15.5 to 16.0 builds the job for 16.0 and is stored, as for the
// other kinds.
TEST_F(UpgradedServerSchedulerTest, AReplicationServerJobFollowsTheVersionItsServerGivesNow) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        "match prefix admin version\n  columns Version CHAR(255)\n"
        "  row Replication Server/16.0 SP04/EBF 29010 rs1600sp04/Linux AMD64/Linux 2.6.18/1/64-bit\nend\n");
    std::string pass;
    ASSERT_TRUE(ScramblePassword("rs pw", kDefaultPwdAlphabet, pass).ok());
    AddSource("rep1~REP1~sa~" + pass + "~P~N~N~N~REPSYBASE~15.5~h~5005");
    ASSERT_TRUE(WriteTextLines(dir_ / "r.sql", {"admin who_is_down"}).ok());
    AddJob(1, "SQL_SCRIPT", "REP1", dir_ / "r.sql", kEveryMinute, "N");
    MakeReadingScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const CurrentJob& rep = runner_.started[0].first;
    EXPECT_EQ(rep.version, "160");
    ASSERT_GT(rep.sourceRow.size(), 9u);
    EXPECT_EQ(rep.sourceRow[9], "16.0 SP04");
    EXPECT_EQ(stub.Statements(), Lines{"admin version"});
    EXPECT_EQ(Said("The server of REP1 answers as version 16.0 SP04; it was registered as 15.5"), 1);
    EXPECT_EQ(StoredVersion("REP1"), "16.0 SP04");
    SettleRuns();
}

// A server upgraded under a running agent: each job is built for the version its server gives at
// the job's connect, not the one dsn9.dat was written with; the change is said and stored once, as
// the workbench's connect stores it.
TEST_F(UpgradedServerSchedulerTest, JobsFollowTheVersionTheServerGivesNow) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        "match prefix select 'version'\n  columns version CHAR(90)\n"
        "  row Adaptive Server Enterprise/16.0 SP03 PL02/EBF 27413/P/x86_64/Linux\nend\n");
    AddJob(1, "DISKINIT", "ASE1", "", kEveryMinute, "N", "d.sql");
    MakeReadingScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const CurrentJob& ase = runner_.started[0].first;
    EXPECT_EQ(ase.version, "160");
    // The worker connects and builds as for 16.0 too.
    ASSERT_GT(ase.sourceRow.size(), 9u);
    EXPECT_EQ(ase.sourceRow[9], "16.0 SP03 PL02");
    const Lines script = runner_.scriptsAtStart["1"];
    EXPECT_NE(std::find(script.begin(), script.end(), "'vdevno'=d.vdevno, "), script.end());
    EXPECT_EQ(Said("The server of ASE1 answers as version 16.0 SP03 PL02; it was registered as 12.5.1"), 1);
    EXPECT_EQ(StoredVersion("ASE1"), "16.0 SP03 PL02");
    SettleRuns();
    // The next run asks again, and says nothing more while dsn9.dat is behind.
    now_.minute += 1;
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    EXPECT_EQ(runner_.started[1].first.version, "160");
    EXPECT_EQ(reads_, 2);
    EXPECT_EQ(Said("answers as version"), 1);
    SettleRuns();

    // SQL Server 2008 upgraded to 2019: the options script's statements are 2019's.
    stub.WriteScript(
        "match prefix select 'version'\n  columns version CHAR(90)\n"
        "  row Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)\nend\n");
    AddJob(2, "DBOPTIONS", "XASE1", "", kEveryMinute, "N", "o.sql");
    ASSERT_TRUE(WriteTextLines(dir_ / "amd9.txt", {"x"}).ok());
    Step();  // the job lists are read again
    now_.minute += 1;
    Step();
    bool found = false;
    for (const auto& [job, handOff] : runner_.started)
        if (job.jobId == "2") {
            found = true;
            EXPECT_EQ(job.version, "20190");
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(StoredVersion("XASE1"), "2019");
    SettleRuns();

    // A server that answers nothing: the registered version serves, and says so.
    stub.WriteScript("connect\n  refuse\nend\n");
    now_.minute += 1;
    const size_t before = runner_.started.size();
    Step();
    ASSERT_GT(runner_.started.size(), before);
    for (size_t i = before; i < runner_.started.size(); ++i)
        if (runner_.started[i].first.jobId == "1") EXPECT_EQ(runner_.started[i].first.version, "125");
    EXPECT_GE(Said("the server's version was not read"), 1);
    SettleRuns();
}
