// Masking pane lines: MaskSecrets on an ordinary message line, on a long line of slashes (the shape
// that once made the scan quadratic), on base64-like text and on a long server message, beside one
// plain copy of the same line, the floor any pass over the text pays.
#include <benchmark/benchmark.h>

#include <string>

#include "common/text/secrets.h"

namespace {

std::string Repeat(const std::string& piece, size_t size) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

std::string Line(int kind, size_t size) {
    switch (kind) {
        case 0:
            return Repeat("Error:12/01/2026 08:55:01: Msg 208, Level 16, State 1: Invalid object name. ",
                          size);
        case 1:
            return std::string(size, '/');
        case 2:
            return Repeat("QUJD/ZGVm+R2hp/a2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk+", size);
        default:
            return Repeat("insert into t values ('a/b', 'c@d', 'x -P y identified by'); ", size);
    }
}

const char* const kNames[] = {"message", "slashes", "base64", "sql"};

void BM_MaskSecrets(benchmark::State& state) {
    std::string line = Line(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(MaskSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_CopyLine(benchmark::State& state) {
    std::string line = Line(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        std::string copy = line;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
    state.SetLabel(kNames[state.range(0)]);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 200});
    for (int kind = 0; kind < 4; ++kind) b->Args({kind, 200000})->Args({kind, 1 << 20});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_MaskSecrets)->Apply(Sizes);
BENCHMARK(BM_CopyLine)->Apply(Sizes);

BENCHMARK_MAIN();
