// The process monitor's statements: the views offered per server kind, the query of each view (with
// the user's saved column list where there is one), the choice lists, the connection limit and the
// kill statements. Pure functions of plain values that return the text to send and never run it;
// a value from the grid or a list reaches a statement only as a quoted literal or a checked number.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/sqltext/sessionkill.h"

// The server a monitor watches: "SYB", "SQL", "ORA" or "REP", and the normalised version number.
struct MonitorServer {
    std::string kind;
    int version = 0;
};

// The views the view box offers, in the order they are added (the box sorts them).
std::vector<std::string> ProcessViewNames(const MonitorServer& server);

// The views whose rows are sessions: they take the saved column list and the name filter.
bool IsSessionView(const std::string& view);

// The saved column list as a select list and the fixed FROM and WHERE part of the kind. Empty when
// the list has no usable line. A line of fewer than three comma items, or whose width is no whole
// number, is left out and named in `skipped`.
std::optional<std::vector<std::string>> BuildCustomQuery(const std::vector<std::string>& columnList,
                                                         const MonitorServer& server,
                                                         const std::string& view,
                                                         std::vector<std::string>* skipped = nullptr);

struct ViewQuery {
    bool run = false;     // false: the name is no view of this kind, nothing is sent
    bool client = false;  // a Replication Server command, sent through isql
    bool showplanAllowed = false;
    std::vector<std::string> lines;
    std::string refusal;  // a typed Replication Server view that is no plain word
};

// The query of `view`. `orderClause` is the window's order line, replaced where the view orders
// itself; `chosenName` the picked user or database (empty: no filter); `custom` the result of
// BuildCustomQuery for this view, if any.
ViewQuery BuildViewQuery(const MonitorServer& server, const std::string& view, const std::string& chosenName,
                         std::string& orderClause,
                         const std::optional<std::vector<std::string>>& custom = std::nullopt);

// The list query of "DBProcesses" or "UserProcesses" (database or login names), or the Replication
// Server's queue list for "sqmDB"/"sqtDB". Empty when the view has none for the kind.
std::vector<std::string> ChoiceListQuery(const MonitorServer& server, const std::string& view);

// The items a choice list offers from its rows: a NULL (by its mark in `nulls`, the run's marks row
// for row: a database or login may be named NULL) and a blank left out; for the queue lists the
// connection names (field 3 after its first blank) that hold a ".", each once.
std::vector<std::string> ChoiceListItems(const MonitorServer& server, const std::string& view,
                                         const std::vector<std::string>& rows,
                                         const std::vector<std::vector<bool>>& nulls = {});

// The query of the server's connection limit, read when the window opens; empty when the kind has
// none (Oracle before 10, Replication Server, whose limit comes from its RSSD: RssdLimitQuery).
std::vector<std::string> ConnectionLimitQuery(const MonitorServer& server);
// The Replication Server's limit from its RSSD database; empty when the name is no identifier.
std::vector<std::string> RssdLimitQuery(const std::string& rssdDatabase);

// A session of a grid row to kill: the session number and, for Oracle, the serial number; the login
// and host where the view shows them. All four together tell a session from a later one that took
// its number.
struct SessionRef {
    std::string session;
    std::string serial;
    std::string login{}, host{};
    // ASE and SQL Server: the session's start as KillTargetsSql read it just before the list
    // (empty: the number was not listed then, so the row's session started after it).
    std::string started{};
    bool operator==(const SessionRef&) const = default;
};

// Where the session number and Oracle's serial number are in a result, by heading (any case; 1-based
// grid columns). 0 when the view has no such heading, so it offers no kill or capture; login and
// host 0 when the view does not show them.
struct SessionColumns {
    int session = 0;
    int serial = 0;
    int login = 0, host = 0;
};
SessionColumns FindSessionColumns(const std::vector<std::string>& headings, const std::string& kind);

// The statements that fetch the SQL a session runs (on SQL Server 2005 on, for a session idle
// between requests, the last it ran); empty for a Replication Server or a session that is no whole
// number.
std::vector<std::string> SqlTextQuery(const MonitorServer& server, const std::string& session);
// ASE's showplan of a session; empty elsewhere or for a session that is no whole number.
std::vector<std::string> ShowplanQuery(const MonitorServer& server, const std::string& session);

// The SQL text from a capture run's lines: pieces of full length (Oracle 64, ASE 255) joined with
// the piece after them, DBCC's completion notice left out; for SQL Server up to 2000 the event text
// of DBCC INPUTBUFFER. `pane`: what the pane shows; `log`: what the log gets.
struct SqlTextLines {
    std::vector<std::string> pane;
    std::vector<std::string> log;
};
SqlTextLines JoinSqlTextPieces(const MonitorServer& server, const std::vector<std::string>& lines);

// The picked sessions (number, the login and host their row showed, the start read with the list)
// against a fresh read of their numbers (rows of KillTargetsSql, as fields): `found` holds each as
// read now, `ended` the numbers no longer listed or now held by another login, host or start, which
// a kill must not reach: a pool's next session takes an ended one's number, login and host. A login
// or host the picked row did not show is not compared; a start is, always (ASE and SQL Server): a
// number held by no session when the list was read is no session of the list.
struct PickedSessionCheck {
    std::vector<KillTarget> found;
    std::vector<std::string> ended;
};
PickedSessionCheck CheckPickedSessions(const std::vector<KillTarget>& picked,
                                       const std::vector<std::vector<std::string>>& rows);
