#include "platform/text/keyindex.h"

#include <atomic>

namespace {

std::atomic<long long> comparisons{0};

}  // namespace

long long KeyComparisons() { return comparisons.load(std::memory_order_relaxed); }

bool CountedKeyEqual::operator()(std::string_view a, std::string_view b) const {
    comparisons.fetch_add(1, std::memory_order_relaxed);
    return a == b;
}

bool CountedKeyEqual::operator()(long long a, long long b) const {
    comparisons.fetch_add(1, std::memory_order_relaxed);
    return a == b;
}
