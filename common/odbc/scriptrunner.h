// RunOdbcScript: a block of SQL run as one batch over a connection private to the window that runs
// it, every result set's rows coming back as text lines of "^"-joined values (NULL as "NULL"). The
// schema and compare window, the data graph, the administration windows, the configuration windows,
// the column finder and the ER diagram use it with their own connection choice and result list. A
// window may keep its connection between runs (a run counter decides when a new one is opened); it
// is released when the runner is destroyed with its window. Rows are read value by value, so a
// value that cannot be read leaves an empty cell and the later columns keep their place.
//
// Threading: a runner belongs to one thread; a run blocks it (windows call it from a worker).
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// The registered entry of another server (connection choice 9).
struct OtherServerEntry {
    std::string typeCode;  // "SYB", "SQL", "ORA", "REP" (first three letters count)
    std::string server, login, password, host, port;
    std::string loginFlags;  // first character "L" named instance or local; second "Y" trusted / as sysdba
    std::string database;    // the compare database; empty or "ALL" adds none
};

// The connection string of another registered server, by its type and the driver names of ASE,
// SQL Server and Oracle.
std::string OtherServerConnectionString(const OtherServerEntry& entry, const std::string& aseDriver,
                                        const std::string& mssDriver, const std::string& oraDriver);

// The executed text: every line that is "GO" in any case (the whole line: " go" stays) dropped, the
// others each followed by a line break.
std::string ScriptRunText(const std::vector<std::string>& statementLines);

struct ScriptRunResult {
    int status = 0;         // 0 success, 1 error
    std::string errorText;  // the last driver message after its last "]"
    std::string executedText;
    std::vector<std::string> lines;
    // What the window shows in message boxes ("Error2 :" ... on connect, "Error:1> " ... on execute;
    // connection strings in them have their passwords masked).
    std::vector<std::string> messages;
    bool ran = false;  // false: the statement list was empty and nothing changed
};

class OdbcScriptRunner {
  public:
    enum class Choice { Own = 0, OwnWithNames = 1, Other = 9 };

    // Connection kept between runs, as the schema window keeps it: a run with choice 9 opens a new
    // one (to the other server), the next run a new one to the own server, later runs reuse it.
    explicit OdbcScriptRunner(bool keepConnection = false) : keep_(keepConnection) {}

    ScriptRunResult Run(const std::vector<std::string>& statementLines, Choice choice,
                        const std::string& connectionString, int loginTimeoutSeconds,
                        OdbcCancel* cancel = nullptr);
    // Releases a kept connection (the window closes).
    void Release();
    int runCounter() const { return runCounter_; }

  private:
    bool keep_;
    int runCounter_ = 0;
    OdbcConnection connection_;
};
