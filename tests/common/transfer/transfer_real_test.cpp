// The row copy on real drivers: between two PostgreSQL databases and between two SQLite files, with
// both senders where the driver takes arrays. Values arrive byte for byte, NULL stays apart from the
// text "NULL", bits become booleans, a 100 KB text goes whole and a duplicate key fails its own row
// only.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/transfer/columnreaders.h"
#include "common/transfer/rowtransfer.h"
#include "platform/text/strings.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

struct Backend {
    const char* name;
    TransferSender sender;
};

class RowCopyRealTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        const std::string name = GetParam().name;
        if (name == "SQLite") {
            if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
            odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
            source_ = "DRIVER={SQLite3};Database=" + tmp_.path() + "/src.db;Timeout=3000;";
            target_ = "DRIVER={SQLite3};Database=" + tmp_.path() + "/dst.db;Timeout=3000;";
        } else {
            std::string why;
            pgserver::PgServer* pg = pgserver::SharedServer(&why);
            if (!pg) PGSERVER_MISSING(why);
            for (const char* db : {"xfer_src", "xfer_dst"}) {
                pg->Psql(std::string("drop database if exists ") + db);
                ASSERT_TRUE(pg->Psql(std::string("create database ") + db).ok());
            }
            const std::string base = pg->DirectConnectionString();
            source_ = StringReplace(base, "Database=postgres", "Database=xfer_src");
            target_ = StringReplace(base, "Database=postgres", "Database=xfer_dst");
        }
        const std::string ddl =
            "create table people (id integer primary key, name varchar(40), note text, "
            "flag boolean, amount numeric(10,2))";
        Exec(source_, ddl);
        Exec(target_, ddl);
        Exec(target_, "insert into people (id, name) values (4, 'already here')");
        const std::string big(100 * 1024, 'x');
        Exec(source_, "insert into people values (1, 'O''Brien', 'a~b', true, 1.5)");
        Exec(source_, "insert into people values (2, NULL, 'NULL', false, NULL)");
        Exec(source_,
             "insert into people values (3, 'line1' || chr(10) || 'line2', '" + big + "', true, -2)");
        Exec(source_, "insert into people values (4, 'dup', '^', false, 0)");
        Exec(source_, "insert into people values (5, '', ' padded ', true, 3)");
    }

    static void Exec(const std::string& conn, std::string sql) {
        if (conn.find("SQLite3") != std::string::npos)
            sql = StringReplace(sql, "chr(10)", "char(10)", ReplaceAll);
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
        ASSERT_TRUE(r.status.ok()) << sql.substr(0, 80) << ": " << r.status.message();
    }

    static std::vector<OdbcRow> Rows(const std::string& conn) {
        CollectingSink sink;
        const OdbcRunResult r =
            RunOdbc(conn, 30, "select id, name, note, flag, amount from people order by id", sink);
        EXPECT_TRUE(r.status.ok()) << r.status.message();
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

    TempDir tmp_{"velmora-rowcopy-real-"};
    std::string source_, target_;
};

TEST_P(RowCopyRealTest, CopiesEveryRowButTheDuplicate) {
    TransferTableShape table;
    table.table = "people";
    table.columns = {"id", "name", "note", "flag", "amount"};
    table.classes = {"NUMBER", "STRING", "STRING", "BIT", "NUMBER"};
    TransferOptions options;
    options.sender = GetParam().sender;
    options.failedFolder = tmp_.path();
    options.member = TransferMember::Migration;
    const TransferReport r =
        TransferRows(source_, "select id, name, note, flag, amount from people order by id", table,
                     "generic", target_, options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.sourceRows, 5);
    EXPECT_EQ(r.targetRows, 4);
    EXPECT_EQ(r.failedRows, 1);
    ASSERT_EQ(r.failedFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(tmp_.path() + "/" + r.failedFiles[0] + ".err"));

    const std::vector<OdbcRow> source = Rows(source_);
    const std::vector<OdbcRow> target = Rows(target_);
    ASSERT_EQ(target.size(), 5u);
    for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(target[i], source[i]) << "row " << i + 1;
    EXPECT_EQ(target[3][1], OdbcValue("already here"));
    EXPECT_EQ(target[1][1], std::nullopt);
    EXPECT_EQ(target[1][2], OdbcValue("NULL"));
    EXPECT_EQ(target[2][2]->size(), 100u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(Backends, RowCopyRealTest,
                         ::testing::Values(Backend{"PostgreSQL", TransferSender::ParameterArrays},
                                           Backend{"PostgreSQL", TransferSender::TextBatches},
                                           Backend{"SQLite", TransferSender::ParameterArrays},
                                           Backend{"SQLite", TransferSender::TextBatches}),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.sender == TransferSender::TextBatches ? "Text" : "Arrays");
                         });

// Binary data between two PostgreSQL databases, in a table "order" with a column "select": bytes
// 00 ff 0d 0a arrive as those bytes, by the text sender's literal of the server's own and by the array
// sender's binary parameters, and the reserved names are quoted.
class BinaryCopyRealTest : public ::testing::TestWithParam<TransferSender> {};

TEST_P(BinaryCopyRealTest, BytesArriveAsBytesUnderReservedNames) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) PGSERVER_MISSING(why);
    for (const char* db : {"bin_src", "bin_dst"}) {
        pg->Psql(std::string("drop database if exists ") + db);
        ASSERT_TRUE(pg->Psql(std::string("create database ") + db).ok());
    }
    const std::string base = pg->DirectConnectionString();
    const std::string source = StringReplace(base, "Database=postgres", "Database=bin_src");
    const std::string target = StringReplace(base, "Database=postgres", "Database=bin_dst");
    auto exec = [](const std::string& conn, const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
        EXPECT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    };
    for (const std::string& conn : {source, target})
        exec(conn, "create table \"order\" (id integer, \"select\" bytea)");
    exec(source,
         "insert into \"order\" values (1, decode('00ff0d0a','hex')), (2, NULL), (3, decode('','hex'))");
    TempDir tmp("velmora-binary-real-");
    TransferTableShape table;
    table.table = "order";
    table.columns = {"id", "select"};
    table.classes = {"NUMBER", TransferColumnClass("BYTEA", "BYTEA", 0)};
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = tmp.path();
    options.member = TransferMember::Migration;
    const TransferReport r = TransferRows(source, "select id, \"select\" from \"order\" order by id", table,
                                          "generic", target, options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 3) << (r.lines.empty() ? "" : r.lines.back().text);
    EXPECT_EQ(r.failedRows, 0);
    EXPECT_EQ(
        exec(target, "select id, encode(\"select\",'hex'), length(\"select\") from \"order\" order by id"),
        (std::vector<OdbcRow>{{"1", "00ff0d0a", "4"}, {"2", std::nullopt, std::nullopt}, {"3", "", "0"}}));
}

INSTANTIATE_TEST_SUITE_P(Senders, BinaryCopyRealTest,
                         ::testing::Values(TransferSender::ParameterArrays, TransferSender::TextBatches),
                         [](const auto& info) {
                             return info.param == TransferSender::TextBatches ? "Text" : "Arrays";
                         });

}  // namespace
