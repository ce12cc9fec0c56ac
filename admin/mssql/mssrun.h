// The two runs of the SQL Server administration window, without the window: a statement list over
// ODBC on the session's server or a registered target (always in the session's database), and the
// osql run of a script on the target with the target's own login. Each returns what the window
// shows: result lines, the failure and the boxes or error lines that go with it.
//
// Threading: a run blocks its thread; the window calls it from a worker. Only the cancel objects may
// be touched from another thread meanwhile.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "admin/common/adminrun.h"
#include "common/client/clientrunner.h"
#include "common/odbc/odbc.h"

// A replicate target as its registered entry gives it.
struct MssTarget {
    AdminTarget server;  // server, login, password, flags, host, port
    int version = 0;     // the registered version normalised (20050); 0 unreadable: the older forms
};

// The target as its registered entry gives it.
MssTarget MssTargetOf(const DataSourceEntry& entry);

struct MssOdbcSettings {
    std::string sessionConnectionString;  // ConnStrSlot
    std::string driver;                   // MssDriverSlot, for target runs
    std::string database;                 // the session's database: every run connects to it
    int loginTimeout = 0;
    bool trace = false;  // "-d": "mdbadmin " + the connection string, masked
};

struct MssRunOutcome {
    int status = 0;                                     // 1 failed (a cancel included)
    std::vector<std::string> resultLines;               // AdminLinesOf
    std::vector<std::vector<std::string>> resultCells;  // the same for the grids
    std::vector<OdbcRow> rows;                          // the rows alone as values
    std::vector<std::string> boxes;  // a refused connection's texts, or "Error:1> " + the error
    std::vector<std::string> traceLines;
    bool cancelled = false;
    bool ran = false;  // something was sent
};

// `target` null: the session's server. "go" lines are dropped and the rest sent as one batch.
MssRunOutcome MssRunOdbc(const MssOdbcSettings& settings, const std::vector<std::string>& statements,
                         bool withNames, const MssTarget* target, OdbcCancel* cancel);

struct MssClientRequest {
    std::string osql;  // OsqlSlot
    MssTarget target;
    std::vector<std::string> statements;
    std::string scriptFile;  // <key>9.sql
    std::string outputFile;  // its name + ".out"
    bool keepFiles = false;  // "-d": script and output stay
    bool trace = false;      // "-d": "mdbadmin-1 " + the command line
};

struct MssClientOutcome {
    bool failed = false;
    std::vector<std::string> resultLines;
    std::vector<std::string> errorLines;  // the client's error lines, or why it did not run
    std::vector<std::string> traceLines;
};

// osql on the target: "-b" so a failed batch ends the script, the password on standard input
// (none for a trusted login), "go" only when missing. Script and output are deleted unless kept.
MssClientOutcome MssRunClient(const MssClientRequest& request, const ClientRunOptions& options);
