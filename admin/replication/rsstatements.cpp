#include "admin/replication/rsstatements.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/rsdefinition.h"

namespace {

std::vector<std::string> RsNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(RsName(n));
    return out;
}

bool CharKind(const std::string& type) {
    const std::string t = UpperCase(type);
    return HoldsText(t, "CHAR") || HoldsText(t, "BINARY");
}
bool TextKind(const std::string& type) {
    const std::string t = UpperCase(type);
    return HoldsText(t, "TEXT") || HoldsText(t, "IMAGE") || HoldsText(t, "RAWOBJECT");
}

std::string Cell(const RsGrid& grid, size_t row, int col) {
    if (row >= grid.size() || col >= static_cast<int>(grid[row].size())) return "";
    return grid[row][col];
}

std::string JoinComma(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    return out;
}

// "(", the first name, "," + each further one, ")", each on its own line.
void AddNameList(RsLines& out, const std::string& head, const std::vector<std::string>& names) {
    if (names.empty()) return;
    out.push_back(head);
    out.push_back("(");
    out.push_back(names[0]);
    for (size_t i = 1; i < names.size(); ++i) out.push_back("," + names[i]);
    out.push_back(")");
}

std::string AfterArrow(const std::string& cell) {
    const size_t p = cell.find("->");
    return p == std::string::npos ? cell : cell.substr(p + 2);
}

}  // namespace

RsLines CloseRsBatch(const RsLines& lines) {
    RsLines out = lines;
    if (out.size() <= 1 || UpperCase(out.back()) != "GO") out.push_back("go");
    return out;
}

RsLines UnsentScript(const RsLines& pane) {
    size_t start = 0;
    for (size_t i = 0; i < pane.size(); ++i)
        if (UpperCase(Trim(pane[i])) == UpperCase(kRsResultEndMarker)) start = i + 1;
    RsLines out;
    for (size_t i = start; i < pane.size(); ++i) {
        if (UpperCase(Trim(pane[i])) == UpperCase(kRsResultMarker)) break;
        out.push_back(pane[i]);
    }
    return out;
}

RsLines DbRepDefListQuery(const std::string& server) {
    return {"select distinct r.dbrepname,d.dsname,d.dbname,r.requestdate",
            "from rs_dbreps r,rs_sites i,rs_databases d ",
            "where r.prsid = i.id ",
            "and   i.name = " + QuotedStr(server),
            "and d.dbid = r.dbid ",
            "order by 1"};
}

RsLines DbRepDefReadQuery(const std::string& server, const std::string& name) {
    return {"select distinct r.dbrepname,d.dsname,d.dbname,isnull(t.name,'zzzz'),",
            "'isddl'=(r.status & 256),'isfunc'=((r.status/4)%4),'istran'=((r.status/16)%4),"
            "'issys'=((r.status/64)%4),'istbl'=(r.status %4),t.type ",
            "from rs_dbreps r,rs_dbsubsets t,rs_sites i ,rs_databases d ",
            "where r.dbrepname = " + QuotedStr(name),
            "and   r.dbrepid *= t.dbrepid  ",
            "and   i.id = r.prsid ",
            "and i.name = " + QuotedStr(server),
            "and d.dbid = r.dbid   "};
}

namespace {
RsLines RepDefListTail(const std::string& server) {
    // "=", not "like": a prefix match shows RS10's definitions under RS1.
    return {"from rs_objects o, rs_databases d,rs_sites s",
            "where o.ownertype='U' --and d.ptype !='L'",
            "and o.dbid = d.dbid",
            "and d.prsid = s.id",
            "and s.name = " + QuotedStr(server),
            "and o.objtype ='R'",
            "order by 1"};
}
}  // namespace

RsLines RepDefListQuery(const std::string& server) {
    RsLines q = {
        "select distinct o.objname,o.crdate,'primary table'=o.phys_tablename,'replicate "
        "table'=o.deliver_as_name,"
        "d.dsname,d.dbname"};
    for (const std::string& l : RepDefListTail(server)) q.push_back(l);
    return q;
}

RsLines RepDefLoopQuery(const std::string& server) {
    RsLines q = {
        "select distinct o.objname,d.dsname,'primary table'=o.phys_tablename,'replicate "
        "table'=o.deliver_as_name,"
        "d.dsname,d.dbname"};
    for (const std::string& l : RepDefListTail(server)) q.push_back(l);
    return q;
}

RsLines PublicationListQuery(const std::string& server) {
    return {"select p.pubname,d.dsname,d.dbname,'create_date'=p.requestdate",
            ",'status'= case when p.status = 0 then 'Invalid' when p.status = 1 then 'Valid' end",
            "from rs_publications p, rs_databases d,rs_sites s",
            "where p.pdbid = d.dbid ",
            "and p.prsid = s.id ",
            "and d.ptype='A' ",
            "and s.name =" + QuotedStr(server),
            "order by 1"};
}

RsLines RepDefReadQuery(const std::string& server, const std::string& name) {
    return ReplicationDefinitionQuery(RsDefinitionKind::Table, "", server, name, "", "", true);
}

RsLines DropAllRepDefsQuery(const std::string& server, const std::string& pserver,
                            const std::string& pdatabase) {
    return {"select distinct d.dsname,d.dbname,o.objname",
            "from rs_columns c,rs_objects o,rs_databases d,rs_tvalues v,rs_sites s",
            "where 1=1 --o.prsid = c.prsid ",
            "and o.objid = c.objid ",
            "and o.dbid = d.dbid ",
            "and c.coltype = v.value",
            "and v.type='DT'",
            "and o.objtype ='R'",
            "and d.prsid = s.id ",
            "and s.name = " + QuotedStr(server),
            "and d.dsname = " + QuotedStr(pserver),
            "and d.dbname = " + QuotedStr(pdatabase),
            "order by 3"};
}

namespace {
RsLines DbSubscriptionBody() {
    return {"select distinct  A.subname,'RDS'=DR.dsname,'RDB'=DR.dbname,'RRS'=CR.name,",
            "'Status at RRS ' = ",
            "case /* Test order is important */ ",
            "when (A.status & 196608) != 0  then 'Dropping'",
            "when (A.status & 16)     != 0  then 'Valid'",
            "when (A.status & 8) != 0 \tthen 'Validating'",
            "when (A.status & 4) != 0 \tthen 'Active'",
            "when (A.status & 2) != 0 \tthen 'Activating'",
            "when (A.status & 1) != 0 \tthen 'Defined'",
            "else 'Unknown'",
            "end,",
            "'RepDef' = B.dbrepname, ",
            "'PDS' = DP.dsname , 'PDB'= DP.dbname,",
            "'PRS'=CP.name,'Status at PRS' = ",
            "case\t\t\t/* Test order is important */ ",
            "when (A.status & 2048) != 0 \t\tthen 'Valid'",
            "when (A.status & 1024) != 0 \t\tthen 'Active'",
            "when (A.status & 512) != 0 \t    then 'Activating'",
            "when (A.status & 256) != 0 \t\tthen 'Defined'",
            "else 'Unknown'",
            "end,",
            "'Method'=",
            "case ",
            "when (A.method & 256) != 0 then 'Bulk Create'",
            "when (A.method & 512) != 0  then 'Use Dump Marker'",
            "else 'Bulk'",
            "end,",
            "'Trunc. Table ' = ",
            "case  ",
            "when (A.status & 1073741824) != 0 \tthen 'Yes' else 'No'",
            "end, ",
            "'Creation Date'\t= A.requestdate ",
            "from rs_subscriptions A,rs_dbreps B,rs_sites CP,rs_sites CR, ",
            "rs_databases DP,rs_databases DR ",
            "where (A.type & 64) != 0  ",
            "and A.objid = B.dbrepid ",
            "and A.dbid = DR.dbid  ",
            "and A.pdbid = DP.dbid ",
            "and DR.prsid = CR.id  ",
            "and DP.prsid = CP.id  "};
}

RsLines SubscriptionBody(const std::string& server, bool reading) {
    RsLines q;
    if (reading) {
        q.push_back(
            "select distinct s.subname,'RDS'=d.dsname,'RDB'=d.dbname,u.username,'table'=o.phys_tablename,"
            "'repdef'=o.objname");
        q.push_back(",'PDS'=dd.dsname,'PDB'=dd.dbname,'PRS'=ii.name");
    } else {
        q.push_back(
            "select distinct s.subname,'RDS'=d.dsname,'RDB'=d.dbname,u.username,'repdef'=o.objname,"
            "'table'=o.phys_tablename");
        q.push_back(",'PDS'=dd.dsname,'PDB'=dd.dbname,'PRS'=ii.name,'create_date'=s.requestdate ");
    }
    q.push_back(
        ",'type'=case when type = 0 then 'subscription' when type = 1 then 'range ' when type = 2 then "
        "'equality'");
    q.push_back(
        "when type = 4 then 'table' when type = 8 then 'publication ' when type = 64 then 'database'");
    q.push_back("when type = 128 then 'artical' end");
    if (!reading)
        q.push_back(
            ",'recovery_status'=case when recovering = 0 then 'ok' when recovering = 1 then 'recovering' "
            "when recovering = 2 then 'pending' end");
    q.push_back(
        ",'method'=case when method = 0 then 'default' when method = 1 then 'atomic' when method = 2 then "
        "'bulk'");
    q.push_back(
        "when method = 4 then 'suspend' when method = 8 then 'incremental' when method =16 then "
        "'non-atomic' ");
    q.push_back("when method =128 then 'Bulk materialization with suspended standby DSI' end");
    if (!reading) q.push_back(",'A/C' = substring(isnull(convert(char(1), robj.attributes), '0'), 1, 3)");
    q.push_back(",'TruncTable'=case when (s.status &1073741824) != 1073741824 then 'No' else 'Yes' end");
    q.push_back(",'status'=case when (s.status &196608) != 0 then 'dropping'");
    q.push_back("when (s.status &16) != 0 then 'valid' when (s.status &8) != 0 then 'validating'");
    q.push_back("when (s.status &4) != 0 then 'active' when (s.status &2) != 0 then 'activating'");
    q.push_back("when (s.status &1) != 0 then 'defined' else 'unknown' end");
    q.push_back("from rs_subscriptions s, rs_objects o,");
    q.push_back("rs_sites i, rs_databases d,rs_users u,rs_repobjs robj,");
    q.push_back("rs_sites ii, rs_databases dd");
    q.push_back("where s.objid = o.objid ");
    q.push_back("and   s.dbid  = d.dbid ");
    q.push_back("and   i.name = " + QuotedStr(server) + "  ");
    q.push_back("and   d.prsid = i.id  ");
    q.push_back("and   u.uid = s.rownerid  ");
    q.push_back("and   s.objid *= robj.objid");
    q.push_back("and   s.dbid  *= robj.dbid ");
    q.push_back("and   o.dbid  = dd.dbid and o.prsid = ii.id ");
    return q;
}
}  // namespace

RsLines DbSubscriptionQuery() {
    RsLines q = DbSubscriptionBody();
    q.push_back("order by 1");
    return q;
}

RsLines DbSubscriptionReadQuery(const std::string& name) {
    RsLines q = DbSubscriptionBody();
    q.push_back("and A.subname = " + QuotedStr(name));
    q.push_back("order by 1");
    return q;
}

RsLines SubscriptionListQuery(const std::string& server) {
    RsLines q = SubscriptionBody(server, false);
    q.push_back("order by 1");
    return q;
}

RsLines SubscriptionReadQuery(const std::string& server, const std::string& name) {
    RsLines q = SubscriptionBody(server, true);
    q.push_back("and   s.subname = " + QuotedStr(name));
    q.push_back("order by 1");
    return q;
}

RsLines PrimaryDatabasesQuery() { return {"select name from sysdatabases ", "order by 1"}; }

RsLines ObjectNamesQuery(bool procedures) {
    return {procedures ? "select name from sysobjects where type = 'P'"
                       : "select name from sysobjects where type = 'U'",
            "order by 1"};
}

RsLines TableListQuery(const std::string& owner) {
    RsLines q = {"select name from sysobjects where type in ('U') "};
    if (!owner.empty()) q.push_back("and user_name(uid)=" + QuotedStr(owner));
    q.push_back("order by 1");
    return q;
}

RsLines OwnerListQuery() {
    return {"select distinct user_name(uid)name from sysobjects where type in ('U') ", "order by 1"};
}

RsLines MarkedTablesQuery() {
    return {"select name,type,'owner_on' ",
            "from sysobjects",
            "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 4096",
            "union",
            "select name,type,'owner_off' ",
            "from sysobjects",
            "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 0",
            "order by 1"};
}

RsLines TableColumnsQuery(const std::string& table, const std::string& owner) {
    RsLines q = {"select 'column'=" + WholeNameSql("SYB", "a.name") +
                     ",'datatype'=" + WholeNameSql("SYB", "b.name") +
                     ",a.length,a.prec,"
                     "a.scale,a.colid",
                 "From syscolumns a,systypes b,sysobjects c ",
                 "where c.type = 'U' and a.id = c.id and a.usertype = b.usertype and a.usertype <= 100",
                 "and b.name != 'timestamp'", "and c.name = " + QuotedStr(table)};
    if (!owner.empty()) q.push_back("and user_name(c.uid) = " + QuotedStr(owner));
    q.push_back("union");
    q.push_back("select 'column'=" + WholeNameSql("SYB", "a.name") +
                ",'datatype'=" + WholeNameSql("SYB", "v.name") +
                ",a.length,a.prec,"
                "a.scale,a.colid");
    q.push_back("From syscolumns a,systypes b,sysobjects c,master..spt_values v ");
    q.push_back("where c.type = 'U' and a.id = c.id and a.usertype = b.usertype and a.usertype > 100");
    q.push_back("and c.name = " + QuotedStr(table));
    if (!owner.empty()) q.push_back("and user_name(c.uid) = " + QuotedStr(owner));
    q.push_back("and b.type = v.low and v.type = 'J' ");
    q.push_back("and v.name != 'timestamp'");
    q.push_back("order by a.colid");
    return q;
}

RsLines DeclaredKeyQuery(const std::string& table, const std::string& owner) {
    // A key's unused places are NULL: marked, so a column named "NULL" is told from them.
    std::string keys;
    for (int k = 1; k <= 8; ++k)
        keys += (k > 1 ? "," : "") + ClientNullMarkedSql("col_name(s.id,s.key" + std::to_string(k) + ")");
    RsLines q = {"select " + keys + " from syskeys s, sysobjects o ", "where s.id = o.id and s.type = 1",
                 "and o.name = " + QuotedStr(table)};
    if (!owner.empty()) q.push_back("and user_name(o.uid) = " + QuotedStr(owner));
    return q;
}

RsLines UniqueIndexQuery(const std::string& table, const std::string& owner) {
    RsLines q = {"select min(i.indid) from sysindexes i, sysobjects o",
                 "where i.id = o.id and i.indid > 0 and (i.status & 2 )= 2",
                 "and o.name = " + QuotedStr(table)};
    if (!owner.empty()) q.push_back("and user_name(o.uid) = " + QuotedStr(owner));
    return q;
}

RsLines IndexColumnsQuery(const std::string& table, const std::string& owner, const std::string& indexId) {
    // With the owner, so another owner's table of the same name does not give its columns.
    const std::string object = QuotedStr(owner.empty() ? table : owner + "." + table);
    RsLines q;
    for (int k = 1; k <= 16; ++k)
        q.push_back("select " + ClientNullMarkedSql("index_col(" + object + "," + indexId + "," +
                                                    std::to_string(k) + ")"));
    return q;
}

std::string DbRepDefFlagWord(const DbRepDefFlags& f) {
    std::string w;
    for (bool b : {f.ddl, f.functions, f.transactions, f.sysProcs, f.tables}) w += b ? "T" : "F";
    return w;
}

RsLines DbRepDefCreateText(const DbRepDefInput& in) {
    RsLines out = {"create database replication definition " + RsName(in.name),
                   "with primary at " + RsAt(in.pserver, in.pdatabase)};
    if (in.flags.ddl) out.push_back("replicate DDL");
    // Each set as its box says, as Alter reads the boxes: a definition replicates every set unless it
    // says otherwise.
    const std::pair<bool, const char*> sets[] = {{in.flags.functions, "functions"},
                                                 {in.flags.transactions, "transactions"},
                                                 {in.flags.sysProcs, "system procedures"}};
    for (const auto& [on, set] : sets)
        out.push_back(std::string(on ? "replicate " : "not replicate ") + set);
    if (!in.flags.tables)
        out.push_back("not replicate tables");
    else if (in.selection.empty())
        out.push_back("replicate tables");
    else
        AddNameList(out, "replicate tables in ", RsNames(in.selection));
    return RsCheckedStatement(out);
}

RsLines DbRepDefAlterText(const DbRepDefInput& in, const std::string& remembered) {
    std::vector<std::string> takeOut, add;
    for (const std::string& n : in.source)
        if (n.rfind("->", 0) == 0) takeOut.push_back(n.substr(2));
    for (const std::string& n : in.selection)
        if (n.rfind("->", 0) == 0) add.push_back(n.substr(2));
    const std::string now = DbRepDefFlagWord(in.flags);
    const auto boxChanged = [&](size_t i) { return remembered.size() <= i || now[i] != remembered[i]; };
    // The server takes one clause per alter command: each change is a command of its own.
    std::vector<RsLines> clauses;
    const auto clause = [&](RsLines lines) {
        if (!lines.empty()) clauses.push_back(std::move(lines));
    };
    RsLines names;
    AddNameList(names, "not replicate tables in ", RsNames(takeOut));
    clause(names);
    if (boxChanged(0)) clause({in.flags.ddl ? "replicate DDL" : "not replicate DDL"});
    const std::pair<bool, const char*> sets[] = {{in.flags.functions, "functions"},
                                                 {in.flags.transactions, "transactions"},
                                                 {in.flags.sysProcs, "system procedures"}};
    for (size_t i = 0; i < 3; ++i)
        if (boxChanged(i + 1))
            clause({std::string(sets[i].first ? "replicate " : "not replicate ") + sets[i].second});
    names.clear();
    AddNameList(names, "replicate tables in ", RsNames(add));
    // Tables switched on with names picked are replicated in that list; without names, all of them.
    if (boxChanged(4) && (!in.flags.tables || names.empty()))
        clause({in.flags.tables ? "replicate tables" : "not replicate tables"});
    clause(names);
    RsLines out;
    for (const RsLines& c : clauses) {
        if (!out.empty()) out.push_back("go");
        out.push_back("alter database replication definition " + RsName(in.name));
        out.push_back("with primary at " + RsAt(in.pserver, in.pdatabase));
        out.insert(out.end(), c.begin(), c.end());
    }
    return RsCheckedStatement(out);
}

RsLines DbRepDefDropText(const DbRepDefInput& in) {
    return RsCheckedStatement({"drop database replication definition " + RsName(in.name),
                               "with primary at " + RsAt(in.pserver, in.pdatabase), "go"});
}

const std::vector<std::string>& RepDefGridTitles() {
    static const std::vector<std::string> t = {"Sr#",          "TableColumn",  "RepDefColumn",
                                               "DataType",     "Length",       "IsNULL",
                                               "IsPrimaryKey", "IsSearchable", "TextReplicateWhen"};
    return t;
}

std::vector<std::string> RepDefOptionWords(const RepDefOptions& o) {
    return {o.standbyAll ? "SSAT" : "SSAF", o.standbyRepDef ? "SSBT" : "SSBF", o.minimal ? "RCAT" : "RCAF",
            o.all ? "RCBT" : "RCBF"};
}

RsLines RepDefCreateText(const RepDefInput& in, const RsGrid& grid, bool create) {
    RsLines out;
    if (create) {
        out.push_back("----- 'creating replication definition < " + in.name + " >'");
        out.push_back("create replication definition " + RsName(in.name));
        out.push_back("with primary at " + RsAt(in.pserver, in.pdatabase));
        const std::string owner = Trim(in.owner);
        if (in.owner == in.rowner && in.table == in.rtable &&
            (owner.empty() || UpperCase(owner) == "DBO")) {
            out.push_back(RsTableNamedClause("all tables", "", in.table));
        } else {
            out.push_back(RsTableNamedClause("primary table", in.owner, in.table));
            out.push_back(RsTableNamedClause("replicate table", in.rowner, in.rtable));
        }
        for (size_t r = 1; r < grid.size(); ++r) {
            const std::string tc = Cell(grid, r, kTableCol);
            if (Trim(tc).empty()) break;
            const std::string rc = Cell(grid, r, kRepDefCol), dt = Cell(grid, r, kDataType);
            std::string line = std::string(r == 1 ? "(\t" : "\t,") + RsQuotedName(tc);
            line += tc == rc ? "  " : "  as " + RsName(rc) + " ";
            line += dt;
            if (CharKind(dt))
                line += "(" + Cell(grid, r, kLength) + ")";
            else if (TextKind(dt))
                line += " NULL";
            out.push_back(line);
        }
        out.push_back(")");
        std::vector<std::string> keys, searchable, ifChanged, always;
        for (size_t r = 1; r < grid.size(); ++r) {
            const std::string tc = RsName(Cell(grid, r, kTableCol));
            if (!Trim(Cell(grid, r, kIsKey)).empty()) keys.push_back(tc);
            if (!Trim(Cell(grid, r, kSearchable)).empty()) searchable.push_back(tc);
            const std::string when = Trim(Cell(grid, r, kTextWhen));
            if (when == "replicate_if_changed") ifChanged.push_back(tc);
            if (when == "always_replicate") always.push_back(tc);
        }
        // The clauses in the order of the command's syntax: the server refuses them out of it.
        if (!keys.empty()) out.push_back("primary key (" + JoinComma(keys) + ")");
        if (!searchable.empty()) out.push_back("searchable columns (" + JoinComma(searchable) + ")");
        if (in.options.standbyAll) out.push_back("send standby all columns ");
        if (in.options.standbyRepDef) out.push_back("send standby replication definition columns ");
        if (in.options.minimal) out.push_back("replicate minimal columns ");
        if (in.options.all) out.push_back("replicate all columns ");
        if (!ifChanged.empty()) out.push_back("replicate_if_changed (" + JoinComma(ifChanged) + ")");
        if (!always.empty()) out.push_back("always_replicate (" + JoinComma(always) + ")");
    }
    out.push_back("go");
    out.push_back("");
    return RsCheckedStatement(out);
}

RepDefAlter RepDefAlterText(const RepDefInput& in, const RsGrid& grid,
                            const std::vector<std::string>& rememberedWords) {
    RepDefAlter a;
    std::vector<std::string> newColumns, keyAdd, keyDrop, searchAdd, searchDrop, ifChanged, always;
    auto marked = [&](const std::string& cell, const std::string& tc, std::vector<std::string>& add,
                      std::vector<std::string>& drop) {
        const size_t p = cell.find("->");
        if (p == std::string::npos) return;
        if (UpperCase(Trim(cell.substr(p + 2))) != "YES") return;
        (p == 0 ? add : drop).push_back(RsName(tc));
        a.changed = true;
    };
    for (size_t r = 1; r < grid.size(); ++r) {
        const std::string cell = Cell(grid, r, kTableCol), dtCell = Cell(grid, r, kDataType);
        // A column added since the reading is marked "->": the mark is no part of its name.
        const bool added = cell.find("->") != std::string::npos;
        const std::string tc = added ? (cell.size() >= 2 ? cell.substr(2) : "") : cell;
        if (added) {
            const std::string name = RsName(tc);
            const std::string type = AfterArrow(dtCell), length = AfterArrow(Cell(grid, r, kLength));
            std::string entry = name + "  " + type;
            if (CharKind(type))
                entry += "(" + length + ")";
            else if (TextKind(type))
                entry += " NULL";
            newColumns.push_back(entry);
            a.changed = true;
        }
        marked(Cell(grid, r, kIsKey), tc, keyAdd, keyDrop);
        marked(Cell(grid, r, kSearchable), tc, searchAdd, searchDrop);
        const std::string when = Cell(grid, r, kTextWhen);
        if (TextKind(dtCell) && when.find("->") != std::string::npos) {
            (AfterArrow(when) == "replicate_if_changed" ? ifChanged : always).push_back(RsName(tc));
            a.changed = true;
        }
    }
    std::vector<std::string> changedWords;
    for (const std::string& w : RepDefOptionWords(in.options)) {
        bool known = false;
        for (const std::string& r : rememberedWords) known = known || r == w;
        if (!known) changedWords.push_back(w);
    }
    if (!changedWords.empty()) a.changed = true;
    if (!a.changed) return a;
    // The server takes one clause per alter command, and no primary: each change is a command of its
    // own.
    const auto command = [&](const std::string& clause) {
        a.lines.push_back("alter replication definition " + RsName(in.name));
        a.lines.push_back(clause);
        a.lines.push_back("go");
    };
    if (!newColumns.empty()) {
        a.lines.push_back("alter replication definition " + RsName(in.name));
        for (size_t i = 0; i < newColumns.size(); ++i)
            a.lines.push_back((i ? ", " : "add ") + newColumns[i]);
        a.lines.push_back("go");
    }
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"drop primary key ", &keyDrop},           {"add primary key ", &keyAdd},
        {"drop searchable columns ", &searchDrop}, {"add searchable columns ", &searchAdd},
        {"replicate_if_changed ", &ifChanged},     {"always_replicate ", &always}};
    for (const auto& [head, names] : lists)
        if (!names->empty()) command(head + JoinComma(*names));
    bool standbyChanged = false;
    for (const std::string& w : changedWords) {
        if (w == "SSAT") command("send standby all columns");
        if (w == "SSBT") command("send standby replication definition columns");
        if (w == "RCAT") command("replicate minimal columns");
        if (w == "RCBT") command("replicate all columns");
        standbyChanged = standbyChanged || w.rfind("SS", 0) == 0;
    }
    // Standby switched off altogether: said, rather than left on.
    if (standbyChanged && !in.options.standbyAll && !in.options.standbyRepDef) command("send standby off");
    a.lines = RsCheckedStatement(a.lines);
    return a;
}

RsLines RepDefDropText(const std::string& name) {
    return RsCheckedStatement({"----- 'dropping replication definition < " + name + " >'",
                               "drop replication definition " + RsName(name), "go", ""});
}

SubscriptionText SubscriptionCommands(const SubscriptionInput& in) {
    SubscriptionText t;
    RsLines source;
    switch (in.kind) {
        case SubKind::RepDef:
            source = {"for " + RsName(in.repdef)};
            break;
        case SubKind::DbRepDef:
            source = {"for database replication definition " + RsName(in.repdef),
                      "with primary   at " + RsAt(in.pserver, in.pdatabase)};
            break;
        case SubKind::Publication:
            source = {"for publication " + RsName(in.repdef),
                      "with primary   at " + RsAt(in.pserver, in.pdatabase)};
            break;
    }
    source.push_back("with replicate at " + RsAt(in.rserver, in.rdatabase));
    const std::string name = RsName(in.name);
    auto add = [](RsLines& to, const RsLines& lines) { to.insert(to.end(), lines.begin(), lines.end()); };
    auto options = [&] {
        if (in.withoutMaterialization) t.pane.push_back("without materialization");
        // Materialized without holding the primary's locks, or in steps.
        if (in.op == SubOperation::Create && in.withoutHoldlock) t.pane.push_back("without holdlock");
        if (in.op == SubOperation::Create && in.incrementally) t.pane.push_back("incrementally");
        if (in.truncateTable) t.pane.push_back("subscribe to truncate table");
    };
    // A choice the command cannot take is said, and nothing is written for it.
    if ((in.withoutHoldlock || in.incrementally) && in.op != SubOperation::Drop) {
        const char* choice = in.withoutHoldlock ? "WithOut Holdlock" : "Increamentally";
        if (in.op == SubOperation::Define)
            t.problem = std::string(choice) +
                        " materializes a created subscription; a defined one is "
                        "materialized in bulk: choose Create, or no materialization choice";
        else if (in.kind == SubKind::DbRepDef)
            t.problem = std::string(choice) +
                        " applies to table subscriptions; a database subscription "
                        "takes WithOut Materialization or none";
        else if (in.incrementally && in.kind == SubKind::Publication)
            t.problem = "Increamentally applies to subscriptions of a table replication definition";
        if (!t.problem.empty()) return t;
    }
    switch (in.op) {
        case SubOperation::None:
            break;
        case SubOperation::Create:
            t.pane.push_back("----- 'creating subscription < " + in.name + " >'");
            t.pane.push_back("create subscription " + name);
            add(t.pane, source);
            options();
            t.pane.push_back("go");
            break;
        case SubOperation::Define:
            t.pane.push_back("----- 'defining subscription < " + in.name + " >'");
            t.pane.push_back("define subscription " + name);
            add(t.pane, source);
            options();
            t.pane.push_back("go");
            t.pane.push_back("activate subscription " + name);
            add(t.pane, source);
            t.pane.push_back("go");
            t.validate.push_back("----- 'validate subscription < " + in.name + " >'");
            t.validate.push_back("validate subscription " + name);
            add(t.validate, source);
            t.validate.push_back("go");
            break;
        case SubOperation::Drop:
            t.pane.push_back("----- 'dropping subscription < " + in.name + " >'");
            t.pane.push_back("drop subscription " + name);
            add(t.pane, source);
            if (in.kind == SubKind::RepDef)
                t.pane.push_back(in.withoutPurge ? "without purge" : "with purge");
            t.pane.push_back("go");
            break;
    }
    t.pane = RsCheckedStatement(t.pane);
    t.validate = RsCheckedStatement(t.validate);
    return t;
}
