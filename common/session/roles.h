// The roles of the current login as the session keeps them (RoleSlot: for each role a blank and the
// role's name in capitals), read by the windows that choose their queries by role.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// True when the role text holds "DBA" as a whole word (words end at blanks and control
// characters), so "DBA_READ" or "XDBA" do not count and a DBA role listed last does.
bool HasDbaRole(const std::string& roleSlot);

// The database roles `user` is a member of, SQL Server 2005 on; the name goes in as a literal.
std::vector<std::string> SqlServerRoleMembershipSql(const std::string& user);
