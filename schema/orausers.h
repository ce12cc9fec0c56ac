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
std::vector<std::string> OraQuotasSql(const std::string& user);
std::vector<std::string> OraObjectPrivsSql(const std::string& grantee, int version);
std::vector<std::string> OraRolesSql(const std::string& role);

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
