#include "admin/oracle/orausers.h"

#include <algorithm>

#include "admin/common/adminroles.h"
#include "admin/common/adminrun.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oratext.h"
#include "common/sqltext/oracleuser.h"
#include "platform/text/strings.h"

namespace {

// "QUOTA UNLIMITED ON ts" or "QUOTA nK ON ts"; nullopt with `problem` for a quota that is no number.
std::optional<std::string> QuotaLine(const OraQuotaRow& row, std::string& problem) {
    const std::string quota = Trim(row.quota);
    // A tablespace picked from dba_tablespaces: its name as the dictionary holds it ("Data_TS" quoted).
    const std::string ts = OraPickedName(Trim(row.tablespace));
    if (UpperCase(quota) == "UNLIMITED") return "QUOTA UNLIMITED ON " + ts;
    const auto kb = NumberInRange("Quota(KB)", quota, 0, 2147483647LL, problem);
    if (!kb) return std::nullopt;
    return "QUOTA " + std::to_string(*kb) + "K ON " + ts;
}

// Quota rows that are written: every row of the grid with a tablespace and a quota.
std::vector<OraQuotaRow> WrittenQuotas(const std::vector<OraQuotaRow>& rows) {
    std::vector<OraQuotaRow> out;
    for (const OraQuotaRow& row : rows)
        if (!Trim(row.tablespace).empty() && !Trim(row.quota).empty()) out.push_back(row);
    return out;
}

std::optional<std::string> Password(const std::string& password, std::string& problem) {
    return OraPassword(password, problem);
}

}  // namespace

std::vector<std::string> OraUserListSql() {
    return {"select u.username,u.account_status,u.created,u.default_tablespace,u.temporary_tablespace ",
            ",u.profile,u.lock_date,u.expiry_date from dba_users u", "order by 1", ";"};
}

std::vector<std::string> OraUserTabRolesSql() { return {"select role from dba_roles order by 1;"}; }

std::vector<std::string> OraUserNamesSql() {
    return {"select username from dba_users order by username ;"};
}

std::vector<std::string> OraTablespaceChoicesSql() {
    return {"select t.tablespace_name,t.CONTENTS",
            "from dba_tablespaces t, dba_temp_files d",
            "where t.tablespace_name = d.tablespace_name ",
            "and t.CONTENTS in ('PERMANENT','TEMPORARY')",
            "union",
            "select t.tablespace_name,t.CONTENTS",
            "from dba_tablespaces t, dba_data_files d",
            "where t.tablespace_name = d.tablespace_name ",
            "and t.CONTENTS in ('PERMANENT','TEMPORARY')",
            "order by 1;"};
}

std::vector<std::string> OraProfilesSql() { return {"select distinct profile", "from dba_profiles ;"}; }

std::vector<std::string> OraUserLookupSql(const std::string& user) {
    return {"select u.default_tablespace,u.temporary_tablespace,u.account_status,u.profile,u.password",
            "from dba_users u ", "where u.USERNAME =" + QuotedStr(user) + ";"};
}

std::vector<std::string> OraUserQuotasSql(const std::string& user, int version) {
    // A quota on a dropped tablespace is no quota the page can show or send again (ORA-00959).
    const std::string live = OraLiveQuotasCondition(version, "q.dropped", false);
    return {"select q.max_bytes,q.tablespace_name", "from dba_ts_quotas q ",
            "where q.USERNAME =" + QuotedStr(user) + (live.empty() ? "" : " " + live) + " ;"};
}

std::vector<std::string> OraQuotaChooserSql() {
    return {"select tablespace_name,contents", "from dba_tablespaces", "order by 1;"};
}

bool OraQuotaChooserKeeps(int version, const std::string& contents) {
    return version <= 89 || contents == "PERMANENT";
}

std::string OraLoadedQuotaText(const std::string& maxBytes) {
    const std::string value = Trim(maxBytes);
    if (value.empty()) return "";
    if (value == "-1") return "UNLIMITED";
    std::string problem;
    const auto bytes = WholeNumber(value, problem);
    if (!bytes || *bytes < 0) return value;
    return std::to_string((*bytes + 1023) / 1024);
}

std::string OraQuotaBox(const std::string& tablespace) { return "quota " + UpperCase(Trim(tablespace)); }

OraUserSnapshot OraLoadedUser(const std::string& user, const OdbcRow& lookup) {
    OraUserSnapshot snap{AdminSnapshot(user)};
    snap.boxes.Set("default", AdminValue(lookup, 0));
    snap.boxes.Set("temp", AdminValue(lookup, 1));
    snap.boxes.Set("profile", AdminValue(lookup, 3));
    const OraAccountControls account = OraAccountFromStatus(AdminValue(lookup, 2));
    snap.boxes.Set("lock", account.lock ? "Y" : "N");
    snap.boxes.Set("expire", account.expire ? "Y" : "N");
    return snap;
}

AdminAction OraAddUserAction(const OraUserForm& f) {
    std::string problem;
    const auto password = Password(f.password, problem);
    if (!password) return AdminAction::Stop(problem);
    AdminAction a;
    a.caption = "Add User ";
    a.statements.push_back("CREATE USER " + OraName(f.user) + " IDENTIFIED BY " + *password);
    if (!f.defaultTablespace.empty())
        a.statements.push_back("DEFAULT TABLESPACE " + OraPickedName(Trim(f.defaultTablespace)));
    if (!f.tempTablespace.empty())
        a.statements.push_back("TEMPORARY TABLESPACE " + OraPickedName(Trim(f.tempTablespace)));
    for (const OraQuotaRow& row : WrittenQuotas(f.quotas)) {
        const auto line = QuotaLine(row, problem);
        if (!line) return AdminAction::Stop(problem);
        a.statements.push_back(*line);
    }
    if (!f.profile.empty()) a.statements.push_back("PROFILE " + OraPickedRoleName(f.profile));
    a.statements.push_back(f.lock ? "ACCOUNT LOCK" : "ACCOUNT UNLOCK");
    if (f.expire) a.statements.push_back("PASSWORD EXPIRE");
    a.statements.push_back(";");
    return a;
}

AdminAction OraAlterUserAction(const OraUserForm& f, const OraUserSnapshot& snap) {
    if (const std::string why = snap.boxes.Refusal("User", f.user); !why.empty())
        return AdminAction::Stop(why);
    std::string problem;
    const auto password = Password(f.password, problem);
    if (!password) return AdminAction::Stop(problem);
    AdminAction a;
    a.caption = "Alter User";
    std::vector<std::string>& s = a.statements;
    s.push_back("Alter USER " + OraPickedName(f.user));
    const AdminSnapshot& was = snap.boxes;
    // An emptied box is no change: "DEFAULT TABLESPACE" alone is a syntax error.
    if (!f.defaultTablespace.empty() && was.Changed("default", f.defaultTablespace, true))
        s.push_back("DEFAULT TABLESPACE " + OraPickedName(Trim(f.defaultTablespace)));
    if (!f.tempTablespace.empty() && was.Changed("temp", f.tempTablespace, true))
        s.push_back("TEMPORARY TABLESPACE " + OraPickedName(Trim(f.tempTablespace)));
    if (!f.password.empty()) s.push_back("IDENTIFIED BY " + *password);
    const std::vector<OraQuotaRow> written = WrittenQuotas(f.quotas);
    for (const OraQuotaRow& row : written) {
        if (!was.Changed(OraQuotaBox(row.tablespace), row.quota, true)) continue;
        const auto line = QuotaLine(row, problem);
        if (!line) return AdminAction::Stop(problem);
        s.push_back(*line);
    }
    // A quota the user holds whose row was cleared is taken away, not left as it was.
    for (const std::string& held : was.Held("quotas")) {
        const bool kept = std::any_of(written.begin(), written.end(), [&](const OraQuotaRow& row) {
            return SameText(Trim(row.tablespace), Trim(held));
        });
        if (!kept) s.push_back("QUOTA 0 ON " + OraPickedName(held));
    }
    if (!f.profile.empty() && was.Changed("profile", f.profile, true))
        s.push_back("PROFILE " + OraPickedRoleName(f.profile));
    if (was.Changed("lock", f.lock ? "Y" : "N")) s.push_back(f.lock ? "ACCOUNT LOCK" : "ACCOUNT UNLOCK");
    if (f.expire && was.Changed("expire", "Y")) s.push_back("PASSWORD EXPIRE");
    if (s.size() == 1)
        s.clear();
    else
        s.push_back(";");
    return a;
}

AdminAction OraDropUserAction(const std::string& user) {
    AdminAction a;
    a.caption = " Drop User ";
    a.statements = {"DROP USER " + OraPickedName(user) + " CASCADE ;"};
    return a;
}

AdminAction OraChangePasswordAction(const std::string& user, const std::string& newPassword) {
    std::string problem;
    const auto password = Password(newPassword, problem);
    if (!password) return AdminAction::Stop(problem);
    AdminAction a;
    a.caption = "Change Password";
    a.statements = {"ALTER USER " + OraPickedName(user) + " IDENTIFIED BY " + *password, ";"};
    return a;
}

OraRoleStep OraRoleStepStatements(const std::string& user, const std::vector<OraRoleTick>& roles,
                                  const std::vector<std::string>& granted) {
    std::vector<CheckedRole> items;
    for (const OraRoleTick& r : roles) items.push_back({r.role, r.ticked});
    OraRoleStep step;
    const std::string grantee = OraPickedName(user);
    for (const RoleChange& change : DiffCheckedRoles(items, granted)) {
        if (change.grant) {
            step.statements.push_back(OraGrantLine(OraPickedRoleName(change.role), grantee));
            step.newRoles.push_back(change.role);
        } else {
            step.statements.push_back(OraRevokeLine(OraPickedRoleName(change.role), grantee));
        }
    }
    return step;
}

std::string OraDefaultRoleAfterGrants(const std::string& user, const std::vector<std::string>& newRoles,
                                      const std::vector<OraHeldGrant>& grants) {
    const auto defaultNow = [&grants](const std::string& role) {
        for (const OraHeldGrant& g : grants)
            if (g.role && SameText(g.name, role)) return g.isDefault;
        return false;
    };
    bool allDefault = true;
    for (const std::string& r : newRoles) allDefault = allDefault && defaultNow(r);
    if (allDefault) return "";
    std::vector<std::string> names;
    for (const std::string& r : newRoles) names.push_back(OraPickedRoleName(r));
    for (const OraHeldGrant& g : grants) {
        const bool isNew = std::any_of(newRoles.begin(), newRoles.end(),
                                       [&g](const std::string& r) { return SameText(r, g.name); });
        if (g.role && g.isDefault && !isNew) names.push_back(OraPickedRoleName(g.name));
    }
    return "ALTER USER " + OraPickedName(user) + " DEFAULT ROLE " + JoinLines(names, ",") + ";";
}
