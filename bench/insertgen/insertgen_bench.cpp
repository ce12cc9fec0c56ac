// INSERT statements for the rows of an 8-column table (bench/sqlwindow's shape, 100,000 rows by
// default): the SQL window's generator from the grid into its editor (the whole text built first,
// converted once, the editor filled once), against "pg_dump --data-only --inserts" of the same table (to
// /dev/null).
//
//   insertgen_bench [--rows=N] [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/process/process.h"
#include "sqlwindow/formtext.h"
#include "sqlwindow/gridrun.h"
#include "sqlwindow/insertgenerator.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

long long gRows = 100000;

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
            "drop table if exists ins8; create table ins8 as select g as id, g * 7 as qty, "
            "'customer ' || g as name, g::float8 / 3 as ratio, date '2026-01-01' + (g % 365) as day, "
            "md5(g::text) as hash, (g % 100)::int as bucket, 'Y'::char(1) as flag "
            "from generate_series(1, " +
            std::to_string(gRows) + ") g";
        Status status = server->Psql(sql);
        if (!status) {
            state.SkipWithError(status.message().c_str());
            return nullptr;
        }
    }
    return server;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The table's rows in the grid, as a run of the SQL window leaves them.
void FillGrid(pgserver::PgServer* server, StringGrid& grid) {
    OdbcGridRun run;
    run.Start(SqlBatchWork(server->DirectConnectionString("UseDeclareFetch=1;Fetch=10000;"), 30,
                           "select * from ins8 order by id"));
    for (;;) {
        run.WaitForWork(std::chrono::milliseconds(20));
        bool done = run.finished();
        for (GridRowBatch& batch : run.TakeBatches()) batch.ApplyTo(grid);
        if (done && run.TakeBatches().empty()) break;
    }
    grid.SetRowCount(run.Summary().nextRow);
}

void BM_GeneratorIntoEditor(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    StringGrid grid(2, 2);
    FillGrid(server, grid);
    InsertCatalogue catalogue;
    catalogue.names = {"id", "qty", "name", "ratio", "day", "hash", "bucket", "flag"};
    catalogue.types = {"int", "int", "text", "float", "date", "text", "int", "char"};
    double genMs = 0, convMs = 0, fillMs = 0;
    for (auto _ : state) {
        QTextEdit editor;
        editor.setPlainText("-- the editor's text before");
        auto start = std::chrono::steady_clock::now();
        std::string added;
        Status st = GenerateInsertStatements("SYB", 125, "ins8", catalogue, grid, added);
        const auto generated = std::chrono::steady_clock::now();
        const QString text = TextFollowedBy(editor.toPlainText(), added);
        const auto converted = std::chrono::steady_clock::now();
        editor.setPlainText(text);
        const auto filled = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(filled - start));
        genMs += 1000 * Seconds(generated - start);
        convMs += 1000 * Seconds(converted - generated);
        fillMs += 1000 * Seconds(filled - converted);
        const auto lines = std::count(added.begin(), added.end(), '\n');
        if (!st.ok() || lines != 2 * gRows) state.SkipWithError("not every row written");
        state.counters["rows"] = static_cast<double>(lines / 2);
    }
    // Where the time goes: the generator, the one conversion, the editor's own document build.
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["gen_ms"] = benchmark::Counter(genMs, avg);
    state.counters["conv_ms"] = benchmark::Counter(convMs, avg);
    state.counters["fill_ms"] = benchmark::Counter(fillMs, avg);
}

void BM_PgDumpInserts(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ProcessLaunch launch;
    launch.program = pgserver::PostgresBinDir() + "/pg_dump";
    launch.args = {"--data-only", "--inserts", "-t",      "ins8",
                   "-h",          "127.0.0.1", "-p",      std::to_string(server->port()),
                   "-U",          "velmora",   "postgres"};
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
    }
}

BENCHMARK(BM_GeneratorIntoEditor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgDumpInserts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) gRows = std::atoll(argv[i] + 7);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
