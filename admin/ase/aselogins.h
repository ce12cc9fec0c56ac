// The Login tab of the ASE administration window as plain data: the details load's queries, the
// statements of Add, Modify, Drop, ChangePass and Lock/Unlock with their checks, the login replicate
// (the target's "allow updates" check, the script that adds the login with a temporary password and
// then writes the stored password value, the separate reset and the lock of a half-made login) and
// the server-role script. Boxes go in as the tab shows them; names reach the procedures through
// AseNameArg, values and passwords as QuotedStr literals. Pure; thread-safe, except
// ReplicateTemporaryPassword, which reads the registry.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "admin/common/adminroles.h"

// The boxes of the Login tab, texts as shown.
struct AseLoginBoxes {
    std::string login, password, defaultDb, fullName, pwdExpire, minPwdLen, maxFailedLogins, newPassword;
};

// The temporary password a replicated login holds until the script writes its stored value:
// HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0, value ReplicateLoginPassword, default "Kwelpond7".
std::string ReplicateTemporaryPassword();

// ---- details load (the login as shown, as a literal) --------------------------------------------

std::vector<std::string> AseLoginDetailsSql(const std::string& login);  // through isql
// A row of the details read: database, stored password, full name. The full name comes last, so a
// "^" in it (isql's column separator here) stays in it instead of shifting the password.
std::vector<std::string> AseLoginDetailsFields(const std::string& line);
std::vector<std::string> AseLoginLockedSql(const std::string& login);       // a row: locked
std::vector<std::string> AseLoginExpiredSql(const std::string& login);      // a row: expired
std::vector<std::string> AseLoginFailedCountSql(const std::string& login);  // logincount
std::vector<std::string> AsePasswordAttributeClassSql();
std::vector<std::string> AseLoginPasswordAttributesSql(long long attributeClass, const std::string& login);
// Server-wide values: 0 password expiration, 1 minimum length, 2 maximum failed logins.
std::vector<std::string> AseServerPasswordSettingSql(int which);
std::vector<std::string> AseLoginRolesSql(const std::string& login);

// True for a stored password value as the client prints it: "0x" and one or more hex digits.
bool IsStoredPasswordHash(const std::string& text);

// ---- the OK section ---------------------------------------------------------------------------------

// Add: checks, then "exec sp_addlogin ..." with the typed password. Numbers are checked.
AdminAction AseLoginAdd(const AseLoginBoxes& b);
// Modify: two lines per changed value against the loaded values (missing lines read as empty). A
// cleared password setting removes the login's own value so the server-wide one applies: from 15.7
// (`version` 157) "alter login ... drop <attribute>"; before, sp_modifylogin with "-1".
AdminAction AseLoginModify(const AseLoginBoxes& b, const std::vector<std::string>& loaded, int version = 0);
AdminAction AseLoginDrop(const AseLoginBoxes& b);
AdminAction AseLoginChangePass(const AseLoginBoxes& b);
// Lock (`lock`) or Unlock; no box is checked.
AdminAction AseLoginLock(const AseLoginBoxes& b, bool lock);

// The add statement of Add and of the replicate (trimmed values, optional pieces when shown).
std::string AseAddLoginStatement(const AseLoginBoxes& b, const std::string& password);

// ---- the login replicate ----------------------------------------------------------------------------

// What stops a replicate before anything runs: a box of several lines or a number that is none.
std::string AseLoginReplicateProblem(const AseLoginBoxes& b);
// The target's "allow updates" run value (field 0 of the row).
std::vector<std::string> AseAllowUpdatesCheckSql();
// A row when the login exists on the target.
std::vector<std::string> AseLoginExistsSql(const std::string& login);
// The replicate's client script after the check: optional switch-on, the add statement with the
// temporary password; the follow-ups, a script of their own run only after the add succeeded, write
// the stored value and switch the option off again. A login the target holds already (the DBA agreed
// to replace its password) gets no add: the write and the switch-off follow the switch-on at once.
// The source login's account as read: the copy gets it too (a lock and an expired password are
// carried, never lifted).
struct AseLoginState {
    bool locked = false;
    bool expired = false;
};
struct AseLoginReplicateScript {
    std::vector<std::string> statements, followUps;
};
AseLoginReplicateScript AseLoginReplicate(const AseLoginBoxes& b, const std::string& temporaryPassword,
                                          const std::string& passwordHash, bool switchUpdates,
                                          bool existsOnTarget = false, const AseLoginState& state = {});
// The reset run separately over ODBC after the client run.
std::vector<std::string> AseAllowUpdatesResetSql();
// A row when the login exists and holds another password value than `passwordHash`.
std::vector<std::string> AseLoginHoldsOtherPasswordSql(const std::string& login,
                                                       const std::string& passwordHash);
std::vector<std::string> AseLockLoginSql(const std::string& login);

// ---- server roles -----------------------------------------------------------------------------------

// Per change: sp_role grant or revoke, "go", the default role added or dropped, "go". Empty when
// nothing changes.
std::vector<std::string> AseLoginRoleScript(const std::vector<RoleChange>& changes,
                                            const std::string& login);
