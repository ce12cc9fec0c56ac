// The administration runs: the ODBC runner against the stub driver (batches, result lines, errors,
// connection strings and databases, the single-user wrap) and the isql run
// against the client stand-in (command lines, password, frames, error words, failures).
#include "admin/common/adminrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "admin/common/adminlist.h"
#include "platform/files/files.h"
#include "tests/support/cliententries.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/servererrors.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace {

using Lines = std::vector<std::string>;

class AdminOdbcRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stub_ = std::make_unique<odbcstub::StubFixture>(
            std::vector<std::string>{"Adaptive Server Enterprise", "Sybase ASE ODBC Driver"});
        settings_.sessionConnectionString = stub_->ConnectionString("SERVER=SYB1;UID=sa;PWD=pw");
        settings_.aseDriver = "Adaptive Server Enterprise";
        settings_.windowDatabase = "pubs2";
        settings_.loginTimeout = 5;
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
    AdminOdbcSettings settings_;
    AdminOdbcRunner runner_;
};

TEST_F(AdminOdbcRunTest, GoLinesJoinTheBatchAndNamesPrecedeEachResult) {
    stub_->WriteScript(R"(
match any
  columns INT
  row 1
  columns b VARCHAR(10) | c VARCHAR(10) | d VARCHAR(10)
  row a | \N |
end
)");
    Lines executed;
    const AdminRunOutcome out = runner_.Run(settings_, {"select 1", "GO", "select 2", "Go"},
                                            AdminOdbcRunner::WithNames, nullptr, &executed);
    EXPECT_EQ(stub_->Statements(), (Lines{"select 1\nselect 2\n"}));
    EXPECT_EQ(executed, (Lines{"select 1", "select 2"}));
    EXPECT_EQ(out.status, 0);
    // A NULL is no value for the readers of the lines and rows; the grids show it as NULL.
    EXPECT_EQ(out.resultLines, (Lines{"", "1", "b^c^d", "a^^"}));
    EXPECT_EQ(out.resultCells.back(), (Lines{"a", "NULL", ""}));
    EXPECT_EQ(out.rows.back(), (OdbcRow{OdbcValue("a"), OdbcValue(), OdbcValue("")}));
    EXPECT_EQ(AdminValue(out.rows.back(), 1), "");
    EXPECT_TRUE(out.boxes.empty());
}

TEST_F(AdminOdbcRunTest, DatabaseByTheSwitches) {
    stub_->WriteScript("match any\nend\n");
    struct Case {
        bool tempdb, useDatabase;
        std::string database;
    };
    for (const Case& c : {Case{false, false, "master"}, Case{false, true, "pubs2"},
                          Case{true, true, "tempdb"}, Case{true, false, "tempdb"}}) {
        runner_.TempdbRunFlag = c.tempdb;
        runner_.DatabaseRunFlag = c.useDatabase;
        runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows);
        const std::string conn = stub_->ConnectionStrings().back();
        EXPECT_EQ(conn.substr(conn.rfind(';')), ";database=" + c.database);
        EXPECT_FALSE(runner_.DatabaseRunFlag);  // a run clears it
    }
}

// An error between results: the run stays failed though a later result succeeds, and every row and
// error text is kept in the server's order; database-context notes are no errors.
TEST_F(AdminOdbcRunTest, StatementErrorsAreResultLinesAndKeepTheRunFailed) {
    stub_->WriteScript(R"(
match any
  columns n INT
  row 7
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'nosuch'.
  columns m INT
  row 8
  error 01000 5701 [Sybase][ODBC Driver]Changed database context to 'master'.
end
)");
    const AdminRunOutcome out =
        runner_.Run(settings_, {"select 7", "select * from nosuch", "select 8"}, AdminOdbcRunner::Rows);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.resultLines, (Lines{"7", "Invalid object name 'nosuch'.", "8"}));
    EXPECT_TRUE(out.boxes.empty());
}

TEST_F(AdminOdbcRunTest, RefusedConnectionShowsTheDriversWordsOnly) {
    stub_->WriteScript(
        "connect\n  refuse\n  error 28000 4002 [Sybase][ODBC Driver][Adaptive Server Enterprise]Login "
        "failed.\nend\n");
    runner_.DatabaseRunFlag = true;
    const AdminRunOutcome out = runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.boxes, (Lines{"error1 Login failed."}));
    EXPECT_TRUE(out.resultLines.empty());
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_FALSE(runner_.DatabaseRunFlag);
}

TEST_F(AdminOdbcRunTest, TraceLineMasksThePassword) {
    stub_->WriteScript("match any\nend\n");
    settings_.trace = true;
    const AdminRunOutcome out = runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows);
    ASSERT_EQ(out.traceLines.size(), 1u);
    EXPECT_EQ(out.traceLines[0].rfind("dbadmin ", 0), 0u);
    EXPECT_EQ(out.traceLines[0].find("PWD=pw"), std::string::npos);
}

// The rows come back as cells too, so a "^" in a value (a full name) moves nothing.
TEST_F(AdminOdbcRunTest, ValuesHoldingTheSeparatorStayOneCell) {
    stub_->WriteScript(
        "match any\n  columns name VARCHAR | fullname VARCHAR | pwdate VARCHAR\n"
        "  row joe | Joe^Bloggs | Jan  1 2026\nend\n");
    const AdminRunOutcome out = runner_.Run(settings_, {"select name"}, AdminOdbcRunner::WithNames);
    ASSERT_EQ(out.resultCells.size(), 2u);
    EXPECT_EQ(out.resultCells[1], (Lines{"joe", "Joe^Bloggs", "Jan  1 2026"}));
    const AdminGrid g = FillAdminGridCells(out.resultCells, false);
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.rows[1], (Lines{"1", "joe", "Joe^Bloggs", "Jan  1 2026"}));
}

// A value read whole, however long; a cancel between rows is a failure.
TEST_F(AdminOdbcRunTest, LongValuesWholeAndCancelFails) {
    const std::string longValue(3000, 'x');
    stub_->WriteScript("match prefix select long\n  columns VARCHAR(4000)\n  row " + longValue +
                       "\nend\nmatch any\n  columns n INT\n  rowsleep 20\n  generate 100000 {n}\nend\n");
    EXPECT_EQ(runner_.Run(settings_, {"select long"}, AdminOdbcRunner::Rows).resultLines,
              (Lines{longValue}));
    OdbcCancel cancel;
    const size_t before = stub_->Statements().size();
    std::thread stopper([&] {
        // Once the server sends the rows, however slow the machine.
        WaitFor([&] { return stub_->Statements().size() > before; }, std::chrono::seconds(60));
        cancel.Cancel();
    });
    const AdminRunOutcome out = runner_.Run(settings_, {"select n"}, AdminOdbcRunner::Rows, &cancel);
    stopper.join();
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(out.cancelled);
}

TEST_F(AdminOdbcRunTest, TargetFormsByDriverName) {
    stub_->WriteScript("match any\nend\n");
    runner_.TargetServer = {"SYB2", "sa2", "p;w}d", "NN", "host2", "5002"};
    runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Target);
    EXPECT_EQ(stub_->ConnectionStrings().back(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};"
              "database=master");
    settings_.aseDriver = "Sybase ASE ODBC Driver";
    runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Target);
    EXPECT_EQ(
        stub_->ConnectionStrings().back(),
        "Driver={Sybase ASE ODBC "
        "Driver};TDS_Version=5.0;EncryptPassword=2;Uid=sa2;Pwd={p;w}}d};NA=host2,5002;database=master");
}

// A replicate target is reached where its sql.ini entry says it is now; one whose entry is gone is
// refused before anything connects, on ASE, SQL Server and Oracle alike (the runners share the check).
TEST_F(AdminOdbcRunTest, ATargetGoesWhereItsClientEntrySaysNow) {
    stub_->WriteScript("match any\nend\n");
    ClientEntries files("velmora-adminnow-");
    const DataSourceEntry e = RegisteredEntry("SYB2", "SYBASE", "16.0 SP04 PL05", "oldhost", "5000");
    ClientEntries::Write(files.data.SqlIniSlot, {"[SYB2]", "QUERY=TCP,newhost,5100"});
    runner_.TargetServer = AdminTargetOf(e);
    runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Target);
    ASSERT_FALSE(stub_->ConnectionStrings().empty());
    EXPECT_EQ(stub_->ConnectionStrings().back(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;Uid=sa;Pwd=pw;"
              "database=master");

    ClientEntries::Write(files.data.SqlIniSlot, {"[OTHER]", "QUERY=TCP,newhost,5100"});
    stub_->ClearLog();
    runner_.TargetServer = AdminTargetOf(e);
    const AdminRunOutcome refused = runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Target);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.boxes, Lines{"Server entry missing for SYB2 in " + files.data.SqlIniSlot});
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
}

// The wrap switches the database to single-user mode and back around the batch, and is cleared by
// the run; a failed batch gets the switch back as a run of its own. A name the server does not list
// never reaches sp_dboption.
TEST_F(AdminOdbcRunTest, SingleUserWrap) {
    stub_->WriteScript("match any\nend\n");
    runner_.SingleUserFlag = true;
    runner_.SingleUserDatabase = "pubs2";
    runner_.KnownDatabases = {"master", "pubs2"};
    Lines executed;
    runner_.Run(settings_, {"exec sp_unbindcache pubs2", "go"}, AdminOdbcRunner::Rows, nullptr, &executed);
    EXPECT_EQ(executed,
              (Lines{"set nocount on", "use master", "exec sp_dboption 'pubs2','single user', true",
                     "use pubs2", "checkpoint", "exec sp_unbindcache pubs2", "use master",
                     "exec sp_dboption 'pubs2','single user', false", "use pubs2", "checkpoint"}));
    EXPECT_FALSE(runner_.SingleUserFlag);
    runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows, nullptr, &executed);
    EXPECT_EQ(executed, (Lines{"select 1"}));

    stub_->WriteScript(
        "match prefix set nocount on\n  error 42000 1 [Sybase]unbind failed\nend\nmatch any\nend\n");
    stub_->ClearLog();
    runner_.SingleUserFlag = true;
    const AdminRunOutcome failed =
        runner_.Run(settings_, {"exec sp_unbindcache pubs2"}, AdminOdbcRunner::Rows);
    EXPECT_EQ(failed.status, 1);
    ASSERT_EQ(stub_->Statements().size(), 2u);
    EXPECT_EQ(stub_->Statements()[1],
              "use master\nexec sp_dboption 'pubs2','single user', false\nuse pubs2\ncheckpoint\n");

    stub_->ClearLog();
    runner_.SingleUserFlag = true;
    runner_.SingleUserDatabase = "pubs2',true--";
    EXPECT_EQ(runner_.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows).status, 1);
    EXPECT_TRUE(stub_->Statements().empty());
}

// A wrapped batch stopped by a cancel (a close of the window during a cache binding) still switches
// the database back, on a connection of its own that the cancel does not reach, and says so; so does
// a batch the server never lets go of.
TEST_F(AdminOdbcRunTest, CancelledSingleUserBatchSwitchesBack) {
    for (const char* wait : {"sleep 60000", "columns n INT\n  rowsleep 60000\n  row 1"}) {
        SCOPED_TRACE(wait);
        stub_->WriteScript(std::string("match prefix set nocount on\n  ") + wait +
                           "\nend\nmatch any\nend\n");
        stub_->ClearLog();
        runner_.SingleUserFlag = true;
        runner_.SingleUserDatabase = "pubs2";
        runner_.KnownDatabases = {"pubs2"};
        OdbcCancel cancel;
        // Cancel once the server holds the statement, however slow the machine.
        std::thread stopper([&cancel, this] {
            WaitFor([this] { return !stub_->Statements().empty(); }, std::chrono::seconds(20));
            cancel.Cancel();
        });
        const AdminRunOutcome out =
            runner_.Run(settings_, {"exec sp_bindcache c1, pubs2"}, AdminOdbcRunner::Rows, &cancel);
        stopper.join();
        EXPECT_TRUE(out.cancelled);
        EXPECT_EQ(out.status, 1);
        const Lines sent = stub_->Statements();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1],
                  "use master\nexec sp_dboption 'pubs2','single user', false\nuse pubs2\ncheckpoint\n");
        ASSERT_FALSE(out.traceLines.empty());
        EXPECT_NE(out.traceLines.back().find(": Cancelled: pubs2 is back to multi-user"), std::string::npos)
            << out.traceLines.back();
    }
}

// Given the statement that lists the server's databases, a wrapped run reads the list first, in
// master of the server it runs on; a name missing from it, or a list that cannot be read, runs nothing
// more.
TEST_F(AdminOdbcRunTest, SingleUserWrapReadsTheServersDatabases) {
    stub_->WriteScript(R"(
match prefix select name from master..sysdatabases
  columns name VARCHAR(30)
  row master
  row pubs2
end
match any
end
)");
    runner_.KnownDatabasesSql = {"select name from master..sysdatabases"};
    runner_.KnownDatabases = {"stale"};
    runner_.DatabaseRunFlag = true;
    runner_.SingleUserFlag = true;
    runner_.SingleUserDatabase = "pubs2";
    EXPECT_EQ(runner_.Run(settings_, {"exec sp_unbindcache pubs2"}, AdminOdbcRunner::Rows).status, 0);
    ASSERT_EQ(stub_->Statements().size(), 2u);
    EXPECT_EQ(stub_->Statements()[0], "select name from master..sysdatabases\n");
    EXPECT_NE(stub_->Statements()[1].find("exec sp_unbindcache pubs2\n"), std::string::npos);
    const Lines conns = stub_->ConnectionStrings();
    EXPECT_NE(conns[0].find(";database=master"), std::string::npos);
    EXPECT_NE(conns[1].find(";database=pubs2"), std::string::npos);
    EXPECT_EQ(runner_.KnownDatabases, (Lines{"master", "pubs2"}));

    struct Case {
        std::string database, script;
    };
    for (const Case& c :
         {Case{"stale", "match prefix select name\n  columns name VARCHAR(30)\n  row pubs2\nend\n"},
          Case{"pubs2", "match prefix select name\n  error 42000 229 [Sybase]permission denied\nend\n"}}) {
        stub_->WriteScript(c.script + "match any\nend\n");
        stub_->ClearLog();
        runner_.SingleUserFlag = true;
        runner_.SingleUserDatabase = c.database;
        EXPECT_EQ(runner_.Run(settings_, {"exec sp_unbindcache x"}, AdminOdbcRunner::Rows).status, 1)
            << c.database;
        EXPECT_EQ(stub_->Statements(), (Lines{"select name from master..sysdatabases\n"})) << c.database;
        EXPECT_FALSE(runner_.SingleUserFlag);
    }
}

// ---- isql ---------------------------------------------------------------------------------------------

class AdminClientRunTest : public ::testing::Test {
  protected:
    AdminClientRequest Request() const {
        AdminClientRequest r;
        r.login.kind = ClientKind::Sybase;
        r.login.program = clientstandin::ToolPath("isql");
        r.login.login = "sa";
        r.login.password = "pw";
        r.login.server = "SYB1";
        r.statements = {"select name from master..syslogins"};
        r.scriptFile = "DBAdmin19.sql";
        r.outputFile = "DBAdmin19.sql.out";
        return r;
    }
    ClientRunOptions Options() const {
        ClientRunOptions o;
        o.workDir = dir_.path();
        o.timeout = std::chrono::milliseconds(20000);
        return o;
    }
    TempDir dir_{"velmora-adminrun-"};
};

TEST_F(AdminClientRunTest, SessionAndTargetCommandLines) {
    clientstandin::StandinFixture standin("[isql]\nresult name pwd\nrow sa | 0x01\n");
    AdminClientRequest r = Request();
    const AdminClientOutcome own = RunAdminClient(r, Options());
    EXPECT_FALSE(own.failed);
    EXPECT_EQ(own.resultLines, (Lines{"sa  ^0x01"}));  // isql pads the columns
    r.onTarget = true;
    r.target = {"SYB2", "sa2", "pw2", "NN", "host2", "5002"};
    r.trace = true;
    const AdminClientOutcome target = RunAdminClient(r, Options());
    EXPECT_EQ(target.resultLines, (Lines{"sa  ~0x01"}));
    ASSERT_EQ(target.traceLines.size(), 1u);
    EXPECT_EQ(target.traceLines[0], "dbadmin ocqry " + target.commandLine);
    EXPECT_EQ(target.commandLine.find("pw2"), std::string::npos);

    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args, (Lines{"-Usa", "-SSYB1", "-X", "-s^", "-b", "-w8000", "-iDBAdmin19.sql",
                                  "-oDBAdmin19.sql.out"}));
    EXPECT_EQ(log[1].args, (Lines{"-s~", "-b", "-w8000", "-Usa2", "-SSYB2", "-X", "-iDBAdmin19.sql",
                                  "-oDBAdmin19.sql.out"}));
    for (const auto& rec : log) EXPECT_EQ(rec.passwordFrom, "stdin");
    EXPECT_EQ(log[1].stdinLines, (Lines{"pw2"}));
    EXPECT_EQ(*log[0].File("DBAdmin19.sql"), (Lines{"select name from master..syslogins", "go"}));
    // The output may hold a password hash: script and output are gone.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/DBAdmin19.sql"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/DBAdmin19.sql.out"));
}

// User, Group and Database Replicate put the database's "use" in front: on a target that lacks the
// database the switch runs alone and fails, nothing else runs there (not in the login's default
// database), and the action's text says so.
TEST_F(AdminClientRunTest, ARefusedUseOnTheTargetRunsNothingElse) {
    clientstandin::StandinFixture standin(
        "[isql]\nmatch use sales\nmsg 911 11 2 Attempt to locate entry in sysdatabases for database "
        "'sales' by name failed.\n[isql]\n| ^done^\n");
    AdminClientRequest r = Request();
    r.onTarget = true;
    r.target = {"SYB2", "sa2", "pw2", "NN", "host2", "5002"};
    r.statements = {"use sales", "go", "exec sp_adduser 'joe'", "go"};
    const AdminClientOutcome out = RunAdminClient(r, Options());
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.actionText.rfind(std::string(kSwitchFailedLine) + " (SYB2)", 0), 0u) << out.actionText;
    EXPECT_NE(out.actionText.find("'sales'"), std::string::npos) << out.actionText;
    auto log = standin.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(*log[0].File("DBAdmin19.sql"), (Lines{"use sales", "go"}));

    // Where the database is there, the switch and then the whole script.
    r.statements = {"use pubs2", "go", "exec sp_adduser 'joe'", "go"};
    EXPECT_FALSE(RunAdminClient(r, Options()).failed);
    log = standin.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(*log[1].File("DBAdmin19.sql"), (Lines{"use pubs2", "go"}));
    EXPECT_EQ(*log[2].File("DBAdmin19.sql"), r.statements);
}

TEST_F(AdminClientRunTest, GoOnlyWhenMissingAndFilesKeptWithTheDebugSwitch) {
    clientstandin::StandinFixture standin("[isql]\n| ok\n");
    AdminClientRequest r = Request();
    r.statements = {"select 1", "GO"};
    r.keepFiles = true;
    RunAdminClient(r, Options());
    EXPECT_EQ(*standin.Log().at(0).File("DBAdmin19.sql"), (Lines{"select 1", "GO"}));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/DBAdmin19.sql.out"));
}

TEST_F(AdminClientRunTest, ErrorWordsOnAnyLineAndTheActionText) {
    std::string late = "[isql]\n";
    for (int i = 0; i < 19; ++i) late += "| ^row" + std::to_string(i) + "^\n";
    late += "msg 208 16 1 [server]Invalid object name 'x'.\n";
    clientstandin::StandinFixture standin(late);
    const AdminClientOutcome out = RunAdminClient(Request(), Options());
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.resultLines.front(), "row0");
    EXPECT_EQ(out.actionText, "Invalid object name 'x'.\r\n");
}

// A client that fails before any output (FreeTDS naming a message number): its own words are the text,
// under the server it could not reach.
TEST_F(AdminClientRunTest, AClientThatSaysWhyOnlyOnItsConsole) {
    const std::string said =
        "FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20012";
    clientstandin::StandinFixture standin("[isql]\n! " + said + "\nexit 1\n");
    const AdminClientOutcome out = RunAdminClient(Request(), Options());
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(out.startFailed);
    EXPECT_EQ(out.actionText, "cannot connect to SYB1:\r\n" + said + "\r\n" + clientstandin::ToolPath("isql") +
                                  " ended with exit code 1\r\n");
}

TEST_F(AdminClientRunTest, FailuresOfTheTool) {
    struct Case {
        std::string scenario;
        bool cancel;
        std::string word;
    };
    const std::vector<Case> cases = {
        {"[isql]\nnooutput\n", false, "Unable to Execute"},
        {"[isql]\n| ^a^\nhang\n", false, "Unable to Execute"},
        {"[isql]\n| ^a^\nhang\n", true, "Unable to Execute"},
    };
    for (const Case& c : cases) {
        clientstandin::StandinFixture standin(c.scenario);
        ClientRunOptions o = Options();
        std::atomic<bool> cancel{false};
        if (c.word == "Unable to Execute" && c.scenario.find("hang") != std::string::npos) {
            if (c.cancel) {
                o.cancel = &cancel;
                o.pump = [&cancel] { cancel = true; };
            } else {
                o.timeout = std::chrono::milliseconds(300);
            }
        }
        const AdminClientOutcome out = RunAdminClient(Request(), o);
        EXPECT_TRUE(out.failed) << c.scenario;
        EXPECT_TRUE(out.startFailed) << c.scenario;
        EXPECT_EQ(out.actionText.rfind(c.word, 0), 0u) << out.actionText;
    }
    AdminClientRequest r = Request();
    r.login.program = dir_.path() + "/no-such-isql";
    const AdminClientOutcome out = RunAdminClient(r, Options());
    EXPECT_TRUE(out.startFailed);
    EXPECT_EQ(out.actionText.rfind("Unable to Execute", 0), 0u);
}

}  // namespace

namespace {

// An error whose words hold "context" (or DBCC, SHOWPLAN) is an error the pane shows.
TEST_F(AdminOdbcRunTest, ErrorsHoldingNoticeWordsAreShown) {
    for (const odbcstub::ServerError& e : odbcstub::ErrorsWithNoticeWords()) {
        stub_->WriteScript("match any\n  " + e.record + "\nend\n");
        AdminOdbcRunner runner;
        const AdminRunOutcome out = runner.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows);
        EXPECT_EQ(out.status, 1) << e.text;
        EXPECT_NE(std::find(out.resultLines.begin(), out.resultLines.end(), e.text), out.resultLines.end())
            << e.text;
    }
    stub_->WriteScript(std::string("match any\n") + odbcstub::kNoticeThenError + "end\n");
    AdminOdbcRunner runner;
    const AdminRunOutcome out = runner.Run(settings_, {"select 1"}, AdminOdbcRunner::Rows);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.resultLines, (Lines{"nosuch not found."}));
}

}  // namespace
