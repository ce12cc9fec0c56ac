// Statements of the Oracle window's ObjPermission and SysPermission tabs: the drop-downs, the lists
// and report Get shows, and the GRANT and REVOKE statements of OK, one per privilege and object.
// The catalogue prefix ("dba" or "all") follows the window's own login role. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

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
// The privileges the grantee holds on the owner's object, from any grantor (table and column
// privileges).
std::vector<std::string> OraHeldObjectPrivilegesSql(const std::string& prefix, const std::string& owner,
                                                    const std::string& grantee, const std::string& name);
// The report of granted object privileges (column names first); empty filters are left out.
std::vector<std::string> OraObjectReportSql(const std::string& prefix, const std::string& owner,
                                            const std::string& grantee, const std::string& objectType,
                                            const std::string& name);

// True when `name` matches the LIKE pattern ("%" any run, "_" one character; case counts).
bool OraLikeMatch(const std::string& pattern, const std::string& name);

struct OraObjectPrivilegeRun {
    std::vector<std::vector<std::string>> statements;  // each run alone
};

// OK of the object tab. `privileges`: grant mode the Grants entries moved in from Permissions (the
// held ones are not granted again), revoke mode the Revokes entries; empty entries are skipped.
// `name` "ALL" covers every listed object, a name holding "%" the listed objects it matches as LIKE;
// the "ALL" entry of `objects` is never an object. A directory (`objectType` "Directory") is named
// ON DIRECTORY, without its owner.
OraObjectPrivilegeRun OraObjectPrivilegeStatements(bool grant, const std::vector<std::string>& privileges,
                                                   const std::string& owner, const std::string& name,
                                                   const std::vector<std::string>& objects,
                                                   const std::string& grantee,
                                                   const std::string& objectType = "");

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
