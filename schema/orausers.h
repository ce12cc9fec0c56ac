// Oracle users, roles and tablespaces from the DBA views, in both forms: the explorer's (CREATE of one
// user, role or tablespace, no closing "/") and the schema window's (SHOW, CREATE, DROP; every user or
// tablespace; "/" after each statement; one file per object, a user's file readable by its owner
// alone as it carries the password hash).
#pragma once

#include <string>
#include <vector>

#include "common/sqltext/oracleuser.h"
#include "schema/ddlframe.h"

// A grantee's grants (OraGranteeGrantsSql, common/sqltext/oracleuser.h) from the ODBC rows of its
// read.
std::vector<OraHeldGrant> OraGranteeGrants(const std::vector<OdbcRow>& rows);

// The users (every one for "ALL"): the name alone to SHOW them, else name, account status, default
// and temporary tablespace, profile, password hash and, where dba_users has it
// (OraUsersHaveExternalName), the external name.
std::vector<std::string> OraUsersSql(const std::string& name, const std::string& mode, int version);
// A user's quotas on the tablespaces there are (OraLiveQuotasCondition).
std::vector<std::string> OraQuotasSql(const std::string& user, int version);
// A role's identification (OraRoleSql, common/sqltext/oracleuser.h) from the ODBC row of its read.
OraRoleIdentity OraRoleIdentityOf(const OdbcRow& row);

// The reads of one user's statements after its row of OraUsersSql (its quotas, roles and system
// privileges, object and column privileges: OraObjectGrantsSql, OraColumnGrantsSql), and their answers.
struct OraUserReads {
    std::vector<std::string> quotas, grants, objectPrivileges, columnPrivileges;
};
OraUserReads OraUserReadsSql(const std::string& user, int version);
struct OraUserDetails {
    std::vector<OdbcRow> quotas, grants, objectPrivileges, columnPrivileges;
};
// The statements that make the user of `row` (OraUsersSql) again in the explorer's or the schema
// window's form, each without the "/" that runs it: CREATE USER identified as it logs in, with its
// tablespaces, quotas, profile and account state; its roles with their admin options, its default
// roles, its system privileges; its object and column privileges with their options
// (OraObjectGrantStatement). The job agent's user script is this too.
std::vector<std::vector<std::string>> OraUserStatements(DdlForm form, const OdbcRow& row,
                                                        const OraUserDetails& details,
                                                        const std::string& placeholder);

std::vector<std::string> OraTablespacesSql(const std::string& name, const std::string& mode);
// The data and temp files of a tablespace with its attributes, one row per file; sizes in bytes; each
// release's dictionary as it is. Cell 16: segment space management (empty before 9i); 19 to 21:
// BIGFILE (YES/NO, from 10g), the tablespace's block size and the database's; 22 and 23: ENCRYPTED
// (YES/NO) and its algorithm (from 11g); 24: RETENTION (GUARANTEE, NOGUARANTEE, NOT APPLY; from 10g).
std::vector<std::string> OraTablespaceFilesSql(const std::string& name, int version);
// A file's maximum size as the dictionary shows AUTOEXTEND ... MAXSIZE UNLIMITED: the largest file of
// the tablespace's block size (0: not known, never unlimited).
bool OraUnlimitedFileSize(long long maxBytes, long long blockSize, bool bigfile);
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
