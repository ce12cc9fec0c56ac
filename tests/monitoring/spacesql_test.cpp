// The space monitor's statements per kind and version, compared as exact text.
#include "monitoring/spacesql.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

TEST(SpaceSql, WorkTablesPerWindowAndSafeNames) {
    const SpaceTables t = SpaceWorkTables("HOST\\INST-1", "HelpDB2");
    EXPECT_EQ(t.data, "HOST_INST_1_HelpDB2_temp1");
    EXPECT_EQ(t.log, "HOST_INST_1_HelpDB2_temp2");
    const SpaceTables longName = SpaceWorkTables(std::string(40, 'S'), "HelpDB12");
    EXPECT_LE(longName.data.size(), 30u);
    EXPECT_NE(longName.data, longName.log);
    EXPECT_NE(SpaceWorkTables("SYB1", "HelpDB1").data, SpaceWorkTables("SYB1", "HelpDB2").data);
    EXPECT_EQ(SpaceDropBatch({"T"}),
              (Lines{"if Exists(select '1' from tempdb..sysobjects where name = 'T' ) ", "   Drop Table tempdb..T"}));
}

TEST(SpaceSql, AseBeforeAndAfterPageSizes) {
    const SpaceTables t{"S_temp1", "S_temp2"};
    const Lines old = AseSpaceWorkBatch({"SYB", 120}, t, "pubs2");
    EXPECT_EQ(old[2],
              "select distinct a.dbid,a.name,sum(b.size/512),convert(int,sum(curunreservedpgs(b.dbid, b.lstart,0)"
              "*2048./1048576))");
    EXPECT_EQ(old[6], "and a.name='pubs2'");
    const Lines now = AseSpaceWorkBatch({"SYB", 150}, t, "all");
    EXPECT_EQ(now[2],
              "select distinct a.dbid,a.name,sum(b.size/(1048576/@@maxpagesize)),convert(int,sum(curunreservedpgs("
              "b.dbid, b.lstart,0)*@@maxpagesize/1048576.0))");
    EXPECT_EQ(now.size(), old.size() - 2);
    EXPECT_EQ(AseLogFreeQuery({"SYB", 120}, "o'db"),
              Lines{"select lct_admin('logsegment_freepages',db_id('o''db')) * 2 /1024"});
    EXPECT_EQ(AseLogFreeUpdate(t, "12", "4"), (Lines{"update tempdb..S_temp2", "set logfree=12", "where dbid = 4"}));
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
    EXPECT_EQ(q125.back(), "and usg.segmap = 7");
    const Lines odd = AseSegmentQuery({"SYB", 150}, "my db");
    EXPECT_EQ(odd[2], "from [my db]..syssegments ds, master..sysdevices dv,");
    EXPECT_EQ(AseSegmentQuery({"SYB", 120}, "pubs2")[0],
              "select 'dbname'=db.name,'segment'=ds.name,'device'=dv.name,'size_MB'=usg.size/512,'free_MB'=convert(int,"
              "curunreservedpgs(usg.dbid,usg.lstart,0)*2048.0/1048576)");
}

TEST(SpaceSql, SqlServerCountsUsedPagesOncePerDatabase) {
    const SpaceTables t{"M_temp1", "M_temp2"};
    EXPECT_EQ(SqlUsedPagesQuery("Sales DB"),
              (Lines{"select sum(used)", "from [Sales DB]..sysindexes where indid in (0,1,255)"}));
    EXPECT_EQ(SqlSpaceInsert(t, "pubs", "5", "Jan  1 2026", "1200"),
              (Lines{"insert tempdb..M_temp2 select 'pubs',5,'Jan  1 2026',size,status,0,1200", "from pubs..sysfiles"}));
    EXPECT_TRUE(SqlSpaceInsert(t, "pubs", "5", "x", "NULL").empty());
    EXPECT_EQ(SqlSpaceFinal(t)[1], ",'Used_MB'=max(usedsize)*8/1024,'Full %'=max(usedsize)*100/sum(t2.size)");
    EXPECT_EQ(SqlSpaceCreateBatch(t, "all").size(), 3u);
    EXPECT_EQ(SqlSpaceCreateBatch(t, "pubs").back(), "where name='pubs'");
}

TEST(SpaceSql, OracleAndReplication) {
    const Lines ora = OracleSpaceQuery("USERS");
    EXPECT_EQ(ora.size(), 20u);
    EXPECT_EQ(ora[8], "and b.tablespace_name='USERS'");
    EXPECT_EQ(ora.back(), "order by 1 ;");
    EXPECT_EQ(OracleSpaceQuery("all").size(), 18u);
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
