// The Fragmentation tab of the ASE administration window as pure functions: which tables a command
// takes from the selected rows, the scripts of the statistics and reorg commands, the locking-scheme
// check that sets the menu, and the cluster ratio that paints a cell red. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class MaintenanceCommand {
    UpdateStatistics,
    UpdateIndexStatistics,
    UpdateAllStatistics,
    ReorgRebuild,
    ReorgReclaimSpace,
    ReorgForwardedRows,
    ReorgCompact,
};

// A table of the list with its owner: two owners may hold tables of one name.
struct OwnedTable {
    std::string owner, table;
    bool operator==(const OwnedTable&) const = default;
};

// The tables of the selected rows, each once, in grid order; a row without a table name is left out.
std::vector<OwnedTable> SelectedTables(const std::vector<OwnedTable>& rows);

// Per table: the print line and the command ("exec sp_recompile" after the statistics commands),
// each naming the table with its owner. No "go" between them: the SQL window runs the script as one
// batch. A name delimited in double quotes (ASE of `version` before 15.0) has "set quoted_identifier
// on" and "go" in front.
std::vector<std::string> MaintenanceScript(MaintenanceCommand command, const std::vector<OwnedTable>& tables,
                                           int version = 0);

// A row (beside the names line) when the owner's table is data-only locked.
std::vector<std::string> AseLockSchemeSql(const OwnedTable& table);
// Result lines of that read with names: data-only locked when a row follows the names line.
bool DataOnlyLocked(const std::vector<std::string>& resultLines);

// The ratio at the head of a cluster_ratio cell ("0.7999 DataPage"), read in the C locale; none when
// the cell is blank or does not start with a number.
std::optional<double> ClusterRatioOf(const std::string& cell);
// Strictly below 0.8: painted red.
bool PoorClusterRatio(const std::string& cell);
