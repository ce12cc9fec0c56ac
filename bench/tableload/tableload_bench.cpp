// The table loader of the object action window: a 1,000,000-row, 8-column table read on its worker
// and written into the grid by the calling thread, against unixODBC's "isql -b" (output to
// /dev/null) on the same query and server. Reported: rows per second; for the loader also the time
// until the first rows are in the grid and the grid's memory per cell beyond the cell text.
//
//   tableload_bench [--rows=N] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "explorer/tableload.h"
#include "platform/process/process.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

long long gRows = 1000000;
const char* const kQuery = "select * from load8";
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
            "drop table if exists load8; create table load8 as select g as id, g * 7 as qty, "
            "'customer ' || g as name, g::float8 / 3 as ratio, date '2026-01-01' + (g % 365) as day, "
            "md5(g::text) as hash, (g % 100)::int as bucket, 'Y'::char(1) as flag "
            "from generate_series(1, " +
            std::to_string(gRows) + ") g";
        Status status = server->Psql(sql);
        if (status) status = server->Psql("vacuum analyze load8");
        if (!status) {
            state.SkipWithError(status.message().c_str());
            return nullptr;
        }
    }
    return server;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

benchmark::Counter RowRate() {
    return benchmark::Counter(static_cast<double>(gRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TableLoader(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    for (auto _ : state) {
        StringGrid grid(2, 1000);
        TableLoader loader(grid, "");
        auto start = std::chrono::steady_clock::now();
        double firstRows = -1;
        loader.Start(server->DirectConnectionString(kStreaming), 30, kQuery);
        while (loader.Step()) {
            if (firstRows < 0 && loader.Rows() > 0)
                firstRows = Seconds(std::chrono::steady_clock::now() - start);
            // The window lets its events run here; a short pause stands for them.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loader.FinishLayout();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (loader.Rows() != gRows)
            state.SkipWithError(("not every row arrived: " + loader.Error()).c_str());
        long long text = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                text += static_cast<long long>(grid.CellView(c, r).size());
        const double cells = static_cast<double>(grid.RowCount()) * grid.ColCount();
        state.counters["rows_per_s"] = RowRate();
        state.counters["first_rows_ms"] = firstRows * 1000.0;
        state.counters["bytes_per_cell"] = (static_cast<double>(grid.MemoryBytes()) - text) / cells;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ProcessSpec launch;
    launch.program = "/usr/bin/isql";
    launch.args = {"-b", "-k", server->DirectConnectionString(kStreaming)};
    launch.stdinText = std::string(kQuery) + "\n";
    launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
    launch.stderrTarget = OutputTarget::Capture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ProcessResult result = RunProcess(launch);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!result.status || result.exitCode != 0) {
            state.SkipWithError(("failed: " + result.status.message() + result.stderrText).c_str());
            return;
        }
        state.counters["rows_per_s"] = RowRate();
    }
}

BENCHMARK(BM_TableLoader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rows=", 7) == 0) gRows = std::atoll(argv[i] + 7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
