// ASE's common keys (sp_primarykey, sp_foreignkey kept in syskeys), the bindings of default objects
// and rules to a table's columns, and the explorer's scripts of one such key. Every key column id is
// looked up in one batch per key; a key whose columns cannot all be named is written commented out.
// Pure builders; the generators run on the caller's thread.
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
// The rules bound to owner.table's columns: column, rule.
std::vector<std::string> RuleBindingsSql(const DdlServer& server, const std::string& owner,
                                         const std::string& table);

// "exec sp_primarykey 't',a,b" / "exec sp_foreignkey 't','r',a,b" with "go"; the default and rule
// bindings with "go".
std::vector<std::string> PrimaryKeyLines(const std::string& table, const std::vector<std::string>& columns);
std::vector<std::string> ForeignKeyLines(const std::string& table, const std::string& referenced,
                                         const std::vector<std::string>& columns);
std::vector<std::string> DefaultBindingLines(const std::string& defaultOwner,
                                             const std::string& defaultName, const std::string& table,
                                             const std::string& column);
std::vector<std::string> RuleBindingLines(const std::string& rule, const std::string& table,
                                          const std::string& column);

// ASE only: the table's primary key and each foreign key of syskeys.
void ScriptTableKeys(DdlRun& run, const std::string& owner, const std::string& table);
void ScriptDefaultBindings(DdlRun& run, const std::string& owner, const std::string& table);
void ScriptRuleBindings(DdlRun& run, const std::string& owner, const std::string& table);

// The explorer's Primary Keys and Foreign Keys folders (ASE): one table's sp_primarykey, or its
// sp_foreignkey statements to one referenced table. An empty owner finds the table by name alone.
Status ExtractPrimaryKey(DdlHost& host, const std::string& owner, const std::string& table);
Status ExtractForeignKey(DdlHost& host, const std::string& owner, const std::string& table,
                         const std::string& referenced);
