// Statements that several windows and the job agent use to watch a server: who blocks whom, how
// full Oracle's tablespaces are, SQL Server's space figures from page counts. One place, so the
// process monitor, the dashboard, the space monitor, the explorer and the agent's checks list the
// same sessions and the same tablespaces. Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

// Oracle sessions of this instance in a lock chain: every session that waits on another and every
// session another waits on (the head, often idle in an open transaction), with SID, SERIAL#,
// USERNAME, STATUS, BLOCKING_SESSION and BLOCKING_INSTANCE (both empty for a head), OSUSER, MACHINE
// and PROGRAM. From 10.2 (`version` 102 on) v$session names the blocker and its instance, and a
// local session is a head only where it blocks as a session of this instance: on a cluster a waiter
// blocked from another instance names that instance, never a local session of the same number.
// Before 10.2, and for an unknown version (0), v$lock pairs a waiter with the local holder flagged
// blocking on the same resource. No order line and no terminator.
std::vector<std::string> OracleBlockedSessionsSql(int version);

// Oracle tablespaces with their size and free space: `select` (a select list over the derived table
// `a`: tablespace_name, size_mb, free_mb, max_mb, expired_mb, MB rounded to whole numbers, and size_bytes,
// free_bytes, max_bytes as the files count them) over the permanent tablespaces and, with
// `temporary`, after a union all over the temporary ones; `conditions` (each a condition on `a`)
// filter both. max is what the files may grow to: an autoextending file counts its maxbytes (its
// size where that is larger), the others their size; an autoextending tablespace grows only when it
// is full, so against its size alone it reads full while it still has room. Driven from the data and temp
// files with the free space outer-joined: a full tablespace has no free extent and still has its
// row, free_mb 0. A temporary tablespace's free space is what its sorts can still take: extents
// allocated once and free again count as free. From 11g (`version` 110 on) dba_temp_free_space
// says it for the whole database; before, and for an unknown version (0), the files' size less the
// blocks v$sort_segment has in use. An undo tablespace's reusable extents count as free (from 9i,
// and for an unknown version): the expired ones, which Oracle keeps allocated for reuse, and the
// unexpired ones unless the tablespace has RETENTION GUARANTEE (10g on; on 9i always), which Oracle
// takes when new undo needs the room; a fixed undo tablespace it fills with unexpired undo would
// otherwise read full at every run. Only active and guaranteed undo is in use. expired_mb says how
// much of free_mb they are (0 for every other tablespace). From 12c (`version` 120 on) a connection to a
// container database's root reads every container's tablespaces from the CDB_ views, each named by its
// container ("PDB1.USERS"), and any other connection (a PDB, a non-CDB) the DBA_ views: which one a
// connection is, SYS_CONTEXT('USERENV','CON_NAME') says when the statement runs. No order line, no
// terminator.
std::vector<std::string> OracleTablespaceSpaceSql(const std::string& select,
                                                  const std::vector<std::string>& conditions,
                                                  bool temporary, int version);
// A condition on the tablespace of OracleTablespaceSpaceSql's `a` (" in ('USERS')", " = 'TEMP'"): from
// 12c, at a container database's root, the name "PDB1.USERS" or the name alone, which every
// container may have.
std::string OracleTablespaceIs(const std::string& test, int version);
// The whole percent of `a`'s tablespace that is taken (`used`) or free, of the most its files may
// hold (max_bytes), from its bytes: a tablespace under half a MB has size_mb 0, and a percent from
// it would fail the whole statement (ORA-01476). Empty (null) for a maximum of 0, which has no share
// to show.
std::string OracleTablespacePercent(bool used);
// Every tablespace, for a choice list: the full ones and the temporary ones too; from 12c, on a
// container database's root, every container's, named as OracleTablespaceSpaceSql names them.
std::vector<std::string> OracleTablespaceNamesSql(int version = 0);

// ASE's free pages now of the sysusages fragment `alias` ("b" gives
// "curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)"): the count in memory for an open database and,
// for one that is not open, the count kept at its last close, which the function then answers with
// its third argument. sysusages' own unreservedpgs alone is that stale count even while the database
// fills. Every ASE free-space figure reads it.
std::string AseFreePagesSql(const std::string& alias);

// sysprocesses of ASE and SQL Server: the condition on one row (its columns unqualified, or qualified
// by `alias` when given) that keeps the sessions blocked and the sessions blocking them.
std::string ProcessBlockedCondition(const std::string& alias = "");

// One SQL Server database's files and pages, as the from clause of one row: `f` with the data
// files' pages, max_pages (what they may grow to: a growing file its maximum, or its size where
// that is larger, a fixed one its size), unlimited (the count of data files that grow without a
// limit) and log_pages; `u` with the pages its tables and indexes use. 2005 on (`version` 20050 on)
// from sys.database_files and sys.allocation_units, before from sysfiles and sysindexes.
// `database` is a name as the catalogue gives it.
std::vector<std::string> SqlServerSpaceFrom(const std::string& database, int version);
// The pages SqlServerSpaceFrom's database may hold: null (no limit known, never full) where a data
// file grows without a limit.
std::string SqlServerMaxPagesSql();
// One SQL Server database's data space, as one row: the literal name, its data files' size in MB
// (datasize), what of it is free (datafree), the whole percent in use (fullpct) and the MB its data
// files may grow to (maxsize): the pages used by its tables and indexes against what its data files
// may hold (the log's are left out). A database whose files grow reads full only near their
// maximum; one whose files grow without a limit has no percent and no maximum. No terminator.
std::vector<std::string> SqlServerDataSpaceSql(const std::string& database, int version);

// 'Y' when the SQL Server database named by the expression `name` can be read by a watch now (online,
// not held by a single user, and open to this login), else 'N'. 2000 on.
std::string SqlServerDatabaseOpensSql(const std::string& name);
// The databases a SQL Server watch reads: one row each of whether it can be opened now
// (SqlServerDatabaseOpensSql), its dbid, crdate and whole name, in name order; `condition` (on
// master..sysdatabases' columns) narrows the list. A watch reads those that open and names the
// others: one it cannot open fails any batch that reads it. No terminator.
std::vector<std::string> SqlServerWatchedDatabasesSql(const std::string& condition = "");

// The sessions that count against the server's limit of user connections, as one count: ASE's user
// sessions (suid > 0: its system tasks have none), SQL Server's user processes (from 2005
// is_user_process, before spid 51 on, the first 50 being the server's own), every Oracle session
// (the processes parameter counts the background ones too). `kind` "SYB", "SQL" or "ORA"; empty
// for another. No terminator.
std::vector<std::string> UserSessionCountSql(const std::string& kind, int version);

// SQL Server figures from counts of 8 KB pages, in bigint: int arithmetic fails the whole statement
// with Msg 8115 once pages * 8 or pages * 100 passes 2^31 (a database above 164 GB for a percent, a
// file or device above 2 TB in KB).
std::string SqlServerPagesToKb(const std::string& pages);
std::string SqlServerPagesToMb(const std::string& pages);
// part * 100 / whole, whole numbers.
std::string SqlServerPagesPercent(const std::string& part, const std::string& whole);
