#include "monitoring/spacesql.h"

#include <algorithm>

#include "common/odbc/cellformat.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

std::string ScopeLine(const std::string& head, const std::string& scope) {
    return head + QuotedStr(scope);
}

bool Scoped(const std::string& scope) { return !scope.empty() && scope != "all"; }

// ASE counts pages of its own size from 12.5 on; before, 2 KB.
bool PageSized(const MonitorServer& s) { return s.version >= 125; }
std::string FreeMb(const MonitorServer& s, const std::string& pages, const char* twoKb = "2048.0") {
    return PageSized(s) ? pages + "*@@maxpagesize/1048576.0" : pages + "*" + twoKb + "/1048576";
}

std::string AseDb(const MonitorServer& s, const std::string& name) { return QuoteIdentifier("SYB", name, s.version); }

}  // namespace

SpaceTables SpaceWorkTables() { return {"#space_data", "#space_log"}; }

std::vector<std::string> SpaceDropBatch(const MonitorServer& s, const std::vector<std::string>& tables) {
    std::vector<std::string> q;
    for (const std::string& t : tables) {
        // SQL Server finds a session's # table by name in tempdb only. ASE keeps it, under its name
        // and a suffix, in the session's temporary database (not always tempdb from 12.5.0.3 on) and
        // finds it by the bare name; "tempdb.." there names a shared table of the system tempdb.
        q.push_back("if object_id('" + std::string(s.kind == "SQL" ? "tempdb.." : "") + t +
                    "') is not null");
        q.push_back("   drop table " + t);
    }
    return q;
}

AlertColumns SpaceAlertColumns(const MonitorServer& s, bool segments) {
    if (s.kind == "SYB") return segments ? AlertColumns{6, 0} : AlertColumns{6, 9};
    if (s.kind == "SQL") return {7, 0};
    if (s.kind == "ORA") return {4, 0};
    return {s.version > 125 ? 5 : 6, 0};
}

std::vector<std::string> SpaceScopeQuery(const MonitorServer& s, const std::string& rssdDatabase) {
    if (s.kind == "SYB" || s.kind == "SQL")
        return {"select " + WholeNameSql(s.kind, "name") + " from master.dbo.sysdatabases order by 1"};
    if (s.kind == "ORA") return OracleTablespaceNamesSql(s.version);
    if (!IsPlainIdentifier(rssdDatabase)) return {};
    return {"select logical_name", "from " + rssdDatabase + "..rs_diskpartitions where status=1"};
}

std::vector<std::string> AseSpaceDatabaseList(const std::string& scope) {
    std::vector<std::string> q = {"select name,dbid from master..sysdatabases",
                                  "where status&32 !=32 and status&64!=64 and status&256!=256 and status2&16 != 16"};
    if (Scoped(scope)) q.push_back(ScopeLine("and name=", scope));
    return q;
}

std::vector<std::string> AseLogFreeQuery(const MonitorServer& s, const std::string& database) {
    const std::string pages = "lct_admin('logsegment_freepages',db_id(" + QuotedStr(database) + "))";
    return {PageSized(s) ? "select " + pages + " * (@@maxpagesize/1024) /1024" : "select " + pages + " * 2 /1024"};
}

std::vector<std::string> AseLogFreeUpdate(const SpaceTables& t, const std::string& freeMb, const std::string& dbid) {
    long long f = 0, d = 0;
    if (!ParseIntegerText(freeMb, f) || !ParseIntegerText(dbid, d)) return {};
    return {"update " + t.log, "set logfree=" + IntToStr(f), "where dbid = " + IntToStr(d)};
}

std::vector<std::string> AseSpaceWorkBatch(const MonitorServer& s, const SpaceTables& t, const std::string& scope) {
    const std::string mb = AsePagesPerMegabyteSql(s.version);
    std::vector<std::string> q = {"create table " + t.data + " (dbid smallint,dbname " +
                                      WholeNameType("SYB") + ",datasize int,datafree int)",
                                  "insert " + t.data,
                                  "select distinct a.dbid,a.name,sum(b.size/" + mb + "),convert(int,sum(" +
                                      FreeMb(s, AseFreePagesSql("b"), "2048.") + "))",
                                  "from master.dbo.sysdatabases a, master.dbo.sysusages b",
                                  "where a.dbid = b.dbid and b.segmap <> 4 ",
                                  "and a.status&32 !=32 and a.status&64!=64 and a.status&256!=256"};
    if (Scoped(scope)) q.push_back(ScopeLine("and a.name=", scope));
    q.insert(q.end(),
             {"group by a.dbid,a.name", "order by a.dbid",
              "create table " + t.log + " (dbid smallint,dbname " + WholeNameType("SYB") +
                  ",logsize int,logfree int)",
              "insert " + t.log,
              "select distinct a.dbid,a.name,sum(b.size/" + mb + "),sum(" + AseFreePagesSql("b") + "/" + mb +
                  ")",
              "from master.dbo.sysdatabases a, master.dbo.sysusages b",
              "where a.dbid = b.dbid and b.segmap = 4 ",
              "and a.status&32 !=32 and a.status&64!=64 and a.status&256!=256"});
    if (Scoped(scope)) q.push_back(ScopeLine("and a.name=", scope));
    q.insert(q.end(), {"group by a.dbid,a.name", "order by a.dbid"});
    return q;
}

std::vector<std::string> AseSpaceFinal(const SpaceTables& t) {
    return {"select a.dbid,a.dbname,'DBSize_MB'=a.datasize+isnull(b.logsize,0),'DataSize_MB'=a.datasize,",
            "'DataFree_MB'=a.datafree,'% DataFull "
            "'=100-(a.datafree*100/a.datasize),'LogSize_MB'=isnull(b.logsize,0),"
            "'LogFree_MB'=isnull(b.logfree,0),",
            "'% LogFull "
            "'=100-(b.logfree*100/"
            "b.logsize),'owner'=suser_name(c.suid),'CreateDate'=convert(char(11),c.crdate,100)",
            "From " + t.data + " a, " + t.log + " b, master.dbo.sysdatabases c",
            "where a.dbid *= b.dbid  and a.dbid = c.dbid",
            "order by a.dbid"};
}

std::vector<std::string> AseSegmentQuery(const MonitorServer& s, const std::string& d) {
    const std::string mb = AsePagesPerMegabyteSql(s.version);
    const std::string free = "convert(int," + FreeMb(s, AseFreePagesSql("usg")) + ")";
    const std::string logPages = "lct_admin('logsegment_freepages',db_id(" + QuotedStr(d) + "))";
    const std::string logFree = PageSized(s) ? "convert(int," + logPages + "*(@@maxpagesize/1024)/1024)"
                                             : "convert(int," + logPages + "*2.0/1024)";
    // A segment's room on a device is every fragment's there: a database grown twice on one device
    // has two, and one of them full says nothing of the segment.
    const std::string line2 = ",'pct_USED'= 100 - round(sum(" + free + ")*100 / sum(usg.size/" + mb + "),0) ";
    const std::string v = s.version > 125 ? "and usg.vdevno = dv.vdevno" : "and usg.vstart between dv.low and dv.high ";
    const std::vector<std::string> from = {"from " + AseDb(s, d) + "..syssegments ds, master..sysdevices dv,",
                                           "master..sysdatabases db, master..sysusages usg"};
    const std::vector<std::string> where = {"and db.dbid = usg.dbid and dv.cntrltype = 0 ", "and db.status2 != 16 ", v,
                                            "and usg.segmap & power(2,ds.segment) = power(2,ds.segment) ",
                                            ScopeLine("and db.name = ", d)};
    std::vector<std::string> q = {"select 'dbname'=db.name,'segment'=ds.name,'device'=dv.name,'size_MB'=sum(usg.size/" +
                                      mb + "),'free_MB'=sum(" + free + ")",
                                  line2};
    q.insert(q.end(), from.begin(), from.end());
    q.push_back("where ds.name not in ('system','logsegment')");
    q.insert(q.end(), where.begin(), where.end());
    q.push_back("and usg.segmap != 7");
    q.push_back("group by db.name,ds.name,dv.name");
    // The log's free space is the whole log's: one row for it, however many devices it spans, so
    // its percent is the whole against the whole.
    q.insert(q.end(), {"union all",
                       "select db.name,ds.name,case when count(distinct dv.name) > 1 then "
                       "convert(varchar(10),count(distinct dv.name)) + ' devices' else max(dv.name) end,"
                       "'size_MB'=sum(usg.size/" + mb + "),'free_MB'=" + logFree,
                       ",'pct_USED'= 100 - round(" + logFree + "*100 / sum(usg.size/" + mb + "),0) "});
    q.insert(q.end(), from.begin(), from.end());
    q.push_back("where ds.name in ('logsegment')");
    q.insert(q.end(), where.begin(), where.end());
    q.insert(q.end(), {"and usg.segmap != 7", "group by db.name,ds.name", "union all",
                       "select  db.name,'data+log',dv.name,'size_MB'=sum(usg.size/" + mb + "),'free_MB'=sum(" + free +
                           ")",
                       line2});
    q.insert(q.end(), from.begin(), from.end());
    q.push_back("where ds.name not in ('system','logsegment')");
    q.insert(q.end(), where.begin(), where.end());
    q.push_back("and usg.segmap = 7");
    q.push_back("group by db.name,ds.name,dv.name");
    return q;
}

std::vector<std::string> SqlSpaceCreateBatch(const SpaceTables& t, const std::string& scope) {
    std::vector<std::string> q = {
        "create table " + t.log,
        "(dbname " + WholeNameType("SQL") +
            ",dbid int,crdate datetime,size bigint,maxsize bigint null,logsize bigint,usedsize bigint)",
    };
    const std::vector<std::string> list = SqlServerWatchedDatabasesSql(Scoped(scope) ? ScopeLine("name=", scope) : "");
    q.insert(q.end(), list.begin(), list.end());
    return q;
}

std::vector<std::string> SqlSpaceInsert(const MonitorServer& s, const SpaceTables& t, const std::string& database,
                                        const std::string& dbid, const std::string& crdate) {
    long long id = 0;
    if (!ParseIntegerText(dbid, id)) return {};
    std::vector<std::string> q = {"insert " + t.log + " select N" + QuotedStr(database) + "," + IntToStr(id) + "," +
                                  QuotedStr(crdate) + ",f.pages," + SqlServerMaxPagesSql() + ",f.log_pages,u.pages"};
    const std::vector<std::string> from = SqlServerSpaceFrom(database, s.version);
    q.insert(q.end(), from.begin(), from.end());
    return q;
}

std::vector<std::string> SqlSpaceFinal(const SpaceTables& t) {
    return {"select t2.dbname,t2.dbid,t2.crdate,'Size_MB'=" + SqlServerPagesToMb("t2.size") +
                ",'LogSize_MB'=" + SqlServerPagesToMb("t2.logsize"),
            ",'Used_MB'=" + SqlServerPagesToMb("t2.usedsize") +
                ",'Full %'=" + SqlServerPagesPercent("t2.usedsize", "nullif(t2.maxsize,0)") +
                ",'Max_MB'=" + SqlServerPagesToMb("t2.maxsize"),
            "from " + t.log + " t2", "order by t2.dbname"};
}

std::vector<std::string> OracleSpaceQuery(const std::string& scope, int version) {
    std::vector<std::string> where;
    if (Scoped(scope)) where.push_back(OracleTablespaceIs(ScopeLine("=", scope), version));
    std::vector<std::string> q = OracleTablespaceSpaceSql(
        "SELECT a.tablespace_name,a.size_mb,a.free_mb," + OracleTablespacePercent(true) +
            " FULL_pct,a.max_mb,a.expired_mb EXPIRED_UNDO_MB",
        where, true, version);
    q.push_back("order by 1 ;");
    return q;
}

std::vector<std::string> RepSpaceQuery(const std::string& r, int version, const std::string& scope) {
    if (!IsPlainIdentifier(r)) return {};
    std::vector<std::string> q;
    if (version > 125) {
        q = {"select d.name,d.logical_name,'sizeMB'=d.num_segs,'freeMB'=d.num_segs-count(*),"
             "'FullPct'=100-((d.num_segs-count(*))*100/d.num_segs)",
             "from " + r + "..rs_diskpartitions d," + r + "..rs_segments s ",
             "where s.used_flag =1 and d.id *= s.partition_id   "};
        if (Scoped(scope)) q.push_back(ScopeLine("and d.logical_name =", scope));
        q.push_back("group by d.logical_name,d.name,d.num_segs,s.partition_id");
    } else {
        q = {"select name,logical_name,'sizeMB'=num_segs,'allocated'=allocated_segs,'freeMB'=num_segs-allocated_segs,"
             "'FullPct'=100-((num_segs-allocated_segs)*100/num_segs)",
             "from " + r + "..rs_diskpartitions where status=1"};
        if (Scoped(scope)) q.push_back(ScopeLine("and logical_name =", scope));
    }
    q.push_back("order by 1");
    return q;
}
