// The lists that gather their rows in several steps (version, databases, tables) and the
// registration of every list under the name the explorer calls.
#include <algorithm>
#include <map>
#include <set>

#include "common/session/roles.h"
#include "common/session/servertype.h"
#include "common/session/serverversion.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "explorer/lists.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

namespace {

using Lines = std::vector<std::string>;

int Version(const ExplorerContext& ctx) { return VersionNumber(ctx.ServerVersion); }

bool HasSaRole(const std::string& roles) { return roles.find("SA_ROLE") != std::string::npos; }

// The whole version text of an ASE or SQL Server, as the connect reads it.
std::string VersionExpression(const std::string& typePrefix) {
    return ServerVersionExpression(typePrefix == "SQL" ? "SQL" : "SYB");
}

std::string RoleSlotOf(ExplorerHost& host) {
    return host.Data() ? host.Data()->RoleSlot : host.Context().Role;
}

// The data rows of a title-less run, NULL read as "".
std::vector<Lines> DataRows(ExplorerHost& host, int list) {
    std::vector<Lines> rows;
    for (const DbeResultSet& set : host.ResultList(list).sets) {
        for (const OdbcRow& row : set.rows) {
            Lines cells;
            for (const OdbcValue& v : row) cells.push_back(v ? Trim(*v) : std::string());
            rows.push_back(std::move(cells));
        }
    }
    return rows;
}

std::string CellOf(const Lines& row, size_t i) { return i < row.size() ? row[i] : std::string(); }

// A whole number read from a cell and written back as one; "0" when the cell holds none.
std::string IntCell(const std::string& text) {
    int v = 0;
    return LeadingInteger(text, v) && Trim(text).find_first_not_of("0123456789") == std::string::npos
               ? std::to_string(v)
               : "0";
}

void ShowClientLines(ExplorerHost& host, const Lines& lines) {
    host.ResultList(0).Clear();
    host.ResultList(0).lines = lines;
    host.FillClientResultGrid();
}

// ---------------------------------------------------------------- version

void GetVersion(ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    host.Trace("DBE GetVersion " + ctx.DbmsName);
    auto end = [&] { host.Trace("DBE GetVersion end " + ctx.ServerVersion); };
    if (marks.RunState == 1) return end();
    if (!host.WaitSwitchDone()) {
        // A switch that never finished is a failed run: nothing is read or stored.
        marks.RunState = 1;
        return end();
    }
    host.SqlBuffer().Clear();
    if (ctx.DbmsName == "REPSYBASE") {
        host.SqlBuffer().Add("admin version");
        host.SqlBuffer().Add("go");
        host.OpenOCQry("", 0);
        host.FillClientResultGrid();
    } else if (ctx.DbmsName == "ORACLE") {
        RunListQuery(host, {ServerVersionStatement("ORA")}, 0, true);
        host.FillResultGrid();
    } else {
        // The connect's question, whose answer also tells ASE from SQL Server.
        RunListQuery(host, {ServerVersionStatement(TypeCodeOf(ctx.DbmsName) == "SQL" ? "SQL" : "SYB")}, 0,
                     false);
        const std::vector<Lines> rows = DataRows(host, 0);
        if (rows.empty() || rows[0].empty()) {
            // No version text: the kind stays as registered.
            host.SqlBuffer().Clear();
        } else {
            const std::string text = TrimRight(rows[0][0]);
            const VersionText v = ReadVersionText(text);
            if (!v.typePrefix.empty()) ctx.TypePrefix = v.typePrefix;
            host.SqlBuffer().Clear();
            if (!HasSaRole(ctx.Role)) {
                ShowClientLines(host, {"Version", text});
            } else {
                Lines info;
                if (ctx.TypePrefix == "SYB")
                    info = {"select attribute_name,attribute_value",
                            "from sybsystemprocs.dbo.spt_server_info"};
                else if (v.wordNumber < 2005)
                    info = {"select attribute_name,attribute_value", "from master.dbo.spt_server_info"};
                const bool properties = info.empty();
                Lines scratch;
                StringGrid& grid = host.Grid();
                if (!properties) {
                    RunListQuery(host, info, 0, false);
                    Lines lines;
                    for (const Lines& r : DataRows(host, 0))
                        lines.push_back(CellOf(r, 0) + "^" + CellOf(r, 1));
                    ShowClientLines(host, lines);
                    // Room for the listener and version rows even when few attributes came back.
                    grid.SetColCount(std::max(grid.ColCount(), 3));
                    grid.SetRowCount(std::max(grid.RowCount(), 3));
                    for (int r = 1; r < grid.RowCount(); ++r)
                        if (grid.Cells(0, r).empty()) grid.SetCells(0, r, std::to_string(r));
                } else {
                    host.ResultList(0).Clear();
                    scratch.push_back("properties");
                }
                RunListQuery(host,
                    {"select convert(varchar(60),@@servername)+char(32)+address_info from "
                     "master..syslisteners"},
                    0, false);
                for (const Lines& r : DataRows(host, 0)) {
                    if (properties) {
                        scratch.push_back("Server^" + CellOf(r, 0));
                        continue;
                    }
                    const std::string c1 = grid.Cells(1, 1), c2 = grid.Cells(2, 1);
                    const int last = grid.RowCount();
                    grid.SetRowCount(last + 1);
                    grid.SetCells(1, 1, "Server");
                    grid.SetCells(2, 1, CellOf(r, 0));
                    grid.SetCells(0, last, std::to_string(last));
                    grid.SetCells(1, last, c1);
                    grid.SetCells(2, last, c2);
                }
                RunListQuery(host, {"select " + VersionExpression(ctx.TypePrefix)}, 0, false);
                for (const Lines& r : DataRows(host, 0)) {
                    if (properties) {
                        scratch.push_back("Version^" + CellOf(r, 0));
                        continue;
                    }
                    grid.SetCells(1, 2, "Version");
                    grid.SetCells(2, 2, CellOf(r, 0));
                }
                if (properties) {
                    ShowClientLines(host, scratch);
                    grid.SetRowCount(3);
                    // The one-cell title row must not hide the values beside "Server" and "Version".
                    grid.SetColCount(3);
                    for (int r = 1; r < 3 && r < static_cast<int>(scratch.size()); ++r) {
                        const size_t at = scratch[r].find('^');
                        grid.SetCells(1, r, scratch[r].substr(0, at));
                        grid.SetCells(2, r, at == std::string::npos ? "" : scratch[r].substr(at + 1));
                    }
                }
            }
        }
    }
    if (host.Data()) ctx.ServerVersion = host.Data()->ServerVersionSlot;
    end();
}

void ShowVersion(ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    host.Trace("DBE ShowVersion ");
    if (host.Marks().RunState != 1) {
        ctx.ListKind = "dVersion";
        host.SqlBuffer().Clear();
        host.SqlBuffer().Add(ctx.TypePrefix == "ORA"
                                 ? "select * from v$version;"
                                 : "select 'dVersion'=" + VersionExpression(ctx.TypePrefix));
        RunFolderList(host, "dVersion");
    }
    host.Trace("DBE ShowVersion end");
}

// ---------------------------------------------------------------- databases

void ShowDatabases(ExplorerHost& host, TreeNode node, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    host.Trace("DBE ShowDatabases ");
    ctx.ListKind = "Databases";
    if (node) host.ClearNodeChildren(node);
    host.SqlBuffer().Clear();
    const bool ora = ctx.TypePrefix == "ORA";
    const bool addNodes = node && marks.KeepDatabaseNodes == 0 && marks.RefreshMode == 0;
    auto addDatabase = [&](const std::string& name, const std::string& image) {
        TreeNode db = host.AddNode(node, name, image, "Done");
        host.Tree().AddChild(host.Tree().Child(db, 0), "Done", -1);
    };
    bool admin = false;
    Lines dbQuery = {"select 'DBName'=name,status,status2 from master..sysdatabases"};
    if (ora) {
        dbQuery = {"select name,'1','1' from V$DATABASE;"};
    } else {
        host.Menus().AttachGridMenu("ppdb");
        Lines check;
        if (ctx.TypePrefix == "SQL")
            check = {"select name from master..syslogins where sysadmin=1 and name=" +
                     SqlLiteral(ctx.TypePrefix, ctx.Login)};
        else if (HasSaRole(ctx.Role))
            check = {"select ds.name from master..sysloginroles dl, master..syssrvroles ds ",
                     "where dl.srid = ds.srid and dl.suid = suser_id(" + SqlLiteral(ctx.TypePrefix, ctx.Login) + ")",
                     "and ds.name = 'sa_role'"};
        if (!check.empty()) {
            RunListQuery(host, check, 3, false);
            admin = marks.RunState != 1 && DataRows(host, 3).size() == 1;
        }
    }
    RunListQuery(host, dbQuery, 2, false);
    const std::vector<Lines> databases = DataRows(host, 2);
    host.SetCountLabel(" Number Of Databases: " + std::to_string(databases.size()) + " ");

    if (ora) {
        if (!databases.empty() && addNodes) addDatabase(CellOf(databases.back(), 0), "dbgrn");
        if (HasDbaRole(RoleSlotOf(host))) {
            RunListQuery(host,
                {"Select NAME,instance_name,DBID,substr(host_name,1,30) hostname,",
                 "CREATED,LOG_MODE,OPEN_MODE from v$DATABASE,v$instance ;"},
                0, true);
        } else {
            host.ResultList(0).Clear();
        }
        host.FillResultGrid();
        host.SqlBuffer().Clear();
        host.Trace("DBE ShowDatabases end");
        return;
    }

    const bool ase = ctx.TypePrefix == "SYB";
    WorkTableScope work(host, {"kvotemp1", "kvotemp2"});
    const std::string t1 = WorkTable("kvotemp1"), t2 = WorkTable("kvotemp2");
    const std::string name = WholeNameType(ctx.TypePrefix);
    Lines scratch = {"create table " + t1, "(dbname1 " + name + ",DBStatus1 char(20))",
                     "create table " + t2,
                     "(dbname " + name + ",dbid int,owner " + name + ",crdate datetime",
                     ",sizeMB int,  dbstatus char(20) )"};
    std::vector<std::string> redNames, words;
    for (const Lines& row : databases) {
        const std::string d = CellOf(row, 0);
        if (d.empty()) continue;
        Lines options = {"select 'DBName'=d.name,'DBOpt'=v.name ",
                         "from master..sysdatabases d,master..spt_values v"};
        if (ase)
            options.push_back(
                "where d.status&v.number = v.number and v.type ='D' and d.status&v.number in "
                "(32,256,1024,2048,4096)");
        else if (Version(ctx) == 20050)
            options.push_back(
                "where d.status&v.number = v.number and v.type ='D' and v.number in "
                "(32,64,128,256,512,2048,4096)");
        else
            options.push_back(
                "where d.status&v.number = v.number and v.type ='D' and d.status&v.number in "
                "(32,64,128,256,512,2048,4096)");
        options.push_back("and d.name =" + SqlLiteral(ctx.TypePrefix, d));
        if (ase) {
            options.insert(
                options.end(),
                {"union", "select 'DBName'=d.name,'DBOpt'=v.name ",
                 "from master..sysdatabases d,master..spt_values v",
                 "where d.status2&v.number = v.number and v.type ='D2' and d.status2&v.number in "
                 "(16,32,128,1024)",
                 "and d.name =" + SqlLiteral(ctx.TypePrefix, d)});
        }
        RunListQuery(host, options, 3, false);
        std::string word;
        for (const Lines& o : DataRows(host, 3)) {
            word = CellOf(o, 1);
            if (word.find("recover") != std::string::npos) word = "For Load";
        }
        word = Trim(word);
        std::string image = "dbgrn";
        if (!word.empty()) {
            image = "dbred";
            redNames.push_back(d);
            words.push_back(word);
            if (admin && HasSaRole(ctx.Role))
                scratch.push_back("insert into " + t1 + " values (" + SqlLiteral(ctx.TypePrefix, d) + ",'" + SqlLit(word) +
                                  "')");
        } else {
            scratch.push_back("insert into " + t1 + " values (" + SqlLiteral(ctx.TypePrefix, d) + ",'online')");
        }
        if (addNodes) addDatabase(d, image);
    }

    if (ase) {
        Lines fill = scratch;
        fill.insert(fill.end(),
                    {"insert into " + t2, "Select 'dbname'=d.name,d.dbid,", "'owner'=suser_name(d.suid),",
                     "d.crdate,'sizeMB'=sum(du.size)/" + AsePagesPerMegabyteSql(Version(ctx)) + ",''",
                     "From master..sysdatabases d, master..sysusages du ", "where d.dbid = du.dbid ",
                     "Group by d.name,d.suid,d.crdate", "update " + t2 + " ", "set dbstatus = DBStatus1 ",
                     "from " + t1, "where dbname = dbname1 "});
        RunListQuery(host, fill, 0, false);
        RunListQuery(host, {"select * from " + t2, "order by dbname"}, 0, true);
    } else if (admin) {
        work.Drop();
        const int version = Version(ctx);
        Lines read = {
            "create table " + t2,
            "(dbname " + name + ",dbid int,crdate datetime,size int,Status char(20),DBOwner " + name + " )",
            "select d.name,d.dbid,d.crdate,0,d.status,dl.name"};
        if (version > 20000) {
            read.push_back(
                "from master..sysdatabases d left outer join master..syslogins dl on d.sid  = dl.sid ");
        } else {
            read.push_back("from master..sysdatabases d, master..syslogins dl ");
            read.push_back("where d.sid *= dl.sid");
        }
        RunListQuery(host, read, 2, false);
        Lines inserts;
        for (const Lines& r : DataRows(host, 2)) {
            const std::string n = CellOf(r, 0), c = CellOf(r, 2);
            if (n.empty()) continue;
            std::string owner = CellOf(r, 5);
            if (owner.empty()) owner = "NT AUTHENTICATION";
            const std::string head = "insert " + t2 + " select " + SqlLiteral("SQL", n) + "," +
                                     IntCell(CellOf(r, 1)) + ",'" + SqlLit(c) + "',";
            auto red = std::find(redNames.begin(), redNames.end(), n);
            if (red == redNames.end()) {
                inserts.push_back(head + "size,'ONLINE'," + SqlLiteral("SQL", owner));
                inserts.push_back("from " + QuoteIdentifier("SQL", n) + "..sysfiles");
            } else {
                inserts.push_back(head + "0,'" + SqlLit(words[red - redNames.begin()]) + "'," +
                                  SqlLiteral("SQL", owner));
            }
        }
        RunListQuery(host, inserts, 0, false);
        RunListQuery(host,
                     {"select t2.dbname,t2.dbid,t2.dbowner,'size_mb'=" +
                          SqlServerPagesToMb("sum(t2.size)") + ",t2.crdate,t2.status",
                      "from " + t2 + " t2",
                      "group by t2.dbname,t2.dbid,t2.dbowner,t2.crdate,t2.status  order by t2.dbname"},
                     0, true);
    } else {
        RunListQuery(host, {"select 'name'=name,crdate", "from master..sysdatabases", "order by 1"}, 0,
                     true);
    }
    host.FillResultGrid();
    host.SqlBuffer().Clear();
    host.Trace("DBE ShowDatabases end");
}

// ---------------------------------------------------------------- tables

void ShowTables(ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    ctx.TableTypeMark = "U";
    ctx.ListKind = "Tables";
    host.ListBox2().Clear();
    host.Menus().Enable("TBLOpen", true);
    host.SqlBuffer().Clear();
    const std::string who = !owner.empty() ? owner : ctx.OwnerFilter;
    const std::string ownerLine = who.empty() ? "" : "and user_name(o.uid) = " + SqlLiteral(ctx.TypePrefix, who);
    const std::string name = WholeNameType(ctx.TypePrefix);
    auto withOwner = [&](Lines lines) {
        if (!ownerLine.empty()) lines.push_back(ownerLine);
        return lines;
    };
    const int version = Version(ctx);
    WorkTableScope work(host, {"temp_index", "kvotemp2"});
    const std::string t = WorkTable("temp_index");
    const bool ownerStep = owner.empty() && marks.RebuildMark == 0;
    if (ctx.TypePrefix == "SYB") {
        // The segment whole; the table's id beside it, by which every update finds the table again.
        Lines fill = {
            "select distinct 'tablename'=o.name,",
            "'owner'=user_name(o.uid),o.crdate,",
            version > 125
                ? "'lockscheme'=convert(char(20),(sysstat2 & 57344)),'rowscount'=row_count( "
                  "db_id(db_name()),o.id ),"
                : "'lockscheme'=convert(char(20),(sysstat2 & 57344)),'rowscount'=convert(int,'0'),",
            "'segment'=convert(" + name + ",''),'tbltype'=convert(char(8),'Regular'),'id'=o.id into " + t,
            "from sysobjects o,sysindexes di",
            "where o.type = 'U' and di.id = o.id "};
        fill = withOwner(fill);
        fill.insert(fill.end(), {"update " + t + " set lockscheme = 'Allpages' where lockscheme ='0'",
                                 "update " + t + " set lockscheme = 'Allpages' where lockscheme ='8192'",
                                 "update " + t + " set lockscheme = 'Datapages' where lockscheme='16384'",
                                 "update " + t + " set lockscheme = 'Datarows' where lockscheme='32768'"});
        if (version <= 125)
            fill.insert(fill.end(),
                        {"update " + t + " set dt.rowscount = rowcnt(di.doampg)",
                         "from " + t + " dt, sysindexes di where di.id = dt.id and di.indid < 2"});
        if (version >= 120)
            fill.insert(fill.end(),
                        {"update " + t + " set dt.tbltype='Proxy'",
                         "from " + t + " dt, sysobjects o where o.id = dt.id and o.sysstat2&2048 = 2048"});
        fill.insert(fill.end(), {"update " + t, "set dt.segment = ds.name",
                                 "from " + t + " dt,sysindexes di,syssegments ds ",
                                 "where di.id = dt.id and di.segment = ds.segment and di.indid < 2 "});
        RunListQuery(host, fill, 2, false, true);
        host.SqlBuffer().Clear();
        host.SqlBuffer().Add("select tablename,owner,crdate,lockscheme,rowscount,segment,tbltype from " +
                             t + " where 1=1");
        host.SqlBuffer().Add("order by 1");
        RunFolderList(host, "Tables");
        if (ownerStep)
            AddOwnerNodes(host, node,
                          {"select distinct user_name(o.uid)", "from sysobjects o,sysindexes di",
                           "where o.type = 'U' and di.id = o.id ", "order by 1"},
                          true, "End");
        host.SqlBuffer().Clear();
        return;
    }
    // SQL Server: the catalogue's counts and space in one statement.
    RunListQuery(host, SqlServerTablesSql(version, t, who), 2, false, true);
    host.SqlBuffer().Clear();
    host.SqlBuffer().Add("select * from " + t);
    RunFolderList(host, "Tables");
    if (ownerStep)
        // The owners the list filters by: schemas from 2005 on.
        AddOwnerNodes(host, node,
                      version >= 20050
                          ? Lines{"select distinct schema_name(o.schema_id)", "from sys.tables o", "order by 1"}
                          : Lines{"select distinct user_name(o.uid)", "from sysobjects o,sysindexes di",
                                  "where o.type = 'U' and o.id = di.id and di.status & 64 = 0", "order by 1"},
                      true, "Done");
    host.SqlBuffer().Clear();
}

// ---------------------------------------------------------------- gated lists

void ShowRoles(ExplorerHost& host, TreeNode node, const std::string& owner, const std::string& type) {
    ExplorerContext& ctx = host.Context();
    if (ctx.TypePrefix == "SYB" && HasSaRole(ctx.Role)) {
        RunListView(host, *FindFolderList("ShowRoles", "SYB", 0), node, owner, type);
        return;
    }
    // Nothing to list here: never leave the previous folder's rows for Extract and the actions.
    ctx.ListKind = "Roles";
    ClearFolderList(host, "Roles");
    if (ctx.TypePrefix == "SYB") AppDialogs().ShowMessage("Insufficient priviledges, need SA_ROLE ");
}

void ShowOraUsers(ExplorerHost& host, TreeNode node, const std::string& owner, const std::string& type) {
    const bool dba = HasDbaRole(RoleSlotOf(host));
    RunListView(host, *FindFolderList(dba ? "ShowOraUsersDba" : "ShowOraUsersAll", "ORA", 0), node, owner,
                type);
}

void FromTable(const std::string& name, ExplorerHost& host, TreeNode node, const std::string& owner,
               const std::string& type) {
    ExplorerContext& ctx = host.Context();
    const FolderList* list = FindFolderList(name, ctx.TypePrefix, Version(ctx));
    if (!list) {
        ClearFolderList(host, ctx.NodeText);
        host.Log("Info: the list " + name + " has no form for " + ctx.TypePrefix + " " + ctx.ServerVersion);
        return;
    }
    RunListView(host, *list, node, owner, type);
}

}  // namespace

void RegisterObjectLists() {
    RegisterLister("GetVersion", GetVersion);
    RegisterLister("ShowVersion", ShowVersion);
    RegisterLister("ShowDatabases", ShowDatabases);
    RegisterLister("ShowTables", ShowTables);
    RegisterLister("ShowRoles", ShowRoles);
    RegisterLister("ShowOraUsers", ShowOraUsers);
    RegisterKeyLists();
    RegisterColumnView();
    RegisterSummaryLists();
    RegisterServerSummary();
    std::set<std::string> names;
    for (const FolderList& s : FolderLists()) names.insert(s.lister);
    for (const std::string& name : names) {
        if (HasRegisteredLister(name) || name == "ShowOraUsersDba" || name == "ShowOraUsersAll") continue;
        RegisterLister(name, [name](ExplorerHost& host, TreeNode node, const std::string& owner,
                                    const std::string& type) { FromTable(name, host, node, owner, type); });
    }
}

void RunListQuery(ExplorerHost& host, const std::vector<std::string>& lines, int list, bool titles,
                  bool inDatabase) {
    if (inDatabase)
        host.BeginDbQuery();
    else
        host.SqlBuffer().Clear();
    for (const std::string& l : lines) host.SqlBuffer().Add(l);
    host.Marks().ColumnTitleMode = titles ? 1 : 0;
    host.RunDbeOdbcQuery("", list);
}

std::vector<std::vector<std::string>> TrimmedRows(ExplorerHost& host, int list) {
    std::vector<std::vector<std::string>> rows;
    for (const DbeResultSet& set : host.ResultList(list).sets)
        for (const OdbcRow& row : set.rows) {
            std::vector<std::string> cells;
            for (const OdbcValue& v : row) cells.push_back(v ? Trim(*v) : std::string());
            rows.push_back(std::move(cells));
        }
    return rows;
}

std::string CellAt(const std::vector<std::string>& row, size_t i) { return i < row.size() ? row[i] : std::string(); }
