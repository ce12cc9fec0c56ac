// Where the vendors' command-line clients and their configuration files are (velmora.env, six
// lines), and which installed ODBC driver serves which server kind. On this system the environment
// (SYBASE, SYBASE_OCS, ORACLE_HOME, TNS_ADMIN) and a bounded look through PATH replace the original
// drive search; where no vendor isql exists, FreeTDS's fisql is recorded as the Sybase client.
// Drivers come from unixODBC and are classified as common/session/drivers.h says.
//
// Threading: user-interface thread at start-up; the functions touch only files and the registry.
#pragma once

#include <string>
#include <vector>

#include "common/session/drivers.h"
#include "common/session/sessionrecord.h"
#include "platform/text/status.h"

// The client-locations file in the install directory.
inline constexpr const char* kClientLocationsFile = "velmora.env";

struct ClientEnvironment {
    std::string sybase;      // SYBASE
    std::string sybaseOcs;   // SYBASE_OCS
    std::string oracleHome;  // ORACLE_HOME
    std::string tnsAdmin;    // TNS_ADMIN
    std::string path;        // PATH
    static ClientEnvironment FromProcess();
};

// A program of that name in the first directories of PATH (no recursion); empty when none.
std::string FindInPath(const std::string& name, const std::string& pathVariable, int maxDirs = 64);

struct DiscoveryResult {
    bool proceed = true;                // false: the Sybase client named by SYBASE_OCS is missing
    std::vector<std::string> messages;  // message boxes to show, in order
    std::vector<std::string> lines;     // the six lines found (also when velmora.env existed)
    bool wroteFile = false;
};

// The six lines for an install directory and environment (no file written).
DiscoveryResult DetectClientLocations(const std::string& installDir, const ClientEnvironment& env);

// DiscoverClientTools: nothing to do when velmora.env exists; otherwise detect, write velmora.env
// (and the sql.ms template when there is none) and report.
DiscoveryResult DiscoverClientTools(const std::string& installDir, const ClientEnvironment& env);

// PublishClientLocations: the lines of velmora.env into the client slots, MClient and
// clientLocationLines (missing lines read as empty). Returns "Info:" lines naming clients that the
// file names but that do not exist as programs; they are reported, not run.
std::vector<std::string> PublishClientLocations(const std::string& installDir, TFData& data,
                                                TFParams& params, StringList& clientLocationLines);

// The installed driver names, as unixODBC lists them.
Status ListOdbcDrivers(std::vector<std::string>& names);

// ClassifyOdbcDrivers: lists, classifies and fills the driver slots. The error's message is
// "Unable to read registry, Error7: " and the reason.
Status ClassifyOdbcDrivers(TFData& data, DriverChoice& choice);
