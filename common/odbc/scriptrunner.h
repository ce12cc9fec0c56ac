// RunOdbcScript: a block of SQL run as one batch over a connection private to the window that runs
// it. Every result set comes back with its columns and its rows as whole values, and every row also
// as a text line of "^"-joined values (NULL as "NULL") for the callers that read lines. The schema and
// compare window, the data graph, the administration windows, the configuration windows, the column
// finder and the ER diagram use it with their own connection choice and result list. A window may
// keep its connection between runs (a run counter decides when a new one is opened); it is released
// when the runner is destroyed with its window. Rows are read value by value, so a value that cannot
// be read leaves an empty cell and the later columns keep their place. The connection string is the
// caller's: for another registered server (choice 9) RegisteredServerConnectionString of
// common/session builds it.
//
// Threading: a runner belongs to one thread; a run blocks it (windows call it from a worker). Only
// the OdbcCancel may be used from another thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// The executed text: every go line (GoLineCount of common/sqltext/sqlscan.h: "GO", " go 2 -- x")
// dropped, the others each followed by a line break.
std::string ScriptRunText(const std::vector<std::string>& statementLines);

// One value of a row: a NULL is the text "NULL" with `null` set.
struct ScriptCell {
    std::string text;
    bool null = false;

    bool operator==(const ScriptCell&) const = default;
};

struct ScriptResultSet {
    std::vector<ColumnInfo> columns;  // names in full and types, as the driver describes them
    std::vector<std::vector<ScriptCell>> rows;
};

struct ScriptRunResult {
    int status = 0;         // 0 success, 1 error (a cancelled run included)
    // Why it failed, without the drivers' prefixes: a refused connection's reason (FailureReason: the
    // server's records where it answered), else the last error; "Cancelled" for a cancel.
    std::string errorText;
    bool cancelled = false;
    // The text sent, with its passwords masked (MaskSecrets): for showing, never for running.
    std::string executedText;
    std::vector<std::string> lines;  // the "^" lines (Run only)
    std::vector<ScriptResultSet>
        resultSets;  // the same rows as values, one entry per result set (Run only)
    // What the window shows in message boxes ("Error2 :" ... on connect, "Error:1> " ... on execute),
    // passwords in the statements and the connection string masked.
    std::vector<std::string> messages;
    // The driver's own texts without their prefixes: the refused connection's records, or
    // the statements' errors (database-context notes left out). Nothing of the statements or the
    // connection string: windows that show only what the server said read these.
    std::vector<std::string> errorLines;
    bool refused = false;  // the connection was refused: no statement ran
    bool ran = false;      // false: the statement list was empty and nothing changed
};

class OdbcScriptRunner {
  public:
    enum class Choice { Own = 0, OwnWithNames = 1, Other = 9 };

    // Connection kept between runs, as the schema window keeps it: a run with choice 9 opens a new
    // one (to the other server), the next run a new one to the own server, later runs reuse it.
    explicit OdbcScriptRunner(bool keepConnection = false) : keep_(keepConnection) {}

    // Rows into `lines` (a line of column names ahead of each result set with OwnWithNames) and into
    // `resultSets`.
    ScriptRunResult Run(const std::vector<std::string>& statementLines, Choice choice,
                        const std::string& connectionString, int loginTimeoutSeconds,
                        OdbcCancel* cancel = nullptr);
    // The same run with everything the server sends going to `sink` (results, rows, counts, messages,
    // errors) instead of `lines` and `resultSets`: same connection rules, status and messages.
    ScriptRunResult RunToSink(const std::vector<std::string>& statementLines, Choice choice,
                              const std::string& connectionString, int loginTimeoutSeconds, OdbcSink& sink,
                              OdbcCancel* cancel = nullptr);
    // Releases a kept connection (the window closes).
    void Release();
    int runCounter() const { return runCounter_; }

  private:
    bool keep_;
    int runCounter_ = 0;
    OdbcConnection connection_;
};
