// The process monitor's statements per view, kind and version, compared as exact text.
#include "monitoring/monitorsql.h"
#include "monitoring/dashsql.h"

#include <gtest/gtest.h>

#include "tests/support/servernames.h"

namespace {

using Lines = std::vector<std::string>;

std::string Text(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(ProcessViews, ListsPerKindAndVersion) {
    EXPECT_EQ(ProcessViewNames({"SYB", 125}),
              (Lines{"Processes", "UserProcesses", "Running", "Locks", "Blocked", "DBProcesses", "Top25Users",
                     "Top25DiskIO", "Top25CpuIO", "LongRunning", "Phantom"}));
    // 2005 on reads its locks from its own lock view.
    EXPECT_EQ(ProcessViewNames({"SQL", 20050}),
              (Lines{"Processes", "UserProcesses", "Running", "Locks", "Blocked", "DBProcesses", "Top25Users",
                     "Top25DiskIO", "Top25CpuIO"}));
    EXPECT_EQ(ProcessViewNames({"SQL", 20000})[3], "Locks");
    EXPECT_EQ(ProcessViewNames({"ORA", 92}),
              (Lines{"Processes", "UserProcesses", "Running", "Locks", "Blocked", "Top25Users", "Top25DiskIO"}));
    EXPECT_EQ(ProcessViewNames({"REP", 0}).size(), 11u);
}

struct Case {
    MonitorServer server;
    std::string view, chosen, orderIn;
    std::string text;      // expected, lines joined by "\n" with a final "\n"
    std::string orderOut;  // the order line the window keeps afterwards
};

TEST(ProcessViews, QueriesAreExact) {
    const std::string ase125Session =
        "select p.spid,p.status,'host'=p.hostname,\n"
        "'dbname'=convert(varchar(255),db_name(p.dbid)),\n"
        "'login'=convert(varchar(255),suser_name(p.suid)),p.program_name,p.cmd,\n"
        "p.blocked,p.cpu,p.physical_io\n"
        ",p.ipaddr,p.clienthostname\n"
        ",'tran_name'=substring(p.tran_name,1,60),'time_blocked'=isnull(p.time_blocked,0)\n"
        ",'object'= case when d.status&32|256|4096 != 0 then '' when d.status2&16|32|512|1024 != 0 then '' "
        "else  object_name(p.id,p.dbid) end\n"
        "from master..sysprocesses p,master..sysdatabases d\n"
        "where p.dbid = d.dbid \n";
    // Every session, with its request where it runs one: an idle session names its database
    // through sysprocesses before 2012, itself from 2012 on.
    const std::string sessionDb2005 =
        "isnull(er.database_id,(select p.dbid from master..sysprocesses p where p.spid = es.session_id and "
        "p.ecid = 0))";
    auto sqlSessions = [](const std::string& db) {
        return "SELECT es.session_id as SPID,es.status,db_name(" + db +
               ") as 'database',es.login_name,es.host_name,es.program_name,\n"
               "er.command,er.wait_time,er.cpu_time,er.total_elapsed_time,er.start_time,er.blocking_"
               "session_id,"
               "er.sql_handle,er.plan_handle,er.connection_id\n"
               "FROM sys.dm_exec_sessions es\n"
               "LEFT OUTER JOIN sys.dm_exec_requests er ON er.session_id = es.session_id \n";
    };
    const std::string sqlRequest = sqlSessions(sessionDb2005);
    std::string sqlTotals = sqlRequest;
    sqlTotals.replace(sqlTotals.find("er.connection_id\n"), 17,
                      "er.connection_id,es.cpu_time as session_cpu_time,es.reads,es.writes,es.logical_reads\n");
    const std::string oraSession =
        "select i.SID,s.STATUS,s.username USERNAME,s.serial#,i.block_gets,i.physical_reads "
        "PHY_READ,\n"
        "substr(a.name,1,30) COMMAND,substr(s.osuser,1,30) OSUSER,server,\n"
        "substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM,\n"
        "w.seconds_in_wait WAIT_SEC,s.logon_time\n"
        "from v$SESSION s, v$sess_io i, v$SESSION_WAIT w, audit_actions a\n"
        "where s.sid = i.sid and s.sid = w.sid (+) \n"
        "and s.command = a.action\n";
    const std::vector<Case> cases = {
        // The first run after opening: an empty order line.
        {{"SYB", 125}, "Processes", "", "", ase125Session + "\n", ""},
        {{"ORA", 92}, "Processes", "", "", oraSession + ";\n", ""},
        // Before 12.5 no client address columns.
        {{"SYB", 120},
         "Running",
         "",
         "order by 1",
         "select p.spid,p.status,'host'=p.hostname,\n'dbname'=convert(varchar(255),db_name(p.dbid)),\n"
         "'login'=convert(varchar(255),suser_name(p.suid)),p.program_name,p.cmd,\np.blocked,p.cpu,p."
         "physical_"
         "io\n"
         ",'tran_name'=substring(p.tran_name,1,60),'time_blocked'=isnull(p.time_blocked,0)\n"
         ",'object'= case when d.status&32|256|4096 != 0 then '' when d.status2&16|32|512|1024 != 0 then "
         "'' "
         "else  object_name(p.id,p.dbid) end\nfrom master..sysprocesses p,master..sysdatabases d\n"
         "where p.dbid = d.dbid \nand p.status like 'run%' \norder by 1\n",
         "order by 1"},
        // The picked name is a literal, its quote doubled.
        {{"SYB", 125},
         "UserProcesses",
         "o'brien",
         "order by 1",
         ase125Session + "and suser_name(p.suid) = 'o''brien'\norder by 1\n",
         "order by 1"},
        {{"SYB", 125},
         "DBProcesses",
         "pubs2",
         "order by 1",
         ase125Session + "and convert(varchar(255),db_name(p.dbid)) ='pubs2'\norder by 1\n",
         "order by 1"},
        {{"SQL", 20050},
         "UserProcesses",
         "sa",
         "order by 1",
         sqlRequest + "WHERE 1=1 \nand es.login_name = 'sa'\norder by 1\n",
         "order by 1"},
        {{"SQL", 20080},
         "DBProcesses",
         "tempdb",
         "order by 1",
         sqlRequest + "WHERE 1=1 \nand convert(nvarchar(128),db_name(" + sessionDb2005 +
             ")) ='tempdb'\norder by 1\n",
         "order by 1"},
        {{"SQL", 20120},
         "DBProcesses",
         "tempdb",
         "order by 1",
         sqlSessions("es.database_id") +
             "WHERE 1=1 \nand convert(nvarchar(128),db_name(es.database_id)) ='tempdb'\n"
             "order by 1\n",
         "order by 1"},
        {{"SQL", 20000},
         "DBProcesses",
         "tempdb",
         "order by 1",
         "select SPID,'STATUS'=convert(char(30),status),'DBNAME'=convert(nvarchar(128),db_name(dbid)),\n"
         "'LOGIN'=convert(nvarchar(128),loginame),'HOST'=convert(nvarchar(128),hostname),"
         "'PROGRAM'=convert(char(30),program_name),\n"
         "'CMD'=convert(char(30),cmd),BLOCKED,CPU,PHYSICAL_IO,LOGIN_TIME,LAST_BATCH from "
         "master..sysprocesses\n"
         "where 1=1\nand convert(nvarchar(128),db_name(dbid)) ='tempdb'\norder by 1\n",
         "order by 1"},
        {{"ORA", 92},
         "UserProcesses",
         "SCOTT",
         "order by 1",
         oraSession + "and s.username = 'SCOTT'\norder by 1;\n",
         "order by 1"},
        // Views that order themselves, on every run.
        {{"SYB", 125},
         "Top25CpuIO",
         "",
         "order by 3",
         ase125Session + "order by p.cpu desc\n",
         "order by p.cpu desc"},
        // SQL Server 2005 on: the top views show and rank by the session's totals since its login,
        // so a session idle now after hours of work ranks first.
        {{"SQL", 20050},
         "Top25DiskIO",
         "",
         "order by 1",
         sqlTotals + "WHERE 1=1 \norder by es.reads+es.writes desc\n",
         "order by es.reads+es.writes desc"},
        {{"SQL", 20080},
         "Top25CpuIO",
         "",
         "order by 1",
         sqlTotals + "WHERE 1=1 \norder by es.cpu_time desc\n",
         "order by es.cpu_time desc"},
        {{"SQL", 20000}, "Top25CpuIO", "", "order by 1", "", "order by cpu desc"},
        // Both joined views have a status: the request's says whether it runs.
        {{"SQL", 20050},
         "Running",
         "",
         "order by 1",
         sqlRequest + "WHERE 1=1 \nand er.status like 'run%'  \norder by 1\n",
         "order by 1"},
        // Blocked: the sessions waiting and the sessions they wait on, idle in a transaction or not.
        {{"ORA", 92},
         "Blocked",
         "",
         "order by 1",
         "select s.sid,s.serial#,s.username USERNAME,s.status,h.sid BLOCKING_SESSION,"
         "userenv('instance') BLOCKING_INSTANCE,\n"
         "substr(s.osuser,1,30) OSUSER,substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM\n"
         "from v$session s, v$lock w, v$lock h\n"
         "where s.sid = w.sid and w.request > 0 and h.block > 0 and h.sid != w.sid\n"
         "and h.type = w.type and h.id1 = w.id1 and h.id2 = w.id2\n"
         "union\n"
         "select s.sid,s.serial#,s.username USERNAME,s.status,to_number(null) "
         "BLOCKING_SESSION,to_number(null) BLOCKING_INSTANCE,\n"
         "substr(s.osuser,1,30) OSUSER,substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM\n"
         "from v$session s\n"
         "where s.sid in (select h.sid from v$lock w, v$lock h where w.request > 0 and h.block > 0 and "
         "h.sid != w.sid and h.type = w.type and h.id1 = w.id1 and h.id2 = w.id2)\n"
         "and s.sid not in (select sid from v$lock where request > 0)\n"
         "order by 1;\n",
         "order by 1"},
        {{"ORA", 102},
         "Blocked",
         "",
         "order by 1",
         // A waiter blocked from another instance names it; a local session of the blocker's number
         // is no head for it.
         "select s.sid,s.serial#,s.username USERNAME,s.status,s.blocking_session "
         "BLOCKING_SESSION,s.blocking_instance BLOCKING_INSTANCE,\n"
         "substr(s.osuser,1,30) OSUSER,substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM\n"
         "from v$session s\n"
         "where s.blocking_session is not null\n"
         "or s.sid in (select b.blocking_session from v$session b where b.blocking_session is not null\n"
         "and b.blocking_instance = userenv('instance'))\n"
         "order by 1;\n",
         "order by 1"},
        {{"SQL", 20050},
         "Blocked",
         "",
         "order by 1",
         sqlRequest +
             "WHERE (er.blocking_session_id > 0 OR es.session_id IN (SELECT r.blocking_session_id FROM "
             "sys.dm_exec_requests r WHERE r.blocking_session_id > 0))\nAND es.session_Id NOT IN (@@SPID)\n"
             "order by 1\n",
         "order by 1"},
        {{"SQL", 20000},
         "Blocked",
         "",
         "order by 1",
         "select spid,status,'DB_Name'=convert(nvarchar(128),db_name(dbid)),\n"
         "'Login_Name'=convert(nvarchar(128),loginame),'Host'=convert(nvarchar(128),hostname),"
         "'Program'=convert(char(30),program_name),\n"
         "'Cmd'=convert(char(30),cmd),blocked,cpu,physical_io,login_time,last_batch from "
         "master..sysprocesses\n"
         "where (blocked > 0 or spid in (select bp.blocked from master..sysprocesses bp where bp.blocked > "
         "0))\n"
         "order by 1\n",
         "order by 1"},
        {{"SQL", 20050},
         "LongRunning",
         "",
         "order by 1",
         sqlRequest + "where es.session_Id NOT IN (@@SPID)\nand er.session_id is not null\norder by "
                      "er.start_time \n",
         "order by 1"},
        {{"ORA", 92},
         "Top25Users",
         "",
         "order by 1",
         "select s.username USERNAME,count(s.username) SESSION_COUNTS\nfrom v$SESSION s\n"
         "group by s.username order by 2 desc; \n",
         "order by 1"},
        {{"SQL", 20050},
         "Top25Users",
         "",
         "order by 1",
         "SELECT convert(nvarchar(128),es.login_name) as LOGIN,'SESSION_COUNTS'=count(es.login_name)\n"
         "FROM sys.dm_exec_sessions es\n"
         "group by es.login_name order by 2 desc\n",
         "order by 1"},
        {{"SYB", 125},
         "LongRunning",
         "",
         "order by 1",
         "select 'dbname'=db_name(dbid),*\nfrom master..syslogshold \norder by starttime desc\n",
         "order by 1"},
        {{"ORA", 92}, "LongRunning", "", "order by 1", "", "order by 1"},
        {{"SYB", 125},
         "Locks",
         "",
         "order by 1",
         "select "
         "'object'=object_name(pl.id,pl.dbid),'database'=db_name(pl.dbid),'locktype'=v.name,pl.page,pl.fid,"
         "pl.row,pl.class,pl.spid\n"
         ",'login'=convert(varchar(255),suser_name(p.suid)),p.program_name,p.hostname,p.status,p.cmd\n"
         "from master..syslocks pl,master..spt_values v,master..sysprocesses p \n"
         "where p.spid = pl.spid and v.type='L' and v.number = pl.type\norder by 1\n",
         "order by 1"},
        // syslockinfo's modes count from 0, spt_values' from 1: an X lock (5) is row 6 of type 'L'.
        // Only an object of the connection's database is named; any other is given by its id.
        {{"SQL", 20000},
         "Locks",
         "",
         "order by 1",
         "select 'OBJECT'=convert(nvarchar(128),case when pl.rsc_dbid = db_id() then object_name(pl.rsc_objid) "
         "end),'OBJECT_ID'=pl.rsc_objid,'DBNAME'=convert(nvarchar(128),db_name(pl.rsc_dbid)),p.SPID,"
         "'STATUS'=convert(char(30),p.status)\n"
         ",'LOCKCLASS'=convert(char(30),v.name),\n"
         "'LOGIN'=convert(nvarchar(128),p.loginame),'HOST'=convert(nvarchar(128),p.hostname),"
         "'PROGRAM'=convert(char(30),p.program_name),\n"
         "'CMD'=convert(char(30),p.cmd)\n"
         "from master..syslockinfo pl,master..sysprocesses p,master..spt_values v \n"
         "where p.spid = pl.req_spid and v.type = 'L' and v.number = pl.req_mode + 1\norder by 1\n",
         "order by 1"},
        // 2005 on: the lock view's own mode names; an object lock named in its own database.
        {{"SQL", 20050},
         "Locks",
         "",
         "order by 1",
         "select 'OBJECT'=convert(nvarchar(128),object_name(case when tl.resource_type = 'OBJECT' then "
         "tl.resource_associated_entity_id end,tl.resource_database_id)),"
         "'DBNAME'=convert(nvarchar(128),db_name(tl.resource_database_id)),'SPID'=tl.request_session_id\n"
         ",'LOCKMODE'=tl.request_mode,'RESOURCE'=tl.resource_type,'LOCKSTATUS'=tl.request_status,"
         "'STATUS'=es.status,\n"
         "'LOGIN'=convert(nvarchar(128),es.login_name),'HOST'=convert(nvarchar(128),es.host_name),"
         "'PROGRAM'=convert(char(30),es.program_name)\n"
         "from sys.dm_tran_locks tl\n"
         "left outer join sys.dm_exec_sessions es on es.session_id = tl.request_session_id\n"
         "where tl.request_session_id > 0\norder by 1\n",
         "order by 1"},
        {{"REP", 0}, "who_is_down", "", "", "admin who_is_down\n", ""},
        {{"REP", 0}, "sqmDB", "", "", "admin who,sqm\n", ""},
        {{"REP", 0}, "dsi", "", "", "admin who,dsi\n", ""},
    };
    for (const Case& c : cases) {
        std::string order = c.orderIn;
        const ViewQuery q = BuildViewQuery(c.server, c.view, c.chosen, order);
        EXPECT_TRUE(q.run) << c.view;
        if (!c.text.empty() || c.view == "LongRunning") {
            EXPECT_EQ(Text(q.lines), c.text) << c.server.kind << c.server.version << " " << c.view;
        }
        EXPECT_EQ(order, c.orderOut) << c.view;
        EXPECT_EQ(q.client, c.server.kind == "REP");
        EXPECT_EQ(q.showplanAllowed, IsSessionView(c.view));
    }
}

// A lock left by a session gone is named in its own database, as the Locks view names it: in the
// connection's database (master) its id names nothing, or another object.
TEST(ProcessViews, PhantomLocksAreNamedInTheirDatabase) {
    std::string order = "order by 1";
    const ViewQuery q = BuildViewQuery({"SYB", 157}, "Phantom", "", order);
    ASSERT_TRUE(q.run);
    ASSERT_FALSE(q.lines.empty());
    EXPECT_EQ(q.lines[0], "select 'object'=object_name(l.id,l.dbid),'database'=db_name(l.dbid),l.*");
}

TEST(ProcessViews, UnknownNamesAndTypedRepViews) {
    std::string order = "order by 1";
    EXPECT_FALSE(BuildViewQuery({"SYB", 125}, "Nonsense", "", order).run);
    const ViewQuery typed = BuildViewQuery({"REP", 0}, "queue", "", order);
    EXPECT_EQ(typed.lines, Lines{"admin who,queue"});
    const ViewQuery bad = BuildViewQuery({"REP", 0}, "sqm\ngo\nshutdown", "", order);
    EXPECT_FALSE(bad.run);
    EXPECT_TRUE(bad.lines.empty());
    EXPECT_FALSE(bad.refusal.empty());
}

TEST(CustomQuery, ColumnListBecomesTheSelect) {
    const Lines list = {"\"p.spid\",SPID,", "\"convert(char(10),p.cpu,1)\",CPU,12", "\"p.status\",Status,10"};
    std::vector<std::string> skipped;
    auto q = BuildCustomQuery(list, {"SYB", 125}, "Processes", &skipped);
    ASSERT_TRUE(q);
    EXPECT_EQ(Text(*q),
              "Select \np.spid SPID ,\n'CPU'=convert(char(12),convert(char(10),p.cpu,1)) ,\n"
              "'Status'=convert(char(10),p.status)\n"
              ",'object'= case when d.status&32|256|4096 != 0 then '' when d.status2&16|32|512|1024 != 0 then '' "
              "else  object_name(p.id,p.dbid) end\n"
              "from master..sysprocesses p,master..sysdatabases d\nwhere p.dbid = d.dbid\n");
    EXPECT_TRUE(skipped.empty());
    // The view's own lines follow the custom part.
    std::string order = "order by 1";
    const ViewQuery v = BuildViewQuery({"SYB", 125}, "Running", "", order, q);
    EXPECT_EQ(v.lines.back(), "order by 1");
    EXPECT_EQ(v.lines[v.lines.size() - 2], "and p.status like 'run%' ");
    auto mq = BuildCustomQuery({"\"spid\",SPID,"}, {"SQL", 20000}, "Processes");
    EXPECT_EQ(Text(*mq), "Select \nspid SPID\nfrom master..sysprocesses\nwhere 1=1\n");
    auto oq = BuildCustomQuery({"\"s.sid\",SID,"}, {"ORA", 92}, "Locks");
    EXPECT_EQ(Text(*oq), "Select \ns.sid SID\n");
}

// A saved column list reads sysprocesses on SQL Server of every version: the view's filters and
// orders name its columns, never the session views' aliases.
TEST(CustomQuery, SqlServerFiltersFollowTheColumnListsTable) {
    const auto custom =
        BuildCustomQuery({"\"spid\",SPID,", "\"loginame\",LOGIN,"}, {"SQL", 20050}, "Processes");
    ASSERT_TRUE(custom);
    const std::string head = "Select \nspid SPID ,\nloginame LOGIN\nfrom master..sysprocesses\nwhere 1=1\n";
    struct C {
        const char* view;
        const char* name;
        std::string tail;
    };
    for (const C& c :
         {C{"UserProcesses", "sa", "and loginame = 'sa'\norder by 1\n"},
          C{"DBProcesses", "pubs", "and convert(nvarchar(128),db_name(dbid)) ='pubs'\norder by 1\n"},
          C{"Running", "", "and status like 'run%'  \norder by 1\n"},
          C{"Top25CpuIO", "", "order by cpu desc\n"}, C{"Top25DiskIO", "", "order by physical_io desc\n"},
          C{"Blocked", "",
            "and (blocked > 0 or spid in (select bp.blocked from master..sysprocesses bp where "
            "bp.blocked > 0))\norder by 1\n"}}) {
        std::string order = "order by 1";
        EXPECT_EQ(Text(BuildViewQuery({"SQL", 20050}, c.view, c.name, order, custom).lines), head + c.tail)
            << c.view;
    }
    // ASE's list keeps the blockers too.
    const auto ase = BuildCustomQuery({"\"p.spid\",SPID,"}, {"SYB", 150}, "Blocked");
    std::string order = "order by 1";
    const Lines blocked = BuildViewQuery({"SYB", 150}, "Blocked", "", order, ase).lines;
    EXPECT_EQ(blocked[blocked.size() - 2],
              "and (p.blocked > 0 or p.spid in (select bp.blocked from master..sysprocesses bp where "
              "bp.blocked > 0))");
}

TEST(CustomQuery, ShortOrBadLinesAreSkipped) {
    std::vector<std::string> skipped;
    auto q = BuildCustomQuery({"\"p.spid\",SPID", "\"p.cpu\",CPU,1)--", "\"p.cmd\",CMD,"}, {"SYB", 125},
                              "Processes", &skipped);
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)[1], "p.cmd CMD");
    EXPECT_EQ(skipped.size(), 2u);
    EXPECT_FALSE(BuildCustomQuery({}, {"SYB", 125}, "Processes"));
    EXPECT_FALSE(BuildCustomQuery({"only"}, {"SYB", 125}, "Processes"));
}

TEST(ChoiceLists, QueriesAndItems) {
    EXPECT_EQ(ChoiceListQuery({"SQL", 20050}, "UserProcesses"),
              (Lines{"select distinct loginame from master..sysprocesses ", "order by 1"}));
    EXPECT_EQ(ChoiceListQuery({"REP", 0}, "sqmDB"), Lines{"admin who,sqm "});
    EXPECT_TRUE(ChoiceListQuery({"ORA", 92}, "DBProcesses").empty());
    // Only the driver's NULL is left out: a login or database may be named NULL.
    EXPECT_EQ(ChoiceListItems({"SYB", 125}, "UserProcesses", {"sa", "NULL", "NULL", "probe  "},
                              {{false}, {true}, {false}, {false}}),
              (Lines{"sa", "NULL", "probe"}));
    const Lines sqm = {"10^SQM^Awaiting Message^101:0 SYB1.pubs2^x", "11^SQM^Awaiting Message^102:1 SYB1.pubs2^x",
                       "12^SQM^Awaiting Message^16777318:0 RSSD^x", "13^SQM^Active^103:0 SYB2.db_2^y"};
    EXPECT_EQ(ChoiceListItems({"REP", 0}, "sqmDB", sqm), (Lines{"SYB1.pubs2", "SYB2.db_2"}));
}

TEST(ConnectionLimit, PerKind) {
    EXPECT_EQ(ConnectionLimitQuery({"SYB", 125}),
              (Lines{"select c.value2 from master..sysconfigures b, master..syscurconfigs c",
                     "where b.config = c.config and b.name = 'number of user connections' "}));
    // 'user connections' 0 is no limit of 0: the server then takes up to @@max_connections.
    EXPECT_EQ(ConnectionLimitQuery({"SQL", 20000}),
              (Lines{"select isnull(convert(char(20),case when c.value = 0 then @@max_connections else c.value "
                     "end),'0') from master..sysconfigures b, master..syscurconfigs c,master..spt_values v",
                     "where v.type = 'C' and v.number = c.config and v.number = b.config and v.name = "
                     "'user connections' "}));
    EXPECT_EQ(ConnectionLimitQuery({"SQL", 20080}),
              (Lines{"select convert(char(20),case when value_in_use = 0 then @@max_connections else "
                     "value_in_use end)",
                     "from sys.configurations where name = 'user connections' "}));
    // The dashboard's gauge counts against the same limit.
    EXPECT_EQ(ConfiguredConnectionsQuery({"SQL", 20080}, ""), ConnectionLimitQuery({"SQL", 20080}));
    EXPECT_EQ(ConnectionLimitQuery({"ORA", 100}),
              Lines{"select substr(value,1,50) from v$parameter where name = 'processes' ;"});
    EXPECT_TRUE(ConnectionLimitQuery({"ORA", 92}).empty());
    EXPECT_EQ(RssdLimitQuery("RSSD_db"),
              Lines{"select cv from RSSD_db..rs_tvalues where type ='CF' and value < 3 and name = 'cm_max_connections'"});
    EXPECT_TRUE(RssdLimitQuery("x..y; drop").empty());
}

// The database and login views show the sessions a DBA kills: the picked name filters them as the
// server reads it, and each row shows its database and login. A long name, and two alike in their
// first 30 characters, filter and show whole, so the rows are that name's sessions alone.
TEST(Kill, SessionViewsReadNamesWhole) {
    using servernames::AsTheServerReads;
    struct Case {
        MonitorServer server;
        const char* database;  // the view's database expression
        const char* login;     // and its login expression
    };
    const Case cases[] = {
        {{"SYB", 150}, "db_name(p.dbid)", "suser_name(p.suid)"},
        {{"SYB", 125}, "db_name(p.dbid)", "suser_name(p.suid)"},
        {{"SQL", 20000}, "db_name(dbid)", "loginame"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : servernames::LongNames("warehouse_staging")) {
            std::string order;
            const std::string view =
                servernames::Joined(BuildViewQuery(c.server, "DBProcesses", name, order).lines);
            EXPECT_EQ(AsTheServerReads(view, c.database, name), name) << c.server.kind << c.server.version;
            EXPECT_EQ(AsTheServerReads(view, c.login, name), name) << c.server.kind << c.server.version;
            EXPECT_NE(view.find("='" + name + "'"), std::string::npos) << c.server.kind;
        }
    }
}

TEST(Kill, SessionsByHeading) {
    // A customized list may put the cpu first; Oracle's Blocked view has the serial in column 2.
    EXPECT_EQ(FindSessionColumns({"cpu", "spid", "status"}, "SYB").session, 2);
    const SessionColumns ora = FindSessionColumns({"SID", "SERIAL#", "START_TIME", "XIDUSN"}, "ORA");
    EXPECT_EQ(ora.session, 1);
    EXPECT_EQ(ora.serial, 2);
    EXPECT_EQ(FindSessionColumns({"USERNAME", "SESSION_COUNTS"}, "ORA").session, 0);
    EXPECT_EQ(FindSessionColumns({"object", "database"}, "SYB").session, 0);
}

}  // namespace

namespace {

TEST(SqlTextCapture, QueriesPerKind) {
    EXPECT_EQ(SqlTextQuery({"SYB", 125}, "17"), (std::vector<std::string>{"dbcc traceon(3604)", "dbcc sqltext (17)"}));
    EXPECT_EQ(SqlTextQuery({"SQL", 20000}, "52"),
              (std::vector<std::string>{"dbcc traceon(3604)", "dbcc inputbuffer (52)"}));
    EXPECT_EQ(SqlTextQuery({"ORA", 92}, "7")[2], "WHERE S.sid = 7");
    // Driven from the sessions: one idle between requests (a blocker in its open transaction) shows
    // its connection's last statement.
    EXPECT_EQ(SqlTextQuery({"SQL", 20050}, "52"),
              (std::vector<std::string>{
                  "select s2.text from sys.dm_exec_sessions es",
                  "LEFT OUTER JOIN sys.dm_exec_requests er ON er.session_id = es.session_id",
                  "LEFT OUTER JOIN sys.dm_exec_connections ec ON ec.session_id = es.session_id AND "
                  "ec.parent_connection_id IS NULL",
                  "CROSS APPLY sys.dm_exec_sql_text(isnull(er.sql_handle,ec.most_recent_sql_handle)) as s2",
                  "where es.session_id = 52"}));
    EXPECT_EQ(SqlTextQuery({"SQL", 20120}, "52").back(), "where es.session_id = 52");
    EXPECT_TRUE(SqlTextQuery({"SYB", 125}, "17)--").empty());
    EXPECT_TRUE(SqlTextQuery({"REP", 0}, "17").empty());
    EXPECT_EQ(ShowplanQuery({"SYB", 125}, "17"), std::vector<std::string>{"exec sp_showplan 17,null,null,null"});
    EXPECT_TRUE(ShowplanQuery({"SQL", 20050}, "17").empty());
}

TEST(SqlTextCapture, PiecesJoin) {
    const std::string p64(64, 'a'), p255(255, 'b');
    struct C {
        MonitorServer server;
        std::vector<std::string> lines, pane;
    };
    const std::vector<C> cases = {
        {{"ORA", 92}, {p64, p64, std::string(10, 'c')}, {p64 + p64 + std::string(10, 'c')}},
        {{"ORA", 92}, {p64, "0123456789", std::string(30, 'd')}, {p64 + "0123456789", std::string(30, 'd')}},
        {{"ORA", 92}, {p64, p64}, {p64 + p64}},
        {{"SYB", 125},
         {"SQL Text: select *", p255, "tail", "DBCC execution completed. If DBCC printed error messages, contact..."},
         {"SQL Text: select *", p255 + "tail"}},
        {{"SYB", 125}, {"line one\nline two", "   "}, {"line oneline two"}},
        {{"SQL", 20050}, {"select 1", "^x^from t"}, {"select 1", "from t"}},
        {{"SQL", 20000}, {"Language Event^0^select * from titles", "DBCC execution completed."},
         {"select * from titles"}},
    };
    for (const C& c : cases) EXPECT_EQ(JoinSqlTextPieces(c.server, c.lines).pane, c.pane) << c.server.kind;
    // The log keeps ASE's blank lines, the pane does not.
    EXPECT_EQ(JoinSqlTextPieces({"SYB", 125}, {"x", "  "}).log.size(), 2u);
}

}  // namespace

namespace {

// A picked session is still the one picked only where its number has the login and host its row
// showed and the start read with the list; a number handed on to another login or host, or to a
// pool's next session of the same login and host, has ended as far as the kill goes.
TEST(PickedSessions, ANumberNowHeldByAnotherSessionHasEnded) {
    const std::vector<std::vector<std::string>> now = {{"12", "mary", "h2", "Jan  1 2026 11:00"},
                                                       {"13", "carol", "h9", "Jan  1 2026 10:05"},
                                                       {"14", "dave", "h4", "Jan  1 2026 10:06"}};
    struct C {
        KillTarget picked;
        bool found;
    };
    const std::string at1006 = "Jan  1 2026 10:06";
    for (const C& c : {C{{"12", "", "o'brien", "h2", "Jan  1 2026 10:00"}, false},  // another login took 12
                       C{{"13", "", "carol", "h3", "Jan  1 2026 10:05"}, false},  // the same login, another host
                       C{{"14", "", "dave", "h4", at1006}, true},
                       C{{"14", "", "", "", at1006}, true},  // a view without login and host
                       C{{"14", "", "dave", "h4", "Jan  1 2026 09:58"}, false},  // the pool's next session
                       C{{"14", "", "dave", "h4", ""}, false},  // not there when the list was read
                       C{{"15", "", "erin", "h5", "Jan  1 2026 10:07"}, false}}) {
        const PickedSessionCheck check = CheckPickedSessions({c.picked}, now);
        EXPECT_EQ(check.found.size(), c.found ? 1u : 0u) << c.picked.session << " " << c.picked.login;
        EXPECT_EQ(check.ended, c.found ? Lines{} : Lines{c.picked.session}) << c.picked.session;
        if (c.found) {
            EXPECT_EQ(check.found[0].started, "Jan  1 2026 10:06");
        }
    }
}

}  // namespace
