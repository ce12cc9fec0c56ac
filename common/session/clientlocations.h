// Where the vendors' command-line clients and their configuration files are: the install
// directory's velmora.env, six lines counted from 0 (sql.ini, isql, tnsnames.ora, sqlplus, sql.ms,
// osql). Its one reader for the workbench and the agent, and the detection that writes it: the
// environment (SYBASE, SYBASE_OCS, ORACLE_HOME, TNS_ADMIN) and a bounded look through PATH replace
// the original drive search; where no vendor isql exists, FreeTDS's fisql is recorded as the Sybase
// client. The clients are the paths the file names; the tools beside them (bcp, exp, imp) are looked
// for in the same folders, never below a home directory.
// Threading: any thread; the functions touch only files.
#pragma once

#include <string>
#include <vector>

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

// A file there that we may run.
bool IsClientProgram(const std::string& path);

// FreeTDS's osql: a shell script that checks the ODBC settings and starts unixODBC's isql, named like
// the SQL Server client but taking none of its options. It is no query client.
bool IsOdbcCheckingScript(const std::string& path);

// A program of that name in the first directories of PATH (no recursion); empty when none.
std::string FindInPath(const std::string& name, const std::string& pathVariable, int maxDirs = 64);

struct DiscoveryResult {
    bool proceed = true;                // false: the Sybase client named by SYBASE_OCS is missing
    std::vector<std::string> messages;  // message boxes to show, in order
    std::vector<std::string> lines;     // the six lines found (also when velmora.env existed)
    bool wroteFile = false;
};

// What differs between the programs' files: line 4 (the workbench's sql.ms; the installer's brisa.env
// holds a blank there) and where line 0 points without SYBASE.
struct DetectionProfile {
    std::string line4;               // empty: installDir + "/sql.ms"
    bool sqlIniInInstallDir = true;  // false: line 0 stays empty without SYBASE
};

// The six lines for an install directory and environment (no file written).
DiscoveryResult DetectClientLocations(const std::string& installDir, const ClientEnvironment& env,
                                      const DetectionProfile& profile = {});

// velmora.env of the install directory; the name was written in two cases over the years, and the
// one that exists is taken.
std::string ClientLocationsPath(const std::string& installDir);

struct ClientLocations {
    std::string sqlIni;              // line 0
    std::string isql;                // line 1
    std::string tnsNames;            // line 2
    std::string sqlPlus;             // line 3
    std::string sqlMs;               // line 4
    std::string osql;                // line 5
    std::vector<std::string> lines;  // every line of the file, as read

    // The tools beside the clients: bcp in isql's folder (freebcp beside FreeTDS's fisql), exp and
    // imp in sqlplus's folder; empty when the file names no such client.
    std::string Bcp() const;
    std::string Exp() const;
    std::string Imp() const;
};

// Reads velmora.env of the install directory; missing lines read as empty, and an osql line naming
// FreeTDS's checking script (IsOdbcCheckingScript) as empty too (`lines` keeps it as read). A file that cannot be
// read (missing included) is an error naming it, and `locations` is left as it was.
Status ReadClientLocations(const std::string& installDir, ClientLocations& locations);
