// The constraints of an ASE or SQL Server table: the clauses inside CREATE TABLE (primary and unique
// keys, foreign keys, checks), and the explorer's ALTER TABLE scripts of one constraint. One gatherer
// lists a table's constraints by kind; each clause is collected whole and written commented out when
// a part of it cannot be read. Pure builders; the generators run on the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

struct ConstraintEntry {
    std::string name;
    char kind = 0;  // 'P' primary key, 'U' unique, 'F' foreign key, 'C' check
};

// The constraints of owner.table: name and kind.
std::vector<std::string> ConstraintListSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
// The kind letter of a listed row: SQL Server's xtype (PK, UQ, F, C) or ASE's letter; 0 for others.
char ConstraintKindOf(const std::string& code);

// The index of a key constraint: name, index id, segment or filegroup, fill factor, status, status2.
std::vector<std::string> KeyConstraintIndexSql(const DdlServer& server, const std::string& owner,
                                               const std::string& table, const std::string& constraint,
                                               bool primary);
// A foreign key's column ids (cells 0 to 15).
std::vector<std::string> ForeignKeyIdsSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table, const std::string& constraint);
// A foreign key's referenced table, its owner, the referenced column ids (cells 2 to 17) and, on
// SQL Server, whether deletes cascade (cell 18).
std::vector<std::string> ForeignKeyReferencesSql(const DdlServer& server, const std::string& owner,
                                                 const std::string& constraint);

// The clauses of every constraint of the table, each beginning with ",".
void ScriptTableConstraints(DdlRun& run, const std::string& owner, const std::string& table);
void ScriptPrimaryKeys(DdlRun& run, const std::string& owner, const std::string& table,
                       const std::string& constraint);
void ScriptUniqueKeys(DdlRun& run, const std::string& owner, const std::string& table,
                      const std::string& constraint);
void ScriptForeignKeyColumns(DdlRun& run, const std::string& owner, const std::string& table,
                             const std::string& constraint);
void ScriptCheckConstraint(DdlRun& run, const std::string& owner, const std::string& table,
                           const std::string& constraint);

// A check clause from the constraint's text lines.
std::vector<std::string> CheckClauseLines(const DdlServer& server, const DdlSettings& settings,
                                          const std::string& constraint,
                                          const std::vector<std::string>& text);

// The explorer's single constraints.
Status ExtractCheckConstraint(DdlHost& host, const std::string& owner, const std::string& table,
                              const std::string& constraint);
Status ExtractFkConstraint(DdlHost& host, const std::string& owner, const std::string& table,
                           const std::string& constraint);

// A primary or unique key constraint from its grid row: no catalogue read.
struct KeyConstraintRow {
    std::string name, owner, table;
    std::string keys;     // the key column text as listed ("a,b DESC")
    std::string type;     // "CLUSTERED" / "NONCLUSTERED"
    std::string segment;  // segment or filegroup
};
Status ExtractPkConstraint(DdlHost& host, const KeyConstraintRow& row);
Status ExtractUkConstraint(DdlHost& host, const KeyConstraintRow& row);
