// The ETL slots' two ways to a server: the connection string of every slot form, batches sent over
// the stub driver (results, errors that stay reported, information that is no error, Oracle's
// statements one by one, a refused connect), and scripts run through the client stand-ins (framing,
// the parameter file, errors anywhere in the output, sqlplus spool, a hang cancelled, no output).
#include "etl/etlrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/files/files.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/rescue.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace {

using Lines = std::vector<std::string>;

EtlServer Target(const std::string& kind, const std::string& flags = "NN") {
    EtlServer s;
    s.Server = "TGT1";
    s.Login = "etl";
    s.Password = "p;w";
    s.Host = "tgthost";
    s.Port = "5000";
    s.LoginFlags = flags;
    s.DriverKind = kind;
    s.Type = kind == "S" ? "SYB" : kind == "M" ? "SQL" : kind == "O" ? "ORA" : "REP";
    return s;
}

EtlConnections Connections() {
    EtlConnections c;
    c.sessionConnStr =
        "Driver={Adaptive Server "
        "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=syb1;Port=4100;UID=sa;PWD=pw";
    c.sessionType = "SYB";
    c.aseDriver = "Adaptive Server Enterprise";
    c.mssDriver = "SQL Server";
    c.oraDriver = "Oracle in XE";
    return c;
}

std::vector<std::string> Joined(const std::vector<OdbcRow>& rows) {
    std::vector<std::string> out;
    for (const OdbcRow& r : rows) out.push_back(JoinEtlRow(r));
    return out;
}

}  // namespace

TEST(EtlSlotConnection, EveryForm) {
    struct Case {
        int slot;
        std::string kind, flags, database, expected;
    };
    const std::string session =
        "Driver={Adaptive Server "
        "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=syb1;Port=4100;UID=sa;PWD=pw";
    const Case cases[] = {
        {0, "", "", "pubs2", session + ";database=pubs2"},
        {3, "", "", "", session},
        {0, "", "", "my;db", session + ";database={my;db}"},
        {1, "S", "NN", "sales",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=tgthost;Port=5000;Uid=etl;Pwd={p;w};"
         "database=sales"},
        // SQL Server at the host and port of its entry.
        {4, "M", "NN", "sales",
         "Driver={SQL Server};TDS_Version=7.4;Uid=etl;Server=tgthost,5000;Pwd={p;w};database=sales"},
        {1, "M", "LN", "", "Driver={SQL Server};TDS_Version=7.4;Uid=etl;Server=tgthost\\TGT1;Pwd={p;w}"},
        {1, "M", "NY", "",
         "Driver={SQL Server};TDS_Version=7.4;Server=tgthost,5000;trusted_connection=yes"},
        // Without a service read from its entry: the net service name, which the client resolves.
        {1, "O", "NN", "ignored", "Driver={Oracle in XE};Uid=etl;Dbq=TGT1;Pwd={p;w}"},
        {1, "", "NN", "sales", ""},
        {2, "S", "NN", "lk",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=lkphost;Port=5001;Uid=look;Pwd=up;database="
         "lk"},
        {2, "", "NN", "lk", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.kind + " " + c.flags);
        EtlConnections conn = Connections();
        conn.target = Target(c.kind, c.flags);
        conn.lookup.Server = "LKP1";
        conn.lookup.Login = "look";
        conn.lookup.Password = "up";
        conn.lookup.Host = "lkphost";
        conn.lookup.Port = "5001";
        conn.lookup.LoginFlags = c.flags;
        conn.lookup.DriverKind = c.kind;
        EXPECT_EQ(EtlSlotConnectionString(c.slot, conn, c.database), c.expected);
    }
}

class EtlOdbcTest : public ::testing::Test {
  protected:
    EtlOdbcTest() : stub_({"Adaptive Server Enterprise", "Oracle in XE"}), dir_("velmora-etlodbc-") {}
    EtlOdbcResult Run(const Lines& statements, bool oracle = false, const std::string& extra = "") {
        EtlOdbcRequest r;
        r.connectionString = stub_.ConnectionString(extra);
        r.statements = statements;
        r.oracle = oracle;
        r.loginTimeout = 5;
        r.batchFile = dir_.path() + "/xx9";
        return RunEtlOdbc(r);
    }
    odbcstub::StubFixture stub_;
    TempDir dir_;
};

TEST_F(EtlOdbcTest, OneBatchWithoutGoAndEveryResultRead) {
    stub_.WriteScript(
        "match any\n  columns a VARCHAR(20) | b VARCHAR(20) | c VARCHAR(20)\n"
        "  row \\N | NULL | x~y\n  row \\s\\slead  | \\t | \n"
        "  columns VARCHAR(30)\n  row second\nend\n");
    const EtlOdbcResult r = Run({"select 1", "go", "select 2", "go "});
    // Every go line goes, "go " with its blank too, as isql reads it.
    EXPECT_EQ(stub_.Statements(), (Lines{"select 1\r\nselect 2\r\n"}));
    ASSERT_EQ(r.rows.size(), 3u);
    // Values are read whole: a NULL and the text "NULL" differ, a "~" stays inside its value.
    EXPECT_FALSE(r.rows[0][0].has_value());
    EXPECT_EQ(*r.rows[0][1], "NULL");
    EXPECT_EQ(*r.rows[0][2], "x~y");
    // Read as values, a NULL is none: never the text "NULL", which stays what it is.
    EXPECT_EQ(Joined({r.rows[0]}), (Lines{"~NULL~x~y"}));
    EXPECT_EQ(*r.rows[1][0], "  lead");
    EXPECT_EQ(*r.rows[1][1], "");
    EXPECT_EQ(Joined({r.rows[2]}), (Lines{"second"}));
    EXPECT_FALSE(r.failed);
    std::string batch;
    ASSERT_TRUE(ReadFileText(dir_.path() + "/xx9", batch).ok());
    EXPECT_EQ(batch, "select 1\r\nselect 2\r\ngo \r\n");
    struct stat st {};
    ASSERT_EQ(stat((dir_.path() + "/xx9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EtlOdbcTest, AnErrorStaysReportedAndInformationIsNoError) {
    struct Case {
        std::string script;
        bool failed;
        Lines errors;
    };
    const Case cases[] = {
        // A later result set does not clear an earlier error.
        {"match any\n  error 42S02 208 [Stub][ASE]Invalid object name 'nosuch'.\n"
         "  columns VARCHAR(10)\n  row later\nend\n",
         true,
         {"E:2 > Invalid object name 'nosuch'."}},
        // PRINT output and warnings are information; context and DBCC lines too.
        {"match any\n  info 01000 0 [Stub][ASE]hello from print\n"
         "  info 01000 5701 [Stub][ASE]Changed database context to 'pubs2'.\n"
         "  columns VARCHAR(10)\n  row later\nend\n",
         false,
         {}},
        // A value the driver cannot give fails its row instead of shifting the others.
        {"match any\n  columns a VARCHAR(10) | b INT\n  row ok | \\X\n  row two | 2\nend\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        stub_.WriteScript(c.script);
        const EtlOdbcResult r = Run({"select x"});
        EXPECT_EQ(r.failed, c.failed);
        if (!c.errors.empty()) {
            EXPECT_EQ(r.errorLines, c.errors);
        }
        for (const OdbcRow& row : r.rows) EXPECT_FALSE(row.size() == 2 && row[0] && *row[0] == "ok");
    }
}

TEST_F(EtlOdbcTest, OracleStatementsGoOneByOneWithoutTheirSemicolon) {
    stub_.WriteScript("match any\n  columns VARCHAR(30)\n  row SCOTT\nend\n");
    const EtlOdbcResult r =
        Run({"select username from dba_users", "ORDER BY 1;", "begin", "  null;", "end;", "/"}, true,
            "Dbq=ORCL");
    EXPECT_EQ(stub_.Statements(),
              (Lines{"select username from dba_users\r\nORDER BY 1\r\n", "begin\r\n  null;\r\nend;\r\n"}));
    EXPECT_FALSE(r.failed);
}

// The statements of one script share one session: an ALTER SESSION or an open transaction of the
// first holds for the next.
TEST_F(EtlOdbcTest, OracleStatementsShareOneConnection) {
    stub_.WriteScript("match any\nend\n");
    const EtlOdbcResult r =
        Run({"alter session set current_schema = \"Sales Data\";", "update t set a = 1;", "commit;"}, true,
            "Dbq=ORCL");
    EXPECT_FALSE(r.failed);
    Lines seen;
    for (const odbcstub::LogEntry& e : stub_.Log())
        if (e.kind == "CONNECT" || e.kind == "DISCONNECT" || e.kind == "EXEC") seen.push_back(e.kind);
    EXPECT_EQ(seen, (Lines{"CONNECT", "EXEC", "EXEC", "EXEC", "DISCONNECT"}));
}

TEST_F(EtlOdbcTest, RefusedConnectSendsNothing) {
    stub_.WriteScript(
        "connect\n  refuse\n  error 28000 4002 [Stub][ASE]Login failed.\nend\nmatch any\nend\n");
    const EtlOdbcResult r = Run({"select 1;", "select 2;"}, true);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorLines, (Lines{"E:1 > Login failed."}));
    EXPECT_TRUE(stub_.Statements().empty());
    EtlOdbcRequest none;
    none.statements = {"select 1"};
    const EtlOdbcResult unknown = RunEtlOdbc(none);
    EXPECT_TRUE(unknown.failed);
    ASSERT_EQ(unknown.errorLines.size(), 1u);
    EXPECT_EQ(unknown.errorLines[0].rfind("E:1 > ", 0), 0u);
}

TEST_F(EtlOdbcTest, CancelEndsAStatementTheServerHolds) {
    const std::string hold = dir_.path() + "/go-on";
    stub_.WriteScript("match any\n  sleep 30000\n  columns VARCHAR(10)\n  row late\nend\n");
    OdbcCancel cancel;
    EtlOdbcResult r;
    std::thread worker([&] {
        EtlOdbcRequest q;
        q.connectionString = stub_.ConnectionString();
        q.statements = {"select 1"};
        r = RunEtlOdbc(q, &cancel);
    });
    // Once the server has the statement, however slow the machine.
    WaitFor([this] { return !stub_.Statements().empty(); }, std::chrono::seconds(60));
    cancel.Cancel();
    worker.join();
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.rows.empty());
}

// ---- clients ---------------------------------------------------------------------------------------

TEST(EtlClientScript, Framing) {
    struct Case {
        Lines statements;
        bool oracle;
        Lines expected;
    };
    const Lines pre = {"set feed off",
                       "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
                       "alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
                       "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';",
                       "spool ETL193.out",
                       "set trimspool on",
                       "set term off",
                       "set trims on",
                       "set feed on",
                       "set linesize 32767",
                       "set wrap on",
                       "set recsep off",
                       "set pagesize 50000",
                       "set headsep ~",
                       "set colsep ~"};
    auto ora = [&](Lines tail) {
        Lines l = pre;
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    };
    const Case cases[] = {
        {{"select 1", "GO"}, false, {"select 1", "GO"}},
        {{"select 1", "go "}, false, {"select 1", "go ", "go"}},
        {{}, false, {"go"}},
        {{"select 1 from dual;", "exit"}, true, ora({"select 1 from dual;", "exit"})},
        {{"select 1 from dual;"}, true, ora({"select 1 from dual;", "exit"})},
    };
    for (const Case& c : cases) EXPECT_EQ(EtlFrameScript(c.statements, c.oracle, "ETL193.out"), c.expected);
}

TEST(EtlSplit, WholeSeparatorsAndTrailingBlanks) {
    struct Case {
        std::string line, separator;
        Lines fields;
    };
    const Case cases[] = {
        {"a ~ b~c", "~", {"a", " b", "c"}},
        {"", "~", {""}},
        {"a~", "~", {"a", ""}},
        {"x||y||", "||", {"x", "y", ""}},
        {"one\ttwo", DelimiterFromWord("TAB"), {"one", "two"}},
        {"one two", DelimiterFromWord("space"), {"one", "two"}},
        {"a,b", DelimiterFromWord(","), {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitEtlRow(c.line, c.separator), c.fields) << c.line;
}

class EtlClientTest : public ::testing::Test {
  protected:
    EtlClientTest() : dir_("velmora-etlclient-") {}
    EtlClientRequest Request(const std::string& tool, const std::string& type) {
        EtlClientRequest r;
        r.slot = 3;
        r.server.Server = "SYB1";
        r.server.Login = "sa";
        r.server.Password = "s3cret";
        r.server.Type = type;
        r.server.Version = "125";
        r.database = "pubs2";
        r.program = clientstandin::ToolPath(tool);
        r.statements = {"select name from sysobjects"};
        r.prefix = "ETL193";
        r.workDir = dir_.path();
        return r;
    }
    TempDir dir_;
};

TEST_F(EtlClientTest, IsqlRowsKeepHeadingsAndAnErrorAnywhereFailsTheRun) {
    clientstandin::StandinFixture clients(
        "[isql]\npassword s3cret\nresult name id:n\nrow a~b | 1\nrow c | 2\nrow d | 3\nrow e | 4\n"
        "msg 208 16 1 Invalid object name 'nosuch'.\n");
    const EtlClientResult r = RunEtlClient(Request("isql", "SYB"));
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.errorText.find("Msg 208"), std::string::npos);
    for (const std::string& row : r.rows) EXPECT_EQ(row.find("Msg 208"), std::string::npos);
    ASSERT_FALSE(r.logLines.empty());
    EXPECT_NE(r.logLines.back().find("Msg 208"), std::string::npos);
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    for (const std::string& a : log[0].args) EXPECT_EQ(a.find("s3cret"), std::string::npos);
    const auto script = log[0].File("ETL193.sql");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(*script,
              (Lines{"use pubs2", "go", "set nocount off ", "go", "select name from sysobjects", "go"}));
    std::string params;
    ASSERT_TRUE(ReadFileText(dir_.path() + "/ETL193", params).ok());
    EXPECT_EQ(params, "SYB1\r\npubs2\r\nsa\r\n\r\nS\r\n" + clientstandin::ToolPath("isql") + "\r\n");
    struct stat st {};
    ASSERT_EQ(stat((dir_.path() + "/ETL193").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EtlClientTest, RowsOfEachClient) {
    struct Case {
        std::string tool, type, scenario;
        Lines rows;
    };
    const Case cases[] = {
        {"isql", "SYB", "[isql]\nresult name id:n\nrow abc | 1\n", {"name~id", "abc~ 1"}},
        {"osql", "SQL", "[osql]\nresult name id:n\nrow abc | 1\n", {"name~id", "abc~ 1"}},
        {"sqlplus", "ORA", "[sqlplus]\nresult NAME ID:n\nrow abc | 1\n", {"NAME~ID", "abc~ 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        clientstandin::StandinFixture clients(c.scenario);
        const EtlClientResult r = RunEtlClient(Request(c.tool, c.type));
        EXPECT_FALSE(r.failed) << r.errorText;
        // Headings and rule lines stay (readers skip them); the values are as the client wrote them.
        ASSERT_GE(r.rows.size(), 3u);
        EXPECT_EQ(SplitEtlRow(r.rows[0], "~").front().substr(0, 4), c.rows[0].substr(0, 4));
        EXPECT_EQ(SplitEtlRow(r.rows.back(), "~").front(), "abc");
    }
}

TEST_F(EtlClientTest, NoClientNoOutputAndAHangCancelled) {
    EtlClientRequest none = Request("isql", "SYB");
    none.program.clear();
    EXPECT_EQ(RunEtlClient(none).errorText, "errorCode: E02");

    clientstandin::StandinFixture silent("[isql]\nnooutput\n");
    const EtlClientResult quiet = RunEtlClient(Request("isql", "SYB"));
    EXPECT_TRUE(quiet.failed);
    EXPECT_EQ(quiet.errorText.rfind("Unable to Execute", 0), 0u);
    EXPECT_EQ(quiet.errorText.find("s3cret"), std::string::npos);

    // The gate opens only should the cancel not end the client: the test then fails, not hangs.
    clientstandin::StandinFixture hanging("[isql]\nresult name\nrow a\nhang until release\n");
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        // Once the client runs.
        WaitFor([&] { return !hanging.Log().empty(); }, std::chrono::seconds(60));
        cancel = true;
    });
    Rescue rescue([&] { std::ofstream(hanging.Path("release")) << ""; });
    const EtlClientResult hung = RunEtlClient(Request("isql", "SYB"), &cancel);
    EXPECT_TRUE(rescue.Done()) << "the cancel did not end the client";
    stopper.join();
    EXPECT_TRUE(hung.cancelled);
    EXPECT_TRUE(hung.failed);
}
