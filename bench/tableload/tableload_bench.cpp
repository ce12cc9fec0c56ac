// The table loader of the object action window: a 1,000,000-row, 8-column table read on its worker
// and written into the grid by the calling thread, against unixODBC's "isql -b" (output to
// /dev/null) on the same query and server. The common case: character columns are varchars, with one
// TEXT column that the driver reports without a bound (MaxLongVarcharSize=0), so its values take the
// LOB path. Reported: rows per second; for the loader also the time until the first rows are in the
// grid, the grid's memory per cell beyond the cell text and the peak RSS. A second table has a
// bytea column instead of the TEXT one: its values take the picture path, one file a row.
//
//   tableload_bench [--rows=N] [--text=N] [--benchmark_filter=...]
//
// --text=N pads the TEXT values to N characters (default: as made, "note 1" to "note 1000000").
// The peak RSS is the process's: run one width per process.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "bench/support/pgtable.h"
#include "common/export/exportrun.h"
#include "explorer/tableexport.h"
#include "explorer/tableload.h"

namespace {

using namespace benchpg;

const char* const kQuery = "select * from load8";
// TEXT columns without a bound: the ones kept aside as large values.
const std::string kConnection = std::string(kStreaming) + "MaxLongVarcharSize=0;";

int& TextWidth() {
    static int width = 0;
    return width;
}

const char* const kFirstSeven =
    "g as id, g * 7 as qty, ('customer ' || g)::varchar(40) as name, g::float8 / 3 as "
    "ratio, date '2026-01-01' + (g % 365) as day, md5(g::text)::varchar(32) as hash, "
    "(g % 100)::int as bucket, ";

pgserver::PgServer* Server(benchmark::State& state) {
    const std::string notes = TextWidth() > 0
                                  ? "rpad('note ' || g, " + std::to_string(TextWidth()) + ", '.') as notes"
                                  : std::string("'note ' || g as notes");
    return ServerWithTable(state, "load8", kFirstSeven + notes);
}

// The same table with a 16-byte bytea value in place of the TEXT one.
pgserver::PgServer* ByteaServer(benchmark::State& state) {
    return ServerWithTable(state, "load8b", std::string(kFirstSeven) + "decode(md5(g::text), 'hex') as pic");
}

// The resident set now, with the loaded grid and values still held.
double CurrentRssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The window's own folder for the picture files, removed with them.
struct PictureFolder {
    std::string path;
    PictureFolder() {
        path = (std::filesystem::temp_directory_path() / ("tableload_bench." + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(path);
    }
    ~PictureFolder() { std::filesystem::remove_all(path); }
};

void LoadInto(benchmark::State& state, pgserver::PgServer* server, const char* query, bool lobsAreText) {
    for (auto _ : state) {
        PictureFolder pictures;
        StringGrid grid(2, 1000);
        TableLoader loader(grid, pictures.path);
        auto start = std::chrono::steady_clock::now();
        double firstRows = -1;
        loader.Start(server->DirectConnectionString(kConnection), 30, query);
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
        if (loader.Table().lobColumns != 1 || loader.Table().lobs.size() != static_cast<size_t>(Rows()) ||
            loader.Table().lobKinds.back() != (lobsAreText ? LobKind::Text : LobKind::Image))
            state.SkipWithError("the last column did not take the LOB path");
        long long text = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                text += static_cast<long long>(grid.CellView(c, r).size());
        const double cells = static_cast<double>(grid.RowCount()) * grid.ColCount();
        state.counters["rows_per_s"] = RowRate();
        state.counters["first_rows_ms"] = firstRows * 1000.0;
        state.counters["bytes_per_cell"] = (static_cast<double>(grid.MemoryBytes()) - text) / cells;
        CountPeakRss(state);
        state.counters["rss_at_end_mb"] = CurrentRssMb();
        state.counters["grid_mb"] = static_cast<double>(grid.MemoryBytes()) / (1024.0 * 1024.0);
        state.counters["lob_entries_mb"] = static_cast<double>(loader.Table().lobs.MemoryBytes()) / (1024.0 * 1024.0);
    }
}

void BM_TableLoader(benchmark::State& state) {
    if (pgserver::PgServer* server = Server(state)) LoadInto(state, server, kQuery, true);
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    RunUnixOdbcIsql(state, *server, kQuery);
}

void BM_TableLoaderBytea(benchmark::State& state) {
    if (pgserver::PgServer* server = ByteaServer(state)) LoadInto(state, server, "select * from load8b", false);
}

void BM_UnixOdbcIsqlBytea(benchmark::State& state) {
    pgserver::PgServer* server = ByteaServer(state);
    if (!server) return;
    RunUnixOdbcIsql(state, *server, "select * from load8b");
}

// The floor under the picture path: one file a value, each created, written and closed bare, in a
// folder of the same file system; no fetch, no grid.
void BM_PlainFileWrites(benchmark::State& state) {
    const char value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto _ : state) {
        PictureFolder folder;
        const auto start = std::chrono::steady_clock::now();
        for (long long i = 0; i < Rows(); ++i) {
            const std::string path = folder.path + "/" + std::to_string(i) + ".pic";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
                state.SkipWithError("cannot write the files");
                if (fd >= 0) ::close(fd);
                return;
            }
            ::close(fd);
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["rows_per_s"] = RowRate();
}

// The object action window's exports of the whole loaded table, written to a file on the export's
// worker while the calling thread reads the rows a batch at a time, as the window does between its
// events. Reported: rows per second and what the process holds beyond the loaded grid meanwhile
// (the resident set's highest sample during the export less the one before it).
void ExportWhole(benchmark::State& state, const std::function<std::unique_ptr<ExportFormat>()>& format) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    PictureFolder pictures;
    StringGrid grid(2, 1000);
    TableLoader loader(grid, pictures.path);
    loader.Start(server->DirectConnectionString(kConnection), 30, kQuery);
    while (loader.Step()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loader.FinishLayout();
    const LoadedTable* table = &loader.Table();
    const size_t columns = static_cast<size_t>(table->dataColumns);
    const std::string file = pictures.path + "/export.out";
    double added = 0;
    for (auto _ : state) {
        const double before = CurrentRssMb();
        double highest = before;
        ExportRun run(format(), file);
        std::string failure;
        const auto start = std::chrono::steady_clock::now();
        if (!run.Start(failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        int next = 1;
        while (!run.Ended()) {
            FeedExport(
                run, next, grid.RowCount() - 1,
                [&](int r) { return ExportValuesOf(LoadedExportRow(grid, table, r), columns); },
                std::chrono::milliseconds(20));
            highest = std::max(highest, CurrentRssMb());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!run.Outcome().ok()) state.SkipWithError(run.Outcome().message().c_str());
        added = std::max(added, highest - before);
    }
    state.counters["rows_per_s"] = RowRate();
    state.counters["added_mb"] = added;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
}

void BM_ExportXml(benchmark::State& state) {
    ExportWhole(state, [] {
        return XmlFormat("load8", {"id", "qty", "name", "ratio", "day", "hash", "bucket", "notes"});
    });
}

void BM_ExportInsert(benchmark::State& state) {
    ExportWhole(state, [] {
        std::string missing;
        const std::vector<std::string> names = {"id",  "qty",  "name",   "ratio",
                                                "day", "hash", "bucket", "notes"};
        return InsertFormat("SQL", 15, "dbo", "load8", names,
                            {"int", "int", "varchar", "float", "date", "varchar", "int", "text"}, names, {},
                            missing);
    });
}

BENCHMARK(BM_TableLoader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXml)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportInsert)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableLoaderBytea)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsqlBytea)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileWrites)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReadRowsFlag(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--text=", 7) == 0) TextWidth() = std::atoi(argv[i] + 7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
