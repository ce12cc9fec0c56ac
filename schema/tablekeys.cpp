#include "schema/tablekeys.h"

#include "common/sqltext/asetriggers.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/keycolumns.h"

namespace {

std::string TableCondition(const DdlServer& server, const std::string& owner, const std::string& table,
                           const std::string& column) {
    return column + " = " + ObjectIdSql(server, owner, table);
}

std::string ArgList(const std::vector<std::string>& columns) {
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i) list += (i ? "," : "") + ProcArg("SYB", columns[i]);
    return list;
}

}  // namespace

std::vector<std::string> PrimaryKeyRowsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table) {
    return {"select key1,key2,key3,key4,key5,key6,key7,key8", "from syskeys where type = 1",
            "and " + TableCondition(server, owner, table, "id")};
}

std::vector<std::string> ForeignKeyRowsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table) {
    return {"select object_name(depid),key1,key2,key3,key4,key5,key6,key7,key8",
            "from syskeys where type = 2", "and " + TableCondition(server, owner, table, "id")};
}

std::vector<long long> KeyIdsOf(const OdbcRow& row, size_t first) {
    std::vector<long long> ids;
    for (size_t i = first; i < row.size(); ++i) {
        long long id = CellInt(row, i);
        if (id != 0) ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> DefaultBindingsSql(const DdlServer& server, const DdlSettings& settings,
                                            const std::string& owner, const std::string& table) {
    return {"select distinct 'dfltname'=object_name(c.cdefault)," +
                ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + ",c.name",
            "from syscolumns c, sysobjects o,syscomments t", "where c.cdefault > 0", "and c.cdefault= o.id",
            "and " + TableCondition(server, owner, table, "c.id"), "and t.id = c.cdefault and t.colid = 1",
            // A default made by create default, never a column's declared one.
            "and " + CreatedDefaultSql(server.typeCode, "o", "t.text"), "order by 1"};
}

std::vector<std::string> RuleBindingsSql(const DdlServer& server, const std::string& owner,
                                         const std::string& table) {
    std::vector<std::string> sql = {
        "select 'column'=a.name,'rule'=r.name," + ObjectOwnerSql(server.typeCode, server.Version(), "r.uid"),
        "from syscolumns a, sysobjects c, sysobjects r", "where c.type = 'U' and a.id = c.id",
        "and " + TableCondition(server, owner, table, "c.id"), "and r.id = a.domain"};
    // On ASE the domain also names a column's check constraint, declared with the table: only a rule
    // made by create rule is bound.
    if (const std::string made = CreatedRuleSql(server.typeCode, "r"); !made.empty()) sql.push_back("and " + made);
    sql.push_back("order by a.colid");
    return sql;
}

std::string BoundObjectArg(const DdlServer& server, const std::string& owner, const std::string& name) {
    return ObjectPathArg(server.typeCode, {Trim(owner), name});
}

std::string BoundColumnArg(const DdlServer& server, const std::string& owner, const std::string& table,
                           const std::string& column) {
    return ObjectPathArg(server.typeCode, {Trim(owner), table, column});
}

std::vector<std::string> PrimaryKeyLines(const std::string& table,
                                         const std::vector<std::string>& columns) {
    return {"exec sp_primarykey " + QuotedStr(table) + "," + ArgList(columns), "go"};
}

std::vector<std::string> ForeignKeyLines(const std::string& table, const std::string& referenced,
                                         const std::vector<std::string>& columns) {
    return {"exec sp_foreignkey " + QuotedStr(table) + "," + QuotedStr(referenced) + "," + ArgList(columns),
            "go"};
}

std::vector<std::string> DefaultBindingLines(const DdlServer& server, const std::string& defaultOwner,
                                             const std::string& defaultName, const std::string& tableOwner,
                                             const std::string& table, const std::string& column) {
    return {"exec sp_bindefault " + BoundObjectArg(server, defaultOwner, defaultName) + "," +
                BoundColumnArg(server, tableOwner, table, column),
            "go"};
}

std::vector<std::string> RuleBindingLines(const DdlServer& server, const std::string& ruleOwner,
                                          const std::string& rule, const std::string& tableOwner,
                                          const std::string& table, const std::string& column) {
    return {"exec sp_bindrule " + BoundObjectArg(server, ruleOwner, rule) + "," +
                BoundColumnArg(server, tableOwner, table, column),
            "go"};
}

namespace {

// All primary-key rows of the table give one statement. False when the table has none.
bool WritePrimaryKey(DdlRun& run, const std::string& owner, const std::string& table) {
    const std::string what = "primary key of " + owner + "." + table;
    DdlResult rows = run.Read(PrimaryKeyRowsSql(run.server, owner, table), run.server.database, what);
    std::vector<long long> ids;
    for (const OdbcRow& row : AllRows(rows)) {
        std::vector<long long> rowIds = KeyIdsOf(row, 0);
        ids.insert(ids.end(), rowIds.begin(), rowIds.end());
    }
    if (ids.empty()) return false;
    ColumnNames names = ResolveColumnIds(run, owner, table, ids);
    if (!names.status.ok())
        run.Unread(PrimaryKeyLines(table, {}), what, "columns not read (" + names.status.message() + ")");
    else
        run.Out(PrimaryKeyLines(table, names.names));
    return true;
}

// Each foreign-key row gives its own statement; `onlyTo` keeps the keys to one referenced table.
// False when there was no such key.
bool WriteForeignKeys(DdlRun& run, const std::string& owner, const std::string& table,
                      const std::string* onlyTo) {
    bool found = false;
    const std::string what = "foreign keys of " + owner + "." + table;
    DdlResult rows = run.Read(ForeignKeyRowsSql(run.server, owner, table), run.server.database, what);
    for (const OdbcRow& row : AllRows(rows)) {
        run.CheckStop();
        std::string referenced = CellRight(row, 0);
        if (onlyTo && referenced != *onlyTo) continue;
        std::vector<long long> ids = KeyIdsOf(row, 1);
        if (ids.empty()) continue;
        found = true;
        ColumnNames names = ResolveColumnIds(run, owner, table, ids);
        if (!names.status.ok()) {
            run.Unread(ForeignKeyLines(table, referenced, {}),
                       "foreign key of " + owner + "." + table + " to " + referenced,
                       "columns not read (" + names.status.message() + ")");
            continue;
        }
        run.Out(ForeignKeyLines(table, referenced, names.names));
    }
    return found;
}

}  // namespace

void ScriptTableKeys(DdlRun& run, const std::string& owner, const std::string& table) {
    if (!run.Ase()) return;
    WritePrimaryKey(run, owner, table);
    WriteForeignKeys(run, owner, table, nullptr);
}

void ScriptDefaultBindings(DdlRun& run, const std::string& owner, const std::string& table) {
    DdlResult rows = run.Read(DefaultBindingsSql(run.server, run.settings, owner, table),
                              run.server.database, "default bindings of " + owner + "." + table);
    for (const OdbcRow& row : AllRows(rows)) {
        std::string name = CellRight(row, 0);
        if (name.empty()) continue;
        run.Out(DefaultBindingLines(run.server, CellRight(row, 1), name, owner, table, CellRight(row, 2)));
    }
}

void ScriptRuleBindings(DdlRun& run, const std::string& owner, const std::string& table) {
    DdlResult rows = run.Read(RuleBindingsSql(run.server, owner, table), run.server.database,
                              "rule bindings of " + owner + "." + table);
    for (const OdbcRow& row : AllRows(rows))
        run.Out(RuleBindingLines(run.server, CellRight(row, 2), CellRight(row, 1), owner, table, CellRight(row, 0)));
}

void ScriptTableCompanions(DdlRun& run, const std::string& owner, const std::string& table) {
    ScriptTableKeys(run, owner, table);
    ScriptDefaultBindings(run, owner, table);
    ScriptRuleBindings(run, owner, table);
    ScriptCheckStates(run, owner, table);
}

std::vector<std::string> TriggerStateSql(const DdlServer& server, const std::string& owner,
                                         const std::string& trigger) {
    const std::string tableOwner = ObjectOwnerSql(server.typeCode, server.Version(), "t.uid");
    const std::string id = ObjectIdSql(server, owner, trigger);
    if (server.IsAse())
        return {"select " + tableOwner + ",t.name,",
                "case when " + AseTriggerDisabledSql(server.Version(), "t", "o") +
                    " then 1 else 0 end,0,0,0,0,0,0",
                "from sysobjects o, sysobjects t", "where o.id = " + id + " and t.id = o.deltrig"};
    // A trigger's first or last place came with 2000.
    std::string order = "0,0,0,0,0,0";
    if (server.Version() >= 20000) {
        order.clear();
        for (const char* action : {"Insert", "Update", "Delete"})
            for (const char* place : {"First", "Last"})
                order += std::string(order.empty() ? "" : ",") + "objectproperty(o.id,'ExecIs" + place + action +
                         "Trigger')";
    }
    return {"select " + tableOwner + ",t.name,objectproperty(o.id,'ExecIsTriggerDisabled')," + order,
            "from sysobjects o, sysobjects t", "where o.id = " + id + " and t.id = o.parent_obj"};
}

std::vector<std::string> TriggerStateLines(const DdlServer& server, const std::string& owner,
                                           const std::string& trigger, const OdbcRow& row) {
    std::vector<std::string> lines;
    if (CellInt(row, 2) != 0)
        lines.insert(lines.end(), {TriggerSwitchSql(server.typeCode, server.ScriptVersion(), CellRight(row, 0),
                                                    CellRight(row, 1), owner, trigger, false),
                                   "go"});
    if (server.IsAse()) return lines;
    const char* const actions[] = {"INSERT", "UPDATE", "DELETE"};
    for (size_t i = 0; i < 6; ++i) {
        if (CellInt(row, 3 + i) == 0) continue;
        lines.insert(lines.end(), {"exec sp_settriggerorder " + BoundObjectArg(server, owner, trigger) + ", " +
                                       (i % 2 == 0 ? "'First'" : "'Last'") + ", " + QuotedStr(actions[i / 2]),
                                   "go"});
    }
    return lines;
}

void ScriptTriggerState(DdlRun& run, const std::string& owner, const std::string& trigger) {
    const DdlResult read = run.Read(TriggerStateSql(run.server, owner, trigger), run.server.database,
                                    "state of trigger " + owner + "." + trigger);
    for (const OdbcRow& row : AllRows(read))
        run.OutQuoted({owner, trigger, CellRight(row, 0), CellRight(row, 1)},
                      TriggerStateLines(run.server, owner, trigger, row));
}

Status ExtractPrimaryKey(DdlHost& host, const std::string& owner, const std::string& table) {
    DdlRun run(host);
    return RunGenerator([&] {
        if (!WritePrimaryKey(run, owner, table))
            run.Unread(PrimaryKeyLines(table, {}), "primary key of " + owner + "." + table, "no key found");
    });
}

Status ExtractForeignKey(DdlHost& host, const std::string& owner, const std::string& table,
                         const std::string& referenced) {
    DdlRun run(host);
    return RunGenerator([&] {
        if (!WriteForeignKeys(run, owner, table, &referenced))
            run.Unread(ForeignKeyLines(table, referenced, {}),
                       "foreign key of " + owner + "." + table + " to " + referenced, "no key found");
    });
}
