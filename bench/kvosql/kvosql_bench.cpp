// The repository workload of the callers, through kvosql and through the sqlite3 shell side by side:
// one process run per request, as the programs make them. Wall-clock time (the work is in the child).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "common/kvo/recordfile.h"

namespace {

// kSqliteOneTransaction: the sqlite3 shell with a run's statements inside one begin ... commit, so a
// batch of inserts commits once, as a kvosql run syncs once.
enum Tool { kKvoSql, kSqlite, kSqliteOneTransaction };

const char* Label(Tool tool) {
    return tool == kKvoSql ? "kvosql" : tool == kSqlite ? "sqlite3" : "sqlite3, one transaction";
}

const char* const kColumns[][2] = {{"server", "30"},    {"dsn", "30"},     {"user", "30"},
                                   {"pass", "60"},      {"envtype", "5"},  {"autoconn", "1"},
                                   {"confirmact", "1"}, {"savehist", "2"}, {"srvrgrp", "10"},
                                   {"version", "10"},   {"hostip", "30"},  {"port", "6"}};

class Workspace {
  public:
    explicit Workspace(Tool tool) : tool_(tool) {
        char pattern[] = "/tmp/kvobenchXXXXXX";
        dir_ = mkdtemp(pattern);
        if (tool_ == kKvoSql)
            kvo::CreateRepositoryFile(dir_ + "/velmora.sdb", "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00");
    }
    ~Workspace() { std::filesystem::remove_all(dir_); }

    // One run of the tool on one request; every statement a line of its own for kvosql.
    void Run(const std::vector<std::string>& statements) {
        std::string script;
        if (tool_ == kSqliteOneTransaction) script += "begin;\n";
        for (const std::string& s : statements) script += s + (tool_ == kKvoSql ? "\n" : ";\n");
        if (tool_ == kKvoSql) script += "go\n";
        if (tool_ == kSqliteOneTransaction) script += "commit;\n";
        std::ofstream(dir_ + "/b9.sql", std::ios::binary | std::ios::trunc) << script;
        ProcessLaunch launch;
        launch.workingDir = dir_;
        if (tool_ == kKvoSql) {
            launch.program = std::string(VELMORA_BIN) + "/kvosql";
            launch.args = {"velmora.sdb,b9.sql"};
        } else {
            launch.program = "/usr/bin/sqlite3";
            launch.args = {"velmora.sqlite", ".read b9.sql"};
            launch.stdoutTarget = OutputTarget::ToFile(dir_ + "/b9.sql.out");
        }
        // A short poll, so the wait adds little to a run of a few milliseconds.
        WaitOptions wait;
        wait.pumpInterval = std::chrono::milliseconds(1);
        RunProcess(launch, wait);
    }

    std::string Quote(const std::string& v) const {
        return tool_ == kKvoSql ? "\"" + v + "\"" : "'" + v + "'";
    }

    std::vector<std::string> CreateTable() const {
        std::string create = "create table kvo_dsns (";
        for (size_t i = 0; i < 12; ++i) {
            create += std::string(i ? ", " : " ") + kColumns[i][0] + " char(" + kColumns[i][1] + ") " +
                      (i < 4 ? "not null" : "null");
        }
        return {create + " )"};
    }
    std::string Insert(int n) const {
        const std::string k = std::to_string(n);
        return "insert into kvo_dsns values(" + Quote("srv" + k) + "," + Quote("dsn" + k) + "," +
               Quote("sa") + "," + Quote("123456789012") + "," + Quote("DEV") + "," + Quote("Y") + "," +
               Quote("N") + "," + Quote("") + "," + Quote("SYBASE") + "," + Quote("15.7") + "," +
               Quote("host" + k) + "," + Quote("5000") + ")";
    }
    std::vector<std::string> Inserts(int from, int count) const {
        std::vector<std::string> s;
        for (int i = from; i < from + count; ++i) s.push_back(Insert(i));
        return s;
    }
    std::string Where(int n) const { return " where dsn = " + Quote("dsn" + std::to_string(n)); }

  private:
    Tool tool_;
    std::string dir_;
};

// Create a kvo_dsns-like table, 200 inserts in one batch, a select with a where clause, an update of
// one row and a delete of one row: five runs.
void BM_Workload(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Workspace w(tool);
        state.ResumeTiming();
        w.Run(w.CreateTable());
        w.Run(w.Inserts(0, 200));
        w.Run({"select * from kvo_dsns" + w.Where(150)});
        w.Run({"update kvo_dsns set pass = " + w.Quote("999999") + w.Where(100)});
        w.Run({"delete from kvo_dsns" + w.Where(50)});
    }
    state.SetLabel(Label(tool));
}

// One insert run into a table that already holds N rows.
void BM_OneInsert(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    Workspace w(tool);
    w.Run(w.CreateTable());
    w.Run(w.Inserts(0, rows));
    int next = rows;
    for (auto _ : state) {
        state.PauseTiming();
        // Each timed insert lands on a table of exactly N rows: the previous one is taken out again.
        if (next > rows) w.Run({"delete from kvo_dsns" + w.Where(next - 1)});
        state.ResumeTiming();
        w.Run({w.Insert(next++)});
    }
    state.SetLabel(Label(tool));
}

}  // namespace

BENCHMARK(BM_Workload)
    ->ArgName("tool")
    ->Arg(kKvoSql)
    ->Arg(kSqlite)
    ->Arg(kSqliteOneTransaction)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneInsert)
    ->ArgNames({"tool", "rows"})
    ->ArgsProduct({{kKvoSql, kSqlite}, {50, 100, 200, 400}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
