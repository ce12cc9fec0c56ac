// The preparations on the scheduler: scripts from earlier results, a client run first, saved
// dump and load definitions, log scans over FTP and a whole-user import.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/session/bnrpassword.h"
#include "tests/agent/schedulerfixture.h"
#include "tests/support/servernames.h"

using namespace schedulertest;

namespace {

// The scheduler's fixture under a suite name of its own.
class PreparationTest : public SchedulerTest {
  protected:
    // velmora.sdb as velmora-newrepo makes it, and the options that save definitions into it.
    BnrStoreOptions DefinitionStore() {
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = {dir_ / "velmora.sdb", "SYBASE"};
        const ProcessResult made = RunProcess(launch);
        EXPECT_TRUE(made.status.ok() && made.exitCode == 0) << made.stderrText;
        BnrStoreOptions store;
        store.kvo.installDir = dir_.path();
        store.kvo.program = std::string(VELMORA_BIN) + "/kvosql";
        store.scriptFile = "seed9.sql";
        return store;
    }
    // The data source ORA1 of the Oracle server ora1, its login system with the password "ora}pw".
    void OracleSource() {
        std::string pass;
        ASSERT_TRUE(ScramblePassword("ora}pw", kDefaultPwdAlphabet, pass).ok());
        ASSERT_TRUE(
            WriteTextLines(dir_ / "dsn9.dat", {"ora1~ORA1~system~" + pass + "~P~N~N~N~ORACLE~9.2~h~1521"})
                .ok());
    }
};

}  // namespace

TEST_F(PreparationTest, MonitoringJobsTakeTheirEarlierResultsFromTheRepository) {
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
    // Stored out of run order, and across a year's end: the latest run's lines come last.
    Seed({"insert into qj_hist_details values (7,\"CONFIGURATION_MON\",\"01/02/2024\",\"09:00:00\",\"e\","
          "\"max memory;4096;\")"});
    Seed({"insert into qj_hist_details values (7,\"CONFIGURATION_MON\",\"12/31/2023\",\"23:00:00\",\"e\","
          "\"max memory;8192;\")"});
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    const JobHandOff& counts = runner_.started[0].second;
    EXPECT_EQ(counts.extra, Lines{"40"});
    // The sessions the connection limit counts: an ASE's system tasks are none of them.
    EXPECT_EQ(counts.clientScript, (Lines{"select count(*) from master..sysprocesses where suid > 0", "go"}));
    const JobHandOff& config = runner_.started[1].second;
    EXPECT_EQ(config.extra,
              (Lines{"max memory;8192;", "max memory;4096;", "select into  1", "max online engines  4"}));
    EXPECT_EQ(config.clientScript.back(), "go");
    Lines saved;
    ASSERT_TRUE(ReadTextLines(dir_ / "7.sql8", saved).ok());
    EXPECT_EQ(saved, config.clientScript);
    SettleRuns();
    Step();
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists where jobid=8"),
              Lines{"8~Error~invalid_threshold..10 or 1=1"});
}

TEST_F(PreparationTest, SqlServerSpaceJobsListTheirDatabasesFirst) {
    clientstandin::StandinFixture clients;
    const std::string osql = clientstandin::ToolPath("osql");
    ASSERT_TRUE(WriteTextLines(dir_ / "velmora.env", {"", "", "", "", "", osql}).ok());
    AddJob(3, "DBSPACE_FULL", "XASE1", "pubs,my db]'x,tempdb", kEveryMinute, "Y", "80");
    struct Case {
        const char* scenario;
        Lines names;          // the space script's databases; empty: the job ends "Error"
        const char* message;  // the Error's start
    } cases[] = {
        // A database that cannot be opened now is named in the log and left out; the others are watched.
        {"[osql]\npassword se\"cr~et\nmatch sysdatabases\nresult open dbid:n crdate name\n"
         "row Y | 5 | 2026-01-01 00:00:00.000 | pubs\nrow Y | 12 | 2026-01-02 00:00:00.000 | my db]'x\n"
         "row N | 7 | 2026-01-03 00:00:00.000 | tempdb\n",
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
        auto ended = [this] {
            return std::count_if(log_.begin(), log_.end(), [](const std::string& l) {
                return l.rfind(".....finished jobs", 0) == 0;
            });
        };
        const auto before = ended();
        for (int i = 0; i < 40 && runner_.started.empty() && ended() == before; ++i) Step();
        SettleRuns();
        const Lines hists = Rows("select runstatus,runmessage from qj_hists where jobid=3");
        if (c.names.empty()) {
            EXPECT_TRUE(runner_.started.empty());
            ASSERT_FALSE(hists.empty());
            EXPECT_EQ(hists.back().rfind(std::string("Error~") + c.message, 0), 0u) << hists.back();
            // A server message comes with the line that says why.
            if (std::string(c.message).find("Msg 911") != std::string::npos)
                EXPECT_NE(hists.back().find("Database 'nope' does not exist."), std::string::npos)
                    << hists.back();
        } else {
            ASSERT_EQ(runner_.started.size(), 1u);
            const Lines& script = runner_.started[0].second.clientScript;
            // Each database's used pages against what its data files may hold.
            ASSERT_EQ(script.size(), 2 + 8 * c.names.size() + 4);
            EXPECT_EQ(script[3].rfind("select N'pubs',convert(bigint,f.pages)*8/1024,", 0), 0u) << script[3];
            EXPECT_EQ(script[11].rfind("select N'my db]''x',", 0), 0u) << script[11];
            const std::string all = servernames::Joined(script);
            EXPECT_EQ(all.find("tempdb"), std::string::npos);
            EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                                    [](const std::string& l) {
                                        return l.find("database tempdb not watched") != std::string::npos;
                                    }),
                      1);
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

TEST_F(PreparationTest, LoadJobsRunTheirSavedDefinition) {
    const BnrStoreOptions store = DefinitionStore();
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
    // The worker walks the plan the window's Run walks: the dump read before the users are copied
    // and the sessions ended, the load dated.
    ASSERT_TRUE(handOff.dumpLoad);
    EXPECT_EQ(handOff.dumpLoad->statement, (Lines{"load database pubs", "from '/d/pubs.240515'"}));
    EXPECT_EQ(handOff.dumpLoad->steps,
              (std::vector<PlanStep>{PlanStep::FindDump, PlanStep::SizeQuery, PlanStep::ReadDump,
                                     PlanStep::ListSessions, PlanStep::CopyUsers, PlanStep::EndSessions,
                                     PlanStep::Load, PlanStep::Online, PlanStep::RestoreUsers,
                                     PlanStep::DropCopies}));
    EXPECT_EQ(handOff.parameters[9], "pubs");
    EXPECT_EQ(handOff.parameters[10], "LD");
    EXPECT_EQ(handOff.parameters[12], "YY");
    SettleRuns();
    Step();
    EXPECT_EQ(Rows("select jobid,runstatus,runmessage from qj_hists"),
              (Lines{"10~Error~definition_not_found..weekly", "9~Successful~done, with a comma"}));
}

// Export jobs of saved Oracle definitions: the user's password comes from the definition's own row,
// scrambled, else from orapass where an older workbench kept it in clear; a job with neither fails
// saying so. The parameter file holds the password, the log never.
TEST_F(PreparationTest, OracleExportsTakeThePasswordKeptWithTheirDefinition) {
    const BnrStoreOptions store = DefinitionStore();
    OracleSource();
    struct Case {
        int id;
        std::string name, kept, orapass, history;
    };
    const Case cases[] = {
        {7, "keptrow", "ti}ger~ x@1", "", "7~Successful~done, with a comma"},
        {8, "olderrow", "", "tiger", "8~Successful~done, with a comma"},
        {9, "nopassword", "", "", "9~Error~password_not_stored..SCOTT"},
        {10, "quoted", "ti\"ger", "", "10~Error~The password of SCOTT holds a double quote or a line break, which "
                                     "a parameter file cannot carry: change it to run the definition."},
    };
    for (const Case& c : cases) {
        DumpLoadDefinition def;
        def.table = BnrTable::Ora;
        def.name = c.name;
        def.dltype = "E";
        def.srvrtype = "ORA";
        def.srvrname = "ora1";
        def.devtype = "A";
        def.orauser = "SCOTT";
        def.orapass = c.orapass;
        def.lines = {"USERID=SCOTT/********@ora1", "FILE=/exp/scott.dmp"};
        ASSERT_TRUE(ScrambleDefinitionPassword(c.kept, kDefaultPwdAlphabet, def.storedPassword).ok());
        const Status saved = SaveDefinition(def, false, store);
        ASSERT_TRUE(saved.ok()) << saved.message();
        AddJob(c.id, "EXPORT", "ORA1", c.name, kEveryMinute, "Y",
               dir_ / ("exp" + std::to_string(c.id) + ".log"));
    }
    runner_.delay = std::chrono::seconds(1);
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 2u);
    // In double quotes, as the tools read a password of "@" or blanks.
    const std::map<std::string, std::string> userids = {{"7", "USERID=SCOTT/\"ti}ger~ x@1\"@ora1"},
                                                        {"8", "USERID=SCOTT/\"tiger\"@ora1"}};
    for (const auto& [job, handOff] : runner_.started) {
        ASSERT_TRUE(handOff.dumpLoad) << job.jobId;
        EXPECT_EQ(handOff.dumpLoad->statement[0], userids.at(job.jobId));
    }
    SettleRuns();
    Step();
    std::vector<std::string> histories;
    for (const Case& c : cases) histories.push_back(c.history);
    std::sort(histories.begin(), histories.end());
    Lines found = Rows("select jobid,runstatus,runmessage from qj_hists");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, histories);
    for (const std::string& line : log_) {
        EXPECT_EQ(line.find("ti}ger"), std::string::npos) << line;
        EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
    }
}

TEST_F(PreparationTest, LogScansReportNewLinesOnceOverFtp) {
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
    // A failure keeps its fixed text, the FTP client's reason after it.
    EXPECT_EQ(hists, (Lines{"11~Error~", "11~Successful~", "11~Error~", "11~Error~", "11~Successful~",
                            "12~Error~Unable_to_connect_host:localhost Error: host localhost refused the "
                            "login: Access denied: 530 (curl 67); server: 530 Authentication failed.",
                            "13~Error~Error_finding_file.nope Error: FTP download of nope failed: The file "
                            "does not exist (curl 78); server: 550 /logs/nope is not retrievable.",
                            hists.back()}));
    EXPECT_EQ(hists.back().rfind("14~Error~Error_changing_to_dir:/none Error: FTP change to directory /none "
                                 "failed: ",
                                 0),
              0u);
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& line) {
        return line.rfind(">>Error_finding_file.nope Error: FTP download of nope failed", 0) == 0;
    }));
    for (const std::string& line : log_) EXPECT_EQ(line.find("ti ger"), std::string::npos) << line;
}

// A scan goes on from the byte after the last whole line it read, kept in the job's own mark: a
// message repeated word for word, a line still being written, and a job that saves no history
// report each new line once, and a run with nothing new ends "Successful". Only the new bytes
// cross the connection (REST).
TEST_F(PreparationTest, LogScansGoOnFromWhereTheLastScanStopped) {
    TempDir ftpDir("agentscanmark");
    TempDir hostHome("agentscanmarkhome");
    ftpserver::FtpServer server(ftpDir.path());
    server.AddUser({"scott", "ti ger", hostHome.path()});
    ASSERT_TRUE(server.Start().ok()) << server.Log();
    Seed({"insert into qj_hosts values (\"Unix\",\"127.0.0.1\",\"scott\",\"ti ger\",\"x\")"});
    const auto write = [&](const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileAtomic(hostHome / name, bytes).ok());
    };
    struct Case {
        int id;
        std::string savehist;
        std::vector<std::string> logs;  // the log before each run
        Lines statuses;
    } cases[] = {
        // The same message again, then nothing new.
        {21, "Y", {"ORA-00060 deadlock\nfine\n", "ORA-00060 deadlock\nfine\nORA-00060 deadlock\n",
                   "ORA-00060 deadlock\nfine\nORA-00060 deadlock\n"},
         {"Error", "Error", "Successful"}},
        // A last line still being written counts once whole.
        {22, "Y", {"ORA-00600 internal\nORA-0060", "ORA-00600 internal\nORA-00601 new\r\n",
                   "ORA-00600 internal\nORA-00601 new\r\n"},
         {"Error", "Error", "Successful"}},
        // No history saved: the mark still holds.
        {23, "N", {"ORA-1 x\n", "ORA-1 x\n", "ORA-1 x\nORA-2 y\n"}, {"Error", "Successful", "Error"}},
    };
    for (const Case& c : cases) {
        const std::string i = std::to_string(c.id);
        Seed({"insert into qj_procs values (" + i + ",\"Unix\",\"127.0.0.1\",\"ERROR_LOG\",\"s" + i +
              "\",\"" + c.savehist + "\",\"A\",\"ORA-\",\"/log" + i + "\",\"x\",1,\".htm\")"});
        Seed({"insert into qj_schs values (" + i + "," + kEveryMinute + ",0,\"x\")"});
    }
    MakeScheduler(server.port());
    std::map<int, Lines> statuses;
    for (size_t run = 0; run < 3; ++run) {
        for (const Case& c : cases) write("log" + std::to_string(c.id), c.logs[run]);
        const size_t before = log_.size();
        for (int i = 0; i < 20; ++i) Step();
        for (size_t l = before; l < log_.size(); ++l)
            for (const Case& c : cases)
                if (log_[l].find("no thread job") != std::string::npos &&
                    log_[l].find("," + std::to_string(c.id) + ",127.0.0.1,") != std::string::npos)
                    statuses[c.id].push_back(log_[l].find(",Error,") != std::string::npos ? "Error" : "Successful");
    }
    for (const Case& c : cases) EXPECT_EQ(statuses[c.id], c.statuses) << c.id;
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=21"),
              (Lines{"ORA-00060 deadlock", "ORA-00060 deadlock"}));
    EXPECT_EQ(Rows("select resultstr from qj_hist_details where jobid=22"),
              (Lines{"ORA-00600 internal", "ORA-00601 new"}));
    // The second run of job 21 asked for the log from its first line's start on.
    EXPECT_NE(server.Log().find("REST 19"), std::string::npos) << server.Log();
}

TEST_F(PreparationTest, WholeUserImportsReadTheirDumpBeforeTheUserIsDropped) {
    const BnrStoreOptions store = DefinitionStore();
    OracleSource();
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
    def.lines = {"USERID=SCOTT/********@ora1", "FILE=/exp/scott.dmp", "FROMUSER=SCOTT"};
    const Status saved = SaveDefinition(def, false, store);
    ASSERT_TRUE(saved.ok()) << saved.message();
    AddJob(7, "IMPORT", "ORA1", "scott", kEveryMinute, "Y", dir_ / "imp7.log");
    runner_.delay = std::chrono::seconds(1);
    MakeScheduler();
    Step();
    ASSERT_EQ(runner_.started.size(), 1u);
    const JobHandOff& handOff = runner_.started[0].second;
    EXPECT_EQ(handOff.parameters[10], "IA");
    ASSERT_TRUE(handOff.dumpLoad);
    EXPECT_EQ(handOff.dumpLoad->steps,
              (std::vector<PlanStep>{PlanStep::CheckDatabase, PlanStep::SizeQuery, PlanStep::ReadDump,
                                     PlanStep::ReadUser, PlanStep::ListSessions, PlanStep::EndSessions,
                                     PlanStep::RebuildUser, PlanStep::Load}));
    // The parameter file's password goes to the worker, in quotes; the log keeps it masked.
    EXPECT_EQ(handOff.dumpLoad->statement[0], "USERID=SCOTT/\"tiger\"@ora1");
    EXPECT_FALSE(FileExists(dir_ / "7.sql82"));
    for (const std::string& line : log_) EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
}
