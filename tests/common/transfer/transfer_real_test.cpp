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

// Runs `sql` on `conn`; the rows of its first result.
std::vector<OdbcRow> ExecRows(const std::string& conn, const std::string& sql) {
    CollectingSink sink;
    const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
    EXPECT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
    return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
}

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
    const auto exec = ExecRows;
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

namespace {

// Between two PostgreSQL databases, by both senders: a key the target numbers itself keeps the
// source's values; a column that would round every value refuses the copy before any row moves; a
// value a column would round fails its own row, the column named.
class TargetCheckRealTest : public ::testing::TestWithParam<TransferSender> {
  protected:
    void SetUp() override {
        std::string why;
        pg_ = pgserver::SharedServer(&why);
        if (!pg_) PGSERVER_MISSING(why);
        for (const char* db : {"check_src", "check_dst"}) {
            pg_->Psql(std::string("drop database if exists ") + db);
            ASSERT_TRUE(pg_->Psql(std::string("create database ") + db).ok());
        }
        const std::string base = pg_->DirectConnectionString();
        source_ = StringReplace(base, "Database=postgres", "Database=check_src");
        target_ = StringReplace(base, "Database=postgres", "Database=check_dst");
    }

    std::vector<OdbcRow> Exec(const std::string& conn, const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
        EXPECT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

    TransferReport Copy(const std::string& select, const std::vector<std::string>& columns,
                        const std::vector<std::string>& classes) {
        TransferTableShape table;
        table.table = "t";
        table.columns = columns;
        table.classes = classes;
        TransferOptions options;
        options.sender = GetParam();
        options.failedFolder = tmp_.path();
        options.member = TransferMember::Migration;
        options.setupBatches = {{"delete from t"}};
        return TransferRows(source_, select, table, "generic", target_, options);
    }

    pgserver::PgServer* pg_ = nullptr;
    TempDir tmp_{"velmora-targetcheck-"};
    std::string source_, target_;
};

TEST_P(TargetCheckRealTest, IdentityGeneratedAlwaysKeepsTheSourcesKeys) {
    Exec(source_, "create table t (id integer, name varchar(10))");
    Exec(source_, "insert into t values (10, 'ten'), (20, 'twenty'), (30, 'thirty')");
    Exec(target_, "create table t (id integer generated always as identity primary key, name varchar(10))");
    const TransferReport r =
        Copy("select id, name from t order by id", {"id", "name"}, {"NUMBER", "STRING"});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 3);
    EXPECT_EQ(Exec(target_, "select id, name from t order by id"),
              (std::vector<OdbcRow>{{"10", "ten"}, {"20", "twenty"}, {"30", "thirty"}}));
}

TEST_P(TargetCheckRealTest, AColumnThatWouldChangeTheValuesRefusesBeforeAnyRowMoves) {
    Exec(source_, "create table t (id integer, amount numeric(12,4), seen timestamp(3))");
    Exec(source_, "insert into t values (1, 1234.5678, '2024-01-01 10:00:00.5')");
    Exec(target_, "create table t (id integer, amount numeric(12,2), seen timestamp(0))");
    Exec(target_, "insert into t values (99, 1, null)");
    const TransferReport r =
        Copy("select id, amount, seen from t", {"id", "amount", "seen"}, {"NUMBER", "NUMBER", "DATE"});
    EXPECT_EQ(
        r.status.message(),
        "Error: The target table t would not keep every value as it left: the column amount (from amount): "
        "the source's numeric(12,4) holds more decimals than numeric(12,2) keeps; the column seen (from "
        "seen): the source's timestamp without time zone holds finer fractions of a second than "
        "timestamp(0) without time zone keeps.");
    EXPECT_FALSE(r.setupRan);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.targetRows, 0);
    EXPECT_EQ(Exec(target_, "select id from t"), (std::vector<OdbcRow>{{"99"}}));
}

TEST_P(TargetCheckRealTest, AValueThatWouldBeRoundedFailsItsRowWithItsColumn) {
    Exec(source_, "create table t (id integer, amount varchar(20))");
    Exec(source_, "insert into t values (1, '1234.50'), (2, '1234.5678'), (3, '7')");
    Exec(target_, "create table t (id integer, amount numeric(12,2))");
    const TransferReport r =
        Copy("select id, amount from t order by id", {"id", "amount"}, {"NUMBER", "STRING"});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 2);
    EXPECT_EQ(r.failedRows, 1);
    EXPECT_EQ(Exec(target_, "select id, amount from t order by id"),
              (std::vector<OdbcRow>{{"1", "1234.50"}, {"3", "7.00"}}));
    std::vector<std::string> answer;
    ASSERT_EQ(r.failedFiles.size(), 1u);
    ASSERT_TRUE(ReadTextLines(tmp_.path() + "/" + r.failedFiles[0] + ".err", answer).ok());
    EXPECT_EQ(answer,
              (std::vector<std::string>{"Error: the row cannot be written: column amount: the value "
                                        "'1234.5678' has more decimals than numeric(12,2) keeps"}));
}

INSTANTIATE_TEST_SUITE_P(Senders, TargetCheckRealTest,
                         ::testing::Values(TransferSender::ParameterArrays, TransferSender::TextBatches),
                         [](const auto& info) {
                             return info.param == TransferSender::TextBatches ? "Text" : "Arrays";
                         });

}  // namespace

namespace {

// Binary values of different lengths in one parameter set, into SQLite: each keeps its own length
// (the driver that reads a set's binary values by the buffer's width would pad X'41' to the longest).
TEST(BinarySetRealTest, SqliteKeepsEachValuesLength) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir tmp("velmora-sqlite-binary-");
    const std::string source = "DRIVER={SQLite3};Database=" + tmp.path() + "/src.db;Timeout=3000;";
    const std::string target = "DRIVER={SQLite3};Database=" + tmp.path() + "/dst.db;Timeout=3000;";
    const auto exec = ExecRows;
    for (const std::string& conn : {source, target}) exec(conn, "create table b (id integer, data blob)");
    exec(source, "insert into b values (1, X'41'), (2, X'414243'), (3, X''), (4, NULL), (5, X'00FF')");
    for (const TransferSender sender : {TransferSender::ParameterArrays, TransferSender::TextBatches}) {
        SCOPED_TRACE(sender == TransferSender::TextBatches ? "text" : "arrays");
        exec(target, "delete from b");
        TransferTableShape table;
        table.table = "b";
        table.columns = {"id", "data"};
        table.classes = {"NUMBER", "IMAGE"};
        TransferOptions options;
        options.sender = sender;
        options.failedFolder = tmp.path();
        options.member = TransferMember::Migration;
        const TransferReport r = TransferRows(
            source, "select id, case when data is null then null else hex(data) end from b order by id",
            table, "generic", target, options);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 5);
        EXPECT_EQ(
            exec(target,
                 "select id, case when data is null then null else hex(data) end, length(data) from b "
                 "order by id"),
            (std::vector<OdbcRow>{{"1", "41", "1"},
                                  {"2", "414243", "3"},
                                  {"3", "", "0"},
                                  {"4", std::nullopt, std::nullopt},
                                  {"5", "00FF", "2"}}));
    }
}

}  // namespace

namespace {

// Between two PostgreSQL databases whose sessions keep other zones (Kathmandu, +05:45, and St John's,
// -03:30), by both senders, against what psql -At prints of each side: money to the cent and past a
// double's digits, instants of a zone (one of 1900, when Kathmandu kept its local mean time), times
// of a zone, a date beyond 9999, dates and times before Christ.
class ZonedValuesRealTest : public ::testing::TestWithParam<TransferSender> {};

TEST_P(ZonedValuesRealTest, ArriveAsPsqlPrintsThem) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) PGSERVER_MISSING(why);
    const std::string ddl =
        "create table t (id integer, m money, at timestamptz, tt timetz, far date, bc date, bct timestamp)";
    for (const char* db : {"zv_src", "zv_dst"}) {
        pg->Psql(std::string("drop database if exists ") + db);
        ASSERT_TRUE(pg->Psql(std::string("create database ") + db).ok());
        ASSERT_TRUE(pg->Psql(ddl, nullptr, db).ok());
    }
    ASSERT_TRUE(pg->Psql("alter database zv_src set timezone to 'Asia/Kathmandu'").ok());
    ASSERT_TRUE(pg->Psql("alter database zv_dst set timezone to 'America/St_Johns'").ok());
    ASSERT_TRUE(pg->Psql("insert into t values "
                         "(1, 1234.56, '2024-01-01 08:00:10+00', '10:00:00+05:45', '10000-01-01', "
                         "'0044-03-15 BC', '0044-03-15 12:00:00.5 BC'), "
                         "(2, -92233720368547758.08, '1900-01-01 08:00:10+00', '23:59:59.999999-12', "
                         "'5874897-12-31', '0005-02-29 BC', '294276-12-31 23:59:59.999999'), "
                         "(3, 0.01, '2024-07-01 23:30:00.123456+05:45', '00:00:00+00', '2024-02-29', "
                         "'4713-01-01 BC', '1999-12-31 23:59:59'), "
                         "(4, NULL, NULL, NULL, NULL, NULL, NULL)",
                         nullptr, "zv_src")
                    .ok());
    const std::string base = pg->DirectConnectionString();
    TempDir tmp("velmora-zoned-real-");
    TransferTableShape table;
    table.table = "t";
    table.columns = {"id", "m", "at", "tt", "far", "bc", "bct"};
    table.classes = {"NUMBER", "NUMBER", "DATE", "DATE", "DATE", "DATE", "DATE"};
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = tmp.path();
    options.member = TransferMember::Migration;
    const TransferReport r =
        TransferRows(StringReplace(base, "Database=postgres", "Database=zv_src"),
                     "select id, m, at, tt, far, bc, bct from t", table, "generic",
                     StringReplace(base, "Database=postgres", "Database=zv_dst"), options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    std::string failed;
    for (const TransferLine& l : r.lines) failed += l.text + "\n";
    EXPECT_EQ(r.targetRows, 4) << failed;
    EXPECT_EQ(r.failedRows, 0) << failed;
    const std::string select =
        "set timezone to 'UTC'; select id, m, at, tt, far, bc, bct from t order by id";
    std::string source, target;
    ASSERT_TRUE(pg->Psql(select, &source, "zv_src").ok());
    ASSERT_TRUE(pg->Psql(select, &target, "zv_dst").ok());
    EXPECT_EQ(target, source);
    EXPECT_NE(source.find("1|$1,234.56|2024-01-01 08:00:10+00|10:00:00+05:45|10000-01-01|0044-03-15 BC|"
                          "0044-03-15 12:00:00.5 BC"),
              std::string::npos)
        << source;
}

// PostgreSQL's own values between two of its databases, by both senders, against psql -At: the
// instants beyond every date, the time that ends a day and numeric's NaN, each into its own type.
TEST_P(ZonedValuesRealTest, PostgresOwnValuesArriveInTheirOwnTypes) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) PGSERVER_MISSING(why);
    const std::string ddl = "create table s (id integer, ts timestamp, tz timestamptz, d date, tm time, n numeric)";
    for (const char* db : {"ov_src", "ov_dst"}) {
        pg->Psql(std::string("drop database if exists ") + db);
        ASSERT_TRUE(pg->Psql(std::string("create database ") + db).ok());
        ASSERT_TRUE(pg->Psql(ddl, nullptr, db).ok());
    }
    ASSERT_TRUE(pg->Psql("insert into s values "
                         "(1, 'infinity', '-infinity', '-infinity', '24:00:00', 'NaN'), "
                         "(2, '-infinity', 'infinity', 'infinity', '23:59:59.999999', 1.5), "
                         "(3, '2024-02-29 12:00:00', '2024-02-29 12:00:00+00', '2024-02-29', '00:00:00', -0.5)",
                         nullptr, "ov_src")
                    .ok());
    const std::string base = pg->DirectConnectionString();
    TempDir tmp("velmora-own-real-");
    TransferTableShape table;
    table.table = "s";
    table.columns = {"id", "ts", "tz", "d", "tm", "n"};
    table.classes = {"NUMBER", "DATE", "DATE", "DATE", "DATE", "NUMBER"};
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = tmp.path();
    options.member = TransferMember::Migration;
    const TransferReport r = TransferRows(StringReplace(base, "Database=postgres", "Database=ov_src"),
                                          "select id, ts, tz, d, tm, n from s", table, "generic",
                                          StringReplace(base, "Database=postgres", "Database=ov_dst"), options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    std::string failed;
    for (const TransferLine& l : r.lines) failed += l.text + "\n";
    EXPECT_EQ(r.targetRows, 3) << failed;
    EXPECT_EQ(r.failedRows, 0) << failed;
    const std::string select = "set timezone to 'UTC'; select id, ts, tz, d, tm, n from s order by id";
    std::string source, target;
    ASSERT_TRUE(pg->Psql(select, &source, "ov_src").ok());
    ASSERT_TRUE(pg->Psql(select, &target, "ov_dst").ok());
    EXPECT_EQ(target, source);
    EXPECT_NE(source.find("1|infinity|-infinity|-infinity|24:00:00|NaN"), std::string::npos) << source;
}

INSTANTIATE_TEST_SUITE_P(Senders, ZonedValuesRealTest,
                         ::testing::Values(TransferSender::ParameterArrays, TransferSender::TextBatches),
                         [](const auto& info) {
                             return info.param == TransferSender::TextBatches ? "Text" : "Arrays";
                         });

// SQLite's REAL values at their extremes, by both senders, against SQLite's own 17 digits of each:
// a sum no 15 digits hold, a value of 17 digits, the largest and smallest doubles, the least
// subnormal, and values 15 digits hold whole.
// The source's column declares REAL, no type at all or a date (SQLite keeps a REAL in either just
// as well); the target's is REAL. Only a column described as a float has its values written in their
// fewest digits: from the others the least subnormal goes as its 21 digits, which SQLite's own
// reading of text takes as 0, so it is left out there.
TEST(FloatRealTest, SqliteRealsArriveWithEveryDigit) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    for (const char* declared : {"real", "", "date"}) {
    SCOPED_TRACE(std::string("declared '") + declared + "'");
    TempDir tmp("velmora-sqlite-floats-");
    const std::string source = "DRIVER={SQLite3};Database=" + tmp.path() + "/src.db;Timeout=3000;";
    const std::string target = "DRIVER={SQLite3};Database=" + tmp.path() + "/dst.db;Timeout=3000;";
    const auto exec = ExecRows;
    exec(source, std::string("create table f (id integer, r ") + declared + ")");
    exec(target, "create table f (id integer, r real)");
    exec(source,
         "insert into f values (1, 0.1 + 0.2), (2, 1234567890.1234567), (3, -1.7976931348623157e308), "
         "(4, 1.7976931348623157e308), (5, 2.2250738585072014e-308), (6, 4.9406564584124654e-324), "
         "(7, 0.1), (8, 100000.0), (9, -0.0), (10, NULL)");
    const std::string digits = "select id, printf('%!.17g', r) from f order by id";
    const std::vector<OdbcRow> expected = exec(source, digits);
    ASSERT_EQ(expected.size(), 10u);
    ASSERT_EQ(expected[0][1], OdbcValue("0.30000000000000004"));
    for (const TransferSender sender : {TransferSender::ParameterArrays, TransferSender::TextBatches}) {
        SCOPED_TRACE(sender == TransferSender::TextBatches ? "text" : "arrays");
        exec(target, "delete from f");
        TransferTableShape table;
        table.table = "f";
        table.columns = {"id", "r"};
        table.classes = {"NUMBER", "NUMBER"};
        TransferOptions options;
        options.sender = sender;
        options.failedFolder = tmp.path();
        options.member = TransferMember::Migration;
        const TransferReport r = TransferRows(source, "select id, r from f", table, "generic", target, options);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 10);
        EXPECT_EQ(r.failedRows, 0);
        std::vector<OdbcRow> arrived = exec(target, digits), wanted = expected;
        if (std::string(declared) != "real") {
            arrived.erase(arrived.begin() + 5);
            wanted.erase(wanted.begin() + 5);
        }
        EXPECT_EQ(arrived, wanted);
        EXPECT_EQ(exec(target, "select count(*) from f where typeof(r) not in ('real', 'null')"),
                  (std::vector<OdbcRow>{{"0"}}));
    }
    }
}

// Into SQLite columns of no declared type, which keep whatever type a value comes as: both senders
// store a REAL as REAL and a whole number as INTEGER, as the source holds them, a text that looks
// like a number as TEXT, and NULL as NULL, also in the middle of a set.
TEST(FloatRealTest, UntypedSqliteColumnsKeepEachValuesType) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir tmp("velmora-sqlite-untyped-");
    const std::string source = "DRIVER={SQLite3};Database=" + tmp.path() + "/src.db;Timeout=3000;";
    const std::string target = "DRIVER={SQLite3};Database=" + tmp.path() + "/dst.db;Timeout=3000;";
    const auto exec = ExecRows;
    exec(source, "create table f (id integer, r real, n integer, t text)");
    exec(target, "create table f (id, r, n, t)");
    exec(source,
         "insert into f values (1, 0.1 + 0.2, 42, '007'), (2, NULL, NULL, '1.5'), (3, 2.5, -7, 'x'), "
         "(4, 1e300, 9223372036854775807, NULL)");
    const std::string seen =
        "select id, typeof(r), printf('%!.17g', r), typeof(n), n, typeof(t), t from f order by id";
    const std::vector<OdbcRow> expected = exec(source, seen);
    ASSERT_EQ(expected[0][1], OdbcValue("real"));
    for (const TransferSender sender : {TransferSender::ParameterArrays, TransferSender::TextBatches}) {
        SCOPED_TRACE(sender == TransferSender::TextBatches ? "text" : "arrays");
        exec(target, "delete from f");
        TransferTableShape table;
        table.table = "f";
        table.columns = {"id", "r", "n", "t"};
        table.classes = {"NUMBER", "NUMBER", "NUMBER", "STRING"};
        TransferOptions options;
        options.sender = sender;
        options.failedFolder = tmp.path();
        options.member = TransferMember::Migration;
        const TransferReport r =
            TransferRows(source, "select id, r, n, t from f", table, "generic", target, options);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 4);
        EXPECT_EQ(exec(target, seen), expected);
    }
}

}  // namespace
