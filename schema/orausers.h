// Oracle users, roles and tablespaces from the DBA views, in both forms: the explorer's (CREATE of one
// user, role or tablespace, no closing "/") and the schema window's (SHOW, CREATE, DROP; every user or
// tablespace; "/" after each statement; one file per object, a user's file readable by its owner
// alone as it carries the password hash).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/sqltext/oracleuser.h"
#include "schema/ddlframe.h"

// What a grantee holds of roles and system privileges, as one read gives it (OraGranteeGrantsSql): a
// role granted to a user or to a role, with its admin option and, for a user, whether it is one of its
// default roles; a system privilege with its admin option. The user page, the user copy, the role copy
// and the scripts of users and roles all go by it.
struct OraHeldGrant {
    bool role = false;  // a granted role, else a system privilege
    std::string name;
    bool admin = false;
    bool isDefault = false;
    bool operator==(const OraHeldGrant&) const = default;
};
// kind ('ROLE' or 'PRIVILEGE'), name, admin option, default flag; roles first, each kind by name.
// Short column names before 9i.
std::vector<std::string> OraGranteeGrantsSql(const std::string& grantee, int version);
std::vector<OraHeldGrant> OraGranteeGrants(const std::vector<OdbcRow>& rows);
// A user's roles alone with their default flags, in the shape of OraGranteeGrantsSql (no admin
// option): what a grant made of the user's default roles.
std::vector<std::string> OraRoleDefaultsSql(const std::string& user, int version);
// The default roles that give a copy of the user the setting the source has: nullopt when every
// granted role is a default one (the setting ALL, which a new user has and which roles granted later
// follow: nothing is to be sent, as a list would end it), none when no role is (DEFAULT ROLE NONE),
// else the default ones. A user without roles needs nothing.
std::optional<std::vector<std::string>> OraDefaultRoles(const std::vector<OraHeldGrant>& grants);

std::vector<std::string> OraUsersSql(const std::string& name, const std::string& mode);
std::vector<std::string> OraQuotasSql(const std::string& user);
std::vector<std::string> OraObjectPrivsSql(const std::string& grantee, int version);
std::vector<std::string> OraRolesSql(const std::string& role);

std::vector<std::string> OraTablespacesSql(const std::string& name, const std::string& mode);
// The data and temp files of a tablespace with its attributes, one row per file; sizes in bytes.
std::vector<std::string> OraTablespaceFilesSql(const std::string& name);
// The CREATE TABLESPACE lines from the file rows, without "/"; nothing without rows.
std::vector<std::string> OraTablespaceLines(DdlForm form, const std::vector<OdbcRow>& files);

// How a copy for another server differs from the explorer's script.
struct OraTablespaceCopy {
    // Every file's directory replaced: the location, then the file's base name after its separator
    // ("\" for a Windows name, else "/").
    std::string location;
    bool separatorFirst = false;    // " ," at the start of every file line after the first
    bool closingSemicolon = false;  // ";" as the last line
};
// The explorer's form of the lines with the copy's changes.
std::vector<std::string> OraTablespaceLines(const OraTablespaceCopy& copy,
                                            const std::vector<OdbcRow>& files);
// A file's name moved into `location`: its base name after the last "/" or "\", joined with the
// separator the name used ("/" when it held none).
std::string OraRelocatedFileName(const std::string& fileName, const std::string& location);

// Kind "USER" (both forms) and "ROLE" (the explorer's): the selection's mode and name.
Status ScriptOraUser(DdlHost& host);
// Kind "TABLESPACE": lists the tablespaces (SHOW), drops them or scripts each with ScriptOraTablespace.
Status ScriptOraTablespaces(DdlHost& host);
// One tablespace's CREATE statement.
Status ScriptOraTablespace(DdlHost& host, const std::string& name);
