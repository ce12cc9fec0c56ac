#include "session/odbcquery.h"

#include <gtest/gtest.h>

#include "common/session/connectionstrings.h"
#include "tests/support/endswithin.h"
#include "tests/support/freetdsdriver.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {
const char* kStamp = "14/12/2026 10:00:00";
}

TEST(RunMainOdbcQuery, RowsNullsAndLongValuesWhole) {
    odbcstub::StubFixture stub;
    std::string longValue(2000, 'x');
    stub.WriteScript(
        "match any\n  columns INT | VARCHAR(10) | LONGVARCHAR\n  row 1 | \\N | abc\n  row 2 | b | " +
        longValue + "\nend\n");
    MainQueryResult r = RunMainOdbcQuery(stub.ConnectionString(), "select 1", 30, kStamp);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.Count(), 2);
    EXPECT_EQ(r.lines[0], "1~NULL~abc");
    EXPECT_EQ(r.lines[1], "2~b~" + longValue);
    EXPECT_TRUE(r.messageLines.empty());
}

TEST(RunMainOdbcQuery, AValueThatCannotBeReadIsAnEmptyFieldWithAnErrorLine) {
    odbcstub::StubFixture stub;
    stub.WriteScript(R"(
match any
  columns INT | VARCHAR(10) | VARCHAR(10)
  row 1 | \X | abc
  row \X | \N | \X
  row 3 | c | d
end
)");
    MainQueryResult r = RunMainOdbcQuery(stub.ConnectionString(), "select 1", 30, kStamp);
    EXPECT_EQ(r.status, 0) << "the rows were read";
    EXPECT_EQ(r.lines.Lines(), (std::vector<std::string>{"1~~abc", "~NULL~", "3~c~d"}));
    ASSERT_EQ(r.messageLines.size(), 3u);
    for (const std::string& line : r.messageLines) {
        EXPECT_EQ(line.rfind(std::string("Error:") + kStamp + ": ", 0), 0u) << line;
        EXPECT_EQ(line.find('['), std::string::npos) << "driver prefixes are dropped: " << line;
    }
}

TEST(RunMainOdbcQuery, BlankStatementDoesNothing) {
    odbcstub::StubFixture stub;
    MainQueryResult r = RunMainOdbcQuery(stub.ConnectionString(), " \r\n ", 30, kStamp);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(stub.Log().empty());
}

TEST(RunMainOdbcQuery, NoResultSetIsStatusTwoAndInformationIsNoFailure) {
    odbcstub::StubFixture stub;
    stub.WriteScript(R"(
connect
  info 01000 5701 [Sybase][ODBC Driver]Changed database context to 'master'.
end
match prefix update
  rowcount 3
end
match prefix print
  info 01000 0 [Sybase][ODBC Driver][Adaptive Server Enterprise]hello
end
match prefix select
  columns INT
  row 7
  info 01000 0 [Sybase][ODBC Driver]warning on the way
end
)");
    MainQueryResult update = RunMainOdbcQuery(stub.ConnectionString(), "update t set a = 1", 30, kStamp);
    EXPECT_EQ(update.status, 2);
    EXPECT_EQ(update.lines.Count(), 0);
    ASSERT_EQ(update.messageLines.size(), 1u);
    EXPECT_EQ(update.messageLines[0],
              std::string("Info:") + kStamp + ": Changed database context to 'master'.");

    MainQueryResult print = RunMainOdbcQuery(stub.ConnectionString(), "print 'hello'", 30, kStamp);
    EXPECT_NE(print.status, 1);
    EXPECT_EQ(print.messageLines.back(), std::string("Info:") + kStamp + ": hello");

    MainQueryResult select = RunMainOdbcQuery(stub.ConnectionString(), "select 7", 30, kStamp);
    EXPECT_EQ(select.status, 0);
    EXPECT_EQ(select.lines.Lines(), std::vector<std::string>{"7"});
}

TEST(RunMainOdbcQuery, FailedConnectRunsNoStatementAndStatementErrorsCarryTheirText) {
    odbcstub::StubFixture stub;
    stub.WriteScript(R"(
connect
  refuse PWD=wrong
  error 28000 4002 [Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.
end
match any
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'x'.
end
)");
    MainQueryResult refused = RunMainOdbcQuery(stub.ConnectionString("PWD=wrong"), "select 1", 30, kStamp);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(stub.Statements().empty());
    EXPECT_EQ(refused.messageLines,
              std::vector<std::string>{std::string("Error:") + kStamp + ": Error-1 Login failed."});
    EXPECT_EQ(refused.errorText, "Login failed.");

    MainQueryResult failed =
        RunMainOdbcQuery(stub.ConnectionString("PWD=right"), "select * from x", 30, kStamp);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.messageLines, std::vector<std::string>{std::string("Error:") + kStamp +
                                                            ": Error-2 Invalid object name 'x'."});
    EXPECT_EQ(failed.lines.Count(), 0);
}

// The session's connect (a data source picked in the toolbar, its version query) to an ASE that
// accepts the connection and never answers the login, through the real FreeTDS driver: it ends at the
// login time-out with an error line that says so, and the login's socket is closed.
TEST(RunMainOdbcQuery, ALoginTheServerNeverAnswersEndsAtItsTimeOut) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    RecordingListener server(RecordingListener::Mode::Silent);
    ASSERT_GT(server.Port(), 0);
    const std::string conn = BuildConnectionString(
        {"SYB", driver, "NN", "SYB1", "127.0.0.1", std::to_string(server.Port()), "sa", "pw"});
    auto r = std::make_shared<MainQueryResult>();
    ASSERT_TRUE(EndsWithin([conn, r] {
        *r = RunMainOdbcQuery(conn, "select 'version'=convert(varchar(255),@@version)", 2, kStamp);
    })) << "the connect never ended";
    EXPECT_EQ(r->status, 1);
    EXPECT_EQ(r->errorText, "The server did not answer the login within 2 s.");
    EXPECT_EQ(r->messageLines,
              std::vector<std::string>{std::string("Error:") + kStamp +
                                       ": Error-1 The server did not answer the login within 2 s."});
    EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
        << "the login's socket stayed open";
}

TEST(RunMainOdbcQuery, OnlyTheFirstResultSetIsRead) {
    odbcstub::StubFixture stub;
    stub.WriteScript("match any\n  columns INT\n  row 1\n  columns INT\n  row 2\nend\n");
    MainQueryResult r = RunMainOdbcQuery(stub.ConnectionString(), "select 1 select 2", 30, kStamp);
    EXPECT_EQ(r.lines.Lines(), std::vector<std::string>{"1"});
}

TEST(TestOdbcConnection, TitlesFirstCaretSeparatorAndQuietFailure) {
    odbcstub::StubFixture stub;
    std::string longTitle(40, 'c');
    stub.WriteScript("connect\n  refuse PWD=wrong\nend\nmatch any\n  columns a INT | " + longTitle +
                     " VARCHAR(5)\n  row 1 | \\N\nend\n");
    TestQueryResult ok = TestOdbcConnection(stub.ConnectionString("PWD=right"), "select", 30, false);
    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.lines.Lines(), (std::vector<std::string>{"a^" + longTitle, "1^NULL"}));

    TestQueryResult quiet = TestOdbcConnection(stub.ConnectionString("PWD=wrong"), "select", 30, true);
    EXPECT_TRUE(quiet.failed);
    EXPECT_EQ(quiet.lines.Lines(), std::vector<std::string>{"connection failed"});
    TestQueryResult loud = TestOdbcConnection(stub.ConnectionString("PWD=wrong"), "select", 30, false);
    EXPECT_EQ(loud.lines.Count(), 2);
}
