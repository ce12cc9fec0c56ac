// Fetch of a 1,000,000-row, 8-column table into the SQL window's grid through our ODBC runner,
// against unixODBC's "isql -b" and "psql -At" (both writing to /dev/null) on the same query and
// server. Reported per tool: rows per second; for ours also the time until the first rows are in the
// grid and the grid's memory per cell beyond the cell text.
//
//   sqlwindow_bench [--rows=N] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process/process.h"
#include "sqlwindow/gridrun.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

long long gRows = 1000000;
const char* const kQuery = "select * from bench8";
// psqlodbc reads the whole result before the first row unless it fetches through a cursor.
const char* const kStreaming = "UseDeclareFetch=1;Fetch=10000;";

pgserver::PgServer* Server(benchmark::State& state) {
    static bool loaded = false;
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    if (!loaded) {
        loaded = true;
        std::string sql =
            "drop table if exists bench8; create table bench8 as select g as id, g * 7 as qty, "
            "'customer ' || g as name, g::float8 / 3 as ratio, date '2026-01-01' + (g % 365) as day, "
            "md5(g::text) as hash, (g % 100)::int as bucket, 'Y'::char(1) as flag "
            "from generate_series(1, " +
            std::to_string(gRows) + ") g";
        Status status = server->Psql(sql);
        if (status) status = server->Psql("vacuum analyze bench8");
        if (!status) {
            state.SkipWithError(status.message().c_str());
            return nullptr;
        }
    }
    return server;
}

// Rows per second over all iterations (the manual times).
benchmark::Counter RowRate() {
    return benchmark::Counter(static_cast<double>(gRows), benchmark::Counter::kIsIterationInvariantRate);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
        if (summary.rowsFetched != gRows) state.SkipWithError("not every row arrived");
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
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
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

void RunTool(benchmark::State& state, ProcessSpec launch) {
    launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
    launch.stderrTarget = OutputTarget::Capture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ProcessResult result = RunProcess(launch);
        double elapsed = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        if (!result.status || result.exitCode != 0) {
            state.SkipWithError(("failed: " + result.status.message() + result.stderrText).c_str());
            return;
        }
        state.counters["rows_per_s"] = RowRate();
    }
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ProcessSpec launch;
    launch.program = "/usr/bin/isql";
    launch.args = {"-b", "-k", server->DirectConnectionString(kStreaming)};
    launch.stdinText = std::string(kQuery) + "\n";
    RunTool(state, launch);
}

void BM_Psql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ProcessSpec launch;
    launch.program = server->PsqlPath();
    launch.args = {"-X", "-At",     "-h", "127.0.0.1", "-p", std::to_string(server->port()),
                 "-U", "velmora", "-d", "postgres",  "-c", kQuery};
    RunTool(state, launch);
}

BENCHMARK(BM_VelmoraGrid)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Psql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) gRows = std::atoll(argv[i] + 7);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
