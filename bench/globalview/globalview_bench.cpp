// The global view's run over 1, 10, 50 and 100 registered entries played by the client stand-in, each
// answering after 200 ms and one after 1 s, every entry a client of its own at once (the default of
// GlobalViewClients); beside it 50 psql runs of pg_sleep (one of 1 s) started at once by a shell.
// Reported: the wall time, and the share of it the merge into the grid takes.
// Then the window itself (offscreen) over 100 entries answering 2,500 or 10,000 rows each: the wall
// time to the shown grid, the longest pause of its event loop (a 1 ms timer) in all and while the
// answers come in, the pause that holds the run's end and the longest in the 300 ms after it (the
// views following the grid), and the peak RSS (run each size in a process of its own for that figure);
// beside them the longest pause of the same timer over an idle loop, what the machine's load makes.
//
//   globalview_bench [--benchmark_filter=...]
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/pgtable.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "crossserver/globalview.h"
#include "crossserver/globviewwindow.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/clients/standinfixture.h"

namespace {

using namespace benchpg;

// The answer's first line comes after the pause, the rest at once.
const char* const kScenario =
    "[isql]\nmatch SLOW\ndelay 1000\n| ~name~size~\ndelay 0\n| ~----~----~\n| ~a~1~\n| ~b~2~\n"
    "[isql]\ndelay 200\n| ~name~size~\ndelay 0\n| ~----~----~\n| ~a~1~\n| ~b~2~\n";

GlobalViewPlan Entries(int n) {
    GlobalViewPlan plan;
    for (int i = 0; i < n; ++i) {
        GlobalViewTarget t;
        t.entry.server = "S" + std::to_string(i + 1);
        t.entry.key = t.entry.server + "_DSN";
        t.entry.login = "sa";
        t.entry.password = "pw";
        t.entry.loginFlags = "NN";
        t.entry.serverGroup = "SYBASE";
        t.version = 157;
        plan.targets.push_back(t);
    }
    return plan;
}

void BM_GlobalView(benchmark::State& state) {
    clientstandin::StandinFixture fx(kScenario);
    const GlobalViewPlan plan = Entries(static_cast<int>(state.range(0)));
    GlobalViewRunSetup setup;
    setup.kind = "SYB";
    setup.programs = {clientstandin::ToolPath("isql"), "", ""};
    setup.script = {"use master", "go", "select name, size from t"};
    setup.workDir = fx.Dir();
    setup.fileStem = "GlobView19";
    double mergeSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        GlobalViewGrid grid;
        std::vector<std::vector<std::string>> outputs;
        const auto start = std::chrono::steady_clock::now();
        RunGlobalView(plan, setup, GlobalViewClients(), nullptr, grid, {},
                      [&](ClientScriptRequest r, const ClientRunOptions& o) {
                          if (r.login.server == "S1") r.statements.push_back("-- SLOW");
                          return RunClientScript(r, o);
                      });
        const double wall = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(wall);
        wallSeconds += wall;
        if (grid.rows.size() != plan.targets.size() * 2 + 1) state.SkipWithError("rows are missing");
        // The merge alone, on the same answers.
        GlobalViewGrid again;
        const auto merge = std::chrono::steady_clock::now();
        for (const auto& t : plan.targets)
            MergeOutputIntoGrid(again, {"name~size", "a~1", "b~2"}, t.entry.server, "");
        mergeSeconds += Seconds(std::chrono::steady_clock::now() - merge);
    }
    state.counters["merge_percent"] = mergeSeconds * 100.0 / wallSeconds;
}

void BM_PsqlShell50(benchmark::State& state) {
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string psql = server->PsqlPath() + " -X -At -h 127.0.0.1 -p " +
                             std::to_string(server->port()) + " -U velmora -d postgres -c ";
    std::string script = psql + "'select pg_sleep(1)' > /dev/null &\n";
    for (int i = 1; i < 50; ++i) script += psql + "'select pg_sleep(0.2)' > /dev/null &\n";
    script += "wait\n";
    ProcessLaunch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", script};
    RunTool(state, launch);
}

// Each entry answers the lock option with `rows` rows of three columns.
std::string WindowScenario(int rows) {
    std::string s = "[isql]\nresult locks config_value:n run_value:n\n";
    for (int i = 0; i < rows; ++i)
        s += "row lock number " + std::to_string(i) + " | " + std::to_string(i % 5000) + " | 5000\n";
    return s;
}

void BM_GlobalViewWindow(benchmark::State& state) {
    const int servers = 100, rows = static_cast<int>(state.range(0));
    clientstandin::StandinFixture fx(WindowScenario(rows));
    // A registry of its own: a user's settings (an install folder, a client count) stay out.
    ::setenv("VELMORA_REGISTRY", fx.Path("registry.ini").c_str(), 1);
    TFData data;
    data.InstallDirSlot = fx.Dir();
    data.IsqlSlot = clientstandin::ToolPath("isql");
    data.ServerSlot = "S1";
    data.LoginSlot = "sa";
    data.PasswordSlot = "pw";
    data.DatabaseSlot = "pubs2";
    data.ServerTypeSlot = "SYB157";
    TFParams params;
    params.MDataSrc.Clear();
    for (int i = 0; i < servers; ++i) {
        DataSourceEntry e;
        e.server = "S" + std::to_string(i + 1);
        e.key = e.server + "_DSN";
        e.login = "sa";
        e.password = "pw";
        e.envType = "PROD";
        e.loginFlags = "NN";
        e.serverGroup = "SYBASE";
        e.version = "15.7";
        AppendDataSourceEntry(params.MDataSrc, e);
    }
    FData = &data;
    FParams = &params;
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    for (auto _ : state) {
        TFGlobView w("GlobView1");
        w.show();
        w.CBEnvType->setEditText("PROD");
        w.CBSelect->setEditText("Locks");
        QElapsedTimer gap;
        qint64 longest = 0, running = 0, end = 0, after = 0;
        bool ended = false;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 g = gap.restart();
            longest = std::max(longest, g);
            // The first tick after the run handed its grid over holds the end's pause; the views
            // follow in the ticks after it.
            if (ended) {
                after = std::max(after, g);
            } else if (!w.RunActive()) {
                ended = true;
                end = g;
            } else {
                running = std::max(running, g);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        gap.start();
        tick.start();
        if (!w.SBOK->isEnabled()) state.SkipWithError("the option is not applied");
        w.SBOK->click();
        while (!ended) QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The views follow the grid at the next turns of the loop.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        state.counters["longest_pause_ms"] = static_cast<double>(longest);
        state.counters["run_pause_ms"] = static_cast<double>(running);
        state.counters["end_pause_ms"] = static_cast<double>(end);
        state.counters["after_pause_ms"] = static_cast<double>(after);
        if (w.SG8->Grid().RowCount() != servers * rows + 2)
            state.SkipWithError(("rows are missing: " + std::to_string(w.SG8->Grid().RowCount())).c_str());
    }
    CountPeakRss(state);
    FData = nullptr;
    FParams = nullptr;
    SetAppDialogs(nullptr);
}

// The same 1 ms timer over an idle event loop for 5 s: the pauses the loaded machine makes alone.
void BM_IdleEventLoop(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer gap, all;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        gap.start();
        all.start();
        tick.start();
        while (all.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["longest_pause_ms"] = static_cast<double>(longest);
    }
}

BENCHMARK(BM_GlobalView)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsqlShell50)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_IdleEventLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalViewWindow)
    ->Arg(2500)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
