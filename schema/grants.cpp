/*
 * Reads permission rows from the server's catalogue and turns them into grant, revoke and deny
 * statements. The Sql functions build a query, the Lines functions turn its rows into text, and
 * WriteGrants joins the two for object and principal requests. Rows are read by position, so a
 * select list and the function that reads it must change together. Row order matters too:
 * ObjectPermissionLines groups by object as the rows arrive. Oracle has its own query and its own
 * writer, and leaves WriteGrants early.
 */
#include "schema/grants.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// The test for "ALL" is exact, so "all" would be taken as the name of a grantee.
bool AnyGrantee(const std::string& grantee) { return grantee.empty() || grantee == "ALL"; }

// A grant with option is kept apart from a plain one because it is written differently and, on SQL
// Server, also taken back differently.
enum class Protect { Grant, GrantWithOption, Revoke, Deny };

// ASE: 0 grant with grant option, 1 grant, 2 revoke. SQL Server: 204 grant with grant option,
// 205 grant, 206 deny.
Protect ProtectOf(long long type) {
    // The codes of the two servers do not overlap, so one switch serves both without asking for
    // the server type. Codes not listed, 1 and 205 among them, come out as a plain grant.
    switch (type) {
        case 0:
        case 204:
            return Protect::GrantWithOption;
        case 2:
            return Protect::Revoke;
        case 206:
            return Protect::Deny;
        default:
            return Protect::Grant;
    }
}

// SQL Server refuses to revoke a permission held WITH GRANT OPTION without CASCADE (error 4611),
// which also takes it from those it was passed on to.
std::string RevokeCascade(const DdlServer& server, Protect protect) {
    return !server.IsAse() && protect == Protect::GrantWithOption ? " cascade" : "";
}

// The cells of a row joined by "^" for the work file, a null cell as NULL so that it differs from
// an empty one: {"bob", null, "t1"} gives bob^NULL^t1.
std::string Joined(const OdbcRow& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i)
        line += (i ? "^" : "") + (row[i] ? *row[i] : std::string("NULL"));
    return line;
}

}  // namespace

// spt_values type P turns a column number into a byte position (low) and a bit mask (high), which
// is how one bitmap becomes several rows. A bitmap of 0x0A has bits 1 and 3 set, so it gives one
// row for column 1 and one for column 3; 0x01 has only bit 0, the whole object. The numbers tested
// stop at 1024.
std::vector<std::string> ObjectPermissionsSql(const DdlServer& server, const GrantRequest& request) {
    const std::string name = VarcharName(server);
    // One row per column a permission covers (column 0: the whole object; a NULL bitmap counts as
    // the whole object); the whole-object rows and the column rows are two halves of one union.
    std::vector<std::string> common = {
        "from sysprotects p, sysobjects o, master..spt_values a, master..spt_values v",
        "where o.id = p.id and a.type = 'T' and a.number = p.action",
        "and v.type = 'P' and v.number <= 1024",
        "and convert(tinyint,substring(isnull(p.columns,0x1),v.low,1)) & v.high != 0"};
    // A principal is matched by user name across all objects; otherwise the object's id is fixed
    // and the grantee is left open for the next test.
    if (request.principal)
        common.push_back("and user_name(p.uid) = " + SqlLiteral(server.typeCode, request.name));
    else
        common.push_back("and p.id = " + ObjectIdSql(server, request.owner, request.name));
    // In principal mode the name is already the grantee, so this filter is passed over.
    if (!request.principal && !AnyGrantee(request.grantee))
        common.push_back("and user_name(p.uid) = " + SqlLiteral(server.typeCode, request.grantee));
    // Shared by both halves of the union. It ends in a comma, so each half must go on with its
    // column, action and protect type.
    const std::string head = "select convert(" + name + ",user_name(p.uid)),convert(" + name +
                             ",o.name),convert(" + name + "," +
                             ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + "),";
    // The NULL is converted to the same type as the column name in the other half, so that the two
    // halves of the union match.
    std::vector<std::string> sql = {
        head, "convert(" + name + ",NULL),convert(" + name + ",a.name),p.protecttype"};
    sql.insert(sql.end(), common.begin(), common.end());
    sql.push_back("and v.number = 0");
    sql.push_back("union all");
    sql.push_back(head);
    sql.push_back("convert(" + name + ",c.name),convert(" + name + ",a.name),p.protecttype");
    // A copy, because the first half must not join syscolumns. The table is added to element 0, so
    // the from clause has to stay first in the common list.
    std::vector<std::string> columns = common;
    columns[0] += ", syscolumns c";
    sql.insert(sql.end(), columns.begin(), columns.end());
    // The bit number is the column id, which gives the name of the column the permission covers.
    sql.push_back("and v.number > 0 and c.id = p.id and c.colid = v.number");
    // Sorting by owner and object first keeps an object's rows together; ObjectPermissionLines
    // only compares a row with the one before it.
    sql.push_back("order by 3,2,1,5,4");
    return sql;
}

// Rows whose id names no object in the current database are the command permissions, so the query
// has to run in the database being scripted.
std::vector<std::string> CommandPermissionsSql(const DdlServer& server, const GrantRequest& request) {
    const std::string name = VarcharName(server);
    return {"select convert(" + name + ",user_name(p.uid)),convert(" + name + ",a.name),p.protecttype",
            "from sysprotects p, master..spt_values a",
            "where p.action = a.number",
            "and a.type = 'T'",
            "and object_name(p.id) is NULL",
            "and user_name(p.uid) = " + SqlLiteral(server.typeCode, request.name),
            "order by 2"};
}

// The "where 1=1" lets each later condition start with "and", whichever of them apply. Owner and
// grantee filters count only when the request is for an object.
std::vector<std::string> OraclePrivilegesSql(const GrantRequest& request) {
    std::vector<std::string> sql = {"select grantee,table_name,privilege,grantable,hierarchy,owner",
                                    "from dba_tab_privs", "where 1=1"};
    if (request.principal) {
        sql.push_back("and grantee = " + QuotedStr(request.name));
    } else {
        sql.push_back("and table_name = " + QuotedStr(request.name));
        if (!request.owner.empty()) sql.push_back("and owner = " + QuotedStr(request.owner));
        if (!AnyGrantee(request.grantee)) sql.push_back("and grantee = " + QuotedStr(request.grantee));
    }
    // By owner, table, grantee and privilege.
    sql.push_back("order by 6,2,1,3");
    return sql;
}

// Grants go straight to the result while revokes and denies wait until the object changes. A
// revoke from one user can narrow a wider grant, say to a group, so it has to run after that
// grant.
std::vector<std::string> ObjectPermissionLines(const DdlServer& server, const GrantRequest& request,
                                               const std::vector<OdbcRow>& rows) {
    std::vector<std::string> lines;
    std::vector<std::string> after;  // revokes and denies of the current object
    std::string current;
    auto flush = [&] {
        lines.insert(lines.end(), after.begin(), after.end());
        after.clear();
    };
    for (const OdbcRow& row : rows) {
        std::string grantee = CellRight(row, 0), object = CellRight(row, 1), owner = CellRight(row, 2);
        std::string column = CellRight(row, 3), action = CellRight(row, 4);
        Protect protect = ProtectOf(CellInt(row, 5));
        std::string key = owner + "." + object;
        // On the first row the current key is empty and nothing is waiting, so the flush does
        // nothing.
        if (key != current) {
            flush();
            current = key;
        }
        std::string on = " on " + DdlQualified(server, owner, object);
        // A permission on three columns arrives as three rows and gives three statements, each
        // naming one column.
        if (!column.empty()) on += " (" + DdlName(server, column) + ")";
        std::string who = DdlName(server, grantee);
        // A recorded deny does get a revoke here, since on SQL Server revoke is also what removes
        // a deny.
        if (request.revoke) {
            // A recorded revoke holds nothing to take back.
            if (protect == Protect::Revoke) continue;
            lines.insert(lines.end(),
                         {"revoke " + action + on + " from " + who + RevokeCascade(server, protect), "go"});
        } else if (protect == Protect::Revoke) {
            after.insert(after.end(), {"revoke " + action + on + " from " + who, "go"});
        } else if (protect == Protect::Deny) {
            after.insert(after.end(), {"deny " + action + on + " to " + who, "go"});
        } else {
            std::string grant = "grant " + action + on + " to " + who;
            if (protect == Protect::GrantWithOption) grant += " with grant option";
            lines.insert(lines.end(), {grant, "go"});
        }
    }
    // No further row announces the end of the last object, so its waiting revokes and denies are
    // written here.
    flush();
    return lines;
}

// No object is named, so the revokes and denies of all rows wait in one list and follow the last
// grant.
std::vector<std::string> CommandPermissionLines(const DdlServer& server, const GrantRequest& request,
                                                const std::vector<OdbcRow>& rows) {
    std::vector<std::string> lines, after;
    for (const OdbcRow& row : rows) {
        std::string grantee = CellRight(row, 0), action = CellRight(row, 1);
        // Without a grantee the statement would have nobody to name.
        if (grantee.empty()) continue;
        Protect protect = ProtectOf(CellInt(row, 2));
        std::string who = DdlName(server, grantee);
        if (request.revoke) {
            if (protect != Protect::Revoke)
                lines.insert(lines.end(),
                             {"revoke " + action + " from " + who + RevokeCascade(server, protect), "go"});
        } else if (protect == Protect::Revoke) {
            after.insert(after.end(), {"revoke " + action + " from " + who, "go"});
        } else if (protect == Protect::Deny) {
            after.insert(after.end(), {"deny " + action + " to " + who, "go"});
        } else {
            lines.insert(lines.end(), {"grant " + action + " to " + who, "go"});
        }
    }
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

std::vector<std::string> OraclePrivilegeLines(const GrantRequest& request,
                                              const std::vector<OdbcRow>& rows) {
    // Carries only the type code, enough for the naming functions to be told that the names are
    // Oracle's.
    DdlServer oracle{"ORA", "", ""};
    std::vector<std::string> lines;
    for (const OdbcRow& row : rows) {
        std::string grantee = DdlName(oracle, CellRight(row, 0));
        std::string object = DdlQualified(oracle, CellRight(row, 5), CellRight(row, 1));
        std::string privilege = CellRight(row, 2);
        if (request.revoke) {
            lines.push_back("REVOKE " + privilege + " ON " + object + " FROM " + grantee);
        } else {
            std::string grant = "GRANT " + privilege + " ON " + object + " TO " + grantee;
            // The two options are independent and can both follow one grant; a REVOKE takes
            // neither.
            if (CellRight(row, 3) == "YES") grant += " WITH GRANT OPTION";
            if (CellRight(row, 4) == "YES") grant += " WITH HIERARCHY OPTION";
            lines.push_back(grant);
        }
        lines.push_back("/");
    }
    return lines;
}

// Builds the query, reads it and writes the statements. The explorer form also leaves the query
// and its raw rows in work files.
void WriteGrants(DdlRun& run, const GrantRequest& request, bool withCommands, bool useLineFirst) {
    const std::string what =
        "permissions of " + (request.owner.empty() ? "" : request.owner + ".") + request.name;
    // Oracle leaves here, so the work files, the command permissions and the leading "use" apply
    // to ASE and SQL Server only.
    if (run.server.IsOracle()) {
        DdlResult result = run.Read(OraclePrivilegesSql(request), "", what);
        run.Out(OraclePrivilegeLines(request, AllRows(result)));
        return;
    }
    std::vector<std::string> sql = ObjectPermissionsSql(run.server, request);
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
    // Written before the read, so the query is handed over even when the read then fails.
    run.host.WorkFile(run.settings.form == DdlForm::Explorer ? "xx9.sql" : "xx9", sql);
    DdlResult result = run.Read(sql, run.server.database, what);
    std::vector<OdbcRow> rows = AllRows(result);
    if (run.settings.form == DdlForm::Explorer) {
        std::vector<std::string> out;
        for (const OdbcRow& row : rows) out.push_back(Joined(row));
        run.host.WorkFile("xx9.sql.out", out);
    }
    std::vector<std::string> lines = ObjectPermissionLines(run.server, request, rows);
    // For an object request the name is a table or the like, which the command permission query
    // would take for a user.
    if (withCommands && request.principal) {
        DdlResult commands =
            run.Read(CommandPermissionsSql(run.server, request), run.server.database, what);
        std::vector<std::string> more = CommandPermissionLines(run.server, request, AllRows(commands));
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // A database in which the principal holds nothing adds no lone "use" to the script.
    if (useLineFirst && !lines.empty())
        lines.insert(lines.begin(), {"use " + run.Name(run.server.database), "go"});
    run.Out(lines);
}

Status Getgrantrevoke(DdlHost& host, const GrantRequest& request, bool useLineFirst) {
    DdlRun run(host);
    return RunGenerator([&] { WriteGrants(run, request, false, useLineFirst); });
}

Status ScriptCommandGrants(DdlHost& host, const std::string& principal) {
    DdlRun run(host);
    return RunGenerator([&] {
        if (run.server.IsOracle()) return;
        // The revoke flag keeps its default, so these are the statements that re-create the
        // permissions.
        GrantRequest request;
        request.principal = true;
        request.name = principal;
        DdlResult result = run.Read(CommandPermissionsSql(run.server, request), run.server.database,
                                    "command permissions of " + principal);
        run.Out(CommandPermissionLines(run.server, request, AllRows(result)));
    });
}

Status Getgrantrevoke(DdlHost& host, const std::string& owner, const std::string& name,
                      bool grantWithCreate) {
    DdlRun run(host);
    return RunGenerator([&] {
        DdlSelection selection = host.Selection();
        GrantRequest request;
        request.principal =
            !run.server.IsOracle() && (selection.kind == "USER" || selection.kind == "GROUP");
        // Only trailing blanks are cut from the name, while the owner is trimmed on both sides.
        request.owner = Trim(owner);
        request.name = TrimRight(name);
        request.grantee = selection.grantee;
        // Revokes are written only when the selection is not set to grant and the caller does not
        // ask for grants.
        request.revoke = !selection.grant && !grantWithCreate;
        WriteGrants(run, request, request.principal, false);
    });
}
