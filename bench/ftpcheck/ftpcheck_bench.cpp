// The FTP window's overwrite check before an upload or a copy between hosts: N names checked against
// a long listing of K lines, as the window asks (one name set a check), beside the same answers from
// a scan of the whole listing per name (what each name used to cost).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/ftp/ftphosts.h"
#include "tools/ftplogic.h"

namespace {

std::vector<std::string> Listing(int lines) {
    std::vector<std::string> listing = {"total " + std::to_string(lines)};
    for (int i = 0; i < lines; ++i)
        listing.push_back("-rw-r--r--   1 sybase dba  10485760 Dec 15 07:00 dump " + std::to_string(i) +
                          ".dmp");
    return listing;
}

// Half the names are in the listing, half are not.
std::vector<std::string> Names(int names, int lines) {
    std::vector<std::string> out;
    for (int i = 0; i < names; ++i)
        out.push_back("dump " + std::to_string(i % 2 ? i * (lines / names) : lines + i) + ".dmp");
    return out;
}

void BM_OverwriteCheck(benchmark::State& state) {
    const std::vector<std::string> listing = Listing(static_cast<int>(state.range(1)));
    const std::vector<std::string> names =
        Names(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const ListingNames listed(listing);
        int held = 0;
        for (const std::string& n : names) held += listed.Holds(n);
        benchmark::DoNotOptimize(held);
    }
}

// Reference: the listing copied and scanned whole for every name.
void BM_OverwriteCheckScanPerName(benchmark::State& state) {
    const std::vector<std::string> listing = Listing(static_cast<int>(state.range(1)));
    const std::vector<std::string> names =
        Names(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        int held = 0;
        for (const std::string& n : names) {
            const std::vector<std::string> copy = listing;
            for (const std::string& line : copy) {
                if (line.rfind("total", 0) != 0 && ExtractListingName(line) == n) {
                    ++held;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(held);
    }
}

}  // namespace

BENCHMARK(BM_OverwriteCheck)->Args({200, 2000})->Args({1000, 50000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverwriteCheckScanPerName)
    ->Args({200, 2000})
    ->Args({1000, 50000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
