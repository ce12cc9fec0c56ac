// The scheduler on a real brisajob.sdb through kvosql, with an injected clock stepping 3 s per
// tick and a test double in the slots that ends each job after a delay on its own thread.
#include "agent/scheduler/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "agent/scheduler/history.h"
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

namespace {

// Ends each job "Successful" after `delay` on a thread of its own, writing a report line first.
class DelayedRunner : public SlotRunner {
  public:
    DelayedRunner(FinishedQueue& queue, std::string dir) : queue_(queue), dir_(std::move(dir)) {}
    ~DelayedRunner() override { ReleaseAndJoin({}); }
    void Start(const CurrentJob& job, const JobHandOff& handOff) override {
        started.push_back({job, handOff});
        threads_.emplace_back([this, job] {
            std::this_thread::sleep_for(delay);
            WriteTextLines(dir_ + "/" + job.jobId + ".out8", {"spid 12 blocked \"x\"", "(1 row affected)"});
            queue_.Push(MakeFinishedRecord(job, "Successful", "done, with a comma", "10:35:12 AM"));
        });
    }
    void ReleaseAndJoin(std::chrono::milliseconds) override {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    std::chrono::milliseconds delay{50};
    std::vector<std::pair<CurrentJob, JobHandOff>> started;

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
    void AddJob(int id, const std::string& type, const std::string& source, const std::string& param1,
                const std::string& schedule, const std::string& savehist = "Y",
                const std::string& param2 = "->") {
        const std::string i = std::to_string(id);
        Seed({"insert into qj_procs values (" + i + ",\"SYBASE\",\"" + source + "\",\"" + type +
              "\",\"job" + i + "\",\"" + savehist + "\",\"A\",\"" + param1 + "\",\"" + param2 +
              "\",\"x\",1,\".htm\")"});
        Seed({"insert into qj_schs values (" + i + "," + schedule + ",0,\"x\")"});
    }
    void MakeScheduler(int ftpPort = 21) {
        SchedulerSettings s;
        s.dir = dir_.path();
        s.passwordAlphabet = kDefaultPwdAlphabet;
        s.repo = [this](const Lines& batch, bool select) { return repo_->Run(batch, select); };
        s.log = [this](const std::string& line) { log_.push_back(line); };
        s.clock = [this] { return now_; };
        s.runner = &runner_;
        s.finished = &finished_;
        s.ftpPort = ftpPort;
        s.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        s.dictionary = dictionary_;
        scheduler_ = std::make_unique<AgentScheduler>(s);
    }
    // One tick of each timer, 3 s later.
    void Step() {
        now_.second += 3;
        if (now_.second >= 60) now_.second -= 60, ++now_.minute;
        if (now_.minute >= 60) now_.minute -= 60, ++now_.hour;
        ASSERT_TRUE(scheduler_->Tick());
        scheduler_->TakeFinished();
    }
    void SettleRuns() {
        runner_.ReleaseAndJoin({});
        scheduler_->TakeFinished();
    }
    const TodayEntry* Entry(const std::string& id) {
        for (const TodayEntry& e : scheduler_->Today())
            if (e.job.jobId == id) return &e;
        return nullptr;
    }
    Lines Rows(const std::string& sql) { return DataLines(repo_->Run({sql}, true).lines); }

    TempDir dir_{"agentsched"};
    std::unique_ptr<JobRepository> repo_;
    FinishedQueue finished_;
    DelayedRunner runner_{finished_, dir_.path()};
    DateTime now_;
    Lines log_;
    std::unique_ptr<AgentScheduler> scheduler_;
    SchedulerSettings::DictionaryRead dictionary_;
};

const char* kEveryMinute = "\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\"";

}  // namespace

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
                            "4~Error~DataSource_not_found..ASE"}));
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

TEST_F(SchedulerTest, FtpJobsMoveOneFileAndEndThemselves) {
    TempDir ftpDir("agentftp");
    TempDir hostHome("agentftphome");
    std::filesystem::create_directories(hostHome / "pub/data");
    ASSERT_TRUE(WriteTextLines(hostHome / "pub/data/report.txt", {"remote"}).ok());
    ASSERT_TRUE(WriteTextLines(dir_ / "up.txt", {"local"}).ok());
    ftpserver::FtpServer server(ftpDir.path());
    server.AddUser({"scott", "ti ger", hostHome.path()});
    ASSERT_TRUE(server.Start().ok()) << server.Log();
    Seed({"insert into qj_hosts values (\"Ftp\",\"127.0.0.1\",\"scott\",\"ti ger\",\"x\")"});
    struct Case {
        int id;
        std::string host, param1, param2, expected;
    } cases[] = {
        {1, "127.0.0.1", "get", "/pub/data/report.txt", "1~Successful~"},
        {2, "127.0.0.1", "PUT", "/pub/up.txt", "2~Successful~"},
        {3, "127.0.0.1", "GET", "/pub/data/missing.txt", "3~Error~Error_finding_file:missing.txt"},
        {4, "127.0.0.1", "GET", "/nodir/x.txt", "4~Error~Error_changing_dir:/nodir/"},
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
    EXPECT_EQ(hists, expected) << server.Log();
    std::string text;
    ASSERT_TRUE(ReadFileText(dir_ / "report.txt", text).ok());
    EXPECT_EQ(text, "remote\r\n");
    EXPECT_TRUE(std::filesystem::exists(hostHome / "pub/up.txt"));
    for (const std::string& line : log_) EXPECT_EQ(line.find("ti ger"), std::string::npos) << line;
    EXPECT_EQ(scheduler_->FreeSlots().size(), 3u);
}

TEST_F(SchedulerTest, MonitoringJobsTakeTheirEarlierResultsFromTheRepository) {
    AddJob(6, "MAX_CONNECTIONS", "ASE1", "", kEveryMinute);
    AddJob(7, "CONFIGURATION_MON", "ASE1", "", kEveryMinute);
    AddJob(8, "LONG_RUNNING_TRANS", "ASE1", "", kEveryMinute, "Y", "10 or 1=1");
    // Counts of today and of another day; the day's highest is the one handed on.
    for (const char* row : {"6,\"MAX_CONNECTIONS\",\"05/15/2024\",\"\",\"\",31,0,0",
                            "6,\"MAX_CONNECTIONS\",\"05/15/2024\",\"\",\"\",40,0,0",
                            "6,\"MAX_CONNECTIONS\",\"05/14/2024\",\"\",\"\",99,0,0"})
        Seed({"insert into qj_counter values (" + std::string(row) + ")"});
    Seed(
        {"insert into qj_hist_details values (7,\"CONFIGURATION_MON\",\"05/14/2024\",\"s\",\"e\","
         "\"select into  1\")"});
    Seed(
        {"insert into qj_hist_details values (7,\"CONFIGURATION_MON\",\"05/14/2024\",\"s\",\"e\","
         "\"max online engines  4\")"});
    Seed(
        {"insert into qj_hist_details values "
         "(9,\"CONFIGURATION_MON\",\"05/14/2024\",\"s\",\"e\",\"other\")"});
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    const JobHandOff& counts = runner_.started[0].second;
    EXPECT_EQ(counts.extra, Lines{"40"});
    EXPECT_EQ(counts.clientScript, (Lines{"select count(*) ", "from master..sysprocesses ", "go"}));
    const JobHandOff& config = runner_.started[1].second;
    EXPECT_EQ(config.extra, (Lines{"select into  1", "max online engines  4"}));
    EXPECT_EQ(config.clientScript.back(), "go");
    Lines saved;
    ASSERT_TRUE(ReadTextLines(dir_ / "7.sql8", saved).ok());
    EXPECT_EQ(saved, config.clientScript);
    SettleRuns();
    Step();
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists where jobid=8"),
              Lines{"8~Error~invalid_threshold..10 or 1=1"});
}

TEST_F(SchedulerTest, SqlServerSpaceJobsListTheirDatabasesFirst) {
    clientstandin::StandinFixture clients;
    const std::string osql = clientstandin::ToolPath("osql");
    ASSERT_TRUE(WriteTextLines(dir_ / "velmora.env", {"", "", "", "", "", osql}).ok());
    AddJob(3, "DBSPACE_FULL", "XASE1", "pubs,my db]'x,tempdb", kEveryMinute, "Y", "80");
    struct Case {
        const char* scenario;
        Lines names;          // the space script's databases; empty: the job ends "Error"
        const char* message;  // the Error's start
    } cases[] = {
        {"[osql]\npassword se\"cr~et\nmatch sysdatabases\nresult name\nrow pubs\nrow my db]'x\n",
         {"pubs", "my db]'x"},
         ""},
        {"[osql]\npassword se\"cr~et\nmsg 911 16 1 Database 'nope' does not exist.\n",
         {},
         "database_list_failed..Msg 911"},
        {"[osql]\npassword wrong\nresult name\nrow pubs\n", {}, "database_list_failed..Msg 18456"},
        {"[osql]\nnooutput\n", {}, "outfile_not_found..3.sql8.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        clients.SetScenario(c.scenario);
        runner_.started.clear();
        if (!scheduler_) MakeScheduler();
        const size_t before = Rows("select runstatus from qj_hists where jobid=3").size();
        for (int i = 0; i < 40 && runner_.started.empty() &&
                        Rows("select runstatus from qj_hists where jobid=3").size() == before;
             ++i)
            Step();
        SettleRuns();
        const Lines hists = Rows("select runstatus,runmessage from qj_hists where jobid=3");
        if (c.names.empty()) {
            EXPECT_TRUE(runner_.started.empty());
            ASSERT_FALSE(hists.empty());
            EXPECT_EQ(hists.back().rfind(std::string("Error~") + c.message, 0), 0u) << hists.back();
        } else {
            ASSERT_EQ(runner_.started.size(), 1u);
            const Lines& script = runner_.started[0].second.clientScript;
            ASSERT_EQ(script.size(), 2 + 3 * c.names.size() + 4);
            EXPECT_EQ(script[3],
                      "select 'pubs',sum(used)*8/1024,sum(reserved)*8/1024,sum(used)*100/sum(reserved)");
            EXPECT_EQ(script[7], "from [my db]]'x]..sysindexes where indid in (0,1,255)");
            EXPECT_EQ(runner_.started[0].first.headerSwitch, 1);
        }
        // The first pass: the list of the job's names, the password on standard input only.
        const std::vector<clientstandin::LogRecord> runs = clients.Log();
        ASSERT_FALSE(runs.empty());
        const clientstandin::LogRecord& run = runs.back();
        EXPECT_EQ(run.passwordFrom, "stdin");
        EXPECT_EQ(run.args,
                  (Lines{"-s~", "-n", "-h-1", "-w2000", "-Uother", "-Sxase1", "-i3.sql8", "-o3.sql8.out"}));
        for (const std::string& line : log_) EXPECT_EQ(line.find("cr~et"), std::string::npos) << line;
    }
}

TEST_F(SchedulerTest, LoadJobsRunTheirSavedDefinition) {
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
    launch.args = {dir_ / "velmora.sdb", "SYBASE"};
    const ProcessResult made = RunProcess(launch);
    ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
    BnrStoreOptions store;
    store.kvo.installDir = dir_.path();
    store.kvo.program = std::string(VELMORA_BIN) + "/kvosql";
    store.scriptFile = "seed9.sql";
    DumpLoadDefinition def;
    def.name = "nightly";
    def.dltype = "LD";
    def.srvrtype = "SYB";
    def.srvrname = "ase1";
    def.dbname = "pubs";
    def.devtype = "F";
    def.onlinedb = "Y";
    def.agu = "Y";
    def.suffix = "YYMMDD";
    def.cmptype = "R";
    def.cmplevel = "0";
    // The engine keeps a line ending in a quote with " --" after it; the job gets the line back.
    def.lines = {"load database pubs", "from '/d/pubs.$YYMMDD'"};
    const Status saved = SaveDefinition(def, false, store);
    ASSERT_TRUE(saved.ok()) << saved.message();
    AddJob(9, "LOAD_DATABASE", "ASE1", "nightly", kEveryMinute, "Y", dir_ / "load9.log");
    AddJob(10, "LOAD_DATABASE", "ASE1", "weekly", kEveryMinute, "Y", dir_ / "load10.log");
    runner_.delay = std::chrono::seconds(2);  // past the second job's definition read
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const auto& [job, handOff] = runner_.started[0];
    EXPECT_EQ(handOff.extra.size(), 46u);
    EXPECT_EQ(handOff.extra[20], "from '/d/pubs.240515'");
    EXPECT_EQ(handOff.extra[24], "online database pubs");
    Lines file;
    ASSERT_TRUE(ReadTextLines(dir_ / "9.sql8", file).ok());
    EXPECT_EQ(file, handOff.extra);
    ASSERT_TRUE(ReadTextLines(dir_ / "9.sql81", file).ok());
    EXPECT_EQ(file[3], "where  db_name(dbid)='pubs'");
    EXPECT_EQ(handOff.parameters[9], "pubs");
    EXPECT_EQ(handOff.parameters[10], "LD");
    EXPECT_EQ(handOff.parameters[12], "YY");
    SettleRuns();
    Step();
    EXPECT_FALSE(FileExists(dir_ / "9.sql8"));
    EXPECT_FALSE(FileExists(dir_ / "9.sql81"));
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists"),
              (Lines{"10~Error~definition_not_found..weekly", "9~Successful~done, with a comma"}));
}

TEST_F(SchedulerTest, LogScansReportNewLinesOnceOverFtp) {
    TempDir ftpDir("agentscanftp");
    TempDir hostHome("agentscanhome");
    std::filesystem::create_directories(hostHome / "logs");
    ASSERT_TRUE(WriteTextLines(hostHome / "logs/errorlog", {"start", "ORA-00600 internal ERROR", "fine",
                                                            "ORA-01555 snapshot ~ \"old\""})
                    .ok());
    ftpserver::FtpServer server(ftpDir.path());
    server.AddUser({"scott", "ti ger", hostHome.path()});
    ASSERT_TRUE(server.Start().ok()) << server.Log();
    Seed({"insert into qj_hosts values (\"Unix\",\"127.0.0.1\",\"scott\",\"ti ger\",\"x\")"});
    Seed({"insert into qj_hosts values (\"Unix\",\"localhost\",\"scott\",\"wrong\",\"x\")"});
    auto addScan = [this](int id, const std::string& host, const std::string& words,
                          const std::string& path) {
        const std::string i = std::to_string(id);
        Seed({"insert into qj_procs values (" + i + ",\"Unix\",\"" + host + "\",\"ERROR_LOG\",\"s" + i +
              "\",\"Y\",\"A\",\"" + words + "\",\"" + path + "\",\"x\",1,\".htm\")"});
        Seed({"insert into qj_schs values (" + i + "," + kEveryMinute + ",0,\"x\")"});
    };
    addScan(11, "127.0.0.1", "ORA-;error", "/logs/errorlog");
    MakeScheduler(server.port());
    auto nextMinute = [this] {
        for (int i = 0; i < 20; ++i) Step();
    };
    auto details = [this] { return Rows("select resultstr from qj_hist_details where jobid=11"); };
    Step();
    // A line holding both words is reported for each; the stored form of the last line has no "~".
    EXPECT_EQ(details(), (Lines{"ORA-00600 internal ERROR", "ORA-00600 internal ERROR",
                                "ORA-01555 snapshot   'old`"}));
    EXPECT_FALSE(FileExists(dir_ / "11.log8"));
    EXPECT_FALSE(FileExists(dir_ / "11.out8"));
    nextMinute();  // nothing new
    ASSERT_TRUE(
        WriteTextLines(hostHome / "logs/errorlog", {"start", "ORA-00600 internal ERROR", "fine",
                                                    "ORA-01555 snapshot ~ \"old\"", "ORA-1 new", "quiet"})
            .ok());
    nextMinute();  // the line after the last reported one
    ASSERT_TRUE(WriteTextLines(hostHome / "logs/errorlog", {"ORA-9 rotated", "quiet"}).ok());
    nextMinute();  // a rotated log is scanned from its first line
    EXPECT_EQ(details().size(), 5u);
    EXPECT_EQ(details()[3], "ORA-1 new");
    EXPECT_EQ(details()[4], "ORA-9 rotated");
    addScan(12, "localhost", "x", "/logs/errorlog");
    addScan(13, "127.0.0.1", "x", "/logs/nope");
    addScan(14, "127.0.0.1", "x", "/none/errorlog");
    ASSERT_TRUE(WriteTextLines(dir_ / "amd9.txt", {"x"}).ok());
    nextMinute();
    Step();  // the fourth job waited for a slot
    Lines hists = Rows("select jobid,runstatus,runmessage from qj_hists");
    EXPECT_EQ(hists, (Lines{"11~Error~", "11~Successful~", "11~Error~", "11~Error~", "11~Successful~",
                            "12~Error~Unable_to_connect_host:localhost", "13~Error~Error_finding_file.nope",
                            "14~Error~Error_changing_to_dir:/none"}));
    for (const std::string& line : log_) EXPECT_EQ(line.find("ti ger"), std::string::npos) << line;
}

TEST_F(SchedulerTest, WholeUserImportsRecreateTheUserFromTheDictionary) {
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
    launch.args = {dir_ / "velmora.sdb", "SYBASE"};
    const ProcessResult made = RunProcess(launch);
    ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
    std::string pass;
    ASSERT_TRUE(ScramblePassword("ora}pw", kDefaultPwdAlphabet, pass).ok());
    ASSERT_TRUE(
        WriteTextLines(dir_ / "dsn9.dat", {"ora1~ORA1~system~" + pass + "~P~N~N~N~ORACLE~9.2~h~1521"})
            .ok());
    BnrStoreOptions store;
    store.kvo.installDir = dir_.path();
    store.kvo.program = std::string(VELMORA_BIN) + "/kvosql";
    store.scriptFile = "seed9.sql";
    DumpLoadDefinition def;
    def.table = BnrTable::Ora;
    def.name = "scott";
    def.dltype = "I";
    def.srvrtype = "ORA";
    def.srvrname = "ora1";
    def.dbname = "x";
    def.devtype = "A";
    def.orauser = "SCOTT";
    def.orapass = "tiger";
    def.orafuser = "SCOTT";
    def.lines = {"FILE=/exp/scott.dmp", "FROMUSER=SCOTT"};
    const Status saved = SaveDefinition(def, false, store);
    ASSERT_TRUE(saved.ok()) << saved.message();
    std::vector<std::string> asked;
    std::string connection;
    bool refuse = false;
    dictionary_ = [&](const std::string& c, const Lines& sql, std::vector<std::vector<Lines>>& answers) {
        if (refuse) return Status::Error("ORA-12541: TNS:no listener");
        connection = c;
        asked = sql;
        answers = {{{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "USERS", "-1", "F894844C34402B67"}},
                   {{"CONNECT", "NO", "YES"}},
                   {}};
        return Status::Ok();
    };
    AddJob(7, "IMPORT", "ORA1", "scott", kEveryMinute, "Y", dir_ / "imp7.log");
    runner_.delay = std::chrono::seconds(1);
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const Lines& parameters = runner_.started[0].second.parameters;
    EXPECT_EQ(parameters[10], "IA");
    EXPECT_EQ(parameters[11], "7.sql81");
    EXPECT_EQ(connection, "DSN={ORA1};UID={system};PWD={ora}}pw}");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[0].find("and u.username ='SCOTT' order by 1"), std::string::npos);
    Lines file;
    ASSERT_TRUE(ReadTextLines(dir_ / "7.sql8", file).ok());
    EXPECT_EQ(file, (Lines{"FILE=/exp/scott.dmp", "FROMUSER=SCOTT", "LOG=" + (dir_ / "imp7.log")}));
    ASSERT_TRUE(ReadTextLines(dir_ / "7.sql82", file).ok());
    EXPECT_EQ(file, (Lines{"spool 7.sql82.out", "drop user SCOTT cascade ;",
                           "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67'",
                           "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP",
                           "QUOTA UNLIMITED ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";",
                           "GRANT CONNECT TO SCOTT;", "ALTER USER SCOTT DEFAULT ROLE CONNECT;", "exit"}));
    ASSERT_TRUE(ReadTextLines(dir_ / "7.sql81", file).ok());
    EXPECT_EQ(file[0], "select s.sid,s.serial# from v$SESSION s where s.username = 'SCOTT'");
    SettleRuns();
    refuse = true;
    for (int i = 0; i < 21; ++i) Step();
    EXPECT_EQ(runner_.started.size(), 1u);
    EXPECT_FALSE(FileExists(dir_ / "7.sql8"));
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists"),
              (Lines{"7~Successful~done, with a comma", "7~Error~unable_to_open_database..ora1"}));
    for (const std::string& line : log_) {
        EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
        EXPECT_EQ(line.find("ora}pw"), std::string::npos) << line;
    }
}
