// The process monitor's refresh of a 5,000-row, 15-column session list: the worker's fetch and grid
// fill, then the UI thread's share (the fill written into the grid, every cell's status colour),
// beside unixODBC's "isql -b" and "psql -At" on the same query and server. Then, on the stub driver:
// the longest pause of the UI thread's event loop while a worker waits 2 s for the answer, an idle
// monitor refreshing every 5 s (CPU over a minute), and a full dashboard refresh.
//
//   monitoring_bench [--benchmark_filter=...]
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/support/looppause.h"
#include "bench/support/pgtable.h"
#include "monitoring/dashboard.h"
#include "monitoring/monitorgrid.h"
#include "monitoring/monitorrun.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/uicall.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace monitoring;

namespace {

using namespace benchpg;

const char* const kSessions =
    "select g as spid, case when g % 10 = 0 then 'running' when g % 10 = 1 then 'runnable' "
    "else 'sleeping' end as status, 'host' || (g % 50) as host, 'db' || (g % 7) as dbname, "
    "'user' || (g % 30) as login, 'app' || (g % 9) as program_name, 'AWAITING COMMAND' as cmd, "
    "(g % 13 = 0)::int * g as blocked, g * 3 as cpu, g::bigint * 1000003 as physical_io, "
    "'10.0.' || (g % 255) || '.1' as ipaddr, g % 20 as memusage, "
    "timestamp '2026-12-15 10:00' + g * interval '1 second' as loggedin, 'tran' || g as tran_name, "
    "g % 4 as priority from generate_series(1, 5000) g";

// What the UI thread does with a refresh's result: the grid, and the colour of every cell.
long long ApplyOnUiThread(const GridFill& fill, StringGrid& grid) {
    ApplyGridFill(fill, grid);
    long long coloured = 0;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c)
            coloured += StatusOfCell(grid.Cells(c, r)) != CellStatus::None;
    return coloured;
}

void BM_MonitorRefresh(benchmark::State& state) {
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string connection = server->DirectConnectionString();
    double uiSeconds = 0;
    for (auto _ : state) {
        StringGrid grid(2, 2);
        const auto start = std::chrono::steady_clock::now();
        const MonitorRunResult run = RunMonitorOdbc(connection, 30, kSessions, true);
        const GridFill fill = FillMonitorGrid(run.lines);
        const auto ui = std::chrono::steady_clock::now();
        ApplyOnUiThread(fill, grid);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start));
        uiSeconds += Seconds(end - ui);
        if (run.status != 0 || grid.RowCount() != 5001 || grid.ColCount() != 16)
            state.SkipWithError("the refresh did not fill 5,000 rows of 15 columns");
    }
    state.counters["ui_ms"] = uiSeconds * 1000.0 / static_cast<double>(state.iterations());
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    RunUnixOdbcIsql(state, *server, kSessions);
}

void BM_Psql(benchmark::State& state) {
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    ProcessLaunch launch;
    launch.program = server->PsqlPath();
    launch.args = {"-X", "-At",     "-h", "127.0.0.1", "-p", std::to_string(server->port()),
                   "-U", "velmora", "-d", "postgres",  "-c", kSessions};
    RunTool(state, launch);
}

// The stub playing an ASE server whose session list takes `pause` to come.
std::string StubScript(const std::string& pause) {
    return "match prefix select p.spid\n  " + pause +
           "\n  columns spid SMALLINT | status VARCHAR(12) | cmd VARCHAR(30)\n"
           "  row 11 | running | SELECT\n  row 12 | sleeping | AWAITING COMMAND\nend\n"
           "match any\n  columns name VARCHAR(30) | value INT\n  row cpu_busy | 200\n  row cpu_idle | 800\n"
           "end\n";
}

// The UI thread's event loop while it waits: it sleeps until an event comes.
QEventLoop& Waiting() {
    static QEventLoop loop;
    return loop;
}

// One refresh as the window makes it: fetch and fill on a worker, the grid written on the UI thread
// when the result is posted back. Returns at once; `done` is set once the grid holds the rows.
void StartRefresh(const std::string& connection, StringGrid& grid, std::atomic<bool>& done) {
    std::thread([connection, &grid, &done] {
        const MonitorRunResult run = RunMonitorOdbc(
            connection, 5, "select p.spid, p.status, p.cmd from master..sysprocesses p", true);
        GridFill fill = FillMonitorGrid(run.lines);
        PostToUiThread(nullptr, [fill = std::move(fill), &grid, &done] {
            ApplyOnUiThread(fill, grid);
            done = true;
            Waiting().quit();
        });
    }).detach();
}

void BM_UiGapDuringSlowAnswer(benchmark::State& state) {
    odbcstub::StubFixture stub;
    stub.WriteScript(StubScript("sleep 2000"));
    const std::string connection = stub.ConnectionString("SERVER=SYB1;UID=sa;PWD=pw");
    for (auto _ : state) {
        StringGrid grid(2, 2);
        std::atomic<bool> done{false};
        LoopPauseMeter meter;
        StartRefresh(connection, grid, done);
        if (!done) Waiting().exec();
        state.counters["longest_gap_ms"] = meter.LongestMs();
        if (grid.RowCount() != 3) state.SkipWithError("the rows did not arrive");
    }
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleMonitorCpu(benchmark::State& state) {
    odbcstub::StubFixture stub;
    stub.WriteScript(StubScript(""));
    const std::string connection = stub.ConnectionString("SERVER=SYB1;UID=sa;PWD=pw");
    for (auto _ : state) {
        StringGrid grid(2, 2);
        std::atomic<bool> done{false};
        int refreshes = 0;
        QTimer rate;
        rate.setInterval(5000);
        QObject::connect(&rate, &QTimer::timeout, [&] {
            if (!done && refreshes > 0) return;  // a tick during a run starts none
            done = false;
            ++refreshes;
            StartRefresh(connection, grid, done);
        });
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        rate.start();
        QEventLoop minute;
        QTimer::singleShot(60000, &minute, &QEventLoop::quit);
        minute.exec();
        rate.stop();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double wall = Seconds(std::chrono::steady_clock::now() - start);
        state.counters["cpu_percent"] = (CpuSeconds() - cpu) * 100.0 / wall;
        state.counters["refreshes"] = refreshes;
    }
}

void BM_DashboardRefresh(benchmark::State& state) {
    odbcstub::StubFixture stub;
    stub.WriteScript(StubScript(""));
    DashboardRequest request;
    request.target.server = {"SYB", 157};
    request.target.connectionString =
        stub.ConnectionString("SERVER=SYB1;UID=sa;PWD=pw") + ";database=master";
    request.target.loginTimeout = 5;
    request.checked.fill(true);
    for (auto _ : state) {
        WorkerStop stop;
        const auto start = std::chrono::steady_clock::now();
        const DashboardResult result = RefreshDashboard(request, stop);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!result.errors.empty()) state.SkipWithError(result.errors.front().c_str());
    }
}

BENCHMARK(BM_MonitorRefresh)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixOdbcIsql)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Psql)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiGapDuringSlowAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleMonitorCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardRefresh)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // unixODBC takes its driver list from the folder it first sees: the stub's, before any connect.
    odbcstub::RegisterDrivers({{"Adaptive Server Enterprise", odbcstub::DriverPath()}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
