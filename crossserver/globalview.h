// The global view's run over an environment: which registered servers a run visits, the client
// request each server's script goes out with (separator "~", the headings switch, no password on
// the command line), the filter of its output, and the merge of every server's answer into one
// grid in registered order. Servers run in parallel on worker threads, each server's own sequence
// (database list, then one run per database) in order. Each answer is handed on as it arrives (the
// server column tells the rows apart), so one server that never answers holds up no other; the
// finished grid, numbering and totals equal a run that visits one server after the other.
//
// Threading: the planning, framing and merging functions are pure. RunGlobalView blocks its caller
// until every server has answered or the cancel flag ended the clients; call it from a worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/session/datasourceentry.h"
#include "platform/text/stringlist.h"

// The seven words of the environment box; any other text names one server ("Current").
bool IsEnvironmentWord(const std::string& text);

// " = 'text'", or " like 'text'" when the text holds "%"; the text trimmed, its quotes doubled.
std::string GlobalViewObjectFilter(const std::string& text);

// One registered server a run visits, with its version normalised (12.5.3 -> 125).
struct GlobalViewTarget {
    DataSourceEntry entry;
    int version = 0;
};

struct GlobalViewPlan {
    std::vector<GlobalViewTarget> targets;  // in registered order
    std::vector<std::string> errorLines;    // "Error: ..." per entry passed over for its version
};

// The entries of `kind` ("SYB", "SQL", "ORA", "REP": the first three letters of the server group)
// whose environment matches `envText` exactly ("ALL" matches every one). A text that is no
// environment word names the session's server: that server alone, its first entry, whatever its
// registered environment. An entry whose version does not read as a number is passed over with a
// line naming it.
GlobalViewPlan PlanGlobalView(const std::vector<DataSourceEntry>& entries, const std::string& kind,
                              const std::string& envText, const std::string& sessionServer);

// "use <database>" and "go" in front of an ASE or SQL Server script; "use master" for an option
// that is not asked per database (its tables live there, and the session's database may be
// missing on other servers); nothing for the other kinds. The database is named as the server of
// `version` reads it (GlobalViewUseLines).
std::vector<std::string> GlobalViewScript(const std::string& kind, const std::vector<std::string>& script,
                                          const std::string& sessionDatabase, bool masterOnly,
                                          int version = 0);
// The framing's switch (FramingUseLines): where ASE before 15.0 needs "set quoted_identifier on" for
// the name, the setting goes off again after the "use", so a typed script's strings in double quotes
// stay strings. None for Oracle and Replication Server.
std::vector<std::string> GlobalViewUseLines(const std::string& kind, const std::string& database,
                                            int version);

// How the window's scripts are completed and their output read: "~" between columns, isql's
// frame cut, lines of dashes and count lines dropped (a row starting "-5" is data), the client's
// error words and "CT-LIBRARY". Oracle gets "/" only where its last statement is still open. With
// headings, the output's structure tells rows from the client's messages (resultRowsOnly).
ScriptFraming GlobalViewFraming(const std::string& kind, const std::string& outputFile, bool headings);
OutputFilter GlobalViewFilter(const std::string& kind, bool headings);

// The client programs of the session (velmora.env).
struct GlobalViewPrograms {
    std::string isql, osql, sqlplus;
};

// The request for one script on one server. `replicationTarget` is the -S of a Replication Server
// run (empty: the entry's server). The "use" lines a script starts with run alone first
// (leadingSwitch): where the switch fails, nothing of the script runs on that server and its error
// batch says so. isql and osql read the password on standard input, sqlplus
// gets "/nolog" and a connect line there; the width is 9000, 2000 for osql without headings.
ClientScriptRequest GlobalViewRequest(const GlobalViewTarget& target, const std::string& kind,
                                      const GlobalViewPrograms& programs,
                                      const std::vector<std::string>& statements, bool headings,
                                      const std::string& scriptFile,
                                      const std::string& replicationTarget = "");

// One script run's answer: the kept lines, or the error batch sent to the main window.
struct GlobalViewAnswer {
    std::vector<std::string> lines;
    std::vector<size_t> headings;  // with headings: where each result set's heading stands
    std::vector<std::string> underlines;  // and each set's underline
    std::vector<std::string> errorBatch;  // "Error:<time> Connecting : <server>" then the lines
};

// Turns a client result into an answer: an error line, a start failure, a time-out or a missing
// output gives the server's error batch (passwords masked) and no rows.
GlobalViewAnswer GlobalViewAnswerOf(const ClientRunResult& result, const std::string& server,
                                    const std::string& timeText);

// The merged grid: row 0 the header once one output gave it.
struct GlobalViewGrid {
    std::vector<std::vector<std::string>> rows;
    bool headerDone = false;
    bool withDatabase = false;   // a "Database" column after "Server"
    bool withoutServer = false;  // "ReplicationFlow": the fields follow "Sr#" at once
    bool splitComma = false;     // split mode 3: fields at ",", a row total appended
    // The servers whose answer had other titles than the first answer's (a result set against the
    // first answer's result set of its number), each once, in order.
    std::vector<std::string> otherColumns;
    std::vector<std::vector<std::string>> firstTitles;  // per result set, the first answer's titles, sorted
    // Rows whose cells could not be told apart by their set's underline, "<server>: <line>": left out.
    std::vector<std::string> unreadable;
};

// Merges one output, a block per result set: each of `headings` (positions in `lines`) is a block's
// header and the lines after it up to the next its rows, whatever words they hold (the filter has
// left out the client's messages); without `headings` the first line is the one header. The first
// block's titles are the grid's; a later block's values go under the columns of their own titles
// (the n-th of a title repeated under the n-th column of it), and a title the grid lacks adds a
// column, its server noted in `otherColumns`: servers of different versions answer one query with
// other columns, and a script's second result set has titles of its own. A row with more fields
// than its header puts them in untitled columns, widening the header.
// With `underlines` (one per heading) each line's cells are read by its set's columns
// (CellsByUnderline): a value holding "~" stays one cell.
void MergeOutputIntoGrid(GlobalViewGrid& grid, const std::vector<std::string>& lines,
                         const std::string& server, const std::string& database,
                         const std::vector<size_t>& headings = {},
                         const std::vector<std::string>& underlines = {});

// Split mode 2: the first line's "~" fields become the output's lines.
std::vector<std::string> UnfoldSummary(const std::vector<std::string>& lines);

// Whole numbers only ("12", "-5", " 7 "); anything else is not one.
bool ReadWholeNumber(const std::string& text, std::int64_t& value);

// The sum of a column's cells: every cell that reads as a decimal number (a sign, digits with a
// point, an exponent: "-12", "32767.9844", "1.5E-3") added exactly, at the scale of the column's
// finest number. Empty cells and NULL hold no value; any other text is no number and is kept apart.
struct ColumnSum {
    std::string total = "0";          // "0" where no cell is a number
    size_t numbers = 0;               // the cells added
    std::vector<std::string> others;  // the cells that are no number, trimmed, in order
};
ColumnSum SumColumn(const std::vector<std::string_view>& cells);
// The total as its cell shows it: the sum, and where cells of the column are no number, how many
// ("600 (1 value not a number)"); "0" for a column without numbers.
std::string TotalCellText(const ColumnSum& sum);

// "*** Total *** " in the server column, the TotalCellText of every later column.
void AppendTotalRow(GlobalViewGrid& grid);

// A run's scripts with names in the form one server version reads (ASE before 15.0: double quotes
// after set quoted_identifier on).
struct GlobalViewScripts {
    std::vector<std::string> script;       // the option's script, "use" lines already in front
    std::vector<std::string> objectQuery;  // every database: run once per database, "use" put in front
};

// Per-server sequence of a run.
struct GlobalViewRunSetup {
    std::string kind;
    GlobalViewPrograms programs;
    std::vector<std::string> script;       // the option's script, "use" lines already in front
    std::vector<std::string> objectQuery;  // every database: run once per database, "use" put in front
    // The scripts per normalised server version: a server whose version is here gets these instead of
    // `script` and `objectQuery`, so a mixed environment names each database as its server reads it.
    std::map<int, GlobalViewScripts> versionScripts;
    bool allDatabases = false;
    // Over every database: the databases of each server (by its registered server name) that the
    // run goes to, as read and confirmed before it (ListGlobalViewDatabases); a server not named
    // reads its list when it runs.
    std::map<std::string, std::vector<std::string>> databases;
    // The user's typed query, which may change data: its "use" runs alone first on every server and
    // database (leadingSwitch). The options' own scripts only read, and a failed "use" fails their
    // run by its error line, so they save the extra login.
    bool typed = false;
    bool headings = true;
    bool unfold = false;  // split mode 2
    std::string workDir;
    std::string fileStem;  // the window key + "9": slot n writes <stem>p<n>.sql
    std::string timeText;  // the time shown in "Connecting :" and "Error:" lines
    // A script each server gets built from its version, a list it answers first, or its RSSD:
    // "Configuration", "DBSpace", "Memory" or "Rssd"; empty: `script` as it stands.
    std::string perServer;
    std::string option, filterKind, objectText;  // the option word and the owner and object boxes
    StringList dataSrc;                          // the registered entries, for an RSSD's login
    std::string aseDriver;
    bool splitComma = false;     // split mode 3 (Oracle's memory)
    bool withoutServer = false;  // "ReplicationFlow"
};

// What a run has shown so far: the rows one or more answers added, numbered in the order the
// answers came, and the servers still at work.
struct GlobalViewProgress {
    std::vector<std::string> header;             // row 0 as it stands; empty until an answer gave it
    std::vector<std::vector<std::string>> rows;  // the rows added since the last progress
    std::vector<std::string> running;            // started and not answered yet, in registered order
    size_t waiting = 0;                          // not started yet
};

struct GlobalViewEvents {
    std::function<void(const std::string& line)> message;  // a batch line for the main window
    // Called on RunGlobalView's own thread when a server starts and when answers arrive.
    std::function<void(GlobalViewProgress&& progress)> progress;
};

// Runs the plan with up to `maxClients` servers at once (at least 1), hands each answer on as it
// arrives and merges every answer into `grid` in registered order at the end. The cancel flag stops
// the clients; what was answered before stays, no server is started after it, and one line names the
// servers not run.
void RunGlobalView(const GlobalViewPlan& plan, const GlobalViewRunSetup& setup, int maxClients,
                   const std::atomic<bool>* cancel, GlobalViewGrid& grid, const GlobalViewEvents& events,
                   const std::function<ClientRunResult(const ClientScriptRequest&,
                                                       const ClientRunOptions&)>& runner = nullptr);

// Each server's databases, read before a typed query runs in every one of them, so the question
// before it names them.
struct GlobalViewDatabaseList {
    std::string server;  // as registered
    std::vector<std::string> databases;
};
struct GlobalViewDatabases {
    std::vector<GlobalViewDatabaseList> servers;  // the servers whose list was read, in registered order
    std::vector<std::string> errorLines;           // the error batches of those whose list was not
    std::vector<std::string> unread;               // and their names
};
// Reads the database list of every server of the plan as the run over every database reads it, up
// to `maxClients` at once. After a cancel no server is asked.
GlobalViewDatabases ListGlobalViewDatabases(
    const GlobalViewPlan& plan, const GlobalViewRunSetup& setup, int maxClients,
    const std::atomic<bool>* cancel,
    const std::function<ClientRunResult(const ClientScriptRequest&, const ClientRunOptions&)>& runner =
        nullptr);

// The question before a typed query runs in every database: the servers and the databases it will
// run in, and those whose databases could not be read (it does not run there).
std::string AllDatabasesQuestion(const GlobalViewDatabases& databases, const std::string& environment);

// The setting GlobalViewClients (HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0): at least 1, 64 by default.
int GlobalViewClients();
