// The global view's Oracle tablespace size, run on a real driver (unixODBC with SQLite) over a small
// dictionary: USERS of three data files of one size and a temporary file. The total adds every file.
#include <gtest/gtest.h>

#include "crossserver/globalviewqueries.h"
#include "tests/support/sqlitedictionary.h"

namespace {

TEST(GlobalViewTablespaceOnSqlite, EveryFileCountsInTheTotal) {
    if (!SqliteDictionary::Available()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    SqliteDictionary dictionary("velmora-gvdict-");
    ASSERT_TRUE(dictionary.Create(
        {"create table dba_tablespaces (tablespace_name text)", "insert into dba_tablespaces values ('USERS'),('TEMP')",
         "create table dba_data_files (tablespace_name text, file_name text, bytes int)",
         "insert into dba_data_files values ('USERS','/u01/users01.dbf',1048576000),"
         " ('USERS','/u01/users02.dbf',1048576000),('USERS','/u02/users03.dbf',1048576000)",
         "create table dba_temp_files (tablespace_name text, file_name text, bytes int)",
         "insert into dba_temp_files values ('TEMP','/u01/temp01.dbf',1048576000)"}));
    std::string error;
    const std::vector<OdbcRow> rows =
        dictionary.Rows(GlobalViewObjectQuery("ORA", 102, "Tablespace", "", "", "USERS").lines, error);
    ASSERT_TRUE(error.empty()) << error;
    long long total = 0;
    for (const OdbcRow& row : rows) total += std::stoll(row.at(1).value_or("0"));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(total, 3000);
}

}  // namespace
