// The script runner of the windows through the stub driver: rows as "^" lines with or without the
// column names, GO lines, the kept connection and its choices, connection strings of other servers,
// errors with their passwords masked, cells kept in place and values read whole.
#include <gtest/gtest.h>

#include "common/odbc/scriptrunner.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

TEST(ScriptRunner, ConnectionStringsOfAnotherServer) {
    struct Case {
        OtherServerEntry entry;
        std::string want;
    } cases[] = {
        {{"SQL", "srv", "sa", "pw", "h", "1433", "LY", "db"},
         "Driver={MS};Server=h\\srv;trusted_connection=yes;database=db"},
        {{"SQL", "srv", "sa", "pw", "h", "1433", "NN", "ALL"}, "Driver={MS};Uid=sa;Server=srv;Pwd=pw"},
        {{"ORA", "orcl", "scott", "t", "h", "1521", "NY", ""},
         "Driver={Oracle in XE};Uid=scott;Dbq=h:1521;Pwd=t as sysdba"},
        {{"SYB", "syb", "sa", "pw", "h", "5000", "NN", "pubs2"},
         "Driver={Adaptive Server Enterprise};Server=h;Port=5000;Uid=sa;Pwd=pw;database=pubs2"},
        {{"REP", "rep", "sa", "pw", "h", "5000", "NN", "x"},
         "Driver={Adaptive Server Enterprise};Server=h;Port=5000;Uid=sa;Pwd=pw"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OtherServerConnectionString(c.entry, "Adaptive Server Enterprise", "MS", "Oracle in XE"),
                  c.want);
    }
    EXPECT_EQ(OtherServerConnectionString({"SYB", "s", "u", "p", "h", "1", "NN", ""}, "FreeTDS", "", ""),
              "Driver={FreeTDS};Uid=u;Pwd=p;NA=h,1");
}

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
    EXPECT_EQ(stub.Statements().back(), "select 1\n go\nselect 2\n");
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
        for (const odbcstub::LogEntry& e : stub.Log()) EXPECT_NE(e.kind, "DISCONNECT");
    }
    bool disconnected = false;
    for (const odbcstub::LogEntry& e : stub.Log()) disconnected = disconnected || e.kind == "DISCONNECT";
    EXPECT_TRUE(disconnected);
}

}  // namespace
