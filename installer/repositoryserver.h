// What a "Client" or "Server" install adds: the ODBC drivers per server kind and the client tools
// (brisa.env), the repository page's server lists, the repository server's user data source, its
// test and the batches of the product's table script, and the wizard start's constants (OsWord, the
// user's short date). Free functions over plain data; the registry and the files are the only state.
// Threading: any thread; the batch runs block theirs (the wizard runs them on a worker).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/session/clientlocations.h"
#include "platform/text/status.h"

struct RepositoryChoice {
    std::string type;  // "BRISABASE", "SYBASE", "SQLSERVER", "ORACLE" or empty
    std::string server;
    std::string database;
    std::string user;
    std::string password;
};

struct InstallDriver {
    std::string name;     // as odbcinst.ini names it
    std::string file;     // its library
    std::string version;  // DriverODBCVer (ASE and Oracle only; "03.00" when it states none)
};
struct InstallDrivers {
    InstallDriver ase, mss, ora;
};

// The installer's word for the system it runs on.
inline std::string OsWord() { return "Linux"; }

// The user's short date pattern (sShortDate) in capitals becomes the program's short date format.
void ApplyUserShortDate();

// The driver chosen per kind with its library and version. The error starts
// "Unable to read registry, Error7: ".
Status DetectInstallDrivers(InstallDrivers& drivers);

// The client file of the installer's folder.
inline constexpr const char* kInstallerClientFile = "brisa.env";
// brisa.env of `dir` when it exists (unchanged); else detected and written there. `proceed` false
// with "Sybase Client not found ..." when SYBASE_OCS names a client that is not there.
DiscoveryResult DetectInstallClients(const std::string& dir, const ClientEnvironment& env);

// The repository page's server type list and the presets of a type change.
std::vector<std::string> RepositoryServerTypes();
RepositoryChoice RepositoryPageDefaults();
// The file repository's presets when `type` is "BRISABASE"; else `current` unchanged.
RepositoryChoice PresetForType(const std::string& type, const RepositoryChoice& current);
// The label of the database field: "Tablespace" for "ORACLE", else "Database".
std::string DatabaseCaption(const std::string& type, const std::string& current);
// The names the client tools know for `type` (clientLocations: brisa.env's lines).
Status RepositoryServerNames(const std::string& type, const std::vector<std::string>& clientLocations,
                             std::vector<std::string>& names);

// A page value holding "~", a line break or NUL would break the repository's header record.
Status CheckRepositoryValues(const RepositoryChoice& choice);

// The user data source: the attribute set for the kind and the driver's version, in order, and the
// driver name of its "ODBC Data Sources" entry. `write` false: nothing to write, `message` says why
// when the user must know.
struct DataSourcePlan {
    bool write = false;
    std::string message;
    std::vector<std::pair<std::string, std::string>> values;
    std::string driverName;
};
// sqlIniLines: the lines of line 0's sql.ini (Sybase only). A driver version that is no number
// counts as "03.00".
DataSourcePlan PlanOdbcDataSource(const RepositoryChoice& choice, const InstallDrivers& drivers,
                                  const std::vector<std::string>& sqlIniLines);
// Writes the plan under HKEY_CURRENT_USER\SOFTWARE\ODBC\ODBC.INI unless the name is listed already.
// A refusal or a missing driver is a message in `message`, not an error.
Status RegisterOdbcDataSource(const RepositoryChoice& choice, const InstallDrivers& drivers,
                              const std::vector<std::string>& clientLocations, std::string& message);

// The Sybase server's address from sql.ini (line 0): its own section. `message` is
// "Server entry missing " when it has none; host and port are "X" then, and when it has no address.
struct SybaseAddress {
    std::string host = "X", port = "X", message;
};
SybaseAddress FindServerAddress(const std::string& server, const std::vector<std::string>& clientLocations);

std::string RepositoryConnectionString(const RepositoryChoice& choice, const InstallDrivers& drivers,
                                       const SybaseAddress& address);
// "select getdate()" or "select sysdate from dual;"; empty for any other type.
std::string ServerTestStatement(const std::string& type);

// One server batch: rows as cells joined by "~" (NULL as "NULL"), or on failure the error text after
// the driver's prefixes, and the box text (error, "-->", the statement with secrets masked).
struct BatchOutcome {
    bool failed = false;
    std::vector<std::string> lines;
    std::string box;
};
// Oracle batches run statement by statement without their closing ";".
BatchOutcome RunRepositoryBatch(const std::string& connectionString, const std::string& type,
                                const std::vector<std::string>& lines, OdbcCancel* cancel = nullptr);

// The table script's lines are kept shifted within the codes 32 to 254.
std::string ScrambleLine(const std::string& line);
std::string UnscrambleLine(const std::string& line);

// The batches of a scrambled table script for the repository server: "GO" lines end a batch, "--"
// and empty lines dropped; Sybase and SQL Server batches begin with "use <database>", Oracle's end
// with ";" and take Oracle types (the pairs below, "sysdate" for GETDATE); a last batch inserts the
// BR_DONE marker, "dun-" and a "*" per password character. `messages`: types without a pair.
struct TableScriptBatches {
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> messages;
};
TableScriptBatches BuildTableScript(const std::vector<std::string>& scrambled,
                                    const RepositoryChoice& choice);
