// The diagram's Oracle dependencies, run on a real driver (unixODBC with SQLite) over a small
// dictionary with two schemas' EMP: SCOTT.EMP's dependents are found in every schema, HR.EMP's are
// none of them; a login without DBA reads all_dependencies.
#include <gtest/gtest.h>

#include <algorithm>

#include "design/erdbuild.h"
#include "tests/support/sqlitedictionary.h"

namespace {

TEST(ErdOracleOnSqlite, ATablesDependentsByItsOwner) {
    if (!SqliteDictionary::Available()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    SqliteDictionary dictionary("velmora-erddict-");
    for (const std::string view : {"dba_dependencies", "all_dependencies"}) {
        ASSERT_TRUE(dictionary.Create(
            {"create table " + view +
                 " (owner text, name text, type text, referenced_owner text, referenced_name text)",
             "insert into " + view +
                 " values ('SCOTT','V_EMP','VIEW','SCOTT','EMP'), ('HR','V_SCOTT_EMP','VIEW','SCOTT','EMP'),"
                 " ('SCOTT','V_HR_EMP','VIEW','HR','EMP'), ('HR','V_HR','VIEW','HR','EMP')"}));
    }
    const DdlServer ora{"ORA", "102", ""};
    for (const bool dba : {true, false}) {
        std::string error;
        const std::vector<OdbcRow> rows = dictionary.Rows(DependencySql(ora, "Table", "SCOTT", "EMP", dba), error);
        ASSERT_TRUE(error.empty()) << error;
        std::vector<std::string> names;
        for (const OdbcRow& row : rows) names.push_back(row.at(0).value_or(""));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"V_EMP", "V_SCOTT_EMP"})) << dba;
    }
}

}  // namespace
