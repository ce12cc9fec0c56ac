// Two scripts compared line by line, as the file compare window reads them ("text" delimiter,
// horizontal view): both files read from disk, the first laid out, the second matched by the exact
// and by the similar-line reader. Beside it, `diff` on the same two files (its output to /dev/null).
// The scripts repeat "go" after every statement; the second file drops a block of 100 lines every
// 2,000, adds a line every 700 and changes one in 50, so repeated lines, deleted blocks and missing
// lines are all there. Sizes: 4,000 and 16,000 lines (N and 4N) and 50,000.
//
//   compare_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "tools/compareengine.h"

namespace {

class Pair {
  public:
    explicit Pair(int lines) {
        char pattern[] = "/tmp/comparebenchXXXXXX";
        dir_ = mkdtemp(pattern);
        std::ofstream first(First(), std::ios::binary), second(Second(), std::ios::binary);
        for (int i = 0; i < lines; ++i) {
            const std::string line = i % 2 ? "go"
                                           : "select c" + std::to_string(i % 37) + " from t" +
                                                 std::to_string(i / 2) +
                                                 " where k = " + std::to_string(i % 11);
            first << line << "\n";
            if (i % 2000 >= 1000 && i % 2000 < 1100) continue;  // a deleted block
            if (i % 700 == 0) second << "print 'added " << i << "'\n";
            second << (i % 50 == 0 ? line + " or k = 0" : line) << "\n";
        }
    }
    ~Pair() { std::filesystem::remove_all(dir_); }
    std::string First() const { return dir_ + "/a.sql"; }
    std::string Second() const { return dir_ + "/b.sql"; }

  private:
    std::string dir_;
};

const Pair& PairOf(int lines) {
    static Pair small(4000), large(16000), huge(50000);
    return lines == 4000 ? small : lines == 16000 ? large : huge;
}

void Compare(benchmark::State& state, bool exact) {
    const Pair& pair = PairOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CompareState st;
        ResetForFirstFile(st);
        st.delimiter = ResolveDelimiter("text");
        ReadTextLines(pair.First(), st.firstLines);
        st.grid->SetRowCount(static_cast<int>(st.firstLines.size()) + 1);
        LoadFirstFileHorizontal(st);
        ReadTextLines(pair.Second(), st.secondLines);
        exact ? CompareExactLines(st) : CompareSecondFileHorizontal(st);
        benchmark::DoNotOptimize(st.mismatchList.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompareExact(benchmark::State& state) { Compare(state, true); }
void BM_CompareSimilar(benchmark::State& state) { Compare(state, false); }

void BM_Diff(benchmark::State& state) {
    const Pair& pair = PairOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProcessLaunch launch;
        launch.program = "/usr/bin/diff";
        launch.args = {pair.First(), pair.Second()};
        launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
        WaitOptions wait;
        wait.pumpInterval = std::chrono::milliseconds(1);
        benchmark::DoNotOptimize(RunProcess(launch, wait).exitCode);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_CompareExact)->Arg(4000)->Arg(16000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareSimilar)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Diff)->Arg(4000)->Arg(16000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The files are written and on disk before the first measure, so no write-back runs beside it.
    PairOf(4000);
    ::sync();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
