// The dashboard's statements and the figures of its gauges and charts.
#include "monitoring/dashsql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using Lines = std::vector<std::string>;

TEST(DashboardSql, PanelStatements) {
    const Lines ase = BuildPanelQuery({"SYB", 125}, "Top25CpuIO");
    EXPECT_EQ(ase[0], "select p.spid,p.cpu,p.status,'host'=p.hostname,");
    EXPECT_EQ(ase[4], ",p.ipaddr,p.clienthostname");
    EXPECT_EQ(ase[8], "where p.dbid = d.dbid and p.cpu > 0 ");
    EXPECT_EQ(ase.back(), "order by p.cpu desc");
    EXPECT_EQ(BuildPanelQuery({"SYB", 119}, "Running").size(), 10u);
    EXPECT_EQ(
        BuildPanelQuery({"SQL", 20000}, "Running"),
        (Lines{
            "select SPID,'STATUS'=convert(char(30),status),'DBNAME'=convert(nvarchar(128),db_name(dbid)),",
            "'LOGIN'=convert(nvarchar(128),loginame),'HOST'=convert(nvarchar(128),hostname),"
            "'PROGRAM'=convert(char(30),program_name),",
            "'CMD'=convert(char(30),cmd),BLOCKED,CPU,PHYSICAL_IO,LOGIN_TIME,LAST_BATCH from "
            "master..sysprocesses",
            "where 1=1", "and status like 'run%' and spid != @@spid ", "order by 1"}));
    EXPECT_EQ(BuildPanelQuery({"ORA", 102}, "Top25CpuIO").back(), "order by 3 desc, 4 desc ;");
    // Ranked by the session's CPU statistic alone: other statistics hold "cpu" in their names.
    const Lines oraCpu = BuildPanelQuery({"ORA", 102}, "Top25CpuIO");
    EXPECT_NE(std::find(oraCpu.begin(), oraCpu.end(), "and n.name = 'CPU used by this session'"), oraCpu.end());
    for (const std::string& line : oraCpu) EXPECT_EQ(line.find("like"), std::string::npos) << line;
    // The Locks panel is the monitor's view: on 2005 on, the lock view.
    EXPECT_EQ(BuildPanelQuery({"SQL", 20080}, "Locks")[3], "from sys.dm_tran_locks tl");
    EXPECT_EQ(BuildPanelQuery({"ORA", 102}, "Locks").back(), "order by 1;");
    EXPECT_EQ(BuildPanelQuery({"SYB", 150}, "Blocked").back(), "order by 1");
    EXPECT_EQ(BuildPanelQuery({"SQL", 20050}, "Top25Users")[0],
              "select 'LOGIN'=convert(nvarchar(128),p.loginame),'COUNTS'=count(p.loginame)");
    EXPECT_TRUE(BuildPanelQuery({"SYB", 150}, "top25users").empty());
    EXPECT_TRUE(BuildPanelQuery({"REP", 150}, "Running").empty());
}

TEST(DashboardSql, ReplicationPanels) {
    EXPECT_EQ(RepPanelScript(2, {"REP", 150}, "R"), (Lines{"admin who, sqm", "go"}));
    EXPECT_EQ(RepPanelScript(5, {"REP", 127}, "R")[1], "from R..rs_diskpartitions d,R..rs_segments s ");
    EXPECT_EQ(RepPanelScript(5, {"REP", 126}, "R"),
              (Lines{"select name,logical_name,'sizeMB'=num_segs,'allocated'=allocated_segs,"
                     "'freeMB'=num_segs-allocated_segs,vstart",
                     "from R..rs_diskpartitions where status=1", "order by 4 desc", "go"}));
    EXPECT_EQ(RepPanelScript(6, {"REP", 150}, "R").size(), 9u);
    EXPECT_TRUE(RepPanelScript(6, {"REP", 150}, "R; x").empty());
    EXPECT_EQ(ConfiguredConnectionsQuery({"REP", 150}, "R").back(), "go");
    EXPECT_EQ(UsedConnectionsQuery({"REP", 150}), (Lines{"admin who", "go"}));
    EXPECT_TRUE(MemoryQuery({"SQL", 20050}).empty());
    EXPECT_EQ(MemoryQuery({"SYB", 125}).size(), 11u);
    // 'max memory' and 'procedure cache size' are read at their defaults too: the chart's total.
    for (const std::string& l : MemoryQuery({"SYB", 157})) EXPECT_EQ(l.find("defvalue"), std::string::npos) << l;
    EXPECT_EQ(MemoryQuery({"SYB", 120}).size(), 9u);
}

TEST(DashboardFigures, ConnectionGauge) {
    struct C {
        long long configured, used;
        int percent;
        bool red;
    };
    for (const C& c : {C{40, 30, 75, false}, C{40, 31, 77, true}, C{100, 76, 76, true}, C{100, 75, 75, false},
                       C{0, 12, 0, false}, C{0, 0, 0, false}}) {
        const ConnectionGauge g = MakeConnectionGauge(c.configured, c.used);
        EXPECT_EQ(g.percent, c.percent) << c.configured << "/" << c.used;
        EXPECT_EQ(g.red, c.red) << c.configured << "/" << c.used;
    }
    const ConnectionGauge zero = MakeConnectionGauge(0, 12);
    EXPECT_EQ(zero.configuredText, "Configured: 0");
    EXPECT_EQ(zero.percentText, "0%");
    EXPECT_EQ(zero.position, 0);
    EXPECT_EQ(MakeConnectionGauge(40, 31).usedText, "Used: 31");
}

TEST(DashboardFigures, ResourceSharesOfTheInterval) {
    struct C {
        std::optional<ResourceCounters> previous;
        ResourceCounters now;
        std::optional<std::vector<int>> shares;  // busy, idle, io
    };
    const ResourceCounters weeks{1500000000, 2000000000, 300000000};
    const std::vector<C> cases = {
        {std::nullopt, weeks, std::nullopt},                                        // the first reading
        {weeks, {1500000600, 2000000000, 300000000}, std::vector<int>{100, 0, 0}},  // busy throughout
        {weeks, {1500000100, 2000000300, 300000000}, std::vector<int>{25, 75, 0}},
        {weeks, {1500000001, 2000000001, 300000001}, std::vector<int>{33, 33, 33}},
        {weeks, {40, 60, 0}, std::nullopt},  // restarted: the counters fell
        {weeks, weeks, std::nullopt},        // no tick in between
    };
    for (const C& c : cases) {
        const std::optional<ResourceShares> got = ShareOfInterval(c.previous, c.now);
        ASSERT_EQ(got.has_value(), c.shares.has_value()) << c.now.busy;
        if (got) {
            EXPECT_EQ((std::vector<int>{got->cpuBusy, got->cpuIdle, got->ioBusy}), *c.shares) << c.now.busy;
        }
    }
    const std::optional<ResourceCounters> read = ReadResourceCounters(
        {ReadNameValue("cpu_busy^12"), ReadNameValue("cpu_idle^30"), ReadNameValue("io_busy^4")});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->idle, 30);
    EXPECT_FALSE(ReadResourceCounters({ReadNameValue("cpu_busy^12"), ReadNameValue("cpu_idle^x")}));
}

TEST(DashboardSql, BlockedPanelsListTheBlockersToo) {
    const Lines sql = BuildPanelQuery({"SQL", 20050}, "Blocked");
    EXPECT_EQ(sql[sql.size() - 2],
              "where (blocked > 0 or spid in (select bp.blocked from master..sysprocesses bp where "
              "bp.blocked > 0))");
    const Lines ora = BuildPanelQuery({"ORA", 102}, "Blocked");
    EXPECT_EQ(ora[0],
              "select s.sid,s.serial#,s.username USERNAME,s.status,s.blocking_session "
              "BLOCKING_SESSION,s.blocking_instance BLOCKING_INSTANCE,");
    EXPECT_EQ(ora[ora.size() - 2], "and b.blocking_instance = userenv('instance'))");
    EXPECT_EQ(ora.back(), "order by 1;");
    EXPECT_EQ(BuildPanelQuery({"ORA", 92}, "Blocked")[2], "from v$session s, v$lock w, v$lock h");
}

TEST(DashboardFigures, MemoryPoints) {
    const auto ase = MemoryPoints({"SYB", 125}, {"Parameter^Run_Value", "max memory^65536", "procedure cache size^8192",
                                                 "default data cache^40"});
    ASSERT_EQ(ase.size(), 4u);
    EXPECT_EQ(ase[0].second, 128);
    EXPECT_EQ(ase[1].second, 16);
    EXPECT_EQ(ase[3], (std::pair<std::string, long long>{"unused", 128 - 16 - 40}));
    // Without a total no "unused" point.
    EXPECT_EQ(MemoryPoints({"SYB", 125}, {"Parameter^Run_Value", "procedure cache size^8192"}).size(), 1u);
    EXPECT_EQ(PointColour(0), 0x008000u);
    EXPECT_EQ(PointColour(10), 0x808000u);
    EXPECT_EQ(ReadNameValue(" cpu_busy ^  42").value, 42);
    EXPECT_FALSE(ReadNameValue("x^4.5").number);
}

}  // namespace

namespace {

TEST(DashboardFigures, NetworkGrowthOfTheInterval) {
    const NamedCounts first = {{"packet_errors", 3}, {"packet_received", 1000}};
    EXPECT_FALSE(GrowthOfInterval(std::nullopt, first));
    // Paired by name: the server's row order may change between readings.
    EXPECT_EQ(GrowthOfInterval(first, {{"packet_received", 1500}, {"packet_errors", 3}}),
              (NamedCounts{{"packet_received", 500}, {"packet_errors", 0}}));
    EXPECT_FALSE(GrowthOfInterval(first, {{"packet_errors", 0}, {"packet_received", 1500}}));  // restarted
    EXPECT_FALSE(GrowthOfInterval(first, {{"packet_errors", 3}, {"packet_sent", 1500}}));
    EXPECT_FALSE(GrowthOfInterval(first, {{"packet_errors", 3}}));
}

}  // namespace
