// The two runs of an administration window, without the window: the ODBC run of a statement list
// (the session's server or a registered target, in master, the window database or tempdb, wrapped
// in single-user mode when asked) and the isql run of one (the session's server, or a registered
// target with its own login), each giving the result lines and the failed flag the handlers read.
//
// Threading: a run blocks its thread; windows call it from a worker. The runner's switches belong
// to the window's one run at a time; only OdbcCancel and the client's cancel flag may be touched
// from another thread meanwhile.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourceentry.h"

// The rows of a run as the windows read them. A NULL is no value: readers of the "^" lines and of
// the rows get none (an empty field), never the text "NULL", which a statement would then carry as a
// value; only the list grids show the server's NULL as "NULL".
// A row as a "^" line, a NULL as an empty field.
std::string AdminRowLine(const OdbcRow& row);
// A row as the list grids show it: a NULL reads "NULL".
std::vector<std::string> AdminRowCells(const OdbcRow& row);
// Value i of a row, right-trimmed as SplitAdminFields trims; NULL and a missing value are none.
std::string AdminValue(const OdbcRow& row, size_t i);
// The rows of an ODBC script run as values, every result set's in order.
std::vector<OdbcRow> AdminRowsOf(const ScriptRunResult& run);
// Its lines as the windows read them: a names line ahead of each result set when asked, then each
// row by AdminRowLine.
std::vector<std::string> AdminLinesOf(const ScriptRunResult& run, bool withNames);
// The grid cells of the same lines: names as given, rows by AdminRowCells.
std::vector<std::vector<std::string>> AdminCellsOf(const ScriptRunResult& run, bool withNames);

// A second registered server that a replicate action runs on.
struct AdminTarget {
    std::string server, login, password, loginFlags, host, port;
    std::string version;  // normalised, as registered
    std::string service;  // Oracle: its entry's service; empty where the name goes to the client
    // Why the target cannot be reached (its client entry gone or without an address): every run on
    // it is refused with this, before anything connects.
    std::string refused;
};

// The target as its registered entry gives it, at the address its client entry names now.
AdminTarget AdminTargetOf(const DataSourceEntry& entry);

// The target's values for RegisteredServerConnectionString: a server of `typeCode` ("SYB", "SQL",
// "ORA") reached through `driver`, the ODBC driver of that kind.
ConnectionInput TargetConnectionInput(const std::string& typeCode, const std::string& driver,
                                      const AdminTarget& target);

// The database a run connects to: tempdb wins over the window database, else master.
std::string AdminRunDatabase(bool tempdb, bool useDatabase, const std::string& windowDatabase);

struct AdminOdbcSettings {
    std::string sessionConnectionString;  // ConnStrSlot
    std::string aseDriver;                // AseDriverSlot, for target runs
    std::string windowDatabase;
    int loginTimeout = 0;
    bool trace = false;  // "-d": the connection string, masked, as a trace line
};

struct AdminRunOutcome {
    int status = 0;                        // 0 not failed, 1 failed
    std::vector<std::string> resultLines;  // "^" rows, the names line ahead with the header option
    // The same lines as cells, as the driver gave them: a value holding "^" stays one cell.
    std::vector<std::vector<std::string>> resultCells;
    std::vector<OdbcRow> rows;            // the rows alone as values, NULL apart
    std::vector<std::string> boxes;       // "error1 " + the driver's text, one per record
    std::vector<std::string> traceLines;  // for the message outbox
    bool cancelled = false;
    bool refused = false;  // the connection was refused (its boxes say why)
};

// The window's ODBC runner with its switches. Statement errors become result lines (database
// context notes left out) and keep the run failed, whatever results follow.
class AdminOdbcRunner {
  public:
    enum Mode { Rows = 0, WithNames = 1, Target = 9 };

    bool DatabaseRunFlag = false;  // connect to the window database; cleared by a run that connected
    bool TempdbRunFlag = false;    // connect to tempdb
    // Wrap the batch in single-user mode of SingleUserDatabase, which must be one of
    // KnownDatabases; cleared by the wrapped run.
    bool SingleUserFlag = false;
    std::string SingleUserDatabase;
    int SingleUserVersion = 0;  // the server's normalised version: how the database is named
    std::vector<std::string> KnownDatabases;
    // When given, a wrapped run first reads KnownDatabases with these lines (in master of the server
    // it runs on, the first field of each row), so the list is the server's at the time of the run.
    std::vector<std::string> KnownDatabasesSql;
    AdminTarget TargetServer;

    // `statements` are the caller's lines; the executed lines (wrap included, "go" lines dropped)
    // are left in `executed` when given.
    AdminRunOutcome Run(const AdminOdbcSettings& settings, const std::vector<std::string>& statements,
                        Mode mode, OdbcCancel* cancel = nullptr,
                        std::vector<std::string>* executed = nullptr);

  private:
    AdminRunOutcome RunOnce(const std::string& connectionString, const AdminOdbcSettings& settings,
                            const std::vector<std::string>& statements, Mode mode, OdbcCancel* cancel);
};

struct AdminClientRequest {
    ClientLogin login;  // the session's values, program = IsqlSlot
    bool onTarget = false;
    AdminTarget target;
    std::vector<std::string> statements;
    std::string scriptFile;  // <key>9.sql
    std::string outputFile;  // its name + ".out"
    bool keepFiles = false;  // "-d": script and output stay for inspection
    bool trace = false;      // "-d": "dbadmin ocqry " + the command line as a trace line
};

struct AdminClientOutcome {
    bool failed = false;
    std::vector<std::string> resultLines;
    std::string actionText;  // a failed run: what follows the last "]" of its lines, or why it did not run
    bool startFailed = false;
    std::vector<std::string> traceLines;
    std::string commandLine;
};

// The isql run: "-s^" on the session's server, "-s~" with the target's own login on the target;
// the password on standard input; "go" added only when the list does not end with it; the output
// read with AdminOutputFilter. A "use" the statements start with runs alone first: where it fails
// (the target lacks the database) nothing else runs there and the action's text says so. The work
// files are deleted afterwards unless kept.
AdminClientOutcome RunAdminClient(const AdminClientRequest& request, const ClientRunOptions& options);
