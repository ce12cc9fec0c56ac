#include "schema/logins.h"

#include "platform/registry/registry.h"
#include "platform/text/strings.h"

Placeholders ReadPlaceholders() {
    Placeholders p;
    Registry registry(RootKey::LocalMachine);
    if (!registry.OpenKey("SOFTWARE\\Velmora2.0", false)) return p;
    std::string login = registry.ReadString("LoginPlaceholder");
    std::string role = registry.ReadString("RolePlaceholder");
    std::string link = registry.ReadString("LinkPlaceholder");
    if (!login.empty()) p.login = login;
    if (!role.empty()) p.role = role;
    // One placeholder served logins and links alike: a changed login placeholder still reaches links.
    p.link = !link.empty() ? link : p.login;
    return p;
}

namespace {

bool SystemLogin(const std::string& name) {
    for (const char* n : {"dbo", "public", "guest", "probe", "sa"})
        if (name == n) return true;
    return false;
}

bool WindowsLogin(const LoginRow& login) {
    return login.windows || login.name.find('\\') != std::string::npos;
}

}  // namespace

std::vector<std::string> ExplorerLoginLines(const DdlServer& server, const LoginRow& login,
                                            const std::vector<LoginRole>& roles,
                                            const std::string& password) {
    const std::string name = QuotedStr(login.name);
    // sp_droplogin refuses a Windows login: it is revoked, as it was granted.
    const std::string drop =
        !server.IsAse() && WindowsLogin(login) ? " exec sp_revokelogin " : " exec sp_droplogin ";
    std::vector<std::string> lines{"IF EXISTS (select * from master..syslogins Where name = " + name + ")",
                                   "Begin", drop + name, "End", "go"};
    if (SystemLogin(login.name)) lines.push_back("----- Warning: This is the system objects **** ");
    lines.insert(lines.end(), {"use master", "go"});
    if (server.IsAse()) {
        lines.push_back("exec sp_addlogin " + name + "," + QuotedStr(password) + "," +
                        QuotedStr(login.defaultDatabase) + ",null," +
                        (login.fullName.empty() ? "null" : QuotedStr(login.fullName)));
        for (const LoginRole& role : roles) {
            lines.insert(lines.end(), {"go", "exec sp_role 'grant'," + QuotedStr(role.role) + "," + name});
            if (role.isDefault)
                lines.insert(lines.end(), {"go", "exec sp_modifylogin " + name + ",'add default role'," +
                                                     QuotedStr(role.role)});
        }
    } else if (WindowsLogin(login)) {
        lines.push_back("exec sp_grantlogin @loginame=" + name);
        if (!login.defaultDatabase.empty())
            lines.push_back("exec sp_defaultdb @loginame=" + name +
                            ",@defdb=" + QuotedStr(login.defaultDatabase));
    } else {
        lines.insert(lines.end(), {"exec sp_addlogin @loginname=" + name, ",@passwd=" + QuotedStr(password),
                                   ",@defdb = " + QuotedStr(login.defaultDatabase)});
    }
    lines.push_back("go");
    return lines;
}

std::vector<std::string> LoginRolesSql(const std::string& login) {
    return {"select ds.name, dl.status", "from master..sysloginroles dl, master..syssrvroles ds",
            "where dl.srid = ds.srid", "and dl.suid = suser_id(" + QuotedStr(login) + ")",
            "order by ds.name"};
}

Status ExtractLogin(DdlHost& host, const LoginRow& login) {
    DdlRun run(host);
    return RunGenerator([&] {
        std::vector<LoginRole> roles;
        if (run.Ase()) {
            DdlResult result = run.Read(LoginRolesSql(login.name), "", "roles of login " + login.name);
            for (const OdbcRow& row : AllRows(result))
                roles.push_back({CellTrim(row, 0), (CellInt(row, 1) & 1) != 0});
        }
        run.Out(ExplorerLoginLines(run.server, login, roles, ReadPlaceholders().login));
    });
}

std::vector<std::string> LoginsSql(const DdlServer& server, const std::string& name) {
    std::vector<std::string> sql{server.IsAse() ? "select name, dbname, language, fullname"
                                                : "select name, dbname, language, isntname",
                                 "from master..syslogins"};
    if (name != "ALL") sql.push_back("where name = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

std::string SchemaLoginLine(const DdlServer& server, const OdbcRow& row, const std::string& password) {
    const std::string name = CellRight(row, 0);
    if (!server.IsAse() && (CellInt(row, 3) != 0 || name.find('\\') != std::string::npos))
        return "exec sp_grantlogin " + QuotedStr(name);
    std::string line =
        "exec sp_addlogin " + ProcArg(name) + "," + ProcArg(password) + "," + ProcArg(CellTrim(row, 1));
    const std::string language = CellTrim(row, 2);
    const std::string fullName = server.IsAse() ? CellTrim(row, 3) : "";
    if (!language.empty())
        line += "," + ProcArg(language);
    else if (!fullName.empty())
        line += ",null";
    if (!fullName.empty()) line += "," + QuotedStr(fullName);
    return line;
}

Status ScriptLogin(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        const std::string name = selection.mode == "SHOW" ? "ALL" : selection.name;
        DdlResult result = run.Read(LoginsSql(run.server, name), "", "logins");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        if (selection.mode != "CREATE" && selection.mode != "DROP") return;
        const std::string password = ReadPlaceholders().role;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string login = CellRight(rows[i], 0);
            if (selection.mode == "CREATE")
                run.Out(SchemaLoginLine(run.server, rows[i], password));
            else if (!run.Ase() && (CellInt(rows[i], 3) != 0 || login.find('\\') != std::string::npos))
                run.Out("exec sp_revokelogin " + QuotedStr(login));
            else
                run.Out("exec sp_droplogin " + ProcArg(login));
            run.Out("GO");
            run.EndObject("", login);
        }
    });
}
