#include "schema/dbobjects.h"

#include <map>

#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "schema/databases.h"
#include "schema/grants.h"
#include "schema/objecttext.h"
#include "schema/roles.h"
#include "schema/tablekeys.h"
#include "schema/typetable.h"
#include "schema/users.h"

namespace {

// A read in the database scripted: the schema window's kept connection may stand anywhere (master
// after a database or device script), so its batches begin with "use".
DdlResult ReadDb(DdlRun& run, std::vector<std::string> sql, const std::string& what) {
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
    return run.Read(sql, run.server.database, what);
}

// The explorer's drop block: "Begin" and "End" as it writes them.
std::vector<std::string> ExplorerDrop(const std::string& test, const std::string& drop) {
    std::vector<std::string> lines = WriteDropBlock(test, drop);
    lines[1] = "Begin";
    lines[3] = "End";
    return lines;
}

bool SystemPrincipal(const std::string& name) {
    for (const char* n : {"dbo", "public", "guest", "probe"})
        if (name == n) return true;
    return false;
}

std::string Db(const DdlRun& run) { return run.Name(run.server.database); }


// The name a selection reads: SHOW lists every object.
std::string SelectedName(const DdlSelection& selection) {
    return selection.mode == "SHOW" ? "ALL" : selection.name;
}

}  // namespace

// ---- aliases and groups ----------------------------------------------------------------------------

std::vector<std::string> AliasesSql(const DdlServer& server, const std::string& login) {
    (void)server;
    std::vector<std::string> sql{"select 'user'=suser_name(a.suid),'aliased_to'=user_name(b.uid)",
                                 "from sysalternates a, sysusers b",
                                 "where suser_name(a.altsuid) is not NULL", "and a.altsuid = b.suid"};
    if (login != "ALL") sql.push_back("and suser_name(a.suid) = " + SqlLiteral(server.typeCode, login));
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> GroupsSql(const DdlServer& server, const std::string& group) {
    std::vector<std::string> sql;
    if (!server.IsAse()) return DatabaseRolesSql(server, group);
    sql = {"select name from sysusers", "where uid = gid and (uid >= 16384 or uid = 0)"};
    if (group != "ALL") sql.push_back("and name = " + QuotedStr(group));
    sql.push_back("order by 1");
    return sql;
}

Status ExtractAlias(DdlHost& host, const std::string& login, const std::string& user) {
    DdlRun run(host);
    return RunGenerator([&] {
        run.Out(ExplorerDrop("IF EXISTS (select * from " + Db(run) +
                                 "..sysalternates Where suid = SUSER_ID(" +
                                 SqlLiteral(run.server.typeCode, login) + "))",
                             "exec sp_dropalias " + SqlLiteral(run.server.typeCode, login)));
        run.Out({"Exec sp_addalias " + SqlLiteral(run.server.typeCode, login) + "," +
                     SqlLiteral(run.server.typeCode, user),
                 "go"});
    });
}

Status ExtractGroup(DdlHost& host, const std::string& group) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string name = SqlLiteral(run.server.typeCode, group);
        run.Out(
            ExplorerDrop("IF EXISTS (select * from " + Db(run) + "..sysusers Where name = " + name + ")",
                         std::string(run.Ase() ? "exec sp_dropgroup " : "exec sp_droprole ") + name));
        if (SystemPrincipal(group)) run.Out("----- Warning: This is the system object ***** ");
        run.Out({std::string(run.Ase() ? "Exec sp_addgroup " : "Exec sp_addrole ") + name, "go"});
        if (!run.Ase()) WriteMemberships(run, group, RolesOf(run, group));
    });
}

Status ScriptAlias(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        DdlResult result = ReadDb(run, AliasesSql(run.server, SelectedName(selection)), "aliases");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        for (const OdbcRow& row : rows) {
            run.CheckStop();
            const std::string login = CellTrim(row, 0), user = CellTrim(row, 1);
            if (CellIsNull(row, 0) || login.empty()) continue;
            if (selection.mode == "CREATE")
                run.Out({"exec sp_addalias " + ProcArg(run.server.typeCode, login) + "," + ProcArg(run.server.typeCode, user), "go"});
            else if (selection.mode == "DROP")
                run.Out({"exec sp_dropalias " + ProcArg(run.server.typeCode, login), "go"});
            else
                return;
            run.EndObject("", login);
        }
    });
}

Status ScriptGroup(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        DdlResult result = ReadDb(run, GroupsSql(run.server, SelectedName(selection)), "groups");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        // SQL Server: a role is made with the roles it belongs to, each containing role made first.
        const RoleOrder roles = RolesInOrder(run, rows, selection.mode == "CREATE");
        const std::vector<size_t>& order = roles.order;
        const std::vector<std::vector<std::string>>& memberOf = roles.memberOf;
        for (size_t n = 0; n < order.size(); ++n) {
            const size_t i = order[n];
            run.CheckStop();
            host.Progress(static_cast<int>(n + 1), static_cast<int>(rows.size()));
            const std::string group = CellTrim(rows[i], 0);
            if (selection.mode == "CREATE") {
                run.Out({std::string(run.Ase() ? "exec sp_addgroup " : "exec sp_addrole ") + ProcArg(run.server.typeCode, group),
                         "go"});
                if (!run.Ase()) WriteMemberships(run, group, memberOf[i]);
            } else if (selection.mode == "DROP") {
                run.Out(
                    {std::string(run.Ase() ? "exec sp_dropgroup " : "exec sp_droprole ") + ProcArg(run.server.typeCode, group),
                     "go"});
            } else if (selection.mode == "GRANT" || selection.mode == "REVOKE") {
                Status granted = Getgrantrevoke(host, "", group);
                if (!granted) throw DdlStop{granted};
            } else {
                return;
            }
            run.EndObject("", group);
        }
    });
}

// ---- user datatypes ----------------------------------------------------------------------------------

std::vector<std::string> UserDatatypesSql(const DdlServer& server, const std::string& name) {
    std::vector<std::string> sql;
    // The owner of the default or rule bound to the type: it may be another's than the type's.
    const auto boundOwner = [&](const std::string& id) {
        return "(select " + ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") +
               " from sysobjects o where o.id = " + id + ")";
    };
    const std::string bound = ", " + boundOwner("t.tdefault") + ", object_name(t.domain), " + boundOwner("t.domain");
    if (server.IsAse()) {
        sql = {"select t.name, user_name(t.uid), v.name, t.length, t.prec, t.scale, t.allownulls,",
               std::string("object_name(t.tdefault), @@ncharsize, ") +
                   (server.Version() >= 125 ? "@@unicharsize" : "2") + bound};
    } else {
        sql = {"select t.name, " + ObjectOwnerSql(server.typeCode, server.Version(), "t.uid") +
                   ", v.name, t.length, t.prec, t.scale, t.allownulls,",
               "object_name(t.tdefault), 1, 2" + bound};
    }
    sql.insert(sql.end(), {"from systypes t, master..spt_values v",
                           "where t.usertype > 100 and v.low = t.type and v.type = 'J'"});
    if (name != "ALL") sql.push_back("and t.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1");
    return sql;
}

UserDatatype UserDatatypeOf(const OdbcRow& row) {
    UserDatatype t;
    t.name = CellTrim(row, 0);
    t.owner = CellTrim(row, 1);
    t.baseType = CellTrim(row, 2);
    t.length = CellInt(row, 3);
    t.precision = CellInt(row, 4);
    t.scale = CellInt(row, 5);
    t.allowsNulls = CellInt(row, 6) != 0;
    // No default reads as NULL, which CellTrim gives as empty: a default may be named NULL.
    t.defaultName = CellTrim(row, 7);
    if (CellInt(row, 8) > 0) t.ncharSize = static_cast<int>(CellInt(row, 8));
    if (CellInt(row, 9) > 0) t.unicharSize = static_cast<int>(CellInt(row, 9));
    t.defaultOwner = CellTrim(row, 10);
    t.ruleName = CellTrim(row, 11);
    t.ruleOwner = CellTrim(row, 12);
    return t;
}

std::string AddTypeLine(const DdlServer& server, const UserDatatype& type, bool quoted) {
    const std::string text = TypeText(server, type.baseType, type.length, type.precision, type.scale,
                                      type.ncharSize, type.unicharSize);
    return "exec sp_addtype " + (quoted ? SqlLiteral(server.typeCode, type.name) : ProcArg(server.typeCode, type.name)) + "," +
           QuotedStr(text) + "," + (type.allowsNulls ? "'NULL'" : "'NOT NULL'");
}

namespace {

// The default and rule bound to the type, each bound again after it is made.
std::vector<std::string> TypeBindings(const DdlServer& server, const UserDatatype& type) {
    std::vector<std::string> lines;
    const std::string typeArg = ObjectPathArg(server.typeCode, {type.name});
    if (!type.defaultName.empty())
        lines.insert(lines.end(), {"exec sp_bindefault " + BoundObjectArg(server, type.defaultOwner, type.defaultName) +
                                       "," + typeArg,
                                   "go"});
    if (!type.ruleName.empty())
        lines.insert(lines.end(),
                     {"exec sp_bindrule " + BoundObjectArg(server, type.ruleOwner, type.ruleName) + "," + typeArg, "go"});
    return lines;
}

}  // namespace

Status ExtractUserDatatype(DdlHost& host, const std::string& name) {
    DdlRun run(host);
    return RunGenerator([&] {
        DdlResult result = ReadDb(run, UserDatatypesSql(run.server, name), "datatype " + name);
        std::vector<std::string> drop =
            ExplorerDrop("IF EXISTS (select * from " + Db(run) +
                             "..systypes Where name = " + SqlLiteral(run.server.typeCode, name) + ")",
                         "exec sp_droptype " + SqlLiteral(run.server.typeCode, name));
        const std::vector<OdbcRow> rows = AllRows(result);
        if (rows.empty()) {
            run.Unread(drop, "datatype " + name,
                       "definition not read (" +
                           std::string(result.status.ok() ? "not found" : "read failed") + ")");
            return;
        }
        const UserDatatype type = UserDatatypeOf(rows.front());
        run.Out(drop);
        run.Out({AddTypeLine(run.server, type, true), "go"});
        run.Out(TypeBindings(run.server, type));
    });
}

Status ScriptDatatype(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        DdlResult result = ReadDb(run, UserDatatypesSql(run.server, SelectedName(selection)), "datatypes");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const UserDatatype type = UserDatatypeOf(rows[i]);
            if (type.name.empty()) continue;
            if (selection.mode == "CREATE") {
                run.Out({AddTypeLine(run.server, type, false), "go"});
                run.Out(TypeBindings(run.server, type));
            } else if (selection.mode == "DROP") {
                run.Out({"exec sp_droptype " + ProcArg(run.server.typeCode, type.name), "go"});
            } else {
                return;
            }
            run.EndObject(type.owner, type.name);
        }
    });
}

// ---- defaults and rules ------------------------------------------------------------------------------

std::vector<std::string> TextObjectsSql(const DdlServer& server, const std::string& typeCode,
                                        const std::string& owner, const std::string& name) {
    std::vector<std::string> sql{
        "select o.name, " + ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") +
            ", c.text, c.colid",
        "from sysobjects o, syscomments c", "where o.id = c.id and o.type = " + QuotedStr(typeCode)};
    // Made by create default or create rule: on SQL Server a default of no table, on ASE no check
    // constraint (a rule object too); ASE's declared defaults are left out by their text below.
    const std::string made = typeCode == "R"  ? CreatedRuleSql(server.typeCode, "o")
                             : server.IsAse() ? std::string()
                                              : CreatedDefaultSql(server.typeCode, "o", "c.text");
    if (!made.empty()) sql.push_back("and " + made);
    if (!owner.empty() && owner != "ALL")
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "o.uid", owner));
    if (name != "ALL") sql.push_back("and o.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 2, 1, 4");
    return sql;
}

std::vector<TextObject> ReadTextObjects(const DdlServer& server, const std::vector<OdbcRow>& rows) {
    std::vector<TextObject> objects;
    std::vector<std::string> texts;
    std::vector<bool> keep;
    for (const OdbcRow& row : rows) {
        const std::string name = CellRight(row, 0), owner = CellTrim(row, 1);
        if (objects.empty() || objects.back().name != name || objects.back().owner != owner) {
            objects.push_back({owner, name, {}});
            texts.emplace_back();
            // A column's declared default is stored as a default too: its first piece is its clause.
            keep.push_back(!IsDeclaredDefaultText(server.typeCode, Cell(row, 2)));
        }
        texts.back() += Cell(row, 2);
    }
    std::vector<TextObject> kept;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!keep[i]) continue;
        objects[i].lines = SplitTextLines(texts[i]);
        kept.push_back(objects[i]);
    }
    return kept;
}

std::vector<std::string> ColumnBindingsOfSql(const DdlServer& server, bool isDefault, const std::string& owner,
                                             const std::string& name) {
    return {"select " + ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + ", o.name, c.name",
            "from syscolumns c, sysobjects o",
            "where o.type = 'U' and o.id = c.id and c." + std::string(isDefault ? "cdefault" : "domain") +
                " = " + ObjectIdSql(server, owner, name),
            "order by 1, 2, 3"};
}

std::vector<std::string> TypeBindingsOfSql(const DdlServer& server, bool isDefault, const std::string& owner,
                                           const std::string& name) {
    return {"select s.name from systypes s",
            "where s." + std::string(isDefault ? "tdefault" : "domain") + " = " + ObjectIdSql(server, owner, name),
            "order by 1"};
}

namespace {

struct Bindings {
    std::vector<std::string> unbind, bind;
};

// A datatype's binding first: binding the datatype binds its columns that had its old default or rule
// too, and a column bound on its own after it keeps its own.
Bindings ObjectBindings(DdlRun& run, bool isDefault, const TextObject& object) {
    Bindings b;
    const std::string what =
        std::string(isDefault ? "bindings of default " : "bindings of rule ") + object.owner + "." + object.name;
    const std::string bound = BoundObjectArg(run.server, object.owner, object.name);
    const std::string bindProc = isDefault ? "exec sp_bindefault " : "exec sp_bindrule ";
    const std::string unbindProc = isDefault ? "exec sp_unbindefault " : "exec sp_unbindrule ";
    for (const OdbcRow& row :
         AllRows(ReadDb(run, TypeBindingsOfSql(run.server, isDefault, object.owner, object.name), what))) {
        const std::string type = SqlLiteral(run.server.typeCode, CellTrim(row, 0));
        b.unbind.insert(b.unbind.end(), {unbindProc + type, "go"});
        b.bind.insert(b.bind.end(), {bindProc + bound + "," + type, "go"});
    }
    for (const OdbcRow& row :
         AllRows(ReadDb(run, ColumnBindingsOfSql(run.server, isDefault, object.owner, object.name), what))) {
        const std::string column = BoundColumnArg(run.server, CellTrim(row, 0), CellRight(row, 1), CellRight(row, 2));
        b.unbind.insert(b.unbind.end(), {unbindProc + column, "go"});
        b.bind.insert(b.bind.end(), {bindProc + bound + "," + column, "go"});
    }
    return b;
}

std::string TextObjectWhat(bool isDefault, const TextObject& object) {
    return std::string(isDefault ? "default " : "rule ") + object.owner + "." + object.name;
}

// The create text as the catalogue keeps it, for where it goes (DdlRun::CatalogueText): its own name,
// which it could only give in double quotes under quoted_identifier on, stays a name.
std::vector<std::string> CreatedText(const DdlRun& run, const TextObject& object) {
    return InOwnersSchema(run.server, object.owner, run.CatalogueText(object.lines, {object.owner, object.name}));
}

void ExplorerTextObject(DdlRun& run, bool isDefault, const TextObject& object) {
    const std::string qualified = run.Qualified(object.owner, object.name);
    std::vector<std::string> body = ExplorerDrop(
        "IF OBJECT_ID(" + ObjectNameLiteral(run.server, object.owner, object.name) + ") IS NOT NULL",
        std::string(isDefault ? "drop default " : "drop rule ") + qualified);
    if (!run.StoredTextPasses(object.lines, body, TextObjectWhat(isDefault, object))) return;
    const Bindings bindings = ObjectBindings(run, isDefault, object);
    const bool quoted = run.OpenQuoted({object.owner, object.name});
    run.Out(bindings.unbind);
    const std::vector<std::string> text = CreatedText(run, object);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back("go");
    run.Out(WithSetuser(run.server, object.owner, body));
    run.Out(bindings.bind);
    run.CloseQuoted(quoted);
}

}  // namespace

Status ScriptDefaultsAndRules(DdlHost& host, const std::string& kind, const std::string& owner,
                              const std::string& name) {
    DdlRun run(host);
    const bool isDefault = UpperCase(kind) == "DEFAULT";
    const std::string typeCode = isDefault ? "D" : "R";
    const std::string word = isDefault ? "default" : "rule";
    return RunGenerator([&] {
        if (run.settings.form == DdlForm::Explorer) {
            DdlResult result =
                ReadDb(run, TextObjectsSql(run.server, typeCode, owner, name), word + " " + name);
            const std::vector<TextObject> objects = ReadTextObjects(run.server, AllRows(result));
            if (objects.empty()) {
                const std::string qualified = run.Qualified(owner, name);
                run.Unread(ExplorerDrop("IF OBJECT_ID(" + SqlLiteral(run.server.typeCode, qualified) +
                                            ") IS NOT NULL",
                                        "drop " + word + " " + qualified),
                           (owner.empty() ? name : owner + "." + name),
                           "definition not read (" +
                               std::string(result.status.ok() ? "not found" : "read failed") + ")");
                return;
            }
            for (const TextObject& object : objects) ExplorerTextObject(run, isDefault, object);
            return;
        }
        const DdlSelection selection = host.Selection();
        DdlResult result =
            ReadDb(run, TextObjectsSql(run.server, typeCode, selection.owner, SelectedName(selection)),
                   word + "s");
        if (!result.status.ok()) return;
        const std::vector<TextObject> objects = ReadTextObjects(run.server, AllRows(result));
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const TextObject& o : objects) names.push_back(o.name);
            names = DistinctNames(names);
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(objects.size()));
            const TextObject& object = objects[i];
            if (selection.mode == "CREATE") {
                if (!run.StoredTextPasses(object.lines, {}, TextObjectWhat(isDefault, object))) continue;
                const Bindings bindings = ObjectBindings(run, isDefault, object);
                const bool quoted = run.OpenQuoted({object.owner, object.name});
                std::vector<std::string> body = CreatedText(run, object);
                body.push_back("go");
                run.Out(WithSetuser(run.server, object.owner, body));
                run.Out(bindings.bind);
                run.CloseQuoted(quoted);
            } else if (selection.mode == "DROP") {
                // A bound default or rule is not dropped (Msg 3716 on SQL Server).
                run.Out(ObjectBindings(run, isDefault, object).unbind);
                run.OutQuoted({object.owner, object.name},
                              {std::string(isDefault ? "DROP DEFAULT " : "DROP RULE ") +
                                   run.Qualified(object.owner, object.name),
                               "go"});
            } else {
                return;
            }
        }
    });
}

Status ExtractRule(DdlHost& host, const std::string& name) {
    return ScriptDefaultsAndRules(host, "RULE", "", name);
}

// ---- segments ----------------------------------------------------------------------------------------

std::vector<std::string> SegmentDevicesSql(const DdlServer& server, const std::string& database,
                                           long long segment) {
    const std::string bit = "power(2," + IntToStr(segment) + ")";
    return {"select d.name",
            "from master..sysdevices d, master..sysusages du",
            "where " + AseDeviceJoin(server, "du", "d"),
            "and d.status & 2 = 2 and du.dbid = db_id(" + SqlLiteral(server.typeCode, database) + ")",
            "and du.segmap & " + bit + " = " + bit,
            "order by du.lstart"};
}

std::vector<std::string> SegmentLines(const std::string& database,
                                      const std::vector<std::pair<std::string, std::string>>& devices) {
    std::vector<std::string> lines;
    std::string previous;
    for (const auto& [segment, device] : devices) {
        const char* proc = segment == previous ? "Exec sp_extendsegment " : "Exec sp_addsegment ";
        lines.insert(lines.end(),
                     {proc + ProcArg("SYB", segment) + "," + ProcArg("SYB", database) + "," + ProcArg("SYB", device), "go"});
        previous = segment;
    }
    return lines;
}

Status ExtractSegment(DdlHost& host, const std::string& segment, const std::string& number) {
    DdlRun run(host);
    if (!run.Ase()) return Status::Ok();
    return RunGenerator([&] {
        const std::string database = run.server.database;
        std::vector<std::string> drop =
            ExplorerDrop("IF EXISTS (select * from " + Db(run) +
                             "..syssegments Where name = " + QuotedStr(segment) + ")",
                         "exec sp_dropsegment " + ProcArg(run.server.typeCode, segment) + "," + ProcArg(run.server.typeCode, database));
        int id = 0;
        // The number comes from the grid: only a whole number goes into the read.
        if (!TryStrToInt(Trim(number), id) || id < 0 || id > 31) {
            run.Unread(drop, "segment " + segment, "definition not read (segment number '" + number + "')");
            return;
        }
        DdlResult result =
            run.Read(SegmentDevicesSql(run.server, database, id), "", "devices of segment " + segment);
        std::vector<std::pair<std::string, std::string>> devices;
        for (const OdbcRow& row : AllRows(result)) devices.push_back({segment, CellTrim(row, 0)});
        if (devices.empty()) {
            run.Unread(drop, "segment " + segment,
                       "definition not read (" +
                           std::string(result.status.ok() ? "no device" : "read failed") + ")");
            return;
        }
        // sp_addsegment and sp_dropsegment work on the current database.
        run.Out({"use " + Db(run), "go"});
        run.Out(drop);
        run.Out(SegmentLines(database, devices));
    });
}

std::vector<std::string> SegmentsSql(const DdlServer& server, const std::string& segment) {
    std::vector<std::string> sql{"select distinct s.name, v.name",
                                 "from syssegments s, master..sysdevices v, master..sysdatabases db,"
                                 " master..sysusages usg",
                                 "where s.segment > 2 and db.dbid = usg.dbid",
                                 "and " + AseDeviceJoin(server, "usg", "v"),
                                 "and usg.segmap & power(2,s.segment) = power(2,s.segment)",
                                 "and db.name = " + QuotedStr(server.database)};
    if (segment != "ALL") sql.push_back("and s.name = " + QuotedStr(segment));
    sql.push_back("order by 1, 2");
    return sql;
}

std::vector<std::string> DeviceSegmentMapsSql(const DdlServer& server) {
    return {"select v.name, usg.segmap",
            "from master..sysdevices v, master..sysdatabases db, master..sysusages usg",
            "where db.dbid = usg.dbid and " + AseDeviceJoin(server, "usg", "v"),
            "and db.name = " + QuotedStr(server.database), "order by 1"};
}

std::vector<std::string> SystemSegmentDropLines(const std::string& database, const std::vector<OdbcRow>& rows) {
    // Segments 0 (system), 1 (default) and 2 (logsegment) are bits 1, 2 and 4 of a segmap.
    std::map<std::string, long long> maps;
    std::vector<std::string> devices;
    for (const OdbcRow& row : rows) {
        const std::string device = CellTrim(row, 0);
        if (!maps.count(device)) devices.push_back(device);
        maps[device] |= CellInt(row, 1);
    }
    std::vector<std::string> lines;
    for (const std::string& device : devices) {
        const long long map = maps[device];
        // A device of the log alone holds no data segment to take off.
        if ((map & ~4LL) == 0) continue;
        for (const auto& [bit, segment] : {std::pair<long long, const char*>{1, "system"}, {2, "default"}})
            if ((map & bit) == 0)
                lines.insert(lines.end(), {"exec sp_dropsegment " + QuotedStr(segment) + "," + ProcArg("SYB", database) +
                                               "," + ProcArg("SYB", device),
                                           "go"});
    }
    return lines;
}

Status ScriptSegment(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        // SQL Server keeps filegroups, not segments.
        if (!run.Ase()) return;
        DdlResult result = ReadDb(run, SegmentsSql(run.server, SelectedName(selection)), "segments");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        if (selection.mode != "CREATE" && selection.mode != "DROP") return;
        const std::string database = run.server.database;
        size_t i = 0;
        while (i < rows.size()) {
            run.CheckStop();
            const std::string segment = CellTrim(rows[i], 0);
            std::vector<std::pair<std::string, std::string>> devices;
            for (; i < rows.size() && CellTrim(rows[i], 0) == segment; ++i)
                devices.push_back({segment, CellTrim(rows[i], 1)});
            if (selection.mode == "CREATE")
                run.Out(SegmentLines(database, devices));
            else
                run.Out({"exec sp_dropsegment " + ProcArg(run.server.typeCode, segment) + "," + ProcArg(run.server.typeCode, database), "go"});
            run.EndObject("", segment);
        }
        // Where the system and default segments are not: after the user segments, so no device is
        // left without one.
        const std::string name = SelectedName(selection);
        if (selection.mode != "CREATE" || (name != "ALL" && name != "system" && name != "default")) return;
        const std::vector<std::string> drops = SystemSegmentDropLines(
            database, AllRows(ReadDb(run, DeviceSegmentMapsSql(run.server), "segments of the devices")));
        if (drops.empty()) return;
        run.Out(drops);
        run.EndObject("", "default");
    });
}

std::vector<std::string> UserMessagesSql(const DdlServer& server, const std::string& number) {
    std::vector<std::string> sql;
    if (server.IsAse())
        sql = {"select error, description",
               "from " + DdlName(server, server.database) + "..sysusermessages"};
    else
        // SQL Server keeps user messages (numbers above 50000) in master, each with its severity.
        sql = {"select error, description, severity", "from master..sysmessages", "where error > 50000"};
    if (number != "ALL") {
        int n = 0;
        // Only a number goes into the read; any other text selects no message.
        const std::string condition = TryStrToInt(Trim(number), n) ? "error = " + IntToStr(n) : "1 = 0";
        sql.push_back((server.IsAse() ? "where " : "and ") + condition);
    }
    sql.push_back("order by 1");
    return sql;
}

Status ScriptUserMessage(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        DdlResult result =
            ReadDb(run, UserMessagesSql(run.server, SelectedName(selection)), "user messages");
        if (!result.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") return ShowNamesOf(host, rows, 0);
        for (const OdbcRow& row : rows) {
            run.CheckStop();
            const std::string number = IntToStr(CellInt(row, 0));
            if (selection.mode == "CREATE")
                run.Out("EXEC sp_addmessage " + number + "," +
                        (run.Ase() ? "" : IntToStr(CellInt(row, 2)) + ",") + QuotedStr(CellRight(row, 1)));
            else if (selection.mode == "DROP")
                run.Out("EXEC sp_dropmessage " + number);
            else
                return;
            run.EndObject("", number);
        }
    });
}
