// The runner through unixODBC against the stub driver: several result sets, row counts, messages,
// errors inside a batch, the statements the server received, refused logins and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include "common/odbc/odbc.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/sanitizers.h"
#include "tests/support/waitfor.h"

using odbcstub::StubFixture;

namespace {

OdbcRunResult RunStub(const StubFixture& stub, const std::string& sql, CollectingSink& sink,
                  const OdbcRunOptions& options = {}) {
    return RunOdbc(stub.ConnectionString("UID=sa;PWD=secret"), 30, sql, sink, nullptr, options);
}

TEST(OdbcStubTest, SeveralResultSetsRowCountsAndMessagesInOrder) {
    StubFixture stub;
    stub.WriteScript(R"(
match exact exec sp_report
  info 01000 0 [Sybase][ODBC Driver][Adaptive Server Enterprise]Starting report
  columns name VARCHAR(30) | crdate datetime:TIMESTAMP | size INT NOT NULL
  row master | 2024-01-02 10:11:12.000 | 100
  row \N | | 0
  rowcount 3
  columns total DECIMAL(10,2)
  info 01000 7 warning on second set
  row 12.50
end
)");
    CollectingSink sink;
    OdbcRunResult result = RunStub(stub, "exec sp_report", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    std::string starting =
        "info [01000] (0) [Sybase][ODBC Driver][Adaptive Server Enterprise]Starting report";
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{starting, "rowcount -1", "result 0", "end", "rowcount 3",
                                        "info [01000] (7) warning on second set", "result 1", "end"}));
    ASSERT_EQ(sink.resultSets.size(), 2u);
    const auto& first = sink.resultSets[0];
    ASSERT_EQ(first.columns.size(), 3u);
    EXPECT_EQ(first.columns[1].name, "crdate");
    EXPECT_EQ(first.columns[1].typeName, "datetime");
    EXPECT_EQ(first.columns[1].sqlType, 93);  // SQL_TYPE_TIMESTAMP
    EXPECT_EQ(first.columns[0].size, 30u);
    EXPECT_EQ(first.columns[2].nullable, Nullable::No);
    EXPECT_EQ(first.columns[0].nullable, Nullable::Yes);
    EXPECT_EQ(first.rows, (std::vector<OdbcRow>{{"master", "2024-01-02 10:11:12.000", "100"},
                                                {std::nullopt, "", "0"}}));
    EXPECT_EQ(sink.resultSets[1].columns[0].decimalDigits, 2);
    EXPECT_EQ(sink.resultSets[1].rows, (std::vector<OdbcRow>{{"12.50"}}));
    EXPECT_EQ(sink.messages.size(), 2u);
}

// A session whose server's client entry is gone has no connection string left: the connect says
// why instead of the driver manager's "Data source name not found".
TEST(OdbcStubTest, AnEmptyConnectionStringReachesNothingAndSaysWhy) {
    OdbcConnection connection;
    const Status s = connection.Connect("", 5);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(),
              "No address to connect to: the server's client entry is gone or names none, or no ODBC driver "
              "serves the server's kind.");
    ASSERT_EQ(connection.diagnostics().size(), 1u);
    EXPECT_EQ(connection.diagnostics()[0].state, "08001");
}

// A string that names no driver (or a blank one) and no data source is never handed to the driver
// manager, which would give the login to whichever driver it lists first: here the stub.
TEST(OdbcStubTest, AStringWithoutADriverLogsInNowhere) {
    StubFixture stub;
    for (const char* text : {"Driver={};Server=h;Uid=sa;Pwd=secret", "DRIVER= ;Uid=sa;Pwd=secret",
                             ";Server=h;Port=1433;Uid=sa;Pwd=secret", "Uid=sa;Dbq={Driver=x};Pwd=secret"}) {
        OdbcConnection connection;
        const Status s = connection.Connect(text, 5);
        EXPECT_FALSE(s.ok()) << text;
        EXPECT_NE(s.message().find("AseDriver, MssDriver and OraDriver"), std::string::npos) << s.message();
    }
    EXPECT_TRUE(stub.ConnectionStrings().empty());
    // Named, the same login goes through.
    OdbcConnection connection;
    EXPECT_TRUE(connection.Connect(stub.ConnectionString("UID=sa;PWD=secret"), 5).ok());
}

TEST(OdbcStubTest, LongValuesAndNamesArriveWhole) {
    std::string value;
    for (int i = 0; value.size() < 30000; ++i) value += "chunk" + std::to_string(i) + ",";
    std::string name(1500, 'n');
    StubFixture stub;
    stub.WriteScript("match exact select text\n  columns " + name + " TEXT\n  row " + value + "\nend\n");
    CollectingSink sink;
    OdbcRunResult result = RunStub(stub, "select text", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].columns[0].name, name);
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{value}}));
}

TEST(OdbcStubTest, UnreadableValueLeavesAnEmptyCellAndAMessage) {
    StubFixture stub;
    stub.WriteScript("match exact select bad\n  columns a INT | b VARCHAR(10) | c INT\n"
                     "  row 1 | \\X | 3\n  row 4 | five | 6\nend\n");
    CollectingSink sink;
    OdbcRunResult result = RunStub(stub, "select bad", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"1", "", "3"}, {"4", "five", "6"}}));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].state, "22018");
}

TEST(OdbcStubTest, ErrorEndsTheRunWithTheServersDiagnostics) {
    StubFixture stub;
    stub.WriteScript(R"(
match prefix select * from nosuch
  error 42S02 208 [FreeTDS][SQL Server]Invalid object name 'nosuch'.
  error 42000 8180 [FreeTDS][SQL Server]Statement(s) could not be prepared.
end
)");
    CollectingSink sink;
    OdbcRunResult result = RunStub(stub, "select * from nosuch where 1 = 1", sink);
    EXPECT_FALSE(result.status.ok());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.status.message(),
              "[42S02] (208) [FreeTDS][SQL Server]Invalid object name 'nosuch'.\n"
              "[42000] (8180) [FreeTDS][SQL Server]Statement(s) could not be prepared.");
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[0].nativeCode, 208);
    EXPECT_TRUE(sink.events.empty());
}

struct BatchCase {
    bool continueAfterError;
    std::vector<std::string> events;
};

class OdbcStubBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(OdbcStubBatchTest, ErrorInsideABatch) {
    StubFixture stub;
    stub.WriteScript(R"(
match any
  columns a INT
  row 1
  error 42S02 208 Invalid object name 'x'.
  columns b INT
  row 2
end
)");
    CollectingSink sink;
    OdbcRunOptions options;
    options.continueAfterError = GetParam().continueAfterError;
    OdbcRunResult result = RunStub(stub, "select 1\nselect * from x\nselect 2", sink, options);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.status.message(), "[42S02] (208) Invalid object name 'x'.");
    EXPECT_EQ(sink.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    StopOrGoOn, OdbcStubBatchTest,
    ::testing::Values(BatchCase{false, {"result 0", "end"}},
                      BatchCase{true, {"result 0", "end", "error [42S02] (208) Invalid object name 'x'.",
                                       "result 1", "end"}}));

TEST(OdbcStubTest, RecordsEveryStatementAndTheConnectionString) {
    StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match regex ^use 
  info 01000 5701 [FreeTDS][SQL Server]Changed database context to 'pubs2'.
end
match exact <<
select name
from sysobjects
>>
  columns name VARCHAR(255)
  row authors
end
)");
    std::string connectionString = stub.ConnectionString("SERVER=db1;UID=sa;PWD=x;database=master");
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(connectionString, 10).ok());
    CollectingSink use;
    ASSERT_TRUE(connection.Execute("use pubs2", use).status.ok());
    EXPECT_EQ(use.events,
              (std::vector<std::string>{
                  "info [01000] (5701) [FreeTDS][SQL Server]Changed database context to 'pubs2'.",
                  "rowcount -1"}));
    CollectingSink select;
    ASSERT_TRUE(connection.Execute("select name\nfrom sysobjects", select).status.ok());
    ASSERT_EQ(select.resultSets.size(), 1u);
    EXPECT_EQ(select.resultSets[0].rows, (std::vector<OdbcRow>{{"authors"}}));
    CollectingSink unknown;
    OdbcRunResult failed = connection.Execute("drop table authors", unknown);
    EXPECT_FALSE(failed.status.ok());
    EXPECT_NE(failed.status.message().find("No script entry matches"), std::string::npos);
    connection.Disconnect();

    EXPECT_EQ(stub.ConnectionStrings(), (std::vector<std::string>{connectionString}));
    EXPECT_EQ(stub.Statements(),
              (std::vector<std::string>{"use pubs2", "select name\nfrom sysobjects", "drop table authors"}));
    EXPECT_EQ(stub.Log().back().kind, "DISCONNECT");
}

TEST(OdbcStubTest, RefusedLoginRunsNoStatement) {
    StubFixture stub;
    stub.WriteScript(R"(
connect
  refuse PWD=wrong
  error 28000 4002 [Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.
  info 01000 5701 Changed database context to 'master'.
end
match any
  rowcount 0
end
)");
    CollectingSink refused;
    OdbcRunResult result = RunOdbc(stub.ConnectionString("UID=sa;PWD=wrong"), 10, "select 1", refused);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.status.message(),
              "[28000] (4002) [Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.");
    EXPECT_TRUE(refused.events.empty());
    EXPECT_TRUE(stub.Statements().empty());
    EXPECT_EQ(stub.ConnectionStrings().size(), 1u);

    CollectingSink accepted;
    result = RunOdbc(stub.ConnectionString("UID=sa;PWD=right"), 10, "select 1", accepted);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(accepted.events,
              (std::vector<std::string>{"info [01000] (5701) Changed database context to 'master'.",
                                        "rowcount 0"}));
    EXPECT_EQ(stub.Statements(), (std::vector<std::string>{"select 1"}));
}

TEST(OdbcStubTest, EachRealDriverNameReachesTheStub) {
    for (const char* name : {"Adaptive Server Enterprise", "SQL Server", "Oracle in XE", "FreeTDS"}) {
        StubFixture stub({name});
        stub.WriteScript("match any\n  columns v VARCHAR\n  row ok\nend\n");
        CollectingSink sink;
        std::string connectionString = "DRIVER={" + std::string(name) + "};UID=u;PWD=p";
        OdbcRunResult result = RunOdbc(connectionString, 10, "select 1", sink);
        ASSERT_TRUE(result.status.ok()) << name << ": " << result.status.message();
        ASSERT_EQ(sink.resultSets.size(), 1u) << name;
        EXPECT_EQ(stub.ConnectionStrings().front(), connectionString);
    }
}

TEST(OdbcStubTest, BadScriptFailsTheConnectWithTheLine) {
    struct Case {
        const char* script;
        const char* expected;
    };
    for (const Case& c :
         {Case{"match exact x\n  row 1\nend\n", "line 2: row before columns"},
          Case{"match any\n  columns a INT | b INT\n  row 1\nend\n", "line 3: 1 values for 2"},
          Case{"bogus\n", "line 1: unknown word \"bogus\""},
          Case{"match any\n  columns a NOTATYPE\nend\n", "line 2: unknown type"},
          Case{"match any\n  rowcount 1\n", "line 1: match without end"},
          Case{"server\nend\n", "line 1: server needs a name"},
          Case{"server a\n  dbms x\nend\n", "line 2: unknown word \"dbms\" in server"},
          Case{"server a\n  match any\n  end\n", "line 1: server without end"}}) {
        StubFixture stub;
        stub.WriteScript(c.script);
        CollectingSink sink;
        OdbcRunResult result = RunStub(stub, "x", sink);
        EXPECT_FALSE(result.status.ok());
        EXPECT_NE(result.status.message().find(c.expected), std::string::npos) << result.status.message();
    }
}

// Two servers in one script: a connection gets its server's block (named by the DSN or the server in
// its connection string) before the shared rules, so one statement has an answer per server, and the
// log says which connection sent what.
TEST(OdbcStubTest, OneScriptAnswersEachServerFromItsOwnBlock) {
    StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server src
  match exact select count(*) from titles
    columns INT
    row 18
  end
end
server tgt target2
  connect
    refuse PWD=wrong
  end
  match exact select count(*) from titles
    columns INT
    row 7
  end
end
match any
  rowcount 0
end
)");
    stub.AddDataSource("TARGET2", "Adaptive Server Enterprise", {{"Script", stub.scriptPath()}});
    auto count = [&](const std::string& where, const std::string& pwd = "secret") {
        CollectingSink sink;
        OdbcRunResult r = RunOdbc(stub.ConnectionString(where + ";UID=sa;PWD=" + pwd), 10,
                                  "select count(*) from titles", sink);
        if (!r.status.ok()) return r.status.message();
        return sink.resultSets.empty() ? std::string("no rows") : *sink.resultSets[0].rows.at(0).at(0);
    };
    EXPECT_EQ(count("SERVER=SRC;Port=5000"), "18");
    EXPECT_EQ(count("DSN=target2"), "7");
    EXPECT_EQ(count("SERVERNAME=tgt"), "7");
    // No block for this server: the shared rule answers, and a block's refusal is its own.
    EXPECT_EQ(count("SERVER=other"), "no rows");
    EXPECT_EQ(count("SERVER=src", "wrong"), "18");
    EXPECT_NE(count("SERVER=tgt", "wrong").find("Login failed"), std::string::npos);

    EXPECT_EQ(stub.StatementsOf("src"),
              (std::vector<std::string>{"select count(*) from titles", "select count(*) from titles"}));
    EXPECT_EQ(stub.StatementsOf("target2"), std::vector<std::string>{"select count(*) from titles"});
    std::vector<std::string> connections;
    for (const odbcstub::LogEntry& e : stub.Log())
        if (e.kind == "CONNECT") connections.push_back(e.connection);
    EXPECT_EQ(connections, (std::vector<std::string>{"SRC", "target2", "tgt", "other", "src", "tgt"}));
}

// A link lost inside a batch that goes on after errors: reported once, and nothing after it is read
// (each later call on a dead link fails alike, up to the error cap). The connection is closed, so
// whoever keeps it opens it again.
TEST(OdbcStubTest, ALostLinkEndsTheBatchAtItsFirstReport) {
    StubFixture stub;
    stub.WriteScript(R"(
match any
  columns a INT
  row 1
  error 08S01 0 [FreeTDS][SQL Server]Write to the server failed
  error 08S01 0 [FreeTDS][SQL Server]Write to the server failed
  rowcount 1
  error 08S01 0 [FreeTDS][SQL Server]Write to the server failed
end
)");
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 30).ok());
    CollectingSink sink;
    OdbcRunOptions options;
    options.continueAfterError = true;
    const OdbcRunResult result = connection.Execute("select 1\nselect 2\nselect 3", sink, nullptr, options);
    EXPECT_TRUE(result.linkLost);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(sink.events, (std::vector<std::string>{
                               "result 0", "end",
                               "error [08S01] (0) [FreeTDS][SQL Server]Write to the server failed",
                               "error [08S01] (0) [FreeTDS][SQL Server]Write to the server failed"}));
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(stub.Log().back().kind, "DISCONNECT");
}

// Waits for the driver to log that the statement arrived.
bool WaitForExec(const StubFixture& stub) {
    return WaitFor([&] { return !stub.Statements().empty(); }, std::chrono::seconds(60));
}

// A statement handle of its own on a new connection to the stub, for tests that make a run's calls
// themselves; null when either fails.
SQLHSTMT OpenStatement(const StubFixture& stub, OdbcConnection& connection) {
    if (!connection.Connect(stub.ConnectionString(), 30).ok()) return SQL_NULL_HSTMT;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(
            SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection.handle()), &statement)))
        return SQL_NULL_HSTMT;
    return statement;
}

int CancelsLogged(const StubFixture& stub) {
    int n = 0;
    for (const odbcstub::LogEntry& e : stub.Log()) n += e.kind == "CANCEL";
    return n;
}

class OdbcStubCancelTest : public ::testing::TestWithParam<const char*> {};

// The cancel is sent as the windows send it, once the statement has arrived: it may still reach the
// driver before the driver has begun to wait, where one SQLCancel does nothing; the run ends anyway.
TEST_P(OdbcStubCancelTest, CancelFromAnotherThreadEndsTheRun) {
    StubFixture stub;
    stub.WriteScript(GetParam());
    auto cancel = std::make_shared<OdbcCancel>();
    CollectingSink sink;
    OdbcRunResult result;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = RunOdbc(stub.ConnectionString(), 10, "waitfor delay '01:00:00'", sink, cancel.get());
        returned = true;
    });
    const bool arrived = WaitForExec(stub);
    SendOdbcCancel(cancel);
    const bool ended = WaitFor([&] { return returned.load(); }, std::chrono::seconds(60));
    // A cancel now, while the statement surely waits, lets the thread be joined and the failure shown.
    if (!ended) cancel->Cancel();
    worker.join();
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(ended) << "the run did not end within 60 s of its cancel";
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.status.ok());
    EXPECT_TRUE(cancel->cancelled());
}

// The cancel that reaches the driver before its call has begun: the statement is attached but idle,
// so the first SQLCancel does nothing; the statement executed after it still ends by the cancel.
TEST(OdbcStubTest, ACancelThatReachesTheDriverBeforeItsCallIsSentAgain) {
    StubFixture stub;
    stub.WriteScript("match any\n  sleep 3600000\n  rowcount 1\nend\n");
    OdbcConnection connection;
    SQLHSTMT statement = OpenStatement(stub, connection);
    ASSERT_NE(statement, nullptr);
    auto cancel = std::make_shared<OdbcCancel>();
    cancel->Attach(connection.DriverCancel(statement));
    SendOdbcCancel(cancel);
    ASSERT_TRUE(WaitFor([&] { return CancelsLogged(stub) >= 1; }, std::chrono::seconds(60)));
    std::atomic<bool> returned{false};
    SQLRETURN ret = SQL_SUCCESS;
    std::thread worker([&] {
        SQLCHAR text[] = "waitfor delay '01:00:00'";
        ret = SQLExecDirect(statement, text, SQL_NTS);
        returned = true;
    });
    const bool ended = WaitFor([&] { return returned.load(); }, std::chrono::seconds(60));
    if (!ended) cancel->Cancel();
    worker.join();
    cancel->Detach();
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    EXPECT_TRUE(ended) << "the statement did not end within 60 s of the cancel";
    EXPECT_EQ(ret, SQL_ERROR);
    EXPECT_GE(CancelsLogged(stub), 2);
}

// A manager without libltdl's record of the library still gives the driver's own cancel: the file
// of the name the driver reports is the same library, and neither way ever yields the manager's.
TEST(OdbcStubTest, TheDriversCancelIsFoundByTheLoadersRecordAndByTheDriversName) {
    StubFixture stub;
    OdbcConnection connection;
    SQLHSTMT statement = OpenStatement(stub, connection);
    ASSERT_NE(statement, nullptr);
    const auto byRecord = odbcdriver::CancelEntryByLoaderRecord(connection.handle());
    const auto byName = odbcdriver::CancelEntryByDriverName(connection.handle());
    const DriverStatementCancel cancel = connection.DriverCancel(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    ASSERT_NE(byRecord, nullptr);
    EXPECT_EQ(byName, byRecord);
    EXPECT_NE(byRecord, reinterpret_cast<short (*)(void*)>(&SQLCancel));
    EXPECT_EQ(cancel.entry, byRecord);
    EXPECT_NE(cancel.statement, static_cast<void*>(statement));
}

// The cancel reaches the driver alone: the driver manager's records of the statement, which the
// run's own thread fills and reads, are left to the run (the manager's SQLCancel empties them,
// unlocked, whichever thread calls it).
TEST(OdbcStubTest, ACancelLeavesTheStatementsRecordsToTheRun) {
    StubFixture stub;
    stub.WriteScript("match any\n  info 01000 0 [Stub]Report started.\nend\n");
    OdbcConnection connection;
    SQLHSTMT statement = OpenStatement(stub, connection);
    ASSERT_NE(statement, nullptr);
    OdbcCancel cancel;
    cancel.Attach(connection.DriverCancel(statement));
    SQLCHAR text[] = "print 'Report started.'";
    const SQLRETURN ret = SQLExecDirect(statement, text, SQL_NTS);
    cancel.Cancel();
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN read =
        SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
    cancel.Detach();
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(ret, SQL_SUCCESS_WITH_INFO);
    ASSERT_EQ(read, SQL_SUCCESS);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(message)).find("[Stub]Report started."),
              std::string::npos);
    EXPECT_EQ(CancelsLogged(stub), 1);
}

INSTANTIATE_TEST_SUITE_P(
    WhileExecutingOrFetching, OdbcStubCancelTest,
    ::testing::Values("match any\n  sleep 3600000\n  columns a INT\n  row 1\nend\n",
                      "match any\n  columns a INT\n  rowsleep 3600000\n  generate 10 {n}\nend\n",
                      "match any\n  columns a INT\n  row 1\n  sleep 3600000\n  columns b INT\nend\n"));

TEST(OdbcStubTest, CancelBeforeTheRunStopsItBeforeConnecting) {
    StubFixture stub;
    stub.WriteScript("match any\n  rowcount 1\nend\n");
    OdbcCancel cancel;
    cancel.Cancel();  // nothing runs: harmless, but the run that follows is off
    CollectingSink sink;
    OdbcRunResult result = RunOdbc(stub.ConnectionString(), 10, "select 1", sink, &cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(stub.Log().empty());

    cancel.Reset();
    result = RunOdbc(stub.ConnectionString(), 10, "select 1", sink, &cancel);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(sink.rowCounts, (std::vector<long long>{1}));
}

TEST(OdbcStubTest, GeneratedRowsAllArrive) {
    StubFixture stub;
    stub.WriteScript("match any\n  columns id INT | name VARCHAR\n  generate 2500 {n} | row {n}\nend\n");
    CollectingSink sink;
    ASSERT_TRUE(RunStub(stub, "select *", sink).status.ok());
    ASSERT_EQ(sink.resultSets.size(), 1u);
    ASSERT_EQ(sink.resultSets[0].rows.size(), 2500u);
    EXPECT_EQ(sink.resultSets[0].rows[2499], (OdbcRow{"2500", "row 2500"}));
}

// The row-array fetch gives a plain sink what the value-by-value fetch gives: a result set with a
// long column (read value by value, as the stub cannot read a bound row again), one read in arrays
// of rows, and the messages, counts and errors of the batch between them, in order.
TEST(OdbcStubTest, BoundFetchGivesWhatTheValueFetchGives) {
    std::string longValue(3000, 'v');
    StubFixture stub;
    stub.WriteScript("match any\n  info 01000 0 starting\n  columns name VARCHAR(30) | note TEXT | n INT\n"
                     "  row a | " + longValue + " | 1\n  row \\N | short | \\N\n  rowcount 3\n"
                     "  error 42S02 208 Invalid object name 'x'.\n"
                     "  columns id INT | name VARCHAR(20)\n  generate 250 {n} | row {n}\nend\n");
    auto run = [&](OdbcFetch fetch) {
        CollectingSink sink;
        OdbcRunOptions options;
        options.continueAfterError = true;
        options.fetch = fetch;
        OdbcRunResult result = RunStub(stub, "select", sink, options);
        EXPECT_EQ(result.status.message(), "[42S02] (208) Invalid object name 'x'.");
        return sink;
    };
    CollectingSink byValue = run(OdbcFetch::ByValue);
    CollectingSink bound = run(OdbcFetch::BoundArrays);
    EXPECT_EQ(bound.events, byValue.events);
    ASSERT_EQ(bound.resultSets.size(), 2u);
    ASSERT_EQ(byValue.resultSets.size(), 2u);
    EXPECT_EQ(bound.resultSets[0].rows, (std::vector<OdbcRow>{{"a", longValue, "1"},
                                                              {std::nullopt, "short", std::nullopt}}));
    EXPECT_EQ(bound.resultSets[0].rows, byValue.resultSets[0].rows);
    ASSERT_EQ(bound.resultSets[1].rows.size(), 250u);
    EXPECT_EQ(bound.resultSets[1].rows, byValue.resultSets[1].rows);
}

// A value longer than its bound buffer is never kept cut: an nvarchar(3000) of CJK text (9,000
// bytes, over the 8,192-byte buffer) in the first row, in a later block and in the last row, read
// through the stub registered as FreeTDS (SQL_GD_BOUND reported, SQLSetPos refused), as a driver
// that positions in a block, and as one that can do neither. Every way gives what the
// value-by-value fetch gives, without a message.
// A float comes as the number it is, whatever digits the driver would print, by both fetches; a
// money or an exact number a driver describes as a float (PostgreSQL's money, Oracle's FLOAT of 126
// bits) keeps the driver's text, which holds more than a double.
TEST(OdbcStubTest, FloatsArriveExactlyAndMoneyAsItsText) {
    StubFixture stub;
    stub.WriteScript(R"(
match any
  columns d DOUBLE | f FLOAT(53) | r REAL | m money:FLOAT(10) | o FLOAT(126)
  row 0.3000000000000000444089209850062616169452667236328125 | 1.0E300 | 0.100000001490116119384765625 | $1,234.56 | 1.2345678901234567890123
  row -1.7976931348623157e308 | -0.0 | 16777217 | -$0.50 | 7
  row \N | \N | \N | \N | \N
end
)");
    const std::vector<OdbcRow> expected = {
        {"0.30000000000000004", "1e+300", "0.1", "$1,234.56", "1.2345678901234567890123"},
        {"-1.7976931348623157e+308", "-0", "16777216", "-$0.50", "7"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    for (const OdbcFetch fetch : {OdbcFetch::ByValue, OdbcFetch::BoundArrays}) {
        CollectingSink sink;
        OdbcRunOptions options;
        options.fetch = fetch;
        ASSERT_TRUE(RunStub(stub, "select d, f, r, m, o from t", sink, options).status.ok());
        ASSERT_EQ(sink.resultSets.size(), 1u);
        EXPECT_EQ(sink.resultSets[0].rows, expected) << (fetch == OdbcFetch::ByValue ? "by value" : "bound");
        EXPECT_TRUE(sink.messages.empty());
    }
}

TEST(OdbcFloatTextTest, TheFewestDigitsThatReadBackAsTheNumber) {
    const std::pair<double, const char*> doubles[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234567890.1234567, "1234567890.1234567"},
        {100000.0, "100000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1e+15"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {4.9406564584124654e-324, "4.94065645841247e-324"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(OdbcFloatText(value), text) << text;
    EXPECT_EQ(OdbcFloatText(0.1f), "0.1");
    EXPECT_EQ(OdbcFloatText(16777216.0f), "16777216");
    EXPECT_EQ(OdbcFloatText(3.14159274f), "3.1415927");
    EXPECT_EQ(OdbcFloatText(std::numeric_limits<float>::max()), "3.4028235e+38");
}

// The text is printf's "%.Ng" of the fewest N from 15 to 17 (6 to 9 for a real) that reads back,
// over values needing each count of digits, near powers of two and ten, at both ends, and over random
// bit patterns of every exponent, subnormal ones among them.
TEST(OdbcFloatTextTest, AgreesWithPrintfsFewestDigitsThatReadBack) {
    auto expected = [](double value, bool single) {
        char text[64];
        for (int digits = single ? 6 : 15;; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (single ? std::strtof(text, nullptr) == static_cast<float>(value)
                       : std::strtod(text, nullptr) == value)
                return std::string(text);
        }
    };
    std::vector<double> values;
    for (int i = 1; i <= 3000; ++i) {
        values.push_back(i / 3.0);
        values.push_back(i * 0.1);
        values.push_back(std::ldexp(1.0, i % 2000 - 1000));
        values.push_back(std::nextafter(std::ldexp(1.0, i % 2000 - 1000), 0.0));
        values.push_back(std::pow(10.0, i % 600 - 300));
        values.push_back(-1e-300 * i);
        values.push_back(static_cast<double>(std::numeric_limits<long long>::max() / i));
    }
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::denorm_min());
    values.push_back(std::numeric_limits<double>::min());
    std::mt19937_64 random(121);
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t bits = random();
        // As drawn, its exponent cleared (subnormal) and its fraction cleared (a power of two).
        const std::uint64_t subnormal = bits & std::uint64_t{0x800FFFFFFFFFFFFF};
        const std::uint64_t powerOfTwo = bits & std::uint64_t{0xFFF0000000000000};
        for (std::uint64_t pattern : {bits, subnormal, powerOfTwo}) {
            double value = 0;
            std::memcpy(&value, &pattern, sizeof value);
            if (std::isfinite(value)) values.push_back(value);
        }
        const std::uint32_t singleBits = static_cast<std::uint32_t>(bits >> 32);
        const std::uint32_t singleSubnormal = singleBits & std::uint32_t{0x807FFFFF};
        const std::uint32_t singlePowerOfTwo = singleBits & std::uint32_t{0xFF800000};
        for (std::uint32_t pattern : {singleBits, singleSubnormal, singlePowerOfTwo}) {
            float single = 0;
            std::memcpy(&single, &pattern, sizeof single);
            if (std::isfinite(single)) values.push_back(single);
        }
    }
    for (double value : values) {
        ASSERT_EQ(OdbcFloatText(value), expected(value, false)) << expected(value, false);
        const float single = static_cast<float>(value);
        if (std::isfinite(single) && single != 0)
            ASSERT_EQ(OdbcFloatText(single), expected(single, true)) << expected(single, true);
    }
}

TEST(OdbcStubTest, LongValuesInBoundBlocksArriveWhole) {
    std::string cjk;
    for (int i = 0; i < 3000; ++i) cjk += "\xe6\xbc\xa2";
    std::string script = "match any\n  columns id INT | name NVARCHAR(3000)\n";
    for (int i = 1; i <= 250; ++i) {
        bool longOne = i == 1 || i == 150 || i == 250;
        script += "  row " + std::to_string(i) + " | " + (longOne ? cjk : "v" + std::to_string(i)) + "\n";
    }
    script += "  columns n INT\n  generate 120 {n}\nend\n";
    struct Case {
        std::string driver;
        std::string setPos;  // the driver section's key; empty: none
    };
    const Case cases[] = {{"FreeTDS", ""}, {"SQL Server", "Yes"}, {"Adaptive Server Enterprise", ""}};
    for (const Case& c : cases) {
        StubFixture stub({c.driver});
        if (!c.setPos.empty()) stub.SetDriverKey(c.driver, "SetPos", c.setPos);
        stub.WriteScript(script);
        auto run = [&](OdbcFetch fetch) {
            CollectingSink sink;
            OdbcRunOptions options;
            options.fetch = fetch;
            OdbcRunResult result = RunStub(stub, "select id, name from t", sink, options);
            EXPECT_TRUE(result.status.ok()) << c.driver << ": " << result.status.message();
            return sink;
        };
        CollectingSink byValue = run(OdbcFetch::ByValue);
        CollectingSink bound = run(OdbcFetch::BoundArrays);
        ASSERT_EQ(bound.resultSets.size(), 2u) << c.driver;
        ASSERT_EQ(bound.resultSets[0].rows.size(), 250u) << c.driver;
        for (size_t r : {0u, 149u, 249u}) {
            EXPECT_EQ(bound.resultSets[0].rows[r][1], cjk) << c.driver << " row " << r + 1;
        }
        EXPECT_EQ(bound.resultSets[0].rows, byValue.resultSets[0].rows) << c.driver;
        EXPECT_EQ(bound.resultSets[1].rows, byValue.resultSets[1].rows) << c.driver;
        EXPECT_TRUE(bound.messages.empty()) << c.driver << ": " << bound.messages.front().Text();
    }
}

// A value longer than its column's size says (as SQLite keeps 5,000 characters in a varchar(10)),
// below short rows and after a block: a driver that positions in a block reads it again there,
// whole and without a message (one without SQLGetData on blocks, as SQLite's, reads a row a fetch:
// the SQL window's tests). One that claims positioning and refuses it (FreeTDS), or that cannot read
// a bound column again, has passed the row on: the run fails naming the column and the row, and the
// rest comes whole, a row a fetch or value by value.
TEST(OdbcStubTest, AValueLongerThanItsColumnSaysIsReadWholeOrFailsTheRun) {
    const std::string longValue(5000, 'y');
    std::string script = "match any\n  columns id INT | x VARCHAR(10)\n";
    for (int i = 1; i <= 130; ++i)
        script += "  row " + std::to_string(i) + " | " + (i == 8 || i == 120 ? longValue : "short") + "\n";
    script += "end\n";
    struct Case {
        std::string driver;
        std::string setPos;  // the driver section's key; empty: none
        bool whole;
    };
    const Case cases[] = {
        {"SQL Server", "Yes", true}, {"Adaptive Server Enterprise", "", false}, {"FreeTDS", "", false}};
    for (const Case& c : cases) {
        StubFixture stub({c.driver});
        if (!c.setPos.empty()) stub.SetDriverKey(c.driver, "SetPos", c.setPos);
        stub.WriteScript(script);
        CollectingSink sink;
        OdbcRunOptions options;
        options.fetch = OdbcFetch::BoundArrays;
        const OdbcRunResult result = RunStub(stub, "select id, x from t", sink, options);
        const std::string name = c.driver + " " + c.setPos;
        ASSERT_EQ(sink.resultSets.size(), 1u) << name;
        const std::vector<OdbcRow>& rows = sink.resultSets[0].rows;
        ASSERT_EQ(rows.size(), 130u) << name;
        EXPECT_EQ(rows[6][1], "short") << name;
        EXPECT_EQ(rows[119][1], longValue) << name;
        EXPECT_EQ(rows[129][1], "short") << name;
        if (c.whole) {
            EXPECT_TRUE(result.status.ok()) << name << ": " << result.status.message();
            EXPECT_EQ(rows[7][1], longValue) << name;
            EXPECT_TRUE(sink.messages.empty()) << name << ": " << sink.messages.front().Text();
        } else {
            EXPECT_FALSE(result.status.ok()) << name;
            EXPECT_NE(
                result.status.message().find("the value of column x in row 8 could not be read whole"),
                std::string::npos)
                << result.status.message();
            EXPECT_NE(rows[7][1], longValue) << name;
        }
    }
}

TEST(OdbcStubTest, UnixOdbcIsqlQueriesTheStub) {
    // isql is not instrumented; the sanitizer runtime must be the first library of a process that
    // loads an instrumented one, so isql cannot load this build's stub driver.
    if (SanitizedBuild())
        GTEST_SKIP() << "sanitizer build: unixODBC's isql cannot load the instrumented stub";
    StubFixture stub;
    stub.WriteScript("match exact select 1\n  columns answer VARCHAR(10)\n  row forty-two\nend\n");
    stub.AddDataSource("stubdsn", "Adaptive Server Enterprise", {{"Script", stub.scriptPath()}});
    std::string input = stub.WriteFile("input.sql", "select 1\n");
    std::string command = "isql -b stubdsn sa secret < '" + input + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "isql not installed";
    EXPECT_NE(output.find("forty-two"), std::string::npos) << output;
    EXPECT_EQ(stub.Statements(), (std::vector<std::string>{"select 1"}));
}

}  // namespace

TEST(OdbcStubTest, ThreadsOpeningConnectionsAtOnceEachGetTheirOwn) {
    // As the agent's three slots do when their jobs start together: unixODBC's set-up is shared.
    StubFixture stub;
    stub.WriteScript("match any\n  columns a INT\n  row 1\nend\n");
    constexpr int kThreads = 6;
    std::atomic<int> ready{0};
    std::vector<OdbcRunResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            CollectingSink sink;
            results[i] = RunStub(stub, "select 1", sink);
        });
    for (std::thread& t : threads) t.join();
    for (const OdbcRunResult& result : results) EXPECT_TRUE(result.status.ok()) << result.status.message();
}

TEST(OdbcStubTest, ALoginWaitingForItsServerHoldsUpNoOtherConnect) {
    // A server that takes the connection and never says a word: the PostgreSQL driver's login waits.
    if (pgserver::PostgresDriverPath().empty()) GTEST_SKIP() << "the odbc-postgresql driver is not installed";
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent = "Driver=" + pgserver::PostgresDriverPath() +
                               ";Server=127.0.0.1;Port=" + std::to_string(ntohs(address.sin_port)) +
                               ";Database=postgres;Uid=velmora;Pwd=velmora";
    // The fixture sets the environment, which no other thread may read meanwhile: made first.
    StubFixture stub;
    stub.WriteScript("match any\n  columns a INT\n  row 1\nend\n");
    std::atomic<bool> waitingDone{false};
    std::thread waiting([&] {
        OdbcConnection connection;
        connection.Connect(silent, 0);
        waitingDone = true;
    });
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    CollectingSink sink;
    const OdbcRunResult result = RunStub(stub, "select 1", sink);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_FALSE(waitingDone);

    close(peer);
    close(listener);
    waiting.join();
}

namespace {

// Counts the rows and, at the thousandth, has the server end the backend that sends them.
class KillingSink : public CollectingSink {
  public:
    KillingSink(pgserver::PgServer& pg, std::string backend) : pg_(pg), backend_(std::move(backend)) {}
    bool Row(const OdbcRow&) override {
        std::string out;
        if (++rows_ == 1000)
            killed = pg_.Psql("select pg_terminate_backend(" + backend_ + ")", &out).ok() && out.find('t') == 0;
        return true;
    }
    bool killed = false;

  private:
    pgserver::PgServer& pg_;
    std::string backend_;
    long long rows_ = 0;
};

}  // namespace

// A PostgreSQL backend killed while a million rows stream, in a batch that goes on after errors:
// the lost link is one error, the run ends, and the connection is closed.
TEST(OdbcRealTest, ABackendKilledWhileRowsStreamIsOneError) {
    PGSERVER_OR_SKIP(pg);
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(pg->DirectConnectionString("UseDeclareFetch=1;Fetch=500;"), 30).ok());
    CollectingSink pid;
    ASSERT_TRUE(connection.Execute("select pg_backend_pid()", pid).status.ok());
    ASSERT_EQ(pid.resultSets.size(), 1u);
    ASSERT_EQ(pid.resultSets[0].rows.size(), 1u);
    KillingSink sink(*pg, pid.resultSets[0].rows[0][0].value_or(""));
    OdbcRunOptions options;
    options.continueAfterError = true;
    options.fetch = OdbcFetch::BoundArrays;
    const OdbcRunResult result = connection.Execute(
        "select n from generate_series(1, 1000000) as n", sink, nullptr, options);
    ASSERT_TRUE(sink.killed);
    EXPECT_TRUE(result.linkLost);
    EXPECT_FALSE(result.status.ok());
    EXPECT_LE(sink.errors.size(), 2u);
    EXPECT_LE(result.diagnostics.size(), 2u);
    EXPECT_FALSE(connection.connected());
}
