// The monitors' runs, made on a worker with the window's own session copy: a statement over ODBC
// into "^"-joined output lines (headings first when asked, typed cells as the grids show them,
// the server's informational messages as lines, where DBCC and showplan text arrive), and an admin
// command through the Replication Server's client. Errors come back as the lines to show.
//
// Threading: blocking; call from a worker. Pure apart from the server and the client.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/modulewindow/workerrun.h"
#include "common/odbc/odbc.h"
#include "common/session/rssdlookup.h"
#include "monitoring/monitorsql.h"

struct MonitorRunResult {
    // 0 a result set was read (with or without rows), 1 an error, 2 no result set.
    int status = 2;
    std::vector<std::string> lines;
    // The cells of each line as it shows them, kept apart: a value holding "^" (a host name) stays
    // one cell. ODBC runs only (empty otherwise); a message line is one cell.
    std::vector<std::vector<std::string>> cells;
    // Beside `cells`, true where the cell is the driver's NULL (shown "NULL"); ODBC runs only.
    std::vector<std::vector<bool>> nulls;
    std::vector<std::string> errors;  // what the window shows ("Connection Error: ...", "Error:2 > ...")
    bool cancelled = false;
    bool connectionLost = false;  // an 08xxx state: the connection is to be opened again
};

// Collects a run as output lines.
class MonitorLinesSink : public OdbcSink {
  public:
    explicit MonitorLinesSink(bool headings, bool keepMessages = true)
        : headings_(headings), keepMessages_(keepMessages) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override;
    bool Row(const OdbcRow& row) override;
    void Message(const Diagnostic& message) override;
    void Error(const Diagnostic& error) override;

    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> cells;  // each line's (MonitorRunResult::cells)
    std::vector<std::vector<bool>> nulls;         // MonitorRunResult::nulls
    std::vector<std::string> messages;  // the informational texts, also when not kept as lines
    std::vector<std::string> errors;
    bool sawResult = false;

  private:
    bool headings_;
    bool keepMessages_;
    std::vector<ColumnInfo> columns_;
};

// One statement text over a connection of its own. `headings`: the first line holds the column
// names and integer columns are right-aligned; without it every value comes as text.
// `keepMessages` false: the server's informational messages stay out of the lines (the dashboard
// reads its figures from the rows alone).
MonitorRunResult RunMonitorOdbc(const std::string& connectionString, int loginTimeout, const std::string& sql,
                                bool headings, OdbcCancel* cancel = nullptr, bool keepMessages = true);

// The same on a connection the caller keeps (the space monitor's): opened when not connected;
// dropped after an 08xxx state, so the next run opens it again.
MonitorRunResult RunMonitorOdbcOn(OdbcConnection& connection, const std::string& connectionString,
                                  int loginTimeout, const std::string& sql, bool headings,
                                  OdbcCancel* cancel = nullptr, bool keepMessages = true);

// The first output lines a client writes when it could not log in or run ("CT_CON", "DB-LIB",
// "INVALI", "ORA-"; "LOGIN " too when `loginWord`): the text after the line's last ":".
std::optional<std::string> ClientStartError(const std::vector<std::string>& lines, bool loginWord);

// The statement text an ODBC driver gets from the view's lines: joined by line breaks; for Oracle
// the closing ";" is cut.
std::string MonitorStatementText(const std::vector<std::string>& lines, const std::string& kind);

// What a worker of the monitor needs of its window, copied when the run starts.
struct MonitorTarget {
    MonitorServer server;
    std::string connectionString;  // the session's, with ";database=master" for ASE and Replication Server
    int loginTimeout = 0;
    std::optional<ClientLogin> client;  // the session's client (Replication Server)
    std::string isql;                   // isql's path, for RSSD runs
    std::string workDir;
    std::string scriptFile, outputFile;  // the window's own work files
};

// One statement or command of a monitor on its server: over ODBC, or through the client for a
// Replication Server (`rssd` set: to its RSSD with the RSSD's registered login). The client's
// password goes on standard input.
MonitorRunResult RunOnMonitoredServer(const MonitorTarget& target, const std::vector<std::string>& lines,
                                      bool headings, const RssdLogin* rssd, WorkerStop& stop);

// The one outcome of a monitor's refresh, kept across its refreshes: the status line tells when the
// last refresh came ("Last Refresh: " and its time), or says "Refresh failed" and claims no count,
// time or figures, or "Cancelled". A failure's errors go into a box at most once per outage (the
// first failed refresh after a good one, or the first of all), and a good refresh's notes only when
// they are not the ones shown last, so a monitor watching a server that is down stacks no box at
// every tick. The caller keeps its schedule whatever the outcome: watching goes on after a failure.
class RefreshOutcome {
  public:
    struct Shown {
        std::string status;    // "Last Refresh: <time>", "Refresh failed" or "Cancelled"
        std::string time;      // the refresh's time; empty where none is claimed
        bool figures = false;  // the refresh's count, grid and alerts may be shown
        std::string box;       // the text of a box to show; empty: none
    };
    Shown Done(const std::string& time, const std::vector<std::string>& notes = {});
    Shown Failed(const std::vector<std::string>& errors);
    Shown Cancelled();
    bool Failing() const { return failing_; }

  private:
    bool failing_ = false;
    std::string notes_;
};
