// Slot workers running the client stand-ins: the report of a script job, the failures a run can
// meet, three slots at once giving the same bytes, and the stop leaving a waited-on client running.
#include "agent/worker/slotworker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "agent/scheduler/dumpload.h"
#include "agent/worker/workeroutput.h"
#include "common/client/clientrunner.h"
#include "common/session/clientlocations.h"
#include "common/session/connectionstrings.h"
#include "common/session/password.h"
#include "common/sqltext/sessionkill.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/support/besidework.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/endswithin.h"
#include "tests/support/freetdsdriver.h"
#include "tests/support/logincatcher.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/orausercatalogue.h"
#include "tests/support/releasedchild.h"
#include "tests/support/rescue.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

using Lines = std::vector<std::string>;
using clientstandin::StandinFixture;
using clientstandin::ToolPath;

namespace {

class RecordingPost : public WorkerPost {
  public:
    void Log(const std::string& line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(line);
    }
    void Finished(const FinishedJobRecord& record) override {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(record);
    }
    Lines LogLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    std::vector<FinishedJobRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

  private:
    std::mutex mutex_;
    Lines log_;
    std::vector<FinishedJobRecord> records_;
};

const std::string kLong(40, 'w');
const std::string kPassword = "p w\"^,x";

// Rows as servers hold them: a long name, a reserved word, quotes, "^" and an empty value.
const char* kScenario = R"([isql]
match nosuchtable
msg 208 16 1 Invalid object name 'nosuchtable'.
[isql]
match line12
result name id:n
row a1 | 1
row a2 | 2
row a3 | 3
row a4 | 4
row a5 | 5
row a6 | 6
row a7 | 7
row a8 | 8
msg 229 14 5 Permission denied on object 'x'.
[isql]
match slowly
delay 150
result name id:n
row select | 1
row O'Brien "q" ^ | -2
[isql]
match waitforever
hang
[isql]
match refused
password other
result name
row x
[isql]
match nooutput
nooutput
[isql]
match reportme
result name id:n
row wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww | 1
row select | 2
row O'Brien "q" ^ |
[bcp]
| Starting copy...
| 3 rows copied.
[sqlplus]
result NAME ID:n
row from | 7
)";

class SlotWorkerTest : public ::testing::Test {
  protected:
    SlotWorkerTest() : standin_(kScenario) {
        settings_.dir = standin_.Dir();
        settings_.clients.isql = ToolPath("isql");
        settings_.clients.osql = ToolPath("osql");
        settings_.clients.sqlPlus = ToolPath("sqlplus");
        settings_.waitInterval = std::chrono::milliseconds(100);
    }

    CurrentJob Script(int slot, const std::string& id, const std::string& query, const std::string& format,
                      const std::string& type = "SYB") {
        WriteTextLines(standin_.Path(id + "q.sql"), {query, "go"});
        CurrentJob job;
        job.slot = slot;
        job.jobId = id;
        job.server = "ase_" + kLong;
        job.login = "sa";
        job.password = kPassword;
        job.serverType = type;
        job.jobType = "SQL_SCRIPT";
        job.dumpLoadKind = "SS";
        job.param1 = standin_.Path(id + "q.sql");
        job.param2 = standin_.Path("report " + id + format);
        job.outputFile = job.param2;
        job.outFormat = format;
        return job;
    }

    // A job on the ASE data source "ASE1" writing `output` (a bare name stays in the install directory).
    CurrentJob AseJob(int slot, const std::string& id, const std::string& type, const std::string& kind,
                      const std::string& output) {
        CurrentJob job;
        job.slot = slot;
        job.jobId = id;
        job.source = job.server = "ASE1";
        job.login = "sa";
        job.password = kPassword;
        job.serverType = "SYB";
        job.jobType = type;
        job.dumpLoadKind = kind;
        job.param2 = output.find('.') == 0 ? "" : standin_.Path(output);
        job.outputFile = job.param2.empty() ? id + output : job.param2;
        return job;
    }

    // An ASE job of slot 1: a SQL script running "select 1", or a bcp out of pubs2..authors.
    CurrentJob ScriptOrCopy(const std::string& type, const std::string& id) {
        if (type != "BCP") return Script(1, id, "select 1", ".dlm");
        CurrentJob job = AseJob(1, id, "BCP", "", ".out8");
        job.param1 = "pubs2..authors";
        job.param2 = standin_.Path("bcp dir");
        job.outFormat = "out";
        return job;
    }

    static JobHandOff HandOff(const CurrentJob& job) {
        JobHandOff handOff;
        handOff.jobLine = JobLine(job);
        handOff.parameters = JobParameterLines(job);
        return handOff;
    }

    // A dump or load job of `def` as its preparation hands it over: the plan the window's Run walks.
    JobHandOff Planned(CurrentJob& job, DumpLoadDefinition def, const DateTime& when = Now()) {
        def.dltype = job.dumpLoadKind;
        def.srvrtype = job.serverType;
        DumpLoadPlan plan = PlanDumpLoad(job, def, when, kDefaultPwdAlphabet);
        EXPECT_EQ(plan.failure, "");
        job.dumpLoadKind = plan.kind;
        job.command = plan.command;
        job.flagA = plan.flagA;
        job.flagB = plan.flagB;
        JobHandOff handOff = HandOff(job);
        handOff.dumpLoad = plan.run;
        return handOff;
    }

    // An export ("E") or import ("I") job of scott on orcl in slot 1, its log at `log`.
    static CurrentJob OracleJob(const std::string& id, const std::string& kind, const std::string& log,
                                const std::string& version = "92") {
        CurrentJob job;
        job.slot = 1;
        job.jobId = id;
        job.serverType = "ORA";
        job.server = "orcl";
        job.login = "scott";
        job.password = kPassword;
        job.jobType = kind == "E" ? "EXPORT" : "IMPORT";
        job.dumpLoadKind = kind;
        job.param2 = job.outputFile = log;
        job.version = version;
        return job;
    }

    // An Oracle definition of the user SCOTT, of one table (no whole-user import).
    static DumpLoadDefinition OracleDefinition(const Lines& lines) {
        DumpLoadDefinition d;
        d.table = BnrTable::Ora;
        d.name = "scott";
        d.devtype = "T";
        d.orauser = "SCOTT";
        d.lines = lines;
        return d;
    }

    // Job 91 in slot 1: a database load on a server of `server`'s kind.
    FinishedJobRecord RunLoad(const std::string& server, const std::string& version, const DumpLoadDefinition& def,
                              RecordingPost& post) {
        CurrentJob job = AseJob(1, "91", "LOAD_DATABASE", "LD", "load.out");
        job.serverType = server;
        job.version = version;
        return RunPlanned(job, def, post);
    }

    FinishedJobRecord RunPlanned(CurrentJob job, const DumpLoadDefinition& def, RecordingPost& post,
                                 const DateTime& when = Now()) {
        const JobHandOff handOff = Planned(job, def, when);
        SlotWorker(job, handOff, settings_, std::shared_ptr<WorkerPost>(&post, [](WorkerPost*) {})).Run();
        EXPECT_EQ(post.Records().size(), 1u);
        return post.Records().empty() ? FinishedJobRecord{} : post.Records().front();
    }

    // The client runs of the stand-ins since `from`, each as its script's name (a bare switch of
    // database left out) and what the script holds.
    std::vector<std::pair<std::string, std::string>> Scripts(size_t from = 0) {
        std::vector<std::pair<std::string, std::string>> runs;
        const std::vector<clientstandin::LogRecord> log = standin_.Log();
        for (size_t i = from; i < log.size(); ++i) {
            std::string name;
            for (const std::string& a : log[i].args) {
                if (a.rfind("-i", 0) == 0) name = a.substr(2);
                if (a.rfind("parfile=", 0) == 0) name = a.substr(8);
            }
            for (const std::string& l : log[i].stdinLines)
                if (l.rfind("@", 0) == 0) name = l.substr(1);
            std::string text;
            bool switchOnly = true;
            for (const auto& [file, lines] : log[i].files)
                for (const std::string& l : lines) {
                    text += l + "\n";
                    const std::string t = Trim(l);
                    switchOnly = switchOnly && (t.empty() || t == "go" || t.rfind("use ", 0) == 0 ||
                                                t.rfind("set quoted_identifier", 0) == 0 || t.rfind("print ", 0) == 0);
                }
            if (log[i].tool != "isql" && log[i].tool != "osql") switchOnly = false;
            if (!switchOnly) runs.push_back({name, text});
        }
        return runs;
    }

    // Each job's own session reaches `server` through the real FreeTDS driver (`driver`) as an ASE.
    void ConnectThroughFreeTds(const std::string& driver, const RecordingListener& server) {
        const std::string port = std::to_string(server.Port());
        settings_.connectionString = [driver, port](const CurrentJob& job) -> std::optional<std::string> {
            return BuildConnectionString(
                {"SYB", driver, "NN", job.source, "127.0.0.1", port, job.login, job.password});
        };
    }
    FinishedJobRecord RunOne(const CurrentJob& job, RecordingPost& post) {
        SlotWorker(job, HandOff(job), settings_, std::shared_ptr<WorkerPost>(&post, [](WorkerPost*) {}))
            .Run();
        EXPECT_EQ(post.Records().size(), 1u);
        return post.Records().empty() ? FinishedJobRecord{} : post.Records().front();
    }

    Lines File(const std::string& path) {
        Lines lines;
        EXPECT_TRUE(ReadTextLines(path, lines).ok()) << path;
        return lines;
    }

    // The ASE data source "ASE1" on the stub, which lists `segments` (segment | device) for pubs2 and
    // answers the rest with no rows. `everyDevice`: what a join of the fragments by page range finds
    // instead, where every device of 15.0 on starts at page 0.
    void UseAseStub(odbcstub::StubFixture& stub, const std::string& segments,
                    const std::string& everyDevice = "") {
        stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
        stub.WriteScript(
            "dbms Adaptive Server Enterprise\n" +
            (everyDevice.empty() ? std::string()
                                 : "match regex syssegments(.|\\n)*vstart between(.|\\n)*'pubs2'\n"
                                   "  columns VARCHAR(30) | VARCHAR(30)\n" +
                                       everyDevice + "end\n") +
            "match regex syssegments(.|\\n)*'pubs2'\n  columns VARCHAR(30) | VARCHAR(30)\n" + segments +
            "end\nmatch any\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\nend\n");
        settings_.connectionString = [](const CurrentJob& job) -> std::optional<std::string> {
            return "DSN={" + job.source + "};UID={sa};PWD={pw}";
        };
    }

    StandinFixture standin_;
    WorkerSettings settings_;
};

// The database list and the device listings of a create-database job, up to the match of the
// second database's listing.
const char* kCreateListing = R"([isql]
match sysdatabases order by 1
result name
row pubs2
row o'db
[isql]
match db_id('pubs2')
result srnum:n dbname dbsizeinmb:n logical_name tsegmap:n
row 1 | pubs2 | 100 | d1 | 3
row 2 | pubs2 | 50 | d1 | 4
[isql]
match db_id('o''db')
)";

}  // namespace

TEST_F(SlotWorkerTest, ScriptReportWithThePasswordOnStandardInput) {
    RecordingPost post;
    const CurrentJob job = Script(1, "12", "select * from reportme", ".htm");
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Successful");
    EXPECT_EQ(record.message, "");
    EXPECT_EQ(record.jobLine, JobLine(job));
    EXPECT_EQ(File(job.outputFile), (Lines{"<HTML>",
                                           "<HEAD>",
                                           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">",
                                           "<TITLE> Query Result </TITLE>",
                                           "</HEAD>",
                                           "<BODY>",
                                           "<TABLE BORDER=1 CELLSPACING=2 CELLPADDING=0 >",
                                           "<TR>",
                                           "<TR>",
                                           "<TD>name</TD>",
                                           "<TD>id</TD>",
                                           "",
                                           "</TR>",
                                           "<TR>",
                                           "<TD>" + kLong + "</TD>",
                                           "<TD>1</TD>",
                                           "",
                                           "</TR>",
                                           "<TR>",
                                           "<TD>select</TD>",
                                           "<TD>2</TD>",
                                           "",
                                           "</TR>",
                                           "<TR>",
                                           "<TD>O'Brien &quot;q&quot; ^</TD>",
                                           "<TD></TD>",
                                           "",
                                           "</TR>",
                                           "</TABLE>",
                                           "</BODY>",
                                           "</HTML>"}));
    const auto runs = standin_.Log();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].passwordFrom, "stdin");
    EXPECT_EQ(runs[0].args, (Lines{"-Usa", "-Sase_" + kLong, "-X", "-w2000", "-s~", "-i" + job.param1,
                                   "-o" + job.jobId + ".out8"}));
    const Lines log = post.LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "--> ex1 outfmt,dltype,proctype   >>.htm,SS,SQL_SCRIPT");
    for (const std::string& line : log) EXPECT_EQ(line.find("p w\""), std::string::npos) << line;
    EXPECT_EQ(log.back().rfind("----> savethread - EX1 1,12,ase_", 0), 0u) << log.back();
}

TEST_F(SlotWorkerTest, FailuresEndTheJobWithOneRecord) {
    struct Case {
        std::string query;
        std::string isql;  // empty: the stand-in
        std::chrono::seconds timeout;
        std::string message;  // "@" stands for the output file
    };
    const std::string missing = standin_.Path("no such dir/isql");
    // The stand-in in a folder that anyone may write: it could be swapped for a password catcher.
    const std::string shared = standin_.Path("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    std::filesystem::create_symlink(ToolPath("isql"), shared + "/isql");
    const std::vector<Case> cases = {
        {"select * from nosuchtable", "", {}, "Msg_208:_Invalid_object_name_'nosuchtable'."},
        // An error below the tenth line.
        {"select line12", "", {}, "Msg_229:_Permission_denied_on_object_'x'."},
        {"select refused", "", {}, "Msg_4002,_Level_14,_State_1:"},
        {"select nooutput", "", {}, "outfile_not_found..@"},
        {"select 1",
         missing,
         {},
         "'unable_to_execute.." + missing + " -Usa -Sase_" + kLong +
             " -X -w2000 -s~ -i@q' No such file or directory"},
        {"select 1",
         shared + "/isql",
         {},
         "'unable_to_execute.." + shared + "/isql -Usa -Sase_" + kLong +
             " -X -w2000 -s~ -i@q' The program " + shared + "/isql is not run: " + shared +
             " can be changed by other users"},
        {"select waitforever", "", std::chrono::seconds(1), "client_timeout..1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        RecordingPost post;
        settings_.clients.isql = c.isql.empty() ? ToolPath("isql") : c.isql;
        settings_.bound = {c.timeout, true};
        const CurrentJob job = Script(2, "31", c.query, ".dlm");
        ASSERT_TRUE(WriteTextLines(job.outputFile, {"old"}).ok());
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        // The client writes the job's own work file; the job's file keeps the last good report.
        std::string message = StringReplace(c.message, "@q", job.param1 + " -o31.out8", ReplaceAll);
        message = StringReplace(message, "@", "31.out8", ReplaceAll);
        if (c.query == "select refused") {
            EXPECT_EQ(record.message.rfind("Msg_4002", 0), 0u) << record.message;
        } else {
            EXPECT_EQ(record.message, message);
        }
        EXPECT_EQ(File(job.outputFile), Lines{"old"});
        const Lines log = post.LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), ">>the run failed: " + job.outputFile + " is left as it was"),
                  log.end());
        for (const std::string& line : post.LogLines())
            EXPECT_EQ(line.find("p w\""), std::string::npos) << line;
    }
}

// A client that fails without a server error in its output (a refused login on the console, an
// exit code, a signal) fails the job, and the record carries what the client said.
TEST_F(SlotWorkerTest, AFailedClientIsAFailedJobWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        for (const std::string type : {"SQL_SCRIPT", "BCP"}) {
            SCOPED_TRACE(c.name + " " + type);
            standin_.SetScenario(c.scenario);
            RecordingPost post;
            const CurrentJob job = ScriptOrCopy(type, "35");
            const FinishedJobRecord record = RunOne(job, post);
            EXPECT_EQ(record.status, "Error");
            const std::string said = c.line == "Killed" ? "ended_by_signal..9" : ReduceErrorMessage(c.line);
            EXPECT_NE(record.message.find(said), std::string::npos) << record.message;
        }
    }
}

// A job whose client or session could not reach its server says which server and where: the board
// and the history name it. A failure of the server's own (a missing table) does not.
TEST_F(SlotWorkerTest, AFailureToReachTheServerNamesItAndItsAddress) {
    settings_.serverAddress = [](const CurrentJob&) { return std::string("dbhost.example:5000"); };
    const std::string server = "ase_" + kLong;
    struct Case {
        std::string query, scenario, message;
    };
    const Case cases[] = {
        {"select freetds", "[isql]\nmatch freetds\n! FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009\nexit 1\n",
         "cannot connect to " + server + " at dbhost.example:5000: exit_code..1 "
         "FreeTDS:_db-lib:_exiting_because_client_error_handler_returned_INT_EXIT_for_msgno_20009"},
        {"select openclient", "[isql]\nmatch openclient\n! CT-LIBRARY error:\n! \tct_connect(): network packet layer: internal net library error\nexit 2\n",
         "cannot connect to " + server + " at dbhost.example:5000: exit_code..2 CT-LIBRARY_error:"},
        {"select nosuchtable", kScenario, "Msg_208:_Invalid_object_name_'nosuchtable'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        standin_.SetScenario(c.scenario);
        RecordingPost post;
        const FinishedJobRecord record = RunOne(Script(1, "41", c.query, ".dlm"), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, c.message);
    }
    // A bulk copy, judged by bcp's own verdict, as FreeTDS's freebcp says it where nothing listens.
    {
        standin_.SetScenario(
            "[bcp]\n! Msg 20009, Level 9\n"
            "! Unable to connect: Adaptive Server is unavailable or does not exist (ASE1)\n"
            "exit 1\n");
        RecordingPost post;
        const FinishedJobRecord record = RunOne(ScriptOrCopy("BCP", "42"), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message.rfind("cannot connect to ASE1 at dbhost.example:5000: exit_code..1 ", 0),
                  0u)
            << record.message;
    }
    // An export whose tool never reached its server: named once, though the runner names it too.
    {
        settings_.clients.sqlPlus = ToolPath("sqlplus");
        standin_.SetScenario(
            "[exp]\n| EXP-00056: ORACLE error 12541 encountered\n| ORA-12541: TNS:no listener\n"
            "| EXP-00000: Export terminated unsuccessfully\nexit 1\n");
        RecordingPost post;
        const std::string dump = standin_.Path("scott.dmp");
        const FinishedJobRecord record =
            RunPlanned(OracleJob("43", "E", standin_.Path("43.log")),
                       OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + dump}), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(
            record.message,
            "cannot connect to orcl at dbhost.example:5000: EXP-00056:_ORACLE_error_12541_encountered")
            << record.message;
    }

    // The job's own session: a connect that reached nothing (class 08), and a refused login.
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    settings_.connectionString = [](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={sa};PWD={pw}";
    };
    const std::pair<std::string, std::string> refusals[] = {
        {"error 08001 20009 [FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist",
         "cannot connect to ASE1 at dbhost.example:5000: Unable to connect: Adaptive Server is unavailable or does not exist"},
        {"error 28000 4002 [stub][ASE]Login failed.", "Login failed."},
        // FreeTDS: the server's refusal, then its own "Unable to connect": the server answered.
        {"error 37000 4002 [FreeTDS][SQL Server]Login failed.\n"
         "  error 08001 0 [FreeTDS][SQL Server]Unable to connect to data source",
         "Login failed."},
        {"error 08S01 20009 [FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does "
         "not exist\n  error 08001 0 [FreeTDS][SQL Server]Unable to connect to data source",
         "cannot connect to ASE1 at dbhost.example:5000: Unable to connect: Adaptive Server is unavailable "
         "or does not exist; Unable to connect to data source"},
    };
    for (const auto& [error, message] : refusals) {
        SCOPED_TRACE(error);
        stub.WriteScript("connect\n  refuse\n  " + error + "\nend\n");
        RecordingPost post;
        const FinishedJobRecord record = RunOne(AseJob(2, "71", "DBOPTIONS", "", "DBOPTIONS.sql"), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, message);
    }
}

// A job's own session to an ASE that accepts the connection and never answers the login, through the
// real FreeTDS driver: the connect ends at the agent's login time-out, the job fails saying so and
// naming the server's address, and the login's socket is closed.
TEST_F(SlotWorkerTest, AJobsConnectTheServerNeverAnswersEndsAtTheLoginTimeOut) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    RecordingListener server(RecordingListener::Mode::Silent);
    ASSERT_GT(server.Port(), 0);
    ConnectThroughFreeTds(driver, server);
    const std::string port = std::to_string(server.Port());
    settings_.serverAddress = [port](const CurrentJob&) { return "127.0.0.1:" + port; };
    const CurrentJob job = AseJob(2, "71", "DBOPTIONS", "", "DBOPTIONS.sql");
    auto post = std::make_shared<RecordingPost>();
    auto worker = std::make_shared<SlotWorker>(job, HandOff(job), settings_, post);
    ASSERT_TRUE(EndsWithin([worker] { worker->Run(); })) << "the job's connect never ended";
    ASSERT_EQ(post->Records().size(), 1u);
    const FinishedJobRecord record = post->Records().front();
    EXPECT_EQ(record.status, "Error");
    EXPECT_EQ(record.message.rfind("cannot connect to ASE1 at 127.0.0.1:" + port + ": ", 0), 0u)
        << record.message;
    EXPECT_NE(record.message.find("The server did not answer the login within 30 s."), std::string::npos)
        << record.message;
    EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
        << "the login's socket stayed open";
    for (const std::string& line : post->LogLines())
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

// The same login cut by the agent's stop: the job ends at once "agent_stopped..", not at the login's
// time-out, and the login's socket is closed.
TEST_F(SlotWorkerTest, AStopEndsAJobsConnectTheServerNeverAnswers) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    RecordingListener server(RecordingListener::Mode::Silent);
    ASSERT_GT(server.Port(), 0);
    ConnectThroughFreeTds(driver, server);
    auto release = std::make_shared<std::atomic<bool>>(false);
    settings_.release = release.get();
    // A time-out no run of the suite reaches: only the stop ends the login.
    settings_.loginTimeoutSeconds = 3600;
    const CurrentJob job = AseJob(2, "72", "DBOPTIONS", "", "DBOPTIONS.sql");
    auto post = std::make_shared<RecordingPost>();
    auto worker = std::make_shared<SlotWorker>(job, HandOff(job), settings_, post);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([worker, release, done] {
        worker->Run();
        *done = true;
    }).detach();
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> received = server.Received();
            return !received.empty() && !received.front().empty();
        },
        std::chrono::seconds(60)));
    *release = true;
    // Should the stop not end the login, the server hangs up: the test fails instead of waiting.
    const bool ended = WaitFor([&] { return done->load(); }, std::chrono::seconds(60));
    if (!ended) server.HangUp();
    ASSERT_TRUE(ended || WaitFor([&] { return done->load(); }, std::chrono::minutes(2)));
    EXPECT_TRUE(ended) << "the stop waited on the login";
    ASSERT_EQ(post->Records().size(), 1u);
    EXPECT_EQ(post->Records().front().status, "Error");
    EXPECT_EQ(post->Records().front().message, "agent_stopped..");
    EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
        << "the login's socket stayed open";
}

TEST_F(SlotWorkerTest, ThreeSlotsAtOnceGiveTheSameBytes) {
    FinishedQueue queue;
    Lines log;
    std::mutex logMutex;
    SlotWorkers workers(settings_, queue, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(line);
    });
    // Each client waits at the gather until all three have come: run one after another, none of
    // them would record that it met the others.
    standin_.SetScenario("[isql]\nmatch slowly\ngather slots 3 met\nresult name id:n\nrow select | 1\n"
                         "row O'Brien \"q\" ^ | -2\n");
    std::vector<CurrentJob> jobs;
    for (int slot = 1; slot <= 3; ++slot)
        jobs.push_back(Script(slot, std::to_string(40 + slot), "select slowly", ".xls"));
    for (const CurrentJob& job : jobs) workers.Start(job, HandOff(job));
    std::vector<FinishedJobRecord> records;
    ASSERT_TRUE(WaitFor([&] {
        for (FinishedJobRecord& r : queue.TakeAll()) records.push_back(r);
        return records.size() >= 3;
    }, std::chrono::minutes(5)));
    ASSERT_EQ(records.size(), 3u);
    for (int rank = 1; rank <= 3; ++rank)
        EXPECT_TRUE(std::filesystem::exists(standin_.Path("gather-slots." + std::to_string(rank) + ".met")))
            << rank;
    std::string first;
    ASSERT_TRUE(ReadFileText(jobs[0].outputFile, first).ok());
    EXPECT_EQ(first, "name\tid\t\r\nselect\t1\t\r\n\"O'Brien \"\"q\"\" ^\"\t-2\t\r\n");
    for (const CurrentJob& job : jobs) {
        std::string bytes;
        ASSERT_TRUE(ReadFileText(job.outputFile, bytes).ok());
        EXPECT_EQ(bytes, first) << job.slot;
    }
    for (const FinishedJobRecord& r : records) EXPECT_EQ(r.status, "Successful") << r.slot;
    std::lock_guard<std::mutex> lock(logMutex);
    for (const char* tag : {"--threadexecute EX1 ", "--threadexecute EX2 ", "--threadexecute EX3 "})
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind(tag, 0) == 0;
        })) << tag;
    // Only slot 1 writes its construction lines.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("--> ex", 0) == 0; }),
              2);
}

TEST_F(SlotWorkerTest, StopLeavesTheWaitedOnClientRunning) {
    FinishedQueue queue;
    Lines log;
    std::mutex logMutex;
    auto workers = std::make_unique<SlotWorkers>(settings_, queue, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(line);
    });
    const CurrentJob job = Script(3, "51", "select waitforever", ".tab");
    workers->Start(job, HandOff(job));
    // The client has started once the stand-in logged its run.
    WaitFor([this] { return !standin_.Log().empty(); }, std::chrono::seconds(60));
    ASSERT_EQ(standin_.Log().size(), 1u);
    // A worker that waited for its client would still be waiting at the bound, left there without
    // its record: the record found at once says the stop did not wait.
    workers->ReleaseAndJoin(std::chrono::minutes(2));
    const std::vector<FinishedJobRecord> records = queue.TakeAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "agent_stopped..");
    workers.reset();
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : log)
            if (line.rfind("ex3>>client left running at stop, pid ", 0) == 0)
                pid = std::stoi(line.substr(38));
    }
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessRuns(pid));  // still running (a zombie is not) after its worker has gone
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

TEST_F(SlotWorkerTest, ProgramsBulkCopiesAndOracleScripts) {
    // An external program: its exit status is its only failure signal; the output is an empty file.
    struct ProgramCase {
        std::string command, status, message;
    } programs[] = {
        {"/bin/sh -c \"echo fine; exit 0\"", "Successful", ""},
        {"/bin/sh -c \"echo out; echo; echo 'cp: no such file' >&2; echo more >&2; exit 3\"", "Error",
         "exit_code..3 cp: no such file"},
        {"/bin/sh -c \"kill -9 $$\"", "Error", "ended_by_signal..9"},
    };
    for (const ProgramCase& c : programs) {
        RecordingPost post;
        CurrentJob job;
        job.slot = 2;
        job.jobId = "61";
        job.jobType = "EXTERNAL_EXE";
        job.dumpLoadKind = "EE";
        job.command = c.command;
        job.outputFile = "61.out8";
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, c.status) << c.command;
        EXPECT_EQ(record.message, c.message) << c.command;
        EXPECT_EQ(File(standin_.Path("61.out8")), Lines{});
    }
    std::filesystem::create_directories(standin_.Path("bcp dir"));
    for (const auto& [table, status] : std::vector<std::pair<std::string, std::string>>{
             {"pubs2..authors", "Successful"}, {"nosuchtable", "Error"}}) {
        // bcp's console is its output: a failed copy fails the job.
        if (status == "Error")
            standin_.SetScenario("[bcp]\nmsg 208 16 1 Invalid object name 'nosuchtable'.\n");
        RecordingPost post;
        CurrentJob job = AseJob(1, "62", "BCP", "", ".out8");
        job.param1 = table;
        job.param2 = standin_.Path("bcp dir");
        job.outFormat = "out";
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, status) << table;
        const auto runs = standin_.Log();
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().passwordFrom, "stdin");
        // bcp writes a work beside the folder's file, placed there once the copy got through.
        EXPECT_TRUE(IsBesideWorkOf(runs.back().args[2], standin_.Path("bcp dir") + "/ASE1_" + table + ".bcp"))
            << runs.back().args[2];
        EXPECT_EQ(FileExists(standin_.Path("bcp dir") + "/ASE1_" + table + ".bcp"), status == "Successful");
    }
    standin_.SetScenario(kScenario);
    {
        // A user's Oracle script runs from a private copy beside it; the user's file is unchanged.
        RecordingPost post;
        CurrentJob job = Script(3, "63", "select name, id from t;", ".dlm", "ORA");
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        EXPECT_EQ(File(job.param1), (Lines{"select name, id from t;", "go"}));
        const std::string copy = job.param1 + "63.sql";
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(File(copy).at(4), "spool 63.out8");
        const auto runs = standin_.Log();
        EXPECT_EQ(runs.back().args, Lines{"/nolog"});
        EXPECT_EQ(runs.back().passwordFrom, "connect");
        EXPECT_EQ(File(job.outputFile), (Lines{"NAME;ID;", "from;7;"}));
    }
}

// A user's Oracle script with a SPOOL of its own: its rows reach the report and its failed statement
// fails the job, named by the line sqlplus shows above its error.
TEST_F(SlotWorkerTest, AnOracleScriptsOwnSpoolHidesNoFailedStatement) {
    standin_.SetScenario(
        "[sqlplus]\nresult ENAME SAL:n\nrow KING | 5000\n"
        "| delete from audit_log where created < sysdate - 90\n|             *\n"
        "ora 1031 insufficient privileges\n");
    RecordingPost post;
    CurrentJob job = Script(3, "64", "", ".dlm", "ORA");
    ASSERT_TRUE(WriteTextLines(job.param1, {"spool /home/dba/logs/purge.lst", "select ename, sal from emp;",
                                            "delete from audit_log where created < sysdate - 90;",
                                            "spool off"})
                    .ok());
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Error");
    EXPECT_EQ(record.message,
              "ORA-01031:_insufficient_privileges,_in:_delete_from_audit_log_where_created_<_sysdate_-_90");
}

namespace {

// The owner and option listings as the isql stand-in returns them, for the catalogue scripts.
const char* kListing = R"([isql]
result name
row master
row pubs 2
row o'db
)";

// The catalogue: "pubs 2" has no alias row, so its owner comes from master; an alias of another
// database's owner must not answer; D has a bit without a row (8) and a composite row (12), D2 a
// trunc. option.
const char* kCatalogue = R"(dbms Adaptive Server Enterprise
match regex ^use
end
match regex sysalternates(.|\n)*d.name = N?'master'
  columns VARCHAR(30)
  row sa
end
match regex sysalternates
  columns VARCHAR(30)
end
match regex suser_name\(d.suid\)(.|\n)*N?'pubs 2'
  columns VARCHAR(30)
  row O'Owner
end
match regex suser_name\(d.suid\)
  columns VARCHAR(30)
end
match regex type = 'D2'
  columns INT | VARCHAR(30)
  row 1 | allow nulls by default
  row 4 | trunc. log on chkpt.
end
match regex type = 'D'
  columns INT | VARCHAR(30)
  row 4 | select into/bulkcopy/pllsort
  row 12 | composite
  row 16 | trunc log on chkpt.x
  row 1024 | read only
end
match regex status2 from master..sysdatabases where name = N?'master'
  columns INT
  row 0
end
match regex status2 from master..sysdatabases where name = N?'pubs 2'
  columns INT
  row 5
end
match regex status2
  columns INT
  row 0
end
match regex status from master..sysdatabases where name = N?'pubs 2'
  columns INT
  row 1036
end
match regex status from
  columns INT
  row 8
end
)";

}  // namespace

// A bulk copy whose folder others can write: bcp gets a work beside the data file, on its own disk and
// never in the install directory; what it copied out is placed there afterwards, what it copies in it
// reads under a second name of the file. Where the folder lacks the sticky bit (a DBA group's 0775
// folder), bcp reaches the work through the folder the agent holds open for it.
TEST_F(SlotWorkerTest, ABulkCopyInAFolderOthersCanWriteGoesThroughAWorkBesideItsFile) {
    const std::string shared = standin_.Path("shared"), group = standin_.Path("group"), mine = standin_.Path("mine");
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(group);
    std::filesystem::create_directories(mine);
    ::chmod(shared.c_str(), 01777);
    ::chmod(group.c_str(), 0777);
    standin_.SetScenario("[bcp]\n> row 1\n> row \"2\" ^\n| Starting copy...\n| 2 rows copied.\n");
    struct Case {
        std::string direction, folder;
        bool beside, throughFd;
    } cases[] = {{"out", shared, true, false}, {"in", shared, true, false}, {"out", group, true, true},
                 {"in", group, true, true},    {"in", mine, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction + " " + c.folder);
        const std::string data = c.folder + "/ASE1_pubs2..authors.bcp";
        if (c.direction == "in") {
            ASSERT_TRUE(WriteTextLines(data, {"row 1", "row \"2\" ^"}).ok());
        }
        RecordingPost post;
        CurrentJob job = AseJob(1, "71", "BCP", "", ".out8");
        job.param1 = "pubs2..authors";
        job.param2 = c.folder;
        job.outFormat = c.direction;
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const clientstandin::LogRecord run = standin_.Log().back();
        const std::string given = run.args.at(2);
        if (c.beside)
            EXPECT_TRUE(IsBesideWorkOf(given, data)) << given;
        else
            EXPECT_EQ(given, data);
        EXPECT_EQ(given.rfind("/dev/fd/", 0) == 0, c.throughFd) << given;
        EXPECT_EQ(File(data), (Lines{"row 1", "row \"2\" ^"}));
        if (c.direction == "in") {
            EXPECT_EQ(run.File("ASE1_pubs2..authors.bcp"), (Lines{"row 1", "row \"2\" ^"}));
        } else {
            struct stat st {};
            ASSERT_EQ(::stat(data.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        // Nothing of the work is left, here or in the install directory.
        EXPECT_FALSE(FileExists(standin_.Path("71.bcp8")));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.folder), std::filesystem::directory_iterator()),
                  1);
        DeleteFileIfExists(data);
    }
}

// bcp ending 0 after a copy that failed: its own failure line makes the job "Error" and is its
// message.
TEST_F(SlotWorkerTest, ABcpThatEndsZeroAfterAFailureLineFails) {
    const struct {
        std::string line, message;
    } cases[] = {
        {"bcp copy in failed", "bcp_copy_in_failed"},
        {"3 rows rejected by server", "3_rows_rejected_by_server"},
        {"Server Message: SYB1 - Msg 1105, Level 17, State 4:",
         "Server_Message:_SYB1_-_Msg_1105,_Level_17,_State_4:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string data = standin_.Path("bcp in/ASE1_pubs2..authors.bcp");
        std::filesystem::create_directories(standin_.Path("bcp in"));
        ASSERT_TRUE(WriteTextLines(data, {"row 1"}).ok());
        standin_.SetScenario("[bcp]\n| Starting copy...\n| " + c.line + "\n| 1 rows copied.\nexit 0\n");
        RecordingPost post;
        CurrentJob job = AseJob(1, "73", "BCP", "", ".out8");
        job.param1 = "pubs2..authors";
        job.param2 = standin_.Path("bcp in");
        job.outFormat = "in";
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, c.message);
    }
}

// A bulk tool's run is what the tool itself says of it: SQL Server's bcp refusing every row ends 0
// with its SQLState pairs and "0 rows copied.", which fail the copy (and so does a count of 0 from a
// data file with rows); an export or import that ends "with warnings" got through: its dump is placed
// and the warning is the job's message; one that ends "unsuccessfully" leaves last night's dump.
TEST_F(SlotWorkerTest, BulkToolsAreJudgedByTheirOwnVerdict) {
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    const std::string data = mine + "/MSS1_pubs..authors.bcp", dump = mine + "/scott.dmp";
    const struct Case {
        const char* what;
        std::string scenario;
        std::string kind;  // "in" or "out" for a bulk copy, else "E" or "I"
        std::string status, message;
        Lines file;  // the data file or dump after the run
    } cases[] = {
        {"refused rows",
         "[bcp]\n| Starting copy...\n| SQLState = 22001, NativeError = 0\n"
         "| Error = [Microsoft][ODBC Driver 17 for SQL Server]String data, right truncation\n"
         "| SQLState = 22001, NativeError = 0\n"
         "| Error = [Microsoft][ODBC Driver 17 for SQL Server]String data, right truncation\n|\n"
         "| 0 rows copied.\n| Network packet size (bytes): 4096\nexit 0\n",
         "in", "Error", "String_data,_right_truncation", {"a row", "another row"}},
        {"nothing copied in", "[bcp]\n| Starting copy...\n|\n| 0 rows copied.\n", "in", "Error",
         "0_rows_copied_from_a_data_file_of_20_bytes", {"a row", "another row"}},
        {"copied out", "[bcp]\n> row 1\n| Starting copy...\n| 1 rows copied.\n", "out", "Successful", "",
         {"row 1"}},
        {"export with warnings",
         "[exp]\n> tonight\n| . . exporting table SALES 10 rows exported\n"
         "| EXP-00091: Exporting questionable statistics.\n"
         "| Export terminated successfully with warnings.\n",
         "E", "Successful", "warnings..EXP-00091:_Exporting_questionable_statistics.", {"tonight"}},
        {"import with warnings",
         "[imp]\n| IMP-00015: following statement failed because the object already exists:\n"
         "|  \"CREATE SEQUENCE \"ORDER_SEQ\" MINVALUE 1 START WITH 1001\"\n"
         "| Import terminated successfully with warnings.\n",
         "I", "Successful",
         "warnings..IMP-00015:_following_statement_failed_because_the_object_already_exists:"
         "_\"CREATE_SEQUENCE_\"ORDER_SEQ\"_MINVALUE_1_START_WITH_1001\"",
         {"last night"}},
        // A table already there keeps its own rows, none of the dump's: no success.
        {"import skipped a table",
         "[imp]\n| IMP-00015: following statement failed because the object already exists:\n"
         "|  \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER(4, 0))\"\n"
         "| Import terminated successfully with warnings.\n",
         "I", "Error",
         "IMP-00015:_following_statement_failed_because_the_object_already_exists:"
         "_\"CREATE_TABLE_\"EMP\"_(\"EMPNO\"_NUMBER(4,_0))\"",
         {"last night"}},
        {"import rolled back",
         "[imp]\n| IMP-00058: ORACLE error 1653 encountered\n"
         "| ORA-01653: unable to extend table SCOTT.AUDIT_LOG by 1024 in tablespace USERS\n"
         "| IMP-00028: partial import of previous table rolled back: 150000 rows rolled back\n"
         "| Import terminated successfully with warnings.\n",
         "I", "Error", "IMP-00058:_ORACLE_error_1653_encountered", {"last night"}},
        // An error exp went on after: what it was writing is missing, the last whole dump stays.
        {"export went on after an error",
         "[exp]\n> short\n| EXP-00056: ORACLE error 1403 encountered\n| ORA-01403: no data found\n"
         "| Export terminated successfully with warnings.\n",
         "E", "Error", "EXP-00056:_ORACLE_error_1403_encountered", {"last night"}},
        {"export failed",
         "[exp]\n> half\n| EXP-00002: error in writing to export file\n"
         "| EXP-00000: Export terminated unsuccessfully\nexit 1\n",
         "E", "Error", "EXP-00002:_error_in_writing_to_export_file", {"last night"}},
        // A table's rows lost on the way: "with warnings" and exit 0, yet no whole dump.
        {"export lost rows",
         "[exp]\n> short\n| . . exporting table                            EMP\n"
         "| EXP-00008: ORACLE error 1555 encountered\n| ORA-01555: snapshot too old\n"
         "| Export terminated successfully with warnings.\n",
         "E", "Error", "EXP-00008:_ORACLE_error_1555_encountered", {"last night"}},
        {"import rejected rows",
         "[imp]\n| IMP-00019: row rejected due to ORACLE error 1653\n"
         "| ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS\n"
         "| Import terminated successfully with warnings.\n",
         "I", "Error", "IMP-00019:_row_rejected_due_to_ORACLE_error_1653", {"last night"}},
    };
    int n = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteTextLines(data, {"a row", "another row"}).ok());
        ASSERT_TRUE(WriteTextLines(dump, {"last night"}).ok());
        standin_.SetScenario(c.scenario);
        const std::string id = std::to_string(++n);
        CurrentJob job;
        if (c.kind == "in" || c.kind == "out") {
            job = AseJob(1, id, "BCP", "", ".out8");
            job.source = job.server = "MSS1";
            job.serverType = "SQL";
            job.param1 = "pubs..authors";
            job.param2 = mine;
            job.outFormat = c.kind;
        } else {
            job = OracleJob(id, c.kind, mine + "/" + id + ".log");
        }
        RecordingPost post;
        const std::string owner = c.kind == "I" ? "FROMUSER=scott" : "OWNER=scott";
        const FinishedJobRecord record =
            c.kind == "E" || c.kind == "I"
                ? RunPlanned(job, OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + dump, owner}), post)
                : RunOne(job, post);
        EXPECT_EQ(record.status, c.status);
        EXPECT_EQ(record.message, c.message);
        EXPECT_EQ(File(c.kind == "in" || c.kind == "out" ? data : dump), c.file);
    }
}

// A bulk copy's direction as DBAs type it: "IN" and " Out " are read as in and out, and bcp is given
// them so; anything else runs nothing.
TEST_F(SlotWorkerTest, ABulkCopysDirectionIsReadFoldedOrRefused) {
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    const std::string data = mine + "/ASE1_pubs2..authors.bcp";
    standin_.SetScenario("[bcp]\n> copied out\n| Starting copy...\n| 1 rows copied.\n");
    const struct Case {
        std::string stored, given, status, message;
    } cases[] = {{"IN", "in", "Successful", ""},
                 {" Out ", "out", "Successful", ""},
                 {"sideways", "", "Error", "invalid_bcp_direction..sideways"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WriteTextLines(data, {"to copy in"}).ok());
        const size_t runs = standin_.Log().size();
        RecordingPost post;
        CurrentJob job = AseJob(1, "69", "BCP", "", ".out8");
        job.param1 = "pubs2..authors";
        job.param2 = mine;
        job.outFormat = c.stored;
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, c.status) << record.message;
        EXPECT_EQ(record.message, c.message);
        const auto log = standin_.Log();
        if (c.given.empty()) {
            EXPECT_EQ(log.size(), runs);
            EXPECT_EQ(File(data), Lines{"to copy in"});
            continue;
        }
        ASSERT_EQ(log.size(), runs + 1);
        EXPECT_EQ(log.back().args.at(1), c.given);
        // bcp in read the file the job names; bcp out replaced it.
        EXPECT_EQ(File(data), c.given == "in" ? Lines{"to copy in"} : Lines{"copied out"});
    }
}

// A table ASE's bcp would cut or misread fails the job before any client runs, saying which; a
// name written delimited reaches bcp as that bcp reads it.
TEST_F(SlotWorkerTest, ABulkCopyOfATableBcpCannotNameRunsNothing) {
    standin_.SetScenario("[bcp]\n| 1 rows copied.\n");
    std::filesystem::create_directories(standin_.Path("bcp dir"));
    struct Case {
        std::string table, status, message;
    } cases[] = {{"pubs2..t^x", "Error", "invalid_bcp_table..pubs2..t^x"},
                 {"pubs2..[key]", "Error", "invalid_bcp_table..pubs2..[key]"},
                 {"a.b.c.d", "Error", "invalid_bcp_table..a.b.c.d"},
                 {"[pubs2].dbo.[authors]", "Successful", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const size_t before = standin_.Log().size();
        RecordingPost post;
        CurrentJob job = AseJob(1, "72", "BCP", "", ".out8");
        job.param1 = c.table;
        job.param2 = standin_.Path("bcp dir");
        job.outFormat = "out";
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, c.status) << record.message;
        EXPECT_EQ(record.message, c.message);
        const auto runs = standin_.Log();
        if (c.status == "Error") {
            EXPECT_EQ(runs.size(), before);
        } else {
            ASSERT_EQ(runs.size(), before + 1);
            EXPECT_EQ(runs.back().args.at(0), "pubs2.dbo.authors");
        }
    }
}

// An export and an import whose dump and log lie in a folder others can write: the tools get a work
// beside the dump in their parameter file; the dump is placed after the export, read under a second
// name by the import, and the tool's log is the run's output, saved at the job's output file.
TEST_F(SlotWorkerTest, ExportAndImportFilesInAFolderOthersCanWriteGoThroughWorkFiles) {
    const std::string shared = standin_.Path("shared");
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    standin_.SetScenario(
        "[exp]\n> dump bytes\n| Export terminated successfully without warnings.\n"
        "[imp]\n| Import terminated successfully without warnings.\n");
    for (const std::string kind : {"E", "I"}) {
        SCOPED_TRACE(kind);
        RecordingPost post;
        CurrentJob job = OracleJob("72", kind, shared + "/" + kind + ".log");
        const std::string owner = kind == "E" ? "OWNER=scott" : "FROMUSER=scott";
        const FinishedJobRecord record =
            RunPlanned(job, OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + shared + "/scott.dmp", owner}), post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const clientstandin::LogRecord run = standin_.Log().back();
        EXPECT_EQ(run.args, Lines{"parfile=72.sql8"});
        const std::optional<Lines> parfile = run.File("72.sql8");
        // The tool is asked for its progress: a big table's rows move without a line of the log.
        ASSERT_TRUE(parfile && parfile->size() == 5u);
        EXPECT_EQ((*parfile)[1].rfind("FILE=", 0), 0u);
        EXPECT_TRUE(IsBesideWorkOf((*parfile)[1].substr(5), shared + "/scott.dmp")) << (*parfile)[1];
        EXPECT_EQ((*parfile)[3], "LOG=72.out8");
        EXPECT_EQ((*parfile)[4], "FEEDBACK=1000");
        EXPECT_EQ(File(shared + "/scott.dmp"), Lines{"dump bytes"});
        if (kind == "I") {
            EXPECT_EQ(run.File("/scott.dmp"), Lines{"dump bytes"});
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), std::filesystem::directory_iterator()),
                  kind == "E" ? 2 : 3);
        EXPECT_EQ(File(job.param2),
                  Lines{kind == "E" ? "Export terminated successfully without warnings."
                                    : "Import terminated successfully without warnings."});
        EXPECT_FALSE(FileExists(standin_.Path("72.dmp8")));
    }
}

// A bcp out and an export failing midway into the user's own folder: the client wrote a work file
// of the job, so last night's file stays whole and no part of tonight's is left under its name.
TEST_F(SlotWorkerTest, ABcpOutOrExportFailingMidwayLeavesLastNightsFile) {
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    standin_.SetScenario("[bcp]\n> partial row\n| Starting copy...\ncrash kill\n"
                         "[exp]\n> partial dump\n! EXP-00002: error in writing to export file\nexit 1\n");
    const std::string data = mine + "/ASE1_pubs2..authors.bcp", dump = mine + "/scott.dmp";
    ASSERT_TRUE(WriteTextLines(data, {"last night"}).ok());
    ASSERT_TRUE(WriteTextLines(dump, {"last night"}).ok());
    {
        RecordingPost post;
        CurrentJob job = AseJob(1, "74", "BCP", "", ".out8");
        job.param1 = "pubs2..authors";
        job.param2 = mine;
        job.outFormat = "out";
        EXPECT_EQ(RunOne(job, post).status, "Error");
        EXPECT_TRUE(IsBesideWorkOf(standin_.Log().back().args.at(2), data)) << standin_.Log().back().args.at(2);
    }
    {
        RecordingPost post;
        CurrentJob job = OracleJob("75", "E", mine + "/exp.log");
        EXPECT_EQ(RunPlanned(job, OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + dump + " OWNER=scott"}), post).status,
                  "Error");
        const std::optional<Lines> parfile = standin_.Log().back().File("75.sql8");
        ASSERT_TRUE(parfile && parfile->size() == 4u);
        const std::string file = (*parfile)[1].substr(5, (*parfile)[1].find(' ') - 5);
        EXPECT_TRUE(IsBesideWorkOf(file, dump)) << (*parfile)[1];
        EXPECT_EQ((*parfile)[1], "FILE=" + file + " OWNER=scott");
        EXPECT_EQ((*parfile)[2], "LOG=75.out8");
    }
    EXPECT_EQ(File(data), Lines{"last night"});
    EXPECT_EQ(File(dump), Lines{"last night"});
    // Tonight's part went with the failed runs: the folder holds last night's files alone.
    Lines names;
    for (const auto& e : std::filesystem::directory_iterator(mine)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"ASE1_pubs2..authors.bcp", "exp.log", "scott.dmp"}));
    EXPECT_FALSE(FileExists(standin_.Path("74.bcp8")));
    EXPECT_FALSE(FileExists(standin_.Path("75.dmp8")));
}

// An export larger than the disk of the install folder: the dump is written beside its file, on the
// disk it goes to, and placed there whole; nothing of it passes through the install folder.
TEST_F(SlotWorkerTest, AnExportLargerThanTheInstallFoldersDiskIsWrittenBesideItsFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small filesystem of its own needs root to mount";
    TempDir install("velmora-smallinstall-");
    if (::mount("tmpfs", install.path().c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{install.path()};
    settings_.dir = install.path();
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    const std::string row(100, 'd');
    std::string scenario = "[exp]\n";
    for (int i = 0; i < 30000; ++i) scenario += "> " + row + "\n";
    standin_.SetScenario(scenario + "| Export terminated successfully without warnings.\n");
    CurrentJob job = OracleJob("81", "E", mine + "/exp.log");
    RecordingPost post;
    const FinishedJobRecord record =
        RunPlanned(job, OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + mine + "/big.dmp", "OWNER=scott"}), post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    const FileStamp dump = StampOfFile(mine + "/big.dmp");
    ASSERT_TRUE(dump.exists);
    EXPECT_GE(dump.size, 30000u * 100u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), std::filesystem::directory_iterator()), 2);
}

// An import whose INDEXFILE= lies in a folder others can write, on the FILE= line: imp writes a work
// file of the job, placed there after the run; a PARFILE= there is refused before imp runs.
TEST_F(SlotWorkerTest, AnImportsIndexFileInASharedFolderGoesThroughAWorkFile) {
    const std::string shared = standin_.Path("shared");
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    standin_.SetScenario("[imp]\n| Import terminated successfully without warnings.\n");
    ASSERT_TRUE(WriteTextLines(standin_.Path("scott.dmp"), {"dump"}).ok());
    for (const bool parfile : {false, true}) {
        SCOPED_TRACE(parfile ? "PARFILE" : "INDEXFILE");
        const size_t runs = standin_.Log().size();
        RecordingPost post;
        CurrentJob job = OracleJob("76", "I", standin_.Path("imp.log"));
        const std::string second = parfile ? "PARFILE=" + shared + "/more.par" : "INDEXFILE=" + shared + "/idx.sql";
        const FinishedJobRecord record = RunPlanned(
            job, OracleDefinition({"USERID=scott/pw@orcl", "FILE=" + standin_.Path("scott.dmp") + " " + second, "FROMUSER=scott"}),
            post);
        if (parfile) {
            EXPECT_EQ(record.status, "Error");
            EXPECT_EQ(record.message, "unsafe_dump_file.." + shared + "/more.par");
            // The checks ran through sqlplus; imp never started.
            const std::vector<clientstandin::LogRecord> log = standin_.Log();
            EXPECT_TRUE(std::none_of(log.begin() + static_cast<long>(runs), log.end(),
                                     [](const clientstandin::LogRecord& r) { return r.tool == "imp"; }));
        } else {
            EXPECT_EQ(record.status, "Successful") << record.message;
            const std::optional<Lines> parfile = standin_.Log().back().File("76.sql8");
            ASSERT_TRUE(parfile && parfile->size() == 5u);
            const std::string head = "FILE=" + standin_.Path("scott.dmp") + " INDEXFILE=";
            EXPECT_EQ((*parfile)[1].rfind(head, 0), 0u) << (*parfile)[1];
            EXPECT_TRUE(IsBesideWorkOf((*parfile)[1].substr(head.size()), shared + "/idx.sql")) << (*parfile)[1];
            EXPECT_EQ((*parfile)[2], "FROMUSER=scott");
            EXPECT_EQ((*parfile)[3], "LOG=76.out8");
        }
    }
}

// Another user plants a link or an empty 0666 file of theirs where a job's client writes, in a
// folder everyone may write, after the agent looked at the job's output: the client writes its own
// work file, and the result is not placed through their link nor into their file. The run ends
// "Error"; the file the link names and their file stay as they were, and the rows go to neither.
TEST_F(SlotWorkerTest, NoClientWritesWhereAnotherUserPlantedALinkOrAFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's link or file needs root to plant";
    const std::string shared = standin_.Path("shared");
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string victim = standin_.Path("victim.txt");
    struct Case {
        const char* type;
        bool link;
    } cases[] = {{"SQL_SCRIPT", true}, {"SQL_SCRIPT", false}, {"BCP", true}, {"BCP", false}};
    int n = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.link ? " link" : " file"));
        ASSERT_TRUE(WriteTextLines(victim, {"keep"}).ok());
        const std::string id = std::to_string(++n);
        CurrentJob job;
        std::string written;
        if (std::string(c.type) == "BCP") {
            job = AseJob(1, id, "BCP", "", ".out8");
            job.param1 = "pubs2..authors";
            job.param2 = shared;
            job.outFormat = "out";
            written = shared + "/ASE1_pubs2..authors.bcp";
        } else {
            job = Script(1, id, "select 1", ".dlm");
            job.param2 = job.outputFile = shared + "/report" + id + ".dlm";
            written = job.param2;
        }
        const std::string plant =
            c.link ? "plant link 4321 " + written + " " + victim : "plant file 4321 " + written;
        standin_.SetScenario("[isql]\n" + plant + "\nresult name id:n\nrow secret | 1\n[bcp]\n" + plant +
                             "\n> secret row\n| Starting copy...\n| 1 rows copied.\n");
        RecordingPost post;
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, "unable_to_save_file..." + written);
        EXPECT_EQ(File(victim), Lines{"keep"});
        struct stat st {};
        ASSERT_EQ(::lstat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
        if (!c.link) {
            EXPECT_EQ(st.st_size, 0);
        }
        DeleteFileIfExists(written);
    }
}

TEST_F(SlotWorkerTest, CatalogueScriptsOverTheWorkersSession) {
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    stub.WriteScript(kCatalogue);
    standin_.SetScenario(kListing);
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={sa};PWD={pw}";
    };
    struct Case {
        std::string type;
        Lines script;  // after the header
    };
    const std::vector<Case> cases = {
        {"DATABASE_OWNERS",
         {"use master", "go", "exec sp_changedbowner 'sa'", "go", "use [pubs 2]", "go",
          "exec sp_changedbowner 'O''Owner'", "go", "use [o'db]", "go"}},
        {"DBOPTIONS",
         // Read only last: the database takes no option after it.
         {"exec sp_dboption 'pubs 2','select into/bulkcopy/pllsort',true", "go",
          "exec sp_dboption 'pubs 2','allow nulls by default',true", "go",
          "exec sp_dboption 'pubs 2','read only',true", "go", "use [pubs 2]", "go", "checkpoint", "go",
          "use master", "go"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingPost post;
        const CurrentJob job = AseJob(2, "71", c.type, "", c.type + ".sql");
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const Lines file = File(job.outputFile);
        ASSERT_GE(file.size(), 5u);
        EXPECT_EQ(file[0], (c.type == "DBOPTIONS" ? "-- dboptions script for server : ASE1"
                                                  : "-- dbowners script for server : ASE1"));
        EXPECT_EQ(Lines(file.begin() + 5, file.end()), c.script);
    }

    // A SQL Server 2019 data source (the version dsn9.dat holds): its options as "alter database",
    // sp_dboption being gone from that server.
    {
        RecordingPost post;
        standin_.SetScenario(std::string(kListing) + "[osql]\nresult name\nrow pubs 2\n");
        CurrentJob job = AseJob(2, "72", "DBOPTIONS", "", "DBOPTIONS2019.sql");
        job.serverType = "SQL";
        job.version = "20190";
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const Lines file = File(job.outputFile);
        EXPECT_NE(std::find(file.begin(), file.end(), "alter database [pubs 2] set READ_ONLY"), file.end())
            << ::testing::PrintToString(file);
        for (const std::string& line : file) EXPECT_EQ(line.find("sp_dboption"), std::string::npos) << line;
    }

    // A refused connect (the night the server is down): no client starts, and the scripts and report
    // of the last good runs stay as they were.
    stub.WriteScript("connect\n  refuse\n  error 28000 4002 [stub][ASE]Login failed.\nend\n");
    const size_t runs = standin_.Log().size();
    for (const std::string type : {"SQL_SCRIPT", "DBOPTIONS"}) {
        SCOPED_TRACE(type);
        RecordingPost post;
        CurrentJob job = type == "DBOPTIONS" ? AseJob(2, "71", type, "", "DBOPTIONS.sql")
                                             : Script(1, "72", "select reportme", ".dlm");
        job.source = "ASE1";
        const Lines before = type == "DBOPTIONS" ? File(job.outputFile) : Lines{"last good report"};
        ASSERT_TRUE(WriteTextLines(job.outputFile, before).ok());
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, "Login failed.");
        EXPECT_EQ(File(job.outputFile), before);
    }
    EXPECT_EQ(standin_.Log().size(), runs);
}

// A catalogue job over the worker's session waits on its server no longer than its bound: the
// statement is cancelled there and the job fails naming the server, its last good script kept.
// Each catalogue kind, and the create-database list's segment query.
TEST_F(SlotWorkerTest, ACatalogueStatementPastItsBoundIsCancelledAndTheJobFails) {
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    // The server behind a lock: every statement waits a minute, unless cancelled.
    stub.WriteScript("dbms Adaptive Server Enterprise\nmatch any\n  sleep 60000\n  columns VARCHAR(30)\nend\n");
    standin_.SetScenario(kListing);
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={sa};PWD={pw}";
    };
    settings_.statementBound = std::chrono::seconds(1);
    for (const std::string type : {"DATABASE_OWNERS", "DBOPTIONS"}) {
        SCOPED_TRACE(type);
        stub.ClearLog();
        RecordingPost post;
        const CurrentJob job = AseJob(2, "71", type, "", type + ".sql");
        ASSERT_TRUE(WriteTextLines(job.outputFile, {"-- last good script"}).ok());
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, "ASE1 did not answer within 1 s; the statement was cancelled");
        const std::vector<std::string> kinds = stub.Kinds();
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), "CANCEL"), kinds.end());
        EXPECT_EQ(File(job.outputFile), Lines{"-- last good script"});
    }
}

namespace {

// A server for the steps of a load: the database is there, the dump fits it, one session on it,
// 'allow updates' off; two full backups in the SQL Server file; the Oracle user SCOTT.
const char* kLoadServer = R"([isql osql]
match sysdatabases where name
result one
row 1
[isql]
match sysusages
result size:n page:n
row 102400 | 2
[isql]
match headeronly
| This is a database dump of database ID 5, name 'pubs2', from lsize=20000 x
[osql]
match restore headeronly
result BackupName BackupType:n Position:n DatabaseName BackupFinishDate
row pubs2 full | 1 | 1 | pubs2 | 2026-01-10 23:01:05.000
row pubs2 full | 1 | 2 | pubs2 | 2026-01-12 23:01:05.000
[isql osql]
match sysprocesses
result spid:n login host started
row 12 | sa | h1 | 3342
[isql osql]
match select value from master..sysconfigures
result value:n
row 0
[sqlplus]
match dba_users u
result U S D T P Q B H
row SCOTT | OPEN | USERS | TEMP | DEFAULT | USERS | -1 | F894844C34402B67
[sqlplus]
match v$session
result SID SERIAL
row 31 | 7
[imp]
| . importing SCOTT's objects into SCOTT
| Import terminated successfully without warnings.
)";

DumpLoadDefinition LoadDefinition(const std::string& server) {
    DumpLoadDefinition d;
    d.name = "nightly";
    d.devtype = server == "ORA" ? "A" : "F";
    d.onlinedb = d.agu = "Y";
    if (server == "SYB") {
        d.dbname = "pubs2";
        d.lines = {"Load Database pubs2 From '/d/pubs2.dmp'"};
    } else if (server == "SQL") {
        d.dbname = "pubs2";
        d.lines = {"Restore Database pubs2 From DISK='/b/p.bak' WITH replace"};
    } else {
        d.table = BnrTable::Ora;
        d.orauser = "SCOTT";
        d.orapass = "tiger";
        d.lines = {"USERID=SCOTT/********@ORA1", "FILE=/exp/x.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"};
    }
    return d;
}

}  // namespace

// A load that keeps its users walks the window's steps, one client run each: the dump read, the users
// copied, the sessions ended, the load, online, the users put back, the copies dropped.
TEST_F(SlotWorkerTest, ALoadWalksItsPlanStepByStep) {
    standin_.SetScenario(kLoadServer);
    struct Case {
        std::string server, version;
        Lines scripts;
        std::string load;
    };
    const Case cases[] = {
        // The copies put in place of the older ones after the kill, just before the load.
        {"SYB",
         "157",
         {"91.sql88", "91.sql80", "91.sql81", "91.sql83", "91.sql83", "91.kill", "91.sql83", "91.sql8",
          "91.sql84", "91.sql85", "91.sql85", "91.sql86"},
         "Load Database pubs2 From '/d/pubs2.dmp'"},
        // The newest set of the file, not the oldest.
        {"SQL",
         "20000",
         {"91.sql87", "91.sql80", "91.sql81", "91.sql83", "91.sql83", "91.kill", "91.sql83", "91.sql8",
          "91.sql85", "91.sql85", "91.sql86"},
         "Restore Database pubs2 From DISK='/b/p.bak' WITH replace, FILE = 2, stats = 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const size_t from = standin_.Log().size();
        RecordingPost post;
        const FinishedJobRecord record = RunLoad(c.server, c.version, LoadDefinition(c.server), post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const auto runs = Scripts(from);
        Lines names;
        for (const auto& [name, text] : runs) names.push_back(name);
        EXPECT_EQ(names, c.scripts);
        const auto load = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.first == "91.sql8"; });
        ASSERT_NE(load, runs.end());
        EXPECT_NE(load->second.find(c.load + "\n"), std::string::npos) << load->second;
        // The last run drops the copies of this database, made by this run.
        EXPECT_NE(runs.back().second.find("drop table tempdb..pubs2_users"), std::string::npos);
        const Lines log = post.LogLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("ex-13 f1rec>>", 0) == 0; }));
    }
}

// Each failure point of a load keeping its users (ASE, SQL Server 2000) and of an Oracle whole-user
// import: the job fails with the server's reason, and after the failed step no session is killed, no
// user or grant is deleted, no user or copy in place dropped (only those the failed run made), nothing
// loaded.
TEST_F(SlotWorkerTest, ALoadStopsAtItsFirstFailedStep) {
    struct Case {
        const char* name;
        std::string server, failing;
        std::string marker;  // a text of the failed run's script
        std::string message;
    };
    const std::string header = "[isql]\nmatch headeronly\n| name 'pubs2', from lsize=20000 x\n";
    const Case cases[] = {
        {"ASE: an unreadable dump", "SYB",
         "[isql]\nmatch headeronly\nmsg 8009 16 1 Error encountered by Backup Server.\n", "headeronly",
         "Msg_8009:_Error_encountered_by_Backup_Server."},
        {"ASE: tempdb full", "SYB", "[isql]\nmatch select * into tempdb\nmsg 1105 17 2 Can't allocate space.\n",
         "select * into", "Msg_1105:_Can't_allocate_space."},
        {"ASE: the load", "SYB", header + "[isql]\nmatch load database\nmsg 3105 16 1 Data on dump will not fit.\n",
         "Load Database pubs2 From '/d/pubs2.dmp'\ngo", "Msg_3105:_Data_on_dump_will_not_fit."},
        {"ASE: the put-back", "SYB", "[isql]\nmatch begin tran\nmsg 2601 14 1 Attempt to insert duplicate key row.\n",
         "begin tran", "Msg_2601:_Attempt_to_insert_duplicate_key_row."},
        {"SQL Server 2000: an unreadable backup", "SQL",
         "[osql]\nmatch restore headeronly\nmsg 3201 16 1 Cannot open backup device.\n", "headeronly",
         "Msg_3201:_Cannot_open_backup_device."},
        {"SQL Server 2000: tempdb full", "SQL", "[osql]\nmatch select * into tempdb\nmsg 1105 17 2 Could not allocate space.\n",
         "select * into", "Msg_1105:_Could_not_allocate_space."},
        {"SQL Server 2000: the restore", "SQL", "[osql]\nmatch restore database\nmsg 3101 16 1 Exclusive access could not be obtained.\n",
         "Restore Database pubs2", "Msg_3101:_Exclusive_access_could_not_be_obtained."},
        {"SQL Server 2000: the put-back", "SQL", "[osql]\nmatch begin tran\nmsg 515 16 2 Cannot insert the value NULL.\n",
         "begin tran", "Msg_515:_Cannot_insert_the_value_NULL."},
        {"Oracle: an unreadable dump", "ORA", "[imp]\nmatch show=y\n| IMP-00002: failed to open /exp/x.dmp for read\n",
         "SHOW=Y", "IMP-00002:_failed_to_open_/exp/x.dmp_for_read"},
        {"Oracle: the user cannot be dropped", "ORA",
         "[sqlplus]\nmatch drop user\nora 1940 cannot drop a user that is currently connected\n", "drop user SCOTT",
         "ORA-01940:_cannot_drop_a_user_that_is_currently_connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.failing + kLoadServer);
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(2, "91", c.server == "ORA" ? "IMPORT" : "LOAD_DATABASE", c.server == "ORA" ? "I" : "LD",
                                "load.out");
        job.serverType = c.server;
        job.version = c.server == "SQL" ? "20000" : c.server == "ORA" ? "92" : "157";
        job.login = "system";
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, LoadDefinition(c.server), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message, c.message);
        const auto runs = Scripts(from);
        const auto failed = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
            return r.second.find(c.marker) != std::string::npos;
        });
        ASSERT_NE(failed, runs.end());
        for (auto later = failed + 1; later != runs.end(); ++later) {
            SCOPED_TRACE(later->first);
            const std::string text = UpperCase(later->second);
            for (const char* changes :
                 {"kill ", "delete from", "drop user", "load database", "restore database", "FROMUSER="})
                EXPECT_EQ(text.find(UpperCase(changes)), std::string::npos) << later->second;
            // Only the copies the failed run made may go, never those in place.
            for (size_t at = text.find("DROP TABLE "); at != std::string::npos;
                 at = text.find("DROP TABLE ", at + 1)) {
                const size_t end = text.find_first_of(" \n", at + 11);
                EXPECT_EQ(text.substr(end - 4, 4), "_NEW") << later->second;
            }
        }
    }
}

// A dump or load that the Backup Server or the server fails: the job's message carries the reason
// line itself, not the header of the first error.
TEST_F(SlotWorkerTest, ADumpOrLoadFailureCarriesItsReason) {
    const struct {
        const char* name;
        std::string failing, type, kind;
        std::string reason;
    } cases[] = {
        {"a dump the Backup Server cannot open",
         "[isql]\nmatch dump database\n"
         "| Backup Server session id is: 9. Use this value when executing the 'sp_volchanged' system stored "
         "procedure after fulfilling any volume change request from the Backup Server.\n"
         "| Backup Server: 4.141.2.40: [11] The 'open' call failed for database/archive device while working on "
         "stripe device '/d/pubs2.dmp' with error number 2 (No such file or directory). Refer to your operating "
         "system documentation for further details.\n"
         "msg 8009 16 1 Error encountered by Backup Server.  Please refer to Backup Server messages for details.\n"
         "[isql]\nmatch pubs2..sysusers\nresult one\nrow 1\n"
         "[isql]\nmatch b.segmap\nresult size:n\nrow 20480\n",
         "DUMP_DATABASE", "DD", "No_such_file_or_directory"},
        {"a load of a dump out of sequence",
         "[isql]\nmatch load database\n"
         "msg 4305 16 1 Specified file 'dump device' is out of sequence. Current time stamp is 0x0000 0x1 while "
         "dump was from 0x0000 0x2.\n",
         "LOAD_DATABASE", "LD", "is_out_of_sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.failing + kLoadServer);
        CurrentJob job = AseJob(2, "91", c.type, c.kind, "dl.out");
        job.serverType = "SYB";
        job.version = "157";
        DumpLoadDefinition def = LoadDefinition("SYB");
        if (c.kind == "DD") {
            def.lines = {"Dump Database pubs2 To '/d/pubs2.dmp'"};
            def.agu = def.onlinedb = "N";
        }
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find(c.reason), std::string::npos) << record.message;
    }
}

// A put-back that failed after the load leaves the copies in tempdb, the only ones of the old users,
// and says so; the next run finds them and is refused, naming them, before it copies, kills or loads.
TEST_F(SlotWorkerTest, CopiesLeftByAFailedPutBackAreNeverOverwritten) {
    standin_.SetScenario(std::string("[isql]\nmatch begin tran\nmsg 2601 14 1 Attempt to insert duplicate key row.\n") +
                         kLoadServer);
    RecordingPost failed;
    EXPECT_EQ(RunLoad("SYB", "157", LoadDefinition("SYB"), failed).status, "Error");
    const Lines log = failed.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("their copies stay in tempdb (pubs2_alias, pubs2_users, pubs2_attrib, pubs2_grants)") !=
               std::string::npos;
    })) << log.size();

    standin_.SetScenario(std::string("[isql]\nmatch tempdb..sysobjects where type = 'U' and name in\n"
                                     "result name\nrow pubs2_users\nrow pubs2_grants\n") +
                         kLoadServer);
    const size_t from = standin_.Log().size();
    RecordingPost retry;
    const FinishedJobRecord record = RunLoad("SYB", "157", LoadDefinition("SYB"), retry);
    EXPECT_EQ(record.status, "Error");
    EXPECT_EQ(record.message,
              "An earlier load of pubs2 was started after its users were copied to tempdb and did "
              "not put them back: pubs2_users, pubs2_grants. They may be the only copy of the users "
              "it had: put them back or drop them, then run again.");
    for (const auto& r : Scripts(from)) {
        if (UpperCase(r.second).find("HEADERONLY") != std::string::npos) continue;
        for (const char* changes : {"kill ", "select * into", "drop table", "sp_rename", "load database"})
            EXPECT_EQ(UpperCase(r.second).find(UpperCase(changes)), std::string::npos) << r.second;
    }
}

// Kept grants are rows by object id: a load keeping them from another database's dump is refused
// once the dump is read, before any session is killed or user copied.
TEST_F(SlotWorkerTest, KeptGrantsAreRefusedForAnotherDatabasesDump) {
    const struct Case {
        std::string server, version, header;
    } cases[] = {
        {"SYB", "157", "[isql]\nmatch headeronly\n| This is a database dump of database ID 5, name 'pubs_old', "
                       "from lsize=20000 x\n"},
        {"SQL", "20000", "[osql]\nmatch restore headeronly\n"
                         "result BackupName BackupType:n Position:n DatabaseName BackupFinishDate\n"
                         "row old full | 1 | 1 | pubs_old | 2026-01-10 23:01:05.000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        standin_.SetScenario(c.header + kLoadServer);
        const size_t from = standin_.Log().size();
        RecordingPost post;
        const FinishedJobRecord record = RunLoad(c.server, c.version, LoadDefinition(c.server), post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message.rfind("The dump is of database pubs_old: the permissions kept for pubs2", 0), 0u)
            << record.message;
        for (const auto& r : Scripts(from)) {
            if (UpperCase(r.second).find("HEADERONLY") != std::string::npos) continue;
            for (const char* changes : {"kill ", "select * into", "delete from", "load database", "restore database"})
                EXPECT_EQ(UpperCase(r.second).find(UpperCase(changes)), std::string::npos) << r.second;
        }
    }
}

// After an upgrade to 10g and later an exp dump is still imp's: an import in imp's keys runs imp, one
// in Data Pump's impdp.
TEST_F(SlotWorkerTest, AnImportsToolFollowsItsDumpsForm) {
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    standin_.SetScenario(
        "[imp]\n| Import terminated successfully without warnings.\n"
        "[impdp]\n| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 03:00\n");
    const struct Case {
        Lines lines;
        std::string tool;
    } cases[] = {
        {{"USERID=scott/pw@orcl", "FILE=" + mine + "/scott.dmp", "FROMUSER=scott"}, "imp"},
        {{"USERID=scott/pw@orcl", "DUMPFILE=scott.dmp", "DIRECTORY=DATA_PUMP_DIR", "SCHEMAS=SCOTT"}, "impdp"},
    };
    ASSERT_TRUE(WriteTextLines(mine + "/scott.dmp", {"exp bytes"}).ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        RecordingPost post;
        CurrentJob job = OracleJob("73", "I", mine + "/I.log", "190");
        const FinishedJobRecord record = RunPlanned(job, OracleDefinition(c.lines), post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        EXPECT_EQ(standin_.Log().back().tool, c.tool);
    }
}

// A SQL Server restore onto a server without the database makes it: the backup is read and the
// RESTORE sent. Keeping the users of a database that is not there is refused before anything runs.
TEST_F(SlotWorkerTest, ASqlServerRestoreWithoutItsDatabaseMakesIt) {
    standin_.SetScenario(std::string("[osql]\nmatch sysdatabases where name\nresult one\n") + kLoadServer);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping users" : "alone");
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(1, "91", "RESTORE_DATABASE", "LD", "load.out");
        job.serverType = "SQL";
        job.version = "20000";
        DumpLoadDefinition def = LoadDefinition("SQL");
        def.agu = keep ? "Y" : "N";
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post);
        const auto runs = Scripts(from);
        const bool restored = std::any_of(runs.begin(), runs.end(), [](const auto& r) {
            return r.second.find(
                       "Restore Database pubs2 From DISK='/b/p.bak' WITH replace, FILE = 2, stats = 10\n") !=
                   std::string::npos;
        });
        if (keep) {
            EXPECT_EQ(record.status, "Error");
            EXPECT_EQ(record.message, "the server lists no database pubs2: its users cannot be kept");
            EXPECT_FALSE(restored);
            for (const auto& r : runs) EXPECT_EQ(r.second.find("tempdb"), std::string::npos) << r.second;
        } else {
            EXPECT_EQ(record.status, "Successful") << record.message;
            EXPECT_TRUE(restored);
            for (const auto& r : runs) EXPECT_EQ(r.second.find("sysdatabases where name"), std::string::npos);
        }
    }
}

// An 11g-19c whole-user import reads the user's verifier from the server's DDL, which sqlplus prints
// whole under the settings sent; the rebuild stops at its first error after the drop, so a CREATE the
// server refuses ends the job before any grant or import.
TEST_F(SlotWorkerTest, AWholeUserImportMakesTheUserAgainWithItsWholeVerifier) {
    const std::string verifier =
        "S:8F2D65FB5547B71C8DA3760F10960428CD307B1C6271691FC55C1F56554A;H:DE52ABCB9BC34E16C6FA7E3D1A4F9E02;"
        "T:4FDA1DE6E5FDA3D14B7B3D1E2B7D5F2C91A0E6D2C3B4A5968778695A4B3C2D1E0A1B2C3D4E5F60718293A4B5C6D7E8F9"
        "0A1B2C3D4E5F60718293A4B5C6D7E8F90123456789ABCDEF0123456789ABCDEF";
    const std::string ddl = "[sqlplus]\nmatch get_ddl\nlong \\n   CREATE USER \"SCOTT\" IDENTIFIED BY VALUES '" +
                            verifier + "'\\n      DEFAULT TABLESPACE \"USERS\"\\n      TEMPORARY TABLESPACE \"TEMP\"\n";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the CREATE refused" : "whole");
        standin_.SetScenario(
            ddl + (refused ? "[sqlplus]\nmatch create user\nora 2153 invalid VALUES password string\n" : "") +
            "[impdp]\n| Processing object type SCHEMA_EXPORT/USER\n"
            "| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at Thu Dec 17 03:00:14 2026\n" +
            kLoadServer);
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(2, "91", "IMPORT", "I", "load.out");
        job.serverType = "ORA";
        job.version = "190";
        job.login = "system";
        RecordingPost post;
        DumpLoadDefinition def = LoadDefinition("ORA");
        def.lines = {"USERID=SCOTT/********@ORA1", "DIRECTORY=DATA_PUMP_DIR", "DUMPFILE=x.dmp", "SCHEMAS=SCOTT"};
        const FinishedJobRecord record = RunPlanned(job, def, post);
        const auto runs = Scripts(from);
        const auto rebuild = std::find_if(runs.begin(), runs.end(), [](const auto& r) {
            return r.second.find("drop user SCOTT cascade ;") != std::string::npos;
        });
        ASSERT_NE(rebuild, runs.end());
        const std::string& script = rebuild->second;
        EXPECT_NE(script.find("drop user SCOTT cascade ;\nwhenever sqlerror exit failure\n"
                              "CREATE USER SCOTT IDENTIFIED BY VALUES '" + verifier + "'\n"),
                  std::string::npos)
            << script;
        if (refused) {
            EXPECT_EQ(record.status, "Error");
            EXPECT_EQ(record.message, "ORA-02153:_invalid_VALUES_password_string");
            for (auto later = rebuild + 1; later != runs.end(); ++later)
                EXPECT_EQ(later->second.find("SCHEMAS="), std::string::npos) << later->second;
        } else {
            EXPECT_EQ(record.status, "Successful") << record.message;
        }
    }
}

// A whole-user import whose user held a grant Oracle refuses to give again (EXECUTE on a SYS package,
// which the job's login may not grant): the user is made again, the grants it can be given are given,
// the refused one is said, and its schema is imported all the same.
TEST_F(SlotWorkerTest, AGrantOracleRefusesCostsThatGrantAloneNotTheUserOrItsImport) {
    standin_.SetScenario(std::string("[sqlplus]\nmatch dba_tab_privs\nresult O T P G H K\n"
                                     "row HR | EMPLOYEES | SELECT | NO | NO | -\n"
                                     "row SYS | DBMS_LOCK | EXECUTE | NO | NO | -\n"
                                     "[sqlplus]\nmatch GRANT EXECUTE ON SYS.DBMS_LOCK\n"
                                     "ora 1031 insufficient privileges\n"
                                     "[imp]\nmatch show=y\n| . importing SCOTT's objects into SCOTT\n"
                                     "| Import terminated successfully without warnings.\n") +
                         kLoadServer);
    CurrentJob job = AseJob(2, "91", "IMPORT", "I", "load.out");
    job.serverType = "ORA";
    job.version = "92";
    job.login = "system";
    RecordingPost post;
    const FinishedJobRecord record = RunPlanned(job, LoadDefinition("ORA"), post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    EXPECT_NE(record.message.find("ORA-01031"), std::string::npos) << record.message;
    const auto runs = Scripts();
    const auto granted = std::find_if(runs.begin(), runs.end(), [](const auto& r) {
        return r.second.find("GRANT SELECT ON HR.EMPLOYEES TO SCOTT;") != std::string::npos;
    });
    ASSERT_NE(granted, runs.end());
    // The grants run on their own, after the user was made again, and nothing stops them at an error.
    EXPECT_EQ(granted->second.find("whenever sqlerror exit"), std::string::npos) << granted->second;
    EXPECT_NE(granted->second.find("GRANT EXECUTE ON SYS.DBMS_LOCK TO SCOTT;"), std::string::npos);
    ASSERT_FALSE(runs.empty());
    EXPECT_NE(runs.back().second.find("FROMUSER=SCOTT"), std::string::npos) << runs.back().second;
    EXPECT_EQ(UpperCase(runs.back().second).find("SHOW=Y"), std::string::npos) << runs.back().second;
    const Lines log = post.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Not granted to SCOTT again: ORA-01031: insufficient privileges") != std::string::npos;
    }));
}

// A whole-user import of a dump that does not hold the user: its read says so only as a warning (imp's
// IMP-00034, Data Pump's ORA-39165 in a job completed with errors), and the user is not dropped: the
// run fails before anything is ended, dropped or imported.
TEST_F(SlotWorkerTest, AWholeUserImportOfADumpWithoutTheUserDropsNothing) {
    const struct Case {
        const char* name;
        std::string version, read;
        Lines lines;
    } cases[] = {
        {"imp",
         "92",
         "[imp]\nmatch show=y\n| IMP-00034: Warning: FromUser \"SCOTT\" not found in export file\n"
         "| Import terminated successfully with warnings.\n",
         {"USERID=SCOTT/********@ORA1", "FILE=/exp/x.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"}},
        {"impdp",
         "190",
         "[impdp]\nmatch sqlfile=\n| ORA-39165: Schema SCOTT was not found.\n"
         "| Job \"SYSTEM\".\"SYS_SQL_FILE_SCHEMA_01\" completed with 1 error(s) at Thu Dec 17 03:00:14 "
         "2026\n"
         "exit 5\n[sqlplus]\nmatch get_ddl\nlong \\n   CREATE USER \"SCOTT\" IDENTIFIED BY VALUES "
         "'F894844C34402B67'\n",
         {"USERID=SCOTT/********@ORA1", "DIRECTORY=DATA_PUMP_DIR", "DUMPFILE=x.dmp", "SCHEMAS=SCOTT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.read + kLoadServer);
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(2, "91", "IMPORT", "I", "load.out");
        job.serverType = "ORA";
        job.version = c.version;
        job.login = "system";
        DumpLoadDefinition def = LoadDefinition("ORA");
        def.lines = c.lines;
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find("SCOTT"), std::string::npos) << record.message;
        const auto runs = Scripts(from);
        for (const auto& r : runs) {
            SCOPED_TRACE(r.first);
            for (const char* changes : {"drop user", "kill session", "v$session"})
                EXPECT_EQ(r.second.find(changes), std::string::npos) << r.second;
        }
        ASSERT_FALSE(runs.empty());
        EXPECT_NE(UpperCase(runs.back().second).find(c.version == "92" ? "SHOW=Y" : "SQLFILE="),
                  std::string::npos)
            << runs.back().second;
    }
}

// A dated nightly restore reads the newest dump of its pattern that the server's folder holds, found
// before anything else runs, not a dump of the run's own moment.
TEST_F(SlotWorkerTest, ADatedRestoreReadsTheNewestDumpOfItsPattern) {
    standin_.SetScenario(std::string("[osql]\nmatch xp_dirtree\nresult subdirectory depth:n file:n\n"
                                     "row p.bak.240101 | 1 | 1\nrow p.bak.240315 | 1 | 1\nrow p.bak.231231 | 1 | 1\n"
                                     "row older | 1 | 0\n") +
                         kLoadServer);
    CurrentJob job = AseJob(1, "91", "RESTORE_DATABASE", "LD", "load.out");
    job.serverType = "SQL";
    job.version = "20000";
    DumpLoadDefinition def = LoadDefinition("SQL");
    def.agu = "N";
    def.suffix = "YYMMDD";
    RecordingPost post;
    const FinishedJobRecord record = RunPlanned(job, def, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    const auto runs = Scripts();
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, "91.dir8");
    // The newest file's sets read once, by the search: the date it was written and the set restored.
    EXPECT_EQ(runs[1].first, "91.dir8");
    EXPECT_NE(runs[1].second.find("restore headeronly from DISK='/b/p.bak.240315'"), std::string::npos);
    for (const auto& r : runs) EXPECT_NE(r.first, "91.sql80");
    EXPECT_NE(runs.back().second.find("Restore Database pubs2 From DISK='/b/p.bak.240315' WITH replace, FILE = 2"),
              std::string::npos)
        << runs.back().second;
}

// A dated ASE load at 03:00, whose Backup Server's folder nobody lists: each day's dump is read back
// from the run's own, and the 23:00 dump of the evening before is loaded; no session is ended before
// the server read it. None within the days looked back: the run fails naming them, nothing ended or
// loaded.
TEST_F(SlotWorkerTest, ADatedAseLoadReadsEachDaysDumpBackBeforeEndingAnything) {
    const std::string unreadable =
        "[isql]\nmatch headeronly\nmsg 8009 16 1 Error encountered by Backup Server.  Please refer to Backup "
        "Server messages for details.\n";
    const std::string evening =
        "[isql]\nmatch headeronly\nmatch '/d/pubs2.dmp.261216'\n"
        "| This is a database dump of database ID 5, name 'pubs2', from Dec 16 2026 11:01PM. ASE version: "
        "x\n"
        "| segmap: 0x00000003 lstart=0 vstart=[vpgdevno=4 vpvpn=0] lsize=20000 unrsvd=100\n";
    DumpLoadDefinition def = LoadDefinition("SYB");
    def.suffix = "YYMMDD";
    // Job `id`'s load at 03:00 on the server of `scenario`; `from` gets where its client runs start.
    const auto run = [&](const std::string& scenario, const std::string& id, size_t& from) {
        standin_.SetScenario(scenario + kLoadServer);
        from = standin_.Log().size();
        CurrentJob job = AseJob(1, id, "LOAD_DATABASE", "LD", "load.out");
        job.version = "157";
        RecordingPost post;
        return RunPlanned(job, def, post, DateTime{2026, 12, 17, 3, 0, 0, 0});
    };
    size_t from = 0;
    {
        const FinishedJobRecord record = run(evening + unreadable, "91", from);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const auto runs = Scripts(from);
        Lines names;
        for (const auto& [name, text] : runs) names.push_back(name);
        // The header read that found the dump is the header check: it is not read a third time.
        EXPECT_EQ(names,
                  (Lines{"91.dir8", "91.dir8", "91.sql88", "91.sql81", "91.sql83", "91.sql83", "91.kill",
                         "91.sql83", "91.sql8", "91.sql84", "91.sql85", "91.sql85", "91.sql86"}));
        ASSERT_GE(runs.size(), 9u);
        EXPECT_NE(runs[0].second.find("Load Database pubs2 From '/d/pubs2.dmp.261217' with headeronly\n"),
                  std::string::npos)
            << runs[0].second;
        EXPECT_NE(runs[1].second.find("Load Database pubs2 From '/d/pubs2.dmp.261216' with headeronly\n"),
                  std::string::npos)
            << runs[1].second;
        EXPECT_NE(runs[8].second.find("Load Database pubs2 From '/d/pubs2.dmp.261216'\ngo"), std::string::npos)
            << runs[8].second;
    }
    {
        const FinishedJobRecord record = run(unreadable, "92", from);
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find("/d/pubs2.dmp.261217"), std::string::npos) << record.message;
        EXPECT_NE(record.message.find("/d/pubs2.dmp.261210"), std::string::npos) << record.message;
        // The server's own reason for the newest.
        EXPECT_NE(record.message.find("Error encountered by Backup Server"), std::string::npos) << record.message;
        const auto runs = Scripts(from);
        ASSERT_EQ(runs.size(), 8u);
        for (const auto& [name, text] : runs) {
            EXPECT_EQ(name, "92.dir8");
            EXPECT_NE(text.find("with headeronly"), std::string::npos) << text;
        }
        EXPECT_NE(runs.back().second.find("'/d/pubs2.dmp.261210'"), std::string::npos) << runs.back().second;
    }
    {
        // A login the server refuses ends the search at once: each further read would be refused
        // too, and repeated refusals lock the login.
        const FinishedJobRecord record = run("[isql]\npassword not-the-jobs\n" + unreadable, "93", from);
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find("Login"), std::string::npos) << record.message;
        // The switch to master, run alone first, is the one client run: the login ends there.
        EXPECT_EQ(standin_.Log().size() - from, 1u);
    }
}

// A dated Data Pump import at 03:00: the server's directory is read through sqlplus, each day's dump
// back from the run's, without importing; impdp then reads the one the server found.
TEST_F(SlotWorkerTest, ADatedDataPumpImportReadsEachDaysDumpBackFirst) {
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    standin_.SetScenario(
        "[sqlplus]\nmatch get_dumpfile_info('scott.dmp.261216', 'DPDIR'\n"
        "| dumpfile created Wed Dec 16 23:01:05 2026\n"
        "[sqlplus]\nmatch get_dumpfile_info\n"
        "ora 39001 invalid argument value\nora 31640 unable to open dump file for read\n"
        "[impdp]\n| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 03:00\n");
    DumpLoadDefinition def =
        OracleDefinition({"USERID=system/pw@orcl", "DIRECTORY=dpdir", "DUMPFILE=scott.dmp", "SCHEMAS=SCOTT"});
    def.suffix = "YYMMDD";
    RecordingPost post;
    CurrentJob job = OracleJob("74", "I", standin_.Path("I.log"), "190");
    const FinishedJobRecord record = RunPlanned(job, def, post, DateTime{2026, 12, 17, 3, 0, 0, 0});
    EXPECT_EQ(record.status, "Successful") << record.message;
    const std::vector<clientstandin::LogRecord> log = standin_.Log();
    std::vector<std::string> tools, probed;
    for (const clientstandin::LogRecord& r : log) {
        tools.push_back(r.tool);
        for (const auto& [file, lines] : r.files)
            for (const std::string& l : lines)
                if (l.find("get_dumpfile_info") != std::string::npos) probed.push_back(Trim(l));
    }
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools.back(), "impdp");
    EXPECT_EQ(probed, (Lines{"dbms_datapump.get_dumpfile_info('scott.dmp.261217', 'DPDIR', info, kind);",
                             "dbms_datapump.get_dumpfile_info('scott.dmp.261216', 'DPDIR', info, kind);"}));
    bool dated = false;
    for (const auto& [file, lines] : log.back().files)
        for (const std::string& l : lines) dated = dated || l == "DUMPFILE=scott.dmp.261216";
    EXPECT_TRUE(dated);
}

// A nightly dated load at 03:00 on a suffix whose names come round again (DD monthly, MMDD yearly):
// the run's own day names last cycle's dump, still there. Each kind takes the dump written last at or
// before the run by its own date (ASE's header, SQL Server's BackupFinishDate, Data Pump's dump file
// header, the file's time for imp): last night's, never last month's. None of this cycle: the run
// fails naming what it found, with nothing ended or loaded.
TEST_F(SlotWorkerTest, ADatedLoadTakesTheDumpOfThisCycleByItsOwnDate) {
    const std::string mine = standin_.Path("mine");
    std::filesystem::create_directories(mine);
    // A local file written at `when` (local time).
    const auto written = [&](const std::string& name, const DateTime& when) {
        ASSERT_TRUE(WriteTextLines(mine + "/" + name, {"exp bytes"}).ok());
        std::tm tm{};
        tm.tm_year = when.year - 1900;
        tm.tm_mon = when.month - 1;
        tm.tm_mday = when.day;
        tm.tm_hour = when.hour;
        tm.tm_min = when.minute;
        tm.tm_isdst = -1;
        const timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
        ASSERT_EQ(::utimes((mine + "/" + name).c_str(), times), 0);
    };
    written("scott.dmp.18", {2026, 11, 18, 23, 1, 0, 0});
    written("scott.dmp.17", {2026, 12, 17, 23, 1, 0, 0});
    const std::string aseHeader =
        "[isql]\nmatch headeronly\nmatch '/d/pubs2.dmp.%s'\n"
        "| This is a database dump of database ID 5, name 'pubs2', from %s. ASE version: x\n"
        "| segmap: 0x00000003 lstart=0 vstart=[vpgdevno=4 vpvpn=0] lsize=20000 unrsvd=1\n";
    const auto ase = [&](const std::string& value, const std::string& date) {
        std::string section = aseHeader;
        section.replace(section.find("%s"), 2, value);
        section.replace(section.find("%s"), 2, date);
        return section;
    };
    const std::string unreadable =
        "[isql]\nmatch headeronly\nmsg 8009 16 1 Error encountered by Backup Server.\n";
    const auto mss = [](const std::string& value, const std::string& finished) {
        return "[osql]\nmatch restore headeronly\nmatch '/b/p.bak." + value +
               "'\nresult BackupName BackupType:n Position:n DatabaseName BackupFinishDate\n"
               "row pubs2 full | 1 | 1 | pubs2 | " +
               finished + "\n";
    };
    const auto pump = [](const std::string& value, const std::string& created) {
        return "[sqlplus]\nmatch get_dumpfile_info('scott.dmp." + value + "'\n| dumpfile created " +
               created + "\n";
    };
    const DateTime night{2026, 12, 18, 3, 0, 0, 0};
    const struct Case {
        const char* name;
        std::string server, version, suffix;
        DateTime when;
        std::string scenario;
        Lines lines;         // an Oracle definition's; empty: the kind's load
        std::string loaded;  // what the load's script or parameter file names; empty: the run fails
    } cases[] = {
        {"ASE DD",
         "SYB",
         "157",
         "DD",
         night,
         ase("18", "Nov 18 2026 11:01PM") + ase("17", "Dec 17 2026 11:01PM") + unreadable,
         {},
         "Load Database pubs2 From '/d/pubs2.dmp.17'"},
        {"ASE MMDD on 1 January",
         "SYB",
         "157",
         "MMDD",
         {2027, 1, 1, 3, 0, 0, 0},
         ase("0101", "Jan  1 2026 12:30AM") + ase("1231", "Dec 31 2026 11:01PM") + unreadable,
         {},
         "Load Database pubs2 From '/d/pubs2.dmp.1231'"},
        {"SQL Server DD",
         "SQL",
         "20000",
         "DD",
         night,
         "[osql]\nmatch xp_dirtree\nresult subdirectory depth:n file:n\nrow p.bak.17 | 1 | 1\nrow p.bak.18 "
         "| 1 | 1\n" +
             mss("18", "2026-11-18 23:01:05.000") + mss("17", "2026-12-17 23:01:05.000"),
         {},
         "Restore Database pubs2 From DISK='/b/p.bak.17' WITH replace, FILE = 1, stats = 10"},
        {"imp DD",
         "ORA",
         "92",
         "DD",
         night,
         "[imp]\n| Import terminated successfully without warnings.\n",
         {"USERID=scott/pw@orcl", "FILE=" + mine + "/scott.dmp", "FROMUSER=scott"},
         "FILE=" + mine + "/scott.dmp.17"},
        {"Data Pump DD",
         "ORA",
         "190",
         "DD",
         night,
         pump("18", "Wed Nov 18 23:01:05 2026") + pump("17", "Thu Dec 17 23:01:05 2026") +
             "[impdp]\n| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 03:00\n",
         {"USERID=system/pw@orcl", "DIRECTORY=dpdir", "DUMPFILE=scott.dmp", "SCHEMAS=SCOTT"},
         "DUMPFILE=scott.dmp.17"},
        {"ASE DD, only last month's",
         "SYB",
         "157",
         "DD",
         night,
         ase("18", "Nov 18 2026 11:01PM") + unreadable,
         {},
         ""},
    };
    int id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.scenario + kLoadServer);
        const size_t from = standin_.Log().size();
        const bool oracle = c.server == "ORA";
        CurrentJob job =
            oracle ? OracleJob(std::to_string(++id), "I", mine + "/I.log", c.version)
                   : AseJob(1, std::to_string(++id),
                            c.server == "SQL" ? "RESTORE_DATABASE" : "LOAD_DATABASE", "LD", "load.out");
        job.serverType = c.server;
        job.version = c.version;
        DumpLoadDefinition def = oracle ? OracleDefinition(c.lines) : LoadDefinition(c.server);
        def.agu = "N";
        def.suffix = c.suffix;
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post, c.when);
        const std::vector<clientstandin::LogRecord> log = standin_.Log();
        // Every line sent since the run began but the reads of the dumps.
        Lines sent;
        for (size_t i = from; i < log.size(); ++i)
            for (const auto& [file, lines] : log[i].files)
                for (const std::string& l : lines)
                    if (l.find("headeronly") == std::string::npos && l.find("SHOW=Y") == std::string::npos)
                        sent.push_back(Trim(l));
        if (c.loaded.empty()) {
            EXPECT_EQ(record.status, "Error");
            EXPECT_NE(record.message.find("/d/pubs2.dmp.18 (written 2026-11-18 23:01, a cycle before"),
                      std::string::npos)
                << record.message;
            for (size_t i = from; i < log.size(); ++i)
                for (const auto& [file, lines] : log[i].files)
                    for (const std::string& l : lines) {
                        EXPECT_EQ(l.find("kill"), std::string::npos) << l;
                        EXPECT_TRUE(l.find("Load Database") == std::string::npos ||
                                    l.find("headeronly") != std::string::npos)
                            << l;
                    }
            continue;
        }
        EXPECT_EQ(record.status, "Successful") << record.message;
        EXPECT_NE(std::find(sent.begin(), sent.end(), c.loaded), sent.end()) << c.loaded;
    }
}

// A dated SQL Server backup reads the sets of the file it writes first: a file whose sets are of an
// earlier cycle (DD's file of last month) is started anew (INIT), so a rolling set rolls instead of
// growing a full backup a cycle until the disk is full; one holding this cycle's sets (the day's log
// backups) is appended to, and so is a file not there yet. An INIT or NOINIT of the DBA's own stands.
TEST_F(SlotWorkerTest, ADatedBackupStartsAFileOfAnEarlierCycleAndAppendsToThisOnes) {
    const auto sets = [](const std::string& file, const std::string& finished) {
        return "[osql]\nmatch restore headeronly\nmatch '" + file +
               "'\nresult BackupName BackupType:n Position:n DatabaseName BackupFinishDate\n"
               "row pubs2 | 1 | 1 | pubs2 | " + finished + "\n";
    };
    const std::string missing =
        "[osql]\nmatch restore headeronly\nmsg 3201 16 2 Cannot open backup device '/b/x'. Operating system "
        "error 2(The system cannot find the file specified.).\n";
    const struct Case {
        const char* name;
        std::string kind, line, suffix;
        DateTime when;
        std::string scenario, sent;
    } cases[] = {
        {"a full backup over last month's", "DD", "Backup Database pubs2 To DISK='/b/p.bak'", "DD",
         {2026, 12, 18, 23, 0, 0, 0}, sets("/b/p.bak.18", "2026-11-18 23:01:05.000") + missing,
         "Backup Database pubs2 To DISK='/b/p.bak.18' with INIT, stats = 10"},
        {"the day's log backups", "DT", "Backup Log pubs2 To DISK='/b/p.trn'", "YYMMDD",
         {2026, 12, 18, 10, 15, 0, 0}, sets("/b/p.trn.261218", "2026-12-18 10:00:04.000") + missing,
         "Backup Log pubs2 To DISK='/b/p.trn.261218' with stats = 10"},
        {"a file not there yet", "DD", "Backup Database pubs2 To DISK='/b/p.bak'", "DD",
         {2026, 12, 18, 23, 0, 0, 0}, missing,
         "Backup Database pubs2 To DISK='/b/p.bak.18' with stats = 10"},
        {"the DBA's NOINIT", "DD", "Backup Database pubs2 To DISK='/b/p.bak' WITH NOINIT", "DD",
         {2026, 12, 18, 23, 0, 0, 0}, sets("/b/p.bak.18", "2026-11-18 23:01:05.000"),
         "Backup Database pubs2 To DISK='/b/p.bak.18' WITH NOINIT, stats = 10"},
    };
    int id = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.scenario + "[osql]\nmatch pubs2..sysusers\nresult one\nrow 1\n" + kLoadServer);
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(1, std::to_string(++id), c.kind == "DD" ? "BACKUP_DATABASE" : "BACKUP_TRAN",
                                c.kind, "backup.out");
        job.serverType = "SQL";
        job.version = "20080";
        DumpLoadDefinition def;
        def.name = "nightly";
        def.devtype = "F";
        def.dbname = "pubs2";
        def.lines = {c.line};
        def.suffix = c.suffix;
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post, c.when);
        EXPECT_EQ(record.status, "Successful") << record.message;
        const auto runs = Scripts(from);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().first, std::to_string(id) + ".sql8");
        EXPECT_NE(runs.back().second.find(c.sent + "\ngo"), std::string::npos) << runs.back().second;
    }
}

// ASE writes a dump file anew: a dated transaction dump every 15 minutes to a file of the day would
// write each over the one before, and a load after last night's full dump would stop at the first
// gap. The dump reads the file first: one of this cycle is not written over, the run refused naming it
// and a suffix that writes each beside the others; last cycle's (a rolling set) or none is.
TEST_F(SlotWorkerTest, AnAseTransactionDumpNeverWritesOverOneOfItsCycle) {
    const auto header = [](const std::string& file, const std::string& date) {
        return "[isql]\nmatch headeronly\nmatch '" + file +
               "'\n| This is a log dump of database ID 5, name 'pubs2', from " + date + ". ASE version: x\n";
    };
    const std::string missing =
        "[isql]\nmatch headeronly\n| Backup Server: 4.141.2.40: [11] The 'open' call failed for "
        "database/archive "
        "device while working on stripe device '/d/x' with error number 2 (No such file or directory).\n"
        "msg 8009 16 1 Error encountered by Backup Server.  Please refer to Backup Server messages for "
        "details.\n";
    const struct Case {
        const char* name;
        std::string suffix;
        std::string scenario, file;
        bool dumped;
    } cases[] = {
        {"10:15 over the day's 10:00 dump", "YYMMDD",
         header("/d/pubs2.trn.261218", "Dec 18 2026 10:00AM") + missing, "/d/pubs2.trn.261218", false},
        {"the day's first dump", "YYMMDD", missing, "/d/pubs2.trn.261218", true},
        {"over last month's, a rolling set", "DD",
         header("/d/pubs2.trn.18", "Nov 18 2026 10:00AM") + missing, "/d/pubs2.trn.18", true},
    };
    int id = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_.SetScenario(c.scenario + "[isql]\nmatch pubs2..sysusers\nresult one\nrow 1\n" + kLoadServer);
        const size_t from = standin_.Log().size();
        CurrentJob job = AseJob(1, std::to_string(++id), "DUMP_TRAN", "DT", "dump.out");
        job.version = "157";
        DumpLoadDefinition def;
        def.name = "logs";
        def.devtype = "F";
        def.dbname = "pubs2";
        def.lines = {"Dump Tran pubs2 To '/d/pubs2.trn'"};
        def.suffix = c.suffix;
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post, DateTime{2026, 12, 18, 10, 15, 0, 0});
        const auto runs = Scripts(from);
        const bool dumped = std::any_of(runs.begin(), runs.end(), [&](const auto& r) {
            return r.second.find("Dump Tran pubs2 To '" + c.file + "'\ngo") != std::string::npos;
        });
        EXPECT_EQ(dumped, c.dumped);
        if (c.dumped) {
            EXPECT_EQ(record.status, "Successful") << record.message;
            continue;
        }
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find(c.file), std::string::npos) << record.message;
        EXPECT_NE(record.message.find("YYMMDDHHMI"), std::string::npos) << record.message;
    }
}

// A dated log restore at 11:00 of a file holding the day's four log backups, after last night's full
// restore: each set the database has not had is applied, in order, not the newest alone (which the
// server would refuse as too recent, the chain stuck).
TEST_F(SlotWorkerTest, ALogRestoreAppliesTheDaysChainInOrder) {
    standin_.SetScenario(
        std::string(
            "[osql]\nmatch xp_dirtree\nresult subdirectory depth:n file:n\nrow p.trn.261218 | 1 | 1\n"
            "[osql]\nmatch restore headeronly\nmatch '/b/p.trn.261218'\n"
            "result BackupType:n Position:n DatabaseName BackupFinishDate FirstLSN:n LastLSN:n\n"
            "row 2 | 1 | pubs2 | 2026-12-18 10:00:00.000 | 41000000000000009900001 | "
            "41000000000000012300001\n"
            "row 2 | 2 | pubs2 | 2026-12-18 10:15:00.000 | 41000000000000012300001 | "
            "41000000000000012400001\n"
            "row 2 | 3 | pubs2 | 2026-12-18 10:30:00.000 | 41000000000000012400001 | "
            "41000000000000012500001\n"
            "row 2 | 4 | pubs2 | 2026-12-18 10:45:00.000 | 41000000000000012500001 | "
            "41000000000000012600001\n"
            "[osql]\nmatch msdb..restorehistory\nmatch 'pubs2'\nresult lsn\nrow "
            "41000000000000010000001\n") +
        kLoadServer);
    CurrentJob job = AseJob(1, "95", "RESTORE_TRAN", "LT", "load.out");
    job.serverType = "SQL";
    job.version = "20080";
    DumpLoadDefinition def;
    def.name = "logs";
    def.devtype = "F";
    def.dbname = "pubs2";
    def.lines = {"Restore Log pubs2 From DISK='/b/p.trn' WITH NORECOVERY"};
    def.suffix = "YYMMDD";
    RecordingPost post;
    const FinishedJobRecord record = RunPlanned(job, def, post, DateTime{2026, 12, 18, 11, 0, 0, 0});
    EXPECT_EQ(record.status, "Successful") << record.message;
    const auto runs = Scripts();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().first, "95.sql8");
    std::string expected;
    for (int set = 1; set <= 4; ++set)
        expected +=
            "Restore Log pubs2 From DISK='/b/p.trn.261218' WITH NORECOVERY, FILE = " + std::to_string(set) +
            ", stats = 10\ngo\n";
    EXPECT_NE(runs.back().second.find(expected), std::string::npos) << runs.back().second;
}

// A stop while a step runs starts nothing more.
TEST_F(SlotWorkerTest, StopDuringALoadStepStartsNothingMore) {
    standin_.SetScenario(std::string("[isql]\nmatch headeronly\nhang\n") + kLoadServer);
    std::atomic<bool> release{false};
    settings_.release = &release;
    RecordingPost post;
    CurrentJob job = AseJob(2, "91", "LOAD_DATABASE", "LD", "load.out");
    std::thread worker([&] { RunPlanned(job, LoadDefinition("SYB"), post); });
    EXPECT_TRUE(WaitFor([&] {
        const auto runs = Scripts();
        return !runs.empty() && runs.back().first == "91.sql80";
    }, std::chrono::seconds(10)));
    release = true;
    worker.join();
    ASSERT_EQ(post.Records().size(), 1u);
    EXPECT_EQ(post.Records()[0].status, "Error");
    EXPECT_EQ(post.Records()[0].message, "agent_stopped..");
    EXPECT_EQ(Scripts().back().first, "91.sql80");
    pid_t pid = -1;
    for (const std::string& line : post.LogLines())
        if (line.rfind("ex2>>client left running at stop, pid ", 0) == 0) pid = std::stoi(line.substr(38));
    ASSERT_GT(pid, 0);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// A stop while the sessions are ended, after the users were copied: nothing more starts, no copy is
// put in place (a later run would take copies in place for users only they still hold), and the log
// names the copies left, of users the database still has.
TEST_F(SlotWorkerTest, StopAfterTheCopiesPutsNoneInPlaceAndNamesThem) {
    standin_.SetScenario(std::string("[isql]\nmatch master..sysprocesses where spid = 12\nhang\n") +
                         kLoadServer);
    std::atomic<bool> release{false};
    settings_.release = &release;
    RecordingPost post;
    CurrentJob job = AseJob(2, "91", "LOAD_DATABASE", "LD", "load.out");
    std::thread worker([&] { RunPlanned(job, LoadDefinition("SYB"), post); });
    EXPECT_TRUE(WaitFor([&] {
        const auto runs = Scripts();
        return !runs.empty() && runs.back().first == "91.kill";
    }, std::chrono::seconds(10)));
    release = true;
    worker.join();
    ASSERT_EQ(post.Records().size(), 1u);
    EXPECT_EQ(post.Records()[0].message, "agent_stopped..");
    const auto runs = Scripts();
    EXPECT_EQ(runs.back().first, "91.kill");
    for (const auto& r : runs) EXPECT_EQ(r.second.find("sp_rename"), std::string::npos) << r.second;
    const Lines log = post.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("(pubs2_alias_new, pubs2_users_new, pubs2_attrib_new, pubs2_grants_new): nothing was "
                      "loaded") != std::string::npos;
    }));
    pid_t pid = -1;
    for (const std::string& line : post.LogLines())
        if (line.rfind("ex2>>client left running at stop, pid ", 0) == 0) pid = std::stoi(line.substr(38));
    ASSERT_GT(pid, 0);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

TEST_F(SlotWorkerTest, CreateDatabaseScriptFromListingRuns) {
    odbcstub::StubFixture stub;
    UseAseStub(stub, "  row seg1 | d1\n  row seg1 | d2\n");
    const std::string listing = kCreateListing;
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        standin_.SetScenario(listing +
                             (failing ? "msg 916 14 1 Server user id 3 is not a valid user in database.\n"
                                      : "result srnum:n dbname dbsizeinmb:n logical_name tsegmap:n\n"
                                        "row 1 | o'db | 6 | d3 | 7\n"));
        ASSERT_TRUE(WriteTextLines(standin_.Path("91.sql8"),
                                   {"select name from master..sysdatabases order by 1", "go"})
                        .ok());
        RecordingPost post;
        const CurrentJob job = AseJob(1, "91", "CREATE_DATABASE", "", "create.sql");
        const FinishedJobRecord record = RunOne(job, post);
        const Lines file = File(job.outputFile);
        if (failing) {
            EXPECT_EQ(record.status, "Error");
            EXPECT_EQ(record.message, "Msg_916:_Server_user_id_3_is_not_a_valid_user_in_database.");
            // The script of the run before stays.
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(file[0], "-- dbcreate script for server : ASE1");
            continue;
        }
        EXPECT_EQ(record.status, "Successful") << record.message;
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(file[0], "-- dbcreate script for server : ASE1");
        EXPECT_EQ(
            Lines(file.begin() + 4, file.end()),
            (Lines{"---------database pubs2", "use master", "go", "create database pubs2", "\ton d1 = 100",
                   "\tlog on d1 = 50", "\twith override", "go", "exec sp_addsegment 'seg1','pubs2','d1'",
                   "go", "exec sp_extendsegment 'seg1','pubs2','d2'", "go", "---------database o'db",
                   "use master", "go", "create database [o'db]", "\ton d3 = 6", "go"}));
        const Lines log = post.LogLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [](const std::string& l) { return l.rfind("ex1-3 f1rec>>", 0) == 0; }));
    }
}

// From ASE 15.0 every device's pages start at 0: a segment on d1 alone is on d1 alone in the script,
// not extended over every device a page-range join finds.
TEST_F(SlotWorkerTest, CreateDatabaseSegmentsStayOnTheirDevicesFromAse15) {
    odbcstub::StubFixture stub;
    UseAseStub(stub, "  row seg1 | d1\n", "  row seg1 | d1\n  row seg1 | d2\n");
    standin_.SetScenario(
        std::string(kCreateListing) +
        "result srnum:n dbname dbsizeinmb:n logical_name tsegmap:n\nrow 1 | o'db | 6 | d3 | 7\n");
    ASSERT_TRUE(
        WriteTextLines(standin_.Path("91.sql8"), {"select name from master..sysdatabases order by 1", "go"})
            .ok());
    RecordingPost post;
    CurrentJob job = AseJob(1, "91", "CREATE_DATABASE", "", "create.sql");
    job.version = "160";
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    const Lines file = File(job.outputFile);
    const auto segment = std::find(file.begin(), file.end(), "exec sp_addsegment 'seg1','pubs2','d1'");
    ASSERT_NE(segment, file.end());
    EXPECT_EQ(*(segment + 2), "---------database o'db");
    bool vdevno = false;
    for (const std::string& statement : stub.Statements())
        if (statement.find("syssegments") != std::string::npos)
            vdevno = statement.find("usg.vdevno = v.vdevno") != std::string::npos;
    EXPECT_TRUE(vdevno);
}

TEST_F(SlotWorkerTest, StopDoesNotWaitForAServerThatIgnoresIt) {
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    const std::string gate = standin_.Path("gate");
    stub.WriteScript("dbms Adaptive Server Enterprise\nmatch regex ^use\n  hold " + gate +
                     "\nend\nmatch any\nend\n");
    standin_.SetScenario(kListing);
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={sa};PWD={pw}";
    };
    FinishedQueue queue;
    auto workers = std::make_unique<SlotWorkers>(settings_, queue, [](const std::string&) {});
    const CurrentJob job = AseJob(2, "75", "DATABASE_OWNERS", "", "owners.sql");
    workers->Start(job, HandOff(job));
    WaitFor([&] { return !stub.Statements().empty(); }, std::chrono::seconds(20));
    ASSERT_FALSE(stub.Statements().empty());
    {
        // The stop returns while the server still holds the answer.
        Rescue rescue([&] { WriteTextLines(gate, {"go"}); });
        workers->ReleaseAndJoin(std::chrono::milliseconds(500));
        EXPECT_TRUE(rescue.Done()) << "the stop waited for the server";
    }
    EXPECT_TRUE(queue.Empty());
    // The server answers at last: the worker ends its job on its own.
    ASSERT_TRUE(WriteTextLines(gate, {"go"}).ok());
    std::vector<FinishedJobRecord> records;
    EXPECT_TRUE(WaitFor([&] {
        records = queue.TakeAll();
        return !records.empty();
    }, std::chrono::minutes(2)));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].jobId, "75");
    workers.reset();
}

TEST_F(SlotWorkerTest, OracleUserScriptIsPrivateAndAnUnreadableScriptFails) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.AddDataSource("ORA1", "Oracle in XE");
    stub.WriteScript(
        "dbms Oracle\nmatch regex from dba_users\n  columns VARCHAR(30) | VARCHAR(32) | VARCHAR(30) | "
        "VARCHAR(30) | "
        "VARCHAR(30) | VARCHAR(30) | VARCHAR(4000)\n  row SCOTT | OPEN | USERS | TEMP | DEFAULT | "
        "F894844C34402B67 "
        "| \\N\nend\nmatch any\n  columns VARCHAR(30)\nend\n");
    standin_.SetScenario(
        "[sqlplus]\nresult USERNAME STATUS DT TT PROFILE PASSWORD\n"
        "row SCOTT | OPEN | USERS | TEMP | DEFAULT | F894844C34402B67\n");
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={system};PWD={pw}";
    };
    CurrentJob job = AseJob(2, "101", "SCHEMA", "", "users.sql");
    job.serverType = "ORA";
    job.source = job.server = "ORA1";
    ASSERT_TRUE(WriteTextLines(standin_.Path("101.sql8"), {"select username from dba_users;"}).ok());
    RecordingPost post;
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    // The header, the user's create statement and its one "/" (no second one to run it again).
    const Lines file = File(job.outputFile);
    ASSERT_EQ(file.size(), 10u);
    EXPECT_EQ(file.back(), "/");
    EXPECT_NE(file[file.size() - 2], "/");
    EXPECT_EQ(file[0], "-- schema script for server : ORA1");
    EXPECT_EQ(file[4], "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67' ");
    struct stat st {};
    ASSERT_EQ(::stat(job.outputFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The rewritten listing script turned headings off.
    const Lines listing = File(standin_.Path("101.sql8"));
    EXPECT_NE(std::find(listing.begin(), listing.end(), "set head off"), listing.end());

    // A user's script that cannot be read runs nothing.
    const size_t runs = standin_.Log().size();
    RecordingPost failed;
    CurrentJob script = Script(3, "102", "select 1 from dual;", ".dlm", "ORA");
    script.param1 = standin_.Dir();
    script.source = "ORA1";
    const FinishedJobRecord unreadable = RunOne(script, failed);
    EXPECT_EQ(unreadable.status, "Error");
    EXPECT_EQ(unreadable.message, "unable_to_read_file.." + standin_.Dir());
    EXPECT_EQ(standin_.Log().size(), runs);
}

// The agent's user script identifies each user as it logs in, by the workbench's writer: the name a
// Kerberos, certificate or directory user logs in as is read whole over the session where the
// release's dba_users holds it (never on one without it) and written after EXTERNALLY or GLOBALLY.
TEST_F(SlotWorkerTest, OracleUserScriptKeepsHowEachUserLogsInOnEachRelease) {
    const auto value = [](const std::optional<std::string>& v) { return v ? *v : std::string("\\N"); };
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={system};PWD={pw}";
    };
    for (const orausercatalogue::Release& r : orausercatalogue::Releases("MARBLEOX")) {
        SCOPED_TRACE(r.version);
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.AddDataSource("ORA1", "Oracle in XE");
        std::string script = "dbms Oracle\n";
        if (!r.externalNameColumn)
            script += "match regex external_name\n  error 42S22 904 [Oracle][ODBC][Ora]" +
                      orausercatalogue::kNoColumn + "\nend\n";
        std::string listing = "[sqlplus]\nresult USERNAME STATUS DT TT PROFILE PASSWORD\n";
        script +=
            "match regex from dba_users\\norder by 1\n  columns VARCHAR(30) | VARCHAR(32) | VARCHAR(30) | "
            "VARCHAR(30) | VARCHAR(30) | VARCHAR(30)" +
            std::string(r.externalNameColumn ? " | VARCHAR(4000)" : "") + "\n";
        for (const orausercatalogue::User& u : r.users) {
            listing += "row " + u.name + " | OPEN | USERS | TEMP | DEFAULT | " + u.hash.value_or("") + "\n";
            script += "  row " + u.name + " | OPEN | USERS | TEMP | DEFAULT | " + value(u.hash) +
                      (r.externalNameColumn ? " | " + value(u.externalName) : "") + "\n";
        }
        stub.WriteScript(script + "end\nmatch any\n  columns VARCHAR(30)\nend\n");
        standin_.SetScenario(listing);
        const std::string id = std::to_string(300 + r.version);
        CurrentJob job = AseJob(2, id, "SCHEMA", "", "users" + id + ".sql");
        job.serverType = "ORA";
        job.source = job.server = "ORA1";
        job.version = std::to_string(r.version);
        ASSERT_TRUE(WriteTextLines(standin_.Path(id + ".sql8"), {"select username from dba_users;"}).ok());
        RecordingPost post;
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Successful") << record.message;
        Lines expected;
        for (const orausercatalogue::User& u : r.users)
            expected.insert(expected.end(),
                            {"CREATE USER " + u.name + " " + u.identified + " ", "DEFAULT TABLESPACE USERS",
                             "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/"});
        const Lines file = File(job.outputFile);
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(Lines(file.begin() + 4, file.end()), expected);
        const Lines sent = stub.Statements();
        EXPECT_EQ(std::count_if(
                      sent.begin(), sent.end(),
                      [](const std::string& s) { return s.find("external_name") != std::string::npos; }),
                  r.externalNameColumn ? 1 : 0);
    }
}

// The agent's user script is the schema window's, user for user (OracleUser.WholeUsersAsEveryUserScript-
// WritesThem): read again over the session, as the listing of the first run cuts its columns at each
// "~" and at its width; SYS and SYSTEM left out, as the job has always done; the header and the
// file readable by its owner alone kept.
TEST_F(SlotWorkerTest, OracleUserScriptIsTheSchemaWindowsScript) {
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={system};PWD={pw}";
    };
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.AddDataSource("ORA1", "Oracle in XE");
    stub.WriteScript("dbms Oracle\n" + orausercatalogue::WholeUsersRules() +
                     "match any\n  columns VARCHAR(30)\nend\n");
    // The listing as sqlplus spools it: a name and a distinguished name cut at each "~" and at 30.
    standin_.SetScenario(
        "[sqlplus]\nresult USERNAME STATUS DT TT PROFILE PASSWORD\n"
        "row APP_OWNER_FOR_ACCOUNTS_PAYAB | OPEN | USERS | TEMP | DEFAULT | 0123456789ABCDEF\n"
        "row GUSER | LOCKED | USERS | TEMP | DEFAULT | GLOBAL\n");
    CurrentJob job = AseJob(2, "401", "SCHEMA", "", "whole.sql");
    job.serverType = "ORA";
    job.source = job.server = "ORA1";
    job.version = std::to_string(orausercatalogue::kWholeUsersVersion);
    ASSERT_TRUE(WriteTextLines(standin_.Path("401.sql8"), {"select username from dba_users;"}).ok());
    RecordingPost post;
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    Lines expected;
    for (const orausercatalogue::WholeUser& u : orausercatalogue::WholeUsers())
        if (*u.row[0] != "SYS") expected.insert(expected.end(), u.statements.begin(), u.statements.end());
    const Lines file = File(job.outputFile);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], "-- schema script for server : ORA1");
    EXPECT_EQ(Lines(file.begin() + 4, file.end()), expected);
    struct stat st {};
    ASSERT_EQ(::stat(job.outputFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A read of the user script that the server refuses, or never answers within the bound (cancelled
// there), fails the job naming why; the last good script stays.
TEST_F(SlotWorkerTest, AUserScriptWhoseReadFailsOrHangsKeepsTheLastGoodScript) {
    settings_.connectionString = [&](const CurrentJob& job) -> std::optional<std::string> {
        return "DSN={" + job.source + "};UID={system};PWD={pw}";
    };
    settings_.statementBound = std::chrono::seconds(1);
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.AddDataSource("ORA1", "Oracle in XE");
    standin_.SetScenario(
        "[sqlplus]\nresult USERNAME STATUS DT TT PROFILE PASSWORD\n"
        "row SCOTT | OPEN | USERS | TEMP | DEFAULT | F894844C34402B67\n");
    const struct Case {
        std::string what, rules, message;
    } cases[] = {
        {"a refused read",
         "match regex dba_ts_quotas\n  error 42S02 942 [Oracle][ODBC][Ora]ORA-00942: table or view does "
         "not "
         "exist\nend\n",
         "ORA-00942:_table_or_view_does_not_exist"},
        {"a read the server holds", "match regex from dba_users\n  sleep 60000\nend\n",
         "ORA1 did not answer within 1 s; the statement was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub.WriteScript("dbms Oracle\n" + c.rules + orausercatalogue::WholeUsersRules() +
                         "match any\n  columns VARCHAR(30)\nend\n");
        stub.ClearLog();
        CurrentJob job = AseJob(2, "402", "SCHEMA", "", "kept.sql");
        job.serverType = "ORA";
        job.source = job.server = "ORA1";
        job.version = std::to_string(orausercatalogue::kWholeUsersVersion);
        ASSERT_TRUE(WriteTextLines(standin_.Path("402.sql8"), {"select username from dba_users;"}).ok());
        ASSERT_TRUE(WriteTextLines(job.outputFile, {"-- last good script"}).ok());
        RecordingPost post;
        const FinishedJobRecord record = RunOne(job, post);
        EXPECT_EQ(record.status, "Error");
        EXPECT_NE(record.message.find(c.message), std::string::npos) << record.message;
        EXPECT_EQ(File(job.outputFile), Lines{"-- last good script"});
    }
    const std::vector<std::string> kinds = stub.Kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "CANCEL"), kinds.end());
}

TEST_F(SlotWorkerTest, EachSlotWritesItsOwnLogLines) {
    odbcstub::StubFixture stub;
    UseAseStub(stub, "  row seg1 | d1\n");
    const std::string scenario =
        std::string(kCreateListing) + R"(result srnum:n dbname dbsizeinmb:n logical_name tsegmap:n
row 1 | o'db | 6 | d3 | 7
[isql]
match sysprocesses
result spid:n login host started
row 12 | sa | h1 | 3342
[isql]
match kill 12
| 
[isql]
match load database pubs2
| Database 'pubs2' is now online.
)";
    struct SlotLog {
        int slot;
        std::string listingRun;  // the start of a line, or "" for none
        Lines segments;
        bool handOverBeforeEnd;
        std::string listingMissing;
    };
    const std::vector<SlotLog> slots = {
        {1, "ex1-3 f1rec>>", {}, false, "ex11>>...outfile not found 91.sql81.out"},
        {2,
         "",
         {"--ex1-segment pubs2", "--ex1-segment o'db"},
         true,
         "ex11>>...outfile not found 91.sql81.out"},
        {3, "", {}, false, "ex31>>...outfile not found 91.sql81.out"},
    };
    auto starting = [](const Lines& log, const std::string& start) {
        Lines found;
        for (const std::string& line : log)
            if (!start.empty() && line.rfind(start, 0) == 0) found.push_back(line);
        return found;
    };
    for (const SlotLog& s : slots) {
        SCOPED_TRACE(s.slot);
        const std::string tag = "EX" + std::to_string(s.slot);
        auto lastTwo = [&](const Lines& log) {
            EXPECT_GE(log.size(), 2u);
            if (log.size() < 2) return;
            const std::string& end = log[log.size() - (s.handOverBeforeEnd ? 1 : 2)];
            const std::string& handOver = log[log.size() - (s.handOverBeforeEnd ? 2 : 1)];
            EXPECT_EQ(end.rfind("--threadexecute " + tag + " end ", 0), 0u) << end;
            EXPECT_EQ(handOver.rfind("----> savethread - " + tag + " ", 0), 0u) << handOver;
        };
        standin_.SetScenario(scenario);
        WriteTextLines(standin_.Path("91.sql8"),
                       {"select name from master..sysdatabases order by 1", "go"});
        RecordingPost create;
        EXPECT_EQ(RunOne(AseJob(s.slot, "91", "CREATE_DATABASE", "", "create.sql"), create).status,
                  "Successful");
        Lines log = create.LogLines();
        EXPECT_EQ(starting(log, "--ex1-segment "), s.segments);
        EXPECT_EQ(starting(log, "ex1-3 f1rec>>").size() + starting(log, "ex2-3").size() +
                      starting(log, "ex3-3").size(),
                  s.listingRun.empty() ? 0u : 2u);
        lastTwo(log);

        standin_.SetScenario(kLoadServer);
        CurrentJob load = AseJob(s.slot, "91", "LOAD_DATABASE", "LD", "load.out");
        RecordingPost loaded;
        EXPECT_EQ(RunPlanned(load, LoadDefinition("SYB"), loaded).status, "Successful");
        log = loaded.LogLines();
        // The kill and the load with the slot's own tag.
        const std::string n = std::to_string(s.slot);
        EXPECT_EQ(starting(log, "ex-" + n + "3 f" + n + "rec>>").size(), 1u);
        EXPECT_EQ(starting(log, "ex-" + n + "4 f" + n + "rec>>").size(), 1u);
        lastTwo(log);

        standin_.SetScenario(
            "[isql]\nmatch sysdatabases order by 1\nresult name\nrow pubs2\n"
            "[isql]\nnooutput\n");
        WriteTextLines(standin_.Path("91.sql8"),
                       {"select name from master..sysdatabases order by 1", "go"});
        RecordingPost missing;
        EXPECT_EQ(RunOne(AseJob(s.slot, "91", "CREATE_DATABASE", "", "create.sql"), missing).message,
                  "outfile_not_found..91.sql81.out");
        Lines notFound;
        for (const std::string& line : missing.LogLines())
            if (line.find(">>...outfile not found") != std::string::npos) notFound.push_back(line);
        EXPECT_EQ(notFound, Lines{s.listingMissing});
    }
}

TEST_F(SlotWorkerTest, WithoutASettingTheDefaultBoundEndsAHungProgramWithItsGroup) {
    TempDir registry("velmora-worker-registry-");
    ScopedEnv noSetting("VELMORA_REGISTRY", registry / "registry.ini");
    const std::chrono::seconds before = DefaultClientTimeout();
    // The default, made short for the test.
    SetDefaultClientTimeout(std::chrono::seconds(1));
    ASSERT_TRUE(WriteTextLines(standin_.Path("velmora.env"), {"", ToolPath("isql"), "", "", "", ""}).ok());
    FinishedQueue queue;
    std::unique_ptr<SlotRunner> runner = MakeSlotWorkers(standin_.Dir(), queue, [](const std::string&) {});
    SetDefaultClientTimeout(before);
    CurrentJob job;
    job.slot = 1;
    job.jobId = "71";
    job.jobType = "EXTERNAL_EXE";
    job.dumpLoadKind = "EE";
    job.command = "/bin/sh -c \"echo $$ > 71.pids; sleep 300 & echo $! >> 71.pids; wait\"";
    job.outputFile = "71.out8";
    runner->Start(job, HandOff(job));
    ASSERT_TRUE(WaitFor([&] { return !queue.Empty(); }, std::chrono::seconds(60)));
    const std::vector<FinishedJobRecord> records = queue.TakeAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "Error");
    EXPECT_EQ(records[0].message, "client_timeout..1");
    // The program and what it started are gone: the whole group was ended.
    const Lines pids = File(standin_.Path("71.pids"));
    ASSERT_EQ(pids.size(), 2u);
    for (const std::string& pid : pids)
        EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(std::stoi(pid)); }, std::chrono::seconds(30))) << pid;
}

// The agent makes its own files private, but a job's external program writes its report as the user
// would (the umask the agent was started with), and so does a new report the job names.
// The agent's default bound ends a client that stalls, not one still working: a dump and a load
// keeping its users whose isql prints Backup Server's progress run past it to the end (a load killed
// halfway leaves the database unusable, its users in tempdb); a hung dump is still ended.
TEST_F(SlotWorkerTest, TheDefaultBoundLetsAWorkingDumpOrLoadRunOnAndEndsAHungOne) {
    TempDir registry("velmora-worker-registry-");
    ScopedEnv noSetting("VELMORA_REGISTRY", registry / "registry.ini");
    std::string progress;
    for (int i = 0; i < 16; ++i)
        progress += "| Backup Server: 4.188.1.1: Database pubs2: " + std::to_string(i * 6) + " percent.\n";
    const std::string header = "[isql]\nmatch headeronly\n| This is a database dump of database ID 5, name 'pubs2', from lsize=20000 x\n";
    const std::string server = "[isql]\nmatch sysusers\nresult one\nrow 1\n" + std::string(kLoadServer);
    struct Case {
        const char* what;
        const char* jobType;
        std::string scenario;
        std::string status, message;
    };
    const Case cases[] = {
        {"dump", "DUMP_DATABASE", "[isql]\nmatch dump database\ndelay 300\n" + progress + server, "Successful", ""},
        {"load keeping its users", "LOAD_DATABASE",
         header + "[isql]\nmatch load database\ndelay 300\n" + progress + kLoadServer, "Successful", ""},
        {"hung dump", "DUMP_DATABASE",
         "[isql]\nmatch dump database\n| Backup Server session id is: 9.\nhang\n" + server, "Error",
         "client_timeout..3"},
    };
    ASSERT_TRUE(WriteTextLines(standin_.Path("velmora.env"), {"", ToolPath("isql"), "", "", "", ""}).ok());
    // The job's own session, on an ODBC data source of its name.
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    stub.WriteScript("dbms Adaptive Server Enterprise\nmatch any\n  rowcount 0\nend\n");
    const ClientRunBound before = DefaultClientBound();
    // The default, made short for the test.
    SetDefaultClientTimeout(std::chrono::seconds(3));
    FinishedQueue queue;
    std::unique_ptr<SlotRunner> runner = MakeSlotWorkers(standin_.Dir(), queue, [](const std::string&) {});
    SetDefaultClientBound(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standin_.SetScenario(c.scenario);
        const bool dump = std::string(c.jobType) == "DUMP_DATABASE";
        CurrentJob job = AseJob(1, "93", c.jobType, dump ? "DD" : "LD", "dl.out");
        job.version = "157";
        job.sourceRow = {"", "ASE1", "sa"};
        DumpLoadDefinition def = LoadDefinition("SYB");
        if (dump) def.lines = {"Dump Database pubs2 To '/d/pubs2.dmp'"};
        const JobHandOff handOff = Planned(job, def);
        runner->Start(job, handOff);
        ASSERT_TRUE(WaitFor([&] { return !queue.Empty(); }, std::chrono::seconds(120)));
        const std::vector<FinishedJobRecord> records = queue.TakeAll();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status, c.status) << records[0].message;
        if (!c.message.empty()) EXPECT_EQ(records[0].message, c.message);
    }
}

// A SQL Server restore prints nothing in its redo, however long: the server's account of it (asked
// over a session of its own) keeps it running while its figures move; one whose figures stand still is
// ended by the stall bound. The restore is asked for its own progress too.
TEST_F(SlotWorkerTest, ASilentRestoreRunsOnWhileTheServerSaysItWorks) {
    odbcstub::StubFixture stub;
    stub.AddDataSource("MSS1", "Adaptive Server Enterprise");
    settings_.connectionString = [](const CurrentJob&) -> std::optional<std::string> {
        return "DSN={MSS1};UID={sa};PWD={pw}";
    };
    settings_.bound = ClientRunBound{std::chrono::seconds(3), false};
    const std::string probe = "select count(*), sum(convert(bigint, r.percent_complete";
    const auto answer = [&stub](int n) {
        stub.WriteScript("match prefix select count(*), sum(convert(bigint, r.percent_complete\n"
                         "  columns INT | INT | INT | INT | INT\n  row 1 | 100000 | " + std::to_string(n) +
                         " | 7 | 3\nend\nmatch any\n  rowcount 0\nend\n");
    };
    const auto asked = [&stub, &probe] {
        const Lines statements = stub.Statements();
        return std::count_if(statements.begin(), statements.end(),
                             [&probe](const std::string& s) { return s.rfind(probe, 0) == 0; });
    };
    for (const bool working : {true, false}) {
        SCOPED_TRACE(working ? "working" : "standing still");
        stub.ClearLog();
        answer(0);
        std::filesystem::remove(standin_.Path("restored"));
        standin_.SetScenario(
            "[osql]\nmatch restore database\n| 100 percent processed.\nhang until restored\n" +
            std::string(kLoadServer));
        // The server's figures move at each ask while the restore works; after a dozen asks (past the
        // bound) the restore ends. Standing still, only a broken bound would see it end (the gate
        // opens after a generous number of asks, and the test fails).
        std::atomic<bool> done{false};
        std::thread server([&] {
            long asks = 0;
            while (!done) {
                const long now = asked();
                if (now != asks) {
                    asks = now;
                    if (working) answer(static_cast<int>(asks));
                    if ((working && asks >= 12) || asks >= 200) WriteTextLines(standin_.Path("restored"), {});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        CurrentJob job = AseJob(1, "95", "RESTORE_DATABASE", "LD", "load.out");
        job.serverType = "SQL";
        job.version = "20050";
        DumpLoadDefinition def = LoadDefinition("SQL");
        def.agu = "N";
        RecordingPost post;
        const FinishedJobRecord record = RunPlanned(job, def, post);
        done = true;
        server.join();
        const auto runs = Scripts();
        EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const auto& r) {
            return r.second.find(
                       "Restore Database pubs2 From DISK='/b/p.bak' WITH replace, FILE = 2, stats = 10\n") !=
                   std::string::npos;
        }));
        if (working) {
            EXPECT_EQ(record.status, "Successful") << record.message;
            EXPECT_GE(asked(), 12);
        } else {
            EXPECT_EQ(record.status, "Error");
            EXPECT_EQ(record.message, "client_timeout..3");
            EXPECT_FALSE(FileExists(standin_.Path("restored")));
        }
    }
}

// A Data Pump import ended by the bound has its job stopped on the server too: the record and the log
// name it. One whose stop the server refuses says the job may run on, and how to stop it.
TEST_F(SlotWorkerTest, ADataPumpJobEndedByTheBoundIsStoppedOnTheServerToo) {
    settings_.clients.sqlPlus = ToolPath("sqlplus");
    settings_.bound = ClientRunBound{std::chrono::seconds(2), false};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "stop refused" : "stopped");
        standin_.SetScenario(std::string("[impdp]\n| Starting \"SYSTEM\".\"IMPORT\"\nhang\n") +
                             "[sqlplus]\nmatch dbms_datapump.stop_job\n" +
                             (refused ? "ora 31626 job does not exist\n"
                                      : "| PL/SQL procedure successfully completed.\n"));
        const size_t from = standin_.Log().size();
        RecordingPost post;
        CurrentJob job = OracleJob(refused ? "78" : "77", "I", standin_.Path("I.log"), "190");
        const Lines parameters = {"USERID=system/pw@orcl", "DIRECTORY=dpdir", "DUMPFILE=scott.dmp",
                                  "SCHEMAS=SCOTT"};
        const FinishedJobRecord record = RunPlanned(job, OracleDefinition(parameters), post);
        std::string name;
        const std::vector<clientstandin::LogRecord> log = standin_.Log();
        for (size_t i = from; i < log.size(); ++i)
            for (const auto& [file, lines] : log[i].files)
                for (const std::string& l : lines)
                    if (log[i].tool == "impdp" && l.rfind("JOB_NAME=", 0) == 0)
                        name = "SYSTEM." + l.substr(9);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message,
                  "client_timeout..2 " + std::string(refused ? "job_runs_on.." : "job_stopped..") + name);
        const Lines said = post.LogLines();
        const std::string line =
            refused ? "ex1>>The Data Pump job " + name +
                          " may still run on the server: stop it with impdp ATTACH=" + name + " and KILL_JOB"
                    : "ex1>>The Data Pump job " + name + " was stopped on the server.";
        EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                [&line](const std::string& l) { return l.rfind(line, 0) == 0; }))
            << line;
    }
}

TEST_F(SlotWorkerTest, TheUsersProgramAndNamedReportsTakeTheUmaskTheAgentStartedWith) {
    const mode_t before = ::umask(022);
    UsePrivateUmask();
    struct Restore {
        mode_t mask;
        ~Restore() {
            ForgetStartingUmask();
            ::umask(mask);
        }
    } restore{before};
    TempDir team("velmora-worker-team-");
    ASSERT_EQ(::chmod(team.path().c_str(), 0755), 0);
    RecordingPost post;
    CurrentJob program;
    program.slot = 1;
    program.jobId = "74";
    program.jobType = "EXTERNAL_EXE";
    program.dumpLoadKind = "EE";
    program.command = "/bin/sh -c \"echo report > '" + (team / "weekly.txt") + "'\"";
    program.outputFile = "74.out8";
    FinishedJobRecord record = RunOne(program, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    struct stat st {};
    ASSERT_EQ(::stat((team / "weekly.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    RecordingPost scriptPost;
    CurrentJob script = Script(1, "75", "select * from reportme", ".dlm");
    script.param2 = script.outputFile = team / "ase.dlm";
    record = RunOne(script, scriptPost);
    EXPECT_EQ(record.status, "Successful") << record.message;
    ASSERT_EQ(::stat((team / "ase.dlm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SlotWorkerTest, AReportNamedByALinkIsWrittenThroughIt) {
    TempDir reports("velmora-worker-reports-");
    const std::string target = reports / "ase.dlm";
    ASSERT_TRUE(WriteTextLines(target, {"last week's report"}).ok());
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    RecordingPost post;
    CurrentJob job = Script(1, "73", "select * from reportme", ".dlm");
    ASSERT_EQ(::symlink(target.c_str(), job.param2.c_str()), 0);
    const FinishedJobRecord record = RunOne(job, post);
    EXPECT_EQ(record.status, "Successful") << record.message;
    struct stat st {};
    ASSERT_EQ(::lstat(job.param2.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(File(target), (Lines{"name;id;", kLong + ";1;", "select;2;", "\"O'Brien \"\"q\"\" ^\";;"}));
}

namespace {

// FreeTDS's own clients, when installed (Debian freetds-bin).
bool FreeTdsClientsHere() { return ::access("/usr/bin/fisql", X_OK) == 0 && ::access("/usr/bin/freebcp", X_OK) == 0; }

}  // namespace

// The agent's FreeTDS clients find a server entered only in sql.ini through the configuration the
// agent writes (the workbench's file), and their TDS 5.0 login asks for password encryption: the
// login name goes out, the password (given on standard input, never on the command line) does not
// go out in clear.
TEST_F(SlotWorkerTest, FreeTdsClientsReachAServerOfSqlIniAndNeverSendThePasswordInClear) {
    if (!FreeTdsClientsHere()) GTEST_SKIP() << "FreeTDS's fisql and freebcp are not installed";
    TempDir registry("velmora-worker-registry-");
    ScopedEnv noSetting("VELMORA_REGISTRY", registry / "registry.ini");
    ScopedEnv noUserFile("FREETDSCONF", "");
    ASSERT_TRUE(WriteTextLines(standin_.Path("velmora.env"),
                               {standin_.Path("sql.ini"), "/usr/bin/fisql", "", "", standin_.Path("sql.ms"), ""})
                    .ok());
    for (const std::string type : {"SQL_SCRIPT", "BCP"}) {
        SCOPED_TRACE(type);
        LoginCatcher server;
        ASSERT_GT(server.port(), 0);
        ASSERT_TRUE(WriteTextLines(standin_.Path("sql.ini"),
                                   {"[LOOPSYB1]", "QUERY=TCP,127.0.0.1," + std::to_string(server.port())})
                        .ok());
        // The agent's start writes the configuration and names it to every client it runs.
        FinishedQueue queue;
        MakeSlotWorkers(standin_.Dir(), queue, [](const std::string&) {});
        ASSERT_TRUE(ReadClientLocations(standin_.Dir(), settings_.clients).ok());
        CurrentJob job = ScriptOrCopy(type, "81");
        job.server = job.source = "LOOPSYB1";
        RecordingPost post;
        const FinishedJobRecord record = RunOne(job, post);
        // No server answers the login: the job fails, but not for want of the server's entry.
        EXPECT_EQ(record.status, "Error");
        EXPECT_EQ(record.message.find("20012"), std::string::npos) << record.message;
        EXPECT_TRUE(server.connected()) << record.message;
        const std::string login = server.Received();
        ASSERT_FALSE(login.empty());
        EXPECT_EQ(static_cast<unsigned char>(login[0]), 0x02) << "a TDS 5.0 login";
        EXPECT_NE(login.find("sa"), std::string::npos);
        EXPECT_EQ(login.find(kPassword), std::string::npos) << "the password in clear in the login";
        for (const std::string& line : post.LogLines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
    SetFreeTdsConfigFile("");
}
