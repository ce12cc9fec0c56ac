// Two scripts compared line by line, as the file compare window reads them ("text" delimiter,
// horizontal view): both files read from disk, the first laid out, the second matched by the exact
// and by the similar-line reader. Beside it, `diff` on the same two files (its output to /dev/null).
// The scripts repeat "go" after every statement; the second file drops a block of 100 lines every
// 2,000, adds a line every 700 and changes one in 50, so repeated lines, deleted blocks and missing
// lines are all there. Sizes: 4,000 and 16,000 lines (N and 4N) and 50,000.
//
// Then the window itself, offscreen, on two large logs as a DBA compares them: Open File1, Open
// File2 and Do Compare with the window's defaults ("text", "Horizontal", "Exact Line Match"). Log
// lines are 39 bytes, so 5,000,000 lines make a 193 MB file; the second log changes one line in 50
// (two mismatches each: 200,000 at 5M lines). Reported per step: the longest pause of the UI
// thread's event loop (a 1 ms timer), and the process's peak RSS; beside it `diff` on the same two
// logs with its peak RSS. Peak RSS is the process's, so run one size per process:
//
//   compare_bench [--benchmark_filter=...]
//   compare_bench --benchmark_filter='BM_CompareWindow/1250000'
//   compare_bench --benchmark_filter='BM_DiffLogs/1250000'
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/looppause.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/ui/scripteddialogs.h"
#include "tools/compareengine.h"
#include "tools/diffcmp.h"

namespace {

class Pair {
  public:
    enum class Kind { Scripts, Logs };
    explicit Pair(int lines, Kind kind = Kind::Scripts) {
        char pattern[] = "/tmp/comparebenchXXXXXX";
        dir_ = mkdtemp(pattern);
        std::ofstream first(First(), std::ios::binary), second(Second(), std::ios::binary);
        if (kind == Kind::Logs) {
            WriteLogs(lines, first, second);
            return;
        }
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
    std::string Dir() const { return dir_; }
    std::string First() const { return dir_ + "/a.sql"; }
    std::string Second() const { return dir_ + "/b.sql"; }

  private:
    static void WriteLogs(int lines, std::ofstream& first, std::ofstream& second) {
        char line[96];
        for (int i = 0; i < lines; ++i) {
            std::snprintf(line, sizeof line, "2026-12-17 23:%02d:%02d.%06d spid %5d cmd %4d\n", i / 60 % 60,
                          i % 60, i, i % 9973, i % 37);
            first << line;
            if (i % 50 == 25) line[0] = '1';  // a changed line
            second << line;
        }
    }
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

int RunDiff(const Pair& pair) {
    ProcessLaunch launch;
    launch.program = "/usr/bin/diff";
    launch.args = {pair.First(), pair.Second()};
    launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
    WaitOptions wait;
    wait.pumpInterval = std::chrono::milliseconds(1);
    return RunProcess(launch, wait).exitCode;
}

void BM_Diff(benchmark::State& state) {
    const Pair& pair = PairOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RunDiff(pair));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const Pair& LogsOf(int lines) {
    static std::map<int, std::unique_ptr<Pair>> made;
    auto& pair = made[lines];
    if (!pair) pair = std::make_unique<Pair>(lines, Pair::Kind::Logs);
    return *pair;
}

double PeakRssMb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the event loop until `done`; the longest pause meanwhile, `start` included.
double PauseMs(const std::function<void()>& start, const std::function<bool()>& done) {
    LoopPauseMeter meter;
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return meter.LongestMs();
}

void BM_CompareWindow(benchmark::State& state) {
    const Pair& pair = LogsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        ScopedAppDialogs scoped(&dialogs);
        auto* w = new TFDiffCmp("bench", pair.Dir());
        w->resize(1000, 700);
        w->show();
        QCoreApplication::processEvents();
        QElapsedTimer wall;
        wall.start();
        dialogs.Answer(DialogAnswer::Accept(pair.First()));
        const auto read = [&] { return !w->Reading(); };
        state.counters["pause_read1_ms"] = PauseMs([&] { w->SBFile1Click(); }, read);
        dialogs.Answer(DialogAnswer::Accept(pair.Second()));
        state.counters["pause_read2_ms"] = PauseMs([&] { w->SBFile2Click(); }, read);
        state.counters["pause_go_ms"] =
            PauseMs([&] { w->SBGoClick(); }, [&] { return w->CBMis->count() > 0; });
        state.counters["mismatches"] = w->CBMis->count();
        state.SetIterationTime(static_cast<double>(wall.elapsed()) / 1000.0);
        state.counters["peak_rss_mb"] = PeakRssMb(RUSAGE_SELF);
        state.counters["pause_close_ms"] = PauseMs([&] { delete w; }, [] { return true; });
    }
}

void BM_DiffLogs(benchmark::State& state) {
    const Pair& pair = LogsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        benchmark::DoNotOptimize(RunDiff(pair));
        state.SetIterationTime(static_cast<double>(wall.elapsed()) / 1000.0);
        state.counters["peak_rss_mb"] = PeakRssMb(RUSAGE_CHILDREN);
    }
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
BENCHMARK(BM_CompareWindow)
    ->Arg(1250000)
    ->Arg(5000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffLogs)
    ->Arg(1250000)
    ->Arg(5000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The files are written and on disk before the first measure, so no write-back runs beside it.
    PairOf(4000);
    ::sync();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
