#include "schema/source.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "schema/grants.h"
#include "schema/indexes.h"
#include "schema/tablekeys.h"

namespace {

// Functions are three sysobjects types: scalar ('FN'), inline ('IF') and table-valued ('TF').
std::string TypeCondition(const std::string& column, const std::string& typeCode) {
    if (typeCode == "FN") return column + " in ('FN','IF','TF')";
    return column + " = " + QuotedStr(typeCode);
}

}  // namespace

std::vector<std::string> SourceTextSql(const DdlServer& server, const std::string& owner,
                                       const std::string& name, const std::string& typeCode) {
    // SQL Server keeps the settings each module was created under.
    return {std::string("select sc.text, ") + (server.IsAse()
                                                   ? "sc.status & 1"
                                                   : "sc.encrypted, objectproperty(so.id,'IsAnsiNullsOn'), "
                                                     "objectproperty(so.id,'IsQuotedIdentOn')"),
            "from sysobjects so, syscomments sc",
            "where " + TypeCondition("so.type", typeCode) + " and sc.id = so.id",
            "and so.name = " + SqlLiteral(server.typeCode, name),
            "and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "so.uid", owner),
            "order by sc.colid"};
}

SourceText ReadSourceText(const DdlServer& server, const std::vector<OdbcRow>& rows) {
    SourceText source;
    std::string text;
    for (const OdbcRow& row : rows) {
        source.found = true;
        if (CellInt(row, 1) != 0) source.hidden = true;
        text += Cell(row, 0);
    }
    if (!server.IsAse() && !rows.empty()) {
        const OdbcRow& first = rows.front();
        if (!CellIsNull(first, 2)) source.ansiNulls = CellInt(first, 2) != 0;
        if (!CellIsNull(first, 3)) source.quotedIdentifier = CellInt(first, 3) != 0;
    }
    if (!source.hidden) source.lines = SplitTextLines(text);
    return source;
}

namespace {

// What an object needs after its CREATE: a SQL Server view's indexes (an indexed view without them is
// a plain view again); a trigger's state and order (CREATE TRIGGER makes it enabled and of no order).
void WriteObjectCompanions(DdlRun& run, const std::string& typeCode, const std::string& owner,
                           const std::string& name) {
    if (typeCode == "TR") ScriptTriggerState(run, owner, name);
    if (typeCode != "V" || run.Ase()) return;
    ScriptIndexesOfTable(run, owner, name);
}

const char* DropWord(const std::string& typeCode) {
    if (typeCode == "TR") return "Trigger";
    if (typeCode == "V") return "View";
    if (typeCode == "FN") return "Function";
    return "Procedure";
}

}  // namespace

Status ExtractSourceObject(DdlHost& host, const std::string& typeCode, const std::string& owner,
                           const std::string& name) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string qualified = run.Qualified(owner, name);
        std::vector<std::string> sql = SourceTextSql(run.server, owner, name, typeCode);
        if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
        // The batch and what it read are kept for diagnosis, as the work files "xxx99.sql" and "xxx99".
        host.WorkFile("xxx99.sql", sql);
        DdlResult result = run.Read(sql, run.server.database, "source of " + qualified);
        std::vector<std::string> read;
        for (const OdbcRow& row : AllRows(result)) read.push_back(Cell(row, 0));
        host.WorkFile("xxx99", read);
        SourceText source = ReadSourceText(run.server, AllRows(result));
        std::vector<std::string> lines =
            WriteDropBlock("IF OBJECT_ID(" + ObjectNameLiteral(run.server, owner, name) + ") IS NOT NULL",
                           std::string("Drop ") + DropWord(typeCode) + " " + qualified);
        // "Begin" / "End" as the explorer writes them.
        lines[1] = "Begin";
        lines[3] = "End";
        if (!source.found || source.hidden || source.lines.empty()) {
            if (source.hidden) run.Out("--- source is hidden");
            std::string reason = !result.status.ok() ? "read failed"
                                 : source.hidden     ? "source is hidden"
                                                     : "not found";
            run.Unread(lines, Trim(owner) + "." + name, "definition not read (" + reason + ")");
            return;
        }
        if (!run.StoredTextPasses(source.lines, lines, Trim(owner) + "." + name)) return;
        std::vector<std::string> body = lines;
        const std::vector<std::string> text = InOwnersSchema(run.server, owner, source.lines);
        body.insert(body.end(), text.begin(), text.end());
        body.push_back("go");
        const SettingsFrame settings = ModuleSettingsFrame(source.ansiNulls, source.quotedIdentifier);
        run.Out(settings.before);
        run.OutQuoted({owner, name}, WithSetuser(run.server, owner, body));
        run.Out(settings.after);
        WriteObjectCompanions(run, typeCode, owner, name);
    });
}

std::vector<std::string> SourceObjectsSql(const DdlServer& server, const std::string& typeCode,
                                          const std::string& owner, const std::string& name) {
    std::vector<std::string> sql{"select o.name, " +
                                     ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + ", o.id",
                                 "from sysobjects o", "where " + TypeCondition("o.type", typeCode),
                                 "and exists (select 1 from syscomments s where s.id = o.id)"};
    if (!owner.empty() && owner != "ALL")
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "o.uid", owner));
    if (name != "ALL") sql.push_back("and o.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 2, 1");
    return sql;
}

std::vector<std::string> SourceDependenciesSql(const DdlServer& server, const std::string& typeCode) {
    // From 2008 SQL Server records every reference of a module, also to one made after it;
    // sysdepends only those that existed when it was created.
    if (!server.IsAse() && server.Version() >= 20080)
        return {"select d.referencing_id, d.referenced_id",
                "from sys.sql_expression_dependencies d, sysobjects o",
                "where o.id = d.referencing_id and " + TypeCondition("o.type", typeCode),
                "and d.referenced_id is not null"};
    return {"select distinct d.id, d.depid", "from sysdepends d, sysobjects o",
            "where o.id = d.id and " + TypeCondition("o.type", typeCode)};
}

std::vector<size_t> Components(const std::vector<std::vector<size_t>>& dependsOn) {
    const size_t count = dependsOn.size();
    const size_t unseen = static_cast<size_t>(-1);
    std::vector<size_t> index(count, unseen), low(count, 0), component(count, unseen);
    std::vector<bool> onStack(count, false);
    std::vector<size_t> stack;
    std::vector<std::pair<size_t, size_t>> walk;  // item, next edge to follow
    size_t next = 0, components = 0;
    for (size_t root = 0; root < count; ++root) {
        if (index[root] != unseen) continue;
        walk.push_back({root, 0});
        index[root] = low[root] = next++;
        stack.push_back(root);
        onStack[root] = true;
        while (!walk.empty()) {
            auto& [item, edge] = walk.back();
            if (edge < dependsOn[item].size()) {
                const size_t on = dependsOn[item][edge++];
                if (index[on] == unseen) {
                    index[on] = low[on] = next++;
                    stack.push_back(on);
                    onStack[on] = true;
                    walk.push_back({on, 0});
                } else if (onStack[on]) {
                    low[item] = std::min(low[item], index[on]);
                }
                continue;
            }
            const size_t done = item;
            walk.pop_back();
            if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
            if (low[done] != index[done]) continue;
            size_t member;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = false;
                component[member] = components;
            } while (member != done);
            ++components;
        }
    }
    return component;
}

std::vector<size_t> DependencyOrder(size_t count, const std::vector<std::pair<size_t, size_t>>& dependsOn) {
    std::vector<std::vector<size_t>> dependents(count), uses(count);
    std::vector<size_t> waiting(count, 0);
    std::set<std::pair<size_t, size_t>> seen;
    for (const auto& [item, on] : dependsOn) {
        if (item >= count || on >= count || item == on || !seen.insert({item, on}).second) continue;
        dependents[on].push_back(item);
        uses[item].push_back(on);
        ++waiting[item];
    }
    // What a cycle waits for outside itself: it may be broken only once nothing outside it is left
    // to wait for, or an item that uses one of its members would be released with it.
    const std::vector<size_t> component = Components(uses);
    size_t components = 0;
    for (size_t c : component) components = std::max(components, c + 1);
    std::vector<std::vector<size_t>> members(components);
    std::vector<size_t> waitingOutside(components, 0);
    for (size_t item = 0; item < count; ++item) {
        members[component[item]].push_back(item);
        for (size_t on : uses[item])
            if (component[on] != component[item]) ++waitingOutside[component[item]];
    }
    // Ready items in their listed order, so unrelated objects keep the order they were listed in.
    using MinHeap = std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>>;
    MinHeap ready, releasable;
    const auto offer = [&](size_t c) {
        for (size_t m : members[c])
            if (waiting[m] > 0) releasable.push(m);
    };
    for (size_t i = 0; i < count; ++i)
        if (waiting[i] == 0) ready.push(i);
    for (size_t c = 0; c < components; ++c)
        if (waitingOutside[c] == 0) offer(c);
    std::vector<size_t> order;
    order.reserve(count);
    std::vector<bool> placed(count, false);
    while (order.size() < count) {
        if (ready.empty()) {
            // A cycle, which the server would not have let stand: its first listed member goes first,
            // and the rest of it follows as it becomes ready.
            while (!releasable.empty() && placed[releasable.top()]) releasable.pop();
            if (releasable.empty()) break;  // cannot be: some cycle waits on nothing outside it
            ready.push(releasable.top());
            releasable.pop();
        }
        const size_t next = ready.top();
        ready.pop();
        if (placed[next]) continue;
        placed[next] = true;
        order.push_back(next);
        for (size_t d : dependents[next]) {
            if (waiting[d] > 0 && --waiting[d] == 0) ready.push(d);
            if (component[d] != component[next] && --waitingOutside[component[d]] == 0)
                offer(component[d]);
        }
    }
    return order;
}

namespace {

const char* SchemaWord(const std::string& typeCode) {
    if (typeCode == "TR") return "trigger";
    if (typeCode == "V") return "view";
    if (typeCode == "FN") return "function";
    return "procedure";
}

// The text of one object, read in the database on the host's connection.
void WriteSchemaSource(DdlRun& run, const std::string& typeCode, const std::string& owner,
                       const std::string& name) {
    const std::string qualified = run.Qualified(owner, name);
    const std::string literal = ObjectNameLiteral(run.server, owner, name);
    const std::string word = SchemaWord(typeCode);
    std::vector<std::string> sql = SourceTextSql(run.server, owner, name, typeCode);
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
    DdlResult result = run.Read(sql, run.server.database, "source of " + qualified);
    const SourceText source = ReadSourceText(run.server, AllRows(result));
    std::vector<std::string> head{LineComment(qualified, "--------------------------------"),
                                  "if object_id(" + literal + ") is not null",
                                  "begin",
                                  " drop " + word + " " + qualified,
                                  "end",
                                  "go"};
    if (!source.found || source.hidden || source.lines.empty()) {
        if (source.hidden) run.Out("--- source is hidden");
        const std::string reason = !result.status.ok() ? "read failed"
                                   : source.hidden     ? "source is hidden"
                                                       : "not found";
        run.Unread(head, Trim(owner) + "." + name, "definition not read (" + reason + ")");
        return;
    }
    if (!run.StoredTextPasses(source.lines, head, Trim(owner) + "." + name)) return;
    std::vector<std::string> body = head;
    const std::vector<std::string> text = InOwnersSchema(run.server, owner, source.lines);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back("go");
    const SettingsFrame settings = ModuleSettingsFrame(source.ansiNulls, source.quotedIdentifier);
    run.Out(settings.before);
    run.OutQuoted({owner, name}, WithSetuser(run.server, owner, body));
    run.Out(settings.after);
    WriteObjectCompanions(run, typeCode, owner, name);
    run.Out({"if object_id(" + literal + ") is not null", "begin",
             " print " + SqlLiteral(run.server.typeCode, word + " " + qualified + " created") + " ", "end",
             "go"});
    Status granted = Getgrantrevoke(run.host, owner, name, true);
    if (!granted) throw DdlStop{granted};
}

}  // namespace

Status ScriptSourceObject(DdlHost& host, const std::string& typeCode) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    const std::string mode = selection.mode;
    return RunGenerator([&] {
        std::vector<std::string> sql = SourceObjectsSql(run.server, typeCode, selection.owner,
                                                        mode == "SHOW" ? "ALL" : selection.name);
        if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
        DdlResult listed = run.Read(sql, run.server.database, "objects of type " + typeCode);
        if (!listed.status.ok()) return;
        const std::vector<OdbcRow> rows = AllRows(listed);
        if (mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            names = DistinctNames(names);
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        // A view made from another comes after it, and is dropped before it.
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) order[i] = i;
        if (mode == "CREATE" || mode == "DROP") {
            std::vector<std::string> deps = SourceDependenciesSql(run.server, typeCode);
            if (run.settings.useLines)
                deps.insert(deps.begin(), {"use " + run.Name(run.server.database), "go"});
            std::unordered_map<long long, size_t> byId;
            for (size_t i = 0; i < rows.size(); ++i) byId[CellInt(rows[i], 2)] = i;
            std::vector<std::pair<size_t, size_t>> edges;
            for (const OdbcRow& row :
                 AllRows(run.Read(deps, run.server.database, "dependencies of type " + typeCode))) {
                const auto item = byId.find(CellInt(row, 0)), on = byId.find(CellInt(row, 1));
                if (item == byId.end() || on == byId.end()) continue;
                // A drop goes the other way: what uses an object goes first.
                if (mode == "DROP")
                    edges.push_back({on->second, item->second});
                else
                    edges.push_back({item->second, on->second});
            }
            order = DependencyOrder(rows.size(), edges);
        }
        std::unordered_set<std::string> dropped;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            run.CheckStop();
            host.Progress(static_cast<int>(k + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0), owner = CellTrim(rows[i], 1);
            if (mode == "CREATE") {
                WriteSchemaSource(run, typeCode, owner, name);
                run.EndObject(owner, name);
            } else if (mode == "DROP") {
                const char* word = typeCode == "P"    ? "DROP PROC "
                                   : typeCode == "TR" ? "DROP TRIGGER "
                                   : typeCode == "V"  ? "DROP VIEW "
                                                      : "DROP FUNCTION ";
                const std::string line = word + run.Qualified(owner, name);
                if (!dropped.insert(line).second) continue;
                run.OutQuoted({owner, name}, {line, "go"});
            } else if ((mode == "GRANT" || mode == "REVOKE") && typeCode != "TR") {
                Status granted = Getgrantrevoke(host, owner, name);
                if (!granted) throw DdlStop{granted};
            } else {
                return;
            }
        }
    });
}
