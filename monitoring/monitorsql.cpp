#include "monitoring/monitorsql.h"

#include <algorithm>

#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "monitoring/monitorgrid.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"

using namespace monitoring;

namespace {

bool IsKind(const MonitorServer& s, const char* kind) { return s.kind == kind; }

// SQL Server's session views change at 2005; its other views test "above 2000", which divides the
// same servers.
bool SqlNewerSessions(const MonitorServer& s) { return s.version >= 20050; }
bool SqlNewer(const MonitorServer& s) { return s.version > 20000; }
// The session views read sys.dm_exec_sessions, unless a saved column list reads sysprocesses.
bool SqlSessionViews(const MonitorServer& s, bool custom) {
    return IsKind(s, "SQL") && SqlNewerSessions(s) && !custom;
}

// The database of a session: sessions name theirs from 2012 on; before, an idle session has no
// request, so sysprocesses tells.
std::string SqlSessionDatabase(const MonitorServer& s) {
    if (s.version >= 20120) return "es.database_id";
    return "isnull(er.database_id,(select p.dbid from master..sysprocesses p where p.spid = es.session_id "
           "and p.ecid = 0))";
}

bool TopView(const std::string& view) { return view == "Top25DiskIO" || view == "Top25CpuIO"; }

// Driven from the sessions: a session without a request (the head of a blocking chain, idle in an
// open transaction) is listed too. `totals` adds the session's own figures since its login, which
// the top views rank by: a request's figures cover its running statement only, so an idle session
// that used hours of CPU would rank last.
std::vector<std::string> SessionLines(const MonitorServer& s, bool totals = false) {
    return {
        "SELECT es.session_id as SPID,es.status,db_name(" + SqlSessionDatabase(s) +
            ") as 'database',es.login_name,es.host_name,es.program_name,",
        "er.command,er.wait_time,er.cpu_time,er.total_elapsed_time,er.start_time,er.blocking_session_id,"
        "er.sql_handle,er.plan_handle,er.connection_id" +
            std::string(totals ? ",es.cpu_time as session_cpu_time,es.reads,es.writes,es.logical_reads" : ""),
        "FROM sys.dm_exec_sessions es",
        "LEFT OUTER JOIN sys.dm_exec_requests er ON er.session_id = es.session_id "};
}

void AddShortProcessSelect(std::vector<std::string>& q) {
    AddLines(q, {"select spid,status,'DB_Name'=" + WholeNameSql("SQL", "db_name(dbid)") + ",",
                 "'Login_Name'=" + WholeNameSql("SQL", "loginame") +
                     ",'Host'=" + WholeNameSql("SQL", "hostname") + ",'Program'=convert(char(30),program_name),",
                 "'Cmd'=convert(char(30),cmd),blocked,cpu,physical_io,login_time,last_batch from "
                 "master..sysprocesses"});
}

const char* kAseObjectColumn =
    ",'object'= case when d.status&32|256|4096 != 0 then '' when d.status2&16|32|512|1024 != 0 then '' "
    "else  object_name(p.id,p.dbid) end";

void AddBaseSelect(const MonitorServer& s, const std::string& view, std::vector<std::string>& q) {
    if (IsKind(s, "SYB")) {
        AddLines(q, {"select p.spid,p.status,'host'=p.hostname,",
                     "'dbname'=" + WholeNameSql("SYB", "db_name(p.dbid)") + ",",
                     "'login'=" + WholeNameSql("SYB", "suser_name(p.suid)") + ",p.program_name,p.cmd,",
                     "p.blocked,p.cpu,p.physical_io"});
        if (s.version >= 125) q.emplace_back(",p.ipaddr,p.clienthostname");
        q.emplace_back(",'tran_name'=substring(p.tran_name,1,60),'time_blocked'=isnull(p.time_blocked,0)");
        q.emplace_back(kAseObjectColumn);
        AddLines(q, {"from master..sysprocesses p,master..sysdatabases d", "where p.dbid = d.dbid "});
    } else if (IsKind(s, "SQL")) {
        if (SqlNewerSessions(s)) {
            q = SessionLines(s, TopView(view));
            q.emplace_back("WHERE 1=1 ");
        } else {
            AddLines(q, {"select SPID,'STATUS'=convert(char(30),status),'DBNAME'=" +
                             WholeNameSql("SQL", "db_name(dbid)") + ",",
                         "'LOGIN'=" + WholeNameSql("SQL", "loginame") + ",'HOST'=" +
                             WholeNameSql("SQL", "hostname") + ","
                             "'PROGRAM'=convert(char(30),program_name),",
                         "'CMD'=convert(char(30),cmd),BLOCKED,CPU,PHYSICAL_IO,LOGIN_TIME,LAST_BATCH from "
                         "master..sysprocesses",
                         "where 1=1"});
        }
    } else if (IsKind(s, "ORA")) {
        AddLines(q, {"select i.SID,s.STATUS," + WholeNameSql("ORA", "s.username") +
                         " USERNAME,s.serial#,i.block_gets,"
                         "i.physical_reads PHY_READ,",
                     "substr(a.name,1,30) COMMAND,substr(s.osuser,1,30) OSUSER,server,",
                     "substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM,",
                     "w.seconds_in_wait WAIT_SEC,s.logon_time",
                     "from v$SESSION s, v$sess_io i, v$SESSION_WAIT w, audit_actions a",
                     "where s.sid = i.sid and s.sid = w.sid (+) ", "and s.command = a.action"});
    }
}

// The picked name filters every kind's session views, as a literal: before a new name is picked
// the window keeps the old one, never the emptied box.
void AddNameFilter(const MonitorServer& s, const std::string& view, const std::string& name, bool custom,
                   std::vector<std::string>& q) {
    if (name.empty()) return;
    const bool db = view == "DBProcesses";
    const bool sessions = SqlSessionViews(s, custom);
    std::string head;
    if (IsKind(s, "SYB")) {
        head = db ? "and " + WholeNameSql("SYB", "db_name(p.dbid)") + " =" : "and suser_name(p.suid) = ";
    } else if (IsKind(s, "SQL")) {
        if (db)
            head = sessions ? "and " + WholeNameSql("SQL", "db_name(" + SqlSessionDatabase(s) + ")") + " ="
                            : "and " + WholeNameSql("SQL", "db_name(dbid)") + " =";
        else
            head = sessions ? "and es.login_name = " : "and loginame = ";
    } else if (IsKind(s, "ORA")) {
        head = "and s.username = ";
    } else {
        return;
    }
    q.push_back(head + QuotedStr(name));
}

void OverrideOrder(const MonitorServer& s, const std::string& view, bool custom, std::string& order) {
    if (IsKind(s, "SYB")) {
        if (view == "Top25DiskIO") order = "order by p.physical_io desc";
        if (view == "Top25CpuIO") order = "order by p.cpu desc";
    } else if (IsKind(s, "SQL")) {
        // A saved column list reads sysprocesses, whose columns the order names then.
        const bool sessions = SqlNewer(s) && !custom;
        if (view == "Top25DiskIO")
            order = sessions ? "order by es.reads+es.writes desc" : "order by physical_io desc";
        if (view == "Top25CpuIO") order = sessions ? "order by es.cpu_time desc" : "order by cpu desc";
    } else if (IsKind(s, "ORA")) {
        if (view == "Top25DiskIO") order = "order by i.physical_reads desc";
    }
}

std::string OrderLine(const MonitorServer& s, const std::string& order) {
    return IsKind(s, "ORA") ? order + ";" : order;
}

bool PlainWord(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

void SessionViewQuery(const MonitorServer& s, const std::string& view, const std::string& name,
                      std::string& order, const std::optional<std::vector<std::string>>& custom,
                      std::vector<std::string>& q) {
    if (custom)
        q = *custom;
    else
        AddBaseSelect(s, view, q);
    AddNameFilter(s, view, name, custom.has_value(), q);
    OverrideOrder(s, view, custom.has_value(), order);
    if (view == "Running") {
        if (IsKind(s, "ORA")) q.emplace_back("and s.status = 'ACTIVE' ");
        else if (IsKind(s, "SYB")) q.emplace_back("and p.status like 'run%' ");
        // Sessions and requests both have a status (Msg 209 unqualified): the request's runs.
        else if (SqlSessionViews(s, custom.has_value()))
            q.emplace_back("and er.status like 'run%'  ");
        else if (IsKind(s, "SQL")) q.emplace_back("and status like 'run%'  ");
    }
    q.push_back(OrderLine(s, order));
}

void BlockedQuery(const MonitorServer& s, const std::optional<std::vector<std::string>>& custom,
                  std::vector<std::string>& q) {
    // A saved column list reads sysprocesses on ASE and SQL Server alike.
    if (custom && !IsKind(s, "ORA")) {
        q = *custom;
        q.push_back("and " + ProcessBlockedCondition(IsKind(s, "SYB") ? "p" : ""));
        return;
    }
    if (IsKind(s, "ORA")) {
        q = OracleBlockedSessionsSql(s.version);
    } else if (IsKind(s, "SYB")) {
        AddLines(q,
                 {"select p.spid,p.status,'dbname'=" + WholeNameSql("SYB", "db_name(p.dbid)") + ",",
                  "'User'=" + WholeNameSql("SYB", "suser_name(p.suid)") +
                      ",p.hostname,p.program_name,p.tran_name,",
                  "p.cmd,p.blocked,'time_blocked'=isnull(p.time_blocked,0),p.cpu,p.physical_io,p.enginenum,"
                  "p.tran_name ",
                  "from master..sysprocesses p", "where p.blocked > 0", "union",
                  "select a.spid,a.status,'dbname'=" + WholeNameSql("SYB", "db_name(a.dbid)") + ",",
                  "'User'=" + WholeNameSql("SYB", "suser_name(a.suid)") +
                      ",a.hostname,a.program_name,a.tran_name,",
                  "a.cmd,a.blocked,'time_blocked'=isnull(a.time_blocked,0),a.cpu,a.physical_io,a.enginenum,"
                  "a.tran_name",
                  "from master..sysprocesses a,master..sysprocesses b", "where a.spid = b.blocked "});
    } else if (SqlNewer(s)) {
        // The waiters and the sessions they wait on, idle ones included.
        q = SessionLines(s);
        AddLines(
            q, {"WHERE (er.blocking_session_id > 0 OR es.session_id IN (SELECT r.blocking_session_id FROM "
                "sys.dm_exec_requests r WHERE r.blocking_session_id > 0))",
                "AND es.session_Id NOT IN (@@SPID)"});
    } else {
        AddShortProcessSelect(q);
        q.push_back("where " + ProcessBlockedCondition());
    }
}

void LocksQuery(const MonitorServer& s, std::vector<std::string>& q) {
    if (IsKind(s, "ORA")) {
        AddLines(q, {"select o.owner,o.object_name,o.object_type,pl.session_id,pl.oracle_username,pl.os_user_name  ",
                ",decode(pl.Locked_MODE,1,'No Lock',", "2,'Row Share',", "3,'Row Exclusive',", "4,'Share',",
                "5,'Share Row Exclusive',", "6,'Exclusive',null) lmode ",
                "from dba_objects o, v$locked_object pl ", "where o.object_id = pl.object_id"});
    } else if (IsKind(s, "SYB")) {
        AddLines(
            q, {"select 'object'=object_name(pl.id,pl.dbid),'database'=db_name(pl.dbid),'locktype'=v.name,"
                "pl.page,pl.fid,pl.row,pl.class,pl.spid",
                ",'login'=" + WholeNameSql("SYB", "suser_name(p.suid)") +
                    ",p.program_name,p.hostname,p.status,p.cmd",
                "from master..syslocks pl,master..spt_values v,master..sysprocesses p ",
                "where p.spid = pl.spid and v.type='L' and v.number = pl.type"});
    } else if (SqlNewer(s)) {
        // The lock view of 2005 on names the mode itself. Only an object lock's entity is an object
        // id, named in its own database; a page, key or row lock's is a partition's.
        AddLines(q, {"select 'OBJECT'=" +
                         WholeNameSql("SQL",
                                      "object_name(case when tl.resource_type = 'OBJECT' then "
                                      "tl.resource_associated_entity_id end,tl.resource_database_id)") +
                         ",'DBNAME'=" + WholeNameSql("SQL", "db_name(tl.resource_database_id)") +
                         ",'SPID'=tl.request_session_id",
                     ",'LOCKMODE'=tl.request_mode,'RESOURCE'=tl.resource_type,'LOCKSTATUS'=tl.request_status,"
                     "'STATUS'=es.status,",
                     "'LOGIN'=" + WholeNameSql("SQL", "es.login_name") + ",'HOST'=" +
                         WholeNameSql("SQL", "es.host_name") + ",'PROGRAM'=convert(char(30),es.program_name)",
                     "from sys.dm_tran_locks tl",
                     "left outer join sys.dm_exec_sessions es on es.session_id = tl.request_session_id",
                     "where tl.request_session_id > 0"});
    } else {
        // syslockinfo counts modes from 0 (NULL), spt_values' 'L' rows from 1. object_name reads the
        // connection's database only: an object of another database is given by its id.
        AddLines(q, {"select 'OBJECT'=" +
                         WholeNameSql("SQL",
                                      "case when pl.rsc_dbid = db_id() then object_name(pl.rsc_objid) end") +
                         ",'OBJECT_ID'=pl.rsc_objid,"
                         "'DBNAME'=" +
                         WholeNameSql("SQL", "db_name(pl.rsc_dbid)") +
                         ",p.SPID,'STATUS'=convert(char(30),p.status)",
                     ",'LOCKCLASS'=convert(char(30),v.name),",
                     "'LOGIN'=" + WholeNameSql("SQL", "p.loginame") + ",'HOST'=" +
                         WholeNameSql("SQL", "p.hostname") + ",'PROGRAM'=convert(char(30),p.program_name),",
                     "'CMD'=convert(char(30),p.cmd)",
                     "from master..syslockinfo pl,master..sysprocesses p,master..spt_values v ",
                     "where p.spid = pl.req_spid and v.type = 'L' and v.number = pl.req_mode + 1"});
    }
}

void TopUsersQuery(const MonitorServer& s, std::vector<std::string>& q) {
    if (IsKind(s, "ORA")) {
        AddLines(q, {"select " + WholeNameSql("ORA", "s.username") +
                         " USERNAME,count(s.username) SESSION_COUNTS",
                     "from v$SESSION s", "group by s.username order by 2 desc; "});
    } else if (IsKind(s, "SYB")) {
        AddLines(q, {"select 'LOGIN'=" + WholeNameSql("SYB", "suser_name(p.suid)") +
                         ",'SESSION_COUNTS'=count(p.suid)",
                     "from master..sysprocesses p where suser_name(p.suid) is not NULL",
                     "group by p.suid order by 2 desc"});
    } else if (SqlNewer(s)) {
        // Every session counts, also one without a request.
        AddLines(q, {"SELECT " + WholeNameSql("SQL", "es.login_name") +
                         " as LOGIN,'SESSION_COUNTS'=count(es.login_name)",
                     "FROM sys.dm_exec_sessions es", "group by es.login_name order by 2 desc"});
    } else {
        AddLines(q, {"select 'LOGIN'=" + WholeNameSql("SQL", "p.loginame") +
                         ",'SESSION_COUNTS'=count(p.loginame)",
                     "from master..sysprocesses p where p.loginame is not NULL",
                     "group by p.loginame order by 2 desc"});
    }
}

void LongRunningQuery(const MonitorServer& s, std::vector<std::string>& q) {
    if (IsKind(s, "SYB")) {
        AddLines(q, {"select 'dbname'=db_name(dbid),*", "from master..syslogshold ", "order by starttime desc"});
    } else if (IsKind(s, "SQL")) {
        if (SqlNewer(s)) {
            // The requests running, longest first: a session without one has no start.
            q = SessionLines(s);
            AddLines(q, {"where es.session_Id NOT IN (@@SPID)", "and er.session_id is not null",
                         "order by er.start_time "});
        } else {
            AddShortProcessSelect(q);
            q.emplace_back("order by login_time desc");
        }
    }
}

std::string RepCommand(const std::string& view) {
    if (view == "who" || view == "who_is_down" || view == "who_is_up" || view == "health") return "admin " + view;
    if (view == "sqmDB") return "admin who,sqm";
    if (view == "sqtDB") return "admin who,sqt";
    return "admin who," + view;
}

}  // namespace

std::vector<std::string> ProcessViewNames(const MonitorServer& s) {
    if (IsKind(s, "REP"))
        return {"who", "who_is_down", "who_is_up", "dist", "dsi", "rsi", "sqm", "sqmDB", "sqt", "sqtDB", "health"};
    std::vector<std::string> v = {"Processes", "UserProcesses", "Running"};
    v.emplace_back("Locks");
    v.emplace_back("Blocked");
    if (IsKind(s, "ORA")) {
        v.insert(v.end(), {"Top25Users", "Top25DiskIO"});
    } else {
        v.insert(v.end(), {"DBProcesses", "Top25Users", "Top25DiskIO", "Top25CpuIO"});
        if (IsKind(s, "SYB")) v.insert(v.end(), {"LongRunning", "Phantom"});
    }
    return v;
}

bool IsSessionView(const std::string& view) {
    static const char* const views[] = {"Processes", "Running", "UserProcesses", "DBProcesses", "Top25DiskIO",
                                        "Top25CpuIO"};
    return std::find(std::begin(views), std::end(views), view) != std::end(views);
}

std::optional<std::vector<std::string>> BuildCustomQuery(const std::vector<std::string>& columnList,
                                                         const MonitorServer& s, const std::string& view,
                                                         std::vector<std::string>* skipped) {
    std::vector<std::string> items;
    for (const std::string& line : columnList) {
        StringList parts;
        parts.SetCommaText(line);
        // Comma text adds no item for a trailing comma: "expr",heading, is the line of an empty width.
        const int items3 = parts.Count() + (parts.Count() == 2 && !line.empty() && TrimRight(line).back() == ',');
        int width = 0;
        const bool hasWidth = parts.Count() >= 3 && !Trim(parts[2]).empty();
        // The width goes into convert(char(N)); the heading is a literal.
        if (items3 < 3 || Trim(parts[0]).empty() ||
            (hasWidth && (!IsSessionNumber(Trim(parts[2])) || !TryStrToInt(Trim(parts[2]), width)))) {
            if (skipped) skipped->push_back(line);
            continue;
        }
        if (!hasWidth)
            items.push_back(parts[0] + " " + parts[1]);
        else
            items.push_back(QuotedStr(parts[1]) + "=convert(char(" + IntToStr(width) + ")," + parts[0] + ")");
    }
    if (items.empty()) return std::nullopt;
    std::vector<std::string> q = {"Select "};
    for (size_t i = 0; i < items.size(); ++i) q.push_back(i + 1 < items.size() ? items[i] + " ," : items[i]);
    if (IsKind(s, "SYB")) {
        q.emplace_back(kAseObjectColumn);
        AddLines(q, {"from master..sysprocesses p,master..sysdatabases d", "where p.dbid = d.dbid"});
    } else if (IsKind(s, "ORA")) {
        if (view == "Processes" || view == "Running" || view == "UserProcesses" || view == "Top25DiskIO") {
            AddLines(q, {"from v$SESSION s, v$sess_io i, v$SESSION_WAIT w,audit_actions a",
                         "where s.sid = i.sid and s.sid = w.sid (+) ", "and s.command = a.action "});
        }
    } else {
        AddLines(q, {"from master..sysprocesses", "where 1=1"});
    }
    return q;
}

ViewQuery BuildViewQuery(const MonitorServer& s, const std::string& view, const std::string& chosenName,
                         std::string& order, const std::optional<std::vector<std::string>>& custom) {
    ViewQuery vq;
    std::vector<std::string>& q = vq.lines;
    if (IsSessionView(view) && !IsKind(s, "REP")) {
        vq.run = true;
        vq.showplanAllowed = true;
        SessionViewQuery(s, view, chosenName, order, custom, q);
    } else if (view == "Blocked" && !IsKind(s, "REP")) {
        vq.run = true;
        BlockedQuery(s, custom, q);
        q.push_back(OrderLine(s, order));
    } else if (view == "Locks" && !IsKind(s, "REP")) {
        vq.run = true;
        LocksQuery(s, q);
        q.push_back(OrderLine(s, order));
    } else if (view == "Top25Users" && !IsKind(s, "REP")) {
        vq.run = true;
        TopUsersQuery(s, q);
    } else if (view == "LongRunning" && !IsKind(s, "REP")) {
        vq.run = true;
        LongRunningQuery(s, q);
    } else if (view == "Phantom" && !IsKind(s, "REP")) {
        vq.run = true;
        // A lock's object is named in its own database, not the connection's.
        AddLines(q, {"select 'object'=object_name(l.id,l.dbid),'database'=db_name(l.dbid),l.*",
                "from master..syslocks l where l.spid not in (select p.spid from master..sysprocesses p where "
                "l.spid = p.spid )"});
    } else if (IsKind(s, "REP")) {
        // A typed view becomes part of an admin command: a plain word only.
        if (!PlainWord(view)) {
            vq.refusal = "'" + view + "' is no view of a Replication Server";
            return vq;
        }
        vq.run = true;
        vq.client = true;
        q.push_back(RepCommand(view));
    }
    return vq;
}

std::vector<std::string> ChoiceListQuery(const MonitorServer& s, const std::string& view) {
    if (IsKind(s, "REP")) {
        if (view == "sqmDB") return {"admin who,sqm "};
        if (view == "sqtDB") return {"admin who,sqt "};
        return {};
    }
    if (view == "DBProcesses" && !IsKind(s, "ORA"))
        return {"select distinct db_name(dbid) from master..sysprocesses ", "order by 1"};
    if (view != "UserProcesses") return {};
    if (IsKind(s, "SYB")) return {"select distinct suser_name(suid) from master..sysprocesses ", "order by 1"};
    if (IsKind(s, "SQL")) return {"select distinct loginame from master..sysprocesses ", "order by 1"};
    return {"select distinct s.username", "from v$SESSION s, v$sess_io i, v$SESSION_WAIT w, audit_actions a",
            "where s.sid = i.sid and s.sid = w.sid (+) ", "and s.command = a.action order by 1;"};
}

std::vector<std::string> ChoiceListItems(const MonitorServer& s, const std::string& view,
                                         const std::vector<std::string>& rows,
                                         const std::vector<std::vector<bool>>& nulls) {
    std::vector<std::string> items;
    const bool queues = IsKind(s, "REP") && (view == "sqmDB" || view == "sqtDB");
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::string& row = rows[k];
        if (!queues) {
            const bool null = k < nulls.size() && !nulls[k].empty() && nulls[k][0];
            if (!null && !Trim(row).empty()) items.push_back(TrimRight(row));
            continue;
        }
        const std::vector<std::string> fields = MonitorFields(row);
        if (fields.size() < 4) continue;
        std::string name = fields[3];
        const size_t blank = name.find(' ');
        if (blank != std::string::npos) name = name.substr(blank + 1);
        if (name.find('.') != std::string::npos && std::find(items.begin(), items.end(), name) == items.end())
            items.push_back(name);
    }
    return items;
}

std::vector<std::string> ConnectionLimitQuery(const MonitorServer& s) {
    if (IsKind(s, "SYB"))
        return {"select c.value2 from master..sysconfigures b, master..syscurconfigs c",
                "where b.config = c.config and b.name = 'number of user connections' "};
    // SQL Server's 'user connections' 0 sets no limit of its own: the server takes up to
    // @@max_connections, which is then the limit the sessions count against.
    if (IsKind(s, "SQL") && SqlNewer(s))
        return {"select convert(char(20),case when value_in_use = 0 then @@max_connections "
                "else value_in_use end)",
                "from sys.configurations where name = 'user connections' "};
    if (IsKind(s, "SQL"))
        return {"select isnull(convert(char(20),case when c.value = 0 then @@max_connections else c.value end),"
                "'0') from master..sysconfigures b, master..syscurconfigs c,master..spt_values v",
                "where v.type = 'C' and v.number = c.config and v.number = b.config and v.name = "
                "'user connections' "};
    if (IsKind(s, "ORA") && s.version >= 100)
        return {"select substr(value,1,50) from v$parameter where name = 'processes' ;"};
    return {};
}

std::vector<std::string> RssdLimitQuery(const std::string& rssdDatabase) {
    if (!IsPlainIdentifier(rssdDatabase)) return {};
    return {"select cv from " + rssdDatabase +
            "..rs_tvalues where type ='CF' and value < 3 and name = 'cm_max_connections'"};
}

SessionColumns FindSessionColumns(const std::vector<std::string>& headings, const std::string& kind) {
    SessionColumns c;
    for (size_t i = 0; i < headings.size(); ++i) {
        const std::string h = UpperCase(Trim(headings[i]));
        const int col = static_cast<int>(i) + 1;
        const bool session = kind == "ORA" ? (h == "SID" || h == "SESSION_ID") : (h == "SPID" || h == "SESSION_ID");
        if (session && c.session == 0) c.session = col;
        if (kind == "ORA" && h == "SERIAL#" && c.serial == 0) c.serial = col;
        const bool login =
            h == "LOGIN" || h == "LOGIN_NAME" || h == "LOGINAME" || h == "USERNAME" || h == "USER";
        if (login && c.login == 0) c.login = col;
        const bool host = h == "HOST" || h == "HOSTNAME" || h == "HOST_NAME" || h == "MACHINE";
        if (host && c.host == 0) c.host = col;
    }
    if (kind == "ORA" && c.serial == 0) c.session = 0;
    return c;
}

std::vector<std::string> SqlTextQuery(const MonitorServer& s, const std::string& session) {
    if (!IsSessionNumber(session)) return {};
    if (IsKind(s, "ORA"))
        return {"SELECT T.sql_text", "FROM v$session S,v$sqltext T", "WHERE S.sid = " + session,
                "AND S.sql_address = T.address ", "AND S.sql_hash_value = T.hash_value", "ORDER BY T.piece;"};
    if (IsKind(s, "SYB")) return {"dbcc traceon(3604)", "dbcc sqltext (" + session + ")"};
    if (IsKind(s, "SQL")) {
        // A session without a request (a blocker idle in its transaction) shows what it ran last:
        // the most recent statement of its connection (the physical one, where a session has several).
        if (SqlNewer(s))
            return {
                "select s2.text from sys.dm_exec_sessions es",
                "LEFT OUTER JOIN sys.dm_exec_requests er ON er.session_id = es.session_id",
                "LEFT OUTER JOIN sys.dm_exec_connections ec ON ec.session_id = es.session_id "
                "AND ec.parent_connection_id IS NULL",
                "CROSS APPLY sys.dm_exec_sql_text(isnull(er.sql_handle,ec.most_recent_sql_handle)) as s2",
                "where es.session_id = " + session};
        return {"dbcc traceon(3604)", "dbcc inputbuffer (" + session + ")"};
    }
    return {};
}

std::vector<std::string> ShowplanQuery(const MonitorServer& s, const std::string& session) {
    if (!IsKind(s, "SYB") || !IsSessionNumber(session)) return {};
    return {"exec sp_showplan " + session + ",null,null,null"};
}

SqlTextLines JoinSqlTextPieces(const MonitorServer& s, const std::vector<std::string>& lines) {
    SqlTextLines out;
    auto show = [&](std::string text) {
        if (IsKind(s, "SYB")) {
            const size_t lf = text.find('\n');
            if (lf != std::string::npos) text.erase(lf, 1);
            out.log.push_back(text);
            if (!Trim(text).empty()) out.pane.push_back(text);
            return;
        }
        out.log.push_back(text);
        out.pane.push_back(text);
    };
    if (IsKind(s, "ORA") || IsKind(s, "SYB")) {
        const size_t full = IsKind(s, "ORA") ? 64 : 255;
        std::string held;
        bool waiting = false;
        for (const std::string& line : lines) {
            if (IsKind(s, "SYB") && UpperCase(line).find("DBCC EXECUTION") != std::string::npos) continue;
            if (line.size() == full) {
                held += line;
                waiting = true;
                continue;
            }
            show(held + line);
            held.clear();
            waiting = false;
        }
        if (waiting) show(held);
        return out;
    }
    if (!IsKind(s, "SQL")) return out;
    for (const std::string& line : lines) {
        if (UpperCase(line).find("DBCC EXECUTION") != std::string::npos) continue;
        const std::vector<std::string> f = MonitorFields(line);
        if (f.empty()) continue;
        std::string text;
        if (!SqlNewer(s) && f.size() >= 3)
            text = f[2];  // DBCC INPUTBUFFER: EventType, Parameters, EventInfo
        else
            text = line.rfind("^", 0) == 0 && f.size() > 2 ? f[2] : f[0];
        show(text);
    }
    return out;
}

PickedSessionCheck CheckPickedSessions(const std::vector<KillTarget>& picked,
                                       const std::vector<std::vector<std::string>>& rows) {
    PickedSessionCheck check;
    std::vector<KillTarget> now;
    now.reserve(rows.size());
    for (const std::vector<std::string>& row : rows) now.push_back(KillTargetOf(row));
    for (const KillTarget& t : picked) {
        bool same = false;
        for (const KillTarget& n : now) {
            if (n.session != t.session) continue;
            // The number alone is no session: ended sessions hand theirs on, to the same login and
            // host too where a pool connects.
            if ((!t.login.empty() && n.login != t.login) || (!t.host.empty() && n.host != t.host) ||
                t.started.empty() || n.started != t.started)
                continue;
            check.found.push_back(n);
            same = true;
        }
        if (!same) check.ended.push_back(t.session);
    }
    return check;
}
