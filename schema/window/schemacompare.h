// The schema window's compares, as pure functions over plain rows: the listing of one kind on a
// server, the pairing of two listings into the compare grid's rows (objects missing on either side,
// row counts, ASE database sizes), and the structure compare of tables, databases and source objects
// line by line. The window reads both servers and hands the rows here; the grid shows what comes
// back. Any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/odbc/odbc.h"

using GridRow = std::vector<std::string>;

// What a run of a compare puts into the grid below its title row, with the counts the window shows.
struct CompareRows {
    std::vector<GridRow> rows;  // cells from column 0 (the row number) on
    int ok = 0;
    int mismatch = 0;
};

// ---- missing objects ---------------------------------------------------------------------------

// The choice a compare listing is built from. An owner of "" lists every owner; a name of "" or
// "ALL" (any case) every object of the kind.
struct CompareChoice {
    std::string serverKind;  // "SYB" ASE; any other code is read as SQL Server
    std::string version;     // the listed server's normalised version
    std::string database;    // the session database (ROLE and SEGMENT name it)
    std::string kind;
    std::string owner;
    std::string name;
    bool replicatedOnly = false;  // ASE TABLE: only tables marked for replication
    std::string workTable;        // ASE DATABASE: the host's sizes work table, unqualified
};

// The grid layout of a missing-objects compare. Owned: objects listed with their owner (name, owner).
enum class CompareLayout { Plain, Owned, Table, AseDatabase, Index };
CompareLayout MissingObjectsLayout(const std::string& serverKind, const std::string& kind);
// Row 0 of the compare grid: the titles and column widths of the mode and kind.
struct CompareTitles {
    GridRow titles;
    std::vector<int> widths;  // of columns 1 on
};
// What the two sides of a compare are called: the session's server and database, the compare data
// source and its database, and the chosen owner and object name ("ALL" or "" for every object).
struct CompareSides {
    std::string server, database;
    std::string compareSource, compareDatabase;
    std::string owner, name;
};
// A structure compare of one named table, view, trigger or procedure titles each side with the
// object's full name (server.database.owner.name); every other run with the server names.
CompareTitles CompareGridTitles(bool structure, const std::string& serverKind, const std::string& kind,
                                const CompareSides& sides);

// The listing of a kind on one server; empty when the kind cannot be compared (it has no listing).
// Names come whole, as long as the server takes them. Columns: TABLE, RULE, STORED PROCEDURE, TRIGGER
// and VIEW name, owner; INDEX index, table, owner; ASE DATABASE name, data MB, log MB; others name.
std::vector<std::string> MissingObjectsSql(const CompareChoice& choice);
// The Oracle listing of a kind for one side's owner (empty: every owner the login sees); empty for
// the kinds that have none. Columns: name, then num_rows for TABLE. Tables and indexes as the
// generators read them on that side's `version`: no object of the recycle bin, no index a key brings.
std::vector<std::string> OracleMissingObjectsSql(const std::string& kind, const std::string& owner,
                                                 const std::string& name, int version = 0);
// "Count OK" when both sides listed as many objects, else "Count Mismatch".
std::string CountCheckText(size_t current, size_t compare);
// The ASE database sizes' work table dropped when it exists (before and after the listing).
std::vector<std::string> SizesTableDropSql(const std::string& workTable);
// One "select count(1)" per table, each a result set of its own, table names quoted as the server
// kind wants them.
std::vector<std::string> RowCountSql(const std::string& serverKind,
                                     const std::vector<std::pair<std::string, std::string>>& ownerTables,
                                     int version = 0);

// One listed object: its cells as the listing gave them (trailing blanks trimmed) and, for tables
// with row counts, the count ("0" when not counted).
struct ListedObject {
    std::vector<std::string> cells;
    std::string count = "0";
};
std::vector<ListedObject> ListedObjects(const std::vector<OdbcRow>& rows);

// Pairs the compare server's objects with the current server's by owner and name, each current object
// with one compare object at most: every exact twin first, then among the objects left one that
// differs in letter case only, the first current object of a key winning. Each side keeps its own
// spelling, owner-qualified where the listing has owners; a pairing by letter case alone is a
// difference: " ***" after the compare name (" ??***" for indexes), counted as a mismatch. Objects
// only the compare server has follow after the others.
CompareRows PairMissingObjects(CompareLayout layout, const std::vector<ListedObject>& current,
                               const std::vector<ListedObject>& compare);

// ---- structure ---------------------------------------------------------------------------------

// The column list of one table in column order: name, type, length, prec, scale, segment,
// identity flag, null flag, default text (ASE "KB" for none, SQL Server NULL), and on SQL Server the
// collation (from 2000, `version` the normalised version, 0 unknown) and the column id, which orders
// the rows but is no part of a column's line.
std::vector<std::string> TableColumnsSql(const std::string& serverKind, int version,
                                         const std::string& owner, const std::string& table);
// The tables, views, triggers or procedures ("U", "V", "TR", "P") a structure compare walks: whole
// names (as long as the server of this normalised version takes them) and owners.
std::vector<std::string> StructureObjectsSql(const std::string& serverKind, const std::string& version,
                                             const std::string& database, const std::string& typeCode,
                                             const std::string& owner, const std::string& name);
// One column's line: name, type as the shared column model writes it (upper case; a character
// type's length in characters or (max), NUMERIC and DECIMAL with precision and scale, SQL Server's
// datetime2, time and datetimeoffset with their scale), "IDENTITY" for an identity column of any
// type, SQL Server's collation, the default's whole text, and the null word: on ASE from the status bit
// 8, on SQL Server from isnullable.
std::string TableColumnLine(const OdbcRow& row, bool ase);
// A table's lines: a line per column and, on ASE, "ON " + the segment.
std::vector<std::string> TableStructureLines(const std::vector<OdbcRow>& rows, bool ase);

// A stored text, its pieces joined in order as they are, split at its own line breaks (CR LF, LF or
// CR), each line trimmed at both ends, empty lines left out.
std::vector<std::string> NormalisedSourceLines(const std::vector<std::string>& pieces);

// One side of an object in a structure compare: its lines, or why they could not be read.
struct StructureSide {
    StructureSide(std::vector<std::string> read = {}) : lines(std::move(read)) {}
    static StructureSide NotRead(const std::string& reason);
    std::vector<std::string> lines;
    std::string notRead;  // empty when read
};

// One object of a structure compare: a label row "< name >" on both sides with "OK" or "MisMatch",
// then the two sides' lines position by position, "******" where they differ, then an empty row. A
// side that was not read shows "not read: " + the reason as its only line and the object "Failed",
// whatever the other side holds; it counts as a mismatch.
void AppendStructureBlock(CompareRows& out, const std::string& name, const StructureSide& current,
                          const StructureSide& compare);

// ASE database fragments: device, size in megabytes of the server's pages, usage code, database.
std::vector<std::string> DatabaseFragmentsSql(int version, const std::string& database);
std::string UsageWord(const std::string& code);
// The eight-column database compare: per database of either side a label row, then its fragments
// side by side, usage and size compared position by position (device names do not count). Databases
// pair as objects do: exact twins first, then names that differ in letter case only, which mark the
// compare name " ***" and the database "MisMatch".
CompareRows CompareDatabaseFragments(const std::vector<OdbcRow>& current,
                                     const std::vector<OdbcRow>& compare);
