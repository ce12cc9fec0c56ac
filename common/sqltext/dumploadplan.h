// One plan per dump and load kind, the backup window's Run and the job agent alike: the steps in their
// order and each step's statements. Nothing of the target is changed before the dump it is replaced
// from has been read whole and the users to keep are copied; a load's users are put back in one
// transaction with their deletion, from copies that must all exist; the Oracle tool follows the
// server's version. The walk over the steps (one client run each, a failed step stopping every later
// one) is common/client's dumploadwalk.h.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/sqltext/dumpstatement.h"
#include "platform/text/datetime.h"
#include "platform/text/status.h"

// The steps of a run, in the order a plan holds them.
enum class PlanStep {
    FindDump,  // a dated load: the dump of this cycle of its pattern, by its own date, before anything else
    CheckDatabase,  // ASE, SQL Server: the database is there in a state the operation works on; Oracle: the
                    // instance answers
    SizeQuery,      // ASE dump and load: the size; Oracle: the user's table count (progress only)
    ReadDump,       // loads and whole-user imports: the dump read whole (headeronly, SHOW=Y, SQLFILE=)
    ReadUser,       // Oracle whole-user import: the user's definition read and its script made
    ListSessions,   // loads and whole-user imports: the sessions on the target
    CopyUsers,      // a load keeping its users: the copies made anew, then put in place of the older ones
    EndSessions,    // the sessions listed, each killed only while it is still the one listed
    RebuildUser,    // Oracle whole-user import: the user dropped and made again
    Load,           // the statement itself, or the tool on its parameter file
    Online,         // ASE database load: "online database"
    RestoreUsers,   // the kept users and grants put back in one transaction, 'allow updates' around it
    DropCopies,     // the copies, once they are back
};
// What the step is called in messages and logs ("the header check").
std::string PlanStepText(PlanStep step);
// A whole number as a step's answer gives it: decimal digits, a leading "-" allowed, blanks around;
// at most 19 characters.
bool ReadWholeNumber(const std::string& text, long long& value);

// A table a load keeps: its copy in tempdb, and what the restore does with it.
struct RetainedTable {
    std::string copySuffix;  // "_grants"
    std::string source;      // "sysprotects"
    // The rows of the loaded table that the copy's replace ("suid > 2" for users), kRetainedCopy
    // standing for the copy; empty: all.
    std::string keepWhere;
    std::string restoring;   // the status while the copy is put back ("Creating Users")
};
inline constexpr const char* kRetainedCopy = "<copy>";
// ASE keeps aliases, users with the groups they name, attributes and grants; SQL Server users with
// their role memberships, and permissions.
std::vector<RetainedTable> AseRetainedTables();
std::vector<RetainedTable> MssRetainedTables();

// The copy's table name in tempdb, by database: <db><suffix>, or for a long name or one that is no
// plain identifier its start (other characters as "_"), a hash and the suffix. A load of another
// database never reads this one's copies.
std::string RetainedCopyName(const std::string& database, const RetainedTable& table);
// Each run makes its copy anew under a name of its own, which replaces the older copy only once it
// exists: a failed copy never costs the older one.
std::string RetainedNewCopyName(const std::string& database, const RetainedTable& table);

// The database as a statement of the kind ("SYB", "SQL") and normalised version names it: as it is,
// in brackets, or on ASE before 15.0 in double quotes, which then needs "set quoted_identifier on".
std::string BackupDatabaseName(const std::string& kind, int version, const std::string& database);
bool NeedsQuotedIdentifier(const std::string& kind, int version, const std::string& database);
// The statement as the server reads it: on ASE before 15.0 the database's brackets become double
// quotes and every file in double quotes a literal (quoted_identifier is then on); otherwise as it is.
std::vector<std::string> DelimitForServer(const std::vector<std::string>& lines, const std::string& kind,
                                          int version, const std::string& database);

// The Oracle tool of an operation: Data Pump (expdp, impdp) from Oracle 10g (`version` 100), exp and
// imp before; and its log key, "LOGFILE=" or "LOG=".
std::string OracleTool(bool exportOp, int version);
bool UsesDataPump(int version);
// Whether an import's parameter file is Data Pump's: its keys say which tool reads its dump (FILE=,
// FROMUSER= imp; DUMPFILE=, SCHEMAS= impdp), the version only when none does.
bool ImportUsesDataPump(const std::vector<std::string>& lines, int version);
// Why a parameter file cannot run: an export's holds keys only the other tool than `version`'s reads
// (DUMPFILE=, SCHEMAS= for exp; FILE=, OWNER= for expdp); an import's holds both tools' keys, or Data
// Pump's on a server before 10g. Empty when it can.
std::string OracleToolKeysProblem(const std::vector<std::string>& lines, int version, bool import = false);

// The WITH options a SQL Server Backup Log offers on a server of `version`: no_log and truncate_only
// only up to SQL Server 2005 (both were removed in 2008), no_truncate always.
std::vector<std::string> MssBackupLogOptions(int version);

// What a plan is made from: a saved definition and the server it runs on.
struct DumpLoadRequest {
    std::string kind;  // "SYB", "SQL", "ORA"
    int version = 0;   // normalised: 125, 20000, 92
    std::string op;    // "DD", "DT", "LD", "LT"; Oracle "E", "I"
    std::vector<std::string> lines;  // the definition's lines
    std::string box;                 // its database, or Oracle user
    std::string cmptype, cmplevel;   // ASE compression
    DateSuffixText suffix;           // the tokens and this run's value
    DateTime when;                   // the run's start, which the value dates
    bool online = false;             // ASE: bring a loaded database online
    bool keepUsers = false;          // ASE: aliases, users, attributes, grants; SQL Server: users
                                     // with their permissions
    bool keepGrants = false;         // SQL Server: the permissions alone
    bool wholeUser = false;          // Oracle: all tables of the user (devtype "A")
};

struct DumpLoadRunPlan {
    std::string kind;
    int version = 0;
    std::string op;
    std::string target;       // the database, or Oracle user, the statement acts on
    bool optionOnly = false;  // a load that only lists or reads its dump: it ends and keeps nothing
    bool quotedIdentifier = false;  // ASE before 15.0 with a delimited database: scripts turn it on
    bool online = false;
    std::vector<RetainedTable> retained;  // the tables the load keeps; empty: none
    bool wholeUser = false;               // Oracle: the user is dropped and made again
    // SQL Server: the dated backup starts its file (INIT), whose sets are of an earlier cycle.
    bool startsFile = false;
    bool dataPump = false;
    std::string tool;  // Oracle: "exp", "imp", "expdp", "impdp"
    // What Load sends: the statement dated, with its compression level, delimited for the server;
    // Oracle: the parameter lines as saved (passwords masked), dated, without the log key. A
    // SQL Server restore names its backup set once ReadDump has chosen it.
    std::vector<std::string> statement;
    std::vector<PlanStep> steps;
    // The statement before its files are dated, with the suffix and the moment it was dated at.
    std::vector<std::string> composed;
    DateSuffixText suffix;
    DateTime when;
};
// Whether the plan keeps grants: rows by object id, which fit only a dump of the database itself.
bool KeepsGrants(const DumpLoadRunPlan& plan);

// The plan of a request. Refused, with nothing to run: a statement that names no database or user, or
// another than the definition's; a compression level that is no number; an Oracle file of the other
// tool's keys; a Backup Log option the server no longer takes; users kept on SQL Server 2005 and later,
// whose catalogue is read-only.
Status PlanDumpLoadRun(const DumpLoadRequest& request, DumpLoadRunPlan& plan);

// Dates the plan's statement with `value` (the suffix's tokens as digits): every file it names, the
// database delimited for the server. A backup appends to its file, the day's log backups one chain,
// unless the DBA wrote INIT, NOINIT, FORMAT or NOFORMAT, or the file's sets are of an earlier cycle
// (`startsFile`, which the walk finds): then it starts the file, so a rolling set rolls.
void DateStatement(DumpLoadRunPlan& plan, const std::string& value);
// Whether a dated dump or backup first reads the file it writes (ReadDump): an ASE transaction dump,
// which writes the file anew and must not replace a dump of its own cycle; a SQL Server backup without
// an INIT or NOINIT of the DBA's own, which starts a file of an earlier cycle.
bool ReadsWrittenFile(const DumpLoadRunPlan& plan);
// The newest BackupFinishDate of a HEADERONLY answer (`rows`, its first row the column names); none
// when no set's reads.
std::optional<DateTime> NewestBackupSetFinished(const std::vector<std::vector<std::string>>& rows);
// Why a dated ASE dump must not write over `file`, which holds a dump written at `written` of the
// cycle its name stands for: a load needs it. Names the file and a suffix that writes each dump beside
// the others.
std::string DumpOverwriteProblem(const DumpLoadRunPlan& plan, const std::string& file,
                                 const DateTime& written);

// The name of the first file the plan dates, around its date: the folder as written, and the name's
// text before and after the date's digits. `found` is false for a plan that dates no file.
struct DumpFilePattern {
    bool found = false;
    std::string directory, prefix, postfix;
    size_t digits = 0;
};
DumpFilePattern DatedFilePattern(const DumpLoadRunPlan& plan);
// The moment a dump named with `value` (the digits of `tokens`) was due at or before `now`, by the
// calendar its suffix keeps: the start of the latest period the value names (DD "18" seen on 18 December
// at 03:00: 18 December 00:00; "19": 19 November; HHMI "2300" at 03:00: 23:00 the day before; MMDD
// "0101" on 1 January: that day). None for a value no date at or before `now` has.
std::optional<DateTime> DatedDumpDue(const std::string& tokens, const std::string& value,
                                     const DateTime& now);
// Why a dump named `value` and written at `written` (by its own date) is not the one of this cycle at
// `now`: written before its name's period came round the last time, so a cycle or more earlier (last
// month's "18" of a DD suffix seen on the 18th at 03:00). A day's leeway (less for a suffix that
// repeats daily or hourly) allows for a server keeping another clock. Empty when it is this cycle's.
std::string DumpCycleProblem(const std::string& tokens, const std::string& value, const DateTime& written,
                             const DateTime& now);
// The date digits of the names that fit the pattern, read by its `tokens`, the one due last at or
// before `now` first (DatedDumpDue: the 23:00 dump of an HHMI pattern, seen at 03:00, is yesterday's,
// older than 02:00 of today); each once, a name no date fits left out.
std::vector<std::string> DatedDumpValues(const DumpFilePattern& pattern, const std::string& tokens,
                                         const std::vector<std::string>& names, const DateTime& now);
// A date as a server writes it: "2026-12-17 23:01:05.000" (SQL Server), "Dec 17 2026 11:01PM" (ASE),
// "Thu Dec 17 23:01:05 2026" (Oracle's dump file header). None when the text is no date of these.
std::optional<DateTime> ServerDateTime(const std::string& text);
// The date an ASE dump was written, from its header ("This is a database dump of database ID 5, name
// 'pubs2', from Dec 17 2026 11:01PM. ..."); none when no line tells it.
std::optional<DateTime> AseHeaderDumpDate(const std::vector<std::string>& lines);
// The date a Data Pump dump was written, from the answer of DataPumpProbeSql; none when it tells none.
std::optional<DateTime> DataPumpDumpDate(const std::vector<std::string>& lines);
// A date as the run's messages show it ("2026-12-17 23:01").
std::string DumpDateText(const DateTime& when);
// How far back a dated load looks where nothing lists its dump's folder: the run's day and the seven
// before it, so a weekly dump is still found by a load a week later whatever the hour, and a nightly
// one after a missed week-end; each day costs the server one header read, so the bound stays small.
inline constexpr int kDatedLoadDaysBack = 7;
// Whether a date suffix names hours or minutes ("HH", "MI" among its two-letter codes).
bool SuffixNamesTime(const std::string& tokens);
// The suffix values of the dumps such a load may read, newest first: the day of `when` and each of
// the kDatedLoadDaysBack before it, each value once (a suffix of the month alone names one dump for
// many days). None for a suffix naming a time, which no day's reading finds, or naming nothing. Each
// is taken by its own date (DumpCycleProblem): the run's day may name last cycle's dump.
std::vector<std::string> DatedLoadCandidates(const std::string& tokens, const DateTime& when);
// Whether a load of the plan finds its dated dump by reading each candidate's header, the folder
// being out of reach: an ASE load (its Backup Server's folder), a Data Pump import (the server's
// directory). SQL Server's and exp's folders are listed instead.
bool ReadsDumpCandidates(const std::string& kind, const std::string& op, bool dataPump);
// Why a dated load saved as a job cannot run unattended, the jobs window at saving and the agent at
// its run alike (`kind` "SYB"/"SYBASE" ..., `op` the definition's "LD", "LT", "I", `lines` its
// statement, `version` normalised, 0 when not known): a suffix naming hours or minutes on a load
// whose folder cannot be listed names a moment the load cannot know; a Data Pump dump's header is
// read without importing only from 10g Release 2 on. Empty when it can run.
std::string DatedLoadProblem(const std::string& kind, const std::string& op, const std::vector<std::string>& lines,
                             const std::string& tokens, int version);
// Why a dated ASE transaction dump job runs too often for its date suffix (`kind` "SYB"/"SYBASE" ...,
// `op` the definition's, `shortestGap` the least minutes between two of its runs, none when it runs
// once): two runs within the time one name lasts (a day for YYMMDD, an hour for YYMMDDHH) dump to one
// file, which ASE writes anew, so each would replace the one before, which a load needs. The jobs
// window refuses such a job at saving. Empty when each run writes a file of its own.
std::string DatedDumpScheduleProblem(const std::string& kind, const std::string& op,
                                     const std::string& tokens, std::optional<int> shortestGap);
// A dated Data Pump import's read of its (dated) first dump file, which imports nothing: the server
// reads its header (DBMS_DATAPUMP.GET_DUMPFILE_INFO) and the block fails unless it is a Data Pump dump;
// it prints the file's creation date (DataPumpDumpDate).
std::vector<std::string> DataPumpProbeSql(const DumpLoadRunPlan& plan);
// What the probe prints before the creation date.
inline constexpr const char* kDataPumpCreated = "dumpfile created ";
// SQL Server's list of the files in a folder of its own (xp_dirtree): name, depth, 1 for a file.
std::vector<std::string> DumpDirectorySql(const std::string& directory);

// The statements of the steps that need nothing but the plan.
// CheckDatabase: one row "1" when the database is there (a dump opens it; a load finds it as the load
// before it left it, so only the server's list is asked); Oracle "select sysdate from dual;".
std::vector<std::string> CheckDatabaseSql(const DumpLoadRunPlan& plan);
// SizeQuery: ASE dump the used size in KB; ASE load the allocated size in KB and the page size in KB;
// Oracle the user's table count. None for the other operations.
std::vector<std::string> SizeQuerySql(const DumpLoadRunPlan& plan);
// ReadDump of ASE and SQL Server: the load with headeronly, RESTORE HEADERONLY of the devices the
// restore reads (its answer is read by column name); of a dump or backup, the same of the file it
// writes (ReadsWrittenFile).
Status ReadDumpSql(const DumpLoadRunPlan& plan, std::vector<std::string>& sql);
// ReadDump of Oracle: the parameter file that reads the whole dump and imports nothing (SHOW=Y, or
// Data Pump's SQLFILE= `checkFile` in the server's directory), with its log key naming `logFile`.
std::vector<std::string> ReadDumpParameters(const DumpLoadRunPlan& plan, const std::string& logFile,
                                            const std::string& checkFile);
// Whether a whole-user import's read of its dump names `user`, so that dropping it loses nothing the
// import does not bring back: imp's log (SHOW=Y) imports its objects (". importing A's objects into
// USER"); Data Pump's (SQLFILE=) processed object types and says no schema was not found (ORA-39165).
// A line of the read saying the user is missing goes to `why`.
bool DumpReadNamesUser(const std::vector<std::string>& lines, bool dataPump, const std::string& user,
                       std::string& why);
// Load of Oracle: the statement with its log key naming `logFile`.
std::vector<std::string> LoadParameters(const DumpLoadRunPlan& plan, const std::string& logFile);
// ListSessions: ASE, SQL Server spid, login, host and start of each session on the database; Oracle
// sid and serial# of the user's.
std::vector<std::string> ListSessionsSql(const DumpLoadRunPlan& plan);
// EndSessions: the kills of the listed rows, each checked to still be that session; rows that name
// none go to `refused`.
std::vector<std::string> EndSessionsSql(const DumpLoadRunPlan& plan,
                                        const std::vector<std::vector<std::string>>& rows,
                                        std::vector<std::string>* refused = nullptr);
// CopyUsers: first the copies an earlier load left in tempdb (one row each, its name): they are put in
// place only for a load that starts, and after a failed put-back they are the only copy of the users
// the database had, so they are never overwritten.
std::vector<std::string> LeftCopiesSql(const DumpLoadRunPlan& plan);
// The names of the plan's copies in tempdb, in its order; `fresh`: of the copies a run makes before
// they are put in place.
std::vector<std::string> RetainedCopyNames(const DumpLoadRunPlan& plan, bool fresh = false);
// Then every kept table copied anew; then, in a run of its own just before the load, once all are
// there, the older copies replaced by them.
std::vector<std::string> CopyUsersSql(const DumpLoadRunPlan& plan);
std::vector<std::string> PlaceCopiesSql(const DumpLoadRunPlan& plan);
std::vector<std::string> OnlineSql(const DumpLoadRunPlan& plan);
// RestoreUsers: 'allow updates' read (one row, its value), set on, and set back to what was read.
std::vector<std::string> AllowUpdatesQuery(const std::string& kind);
std::vector<std::string> AllowUpdatesSql(const std::string& kind, const std::string& value);
// The copies put back in one transaction: refused, with nothing deleted, unless every copy exists;
// each table's rows deleted and inserted again from its copy, committed only when all went through
// (SQL Server 2000 names the columns that are no computed ones).
std::vector<std::string> RestoreUsersSql(const DumpLoadRunPlan& plan);
// The copies dropped once they are back; `fresh`: those a run made and did not put in place.
std::vector<std::string> DropCopiesSql(const DumpLoadRunPlan& plan, bool fresh = false);

// Whether an error message of a step leaves the step good: a session that ended before its kill (Msg
// 6106, ORA-00030) or was only marked to end (ORA-00031); a database already online; on a rebuild the
// drop of a user that was not there (ORA-01918).
bool ExcusedStepError(PlanStep step, const std::string& message);

// Whether an error says the login was refused (ASE Msg 4002; Oracle ORA-01017, ORA-28000, ORA-28001):
// a dated load's search stops there, since each further read would be refused alike and repeated
// refusals lock the login.
bool LoginRefused(const std::string& message);

// The ASE load's size check: a dump of more pages (of the target's page size) than the target holds.
// The message, or empty when it fits.
std::string AseSizeMismatch(long long targetKb, long long sourcePages, long long pageKb);
// The source size in pages from a load's header answer ("lsize=" or "DATABASE CONTAINS "), 0 when no
// line tells it.
// The database an ASE dump's header names ("..., name 'pubs2', from ..."); empty when none does.
std::string HeaderDatabaseName(const std::vector<std::string>& lines);
long long HeaderSourcePages(const std::vector<std::string>& lines);

// A backup set of a SQL Server backup file as RESTORE HEADERONLY lists it.
struct BackupSet {
    int position = 0;
    int type = 0;  // 1 database, 2 log, 5 differential ...
    std::string database, finished;
    std::string firstLsn, lastLsn;  // digits, as HEADERONLY gives them
};
// The set a restore reads: the one its statement names (FILE = n), else the newest of its kind (a
// database backup for RESTORE DATABASE, a log backup for RESTORE LOG), of the target's database where
// the file holds one. `rows`: the answer, its first row the column names. Refused when the file holds
// no such set, or the named one is missing or of another kind.
Status ChooseBackupSet(const DumpLoadRunPlan& plan, const std::vector<std::vector<std::string>>& rows,
                       BackupSet& set);
// The plan's restore reading that set (FILE = n in its WITH clause, unless it names one).
void ReadBackupSet(DumpLoadRunPlan& plan, const BackupSet& set);

// A SQL Server log restore that names no set applies the chain the file holds: the point the database
// was restored to, as the server's restore history gives it (one row, the last set's last LSN), for
// every version from 2000.
std::vector<std::string> RestoredLsnSql(const DumpLoadRunPlan& plan);
// The log sets of the file (`rows`, HEADERONLY's answer) the database has not had, in order: from the
// one holding `restoredLsn` on, each following on from the one before; `left` gets those after a gap
// in the chain, which cannot be applied. Of the target's database where the file holds its sets.
// Refused, restoring nothing: no restore point known, log sets without their LSNs, every set already
// in the database, or the first it needs missing (the file's sets begin after the restore point).
Status ChooseLogChain(const DumpLoadRunPlan& plan, const std::vector<std::vector<std::string>>& rows,
                      const std::string& restoredLsn, std::vector<BackupSet>& chain,
                      std::vector<BackupSet>& left);
// The plan's restore reading those sets in order, one statement each in a batch of its own: FILE = n,
// and every one but the last WITH NORECOVERY in place of the DBA's RECOVERY or STANDBY, which the
// last keeps.
void ReadLogChain(DumpLoadRunPlan& plan, const std::vector<BackupSet>& chain);
