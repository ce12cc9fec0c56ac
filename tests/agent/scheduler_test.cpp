// The scheduler on a real brisajob.sdb through kvosql: due runs, slots, history and FTP jobs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/dispatched.h"
#include "agent/scheduler/logscan.h"
#include "common/client/clientfiles.h"
#include "common/jobs/outputnames.h"
#include "tests/agent/schedulerfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"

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
    EXPECT_EQ(LastReportedLine({"resultstr", "spid 12", "(1 row affected)", "Rows Affected: 2"}),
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
    // Wednesday only; Thursday's first tick drops it.
    AddJob(1, "SQL_SCRIPT", "ASE1", "a.sql", "\"W\",\"3\",\"08:00:00\",\"20:00:00\",60,\"x\",\"*\"", "N");
    MakeScheduler();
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

TEST_F(SchedulerTest, ARunTheAgentDiedInIsRecordedAtTheNextStart) {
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
TEST_F(SchedulerTest, AHistoryRowTheRepositoryDidNotStoreIsWrittenLaterOnce) {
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

TEST_F(SchedulerTest, HistoryWritesOnAFullDiskGoInOnceThereIsRoomAgain) {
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
TEST_F(SchedulerTest, ARestartShowsTheRunsThatEndedTodayWithTheirResult) {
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

TEST_F(SchedulerTest, ARunWaitingForASlotWhenTheAgentEndsRunsOrIsRecordedAtTheNextStart) {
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

TEST_F(SchedulerTest, AnOutputLinkAnotherUserPlantedInASharedFolderIsNeitherFollowedNorEmptied) {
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

TEST_F(SchedulerTest, AScriptAnotherUserOwnsOrMayRewriteIsNotRun) {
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

TEST_F(SchedulerTest, ARunCrossingMidnightIsFiledUnderTheDayItStarted) {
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
TEST_F(SchedulerTest, ADamagedDispatchedRunLineLeavesTheOthers) {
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
TEST_F(SchedulerTest, EveryStagedDumpFileOfARunIsSwept) {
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
TEST_F(SchedulerTest, AReportWriteCutMidwayIsCompletedWithoutRepeatingARow) {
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
TEST_F(SchedulerTest, AServerRowKeepsItsRunsDayAndACutReportIsCompleted) {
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
TEST_F(SchedulerTest, ADispatchedScriptJobKeepsYesterdaysReport) {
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
