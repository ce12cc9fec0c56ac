// What the PostgreSQL fetch benchmarks share: the 8-column table on the test fixture's server, the
// rate and memory counters, and a client tool timed against the same query.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process/process.h"
#include "tests/support/pgserver/pgserver.h"

namespace benchpg {

// psqlodbc reads the whole result before the first row unless it fetches through a cursor.
inline const char* const kStreaming = "UseDeclareFetch=1;Fetch=10000;";

inline long long& Rows() {
    static long long rows = 1000000;
    return rows;
}

// Takes --rows=N off the command line.
inline void ReadRowsFlag(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rows=", 7) == 0) Rows() = std::atoll(argv[i] + 7);
}

// The 8-column select list of the tables, `g` the row number.
inline const char* const kEightColumns =
    "g as id, g * 7 as qty, 'customer ' || g as name, g::float8 / 3 as ratio, "
    "date '2026-01-01' + (g % 365) as day, md5(g::text) as hash, (g % 100)::int as bucket, "
    "'Y'::char(1) as flag";

// The shared server with `table` filled once per process from `columns` (a select list over the
// row number g); null (and the benchmark skipped) when the server cannot start or the table cannot be
// made.
inline pgserver::PgServer* ServerWithTable(benchmark::State& state, const std::string& table,
                                           const std::string& columns = kEightColumns) {
    static std::string loadedTable;
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    if (loadedTable != table) {
        loadedTable = table;
        std::string sql = "drop table if exists " + table + "; create table " + table + " as select " +
                          columns + " from generate_series(1, " + std::to_string(Rows()) + ") g";
        Status status = server->Psql(sql);
        if (status) status = server->Psql("vacuum analyze " + table);
        if (!status) {
            state.SkipWithError(status.message().c_str());
            return nullptr;
        }
    }
    return server;
}

// Rows per second over all iterations (the manual times).
inline benchmark::Counter RowRate() {
    return benchmark::Counter(static_cast<double>(Rows()), benchmark::Counter::kIsIterationInvariantRate);
}

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline void CountPeakRss(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Times a client tool writing the query's rows to /dev/null.
inline void RunTool(benchmark::State& state, ProcessLaunch launch) {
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

// unixODBC's isql in batch mode on the same connection string and query.
inline void RunUnixOdbcIsql(benchmark::State& state, pgserver::PgServer& server, const std::string& query) {
    ProcessLaunch launch;
    launch.program = "/usr/bin/isql";
    launch.args = {"-b", "-k", server.DirectConnectionString(kStreaming)};
    launch.stdinText = query + "\n";
    RunTool(state, launch);
}

}  // namespace benchpg
