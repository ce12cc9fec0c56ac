#include "agent/scheduler/jobscripts.h"

#include <algorithm>
#include <cstdlib>

#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

int Version(const CurrentJob& job) { return std::atoi(job.version.c_str()); }

// A filter on a list goes when the list is empty or "ALL".
bool Filters(const std::string& quotedList) { return quotedList != "''" && quotedList != "'ALL'"; }

void Add(ScriptLines& s, std::initializer_list<std::string> lines) { s.insert(s.end(), lines); }

std::string Spool(const CurrentJob& job) { return "spool " + job.jobId + ".out8"; }

ScriptLines Auditing(const CurrentJob& job) {
    const std::string commands = BuildQuotedList(job.param2);
    const std::string users = BuildQuotedList(job.param1);
    ScriptLines s;
    auto filters = [&](const std::string& userColumn, const char* last) {
        if (Filters(commands))
            s.push_back(std::string(job.serverType == "ORA" ? "and s.command" : "and cmd") + " in ( " +
                        commands + " )");
        if (Filters(users)) s.push_back("and " + userColumn + " in (" + users + ")");
        s.push_back(last);
    };
    if (job.serverType == "ORA") {
        s.push_back(Spool(job));
        Add(s, {"select i.sid," + WholeNameSql("ORA", "s.username") + " username,s.serial#,",
                "substr(a.name,1,20) command,substr(s.osuser,1,20) osuser,",
                "substr(s.machine,1,20) machine,substr(s.program,1,20) program,", "s.logon_time",
                "from v$session s, v$sess_io i, v$session_wait w, audit_actions a",
                "where s.sid = i.sid and s.sid = w.sid (+) ", "and s.command = a.action",
                "and s.username is not NULL"});
        filters("s.username", ";");
    } else if (job.serverType == "SYB") {
        if (Version(job) >= 125)
            Add(s, {"select spid,hostname,'DBNAME'=" + WholeNameSql("SYB", "db_name(dbid)") + ",",
                    "'login'=" + WholeNameSql("SYB", "suser_name(suid)") + ",program_name,cmd,",
                    "'OBJECT'=object_name(id,dbid),ipaddr", "from master..sysprocesses ",
                    "where ipaddr is not NULL "});
        else
            Add(s, {"select spid,hostname,'DBNAME'=" + WholeNameSql("SYB", "db_name(dbid)") + ",",
                    "'LOGIN'=" + WholeNameSql("SYB", "suser_name(suid)") + ",program_name,cmd,",
                    "'OBJECT'=object_name(id,dbid)", "from master..sysprocesses ", "where suid > 0"});
        filters("suser_name(suid)", "go");
    } else {
        Add(s, {"use master ",
                "select 'cmd' = convert(char(20),cmd),'User'=" + WholeNameSql("SQL", "loginame") + ",",
                "'Host'=convert(char(20),hostname),'Program_name'=convert(char(20),program_name),",
                "'Database'=" + WholeNameSql("SQL", "db_name(dbid)"), "from master..sysprocesses",
                "where kpid > 0 "});
        filters("suser_name(sid)", "go");
    }
    return s;
}

// The threshold in minutes as the server's own unit (ASE time_blocked counts seconds, SQL Server's
// waittime milliseconds), worked out here: the server's int product overflows on large thresholds.
// The job's check (ParameterProblem) leaves only whole numbers of up to nine digits, so the "NULL"
// of anything else is never sent.
std::string BlockedForMinutes(const std::string& minutes, long long unit) {
    int value = 0;
    if (!TryStrToInt(Trim(minutes), value) || value < 0) return "NULL";
    return std::to_string(value * unit);
}

ScriptLines BlockedProcesses(const CurrentJob& job) {
    ScriptLines s;
    const bool threshold = !Trim(job.param2).empty();
    if (job.serverType == "SYB") {
        Add(s, {"select 'Login'=suser_name(suid),program_name,cmd,'Database'=db_name(dbid),"
                "'User'=user_name(uid),tran_name",
                "from master..sysprocesses", "where blocked > 0 "});
        if (threshold) s.push_back("and time_blocked > " + BlockedForMinutes(job.param2, 60));
        s.push_back("go");
    } else if (job.serverType == "SQL") {
        Add(s, {"select 'User'=" + WholeNameSql("SQL", "loginame") +
                    ",'Program'=convert(char(30),program_name),cmd,",
                "'Database'=" + WholeNameSql("SQL", "db_name(dbid)") + ",'Status'=convert(char(20),status)",
                "from master..sysprocesses ", "where blocked > 0 "});
        if (threshold) s.push_back("and waittime > " + BlockedForMinutes(job.param2, 60000));
        s.push_back("go");
    } else if (job.serverType == "ORA") {
        s.push_back(Spool(job));
        // The sessions of a lock chain, the blocker too.
        const ScriptLines blocked = OracleBlockedSessionsSql(Version(job));
        s.insert(s.end(), blocked.begin(), blocked.end());
        s.push_back(";");
    }
    return s;
}

ScriptLines ConfigurationMon(const CurrentJob& job) {
    ScriptLines s;
    if (job.serverType == "SYB") {
        Add(s, {"select " + WholeNameSql("SYB", "b.name") + ",b.value",
                "from master..sysconfigures b, master..syscurconfigs c", "where b.config = c.config "});
        if (Version(job) >= 125) s.push_back("and b.parent != 19 and b.config != 19");
        Add(s, {"order by 1", "go"});
    } else if (job.serverType == "ORA") {
        s.push_back(Spool(job));
        // Every parameter, its value whole: processes, sga_target and control_files change too,
        // though no session may change them.
        Add(s, {"select " + WholeNameSql("ORA", "name") + " parameter,value", "from v$parameter",
                "where value is not NULL", "order by 1;"});
    } else {
        Add(s, {"select " + WholeNameSql("SQL", "v.name") + ",b.value,b.status",
                "from master..sysconfigures b, master..spt_values v", "where b.config = v.number",
                "and v.type = 'C' and b.status > 0", "go"});
    }
    return s;
}

// An ASE database's data size and free space in MB of its own pages, and how full it is.
std::string AseSpaceSelect(const CurrentJob& job) {
    const std::string mb = AsePagesPerMegabyteSql(Version(job));
    const std::string size = "sum(b.size/" + mb + ")", free = "sum(" + AseFreePagesSql("b") + "/" + mb + ")";
    return "select a.name,'datasize'=" + size + ",'datafree'=" + free + ",'fullpct'=100-(" + free +
           "*100/" + size + ")";
}

// One name of the job, or every name ("ALL", or the empty list "''").
bool OneName(const CurrentJob& job) { return job.param1 != "ALL" && job.param1 != "''"; }

ScriptLines DatabaseGrowth(const CurrentJob& job) {
    ScriptLines s;
    if (job.serverType == "SYB") {
        s.push_back(AseSpaceSelect(job) + " ");
        Add(s, {"from master.dbo.sysdatabases a, master.dbo.sysusages b ",
                "where a.dbid = b.dbid and b.segmap <> 4 "});
        if (OneName(job)) s.push_back("and a.name = " + SqlLiteral(job.param1));
        Add(s, {"group by a.name", "go"});
    } else if (job.serverType == "ORA") {
        s.push_back(Spool(job));
        std::vector<std::string> where;
        if (OneName(job)) where.push_back(OracleTablespaceIs(" = " + SqlLiteral(job.param1), Version(job)));
        const ScriptLines q = OracleTablespaceSpaceSql(
            "SELECT a.tablespace_name,a.size_mb,a.free_mb," + OracleTablespacePercent(true) + " FULL_PCT,a.max_mb",
            where, false, Version(job));
        s.insert(s.end(), q.begin(), q.end());
        s.push_back(";");
    } else {
        return DatabaseListScript(job);
    }
    return s;
}

ScriptLines DbspaceFull(const CurrentJob& job) {
    ScriptLines s;
    const std::string names = BuildQuotedList(job.param1);
    const bool all = job.param1 == "ALL";
    if (job.serverType == "SYB") {
        s.push_back(AseSpaceSelect(job) + " into #temp1");
        Add(s, {"from master..sysdatabases a, master.dbo.sysusages b ",
                "where b.segmap <> 4 and a.dbid = b.dbid ",
                "and a.status&32 !=32 and a.status&64 !=64 and a.status&256 !=256"});
        if (!all) s.push_back("and a.name in (" + names + ")");
        Add(s, {"group by a.name", "go", "select name,datasize,datafree,fullpct from #temp1"});
        s.push_back("where fullpct > " + job.param2);
        s.push_back("go");
    } else if (job.serverType == "ORA") {
        s.push_back(Spool(job));
        // From the files: a full tablespace, the one this check is for, has no free extent.
        std::vector<std::string> where;
        if (!all) where.push_back(OracleTablespaceIs(" in (" + names + ")", Version(job)));
        where.push_back(OracleTablespacePercent(true) + " > " + job.param2);
        // Free counts an undo tablespace's expired extents: the report says how much of it they are.
        const ScriptLines q = OracleTablespaceSpaceSql(
            "SELECT a.tablespace_name,a.size_mb,a.free_mb," + OracleTablespacePercent(true) +
                " FULL_PCT,a.max_mb,a.expired_mb EXPIRED_UNDO_MB",
            where, true, Version(job));
        s.insert(s.end(), q.begin(), q.end());
        s.push_back(";");
    } else if (job.serverType == "SQL") {
        return DatabaseListScript(job);
    }
    return s;
}

ScriptLines LongRunningTrans(const CurrentJob& job) {
    ScriptLines s;
    if (job.serverType == "SYB") {
        // The database whose log the transaction holds, not the one the session stands in now: an
        // update of another database's table left open holds that one's.
        Add(s, {"select h.spid,'user'=suser_name(s.suid),s.program_name,s.cmd,'database'=db_name(h.dbid),"
                "s.tran_name",
                "from master..sysprocesses s, master..syslogshold h",
                "where s.spid = h.spid and h.name not like '%truncation_point%'"});
        s.push_back("and datediff(minute,starttime,getdate()) > " + job.param2);
        s.push_back("go");
    } else if (job.serverType == "SQL" && Version(job) >= 20050) {
        // The age of each session's open transaction, whatever the session does now: one idle in
        // it for hours holds the log and its locks and waits for nothing.
        const std::string age = "datediff(minute,min(at.transaction_begin_time),getdate())";
        Add(s, {"select p.spid,'loginame'=" + WholeNameSql("SQL", "p.loginame") +
                    ",'Program'=convert(char(30),p.program_name),",
                "p.cmd,'DBName'=" + WholeNameSql("SQL", "db_name(p.dbid)") + ",'RunningFor(Min) '=" + age,
                "from sys.dm_tran_session_transactions st",
                "join sys.dm_tran_active_transactions at on at.transaction_id = st.transaction_id",
                "join sys.dm_exec_sessions es on es.session_id = st.session_id and es.is_user_process = 1",
                "join master..sysprocesses p on p.spid = st.session_id and p.ecid = 0",
                "group by p.spid,p.loginame,p.program_name,p.cmd,p.dbid"});
        s.push_back("having " + age + " > " + job.param2);
        s.push_back("go");
    } else if (job.serverType == "SQL") {
        // Before 2005 a session's open transaction is told by open_tran; it began at its last batch
        // at the latest.
        Add(s, {"select spid,'loginame'=" + WholeNameSql("SQL", "loginame") +
                    ",'Program'=convert(char(30),program_name),",
                "cmd,'DBName'=" + WholeNameSql("SQL", "db_name(dbid)") +
                    ",'RunningFor(Min) '=datediff(minute,last_batch,getdate())",
                "from master..sysprocesses ", "where spid > 50 and ecid = 0 and open_tran > 0"});
        s.push_back("and datediff(minute,last_batch,getdate()) > " + job.param2);
        s.push_back("go");
    } else if (job.serverType == "ORA") {
        // The sessions with a transaction, by its start: a pooled session idle without one holds
        // nothing and is not listed.
        const std::string age = "round((sysdate-to_date(t.start_time,'MM/DD/YY HH24:MI:SS'))*1440)";
        s.push_back(Spool(job));
        Add(s, {"select s.sid,s.status," + WholeNameSql("ORA", "s.username") + " username,s.serial#,",
                "substr(a.name,1,30) cmd,substr(s.osuser,1,30) osuser,server,",
                "substr(s.machine,1,30) machine,substr(s.program,1,30) program", "," + age + " tran_minutes ",
                "from v$session s, v$transaction t, audit_actions a",
                "where s.taddr = t.addr "});
        s.push_back("and " + age + " >" + job.param2);
        Add(s, {"and s.command = a.action", ";"});
    }
    return s;
}

ScriptLines MaxConnections(const CurrentJob& job) {
    ScriptLines s;
    if (job.serverType == "ORA") Add(s, {Spool(job).c_str(), "set head off"});
    // The sessions the connection limit counts: an ASE's system tasks are none of them.
    ScriptLines count = UserSessionCountSql(job.serverType, Version(job));
    if (count.empty()) return {};
    if (job.serverType == "ORA") count.back() += ";";
    else count.push_back("go");
    s.insert(s.end(), count.begin(), count.end());
    return s;
}

ScriptLines DatabaseNames(const CurrentJob& job) {
    return {"select " + WholeNameSql(job.serverType, "name") + " from master..sysdatabases order by 1",
            "go"};
}

ScriptLines Configuration(const CurrentJob& job) {
    ScriptLines s;
    if (job.serverType == "SYB") {
        Add(s, {"select " + WholeNameSql("SYB", "b.name") + ",b.value",
                "from master..sysconfigures b, master..syscurconfigs c", "where b.config = c.config ",
                "and c.defvalue != convert(varchar(30),b.value)"});
        if (Version(job) >= 125)
            s.push_back("and b.parent != 19 and b.config != 19 and c.type is not NULL");
        Add(s, {"order by 1", "go"});
    } else if (job.serverType == "SQL") {
        Add(s, {"select " + WholeNameSql("SQL", "v.name") + ",b.value,b.status",
                "from master..sysconfigures b, master..spt_values v", "where b.config = v.number",
                "and v.type = 'C' and b.status > 0", "order by 3,1", "go"});
    } else if (job.serverType == "ORA") {
        s.push_back("spool " + job.param2);
        // Each row becomes an "alter ... set" line: the value goes whole, as the name does.
        Add(s, {"select " + WholeNameSql("ORA", "name") + " parameter,value",
                ",ISSES_MODIFIABLE ,ISSYS_MODIFIABLE", "from v$parameter",
                "where ISSES_MODIFIABLE != 'FALSE' or ISSYS_MODIFIABLE != 'FALSE'", "order by 1;"});
    }
    return s;
}

ScriptLines CreateDatabase(const CurrentJob& job) {
    if (job.serverType == "ORA")
        return {"set head off", "spool " + job.param2, "select global_name from global_name;"};
    return DatabaseNames(job);
}

ScriptLines DiskInit(const CurrentJob& job) {
    if (job.serverType == "ORA") return {};
    ScriptLines s;
    Add(s, {"select distinct  ", "'device'=d.name,", "'location'=d.phyname,"});
    s.push_back(Version(job) > 125 ? "'vdevno'=d.vdevno, " : "'vdevno'=d.low/16777216, ");
    Add(s, {"'DevSize'=(d.high-d.low)+1,   ", "d.mirrorname", "from master.dbo.sysdevices d  ", "where 1=1",
            "and d.cntrltype = 0    ", "order by 1", "go"});
    return s;
}

ScriptLines FileList(const CurrentJob&) {
    return {"set head off", "select 'datafile',name,round(bytes/1024/1024,2) SizeMB from v$datafile ",
            "union",        "select 'tempfile',name,round(bytes/1024/1024,2) SizeMB from v$tempfile",
            "union",        "select 'controlfile',name,round(0,2) SizeMB from v$controlfile",
            "order by 1;"};
}

ScriptLines Schema(const CurrentJob&) {
    return {"set head off",
            "select u.username,u.account_status,u.default_tablespace,",
            "u.temporary_tablespace,u.profile,u.password",
            "from dba_users u",
            "where u.username not in ('SYS','SYSTEM')",
            "order by 1;"};
}

ScriptLines Tablespace(const CurrentJob&) {
    return {"set head off",
            "select distinct t.tablespace_name",
            "from dba_tablespaces t, dba_data_files d",
            "where t.tablespace_name = d.tablespace_name ",
            "union",
            "select distinct t.tablespace_name",
            "from dba_tablespaces t, dba_temp_files d",
            "where t.tablespace_name = d.tablespace_name",
            ";"};
}

const ScriptJobKind kKinds[] = {
    {"AUDITING", "-- auditing", "", 1, 0, 3, Auditing},
    {"BCP", "-- bcp", "", 0, 0, 0, nullptr},
    {"BLOCKED_PROCESSES", "-- blocked_processes", "", 1, 1, 0, BlockedProcesses},
    {"CONFIGURATION", "-- configuration ", "", 0, 0, 0, Configuration},
    {"CONFIGURATION_MON", "-- configuration_mon ", "", 0, 0, 0, ConfigurationMon},
    {"CREATE_DATABASE", "-- create_database", "-- create_database end", 0, 0, 0, CreateDatabase},
    {"DATABASE_OWNERS", "-- database_owners", "", 0, 0, 0, DatabaseNames},
    {"DBOPTIONS", "-- dboptions", "-- dboptions end", 0, 0, 0, DatabaseNames},
    {"DISKINIT", "-- diskinit", "", 0, 0, 0, DiskInit},
    {"DATABASE_GROWTH", "", "", 0, 0, 1, DatabaseGrowth},
    {"DBSPACE_FULL", "", "", 1, 2, 1, DbspaceFull},
    {"FILELIST", "", "", 0, 0, 0, FileList},
    {"LONG_RUNNING_TRANS", "-- long_runninb_trans", "", 1, 2, 0, LongRunningTrans},
    {"MAX_CONNECTIONS", "", "", 0, 0, 0, MaxConnections},
    {"SCHEMA", "-- SCHEMA", "", 0, 0, 0, Schema},
    {"TABLESPACE", "", "", 0, 0, 0, Tablespace},
};

// A parameter in a one-line message.
std::string OneLine(const std::string& text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += "\\n";
        } else {
            line += text[i];
        }
    }
    return line;
}

}  // namespace

std::string SqlLiteral(const std::string& text) { return QuotedStr(text); }

std::string BuildQuotedList(const std::string& text) {
    std::string list;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        list +=
            SqlLiteral(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) return list;
        list += ",";
        from = comma + 1;
    }
}

std::string RequotedInList(const std::string& text) {
    std::string list;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        std::string name =
            Trim(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
            name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        list += SqlLiteral(name);
        if (comma == std::string::npos) return list;
        list += ",";
        from = comma + 1;
    }
}

namespace {

// A whole number of at most nine digits.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

const ScriptJobKind* FindScriptJobKind(const std::string& jobType) {
    for (const ScriptJobKind& k : kKinds)
        if (jobType == k.jobType) return &k;
    return nullptr;
}

std::string ParameterProblem(const ScriptJobKind& kind, const CurrentJob& job) {
    const bool threshold = kind.threshold == 2 || (kind.threshold == 1 && !Trim(job.param2).empty());
    // Oracle's blocked-process query takes no threshold.
    const bool unused = std::string(kind.jobType) == "BLOCKED_PROCESSES" && job.serverType == "ORA";
    if (threshold && !unused && !IsWholeNumber(job.param2))
        return "invalid_threshold.." + OneLine(job.param2);
    for (const auto& [bit, value] : {std::pair{1, &job.param1}, std::pair{2, &job.param2}})
        if ((kind.names & bit) && !CheckClientScriptName(job.serverType, *value))
            return "invalid_name.." + OneLine(*value);
    return "";
}

bool NeedsDatabaseList(const CurrentJob& job) {
    return job.serverType == "SQL" && (job.jobType == "DATABASE_GROWTH" || job.jobType == "DBSPACE_FULL");
}

ScriptLines DatabaseListScript(const CurrentJob& job) {
    std::string condition;
    if (job.param1 != "ALL")
        condition = "name in (" +
                    (job.jobType == "DATABASE_GROWTH" ? RequotedInList(job.param1) : BuildQuotedList(job.param1)) +
                    ")";
    ScriptLines s = SqlServerWatchedDatabasesSql(condition);
    s.push_back("go");
    return s;
}

WatchedDatabases ReadDatabaseList(const std::vector<std::string>& lines) {
    WatchedDatabases d;
    for (const std::string& line : lines) {
        // The flag, dbid and crdate, then the name: the rest of the line, separators and all.
        size_t at = 0;
        for (int field = 0; field < 3 && at != std::string::npos; ++field) {
            at = line.find('~', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        const std::string name = TrimRight(line.substr(at));
        if (name.empty()) continue;
        (Trim(line.substr(0, line.find('~'))) == "Y" ? d.open : d.closed).push_back(name);
    }
    return d;
}

ScriptLines SpaceScript(const CurrentJob& job, const std::vector<std::string>& databases) {
    const bool growth = job.jobType == "DATABASE_GROWTH";
    const std::string table = growth ? "#temp2" : "#temp1";
    ScriptLines s = {"create table " + table + " (dbname " + WholeNameType("SQL") + " null,datasize int," +
                         (growth ? " " : "") + "datafree int,fullpct int null,maxsize int null)",
                     "go"};
    // Each database's used pages against its data files: the share of the tables' own reserved pages
    // in use is near 100 in every database whatever room its files have.
    for (const std::string& line : databases) {
        const std::string name = Trim(line);
        s.push_back("insert into " + table);
        const ScriptLines space = SqlServerDataSpaceSql(name, Version(job));
        s.insert(s.end(), space.begin(), space.end());
    }
    s.push_back("go");
    if (growth) {
        s.push_back("select * from #temp2 order by 1");
    } else {
        s.push_back("select dbname,datasize,datafree,fullpct,maxsize from #temp1");
        s.push_back("where fullpct > " + job.param2);
    }
    s.push_back("go");
    return s;
}

std::string CountsOfDaySql(const std::string& kind, const std::string& jobId, const std::string& date) {
    const std::string select = "select col1 from qj_counter where jobid=" + jobId;
    if (kind == "SYBASE" || kind == "SQLSERVER")
        return select + " and convert(char(10),rundate,101) = " + SqlLiteral(date);
    if (kind == "ORACLE") return select + " and to_char(rundate,'MM/DD/YYYY') = " + SqlLiteral(date);
    // The file engine stores the agent's date text and compares it whole.
    return select + " and rundate=\"" + date + "\"";
}

std::string DayMaximum(const std::vector<std::vector<std::string>>& rows) {
    long long best = -1;
    for (const std::vector<std::string>& row : rows)
        if (!row.empty() && IsWholeNumber(row[0])) best = std::max(best, std::atoll(row[0].c_str()));
    return best < 0 ? "0" : std::to_string(best);
}
