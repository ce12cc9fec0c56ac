// The space monitor's statements per kind and version, compared as exact text.
#include "monitoring/spacesql.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/sqltext/serverwatch.h"

namespace {

using Lines = std::vector<std::string>;

// The work tables are the connection's own temporary tables: no other monitor, in this workbench
// or another, names them.
TEST(SpaceSql, WorkTablesAreTheConnectionsOwn) {
    const SpaceTables t = SpaceWorkTables();
    EXPECT_EQ(t.data, "#space_data");
    EXPECT_EQ(t.log, "#space_log");
    EXPECT_EQ(SpaceDropBatch({"SQL", 20050}, {t.log}),
              (Lines{"if object_id('tempdb..#space_log') is not null", "   drop table #space_log"}));
    // ASE finds the session's own # table by its bare name, in whichever temporary database the
    // session was given; "tempdb..#" would name a shared table of the system tempdb.
    for (const int version : {0, 125, 150, 157})
        EXPECT_EQ(SpaceDropBatch({"SYB", version}, {t.data, t.log}),
                  (Lines{"if object_id('#space_data') is not null", "   drop table #space_data",
                         "if object_id('#space_log') is not null", "   drop table #space_log"}))
            << version;
    EXPECT_EQ(
        SqlSpaceCreateBatch(t, "all"),
        (Lines{
            "create table #space_log",
            "(dbname nvarchar(128),dbid int,crdate datetime,size bigint,maxsize bigint null,logsize bigint,usedsize bigint)",
            "select case when databasepropertyex(name,'Status') = 'ONLINE' and "
            "databasepropertyex(name,'UserAccess') <> 'SINGLE_USER' and has_dbaccess(name) = 1 then 'Y' "
            "else 'N' end,dbid,crdate,convert(nvarchar(128),name)",
            "from master..sysdatabases", "order by name"}));
    EXPECT_EQ(AseSpaceFinal(t)[3], "From #space_data a, #space_log b, master.dbo.sysdatabases c");
}

TEST(SpaceSql, AseBeforeAndAfterPageSizes) {
    const SpaceTables t = SpaceWorkTables();
    const Lines old = AseSpaceWorkBatch({"SYB", 120}, t, "pubs2");
    EXPECT_EQ(old[2],
              "select distinct a.dbid,a.name,sum(b.size/512),convert(int,sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)"
              "*2048./1048576))");
    EXPECT_EQ(old[6], "and a.name='pubs2'");
    const Lines now = AseSpaceWorkBatch({"SYB", 150}, t, "all");
    EXPECT_EQ(now[2],
              "select distinct a.dbid,a.name,sum(b.size/(1048576/@@maxpagesize)),convert(int,sum(curunreservedpgs("
              "b.dbid,b.lstart,b.unreservedpgs)*@@maxpagesize/1048576.0))");
    // Free pages as the server holds them now: a database not open answers the count kept at its
    // last close (the third argument), never 0; sysusages' own count alone is stale while it fills.
    EXPECT_EQ(now[10], "select distinct a.dbid,a.name,sum(b.size/(1048576/@@maxpagesize)),"
                       "sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/(1048576/@@maxpagesize))");
    for (const std::string& l : now) EXPECT_EQ(l.find(",0)"), std::string::npos) << l;
    EXPECT_EQ(now.size(), old.size() - 2);
    EXPECT_EQ(AseLogFreeQuery({"SYB", 120}, "o'db"),
              Lines{"select lct_admin('logsegment_freepages',db_id('o''db')) * 2 /1024"});
    EXPECT_EQ(AseLogFreeUpdate(t, "12", "4"),
              (Lines{"update #space_log", "set logfree=12", "where dbid = 4"}));
    EXPECT_TRUE(AseLogFreeUpdate(t, "12; drop", "4").empty());
}

TEST(SpaceSql, SegmentsNameTheDatabaseAndTheDeviceJoinByVersion) {
    const Lines q125 = AseSegmentQuery({"SYB", 125}, "pubs2");
    const Lines q126 = AseSegmentQuery({"SYB", 126}, "pubs2");
    int named = 0;
    for (const std::string& l : q125) named += l == "from pubs2..syssegments ds, master..sysdevices dv,";
    EXPECT_EQ(named, 3);
    EXPECT_NE(std::find(q125.begin(), q125.end(), "and usg.vstart between dv.low and dv.high "), q125.end());
    EXPECT_NE(std::find(q126.begin(), q126.end(), "and usg.vdevno = dv.vdevno"), q126.end());
    EXPECT_EQ(q125[q125.size() - 2], "and usg.segmap = 7");
    // A segment's fragments on one device are one row: data, and data and log together.
    EXPECT_EQ(std::count(q126.begin(), q126.end(), "group by db.name,ds.name,dv.name"), 2);
    EXPECT_EQ(q126.back(), "group by db.name,ds.name,dv.name");
    const Lines odd = AseSegmentQuery({"SYB", 150}, "my db");
    EXPECT_EQ(odd[2], "from [my db]..syssegments ds, master..sysdevices dv,");
    // The log is one row, its whole free space against its whole size, however many devices hold
    // it: a row per device put the whole log's free space against each device's part.
    const auto logGroup = std::find(q126.begin(), q126.end(), "group by db.name,ds.name");
    EXPECT_NE(logGroup, q126.end());
    const auto logSelect = std::find_if(q126.begin(), q126.end(), [](const std::string& l) {
        return l.rfind("select db.name,ds.name,", 0) == 0;
    });
    ASSERT_NE(logSelect, q126.end());
    EXPECT_EQ(*logSelect,
              "select db.name,ds.name,case when count(distinct dv.name) > 1 then "
              "convert(varchar(10),count(distinct dv.name)) + ' devices' else max(dv.name) end,"
              "'size_MB'=sum(usg.size/(1048576/@@maxpagesize)),'free_MB'=convert(int,"
              "lct_admin('logsegment_freepages',db_id('pubs2'))*(@@maxpagesize/1024)/1024)");
    EXPECT_EQ(AseSegmentQuery({"SYB", 120}, "pubs2")[0],
              "select 'dbname'=db.name,'segment'=ds.name,'device'=dv.name,'size_MB'=sum(usg.size/512),'free_MB'=sum("
              "convert(int,curunreservedpgs(usg.dbid,usg.lstart,usg.unreservedpgs)*2048.0/1048576))");
}

// Each database's row comes from its files as every space watch reads them: its used pages against
// what its data files may grow to, the maximum shown beside the size.
TEST(SpaceSql, SqlServerReadsEachDatabaseAsTheAgentDoes) {
    const SpaceTables t = SpaceWorkTables();
    const Lines insert = SqlSpaceInsert({"SQL", 20050}, t, "Sales DB", "5", "Jan  1 2026");
    ASSERT_FALSE(insert.empty());
    EXPECT_EQ(insert[0], "insert #space_log select N'Sales DB',5,'Jan  1 2026',f.pages,"
                         "case when f.unlimited > 0 then null else f.max_pages end,f.log_pages,u.pages");
    Lines from = SqlServerSpaceFrom("Sales DB", 20050);
    EXPECT_EQ(Lines(insert.begin() + 1, insert.end()), from);
    EXPECT_EQ(SqlSpaceInsert({"SQL", 20000}, t, "pubs", "5", "x")[1],
              SqlServerSpaceFrom("pubs", 20000)[0]);
    EXPECT_TRUE(SqlSpaceInsert({"SQL", 20050}, t, "pubs", "5; drop", "x").empty());
    // In bigint: 200 GB is 26,214,400 pages, and 26,214,400 * 100 is past an int (Msg 8115).
    EXPECT_EQ(SqlSpaceFinal(t),
              (Lines{"select t2.dbname,t2.dbid,t2.crdate,'Size_MB'=convert(bigint,t2.size)*8/1024,"
                     "'LogSize_MB'=convert(bigint,t2.logsize)*8/1024",
                     ",'Used_MB'=convert(bigint,t2.usedsize)*8/1024,'Full %'=convert(bigint,t2.usedsize)*100/"
                     "nullif(t2.maxsize,0),'Max_MB'=convert(bigint,t2.maxsize)*8/1024",
                     "from #space_log t2", "order by t2.dbname"}));
    EXPECT_EQ(SqlSpaceCreateBatch(t, "all").size(), 5u);
    EXPECT_EQ(SqlSpaceCreateBatch(t, "pubs")[4], "where name='pubs'");
}

// Driven from the files: a tablespace without a free extent (full) keeps its row, free 0, 100 %. The
// percent comes from the bytes, of the most the files may grow to: an autoextending tablespace is
// measured against its files' maxbytes, and its maximum is shown beside its size. One under half a
// MB has size_mb 0 and still its percent, one of no bytes an empty one, and neither fails the
// refresh. Temporary tablespaces follow after a union all.
TEST(SpaceSql, OracleListsAFullTablespace) {
    const auto part = [](const char* files, const std::string& freeBytes, const std::string& free,
                         const char* group, const std::string& expired = "0") {
        return Lines{"FROM   (SELECT d.tablespace_name,round((d.bytes/1024/1024),0) size_mb,",
                     "               round((" + freeBytes + "/1024/1024),0) free_mb,",
                     "               round((d.max_bytes/1024/1024),0) max_mb," + expired + " expired_mb,",
                     "               d.bytes size_bytes," + freeBytes + " free_bytes,d.max_bytes max_bytes",
                     "        FROM   (SELECT tablespace_name,Sum(bytes) bytes,",
                     "                       Sum(case when autoextensible = 'YES' then greatest(bytes,maxbytes) "
                     "else bytes end) max_bytes",
                     std::string("                FROM ") + files,
                     "                GROUP BY tablespace_name) d,",
                     "               (" + free,
                     group,
                     "        WHERE  d.tablespace_name = f.tablespace_name(+)) a"};
    };
    // An undo tablespace's reusable extents count as free (unexpired ones unless its retention is
    // guaranteed), and the figure says how much they are.
    const Lines permanent = part("dba_data_files", "nvl(f.bytes,0)",
                                 "SELECT tablespace_name,Sum(bytes) bytes,Sum(expired) expired FROM (SELECT "
                                 "tablespace_name,bytes,0 expired FROM dba_free_space UNION ALL SELECT "
                                 "u.tablespace_name,u.bytes,u.bytes FROM dba_undo_extents u WHERE u.status = "
                                 "'EXPIRED' OR (u.status = 'UNEXPIRED' AND NOT EXISTS (SELECT 1 FROM "
                                 "dba_tablespaces g WHERE g.tablespace_name = u.tablespace_name AND g.retention "
                                 "= 'GUARANTEE')))",
                                 "                GROUP BY tablespace_name) f", "round((nvl(f.expired,0)/1024/1024),0)");
    const std::string select =
        "SELECT a.tablespace_name,a.size_mb,a.free_mb,case when a.max_bytes > 0 then "
        "round(100-(a.max_bytes-a.size_bytes+a.free_bytes)*100/a.max_bytes,0) end FULL_pct,a.max_mb,"
        "a.expired_mb EXPIRED_UNDO_MB";
    Lines expected = {select};
    expected.insert(expected.end(), permanent.begin(), permanent.end());
    expected.insert(expected.end(), {"WHERE  a.tablespace_name='USERS'", "union all", select});
    const Lines temp = part("dba_temp_files", "nvl(f.bytes,0)",
                            "SELECT tablespace_name,Sum(free_space) bytes FROM dba_temp_free_space",
                            "                GROUP BY tablespace_name) f");
    expected.insert(expected.end(), temp.begin(), temp.end());
    expected.insert(expected.end(), {"WHERE  a.tablespace_name='USERS'", "order by 1 ;"});
    EXPECT_EQ(OracleSpaceQuery("USERS", 112), expected);
    EXPECT_EQ(OracleSpaceQuery("all", 112).size(), expected.size() - 2);
    // TEMP after a large sort: its header counts the sort's extents as used for good. Before 11g
    // the free space is the files' bytes less the blocks the sort segments hold now.
    const Lines old = OracleSpaceQuery("TEMP", 102);
    const Lines oldTemp(old.begin() + 14, old.end());
    Lines expectedOld = {select};
    const Lines sorts = part("dba_temp_files", "(d.bytes-nvl(f.bytes,0))",
                             "SELECT ss.tablespace_name,Sum(ss.used_blocks*t.block_size) bytes FROM "
                             "v$sort_segment ss, dba_tablespaces t WHERE ss.tablespace_name = t.tablespace_name",
                             "                GROUP BY ss.tablespace_name) f");
    expectedOld.insert(expectedOld.end(), sorts.begin(), sorts.end());
    expectedOld.insert(expectedOld.end(), {"WHERE  a.tablespace_name='TEMP'", "order by 1 ;"});
    EXPECT_EQ(oldTemp, expectedOld);
    for (const int version : {0, 92, 102, 112, 190})
        for (const std::string& l : OracleSpaceQuery("all", version))
            EXPECT_EQ(l.find("v$temp_space_header"), std::string::npos) << version << l;
    // The scope list offers every tablespace, the full ones too.
    EXPECT_EQ(SpaceScopeQuery({"ORA", 102}, ""),
              (Lines{"SELECT tablespace_name FROM dba_tablespaces ", "order by 1 ;"}));
    EXPECT_EQ(SpaceScopeQuery({"SQL", 20050}, ""),
              Lines{"select convert(nvarchar(128),name) from master.dbo.sysdatabases order by 1"});
}

// From 12c a connection to a container database's root reads every container's tablespaces from the
// CDB_ views, each named by its container; any other connection (a PDB, a non-CDB) the DBA_ views.
// Which one runs, the connection's container name decides when the statement runs.
TEST(SpaceSql, OracleReadsEveryContainerFromTheRoot) {
    const std::string select =
        "SELECT a.tablespace_name,a.size_mb,a.free_mb,case when a.max_bytes > 0 then "
        "round(100-(a.max_bytes-a.size_bytes+a.free_bytes)*100/a.max_bytes,0) end FULL_pct,a.max_mb,"
        "a.expired_mb EXPIRED_UNDO_MB";
    const std::string expired = "round((nvl(f.expired,0)/1024/1024),0)";
    // x: "x." where the CDB_ view's rows are read.
    const auto part = [&](const std::string& name, const std::string& x, const std::string& from,
                          const std::string& free, const std::string& group, const std::string& where,
                          const std::string& undo) {
        return Lines{select,
                     "FROM   (SELECT d.tablespace_name,d.short_name,round((d.bytes/1024/1024),0) size_mb,",
                     "               round((nvl(f.bytes,0)/1024/1024),0) free_mb,",
                     "               round((d.max_bytes/1024/1024),0) max_mb," + undo + " expired_mb,",
                     "               d.bytes size_bytes,nvl(f.bytes,0) free_bytes,d.max_bytes max_bytes",
                     "        FROM   (SELECT " + name + "," + x + "tablespace_name short_name,Sum(" + x + "bytes) bytes,",
                     "                       Sum(case when " + x + "autoextensible = 'YES' then greatest(" + x +
                         "bytes," + x + "maxbytes) else " + x + "bytes end) max_bytes",
                     "                FROM " + from,
                     "                GROUP BY " + group + (x.empty() ? "" : ",x.tablespace_name") + ") d,",
                     "               (" + free,
                     "                GROUP BY " + group + ") f",
                     "        WHERE  d.tablespace_name = f.tablespace_name(+)) a",
                     "WHERE  (a.tablespace_name='USERS' or a.short_name='USERS')",
                     where};
    };
    const std::string cdb = "c.name||'.'||x.tablespace_name";
    const std::string root = "AND    SYS_CONTEXT('USERENV','CON_NAME') = 'CDB$ROOT'";
    const std::string notRoot = "AND    SYS_CONTEXT('USERENV','CON_NAME') <> 'CDB$ROOT'";
    Lines expected;
    for (const auto& p :
         {part(cdb + " tablespace_name", "x.", "cdb_data_files x, v$containers c WHERE x.con_id = c.con_id",
               "SELECT " + cdb +
                   " tablespace_name,Sum(x.bytes) bytes,Sum(x.expired) expired FROM (SELECT con_id,tablespace_name,"
                   "bytes,0 expired FROM cdb_free_space UNION ALL SELECT u.con_id,u.tablespace_name,u.bytes,u.bytes "
                   "FROM cdb_undo_extents u WHERE u.status = 'EXPIRED' OR (u.status = 'UNEXPIRED' AND NOT EXISTS "
                   "(SELECT 1 FROM cdb_tablespaces g WHERE g.con_id = u.con_id AND g.tablespace_name = "
                   "u.tablespace_name AND g.retention = 'GUARANTEE'))) x, v$containers c WHERE x.con_id = c.con_id",
               cdb, root, expired),
          part(cdb + " tablespace_name", "x.", "cdb_temp_files x, v$containers c WHERE x.con_id = c.con_id",
               "SELECT " + cdb +
                   " tablespace_name,Sum(x.free_space) bytes FROM cdb_temp_free_space x, "
                   "v$containers c WHERE x.con_id = c.con_id",
               cdb, root, "0"),
          part("tablespace_name", "", "dba_data_files",
               "SELECT tablespace_name,Sum(bytes) bytes,Sum(expired) expired FROM (SELECT tablespace_name,bytes,0 "
               "expired FROM dba_free_space UNION ALL SELECT u.tablespace_name,u.bytes,u.bytes FROM "
               "dba_undo_extents u WHERE u.status = 'EXPIRED' OR (u.status = 'UNEXPIRED' AND NOT EXISTS (SELECT "
               "1 FROM dba_tablespaces g WHERE g.tablespace_name = u.tablespace_name AND g.retention = "
               "'GUARANTEE')))",
               "tablespace_name", notRoot, expired),
          part("tablespace_name", "", "dba_temp_files",
               "SELECT tablespace_name,Sum(free_space) bytes FROM dba_temp_free_space", "tablespace_name",
               notRoot, "0")}) {
        if (!expected.empty()) expected.push_back("union all");
        expected.insert(expected.end(), p.begin(), p.end());
    }
    expected.push_back("order by 1 ;");
    for (const int version : {121, 190}) EXPECT_EQ(OracleSpaceQuery("USERS", version), expected) << version;
    for (const int version : {0, 92, 112})
        for (const std::string& l : OracleSpaceQuery("all", version))
            EXPECT_EQ(l.find("cdb_"), std::string::npos) << version << l;
    // The scope list names the tablespaces as the root's query does.
    EXPECT_EQ(SpaceScopeQuery({"ORA", 190}, ""),
              (Lines{"SELECT c.name||'.'||x.tablespace_name FROM cdb_tablespaces x, v$containers c",
                     "WHERE  x.con_id = c.con_id AND SYS_CONTEXT('USERENV','CON_NAME') = 'CDB$ROOT'",
                     "union", "SELECT tablespace_name FROM dba_tablespaces",
                     "WHERE  SYS_CONTEXT('USERENV','CON_NAME') <> 'CDB$ROOT'", "order by 1 ;"}));
}

TEST(SpaceSql, Replication) {
    const Lines newer = RepSpaceQuery("RSSD", 150, "all");
    EXPECT_EQ(newer[1], "from RSSD..rs_diskpartitions d,RSSD..rs_segments s ");
    EXPECT_EQ(SpaceAlertColumns({"REP", 150}, false).first, 5);
    EXPECT_EQ(RepSpaceQuery("RSSD", 125, "p1"),
              (Lines{"select name,logical_name,'sizeMB'=num_segs,'allocated'=allocated_segs,'freeMB'=num_segs-allocated_segs,"
                     "'FullPct'=100-((num_segs-allocated_segs)*100/num_segs)",
                     "from RSSD..rs_diskpartitions where status=1", "and logical_name ='p1'", "order by 1"}));
    EXPECT_EQ(SpaceAlertColumns({"REP", 125}, false).first, 6);
    EXPECT_TRUE(RepSpaceQuery("R;drop", 150, "all").empty());
    EXPECT_EQ(SpaceAlertColumns({"SYB", 150}, false).second, 9);
    EXPECT_EQ(SpaceAlertColumns({"SYB", 150}, true).second, 0);
}

}  // namespace
