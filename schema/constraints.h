// The constraints of an ASE or SQL Server table: the clauses inside CREATE TABLE (primary and unique
// keys, checks), the foreign keys as ALTER TABLE statements after the tables, and the explorer's
// ALTER TABLE scripts of one constraint. One gatherer lists a table's constraints by kind; each
// clause is collected whole and written commented out when a part of it cannot be read. Pure builders; the generators run on the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "common/sqltext/referential.h"
#include "schema/ddlframe.h"

// Whether SQL Server checks a foreign key or check constraint (ASE always does): disabled (NOCHECK
// CONSTRAINT), untrusted (added WITH NOCHECK, or disabled, or NOT FOR REPLICATION: rows it never
// checked may break it), and NOT FOR REPLICATION. A constraint written otherwise than read refuses the
// source's rows on a load (Msg 547) or fires where it did not.
struct ConstraintState {
    bool disabled = false;
    bool notTrusted = false;
    bool notForReplication = false;
};

struct ConstraintEntry {
    std::string name;
    char kind = 0;  // 'P' primary key, 'U' unique, 'F' foreign key, 'C' check
    ConstraintState state;
};

// The constraints of owner.table: name and kind; on SQL Server also the ConstraintState cells.
std::vector<std::string> ConstraintListSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
// SQL Server: the ConstraintState cells of one constraint (disabled, not trusted, not for replication).
std::vector<std::string> ConstraintStateSql(const DdlServer& server, const std::string& owner,
                                            const std::string& constraint);
// The state of a row from cell `first` on (every flag false on ASE).
ConstraintState ConstraintStateOf(const DdlServer& server, const OdbcRow& row, size_t first);
// "ALTER TABLE t NOCHECK CONSTRAINT c" and "go" for a disabled constraint, else nothing.
std::vector<std::string> DisabledConstraintLines(const DdlServer& server, const std::string& owner,
                                                 const std::string& table, const std::string& constraint,
                                                 const ConstraintState& state);
// SQL Server: each check constraint of the table that the server keeps untrusted as "ALTER TABLE ...
// WITH NOCHECK ADD CONSTRAINT ... CHECK", then "NOCHECK CONSTRAINT" for a disabled one; the CREATE
// TABLE leaves them out (ScriptTableConstraints), since a check made with the table is trusted and
// would refuse the rows the source holds. Part of the table's companions (ScriptTableCompanions).
void ScriptCheckStates(DdlRun& run, const std::string& owner, const std::string& table);
// The kind letter of a listed row: SQL Server's xtype (PK, UQ, F, C) or ASE's letter; 0 for others.
char ConstraintKindOf(const std::string& code);

// The index of a key constraint: name, index id, segment or filegroup, fill factor, status, status2.
std::vector<std::string> KeyConstraintIndexSql(const DdlServer& server, const std::string& owner,
                                               const std::string& table, const std::string& constraint,
                                               bool primary);
// A foreign key's column ids (cells 0 to 15).
std::vector<std::string> ForeignKeyIdsSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table, const std::string& constraint);
// A foreign key's referenced table, its owner, the referenced column ids (cells 2 to 17) and its
// delete and update action codes (cells 18 and 19; 0 on ASE, which has none).
std::vector<std::string> ForeignKeyReferencesSql(const DdlServer& server, const std::string& owner,
                                                 const std::string& constraint);
// The actions of a ForeignKeyReferencesSql row.
ReferentialRule ForeignKeyRuleOf(const DdlServer& server, const OdbcRow& row);

// What the constraints of one table give besides their clauses: foreign keys are not written inside
// CREATE TABLE, which fails while the referenced table does not exist yet (name order, a self or
// circular reference), but as ALTER TABLE ... ADD CONSTRAINT statements that follow every table of
// the run. The status is an error naming what could not be read (the list, or a clause written
// commented out); `quotedIdentifiers`: a name in them is delimited in double quotes.
struct TableConstraints {
    Status status;
    std::vector<std::string> foreignKeys;
    bool quotedIdentifiers = false;
};

// The primary, unique and check clauses of the table, each beginning with ","; the foreign keys in
// the result, written as the server keeps them (WITH NOCHECK, NOT FOR REPLICATION, NOCHECK
// CONSTRAINT); a check the server keeps untrusted is left to ScriptCheckStates. Each routine returns
// false when its clause was written commented out. `columns`: the table's column names, which a
// check's text keeps as names (DdlRun::CatalogueText).
TableConstraints ScriptTableConstraints(DdlRun& run, const std::string& owner, const std::string& table,
                                        const std::vector<std::string>& columns);
bool ScriptPrimaryKeys(DdlRun& run, const std::string& owner, const std::string& table,
                       const std::string& constraint);
bool ScriptUniqueKeys(DdlRun& run, const std::string& owner, const std::string& table,
                      const std::string& constraint);
bool ScriptForeignKeyColumns(DdlRun& run, const std::string& owner, const std::string& table,
                             const std::string& constraint, TableConstraints& out,
                             const ConstraintState& state = {});
bool ScriptCheckConstraint(DdlRun& run, const std::string& owner, const std::string& table,
                           const std::string& constraint, const std::vector<std::string>& columns,
                           const ConstraintState& state = {});

// A check clause from the constraint's text lines; SQL Server's NOT FOR REPLICATION before the text.
std::vector<std::string> CheckClauseLines(const DdlServer& server, const DdlSettings& settings,
                                          const std::string& constraint,
                                          const std::vector<std::string>& text,
                                          const ConstraintState& state = {});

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
