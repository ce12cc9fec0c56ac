// What a table needs after its CREATE TABLE, in one list every path writes (the explorer, the schema
// window, the rebuild) and the rebuild checks: ASE's common keys (sp_primarykey, sp_foreignkey kept in
// syskeys), the bindings of default objects and rules to its columns, SQL Server's check constraints
// kept disabled or untrusted; beside it the state and order of a trigger, written after the trigger,
// and the explorer's scripts of one key. Every key column id is looked up in one batch per key; a key
// whose columns cannot all be named is written commented out. Pure builders; the generators run on
// the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// syskeys rows of owner.table: type 1 (primary) key1..key8; type 2 (foreign) with the referenced
// table first.
std::vector<std::string> PrimaryKeyRowsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
std::vector<std::string> ForeignKeyRowsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
// The column ids of a syskeys or sysreferences row from cell `first` on: NULL, empty and 0 cells
// are passed over.
std::vector<long long> KeyIdsOf(const OdbcRow& row, size_t first);

// The defaults bound to owner.table's columns that are default objects (their text matches the
// host's create pattern): default name, its owner, column.
std::vector<std::string> DefaultBindingsSql(const DdlServer& server, const DdlSettings& settings,
                                            const std::string& owner, const std::string& table);
// The rules bound to owner.table's columns: column, rule, the rule's owner.
std::vector<std::string> RuleBindingsSql(const DdlServer& server, const std::string& owner,
                                         const std::string& table);

// A default or rule as sp_bindefault and sp_bindrule name it, 'owner.name', and a column, 'owner.
// table.column' (an empty owner left out), through ObjectPathArg: named whole, another owner's object
// of the name is never taken for it, under setuser or not, and a name holding a dot or a blank is
// split where its parts end.
std::string BoundObjectArg(const DdlServer& server, const std::string& owner, const std::string& name);
std::string BoundColumnArg(const DdlServer& server, const std::string& owner, const std::string& table,
                           const std::string& column);

// "exec sp_primarykey 't',a,b" / "exec sp_foreignkey 't','r',a,b" with "go"; the default and rule
// bindings of a column with "go".
std::vector<std::string> PrimaryKeyLines(const std::string& table, const std::vector<std::string>& columns);
std::vector<std::string> ForeignKeyLines(const std::string& table, const std::string& referenced,
                                         const std::vector<std::string>& columns);
std::vector<std::string> DefaultBindingLines(const DdlServer& server, const std::string& defaultOwner,
                                             const std::string& defaultName, const std::string& tableOwner,
                                             const std::string& table, const std::string& column);
std::vector<std::string> RuleBindingLines(const DdlServer& server, const std::string& ruleOwner,
                                          const std::string& rule, const std::string& tableOwner,
                                          const std::string& table, const std::string& column);

// ASE only: the table's primary key and each foreign key of syskeys.
void ScriptTableKeys(DdlRun& run, const std::string& owner, const std::string& table);
void ScriptDefaultBindings(DdlRun& run, const std::string& owner, const std::string& table);
void ScriptRuleBindings(DdlRun& run, const std::string& owner, const std::string& table);

// The one list: what follows a table's CREATE TABLE (and its "go"), in this order: ScriptTableKeys,
// ScriptDefaultBindings, ScriptRuleBindings, ScriptCheckStates (constraints.h). The caller frames it as
// the table.
void ScriptTableCompanions(DdlRun& run, const std::string& owner, const std::string& table);

// ---- a trigger's state ---------------------------------------------------------------------------

// The table of trigger owner.name, its owner, whether the trigger is disabled, and (SQL Server 2000 on)
// whether it fires first or last for insert, update and delete: table owner, table, disabled, then
// six 0/1 cells in that order. ASE keeps the state in its table's sysstat2 bits and, from 16.0, in
// the sysconstraints row of a second or later trigger of an action (AseTriggerDisabledSql).
std::vector<std::string> TriggerStateSql(const DdlServer& server, const std::string& owner,
                                         const std::string& trigger);
// The statements of a TriggerStateSql row: "alter table ... disable trigger" and SQL Server's
// sp_settriggerorder, each with "go"; none for an enabled trigger of no order.
std::vector<std::string> TriggerStateLines(const DdlServer& server, const std::string& owner,
                                           const std::string& trigger, const OdbcRow& row);
// Reads and writes them: after the trigger's CREATE TRIGGER, which makes it enabled and of no order.
void ScriptTriggerState(DdlRun& run, const std::string& owner, const std::string& trigger);

// The explorer's Primary Keys and Foreign Keys folders (ASE): one table's sp_primarykey, or its
// sp_foreignkey statements to one referenced table. An empty owner finds the table by name alone.
Status ExtractPrimaryKey(DdlHost& host, const std::string& owner, const std::string& table);
Status ExtractForeignKey(DdlHost& host, const std::string& owner, const std::string& table,
                         const std::string& referenced);
