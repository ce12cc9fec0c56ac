// Fetch of a 1,000,000-row, 8-column table into the SQL window's grid through our ODBC runner,
// against unixODBC's "isql -b" and "psql -At" (both writing to /dev/null) on the same query and
// server. Reported per tool: rows per second; for ours also the time until the first rows are in the
// grid and the grid's memory per cell beyond the cell text.
//
//   sqlwindow_bench [--rows=N] [--benchmark_filter=...]
#include <chrono>
#include <string>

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

BENCHMARK(BM_VelmoraGrid)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Psql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReadRowsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
