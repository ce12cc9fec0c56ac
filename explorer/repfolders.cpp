#include "explorer/repfolders.h"

#include <algorithm>
#include <map>

#include "common/client/clientoutput.h"
#include "platform/text/strings.h"

namespace {

struct RepFolderRow {
    const char* name;
    std::vector<int> passwordColumns;
    bool generator;
};

const std::vector<RepFolderRow>& Folders() {
    static const std::vector<RepFolderRow> rows = {
        {"Articles", {}, true},
        {"Classes", {}, true},
        {"Configuration", {}, false},
        {"Connections", {}, true},
        {"Database Replication Definitions", {}, true},
        {"Database Subscriptions", {}, true},
        {"Exception Log", {}, true},
        {"Function Replication Definitions", {}, true},
        {"Function Strings", {}, true},
        {"Latency", {}, false},
        {"Logical Connections", {}, true},
        {"Maintenance Users", {2, 3}, true},
        {"ObjectSummary", {}, false},
        {"Publications", {}, true},
        {"Queues", {}, true},
        {"Replicated Objects", {}, false},
        {"Replication Definitions", {}, true},
        {"Routes", {3}, true},
        {"Stable Devices", {}, true},
        {"Subscriptions", {}, true},
        {"Users", {2, 3}, true},
    };
    return rows;
}

const RepFolderRow* FindFolder(const std::string& folder) {
    for (const RepFolderRow& r : Folders())
        if (folder == r.name) return &r;
    return nullptr;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '#' || c == '@' || c == '$';
}

// "R..rs_" for the RSSD tables.
std::string T(const std::string& r, const std::string& table) { return r + "..rs_" + table; }

using Lines = std::vector<std::string>;

void Add(Lines& l, std::initializer_list<std::string> more) { l.insert(l.end(), more); }

Lines ArticlesSql(const std::string& r, const std::string& s) {
    return {"select a.articlename,p.pubname,d.dsname,d.dbname,'repdefn'=o.objname,o.crdate",
            "from " + T(r, "articles a") + ", " + T(r, "objects o") + "," + T(r, "publications p") + "," +
                T(r, "databases d") + "," + T(r, "sites s "),
            "where a.objid  = o.objid ",
            "and   a.pubid  = p.pubid ",
            "and s.name     =" + QuotedStr(s),
            "and p.prsid    = s.id ",
            "and p.pdbid    = d.dbid ",
            "and d.ptype    = 'A'"};
}

Lines ConfigurationSql(const std::string& r, const std::string& version) {
    const std::string comment = version > "125" ? "comments" : "comment";
    return {
        "select "
        "'ConfigName'=optionname,'DefaultValue'=rv.dv,'ConfigValue'=charvalue,'RunValue'=charvalue," +
            comment + " into #xx ",
        "from " + T(r, "config rc") + ", " + T(r, "tvalues rv "),
        "where rc.optionname = rv.name ",
        "and rv.type ='CF' ",
        "and rv.value < 3 ",
        "go ",
        "update #xx",
        "set RunValue = rv.cv ",
        "from " + T(r, "tvalues rv "),
        "where #xx.ConfigName=rv.name",
        "and rv.type ='CF'",
        "and rv.value < 3",
        "and rv.status =1",
        "go",
        "select * from #xx  ",
        "order by 1"};
}

Lines ConnectionsSql(const std::string& r, const std::string& s) {
    return {"select d.dsname,d.dbname,'funcclass'=c.classname,'errorclass'=c1.classname,'conntype'= ",
            "case",
            "when ptype='A' then 'Active'",
            "when ptype='S' then 'Standby'",
            "end,'dist_status'=",
            "case",
            "when dist_status=1 then 'Valid'",
            "when dist_status=2 then 'Suspended'",
            "when dist_status=8 then 'waiting for marker'",
            "end,'src_status'=",
            "case",
            "when src_status=1 then 'Valid'",
            "when src_status=2 then 'Suspended'",
            "end",
            "from " + T(r, "databases d") + "," + T(r, "sites s") + "," + T(r, "classes c") + "," +
                T(r, "classes c1"),
            "where d.prsid = s.id",
            "and d.funcclassid = c.classid",
            "and d.errorclassid = c1.classid",
            "and s.name = " + QuotedStr(s),
            "and d.ptype != 'L'",
            "order by 1"};
}

Lines ClassesSql(const std::string& r, const std::string& s) {
    return {"select classname,'classtype'=",
            "case",
            "when classtype='D' then 'Datatype'",
            "when classtype='E' then 'Error'",
            "when classtype='F' then 'Function String'",
            "end",
            "from " + T(r, "classes c") + ", " + T(r, "sites s"),
            "where c.prsid = s.id ",
            "and s.name = " + QuotedStr(s) + " ",
            "order by 1"};
}

Lines DbRepDefsSql(const std::string& r, const std::string& s) {
    return {"select distinct r.dbrepname,d.dsname,d.dbname,r.requestdate",
            "from " + T(r, "dbreps r") + "," + T(r, "sites i") + "," + T(r, "databases d "),
            "where r.prsid = i.id ",
            "and   i.name = " + QuotedStr(s),
            "and d.dbid = r.dbid ",
            "order by 1"};
}

Lines DbSubscriptionsSql(const std::string& r, const std::string& x, const std::string& y, bool filter) {
    Lines l = {"select distinct  A.subname,'RDS'=DR.dsname,'RDB'=DR.dbname,'RRS'=CR.name,",
               "'StatusAtRRS ' = ",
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
               "'PRS'=CP.name,'StatusAtPRS' = ",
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
               "from " + T(r, "subscriptions A") + "," + T(r, "dbreps B") + "," + T(r, "sites CP") + "," +
                   T(r, "sites CR, "),
               T(r, "databases DP") + "," + T(r, "databases DR "),
               "where (A.type & 64) != 0  ",
               "and A.objid = B.dbrepid ",
               "and A.dbid = DR.dbid  ",
               "and A.pdbid = DP.dbid ",
               "and DR.prsid = CR.id  ",
               "and DP.prsid = CP.id  "};
    if (filter) Add(l, {"and DR.dsname = " + QuotedStr(x), "and DR.dbname = " + QuotedStr(y)});
    l.push_back("order by 4,5,1");
    return l;
}

Lines ExceptionListSql(const std::string& r, const std::string& x, const std::string& y, bool filter) {
    Lines l = {
        "select distinct 'XactID'=convert(int, (substring(hdr.sys_trans_id, 5, 8))),hdr.orig_site,"
        "hdr.orig_db,hdr.orig_time,",
        "'dest_site'=hdr.error_site,'dest_db'=hdr.error_db,hdr.log_time,hdr.app_usr,hdr.orig_user",
        "from " + T(r, "exceptshdr hdr") + "," + T(r, "exceptscmd cmd") + "," + T(r, "systext"),
        "where hdr.sys_trans_id = cmd.sys_trans_id",
        "and cmd_id = parentid",
        "and cmd_type = 'L'"};
    if (filter) Add(l, {"and hdr.error_site = " + QuotedStr(x), "and hdr.error_db   = " + QuotedStr(y)});
    l.push_back("order by 1,4");
    return l;
}

Lines ExceptionDetailSql(const std::string& r, const std::string& xact) {
    return {"select 'ErrorMsg'=textval",
            "from " + T(r, "exceptshdr hdr") + "," + T(r, "exceptscmd cmd") + "," + T(r, "systext"),
            "where hdr.sys_trans_id = cmd.sys_trans_id", "and cmd_id = parentid and cmd_type ='L' ",
            "and convert(int,(substring(hdr.sys_trans_id, 5, 8))) = " + xact};
}

Lines FunctionRepDefsSql(const std::string& r, const std::string& s) {
    return {"select o.objname,o.crdate,o.phys_tablename,o.deliver_as_name,d.dsname,d.dbname",
            "from " + T(r, "objects o") + ", " + T(r, "databases d") + "," + T(r, "sites s"),
            "where o.ownertype='U' and d.ptype !='L'",
            "and o.dbid = d.dbid",
            "and d.prsid = s.id",
            "and s.name = " + QuotedStr(s),
            "and o.objtype = 'F'",
            "order by 1"};
}

Lines FunctionStringsSql(const std::string& r, const std::string& s) {
    return {"select distinct f.name,c.classname",
            "from " + T(r, "funcstrings f") + "," + T(r, "classes c") + "," + T(r, "databases d") + "," +
                T(r, "sites s") + "," + T(r, "systext t"),
            "where f.classid = c.classid ",
            "and s.id = d.prsid ",
            "and s.name =" + QuotedStr(s) + " ",
            "and f.fstringid = t.parentid ",
            "order by 1"};
}

Lines DatabasePairsSql(const std::string& r, const std::string& s) {
    return {"select d.dsname,d.dbname from " + T(r, "databases d") + "," + T(r, "sites s"),
            "where d.prsid = s.id and d.ptype != 'L' ", "and s.name =" + QuotedStr(s)};
}

Lines LogicalConnectionsSql(const std::string& r, const std::string& s) {
    return {"select d.dsname,d.dbname,",
            "'dist_status'=",
            "case",
            "when dist_status=1 then 'Valid'",
            "when dist_status=2 then 'Suspended'",
            "when dist_status=8 then 'waiting for marker'",
            "end,'src_status'=",
            "case",
            "when src_status=1 then 'Valid'",
            "when src_status=2 then 'Suspended'",
            "end",
            "from " + T(r, "databases d") + "," + T(r, "sites s"),
            "where d.prsid = s.id",
            "and s.name = " + QuotedStr(s),
            "and d.ptype = 'L' and d.ltype = 'L' ",
            "order by 1"};
}

Lines MaintUsersSql(const std::string& r, const std::string& s) {
    return {"select m.username,m.password,m.enc_password,d.dsname,d.dbname",
            "from " + T(r, "maintusers m") + "," + T(r, "databases d") + "," + T(r, "sites s"),
            "where m.destid = d.dbid",
            "and   d.prsid = s.id",
            "and   s.name =" + QuotedStr(s),
            "order by 1"};
}

Lines PublicationsSql(const std::string& r, const std::string& s) {
    return {"select p.pubname,d.dsname,d.dbname,'create_date'=p.requestdate",
            ",'status'= case when p.status = 0 then 'Invalid' when p.status = 1 then 'Valid' end",
            "from " + T(r, "publications p") + ", " + T(r, "databases d") + "," + T(r, "sites s"),
            "where p.pdbid = d.dbid ",
            "and p.prsid = s.id ",
            "and d.ptype='A' ",
            "and s.name =" + QuotedStr(s),
            "order by 1"};
}

Lines QueuesSql(const std::string& r) {
    const std::string head =
        "select q_number,'type'=case when q_type = 0 then 'outbound' when q_type=1 then 'inbound' "
        "end,dsname,dbname,'size_mb'=count(*)";
    return {
        head,
        "from " + T(r, "segments") + "," + T(r, "databases d") + " where used_flag = 1 and q_number = dbid",
        "group by q_number,q_type,dsname,dbname",
        "union",
        head,
        "from " + T(r, "segments") + "," + T(r, "databases d") +
            " where used_flag = 1 and q_number = prsid and rowtype=0",
        "group by q_number,q_type,dsname,dbname",
        "order by 1"};
}

Lines ReplicatedObjectsDetailSql(const std::string& y) {
    return {"select name,type,'owner_on' ",
            "from " + y + "..sysobjects",
            "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 4096",
            "union",
            "select name,type,'owner_off' ",
            "from " + y + "..sysobjects",
            "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 0",
            "order by 1"};
}

Lines RepDefsListSql(const std::string& r, const std::string& s, const std::string& x, const std::string& y,
                     bool filter) {
    Lines l = {
        "select distinct o.objname,o.crdate,'primary table'=o.phys_tablename,'replicate "
        "table'=o.deliver_as_name,d.dsname,d.dbname",
        "from " + T(r, "objects o") + ", " + T(r, "databases d") + "," + T(r, "sites s"),
        "where o.ownertype='U' --and d.ptype !='L'",
        "and o.dbid = d.dbid",
        "and d.prsid = s.id",
        "and s.name = " + QuotedStr(s),
        "and o.objtype ='R'"};
    if (filter) Add(l, {"and d.dsname = " + QuotedStr(x), "and d.dbname = " + QuotedStr(y)});
    l.push_back("order by 4,5,1");
    return l;
}

Lines RoutesSql(const std::string& r, const std::string& s) {
    return {"select 'dest_dsn'=s2.name,m.username,m.password,r.src_version,'status'=",
            "case ",
            "    when suspended = 0 then 'Active'",
            "    when suspended = 1 then 'Suspended'",
            "    when suspended = 2 then 'Being Rebuilt'",
            "    else 'Suspended'  ",
            "end,'type'= ",
            "case when r.dest_rsid = r.through_rsid then 'Direct' else 'Indirect' end",
            "from " + T(r, "routes r") + ", " + T(r, "sites s1") + ", " + T(r, "sites s2") + "," +
                T(r, "maintusers m"),
            "where r.source_rsid = s1.id  ",
            "and   s1.name = " + QuotedStr(s),
            "and r.dest_rsid = s2.id ",
            "and r.dest_rsid *= m.destid",
            "order by 1"};
}

Lines StableDevicesSql(const std::string& r, const std::string& version) {
    if (version > "126")
        return {
            "select d.name,d.logical_name,'sizeMB'=d.num_segs,'freeMB'=d.num_segs-count(s.partition_id)",
            "from " + T(r, "diskpartitions d") + "," + T(r, "segments s "),
            "where s.used_flag =1 and d.id *= s.partition_id   ",
            "group by d.logical_name,d.name,d.num_segs,s.partition_id", "order by 1"};
    return {
        "select name,logical_name,'sizeMB'=num_segs,'allocated'=allocated_segs,'freeMB'=num_segs-"
        "allocated_segs,vstart",
        "from " + T(r, "diskpartitions") + " where status=1", "order by 1"};
}

Lines SubscriptionsSql(const std::string& r, const std::string& s, const std::string& x,
                       const std::string& y, bool filter) {
    Lines l = {
        "select distinct s.subname,u.username,'repdef'=o.objname,'table'=o.phys_tablename,'RDS'=d.dsname,"
        "'RDB'=d.dbname",
        ",'PDS'=dd.dsname,'PDB'=dd.dbname,'PRS'=ii.name,'create_date'=s.requestdate ",
        ",'type'=case when type = 0 then 'subscription' when type = 1 then 'range ' when type = 2 then "
        "'equality'",
        "when type = 4 then 'table' when type = 8 then 'publication ' when type = 64 then 'database'",
        "when type = 128 then 'artical' end",
        ",'recovery_status'=case when recovering = 0 then 'ok' when recovering = 1 then 'recovering' when "
        "recovering = 2 then 'pending' end",
        ",'method'=case when method = 0 then 'default' when method = 1 then 'atomic' when method = 2 then "
        "'bulk'",
        "when method = 4 then 'suspend' when method = 8 then 'incremental' when method =16 then "
        "'non-atomic' ",
        "when method =128 then 'Bulk materialization with suspended standby DSI' end",
        ",'A/C' = substring(isnull(convert(char(1), robj.attributes), '0'), 1, 3)",
        ",'TruncTable'=case when (s.status &1073741824) != 1073741824 then 'No' else 'Yes' end",
        ",'status'=case when (s.status &196608) != 0 then 'dropping'",
        "when (s.status &16) != 0 then 'valid' when (s.status &8) != 0 then 'validating'",
        "when (s.status &4) != 0 then 'active' when (s.status &2) != 0 then 'activating'",
        "when (s.status &1) != 0 then 'defined' else 'unknown' end",
        "from " + T(r, "subscriptions s") + ", " + T(r, "objects o") + ",",
        T(r, "sites i") + ", " + T(r, "databases d") + "," + T(r, "users u") + "," + T(r, "repobjs robj") +
            ",",
        T(r, "sites ii") + ", " + T(r, "databases dd"),
        "where s.objid = o.objid ",
        "and   s.dbid  = d.dbid ",
        "and   i.name = " + QuotedStr(s) + "  ",
        "and   d.prsid = i.id  ",
        "and   u.uid = s.rownerid  ",
        "and   s.objid *= robj.objid",
        "and   s.dbid  *= robj.dbid ",
        "and   o.dbid  = dd.dbid and o.prsid = ii.id "};
    if (filter) Add(l, {"and d.dsname = " + QuotedStr(x), "and d.dbname = " + QuotedStr(y)});
    l.push_back("order by 4,5,1");
    return l;
}

Lines UsersSql(const std::string& r) {
    return {"select username,password,enc_password from " + T(r, "users"), "order by 1"};
}

RsMenuItem Item(const std::string& caption, RsAction action, bool visible = true) {
    return RsMenuItem{caption, action, true, visible};
}

RsMenuItem Disabled() { return RsMenuItem{"Drop", RsAction::None, false, true}; }

}  // namespace

const std::vector<std::string>& RsFolderNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const RepFolderRow& r : Folders()) n.push_back(r.name);
        return n;
    }();
    return names;
}

bool IsRsFolder(const std::string& folder) { return FindFolder(folder) != nullptr; }

std::vector<int> RsPasswordColumns(const std::string& folder) {
    const RepFolderRow* f = FindFolder(folder);
    return f ? f->passwordColumns : std::vector<int>{};
}

bool RsFolderHasGenerator(const std::string& folder) {
    const RepFolderRow* f = FindFolder(folder);
    return f && f->generator;
}

void SplitRsFilter(const std::string& filter, std::string& server, std::string& database) {
    const size_t dot = filter.find('.');
    if (dot == std::string::npos) {
        server.clear();
        database = filter;
        return;
    }
    server = filter.substr(0, dot);
    database = filter.substr(dot + 1);
}

bool IsRsName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), IsNameChar);
}

bool IsDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string QueueTypeCode(const std::string& typeCell) { return typeCell == "outbound" ? "0" : "1"; }

std::vector<std::string> QueueSegmentSql(const std::string& rssd, const std::string& number,
                                         const std::string& typeCode, const std::string& from) {
    return {"select min(logical_seg) from " + rssd + "..rs_segments",
            "where q_number = " + number + " and q_type = " + typeCode + " and used_flag = 1",
            "and logical_seg >= " + from};
}

RsFolderPlan PlanRsFolder(const RsFolderInput& in) {
    RsFolderPlan p;
    p.subItem = in.subItem;
    p.savedItem = in.savedItem;
    const std::string& f = in.folder;
    const std::string r = Trim(in.rssd);
    const std::string& s = in.server;
    if (!FindFolder(f)) return p;
    if (f != "ObjectSummary" && !IsRsName(r)) {
        p.error = "The RSSD database name \"" + r + "\" is not a plain name; nothing was run";
        return p;
    }
    std::string x, y;
    const bool filtered = !in.subItem.empty() && in.subItem != "aa";
    if (filtered) SplitRsFilter(in.subItem, x, y);

    if (f == "Articles") {
        p.sql = ArticlesSql(r, s);
    } else if (f == "Classes") {
        p.sql = ClassesSql(r, s);
    } else if (f == "Configuration") {
        p.item1 = Item("Modify", RsAction::Modify);
        p.extract = false;
        p.route = RsRoute::RssdClient;
        p.folderCode = "RConfiguration";
        p.sql = ConfigurationSql(r, in.version);
    } else if (f == "Connections") {
        p.sql = ConnectionsSql(r, s);
    } else if (f == "Database Replication Definitions") {
        p.sql = DbRepDefsSql(r, s);
    } else if (f == "Database Subscriptions") {
        p.item1 = Item("Drop without purge", RsAction::DropWithoutPurge);
        p.item2 = Item("Drop with purge", RsAction::DropWithPurge);
        p.extract = true;
        p.saveX99 = true;
        p.sql = DbSubscriptionsSql(r, x, y, filtered);
    } else if (f == "Exception Log") {
        p.extract = true;
        if (in.subItem == "aa") {
            p.item1 = Item("ShowAll", RsAction::ShowAll);
            p.detail = true;
            if (!IsDigits(in.selected1)) {
                p.error = "Select a transaction of the list first";
                return p;
            }
            p.subItem = in.selected1;
            p.sql = ExceptionDetailSql(r, p.subItem);
        } else {
            p.item1 = Item("Detail", RsAction::Detail);
            p.item2 = Item("Delete", RsAction::Delete);
            p.collectPairs = true;
            std::string fx, fy;
            SplitRsFilter(in.savedItem, fx, fy);
            p.sql = ExceptionListSql(r, fx, fy, !in.savedItem.empty());
        }
    } else if (f == "Function Replication Definitions") {
        p.sql = FunctionRepDefsSql(r, s);
    } else if (f == "Function Strings") {
        p.sql = FunctionStringsSql(r, s);
    } else if (f == "Latency" || f == "Replicated Objects") {
        p.item1 = Disabled();
        if (in.subItem.empty()) {
            p.collectPairs = true;
            p.sql = DatabasePairsSql(r, s);
        } else {
            p.detail = true;
            if (!IsRsName(y)) {
                p.error = "The database name \"" + y + "\" is not a plain name; nothing was run";
                return p;
            }
            p.route = RsRoute::DataServer;
            p.lookupServer = x;
            p.lookupDatabase = y;
            p.sql = f == "Latency" ? Lines{"select * ", "from " + y + "..rs_lastcommit", "order by 1"}
                                   : ReplicatedObjectsDetailSql(y);
        }
    } else if (f == "Logical Connections") {
        p.sql = LogicalConnectionsSql(r, s);
    } else if (f == "Maintenance Users") {
        p.sql = MaintUsersSql(r, s);
    } else if (f == "ObjectSummary") {
        p.item1 = Disabled();
        p.extract = false;
        p.route = RsRoute::RepServer;
        p.sql = {"admin rssd_name", "admin log_name", "admin time",
                 "admin version",   "admin pid",      "admin show_site_version"};
    } else if (f == "Publications") {
        p.sql = PublicationsSql(r, s);
    } else if (f == "Queues") {
        if (in.subItem.empty()) {
            p.item1 = Item("View Dump_Queue", RsAction::ViewDump);
            p.item2 = Item("Purge Dump_Queue", RsAction::None, false);
            p.extract = false;
            p.sql = QueuesSql(r);
        } else {
            p.item1 = Item("ShowAll", RsAction::ShowAll);
            p.item2 = Item("Next Segment", RsAction::NextSegment);
            p.extract = true;
            p.detail = true;
            const std::string number = in.selected1;
            const std::string segment = in.segment.empty() ? "-1" : in.segment;
            if (!IsDigits(number) || (!in.segment.empty() && !IsDigits(in.segment))) {
                p.error = "Select a queue of the list first";
                return p;
            }
            p.subItem = number;
            // The dump is a command of the Replication Server, whatever row mark is left. One
            // segment at a time (-1: up to its end), never the whole queue into the grid.
            p.route = RsRoute::RepServerTitled;
            p.sql = {"sysadmin dump_queue," + number + "," + QueueTypeCode(in.selected2) + "," + segment +
                     ",1,-1,client"};
        }
    } else if (f == "Replication Definitions") {
        if (in.subItem == "aa") {
            p.item2 = Item("ShowAll", RsAction::ShowAll);
            p.extract = false;
            p.detail = true;
            if (!IsRsName(in.selected1)) {
                p.error = "Select a replication definition of the list first";
                return p;
            }
            p.route = RsRoute::RssdClient;
            p.sql = {"use " + r, "go", "rs_helprep " + in.selected1};
        } else {
            p.item2 = Item("ShowDetail", RsAction::ShowDetail);
            p.extract = true;
            p.collectPairs = true;
            if (filtered) p.savedItem = in.subItem;
            p.sql = RepDefsListSql(r, s, x, y, filtered);
        }
    } else if (f == "Routes") {
        p.sql = RoutesSql(r, s);
    } else if (f == "Stable Devices") {
        p.sql = StableDevicesSql(r, in.version);
    } else if (f == "Subscriptions") {
        p.item1 = Item("Drop without purge", RsAction::DropWithoutPurge);
        p.item2 = Item("Drop with purge", RsAction::DropWithPurge);
        p.extract = true;
        p.collectPairs = true;
        p.sql = SubscriptionsSql(r, s, x, y, filtered);
    } else if (f == "Users") {
        p.sql = UsersSql(r);
    }
    return p;
}

std::vector<std::vector<std::string>> RsClientRows(const std::vector<std::string>& lines, bool titled) {
    std::vector<std::vector<std::string>> rows;
    size_t width = 0;
    for (std::string line : lines) {
        const size_t lf = line.find('\n');
        if (lf != std::string::npos) line.resize(lf);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool framed = !line.empty() && line[0] == '^';
        if (framed) line = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
        const std::string t = Trim(line);
        if (t.empty()) continue;
        if (t.size() >= 2 && t.compare(0, 2, "--") == 0 && t.compare(t.size() - 2, 2, "--") == 0) continue;
        if (IsRowCountLine(t)) continue;
        std::vector<std::string> cells;
        size_t start = 0;
        while (true) {
            // Under headings a row has the columns they name; the last keeps any "^" of its value.
            const size_t sep = width > 0 && cells.size() + 1 >= width ? std::string::npos : line.find('^', start);
            cells.push_back(
                Trim(line.substr(start, sep == std::string::npos ? std::string::npos : sep - start)));
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
        // A message in place of the headings names no columns.
        if (titled && rows.empty() && framed) width = cells.size();
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string RsShownCell(const std::string& value, bool null, bool secret) {
    return secret && !null && !Trim(value).empty() ? "********" : value;
}

RsGridRows RsGridFill(const std::vector<std::vector<std::string>>& rows, const RsFolderPlan& plan,
                      const std::string& folder, const std::vector<std::vector<bool>>& nulls) {
    RsGridRows out;
    if (folder == "ObjectSummary") {
        static const char* names[] = {"rssd_name", "log_name", "time", "version", "pid", "site_version"};
        out.rows.push_back({"", ""});
        std::string name;
        for (size_t k = 0; k < rows.size(); ++k) {
            const auto& c = rows[k];
            if (k < 6) name = names[k];
            const std::string value = c.size() == 2 ? c[0] + "." + c[1] : (c.empty() ? "" : c[0]);
            out.rows.push_back({name, value});
        }
        return out;
    }
    const bool serverPairs = folder == "Latency" || folder == "Replicated Objects";
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& c = rows[k];
        if (k > 0 && plan.detail && plan.route == RsRoute::DataServer && c.size() < 2) {
            out.unableToConnect = true;
            return out;
        }
        out.rows.push_back(c);
        out.nulls.push_back(k < nulls.size() ? nulls[k] : std::vector<bool>{});
        if (k == 0 || !plan.collectPairs) continue;
        std::string pair;
        if (serverPairs && c.size() >= 2) {
            pair = c[0] + "." + c[1];
        } else if (!serverPairs && c.size() >= 6) {
            std::string line;
            for (const std::string& v : c) line += v + "^";
            if (UpperCase(line).find("RS_LASTCOMMIT") == std::string::npos) pair = c[4] + "." + c[5];
        }
        if (pair.empty() || UpperCase(pair) == "NULL.NULL") continue;
        const bool known = std::any_of(out.pairs.begin(), out.pairs.end(),
                                       [&](const std::string& p) { return CompareText(p, pair) == 0; });
        if (!known) out.pairs.push_back(pair);
    }
    if (!rows.empty()) {
        for (size_t k = 0; k < rows.back().size(); ++k) out.lastLine += (k ? "^" : "") + rows.back()[k];
    }
    return out;
}
