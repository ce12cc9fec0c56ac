// The database options of an ASE or SQL Server database, without the window: the queries that list
// the settable options and those that are set, and the script that sets or clears one with
// sp_dboption, as pure functions whose text tests compare; and the client run of one query.
//
// Threading: the SQL functions are pure; RunDbOptionQuery blocks its thread (a worker).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "schema/databases.h"

struct DbOptionMasks {
    long long d = 0, d2 = 0, d3 = 0;
};

// The masks of the settable options: groups D and D2, and D3 for ASE ("SYB").
std::vector<std::string> DbOptionMasksSql(const std::string& kind);
// Field 0 names the group ("D", "D2", "D3"), field 1 is its mask; other rows are ignored.
DbOptionMasks ReadDbOptionMasks(const std::vector<std::vector<std::string>>& rows);

// The settable options, by name.
std::vector<std::string> DbOptionListSql(const std::string& kind, const DbOptionMasks& masks);
// Field 0 of each row ("trunc. log on chkpt." too).
std::vector<std::string> DbOptionNames(const std::vector<std::vector<std::string>>& rows);

// The options set in `database`: groups D and D2 from the status bits, and for ASE the D3 options
// from status3.
std::vector<std::string> DbOptionsSetSql(const std::string& kind, const std::string& database,
                                         const DbOptionMasks& masks);
std::vector<std::string> DbOptionsD3SetSql(const std::string& database, long long maskD3);

// Sets (`on`) or clears one option: database and option as literals, "use" with the database as an
// identifier. The client adds the last "go". SQL Server 2012 and later (`version` 20120 on) have no
// sp_dboption: there the option's "alter database ... set" clause (DatabaseOptionLines); empty for an
// option that has none. A database taken offline gets no "use" and checkpoint after it.
std::vector<std::string> SetDbOptionSql(const std::string& kind, const std::string& database,
                                        const std::string& option, bool on, int version = 0);

// What a SQL Server 2012+ database holds of the settings the old options share.
struct DbOptionState {
    bool read = false;  // a row came back
    std::string recovery, userAccess, state;
    bool readOnly = false;
};
std::vector<std::string> DbOptionStateSql(const std::string& database);
// From the client's rows: recovery model, user access, state, is_read_only.
DbOptionState ReadDbOptionState(const std::vector<std::vector<std::string>>& rows);
// The option's change is worked out from the server's state first (SQL Server 2012 on): the
// recovery and user-access options, offline and read only.
bool DbOptionReadsState(const std::string& kind, const std::string& option, int version);

// What a double-click sends on SQL Server 2012 and later, from what the server holds: nothing when
// the setting is as asked already (`nothing` says so), a refusal when the change would undo the
// other option that shares its setting (SINGLE_USER and RESTRICTED_USER), else the statements;
// `terminates`: the change waits for other sessions, so it is sent only with a termination clause.
struct DbOptionPlan {
    std::vector<std::string> statements;
    std::string nothing, refusal;
    bool terminates = false;
};
DbOptionPlan PlanDbOptionChange(const std::string& database, const std::string& option, bool on,
                                int version, const DbOptionState& state);
// The last statement with "WITH ROLLBACK IMMEDIATE" (the other sessions' work rolled back) or "WITH
// NO_WAIT" (the change fails at once rather than wait for them).
std::vector<std::string> WithTermination(const std::vector<std::string>& statements, bool rollBack);

// "DBOption has been set to < true > " or "< false > ".
std::string DbOptionSetMessage(bool on);

struct DbOptionRun {
    bool failed = false;                         // a client error line, or the client did not run
    std::vector<std::vector<std::string>> rows;  // each kept line cut at "^", fields trimmed
    std::vector<std::string> lines;              // the kept lines, for the message box
    std::string failure;                         // "Unable to Execute: ..." when the client did not run
};

// One query through the session's client: "-s^ -n -b -w8000" for isql, "-s^ -n -h-1 -w8000" for
// osql, the password on standard input. The script and output are deleted afterwards.
DbOptionRun RunDbOptionQuery(const ClientLogin& login, const std::vector<std::string>& statements,
                             const std::string& scriptFile, const std::string& outputFile,
                             const std::string& workDir, const std::atomic<bool>* cancel);
