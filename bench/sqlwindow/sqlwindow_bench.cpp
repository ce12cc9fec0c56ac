// Fetch of a 1,000,000-row, 8-column table into the SQL window's grid through our ODBC runner,
// against unixODBC's "isql -b" and "psql -At" (both writing to /dev/null) on the same query and
// server. Reported per tool, as the median of 3 runs: rows per second; for ours also the time until
// the first rows are in the grid and the grid's memory per cell beyond the cell text.
//
// The BM_Raw* cases take the driver alone, without our runner: the same query bound column-wise into
// arrays, rows counted and dropped, with the row-array size, the C types asked for and psqlodbc's
// fetch settings varied, to show what the ODBC path itself allows beside psql.
//
//   sqlwindow_bench [--rows=N] [--benchmark_filter=...]
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/pgtable.h"
#include "sqlwindow/gridrun.h"

namespace {

using namespace benchpg;

const char* const kQuery = "select * from bench8";

pgserver::PgServer* Server(benchmark::State& state) { return ServerWithTable(state, "bench8"); }

void BM_VelmoraGrid(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    for (auto _ : state) {
        StringGrid grid(2, 2);
        OdbcGridRun run;
        auto start = std::chrono::steady_clock::now();
        double firstRows = -1;
        run.Start(SqlBatchWork(server->DirectConnectionString(kStreaming), 30, kQuery));
        for (;;) {
            run.WaitForWork(std::chrono::milliseconds(20));
            bool done = run.finished();
            for (GridRowBatch& batch : run.TakeBatches()) {
                batch.ApplyTo(grid);
                if (firstRows < 0 && grid.RowCount() > 1)
                    firstRows = Seconds(std::chrono::steady_clock::now() - start);
            }
            if (done && run.TakeBatches().empty()) break;
        }
        GridRunSummary summary = run.Summary();
        double elapsed = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        if (summary.rowsFetched != Rows()) state.SkipWithError("not every row arrived");
        long long cells = static_cast<long long>(grid.RowCount()) * grid.ColCount();
        long long text = 0;
        for (int r = 0; r < summary.nextRow; ++r) {
            for (int c = 0; c < grid.ColCount(); ++c)
                text += static_cast<long long>(grid.CellView(c, r).size());
        }
        state.counters["rows_per_s"] = RowRate();
        state.counters["first_rows_ms"] = firstRows * 1000.0;
        state.counters["bytes_per_cell"] =
            static_cast<double>(static_cast<long long>(grid.MemoryBytes()) - text) /
            static_cast<double>(cells);
        CountPeakRss(state);
    }
}

// The window's fetch and layout on the worker, the batches taken and dropped: the grid path without
// the grid.
void BM_LayoutOnly(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    for (auto _ : state) {
        OdbcGridRun run;
        auto start = std::chrono::steady_clock::now();
        run.Start(SqlBatchWork(server->DirectConnectionString(kStreaming), 30, kQuery));
        for (;;) {
            run.WaitForWork(std::chrono::milliseconds(20));
            bool done = run.finished();
            if (run.TakeBatches().empty() && done) break;
        }
        GridRunSummary summary = run.Summary();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (summary.rowsFetched != Rows()) state.SkipWithError("not every row arrived");
        state.counters["rows_per_s"] = RowRate();
    }
}

// The shared runner alone, rows counted and dropped: what the fetch costs before the grid.
class CountingSink : public OdbcSink {
  public:
    long long rows = 0;
    void BeginResultSet(const std::vector<ColumnInfo>&) override {}
    bool Row(const OdbcRow&) override {
        ++rows;
        return true;
    }
};

void BM_RunnerOnly(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    for (auto _ : state) {
        CountingSink sink;
        auto start = std::chrono::steady_clock::now();
        RunOdbc(server->DirectConnectionString(kStreaming), 30, kQuery, sink);
        double elapsed = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        state.counters["rows_per_s"] = RowRate();
    }
}

// One run of the query straight on the driver: every column bound column-wise into arrays of
// `arraySize` rows, as text (SQL_C_CHAR); with `nativeTypes` 1 integers and floats as binary C
// types, with 2 floats only (as the window binds them); the rows are counted. Returns the rows
// fetched, -1 on a failure.
long long RawBoundFetch(const std::string& connection, int arraySize, int nativeTypes) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    long long rows = -1;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)kQuery, SQL_NTS))) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            std::vector<std::unique_ptr<char[]>> buffers(columns);
            std::vector<std::unique_ptr<SQLLEN[]>> lengths(columns);
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLength = 0;
                SQLULEN size = 0;
                SQLCHAR name[128];
                SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
                SQLSMALLINT cType = SQL_C_CHAR;
                SQLLEN width = 64;
                if (nativeTypes == 1 && (type == SQL_INTEGER || type == SQL_SMALLINT)) {
                    cType = SQL_C_SLONG;
                    width = sizeof(SQLINTEGER);
                } else if (nativeTypes != 0 &&
                           (type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_REAL)) {
                    cType = SQL_C_DOUBLE;
                    width = sizeof(double);
                }
                buffers[c - 1].reset(new char[static_cast<size_t>(width) * arraySize]);
                lengths[c - 1].reset(new SQLLEN[arraySize]);
                SQLBindCol(stmt, c, cType, buffers[c - 1].get(), width, lengths[c - 1].get());
            }
            SQLULEN fetched = 0;
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                           0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(arraySize)),
                           0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
            rows = 0;
            SQLRETURN rc;
            while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) rows += static_cast<long long>(fetched);
            if (rc != SQL_NO_DATA) rows = -1;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

// args: row-array size, native C types (0 none, 1 integers and floats, 2 floats), psqlodbc fetch
// setting (0: the window's cursor of 10,000 rows a trip; 1: a cursor of 100,000; 2: no cursor, the
// whole result read first).
void BM_RawBoundFetch(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    const int arraySize = static_cast<int>(state.range(0));
    const int native = static_cast<int>(state.range(1));
    const char* const fetch[] = {kStreaming, "UseDeclareFetch=1;Fetch=100000;", "UseDeclareFetch=0;"};
    const std::string connection = server->DirectConnectionString(fetch[state.range(2)]);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const long long rows = RawBoundFetch(connection, arraySize, native);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (rows != Rows()) state.SkipWithError("not every row arrived");
        state.counters["rows_per_s"] = RowRate();
    }
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    RunUnixOdbcIsql(state, *server, kQuery);
}

void BM_Psql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ProcessLaunch launch;
    launch.program = server->PsqlPath();
    launch.args = {"-X", "-At",     "-h", "127.0.0.1", "-p", std::to_string(server->port()),
                   "-U", "velmora", "-d", "postgres",  "-c", kQuery};
    RunTool(state, launch);
}

BENCHMARK(BM_VelmoraGrid)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOnly)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerOnly)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBoundFetch)
    ->ArgNames({"array", "native", "fetch"})
    ->Args({100, 0, 0})
    ->Args({100, 2, 0})
    ->Args({1000, 0, 0})
    ->Args({1000, 1, 0})
    ->Args({1000, 1, 1})
    ->Args({1000, 1, 2})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Psql)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReadRowsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
