// ODBC runs of the SQL window through real unixODBC: the SQLite driver, and PostgreSQL started on a
// loopback port for the run (tests skip with the reason when it cannot start).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "common/gridsort/gridhandlers.h"
#include "common/text/fields.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/process/process.h"
#include "platform/text/strings.h"
#include "sqlwindow/gridrun.h"
#include "sqlwindow/insertgenerator.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

struct Ran {
    std::shared_ptr<StringGrid> owned = std::make_shared<StringGrid>(2, 2);
    StringGrid& grid() const { return *owned; }
    GridRunSummary summary;
    std::string Cell(int col, int row) const { return grid().Cells(col, row); }
};

// Runs batches the way the window does and lays the grid out at the end.
Ran RunWork(OdbcGridRun::Work work, std::function<void(OdbcGridRun&)> during = {}) {
    Ran ran;
    OdbcGridRun run;
    run.Start(std::move(work));
    for (;;) {
        run.WaitForWork(std::chrono::milliseconds(20));
        bool done = run.finished();
        for (GridRowBatch& b : run.TakeBatches()) b.ApplyTo(ran.grid());
        if (during) during(run);
        if (done) break;
    }
    ran.summary = run.Summary();
    for (GridRowBatch& b : run.TakeBatches()) b.ApplyTo(ran.grid());
    for (size_t k = 0; k < ran.summary.setStartRows.size(); ++k)
        ran.grid().SetCells(0, ran.summary.setStartRows[k], "b@" + std::to_string(k + 1));
    FinishGridLayout(ran.grid(), ran.summary.nextRow);
    return ran;
}

Ran RunBatch(const std::string& connStr, const std::string& sql,
             std::function<void(OdbcGridRun&)> during = {}) {
    return RunWork(SqlBatchWork(connStr, 10, sql), std::move(during));
}

class SqliteRun : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ =
            std::filesystem::temp_directory_path() / ("velmora-sqlwin-" + std::to_string(getpid()) + ".db");
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string Conn() const { return "Driver=SQLite3;Database=" + path_; }
    std::string path_;
};

TEST_F(SqliteRun, SeveralResultSetsCountsNullsAndLongText) {
    std::string longText(5000, 'x');
    Ran setup = RunBatch(Conn(), "create table t (id integer, name varchar(20), r double, note text)");
    ASSERT_NE(setup.summary.resultState, 1) << setup.Cell(1, 0);
    EXPECT_EQ(setup.grid().RowCount(), 2);
    Ran ins =
        RunBatch(Conn(), "insert into t values (1, 'a', 2.75, '" + longText + "'), (2, NULL, NULL, NULL)");
    EXPECT_EQ(ins.Cell(1, 0), "Rows Affected: 2");
    // The SQLite driver takes one statement per batch; several result sets are run against PostgreSQL.
    Ran sel = RunBatch(Conn(), "select id, name, r, note from t order by id");
    ASSERT_EQ(sel.summary.resultState, 0);
    EXPECT_EQ(sel.Cell(0, 0), "Sr#");
    EXPECT_EQ(sel.Cell(1, 0), "id");
    EXPECT_EQ(sel.Cell(3, 1), "2.75");
    EXPECT_EQ(sel.Cell(4, 1), longText);
    EXPECT_EQ(sel.Cell(2, 2), "NULL");
    EXPECT_EQ(sel.Cell(0, 2), "2");
}

using Table = std::vector<std::vector<std::string>>;

// The data rows of a grid from column 1, the run's own rows left out.
Table GridRows(const StringGrid& grid) {
    Table rows;
    for (int r : ResultDataRows(grid)) {
        std::vector<std::string> row;
        for (int c = 1; c < grid.ColCount(); ++c)
            row.push_back(ExportedValue(grid.CellView(c, r), grid.Mark(c, r)));
        rows.push_back(row);
    }
    return rows;
}

// The grid saved as Save Result writes it (",") and opened again as File > Open reads it.
Table SavedAndOpened(const StringGrid& grid) {
    StringGrid back(2, 2);
    const Status read = ImportDelimitedText(
        GridResultLines(grid, ResultFormat::Csv, SaveSwitches{}, {}).Text(), "result.csv", back);
    EXPECT_TRUE(read.ok()) << read.message();
    return GridRows(back);
}

// sqlite3's own answer to `query` on the database: each row's values as SQLite holds them.
Table SqliteAnswer(const std::string& db, const std::string& query) {
    ProcessLaunch launch;
    launch.program = "sqlite3";
    launch.args = {"-batch", "-noheader", "-list", "-separator", "\x1f", "-newline", "\x1e", db, query};
    launch.stdoutTarget = OutputTarget::Capture();
    launch.stderrTarget = OutputTarget::Capture();
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(600);
    const ProcessResult r = RunProcess(launch, wait);
    EXPECT_TRUE(r.status.ok() && r.exitCode == 0) << r.status.message() << r.stderrText;
    Table rows;
    for (const std::string& line : SplitFields(r.stdoutText, "\x1e", FieldTrim::None))
        if (!line.empty()) rows.push_back(SplitFields(line, "\x1f", FieldTrim::None));
    return rows;
}

// Each value shows and saves as SQLite holds it, without a message row: a text of an untyped column
// whose first value is an integer stays the text it is ('007', '-0', '+5'); 5,000 characters below
// short rows, in a varchar(10) and in untyped columns, arrive whole. The integers, short texts and a
// text column are the controls.
TEST_F(SqliteRun, ValuesShowAndSaveAsSqliteHoldsThem) {
    for (const char* sql : {"create table v (id integer, u, x varchar(10), w, t text)",
                            "insert into v values (1, 42, 'short', 'short', 'short'),"
                            " (2, '007', 'short', 'short', 'short'), (3, '-0', 'short', 'short', 'short'),"
                            " (4, '+5', 'short', 'short', 'short'), (5, ' 12', 'short', 'short', 'short'),"
                            " (6, -12, 'short', 'short', 'short'), (7, 0, 'short', 'short', 'short')",
                            "insert into v select 8, printf('%.*c', 5000, 'y'), printf('%.*c', 5000, 'y'),"
                            " printf('%.*c', 5000, 'y'), printf('%.*c', 5000, 'y')",
                            "insert into v select id + 8, u, x, w, t from v"}) {
        Ran ran = RunBatch(Conn(), sql);
        ASSERT_NE(ran.summary.resultState, 1) << sql << ": " << ran.Cell(1, 1);
    }
    // A text column is read value by value, the rest of its result set with it: it goes alone.
    for (const std::string query :
         {"select id, u, x, w from v order by id", "select id, t from v order by id"}) {
        const Table expected = SqliteAnswer(path_, query);
        ASSERT_EQ(expected.size(), 16u);
        EXPECT_EQ(expected[7].back(), std::string(5000, 'y'));
        Ran ran = RunBatch(Conn(), query);
        ASSERT_EQ(ran.summary.resultState, 0) << query << ": " << ran.Cell(1, 1);
        EXPECT_EQ(ResultDataRows(ran.grid()).size(), 16u) << query;
        EXPECT_EQ(GridRows(ran.grid()), expected) << query;
        EXPECT_EQ(SavedAndOpened(ran.grid()), expected) << query;
    }
    // A result without rows saves as none.
    Ran none = RunBatch(Conn(), "select id, x from v where 1 = 0");
    ASSERT_EQ(none.summary.resultState, 0) << none.Cell(1, 1);
    EXPECT_EQ(none.Cell(1, 0), "id");
    EXPECT_EQ(GridRows(none.grid()), Table{});
    EXPECT_EQ(SavedAndOpened(none.grid()), Table{});
}

TEST_F(SqliteRun, StatementErrorFailsTheRun) {
    Ran ran = RunBatch(Conn(), "select * from nosuch");
    EXPECT_EQ(ran.summary.resultState, 1);
    bool shown = false;
    for (int r = 0; r < ran.grid().RowCount(); ++r)
        shown = shown || ran.Cell(1, r).find("nosuch") != std::string::npos;
    EXPECT_TRUE(shown);
}

// The driver makes each REAL of SQLite's 15-digit text: the grid shows every REAL as the double
// SQLite holds (as its own printf('%!.17g') reads back), and every other value as the driver gives
// it, under the query's own titles and in its order.
TEST_F(SqliteRun, RealValuesShowAsTheStoredDoubleAndTheRestAsTheDriverGivesThem) {
    for (const char* sql : {
             "create table f (id integer, r real, v, \"say \"\"hi\"\" now\" real)",
             "insert into f values (1, 0.1 + 0.2, 1.2345678901234567, 1e-300)",
             "insert into f values (2, -0.0, 42, 1.7976931348623157e308)",
             "insert into f values (3, 'text in real', '3.00000000000000044409e-01', null)",
             "insert into f values (4, null, x'00ff41', 123456789.12345678)",
         }) {
        Ran ran = RunBatch(Conn(), sql);
        ASSERT_NE(ran.summary.resultState, 1) << sql << ": " << ran.Cell(1, 0);
    }
    const std::string query =
        "select id, r, v, \"say \"\"hi\"\" now\", r as dup, v as dup from f order by id desc";
    Ran ran = RunBatch(Conn(), query);
    ASSERT_EQ(ran.summary.resultState, 0) << ran.Cell(1, 1);
    const std::vector<std::string> titles = {"id", "r", "v", "say \"hi\" now", "dup", "dup"};
    for (size_t c = 0; c < titles.size(); ++c) EXPECT_EQ(ran.Cell(static_cast<int>(c + 1), 0), titles[c]);
    EXPECT_EQ(ran.Cell(2, 4), "0.30000000000000004");
    EXPECT_EQ(ran.Cell(3, 4), "1.2345678901234567");
    EXPECT_EQ(ran.Cell(4, 3), "1.7976931348623157e+308");

    // What SQLite holds, and the values as the driver gives the query run as it is. A REAL shows as
    // a text SQLite itself reads as the same number (its printf of 17 digits may not be one).
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect(Conn(), 10).ok());
    const char* const columns[] = {"r", "v", "\"say \"\"hi\"\" now\"", "r", "v"};
    CollectingSink types, plain;
    std::string typeQuery = "select id";
    for (const char* c : columns) typeQuery += std::string(", typeof(") + c + ")";
    ASSERT_TRUE(connection.Execute(typeQuery + " from f order by id desc", types).status.ok());
    ASSERT_TRUE(connection.Execute(query, plain).status.ok());
    ASSERT_EQ(types.resultSets.at(0).rows.size(), 4u);
    int reals = 0;
    for (int row = 1; row <= 4; ++row) {
        const OdbcRow& typed = types.resultSets[0].rows[row - 1];
        const OdbcRow& given = plain.resultSets.at(0).rows.at(row - 1);
        EXPECT_EQ(Trim(ran.Cell(1, row)), *typed[0]);
        for (int col = 2; col <= 6; ++col) {
            const std::string cell = ran.Cell(col, row);
            const std::string where = "row " + std::to_string(row) + " column " + std::to_string(col);
            if (*typed[col - 1] == "real") {
                ++reals;
                CollectingSink same;
                ASSERT_TRUE(connection
                                .Execute("select count(*) from f where id = " + *typed[0] + " and " +
                                             columns[col - 2] + " = " + cell,
                                         same)
                                .status.ok())
                    << where << ": " << cell;
                EXPECT_EQ(same.resultSets.at(0).rows.at(0).at(0), "1") << where << ": " << cell;
            } else if (!given[col - 1]) {
                EXPECT_EQ(ran.grid().Mark(col, row), CellMark::Null) << where;
            } else {
                EXPECT_EQ(cell, *given[col - 1]) << where;
                EXPECT_EQ(ran.grid().Mark(col, row), CellMark::None) << where;
            }
        }
    }
    EXPECT_EQ(reals, 9);
}

// What SQLite cannot take as a subquery runs as it is, once.
TEST_F(SqliteRun, StatementsThatAreNoPlainQueryRunAsTheyAre) {
    ASSERT_NE(RunBatch(Conn(), "create table g (id integer, r real)").summary.resultState, 1);
    Ran info = RunBatch(Conn(), "pragma table_info(g)");
    ASSERT_EQ(info.summary.resultState, 0) << info.Cell(1, 1);
    EXPECT_EQ(info.Cell(2, 0), "name");
    EXPECT_EQ(info.Cell(2, 2), "r");
    Ran returning =
        RunBatch(Conn(), "with x(n) as (select 7) insert into g select n, 0.1 + 0.2 from x returning id");
    EXPECT_NE(returning.summary.resultState, 1) << returning.Cell(1, 1);
    Ran count = RunBatch(Conn(), "select count(*) as n, max(r) from g where id = 7");
    ASSERT_EQ(count.summary.resultState, 0) << count.Cell(1, 1);
    EXPECT_EQ(Trim(count.Cell(1, 1)), "1");
    EXPECT_EQ(count.Cell(2, 1), "0.30000000000000004");
    Ran two = RunBatch(Conn(), "select id from g; select 2");
    EXPECT_EQ(two.summary.resultState, 1);
    // A table of the wrapper's own name: SQLite refuses the wrapped form, the query runs as it is.
    ASSERT_NE(RunBatch(Conn(), "create table velmora_source (r real)").summary.resultState, 1);
    ASSERT_NE(RunBatch(Conn(), "insert into velmora_source values (0.5)").summary.resultState, 1);
    Ran own = RunBatch(Conn(), "select r from velmora_source");
    ASSERT_EQ(own.summary.resultState, 0) << own.Cell(1, 1);
    EXPECT_EQ(own.Cell(1, 1), "0.5");
}

TEST(OdbcConnect, RefusedConnectionEndsTheRun) {
    Ran ran = RunBatch("Driver={No Such Driver};Server=x", "select 1");
    EXPECT_EQ(ran.summary.resultState, 1);
    ASSERT_FALSE(ran.summary.connectErrors.empty());
    EXPECT_EQ(ran.summary.nextRow, 0);
}

TEST(PostgresRun, ScriptOfSeveralStatements) {
    PGSERVER_OR_SKIP(pg);
    std::string conn = pg->DirectConnectionString();
    Ran ran = RunBatch(
        conn,
        "drop table if exists w1;\ncreate table w1 (id int, big bigint, name varchar(10), r float8);\n"
        "insert into w1 values (1, 9000000000, 'one', 2.75), (2, null, null, null);\n"
        "select * from w1 order by id;\nupdate w1 set name = 'x' where id = 99;\n"
        "select count(*) as rows_of_the_whole_table_counted_here_in_full from w1;");
    ASSERT_NE(ran.summary.resultState, 1) << ran.Cell(1, 0);
    int header = -1;
    for (int r = 0; r < ran.grid().RowCount(); ++r) {
        if (ran.Cell(1, r) == "id") header = r;
    }
    // The first result's titles hold row 0; the server's notice and the insert's count are marked
    // rows below them, ahead of its rows.
    ASSERT_EQ(header, 0);
    int first = header + 1;
    while (first < ran.grid().RowCount() && IsMessageRow(ran.grid(), first)) ++first;
    EXPECT_EQ(ran.Cell(2, first), "        9000000000");
    EXPECT_EQ(ran.Cell(4, first), "2.75");
    EXPECT_EQ(ran.Cell(3, first + 1), "NULL");
    EXPECT_EQ(ran.Cell(1, first + 2), "rows_of_the_whole_table_counted_here_in_full");  // names in full
    EXPECT_EQ(ran.Cell(0, first + 2), "b@" + std::to_string(ran.summary.setStartRows.size()));
}

bool GridHolds(const Ran& ran, const std::string& text) {
    for (int r = 0; r < ran.grid().RowCount(); ++r) {
        if (ran.Cell(1, r).find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(PostgresRun, NoticeIsAMessageRow) {
    PGSERVER_OR_SKIP(pg);
    Ran ran = RunBatch(pg->DirectConnectionString(),
                       "select 1 as one;\ndo $$ begin raise notice 'hello from the server'; end $$;");
    EXPECT_NE(ran.summary.resultState, 1);
    EXPECT_TRUE(GridHolds(ran, "hello from the server"));
}

TEST(PostgresRun, ErrorInSecondStatementFailsTheRun) {
    PGSERVER_OR_SKIP(pg);
    Ran ran = RunBatch(pg->DirectConnectionString(), "select 1 as one;\nselect * from nosuch;");
    EXPECT_EQ(ran.summary.resultState, 1);
    EXPECT_TRUE(GridHolds(ran, "nosuch"));
}

// The server starts before any test, so its odbcinst.ini is the one unixODBC reads.
class PgEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (pgserver::PgServer* pg = pgserver::SharedServer()) pg->UseOdbcInst();
    }
};
const ::testing::Environment* const kPgEnvironment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

// The fixture's own odbcinst.ini registers the driver under a name of its own.
TEST(PostgresRun, DriverRegisteredByName) {
    PGSERVER_OR_SKIP(pg);
    Ran ran = RunBatch(pg->ConnectionString(), "select 41 + 1 as answer");
    ASSERT_EQ(ran.summary.resultState, 0)
        << (ran.summary.connectErrors.empty() ? ran.Cell(1, 0) : ran.summary.connectErrors[0]);
    EXPECT_EQ(ran.Cell(1, 1), "        42");
}

// Values longer than the fetch buffers arrive whole, in every row of a block of rows.
TEST(PostgresRun, LongValuesAndManyRowsArriveWhole) {
    PGSERVER_OR_SKIP(pg);
    Ran ran = RunBatch(pg->DirectConnectionString("UseDeclareFetch=1;Fetch=1000;"),
                       "select g as id, repeat('ab', case when g % 100 = 0 then 20000 else 3 end) as t, "
                       "repeat('c', 600)::varchar(700) as v from generate_series(1, 2500) g order by g");
    ASSERT_EQ(ran.summary.resultState, 0) << ran.Cell(1, 0);
    EXPECT_EQ(ran.summary.rowsFetched, 2500);
    EXPECT_EQ(ran.Cell(2, 1), "ababab");
    std::string longValue;
    for (int i = 0; i < 20000; ++i) longValue += "ab";
    EXPECT_EQ(ran.Cell(2, 100), longValue);
    EXPECT_EQ(ran.Cell(2, 2500), longValue);
    EXPECT_EQ(ran.Cell(3, 2500), std::string(600, 'c'));
    EXPECT_EQ(ran.Cell(0, 2500), "2500");
}

// psql's own answer to `query` (values without "|" or a line break): each row's values as the
// server writes them.
Table PsqlAnswer(const pgserver::PgServer& pg, const std::string& query) {
    std::string out;
    const Status ran = pg.Psql(query, &out);
    EXPECT_TRUE(ran.ok()) << ran.message();
    Table rows;
    for (const std::string& line : SplitFields(out, "\n", FieldTrim::None))
        if (!line.empty()) rows.push_back(SplitFields(line, "|", FieldTrim::None));
    return rows;
}

// Dates and times show and save as the server writes them: an era before Christ, a year past 9999,
// infinity, a zone's offset, fractions of a second; 0001-01-01 and a date of today's years are the
// controls. The query runs once.
TEST(PostgresRun, DatesAndTimesShowAndSaveAsTheServerWritesThem) {
    PGSERVER_OR_SKIP(pg);
    const std::string conn = pg->DirectConnectionString();
    Ran setup = RunBatch(
        conn,
        "drop table if exists dt; drop sequence if exists dt_runs; create sequence dt_runs;"
        " create table dt (id int, d date, ts timestamp, tz timestamptz, t time, note text, iv interval, "
        "tt timetz);"
        " insert into dt (id, d, ts, tz, t, note) values"
        " (1, '4713-01-01 BC', '4713-01-01 10:00:00 BC', '4713-01-01 10:00:00+00 BC', '00:00:00', 'bc'),"
        " (2, '10000-01-01', '10000-01-01 00:00:00', '10000-01-01 00:00:00+00', '23:59:59.999999', 'far'),"
        " (3, 'infinity', 'infinity', 'infinity', '12:34:56.5', 'inf'),"
        " (4, '-infinity', '-infinity', '-infinity', '24:00:00', 'minus inf'),"
        " (5, '0001-01-01', '0001-01-01 00:00:00', '0001-01-01 00:00:00+00', '01:02:03', 'first'),"
        " (6, '2024-02-29', '2024-02-29 13:45:10.123456', '2024-02-29 13:45:10.5+00', '13:45:10', 'now');"
        " update dt set iv = interval '1 year 2 mons -3 days 04:05:06.7' * id, tt = '10:00:00.25+05:30'");
    ASSERT_NE(setup.summary.resultState, 1) << setup.Cell(1, 1);
    Ran ran = RunBatch(
        conn, "select id, d, ts, tz, t, note, iv, tt from dt where nextval('dt_runs') > 0 order by id");
    ASSERT_EQ(ran.summary.resultState, 0) << ran.Cell(1, 1);
    const Table expected = PsqlAnswer(*pg, "select id, d, ts, tz, t, note, iv, tt from dt order by id");
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[0][1], "4713-01-01 BC");
    EXPECT_EQ(GridRows(ran.grid()), expected);
    EXPECT_EQ(SavedAndOpened(ran.grid()), expected);
    EXPECT_EQ(PsqlAnswer(*pg, "select last_value from dt_runs"), (Table{{"6"}}));

    // Statements that cannot stand inside another query run as they are, once, in the script's own
    // transaction; a query after them shows its dates whole.
    std::vector<ScriptBatch> script;
    for (const char* text :
         {"begin", "update dt set note = 'kept' where id = 1", "drop table if exists dt_copy",
          "select id, d into dt_copy from dt",
          "with gone as (delete from dt where id = 6 returning id, d) select * from gone",
          "select id, d from dt where id = 1", "commit"})
        script.push_back(ScriptBatch{{text}, 1, static_cast<int>(script.size())});
    Ran inTransaction = RunWork(SqlBatchWork(conn, 10, script));
    EXPECT_NE(inTransaction.summary.resultState, 1) << inTransaction.Cell(1, 1);
    EXPECT_EQ(PsqlAnswer(*pg, "select count(*), min(d) from dt_copy"), (Table{{"6", "-infinity"}}));
    EXPECT_EQ(PsqlAnswer(*pg, "select count(*), max(note) from dt where id = 1 or id = 6"),
              (Table{{"1", "kept"}}));
    bool bc = false;
    for (int r = 0; r < inTransaction.grid().RowCount(); ++r)
        bc = bc || inTransaction.Cell(2, r) == "4713-01-01 BC";
    EXPECT_TRUE(bc);
}

TEST(PostgresRun, CancelStopsALongQuery) {
    PGSERVER_OR_SKIP(pg);
    auto start = std::chrono::steady_clock::now();
    bool cancelled = false;
    // A cancel that failed to reach the server would leave this run waiting ten minutes.
    Ran ran = RunBatch(pg->DirectConnectionString(), "select pg_sleep(600)", [&](OdbcGridRun& run) {
        if (!cancelled && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500)) {
            run.Cancel();
            cancelled = true;
        }
    });
    EXPECT_TRUE(ran.summary.cancelled);
}

}  // namespace

namespace {

// Runs each statement of a generated text (they start at "insert into") on its own.
void RunStatements(const std::string& conn, const std::string& text) {
    OdbcConnection c;
    ASSERT_TRUE(c.Connect(conn, 10).ok());
    std::vector<std::string> statements;
    size_t at = 0;
    while ((at = text.find("insert into", at)) != std::string::npos) {
        const size_t next = text.find("insert into", at + 1);
        statements.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? text.size() : next;
    }
    ASSERT_FALSE(statements.empty());
    for (const std::string& s : statements) {
        CollectingSink sink;
        const OdbcRunResult r = c.Execute(s, sink);
        ASSERT_TRUE(r.status.ok()) << s.substr(0, 300) << ": " << r.status.message();
    }
}

}  // namespace

// Generate Insert over a grid read from PostgreSQL, run back into a second table: every value
// comes back as it was, blanks, the text 'NULL', NULL, a decimal, non-ASCII text, a date and a
// 20,000-character value.
TEST(PostgresRun, GeneratedInsertsRunBackValueForValue) {
    PGSERVER_OR_SKIP(pg);
    const std::string conn = pg->DirectConnectionString();
    const std::string columns =
        "(id int, amount numeric(10,2), name varchar(30), note text, born date, big text)";
    const std::string big(20000, 'y');
    Ran setup = RunBatch(
        conn, "drop table if exists gi_src; drop table if exists gi_dst; create table gi_src " + columns +
                  "; create table gi_dst " + columns +
                  "; insert into gi_src values (1, 12.50, 'trail  ', '  lead', '2024-01-02', 'x'),"
                  " (2, -0.01, 'NULL', 'Null', '1999-12-31', null), (3, null, null, '', null, '" +
                  big + "'), (4, 99999999.99, 'Gr\xC3\xBC\xC3\x9F" "e \xE5\x90\x8D', ' ', '2000-02-29', 'NULL')");
    ASSERT_NE(setup.summary.resultState, 1) << setup.Cell(1, 1);
    Ran read = RunBatch(conn, "select * from gi_src order by id");
    ASSERT_EQ(read.grid().RowCount(), 5);
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("SQL", 0, "", "gi_dst",
                                         {{"id", "amount", "name", "note", "born", "big"},
                                          {"int", "numeric", "varchar", "text", "date", "text"}},
                                         read.grid(), text)
                    .ok());
    RunStatements(conn, text);
    Ran differ = RunBatch(conn,
                          "select count(*) from ((select * from gi_src except all select * from gi_dst) union all"
                          " (select * from gi_dst except all select * from gi_src)) d");
    EXPECT_EQ(Trim(differ.Cell(1, 1)), "0");
    Ran count = RunBatch(conn, "select count(*) from gi_dst");
    EXPECT_EQ(Trim(count.Cell(1, 1)), "4");
}

// Generate Insert over a SQLite grid carries each REAL whole: the rows run back equal to the source.
TEST_F(SqliteRun, GeneratedInsertsCarryEveryDigitOfAReal) {
    for (const char* sql : {"create table gs (id integer, r real)", "create table gd (id integer, r real)",
                            "insert into gs values (1, 0.1 + 0.2), (2, 1.2345678901234567), (3, 1e-300), "
                            "(4, null), (5, 'text')"}) {
        Ran ran = RunBatch(Conn(), sql);
        ASSERT_NE(ran.summary.resultState, 1) << sql << ": " << ran.Cell(1, 0);
    }
    Ran read = RunBatch(Conn(), "select id, r from gs order by id");
    ASSERT_EQ(read.summary.resultState, 0) << read.Cell(1, 1);
    std::string text;
    ASSERT_TRUE(
        GenerateInsertStatements("SQL", 0, "", "gd", {{"id", "r"}, {"integer", "float"}}, read.grid(), text).ok());
    RunStatements(Conn(), text);
    Ran same = RunBatch(Conn(), "select count(*) from gs join gd on gs.id = gd.id and gs.r is gd.r");
    ASSERT_EQ(same.summary.resultState, 0) << same.Cell(1, 1);
    EXPECT_EQ(Trim(same.Cell(1, 1)), "5") << text;
}
