// Prepared statements, parameter arrays and transactions through unixODBC against the stub driver:
// per-row statuses and diagnostics, the rows the server received, the fallback for a driver
// without arrays, COMMIT and ROLLBACK, a cancel, and the handles a disconnect frees.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/odbc/prepared.h"
#include "tests/common/odbc/rowstatus.h"
#include "tests/support/odbcstub/stubfixture.h"

using odbcstub::StubFixture;

namespace {

const char* const kDriver = "Adaptive Server Enterprise";
const char* const kInsert = "insert into people (id, name, note) values (?, ?, ?)";
const char* const kDuplicate =
    "[Sybase][ODBC Driver][Adaptive Server Enterprise]Attempt to insert duplicate key row in object "
    "'people' with unique index 'people_id'";

// The third row of every transaction fails, as a duplicate key would.
std::string InsertScript(const std::string& failrow = "failrow 3") {
    return "match prefix insert into people\n  " + failrow + " 23000 2601 " + kDuplicate +
           "\n  rowcount 1\nend\n";
}

// Values as servers hold them: quotes, "^", line breaks, NULL beside the text "NULL", blanks at the
// ends, the script's own separators.
const std::vector<OdbcRow> kRows = {
    {"1", "O'Brien", "a^b"},
    {"2", std::nullopt, "NULL"},
    {"3", "dup", "say \"hi\""},
    {"4", "line1\r\nline2", " padded "},
    {"5", "pipe|back\\slash", ""},
};
// The same rows as the driver logged them.
const std::vector<std::string> kLogged = {
    "1 | O'Brien | a^b",
    "2 | \\N | NULL",
    "3 | dup | say \"hi\"",
    "4 | line1\\r\\nline2 | \\spadded\\s",
    "5 | pipe\\|back\\\\slash | ",
};

std::vector<std::string> Kinds(const StubFixture& stub) {
    std::vector<std::string> kinds;
    for (const odbcstub::LogEntry& e : stub.Log()) kinds.push_back(e.kind);
    return kinds;
}

struct ArrayCase {
    const char* name;
    const char* paramArrays;  // the driver key; empty: not set
    bool takesArrays;
    std::vector<std::string> kinds;  // the log after the connect
};

class PreparedStubArrayTest : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(PreparedStubArrayTest, FiveRowsWithTheThirdFailing) {
    const ArrayCase& c = GetParam();
    StubFixture stub({kDriver});
    if (*c.paramArrays) stub.SetDriverKey(kDriver, "ParamArrays", c.paramArrays);
    stub.WriteScript(InsertScript());
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString("UID=sa;PWD=secret"), 10).ok());
    ASSERT_TRUE(connection.SetAutoCommit(false).ok());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
    EXPECT_EQ(statement.TakesArrays(), c.takesArrays);

    const OdbcArrayResult result = statement.ExecuteArray(kRows);
    EXPECT_FALSE(result.status.ok());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.status.message(), std::string("[23000] (2601) ") + kDuplicate);
    using S = OdbcRowStatus;
    EXPECT_EQ(Statuses(result), (std::vector<S>{S::Success, S::Success, S::Error, S::Success, S::Success}));
    for (size_t r = 0; r < result.rows.size(); ++r) {
        EXPECT_EQ(result.rows[r].diagnostics.size(), r == 2 ? 1u : 0u) << "row " << r + 1;
    }
    ASSERT_EQ(result.rows[2].diagnostics.size(), 1u);
    EXPECT_EQ(result.rows[2].diagnostics[0].state, "23000");
    EXPECT_EQ(result.rows[2].diagnostics[0].nativeCode, 2601);
    EXPECT_EQ(result.rows[2].diagnostics[0].message, kDuplicate);
    EXPECT_EQ(stub.ParameterRows(), kLogged);

    std::vector<std::string> kinds = Kinds(stub);
    ASSERT_FALSE(kinds.empty());
    kinds.erase(kinds.begin());  // CONNECT
    EXPECT_EQ(kinds, c.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    ArraysOrRowByRow, PreparedStubArrayTest,
    ::testing::Values(
        ArrayCase{"Arrays", "", true,
                  {"AUTOCOMMIT", "PREPARE", "EXEC", "PARAMS", "PARAMS", "PARAMS", "PARAMS", "PARAMS"}},
        ArrayCase{"ParamArraysNo", "No", false,
                  {"AUTOCOMMIT", "PREPARE", "EXEC", "PARAMS", "EXEC", "PARAMS", "EXEC", "PARAMS", "EXEC",
                   "PARAMS", "EXEC", "PARAMS"}}),
    [](const ::testing::TestParamInfo<ArrayCase>& info) { return std::string(info.param.name); });

// What a sender does with a failed batch: roll it back, send the rows one by one (the failing row
// fails again: the rollback started a new transaction), commit the rest.
TEST(PreparedStubTest, RollbackThenRowByRowThenCommit) {
    StubFixture stub({kDriver});
    stub.WriteScript(InsertScript());
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    ASSERT_TRUE(connection.SetAutoCommit(false).ok());
    EXPECT_FALSE(connection.autoCommit());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
    ASSERT_FALSE(statement.ExecuteArray(kRows).status.ok());
    ASSERT_TRUE(connection.Rollback().ok());
    stub.ClearLog();

    std::vector<bool> done;
    for (const OdbcRow& row : kRows) {
        CollectingSink sink;
        const OdbcRunResult result = statement.Execute(row, sink);
        done.push_back(result.status.ok());
        if (result.status.ok()) {
            EXPECT_EQ(sink.rowCounts, (std::vector<long long>{1}));
        } else {
            ASSERT_EQ(result.diagnostics.size(), 1u);
            EXPECT_EQ(result.diagnostics[0].nativeCode, 2601);
        }
    }
    EXPECT_EQ(done, (std::vector<bool>{true, true, false, true, true}));
    ASSERT_TRUE(connection.Commit().ok());
    EXPECT_EQ(stub.ParameterRows(), kLogged);
    EXPECT_EQ(Kinds(stub), (std::vector<std::string>{"EXEC", "PARAMS", "EXEC", "PARAMS", "EXEC", "PARAMS",
                                                     "EXEC", "PARAMS", "EXEC", "PARAMS", "COMMIT"}));
}

TEST(PreparedStubTest, RollbackThenCommitAreLoggedInOrder) {
    StubFixture stub({kDriver});
    stub.WriteScript(InsertScript());
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    ASSERT_TRUE(connection.SetAutoCommit(false).ok());
    ASSERT_TRUE(connection.Rollback().ok());
    ASSERT_TRUE(connection.Commit().ok());
    ASSERT_TRUE(connection.SetAutoCommit(true).ok());
    std::vector<std::string> kinds;
    std::vector<std::string> texts;
    for (const odbcstub::LogEntry& e : stub.Log()) {
        kinds.push_back(e.kind);
        texts.push_back(e.text);
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"CONNECT", "AUTOCOMMIT", "ROLLBACK", "COMMIT", "AUTOCOMMIT"}));
    EXPECT_EQ(texts[1], "OFF");
    EXPECT_EQ(texts[4], "ON");
}

TEST(PreparedStubTest, AFailureThatStopsTheSetLeavesTheRestNotRun) {
    StubFixture stub({kDriver});
    stub.WriteScript(InsertScript("failrow 2 stop"));
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
    const OdbcArrayResult result =
        statement.ExecuteArray({kRows.begin(), kRows.begin() + 4});
    using S = OdbcRowStatus;
    EXPECT_EQ(Statuses(result), (std::vector<S>{S::Success, S::Error, S::NotRun, S::NotRun}));
    EXPECT_EQ(result.rows[1].diagnostics.size(), 1u);
    EXPECT_FALSE(result.status.ok());
}

TEST(PreparedStubTest, ExecuteOneRowGivesItsResults) {
    StubFixture stub({kDriver});
    stub.WriteScript(R"(
match exact select name from people where id = ? and note = ?
  info 01000 0 [Sybase][ODBC Driver][Adaptive Server Enterprise]Looking
  columns name VARCHAR(30)
  row O'Brien
end
)");
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, "select name from people where id = ? and note = ?").ok());
    for (int run = 0; run < 2; ++run) {
        CollectingSink sink;
        const OdbcRunResult result = statement.Execute({"1", std::nullopt}, sink);
        ASSERT_TRUE(result.status.ok()) << result.status.message();
        ASSERT_EQ(sink.resultSets.size(), 1u);
        EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"O'Brien"}}));
        EXPECT_EQ(sink.messages.size(), 1u);
    }
    EXPECT_EQ(stub.ParameterRows(), (std::vector<std::string>{"1 | \\N", "1 | \\N"}));
}

TEST(PreparedStubTest, RowsOfDifferentWidthsAreRefusedBeforeAnythingRuns) {
    StubFixture stub({kDriver});
    stub.WriteScript(InsertScript());
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
    const OdbcArrayResult result = statement.ExecuteArray({{"1", "a", "b"}, {"2", "c"}});
    EXPECT_EQ(result.status.message(), "Row 2 holds 2 values, row 1 holds 3.");
    EXPECT_EQ(Statuses(result), (std::vector<OdbcRowStatus>{OdbcRowStatus::NotRun, OdbcRowStatus::NotRun}));
    EXPECT_TRUE(stub.Statements().empty());
}

// Waits for the driver to log the statement and every parameter set it received, which it does
// before it starts to wait: a cancel logged earlier would come between them. The ctest timeout bounds
// a hang.
void WaitForExec(const StubFixture& stub, size_t sets) {
    while (stub.ParameterRows().size() < sets) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(PreparedStubTest, CancelFromAnotherThreadStopsTheArray) {
    StubFixture stub({kDriver});
    stub.WriteScript("match prefix insert into people\n  sleep 3600000\n  rowcount 1\nend\n");
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
    OdbcPreparedStatement statement;
    ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
    OdbcCancel cancel;
    OdbcArrayResult result;
    std::thread worker([&] { result = statement.ExecuteArray(kRows, &cancel); });
    WaitForExec(stub, kRows.size());
    cancel.Cancel();
    worker.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status.message(), "The run was cancelled.");
    for (const OdbcRowResult& row : result.rows) EXPECT_EQ(row.status, OdbcRowStatus::NotRun);
    EXPECT_EQ(Kinds(stub).back(), "CANCEL");

    // A cancel that came first runs nothing; after Reset the statement is as good as new.
    stub.ClearLog();
    CollectingSink sink;
    EXPECT_TRUE(statement.Execute(kRows[0], sink, &cancel).cancelled);
    EXPECT_TRUE(statement.ExecuteArray(kRows, &cancel).cancelled);
    EXPECT_TRUE(stub.Statements().empty());
}

// A disconnect frees the statements prepared on the connection and rolls back what autocommit off
// left open (a driver refuses to disconnect inside a transaction).
TEST(PreparedStubTest, DisconnectRollsBackAndFreesThePreparedStatements) {
    StubFixture stub({kDriver});
    stub.WriteScript(InsertScript("failrow 99"));
    OdbcPreparedStatement statement;
    {
        OdbcConnection connection;
        ASSERT_TRUE(connection.Connect(stub.ConnectionString(), 10).ok());
        ASSERT_TRUE(connection.SetAutoCommit(false).ok());
        ASSERT_TRUE(statement.Prepare(connection, kInsert).ok());
        ASSERT_TRUE(statement.ExecuteArray({kRows[0]}).status.ok());
    }
    EXPECT_FALSE(statement.prepared());
    const std::vector<std::string> kinds = Kinds(stub);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(kinds.end() - 2, kinds.end()),
              (std::vector<std::string>{"ROLLBACK", "DISCONNECT"}));
    EXPECT_EQ(statement.ExecuteArray({kRows[0]}).status.message(), "The statement is not prepared.");
}

}  // namespace
