// The Oracle window's runs without the window: runs on the stub driver registered as the Oracle
// drivers (one execution per call, "BUFFER" as information and as error, a refused login, a registered
// target).
#include "admin/oracle/oraclerun.h"

#include <gtest/gtest.h>

#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

class OracleRunStub : public ::testing::Test {
  protected:
    odbcstub::StubFixture stub_{{"Oracle in XE", "Oracle in OraHome92", "Oracle 19 ODBC driver"}};
    OracleRunSettings settings_;
    void SetUp() override {
        settings_.sessionConnectionString = stub_.ConnectionString("UID=system;PWD=manager;DBQ=ORCL");
        settings_.oraDriver = "Oracle in OraHome92";
        settings_.loginTimeout = 5;
    }
};

TEST_F(OracleRunStub, StatementErrorsAndBufferNotes) {
    stub_.WriteScript(R"(
match prefix select name
  columns NAME VARCHAR | LOG_MODE VARCHAR
  row ORCL | \N
  info 01004 0 [Oracle][ODBC]String data, right truncated: BUFFER too small
end
match prefix drop
  error HY000 959 [Oracle][ODBC][Ora]ORA-00959: tablespace 'X' does not exist
end
match prefix alter
  error 01004 0 [Oracle][ODBC]Output BUFFER too small
end
)");
    OracleRunOutcome out =
        RunOracleScript(settings_, {"select name,log_mode from v$database ;"}, true, false, {});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.resultLines, (Lines{"NAME^LOG_MODE", "ORCL^"}));
    EXPECT_EQ(out.resultCells, (std::vector<Lines>{{"NAME", "LOG_MODE"}, {"ORCL", "NULL"}}));
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_EQ(stub_.Statements().back(), "select name,log_mode from v$database \n");

    out = RunOracleScript(settings_, {"drop  tablespace X", ";"}, false, false, {});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.boxes, (Lines{"Error:1> ORA-00959: tablespace 'X' does not exist"}));
    EXPECT_EQ(stub_.Statements().back(), "drop  tablespace X\n");

    // An error is an error, whatever its text.
    out = RunOracleScript(settings_, {"alter system x;"}, false, false, {});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.boxes, (Lines{"Error:1> Output BUFFER too small"}));
}

TEST_F(OracleRunStub, APlsqlBlockGoesWithItsEndAndWithoutItsSlash) {
    stub_.WriteScript("match any\nend\n");
    OracleRunOutcome out = RunOracleScript(settings_, {"begin", "  null;", "end;", "/"}, false, false, {});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(stub_.Statements().back(), "begin\n  null;\nend;\n");
}

TEST_F(OracleRunStub, TargetRunsAndRefusedLogins) {
    stub_.WriteScript(R"(
connect
  refuse Uid=scott
  error 28000 1017 [Oracle][ODBC][Ora]ORA-01017: invalid username/password; logon denied
end
match any
end
)");
    settings_.trace = true;
    AdminTarget t{"ORCL2", "system", "secret", "NN", "h2", "1521"};
    OracleRunOutcome out = RunOracleScript(settings_, {"create user x identified by abc;"}, false, true, t);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(stub_.ConnectionStrings().back(),
              "Driver={Oracle in OraHome92};Uid=system;Dbq=ORCL2;Pwd=secret");
    ASSERT_EQ(out.traceLines.size(), 1u);
    EXPECT_EQ(out.traceLines[0].find("secret"), std::string::npos);
    EXPECT_EQ(out.traceLines[0].find("abc"), std::string::npos);
    EXPECT_EQ(out.traceLines[0].rfind("odbadmin create user x identified by ", 0), 0u);

    t.login = "scott";
    out = RunOracleScript(settings_, {"select 1 from dual;"}, false, true, t);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.boxes, (Lines{"ORA-01017: invalid username/password; logon denied"}));
}

}  // namespace
