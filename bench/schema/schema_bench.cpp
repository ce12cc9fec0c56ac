// Compare VIEW between two servers the stub driver plays, each listing N names (half of the compare
// server's differ only in letter case, half are missing on the other side): the schema window's run
// without widgets (both listings over its kept connection, then the pairing), its pairing alone, and
// unixODBC's "isql -b" fetching the same two listings (output to /dev/null). The compare's own time is
// the run less its fetch; it should grow about linearly with N.
//
// SHOW and DROP of N stored procedures through the schema window's run: the listing, then the names
// shown once each or one DROP per procedure; the time less the listing's fetch should grow linearly.
//
//   schema_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/process/process.h"
#include "schema/window/schemarun.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

const char* const kDriver = "Adaptive Server Enterprise";
const char* const kListing =
    "select convert(varchar(255),name),convert(varchar(255),user_name(uid)) from sysobjects where type = "
    "'V' "
    "and user_name(uid)='dbo' order by 1";

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One stub per size, kept for the process: the script generates the rows.
odbcstub::StubFixture& Stub(int names) {
    static std::unique_ptr<odbcstub::StubFixture> stub;
    static int made = 0;
    if (made != names) {
        stub.reset();
        stub = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{kDriver});
        const std::string n = std::to_string(names), half = std::to_string(names / 2);
        stub->WriteScript(
            "server cur1\n  match regex where type = 'V'\n    columns VARCHAR(255) | VARCHAR(255)\n"
            "    generate " +
            n +
            " view_{n} | dbo\n  end\nend\n"
            "server cmp1\n  match regex where type = 'V'\n    columns VARCHAR(255) | VARCHAR(255)\n"
            "    generate " +
            half + " VIEW_{n} | dbo\n    generate " + half + " other_{n} | dbo\n  end\nend\n" +
            // The procedures of SHOW and DROP, listed as owner and name.
            "match regex o.type = 'P'\n  columns VARCHAR(255) | VARCHAR(255)\n  generate " + n +
            " procedure_{n} | dbo\nend\n"
            "match regex ^use \nend\n");
        made = names;
    }
    return *stub;
}

SchemaRunRequest Request() {
    SchemaRunRequest q;
    q.mode = q.selection.mode = "COMPARE";
    q.server = {"SYB", "150", "pubs2"};
    q.selection.kind = "VIEW";
    q.selection.owner = "dbo";
    q.connection = std::string("DRIVER={") + kDriver + "};Server=cur1;UID=sa;PWD=pw";
    q.compareConnection = std::string("DRIVER={") + kDriver + "};Server=cmp1;UID=sa;PWD=pw";
    q.compareVersion = "150";
    q.loginTimeout = 10;
    return q;
}

void BM_SchemaCompare(benchmark::State& state) {
    const int names = static_cast<int>(state.range(0));
    Stub(names);
    double totalSum = 0, fetchSum = 0, pairingSum = 0;
    for (auto _ : state) {
        OdbcScriptRunner runner(true);
        OdbcCancel cancel;
        SchemaRunHost host(Request(), runner, cancel);
        auto start = std::chrono::steady_clock::now();
        const SchemaRunOutcome out = RunMissingCompare(host);
        const double total = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(total);
        if (out.rows.rows.size() != static_cast<size_t>(names + names / 2)) {
            state.SkipWithError("unexpected rows");
            return;
        }
        // The same two listings alone, on a fresh connection each: what the run spends fetching.
        OdbcScriptRunner fetchRunner(true);
        SchemaRunHost fetchHost(Request(), fetchRunner, cancel);
        auto f0 = std::chrono::steady_clock::now();
        const ScriptRunResult a = fetchHost.RunOn(false, {kListing});
        const ScriptRunResult b = fetchHost.RunOn(true, {kListing});
        const double fetch = Seconds(std::chrono::steady_clock::now() - f0);
        // The pairing alone, on the rows already read.
        auto p0 = std::chrono::steady_clock::now();
        std::vector<ListedObject> x, y;
        for (const auto& set : a.resultSets)
            for (const auto& row : set.rows) x.push_back({{row[0].text, row[1].text}, "0"});
        for (const auto& set : b.resultSets)
            for (const auto& row : set.rows) y.push_back({{row[0].text, row[1].text}, "0"});
        benchmark::DoNotOptimize(PairMissingObjects(CompareLayout::Owned, x, y));
        const double pairing = Seconds(std::chrono::steady_clock::now() - p0);
        totalSum += total;
        fetchSum += fetch;
        pairingSum += pairing;
        runner.Release();
        fetchRunner.Release();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = totalSum / n * 1000;
    state.counters["fetch_ms"] = fetchSum / n * 1000;
    state.counters["compare_ms"] = (totalSum - fetchSum) / n * 1000;
    state.counters["pairing_ms"] = pairingSum / n * 1000;
}

// SHOW (mode 0) or DROP (mode 1) of every stored procedure of the current server.
void BM_ProcedureShowDrop(benchmark::State& state) {
    const int names = static_cast<int>(state.range(0));
    const bool drop = state.range(1) == 1;
    Stub(names);
    SchemaRunRequest q = Request();
    q.mode = q.selection.mode = drop ? "DROP" : "SHOW";
    q.selection.kind = "STORED PROCEDURE";
    q.selection.owner = "";
    q.selection.name = "ALL";
    double totalSum = 0, fetchSum = 0;
    for (auto _ : state) {
        OdbcScriptRunner runner(true);
        OdbcCancel cancel;
        SchemaRunHost host(q, runner, cancel);
        auto start = std::chrono::steady_clock::now();
        const SchemaRunOutcome out = RunSchemaScript(host);
        const double total = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(total);
        const size_t made = drop ? host.TakeLines().size() / 2 : host.Names().size();
        if (!out.status.ok() || made != static_cast<size_t>(names)) {
            state.SkipWithError(("unexpected outcome: " + out.status.message()).c_str());
            return;
        }
        // The listing alone on a fresh connection: what the run spends fetching.
        OdbcScriptRunner fetchRunner(true);
        SchemaRunHost fetchHost(q, fetchRunner, cancel);
        auto f0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            fetchHost.RunOn(false, {"select o.name, user_name(o.uid) from sysobjects o "
                                    "where o.type = 'P'"}));
        fetchSum += Seconds(std::chrono::steady_clock::now() - f0);
        totalSum += total;
        runner.Release();
        fetchRunner.Release();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = totalSum / n * 1000;
    state.counters["fetch_ms"] = fetchSum / n * 1000;
    state.counters["own_ms"] = (totalSum - fetchSum) / n * 1000;
}

void BM_UnixOdbcIsql(benchmark::State& state) {
    const int names = static_cast<int>(state.range(0));
    Stub(names);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const char* server : {"cur1", "cmp1"}) {
            ProcessLaunch launch;
            launch.program = "/usr/bin/isql";
            launch.args = {"-b", "-k",
                           std::string("DRIVER={") + kDriver + "};Server=" + server + ";UID=sa;PWD=pw"};
            launch.stdinText = std::string(kListing) + "\n";
            launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
            launch.stderrTarget = OutputTarget::Capture();
            const ProcessResult result = RunProcess(launch);
            if (!result.status || result.exitCode != 0) {
                state.SkipWithError(
                    ("isql failed: " + result.status.message() + result.stderrText).c_str());
                return;
            }
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
    }
}

BENCHMARK(BM_SchemaCompare)
    ->Arg(10000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ProcedureShowDrop)
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({40000, 0})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({40000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_UnixOdbcIsql)
    ->Arg(10000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
