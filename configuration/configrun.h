// The runs of the configuration windows as plain functions a worker calls: the listing over ODBC (a
// Replication Server's from its own RSSD, found by asking it "admin rssd_name"), the ASE cache
// listing and extract through isql, one side of a comparison, and the rows those runs give, laid
// out in a grid or compared row by row. Every value a run needs is copied into ConfigRunContext
// first, so the worker shares nothing with its window.
//
// Threading: the Run functions block their (worker) thread; the rest is pure, and FillConfigGrid
// touches only the grid it is given (UI thread).
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/odbc/scriptrunner.h"
#include "common/session/datasourceentry.h"
#include "common/session/rssdlookup.h"
#include "common/session/sessioncopy.h"
#include "platform/text/stringlist.h"

class StringGrid;

// One result: its column titles and its rows, every value trimmed (a NULL reads "NULL").
struct ConfigTable {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
};

std::vector<ConfigTable> TablesFromResultSets(const std::vector<ScriptResultSet>& sets);
// Client lines already filtered (frame, underline and count lines gone): the first is the titles.
ConfigTable TableFromClientLines(const std::vector<std::string>& lines);

// The grid form: each table's titles in a row, its rows numbered from 1 in column 0 below, the next
// table under the last row; "Sr#" at the top left and columns fitted (FinishGridLayout).
void FillConfigGrid(StringGrid& grid, const std::vector<ConfigTable>& tables);

// The rows of each side that have no equal row on the other: values trimmed, compared exactly (a path
// in another letter case is another path), every value counts; equality is membership (a row twice on one
// side and once on the other is in neither list).
struct RowDifference {
    std::vector<std::vector<std::string>> onlyCurrent, onlyTarget;
};
RowDifference DiffConfigRows(const std::vector<std::vector<std::string>>& current,
                             const std::vector<std::vector<std::string>>& target);

// Two sides' tables compared by setting, of one layout or of two (two versions of a kind name their
// columns apart, "Run_Value" and "RunValue", and have columns of their own): the rows of a name on
// both sides compared in the value columns both have (titles alike but for case and "_"; a default or
// a range, which a version sets, is no value), a row listed on each side where one of them differs,
// and the names of one side only listed on it and named in onlyCurrentNames or onlyTargetNames.
struct ConfigDifference {
    RowDifference rows;
    std::vector<std::string> onlyCurrentNames, onlyTargetNames;
};
ConfigDifference DiffConfigTables(const ConfigTable& current, const ConfigTable& target);

// What a run takes from its window.
struct ConfigRunContext {
    SessionCopy session;
    std::optional<ClientLogin> login;  // the session's client
    std::string isql;                  // for runs with a login of their own (RSSD, target)
    std::string aseDriver, mssDriver, oraDriver;
    std::string workDir;  // the install directory: work files and the client's current directory
    int loginTimeout = 0;
    StringList dataSrc;  // the registered data sources
};

// The values a run needs from the session and the workbench's settings, copied for its worker.
ConfigRunContext WorkbenchRunContext(const SessionCopy& session);

// A listing's or a side's outcome: the tables, or why there are none.
struct ConfigRunResult {
    std::vector<ConfigTable> tables;
    bool failed = false;
    std::vector<std::string> messages;  // what the window shows, passwords masked
    bool cancelled = false;
    RssdLogin rssd;  // a Replication Server's RSSD, as found for this run
};

// "admin rssd_name" through isql on the Replication Server `rep` (its server, login and password),
// the answer read by ReadRssdLogin; an RSSD entry without host and port is a failure too.
ClientScriptRequest RssdNameRequest(const ClientLogin& rep, const std::string& scriptFile,
                                    const std::string& outputFile);
RssdLogin LookUpRssdConnection(const ConfigRunContext& context, const ClientLogin& rep,
                               const std::atomic<bool>* cancel);

// The configuration listing over ODBC with the session's connection string, or for a Replication
// Server on its RSSD (";database=" added).
ConfigRunResult RunConfigListing(const ConfigRunContext& context, OdbcCancel* odbcCancel,
                                 const std::atomic<bool>* cancel);

// The ASE cache listing (a table) and the extract (its lines: title first) through the session's
// isql, headings kept. An error line of the client fails the run: no row, no script.
ClientScriptRequest CacheListingRequest(const ConfigRunContext& context);
ClientScriptRequest ExtractRequest(const ConfigRunContext& context);
ConfigRunResult RunConfigClient(const ConfigRunContext& context, const ClientScriptRequest& request,
                                const std::atomic<bool>* cancel);

// One side of a comparison, with the statement of the side's own server kind `kind` and `version`
// (normalised): over ODBC with `connectionString` for ASE, SQL Server and Oracle; for a Replication
// Server through isql on the RSSD that `rssd` names.
ConfigRunResult RunComparisonSide(const ConfigRunContext& context, const std::string& kind, int version,
                                  const std::string& connectionString, const RssdLogin& rssd,
                                  OdbcCancel* odbcCancel, const std::atomic<bool>* cancel);

// A whole comparison: the current side (the session; a Replication Server's own RSSD) and the target
// (`target`, its registered entry; a Replication Server's RSSD asked of it), each read with the
// statement of its own version (the target's as registered). A side whose RSSD cannot be found fails
// with the reason and the target is not read then.
struct ComparisonResult {
    ConfigRunResult current, target;
    bool cancelled = false;
};
ComparisonResult RunComparison(const ConfigRunContext& context, const DataSourceEntry& target,
                               OdbcCancel* odbcCancel, const std::atomic<bool>* cancel);

// A comparison grid: row 0 the side's name (marked when its run failed) and the side's titles,
// then the rows numbered from 1 and one empty row; columns as wide as their longest text
// (8 pixels a character plus 5).
void FillDiffGrid(StringGrid& grid, const std::string& name, bool failed,
                  const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows);

// The comparison target's connection string, from its registered entry and the session's drivers,
// at the address its client entry names now; empty, with the reason in `refusal`, where that entry
// is gone or names no address.
std::string TargetConnectionString(const ConfigRunContext& context, const DataSourceEntry& entry,
                                   std::string* refusal = nullptr);
// The target's Replication Server login (its registered server, login and password).
ClientLogin TargetRepLogin(const ConfigRunContext& context, const DataSourceEntry& entry);
