// Database users as scripts, ASE and SQL Server: the explorer's one user (a guarded drop, then the
// add) and the schema window's users in every mode. The user is written first, then its login.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The users of the database ("ALL": every one): user, login (NULL when none), group (ASE) or
// creation date (SQL Server), uid; groups, roles and the users every database is made with (dbo,
// and on SQL Server INFORMATION_SCHEMA, sys and a guest without access) left out, ordered by user.
std::vector<std::string> UsersSql(const DdlServer& server, const std::string& name);
// The add of one user; a login that reads NULL or empty takes the one-argument form. SQL Server's
// guest from 2005 is given its access: GRANT CONNECT.
// `quoted`: every argument a literal (the explorer); otherwise plain names stay bare.
std::string AddUserLine(const DdlServer& server, const std::string& user, const std::string& login,
                        const std::string& group, bool quoted);
// The roles a SQL Server user is a member of.
std::vector<std::string> UserRolesSql(const std::string& user);

// The explorer's script of one user: Explorer form. SHOW, CREATE, DROP, GRANT and REVOKE of the
// selection: Schema form.
Status ScriptUser(DdlHost& host, const std::string& user = "");
