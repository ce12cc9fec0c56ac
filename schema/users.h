// Database principals as scripts, ASE and SQL Server: the explorer's one user (a guarded drop, then the
// add) and the schema window's users in every mode, and SQL Server's schemas (2005 on). A SQL Server
// principal is told by its kind, never by its id: from 2005 users and roles share ids (a new role is
// 5, 6). The user is written first, then its login.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// SQL Server: the condition that a principal row (alias `a`) is of the kind. From 2005 `a` is
// sys.database_principals and its type tells users ('S' SQL user, 'U' Windows user, 'G' Windows group;
// 'A' application role, 'C' and 'K' users mapped to a certificate or an asymmetric key, which the
// USER kind lists to say it leaves them out) from roles ('R', the fixed ones left out); before, `a`
// is sysusers, whose issqlrole tells them, a role's uid lying above the fixed roles (16384 to 16393).
// Either way the users every database is made with (dbo, INFORMATION_SCHEMA, sys or
// system_function_schema) are left out, and guest while it has no access.
enum class PrincipalKind { User, Role };
std::string PrincipalKindSql(const DdlServer& server, PrincipalKind kind, const std::string& alias);

// The users of the database ("ALL": every one), ordered by user. Cells: 0 user, 1 login (NULL when
// none), 2 group (ASE), creation date (SQL Server before 2005) or default schema (2005 on), 3 uid, and
// on SQL Server 4 the principal's kind letter (PrincipalKindSql) and 5 1 for a user made WITHOUT LOGIN.
std::vector<std::string> UsersSql(const DdlServer& server, const std::string& name);

struct DatabaseUser {
    std::string name, login;
    std::string group;          // ASE
    std::string defaultSchema;  // SQL Server 2005 on
    char kind = 'S';            // SQL Server's principal kind
    bool withoutLogin = false;  // SQL Server 2005 on: CREATE USER ... WITHOUT LOGIN
};
DatabaseUser DatabaseUserOf(const DdlServer& server, const OdbcRow& row);
// The add of one user; a login that reads NULL or empty takes the one-argument form (a login of the
// user's name). SQL Server's guest from 2005 is given its access: GRANT CONNECT; other users from 2005
// are made by CREATE USER, FOR their login or WITHOUT LOGIN, WITH their DEFAULT_SCHEMA. Empty for a
// principal the USER kind leaves out (an application role, a certificate or key user).
// `quoted`: every procedure argument a literal (the explorer); otherwise plain names stay bare.
std::string AddUserLine(const DdlServer& server, const DatabaseUser& user, bool quoted);
// The roles a SQL Server user or role is a member of.
std::vector<std::string> UserRolesSql(const std::string& user);
// SQL Server: the line making `member` (a user or a role) a member of `role`, in the form of the
// server the script runs on: sp_addrolemember before 2012, ALTER ROLE ... ADD MEMBER from 2012.
std::string AddRoleMemberLine(const DdlServer& server, const std::string& role, const std::string& member);
// SQL Server: the roles `member` belongs to, read in the run's database (UserRolesSql).
std::vector<std::string> RolesOf(DdlRun& run, const std::string& member);
// SQL Server: each membership line of `member`, each followed by "go".
void WriteMemberships(DdlRun& run, const std::string& member, const std::vector<std::string>& roles);
// The order to write `roles` in, each after every role of the list it belongs to (`memberOf`, by
// index), so a membership always names a role already made; otherwise as listed. A cycle is left as
// listed.
std::vector<size_t> ContainersFirst(const std::vector<std::string>& roles,
                                    const std::vector<std::vector<std::string>>& memberOf);
// The order to write the roles of `rows` (cell 0 the name) in, and what each belongs to: on SQL Server
// when `create`, read for each and ordered by ContainersFirst; otherwise as listed, none read.
struct RoleOrder {
    std::vector<size_t> order;
    std::vector<std::vector<std::string>> memberOf;
};
RoleOrder RolesInOrder(DdlRun& run, const std::vector<OdbcRow>& rows, bool create);

// The explorer's script of one user: Explorer form. SHOW, CREATE, DROP, GRANT and REVOKE of the
// selection: Schema form.
Status ScriptUser(DdlHost& host, const std::string& user = "");

// SQL Server 2005 on: the schemas of the database that users made ("ALL": every one): schema, its
// owner; those every database is made with, and the fixed roles' own, left out.
std::vector<std::string> SchemasSql(const DdlServer& server, const std::string& name);
// The schema window's SCHEMA kind: SHOW, CREATE (CREATE SCHEMA ... AUTHORIZATION its owner) and DROP.
// Before 2005 an owner is a user (the USER kind), which a note says.
Status ScriptSchema(DdlHost& host);
