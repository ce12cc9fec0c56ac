// The rebuild's bcp copy of one table, without the window: the bcp program beside the session's
// isql, the argument vectors of the copy out and in (the password goes on standard input, never in
// argv), the error lines of bcp's error files, and the run of both halves with its trace. Also the
// space check and the target settings a run needs, as SQL text.
//
// Threading: the argv and SQL functions are pure; RunBulkCopy blocks its thread (a worker).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/client/clientrunner.h"
#include "platform/text/status.h"

// bcp beside isql, or freebcp beside FreeTDS's fisql.
std::string BcpProgram(const std::string& isqlPath);

struct BcpLogin {
    std::string server, login, password;
};

struct BulkCopyTableDef {
    std::string owner, table;
    bool textOrImage = false;  // -T with the largest text size
    bool identity = false;     // -E
    // What is copied out instead of the table: the system phase's views, named per run. Empty: the
    // table itself, or for sysobjects, syscolumns and syscomments their "_v2" views.
    std::string sourceObject = {};
};

// A file of lines that follows a list as it grows (0600, CR LF after each line): the first Write
// starts the file afresh, each later one appends only the lines added since, so a run writes each
// line once however often it saves. A list that shrank, or a file that went missing, is written
// whole again.
class AppendedLinesFile {
  public:
    explicit AppendedLinesFile(std::string path) : path_(std::move(path)) {}
    Status Write(const std::vector<std::string>& lines);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    size_t written_ = 0;
    bool started_ = false;
};

// The trace "bcp": every bcp command line (no password in it) and the lines a caller adds, on disk
// before each bcp run.
struct BcpTrace {
    explicit BcpTrace(std::string path) : file(std::move(path)) {}
    std::vector<std::string> lines;
    AppendedLinesFile file;
    Status Save() { return file.Write(lines); }
};

// The data file of a table: its name as one safe file component followed by ".bcp".
std::string BcpDataFile(const std::string& table);

// The copy out of the source database: sysobjects, syscolumns and syscomments from their "_v2"
// views. The table is named as the program reads it on an ASE of the normalised `version`
// (BcpTableName, its options after the login); one it cannot name gives an empty invocation and the
// reason in `named`.
ClientInvocation BcpOutInvocation(const std::string& program, const BcpLogin& source,
                                  const std::string& database, const BulkCopyTableDef& table,
                                  int version = 0, Status* named = nullptr);
// The copy in: -A with the packet size above 512, -b with the batch size (at least 1).
ClientInvocation BcpInInvocation(const std::string& program, const BcpLogin& target,
                                 const std::string& database, const BulkCopyTableDef& table,
                                 int packetSize, long long batchSize, int version = 0,
                                 Status* named = nullptr);
// A copy of the rebuild's own staging: the table as above, the direction and data file, the login,
// "-n", the password options and `more`; empty with `named` set when bcp cannot name the table.
std::vector<std::string> BcpStagingArgs(const std::string& program, const BcpLogin& login, int version,
                                        const BcpTableParts& table, const std::string& direction,
                                        const std::string& dataFile, const std::vector<std::string>& more,
                                        Status* named);
// The batch size of a table: system phase 1 for sysusers, sysroles, systypes, sysprotects and
// sysdepends, else 1000; user tables the smaller of `batchSize` and the expected rows, at least 1.
long long BcpBatchSize(bool systemPhase, const std::string& table, long long batchSize,
                       long long expectedRows);
// Whether the system phase loads the table back (the three catalogue views' rows are staged instead).
bool BcpLoadsBack(const std::string& table);

// The error lines of a bcp error file: from the first line holding "ERROR:", "MSG " or "FAILED."
// (any case) on, each in capitals after `prefix`.
std::vector<std::string> BcpErrorLines(const std::vector<std::string>& lines, const std::string& prefix);
// The pane lines of a bcp that exited with a code other than 0: "<prefix><what>: bcp <direction>
// failed (exit code N)" followed by `consequence`, then the error lines of what it wrote on its
// console ("Login failed" never reaches the -e file).
std::vector<std::string> BcpExitLines(const std::string& prefix, const std::string& what,
                                      const std::string& direction, int exitCode,
                                      const std::string& console, const std::string& consequence = "");

// The pane lines of one bcp run judged by the client-run rule (ClientRunFailed) and by bcp's own
// verdict (ToolJudge; `inputBytes`: the size of the data file a copy in reads): none when it did not
// fail; after a non-zero exit BcpExitLines; after an exit of 0 (bcp exits 0 when the server refuses
// a batch: Msg 2601, Msg 1105; after "bcp copy in failed"; with a count of 0 rows from a file that
// holds some) "<prefix><what>: bcp <direction> reported errors" with `consequence`, then each error
// line of its console with its message's text, or the verdict's reason. A server bcp never reached
// (ClientRunResult::unreached) is named with its address ahead of `what`.
std::vector<std::string> BcpRunFailureLines(const std::string& prefix, const std::string& what,
                                            const std::string& direction, const ClientRunResult& run,
                                            const std::string& consequence = "", long long inputBytes = -1);

struct BulkCopyRequest {
    std::string program;
    BcpLogin source, target;
    std::string sourceDatabase, targetDatabase;
    BulkCopyTableDef table;
    int sourceVersion = 0, targetVersion = 0;  // normalised; how each side's name is read
    bool systemPhase = false;
    // `beforeLoad` empties the target's table: once it has, the load runs to its end whatever the
    // cancel (a cancel then would leave the table empty), and the cancel takes effect after it.
    bool reloadsEmptiedTable = false;
    long long batchSize = 100;
    long long expectedRows = 1;
    int packetSize = 0;
    std::string workDir;                               // the install directory: data, error and trace files
    std::optional<std::chrono::milliseconds> timeout;  // per bcp run; none: the client default
};

struct BulkCopyResult {
    std::vector<std::string> paneLines;   // error lines for the result pane
    std::vector<std::string> traceLines;  // the command lines run, no password in them
    bool loaded = false;                  // the copy in ran and reported no error
    bool cancelled = false;
    // The copy did not do its work: a bcp not started or failed by the client-run rule, error lines
    // in its error files, or a load `beforeLoad` refused. Its pane lines say why; a failed load of a
    // table `beforeLoad` emptied opens with the rows lost.
    bool failed = false;
};

// Copies the table out, then (unless staged) in; `beforeLoad` runs after a good copy out and before
// the copy in (the rebuild empties systypes and sysprotects there; false: nothing is loaded),
// `targetRows` counts the target table after it: a table the source has rows for that stays empty
// is loaded once more with "-b 100", and a failed load of an emptied table is counted to say how many
// rows were lost. Each command line joins the trace, which is saved before each run.
BulkCopyResult RunBulkCopy(const BulkCopyRequest& request, BcpTrace& trace,
                           const std::function<bool()>& beforeLoad,
                           const std::function<std::optional<long long>()>& targetRows,
                           const std::atomic<bool>* cancel);

// The space figures: used megabytes of the source (side 0) or free megabytes of the target (side 1)
// of the fragments that are not log-only, in the server's own page size.
std::vector<std::string> RebuildSpaceSql(int side, const std::string& database);
std::vector<std::string> PacketSizeSql();
// The target's settings a run changes: "allow updates", and the database's "select into/bulkcopy"
// and "trunc log on chkpt" bits, read before the run and put back after it.
std::vector<std::string> TargetSettingsSql(const std::string& database);
struct TargetSettings {
    bool allowUpdates = false, selectInto = false, truncLog = false;
};
// One row: allow updates (0 or 1), status & 4, status & 8. None when the row is missing or unreadable.
std::optional<TargetSettings> ReadTargetSettings(const std::vector<std::vector<std::string>>& rows);
// Both end in the database's checkpoint, the database named as the target of `version` (normalised)
// reads it: "set quoted_identifier on" ahead in the same batch where it stands in double quotes.
std::vector<std::string> PrepareTargetSql(const std::string& database, int version);
std::vector<std::string> RestoreTargetSql(const std::string& database, const TargetSettings& old,
                                          int version);
