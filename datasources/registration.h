// The registration logic of the data-source window: the kvosql statements on kvo_dsns, the checks
// that keep typed values from changing what a statement does, the version texts read from servers,
// the answers of the engine, the shared lists rebuilt from the registered rows, and the password
// export and import files. Pure functions over plain values, except where a comment names a file.
//
// RegistrationState lives for the whole run of the program (a value left by one opening of the
// window is seen by the next). Threading: user-interface thread; the pure functions anywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/kvo/kvovalues.h"
#include "common/session/sessionrecord.h"
#include "platform/text/status.h"
#include "platform/text/stringlist.h"

inline constexpr const char* kWorkScript = "kvodts9.sql";
inline constexpr const char* kRepositoryFile = "velmora.sdb";
inline constexpr const char* kEngineProgram = "kvosql.exe";

struct RegistrationState {
    std::string ServerGroup = "SYBASE";
    std::string Quote = "\"";
    std::string CurrentServer;
    std::string EntryServer;
    std::string CurrentDsn;
    std::string ClearPassword;
    std::string ScrambledPassword;
    std::string EntryHost;
    std::string EntryPort;
    std::string FoundVersion;
    std::string LastRegisteredServer;
    std::vector<std::string> ListedDrivers;  // the drivers unixODBC lists, read as the window shows
    std::string ClientTool;
    std::string ClientCommand;
    std::string ClientStatus;
    std::string WorkScript = kWorkScript;
    std::string WorkOutput = std::string(kWorkScript) + ".out";
    int EntryLoaded = 0;
    int RunFailed = 0;
    int RegistrationOutcome = 0;  // 0 registered or going on, 1 failed, 2 already registered
    int RebuildSharedLists = 0;
    int PasswordToggleCount = 0;
};

// The one state of the program's run.
RegistrationState& Registration();

// One row of kvo_dsns in table order.
struct DsnRow {
    std::string server, dsn, user, pass, envtype, autoconn, confirmact, savehist, srvrgrp, version, hostip,
        port;
};

// Every value of the row, named as the window labels them (CheckStatementValue).
Status CheckRowValues(const DsnRow& row);

// Every value of the row within its column of kvo_dsns (a value not known yet, empty, passes): the
// engine's refusal said before a server is asked, naming the value and its room.
Status CheckRowWidths(const DsnRow& row);

// Whether the password `clear` can be stored in the row (its other values as given; a version not
// known yet counted at its column's width): the stored form within kMaxPasswordBytes and the row
// within one record of the repository. The refusal names the longest password that fits, so the
// limit is said before the server is asked.
Status CheckPasswordRoom(const DsnRow& row, const std::string& clear, const std::string& alphabet);

// The repository statement that refreshes the address copy of every data source of `server` in the
// server groups of a client file (sql.ini: SYBASE and REPSYBASE; sql.ms: SQLSERVER; tnsnames.ora:
// ORACLE) after its entry changed.
KvoStatement AddressCopyStatement(const std::string& server, const std::vector<std::string>& groups,
                                  const std::string& host, const std::string& port);

// The address a server entry gave, before anything is registered or connected with it: a host, and a
// port of digits ("X" is what a missing entry leaves). `file` is the client file that was read.
Status CheckServerAddress(const std::string& server, const std::string& host, const std::string& port,
                          const std::string& file);

// The statements, one line each as the window sends them ("go" is added by the runner). Every value
// goes through the repository's value writer (KvoValueWriter), named as the window labels it: a
// statement with a value refused holds no lines and says why.
std::vector<std::string> SelectAllStatement();
KvoStatement SelectGroupStatement(const std::string& group);
KvoStatement EntryLookupStatement(const std::string& server, const std::string& group,
                                  const std::string& dsn);
KvoStatement ServerDsnsStatement(const std::string& server, const std::string& group);
KvoStatement InsertStatement(const DsnRow& row);
// One column's new value.
struct DsnChange {
    std::string column, value;
};
// `changes` in order; no lines when nothing changed.
KvoStatement UpdateStatement(const std::vector<DsnChange>& changes, const std::string& server,
                             const std::string& storedDsn, const std::string& storedUser);
KvoStatement DeleteStatement(const std::string& server, const std::string& dsn);
KvoStatement ExportStatement(const std::string& group);
KvoStatement ImportStatement(const std::string& group, const std::string& server, const std::string& dsn,
                             const std::string& user, const std::string& scrambled);

// The statement of a group's Save and Test: over ODBC the version statement of the connect and the
// agent (ServerVersionStatement); "REPSYBASE": the first of the two script lines of its client.
std::string RegistrationStatement(const std::string& group);

// FoundVersion from the first answer row, upper-cased and trimmed, as the connect and the agent read
// it (ParseVersionText); `previous` where the text names none.
std::string VersionText(const std::string& group, const std::string& row, const std::string& previous);

// What the engine refused in the answer of a change: its lines that are neither a count line, a
// warning, nor a record it lists (the table's number, then "~" and the values).
std::vector<std::string> EngineRefusals(const std::vector<std::string>& lines);

// The result line of a change: the count line when its number is not 0, else the line before it.
std::optional<std::string> ResultLine(const std::vector<std::string>& lines);

namespace datasources {
// The "~" fields of a row, untrimmed.
std::vector<std::string> RowFields(const std::string& line);
}  // namespace datasources

// Rebuilds MDataSrc, LBDSN, LBEnvType and MMisc from the answer of "select * from kvo_dsns ": every
// line but the header and the count line, so a name or version holding "Rows" stays. Rows that do
// not read as entries come back as "Error:" lines.
std::vector<std::string> RebuildSharedLists(const std::vector<std::string>& lines,
                                            const std::string& alphabet, TFParams& params);

// Whether the shared list holds an entry of the data-source name (its key, without regard to case).
bool DataSourceListed(const StringList& dataSrc, const std::string& dsn);
// Save lists a name it is registering until the shared list is rebuilt, so a second Save of it is
// refused: a whole entry of the server and key, its other lines empty (no server group, so it is
// offered nowhere and never connected). The list stays whole entries for every reader.
void ListPendingDataSource(StringList& dataSrc, const std::string& server, const std::string& dsn);
// Removes the entry of a name that did not get registered.
void UnlistDataSource(StringList& dataSrc, const std::string& dsn);

// The registered grid: the answer's title line and rows as the window shows them (pass masked, the
// savehist title "Trusted/Sysdba"); `servers` gets the servers of the data rows.
struct GridLine {
    bool title = false;
    std::vector<std::string> cells;  // column 1 on
};
std::vector<GridLine> RegisteredGridLines(const std::vector<std::string>& answer);

// ---- password export and import ----
std::string ExportFileName(const std::string& group);  // "SYBASE.pwd9"
std::string ExportCopyName(const std::string& group);  // "SYBASETemp.pwd9"
// The export text: the header fields each followed by "~", rows as server~dsn~user~password.
std::vector<std::string> ExportLines(const std::vector<std::string>& answer, const std::string& alphabet);

// One changed line of the edited file. Four fields exactly; anything else is refused with
// "Invalid reocrd " and the line with its password masked.
struct ImportRecord {
    std::string server, dsn, user, password;
};
Status ParseImportLine(const std::string& line, ImportRecord& record);
// The changed lines of the edited file against the copy (line 0, the header, is not compared).
std::vector<std::string> ChangedImportLines(const StringList& edited, const StringList& copy);
// A row as the pane names it: server~dsn~user, never the password.
std::string ImportRowName(const ImportRecord& record);
// The pane line of an import whose rows did not all get stored: the rows, and that both files stay.
std::string ImportFailedLine(const std::string& stamp, const std::string& group,
                             const std::vector<std::string>& failedRows);

// ---- the entry's flags ----
// "L"/"N" then "Y"/"N".
std::string LoginFlagsText(bool local, bool trusted);
