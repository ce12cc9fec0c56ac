// Reading the client's output lines into what the Replication Server administration pages show: the
// split of a row, the database and table replication definitions, a table's columns merged into the
// definition grid, its key columns, the tables marked for replication, a subscription, and the
// entries of the "ALL" loops. A line lacking a field that a step reads (a message of the client or a
// server) is not used by that step.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/replication/rsstatements.h"

// The fields of one output row: one leading "^" dropped, split at "^", each trimmed at both ends
// (or only at the right end).
std::vector<std::string> RsFields(const std::string& line, bool trailingOnly = false);
// A line of the Replication Server's answer as Run shows it: a row (framed by "^") with every cell,
// trimmed, between " | "; any other line (a message) whole, trimmed.
std::string RsAnswerLine(const std::string& line);
// Field 0 of every line; with `unique`, each text once (letter case ignored).
std::vector<std::string> FirstFields(const RsLines& lines, bool unique);

// --- database replication definitions ----------------------------------------------------------
struct DbRepDefReading {
    bool found = false;
    std::string pserver, pdatabase;  // from the first row
    std::optional<bool> ddl;
    // Final captions ("None", "All", "In-List") of LFunctions, LTransactions, LSysProcs, LTables;
    // none where no row gave one.
    std::optional<std::string> labels[4];
    // Final states of CBoxFunctions, CBoxTransactions, CBoxSysProcs, CBoxTables.
    std::optional<bool> checks[4];
    std::vector<std::string> subsets;  // the names that enter the selection list
};
DbRepDefReading ReadDbRepDef(const RsLines& lines);

// --- table replication definitions -------------------------------------------------------------
struct RepDefReading {
    bool found = false;
    std::string pserver, pdatabase, owner, table;
    RsGrid grid;  // row 0 titles; at least eight rows
    // Radios the rows check (never unchecked by a reading).
    bool minimal = false, standbyAll = false, standbyRepDef = false;
};
RepDefReading ReadRepDef(const RsLines& lines);

// A grid with the titles and one empty data row.
RsGrid EmptyRepDefGrid();
// The column query's rows into the grid from row 1: a new definition writes the columns, a read one
// is merged by column name (types and lengths that differ marked with "->", a column the definition
// lacks added after its rows as "->name").
void MergeTableColumns(RsGrid& grid, const RsLines& lines, bool newDefinition);
// Key columns of the declared primary key (the eight col_name fields of each row, NULLs left out).
std::vector<std::string> DeclaredKeyColumns(const RsLines& lines);
// The lowest unique index id, when the table has one.
std::optional<std::string> UniqueIndexId(const RsLines& lines);
std::vector<std::string> IndexKeyColumns(const RsLines& lines);
// Each key column's rows: IsPrimaryKey "YES" stays, anything else gains "->YES*".
void MarkKeyColumns(RsGrid& grid, const std::vector<std::string>& keys);
// Column widths: 8 pixels per character of the longest cell plus 5.
std::vector<int> RsColumnWidths(const RsGrid& grid);

// The marked-tables answer (heading line first) as a four-column grid, and the tables among them.
struct MarkedTables {
    RsGrid grid;
    std::vector<std::string> tables;
};
MarkedTables ReadMarkedTables(const RsLines& lines);

// The drop texts of every definition the drop-all query lists.
RsLines DropAllText(const RsLines& lines);

// --- subscriptions -----------------------------------------------------------------------------
struct SubscriptionReading {
    bool found = false;
    std::string repdef, pserver, pdatabase, rserver, rdatabase;
    bool truncate = false;
};
SubscriptionReading ReadSubscription(const RsLines& lines);

// "field0,field1,field2" of each row, each once: the "ALL" loop's entries.
std::vector<std::string> LoopEntries(const RsLines& lines);
