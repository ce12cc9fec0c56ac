/*
 * Builds the catalogue queries and script lines for users, role memberships and schemas, and runs
 * them through a DdlRun. ScriptUser reads the rows of UsersSql, DatabaseUserOf turns a row into a
 * DatabaseUser and AddUserLine writes its add, with the memberships after it on SQL Server.
 * UsersSql and DatabaseUserOf share one order of cells and must change together. Version() chooses
 * the catalogue that is read, while ScriptVersion() chooses the syntax that is written, so the two
 * may differ within one script.
 */
#include "schema/users.h"

#include <utility>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/grants.h"

// The result is a chain of "and" terms with each "or" inside parentheses, so callers can put it
// after "where" and append further "and" lines without changing its meaning.
std::string PrincipalKindSql(const DdlServer& server, PrincipalKind kind, const std::string& alias) {
    const std::string a = alias + ".";
    if (OwnerIsSchema(server.typeCode, server.Version())) {
        if (kind == PrincipalKind::Role) return a + "type = 'R' and " + a + "is_fixed_role = 0 and " + a + "principal_id > 0";
        // guest is a user only while it may connect, which an add would give it.
        return a + "type in ('S','U','G','A','C','K') and " + a + "principal_id > 1 and " + a +
               "principal_id not in (3, 4) and (" + a +
               "principal_id <> 2 or exists (select 1 from sys.database_permissions g where "
               "g.grantee_principal_id = 2 and g.type = 'CO' and g.state in ('G','W')))";
    }
    // Role ids 16384 to 16393 are the fixed roles: a role with uid 16400 is listed, one with 16390
    // is not. Uid 0 is public, which every database has.
    if (kind == PrincipalKind::Role)
        return a + "issqlrole = 1 and " + a + "uid > 0 and (" + a + "uid < 16384 or " + a + "uid > 16393)";
    return a + "issqlrole = 0 and " + a + "uid > 0 and " + a + "uid < 16383 and " + a + "uid not in (1, 3, 4) and (" +
           a + "uid <> 2 or " + a + "hasdbaccess = 1)";
}

// Each of the three branches ends inside its WHERE clause, so that the name filter below can be
// added as a plain "and" line.
std::vector<std::string> UsersSql(const DdlServer& server, const std::string& name) {
    std::vector<std::string> sql;
    std::string nameColumn = "du.name";
    if (server.IsAse()) {
        // The ASE query names its database in the table names, which is why the name goes through
        // DdlName here.
        const std::string db = DdlName(server, server.database);
        // dbo (uid 1) is the database's owner, made with the database, not added.
        sql = {"select 'user'=" + WholeNameSql("SYB", "du.name") + ",'login'=dl.name,'group'=g.name,du.uid",
               "from " + db + "..sysusers du, master..syslogins dl," + db + "..sysusers g",
               "where du.suid *= dl.suid and du.uid > 1 ", "and du.gid *= g.uid and du.uid <= 16383"};
    } else if (OwnerIsSchema(server.typeCode, server.Version())) {
        // A SQL user's sid is 16 bytes; a user made WITHOUT LOGIN has a longer one of its own.
        nameColumn = "du.name";
        // The case expression is cell 5. A SQL user whose 16-byte sid matches no login gets 0, so
        // AddUserLine still writes it FOR LOGIN, under its own name.
        sql = {"select 'user'=du.name, 'login'=dl.name, du.default_schema_name, du.principal_id, du.type,",
               "case when du.type = 'S' and dl.name is null and datalength(du.sid) > 16 then 1 else 0 end",
               "from sys.database_principals du left outer join sys.server_principals dl",
               "on du.sid = dl.sid", "where " + PrincipalKindSql(server, PrincipalKind::User, "du")};
    } else {
        // The filters stay in WHERE: in the join's ON clause they would keep every role.
        sql = {"select 'user'=du.name, 'login'=dl.name, du.createdate, du.uid,",
               "case when du.isapprole = 1 then 'A' else 'S' end, 0",
               "from sysusers du left outer join master..syslogins dl", "on du.sid = dl.sid",
               "where " + PrincipalKindSql(server, PrincipalKind::User, "du")};
    }
    // "ALL" is the word for no filter and is compared exactly. The literal goes through
    // SqlLiteral, so a quote in a user name cannot end it early.
    if (name != "ALL") sql.push_back("and " + nameColumn + " = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1");
    return sql;
}

// Reads the cells in the order UsersSql selects them. Cell 2 has three meanings: the group on ASE,
// the default schema from 2005 on, and before that a creation date, which is not kept.
DatabaseUser DatabaseUserOf(const DdlServer& server, const OdbcRow& row) {
    DatabaseUser user;
    user.name = CellRight(row, 0);
    user.login = CellTrim(row, 1);
    // The ASE query selects four columns, so the kind and the login flag keep their defaults and
    // cells 4 and 5 are not read.
    if (server.IsAse()) {
        user.group = CellTrim(row, 2);
        return user;
    }
    if (OwnerIsSchema(server.typeCode, server.Version())) user.defaultSchema = CellTrim(row, 2);
    // The first letter is enough to tell the kinds apart. An empty cell leaves the kind at 'S'.
    const std::string kind = UpperCase(CellTrim(row, 4));
    if (!kind.empty()) user.kind = kind[0];
    user.withoutLogin = CellInt(row, 5) != 0;
    return user;
}

// Picks the form by server kind, then by the version the script is for. An empty result means that
// nothing is to be written, so WriteCreate is reached only for principals that Scripted has
// accepted.
std::string AddUserLine(const DdlServer& server, const DatabaseUser& user, bool quoted) {
    auto arg = [&](const std::string& v) { return quoted ? SqlLiteral(server.typeCode, v) : ProcArg(server.typeCode, v); };
    if (server.IsAse()) {
        // The arguments of sp_adduser go by position: login, user, group. A login jl, user jane
        // and group sales give "EXEC sp_adduser jl,jane,sales" when plain names stay bare.
        if (user.login.empty()) return "EXEC sp_adduser " + arg(user.name);
        std::string line = "EXEC sp_adduser " + arg(user.login) + "," + arg(user.name);
        return user.group.empty() ? line : line + "," + arg(user.group);
    }
    if (user.kind != 'S' && user.kind != 'U' && user.kind != 'G') return "";
    // Here the version of the script's target counts, not that of the server read: a script for a
    // server before 2005 needs the procedure even when the user came from a newer one.
    if (!OwnerIsSchema(server.typeCode, server.ScriptVersion())) {
        if (user.login.empty()) return "EXEC SP_GRANTDBACCESS " + arg(user.name);
        return "EXEC SP_GRANTDBACCESS " + arg(user.login) + "," + arg(user.name);
    }
    // From 2005 guest is in every database and sp_grantdbaccess refuses it: its access is CONNECT.
    if (user.name == "guest") return "GRANT CONNECT TO guest";
    std::string line = "CREATE USER " + DdlName(server, user.name);
    // The two clauses exclude each other. A user with no login found takes its own name as the
    // login's.
    if (user.withoutLogin)
        line += " WITHOUT LOGIN";
    else
        line += " FOR LOGIN " + DdlName(server, user.login.empty() ? user.name : user.login);
    if (!user.defaultSchema.empty()) line += " WITH DEFAULT_SCHEMA = " + DdlName(server, user.defaultSchema);
    return line;
}

// user_name() resolves ids in the current database, so these lines must run in the database whose
// members are wanted; RolesOf sees to that.
std::vector<std::string> UserRolesSql(const std::string& user) {
    return {"select user_name(groupuid) from sysmembers",
            "where user_name(memberuid) = " + SqlLiteral("SQL", user), "order by 1"};
}

// ALTER ROLE takes identifiers and the procedure takes strings, so the names are quoted as
// identifiers in one form and as literals in the other.
std::string AddRoleMemberLine(const DdlServer& server, const std::string& role, const std::string& member) {
    if (server.ScriptVersion() >= 20120)
        return "ALTER ROLE " + DdlName(server, role) + " ADD MEMBER " + DdlName(server, member);
    return "EXEC SP_ADDROLEMEMBER " + SqlLiteral(server.typeCode, role) + "," + SqlLiteral(server.typeCode, member);
}

// A depth-first walk that places a role once the roles it belongs to are placed. With roles A, B,
// C where A is in B and B is in C, the walk goes from 0 to 1 to 2 and gives the order 2, 1, 0.
std::vector<size_t> ContainersFirst(const std::vector<std::string>& roles,
                                    const std::vector<std::vector<std::string>>& memberOf) {
    std::vector<size_t> order;
    std::vector<int> state(roles.size(), 0);  // 0 not yet, 1 being placed, 2 placed
    const auto indexOf = [&roles](const std::string& name) {
        for (size_t i = 0; i < roles.size(); ++i)
            if (SameText(roles[i], name)) return static_cast<long>(i);
        return -1L;
    };
    // Indexes of the roles that each role belongs to. Names that are not in the list, and a role
    // naming itself, are dropped, as they put no demand on the order.
    std::vector<std::vector<size_t>> containers(roles.size());
    for (size_t i = 0; i < roles.size() && i < memberOf.size(); ++i)
        for (const std::string& role : memberOf[i])
            if (const long at = indexOf(role); at >= 0 && static_cast<size_t>(at) != i)
                containers[i].push_back(static_cast<size_t>(at));
    // Depth first, iteratively: a long chain of roles must not run out of stack.
    for (size_t start = 0; start < roles.size(); ++start) {
        // Already placed as a container of an earlier role.
        if (state[start]) continue;
        std::vector<std::pair<size_t, size_t>> stack = {{start, 0}};
        state[start] = 1;
        while (!stack.empty()) {
            // These are references into the stack, and push_back may move its elements. So next is
            // advanced before the push, and the loop starts over right after it.
            auto& [at, next] = stack.back();
            if (next < containers[at].size()) {
                const size_t c = containers[at][next++];
                // A container in state 1 is still on the stack, which means a cycle. Passing over
                // it lets the walk end, with each role placed exactly once.
                if (!state[c]) {
                    state[c] = 1;
                    stack.push_back({c, 0});
                }
                continue;
            }
            state[at] = 2;
            order.push_back(at);
            stack.pop_back();
        }
    }
    return order;
}

namespace {

// Takes the lines by value because it may put "use" and "go" in front of them. The database is
// also handed to Read, whether or not those lines are written.
DdlResult ReadInDatabase(DdlRun& run, std::vector<std::string> sql, const std::string& what) {
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
    return run.Read(sql, run.server.database, what);
}

const char* LeftOutKind(char kind) {
    switch (kind) {
        case 'A':
            return "an application role, whose password cannot be read";
        case 'C':
            return "a user mapped to a certificate";
        case 'K':
            return "a user mapped to an asymmetric key";
        default:
            return "a principal of a kind not scripted";
    }
}

// A principal the USER kind writes; any other is left out with a note.
bool Scripted(DdlRun& run, const DatabaseUser& user) {
    // ASE rows carry no kind letter, so the kinds are tested on SQL Server only.
    if (run.Ase() || user.kind == 'S' || user.kind == 'U' || user.kind == 'G') return true;
    run.Info("user " + user.name + " left out: " + LeftOutKind(user.kind));
    return false;
}

// The user has to exist before it can be made a member, so the add and its "go" come first. On ASE
// the group is part of the add and nothing follows.
void WriteCreate(DdlRun& run, const OdbcRow& row, bool quoted) {
    const DatabaseUser added = DatabaseUserOf(run.server, row);
    const std::string& user = added.name;
    run.Out({AddUserLine(run.server, added, quoted), "go"});
    if (run.Ase()) return;
    WriteMemberships(run, user, RolesOf(run, user));
}

}  // namespace

// Runs one query per member, which is why RolesInOrder checks for a stop between its calls.
std::vector<std::string> RolesOf(DdlRun& run, const std::string& member) {
    std::vector<std::string> roles;
    DdlResult read = ReadInDatabase(run, UserRolesSql(member), "roles of " + member);
    for (const OdbcRow& role : AllRows(read)) roles.push_back(CellTrim(role, 0));
    return roles;
}

RoleOrder RolesInOrder(DdlRun& run, const std::vector<OdbcRow>& rows, bool create) {
    RoleOrder out;
    // Sized to the rows even when nothing is read, so a caller can index memberOf by row in both
    // cases.
    out.memberOf.resize(rows.size());
    if (run.Ase() || !create) {
        for (size_t i = 0; i < rows.size(); ++i) out.order.push_back(i);
        return out;
    }
    // Names are kept in step with the rows, so the indexes ContainersFirst returns are row indexes
    // too.
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        run.CheckStop();
        names.push_back(CellTrim(rows[i], 0));
        out.memberOf[i] = RolesOf(run, names.back());
    }
    out.order = ContainersFirst(names, out.memberOf);
    return out;
}

void WriteMemberships(DdlRun& run, const std::string& member, const std::vector<std::string>& roles) {
    for (const std::string& role : roles) run.Out({AddRoleMemberLine(run.server, role, member), "go"});
}

// The Explorer form writes one user as a drop and an add; the Schema form goes through the
// selection's rows in the chosen mode. Both read with the same query and work inside RunGenerator,
// whose status is the result.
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
            // The query compares by the server's collation, which may ignore letter case, so the
            // name is matched again exactly here.
            for (const OdbcRow& row : rows)
                if (CellRight(row, 0) == explorerUser) found = &row;
            if (!found) {
                run.Unread({"EXEC sp_adduser " + SqlLiteral(run.server.typeCode, explorerUser), "go"},
                           "user " + explorerUser, "not found in " + run.server.database);
                return;
            }
            if (!Scripted(run, DatabaseUserOf(run.server, *found))) return;
            const std::string db = run.Name(run.server.database);
            // The existence test names the database in full, and sysusers can still be read from
            // 2005 on as a compatibility view, so one guard serves the versions alike.
            run.Out(WriteDropBlock("IF EXISTS (select * from " + db + "..sysusers where name = " +
                                       SqlLiteral(run.server.typeCode, explorerUser) + ")",
                                   "exec sp_dropuser " + SqlLiteral(run.server.typeCode, explorerUser)));
            WriteCreate(run, *found, true);
            return;
        }
        if (mode == "SHOW") return ShowNamesOf(host, rows, 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string user = CellRight(rows[i], 0);
            // The kind is checked before the mode, so a principal that is left out gets no drop
            // and no grants either.
            if (!Scripted(run, DatabaseUserOf(run.server, rows[i]))) continue;
            if (mode == "CREATE") {
                WriteCreate(run, rows[i], false);
            } else if (mode == "DROP") {
                run.Out({"EXEC sp_dropuser " + ProcArg(run.server.typeCode, user), "go"});
            } else if (mode == "GRANT" || mode == "REVOKE") {
                Status granted = Getgrantrevoke(host, "", user);
                // Throwing leaves the loop at once: the users after this one are not written.
                if (!granted) throw DdlStop{granted};
            } else {
                // An unknown mode ends at the first user, before EndObject is called.
                return;
            }
            run.EndObject("", user);
        }
    });
}

// The second column is the owner's name, found through principal_id; ScriptSchema puts it after
// AUTHORIZATION.
std::vector<std::string> SchemasSql(const DdlServer& server, const std::string& name) {
    // dbo, guest, INFORMATION_SCHEMA and sys are 1 to 4; the fixed roles' schemas 16384 on.
    std::vector<std::string> sql{"select s.name, p.name", "from sys.schemas s, sys.database_principals p",
                                 "where p.principal_id = s.principal_id and s.schema_id > 4 and s.schema_id < 16384"};
    if (name != "ALL") sql.push_back("and s.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1");
    return sql;
}

Status ScriptSchema(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        // Tested before any read, because sys.schemas is not there on the servers this turns away.
        if (run.Ase() || !OwnerIsSchema(run.server.typeCode, run.server.Version())) {
            run.Info("SQL Server before 2005 keeps no schemas: an owner is a user (USER)");
            return;
        }
        // SHOW lists the whole database whatever name is selected; the other modes read the chosen
        // name, which may itself be "ALL".
        DdlResult result = ReadInDatabase(run, SchemasSql(run.server, selection.mode == "SHOW" ? "ALL" : selection.name),
                                          "schemas");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string schema = CellRight(rows[i], 0), owner = CellRight(rows[i], 1);
            if (selection.mode == "CREATE")
                run.Out({"CREATE SCHEMA " + run.Name(schema) + " AUTHORIZATION " + run.Name(owner), "go"});
            else if (selection.mode == "DROP")
                run.Out({"DROP SCHEMA " + run.Name(schema), "go"});
            else
                return;
            run.EndObject("", schema);
        }
    });
}
