// The Oracle window's Compare grid: OraCompareObjects on two sides of N table names each, half of
// them on both (in another case and order on the target), beside one pass that only splits the rows,
// the floor any match pays. The grid should grow with N, not N squared.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "admin/oracle/oracompare.h"
#include "admin/oracle/oralines.h"

namespace {

struct Sides {
    std::vector<std::string> source, target;
};

Sides MakeSides(int n) {
    Sides s;
    for (int i = 0; i < n; ++i) s.source.push_back("TABLE_" + std::to_string(i) + "^" + std::to_string(i));
    for (int i = n - 1; i >= 0; --i) {
        const std::string name = i % 2 ? "table_" + std::to_string(i) : "OTHER_" + std::to_string(i);
        s.target.push_back(name + "^" + std::to_string(i));
    }
    return s;
}

void BM_OraCompareObjects(benchmark::State& state) {
    const Sides s = MakeSides(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OraCompareObjects("TABLE", "ORA1", "ORA2", s.source, s.target));
    state.SetComplexityN(state.range(0));
}

void BM_SplitOnly(benchmark::State& state) {
    const Sides s = MakeSides(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t cells = 0;
        for (const std::string& l : s.source) cells += OraFields(l).size();
        for (const std::string& l : s.target) cells += OraFields(l).size();
        benchmark::DoNotOptimize(cells);
    }
}

}  // namespace

BENCHMARK(BM_OraCompareObjects)
    ->RangeMultiplier(4)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SplitOnly)->RangeMultiplier(4)->Range(1000, 16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
