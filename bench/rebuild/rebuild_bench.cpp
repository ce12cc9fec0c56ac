// The database rebuild of a source of 200 and 800 tables (one column, 30 rows each) between two ASE
// servers played by the stub driver, the rows going through the bcp stand-in: the bytes the process
// writes (/proc/self/io wchar) beside the size of the files it leaves (dbshrink.log and the trace
// "bcp"), the least any writer of those files writes. A run that rewrote its log and trace after each
// step would write bytes growing with the square of the tables.
//
//   rebuild_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rebuild/rebuildrun.h"
#include "common/transfer/odbctransfer.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

// What the process has passed to write() so far.
long long WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

std::string Script(int tables) {
    const std::string n = std::to_string(tables);
    return R"(
server SRC
  match prefix select user_name(uid),name from sysobjects where type = 'S'
    columns VARCHAR(30) | VARCHAR(30)
    row dbo | sysusers
  end
  match prefix select count(1) from systypes
    columns INT
    row 2
  end
  match prefix select count(1) from
    columns INT
    row 30
  end
  match prefix select user_name(uid),name,id from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255) | INT
    generate )" + n + R"( dbo | table_{n} | {n}
  end
  match prefix select user_name(uid),name from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255)
    generate )" + n + R"( dbo | table_{n}
  end
  match prefix insert tempdb..kvo_temp2_rb1
    columns VARCHAR(255) | VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30)
    generate )" + n + R"( table_{n} | id\tint NOT NULL) | default | dbo | 1 | {n} | 0 | Datarows
  end
  match any
    rowcount 0
  end
end
server TGT
  match prefix select (select max(c.value)
    columns INT | INT | INT
    row 0 | 0 | 8
  end
  match prefix select count(1) from systypes
    columns INT
    row 2
  end
  match prefix select count(1) from
    columns INT
    row 30
  end
  match any
    rowcount 0
  end
end
)";
}

class NullSink : public RebuildSink {
  public:
    void Pane(const std::string&) override {}
    void Phase(const std::string&) override {}
    void Current(const std::string&) override {}
    void Progress(int, int) override {}
};

void BM_RebuildWrites(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "FreeTDS"});
    stub.WriteScript(Script(tables));
    // The stub's own statement log is the test's, not the run's.
    ::unsetenv("VELMORA_STUB_LOG");
    clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
    for (auto _ : state) {
        TempDir dir("velmora-rebuild-bench-");
        RebuildRequest r;
        r.sourceName = "syb1";
        r.sourceDatabase = "pubs2";
        r.targetName = "syb2";
        r.targetDatabase = "pubs3";
        r.sourceVersion = "150";
        r.source.connectionString = "Driver={Adaptive Server Enterprise};Server=SRC;UID=sa;PWD=pw";
        r.source.bcp = {"SRC", "sa", "pw"};
        r.target.connectionString =
            RebuildTargetConnectionString("SYB", "FreeTDS", "", "", {"TGT", "sb", "pw2", "TGT", "5000"});
        r.target.bcp = {"TGT", "sb", "pw2"};
        r.bcpProgram = clientstandin::ToolPath("bcp");
        r.workDir = dir.path();
        r.workSuffix = "rb1";
        NullSink sink;
        const long long before = WrittenBytes();
        const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
        const long long written = WrittenBytes() - before;
        if (!out.completed || !out.failures.empty()) {
            state.SkipWithError("the rebuild did not complete");
            return;
        }
        const auto size = [&](const char* name) {
            return static_cast<long long>(std::filesystem::file_size(dir / name));
        };
        const long long files = size("dbshrink.log") + size("bcp");
        state.counters["written_bytes"] = static_cast<double>(written);
        state.counters["final_bytes"] = static_cast<double>(files);
        state.counters["written_per_final"] = static_cast<double>(written) / static_cast<double>(files);
    }
}
BENCHMARK(BM_RebuildWrites)->Arg(200)->Arg(800)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
