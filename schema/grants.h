// Permissions of ASE, SQL Server and Oracle objects and principals: one reader of sysprotects for
// the object permissions (down to columns) and one for command permissions, and one writer that
// turns their rows into grant, revoke and deny statements. The explorer's Getgrantrevoke and
// ScriptCommandGrants and the schema window's Getgrantrevoke are thin callers. Pure builders.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

struct GrantRequest {
    // Permissions granted to `name` (a user, group or role); otherwise those on owner.name.
    bool principal = false;
    std::string owner;
    std::string name;
    // Only the permissions held by this grantee ("" or "ALL": every grantee).
    std::string grantee;
    // Revoke statements for the permissions held, instead of the statements that re-create them.
    bool revoke = false;
};

// Object permissions: grantee, object, object owner, column (NULL for the whole object), action,
// protect type; ordered by owner, object, grantee, action and column.
std::vector<std::string> ObjectPermissionsSql(const DdlServer& server, const GrantRequest& request);
// Command permissions of a principal: grantee, action, protect type.
std::vector<std::string> CommandPermissionsSql(const DdlServer& server, const GrantRequest& request);
// Oracle table privileges: grantee, table, privilege, grantable, hierarchy, owner.
std::vector<std::string> OraclePrivilegesSql(const GrantRequest& request);

// The statements of permission rows, each followed by "go": grants first per object (with grant
// option for ASE 0 and SQL Server 204), then that object's recorded revokes (ASE 2) and denies
// (SQL Server 206); in revoke mode one revoke per permission held.
std::vector<std::string> ObjectPermissionLines(const DdlServer& server, const GrantRequest& request,
                                               const std::vector<OdbcRow>& rows);
std::vector<std::string> CommandPermissionLines(const DdlServer& server, const GrantRequest& request,
                                                const std::vector<OdbcRow>& rows);
// Oracle statements, each followed by "/".
std::vector<std::string> OraclePrivilegeLines(const GrantRequest& request,
                                              const std::vector<OdbcRow>& rows);

// The explorer's object or principal permissions; `useLineFirst` writes "use" + database and "go"
// before the first statement (a server role's grants in each database).
Status Getgrantrevoke(DdlHost& host, const GrantRequest& request, bool useLineFirst = false);
// The explorer's command permissions of a user, group or role (nothing on Oracle).
Status ScriptCommandGrants(DdlHost& host, const std::string& principal);
// The schema window's form: the selection decides object or principal (kinds "USER" and "GROUP"),
// the grantee filter and Grant or Revoke; principals get their command permissions too, Oracle
// reads dba_tab_privs. `grantWithCreate` asks for grants whatever the selection says.
Status Getgrantrevoke(DdlHost& host, const std::string& owner, const std::string& name,
                      bool grantWithCreate = false);

// In a generator already running.
void WriteGrants(DdlRun& run, const GrantRequest& request, bool withCommands, bool useLineFirst);
