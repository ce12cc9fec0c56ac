// The migration into a real PostgreSQL table (a target of no listed kind: one ODBC transaction per
// block), with both senders: a block holding a duplicate key is rolled back and saved, the retry
// pass puts its good rows in, and no row arrives twice. Checked by count and checksum.
#include <gtest/gtest.h>

#include "common/transfer/typemappings.h"
#include "crossserver/migration.h"
#include "platform/text/strings.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

class MigrationPgTest : public ::testing::TestWithParam<bool> {};

std::string One(const std::string& connection, const std::string& sql) {
    CollectingSink sink;
    const OdbcRunResult r = RunOdbc(connection, 30, sql, sink);
    EXPECT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
    if (sink.resultSets.empty() || sink.resultSets[0].rows.empty() || !sink.resultSets[0].rows[0][0])
        return {};
    return *sink.resultSets[0].rows[0][0];
}

// dbo.people of the stub's ASE into public.people of `target`, three rows a block.
MigrationPlan PeoplePlan(const std::string& target, const std::string& folder, bool arrays) {
    MigrationPlan plan;
    MigrationChoices& c = plan.choices;
    c.sourceKind = "SYBASE";
    c.sourceDatabase = "db1";
    c.sourceOwner = "dbo";
    c.sourceTable = "people";
    c.targetKind = "PostgreSQL";
    c.targetDataSource = c.targetServer = "pg";
    c.targetOwner = "public";
    c.targetTable = "people";
    c.batchSize = "3";
    EXPECT_TRUE(CheckMigrationChoices(c, plan.batchSize).ok());
    // The stub by its path: the server fixture holds the process's driver list.
    plan.sourceConnection = "DRIVER=" + odbcstub::DriverPath() + ";Server=SRC;UID=sa;PWD=x";
    plan.targetConnection = target;
    plan.mappings = InitTypeMappings(TransferMember::Migration, "SYB");
    plan.folder = folder;
    plan.sender = arrays ? MigrationPlan::Sender::ByDriver : MigrationPlan::Sender::Text;
    return plan;
}

TEST_P(MigrationPgTest, ADuplicateKeyBlockIsSavedAndTheRetryAddsItsGoodRowsOnce) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) PGSERVER_MISSING(why);
    pg->Psql("drop database if exists mig_dst");
    ASSERT_TRUE(pg->Psql("create database mig_dst").ok());
    const std::string target =
        StringReplace(pg->DirectConnectionString(), "Database=postgres", "Database=mig_dst");
    One(target, "create table people (id integer primary key, name varchar(40))");
    One(target, "insert into people values (5, 'already here')");
    odbcstub::StubFixture stub;
    stub.WriteScript(R"(
match prefix select 'colname'
  columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
  row id | int | 1 | 0
  row name | varchar | 2 | 0
end
match prefix select * from
  columns id INTEGER | name VARCHAR(40)
  row 1 | O'Brien
  row 2 | \N
  row 3 | NULL
  row 4 | a~b^c
  row 5 | dup
  row 6 | line\nbreak
  row 7 | x
  row 8 | y
end
)");
    TempDir dir("velmora-migrate-pg-");
    const MigrationPlan plan = PeoplePlan(target, dir.path(), GetParam());

    const MigrationReport r = RunMigration(plan, nullptr, nullptr, [](const TransferLine& l) {
        if (l.red && l.text.rfind("Failed SQL", 0) != 0) ADD_FAILURE() << l.text;
    });
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.arrays, GetParam());
    EXPECT_EQ(r.targetRows, 5);
    EXPECT_EQ(r.failedRows, 3);
    ASSERT_EQ(r.failedFiles.size(), 1u);
    ASSERT_TRUE(r.target);
    const RetryReport retry = RetryFailedBlocks(*r.target, r.failedFiles, nullptr, nullptr, {});
    EXPECT_EQ(retry.recovered, 2);
    EXPECT_EQ(retry.failedAgain, 1);

    EXPECT_EQ(One(target,
                  "select count(*) || ':' || md5(string_agg(id || '=' || coalesce(name, '<null>'), '|' "
                  "order by id)) from people"),
              One(target,
                  "select '8:' || md5('1=O''Brien|2=<null>|3=NULL|4=a~b^c|5=already here|6=line' || "
                  "chr(10) || 'break|7=x|8=y')"));
}

// Into an identity GENERATED ALWAYS: the copied keys arrive (OVERRIDING SYSTEM VALUE), the last
// block, refused for a duplicate, goes in by the retry pass, and the identity goes on past every key
// either put in: the application's INSERT gets 9, where it got 1 and a duplicate key before.
TEST_P(MigrationPgTest, TheIdentityGoesOnPastTheCopiedKeys) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) PGSERVER_MISSING(why);
    pg->Psql("drop database if exists mig_ident");
    ASSERT_TRUE(pg->Psql("create database mig_ident").ok());
    const std::string target =
        StringReplace(pg->DirectConnectionString(), "Database=postgres", "Database=mig_ident");
    One(target,
        "create table people (id integer generated always as identity primary key, name varchar(40))");
    One(target, "insert into people (id, name) overriding system value values (7, 'already here')");
    odbcstub::StubFixture stub;
    stub.WriteScript(R"(
match prefix select 'colname'
  columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
  row id | int | 1 | 0
  row name | varchar | 2 | 0
end
match prefix select * from
  columns id INTEGER | name VARCHAR(40)
  row 1 | a
  row 2 | b
  row 3 | c
  row 4 | d
  row 5 | e
  row 6 | f
  row 7 | dup
  row 8 | h
end
)");
    TempDir dir("velmora-migrate-pg-");
    const MigrationPlan plan = PeoplePlan(target, dir.path(), GetParam());

    const MigrationReport r = RunMigration(plan, nullptr, nullptr, {});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 6);
    ASSERT_TRUE(r.target);
    const RetryReport retry = RetryFailedBlocks(*r.target, r.failedFiles, nullptr, nullptr, {});
    EXPECT_EQ(retry.recovered, 1);
    EXPECT_EQ(One(target, "insert into people (name) values ('app') returning id"), "9");
    EXPECT_EQ(One(target, "select count(*) from people"), "9");
}

INSTANTIATE_TEST_SUITE_P(Senders, MigrationPgTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Arrays" : "Text"; });

}  // namespace
