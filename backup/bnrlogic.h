// The backup and restore window's logic over plain values: the ASE dump and load composer with its
// stripes, the size queries, the date suffix put into file names, the session kill scripts, the
// copies of a load target's users and grants and their restore, the history file dlhist.dat and the
// reading of a run's answer lines. The window reads its controls into these and shows the results.
//
// Threading: pure functions apart from the history file's reader and writer; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "platform/text/datetime.h"
#include "platform/text/status.h"
#include "platform/ui/stringgrid.h"

// A database (ASE, SQL Server) or user (Oracle) name from an editable box: the statements delimit it
// for the server kind where it needs that, so it is refused only when empty or holding a line break
// or another control character, or on Oracle a double quote (no Oracle name holds one).
Status CheckBackupName(const std::string& field, const std::string& name, const std::string& kind);
// A device or remote backup server name: a plain identifier, else refused with a message naming the
// field (the statements take these as they are).
Status CheckBackupDevice(const std::string& field, const std::string& name);
// The database as a statement of the kind ("SYB", "SQL") and normalised version names it: as it is,
// in brackets, or on ASE before 15.0 in double quotes, which then needs "set quoted_identifier on".
// The composer writes brackets (version 0): a saved definition holds no double quote.
std::string BackupDatabaseName(const std::string& kind, int version, const std::string& database);
bool NeedsQuotedIdentifier(const std::string& kind, int version, const std::string& database);
// The composed lines as the run sends them: on ASE before 15.0 the database's brackets become double
// quotes; otherwise the lines as they are.
std::vector<std::string> DelimitForServer(const std::vector<std::string>& lines, const std::string& kind,
                                          int version, const std::string& database);
// A file location: no quote (it goes between single quotes), no line break.
Status CheckBackupLocation(const std::string& location);

// Caption words of the four ASE operations by code "DD", "LD", "DT", "LT".
std::string AseOperationCaption(const std::string& op);

enum class Compression { None, Compress, Level };

// One click of the location button: the file or device and its options.
struct AseLocation {
    std::string op;  // "DD", "LD", "DT", "LT"
    std::string database;
    bool file = true;      // a file location; else a dump or tape device
    std::string location;  // file path, or the device name
    std::string option;    // the checked WITH caption, empty for none
    Compression compression = Compression::None;
    std::string level;
};

// The lines one location click adds to a statement that has `statementLines` lines already.
std::vector<std::string> AseLocationLines(const AseLocation& in, int statementLines);

// The stripe count for files of `sizeGb` GB and a size estimate in MB: enough stripes to hold it, at
// least one. `noStripeNeeded` when one file holds it all.
int AseStripeCount(long long estimateMb, int sizeGb, bool* noStripeNeeded = nullptr);
// Stripe n's location: the first "?" replaced by n, else n appended.
std::string StripeLocation(const std::string& location, int n);
// The stripe lines for files (database dumps and loads only), with the remote backup server.
std::vector<std::string> AseStripeLines(const std::string& op, const std::string& database,
                                        const std::string& location, int count, Compression compression,
                                        const std::string& level, const std::string& remoteServer,
                                        int statementLines);

// The used-size query of the stripe generator (MB, first field) and of a run (KB): Dump Database the
// used size, Load Database the target's allocated size and, second, its page size in KB; none for the
// transaction operations. Pages are the server's own (@@maxpagesize from 12.5 on, or with the version
// unknown; 2 KB before).
std::vector<std::string> AseUsedSizeMbQuery(const std::string& database, int version);
std::vector<std::string> AseRunSizeQuery(const std::string& op, const std::string& database, int version);
// The estimate from the first field of a size answer: MB for the generator, KB for a dump run, each
// plus a tenth; a load's allocated size as it is. None when the field is not a number.
std::optional<long long> SizeEstimateOf(const std::string& field, bool addTenth);

// The source size in pages from a load's header answer ("lsize=" or "DATABASE CONTAINS "), 0 when no
// line tells it.
long long HeaderSourcePages(const std::vector<std::string>& lines);

// Sessions on a database (spid, login, host, start: KillTargetsSql) and the kills of the listed
// ones (CheckedKillScript): each checked to still be the session listed, one that is not is left
// alone with a line, no error; rows naming no session are returned in `refused`.
std::vector<std::string> AseSessionQuery(const std::string& database, int version);
std::vector<std::string> KillScript(ClientKind kind, int version,
                                    const std::vector<std::vector<std::string>>& rows,
                                    std::vector<std::string>* refused = nullptr);
// Why a run of kills failed, one entry per message; none when every kill went through or found its
// session gone already (it logged out meanwhile: Msg 6106 "not an active process", ORA-00030) or
// marked to end by itself (ORA-00031). A refused kill, or a client that failed, is a failure.
std::vector<std::string> KillFailures(const ClientRunResult& run);

// The four tables a load keeps: "grants", "alias", "users", "attrib" and their source tables.
struct RetainedTable {
    std::string copySuffix;  // "_grants"
    std::string source;      // "sysprotects"
    std::string keepWhere;   // rows of the loaded table that stay ("suid > 2" for users); empty: all go
    std::string restoring;   // the status while the copy is put back ("Creating Users")
    std::string restored;    // and once it is back ("Users Created"); empty: none
};
std::vector<RetainedTable> AseRetainedTables();
// The copy's table name in tempdb: <db><suffix>, or for a long name or one that is no plain identifier
// its start (other characters as "_"), a hash and the suffix.
std::string RetainedCopyName(const std::string& database, const RetainedTable& table);
// A copy is made under a name of its own and replaces the older copy only once it exists, so a load
// run again after a failed one never loses the only copy of the users it kept.
std::string RetainedNewCopyName(const std::string& database, const RetainedTable& table);
// Copies one table of <db> under the new copy's name in tempdb, dropping exactly an older new copy.
std::vector<std::string> CopyTableScript(const std::string& database, const RetainedTable& table,
                                         const std::string& kind, int version = 0);
// When the new copy exists: drops the older copy and renames the new one to the copy's name.
std::vector<std::string> ReplaceCopyScript(const std::string& database, const RetainedTable& table);
// Whether the copy exists: one row "1" when it does.
std::vector<std::string> CopyExistsQuery(const std::string& database, const RetainedTable& table);
// Puts the copy back in one transaction: delete, insert, commit only when both went through.
std::vector<std::string> RestoreTableScript(const std::string& database, const RetainedTable& table,
                                            const std::string& kind, int version = 0);
std::vector<std::string> DropCopyScript(const std::string& database, const RetainedTable& table);
// The two tables a SQL Server restore keeps: users and permissions.
std::vector<RetainedTable> MssRetainedTables();
// "allow updates" read, set on for the restore, and set back (SQL Server reconfigures).
std::vector<std::string> AllowUpdatesQuery(ClientKind kind = ClientKind::Sybase);
std::vector<std::string> AllowUpdatesScript(const std::string& value, ClientKind kind = ClientKind::Sybase);

// SQL Server: "Backup database", "Restore Database", "Backup Log", "Restore Log".
std::string MssOperationCaption(const std::string& op);
// The one line of a backup or restore: to or from DISK='location' or a device, with the WITH option.
std::string MssStatementLine(const std::string& op, const std::string& database, bool file,
                             const std::string& location, const std::string& withOption);
std::vector<std::string> MssSessionQuery(const std::string& database);
std::vector<std::string> MssDeviceFileQuery(const std::string& device);
std::vector<std::string> MssFileListQuery(const std::string& backupFile);
std::vector<std::string> MssTargetFilesQuery(const std::string& database);
// The replacing restore: the k-th logical file of the backup moved onto the k-th file of the target.
// Refused when the counts differ, or either list is empty.
Status MssReplacingRestore(const std::string& database, const std::string& backupFile,
                           const std::vector<std::string>& logical,
                           const std::vector<std::string>& physical, std::vector<std::string>& lines);
// The check before a run of `op` ("DD", "DT", "LD", "LT"): one row "1" when the database is there
// in a state the operation can work on. A dump reads it, so it must open (its sysusers answers); a
// load finds it where the load before it left it (ASE offline until "online database", Msg 950; SQL
// Server restoring, Msg 927), so only the server's list of databases is asked.
std::vector<std::string> DatabaseCheckQuery(const std::string& database, const std::string& kind,
                                            int version, const std::string& op);
std::vector<std::string> OnlineDatabaseScript(const std::string& database, int version = 0);

// Oracle export and import: the classic tools up to version 90, Data Pump above.
struct OracleCompose {
    bool exportOp = true;
    int version = 0;
    std::string user, file, table, fromUser;
    std::string login, server;  // the session's login, for Data Pump
    bool singleTable = false;
};
// "exp", "imp", "expdp" or "impdp".
std::string OracleTool(bool exportOp, int version);
// The parameter lines, without Data Pump's "#DIRECTORY_LOCATION=" line (the caller looks it up). An
// import from another user gets "REMAP_SCHEMA=" from-user ":" user, so the data lands in the user the
// run re-creates. The "USERID=" line holds the password masked (kMaskedPassword): the run puts it in.
std::vector<std::string> OracleParameterLines(const OracleCompose& in);
std::vector<std::string> OracleDirectoryQuery();
std::vector<std::string> OracleTableCountQuery(const std::string& user);
std::vector<std::string> OracleSessionQuery(const std::string& user);
std::vector<std::string> OracleUserQuery(const std::string& user);
std::vector<std::string> OracleRoleQuery(const std::string& user);
std::vector<std::string> OraclePrivilegeQuery(const std::string& user);
// The user's DDL for a whole-schema import: drop, create with its hash, quotas, profile, lock, roles
// and privileges, every dictionary name as Oracle reads it (double quotes unless plain upper case).
// Refused, with no line written, when the user rows are missing or carry no password hash, when a
// name holds a line break, another control character or a double quote, or a privilege holds more
// than letters, digits, blanks and "_".
Status OracleUserDdl(const std::string& user, const std::vector<std::vector<std::string>>& userRows,
                     const std::vector<std::vector<std::string>>& roleRows,
                     const std::vector<std::vector<std::string>>& privilegeRows,
                     std::vector<std::string>& ddl);
// The Data Pump server directory named by the "#DIRECTORY_LOCATION=" lines (the last one).
std::string DumpDirectoryOf(const std::vector<std::string>& lines);

// The error words of the window's script runs: the clients' shared rule (server messages of level 11
// and above). The Oracle tools' runs are judged by their own verdict (ToolJudge).
std::vector<ErrorRule> BackupErrorRules(ClientKind kind);
// The window's framing and output filter: ASE and SQL Server in master, "go" only when missing (with
// `quotedIdentifier`, "set quoted_identifier on" first); Oracle the spool, separator "~", linesize
// 1000, headings off, "exit" only when missing.
ScriptFraming BackupFraming(ClientKind kind, const std::string& answerFile, bool quotedIdentifier = false);
OutputFilter BackupFilter(ClientKind kind);

// The kilobytes an ASE backup server reports for `database` ("<db>: 20480 kilobytes DUMPED."), or
// none.
std::optional<long long> AseProgressKb(const std::string& line, const std::string& database);
// An Oracle tool's line for one exported or imported table.
bool OracleTableLine(const std::string& line);

// dlhist.dat: one line per completed run, its outcome last ("Process Complete", "Process Failed",
// "Epilogue failed at ..."); lines written before the outcome was kept have six fields and read as
// good runs, as they always did.
struct HistoryEntry {
    std::string op, server, name, database, duration, when;
    std::string outcome;  // empty: an older line
    bool Good() const;
};
std::string HistoryLine(const HistoryEntry& e);
// Reads a line as comma text (old lines with unquoted names still read); none for a short line.
std::optional<HistoryEntry> ParseHistoryLine(const std::string& line);
// The last good run and the last failed one of a definition (op, server, name), each if any.
struct LastRuns {
    std::optional<HistoryEntry> good, failed;
};
LastRuns LastRunsOf(const std::vector<std::string>& lines, const std::string& op, const std::string& server,
                    const std::string& name);
// The lines of one definition (op, server, name, database) and the others, in file order.
void SplitHistory(const std::vector<std::string>& lines, const HistoryEntry& of,
                  std::vector<HistoryEntry>* mine, std::vector<std::string>* others);
Status ReadHistoryFile(const std::string& path, std::vector<std::string>& lines);
// Appends under the file's lock, so a Clear rewriting it meanwhile keeps the line.
Status AppendHistoryLine(const std::string& path, const HistoryEntry& e);
// Removes the lines of one definition (SplitHistory) from what the file holds now, under its lock: a
// run that ended since the history was shown keeps its line.
Status ClearHistory(const std::string& path, const HistoryEntry& of);

// The run grid's release handler: over the title row nothing stays fixed, so a title can be selected
// and copied; over any other row, or outside the cells (`row` -1), the title row and the number
// column are fixed again.
void RunGridHeaderMouseUp(StringGrid& grid, int row);

// Which of the WITH captions a stored statement names among its WITH options (WithOptions: quoted
// files and delimited names skipped); the last one named wins. -1 when none of `captions` is named.
int MssWithChoice(const std::vector<std::string>& lines, const std::vector<std::string>& captions);
