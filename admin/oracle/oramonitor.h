// The monitor catalogue of the Oracle administration window: 21 named read-only queries on the
// dynamic performance and dictionary views, four with a tuning hint. A data table; pure.
#pragma once

#include <string>
#include <vector>

struct OraMonitor {
    const char* name;
    std::vector<std::string> lines;
    const char* hint;  // "" for none
};

// The monitors in the order the drop-down lists them.
const std::vector<OraMonitor>& OraMonitors();

// The statement of a monitor named exactly `name`, closed by "order by 1;"; empty when the name is
// none of the catalogue's (a typed name runs nothing).
std::vector<std::string> OraMonitorSql(const std::string& name);
// The hint of a monitor; empty when it has none or the name is unknown.
std::string OraMonitorHint(const std::string& name);
