// The table loader of the object action window: a 1,000,000-row, 8-column table read on its worker
// and written into the grid by the calling thread, against unixODBC's "isql -b" (output to
// /dev/null) on the same query and server. The common case: character columns are varchars, with one
// TEXT column that the driver reports without a bound (MaxLongVarcharSize=0), so its values take the
// LOB path. Reported: rows per second; for the loader also the time until the first rows are in the
// grid, the grid's memory per cell beyond the cell text and the peak RSS.
//
//   tableload_bench [--rows=N] [--benchmark_filter=...]
#include <chrono>
#include <string>
#include <thread>

#include "bench/support/pgtable.h"
#include "explorer/tableload.h"

namespace {

using namespace benchpg;

const char* const kQuery = "select * from load8";
// TEXT columns without a bound: the ones kept aside as large values.
const std::string kConnection = std::string(kStreaming) + "MaxLongVarcharSize=0;";

pgserver::PgServer* Server(benchmark::State& state) {
    return ServerWithTable(
        state, "load8",
        "g as id, g * 7 as qty, ('customer ' || g)::varchar(40) as name, g::float8 / 3 as "
        "ratio, date '2026-01-01' + (g % 365) as day, md5(g::text)::varchar(32) as hash, "
        "(g % 100)::int as bucket, 'note ' || g as notes");
}

void BM_TableLoader(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    for (auto _ : state) {
        StringGrid grid(2, 1000);
        TableLoader loader(grid, "");
        auto start = std::chrono::steady_clock::now();
        double firstRows = -1;
        loader.Start(server->DirectConnectionString(kConnection), 30, kQuery);
        while (loader.Step()) {
            if (firstRows < 0 && loader.Rows() > 0)
                firstRows = Seconds(std::chrono::steady_clock::now() - start);
            // The window lets its events run here; a short pause stands for them.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loader.FinishLayout();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (loader.Rows() != Rows())
            state.SkipWithError(("not every row arrived: " + loader.Error()).c_str());
        if (loader.Table().lobColumns != 1 || loader.Table().lobs.size() != static_cast<size_t>(Rows()))
            state.SkipWithError("the TEXT column did not take the LOB path");
        long long text = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                text += static_cast<long long>(grid.CellView(c, r).size());
        const double cells = static_cast<double>(grid.RowCount()) * grid.ColCount();
        state.counters["rows_per_s"] = RowRate();
        state.counters["first_rows_ms"] = firstRows * 1000.0;
        state.counters["bytes_per_cell"] = (static_cast<double>(grid.MemoryBytes()) - text) / cells;
        CountPeakRss(state);
    }
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    RunUnixOdbcIsql(state, *server, kQuery);
}

BENCHMARK(BM_TableLoader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReadRowsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
