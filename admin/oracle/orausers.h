// Statements of the Oracle window's User tab: the catalogue reads that list and load users, the
// values a loaded user shows, and Add, Alter, Drop, Change Password and the role grants that follow
// Add and Alter. Handlers copy their controls into OraUserForm; a typed name goes through OraName, the
// picked user of Alter, Drop and Change Password through OraPickedName, literals through QuotedStr,
// passwords through OraPassword, quotas through WholeNumber. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "common/odbc/odbc.h"
#include "schema/orausers.h"

// ---- catalogue reads ----------------------------------------------------------------------------

// The user grid (column names first).
std::vector<std::string> OraUserListSql();
// The role list of the tab (column names first: its one column is titled by the first field).
std::vector<std::string> OraUserTabRolesSql();
std::vector<std::string> OraUserNamesSql();
// Tablespaces with files: field 0 the name, field 1 PERMANENT or TEMPORARY.
std::vector<std::string> OraTablespaceChoicesSql();
std::vector<std::string> OraProfilesSql();
// The loaded user's default and temporary tablespace, account status, profile and password hash.
std::vector<std::string> OraUserLookupSql(const std::string& user);
// The loaded user's quotas on the tablespaces there are (OraLiveQuotasCondition): max_bytes, tablespace.
std::vector<std::string> OraUserQuotasSql(const std::string& user, int version);
// Tablespaces for the quota chooser: name, contents.
std::vector<std::string> OraQuotaChooserSql();
// Whether a row of OraQuotaChooserSql goes into the chooser: above version 89 permanent ones only.
bool OraQuotaChooserKeeps(int version, const std::string& contents);
// The loaded user's roles come from the one read of its grants, OraGranteeGrantsSql.

// ---- a loaded user ----------------------------------------------------------------------------

// The quota cell of a loaded max_bytes: "" for none, "UNLIMITED" for -1, else kilobytes rounded up
// (the column is "Quota(KB)" and Add and Alter write it back with K). Text that is no number stays.
std::string OraLoadedQuotaText(const std::string& maxBytes);

// The account controls of a loaded status: OraAccountFromStatus (schema/orausers.h).

// What the server holds for the loaded user, box by box: Alter compares the controls with it. The
// password hash is not kept: Alter never sends one.
struct OraUserSnapshot {
    AdminSnapshot boxes;
};
// The snapshot of `user` from its look-up row (default ts, temp ts, status, profile, ...), its
// NULLs as none.
OraUserSnapshot OraLoadedUser(const std::string& user, const OdbcRow& lookup);
// The snapshot box of a tablespace's quota.
std::string OraQuotaBox(const std::string& tablespace);

// ---- actions ------------------------------------------------------------------------------------

struct OraQuotaRow {
    std::string tablespace, quota;
};

// The tab's controls as plain values.
struct OraUserForm {
    std::string user, defaultTablespace, tempTablespace, password, profile, newPassword;
    std::vector<OraQuotaRow> quotas;  // grid rows 1 on, every one with a tablespace and a quota written
    bool lock = false;                // Lock selected (else Unlock)
    bool expire = false;              // Password Expire ticked
};

// "Add User ": CREATE USER with its tablespaces, quotas, profile and account lines.
AdminAction OraAddUserAction(const OraUserForm& form);
// "Alter User": what the DBA changed on the loaded user, each box against its own loaded value; no
// statement when nothing changed. A password clause only for a typed password; an account clause
// only for a Lock or Password Expire the DBA changed. A user the snapshot was not loaded for stops.
AdminAction OraAlterUserAction(const OraUserForm& form, const OraUserSnapshot& snapshot);
// " Drop User " of the picked user (its catalogue name).
AdminAction OraDropUserAction(const std::string& user);
// "Change Password".
AdminAction OraChangePasswordAction(const std::string& user, const std::string& newPassword);

// ---- the role grants after Add and Alter --------------------------------------------------------
// `user` is the catalogue's name of the user: OraStoredName of the name Add typed.

struct OraRoleTick {
    std::string role;
    bool ticked = false;
};

struct OraRoleStep {
    std::vector<std::string> statements;  // one statement per line, each run alone
    std::vector<std::string> newRoles;    // roles granted now, in list order
};

// Ticked roles the user does not hold are granted (without admin option); held roles left unticked
// are revoked; held roles left ticked are left alone. `granted` are the roles the user held when it
// was loaded (empty for a new user).
OraRoleStep OraRoleStepStatements(const std::string& user, const std::vector<OraRoleTick>& roles,
                                  const std::vector<std::string>& granted);
// The default-role statement after the role step granted `newRoles`, from the user's roles read after
// it (OraRoleDefaultsSql): none when each new role is a default role already, as the user's setting
// ALL (or ALL EXCEPT) made it, so the setting is kept; else "ALTER USER u DEFAULT ROLE" with the new
// roles and those that are default now.
std::string OraDefaultRoleAfterGrants(const std::string& user, const std::vector<std::string>& newRoles,
                                      const std::vector<OraHeldGrant>& grants);
