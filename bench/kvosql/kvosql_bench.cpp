// The repository workload of the callers, through kvosql and through the sqlite3 shell side by side:
// one process run per request, as the programs make them. Wall-clock time (the work is in the child).
// The job history's costs at scale (1,000 to 200,000 rows of qj_hist_details in the job repository):
// a batch of inserts, the History tab's "select distinct", the delete of one job's rows and the
// agent's reported lines, each insert a batch of its own in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "platform/process/process.h"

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

// The engine the build made, or the one $KVOSQL_BENCH_ENGINE names (a build kept for a before and
// after comparison).
std::string Engine() {
    const char* given = std::getenv("KVOSQL_BENCH_ENGINE");
    return given && *given ? given : std::string(VELMORA_BIN) + "/kvosql";
}

class Workspace {
  public:
    // `type` is the repository's: "BRISABASE" for the job repository and its 10000 index records.
    explicit Workspace(Tool tool, const std::string& type = "SYBASE") : tool_(tool) {
        char pattern[] = "/tmp/kvobenchXXXXXX";
        dir_ = mkdtemp(pattern);
        if (tool_ == kKvoSql)
            kvo::CreateRepositoryFile(dir_ + "/velmora.sdb",
                                      "~" + type + "~s~d~sa~pw~~~14/12/2026 10:00:00");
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
            launch.program = Engine();
            launch.args = {"velmora.sdb,b9.sql"};
        } else {
            launch.program = "/usr/bin/sqlite3";
            launch.args = {"velmora.sqlite", ".read b9.sql"};
            launch.stdoutTarget = OutputTarget::ToFile(dir_ + "/b9.sql.out");
        }
        // A short poll, so the wait adds little to a run of a few milliseconds.
        WaitOptions wait;
        wait.pumpInterval = std::chrono::milliseconds(1);
        const double before = ChildCpuMs();
        RunProcess(launch, wait);
        cpuMs_ += ChildCpuMs() - before;
    }

    // The processor time of the runs so far (user and system), which a loaded machine stretches
    // far less than their wall clock.
    double CpuMs() const { return cpuMs_; }
    static double ChildCpuMs() {
        struct rusage use {};
        getrusage(RUSAGE_CHILDREN, &use);
        return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000.0 +
               (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000.0;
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

    std::vector<std::string> CreateHistory() const {
        if (tool_ == kKvoSql) return RepositoryTableScript("qj_hist_details");
        return {
            "create table qj_hist_details (jobid int not null, proctype char(20), rundate char(10), "
            "runstart char(20), runend char(20), resultstr char(150))"};
    }
    // Row n of a history that two jobs share: job 1 and job 2 in turn, each line twice over, on 28
    // days in turn (HistoryDay).
    std::string HistoryInsert(int n) const {
        const std::string k = std::to_string(n / 4);
        return "insert into qj_hist_details values (" + std::to_string(1 + n % 2) + "," +
               Quote("AUDITING") + "," + Quote(HistoryDay(n / 4 % 28)) + "," + Quote("12/15/2026 10:00:00") +
               "," + Quote("12/15/2026 10:00:05") + "," + Quote("login sa" + k + " from host" + k + " failed") +
               ")";
    }
    // Day d (from 0) of the history: "12/01/2026" to "12/28/2026".
    static std::string HistoryDay(int d) {
        const std::string day = std::to_string(d + 1);
        return "12/" + std::string(day.size() < 2 ? "0" : "") + day + "/2026";
    }
    std::vector<std::string> HistoryInserts(int from, int count) const {
        std::vector<std::string> s;
        for (int i = from; i < from + count; ++i) s.push_back(HistoryInsert(i));
        return s;
    }
    // The statements as batches of their own: kvosql gets a "go" after each.
    std::vector<std::string> EachABatch(const std::vector<std::string>& statements) const {
        std::vector<std::string> s;
        for (const std::string& statement : statements) {
            s.push_back(statement);
            if (tool_ == kKvoSql) s.emplace_back("go");
        }
        if (tool_ == kKvoSql && !s.empty()) s.pop_back();
        return s;
    }

    const std::string& Dir() const { return dir_; }
    std::string File() const { return dir_ + (tool_ == kKvoSql ? "/velmora.sdb" : "/velmora.sqlite"); }

  private:
    Tool tool_;
    std::string dir_;
    double cpuMs_ = 0;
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

// A history of N rows, made once per tool and size and copied for each timed run.
class History {
  public:
    History(Tool tool, int rows) : w_(tool, "BRISABASE") {
        w_.Run(w_.CreateHistory());
        for (int from = 0; from < rows; from += 50000)
            w_.Run(w_.HistoryInserts(from, std::min(50000, rows - from)));
    }
    // A fresh copy of the made history, for a run that changes it: synced, so that the timed run
    // does not pay for writing the copy back (a sync of the repository is part of each kvosql run).
    void CopyTo(const Workspace& target) const {
        std::filesystem::copy_file(w_.File(), target.File(),
                                   std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(target.File().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

  private:
    Workspace w_;
};

const History& HistoryOf(Tool tool, int rows) {
    static std::map<std::pair<int, int>, std::unique_ptr<History>> made;
    std::unique_ptr<History>& h = made[{tool, rows}];
    if (!h) h = std::make_unique<History>(tool, rows);
    return *h;
}

// N inserts in one run (one batch; the sqlite3 shell in one transaction) into the empty table.
void BM_HistoryInserts(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Workspace w(tool, "BRISABASE");
        w.Run(w.CreateHistory());
        const std::vector<std::string> inserts = w.HistoryInserts(0, rows);
        state.ResumeTiming();
        w.Run(inserts);
    }
    state.SetLabel(Label(tool));
}

// The History tab's "Job Detailed" rows of one job: half the table, each line twice.
void BM_HistoryDistinct(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const History& history = HistoryOf(tool, rows);
    Workspace w(tool, "BRISABASE");
    history.CopyTo(w);
    for (auto _ : state) w.Run({"select distinct * from qj_hist_details where jobid=1"});
    state.SetLabel(Label(tool));
}

// The History tab's delete of one job's history: half the table's rows.
void BM_HistoryDelete(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const History& history = HistoryOf(tool, rows);
    Workspace w(tool, "BRISABASE");
    for (auto _ : state) {
        state.PauseTiming();
        history.CopyTo(w);
        state.ResumeTiming();
        w.Run({"delete from qj_hist_details where jobid=1"});
    }
    state.SetLabel(Label(tool));
}

// The agent storing a job's `count` reported lines into a history of N rows: one run, each insert a
// batch of its own.
void ReportedLines(benchmark::State& state, int count) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const History& history = HistoryOf(tool, rows);
    Workspace w(tool, "BRISABASE");
    const std::vector<std::string> lines = w.EachABatch(w.HistoryInserts(rows, count));
    for (auto _ : state) {
        state.PauseTiming();
        history.CopyTo(w);
        state.ResumeTiming();
        w.Run(lines);
    }
    state.counters["cpu_ms"] = benchmark::Counter(w.CpuMs() / static_cast<double>(state.iterations()));
    state.SetLabel(Label(tool));
}

// A monitoring job's 100 reported lines.
void BM_ReportedLines(benchmark::State& state) { ReportedLines(state, 100); }
// A run's 20 reported lines.
void BM_RunOf20Lines(benchmark::State& state) { ReportedLines(state, 20); }

// One statement of the History tab or the agent on a history of N rows, timed on a fresh copy when
// it changes the table.
void HistoryStatement(benchmark::State& state, const std::string& statement, bool changes) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const History& history = HistoryOf(tool, rows);
    Workspace w(tool, "BRISABASE");
    history.CopyTo(w);
    const std::string text = tool == kKvoSql ? statement : [&] {
        std::string t = statement;
        for (char& c : t)
            if (c == '"') c = '\'';
        return t;
    }();
    for (auto _ : state) {
        if (changes) {
            state.PauseTiming();
            history.CopyTo(w);
            state.ResumeTiming();
        }
        w.Run({text});
    }
    state.counters["cpu_ms"] = benchmark::Counter(w.CpuMs() / static_cast<double>(state.iterations()));
    state.SetLabel(Label(tool));
}

// The History tab's list of every job and day: the whole table.
void BM_HistoryWholeList(benchmark::State& state) {
    HistoryStatement(state, "select * from qj_hist_details where 1=1", false);
}
// The History tab's "Job Detailed" rows of one job (half the table, each line twice), at the sizes
// of the other kinds.
void BM_HistoryJobDistinct(benchmark::State& state) {
    HistoryStatement(state, "select distinct * from qj_hist_details where jobid=1", false);
}
void BM_HistoryCount(benchmark::State& state) {
    HistoryStatement(state, "select count(*) from qj_hist_details", false);
}
// The rows of one job on one day: N/56 rows.
void BM_HistoryJobDay(benchmark::State& state) {
    HistoryStatement(state, "select * from qj_hist_details where jobid=1 and rundate=\"12/05/2026\"", false);
}
// The rows of one job on one day deleted: N/56 rows.
void BM_HistoryJobDayDelete(benchmark::State& state) {
    HistoryStatement(state, "delete from qj_hist_details where jobid=1 and rundate=\"12/05/2026\"", true);
}
// The rows of the oldest week deleted: N/4 rows.
void BM_HistoryOldDelete(benchmark::State& state) {
    HistoryStatement(state, "delete from qj_hist_details where rundate < \"12/08/2026\"", true);
}

// A run of B batches of one insert each into an empty table (a monitoring job's B reported lines):
// the run's cost grows with B, not B squared.
void BM_ManyBatches(benchmark::State& state) {
    const Tool tool = static_cast<Tool>(state.range(0));
    const int batches = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Workspace w(tool, "BRISABASE");
        w.Run(w.CreateHistory());
        const std::vector<std::string> lines = w.EachABatch(w.HistoryInserts(0, batches));
        state.ResumeTiming();
        w.Run(lines);
    }
    state.SetLabel(Label(tool));
}

// 200,000 and 2,000,000 rows, and 500,000 for the growth of four times the rows.
void KindSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tool", "rows"});
    for (int rows : {200000, 500000, 2000000})
        for (int tool : {kKvoSql, kSqliteOneTransaction}) b->Args({tool, rows});
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

void HistorySizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tool", "rows"});
    for (int rows : {1000, 4000, 16000, 64000, 200000})
        for (int tool : {kKvoSql, kSqliteOneTransaction}) b->Args({tool, rows});
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_HistoryWholeList)->Apply(KindSizes);
BENCHMARK(BM_RunOf20Lines)->Apply(KindSizes);
BENCHMARK(BM_HistoryOldDelete)->Apply(KindSizes);
BENCHMARK(BM_HistoryJobDay)->Apply(KindSizes);
BENCHMARK(BM_HistoryJobDistinct)->Apply(KindSizes);
BENCHMARK(BM_HistoryCount)->Apply(KindSizes);
BENCHMARK(BM_HistoryJobDayDelete)->Apply(KindSizes);
BENCHMARK(BM_ManyBatches)
    ->ArgNames({"tool", "batches"})
    ->ArgsProduct({{kKvoSql, kSqliteOneTransaction}, {2500, 10000}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HistoryInserts)->Apply(HistorySizes);
BENCHMARK(BM_HistoryDistinct)->Apply(HistorySizes);
BENCHMARK(BM_HistoryDelete)->Apply(HistorySizes);
BENCHMARK(BM_ReportedLines)->Apply(HistorySizes);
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
