// Databases of ASE and SQL Server as scripts: the storage layout (ASE device fragments, SQL Server
// files and filegroups), the options, the owner and the user segments. The layout writers are pure
// functions over rows already read; the routines read through a DdlHost.
#pragma once

#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "schema/ddlframe.h"

// The join of sysusages (alias `usage`) to sysdevices (alias `device`): the virtual device number
// from ASE 15.0 on, the page range before.
std::string AseDeviceJoin(const DdlServer& server, const std::string& usage, const std::string& device);
// The virtual device number of sysdevices (alias `device`): its own column from ASE 15.0 on, where
// device pages start at 0 on every device; the high byte of its first page before.
std::string AseDeviceNumber(const DdlServer& server, const std::string& device);

// One piece of an ASE database on a device, in sysusages order.
struct AseFragment {
    std::string database;
    long long kilobytes = 0;
    std::string device;
    long long segmap = 0;
    bool forLoad = false;  // the database was created for load
};

// Every fragment of `database` ("ALL": of every database): name, lstart, size in KB, device,
// segment map, for-load bit; ordered by database and lstart.
std::vector<std::string> AseFragmentsSql(const DdlServer& server, const std::string& database);
std::vector<AseFragment> ReadAseFragments(const std::vector<OdbcRow>& rows);
// A fragment size as "create database" takes it: whole megabytes, else "'NK'" (12.5 on).
std::string AseSizeText(const DdlServer& server, long long kilobytes);
// CREATE DATABASE with the fragments up to the end of the first log run, then one ALTER DATABASE per
// later fragment; each statement ends in one "go", with "WITH OVERRIDE" when data and log share a
// device and "for load" when the database was created so, or for every statement when `forLoad` asks
// for a script that makes the database for a load. The fragments of one database.
std::vector<std::string> AseLayoutLines(const DdlServer& server, const std::vector<AseFragment>& fragments,
                                        bool forLoad = false);

// One file of a SQL Server database; sizes in 8 KB pages as sysfiles keeps them.
struct SqlServerFile {
    std::string logicalName;
    std::string physicalName;
    std::string filegroup;  // empty: a log file
    long long sizePages = 0;
    long long maxPages = 0;  // -1: unlimited
    long long growth = 0;    // pages, or percent when growthPercent
    bool growthPercent = false;
};

// The files of the database the batch runs in: name, filename, filegroup, size, maxsize, growth,
// status; in file order.
std::vector<std::string> SqlServerFilesSql();
std::vector<SqlServerFile> ReadSqlServerFiles(const std::vector<OdbcRow>& rows);
// 8 KB pages as a size clause value: "NMB" when whole megabytes, else "NKB".
std::string PagesText(long long pages);
// CREATE DATABASE: the PRIMARY files after "ON", every other filegroup after "FILEGROUP name", the
// log files after "LOG ON"; then "go".
std::vector<std::string> SqlServerLayoutLines(const DdlServer& server, const std::string& database,
                                              const std::vector<SqlServerFile>& files);

// The options set in a database, from the masks of the settable options ("D", and "D2" where the
// server has it: 0 leaves that half out).
std::vector<std::string> DatabaseOptionsSql(const std::string& typeCode, const std::string& database,
                                            long long maskD, long long maskD2);

// "alter database" settings first came with this SQL Server version, and sp_dboption went with it.
inline constexpr int kAlterDatabaseOptionsVersion = 20120;
// The "set" clause of an sp_dboption name on SQL Server 2012 and later ("RECOVERY SIMPLE"); empty
// for a name that has none.
std::string SqlServerOptionClause(const std::string& option, bool on);
// The statement that sets (`on`) or clears an option of `database` on a server of `typeCode` and
// `version`: sp_dboption, or from SQL Server 2012 on its "alter database ... set" clause (the
// replication options through sp_replicationdboption); empty for an option that has no such form.
// The database is a literal, or in the alter statement an identifier as that version reads it.
std::vector<std::string> DatabaseOptionLines(const std::string& typeCode, const std::string& database,
                                             const std::string& option, bool on, int version);

// The explorer's script of one database: layout, options, owner and (ASE) user segments.
Status ScriptDatabase(DdlHost& host, const std::string& database);

// The administration window's copy of a SQL Server database to another server: the layout as
// above, the options the database has set in the form of the target's `targetVersion` (0: the
// source's), "use" and the owner unless it is "sa". No "use master" line: the window puts the
// context first.
Status ScriptDatabaseCopy(DdlHost& host, const std::string& database, int targetVersion = 0);

// The schema window's DATABASE kind: SHOW lists the databases, DROP drops each once, CREATE scripts
// each database of the selection ("ALL": every one) under a ScriptHeader line (ASE), one file per
// database when the host saves objects. Unlike the explorer's script, SQL Server databases get their
// options too; an ASE database created for load gets neither owner nor segments (its catalogue is not
// there yet), and the selection's For Load makes every statement "for load".
std::vector<std::string> DatabaseNamesSql(const std::string& name);
Status ScriptDatabases(DdlHost& host);

// The options of a database in an order every server takes them: the rest as listed, then read only,
// then single user, dbo use only and restricted user, offline last.
std::vector<std::string> OptionsInSettableOrder(std::vector<std::string> options);

// The statements that set each of `options` (named as spt_values names them) of `database` on a
// server of `typeCode` and `version`, in OptionsInSettableOrder, each followed by "go"; a comment for
// an option that version has no statement for. Then, where an option was set and the database is not
// left offline, "use" (`useName`: the database as that line names it) and the checkpoint that makes
// the options take. The schema window's and the job agent's one writer.
struct DatabaseOptionsLines {
    std::vector<std::string> lines;
    bool checkpoint = false;  // the lines end in the database, after its checkpoint
};
DatabaseOptionsLines DatabaseOptionsScript(const std::string& typeCode, const std::string& database,
                                           const std::string& useName,
                                           const std::vector<std::string>& options, int version);

// Parts of a database script, in a generator already running. The options and segments read
// `database` and are written for `target` (empty: the same database); the options in the form of a
// server of `targetVersion` (0: the one read), from master and followed by the database's checkpoint
// (nothing when no option is set). They come last in a script: a database read only takes no owner
// or segment change after it.
void ScriptDatabaseOptions(DdlRun& run, const std::string& database, const std::string& target = "",
                           int targetVersion = 0);
// ASE: false when the database is loading, offline or suspect (its own catalogue is not read).
bool ScriptDatabaseOwner(DdlRun& run, const std::string& database);
void ScriptDatabaseSegments(DdlRun& run, const std::string& database, const std::string& target = "");
// The user segments of `database` with each device they are on (segment, device; by segment, then
// device), the fragments joined to their devices as the server's version numbers them
// (AseDeviceJoin). `catalogue`: the database as the statement names it where the batch runs
// elsewhere; empty where it runs in the database.
std::vector<std::string> AseSegmentDevicesSql(const DdlServer& server, const std::string& database,
                                              const std::string& catalogue = "");

// ---- the copy of an ASE database's layout to another server (the administration window's member) --

struct AseDatabaseCopy {
    std::string source;    // read on the host's server
    std::string target;    // the name the script creates
    bool forLoad = false;  // the device statements end with "for load"
    // The login that runs the script on the other server: it owns what it creates, so no owner
    // change to it is written.
    std::string creator;
};

// One fragment of the source in the order of its logical start: megabytes, device, segment map.
struct AseCopyFragment {
    long long megabytes = 0;
    std::string device;
    long long segmap = 0;
};

// The work table of the fragments: created and filled from the source's usages (sizes in megabytes
// of the server's page size from 12.5 on), numbered in the order of their logical start.
std::vector<std::string> AseCopyWorkTableSql(const DdlServer& server, const std::string& table,
                                             const std::string& source);
// The data fragments up to the first log fragment form the Create Database statement's "On" list,
// that log fragment its "Log On"; every later fragment gets an Alter Database of its own.
std::vector<std::string> AseCopyLayoutLines(const DdlServer& server, const std::string& target,
                                            const std::vector<AseCopyFragment>& fragments, bool forLoad);
// The whole script: layout, options, owner and user segments (each segment with every device it
// is on). Every read must succeed: a failed one ends the routine with its status.
Status ScriptDatabase(DdlHost& host, const AseDatabaseCopy& copy);

// The line above each database of a schema script: "--- Created By Velmora On : " and the date and
// time as the program writes them (short date format, a blank, the time; the date alone at midnight).
std::string ScriptHeader(const DateTime& when);
