// What a SQL window sends: the statement list built from the run text, the one ODBC batch made of
// it, the connection string of the window's session, the client script of a native run and the
// per-dialect pieces (database switch, row limit, set commands). Pure functions of plain values,
// so tests compare their exact text. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"

// The statement list of Run, read as the session's server kind writes SQL (common/sqltext/sqlscan.h):
// in an ASE or SQL Server window a line longer than three characters that starts with "SP_" (any
// case, as typed) and starts a statement (in code, outside parentheses, not after "exec", "execute",
// "=" or ",") gets "exec " in front; every other line is kept unchanged, blank lines, "go" lines and
// every line of a literal, a quoted identifier or a comment too. The "go" lines stay so that each path
// can end its batches there.
std::vector<std::string> BuildStatementList(const std::vector<std::string>& runLines,
                                            const std::string& typeCode = "SYB");

// True when the list holds nothing to run (no line, or only blank and "go" lines): Run says "NO SQL ?".
bool NothingToRun(const std::vector<std::string>& statements);

// What the ODBC path sends, batch by batch: the statement list cut at its go lines, each batch run
// `count` times, its `firstLine` where it starts in the list. ASE, SQL Server and other kinds send each
// batch as one text, its lines as typed ("/" lines too, as isql and osql send them) joined by line
// feeds; Oracle sends each statement of a batch alone without its terminator (SplitStatements,
// OracleExecutableLines).
std::vector<ScriptBatch> OdbcRunBatches(const std::vector<std::string>& statements,
                                        const std::string& typeCode);

// One batch's text as OdbcRunBatches sends it for a kind other than Oracle (tests, benchmarks).
std::string OdbcBatchText(const std::vector<std::string>& statements);

// The session's connection string for a run: ASE and SQL Server sessions get ";database=" and the
// window's database (when there is one); the other kinds connect as they are.
std::string SessionConnectionString(const std::string& connStr, const std::string& typeCode,
                                    const std::string& database);

// The row-count command of the settings' row limit (item 15) for ASE and SQL Server: "set rowcount 0"
// for "0", "set rowcount N" for digits; a limit that is not digits gives no command and `valid`
// false. Oracle and Replication Server have none.
std::string RowLimitCommand(const std::string& typeCode, const std::string& limit, bool* valid = nullptr);

// The three set commands of settings items 12 to 14 ("T" on, anything else off): ASE showplan,
// statistics io, noexec; SQL Server showplan_text, showplan_all, statistics IO; none for the others.
std::vector<std::string> SetCommands(const std::string& typeCode, const std::string& item12,
                                     const std::string& item13, const std::string& item14);

// Step 15 of Run: on the client path of an ASE or SQL Server window the set commands go in front of
// the statements, each followed by "go".
std::vector<std::string> PrependSetCommands(const std::vector<std::string>& statements,
                                            const std::vector<std::string>& setCommands);

// The script of a native run of the window (work-file stem "SQL19"): the statements framed for the
// window's client (use, the name quoted for the kind and version, and row limit in front, "go" or the
// SQL*Plus lines as missing).
std::vector<std::string> NativeRunScript(const std::vector<std::string>& statements, ClientKind kind,
                                         const std::string& outputFile, const std::string& separator,
                                         const std::string& database, const std::string& rowLimit,
                                         int version = 0);

// A native run's statements with a marker between its batches: isql and osql do not say which batch
// a message came from, so each batch after the first is preceded by a batch of its own that prints
// a text no output of the user's holds (a token of the run), which the output reader takes out
// again. A print resets what the next batch would read of the batch before it (@@error,
// @@rowcount, @@transtate, @@sqlstatus, rowcount_big()): a batch that reads one of them gets no
// marker, and its rows and the rows of the batch before it cannot be told apart.
struct BatchMark {
    std::string text;   // the marker's line in the output
    int firstLine = 0;  // where the batch after it starts in the statements (from 0); -1: unknown
};
struct MarkedStatements {
    std::vector<std::string> statements;
    int firstLine = 0;              // of the rows ahead of every marker; -1: unknown
    std::vector<BatchMark> marks;   // in the order the client prints them
};
MarkedStatements MarkBatches(const std::vector<std::string>& statements, const std::string& token);

// Whether a batch of one print shows only its text under the window's set commands (SetCommands):
// not under ASE's noexec (it does not run), showplan or statistics io (they add its plan and I/O
// lines), nor SQL Server's showplan_text or showplan_all (they do not run it). Where it does not, a
// native run sends no batch markers and its messages name no batch.
bool PrintsAlone(const std::string& typeCode, const std::vector<std::string>& setCommands);

// A native run's start mark: what the client prints before it (the framing's database switch, such as
// osql's "Changed database context to 'pubs'.") is no result. Its print goes after the framing's
// switch and row limit, ahead of the window's set commands, so no setting keeps it from printing
// (WithStartMark).
std::string RunStartMark(const std::string& token);
std::vector<std::string> WithStartMark(const std::vector<std::string>& statements, const std::string& mark);

// The lines of a native run that switch to the window's database, run alone ahead of the script
// (RunDatabaseSwitch of common/client/clientrunner.h) so that a failed "use" stops the run before any
// statement of the user's: the script's own "use" lines; none for sqlplus, Replication Server and
// without a database.
std::vector<std::string> NativeRunSwitchLines(ClientKind kind, const std::string& database,
                                              int version = 0);
