// The server health dashboard's statements and arithmetic: the six process panels per kind, the
// Replication Server panel commands and RSSD statements, the gauge and chart statements, and the
// figures the gauges and charts show. Pure functions of plain values.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monitoring/monitorsql.h"

// "Top25Users", "Top25DiskIO", "Top25CpuIO", "Blocked", "Running" or "Locks" for ASE, SQL Server or
// Oracle; empty for any other word.
std::vector<std::string> BuildPanelQuery(const MonitorServer& server, const std::string& word);

// The Replication Server panel of a number (1 to 6): its word and its lines ("go" last); panels 5
// and 6 run on the RSSD. Empty for an RSSD database that is no plain name.
std::string RepPanelWord(int panel);
std::vector<std::string> RepPanelScript(int panel, const MonitorServer& server, const std::string& rssdDatabase);

// The connection gauge: the configured number and the number in use.
std::vector<std::string> ConfiguredConnectionsQuery(const MonitorServer& server, const std::string& rssdDatabase);
std::vector<std::string> UsedConnectionsQuery(const MonitorServer& server);
std::vector<std::string> ResourceQuery();
std::vector<std::string> NetworkQuery();
// Empty where the kind has no memory chart.
std::vector<std::string> MemoryQuery(const MonitorServer& server);

// A result line as name and value: the text before the first "^" and after it, trimmed; a line of
// one field is the value alone. `value` false when it is no whole number.
struct NameValue {
    std::string name;
    long long value = 0;
    bool number = false;
};
NameValue ReadNameValue(const std::string& line);

struct ConnectionGauge {
    std::string configuredText, usedText, percentText;
    int percent = 0;
    int maximum = 0, position = 0;  // the bar
    bool red = false;               // above 75 %
};
// A configured number of 0 (self-tuning) shows "0%" and an empty green bar.
ConnectionGauge MakeConnectionGauge(long long configured, long long used);

// The server's cumulative tick counters (@@cpu_busy, @@idle, @@io_busy) at one reading.
struct ResourceCounters {
    long long busy = 0, idle = 0, io = 0;
};
// The three counters from the resource query's result lines (title line first); none unless all
// three were read as whole numbers.
std::optional<ResourceCounters> ReadResourceCounters(const std::vector<NameValue>& values);
// How the interval between two readings was spent, in whole percent: each counter's growth over the
// growth of all three. None without an interval to measure: no earlier reading, a counter that fell
// (the server restarted, or a counter wrapped) or no tick between the two.
struct ResourceShares {
    int cpuBusy = 0, cpuIdle = 0, ioBusy = 0;
};
std::optional<ResourceShares> ShareOfInterval(const std::optional<ResourceCounters>& previous,
                                              const ResourceCounters& now);

// The network chart's points: each counter's growth since the previous reading (the server's
// @@pack_received and the others count from its start). None without an interval: no earlier
// reading, or a counter that fell (a restart) or is missing from either reading.
using NamedCounts = std::vector<std::pair<std::string, long long>>;
std::optional<NamedCounts> GrowthOfInterval(const std::optional<NamedCounts>& previous,
                                            const NamedCounts& now);

// The memory chart's points from its result rows (title line first); ASE adds "unused" only when a
// total ("max memory", "total memory") was read.
std::vector<std::pair<std::string, long long>> MemoryPoints(const MonitorServer& server,
                                                            const std::vector<std::string>& lines);

// The colour of a chart point by its position: 0xRRGGBB.
unsigned PointColour(size_t position);
