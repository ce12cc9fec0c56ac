// Indexes of ASE and SQL Server tables that no constraint carries: one listing read and one writer
// of CREATE INDEX statements, used by the table script, the single-index script of the explorer and
// the schema window's INDEX and TBLINDEX kinds. The listing reads sysindexes in one select and the
// kind words (unique, clustered or not, the ASE duplicate option) come from the status bits. Pure
// builders and writers; the generators run on the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"
#include "schema/keycolumns.h"

// Which indexes a listing takes; an empty field takes every value.
struct IndexFilter {
    std::string owner;
    std::string table;
    std::string index;
    // Cell 3 is the index's own creation date on ASE (null before 12.5, which keeps none) instead
    // of the table's: what the explorer's index list shows.
    bool indexCrdate = false;
};

// "use" lines (when the host wants them) and the select of the indexes; rows: 0 index, 1 owner,
// 2 table, 3 creation date, 4 index id, 5 status, 6 status2 (ASE; 0 on SQL Server), 7 segment or
// filegroup, 8 fill factor, 9 reserve page gap (ASE), 10 maximum rows per page (ASE), 11 (SQL Server)
// 1 for an index built only under ARITHABORT ON, ordered by index, owner and table. Indexes of primary-key and unique constraints are left out, and on
// SQL Server statistics and hypothetical indexes.
std::vector<std::string> IndexListSql(const DdlServer& server, const DdlSettings& settings,
                                      const IndexFilter& filter);

struct IndexRow {
    std::string name, owner, table;
    std::string kind;       // "unique Clustered", "NonClustered" ...
    std::string dupOption;  // ASE: "ignore_dup_key", "ignore_dup_row", "allow_dup_row" or ""
    std::string segment;    // ASE segment or SQL Server filegroup (from 2005 its data space)
    // SQL Server 2005 on (ReadIndexDetails): the partitioning column when the data space is a
    // partition scheme, the included columns and (2008 on) a filtered index's WHERE.
    std::string partitionColumn, filter;
    std::vector<std::string> included;
    std::string compression;  // 2008 on: its DATA_COMPRESSION option (DataCompressionOption), if any
    long long indexId = 0;
    long long status = 0;
    long long fillFactor = 0;
    long long reservePageGap = 0;
    long long maxRowsPerPage = 0;
    // SQL Server: an index of an indexed view or over a computed column, which the server builds
    // only under ARITHABORT ON (as it does a filtered one); the statement sets it for itself.
    bool arithAbort = false;
};

IndexRow IndexRowOf(const DdlServer& server, const OdbcRow& row);
// SQL Server 2005 and later: the partitioning column and the filter of one index of owner.table,
// then its included columns in their order, and from 2008 its partitions' compression.
std::vector<std::string> IndexDetailsSql(const DdlServer& server, const std::string& owner,
                                         const std::string& table, long long indexId);
// Fills those of `row` on SQL Server 2005 and later (nothing elsewhere): without them a partitioned
// index would be written for the wrong place, a filtered unique index unique over every row.
void ReadIndexDetails(DdlRun& run, IndexRow& row);
// The duplicate option of an index row as the grid shows it ("with ignore_dup_key") or as a word.
std::string DupOptionWord(const std::string& text);

// Explorer: the table script and the single-index script. Schema: the INDEX kind. SchemaTable: the
// TBLINDEX kind. Recreate: the administration window's re-creation (only the fill factor, the
// duplicate option and the no-recompute of status 16777218 in its WITH list).
enum class IndexStyle { Explorer, Schema, SchemaTable, Recreate };

// The statement of one index with its key text, ending with its "go" line; QuotedPart of IndexNames
// sets quoted_identifier ahead where it needs it.
std::vector<std::string> IndexStatementLines(const DdlServer& server, IndexStyle style, const IndexRow& row,
                                             const std::string& keyText);
// The names an index's statement writes: owner, table, index, key columns and its segment.
std::vector<std::string> IndexNames(const IndexRow& row, const std::vector<std::string>& keys);

// The indexes of one table (explorer form), read and written with their key columns.
void ScriptIndexesOfTable(DdlRun& run, const std::string& owner, const std::string& table);

// The schema window's INDEX kind: SHOW lists "index->table" names, DROP and CREATE script the
// indexes of the selection's owner (every owner when empty); the name "index->table" or "ALL".
Status ScriptIndexes(DdlHost& host);
// The schema window's TBLINDEX kind: CREATE and DROP for the indexes of the selected table or, with
// "ALL", of every table of the owner.
Status ScriptTableIndexes(DdlHost& host);

// The administration window's Recreate Index of one owner's table: per index its drop and
// re-creation, framed by setuser for an owner other than dbo. Another owner's table of the same name
// keeps its indexes; an empty owner or name scripts nothing. An index whose key columns cannot be
// read is left out whole (neither dropped nor created) with an "Error:" note.
Status ScriptIndexes(DdlHost& host, const std::string& owner, const std::string& table);
// The settings that member runs with: every read in the window database by connection, the key
// reads after "set nocount on", a failed read yielding no rows so the next table still runs.
DdlSettings RecreateIndexSettings();

// The explorer's single index from its grid row: a guarded drop and the statement, framed by
// setuser for an owner other than dbo.
Status ExtractIndex(DdlHost& host, const IndexRow& row);
