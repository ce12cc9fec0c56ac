#include "schema/roles.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/grants.h"
#include "schema/logins.h"
#include "schema/users.h"

std::vector<std::string> ServerRoleSql(const std::string& role) {
    return {"select name, srid, case when password is null then 0 else 1 end", "from master..syssrvroles",
            "where name = " + QuotedStr(role)};
}

std::vector<std::string> RoleAttributesSql(long long securityClass, const std::string& role) {
    return {"select int_value, attribute from master..sysattributes",
            "where class = " + IntToStr(securityClass) + " and object = role_id(" + QuotedStr(role) +
                ") and object_cinfo = 'role'",
            "order by attribute"};
}

std::vector<std::string> RoleMembersSql(const std::string& role) {
    return {"select l.name, sl.status",
            "from master..syslogins l, master..sysloginroles sl, master..syssrvroles ss",
            "where ss.name = " + QuotedStr(role) + " and ss.srid = sl.srid and sl.suid = l.suid",
            "order by 1"};
}

std::string RoleAttributeLine(const DdlServer& server, const std::string& role, long long attribute,
                              const std::string& value) {
    const std::string head = "alter role " + DdlName(server, role) + " set ";
    int n = 0;
    if (!TryStrToInt(Trim(value), n) || n < 0) return "";
    switch (attribute) {
        case 0:
            return head + "passwd expiration " + IntToStr(n);
        case 1:
            return head + "min passwd length " + IntToStr(n);
        case 2:
            return head + "max failed_logins " + IntToStr(n);
        default:
            return "";
    }
}

Status ExtractServerRole(DdlHost& host, const std::string& role) {
    DdlRun run(host);
    if (!run.Ase()) return Status::Ok();
    return RunGenerator([&] {
        DdlResult found = run.Read(ServerRoleSql(role), "", "role " + role);
        const std::vector<OdbcRow> roles = AllRows(found);
        if (roles.empty()) {
            if (found.status.ok()) run.Error("role " + role + ": not found");
            return;
        }
        const std::string name = CellTrim(roles.back(), 0);
        const long long roleId = CellInt(roles.back(), 1);
        const bool hasPassword = CellInt(roles.back(), 2) != 0;
        run.Out({"create role " + run.Name(name) +
                     (hasPassword ? " with passwd " + QuotedStr(ReadPlaceholders().role) : std::string()),
                 "go"});

        DdlResult classes = run.Read({"select class from master..sysattributes where object_type = 'PS'"},
                                     "", "password security class");
        const std::vector<OdbcRow> classRows = AllRows(classes);
        // Without a password-security class the role has no password settings to read.
        if (!classRows.empty() && !CellIsNull(classRows.front(), 0)) {
            DdlResult attributes = run.Read(RoleAttributesSql(CellInt(classRows.front(), 0), name), "",
                                            "password settings of role " + name);
            for (const OdbcRow& row : AllRows(attributes)) {
                const std::string line = RoleAttributeLine(run.server, name, CellInt(row, 1), Cell(row, 0));
                if (!line.empty()) run.Out({line, "go"});
            }
        }

        DdlResult members = run.Read(RoleMembersSql(name), "", "members of role " + name);
        for (const OdbcRow& row : AllRows(members)) {
            const std::string login = CellTrim(row, 0);
            run.Out({"grant role " + run.Name(name) + " to " + run.Name(login), "go"});
            if ((CellInt(row, 1) & 1) != 0)
                run.Out({"exec sp_modifylogin " + SqlLiteral(run.server.typeCode, login) +
                             ",'add default role'," + SqlLiteral(run.server.typeCode, name),
                         "go"});
        }

        // System roles (ids below 32) hold no grants of their own in the databases.
        if (roleId < 32) return;
        DdlResult databases =
            run.Read({"select name from master..sysdatabases where name not in ('tempdb') order by 1"}, "",
                     "databases");
        for (const OdbcRow& row : AllRows(databases)) {
            run.CheckStop();
            DatabaseHost inDatabase(host, CellTrim(row, 0));
            DdlRun there(inDatabase);
            GrantRequest request;
            request.principal = true;
            request.name = name;
            WriteGrants(there, request, true, true);
        }
    });
}

std::vector<std::string> DatabaseRolesSql(const DdlServer& server, const std::string& role) {
    std::vector<std::string> sql;
    if (server.IsAse()) {
        const std::string db = DdlName(server, server.database);
        sql = {"select u.name, s.name",
               "from master..syssrvroles s, " + db + "..sysroles r, " + db + "..sysusers u",
               "where r.id = s.srid and r.lrid = u.uid and s.name <> u.name"};
    } else {
        // By kind: from 2005 a role made by CREATE ROLE takes a small id, as users do.
        sql = {OwnerIsSchema(server.typeCode, server.Version()) ? "select u.name from sys.database_principals u"
                                                                : "select u.name from sysusers u",
               "where " + PrincipalKindSql(server, PrincipalKind::Role, "u")};
    }
    if (role != "ALL") sql.push_back("and u.name = " + SqlLiteral(server.typeCode, role));
    sql.push_back("order by 1");
    return sql;
}

Status ScriptRole(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        std::vector<std::string> sql =
            DatabaseRolesSql(run.server, selection.mode == "SHOW" ? "ALL" : selection.name);
        // The kept connection may stand in any database.
        if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
        DdlResult result = run.Read(sql, run.server.database, "roles");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellTrim(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        // SQL Server: a role is made with the roles it belongs to, each containing role made first.
        const RoleOrder roles = RolesInOrder(run, rows, selection.mode == "CREATE");
        const std::vector<size_t>& order = roles.order;
        const std::vector<std::vector<std::string>>& memberOf = roles.memberOf;
        for (const size_t at : order) {
            const OdbcRow& row = rows[at];
            run.CheckStop();
            const std::string role = CellTrim(row, 0);
            if (selection.mode == "CREATE" && !run.Ase()) {
                run.Out({"EXEC sp_addrole " + SqlLiteral(run.server.typeCode, role), "GO"});
                WriteMemberships(run, role, memberOf[at]);
                run.EndObject("", role);
                continue;
            }
            if (selection.mode == "CREATE")
                run.Out("exec sp_role 'grant'," + SqlLiteral(run.server.typeCode, role) + "," +
                        SqlLiteral(run.server.typeCode, CellTrim(row, 1)));
            else if (selection.mode == "DROP")
                run.Out(run.Ase() ? "exec sp_role 'revoke'," + SqlLiteral(run.server.typeCode, role) + "," +
                                        SqlLiteral(run.server.typeCode, CellTrim(row, 1))
                                  : "EXEC sp_droprole " + SqlLiteral(run.server.typeCode, role));
            else
                return;
            run.Out("GO");
            run.EndObject("", role);
        }
    });
}
