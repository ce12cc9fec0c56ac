// The CREATE TABLE script of ASE and SQL Server tables. The column texts are shaped on the server in
// two tempdb work tables (type with length or precision, identity, default marker, null clause,
// separator); the client cuts each text into name, type and rest, aligns them, splices in the
// default texts and adds the constraints, the trailing clauses and the companion statements. The
// explorer scripts one table and collects its lines first, so a table whose definition cannot be
// read leaves its drop commented out; the schema window scripts every table of its selection in
// each mode. Pure builders; the generators run on the caller's thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/ddlframe.h"

// Width of the column text: room for the longest names of the server.
int ColumnTextWidth(const DdlServer& server);

// The create statements of the column work table and the table work table.
// ASE 15 and later: computed columns, whose expression syscolumns.computedcol names (syscomments).
bool AseComputedColumns(const DdlServer& server);
std::vector<std::string> ColumnWorkTablesSql(const DdlServer& server, const std::string& columns,
                                             const std::string& tables);
// The insert of the column rows of the tables chosen (an empty owner: every owner; "ALL": every
// table), in table, owner and column order.
std::vector<std::string> ColumnInsertSql(const DdlServer& server, const DdlSettings& settings,
                                         const std::string& columns, const std::string& owner,
                                         const std::string& name);
// The statements that shape every column's text, then the select of the texts: rows 0 table,
// 1 text, 2 segment or filegroup, 3 owner, 4 column id, 5 sequence, 6 default id, 7 lock scheme;
// on SQL Server also 8 the column's collation (NULL for other types and computed columns) and 9 the
// system type it is stored as. The script writes the collation of every character column.
std::vector<std::string> ColumnShapingSql(const DdlServer& server, const DdlSettings& settings,
                                          const std::string& columns, const std::string& tables);
// The tables of the selection for DROP, GRANT and REVOKE: name, owner, id.
std::vector<std::string> TableListSql(const DdlServer& server, const DdlSettings& settings,
                                      const std::string& owner, const std::string& name);
// Which table's foreign key references which: referencing table id, referenced table id. DROP writes a
// referenced table after the tables that reference it.
std::vector<std::string> TableReferencesSql(const DdlServer& server, const DdlSettings& settings);
// What the column shaping writes for a computed column: its expression, of any length, is read whole
// by the client (ComputedColumnsSql) and put in its place.
inline constexpr const char* kComputedMark = "AS ?";
// The computed columns of owner.table: column id, a piece of its expression (pieces in order), 1 when
// it is kept (SQL Server 2005's PERSISTED, ASE's materialized). SQL Server 2005 on reads
// sys.computed_columns' definition, whole; before, syscomments' pieces.
std::vector<std::string> ComputedColumnsSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table);
// SQL Server: the filegroup of the table's text and image data (TEXTIMAGE_ON; from 2005 its LOB data
// space); from 2008 a second result set, the compression of each partition (DataCompressionSql).
std::vector<std::string> SqlServerTableStorageSql(const DdlServer& server, const std::string& owner,
                                                  const std::string& table);
// ASE 15 on: the partitions of the table (partition type, name, segment) in their order, then its
// partition key columns in theirs.
std::vector<std::string> AsePartitionsSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table);
// ASE storage options of a table: max rows per page, expected row size, reserve page gap, identity gap.
std::vector<std::string> StorageOptionsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
std::vector<std::string> StorageOptionLines(const OdbcRow& row);
// ASE proxy tables: the schema window's status read and the explorer's location read.
std::vector<std::string> ProxyStatusSql(const DdlServer& server, const std::string& owner,
                                        const std::string& table);
std::vector<std::string> ProxyLocationSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table);
std::vector<std::string> ProxyTableLines(const DdlServer& server, const std::string& owner,
                                         const std::string& table, const std::string& location);

// A column text cut at its first tab (name) and the first blank after it (type); the rest keeps the
// separator ("," or ")" for a table's last column).
struct ColumnText {
    std::string name, type, rest;
};
ColumnText SplitColumnText(const std::string& text);
// The rest with a column's default text in place; `text` nothing when the default was not read
// (the default part is then left out).
std::string SpliceDefault(const DdlServer& server, const std::string& rest,
                          const std::optional<std::string>& text);
// One line per column: a tab, the name and the type each padded to the longest of the table plus
// two, then the rest without a table's closing ")".
std::vector<std::string> AlignColumns(const DdlServer& server, const std::vector<ColumnText>& columns);

enum class TableFolder { Tables, SysTables };

// The explorer's script of one table: the guarded drop (Tables folder), the CREATE TABLE with its
// constraints, lock scheme, storage and segment, then on ASE the keys and the default and rule
// bindings, and the indexes. A proxy table (the list shows "Proxy") is its create proxy_table.
Status GetTable(DdlHost& host, const std::string& owner, const std::string& name, TableFolder folder,
                bool proxy = false);
// The schema window's TABLE kind in the mode of its selection (SHOW lists the table names).
Status GetTable(DdlHost& host);
