// The SQL builder's SQL: the catalogue reads that fill its owner, table and column lists, the work
// tables on the server through which it finds the columns two to four tables have in common, and the
// SELECT it generates. Names typed or picked by the user go in as literals with quotes doubled; the
// database as an identifier.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/sqltext/sqltext.h"

// The alias letter of a target table: "A" for 0 ... "Z" for 25, empty past the alphabet.
std::string AliasLetter(int index);

// Owners are schemas on SQL Server 2005 and later (`version`, the owner rule of common/sqltext).
std::vector<std::string> BuilderOwnerQuery(const std::string& typeCode, int version);
// The tables and views of an owner ("ALL": every owner) whose name starts with the filter, which
// is upper-cased ("ALL" in any case: no filter).
std::vector<std::string> BuilderTableQuery(const std::string& typeCode, int version,
                                           const std::string& owner, const std::string& filter);
std::vector<std::string> BuilderColumnQuery(const std::string& typeCode, int version,
                                            const std::string& owner, const std::string& table);

// Drops a work table when it exists (ASE and SQL Server in tempdb).
std::vector<std::string> WorkTableDrop(const std::string& typeCode, const std::string& name);
// Re-creates a column-list work table from the catalogue columns of owner.table (the session
// database's, matched by owner and name).
std::vector<std::string> ColumnListTableScript(const std::string& typeCode, int version,
                                               const std::string& database, const std::string& owner,
                                               const std::string& table, const std::string& name);
// Re-creates a common-column table: the rows of `first` whose column and type names occur in `second`.
std::vector<std::string> CommonColumnTableScript(const std::string& typeCode, const std::string& target,
                                                 const std::string& first, const std::string& second);
std::vector<std::string> CommonColumnReadScript(const std::string& typeCode, const std::string& name);
std::vector<std::string> WorkTableCleanup(const std::string& typeCode,
                                          const std::vector<std::string>& names);

// The common-column tables of n target tables (2 to 4), in their order, with the indexes (from 0)
// of the two tables of each pair.
struct BuilderPair {
    std::string table;
    int first = 0;
    int second = 0;
};
std::vector<BuilderPair> BuilderPairs(int tableCount);

// "select", the columns ("alias.name" as picked, the name an identifier), the FROM lines of the
// tables ("owner.table", each part and the database as identifiers of the dialect and `version`, the
// normalised one) with their aliases (a missing alias is empty), "where 1 = 1".
std::vector<std::string> BuilderSelectText(const std::string& typeCode, int version,
                                           const std::string& database,
                                           const std::vector<std::string>& tables,
                                           const std::vector<std::string>& aliases,
                                           const std::vector<std::string>& columns);
std::string BuilderJoinLine(const std::string& typeCode, int version, const std::string& firstAlias,
                            const std::string& secondAlias, const std::string& column);
// The quoted_identifier frame of the query: on before it and off after it where it needs them (ASE
// before 15.0 with a delimited name among the tables, the picked columns and the join columns), else
// nothing.
SettingsFrame BuilderSettings(const std::string& typeCode, int version, const std::vector<std::string>& tables,
                              const std::vector<std::string>& columns,
                              const std::vector<std::string>& joinColumns);

// The lines the builder reads from a client's output: its count and feedback lines left out
// (" AFFECTED", " SELECTED", " CREATED.", " DROPPED."), each split at "^" and field 0 trimmed.
std::vector<std::string> BuilderNames(const std::vector<std::string>& lines);
