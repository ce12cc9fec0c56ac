#include "admin/ase/aseusers.h"

#include "admin/ase/asenames.h"
#include "admin/common/adminsql.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

AdminAction InDatabase(std::vector<std::string> statements, const std::string& caption) {
    AdminAction a;
    a.statements = std::move(statements);
    a.caption = caption;
    a.useMaster = false;
    return a;
}

}  // namespace

AdminAction AseAliasAction(const std::string& login, const std::string& user, bool add,
                           const std::string& database, int version) {
    if (login.empty()) return AdminAction::Stop("No Login Name Selected");
    if (user.empty()) return AdminAction::Stop("No User Name Selected");
    for (const std::string& p :
         {BoxTextProblem("Select Login Name", login), BoxTextProblem("Select User Name (Alias to)", user)})
        if (!p.empty()) return AdminAction::Stop(p);
    const std::string statement =
        add ? "exec sp_addalias " + AseNameArg(Trim(login)) + "," + AseNameArg(Trim(user))
            : "exec sp_dropalias " + AseNameArg(Trim(login));
    std::vector<std::string> lines = UseDatabaseLines("SYB", database, version);
    lines.push_back(statement);
    return InDatabase(lines, add ? "Alias Add..." : "Alias Drop...");
}

AdminAction AseGroupAction(const std::string& group, AseGroupAct act) {
    if (group.empty()) return AdminAction::Stop("No Group Name");
    if (const std::string p = BoxTextProblem("Group", group); !p.empty()) return AdminAction::Stop(p);
    switch (act) {
        case AseGroupAct::Add:
            return InDatabase({"exec sp_addgroup " + AseNameArg(Trim(group))}, "Group Add...");
        case AseGroupAct::Drop:
            return InDatabase({"exec sp_dropgroup " + AseNameArg(Trim(group))}, "Group Drop...");
        case AseGroupAct::Replicate:
            break;
    }
    AdminAction a = InDatabase({"Exec sp_addgroup " + QuotedStr(group)}, "Group Replicate...");
    a.runner = AdminRunner::Target;
    return a;
}

std::string AseAddUserStatement(const AseUserBoxes& b) {
    const std::string login = Trim(b.login), group = Trim(b.group);
    std::string user = Trim(b.user);
    const bool withGroup = !group.empty() && UpperCase(group) != "PUBLIC";
    if (user.empty() && withGroup) user = login;
    std::string s = "exec sp_adduser " + AseNameArg(login);
    if (!user.empty()) s += "," + AseNameArg(user);
    if (withGroup) s += "," + AseNameArg(group);
    return s;
}

AdminAction AseUserAction(const AseUserBoxes& b, AseUserAct act) {
    for (const std::string& p : {BoxTextProblem("User", b.user), BoxTextProblem("Login", b.login),
                                 BoxTextProblem("Group", b.group)})
        if (!p.empty()) return AdminAction::Stop(p);
    switch (act) {
        case AseUserAct::Add:
            if (b.login.empty()) return AdminAction::Stop("No Login Name");
            return InDatabase({AseAddUserStatement(b)}, "User Add...");
        case AseUserAct::Drop:
            if (b.user.empty()) return AdminAction::Stop("No User Name");
            return InDatabase({"exec sp_dropuser " + AseNameArg(Trim(b.user))}, "User Drop...");
        case AseUserAct::ChangeGroup:
            return InDatabase(
                {"exec sp_changegroup " + AseNameArg(Trim(b.group)) + "," + AseNameArg(Trim(b.user))},
                "User Group Chang...");
        case AseUserAct::Replicate:
            break;
    }
    AdminAction a = InDatabase({AseAddUserStatement(b)}, "User Replicate...");
    a.runner = AdminRunner::Target;
    return a;
}

std::vector<std::string> AseGroupLookupSql(const std::string& group) {
    return {"select distinct 'name'=" + WholeNameSql("SYB", "name") + " from sysusers ",
            "where (environ is not NULL or uid = 0 )", "and name =" + QuotedStr(group)};
}
