// The script runner of the windows through the stub driver: rows as "^" lines with or without the
// column names and as values, GO lines, the kept connection and its choices, a run into the caller's
// sink, cancels, errors with their passwords masked, cells kept in place and values read whole.
#include "common/odbc/scriptrunner.h"

#include <gtest/gtest.h>
#include <sql.h>

#include <chrono>
#include <thread>

#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/odbcstub/servererrors.h"

namespace {

TEST(ScriptRunner, LinesNamesGoLinesAndTheKeptConnection) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match any
  columns a VARCHAR(10) | b VARCHAR(10) | c VARCHAR(10)
  row a | \N | b
  info 01000 0 [Stub]printed
  columns n INT
  row 1
end
)");
    std::string own = stub.ConnectionString("SERVER=own;UID=sa;PWD=pw");
    std::string other = stub.ConnectionString("SERVER=other;UID=sa;PWD=pw");
    OdbcScriptRunner runner(true);
    ScriptRunResult r =
        runner.Run({"select 1", "GO", " go", "select 2"}, OdbcScriptRunner::Choice::OwnWithNames, own, 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a^b^c", "a^NULL^b", "n", "1"}));
    // Every go line goes, as isql reads them: " go" too.
    EXPECT_EQ(stub.Statements().back(), "select 1\nselect 2\n");
    // The same rows as values, one entry per result set, with the columns' names and types.
    ASSERT_EQ(r.resultSets.size(), 2u);
    ASSERT_EQ(r.resultSets[0].columns.size(), 3u);
    EXPECT_EQ(r.resultSets[0].columns[1].name, "b");
    EXPECT_EQ(r.resultSets[0].columns[1].sqlType, SQL_VARCHAR);
    EXPECT_EQ(r.resultSets[0].rows,
              (std::vector<std::vector<ScriptCell>>{{{"a", false}, {"NULL", true}, {"b", false}}}));
    EXPECT_EQ(r.resultSets[1].columns.at(0).sqlType, SQL_INTEGER);
    EXPECT_EQ(r.resultSets[1].rows, (std::vector<std::vector<ScriptCell>>{{{"1", false}}}));
    EXPECT_FALSE(runner.Run({}, OdbcScriptRunner::Choice::Own, own, 10).ran);
    runner.Run({"select 3"}, OdbcScriptRunner::Choice::Other, other, 10);
    runner.Run({"select 4"}, OdbcScriptRunner::Choice::Own, own, 10);
    runner.Run({"select 5"}, OdbcScriptRunner::Choice::Own, own, 10);
    std::vector<std::string> connects = stub.ConnectionStrings();
    // Own, then the other server, then the own one again, which the last run reuses.
    ASSERT_EQ(connects.size(), 3u);
    EXPECT_NE(connects[1].find("SERVER=other"), std::string::npos);
    EXPECT_NE(connects[2].find("SERVER=own"), std::string::npos);
    runner.Release();
    bool disconnected = false;
    for (const odbcstub::LogEntry& e : stub.Log()) disconnected = disconnected || e.kind == "DISCONNECT";
    EXPECT_TRUE(disconnected);
}

// The kept connection lost (a server restarted, an idle link cut): the run that meets it fails with
// the driver's text, and the next run opens a new connection instead of failing on the dead one.
TEST(ScriptRunner, AKeptConnectionWhoseLinkIsLostIsOpenedAgain) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match exact select lost
  error 08S01 0 [FreeTDS][SQL Server]Read from the server failed
end
match any
  columns n INT
  row 1
end
)");
    const std::string own = stub.ConnectionString("SERVER=own;UID=sa;PWD=pw");
    OdbcScriptRunner runner(true);
    for (const char* sql : {"select 1", "select 2", "select 3"})
        ASSERT_EQ(runner.Run({sql}, OdbcScriptRunner::Choice::Own, own, 10).status, 0);
    const size_t connects = stub.ConnectionStrings().size();
    const ScriptRunResult lost = runner.Run({"select lost"}, OdbcScriptRunner::Choice::Own, own, 10);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.errorText, "Read from the server failed");
    EXPECT_EQ(stub.ConnectionStrings().size(), connects);
    const ScriptRunResult next = runner.Run({"select 4"}, OdbcScriptRunner::Choice::Own, own, 10);
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.lines, (std::vector<std::string>{"1"}));
    std::vector<std::string> kinds;
    for (const odbcstub::LogEntry& e : stub.Log()) kinds.push_back(e.kind + (e.kind == "EXEC" ? " " + e.text : ""));
    const std::vector<std::string> tail(kinds.end() - 4, kinds.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"EXEC select lost\n", "DISCONNECT", "CONNECT", "EXEC select 4\n"}));
}

TEST(ScriptRunner, ErrorsAreReportedWithTheirPasswordsMasked) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
connect
  refuse PWD=wrong
end
match any
  error 42S02 208 [Stub][SQL Server]Invalid object name 'nosuch'.
end
)");
    OdbcScriptRunner runner;
    ScriptRunResult refused = runner.Run({"select 1"}, OdbcScriptRunner::Choice::Own,
                                         stub.ConnectionString("SERVER=s;UID=sa;PWD=wrong"), 10);
    EXPECT_EQ(refused.status, 1);
    ASSERT_FALSE(refused.messages.empty());
    EXPECT_EQ(refused.messages[0].rfind("Error2 :", 0), 0u);
    EXPECT_EQ(refused.messages[0].find("wrong"), std::string::npos);
    EXPECT_TRUE(stub.Statements().empty());
    ScriptRunResult failed = runner.Run({"select * from nosuch"}, OdbcScriptRunner::Choice::Own,
                                        stub.ConnectionString("SERVER=s;UID=sa;PWD=secret"), 10);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.errorText, "Invalid object name 'nosuch'.");
    ASSERT_EQ(failed.messages.size(), 1u);
    EXPECT_EQ(failed.messages[0].rfind("Error:1> Invalid object name 'nosuch'.select * from nosuch", 0),
              0u);
    EXPECT_EQ(failed.messages[0].find("secret"), std::string::npos);
}

// A login the server refused is told by the server's reason, not by the driver's "Unable to connect"
// FreeTDS adds after it; every record is kept in the error lines.
TEST(ScriptRunner, ARefusedLoginKeepsTheServersReason) {
    odbcstub::StubFixture stub({"FreeTDS"});
    stub.WriteScript(R"(
connect
  refuse
  error 37000 4002 [FreeTDS][SQL Server]Login failed.
  error 08001 0 [FreeTDS][SQL Server]Unable to connect to data source
end
)");
    OdbcScriptRunner runner;
    const ScriptRunResult r = runner.Run({"select 1"}, OdbcScriptRunner::Choice::Own,
                                         stub.ConnectionString("SERVER=s;UID=sa;PWD=x"), 10);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.errorText, "Login failed.");
    EXPECT_EQ(r.errorLines, (std::vector<std::string>{"Login failed.", "Unable to connect to data source"}));
}

// A value the driver cannot convert keeps its cell, so later columns and later rows stay in place;
// values past 1023 characters and names past 32 arrive whole; a kept connection ends with its
// runner.
TEST(ScriptRunner, CellsKeepTheirPlaceAndValuesAndNamesArriveWhole) {
    std::string value;
    for (int i = 0; value.size() < 5000; ++i) value += "piece" + std::to_string(i) + ",";
    std::string shortValue = value.substr(0, 1500);
    std::string name(60, 'n');
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript("match any\n  columns a INT | " + name + " VARCHAR(2000) | c LONGVARCHAR | d INT\n" +
                     "  row 1 | \\X | " + value + " | 4\n  row 5 | " + shortValue + " | \\X | 8\n" +
                     "  columns a INT | b VARCHAR(10) | c INT\n  row 1 | \\X | 3\n  row 4 | five | 6\nend\n");
    {
        OdbcScriptRunner runner(true);
        ScriptRunResult r = runner.Run({"select 1"}, OdbcScriptRunner::Choice::OwnWithNames,
                                       stub.ConnectionString("SERVER=s;UID=sa;PWD=pw"), 10);
        EXPECT_EQ(r.status, 0) << r.errorText;
        EXPECT_EQ(r.lines,
                  (std::vector<std::string>{"a^" + name + "^c^d", "1^^" + value + "^4",
                                            "5^" + shortValue + "^^8", "a^b^c", "1^^3", "4^five^6"}));
        ASSERT_EQ(r.resultSets.size(), 2u);
        EXPECT_EQ(r.resultSets[0].columns[1].name, name);
        EXPECT_EQ(r.resultSets[0].rows[0][2].text, value);
        EXPECT_EQ(r.resultSets[0].rows[1][2], (ScriptCell{"", false}));
        for (const odbcstub::LogEntry& e : stub.Log()) EXPECT_NE(e.kind, "DISCONNECT");
    }
    bool disconnected = false;
    for (const odbcstub::LogEntry& e : stub.Log()) disconnected = disconnected || e.kind == "DISCONNECT";
    EXPECT_TRUE(disconnected);
}

// A value holding "^" stays one value among the result sets; only the lines join it.
TEST(ScriptRunner, ValuesKeepTheirCaretsAndSetBoundaries) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        "match any\n  columns t VARCHAR(20)\n  row a^b\n  rowcount 2\n"
        "  columns u VARCHAR(20)\n  row NULL\nend\n");
    OdbcScriptRunner runner;
    ScriptRunResult r = runner.Run({"select"}, OdbcScriptRunner::Choice::Own,
                                   stub.ConnectionString("SERVER=s;UID=sa;PWD=pw"), 10);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a^b", "NULL"}));
    ASSERT_EQ(r.resultSets.size(), 2u);
    EXPECT_EQ(r.resultSets[0].rows, (std::vector<std::vector<ScriptCell>>{{{"a^b", false}}}));
    // The text NULL is a value, not a NULL.
    EXPECT_EQ(r.resultSets[1].rows, (std::vector<std::vector<ScriptCell>>{{{"NULL", false}}}));
}

// The caller's sink gets the rows without "^" lines, on the kept connection, with the same status.
TEST(ScriptRunner, RunToSinkFeedsTheCallersSinkOnTheKeptConnection) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match prefix select name
  columns name VARCHAR(30) | id INT
  row t1 | 1
  row \N | 2
end
match prefix select bad
  error 42S02 208 [Stub][SQL Server]Invalid object name 'bad'.
end
)");
    std::string own = stub.ConnectionString("SERVER=own;UID=sa;PWD=pw");
    OdbcScriptRunner runner(true);
    runner.Run({"use pubs2"}, OdbcScriptRunner::Choice::Own, own, 10);
    CollectingSink sink;
    ScriptRunResult r = runner.RunToSink({"select name, id from sysobjects", "go"},
                                         OdbcScriptRunner::Choice::Own, own, 10, sink);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.resultSets.empty());
    ASSERT_EQ(sink.resultSets.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].columns.at(0).name, "name");
    EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"t1", "1"}, {std::nullopt, "2"}}));
    CollectingSink failed;
    ScriptRunResult bad = runner.RunToSink({"select bad"}, OdbcScriptRunner::Choice::Own, own, 10, failed);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.errorText, "Invalid object name 'bad'.");
    EXPECT_EQ(failed.errors.size(), 1u);
    // Two connects: the first run, then the second (the count rule); the third run reused it.
    EXPECT_EQ(stub.ConnectionStrings().size(), 2u);
}

// A cancel that ends a run is a failure, wherever it lands: between two rows, in a slow fetch, or
// before the run connects.
TEST(ScriptRunner, ACancelledRunIsAFailure) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        "match prefix slow\n  columns n INT\n  rowsleep 200\n  generate 100 {n}\nend\n"
        "match any\n  columns n INT\n  generate 50 {n}\nend\n");
    std::string conn = stub.ConnectionString("SERVER=s;UID=sa;PWD=pw");
    OdbcScriptRunner runner;
    OdbcCancel cancel;

    // Between rows: the sink cancels after the second row, so the fetch stops before the third.
    struct CancellingSink : CollectingSink {
        OdbcCancel* cancel = nullptr;
        bool Row(const OdbcRow& row) override {
            CollectingSink::Row(row);
            if (resultSets.back().rows.size() == 2) cancel->Cancel();
            return true;
        }
    } sink;
    sink.cancel = &cancel;
    ScriptRunResult between =
        runner.RunToSink({"select n"}, OdbcScriptRunner::Choice::Own, conn, 10, sink, &cancel);
    EXPECT_EQ(between.status, 1);
    EXPECT_TRUE(between.cancelled);
    EXPECT_EQ(between.errorText, "Cancelled");
    EXPECT_EQ(sink.resultSets.at(0).rows.size(), 2u);

    // From another thread while the rows come slowly.
    cancel.Reset();
    std::thread canceller([&] {
        while (stub.Statements().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.Cancel();
    });
    ScriptRunResult slow = runner.Run({"slow"}, OdbcScriptRunner::Choice::Own, conn, 10, &cancel);
    canceller.join();
    EXPECT_EQ(slow.status, 1);
    EXPECT_TRUE(slow.cancelled);
    EXPECT_EQ(slow.errorText, "Cancelled");
    EXPECT_LT(slow.lines.size(), 100u);

    // Cancelled before it starts: nothing connects.
    size_t connects = stub.ConnectionStrings().size();
    ScriptRunResult early = runner.Run({"select n"}, OdbcScriptRunner::Choice::Own, conn, 10, &cancel);
    EXPECT_EQ(early.status, 1);
    EXPECT_TRUE(early.ran);
    EXPECT_EQ(stub.ConnectionStrings().size(), connects);
}

// The statements may hold passwords (sp_addlogin, IDENTIFIED BY): what windows show is masked,
// what the server gets is not.
TEST(ScriptRunner, ExecutedTextAndMessagesAreMasked) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript("match any\n  error 42000 102 [Stub][SQL Server]Incorrect syntax.\nend\n");
    OdbcScriptRunner runner;
    ScriptRunResult r =
        runner.Run({"exec sp_addlogin joe, 'pw9'", "go", "exec sp_password 'old7', 'new8'"},
                   OdbcScriptRunner::Choice::Own, stub.ConnectionString("SERVER=s;UID=sa;PWD=conn5"), 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.executedText,
              "exec sp_addlogin joe, '********'\nexec sp_password '********', '********'\n");
    ASSERT_EQ(r.messages.size(), 1u);
    for (const char* secret : {"pw9", "old7", "new8", "conn5"}) {
        EXPECT_EQ(r.messages[0].find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(stub.Statements().back(), "exec sp_addlogin joe, 'pw9'\nexec sp_password 'old7', 'new8'\n");
}

}  // namespace

namespace {

// An error is told from a notice by its SQLSTATE and number, never by its words.
TEST(ScriptRunner, ErrorsHoldingNoticeWordsAreErrors) {
    odbcstub::StubFixture stub({"SQL Server"});
    const std::string own = stub.ConnectionString("SERVER=own;UID=sa;PWD=pw");
    for (const odbcstub::ServerError& e : odbcstub::ErrorsWithNoticeWords()) {
        stub.WriteScript("match any\n  " + e.record + "\nend\n");
        OdbcScriptRunner runner(false);
        const ScriptRunResult r = runner.Run({"select 1"}, OdbcScriptRunner::Choice::Own, own, 10);
        EXPECT_EQ(r.status, 1) << e.text;
        EXPECT_EQ(r.errorText, e.text);
    }
    stub.WriteScript(std::string("match any\n") + odbcstub::kNoticeThenError + "end\n");
    OdbcScriptRunner runner(false);
    const ScriptRunResult r = runner.Run({"select 1"}, OdbcScriptRunner::Choice::Own, own, 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorText, "nosuch not found.");
}

}  // namespace
