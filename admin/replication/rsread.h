// Reading the client's answers into what the Replication Server administration pages show: the
// answer of a run with headings read by its structure (its rows, each cell whole), the database and
// table replication definitions, a table's columns merged into the definition grid, its key columns,
// the tables marked for replication, a subscription, and the entries of the "ALL" loops. A row
// lacking a cell that a step reads (another set's) is not used by that step.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/replication/rsstatements.h"

// One row of an answer: its cells as isql printed them, padding kept.
using RsRow = std::vector<std::string>;
using RsRows = std::vector<RsRow>;

// What a run with headings answered, read by its structure (ResultSetReader): each result set's rows,
// every cell cut by the set's underline (isql pads each value to its column's width, so a value
// holding "^" stays one cell), and the client's and the servers' messages outside the sets. A row
// whose cells cannot be told apart is no row: it is in `unreadable`, never shifted under other titles.
struct RsAnswer {
    RsRows rows;                // every set's rows, in order
    std::vector<RsRow> titles;  // each set's titles, trimmed
    // The answer as Run shows it, in order: a row's cells, trimmed, between " | "; a message whole,
    // trimmed. Headings, underlines, blank and count lines are left out.
    RsLines shown;
    RsLines unreadable;  // as written, frame cut
};
RsAnswer ReadRsAnswer(const RsLines& output);

// The fields of one output row of a run without headings (the Replication Server's answer to
// "admin rssd_name"): one leading "^" dropped, split at "^", each trimmed at both ends.
std::vector<std::string> RsFields(const std::string& line);
// Cell 0 of every row, trimmed; with `unique`, each text once (letter case ignored).
std::vector<std::string> FirstFields(const RsRows& rows, bool unique);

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
DbRepDefReading ReadDbRepDef(const RsRows& rows);

// --- table replication definitions -------------------------------------------------------------
struct RepDefReading {
    bool found = false;
    std::string pserver, pdatabase, owner, table;
    RsGrid grid;  // row 0 titles; at least eight rows
    // Radios the rows check (never unchecked by a reading).
    bool minimal = false, standbyAll = false, standbyRepDef = false;
};
RepDefReading ReadRepDef(const RsRows& rows);

// A grid with the titles and one empty data row.
RsGrid EmptyRepDefGrid();
// The column query's rows into the grid from row 1: a new definition writes the columns, a read one
// is merged by column name (types and lengths that differ marked with "->", a column the definition
// lacks added after its rows as "->name").
void MergeTableColumns(RsGrid& grid, const RsRows& rows, bool newDefinition);
// Key columns of the declared primary key (the eight marked col_name cells of each row, NULLs left
// out, a column named "NULL" kept).
std::vector<std::string> DeclaredKeyColumns(const RsRows& rows);
// The lowest unique index id, when the table has one.
std::optional<std::string> UniqueIndexId(const RsRows& rows);
// The index's key columns (marked index_col cells, NULLs left out).
std::vector<std::string> IndexKeyColumns(const RsRows& rows);
// Each key column's rows: IsPrimaryKey "YES" stays, anything else gains "->YES*".
void MarkKeyColumns(RsGrid& grid, const std::vector<std::string>& keys);
// Column widths: 8 pixels per character of the longest cell plus 5.
std::vector<int> RsColumnWidths(const RsGrid& grid);

// The marked-tables answer (its titles, then its rows) as a four-column grid, and the tables among
// them.
struct MarkedTables {
    RsGrid grid;
    std::vector<std::string> tables;
};
MarkedTables ReadMarkedTables(const RsRow& titles, const RsRows& rows);

// The drop texts of every definition the drop-all query lists.
RsLines DropAllText(const RsRows& rows);

// --- subscriptions -----------------------------------------------------------------------------
struct SubscriptionReading {
    bool found = false;
    std::string repdef, pserver, pdatabase, rserver, rdatabase;
    bool truncate = false;
};
SubscriptionReading ReadSubscription(const RsRows& rows);

// The first three cells of each row, trimmed, each three once: the "ALL" loop's entries (name, then
// data server and table, or data server and database).
RsRows LoopEntries(const RsRows& rows);
