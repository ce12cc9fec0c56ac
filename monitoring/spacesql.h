// The database space monitor's statements: per server kind the batches that collect figures into
// work tables, the final query whose rows fill the grid, the scope list and the alert columns.
// Pure functions of plain values; names and values from the server or the scope box reach them
// only as literals, delimited identifiers or checked numbers.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "monitoring/monitorsql.h"

// The two work tables of a refresh: temporary tables of the monitor's own connection, so no other
// monitor, of this workbench or another, drops or fills them.
struct SpaceTables {
    std::string data, log;
};
SpaceTables SpaceWorkTables();

// "if object_id(...)" and "drop table" for each table given.
std::vector<std::string> SpaceDropBatch(const MonitorServer& server,
                                        const std::vector<std::string>& tables);

// The grid columns compared with the threshold (0: none).
struct AlertColumns {
    int first = 0, second = 0;
};
AlertColumns SpaceAlertColumns(const MonitorServer& server, bool segments);

std::vector<std::string> SpaceScopeQuery(const MonitorServer& server, const std::string& rssdDatabase);

// ASE, database view.
std::vector<std::string> AseSpaceDatabaseList(const std::string& scope);
std::vector<std::string> AseLogFreeQuery(const MonitorServer& server, const std::string& database);
// Empty when the figure or the dbid is no whole number.
std::vector<std::string> AseLogFreeUpdate(const SpaceTables& t, const std::string& freeMb, const std::string& dbid);
std::vector<std::string> AseSpaceWorkBatch(const MonitorServer& server, const SpaceTables& t,
                                           const std::string& scope);
std::vector<std::string> AseSpaceFinal(const SpaceTables& t);
// ASE, segments of one database.
std::vector<std::string> AseSegmentQuery(const MonitorServer& server, const std::string& database);

// SQL Server.
std::vector<std::string> SqlSpaceCreateBatch(const SpaceTables& t, const std::string& scope);
// One database's row of the work table, from its files and pages as every space watch reads them.
// Empty when the dbid is no whole number.
std::vector<std::string> SqlSpaceInsert(const MonitorServer& server, const SpaceTables& t, const std::string& database,
                                        const std::string& dbid, const std::string& crdate);
std::vector<std::string> SqlSpaceFinal(const SpaceTables& t);

// Oracle and Replication Server (its RSSD; the newer query after 12.5). Empty for an RSSD database
// that is no plain name.
std::vector<std::string> OracleSpaceQuery(const std::string& scope, int version);
std::vector<std::string> RepSpaceQuery(const std::string& rssdDatabase, int version, const std::string& scope);
