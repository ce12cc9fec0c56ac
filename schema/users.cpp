#include "schema/users.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/grants.h"

std::vector<std::string> UsersSql(const DdlServer& server, const std::string& name) {
    std::vector<std::string> sql;
    if (server.IsAse()) {
        const std::string db = DdlName(server, server.database);
        // dbo (uid 1) is the database's owner, made with the database, not added.
        sql = {"select 'user'=" + WholeNameSql("SYB", "du.name") + ",'login'=dl.name,'group'=g.name,du.uid",
               "from " + db + "..sysusers du, master..syslogins dl," + db + "..sysusers g",
               "where du.suid *= dl.suid and du.uid > 1 ", "and du.gid *= g.uid and du.uid <= 16383"};
    } else {
        // The filters stay in WHERE: in the join's ON clause they would keep every role. dbo,
        // INFORMATION_SCHEMA and sys (system_function_schema before 2005) come with every database;
        // guest is a user only while it has access, which an add would give it.
        sql = {"select 'user'=du.name, 'login'=dl.name, du.createdate, du.uid",
               "from sysusers du left outer join master..syslogins dl", "on du.sid = dl.sid",
               "where du.uid < 16383 and du.uid > 0 and du.uid not in (1, 3, 4)",
               "and (du.uid <> 2 or du.hasdbaccess = 1)"};
    }
    if (name != "ALL") sql.push_back("and du.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1");
    return sql;
}

std::string AddUserLine(const DdlServer& server, const std::string& user, const std::string& login,
                        const std::string& group, bool quoted) {
    auto arg = [&](const std::string& v) { return quoted ? QuotedStr(v) : ProcArg(v); };
    if (server.IsAse()) {
        if (login.empty()) return "EXEC sp_adduser " + arg(user);
        std::string line = "EXEC sp_adduser " + arg(login) + "," + arg(user);
        return group.empty() ? line : line + "," + arg(group);
    }
    // From 2005 guest is in every database and sp_grantdbaccess refuses it: its access is CONNECT.
    if (user == "guest" && server.Version() >= 20050) return "GRANT CONNECT TO guest";
    if (login.empty()) return "EXEC SP_GRANTDBACCESS " + arg(user);
    return "EXEC SP_GRANTDBACCESS " + arg(login) + "," + arg(user);
}

std::vector<std::string> UserRolesSql(const std::string& user) {
    return {"select user_name(groupuid) from sysmembers",
            "where user_name(memberuid) = " + SqlLiteral("SQL", user), "order by 1"};
}

namespace {

DdlResult ReadInDatabase(DdlRun& run, std::vector<std::string> sql, const std::string& what) {
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
    return run.Read(sql, run.server.database, what);
}

void WriteCreate(DdlRun& run, const OdbcRow& row, bool quoted) {
    const std::string user = CellRight(row, 0);
    const std::string login = CellTrim(row, 1);
    const std::string group = run.Ase() ? CellTrim(row, 2) : "";
    run.Out({AddUserLine(run.server, user, login, group, quoted), "go"});
    if (run.Ase()) return;
    DdlResult roles = ReadInDatabase(run, UserRolesSql(user), "roles of user " + user);
    for (const OdbcRow& role : AllRows(roles))
        run.Out({"EXEC SP_ADDROLEMEMBER " + SqlLiteral(run.server.typeCode, CellTrim(role, 0)) + "," +
                     SqlLiteral(run.server.typeCode, user),
                 "go"});
}

}  // namespace

Status ScriptUser(DdlHost& host, const std::string& explorerUser) {
    DdlRun run(host);
    const bool explorer = run.settings.form == DdlForm::Explorer;
    const DdlSelection selection = host.Selection();
    const std::string mode = explorer ? "CREATE" : selection.mode;
    return RunGenerator([&] {
        const std::string name = explorer ? explorerUser : (mode == "SHOW" ? "ALL" : selection.name);
        DdlResult result = ReadInDatabase(run, UsersSql(run.server, name), "users");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (explorer) {
            const OdbcRow* found = nullptr;
            for (const OdbcRow& row : rows)
                if (CellRight(row, 0) == explorerUser) found = &row;
            if (!found) {
                run.Unread({"EXEC sp_adduser " + SqlLiteral(run.server.typeCode, explorerUser), "go"},
                           "user " + explorerUser, "not found in " + run.server.database);
                return;
            }
            const std::string db = run.Name(run.server.database);
            run.Out(WriteDropBlock("IF EXISTS (select * from " + db + "..sysusers where name = " +
                                       SqlLiteral(run.server.typeCode, explorerUser) + ")",
                                   "exec sp_dropuser " + SqlLiteral(run.server.typeCode, explorerUser)));
            WriteCreate(run, *found, true);
            return;
        }
        if (mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string user = CellRight(rows[i], 0);
            if (mode == "CREATE") {
                WriteCreate(run, rows[i], false);
            } else if (mode == "DROP") {
                run.Out({"EXEC sp_dropuser " + ProcArg(user), "go"});
            } else if (mode == "GRANT" || mode == "REVOKE") {
                Status granted = Getgrantrevoke(host, "", user);
                if (!granted) throw DdlStop{granted};
            } else {
                return;
            }
            run.EndObject("", user);
        }
    });
}
