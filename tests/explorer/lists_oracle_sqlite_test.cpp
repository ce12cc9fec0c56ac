// The Oracle lists that join the dictionary's objects, run on a real driver (unixODBC with SQLite)
// over a small catalogue as a 10g dictionary keeps it: a table of two partitions and its partitioned
// index, a sequence beside an index of the same name, synonyms of a package (which has a body too),
// of a partitioned table and over a database link, a table and its index in the recycle bin (BIN$
// names, dropped 'YES'), and a primary key whose index the server named. Every live object is listed
// once; the rows are counted.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/odbc/odbc.h"
#include "explorer/lists.h"
#include "schema/window/schemacompare.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

const char* const kCatalogue[] = {
    "create table all_objects (owner text, object_name text, subobject_name text, object_type text,"
    " created text, last_ddl_time text, status text)",
    "insert into all_objects values ('SCOTT','EMP',null,'TABLE','2020-01-01','2020-01-01','VALID'),"
    " ('SCOTT','SALES',null,'TABLE','2020-01-02','2020-01-02','VALID'),"
    " ('SCOTT','SALES','P2019','TABLE PARTITION','2020-01-02','2020-01-02','VALID'),"
    " ('SCOTT','SALES','P2020','TABLE PARTITION','2020-01-02','2020-01-02','VALID'),"
    " ('SCOTT','EMP_IX',null,'INDEX','2020-01-03','2020-01-03','VALID'),"
    " ('SCOTT','SALES_IX',null,'INDEX','2020-01-04','2020-01-04','VALID'),"
    " ('SCOTT','SALES_IX','P2019','INDEX PARTITION','2020-01-04','2020-01-04','VALID'),"
    " ('SCOTT','SALES_IX','P2020','INDEX PARTITION','2020-01-04','2020-01-04','VALID'),"
    " ('SCOTT','ORDER_SEQ',null,'SEQUENCE','2020-01-05','2020-01-05','VALID'),"
    " ('SCOTT','ORDER_SEQ',null,'INDEX','2020-01-05','2020-01-05','VALID'),"
    " ('SCOTT','BILLING',null,'PACKAGE','2020-01-06','2020-01-06','VALID'),"
    " ('SCOTT','BILLING',null,'PACKAGE BODY','2020-01-06','2020-01-06','VALID'),"
    " ('SCOTT','BIN$qXh6bB3oQbKm0VGyd5AjpA==$0',null,'TABLE','2020-01-07','2020-01-08','VALID'),"
    " ('SCOTT','BIN$8a+Zk2hLTOOeaLlJq3vW1Q==$0',null,'INDEX','2020-01-07','2020-01-08','VALID'),"
    " ('SCOTT','SYS_C0011',null,'INDEX','2020-01-01','2020-01-01','VALID')",
    "create table all_all_tables (owner text, table_name text, tablespace_name text, num_rows int,"
    " pct_free int, buffer_pool text, partitioned text, logging text, last_analyzed text, dropped text)",
    "insert into all_all_tables values ('SCOTT','EMP','USERS',14,10,'DEFAULT','NO','YES',null,'NO'),"
    " ('SCOTT','SALES',null,100,10,'DEFAULT','YES','YES',null,'NO'),"
    " ('SCOTT','BIN$qXh6bB3oQbKm0VGyd5AjpA==$0','USERS',3,10,'DEFAULT','NO','YES',null,'YES')",
    "create table all_tables as select * from all_all_tables",
    "create table all_indexes (owner text, index_name text, table_owner text, table_name text,"
    " tablespace_name text, pct_free int, buffer_pool text, logging text, uniqueness text, compression"
    " text, partitioned text, last_analyzed text, dropped text)",
    "insert into all_indexes values ('SCOTT','EMP_IX','SCOTT','EMP','USERS',10,'DEFAULT','YES',"
    "'NONUNIQUE','DISABLED','NO',null,'NO'),"
    " ('SCOTT','SALES_IX','SCOTT','SALES',null,10,'DEFAULT','YES','NONUNIQUE','DISABLED','YES',null,'NO'),"
    " ('SCOTT','ORDER_SEQ','SCOTT','EMP','USERS',10,'DEFAULT','YES','NONUNIQUE','DISABLED','NO',null,'NO'),"
    " ('SCOTT','BIN$8a+Zk2hLTOOeaLlJq3vW1Q==$0','SCOTT','BIN$qXh6bB3oQbKm0VGyd5AjpA==$0','USERS',10,"
    "'DEFAULT','YES','NONUNIQUE','DISABLED','NO',null,'YES'),"
    " ('SCOTT','SYS_C0011','SCOTT','EMP','USERS',10,'DEFAULT','YES','UNIQUE','DISABLED','NO',null,'NO')",
    // EMP's primary key EMP_PK, whose index the server named SYS_C0011.
    "create table all_constraints (owner text, constraint_name text, constraint_type text,"
    " table_name text, index_name text)",
    "insert into all_constraints values ('SCOTT','EMP_PK','P','EMP','SYS_C0011')",
    "create table all_sequences (sequence_owner text, sequence_name text, min_value int, max_value int,"
    " increment_by int, cycle_flag text, order_flag text, cache_size int, last_number int)",
    "insert into all_sequences values ('SCOTT','ORDER_SEQ',1,999,1,'N','N',20,41)",
    "create table all_synonyms (owner text, synonym_name text, table_owner text, table_name text,"
    " db_link text)",
    "insert into all_synonyms values ('SCOTT','BILL','SCOTT','BILLING',null),"
    " ('SCOTT','SALES_S','SCOTT','SALES',null),"
    " ('PUBLIC','REMOTE_EMP','HR','EMPLOYEES','HQ.EXAMPLE.COM'),"
    " ('SCOTT','GONE','SCOTT','DROPPED',null)",
};

class OracleListsOnSqlite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
        dir_ = std::make_unique<TempDir>("velmora-oralists-");
        ASSERT_TRUE(
            connection_.Connect("DRIVER={SQLite3};Database=" + dir_->path() + "/dict.db;", 30).ok());
        for (const char* statement : kCatalogue) {
            CollectingSink sink;
            const OdbcRunResult run = connection_.Execute(statement, sink);
            ASSERT_TRUE(run.status.ok()) << statement << ": " << run.status.message();
        }
    }
    void TearDown() override { connection_.Disconnect(); }

    // The rows the list gives for every owner.
    std::vector<OdbcRow> List(const char* lister) {
        const FolderList* list = FindFolderList(lister, "ORA", 102);
        EXPECT_NE(list, nullptr) << lister;
        if (!list) return {};
        ListArgs args;
        args.typePrefix = "ORA";
        args.version = 102;
        std::string sql;
        for (const std::string& line : ListViewSql(*list, args)) sql += line + "\n";
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(sql, sink);
        EXPECT_TRUE(run.status.ok()) << lister << ": " << run.status.message() << "\n" << sql;
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

    static std::vector<std::string> Names(const std::vector<OdbcRow>& rows) {
        std::vector<std::string> names;
        for (const OdbcRow& r : rows) names.push_back(r.empty() || !r[0] ? "" : *r[0]);
        return names;
    }

    std::unique_ptr<TempDir> dir_;
    OdbcConnection connection_;
};

TEST_F(OracleListsOnSqlite, APartitionedTableAndItsIndexAreListedOnce) {
    EXPECT_EQ(Names(List("ShowOraTables")), (std::vector<std::string>{"EMP", "SALES"}));
    // The indexes with their own creation dates, an index named like a sequence among them.
    const std::vector<OdbcRow> indexes = List("ShowOraIndexes");
    EXPECT_EQ(Names(indexes), (std::vector<std::string>{"EMP_IX", "ORDER_SEQ", "SALES_IX"}));
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[2][11], "2020-01-04");
}

// A dropped table and its index wait in the recycle bin under BIN$ names: no list of the explorer or
// count of the schema window's compare takes them for live ones; nor the index a key brings, which
// the key scripts, whatever the server named it.
TEST_F(OracleListsOnSqlite, TheRecycleBinAndAKeysOwnIndexAreNotListed) {
    EXPECT_EQ(Names(List("ShowOraTables")), (std::vector<std::string>{"EMP", "SALES"}));
    EXPECT_EQ(Names(List("ShowOraIndexes")), (std::vector<std::string>{"EMP_IX", "ORDER_SEQ", "SALES_IX"}));
    const auto listed = [&](const char* kind) {
        std::string sql;
        for (const std::string& line : OracleMissingObjectsSql(kind, "SCOTT", "ALL", 102))
            sql += line + "\n";
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(sql, sink);
        EXPECT_TRUE(run.status.ok()) << run.status.message() << "\n" << sql;
        return Names(sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows);
    };
    EXPECT_EQ(listed("TABLE"), (std::vector<std::string>{"EMP", "SALES"}));
    EXPECT_EQ(listed("INDEX"), (std::vector<std::string>{"EMP_IX", "ORDER_SEQ", "SALES_IX"}));
}

TEST_F(OracleListsOnSqlite, ASequenceIsListedOnceBesideAnIndexOfItsName) {
    EXPECT_EQ(Names(List("ShowOraSequences")), (std::vector<std::string>{"ORDER_SEQ"}));
}

TEST_F(OracleListsOnSqlite, EverySynonymOnceWithItsTargetsKindWhereThereIsOne) {
    const std::vector<OdbcRow> rows = List("ShowOraSynonyms");
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"BILL", "GONE", "REMOTE_EMP", "SALES_S"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][5], "PACKAGE");
    EXPECT_FALSE(rows[1][5].has_value());  // its table was dropped
    EXPECT_FALSE(rows[2][5].has_value());  // over a database link
    EXPECT_EQ(rows[2][4], "HQ.EXAMPLE.COM");
    EXPECT_EQ(rows[3][5], "TABLE");
}

}  // namespace
