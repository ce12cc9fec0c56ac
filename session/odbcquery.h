// The one-shot ODBC query of the main window and of the registration window's connection test:
// connect with a connection string, run one statement, turn the rows of its first result set into
// text lines, free everything. Each call owns its handles (through common/odbc).
//
// Threading: a call blocks its thread until the server answers (bounded by the login timeout for
// the connect); it touches no widget, so the main window may run it off the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/session/diagnostictext.h"
#include "platform/text/stringlist.h"

// What "select ..." gave the main window: QueryStatus, ResultLines and the message-pane lines.
struct MainQueryResult {
    bool ran = false;       // false: the statement was blank and nothing happened
    int status = 0;         // QueryStatus: 0 rows read, 1 failure, 2 no result set
    StringList lines;       // one line per row, values joined by "~", NULL as "NULL"
    std::string errorText;  // QueryErrorText: the text of the last error report
    // "Error:<stamp>: Error-1 <reason>" (connect) / "...: Error-2 <reason>" (statement) and
    // "Info:<stamp>: <message>" for informational records and "Error:<stamp>: <message>" for a
    // value that could not be read (its field stays empty, so the separators stay aligned); masked.
    std::vector<std::string> messageLines;
};

// RunMainOdbcQuery. The statement is the text of the script lines; `stamp` is the date and time the
// error lines carry. A failed connect runs no statement; informational records are no failure.
MainQueryResult RunMainOdbcQuery(const std::string& connStr, const std::string& statement, int loginTimeout,
                                 const std::string& stamp, OdbcCancel* cancel = nullptr);

// The registration window's member: the first row holds the column names (at most 31 characters
// each), values are joined by "^". A failed connect gives the row "connection failed" and, unless
// quiet, one row per diagnostic; a failed statement gives its first diagnostic as a row.
struct TestQueryResult {
    bool failed = false;
    StringList lines;
};
TestQueryResult TestOdbcConnection(const std::string& connStr, const std::string& statement,
                                   int loginTimeout, bool quiet);
