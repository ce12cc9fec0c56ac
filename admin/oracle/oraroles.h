// Statements of the Oracle window's Role tab: the role list and look-up, Add, Alter and Drop, and
// the script that copies a role with its system privileges to other servers. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "schema/orausers.h"

// The role grid (column names first).
std::vector<std::string> OraRoleListSql();
// The names of the role box.
std::vector<std::string> OraRoleNamesSql();
// role, password_required of one role.
std::vector<std::string> OraRoleLookupSql(const std::string& role);
// The identification the look-up shows from password_required: NO "NOT IDENTIFIED", YES "PASSWORD",
// EXTERNAL "EXTERNALLY", GLOBAL "GLOBALLY"; any other kind as the dictionary says it.
std::string OraRoleIdentification(const std::string& passwordRequired);
// The items of the identification box.
std::vector<std::string> OraRoleIdentifications();

// The tab's controls as plain values.
struct OraRoleForm {
    std::string role, identification, password;
};

// "Create Role " of a typed name; "Alter Role " and "Drop Role " of the picked role (its catalogue
// name, quoted unless Oracle would fold it so).
AdminAction OraAddRoleAction(const OraRoleForm& form);
AdminAction OraAlterRoleAction(const OraRoleForm& form);
AdminAction OraDropRoleAction(const std::string& role);

// Whether a copy of the role needs its password typed: the dictionary keeps none.
bool OraRoleNeedsPassword(const OraRoleIdentity& identity);
// The copy script: the create statement identified as the source's dictionary says (`identity`, read by
// OraRoleSql; OraRoleIdentifiedClause), then a grant of each role and system privilege the role holds
// (OraGranteeGrants), each with its admin option. A password role without the password typed stops, as
// does a role of a kind no clause gives: the create would be refused on every target.
AdminAction OraRoleCopyScript(const OraRoleForm& form, const OraRoleIdentity& identity,
                              const std::vector<OraHeldGrant>& grants);
