// The monitor catalogue: 21 names in the drop-down's order, each statement closed by "order by 1;",
// the four hints, and nothing for a name outside the catalogue.
#include "admin/oracle/oramonitor.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(OraMonitor, CatalogueNamesAndStatements) {
    Lines names;
    for (const OraMonitor& m : OraMonitors()) names.push_back(m.name);
    EXPECT_EQ(names, (Lines{"BUFFER_POOL_STAT",
                            "CACHE_HIT_RATIO",
                            "DB_CACHE_ADVICE",
                            "DICTIONARY_CACHE",
                            "FILE_IO",
                            "LIB_CACHE_HITRATIO",
                            "LIB_CACHE_RELOAD",
                            "LONG_RUNNING",
                            "PGA_ADVICE",
                            "SESSION_EVENT",
                            "SESSION_PGA",
                            "SESSION_UGA",
                            "SESSION_WAIT",
                            "SGA_STAT",
                            "SHARED_POOL_ADVICE",
                            "SHARED_MEMORY",
                            "SORT",
                            "SQL_AREA",
                            "SYS_STAT",
                            "SYSTEM_EVENT",
                            "UGA_USED"}));
    EXPECT_EQ(OraMonitorSql("SHARED_MEMORY"),
              (Lines{"SELECT 'Defined ',sum(sharable_mem) Bytes", "from v$db_object_cache", "union",
                     "SELECT 'Used ',sum(sharable_mem) Bytes", "from v$sqlarea ", "order by 1;"}));
    const Lines uga = OraMonitorSql("SESSION_UGA");
    const Lines pga = OraMonitorSql("SESSION_PGA");
    ASSERT_EQ(uga.size(), 8u);
    EXPECT_EQ(uga[5], "and n.name = 'session uga memory'");
    EXPECT_EQ(pga[5], "and n.name = 'session pga memory'");
    EXPECT_EQ(uga[4], "and s.type ='USER'              ");
    EXPECT_EQ(OraMonitorSql("FILE_IO").size(), 12u);
    // Both ratios are percents, as their hints read them, and an instance without executions or
    // memory sorts yet gets no ratio rather than ORA-01476.
    EXPECT_EQ(OraMonitorSql("LIB_CACHE_RELOAD"),
              (Lines{"select sum(pins) Executions,sum(reloads) Cache_MIsses,"
                     "round(sum(reloads)*100/decode(sum(pins),0,null,sum(pins)),2) Ratio",
                     "from v$librarycache", "order by 1;"}));
    EXPECT_EQ(OraMonitorSql("SORT")[0],
              "SELECT d.value Disk,m.value Memory,round(d.value*100/decode(m.value,0,null,m.value),0) ratio");
    // An operation that has not counted its work (TOTALWORK 0) leaves its row without a percent.
    EXPECT_EQ(OraMonitorSql("LONG_RUNNING")[3], ",(sofar/decode(totalwork,0,null,totalwork))*100 PCT_COMPLETE ");
    EXPECT_EQ(OraMonitorSql("sort"), Lines{});
    EXPECT_EQ(OraMonitorSql(""), Lines{});
}

TEST(OraMonitor, Hints) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BUFFER_POOL_STAT", "if more waits then increase DB_CAHCE_SIZE"},
        {"LIB_CACHE_HITRATIO", "if Ratio < 90 then improve sql code"},
        {"LIB_CACHE_RELOAD", "if Ratio > 1 then increase SHARED_POOL_SIZE"},
        {"SORT", "if Ratio > 5 then increase pga_aggregate"},
        {"SGA_STAT", ""},
        {"NOPE", ""},
    };
    for (const auto& [name, hint] : cases) EXPECT_EQ(OraMonitorHint(name), hint) << name;
}

}  // namespace
