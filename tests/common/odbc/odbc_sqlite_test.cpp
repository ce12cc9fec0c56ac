// The runner against a real driver: unixODBC with the SQLite driver on a temporary database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sql.h>

#include "common/odbc/odbc.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The SQLite driver registered in the test odbcinst.ini, and a database file in a folder of its own.
class SqliteOdbcTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
        connectionString_ = "DRIVER={SQLite3};Database=" + dir_ + "/test.db;";
        ASSERT_TRUE(connection_.Connect(connectionString_, 30).ok());
    }
    void TearDown() override { connection_.Disconnect(); }

    void Exec(const std::string& sql) {
        CollectingSink sink;
        OdbcRunResult result = connection_.Execute(sql, sink);
        ASSERT_TRUE(result.status.ok()) << sql << ": " << result.status.message();
    }

    TempDir tmp_{"velmora-odbc-"};
    const std::string dir_ = tmp_.path();
    std::string connectionString_;
    OdbcConnection connection_;
};

TEST_F(SqliteOdbcTest, RowsNullsAndEmptyTextArriveAsText) {
    Exec("create table t (id integer, name varchar(20), amount double, big integer)");
    Exec("insert into t values (1, 'alpha', 2.5, 9007199254740993)");
    Exec("insert into t values (2, '', null, -9223372036854775808)");
    Exec("insert into t values (3, null, 0.125, 0)");

    CollectingSink sink;
    OdbcRunResult result = connection_.Execute("select id, name, amount, big from t order by id", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    const auto& set = sink.resultSets[0];
    ASSERT_EQ(set.columns.size(), 4u);
    EXPECT_EQ(set.columns[0].name, "id");
    EXPECT_EQ(set.columns[1].name, "name");
    EXPECT_EQ(set.columns[0].sqlType, 4);  // SQL_INTEGER
    ASSERT_EQ(set.rows.size(), 3u);
    EXPECT_EQ(set.rows[0], (OdbcRow{"1", "alpha", "2.5", "9007199254740993"}));
    EXPECT_EQ(set.rows[1], (OdbcRow{"2", "", std::nullopt, "-9223372036854775808"}));
    EXPECT_EQ(set.rows[2], (OdbcRow{"3", std::nullopt, "0.125", "0"}));
}

TEST_F(SqliteOdbcTest, LongTextIsReadWhole) {
    std::string text;
    for (int i = 0; text.size() < 50000; ++i) text += "line " + std::to_string(i) + " of a long value;";
    Exec("create table notes (body text)");
    Exec("insert into notes values ('" + text + "')");

    CollectingSink sink;
    OdbcRunResult result = connection_.Execute("select body, length(body) from notes", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    ASSERT_EQ(sink.resultSets[0].rows.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows[0][0], text);
    EXPECT_EQ(sink.resultSets[0].rows[0][1], std::to_string(text.size()));
}

TEST_F(SqliteOdbcTest, LongColumnNameArrivesInFull) {
    std::string name(300, 'c');
    name += "_end";
    CollectingSink sink;
    OdbcRunResult result = connection_.Execute("select 1 as " + name, sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].columns[0].name, name);
}

TEST_F(SqliteOdbcTest, ErrorCarriesTheDriversMessage) {
    CollectingSink sink;
    OdbcRunResult result = connection_.Execute("select * from no_such_table", sink);
    EXPECT_FALSE(result.status.ok());
    EXPECT_FALSE(result.cancelled);
    EXPECT_NE(result.status.message().find("no such table"), std::string::npos) << result.status.message();
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_FALSE(result.diagnostics[0].state.empty());
    EXPECT_TRUE(sink.resultSets.empty());
}

TEST_F(SqliteOdbcTest, SeveralStatementsOnOneConnectionEachOnItsOwnStatement) {
    Exec("create table s (v integer)");
    CollectingSink insert;
    ASSERT_TRUE(connection_.Execute("insert into s values (7)", insert).status.ok());
    EXPECT_EQ(insert.rowCounts, (std::vector<long long>{1}));
    CollectingSink update;
    ASSERT_TRUE(connection_.Execute("update s set v = v + 1", update).status.ok());
    EXPECT_EQ(update.rowCounts, (std::vector<long long>{1}));
    CollectingSink select;
    ASSERT_TRUE(connection_.Execute("select v from s", select).status.ok());
    ASSERT_EQ(select.resultSets.size(), 1u);
    EXPECT_EQ(select.resultSets[0].rows, (std::vector<OdbcRow>{{"8"}}));
}

TEST_F(SqliteOdbcTest, UpdateThatTouchesNothingCountsZero) {
    Exec("create table z (v integer)");
    CollectingSink sink;
    OdbcRunResult result = connection_.Execute("update z set v = 1 where v = 2", sink);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(sink.rowCounts, (std::vector<long long>{0}));
}

TEST_F(SqliteOdbcTest, SinkCanStopTheFetch) {
    Exec("create table many (v integer)");
    for (int i = 0; i < 5; ++i) Exec("insert into many values (" + std::to_string(i) + ")");
    CollectingSink sink;
    sink.rowLimit = 2;
    OdbcRunResult result = connection_.Execute("select v from many order by v", sink);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"0"}, {"1"}}));
}

// The real driver's own cancel is found; by the driver's name only where that is its file's name.
TEST_F(SqliteOdbcTest, TheDriversOwnCancelIsFound) {
    const auto byRecord = odbcdriver::CancelEntryByLoaderRecord(connection_.handle());
    ASSERT_NE(byRecord, nullptr);
    EXPECT_NE(byRecord, reinterpret_cast<short (*)(void*)>(&SQLCancel));
    const auto byName = odbcdriver::CancelEntryByDriverName(connection_.handle());
    if (byName) EXPECT_EQ(byName, byRecord);
}

TEST_F(SqliteOdbcTest, RunOdbcConnectsRunsAndFrees) {
    Exec("create table r (v text)");
    Exec("insert into r values ('x')");
    CollectingSink sink;
    OdbcRunResult result = RunOdbc(connectionString_, 30, "select v from r", sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"x"}}));
}

TEST_F(SqliteOdbcTest, UnknownDriverFailsToConnectWithTheManagersMessage) {
    CollectingSink sink;
    OdbcRunResult result = RunOdbc("DRIVER={No Such Driver};Database=x", 5, "select 1", sink);
    EXPECT_FALSE(result.status.ok());
    EXPECT_FALSE(result.status.message().empty());
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(result.diagnostics[0].state, "01000");
    EXPECT_TRUE(sink.events.empty());
}

TEST(OdbcTextTest, DiagnosticTextsAndPrefixStripping) {
    Diagnostic d{"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'x'."};
    EXPECT_EQ(d.Text(), "[42S02] (208) [FreeTDS][SQL Server]Invalid object name 'x'.");
    EXPECT_EQ(DiagnosticsText({d, Diagnostic{"01000", 0, "b"}}), d.Text() + "\n[01000] (0) b");
    EXPECT_EQ(StripDriverPrefix(d.message), "Invalid object name 'x'.");
    EXPECT_EQ(StripDriverPrefix("no brackets"), "no brackets");
    // Only the prefixes that open the message go: a "]" of the message itself stays, and each record
    // of a joined text keeps its line.
    EXPECT_EQ(StripDriverPrefix("[FreeTDS][SQL Server]Incorrect syntax near ']'."),
              "Incorrect syntax near ']'.");
    EXPECT_EQ(StripDriverPrefix(d.Text()), "Invalid object name 'x'.");
    const std::vector<Diagnostic> refused = {
        {"37000", 4002, "[FreeTDS][SQL Server]Login failed."},
        {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}};
    EXPECT_EQ(StripDriverPrefix(DiagnosticsText(refused)), "Login failed.\nUnable to connect to data source");
}

// Why a connect failed: the server's records where it answered, else every record; a server that
// answered was reached, whatever the driver adds.
TEST(OdbcTextTest, AFailuresReasonIsTheServersWhereItAnswered) {
    const struct Case {
        const char* what;
        std::vector<Diagnostic> records;
        bool answered;
        std::string reason;
    } cases[] = {
        {"FreeTDS refused login",
         {{"37000", 4002, "[FreeTDS][SQL Server]Login failed."},
          {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}},
         true, "Login failed."},
        {"SQL Server locked login",
         {{"28000", 18486,
           "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Login failed for user 'etl'. Reason: The "
           "account is currently locked out."}},
         true, "Login failed for user 'etl'. Reason: The account is currently locked out."},
        {"Oracle locked account",
         {{"HY000", 28000, "[Oracle][ODBC][Ora]ORA-28000: the account is locked"}},
         true,
         "ORA-28000: the account is locked"},
        {"closed port",
         {{"08S01", 20009,
           "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"},
          {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}},
         false,
         "Unable to connect: Adaptive Server is unavailable or does not exist; Unable to connect to data "
         "source"},
        {"login time-out", {{"HYT00", 0, "[unixODBC][FreeTDS][SQL Server]Login timeout expired"}}, false,
         "Login timeout expired"},
        {"no records", {}, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerAnswered(c.records), c.answered) << c.what;
        EXPECT_EQ(FailureReason(c.records), c.reason) << c.what;
    }
}

TEST(OdbcConnectionTest, ExecuteWithoutConnectFails) {
    OdbcConnection connection;
    CollectingSink sink;
    EXPECT_FALSE(connection.Execute("select 1", sink).status.ok());
}

}  // namespace
