// Catalogue queries and statements of the SQL Server administration window, per statement form:
// the catalogue views and DDL of SQL Server 2005 and later, the system tables and procedures before.
// Values of the controls go in, lines come out; names that are not regular identifiers are bracketed
// in DDL and become quoted arguments of procedures, values and passwords are always literals.
// Pure functions of plain values; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "admin/common/adminroles.h"

// The statement form of a server version: 2005 and later above 20000, 2000 down to 7.0 above 200,
// older at 200 or less.
enum class MssVersionForm { Y2005, Y2000, Y70 };
MssVersionForm MssForm(int sessionVersion);

// A name as a procedure argument: as written when it is a regular identifier, else a literal.
std::string MssArg(const std::string& name);
// A name in DDL: as written when regular, else bracketed.
std::string MssName(const std::string& name);
// " order by 1" or the sort column.
std::string MssOrderBy(const std::string& sort);

// ---- Device tab ------------------------------------------------------------------------------------

enum class MssDeviceType { Disk, Tape, Pipe };
// The catalogue's code of a backup device type: disk 2, tape 5, pipe 6 in either catalogue (0 in
// sysdevices marks database files, not disk dump devices).
std::string MssDeviceCode(MssDeviceType type);
std::vector<std::string> MssDeviceListSql(MssVersionForm form, MssDeviceType type, const std::string& sort);
std::vector<std::string> MssDeviceNamesSql(MssVersionForm form, MssDeviceType type);
std::vector<std::string> MssDevicePhysicalSql(MssVersionForm form, MssDeviceType type,
                                              const std::string& name);

struct MssDeviceInput {
    MssDeviceType type = MssDeviceType::Disk;
    bool add = false;  // RBDevAdd checked; otherwise a drop
    std::string logicalName, physicalName;
};
// Disk and tape add or drop; pipe devices build nothing.
AdminAction MssDeviceAction(const MssDeviceInput& in);

// ---- Database tab ----------------------------------------------------------------------------------

std::vector<std::string> MssDatabaseListSql(const std::string& sort);
std::vector<std::string> MssDatabaseFilesSql(const std::string& database);
std::vector<std::string> MssDatabaseNamesSql();
std::vector<std::string> MssDatabaseExistsSql(const std::string& database);
std::vector<std::string> MssMasterFileSql();
// Up to and including the last "\" or "/" of the path; empty when it has none.
std::string MssLayoutDirectory(const std::string& path);
// Row 0 the titles, rows 1 and 2 the data and log file of a new database.
std::vector<std::vector<std::string>> MssNewLayout(const std::string& name, const std::string& directory);
// The file rows of an existing database from the result lines (names first): "Log" for group 0,
// "Unlimited" for maxsize -1.
std::vector<std::vector<std::string>> MssFileLayout(const std::vector<std::string>& resultLines);

struct MssDatabaseInput {
    enum class Action { None, Add, Drop, Alter, Copy } action = Action::None;
    std::string name;
    bool forAttach = false;
    std::vector<std::vector<std::string>> grid;  // SG2's cells by row, row 0 the titles
};
// The checks of the tab, then create or drop; Alter and Copy return the checks' outcome with no
// statements (Copy is built by the replicate).
AdminAction MssDatabaseAction(const MssDatabaseInput& in);

// ---- Login tab -------------------------------------------------------------------------------------

// The server roles to tick; the names go back into the role procedures, so they are read whole.
std::vector<std::string> MssServerRolesSql();
std::vector<std::string> MssLoginListSql(MssVersionForm form, const std::string& sort);
std::vector<std::string> MssLoginNamesSql(MssVersionForm form);
std::vector<std::string> MssDefaultDatabasesSql();
// Default database of a login: the first field of the last row.
std::vector<std::string> MssLoginDefaultDbSql(MssVersionForm form, const std::string& login);
// Server roles held: the 2005 form lists role names; the older one the role columns of syslogins
// (bulkadmin from 2000 on), which MssHeldServerRoles reads.
std::vector<std::string> MssLoginRolesSql(MssVersionForm form, const std::string& login);
std::vector<std::string> MssHeldServerRoles(MssVersionForm form,
                                            const std::vector<std::string>& resultLines);
// A disabled login (2005 on). Before 2005 a login has no lock and no password expiry: syslogins'
// status bits are no such states, and nothing is read for them.
std::vector<std::string> MssLoginStatusSql(const std::string& login);

struct MssLoginInput {
    enum class Action { None, Add, Modify, Drop, ChangePass, Lock } action = Action::None;
    std::string login, password, defaultDb, loadedDefaultDb, newPassword;
    std::string lockCaption;  // "Lock", "Unlock", "Disable" or "Enable"
};
AdminAction MssLoginAction(MssVersionForm form, const MssLoginInput& in);

// One statement per change against the roles held when the login was loaded: a checked role not
// held is added, a held role unchecked is dropped.
std::vector<std::string> MssServerRoleStatements(const std::string& login,
                                                 const std::vector<CheckedRole>& items,
                                                 const std::vector<std::string>& held);

// ---- Role and User tabs ----------------------------------------------------------------------------

// `database`: the session's database, named where the older catalogue is read across databases.
std::vector<std::string> MssRoleListSql(MssVersionForm form, const std::string& database,
                                        const std::string& sort);
std::vector<std::string> MssRoleNamesSql(MssVersionForm form, const std::string& database, bool distinct);
std::vector<std::string> MssRoleLookupSql(MssVersionForm form, const std::string& database,
                                          const std::string& role);

struct MssRoleInput {
    enum class Action { None, Add, Drop, Copy } action = Action::None;
    std::string role;
};
// Copy builds the target's statement by the target's form; the runner and context are set.
AdminAction MssRoleAction(MssVersionForm form, MssVersionForm targetForm, const MssRoleInput& in);

std::vector<std::string> MssUserListSql(MssVersionForm form, int sessionVersion,
                                        const std::string& database, const std::string& sort);
std::vector<std::string> MssUserLoginsSql(MssVersionForm form);
std::vector<std::string> MssUserNamesSql(MssVersionForm form, const std::string& database);
// Login and group of a user: fields 0 and 1 of the last row.
std::vector<std::string> MssUserLookupSql(MssVersionForm form, const std::string& database,
                                          const std::string& user);
std::vector<std::string> MssUserRolesSql(MssVersionForm form, const std::string& user);
// The database roles to tick, read whole as MssServerRolesSql; from 2005 every role by its kind.
std::vector<std::string> MssDatabaseRolesSql(MssVersionForm form);

struct MssUserInput {
    enum class Action { None, Add, Drop, ChangeGroup, Modify, Copy } action = Action::None;
    std::string user, login, group, newGroup;
    // As the user was read (2005 on): the copy makes it so on the target.
    std::string defaultSchema;
    bool withoutLogin = false;
    char kind = 'S';
};
// The section's statements; Copy's by the target's form, the runner and the context set (its
// memberships follow as MssTargetMembershipScript runs).
AdminAction MssUserAction(MssVersionForm form, MssVersionForm targetForm, const MssUserInput& in);
// The membership changes against the roles held when the user was loaded.
std::vector<std::string> MssMembershipStatements(const std::string& user,
                                                 const std::vector<CheckedRole>& items,
                                                 const std::vector<std::string>& held);
// The script of one membership on the replicate target: its own "use" line, as osql runs it alone.
std::vector<std::string> MssTargetMembershipScript(const std::string& database, const std::string& role,
                                                   const std::string& user);

// ---- ObjPermission and CmdPermission tabs ----------------------------------------------------------

// The owners objects of the database have: schemas from 2005, users before.
std::vector<std::string> MssOwnersSql(MssVersionForm form, const std::string& database);
std::vector<std::string> MssGranteesSql(MssVersionForm form, const std::string& database);
// Objects of the owner and type ("Table", "View", "SProc", "Column"; any other: no type filter).
std::vector<std::string> MssObjectNamesSql(MssVersionForm form, const std::string& database,
                                           const std::string& type, const std::string& owner);
std::vector<std::string> MssColumnsSql(MssVersionForm form, const std::string& database,
                                       const std::string& object, const std::string& owner);
// What the grantee holds on the owner's object (on every object of the owner and type for "ALL"),
// grants and denies: permission, column ("" for the whole object), "YES" or "NO" for the grant option
// or "DENY", the object; by object and permission.
std::vector<std::string> MssHeldGrantsSql(MssVersionForm form, const std::string& database,
                                          const std::string& owner, const std::string& type,
                                          const std::string& object, const std::string& grantee);
// The rows of MssHeldGrantsSql as held grants.
std::vector<HeldGrant> MssHeldGrants(const std::vector<std::string>& lines);
// The permissions a type offers ("Table", "View", "SProc", "Column"; none for another).
std::vector<std::string> MssPermissionWords(const std::string& type);
// The objects a statement acts on: "ALL" every listed object after the first entry, else the object.
std::vector<std::string> MssGrantObjects(const std::string& object,
                                         const std::vector<std::string>& listedObjects);

std::vector<std::string> MssCommandPermissionsSql(MssVersionForm form, const std::string& database);
// The database permissions the grantee is granted or denied: name, then "YES" or "NO" for the grant
// option, or "DENY". From 2005 every permission of the database class (what the offer lists), before
// the CREATE commands.
std::vector<std::string> MssHeldCommandsSql(MssVersionForm form, const std::string& database,
                                            const std::string& grantee);
// The names of the held rows that are grants (a DENY is no held command).
std::vector<std::string> MssHeldCommandNames(const std::vector<GrantListRow>& held);

struct MssObjectGrantInput {
    bool grant = true;
    std::string owner, grantee, object;
    std::vector<std::string> listedObjects;  // CBObjectName's list: "ALL" first
    PermissionLists lists;
    std::vector<HeldGrant> held;  // what Get read the grantee holds, object by object, denies too
};
// Runner Own: the statements run once, as one batch, in the session's database. Only what changed
// against `held` is sent, object by object (GrantChangeStatements); an object where the permission
// is denied is left out and named in `notes`. Over more than one object, or with something left
// out, it is confirmed first.
AdminAction MssObjectGrantAction(const MssObjectGrantInput& in);

struct MssCommandGrantInput {
    bool grant = true;
    std::string grantee;
    std::vector<std::string> grants, revokes;
    std::vector<GrantListRow> held;  // what the grantee was read to hold: name and option ("DENY" too)
};
// Only the change: a GRANT of each entry the grantee does not hold, a REVOKE of each it holds (with
// CASCADE where it holds the grant option), so a held grant is not restated. An entry the grantee is
// denied is not granted, as that would lift the DENY: it is named in `notes` instead.
AdminAction MssCommandGrantAction(const MssCommandGrantInput& in);

// The permission report of the ObjPermission tab, one select in the session's database (no work
// tables): ObjType, Permission, Object, Column, WithGrantOption ("YES", "NO" or "DENY"), grantedto,
// grantor, UserType; by grantor and object. Objects are the owner's (of the type, when one is
// chosen); Object narrows to one object, Grantee to one grantee. Columns lists the column
// permissions on tables, narrowed by each of owner, object and grantee that is filled.
enum class MssReportKind { Object, Owner, Grantee, Columns };
std::vector<std::string> MssPermissionReportSql(MssVersionForm form, MssReportKind kind,
                                                const std::string& owner, const std::string& type,
                                                const std::string& object, const std::string& grantee);
