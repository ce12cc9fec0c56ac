// SQL pieces the administration windows share: the single-user wrap, work-table names of their own,
// and the check of box texts before they enter a statement list. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Switches `database` into (on) or out of single-user mode and stands in it: "use master", the
// sp_dboption call, "use" the database as ASE of `version` reads its name (UseDatabaseLines),
// "checkpoint", each batch followed by "go".
std::vector<std::string> SingleUserBlock(const std::string& database, bool on, int version = 0);

// The batch wrapped in the switch on and off; nothing when the database is none of `known` (the
// names master..sysdatabases lists), so a typed name never reaches the procedure call.
std::optional<std::vector<std::string>> WrapSingleUser(const std::vector<std::string>& statements,
                                                       const std::string& database,
                                                       const std::vector<std::string>& known,
                                                       int version = 0);

// A token of host, process and window key for work tables in tempdb, so two windows on one server
// keep apart; 8 hex digits, which keeps a name like "testtbl1_" + token within 30 characters.
std::string WorkTableToken(const std::string& host, long long pid, const std::string& windowKey);

// "" when the text may go into a statement list; else the message naming the box: a line break
// would split the list and a "go" line cut the batch.
std::string BoxTextProblem(const std::string& boxCaption, const std::string& text);

// Drops the tempdb table when it exists; the run connects to tempdb.
std::vector<std::string> DropTempdbTableSql(const std::string& table);
