// What a dump or load reports of its progress while it runs, so that work still going on is not
// taken for a hung client: what the tools are asked to print, and what the server is asked of the
// backup or restore another session runs. The backup window's Run and the job agent alike.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// SQL Server's BACKUP and RESTORE of a database or log print nothing until they end unless asked:
// "STATS = 10" (a line each tenth of the work) in the WITH clause of each that names a device and no
// STATS of its own. The statements of another kind ("SYB": Backup Server reports by itself) as they
// are.
std::vector<std::string> WithProgressReports(const std::string& kind,
                                             const std::vector<std::string>& lines);

// What the server says of the backups and restores the login runs in other sessions: one row of
// numbers that change while they work, also where they print nothing (a restore's redo and undo):
// SQL Server 2005 and later (and a version not known) percent_complete with the reads, writes and
// processor time of sys.dm_exec_requests; SQL Server 2000 the processor time and I/O of
// master..sysprocesses. Empty for another kind. `version` normalised (20000, 20050 ...).
std::string ServerProgressSql(const std::string& kind, int version);

// An exp, imp, expdp or impdp parameter file with the progress the tool can print asked for, unless
// the file asks its own: the classic tools' FEEDBACK=1000 (a dot each thousand rows, also while a big
// table's rows move), Data Pump's STATUS=60 (the job's state every minute: repeated lines say
// nothing, changed figures say the job works).
std::vector<std::string> WithToolProgress(const std::vector<std::string>& lines, bool dataPump);
