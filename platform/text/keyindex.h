// Sets and maps of text keys for the lists that are built once per rebuild (today's jobs, the ids of
// a history): one look-up a row instead of a search of the list so far. Each look-up counts the keys
// it compares, so a test can tell a list built by a search per row (N x N comparisons) from one built
// through a set (about N) by counts, without a clock.
//
// Threading: any thread; the count is the process's, kept relaxed.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The key comparisons every KeyIndex and KeySet made so far in this process.
long long KeyComparisons();

struct CountedKeyEqual {
    bool operator()(std::string_view a, std::string_view b) const;
    bool operator()(long long a, long long b) const;
};

template <class Value>
using KeyIndex = std::unordered_map<std::string, Value, std::hash<std::string>, CountedKeyEqual>;
using KeySet = std::unordered_set<std::string, std::hash<std::string>, CountedKeyEqual>;
// The same for numeric ids (the agent's pending history rows).
template <class Value>
using IdIndex = std::unordered_map<long long, Value, std::hash<long long>, CountedKeyEqual>;
using IdSet = std::unordered_set<long long, std::hash<long long>, CountedKeyEqual>;
