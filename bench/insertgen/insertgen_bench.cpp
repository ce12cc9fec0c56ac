// INSERT statements for the rows of an 8-column table (bench/sqlwindow's shape, 100,000 rows by
// default): the SQL window's generator from the grid into the editor of a real SQL window, shown on the
// offscreen platform, until the window has handled what the fill left it to do (with keyword colouring
// off, as a window starts, and on); against "pg_dump --data-only --inserts" of the same table (to
// /dev/null). Beside them the least a QTextDocument takes for the same text, and the window's own
// Generate Insert, which past the rows an editor takes writes a file on its worker.
//
//   insertgen_bench [--rows=N] [--benchmark_filter=...]
// INSERTGEN_PAUSES=1 prints each hold of the window's event loop over 50 ms with its status line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <memory>
#include <string>

#include "common/session/sessionrecord.h"
#include "platform/process/process.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/gridrun.h"
#include "sqlwindow/insertgenerator.h"
#include "sqlwindow/sqlrun.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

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

// A SQL window as the workbench opens it, on a session of its own in a private install folder.
struct Window {
    TempDir dir{"velmora-insertgen-"};
    TFData data;
    TFParams params;
    std::unique_ptr<TFSqlRun> window;
    Window() {
        FData = &data;
        FParams = &params;
        data.InstallDirSlot = dir.path();
        data.ServerSlot = "PG1";
        data.LoginSlot = "velmora";
        window = std::make_unique<TFSqlRun>("SQL1");
        window->show();
        QApplication::processEvents();
    }
    ~Window() {
        window.reset();
        FData = nullptr;
        FParams = nullptr;
    }
};

InsertCatalogue Ins8Catalogue() {
    InsertCatalogue catalogue;
    catalogue.names = {"id", "qty", "name", "ratio", "day", "hash", "bucket", "flag"};
    catalogue.types = {"int", "int", "text", "float", "date", "text", "int", "char"};
    return catalogue;
}

void GeneratorIntoEditor(benchmark::State& state, bool highlight) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    StringGrid grid(2, 2);
    FillGrid(server, grid);
    const InsertCatalogue catalogue = Ins8Catalogue();
    double genMs = 0, fillMs = 0, settleMs = 0, layoutMs = 0, stallMs = 0;
    for (auto _ : state) {
        Window w;
        if (highlight) w.window->SBHighLightClick();
        w.window->RichEdit1->setPlainText("-- the editor's text before");
        QApplication::processEvents();
        auto start = std::chrono::steady_clock::now();
        std::string added;
        Status st = GenerateInsertStatements("SYB", 125, "", "ins8", catalogue, grid, added);
        const auto generated = std::chrono::steady_clock::now();
        w.window->AppendToEditor(added);
        const auto filled = std::chrono::steady_clock::now();
        // What the fill left to the event loop (layout, painting) keeps the window from answering.
        QApplication::processEvents();
        const auto settled = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(settled - start));
        genMs += 1000 * Seconds(generated - start);
        fillMs += 1000 * Seconds(filled - generated);
        settleMs += 1000 * Seconds(settled - filled);
        // The lines below the first screen are laid out by the editor in steps while the window
        // answers: how long until the last one is, and the longest the window was held meanwhile.
        const QTextBlock last = w.window->RichEdit1->document()->lastBlock();
        auto step = settled;
        while (last.layout()->lineCount() == 0 && Seconds(step - settled) < 600) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const auto now = std::chrono::steady_clock::now();
            stallMs = std::max(stallMs, 1000 * Seconds(now - step));
            step = now;
        }
        layoutMs += 1000 * Seconds(step - settled);
        const auto lines = std::count(added.begin(), added.end(), '\n');
        if (!st.ok() || lines != 2 * gRows || w.window->RichEdit1->document()->blockCount() != lines + 2)
            state.SkipWithError("not every row written");
        state.counters["rows"] = static_cast<double>(lines / 2);
    }
    // Where the time goes: the generator, the window's fill of its editor, the event loop after it.
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["gen_ms"] = benchmark::Counter(genMs, avg);
    state.counters["fill_ms"] = benchmark::Counter(fillMs, avg);
    state.counters["settle_ms"] = benchmark::Counter(settleMs, avg);
    state.counters["layout_ms"] = benchmark::Counter(layoutMs, avg);
    state.counters["stall_ms"] = stallMs;
}

// The window's own Generate Insert over the grid it shows, as a choice of table starts it once the
// columns are read: past the rows an editor takes, the statements go to the file the save dialog
// is answered with, built on the window's worker. Timed from the request until the window has the
// outcome; a 1 ms timer measures the longest the window's event loop was held meanwhile (the rows'
// copy on its thread, the outcome's display); peak RSS of the process (run one size a process).
void BM_WindowGenerateInsert(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    ScriptedDialogs dialogs;
    ScopedAppDialogs scoped(&dialogs);
    Window w;
    FillGrid(server, w.window->SG1->Grid());
    const std::string file = w.dir.path() + "/ins8.sql";
    double heldMs = 0, longestMs = 0;
    for (auto _ : state) {
        dialogs.Reset();
        dialogs.Answer(DialogAnswer::Accept(file));
        QTimer tick;
        tick.setInterval(1);
        auto last = std::chrono::steady_clock::now();
        auto start = last;
        double longest = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, 1000 * Seconds(now - last));
            if (std::getenv("INSERTGEN_PAUSES") && now - last > std::chrono::milliseconds(50))
                std::fprintf(stderr, "pause %.0f ms ending at %.0f ms: %s\n", 1000 * Seconds(now - last),
                             1000 * Seconds(now - start), w.window->StatusText(1).c_str());
            last = now;
        });
        tick.start();
        QApplication::processEvents();
        start = std::chrono::steady_clock::now();
        last = start;
        w.window->GenerateInserts("SYB", 125, "", "ins8", Ins8Catalogue());
        heldMs += 1000 * Seconds(std::chrono::steady_clock::now() - start);
        while (w.window->InsertBuildRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        tick.stop();
        longestMs = std::max(longestMs, longest);
        if (dialogs.Messages().empty() || dialogs.Messages().back() != "The statements were saved to the file " + file)
            state.SkipWithError("the file was not written");
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["request_ms"] = benchmark::Counter(heldMs, benchmark::Counter::kAvgIterations);
    state.counters["longest_pause_ms"] = longestMs;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["rows"] = static_cast<double>(gRows);
}

// As the window starts: keyword colouring off until its button is pressed.
void BM_GeneratorIntoEditor(benchmark::State& state) { GeneratorIntoEditor(state, false); }
void BM_GeneratorIntoColouredEditor(benchmark::State& state) { GeneratorIntoEditor(state, true); }

// What any editor built on QTextDocument pays at the least: the same statements converted and put
// into a bare document, with no editor, no layout and no undo.
void BM_BareDocument(benchmark::State& state) {
    pgserver::PgServer* server = Server(state);
    if (!server) return;
    StringGrid grid(2, 2);
    FillGrid(server, grid);
    std::string added;
    if (!GenerateInsertStatements("SYB", 125, "", "ins8", Ins8Catalogue(), grid, added).ok()) {
        state.SkipWithError("no statements");
        return;
    }
    double convMs = 0;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        auto start = std::chrono::steady_clock::now();
        const QString text = QString::fromUtf8(added.data(), static_cast<qsizetype>(added.size()));
        const auto converted = std::chrono::steady_clock::now();
        doc.setPlainText(text);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        convMs += 1000 * Seconds(converted - start);
    }
    state.counters["conv_ms"] = benchmark::Counter(convMs, benchmark::Counter::kAvgIterations);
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
BENCHMARK(BM_GeneratorIntoColouredEditor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowGenerateInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDocument)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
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
