// The kill of a server session a DBA confirmed, shared by the process monitor, the backup load and
// the agent's scheduled load.
// A session number is reused as soon as its session ends, so a bare "kill N" sent after the
// confirmation may end another login's session: the kill checks, in the same batch, that the number
// still belongs to the login, host and start time read for the confirmation. Oracle's serial number
// already names one session only. Pure functions over plain text; thread-safe.
#pragma once

#include <string>
#include <vector>

// A session as it was read for the confirmation.
struct KillTarget {
    std::string session;  // spid, or Oracle's sid
    std::string serial;   // Oracle's serial#
    std::string login, host, started;
    bool operator==(const KillTarget&) const = default;
};

// Digits only, at least one.
bool IsSessionNumber(const std::string& text);

// The sessions of "SYB" (ASE) or "SQL" (SQL Server) that `condition` picks ("spid in (12,40)",
// "db_name(dbid) = 'sales'"), one row each: session, login, host and start (ASE from 15.0, `version`
// 150, its login time; before that its kernel process id, which no later session takes), none of
// them NULL. Empty for any other kind.
std::vector<std::string> KillTargetsSql(const std::string& kind, int version, const std::string& condition);

// A row of that read as a target (fields right-trimmed as the client writes them).
KillTarget KillTargetOf(const std::vector<std::string>& fields);

// What the confirmation shows of a target: "kill 42  (login joe, host h1, started ...)".
std::string KillTargetText(const std::string& kind, const KillTarget& target);

// What happens when the session number no longer belongs to what was confirmed: the kill is left
// out either way; `Fail` raises an error (the monitor shows it), `Note` prints a line (a load whose
// sessions left on their own goes on).
enum class KillChanged { Fail, Note };

// The kill of `target`, one batch: for ASE and SQL Server the session is killed only while
// master..sysprocesses still holds its number with the confirmed login, host and start; else nothing
// is killed and `changed` says so. Oracle: "alter system kill session 'sid,serial'". Empty for a
// session or serial that is no whole number, and for any other kind.
std::vector<std::string> CheckedKillSql(const std::string& kind, int version, const KillTarget& target,
                                        KillChanged changed);

// The kills of the sessions a listing gave (rows of KillTargetsSql; Oracle: sid and serial#), one
// script: ASE and SQL Server each CheckedKillSql then "go", Oracle each kill with ";". A row that
// names no whole session (a number that is none, fewer fields than the listing gives) is left out,
// its fields joined by blanks in `refused`.
std::vector<std::string> CheckedKillScript(const std::string& kind, int version,
                                           const std::vector<std::vector<std::string>>& rows,
                                           KillChanged changed,
                                           std::vector<std::string>* refused = nullptr);
