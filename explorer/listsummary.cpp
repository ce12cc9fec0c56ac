// The largest tables of a database and the database summary.
#include "common/session/servertype.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "explorer/lists.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

namespace {

using Lines = std::vector<std::string>;

long long Number(const std::vector<Lines>& rows) {
    if (rows.empty()) return 0;
    int v = 0;
    return LeadingInteger(CellAt(rows.back(), 0), v) ? v : 0;
}

void ShowTop10Tables(ExplorerHost& host, TreeNode node, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    for (const char* item :
         {"SBExtract", "renameobj", "dropobj", "TBLOpen", "map1", "Compile", "CompileAll"})
        host.Menus().Enable(item, false);
    if (node) host.ClearNodeChildren(node);
    host.ListBox2().Clear();
    host.SqlBuffer().Clear();
    WorkTableScope work(host, {"kvotemp1", "kvotemp2"});
    const std::string t1 = WorkTable("kvotemp1"), t2 = WorkTable("kvotemp2");
    Lines batch = {"set rowcount 10"};
    if (ctx.TypePrefix == "SYB") {
        const Lines largest = AseLargestTablesSql(VersionNumber(ctx.ServerVersion), t1, t2);
        batch.insert(batch.end(), largest.begin(), largest.end());
        RunListQuery(host, batch, 2, false, true);
        host.SqlBuffer().Clear();
        host.SqlBuffer().Add("select * from " + t2);
    } else {
        const std::vector<std::string> largest =
            SqlServerLargestTablesSql(VersionNumber(ctx.ServerVersion), t1);
        batch.insert(batch.end(), largest.begin(), largest.end());
        RunListQuery(host, batch, 2, false, true);
        host.SqlBuffer().Clear();
        host.SqlBuffer().Add("select * from " + t1);
    }
    host.SqlBuffer().Add("order by 3 desc");
    RunFolderList(host, "Top 10 Tables");
}

// The option names of one status word, largest first. The loop stops when the catalogue has no
// option at or below what is left, or when what is left does not shrink.
Lines OptionRows(ExplorerHost& host, const std::string& statusSql, const std::string& type,
                 const std::string& t) {
    Lines inserts;
    RunListQuery(host, {statusSql}, 3, false, false);
    long long s = Number(TrimmedRows(host, 3));
    while (s > 0) {
        RunListQuery(host,
            {"select max(number) from master..spt_values where type = '" + type +
             "' and number <= " + std::to_string(s)},
            3, false, false);
        const long long b = Number(TrimmedRows(host, 3));
        if (b <= 0 || b > s) {
            host.Log("Error: " + DateTimeToStr(Now()) + ": the option bits " + std::to_string(s) + " of " +
                     type + " have no name in master..spt_values");
            break;
        }
        RunListQuery(host,
            {"select name from master..spt_values where type = '" + type +
             "' and number = " + std::to_string(b)},
            3, false, false);
        const std::vector<Lines> names = TrimmedRows(host, 3);
        inserts.push_back("insert " + t + " values('  " + SqlLit(names.empty() ? "" : CellAt(names.back(), 0)) +
                          "','','')");
        s -= b;
    }
    return inserts;
}

void ShowObjectSummary(ExplorerHost& host, TreeNode node, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    if (node) host.ClearNodeChildren(node);
    ListViewModel& view = host.ListView1();
    view.Clear();
    host.ShowColumnView();
    host.SqlBuffer().Clear();
    WorkTableScope work(host, {"temp_index", "kvotemp1"});
    const std::string t = WorkTable("temp_index");
    const bool ase = ctx.TypePrefix == "SYB";
    const int version = VersionNumber(ctx.ServerVersion);
    const std::string p = SqlLiteral(ctx.TypePrefix, ctx.ParentText);
    const std::string d = QuoteIdentifier(ctx.TypePrefix, ctx.DatabaseName, version);
    const std::string dLit = SqlLiteral(ctx.TypePrefix, ctx.DatabaseName);
    const std::string byName = "where name = " + p;
    // The first column holds labels and indented device and file names, the second names and sizes:
    // both whole.
    const std::string name = WholeNameType(ctx.TypePrefix);
    const std::string indented = ase ? "varchar(257)" : "nvarchar(130)";
    // A database's owner is a login: its suid on ASE, its sid on SQL Server (never a user id).
    Lines head = {"create table " + t + " (subname " + indented + " null,sizeMB " + name +
                      " null,location varchar(160) null)",
                  "insert " + t + " ",
                  "select 'Database Name',name,' '",
                  "from master..sysdatabases ",
                  byName,
                  "insert " + t,
                  ase ? "Select 'owner',suser_name(suid),'' " : "Select 'owner',suser_sname(sid),'' ",
                  "from master..sysdatabases ",
                  byName,
                  "insert " + t,
                  "Select 'Create Date',crdate,''",
                  "from master..sysdatabases ",
                  byName};
    if (ase) {
        const std::string usages = "from master..sysdatabases a, master..sysusages b";
        const std::string byId = "where b.dbid = db_id(" + p + ")";
        // sysusages counts pages of the server's own size.
        const std::string mb = AsePagesPerMegabyteSql(version);
        const std::string freeMb = "sum(" + AseFreePagesSql("b") + "/" + mb + ")";
        head.insert(head.end(), {"insert " + t,
                                 "Select 'last dump tran',dumptrdate,''",
                                 "from master..sysdatabases ",
                                 byName,
                                 "insert " + t,
                                 "Select 'size',Convert(varchar(25),sum(b.size/" + mb + ")),''",
                                 usages,
                                 byName,
                                 "and a.dbid = b.dbid group by b.dbid,a.name",
                                 "insert " + t,
                                 "Select 'data size',Convert(varchar(25),sum(b.size/" + mb + ")),''",
                                 usages,
                                 byId,
                                 "and a.dbid = b.dbid and b.segmap != 4",
                                 "insert " + t,
                                 "Select 'log size',Convert(varchar(25),sum(b.size/" + mb + ")),''",
                                 usages,
                                 byId,
                                 "and a.dbid = b.dbid and b.segmap = 4",
                                 "insert " + t,
                                 "Select 'data free',convert(char(25)," + freeMb + "),'' ",
                                 usages,
                                 byId,
                                 "and a.dbid = b.dbid and b.segmap != 4 group by b.dbid,a.name ",
                                 "insert " + t,
                                 "Select 'log free',convert(char(25)," + freeMb + "),'' ",
                                 usages,
                                 byId,
                                 "and a.dbid = b.dbid and b.segmap = 4 group by b.dbid,a.name ",
                                 "insert " + t + " Values('DATABASE OPTIONS','','')"});
        RunListQuery(host, head, 3, false, false);
        head.clear();
        Lines options = OptionRows(host, "select status from master..sysdatabases " + byName, "D", t);
        for (const std::string& l :
             OptionRows(host, "select  status2 from master..sysdatabases " + byName, "D2", t))
            options.push_back(l);
        RunListQuery(host, options, 3, false, false);
    }
    Lines objects = head;
    // The database's name delimited in double quotes (ASE before 15.0) is read only so.
    const Lines preamble = QuotedIdentifierPreamble(ctx.TypePrefix, version, {ctx.DatabaseName});
    objects.insert(objects.begin(), preamble.begin(), preamble.end());
    objects.push_back("insert " + t + " Values('DATABASE OBJECTS','','')");
    if (!ase) {
        objects.insert(objects.end(), {"insert " + t, "Select '  Aliases',convert(char(35),count(uid)),''",
                                       "from " + d + "..sysusers", "where  isaliased = 1", "insert " + t,
                                       "Select '  Groups',convert(char(35),count(gid)),''",
                                       "from " + d + "..sysusers", "where issqlrole = 1 "});
    } else {
        objects.insert(objects.end(),
                       {"insert " + t, "Select '  Aliases',convert(char(35),count(distinct suid)),''",
                        "from " + d + "..sysalternates", "where  suser_name(altsuid) is not null",
                        "insert " + t, "Select '  Groups',convert(char(35),count(distinct gid)),''",
                        "from " + d + "..sysusers", "where environ is not NULL or uid = 0 "});
    }
    objects.insert(objects.end(), {"insert " + t, "Select '  Segments',convert(char(35),count(1)),''",
                                   "from " + d + "..syssegments"});
    if (ase) {
        objects.insert(objects.end(),
                       {"insert " + t, "Select '  Users',convert(char(35),count(distinct du.uid)),''",
                        "from " + d + "..sysusers du, master..syslogins dl ", "where dl.suid = du.suid"});
    } else if (version >= 20000 && version < 20050) {
        // SQL Server 2000: users with a login, below the group ids, that are not groups themselves.
        objects.insert(objects.end(),
                       {"insert " + t, "Select '  Users',convert(char(35),count(distinct du.uid)),''",
                        "from " + d + "..sysusers du, master..syslogins dl ",
                        "where dl.sid = du.sid and du.uid > 0 and du.uid < 16383",
                        "and du.uid not in (select groupuid from " + d + "..sysmembers)"});
    }
    objects.insert(
        objects.end(),
        {"insert " + t, "select type,convert(char(35),count(1)),''", "from " + d + "..sysobjects",
         "group by type order by type", "insert " + t, "select 'I',convert(char(35),count(1)),''",
         "from " + d + "..sysindexes i," + d +
             "..sysobjects o where i.indid between 1 and 250 and i.id = o.id and o.type = 'U' ",
         "insert " + t, "select 'A',convert(char(35),count(1)),''", "from " + d + "..sysobjects"});
    static const std::pair<const char*, const char*> labels[] = {{"I", "  Indexes"},
                                                                 {"A", "  Total User Objects"},
                                                                 {"D", "  Defaults"},
                                                                 {"R", "  Rules"},
                                                                 {"TR", "  Triggers"},
                                                                 {"V", "  Views "},
                                                                 {"U", "  Tables"},
                                                                 {"S", "  System Tables"},
                                                                 {"P", "  Stored Procedures"},
                                                                 {"XP", "  X Procedures"},
                                                                 {"C", "  Check Constraints"},
                                                                 {"F", "  SQLJ Functions"},
                                                                 {"K", "  Primary Key Constraints"},
                                                                 {"L", "  Log"},
                                                                 {"PR", "  Prepare Objects"},
                                                                 {"RI", "  Referential Integrity"}};
    for (const auto& [code, label] : labels) {
        objects.push_back("update " + t + " ");
        objects.push_back("set subname = '" + std::string(label) + "' where rtrim(subname) = '" + code +
                          "' ");
    }
    RunListQuery(host, objects, 3, false, false);
    if (ase) {
        RunListQuery(
            host,
            {"insert " + t + " Values('DATA DEVICES','','')", "insert " + t + " ",
             "select distinct '  "
             "'+d.name,convert(char(25),((d.high-d.low)+1)/512),convert(char(30),"
             "d.phyname)",
             "from master.dbo.sysusages ds,master.dbo.sysdevices d",
             version > 125 ? "where ds.vdevno = d.vdevno" : "where ds.vstart between d.low and d.high ",
             "and d.cntrltype = 0 ", "and ds.dbid = db_id(" + dLit + ")"},
            2, false, false);
    } else {
        RunListQuery(host,
                     {"insert " + t + " Values('File System','','')", "insert " + t,
                      "select '  '+name," + SqlServerPagesToKb("size") + "/1024.,convert(char(160),filename) ",
                      "from " + QuoteIdentifier(ctx.TypePrefix, ctx.ParentText, version) + "..sysfiles"},
                     2, false, false);
    }
    host.SqlBuffer().Clear();
    host.SqlBuffer().Add("select * from " + t);
    host.Marks().ColumnTitleMode = 1;
    host.RunDbeOdbcQuery("", 2);
    // Every blank is kept: the sub-rows are indented by two.
    for (const DbeResultSet& set : host.ResultList(2).sets) {
        if (view.columns.empty())
            for (const std::string& title : TitleCells(set)) {
                view.columns.push_back(title);
                view.widths.push_back(static_cast<int>(title.size()) + 250);
            }
        for (const OdbcRow& row : set.rows) {
            Lines item;
            for (const OdbcValue& v : row) item.push_back(v ? *v : std::string("NULL"));
            view.items.push_back(item);
        }
    }
    host.SqlBuffer().Clear();
}

}  // namespace

void RegisterSummaryLists() {
    RegisterLister("ShowTop10Tables", ShowTop10Tables);
    RegisterLister("ShowObjectSummary", ShowObjectSummary);
}

namespace {

// The ASE server summary, gathered in a work table; every batch runs in master.
void ShowServerSummary(ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    if (UpperCase(ctx.Role).find("SA_ROLE") == std::string::npos) {
        AppDialogs().ShowMessage("Insufficient priviledges, need SA_ROLE ");
        return;
    }
    ctx.ListKind = "DBStat";
    host.SqlBuffer().Clear();
    WorkTableScope work(host, {"kvotemp_stat", "x", "x1", "x2"});
    if (ctx.TypePrefix != "SYB") return;
    const std::string stat = WorkTable("kvotemp_stat"), x = WorkTable("x"), x1 = WorkTable("x1"),
                      x2 = WorkTable("x2");
    // sysusages counts pages of the server's own size; sysdevices' ranges 2 KB pages.
    const std::string mb = AsePagesPerMegabyteSql(VersionNumber(ctx.ServerVersion));
    auto master = [&](const Lines& lines, int list) {
        host.SqlBuffer().Clear();
        for (const std::string& l : lines) host.SqlBuffer().Add(l);
        host.Marks().ColumnTitleMode = 0;
        host.RunDbeOdbcQuery("master", list);
    };
    const std::string into = "insert into " + stat;
    // A value may hold a device's whole name with its sizes.
    Lines first = {"create table " + stat + " (Description varchar(50), Value varchar(320) )"};
    for (const std::string& select : Lines{
             "select 'Server Entries',srvnetname from sysservers",
             "select 'Network Type',convert(char(10),net_type) from syslisteners where net_type not like "
             "'%#%'",
             "select 'Host Port',convert(char(40),address_info) from syslisteners where net_type not like "
             "'%#%'",
             "select 'Total Databases',convert(char(60),count(1)) from sysdatabases",
             "select 'Total Data Devices',convert(char(60),count(1)) from sysdevices where cntrltype=0 ",
             "select 'Total Disk Dump Devices ',convert(char(60),count(1)) from sysdevices where "
             "cntrltype=2 ",
             "select 'Total Tape Dump Devices',convert(char(60),count(1)) from sysdevices where "
             "cntrltype=3 ",
             "select 'Total Data Device Size',convert(varchar(60),sum(high-low+1)/512)+' MB' from "
             "sysdevices "
             "where "
             "cntrltype=0 ",
             "select 'Total Database Size',convert(varchar(60),sum(size)/" + mb +
                 ")+' MB' from sysusages "}) {
        first.push_back(into);
        first.push_back(select);
    }
    master(first, 2);
    master({"select distinct name,'SizeMB'=sum((high-low)/512+1) into " + x + " ", "from sysdevices ",
            "where cntrltype =0", "group by name"},
           2);
    master({"select distinct d.name,'SizeMB'=sum(du.size)/" + mb + " into " + x1,
            "from sysdevices d, sysusages du  ",
            VersionNumber(ctx.ServerVersion) > 125 ? "where  du.vdevno = d.vdevno"
                                                   : "where  du.vstart between d.low and d.high",
            "and d.cntrltype=0  ", "group by d.name "},
           2);
    const std::string blanks(16, ' ');
    master({"delete " + x + "  ",
            "from " + x + " a, " + x1 + " b",
            "where a.name = b.name ",
            "and a.SizeMB = b.SizeMB  ",
            into,
            "select 'Total Unused Device Size',convert(varchar(60),sum(a.SizeMB))+' MB' ",
            "from " + x + " a  ",
            "where a.name not in (select b.name from " + x1 + " b ",
            blanks + "where a.name = b.name ) ",
            into,
            "select 'Unused Data Devices',a.name+','+convert(varchar(30),a.SizeMB)+' MB'",
            "from " + x + " a ",
            "where a.name not in (select b.name from " + x1 + " b  ",
            blanks + "where a.name = b.name ) ",
            "delete " + x + "  ",
            "from " + x + " a ",
            "where a.name not in (select b.name from " + x1 + " b ",
            blanks + "where a.name = b.name )  ",
            into,
            "select 'Total Mismatch Diffrence Size',convert(varchar(60),sum(a.SizeMB)-sum(b.SizeMB))+' MB'",
            "from " + x + " a , " + x1 + " b ",
            "where a.name = b.name ",
            into,
            "select 'Data Device Size/Allocation Mismatch ',a.name+', DeviceSize_MB "
            "'+convert(varchar(30),a.SizeMB)",
            "+' Allocated '+convert(varchar(30),b.SizeMB)",
            "from " + x + " a , " + x1 + " b ",
            "where a.name = b.name ",
            "select name into " + x2,
            "from master..sysdatabases where status&32 != 32 and status&64 != 64 and status&256 != 256 and "
            "status2&16 != 16"},
           2);
    master({"select name from " + x2}, 2);
    long long objects = 0, indexes = 0, tables = 0, procedures = 0, views = 0, triggers = 0;
    for (const Lines& db : TrimmedRows(host, 2)) {
        const std::string name = CellAt(db, 0);
        if (name.empty()) continue;
        const int version = VersionNumber(ctx.ServerVersion);
        const std::string d = QuoteIdentifier("SYB", name, version);
        const Lines preamble = QuotedIdentifierPreamble("SYB", version, {name});
        host.SqlBuffer().Clear();
        for (const std::string& l : preamble) host.SqlBuffer().Add(l);
        for (const std::string& l :
             {"select type,count(name) from " + d + "..sysobjects",
              std::string("where type in ('V','TR','P','U')"), std::string("group by type ")})
            host.SqlBuffer().Add(l);
        host.Marks().ColumnTitleMode = 0;
        host.RunDbeOdbcQuery(name, 3);
        for (const Lines& r : TrimmedRows(host, 3)) {
            int n = 0;
            if (!LeadingInteger(CellAt(r, 1), n)) continue;
            const std::string type = CellAt(r, 0);
            if (type == "U") tables += n;
            if (type == "V") views += n;
            if (type == "P") procedures += n;
            if (type == "TR") triggers += n;
        }
        // A count that cannot be read adds nothing, never an earlier read's cell.
        for (const std::string& l : preamble) host.SqlBuffer().Add(l);
        host.SqlBuffer().Add("select count(1) from " + d + "..sysobjects");
        host.Marks().ColumnTitleMode = 0;
        host.RunDbeOdbcQuery(name, 3);
        objects += Number(TrimmedRows(host, 3));
        for (const std::string& l : preamble) host.SqlBuffer().Add(l);
        host.SqlBuffer().Add("select count(1) from " + d + "..sysindexes where indid between 1 and 250 ");
        host.Marks().ColumnTitleMode = 0;
        host.RunDbeOdbcQuery(name, 3);
        indexes += Number(TrimmedRows(host, 3));
    }
    Lines totals = {into, "select 'Total Logins',convert(varchar(60),count(1)) from syslogins"};
    for (const auto& [label, value] :
         std::vector<std::pair<std::string, long long>>{{"Total Tables", tables},
                                                        {"Total Procedures", procedures},
                                                        {"Total Views", views},
                                                        {"Total Triggers", triggers},
                                                        {"Total Indexes", indexes},
                                                        {"Total Objects", objects}}) {
        totals.push_back(into);
        totals.push_back("values ('" + label + "','" + std::to_string(value) + "')");
    }
    totals.insert(
        totals.end(),
        {into,
         "select 'Total Memory',convert(varchar(60),value/512)+' MB' from sysconfigures where name = "
         "'total memory'",
         into,
         "select 'Total Memory',convert(varchar(60),c.value/512)+' MB' ",
         "from sysconfigures f,syscurconfigs c ",
         "where f.name = 'total physical memory'",
         "and c.config = f.config ",
         into,
         "select distinct 'Data Cache',convert(varchar(60),c.value/1024)+' MB' ",
         "from sysconfigures f,syscurconfigs c ",
         "where 1=1 ",
         "and c.config = f.config",
         "and c.config=19 and c.status = 545",
         into,
         "select 'Procedure Cache',convert(varchar(60),c.value/512)+' MB'",
         "from sysconfigures f,syscurconfigs c",
         "where f.name = 'procedure cache size'",
         "and c.config = f.config ",
         into,
         "select name,value2 from sysconfigures where name = 'lock scheme'",
         into,
         "select name,convert(varchar(60),value) from sysconfigures ",
         "where name in ('number of user connections','number of open databases','number of open "
         "indexes','number of open objects',",
         "'number of locks','max online engines','max network packet size','tcp no delay',",
         "'default character set id','default sortorder id')",
         into,
         "select 'Version',@@version "});
    master(totals, 2);
    host.SqlBuffer().Clear();
    host.SqlBuffer().Add("select * from " + stat);
    RunFolderList(host, "DBStat");
}

}  // namespace

void RegisterServerSummary() { RegisterLister("ShowServerSummary", ShowServerSummary); }
