// An Oracle user as its DDL gives it again: the sizes, account state and identification rules the
// schema generators and the administration copy write a user with, and the user rebuilt before an
// import of its whole schema, which the backup window and the job agent run alike. Every name goes in
// as Oracle reads it; a value that cannot go into a statement refuses the rebuild before a line is
// written, so the user is never dropped for a script that cannot make it again.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

// A size as a storage clause takes it: whole megabytes as "nM", anything else in kilobytes "nK".
// 64-bit, so sizes past 2 GB keep their value.
std::string OraSizeText(long long bytes);
// A quota: "UNLIMITED" for a negative byte count, else OraSizeText.
std::string OraQuotaText(long long bytes);

// What a user's account status as the dictionary shows it ("OPEN", "LOCKED(TIMED)", "EXPIRED &
// LOCKED", "EXPIRED(GRACE)" ...) asks of a copy of the account, the one rule of every writer of a
// user: locked for a lasting LOCKED only (a timed lock ends by itself), expired for EXPIRED only (a
// password in its grace period still logs in: the copy is open and not expired).
struct OraAccountControls {
    bool lock = false;
    bool expire = false;
};
OraAccountControls OraAccountFromStatus(const std::string& status);
// The account lines that give a user that state: "ACCOUNT LOCK" or "ACCOUNT UNLOCK", then
// "PASSWORD EXPIRE" for an expired password of a user identified by one (`hash` not EXTERNAL or
// GLOBAL: those have no password to expire).
std::vector<std::string> OraAccountLines(const std::string& status, const std::string& hash);

// What a grantee holds of roles and system privileges, as one read gives it (OraGranteeGrantsSql): a
// role granted to a user or to a role, with its admin option and, for a user, whether it is one of its
// default roles; a system privilege with its admin option. The administration window's user page,
// its user and role copies, the scripts of users and roles and the rebuild before an import all go by
// it.
struct OraHeldGrant {
    bool role = false;  // a granted role, else a system privilege
    std::string name;
    bool admin = false;
    bool isDefault = false;
    bool operator==(const OraHeldGrant&) const = default;
};
// kind ('ROLE' or 'PRIVILEGE'), name, admin option, default flag; roles first, each kind by name.
// Short column names before 9i (`version` 90; 0 for a version not known takes the later names).
std::vector<std::string> OraGranteeGrantsSql(const std::string& grantee, int version);
// A user's roles alone with their default flags, in the shape of OraGranteeGrantsSql (no admin
// option): what a grant made of the user's default roles.
std::vector<std::string> OraRoleDefaultsSql(const std::string& user, int version);
// The rows of OraGranteeGrantsSql as text, each value trimmed.
std::vector<OraHeldGrant> OraGranteeGrantsFromText(const std::vector<std::vector<std::string>>& rows);
// The default roles that give a copy of the user the setting the source has: nullopt when every
// granted role is a default one (the setting ALL, which a new user has and which roles granted later
// follow: nothing is to be sent, as a list would end it), none when no role is (DEFAULT ROLE NONE),
// else the default ones. A user without roles needs nothing.
std::optional<std::vector<std::string>> OraDefaultRoles(const std::vector<OraHeldGrant>& grants);

// The condition of a read of dba_ts_quotas that leaves out the quotas on dropped tablespaces, which
// the view keeps from 10g (DROPPED = 'YES') and none of which can be given again: a QUOTA on one
// fails the statement it stands in (ORA-00959). `column` is the DROPPED column as the read names it
// ("q.dropped"), `outerJoin` puts the (+) of a read joined to dba_users; empty before 10g. The one
// rule of every reader of a user's quotas.
std::string OraLiveQuotasCondition(int version, const std::string& column, bool outerJoin);

// Whether dba_users holds external_name, the name an external user (a certificate's distinguished
// name from 10.2, a Kerberos principal from 11g) or a global user (its directory DN) logs in as: from
// 8i (`version` 81) on, and on a version not known (0).
bool OraUsersHaveExternalName(int version);
// The IDENTIFIED clause of every writer of a user, from its stored hash (dba_users.password) and the
// name it logs in as (dba_users.external_name; empty where the dictionary has none or it was not read):
// EXTERNALLY or GLOBALLY, followed by AS and the name as a literal where there is one, so a Kerberos or
// certificate user is never made an OS login; BY VALUES 'hash'; BY the placeholder when the dictionary
// shows no hash.
std::string OraIdentifiedClause(const std::string& hash, const std::string& externalName,
                                const std::string& placeholder);

// How a role is identified, as the dictionary shows it: password_required ("NO", "YES", "EXTERNAL",
// "GLOBAL" or another word), the schema and package that enable an application role, the directory
// group a global role is mapped to.
struct OraRoleIdentity {
    std::string kind, schema, package, externalName;
};
// The read of a role's identification on a server of `version`: role and password_required; from 9i
// (`version` 90) the schema and package of dba_application_roles, which a role enabled by a package
// has; from 18c (`version` 180) dba_roles.external_name, the group's distinguished name of a global
// role mapped to a directory group. 0 is a version not known, read as the latest.
std::vector<std::string> OraRoleSql(const std::string& role, int version);
// Its row as text, a NULL as empty.
OraRoleIdentity OraRoleIdentityFromText(const std::vector<std::string>& row);
// The clause that makes a role identified as `identity` says, the one rule of every writer of a role:
// IDENTIFIED USING schema.package for an application role, NOT IDENTIFIED, IDENTIFIED BY `password`
// (the dictionary keeps none), IDENTIFIED EXTERNALLY, IDENTIFIED GLOBALLY with AS and the group's
// name as a literal where it is mapped to one. Empty for another kind, which no clause gives.
std::string OraRoleIdentifiedClause(const OraRoleIdentity& identity, const std::string& password);

// The object privileges granted to `grantee` that can be given again (owner, object, privilege,
// grantable, hierarchy option, "DIRECTORY" for a directory, from 12c "USER" for a grant on a user such
// as INHERIT PRIVILEGES), and its column privileges (owner, table, column, privilege, grantable): from
// 10g none on an object in the recycle bin. Before 9i the grant option has its short name and there is
// no hierarchy option.
std::vector<std::string> OraObjectGrantsSql(const std::string& grantee, int version);
std::vector<std::string> OraColumnGrantsSql(const std::string& grantee, int version);
// The GRANT that gives one row of those reads again, to `grantee` as written, with its grant and
// hierarchy options, ON DIRECTORY or ON USER where due; no ";". The one rule of every writer of a
// user's object privileges.
std::string OraObjectGrantStatement(const std::vector<std::string>& row, const std::string& grantee);
std::string OraColumnGrantStatement(const std::vector<std::string>& row, const std::string& grantee);

// The reads of a user's definition before its rebuild, each a sqlplus statement of its own lines, in
// this order: the user with one row per quota (username, account_status, default and temporary
// tablespace, profile, quota tablespace, quota bytes, password, and before 11g where dba_users has it
// the external name, OraUsersHaveExternalName); the roles granted to it (role,
// admin option, default role); its system privileges (privilege, admin option); the object and column
// privileges it was granted (OraObjectGrantsSql, OraColumnGrantsSql).
// From 10g what cannot be given again is not read: quotas on dropped tablespaces
// (OraLiveQuotasCondition), grants on objects in the recycle bin. From Oracle 11g (`version` 110), where
// dba_users shows no password hash, a sixth read gives the user's DDL as the server writes it.
std::vector<std::vector<std::string>> OracleUserReads(const std::string& user, int version);

// What those reads answered, row by row, each value as text.
struct OracleUserRows {
    std::vector<std::vector<std::string>> user, roles, systemPrivileges, objectPrivileges, columnPrivileges;
    // Oracle 11g and later: the lines of the user's DDL (the sixth read).
    std::vector<std::string> serverDdl;
};

// The script that drops `user` and makes it again as it was: identified as before (by its hash,
// externally under the principal or certificate name it had, or globally as its distinguished name),
// its tablespaces and every quota in its own unit, profile, account lock and expired password, the
// roles with their admin option and exactly its default roles, its system, object and column
// privileges with their admin and grant options. `ddl` drops and creates the user and stops at its
// first error after the drop; `grants` gives the roles and privileges in a run of its own after it,
// which goes on past an error, so a grant Oracle refuses costs that grant alone. Refused, with both
// empty: no user row, no way to identify it again (no hash, a global user without its name), a
// verifier from the server's DDL that is not one unbroken value of its form (read back in pieces), a
// name with a control character or a double quote, a privilege that is no dictionary word, a quota
// that is no number.
Status OracleUserRebuild(const std::string& user, int version, const OracleUserRows& rows,
                         std::vector<std::string>& ddl, std::vector<std::string>& grants);
