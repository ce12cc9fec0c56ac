// Prepared statements, parameter arrays and transactions on real drivers through unixODBC: SQLite on a
// temporary database and PostgreSQL (tests/support/pgserver). Values round-trip byte for byte, NULL
// and the text "NULL" are stored apart, a rollback leaves no row, a duplicate key fails its own row,
// and a cancel stops a statement the server is running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/odbc/prepared.h"
#include "tests/common/odbc/rowstatus.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
using S = OdbcRowStatus;

struct Backend {
    const char* name;
    bool takesArrays;
    // Five rows in one transaction, the third repeating the first's key.
    std::vector<OdbcRowStatus> duplicateStatuses;
    const char* duplicateState;
    // An INSERT of one `?` that runs until cancelled, and the text that finds it among running ones.
    const char* slowInsert;
};

class PreparedRealTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        const std::string name = GetParam().name;
        if (name == "SQLite") {
            if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
            odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
            // A locked database fails within seconds instead of the driver's 100.
            connectionString_ = "DRIVER={SQLite3};Database=" + tmp_.path() + "/test.db;Timeout=3000;";
        } else {
            std::string why;
            pg_ = pgserver::SharedServer(&why);
            if (!pg_) PGSERVER_MISSING(why);
            connectionString_ = pg_->DirectConnectionString();
        }
        ASSERT_TRUE(connection_.Connect(connectionString_, 30).ok());
        Exec("drop table if exists people");
        Exec("create table people (id integer primary key, name text, note text)");
    }

    void Exec(const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult result = connection_.Execute(sql, sink);
        ASSERT_TRUE(result.status.ok()) << sql << ": " << result.status.message();
    }

    // The rows of a query, read on a connection of its own so that only committed rows show.
    std::vector<OdbcRow> Committed(const std::string& sql) {
        OdbcConnection reader;
        EXPECT_TRUE(reader.Connect(connectionString_, 30).ok());
        CollectingSink sink;
        const OdbcRunResult result = reader.Execute(sql, sink);
        EXPECT_TRUE(result.status.ok()) << sql << ": " << result.status.message();
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

    void Prepare(OdbcPreparedStatement& statement, const std::string& sql) {
        const Status status = statement.Prepare(connection_, sql);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(statement.TakesArrays(), GetParam().takesArrays);
    }

    TempDir tmp_{"velmora-prepared-"};
    pgserver::PgServer* pg_ = nullptr;
    std::string connectionString_;
    OdbcConnection connection_;
};

std::string LongValue() {
    std::string value;
    for (int i = 0; value.size() < 10000; ++i) value += "part " + std::to_string(i) + " ^ 'q' \"dq\"\r\n";
    return value.substr(0, 10000);
}

TEST_P(PreparedRealTest, ValuesRoundTripThroughAnArray) {
    const std::vector<OdbcRow> rows = {
        {"1", "O'Brien", "a^b"},
        {"2", std::nullopt, "NULL"},
        {"3", "NULL", std::nullopt},
        {"4", LongValue(), "line1\r\nline2\nline3"},
        {"5", "", "say \"hi\" ^ 'x'"},
    };
    ASSERT_TRUE(connection_.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    Prepare(statement, "insert into people (id, name, note) values (?, ?, ?)");
    const OdbcArrayResult result = statement.ExecuteArray(rows);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(Statuses(result), std::vector<OdbcRowStatus>(rows.size(), S::Success));
    EXPECT_TRUE(Committed("select id from people").empty());
    ASSERT_TRUE(connection_.Commit().ok());

    EXPECT_EQ(Committed("select id, name, note from people order by id"), rows);
    EXPECT_EQ(Committed("select id from people where name is null"), (std::vector<OdbcRow>{{"2"}}));
    EXPECT_EQ(Committed("select id from people where name = 'NULL'"), (std::vector<OdbcRow>{{"3"}}));
    EXPECT_EQ(Committed("select id from people where note is null"), (std::vector<OdbcRow>{{"3"}}));
}

// A 2 MB document among 199 short rows: the sets are cut so that the value buffers never hold the
// batch's rows times the longest value (400 MB here), and every row arrives whole.
TEST_P(PreparedRealTest, OneLongValueDoesNotMultiplyByTheBatchsRows) {
    const std::string document(2u << 20, 'd');
    std::vector<OdbcRow> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back(
            {std::to_string(i), i == 101 ? document : "short " + std::to_string(i), std::nullopt});
    ASSERT_TRUE(connection_.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    Prepare(statement, "insert into people (id, name, note) values (?, ?, ?)");
    const OdbcArrayResult result = statement.ExecuteArray(rows);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(Statuses(result), std::vector<OdbcRowStatus>(rows.size(), S::Success));
    ASSERT_TRUE(connection_.Commit().ok());
    EXPECT_LE(statement.largestSetBytes(), OdbcPreparedStatement::kArraySetBytes);
    size_t characters = 0;
    for (const OdbcRow& row : rows) characters += row[1]->size();
    EXPECT_EQ(Committed("select count(*), sum(length(name)) from people"),
              (std::vector<OdbcRow>{{"200", std::to_string(characters)}}));
    EXPECT_EQ(Committed("select id from people where name = '" + document + "'"),
              (std::vector<OdbcRow>{{"101"}}));
}

TEST_P(PreparedRealTest, OneRowAtATimeWithResults) {
    Exec("insert into people values (7, 'O''Brien', 'x')");
    OdbcPreparedStatement statement;
    Prepare(statement, "select name from people where id = ? or note = ?");
    CollectingSink sink;
    const OdbcRunResult result = statement.Execute({"7", std::nullopt}, sink);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"O'Brien"}}));
}

// SQLite refuses the statement when it is prepared, PostgreSQL when it runs: either way with its words.
TEST_P(PreparedRealTest, ABadStatementFailsWithTheDriversMessage) {
    OdbcPreparedStatement statement;
    const Status prepared = statement.Prepare(connection_, "insert into nosuch (id) values (?)");
    if (!prepared.ok()) {
        EXPECT_NE(prepared.message().find("nosuch"), std::string::npos) << prepared.message();
        EXPECT_FALSE(statement.prepared());
        EXPECT_EQ(statement.ExecuteArray({{"1"}}).status.message(), "The statement is not prepared.");
        return;
    }
    const OdbcArrayResult result = statement.ExecuteArray({{"1"}, {"2"}});
    EXPECT_NE(result.status.message().find("nosuch"), std::string::npos) << result.status.message();
    for (const OdbcRowResult& row : result.rows) EXPECT_NE(row.status, S::Success);
}

TEST_P(PreparedRealTest, RollbackLeavesNoRow) {
    ASSERT_TRUE(connection_.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    Prepare(statement, "insert into people (id, name) values (?, ?)");
    ASSERT_TRUE(statement.ExecuteArray({{"1", "a"}, {"2", "b"}, {"3", std::nullopt}}).status.ok());
    ASSERT_TRUE(connection_.Rollback().ok());
    CollectingSink sink;
    ASSERT_TRUE(connection_.Execute("select count(*) from people", sink).status.ok());
    EXPECT_EQ(sink.resultSets.at(0).rows, (std::vector<OdbcRow>{{"0"}}));

    // Nor does a connection closed with its transaction open; and it is closed, not left holding
    // its locks (SQLite refuses to disconnect inside a transaction, 25000).
    {
        OdbcConnection other;
        ASSERT_TRUE(other.Connect(connectionString_, 30).ok());
        ASSERT_TRUE(other.SetAutoCommit(false).ok());
        OdbcPreparedStatement insert;
        ASSERT_TRUE(insert.Prepare(other, "insert into people (id, name) values (?, ?)").ok());
        ASSERT_TRUE(insert.ExecuteArray({{"4", "d"}}).status.ok());
    }
    EXPECT_EQ(Committed("select count(*) from people"), (std::vector<OdbcRow>{{"0"}}));
    Exec("insert into people (id, name) values (9, 'z')");
    ASSERT_TRUE(connection_.Commit().ok());
    EXPECT_EQ(Committed("select id from people"), (std::vector<OdbcRow>{{"9"}}));
}

// A failed set is told as precisely as the driver tells it; after the rollback the rows sent one by
// one name the failing row and keep the others.
TEST_P(PreparedRealTest, ADuplicateKeyFailsTheSetAndTheRetryFindsIt) {
    const std::vector<OdbcRow> rows = {{"1", "a"}, {"2", "b"}, {"1", "again"}, {"4", "d"}, {"5", "e"}};
    ASSERT_TRUE(connection_.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    Prepare(statement, "insert into people (id, name) values (?, ?)");
    const OdbcArrayResult result = statement.ExecuteArray(rows);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(Statuses(result), GetParam().duplicateStatuses);
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(result.diagnostics[0].state, GetParam().duplicateState) << result.diagnostics[0].message;
    ASSERT_TRUE(connection_.Rollback().ok());
    EXPECT_EQ(Committed("select count(*) from people"), (std::vector<OdbcRow>{{"0"}}));

    // One row a transaction: PostgreSQL refuses the rest of a transaction after an error.
    ASSERT_TRUE(connection_.SetAutoCommit(true).ok());
    std::vector<bool> done;
    for (const OdbcRow& row : rows) {
        CollectingSink sink;
        const OdbcRunResult one = statement.Execute(row, sink);
        done.push_back(one.status.ok());
        if (!one.status.ok()) {
            ASSERT_FALSE(one.diagnostics.empty());
            EXPECT_EQ(one.diagnostics[0].state, GetParam().duplicateState);
        }
    }
    EXPECT_EQ(done, (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(Committed("select id, name from people order by id"),
              (std::vector<OdbcRow>{{"1", "a"}, {"2", "b"}, {"4", "d"}, {"5", "e"}}));
}

TEST_P(PreparedRealTest, CancelStopsARunningStatement) {
    ASSERT_TRUE(connection_.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    Prepare(statement, GetParam().slowInsert);
    OdbcCancel cancel;
    OdbcArrayResult result;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        result = statement.ExecuteArray({{"1"}}, &cancel);
        finished = true;
    });
    // PostgreSQL shows its running statements; SQLite has no such view, so give it a moment.
    if (pg_) {
        while (!finished && Committed("select count(*) from pg_stat_activity where state = 'active' and "
                                      "query like 'insert into people%'") == std::vector<OdbcRow>{{"0"}}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    cancel.Cancel();
    worker.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.status.ok());
    EXPECT_NE(result.rows.at(0).status, S::Success);
    if (pg_) {  // the server itself stopped the statement
        ASSERT_FALSE(result.diagnostics.empty());
        EXPECT_EQ(result.diagnostics[0].state, "57014") << result.diagnostics[0].message;
    }
    // SQLite ends the transaction of an interrupted statement itself, and then refuses a rollback.
    connection_.Rollback();
    EXPECT_EQ(Committed("select count(*) from people"), (std::vector<OdbcRow>{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PreparedRealTest,
    ::testing::Values(
        Backend{"SQLite", true, {S::Error, S::Error, S::Error, S::NotRun, S::NotRun}, "HY000",
                "insert into people (id, name) select count(*), cast(? as text) from (with recursive "
                "c(x) as (select 1 union all select x + 1 from c) select x from c)"},
        Backend{"PostgreSQL", true, {S::Error, S::Error, S::Error, S::Error, S::Error}, "23505",
                "insert into people (id, name) select cast(? as integer), 'x' from pg_sleep(600)"}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
