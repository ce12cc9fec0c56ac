// How the ETL window's slots reach their servers: over ODBC (a private connection per call, rows read
// whole as values) or through the server's command-line client (a script, a parameter file and an
// output file named by the slot's prefix). Both take plain values and return plain results, so a
// worker thread runs them and tests call them directly; neither shows anything.
//
// Threading: any thread; one call per slot at a time (the slot's work files are its own).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "etl/etlslots.h"

// ---- ODBC ---------------------------------------------------------------------------------------

// What the slots connect with: the session's connection string and the drivers by kind, the chosen
// target (slots 1 and 4) and the lookup data source (slot 2).
struct EtlConnections {
    std::string sessionConnStr;
    std::string sessionType;  // "SYB", "SQL", "ORA", "REP"
    int sessionVersion = 0;   // normalised: the session's names as its server reads them
    std::string aseDriver, mssDriver, oraDriver;
    EtlServer target;
    EtlServer lookup;
    int loginTimeout = 0;
};

// The connection string of `slot` with `database` (empty: none). Empty when the slot's server is
// of no kind the window reaches (a target or lookup without a kind letter).
std::string EtlSlotConnectionString(int slot, const EtlConnections& connections,
                                    const std::string& database);

// Whether the slot's server is an Oracle server (its statements then go one by one).
bool EtlSlotIsOracle(int slot, const EtlConnections& connections);

struct EtlOdbcResult {
    std::vector<OdbcRow> rows;  // every row of every result, in order
    bool failed = false;        // an error was reported (it stays reported for the call)
    // "E:1 > " (connect) and "E:2 > " (statement) lines, secrets masked.
    std::vector<std::string> errorLines;
    std::vector<std::string> messages;  // informational records
    bool cancelled = false;
};

struct EtlOdbcRequest {
    std::string connectionString;
    std::vector<std::string> statements;
    bool oracle = false;
    int loginTimeout = 0;
    std::string batchFile;  // where the last batch is kept (the install directory's xx9); empty: none
};

// Sends the statements as one batch (an Oracle server: each statement alone, without the closing
// ";" its drivers refuse) and reads every result. No statement is sent after a refused connect or
// once `cancel` was used.
EtlOdbcResult RunEtlOdbc(const EtlOdbcRequest& request, OdbcCancel* cancel = nullptr);

// One row as a "~"-joined line of its values (EtlValue).
std::string JoinEtlRow(const OdbcRow& row);
// A value as text; a NULL is no value (empty), never the text "NULL", which a name, a precision or a
// default read from a catalogue would then carry.
std::string EtlValue(const OdbcValue& value);

// ---- command-line clients ----------------------------------------------------------------------

struct EtlClientRequest {
    int slot = 3;
    EtlServer server;      // whose client runs, with the login
    std::string database;  // the parameter file's; a session script also starts with "use" it
    std::string program;   // isql, osql or sqlplus: an argv path; empty: no client known
    std::vector<std::string> statements;
    std::string prefix;   // the slot's work-file prefix
    std::string workDir;  // the install directory
    // A session script: "use" the database and "set nocount off" first (not for Oracle).
    bool sessionScript = true;
    std::optional<std::chrono::milliseconds> timeout;  // none: the program's client time-out
};

struct EtlClientResult {
    std::vector<std::string> rows;  // the output lines, headings and rule lines kept
    bool failed = false;            // the client could not run or reported an error
    std::string errorText;          // what the window shows (masked)
    std::string commandLine;        // holds no password
    // For the run's log: the script and a dated error line, when the run failed.
    std::vector<std::string> logLines;
    bool cancelled = false;
};

// The script the client gets: ASE and SQL Server "go" at the end unless the last line is it;
// Oracle the spool and set lines in front and "exit" at the end unless the last line is it.
std::vector<std::string> EtlFrameScript(const std::vector<std::string>& statements, bool oracle,
                                        const std::string& outputFile);

// The six lines of the slot's parameter file; the password line stays empty.
std::vector<std::string> EtlParameterLines(const EtlClientRequest& request);

// Deletes the slot's parameter file, script, output and status file where they exist.
void ClearEtlSlotFiles(const std::string& workDir, const std::string& prefix);

// Writes the parameter file and the script, runs the client (password on standard input) and reads
// its output: every line is scanned for the client's error words, only "~"-framed lines lose the
// frame, blank and count lines are left out.
EtlClientResult RunEtlClient(const EtlClientRequest& request, const std::atomic<bool>* cancel = nullptr);

// ---- splitting rows ----------------------------------------------------------------------------

// "tab" and "space" (any case) stand for a tab and a blank; anything else is itself.
std::string DelimiterFromWord(const std::string& word);

// The fields of one line at a whole separator (up to five characters), each trimmed on the right:
// n separators give n + 1 fields, an empty line one empty field.
std::vector<std::string> SplitEtlRow(const std::string& line, const std::string& separator);
