// The main window's message pane: how long a batch of 100,000 lines holds the user-interface thread
// in one go (the handler, and the longest slice after it), how long until every line is shown, and
// what one message costs once velmora.log holds about 7.5 MB (the tick appends it).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// This thread's processor time: on a loaded machine the wall clock mostly measures the others.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Workbench {
    TFData data;
    TFParams params;
    std::unique_ptr<TFMain> form;
    Workbench() {
        FData = &data;
        FParams = &params;
        form = std::make_unique<TFMain>();
        FMain = form.get();
    }
    ~Workbench() {
        form.reset();
        FMain = nullptr;
        FData = nullptr;
        FParams = nullptr;
    }
};

std::vector<std::string> Batch(int lines) {
    std::vector<std::string> batch;
    batch.reserve(lines);
    for (int i = 0; i < lines; ++i)
        batch.push_back("Error:12/01/2026 08:55:01: Msg 208, Level 16, State 1: Invalid object name t" +
                        std::to_string(i));
    return batch;
}

void BM_PaneBatch(benchmark::State& state) {
    const std::vector<std::string> batch = Batch(static_cast<int>(state.range(0)));
    double handler = 0, longestSlice = 0, handlerCpu = 0, longestSliceCpu = 0, totalCpu = 0;
    for (auto _ : state) {
        Workbench w;
        const auto start = Clock::now();
        const double startCpu = ThreadSeconds();
        w.form->AddBatch(batch);
        handler = Seconds(Clock::now() - start);
        handlerCpu = ThreadSeconds() - startCpu;
        while (w.form->PanePendingLines() > 0) {
            const auto slice = Clock::now();
            const double sliceCpu = ThreadSeconds();
            QApplication::processEvents();
            longestSlice = std::max(longestSlice, Seconds(Clock::now() - slice));
            longestSliceCpu = std::max(longestSliceCpu, ThreadSeconds() - sliceCpu);
        }
        totalCpu = ThreadSeconds() - startCpu;
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
    state.counters["handler_ms"] = handler * 1000;
    state.counters["longest_slice_ms"] = longestSlice * 1000;
    state.counters["handler_cpu_ms"] = handlerCpu * 1000;
    state.counters["longest_slice_cpu_ms"] = longestSliceCpu * 1000;
    state.counters["total_cpu_ms"] = totalCpu * 1000;
}

void BM_LogPerMessage(benchmark::State& state) {
    Workbench w;
    // About 7.5 MB of pane lines, already in the log.
    w.form->AddBatch(Batch(75000));
    while (w.form->PanePendingLines() > 0) QApplication::processEvents();
    w.form->Timer1Timer();
    for (auto _ : state) {
        const auto start = Clock::now();
        w.form->AddMessageLine("Info one more message");
        w.form->Timer1Timer();
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
}

BENCHMARK(BM_PaneBatch)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogPerMessage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // velmora.log goes to a folder of its own.
    const QString dir = QDir::tempPath() + "/bench_messagepane";
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(dir + "/velmora.log");
    return 0;
}
