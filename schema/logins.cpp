/*
 * Builds the SQL that drops and recreates logins on ASE and SQL Server from rows of
 * master..syslogins. LoginsSql fixes the column order that LoginStateOf, WindowsRow and
 * SchemaLoginLine read by index, so a change to its selects must be carried to them. ExtractLogin
 * scripts one explorer row through ExplorerLoginLines; ScriptLogin lists, creates or drops the
 * selected logins. Both create paths get the locked, denied or disabled state from LoginStateLines
 * and hand a login with a refusal to run.Unread instead of run.Out. The selects read no password,
 * so the add statements carry placeholders.
 */
#include "schema/logins.h"

#include "common/sqltext/sqltext.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

// A key that cannot be opened leaves the struct's defaults, and so does an empty value. With
// LoginPlaceholder "abc" and the other two values empty, login and link both become "abc" while
// role keeps its default.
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

// The match is exact and case-sensitive. It adds a warning line in ExplorerLoginLines and does not
// keep the login out of the script.
bool SystemLogin(const std::string& name) {
    for (const char* n : {"dbo", "public", "guest", "probe", "sa"})
        if (name == n) return true;
    return false;
}

// Does not look at the server type: a name such as SALES\ann counts even with the mark unset, so a
// caller that may face ASE has to test for it first.
bool WindowsLogin(const LoginRow& login) {
    return login.windows || login.name.find('\\') != std::string::npos;
}

// A Windows login or group of a schema row: its mark, or a domain in its name.
bool WindowsRow(const DdlServer& server, const OdbcRow& row) {
    // The server test must come first, because column 3 holds the full name on ASE and the Windows
    // mark on SQL Server.
    return !server.IsAse() && (CellInt(row, 3) != 0 || CellRight(row, 0).find('\\') != std::string::npos);
}

}  // namespace

// Column 4 is ASE's status but SQL Server's denylogin. The ASE branch returns early because its
// rows end there, without columns 5 and 6.
LoginState LoginStateOf(const DdlServer& server, const OdbcRow& row) {
    LoginState state;
    if (server.IsAse()) {
        const long long status = CellInt(row, 4);
        // The two bits are independent: a status of 6 is both locked and expired.
        state.locked = (status & 2) != 0;
        state.expired = (status & 4) != 0;
        return state;
    }
    // A login without access was denied it: sp_denylogin, or DENY CONNECT SQL from 2005.
    state.denied = CellInt(row, 4) != 0 || (!CellIsNull(row, 5) && CellInt(row, 5) == 0);
    // Before 2005 LoginsSql selects a constant 0 here, so such a login is not marked disabled.
    state.disabled = CellInt(row, 6) != 0;
    return state;
}

// The lines name an existing login, so they must run after its add. A login without a special
// state gets no lines and no refusal.
LoginStateScript LoginStateLines(const DdlServer& server, const std::string& login, bool windows,
                                 const LoginState& state) {
    LoginStateScript out;
    if (server.IsAse()) {
        // No statement expires a password: a login recreated with the placeholder would be open.
        if (state.expired) out.refusal = "its password has expired on the server";
        // A login both locked and expired gets these lines and the refusal, so callers must test
        // the refusal and not the lines.
        if (state.locked)
            out.lines = {"exec sp_locklogin " + SqlLiteral(server.typeCode, login) + ", 'lock'", "go"};
        return out;
    }
    // The version is compared on a scale where 20050 is 2005.
    const bool from2005 = server.Version() >= 20050;
    // sp_denylogin accepts Windows accounts only, so a SQL Server login needs DENY CONNECT SQL.
    // This block assigns the lines and must stay ahead of the disabled block, which appends to
    // them.
    if (state.denied) {
        if (windows)
            out.lines = {"exec sp_denylogin " + SqlLiteral(server.typeCode, login), "go"};
        else if (from2005)
            // A server permission is denied from master.
            out.lines = {"use master", "go", "DENY CONNECT SQL TO " + Bracketed(login), "go"};
        else
            out.refusal = "it is denied access, which this server cannot give a SQL Server login";
    }
    // Can follow a denial, as a login may be both. The state is set from 2005 on, where ALTER
    // LOGIN exists.
    if (state.disabled) {
        out.lines.push_back("ALTER LOGIN " + Bracketed(login) + " DISABLE");
        out.lines.push_back("go");
    }
    return out;
}

// The order matters: guarded drop, add, ASE roles, then state. Roles are written for ASE alone.
std::vector<std::string> ExplorerLoginLines(const DdlServer& server, const LoginRow& login,
                                            const std::vector<LoginRole>& roles,
                                            const std::string& password, const LoginState& state) {
    // Already a complete literal, so it goes into the statements below without further quoting.
    const std::string name = SqlLiteral(server.typeCode, login.name);
    // sp_droplogin refuses a Windows login: it is revoked, as it was granted.
    const std::string drop =
        !server.IsAse() && WindowsLogin(login) ? " exec sp_revokelogin " : " exec sp_droplogin ";
    // The guard lets the script run on a server that does not have the login yet.
    std::vector<std::string> lines{"IF EXISTS (select * from master..syslogins Where name = " + name + ")",
                                   "Begin", drop + name, "End", "go"};
    if (SystemLogin(login.name)) lines.push_back("----- Warning: This is the system objects **** ");
    lines.insert(lines.end(), {"use master", "go"});
    if (server.IsAse()) {
        // The arguments go by position: the null holds the place of the language so that the full
        // name comes fifth.
        lines.push_back("exec sp_addlogin " + name + "," + QuotedStr(password) + "," +
                        QuotedStr(login.defaultDatabase) + ",null," +
                        (login.fullName.empty() ? "null" : QuotedStr(login.fullName)));
        for (const LoginRole& role : roles) {
            // Each statement here starts with the "go" that closes the one before it; the last is
            // closed by the "go" after the branches. The grant precedes the default role, which
            // must already be held.
            lines.insert(lines.end(), {"go", "exec sp_role 'grant'," +
                                                 SqlLiteral(server.typeCode, role.role) + "," + name});
            if (role.isDefault)
                lines.insert(lines.end(), {"go", "exec sp_modifylogin " + name + ",'add default role'," +
                                                     SqlLiteral(server.typeCode, role.role)});
        }
    } else if (WindowsLogin(login)) {
        // The grant takes no default database, so that needs a call of its own.
        lines.push_back("exec sp_grantlogin @loginame=" + name);
        if (!login.defaultDatabase.empty())
            lines.push_back("exec sp_defaultdb @loginame=" + name +
                            ",@defdb=" + QuotedStr(login.defaultDatabase));
    } else {
        // These lines form one exec, continued by their leading commas.
        lines.insert(lines.end(), {"exec sp_addlogin @loginname=" + name, ",@passwd=" + QuotedStr(password),
                                   ",@defdb = " + QuotedStr(login.defaultDatabase)});
    }
    lines.push_back("go");
    // Takes the lines alone; the refusal is dropped here, so the caller has to ask LoginStateLines
    // for it.
    const LoginStateScript more = LoginStateLines(server, login.name, WindowsLogin(login), state);
    lines.insert(lines.end(), more.lines.begin(), more.lines.end());
    return lines;
}

// Reads ASE's role tables; ExtractLogin takes bit 1 of the status as the default-role mark.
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
        // The login's state: without it the script would make the login open.
        const std::string what = "login " + login.name;
        DdlResult listed = run.Read(LoginsSql(run.server, login.name), "", "state of " + what);
        const std::vector<OdbcRow> rows = AllRows(listed);
        // Without a row the state is a default one, which looks open; the refusal below then keeps
        // the script from being written as complete.
        const LoginState state = rows.empty() ? LoginState{} : LoginStateOf(run.server, rows.front());
        LoginRow shown = login;
        // The server's own mark can add to the grid row's but not clear it. It decides between
        // grant and add, and between revoke and drop.
        if (!rows.empty() && !run.Ase()) shown.windows = shown.windows || CellInt(rows.front(), 3) != 0;
        std::vector<std::string> lines =
            ExplorerLoginLines(run.server, shown, roles, ReadPlaceholders().login, state);
        const std::string refusal =
            rows.empty() ? "its state was not read"
                         : LoginStateLines(run.server, login.name, WindowsLogin(shown), state).refusal;
        if (!refusal.empty()) {
            run.Unread(lines, what, "left out: " + refusal);
            return;
        }
        run.Out(lines);
    });
}

// The name "ALL" leaves out the where clause.
std::vector<std::string> LoginsSql(const DdlServer& server, const std::string& name) {
    std::vector<std::string> sql;
    // Both SQL Server selects return seven columns, the 0 standing in for is_disabled, so
    // LoginStateOf need not know the version. The outer join keeps a login that has no
    // server_principals row.
    if (server.IsAse())
        sql = {"select l.name, l.dbname, l.language, l.fullname, l.status", "from master..syslogins l"};
    else if (server.Version() >= 20050)
        sql = {"select l.name, l.dbname, l.language, l.isntname, l.denylogin, l.hasaccess, p.is_disabled",
               "from master..syslogins l left outer join master.sys.server_principals p on p.sid = l.sid"};
    else
        sql = {"select l.name, l.dbname, l.language, l.isntname, l.denylogin, l.hasaccess, 0",
               "from master..syslogins l"};
    if (name != "ALL") sql.push_back("where l.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1");
    return sql;
}

// Trailing arguments are left off when empty. On ASE, an empty language with a full name gives
// ",null," before the name, which keeps the name in fifth place.
std::string SchemaLoginLine(const DdlServer& server, const OdbcRow& row, const std::string& password) {
    const std::string name = CellRight(row, 0);
    if (WindowsRow(server, row)) return "exec sp_grantlogin " + SqlLiteral(server.typeCode, name);
    std::string line =
        "exec sp_addlogin " + ProcArg(server.typeCode, name) + "," + ProcArg(server.typeCode, password) + "," + ProcArg(server.typeCode, CellTrim(row, 1));
    const std::string language = CellTrim(row, 2);
    const std::string fullName = server.IsAse() ? CellTrim(row, 3) : "";
    if (!language.empty())
        line += "," + ProcArg(server.typeCode, language);
    else if (!fullName.empty())
        line += ",null";
    if (!fullName.empty()) line += "," + QuotedStr(fullName);
    return line;
}

// SHOW ignores the selected name and lists every login. A failed read ends the run without output,
// as does a mode other than the three handled.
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
        // Schema logins take the role placeholder, whereas ExtractLogin uses the login one.
        const std::string password = ReadPlaceholders().role;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string login = CellRight(rows[i], 0);
            const bool windows = WindowsRow(run.server, rows[i]);
            if (selection.mode == "CREATE") {
                // The state is worked out first, but its lines go after the add and its "GO".
                const LoginStateScript state =
                    LoginStateLines(run.server, login, windows, LoginStateOf(run.server, rows[i]));
                std::vector<std::string> lines{SchemaLoginLine(run.server, rows[i], password), "GO"};
                lines.insert(lines.end(), state.lines.begin(), state.lines.end());
                if (state.refusal.empty())
                    run.Out(lines);
                else
                    run.Unread(lines, "login " + login, "left out: " + state.refusal);
            } else {
                run.Out(windows ? "exec sp_revokelogin " + SqlLiteral(run.server.typeCode, login)
                                : "exec sp_droplogin " + ProcArg(run.server.typeCode, login));
                run.Out("GO");
            }
            run.EndObject("", login);
        }
    });
}
