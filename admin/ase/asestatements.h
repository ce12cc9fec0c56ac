// Catalogue statements of the ASE administration window, one table keyed by list member and server
// version (VersionNumber: 119, 125, 150). Handlers pass the texts of their boxes; every value that
// lands between quotes goes through QuotedStr, so a name cannot end the literal. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

enum class AseList {
    Devices,
    Segments,
    Databases,
    Logins,
    Groups,
    Users,
    Thresholds,
    Fragmentation,
    Aliases
};

// Names of the tempdb work tables of the database-device listing; the window passes names made
// unique per window so two windows on one server do not mix rows.
struct AseDeviceWorkTables {
    std::string devices = "testtbl";
    std::string usage = "testtbl1";
};

// Device type codes of sysdevices.cntrltype: "0" database devices, "2" disk dump, "3" tape dump.
inline constexpr const char* kDataDevices = "0";

// The statement lines of a list member, its order line last. `deviceType` is read by Devices only.
std::vector<std::string> AseListSql(AseList member, int version,
                                    const std::string& deviceType = kDataDevices,
                                    const AseDeviceWorkTables& work = {});

// True when the member runs in the window database (the runner connects there); else master.
bool AseListRunsInWindowDatabase(AseList member);

// The count caption ("Number Of Logins: "); empty for the fragmentation list, which sets none.
std::string AseListCaption(AseList member);

// ---- drop-downs of the device and segment tabs ----------------------------------------------------

// Names of devices of one type code.
std::vector<std::string> AseDeviceNamesSql(const std::string& deviceType);
// The next free virtual device number.
std::vector<std::string> AseNextDeviceNumberSql(int version);
std::vector<std::string> AseSegmentNamesSql();
std::vector<std::string> AseDatabaseNamesSql();
std::vector<std::string> AseDataDeviceNamesSql();

// ---- look-ups ----------------------------------------------------------------------------------------

// The device row of a typed or picked name: physical name, number, size in MB and, for database
// devices from 120 on, the dsync, mirror and mirror-enabled bits.
std::vector<std::string> AseDeviceLookupSql(int version, const std::string& deviceType,
                                            const std::string& name);
// "1" when the device counts as dsync (its bit, or the master device).
std::vector<std::string> AseDeviceDsyncSql(const std::string& name);
// Segment, database and device rows of one segment of the window database.
std::vector<std::string> AseSegmentLookupSql(int version, const std::string& database,
                                             const std::string& segment);

// ---- database, alias, login, group and user tabs ----------------------------------------------------

std::vector<std::string> AseLoginNamesSql();
std::vector<std::string> AseDefaultDatabaseNamesSql();
// Users of the window database (the name is the first field); the alias user box reads the same.
std::vector<std::string> AseUserRowsSql();
// Logins that are no alias (read in master).
std::vector<std::string> AseUnaliasedLoginsSql();
std::vector<std::string> AseGroupNamesSql();
// Logins of the server that are not users of the window database.
std::vector<std::string> AseAliasLoginNamesSql();
// The user a login is aliased to in the window database.
std::vector<std::string> AseAliasLookupSql(const std::string& login);
// The login and group of a user of the window database.
std::vector<std::string> AseUserLookupSql(const std::string& user);
// The server roles, "Role" the header.
std::vector<std::string> AseServerRolesSql();
