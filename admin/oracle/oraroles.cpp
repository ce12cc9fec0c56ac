#include "admin/oracle/oraroles.h"

#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "platform/text/strings.h"

namespace {

// The identification line of Add (empty: none) or Alter ("IDENTIFIED " for an empty choice, as the
// server then says what is missing).
bool IdentLine(const OraRoleForm& f, bool alter, std::string& line, std::string& problem) {
    line.clear();
    const std::string& opt = f.identification;
    if (opt == "PASSWORD") {
        const auto pw = OraPassword(f.password, problem);
        if (!pw) return false;
        line = "IDENTIFIED BY " + *pw;
    } else if (opt == "NOT IDENTIFIED") {
        line = opt;
    } else if (!opt.empty() || alter) {
        line = "IDENTIFIED " + opt;
    }
    return true;
}

// CREATE ROLE of a role already written for the statement.
AdminAction CreateRole(const OraRoleForm& f, const std::string& written) {
    std::string line, problem;
    if (!IdentLine(f, false, line, problem)) return AdminAction::Stop(problem);
    AdminAction a;
    a.caption = "Create Role ";
    a.statements.push_back("CREATE ROLE " + written);
    if (!line.empty()) a.statements.push_back(line);
    a.statements.push_back(";");
    return a;
}

}  // namespace

std::vector<std::string> OraRoleListSql() {
    return {"select role,password_required  from dba_roles", "order by role;"};
}

std::vector<std::string> OraRoleNamesSql() { return {"select role from dba_roles", "order by role;"}; }

std::vector<std::string> OraRoleLookupSql(const std::string& role) {
    return {"select role,password_required from dba_roles", "where ROLE = " + QuotedStr(role) + ";"};
}

std::string OraRoleIdentification(const std::string& passwordRequired) {
    const std::string v = UpperCase(Trim(passwordRequired));
    if (v == "NO") return "NOT IDENTIFIED";
    if (v == "YES") return "PASSWORD";
    if (v == "EXTERNAL") return "EXTERNALLY";
    if (v == "GLOBAL") return "GLOBALLY";
    // Another kind (a role identified by a package) is shown as the dictionary says it.
    return v;
}

std::vector<std::string> OraRoleIdentifications() {
    return {"PASSWORD", "EXTERNALLY", "GLOBALLY", "NOT IDENTIFIED"};
}

AdminAction OraAddRoleAction(const OraRoleForm& f) { return CreateRole(f, OraRoleName(f.role)); }

AdminAction OraAlterRoleAction(const OraRoleForm& f) {
    std::string line, problem;
    if (!IdentLine(f, true, line, problem)) return AdminAction::Stop(problem);
    AdminAction a;
    a.caption = "Alter Role ";
    a.statements = {"ALTER ROLE " + OraPickedRoleName(f.role), line, ";"};
    return a;
}

AdminAction OraDropRoleAction(const std::string& role) {
    AdminAction a;
    a.caption = "Drop Role ";
    a.statements = {"DROP ROLE " + OraPickedRoleName(role), ";"};
    return a;
}

bool OraRoleNeedsPassword(const OraRoleIdentity& identity) {
    return identity.package.empty() && identity.kind == "YES";
}

AdminAction OraRoleCopyScript(const OraRoleForm& f, const OraRoleIdentity& identity,
                              const std::vector<OraHeldGrant>& grants) {
    std::string password;
    if (OraRoleNeedsPassword(identity)) {
        if (f.password.empty())
            return AdminAction::Stop("Enter the password of role " + f.role + " to replicate it");
        std::string problem;
        const auto pw = OraPassword(f.password, problem);
        if (!pw) return AdminAction::Stop(problem);
        password = *pw;
    }
    const std::string clause = OraRoleIdentifiedClause(identity, password);
    if (clause.empty())
        return AdminAction::Stop("Role " + f.role + " is identified " + identity.kind +
                                 ": it is not copied from here");
    AdminAction a;
    a.caption = "Replicate Role";
    a.runner = AdminRunner::Own;
    // The copy of an existing role keeps its catalogue name on every target.
    const std::string role = OraPickedRoleName(f.role);
    a.statements = {"CREATE ROLE " + role, clause, ";"};
    for (const std::string& line : OraGrantCopyLines(grants, role, false)) a.statements.push_back(line);
    return a;
}
