#include "admin/oracle/oracopy.h"

#include <algorithm>

#include "admin/oracle/oraclerun.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oratext.h"
#include "common/odbc/oraclesql.h"
#include "common/session/datasourcelookup.h"
#include "platform/text/strings.h"
#include "schema/orausers.h"

namespace {

// A value of a copied row, trimmed as the "^" fields were; a NULL is none.
std::string Field(const OdbcRow& row, size_t i) { return Trim(AdminValue(row, i)); }

}  // namespace

std::vector<std::string> OraUserCopySourceSql(const std::string& user, int version) {
    std::vector<std::string> sql = {
        "select u.username,u.account_status,u.default_tablespace,",
        "u.temporary_tablespace,u.profile,nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0),u.password" +
            std::string(OraUsersHaveExternalName(version) ? ",u.external_name" : ""),
        "from dba_users u, dba_ts_quotas q ", "where u.username = q.username (+) "};
    // A quota on a tablespace since dropped would fail the copy's CREATE USER on the target.
    if (const std::string live = OraLiveQuotasCondition(version, "q.dropped", true); !live.empty())
        sql.push_back(live + " ");
    sql.insert(sql.end(), {"and u.USERNAME =" + QuotedStr(user), "order by 1 ; "});
    return sql;
}

std::vector<std::string> OraGrantCopyLines(const std::vector<OraHeldGrant>& grants,
                                           const std::string& grantee, bool user) {
    std::vector<std::string> lines;
    for (const OraHeldGrant& g : grants)
        if (g.role) lines.push_back(OraGrantLine(OraPickedRoleName(g.name), grantee, g.admin));
    // Under ALL nothing is sent: a new user has it, and a list would keep later grants from it.
    if (const auto defaults = user ? OraDefaultRoles(grants) : std::nullopt) {
        std::vector<std::string> names;
        for (const std::string& r : *defaults) names.push_back(OraPickedRoleName(r));
        lines.push_back("ALTER USER " + grantee + " DEFAULT ROLE " +
                        (names.empty() ? std::string("NONE") : JoinLines(names, ",")) + ";");
    }
    for (const OraHeldGrant& g : grants)
        if (!g.role) lines.push_back(OraGrantLine(OraPrivilegeName(g.name), grantee, g.admin));
    return lines;
}

AdminAction OraUserCopyScript(const std::string& user, const std::vector<OdbcRow>& sourceRows,
                              const std::vector<OraHeldGrant>& grants) {
    if (sourceRows.empty()) return AdminAction::Stop("User " + user + " not found: nothing was sent");
    AdminAction a;
    a.caption = "Replicate User ";
    a.runner = AdminRunner::Own;
    std::vector<std::string>& s = a.statements;
    OdbcRow last;
    for (size_t r = 0; r < sourceRows.size(); ++r) {
        const OdbcRow& f = sourceRows[r];
        if (r == 0) {
            if (Field(f, 7).empty())
                return AdminAction::Stop("User " + user +
                                         " has no password hash on this server: it cannot be copied");
            const std::string name = OraPickedName(Field(f, 0));
            s.push_back("CREATE USER " + name);
            // A Kerberos or certificate user logs in on the copy under its own name.
            s.push_back(OraIdentifiedClause(Field(f, 7), AdminValue(f, 8), ""));
            s.push_back("DEFAULT TABLESPACE " + OraPickedName(Field(f, 2)));
            s.push_back("TEMPORARY TABLESPACE " + OraPickedName(Field(f, 3)));
        }
        if (!Field(f, 5).empty()) {
            std::string problem;
            const auto bytes = WholeNumber(Field(f, 6), problem);
            if (!bytes) return AdminAction::Stop(problem);
            s.push_back("QUOTA " + OraQuotaText(*bytes) + " ON " + OraPickedName(Field(f, 5)));
        }
        last = f;
    }
    s.push_back("PROFILE " + OraPickedRoleName(Field(last, 4)));
    // The copy's account is the source's: locked only when it is, its password expired when it is.
    for (const std::string& line : OraAccountLines(Field(last, 1), Field(last, 7))) s.push_back(line);
    s.push_back(";");
    for (const std::string& line : OraGrantCopyLines(grants, OraPickedName(Field(last, 0)), true))
        s.push_back(line);
    return a;
}

std::vector<std::string> OraResetTablespacesSql(OraReset reset) {
    switch (reset) {
        case OraReset::Temp:
            return {"select tablespace_name from dba_tablespaces where contents in ('TEMPORARY');"};
        case OraReset::Default:
            return {"select tablespace_name from dba_tablespaces where contents in ('PERMANENT');"};
        case OraReset::Quota:
            break;
    }
    return {"select tablespace_name from dba_tablespaces where contents in ('PERMANENT','TEMPORARY');"};
}

std::vector<std::string> OraResetUsersSql(OraReset reset, const std::string& from, int version) {
    switch (reset) {
        case OraReset::Temp:
            return {"select username from dba_users where TEMPORARY_TABLESPACE=" + QuotedStr(from) + ";"};
        case OraReset::Default:
            return {"select username from dba_users where DEFAULT_TABLESPACE=" + QuotedStr(from) + ";"};
        case OraReset::Quota:
            break;
    }
    // A tablespace made again under a dropped one's name: the quotas on the dropped one stay behind.
    const std::string live = OraLiveQuotasCondition(version, "dropped", false);
    return {"select username,max_bytes from dba_ts_quotas where TABLESPACE_NAME=" + QuotedStr(from) +
            (live.empty() ? "" : " " + live) + ";"};
}

AdminAction OraResetAction(OraReset reset, const std::vector<std::string>& userRows,
                           const std::string& to) {
    AdminAction a;
    // The tablespace as dba_tablespaces holds it.
    const std::string target = OraPickedName(Trim(to));
    for (const std::string& row : userRows) {
        const auto f = OraFields(row);
        const std::string head = "Alter user " + OraPickedName(Field(f, 0));
        if (reset == OraReset::Temp) {
            a.statements.push_back(head + " TEMPORARY TABLESPACE " + target + ";");
        } else if (reset == OraReset::Default) {
            a.statements.push_back(head + " DEFAULT TABLESPACE " + target + ";");
        } else if (Field(f, 1) == "-1") {
            a.statements.push_back(head + " QUOTA UNLIMITED ON " + target + ";");
        } else {
            std::string problem;
            const auto bytes = WholeNumber(Field(f, 1), problem);
            if (!bytes) return AdminAction::Stop(problem);
            a.statements.push_back(head + " QUOTA " + std::to_string(*bytes) + " ON " + target + ";");
        }
    }
    return a;
}

std::vector<std::string> OraTargetNames(const StringList& dataSrc, const std::string& ownServer,
                                        bool sorted, bool withAll) {
    RegisteredNameOptions options;
    if (!ownServer.empty()) options.leaveOutKey = ownServer + "_DSN";
    std::vector<std::string> names = ListRegisteredNames(dataSrc, "ORACLE", options);
    if (sorted)
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return UpperCase(a) < UpperCase(b);
        });
    if (withAll && !names.empty()) names.insert(names.begin(), "ALL");
    return names;
}

int OraReplayOutcome::Failed() const {
    int n = 0;
    for (const OraTargetReport& t : targets) n += t.failed + (t.skipped.empty() ? 0 : 1);
    return n;
}

OraReplayOutcome ReplayOnTargets(const std::vector<std::string>& script,
                                 const std::vector<std::string>& targets, bool all,
                                 const StringList& dataSrc, const std::string& message,
                                 std::vector<std::string>& outbox, const OraTargetRun& run) {
    OraReplayOutcome outcome;
    const auto statements = SplitStatements(script);
    for (const std::string& name : targets) {
        outbox.push_back(message + name);
        OraTargetReport report;
        report.name = name;
        const RegisteredServerLookup lookup = FindRegisteredServer(dataSrc, name);
        // A target that is not registered, or would ask for its password, is not tried with what an
        // earlier look-up left: nothing of it is known.
        if (!lookup.Usable()) {
            report.skipped = lookup.message;
            if (!all) {
                outcome.stop = report.skipped;
                return outcome;
            }
            outcome.targets.push_back(report);
            continue;
        }
        for (const auto& statement : statements) {
            ++report.statements;
            const OraStepResult result = run(AdminTargetOf(lookup.entry), statement);
            if (result == OraStepResult::Cancelled) {
                outcome.cancelled = true;
                report.cutShort = true;
                report.total = static_cast<int>(statements.size());
                outcome.targets.push_back(report);
                // The DBA learns which servers never got the copy.
                bool after = false;
                for (const std::string& rest : targets) {
                    if (after) outcome.targets.push_back({rest, 0, 0, "cancelled before it was reached"});
                    after = after || &rest == &name;
                }
                return outcome;
            }
            if (result == OraStepResult::Failed) ++report.failed;
        }
        outcome.targets.push_back(report);
    }
    return outcome;
}

std::string OraReplayNote(const OraReplayOutcome& outcome) {
    if (outcome.Failed() == 0 && !outcome.cancelled) return "";
    std::string text = ":";
    for (const OraTargetReport& t : outcome.targets) {
        if (t.cutShort)
            text += "\n" + t.name + ": cut short at statement " + std::to_string(t.statements) + " of " +
                    std::to_string(t.total) + ", " + std::to_string(t.failed) + " failed before";
        else if (!t.skipped.empty())
            text += "\n" + t.name + ": not reached (" + t.skipped + ")";
        else
            text += "\n" + t.name + ": " + std::to_string(t.failed) + " of " +
                    std::to_string(t.statements) + " statements failed";
    }
    return text;
}
