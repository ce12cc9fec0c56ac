// Which installed ODBC driver serves which server kind: the driver names classified by their
// markers, and the per-kind settings that name a driver outright. Shared by the start-up and by
// every window that needs a kind's driver.
//
// Threading: any thread; reads the registry only.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

struct DriverChoice {
    std::string ase;  // ASE and Replication Server
    std::string mss;  // SQL Server
    std::string ora;  // Oracle
};

// Values "AseDriver", "MssDriver", "OraDriver" of HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0: a driver
// named there serves that kind whatever the markers say.
DriverChoice ReadDriverSettings();

// Driver roles by the markers of their names (last candidate in listing order wins per role); a
// non-empty setting replaces the choice of its kind. A name counts for SQL Server when it holds
// "SQL SERVER", or "SQL " at the start of a word ("PostgreSQL Unicode" does not). FreeTDS's driver
// (a name holding "FreeTDS" or "tdsodbc", as Debian's tdsodbc registers "FreeTDS") serves ASE and
// SQL Server where no name of theirs is listed.
DriverChoice ClassifyDriverNames(const std::vector<std::string>& names, const DriverChoice& settings);

// Whether `driver` names FreeTDS's driver: its name holds "FreeTDS" or "tdsodbc" (any case), as
// Debian's tdsodbc registers "FreeTDS" and a path names its library libtdsodbc.so.
bool IsFreeTdsDriver(const std::string& driver);

// What a window says when a kind has no driver: which setting names one ("AseDriver", "MssDriver"
// or "OraDriver").
std::string MissingDriverText(const std::string& setting);

// Whether `driver` is installed: unixODBC lists it under that name, as exactly as a connection's
// Driver= must name it. Its version plays no part: most unixODBC drivers state none.
bool DriverListed(const std::string& driver, const std::vector<std::string>& listed);

// The installed driver names, as unixODBC lists them. The error's message is
// "Unable to read registry, Error7: " and the reason.
Status ListOdbcDrivers(std::vector<std::string>& names);

// The driver chosen per kind (by its name or the per-kind setting), its library and its ODBC version.
struct DriverVersions {
    std::string ase;     // DriverODBCVer of the ASE driver, "03.00" when it states none; empty: none
    std::string ora;     // the same for Oracle
    DriverChoice names;  // the chosen drivers
    DriverChoice files;  // their libraries (the driver's "Driver" value)
};
// The error reads "Unable to read registry, Error: " + why.
Status ReadDriverVersions(DriverVersions& versions);
