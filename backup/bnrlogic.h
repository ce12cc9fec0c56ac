// The backup and restore window's logic over plain values: the ASE, SQL Server and Oracle composers
// (stripes, the replacing restore, parameter lines), the history file dlhist.dat and the reading of a
// run's answer lines. What a run does is the plan of common/sqltext's dumploadplan.h, which the job
// agent walks too. The window reads its controls into these and shows the results.
//
// Threading: pure functions apart from the history file's reader and writer; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "common/client/dumploadwalk.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/sqltext/dumploadplan.h"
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

// The used-size query of the stripe generator: MB in the first field, pages the server's own
// (@@maxpagesize from 12.5 on, or with the version unknown; 2 KB before).
std::vector<std::string> AseUsedSizeMbQuery(const std::string& database, int version);
// The estimate from the first field of a size answer, plus a tenth where asked; none when the field
// is not a number.
std::optional<long long> SizeEstimateOf(const std::string& field, bool addTenth);

// SQL Server: "Backup database", "Restore Database", "Backup Log", "Restore Log".
std::string MssOperationCaption(const std::string& op);
// The one line of a backup or restore: to or from DISK='location' or a device, with the WITH option.
std::string MssStatementLine(const std::string& op, const std::string& database, bool file,
                             const std::string& location, const std::string& withOption);
std::vector<std::string> MssDeviceFileQuery(const std::string& device);
std::vector<std::string> MssFileListQuery(const std::string& backupFile);
std::vector<std::string> MssTargetFilesQuery(const std::string& database);
// The replacing restore: the k-th logical file of the backup moved onto the k-th file of the target.
// Refused when the counts differ, or either list is empty.
Status MssReplacingRestore(const std::string& database, const std::string& backupFile,
                           const std::vector<std::string>& logical,
                           const std::vector<std::string>& physical, std::vector<std::string>& lines);
// Oracle export and import: the classic tools before Oracle 10g, Data Pump from it (OracleTool).
struct OracleCompose {
    bool exportOp = true;
    int version = 0;
    std::string user, file, table, fromUser;
    std::string login, server;  // the session's login, for Data Pump
    bool singleTable = false;
};
// Whether the composed lines are Data Pump's: an export's on 10g and later, an import's there too
// unless its file has a folder (an exp dump on this machine, which imp reads).
bool ComposesDataPump(const OracleCompose& in);
// The parameter lines, without Data Pump's "#DIRECTORY_LOCATION=" line (the caller looks it up). An
// import from another user gets "REMAP_SCHEMA=" from-user ":" user, so the data lands in the user the
// run re-creates. The "USERID=" line holds the password masked (kMaskedPassword): the run puts it in.
std::vector<std::string> OracleParameterLines(const OracleCompose& in);
std::vector<std::string> OracleDirectoryQuery();
// The Data Pump server directory named by the "#DIRECTORY_LOCATION=" lines (the last one).
std::string DumpDirectoryOf(const std::vector<std::string>& lines);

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
// The database or user a definition's runs are kept under (field 3): the one its statement acts on
// (RunDatabase, RunOracleUser), as its run names it; the box's where the statement names none. The
// run's line, History and Clear all take it.
std::string HistoryTarget(const DumpLoadDefinition& def);
// Reads a line as comma text (old lines with unquoted names still read); none for a short line or
// one that leaves a quote open (cut short).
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
