// The global view's run over 1, 10, 50 and 100 registered entries played by the client stand-in, each
// answering after 200 ms and one after 1 s, every entry a client of its own at once (the default of
// GlobalViewClients); beside it 50 psql runs of pg_sleep (one of 1 s) started at once by a shell.
// Reported: the wall time, and the share of it the merge into the grid takes.
//
//   globalview_bench [--benchmark_filter=...]
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/pgtable.h"
#include "crossserver/globalview.h"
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

}  // namespace

BENCHMARK_MAIN();
