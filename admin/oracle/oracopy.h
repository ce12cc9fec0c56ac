// What the Oracle window sends beyond the session's server, as plain data: the script that copies a
// user with its password hash, quotas, roles and system privileges; the bulk tablespace resets; the
// lists of other registered Oracle servers; and the replay of a script on one or every target, one
// statement per run, through a run callback. Pure apart from the callback; thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "admin/common/adminrun.h"
#include "platform/text/stringlist.h"
#include "schema/orausers.h"

// ---- user copy ----------------------------------------------------------------------------------

// The user with its quotas on the tablespaces there are (OraLiveQuotasCondition), one row per quota:
// name, status, default ts, temp ts, profile, quota ts, max_bytes, password hash and, where dba_users
// has it (OraUsersHaveExternalName), the external name.
std::vector<std::string> OraUserCopySourceSql(const std::string& user, int version);

// What a copy grants `grantee` (its name as written) of what the source holds (OraGranteeGrants): each
// role with its admin option, for a user then the DEFAULT ROLE statement its setting needs (none under
// ALL, OraDefaultRoles), then each system privilege with its admin option; one statement a line.
std::vector<std::string> OraGrantCopyLines(const std::vector<OraHeldGrant>& grants,
                                           const std::string& grantee, bool user);

// The copy script ("Replicate User "): the create statement with the source's account state, then
// OraGrantCopyLines of the user's grants. The rows are values: a NULL hash (later versions show
// none) is no hash. Stops for a user the server no longer returns and for one without a password
// hash; quotas are whole MB as "nM", else "nK".
AdminAction OraUserCopyScript(const std::string& user, const std::vector<OdbcRow>& sourceRows,
                              const std::vector<OraHeldGrant>& grants);

// ---- tablespace resets --------------------------------------------------------------------------

enum class OraReset { Temp, Default, Quota };

// The From and To choices of a reset.
std::vector<std::string> OraResetTablespacesSql(OraReset reset);
// The users a reset moves (name, and max_bytes for Quota; a quota on a dropped tablespace of the same
// name is none of them).
std::vector<std::string> OraResetUsersSql(OraReset reset, const std::string& from, int version);
// One statement per user row, each run alone.
AdminAction OraResetAction(OraReset reset, const std::vector<std::string>& userRows, const std::string& to);

// ---- targets ------------------------------------------------------------------------------------

// The other registered Oracle servers (the own server left out, each once), sorted or in the file's
// order, with "ALL" first when asked and there is at least one. Both the own server and a repeated
// name are matched without regard to case, as a target is looked up: either would send a copy to a
// server that has it already.
std::vector<std::string> OraTargetNames(const StringList& dataSrc, const std::string& ownServer,
                                        bool sorted, bool withAll);

enum class OraStepResult { Ok, Failed, Cancelled };
using OraTargetRun = std::function<OraStepResult(const AdminTarget&, const std::vector<std::string>&)>;

struct OraTargetReport {
    std::string name;
    int statements = 0;
    int failed = 0;
    std::string skipped;    // why the target was not reached (its look-up message)
    bool cutShort = false;  // the replay was cancelled at statement `statements` of `total`
    int total = 0;
};

struct OraReplayOutcome {
    std::vector<OraTargetReport> targets;
    std::string stop;  // a single target that cannot be reached: its message, nothing sent
    bool cancelled = false;
    int Failed() const;  // failed statements plus targets not reached
};

// Sends each statement of `script` (SplitStatements) to each target in turn. `all`: the targets are
// the items after "ALL" and one that is not registered (or does not connect by itself) is skipped
// and counted; else the one target, which then ends the replay with its message. Before each target
// the outbox gets `message` + its name. A failed statement does not stop the others. A cancel ends the
// replay: the target it met is reported cut short, the targets after it as not reached.
OraReplayOutcome ReplayOnTargets(const std::vector<std::string>& script,
                                 const std::vector<std::string>& targets, bool all,
                                 const StringList& dataSrc, const std::string& message,
                                 std::vector<std::string>& outbox, const OraTargetRun& run);

// What follows "... Completed", "... Error" or "... Cancelled" after a replay: nothing when all went
// through, else ":" and per target how many statements failed, where a cancel cut it short or why it
// was not reached.
std::string OraReplayNote(const OraReplayOutcome& outcome);
