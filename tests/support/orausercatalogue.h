// Oracle users of each way of logging in as dba_users shows them on three releases, and the IDENTIFIED
// clause every writer of a user gives each: 8.0, whose dba_users has no external_name (the clause as
// the hash alone says); 10.2, with a certificate's distinguished name; 19c, where a password user shows
// no hash and a Kerberos principal is an external name too. The schema window's script, the copy to
// another server and the agent's user script are each run over it. Then whole users, which the schema
// window and the agent script alike, and roles of each release.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "tests/support/hostile/hostile.h"

namespace orausercatalogue {

struct User {
    std::string name;
    std::optional<std::string> hash;          // dba_users.password; NULL for a password user from 11g
    std::optional<std::string> externalName;  // dba_users.external_name
    // The clause written; "BY <placeholder>" where the dictionary shows no hash (the copy refuses it).
    std::string identified;
};

struct Release {
    int version;
    bool externalNameColumn;
    std::vector<User> users;
};

inline const std::string kHash = "F894844C34402B67";
inline const std::string kCertificate = "CN=app,O=O'Neil Ltd,C=IE";
inline const std::string kDirectoryName =
    "cn=Guillermina Ferreira-Vasconcelos,ou=Accounts Payable and Receivable,ou=Finance,"
    "o=Example Holdings,dc=europe,dc=example,dc=com";

inline std::vector<Release> Releases(const std::string& placeholder) {
    const std::string certificate = "IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE'";
    const std::string global = "IDENTIFIED GLOBALLY AS '" + kDirectoryName + "'";
    return {
        {80,
         false,
         {{"GUSER", "GLOBAL", std::nullopt, "IDENTIFIED GLOBALLY"},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", kHash, std::nullopt, "IDENTIFIED BY VALUES '" + kHash + "'"}}},
        {102,
         true,
         {{"APP", "EXTERNAL", kCertificate, certificate},
          {"GUSER", "GLOBAL", kDirectoryName, global},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", kHash, std::nullopt, "IDENTIFIED BY VALUES '" + kHash + "'"}}},
        {190,
         true,
         {{"APP", "EXTERNAL", kCertificate, certificate},
          {"GUSER", "GLOBAL", kDirectoryName, global},
          {"KUSER", "EXTERNAL", "kuser@EXAMPLE.COM", "IDENTIFIED EXTERNALLY AS 'kuser@EXAMPLE.COM'"},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", std::nullopt, std::nullopt, "IDENTIFIED BY " + placeholder}}},
    };
}

// What a release without the column answers a read naming it.
inline const std::string kNoColumn = "ORA-00904: invalid column name";

// Whole users of a 10.2 server as its dictionary answers the schema window's reads of them: a password
// user with quotas on live tablespaces (one unlimited) and on one since dropped (10g keeps its row,
// DROPPED = 'YES'), roles with an admin option and a default role, a system privilege, object privileges
// with and without the grant option, on a directory and on a table in the recycle bin, column
// privileges;
// a certificate user (a quote in its name) whose account is expired and locked; a global user with its
// directory name, locked; a quoted name with an expired password and a quoted default tablespace; a
// name of 30 characters; a name whose line breaks would let sqlplus run a line of it; SYS. Every writer
// of a user script (the schema window, the job agent) writes each user's `statements` from these
// answers.
struct WholeUser {
    struct Quota {
        std::string tablespace, bytes;
        bool dropped = false;
    };
    std::vector<hostile::Cell> row;  // username, status, default and temporary tablespace, profile,
                                     // password, external_name
    std::vector<Quota> quotas;
    std::vector<hostile::Row> grants;            // kind, name, admin option, default role
    // owner, object, privilege, grantable, hierarchy, type; a recycled object's row is one that a read
    // leaving out the recycle bin does not get
    std::vector<hostile::Row> objectPrivileges;
    std::vector<hostile::Row> columnPrivileges;  // owner, table, column, privilege, grantable
    std::vector<std::string> statements;         // the lines written, each statement followed by "/"
};

inline const int kWholeUsersVersion = 102;

// A statement's text the script cannot hold as it is: commented out, and why.
inline std::vector<std::string> LeftOut(const std::string& text) {
    return {LineComment(text), LineComment("left out: " + CheckClientScriptName("ORA", text).message())};
}

inline std::vector<WholeUser> WholeUsers() {
    const std::string odd = "ODD\n/\nONE";
    std::vector<std::string> oddLines =
        LeftOut("CREATE USER \"" + odd + "\" IDENTIFIED BY VALUES '00000000000000AA' ");
    oddLines.insert(oddLines.end(), {"DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP",
                                     "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/"});
    for (const std::string& line : LeftOut("GRANT CONNECT TO \"" + odd + "\"")) oddLines.push_back(line);
    oddLines.push_back("/");
    return {
        {{"APP", "EXPIRED & LOCKED", "USERS", "TEMP", "DEFAULT", "EXTERNAL", kCertificate},
         {},
         {{"ROLE", "CONNECT", "NO", "YES"}},
         {},
         {},
         {"CREATE USER APP IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE' ",
          "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT LOCK", "/",
          "GRANT CONNECT TO APP", "/"}},
        {{"APP_OWNER_FOR_ACCOUNTS_PAYABLE", "OPEN", "USERS", "TEMP", "DEFAULT", "0123456789ABCDEF",
          std::nullopt},
         {{"USERS", "5242880"}},
         {},
         {},
         {},
         {"CREATE USER APP_OWNER_FOR_ACCOUNTS_PAYABLE IDENTIFIED BY VALUES '0123456789ABCDEF' ",
          "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "QUOTA 5M ON USERS", "PROFILE DEFAULT",
          "ACCOUNT UNLOCK", "/"}},
        {{"GUSER", "LOCKED", "USERS", "TEMP", "DEFAULT", "GLOBAL", kDirectoryName},
         {},
         {},
         {},
         {},
         {"CREATE USER GUSER IDENTIFIED GLOBALLY AS '" + kDirectoryName + "' ", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT LOCK", "/"}},
        {{"O'Brien", "EXPIRED", "user data", "TEMP", "DEFAULT", "FEDCBA9876543210", std::nullopt},
         {{"user data", "1572864"}},
         {},
         {},
         {},
         {"CREATE USER \"O'Brien\" IDENTIFIED BY VALUES 'FEDCBA9876543210' ",
          "DEFAULT TABLESPACE \"user data\"", "TEMPORARY TABLESPACE TEMP", "QUOTA 1536K ON \"user data\"",
          "PROFILE DEFAULT", "ACCOUNT UNLOCK", "PASSWORD EXPIRE", "/"}},
        {{odd, "OPEN", "USERS", "TEMP", "DEFAULT", "00000000000000AA", std::nullopt},
         {},
         {{"ROLE", "CONNECT", "NO", "YES"}},
         {},
         {},
         oddLines},
        {{"SCOTT", "OPEN", "USERS", "TEMP", "APP_PROFILE", "F894844C34402B67", std::nullopt},
         {{"DATA", "3221225472"}, {"OLD_DATA", "10485760", true}, {"USERS", "-1"}},
         {{"ROLE", "CONNECT", "NO", "YES"},
          {"ROLE", "RESOURCE", "YES", "NO"},
          {"PRIVILEGE", "CREATE VIEW", "NO", "NO"}},
         {{"HR", "BIN$q1w2e3r4t5y6u7i8o9p0aQ==$0", "SELECT", "NO", "NO", "-"},
          {"HR", "EMP", "SELECT", "NO", "NO", "-"},
          {"HR", "EMP", "UPDATE", "YES", "NO", "-"},
          {"SYS", "DATA_PUMP_DIR", "READ", "NO", "NO", "DIRECTORY"}},
         {{"HR", "BIN$q1w2e3r4t5y6u7i8o9p0aQ==$0", "SAL", "UPDATE", "NO"},
          {"HR", "DEPT", "LOC", "UPDATE", "YES"}},
         {"CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67' ",
          "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP",
          "QUOTA 3072M ON DATA",
          "QUOTA UNLIMITED ON USERS",
          "PROFILE APP_PROFILE",
          "ACCOUNT UNLOCK",
          "/",
          "GRANT CONNECT TO SCOTT",
          "/",
          "GRANT RESOURCE TO SCOTT WITH ADMIN OPTION",
          "/",
          "ALTER USER SCOTT DEFAULT ROLE CONNECT",
          "/",
          "GRANT CREATE VIEW TO SCOTT",
          "/",
          "GRANT SELECT ON HR.EMP TO SCOTT",
          "/",
          "GRANT UPDATE ON HR.EMP TO SCOTT WITH GRANT OPTION",
          "/",
          "GRANT READ ON DIRECTORY DATA_PUMP_DIR TO SCOTT",
          "/",
          "GRANT UPDATE (LOC) ON HR.DEPT TO SCOTT WITH GRANT OPTION",
          "/"}},
        {{"SYS", "OPEN", "SYSTEM", "TEMP", "DEFAULT", "8A8F025737A9097A", std::nullopt},
         {},
         {},
         {},
         {},
         {"CREATE USER SYS IDENTIFIED BY VALUES '8A8F025737A9097A' ", "DEFAULT TABLESPACE SYSTEM",
          "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/"}},
    };
}

// Rules answering a read of grants as the server does: one that leaves out the recycle bin gets the rows
// of the objects there are, any other every row, those of objects in the recycle bin ("BIN$...") too.
inline std::string Recycled(const std::string& regex, const std::vector<std::string>& columns,
                            const std::vector<hostile::Row>& rows) {
    std::vector<hostile::Row> live;
    for (const hostile::Row& row : rows)
        if (row[1]->rfind("BIN$", 0) != 0) live.push_back(row);
    return hostile::Rule(regex + "[\\s\\S]*dba_recyclebin", hostile::ResultSet(columns, live)) +
           hostile::Rule(regex, hostile::ResultSet(columns, rows));
}

// The stub rules that answer those reads as the server does: a read of the quotas that leaves out the
// dropped tablespaces' rows gets the live ones, any other read of them every row; so for grants on
// objects in the recycle bin.
inline std::string WholeUsersRules() {
    const std::vector<std::string> userColumns = {"username VARCHAR(30)",
                                                  "account_status VARCHAR(32)",
                                                  "default_tablespace VARCHAR(30)",
                                                  "temporary_tablespace VARCHAR(30)",
                                                  "profile VARCHAR(30)",
                                                  "password VARCHAR(30)",
                                                  "external_name VARCHAR(4000)"};
    std::vector<hostile::Row> users;
    std::string rules;
    for (const WholeUser& u : WholeUsers()) {
        users.push_back(u.row);
        const std::string grantee = hostile::Literal(QuotedStr(*u.row[0]));
        std::vector<hostile::Row> live, all;
        for (const WholeUser::Quota& q : u.quotas) {
            all.push_back({q.tablespace, q.bytes});
            if (!q.dropped) live.push_back({q.tablespace, q.bytes});
        }
        const std::vector<std::string> quotaColumns = {"tablespace_name VARCHAR(30)", "max_bytes BIGINT"};
        rules += hostile::Rule("dba_ts_quotas[\\s\\S]*username = " + grantee + "[\\s\\S]*dropped = 'NO'",
                               hostile::ResultSet(quotaColumns, live)) +
                 hostile::Rule("dba_ts_quotas[\\s\\S]*username = " + grantee,
                               hostile::ResultSet(quotaColumns, all)) +
                 hostile::Rule("dba_role_privs[\\s\\S]*grantee = " + grantee,
                               hostile::ResultSet({"kind VARCHAR(10)", "granted_role VARCHAR(30)",
                                                   "admin_option VARCHAR(3)", "default_role VARCHAR(3)"},
                                                  u.grants)) +
                 Recycled("dba_tab_privs[\\s\\S]*grantee = " + grantee,
                          {"owner VARCHAR(30)", "table_name VARCHAR(30)", "privilege VARCHAR(40)",
                           "grantable VARCHAR(3)", "hierarchy VARCHAR(3)", "type VARCHAR(24)"},
                          u.objectPrivileges) +
                 Recycled("dba_col_privs[\\s\\S]*grantee = " + grantee,
                          {"owner VARCHAR(30)", "table_name VARCHAR(30)", "column_name VARCHAR(30)",
                           "privilege VARCHAR(40)", "grantable VARCHAR(3)"},
                          u.columnPrivileges);
    }
    return hostile::Rule(hostile::Literal("from dba_users\norder by 1"),
                         hostile::ResultSet(userColumns, users)) +
           rules;
}

// Roles of every way of being identified as dba_roles (with dba_application_roles from 9i and its
// external_name from 18c) shows them on three releases, and the clause every writer of a role gives
// each ("{password}" where the password goes): 8.1, before roles enabled by a package; 11.2, with one
// (its package's name in lower case) whose password_required says YES; 19c, with a global role mapped
// to a directory group (a quote in its name) beside an enterprise one mapped to none. The explorer's
// role script and the copy to another server are each run over them.
struct Role {
    std::string name, required;
    std::optional<std::string> schema, package, externalName;
    std::string identified;
};

struct RoleRelease {
    int version;
    bool applicationRoles;  // dba_application_roles is read
    bool externalName;      // dba_roles.external_name is read
    std::vector<Role> roles;
};

inline const std::string kGroupName = "cn=Payroll Admins,ou=Groups,o=O'Neil Ltd,dc=example,dc=com";

inline std::vector<RoleRelease> RoleReleases() {
    const Role none{"APP_NONE", "NO", std::nullopt, std::nullopt, std::nullopt, "NOT IDENTIFIED"};
    const Role password{"APP_PW",     "YES",        std::nullopt,
                        std::nullopt, std::nullopt, "IDENTIFIED BY {password}"};
    const Role external{"OPS_ROLE",   "EXTERNAL",   std::nullopt,
                        std::nullopt, std::nullopt, "IDENTIFIED EXTERNALLY"};
    const Role global{"G_ROLE", "GLOBAL", std::nullopt, std::nullopt, std::nullopt, "IDENTIFIED GLOBALLY"};
    const Role application{"SEC_ROLE",   "YES",        "SEC_MGR",
                           "role_check", std::nullopt, "IDENTIFIED USING SEC_MGR.\"role_check\""};
    return {
        {81, false, false, {none, password, external, global}},
        {112, true, false, {none, password, external, global, application}},
        {190,
         true,
         true,
         {none,
          password,
          external,
          application,
          {"G_ROLE", "GLOBAL", std::nullopt, std::nullopt, kGroupName,
           "IDENTIFIED GLOBALLY AS 'cn=Payroll Admins,ou=Groups,o=O''Neil Ltd,dc=example,dc=com'"},
          {"ENT_ROLE", "GLOBAL", std::nullopt, std::nullopt, std::nullopt, "IDENTIFIED GLOBALLY"}}},
    };
}

// The clause of a role with the password put in.
inline std::string RoleClause(const Role& role, const std::string& password) {
    return StringReplace(role.identified, "{password}", password, ReplaceAll);
}

// The stub rules that answer a release's reads of its roles, as the server does: a release refuses a
// read of the view or the column it does not have.
inline std::string RoleRules(const RoleRelease& r) {
    std::string rules;
    if (!r.applicationRoles)
        rules += hostile::ErrorRule("dba_application_roles", "42S02", 942,
                                    "[Oracle][ODBC][Ora]ORA-00942: table or view does not exist");
    if (!r.externalName)
        rules += hostile::ErrorRule("external_name", "42S22", 904, "[Oracle][ODBC][Ora]" + kNoColumn);
    std::vector<std::string> columns = {"role VARCHAR(30)", "password_required VARCHAR(8)"};
    if (r.applicationRoles) columns.insert(columns.end(), {"schema VARCHAR(30)", "package VARCHAR(30)"});
    if (r.externalName) columns.push_back("external_name VARCHAR(4000)");
    for (const Role& role : r.roles) {
        hostile::Row row = {role.name, role.required};
        if (r.applicationRoles) row.insert(row.end(), {role.schema, role.package});
        if (r.externalName) row.push_back(role.externalName);
        rules += hostile::Rule("from dba_roles[\\s\\S]*role = '" + role.name + "'",
                               hostile::ResultSet(columns, {row}));
    }
    return rules;
}

}  // namespace orausercatalogue
