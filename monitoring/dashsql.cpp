/*
 * Builds the SQL and Replication Server command texts behind the dashboard's panels, gauges and
 * charts, and turns the answers into figures. The texts vary with the server's kind and version
 * where the dialects differ, and an empty list means there is no query for that kind, word or
 * panel. On the way back ReadNameValue splits a line at its caret, and the counter, share and
 * memory functions calculate from the parts. Nothing here runs a query or keeps state: the caller
 * passes in the previous counters that an interval needs. The labels selected by ResourceQuery and
 * MemoryQuery are matched by name in the readers, so both sides must change together.
 */
#include "monitoring/dashsql.h"

#include <algorithm>
#include <cmath>

#include "common/odbc/cellformat.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "monitoring/monitorgrid.h"
#include "platform/text/strings.h"

namespace {

using Lines = std::vector<std::string>;

// The figure being ranked comes straight after the spid and the remaining counters follow
// p.blocked, so the three words share one column list otherwise. The text stops at its where
// clause, leaving BuildPanelQuery to add an "and" condition or the order by.
Lines AseSession(const MonitorServer& s, const std::string& word) {
    const bool disk = word == "Top25DiskIO", cpu = word == "Top25CpuIO";
    Lines q = {disk  ? "select p.spid,p.physical_io,p.status,'host'=p.hostname,"
               : cpu ? "select p.spid,p.cpu,p.status,'host'=p.hostname,"
                     : "select p.spid,p.status,'host'=p.hostname,",
               "'dbname'=" + WholeNameSql("SYB", "db_name(p.dbid)") + ",",
               "'login'=" + WholeNameSql("SYB", "suser_name(p.suid)") + ",p.program_name,p.cmd,",
               disk  ? "p.blocked,p.cpu"
               : cpu ? "p.blocked,p.physical_io"
                     : "p.blocked,p.cpu,p.physical_io"};
    // An unknown column fails the whole select, so these two are asked for only above version 124.
    // The piece brings its own leading comma because the list before it ends without one.
    if (s.version > 124) q.emplace_back(",p.ipaddr,p.clienthostname");
    AddLines(q, {",'tran_name'=substring(p.tran_name,1,60),'time_blocked'=isnull(p.time_blocked,0)",
            ",'object'= case when d.status&32 = 32 then '' when d.status&256 = 256 then '' when d.status2&16 = 16 then "
            "'' else object_name(id,p.dbid) end",
            "from master..sysprocesses p,master..sysdatabases d"});
    // The join to sysdatabases supplies the status bits tested in the 'object' column, which stays
    // blank for a database with one of those bits set instead of calling object_name there. The
    // two ranked lists also drop sessions whose figure is zero.
    q.emplace_back(disk  ? "where p.dbid = d.dbid and p.physical_io > 0 "
                   : cpu ? "where p.dbid = d.dbid and p.cpu > 0 "
                         : "where p.dbid = d.dbid ");
    return q;
}

// Follows the same pattern as AseSession from sysprocesses alone. With no join to express, the
// unranked form needs "where 1=1" so that the "and status like ..." added by BuildPanelQuery still
// makes valid SQL.
Lines SqlSession(const std::string& word) {
    const bool disk = word == "Top25DiskIO", cpu = word == "Top25CpuIO";
    return {disk ? "select SPID,PHYSICAL_IO,'STATUS'=convert(char(30),status),'DBNAME'=" +
                       WholeNameSql("SQL", "db_name(dbid)") + ","
            : cpu ? "select SPID,CPU,'STATUS'=convert(char(30),status),'DBNAME'=" +
                        WholeNameSql("SQL", "db_name(dbid)") + ","
                  : "select SPID,'STATUS'=convert(char(30),status),'DBNAME'=" +
                        WholeNameSql("SQL", "db_name(dbid)") + ",",
            "'LOGIN'=" + WholeNameSql("SQL", "loginame") + ",'HOST'=" + WholeNameSql("SQL", "hostname") +
                ",'PROGRAM'=convert(char(30),program_name),",
            disk ? "'CMD'=convert(char(30),cmd),BLOCKED,CPU,LOGIN_TIME,LAST_BATCH from master..sysprocesses"
            : cpu ? "'CMD'=convert(char(30),cmd),BLOCKED,PHYSICAL_IO,LOGIN_TIME,LAST_BATCH from "
                    "master..sysprocesses"
                  : "'CMD'=convert(char(30),cmd),BLOCKED,CPU,PHYSICAL_IO,LOGIN_TIME,LAST_BATCH from "
                    "master..sysprocesses",
            disk  ? "where PHYSICAL_IO > 0 "
            : cpu ? "where CPU > 0 "
                  : "where 1=1"};
}

// The (+) marks are outer joins to the wait view: a session with no matching wait row stays in the
// list with an empty wait time. Dropping one of them would silently remove sessions from the
// panel.
Lines OraSession(const std::string& word) {
    // The CPU list is a statement of its own, because the figure comes from v$sesstat by statistic
    // name. Here the wait row must also be the client-message event, so IdleTime is filled only
    // for sessions waiting on their client.
    if (word == "Top25CpuIO")
        return {"select i.SID,name as StatCPU, value, s.username as OracleUser,s.osuser as OSUser,i.consistent_gets,",
                "i.physical_reads ,s.status ,s.serial#, ",
                "s.machine ,s.program ,to_char(logon_time, 'DD/MM/YYYY HH24:MI:SS') as LogonTime,",
                "w.seconds_in_wait as IdleTime, P.SPID as PROC ",
                "from v$session s, v$sess_io i, v$session_wait w, V$PROCESS P, v$statname n, v$sesstat t",
                "where s.sid = i.sid                           ",
                "and s.sid = w.sid (+)                         ",
                "and 'SQL*Net message from client' = w.event(+)",
                "and s.osuser is not null       ",
                "and s.username is not null     ",
                "and s.paddr=p.addr             ",
                "and n.statistic# = t.statistic#",
                // The session's own CPU: other statistics hold "cpu" in their names too.
                "and n.name = 'CPU used by this session'",
                "and t.SID = s.sid  and value > 0  "};
    // The remaining two words share this form; the disk list moves PHYSICAL_READS up to second
    // place and leaves out sessions that have read nothing.
    const bool disk = word == "Top25DiskIO";
    return {disk ? "select i.SID,i.PHYSICAL_READS PHY_READ,s.STATUS," + WholeNameSql("ORA", "s.username") +
                       " USERNAME,s.serial#,i.block_gets,"
                 : "select i.SID,s.STATUS," + WholeNameSql("ORA", "s.username") +
                       " USERNAME,s.serial#,i.block_gets,i.physical_reads PHY_READ,",
            "substr(a.name,1,30) COMMAND,substr(s.osuser,1,30) OSUSER,server,",
            "substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM,",
            "w.seconds_in_wait WAIT_SEC,s.logon_time",
            "from v$SESSION s, v$sess_io i, v$SESSION_WAIT w, audit_actions a",
            "where s.sid = i.sid and s.sid = w.sid (+) ",
            disk ? "and s.command = a.action and i.PHYSICAL_READS  > 0 " : "and s.command = a.action"};
}

}  // namespace

// Turns a panel's word into a complete statement, ordering included. An unknown word falls through
// every branch and gives an empty list, just as an unsupported kind does. The "Top25" words put no
// row limit into the SQL; they only sort the largest first.
Lines BuildPanelQuery(const MonitorServer& s, const std::string& word) {
    Lines q;
    // Running, Blocked and Locks keep this default, the two I/O words replace it, and Top25Users
    // writes its ordering into its own text.
    std::string order = "order by 1";
    const bool ora = s.kind == "ORA", syb = s.kind == "SYB";
    // After this check, a kind that is neither ORA nor SYB must be SQL, which the final branch of
    // each choice below relies on.
    if (s.kind != "SYB" && s.kind != "SQL" && s.kind != "ORA") return q;
    if (word == "Running" || word == "Top25DiskIO" || word == "Top25CpuIO") {
        q = ora ? OraSession(word) : syb ? AseSession(s, word) : SqlSession(word);
        if (word == "Top25DiskIO")
            order = ora ? "order by i.physical_reads desc" : syb ? "order by p.physical_io desc" : "order by physical_io desc";
        // Oracle sorts by position: column 3 of the CPU select is the statistic's value and column
        // 4 the user name. Inserting a column ahead of them in OraSession would change the
        // ranking.
        if (word == "Top25CpuIO") order = ora ? "order by 3 desc, 4 desc " : syb ? "order by p.cpu desc" : "order by cpu desc";
        // These conditions extend the where clause that the session builders leave open, so they
        // must be added before the order by. The spid test keeps the dashboard's own session out,
        // since it is itself running while it asks.
        if (word == "Running")
            q.emplace_back(ora   ? "and s.status = 'ACTIVE' "
                           : syb ? "and p.status like 'run%' and p.spid != @@spid "
                                 : "and status like 'run%' and spid != @@spid ");
        // Oracle texts end with a semicolon, the others do not.
        q.push_back(ora ? order + ";" : order);
    } else if (word == "Blocked") {
        // The ASE text joins two sets: sessions that are blocked, and sessions that block another.
        // With 53 waiting on 52 and 52 on 51, the first half gives 52 and 53 and the second 51 and
        // 52; union merges identical rows, so 52 need not appear twice. Both halves must keep the
        // same columns in the same order.
        if (ora)
            q = OracleBlockedSessionsSql(s.version);
        else if (syb)
            AddLines(q,
                     {"select p.spid,p.blocked,'time_blocked'=isnull(p.time_blocked,0),p.status,'dbname'=" +
                          WholeNameSql("SYB", "db_name(p.dbid)") + ",",
                      "'User'=" + WholeNameSql("SYB", "suser_name(p.suid)") +
                          ",p.hostname,p.program_name,p.tran_name,",
                      "p.cmd,p.cpu,p.physical_io,p.enginenum,p.tran_name ", "from master..sysprocesses p",
                      "where p.blocked > 0", "union",
                      "select a.spid,a.blocked,'time_blocked'=isnull(a.time_blocked,0),a.status,'dbname'=" +
                          WholeNameSql("SYB", "db_name(a.dbid)") + ",",
                      "'User'=" + WholeNameSql("SYB", "suser_name(a.suid)") +
                          ",a.hostname,a.program_name,a.tran_name,",
                      "a.cmd,a.cpu,a.physical_io,a.enginenum,a.tran_name",
                      "from master..sysprocesses a,master..sysprocesses b", "where a.spid = b.blocked "});
        else
            q = {"select spid,blocked,status,'DB_Name'=" + WholeNameSql("SQL", "db_name(dbid)") + ",",
                 "'Login_Name'=" + WholeNameSql("SQL", "loginame") +
                     ",'Host'=" + WholeNameSql("SQL", "hostname") + ",'Program'="
                     "convert(char(30),program_name),",
                 "'Cmd'=convert(char(30),cmd),cpu,physical_io,login_time,last_batch from "
                 "master..sysprocesses",
                 "where " + ProcessBlockedCondition()};
        // One order by after the last select sorts the whole union. It uses a position, so blocked
        // and blocking sessions come out together by their first column.
        q.push_back(ora ? order + ";" : order);
    } else if (word == "Locks") {
        // The locks text is borrowed from the monitor grid's view, and its last line gives way to
        // this panel's own ordering. That view must therefore return at least one line and keep
        // its ordering on the last one; the sort it reports through the argument is not used.
        std::string ignored = "order by 1";
        q = BuildViewQuery(s, "Locks", "", ignored).lines;
        q.pop_back();
        q.push_back(ora ? order + ";" : order);
    } else if (word == "Top25Users") {
        // Counts sessions per login, highest first. In Oracle count(s.username) skips nulls, so
        // sessions without a user name form one group with a count of 0, which sorts last.
        if (ora)
            AddLines(q,
                     {"select " + WholeNameSql("ORA", "s.username") + " USERNAME,count(s.username) COUNTS",
                      "from v$SESSION s", "group by s.username order by 2 desc; "});
        else if (syb)
            AddLines(q, {"select 'login'=" + WholeNameSql("SYB", "suser_name(p.suid)") +
                             ",'counts'=count(p.suid)",
                         "from master..sysprocesses p where suser_name(p.suid) is not NULL",
                         "group by p.suid order by 2 desc"});
        else
            AddLines(q,
                     {"select 'LOGIN'=" + WholeNameSql("SQL", "p.loginame") + ",'COUNTS'=count(p.loginame)",
                      "from master..sysprocesses p where p.loginame is not NULL",
                      "group by p.loginame order by 2 desc"});
    }
    return q;
}

// Panels are numbered from 1 and the table from 0, so panel 4 reads words[3], "health". The order
// must match the cases of RepPanelScript; a number outside 1 to 6 gives an empty word.
std::string RepPanelWord(int panel) {
    static const char* const words[] = {"who_is_down", "sqm", "sqt", "health", "partition", "queue"};
    return panel >= 1 && panel <= 6 ? words[panel - 1] : "";
}

// Panels 1 to 4 are admin commands that need neither the version nor the database name. Panels 5
// and 6 are SQL against the database named in d. Each script ends with "go", which closes the
// batch.
Lines RepPanelScript(int panel, const MonitorServer& s, const std::string& d) {
    switch (panel) {
        case 1: return {"admin who_is_down", "go"};
        case 2: return {"admin who, sqm", "go"};
        case 3: return {"admin who,sqt", "go"};
        case 4: return {"admin health", "go"};
        default: break;
    }
    // The name is pasted into the SQL unquoted, so anything but a plain identifier gives no
    // script. The check sits after the switch so that the admin panels still work while no
    // database name is known.
    if (!IsPlainIdentifier(d)) return {};
    Lines q;
    if (panel == 5) {
        // Above version 126 the free space is worked out by counting used segments: 2000 segments
        // with 500 rows in use leave 1500. Up to 126 the partition table's own allocated_segs is
        // subtracted instead.
        if (s.version > 126)
            q = {"select d.name,d.logical_name,'sizeMB'=d.num_segs,'freeMB'=d.num_segs-count(*)",
                 "from " + d + "..rs_diskpartitions d," + d + "..rs_segments s ",
                 "where s.used_flag =1 and d.id *= s.partition_id   ",
                 "group by d.logical_name,d.name,d.num_segs,s.partition_id"};
        else
            q = {"select name,logical_name,'sizeMB'=num_segs,'allocated'=allocated_segs,'freeMB'=num_segs-allocated_segs,vstart",
                 "from " + d + "..rs_diskpartitions where status=1"};
        // Both forms share this ordering, which goes by column position, so a column added before
        // the fourth changes what is sorted.
        q.insert(q.end(), {"order by 4 desc", "go"});
        return q;
    }
    if (panel != 6) return {};
    // Held once because both halves of the union must select identical columns. Each row of
    // rs_segments counts as one megabyte, so 40 used segments show as 40; a q_type other than 0 or
    // 1 leaves the type null.
    const std::string select =
        "select q_number,'type'=case when q_type = 0 then 'outbound' when q_type=1 then 'inbound' end,dsname,dbname,"
        "'size_mb'=count(*)";
    // The halves differ in how a queue finds its name: by dbid first, then by prsid among rows
    // with rowtype 0. Position 5 in the ordering is size_mb.
    return {select,
            "from " + d + "..rs_segments," + d + "..rs_databases d where used_flag = 1 and q_number = dbid",
            "group by q_number,q_type,dsname,dbname",
            "union",
            select,
            "from " + d + "..rs_segments," + d + "..rs_databases d where used_flag = 1 and q_number = prsid and rowtype=0",
            "group by q_number,q_type,dsname,dbname",
            "order by 5 desc",
            "go"};
}

// A Replication Server's limit is asked of its RSSD, hence the database name, which the other
// kinds ignore.
Lines ConfiguredConnectionsQuery(const MonitorServer& s, const std::string& rssdDatabase) {
    if (s.kind == "REP") {
        Lines q = RssdLimitQuery(rssdDatabase);
        // Without this test an empty limit query would become a lone "go" and no longer read as
        // nothing to ask.
        if (!q.empty()) q.emplace_back("go");
        return q;
    }
    return ConnectionLimitQuery(s);
}

Lines UsedConnectionsQuery(const MonitorServer& s) {
    if (s.kind == "REP") return {"admin who", "go"};
    // The sessions the limit counts: a dozen of an ASE's rows are its own system tasks.
    return UserSessionCountSql(s.kind, s.version);
}

// These server variables are running totals since startup, so one reading says little;
// ShareOfInterval compares two. The labels are the names ReadResourceCounters looks for, which
// also makes the row order irrelevant.
Lines ResourceQuery() {
    return {"select 'cpu_busy',@@cpu_busy", "union", "select 'cpu_idle',@@idle", "union", "select 'io_busy',@@io_busy"};
}

// Also running totals, meant to be compared through GrowthOfInterval. The ordering by label fixes
// the sequence of the points, since GrowthOfInterval keeps the order of the newer reading.
Lines NetworkQuery() {
    return {"select 'packet_received',@@pack_received", "union", "select 'packet_sent',@@pack_sent", "union",
            "select 'packet_errors',@@packet_errors", "union", "select 'total_read',@@total_read", "union",
            "select 'total_write',@@total_write", "union", "select 'total_errors',@@total_errors", "order by 1"};
}

// For ASE the version decides which row stands for the whole: 'total memory' below 125, 'max
// memory' from there on. MemoryPoints recognises both names and takes the other rows as used
// memory.
Lines MemoryQuery(const MonitorServer& s) {
    // Closing half of both ASE texts, which is why each of them must end in "union". These values
    // are already divided by 1024 here, and the order by applies to the joined result.
    const Lines tail = {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
                            ",'Run_Value'=isnull(convert(char(90),c.value/1024),'0')",
                        "from master..sysconfigures b, master..syscurconfigs c",
                        "where b.config = c.config and  b.config = 19",
                        "and b.name = c.comment order by 2 desc"};
    Lines q;
    if (s.kind == "SYB" && s.version < 125) {
        q = {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
                 ",'Run_Value'=isnull(convert(char(90),c.memory_used),'0')",
             "from master..sysconfigures b, master..syscurconfigs c",
             "where b.config = c.config and b.config not in (19,20) ",
             "and b.name in ('total memory','procedure cache percent')", "union"};
    } else if (s.kind == "SYB") {
        q = {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
                 ",'Run_Value'=isnull(convert(char(90),c.value2),'0')",
             "from master..sysconfigures b, master..syscurconfigs c",
             "where b.config = c.config and b.parent != 19 and b.config != 19",
             "and c.type is not NULL",
             // At its default a setting still holds memory: 'max memory' is the chart's total.
             "and c.type != 'read-only' and b.name != 'configuration file'",
             "and b.name  in ('max memory','procedure cache size')",
             "union"};
    } else if (s.kind == "ORA") {
        // Returns at once because the ASE tail does not apply. Rows of v$sgastat without a pool
        // are summed by name and the rest by pool, so none is counted in both; everything is
        // already rounded to megabytes.
        return {"select name,round((sum(bytes))/1024/1024,0) sizeMB", "from v$sgastat", "where pool is NULL",
                "group by name ", "union ", "select pool,round((sum(bytes))/1024/1024,0) sizeMB ", "from v$sgastat",
                "where pool is not NULL", "group by pool ", "union ", "select name,round((sum(value))/1024/1024,0) sizeMB ",
                "from v$pgastat", "where name like '%parameter'", "group by name", "order by 1"};
    } else {
        return {};
    }
    q.insert(q.end(), tail.begin(), tail.end());
    return q;
}

// Splits at the first caret only: "cpu_busy ^ 1200" gives the name "cpu_busy" and the text "1200"
// to parse. A line without a caret is taken as a bare value with an empty name. Callers must check
// number before using value.
NameValue ReadNameValue(const std::string& line) {
    NameValue nv;
    const size_t sep = line.find('^');
    std::string value = line;
    if (sep != std::string::npos) {
        nv.name = Trim(line.substr(0, sep));
        value = line.substr(sep + 1);
    }
    nv.number = ParseIntegerText(Trim(value), nv.value);
    return nv;
}

// The percentage is cut to a whole number before the alarm test, so 151 of 200 (75.5) reads 75%
// and stays normal, while 152 reads 76% and turns red. Use above the limit shows in the text, 250
// of 200 as 125%, but the bar stops at its maximum. A limit of zero or less gives 0% and an empty
// bar, which also avoids dividing by zero.
ConnectionGauge MakeConnectionGauge(long long configured, long long used) {
    ConnectionGauge g;
    g.percent = configured > 0 ? static_cast<int>(used * 100 / configured) : 0;
    g.configuredText = "Configured: " + IntToStr(configured);
    g.usedText = "Used: " + IntToStr(used);
    g.percentText = IntToStr(g.percent) + "%";
    g.red = g.percent > 75;
    g.maximum = static_cast<int>(std::max<long long>(configured, 0));
    g.position = configured > 0 ? static_cast<int>(std::clamp<long long>(used, 0, configured)) : 0;
    return g;
}

// Gives a result only when all three counters were read, since a missing one would distort every
// share. It counts rows rather than distinct names, relying on ResourceQuery to return each label
// once.
std::optional<ResourceCounters> ReadResourceCounters(const std::vector<NameValue>& values) {
    ResourceCounters c;
    int read = 0;
    for (const NameValue& nv : values) {
        long long* into = nv.name == "cpu_busy"   ? &c.busy
                          : nv.name == "cpu_idle" ? &c.idle
                          : nv.name == "io_busy"  ? &c.io
                                                  : nullptr;
        // Unknown labels and values that did not parse are passed over without counting towards
        // the three.
        if (!into || !nv.number) continue;
        *into = nv.value;
        ++read;
    }
    if (read < 3) return std::nullopt;
    return c;
}

// Shares of the ticks spent between two refreshes. From 1000/5000/200 to 1030/5160/210 the growth
// is 30, 160 and 10, together 200, giving 15, 80 and 5 percent. Fractions are cut off, so the
// three may add up to less than 100. The first refresh has no previous reading and gives nothing.
std::optional<ResourceShares> ShareOfInterval(const std::optional<ResourceCounters>& previous,
                                              const ResourceCounters& now) {
    if (!previous) return std::nullopt;
    const long long busy = now.busy - previous->busy, idle = now.idle - previous->idle,
                    io = now.io - previous->io;
    // Running totals fall when the server restarts, and a difference across that point means
    // nothing.
    if (busy < 0 || idle < 0 || io < 0) return std::nullopt;
    const double all = static_cast<double>(busy) + static_cast<double>(idle) + static_cast<double>(io);
    // With no tick counted between the readings there is nothing to divide by.
    if (all <= 0) return std::nullopt;
    auto share = [all](long long part) {
        return static_cast<int>(static_cast<double>(part) * 100.0 / all);
    };
    return ResourceShares{share(busy), share(idle), share(io)};
}

// Subtracts the earlier reading from the later one, name by name: 500 packets sent before and 650
// now give 150. Both readings must hold the same number of entries, and the result follows the
// order of the new one.
std::optional<NamedCounts> GrowthOfInterval(const std::optional<NamedCounts>& previous,
                                            const NamedCounts& now) {
    if (!previous || previous->size() != now.size()) return std::nullopt;
    NamedCounts growth;
    for (size_t i = 0; i < now.size(); ++i) {
        // Paired by name, never by position.
        const auto was = std::find_if(previous->begin(), previous->end(),
                                      [&](const auto& p) { return p.first == now[i].first; });
        // One missing name or one falling counter discards the whole interval, so the chart never
        // mixes valid growth with a counter that started over. An unchanged counter is kept as 0.
        if (was == previous->end() || now[i].second < was->second) return std::nullopt;
        growth.push_back({now[i].first, now[i].second - was->second});
    }
    return growth;
}

// Turns the memory rows into chart points and, for ASE, adds what is left of the total. With 'max
// memory' 512000 (1000 MB), 'procedure cache size' 7168 (14 MB) and another row of 86, used is 100
// and "unused" becomes 900.
std::vector<std::pair<std::string, long long>> MemoryPoints(const MonitorServer& s, const Lines& lines) {
    std::vector<std::pair<std::string, long long>> points;
    long long total = 0, used = 0;
    bool totalRead = false;
    // Starts at 1 because the first line is not data; an empty list simply gives no points.
    for (size_t i = 1; i < lines.size(); ++i) {
        const NameValue nv = ReadNameValue(lines[i]);
        if (!nv.number) continue;
        const std::string name = LowerCase(nv.name);
        long long size = nv.value;
        // These two settings come in 2048-byte pages and are turned into whole megabytes,
        // fractions cut: 700 pages become 1. Other rows are used as they arrive.
        if (name == "max memory" || name == "procedure cache size")
            size = static_cast<long long>(std::trunc(static_cast<double>(nv.value) * 2048.0 / 1048576.0));
        // The total may arrive before or after the parts, so it is only set aside here and the
        // difference is taken after the loop.
        if (name == "max memory" || name == "total memory") {
            total = size;
            totalRead = true;
        } else {
            used += size;
        }
        points.push_back({nv.name, size});
    }
    // Without a total row no remainder can be worked out, so "unused" is left off rather than
    // calculated from zero.
    if (s.kind == "SYB" && totalRead) points.push_back({"unused", total - used});
    return points;
}

// Positions from 9 upwards share the last colour. The 9 is the table's last index and must change
// with its length.
unsigned PointColour(size_t position) {
    static const unsigned colours[] = {0x008000, 0xFF0000, 0xFFFFFF, 0x800080, 0x008080,
                                       0x0000FF, 0xFFFF00, 0xC0C0C0, 0x800000, 0x808000};
    return colours[std::min<size_t>(position, 9)];
}
