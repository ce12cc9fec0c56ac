// Statements of the Oracle window's ObjPermission and SysPermission tabs: the drop-downs, the lists
// and report Get shows, and the GRANT and REVOKE statements of OK, one per privilege and object.
// The catalogue prefix ("dba" or "all") follows the window's own login role. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminroles.h"
#include "common/odbc/odbc.h"

// "dba" when the window's role text holds DBA as a word, else "all".
std::string OraCatalogPrefix(const std::string& windowRole);

// ---- object privileges --------------------------------------------------------------------------

std::vector<std::string> OraOwnersSql();
// Roles and users; users only when `withRoles` is false.
std::vector<std::string> OraGranteesSql(bool withRoles);
// The ten object types of the type box, in the order they are added.
std::vector<std::string> OraObjectTypes();
// The privileges an object type allows (the type in any case; none for an unknown one).
std::vector<std::string> OraObjectPrivileges(const std::string& objectType);
// Object names of an owner and type; empty (nothing to run) when either is empty.
std::vector<std::string> OraObjectNamesSql(const std::string& prefix, const std::string& owner,
                                           const std::string& objectType);
// The privileges the grantee holds on the owner's objects, from any grantor: object, privilege, column
// (none for a table privilege), grantable. `name` one object, "ALL" every one, a name holding "%"
// those it matches as LIKE.
std::vector<std::string> OraHeldObjectPrivilegesSql(const std::string& prefix, const std::string& owner,
                                                    const std::string& grantee, const std::string& name);
// Its rows as held grants, a column privilege on its column and the grant option "YES" or "NO".
std::vector<HeldGrant> OraHeldObjectPrivileges(const std::vector<OdbcRow>& rows);
// The objects a statement acts on: `name` "ALL" every listed object, a name holding "%" the listed
// objects it matches as LIKE, else the name; the "ALL" entry of `objects` is never an object.
std::vector<std::string> OraPrivilegeObjects(const std::string& name,
                                             const std::vector<std::string>& objects);
// The report of granted object privileges (column names first); empty filters are left out.
std::vector<std::string> OraObjectReportSql(const std::string& prefix, const std::string& owner,
                                            const std::string& grantee, const std::string& objectType,
                                            const std::string& name);

// True when `name` matches the LIKE pattern ("%" any run, "_" one character; case counts).
bool OraLikeMatch(const std::string& pattern, const std::string& name);

// OK of the object tab: grant mode the rows of the grant list, revoke mode the Revokes entries, judged
// object by object against `held` (GrantChangeStatements), so a privilege held on one column is no
// grant of the table and nothing held is granted again. A directory (`objectType` "Directory") is
// named ON DIRECTORY, without its owner.
GrantChange OraObjectPrivilegeStatements(bool grant, const std::vector<GrantListRow>& rows,
                                         const std::vector<HeldGrant>& held, const std::string& owner,
                                         const std::string& name, const std::vector<std::string>& objects,
                                         const std::string& grantee, const std::string& objectType = "");

// ---- system privileges --------------------------------------------------------------------------

// Every system privilege and role of the server.
std::vector<std::string> OraAllSysPrivilegesSql();
// Those the grantee holds.
std::vector<std::string> OraGranteeSysPrivilegesSql(const std::string& grantee);
// The ten basic privileges of GetBasic.
std::vector<std::string> OraBasicSysPrivileges();
// The grants with each basic privilege not held yet (case ignored) appended.
std::vector<std::string> OraWithBasicPrivileges(const std::vector<std::string>& grants);
// OK of the system tab: one GRANT per grants entry, or one REVOKE per revokes entry.
std::vector<std::string> OraSysPrivilegeStatements(bool grant, const std::vector<std::string>& entries,
                                                   const std::string& grantee);
