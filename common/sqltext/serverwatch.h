// Statements that several windows and the job agent use to watch a server: who blocks whom, how
// full Oracle's tablespaces are, SQL Server's space figures from page counts. One place, so the
// process monitor, the dashboard, the space monitor, the explorer and the agent's checks list the
// same sessions and the same tablespaces. Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

// Oracle sessions in a lock chain: every session that waits on another and every session another
// waits on (the head, often idle in an open transaction), with SID, SERIAL#, USERNAME, STATUS,
// BLOCKING_SESSION (empty for a head), OSUSER, MACHINE and PROGRAM. From 10g (`version` 100 on)
// v$session names the blocker; before it, and for an unknown version (0), v$lock pairs a waiter with
// the holder flagged blocking on the same resource. No order line and no terminator.
std::vector<std::string> OracleBlockedSessionsSql(int version);

// Oracle tablespaces with their size and free space: `select` (a select list over the derived table
// `a`: tablespace_name, size_mb, free_mb, MB rounded to whole numbers) over the permanent tablespaces
// and, with `temporary`, after a union over the temporary ones; `conditions` (each a condition on
// `a`) filter both. Driven from the data and temp files with the free space outer-joined: a full
// tablespace has no free extent and still has its row, free_mb 0. No order line, no terminator.
std::vector<std::string> OracleTablespaceSpaceSql(const std::string& select,
                                                  const std::vector<std::string>& conditions,
                                                  bool temporary);
// Every tablespace, for a choice list: the full ones and the temporary ones too.
std::vector<std::string> OracleTablespaceNamesSql();

// sysprocesses of ASE and SQL Server: the condition on one row (its columns unqualified, or qualified
// by `alias` when given) that keeps the sessions blocked and the sessions blocking them.
std::string ProcessBlockedCondition(const std::string& alias = "");

// SQL Server figures from counts of 8 KB pages, in bigint: int arithmetic fails the whole statement
// with Msg 8115 once pages * 8 or pages * 100 passes 2^31 (a database above 164 GB for a percent).
std::string SqlServerPagesToMb(const std::string& pages);
// part * 100 / whole, whole numbers.
std::string SqlServerPagesPercent(const std::string& part, const std::string& whole);
