// The Alias, Group and User tabs of the ASE administration window as plain data: checks and
// statements of each action, including the group and user replicates' statements. Boxes go in as
// shown; names reach the procedures through AseNameArg. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminaction.h"

// Add: "exec sp_addalias login,user"; else "exec sp_dropalias login"; after "use <database>", the
// database named as the server of `version` reads it (UseDatabaseLines).
AdminAction AseAliasAction(const std::string& login, const std::string& user, bool add,
                           const std::string& database, int version = 0);

enum class AseGroupAct { Add, Drop, Replicate };
// Runs in the session's database (useMaster false); a replicate is left to the caller's target run.
AdminAction AseGroupAction(const std::string& group, AseGroupAct act);

struct AseUserBoxes {
    std::string user, login, group;  // CBNameInDB, CBLogin, CBGroup as shown
};
enum class AseUserAct { Add, Drop, ChangeGroup, Replicate };
AdminAction AseUserAction(const AseUserBoxes& b, AseUserAct act);

// The group row of a name as shown (the look-up of a picked group).
std::vector<std::string> AseGroupLookupSql(const std::string& group);

// "exec sp_adduser login[,user][,group]": no group for "public" in any case; without a user name
// but with a group the login is the user name, so the group keeps its place.
std::string AseAddUserStatement(const AseUserBoxes& b);
