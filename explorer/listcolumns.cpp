// The column view: a table's columns in ListView1 and, for ASE and SQL Server, its record length,
// triggers and indexes as detail lines in ListBox2.
#include "common/session/servertype.h"
#include "common/sqltext/sqltext.h"
#include "explorer/explorerddlhost.h"
#include "explorer/lists.h"
#include "platform/text/strings.h"
#include "schema/keycolumns.h"

namespace {

using Lines = std::vector<std::string>;

void Read(ExplorerHost& host, const Lines& lines, int list, bool titles, bool inDatabase) {
    if (inDatabase)
        host.BeginDbQuery();
    else
        host.SqlBuffer().Clear();
    for (const std::string& l : lines) host.SqlBuffer().Add(l);
    host.Marks().ColumnTitleMode = titles ? 1 : 0;
    host.RunDbeOdbcQuery("", list);
}

}  // namespace

std::vector<std::string> ColumnViewSql(const std::string& typePrefix, int version, const std::string& mark,
                                       const std::string& owner, const std::string& table) {
    if (typePrefix == "ORA")
        // A NULL precision and scale is a floating NUMBER, a NULL precision alone NUMBER(*,s): not 0.
        return {"select column_name,data_type,data_length,data_precision as precision,",
                "data_scale as scale,nullable from all_tab_columns ",
                "where owner = '" + SqlLit(owner) + "'", "and table_name ='" + SqlLit(table) + "' ",
                "order by column_id ;"};
    const std::string attributes =
        "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
        "'rule'=object_name(a.domain),a.colid";
    const std::string type =
        "where c.type = '" + SqlLit(mark) + "' and a.id = c.id and a.usertype = b.usertype";
    const std::string ownerLine = "and " + ObjectOwnerIsSql(typePrefix, version, "c.uid", owner);
    Lines sql = {
        "select 'column'=a.name,'datatype'=b.name,a.length,a.prec,"
        "a.scale,",
        attributes,
        "From syscolumns a,systypes b,sysobjects c ",
        type + " and a.usertype <= 100",
        "and c.name = " + SqlLiteral(typePrefix, table),
        ownerLine};
    if (typePrefix != "SYB") sql.push_back("and a.xtype = b.xtype");
    sql.insert(sql.end(), {"union",
                           "select 'column'=a.name,'datatype'=v.name,a.length,"
                           "a.prec,a.scale,",
                           attributes, "From syscolumns a,systypes b,sysobjects c,master..spt_values v ",
                           type + " and a.usertype > 100", "and c.name = " + SqlLiteral(typePrefix, table),
                           ownerLine, "and b.type = v.low and v.type = 'J' "});
    if (typePrefix != "SYB") sql.push_back("and a.xtype = b.xtype");
    sql.push_back("order by a.colid");
    return sql;
}

std::string IndexDescription(bool ase, int indexId, int status, const std::string& name,
                             const std::string& statusName, const std::string& location) {
    const std::string head = "index: " + name + " --> ";
    const std::string at = ", Located On " + location;
    const bool withWord = status == 1 || status == 4 || status == 16;
    if (indexId == 1) {
        if (status == 2) return head + statusName + " Clustered" + at;
        if (ase && status == 16) return head + statusName + " " + at;
        return head + " Clustered With " + statusName + at;
    }
    if (ase)
        return withWord ? head + " NonClustered With " + statusName + at : head + statusName + " " + at;
    if (status == 2) return "index : " + name + " --> " + statusName + " NonClustered" + at;
    if (withWord) return head + " NonClustered With " + statusName + at;
    return head + " NonClustered " + at;
}

void ShowTableColumns(ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    const std::string table = Trim(ctx.ObjectName), owner = Trim(ctx.ObjectOwner);
    // Only the two sysobjects types the lists set may reach the query.
    const std::string mark = ctx.TableTypeMark == "S" ? "S" : "U";
    const bool ora = ctx.TypePrefix == "ORA", ase = ctx.TypePrefix == "SYB";
    const int version = VersionNumber(ctx.ServerVersion);
    // The owner condition of every read: the schema on SQL Server 2005 and later.
    auto ownedBy = [&](const std::string& uid) {
        return "and " + ObjectOwnerIsSql(ctx.TypePrefix, version, uid, owner);
    };
    host.ListBox2().Clear();
    ListViewModel& view = host.ListView1();
    view.Clear();
    host.ShowColumnView();
    Read(host, ColumnViewSql(ctx.TypePrefix, version, mark, owner, table), 2, true, !ora);
    const DbeResultList& columns = host.ResultList(2);
    if (!columns.sets.empty()) {
        const DbeResultSet& set = columns.sets[0];
        const size_t used = set.columns.empty() ? 0 : set.columns.size() - 1;
        const Lines titles = TitleCells(set);
        view.columns.push_back("Sr");
        view.widths.push_back(static_cast<int>(titles.empty() ? 0 : titles[0].size()) + 20);
        for (size_t k = 0; k < used; ++k) {
            view.columns.push_back(titles[k]);
            view.widths.push_back(static_cast<int>(titles[k].size()) + 80);
        }
        int n = 0;
        for (const OdbcRow& row : set.rows) {
            const Lines cells = RowCells(set, row);
            Lines item = {std::to_string(++n)};
            for (size_t k = 0; k < used && k < cells.size(); ++k) {
                std::string cell = Trim(cells[k]);
                if (!ora && k == 5) {
                    // Bit 8 of syscolumns.status is the null flag; identity (128) and others are not.
                    int status = 0;
                    cell = LeadingInteger(cell, status) && (status & 8) ? "NULL" : "NOT NULL";
                }
                item.push_back(cell);
            }
            view.items.push_back(item);
        }
    }
    if (ora) return;

    const std::string tableLit = SqlLiteral(ctx.TypePrefix, table);
    StringList& box = host.ListBox2();
    Read(host,
         {"select sum(c.length)", "from syscolumns c,sysobjects o", "where o.name = " + tableLit,
          "and c.id=o.id", ownedBy("o.uid")},
         2, false, true);
    for (const Lines& r : TrimmedRows(host, 2)) {
        box.Add("Table: " + owner + "." + table);
        box.Add("Record Length: " + CellAt(r, 0));
    }
    Read(host,
         {"select distinct 'ins-trig'=isnull(object_name(c.instrig),''),",
          "'del-trig'=isnull(object_name(c.deltrig),''),'upd-trig'=isnull(object_name(c.updtrig),'') ",
          "From syscolumns a,systypes b,sysobjects c ",
          "where c.type = '" + mark + "' and a.id = c.id and a.usertype = b.usertype",
          "and c.name = " + tableLit, ownedBy("c.uid")},
         2, false, true);
    std::string triggers;
    for (const Lines& r : TrimmedRows(host, 2)) {
        static const char* labels[] = {"ins-trig", "del-trig", "upd-trig"};
        for (int k = 0; k < 3; ++k)
            if (!CellAt(r, k).empty()) triggers += std::string(labels[k]) + ": " + CellAt(r, k) + "   ";
        if (!Trim(triggers).empty()) box.Add(triggers);
    }
    Lines indexes = {ase ? "select di.indid" : "select di.indid,di.groupid",
                     "from sysindexes di,sysobjects dj",
                     "where di.id = dj.id and di.indid > 0 and di.indid < 255 ",
                     "and dj.name = " + tableLit, ownedBy("dj.uid") + " and dj.type = '" + mark + "'"};
    // Statistics are not indexes on any SQL Server version.
    if (!ase) indexes.push_back("and di.status & 64 = 0 ");
    indexes.push_back("order by di.indid ");
    Read(host, indexes, 3, false, true);
    const std::vector<Lines> ids = TrimmedRows(host, 3);
    StringList scratch;
    ExplorerDdlHost ddl(host, scratch);
    DdlRun run(ddl);
    for (const Lines& idRow : ids) {
        int indexId = 0;
        if (!LeadingInteger(CellAt(idRow, 0), indexId)) continue;
        const std::string id = std::to_string(indexId);
        const std::string numbers =
            indexId == 1 ? "and dv.number in (1,2,4,16,64) " : "and dv.number in (0,1,2,4,64) ";
        Lines status;
        if (ase)
            status = {"select dv.name,'indexname'=di.name,ds.name,dv.number ",
                      "from sysindexes di,sysobjects dj,syssegments ds, master..spt_values dv ",
                      "where ds.segment = di.segment ",
                      "and dj.name = " + tableLit,
                      ownedBy("dj.uid"),
                      "and dj.type = '" + mark + "'",
                      "and di.indid = " + id,
                      "and dj.id = di.id ",
                      "and di.status&dv.number = dv.number and dv.type = 'I' ",
                      numbers};
        else
            status = {
                "select "
                "dv.name,'indexname'=di.name,di.groupid,dv.number ",
                "from sysindexes di,sysobjects dj,master..spt_values dv ",
                "where di.indid = " + id,
                "and dj.name = " + tableLit,
                ownedBy("dj.uid"),
                "and dj.type = '" + mark + "'",
                "and dj.id = di.id ",
                "and di.status & dv.number = dv.number and dv.type = 'I' ",
                numbers,
                "order by dv.number"};
        Read(host, status, 2, false, true);
        const std::vector<Lines> statusRows = TrimmedRows(host, 2);
        std::string description;
        if (!statusRows.empty()) {
            const Lines& last = statusRows.back();
            int number = 0;
            LeadingInteger(CellAt(last, 3), number);
            std::string location = CellAt(last, 2);
            if (!ase) {
                int group = 0;
                LeadingInteger(location, group);
                Read(host,
                     {"select groupname from sysfilegroups",
                      "where groupid = " + std::to_string(group)},
                     2, false, true);
                const std::vector<Lines> groups = TrimmedRows(host, 2);
                location = groups.empty() ? std::string() : CellAt(groups.back(), 0);
            }
            description = IndexDescription(ase, indexId, number, CellAt(last, 1), CellAt(last, 0), location);
        }
        const KeyColumns keys = ListIndexKeyColumns(run, owner, table, indexId);
        // An index whose status could not be read gets no description, never another index's.
        if (!description.empty()) box.Add(description);
        box.Add("index-key: " + (keys.status.ok() ? keys.Text(run.server) : std::string()));
        box.Add("");
    }
    host.SqlBuffer().Clear();
}

void ShowSysTableColumns(ExplorerHost& host, TreeNode node, const std::string& owner,
                         const std::string& type) {
    host.Context().TableTypeMark = "S";
    ShowTableColumns(host, node, owner, type);
}

void RegisterColumnView() {
    RegisterLister("ShowTableColumns", ShowTableColumns);
    RegisterLister("ShowSysTableColumns", ShowSysTableColumns);
}
