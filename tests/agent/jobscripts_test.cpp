// The monitoring and script jobs' client scripts, exactly, and the checks of their parameters.
#include "agent/scheduler/jobscripts.h"

#include <gtest/gtest.h>

#include "agent/scheduler/ftpjob.h"
#include "agent/scheduler/logscan.h"
#include "agent/scheduler/prepclient.h"
#include "common/ftp/localnames.h"
#include "common/install/installfiles.h"
#include "tests/support/servernames.h"

using Lines = std::vector<std::string>;

namespace {

CurrentJob Job(const std::string& type, const std::string& server, const std::string& version,
               const std::string& p1, const std::string& p2) {
    CurrentJob j;
    j.jobId = "12";
    j.jobType = type;
    j.serverType = server;
    j.version = version;
    j.param1 = p1;
    j.param2 = p2;
    return j;
}

Lines Script(const CurrentJob& j) { return FindScriptJobKind(j.jobType)->build(j); }

}  // namespace

TEST(AgentJobScripts, QuotedLists) {
    struct Case {
        const char* text;
        const char* quoted;
        const char* requoted;
    } cases[] = {
        {"A,B", "'A','B'", "'A','B'"},
        {"A, B", "'A',' B'", "'A','B'"},
        {"ALL", "'ALL'", "'ALL'"},
        {"", "''", "''"},
        {"o'brien,x", "'o''brien','x'", "'o''brien','x'"},
        {"'pubs', \"master\"", "'''pubs''',' \"master\"'", "'pubs','master'"},
        {"a');drop table t--", "'a'');drop table t--'", "'a'');drop table t--'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildQuotedList(c.text), c.quoted) << c.text;
        EXPECT_EQ(RequotedInList(c.text), c.requoted) << c.text;
    }
}

TEST(AgentJobScripts, AuditingFilters) {
    struct Case {
        CurrentJob job;
        Lines expected;
    } cases[] = {
        {Job("AUDITING", "SYB", "125", "ALL", "ALL"),
         {"select spid,hostname,'DBNAME'=convert(varchar(255),db_name(dbid)),",
          "'login'=convert(varchar(255),suser_name(suid)),program_name,cmd,",
          "'OBJECT'=object_name(id,dbid),ipaddr", "from master..sysprocesses ", "where ipaddr is not NULL ",
          "go"}},
        {Job("AUDITING", "SYB", "124", "sa,o'neil", "SELECT,INSERT"),
         {"select spid,hostname,'DBNAME'=convert(varchar(255),db_name(dbid)),",
          "'LOGIN'=convert(varchar(255),suser_name(suid)),program_name,cmd,",
          "'OBJECT'=object_name(id,dbid)", "from master..sysprocesses ", "where suid > 0",
          "and cmd in ( 'SELECT','INSERT' )", "and suser_name(suid) in ('sa','o''neil')", "go"}},
        {Job("AUDITING", "SQL", "2005", "", "DELETE"),
         {"use master ", "select 'cmd' = convert(char(20),cmd),'User'=convert(nvarchar(128),loginame),",
          "'Host'=convert(char(20),hostname),'Program_name'=convert(char(20),program_name),",
          "'Database'=convert(nvarchar(128),db_name(dbid))", "from master..sysprocesses", "where kpid > 0 ",
          "and cmd in ( 'DELETE' )", "go"}},
        {Job("AUDITING", "ORA", "92", "SCOTT", ""),
         {"spool 12.out8", "select i.sid,s.username username,s.serial#,",
          "substr(a.name,1,20) command,substr(s.osuser,1,20) osuser,",
          "substr(s.machine,1,20) machine,substr(s.program,1,20) program,", "s.logon_time",
          "from v$session s, v$sess_io i, v$session_wait w, audit_actions a",
          "where s.sid = i.sid and s.sid = w.sid (+) ", "and s.command = a.action",
          "and s.username is not NULL", "and s.username in ('SCOTT')", ";"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Script(c.job), c.expected) << c.job.serverType << c.job.version;
}

TEST(AgentJobScripts, VersionAndThresholdLines) {
    // Only the lines a version or a parameter changes, by where they stand.
    struct Case {
        CurrentJob job;
        size_t at;
        const char* line;  // "" : the script has no line there
    } cases[] = {
        {Job("CONFIGURATION", "SYB", "120", "", "out.sql"), 4, "order by 1"},
        {Job("CONFIGURATION", "SYB", "125", "", "out.sql"), 4,
         "and b.parent != 19 and b.config != 19 and c.type is not NULL"},
        {Job("CONFIGURATION_MON", "SYB", "120", "", ""), 3, "order by 1"},
        {Job("CONFIGURATION_MON", "SYB", "125", "", ""), 3, "and b.parent != 19 and b.config != 19"},
        {Job("DISKINIT", "SYB", "125", "", "d.sql"), 3, "'vdevno'=d.low/16777216, "},
        {Job("DISKINIT", "SYB", "150", "", "d.sql"), 3, "'vdevno'=d.vdevno, "},
        {Job("BLOCKED_PROCESSES", "SYB", "125", "", ""), 3, "go"},
        // waittime counts milliseconds; a threshold past the server's int range is no overflow.
        {Job("BLOCKED_PROCESSES", "SQL", "2005", "", "5"), 4, "and waittime > 300000"},
        {Job("BLOCKED_PROCESSES", "SQL", "2005", "", "999999999"), 4, "and waittime > 59999999940000"},
        {Job("BLOCKED_PROCESSES", "SYB", "125", "", "5"), 3, "and time_blocked > 300"},
        {Job("BLOCKED_PROCESSES", "SYB", "125", "", "40000000"), 3, "and time_blocked > 2400000000"},
        // A transaction's age, not the session's current wait: from its begin time from 2005, from
        // the last batch of a session holding one before, from v$transaction on Oracle.
        {Job("LONG_RUNNING_TRANS", "SQL", "20050", "", "30"), 7,
         "having datediff(minute,min(at.transaction_begin_time),getdate()) > 30"},
        {Job("LONG_RUNNING_TRANS", "SQL", "20050", "", "30"), 2, "from sys.dm_tran_session_transactions st"},
        // ASE: the log the transaction holds, whichever database the session stands in now.
        {Job("LONG_RUNNING_TRANS", "SYB", "157", "", "30"), 0,
         "select h.spid,'user'=suser_name(s.suid),s.program_name,s.cmd,'database'=db_name(h.dbid),s.tran_name"},
        {Job("LONG_RUNNING_TRANS", "SYB", "157", "", "30"), 2,
         "where s.spid = h.spid and h.name not like '%truncation_point%'"},
        {Job("LONG_RUNNING_TRANS", "SQL", "20000", "", "30"), 2,
         "from master..sysprocesses "},
        {Job("LONG_RUNNING_TRANS", "SQL", "20000", "", "30"), 3, "where spid > 50 and ecid = 0 and open_tran > 0"},
        {Job("LONG_RUNNING_TRANS", "SQL", "20000", "", "30"), 4,
         "and datediff(minute,last_batch,getdate()) > 30"},
        {Job("LONG_RUNNING_TRANS", "ORA", "92", "", "30"), 6, "where s.taddr = t.addr "},
        {Job("LONG_RUNNING_TRANS", "ORA", "92", "", "30"), 7,
         "and round((sysdate-to_date(t.start_time,'MM/DD/YY HH24:MI:SS'))*1440) >30"},
        {Job("DATABASE_GROWTH", "SYB", "125", "''", ""), 3, "group by a.name"},
        {Job("DATABASE_GROWTH", "SYB", "125", "pub's", ""), 3, "and a.name = 'pub''s'"},
        {Job("DATABASE_GROWTH", "SQL", "2005", "ALL", ""), 3, "go"},
        {Job("DATABASE_GROWTH", "SQL", "2005", "'pubs','model'", ""), 2, "where name in ('pubs','model')"},
        {Job("DBSPACE_FULL", "SYB", "125", "", "90"), 4, "and a.name in ('')"},
        {Job("DBSPACE_FULL", "SYB", "125", "ALL", "90"), 4, "group by a.name"},
        // MB of the database's own pages: 2 KB before 12.5, the server's page size from then on.
        {Job("DATABASE_GROWTH", "SYB", "120", "ALL", ""), 0,
         "select a.name,'datasize'=sum(b.size/512),'datafree'=sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/512),"
         "'fullpct'=100-(sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/512)*100/sum(b.size/512)) "},
        {Job("DBSPACE_FULL", "SYB", "150", "ALL", "90"), 0,
         "select a.name,'datasize'=sum(b.size/(1048576/@@maxpagesize)),"
         "'datafree'=sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/(1048576/@@maxpagesize)),"
         "'fullpct'=100-(sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/(1048576/@@maxpagesize))*100/"
         "sum(b.size/(1048576/@@maxpagesize))) into #temp1"},
        {Job("CREATE_DATABASE", "ORA", "92", "", "/tmp/db.sql"), 1, "spool /tmp/db.sql"},
        {Job("DATABASE_OWNERS", "SQL", "2005", "", ""), 0,
         "select convert(nvarchar(128),name) from master..sysdatabases order by 1"},
        {Job("DBOPTIONS", "SYB", "125", "", ""), 0,
         "select convert(varchar(255),name) from master..sysdatabases order by 1"},
        // The sessions the connection limit counts: user sessions, not an ASE's system tasks.
        {Job("MAX_CONNECTIONS", "ORA", "92", "", ""), 2, "select count(*) from v$session;"},
        {Job("MAX_CONNECTIONS", "SQL", "20050", "", ""), 0,
         "select count(*) from sys.dm_exec_sessions where is_user_process = 1"},
        {Job("MAX_CONNECTIONS", "SQL", "20000", "", ""), 0,
         "select count(*) from master..sysprocesses where spid > 50 and ecid = 0"},
        {Job("MAX_CONNECTIONS", "SYB", "157", "", ""), 0, "select count(*) from master..sysprocesses where suid > 0"},
        {Job("MAX_CONNECTIONS", "SYB", "157", "", ""), 1, "go"},
        // Every Oracle parameter, its value whole.
        {Job("CONFIGURATION_MON", "ORA", "190", "", ""), 2, "from v$parameter"},
        {Job("CONFIGURATION_MON", "ORA", "190", "", ""), 3, "where value is not NULL"},
    };
    for (const Case& c : cases) {
        const Lines s = Script(c.job);
        ASSERT_GT(s.size(), c.at) << c.job.jobType << " " << c.job.serverType;
        EXPECT_EQ(s[c.at], c.line) << c.job.jobType << " " << c.job.serverType << c.job.version;
    }
    EXPECT_TRUE(Script(Job("DISKINIT", "ORA", "92", "", "d.sql")).empty());
    EXPECT_TRUE(Script(Job("BLOCKED_PROCESSES", "REP", "125", "", "")).empty());
}

// The checks drive from the data files: a full tablespace has no free extent and still gets its
// row; its percent comes from the bytes, so a tablespace under half a MB (size_mb 0) divides by no
// zero; the blocked sessions are the lock chain's, never rollback segments that wrap.
TEST(AgentJobScripts, OracleChecksSeeFullTablespacesAndLockChains) {
    // Against the most the files may hold: an autoextending tablespace is not full at its size.
    const std::string full =
        "case when a.max_bytes > 0 then round(100-(a.max_bytes-a.size_bytes+a.free_bytes)*100/a.max_bytes,0) end";
    const Lines s = Script(Job("DBSPACE_FULL", "ORA", "92", "USERS,O'X", "85"));
    ASSERT_EQ(s.size(), 31u);
    // Free counts an undo tablespace's reusable extents (on 9i the unexpired too), and the report says
    // how much they are.
    EXPECT_EQ(s[1], "SELECT a.tablespace_name,a.size_mb,a.free_mb," + full +
                        " FULL_PCT,a.max_mb,a.expired_mb EXPIRED_UNDO_MB");
    EXPECT_EQ(s[10],
              "               (SELECT tablespace_name,Sum(bytes) bytes,Sum(expired) expired FROM (SELECT "
              "tablespace_name,bytes,0 expired FROM dba_free_space UNION ALL SELECT u.tablespace_name,"
              "u.bytes,u.bytes FROM dba_undo_extents u WHERE u.status in ('EXPIRED','UNEXPIRED'))");
    EXPECT_EQ(s[5], "               d.bytes size_bytes,nvl(f.bytes,0) free_bytes,d.max_bytes max_bytes");
    EXPECT_EQ(s[7], "                       Sum(case when autoextensible = 'YES' then greatest(bytes,maxbytes) "
                    "else bytes end) max_bytes");
    EXPECT_EQ(s[8], "                FROM dba_data_files");
    EXPECT_EQ(s[12], "        WHERE  d.tablespace_name = f.tablespace_name(+)) a");
    EXPECT_EQ(s[13], "WHERE  a.tablespace_name in ('USERS','O''X')");
    EXPECT_EQ(s[14], "AND    " + full + " > 85");
    EXPECT_EQ(s[15], "union all");
    EXPECT_EQ(s[23], "                FROM dba_temp_files");
    EXPECT_EQ(s[29], "AND    " + full + " > 85");
    EXPECT_EQ(s.back(), ";");
    const Lines growth = Script(Job("DATABASE_GROWTH", "ORA", "92", "USERS", ""));
    EXPECT_EQ(growth[1], "SELECT a.tablespace_name,a.size_mb,a.free_mb," + full + " FULL_PCT,a.max_mb");
    EXPECT_EQ(growth[growth.size() - 2], "WHERE  a.tablespace_name = 'USERS'");
    for (const Lines& script : {s, growth, Script(Job("DATABASE_GROWTH", "ORA", "92", "ALL", ""))})
        for (const std::string& line : script) EXPECT_EQ(line.find("/a.size_mb"), std::string::npos);
    for (const std::string& line : Script(Job("DATABASE_GROWTH", "ORA", "92", "ALL", "")))
        EXPECT_EQ(line.find("a.tablespace_name ="), std::string::npos);
    const Lines blocked10 = Script(Job("BLOCKED_PROCESSES", "ORA", "102", "", ""));
    EXPECT_EQ(blocked10[3], "from v$session s");
    EXPECT_EQ(blocked10[blocked10.size() - 2], "and b.blocking_instance = userenv('instance'))");
    EXPECT_EQ(blocked10.back(), ";");
    const Lines blocked9 = Script(Job("BLOCKED_PROCESSES", "ORA", "92", "", ""));
    EXPECT_EQ(blocked9[3], "from v$session s, v$lock w, v$lock h");
    for (const std::string& line : blocked9) EXPECT_EQ(line.find("rollstat"), std::string::npos);
}

// Each database's used pages against its data files' size (not the tables' own reserved pages,
// nearly all in use in every database), the log's files left out; names quoted as each context
// reads them.
TEST(AgentJobScripts, SqlServerSizeScriptQuotesNames) {
    const CurrentJob j = Job("DBSPACE_FULL", "SQL", "20050", "ALL", "80");
    // Used pages against what the data files may hold; none when a data file grows without a limit.
    const std::string max = "case when f.unlimited > 0 then null else f.max_pages end";
    const auto selectOf = [&](const std::string& name) {
        return "select " + name + ",convert(bigint,f.pages)*8/1024,convert(bigint,f.pages-u.pages)*8/1024,"
               "convert(bigint,u.pages)*100/nullif(" + max + ",0),convert(bigint," + max + ")*8/1024";
    };
    const Lines files = {
        "from (select sum(case when type = 0 then convert(bigint,size) else 0 end) pages,",
        "             sum(case when not (type = 0) then 0 when growth = 0 then convert(bigint,size) when "
        "max_size > size then convert(bigint,max_size) else convert(bigint,size) end) max_pages,",
        "             sum(case when type = 0 and growth <> 0 and max_size = -1 then 1 else 0 end) unlimited,",
        "             sum(case when type = 1 then convert(bigint,size) else 0 end) log_pages"};
    EXPECT_EQ(
        SpaceScript(j, {"pubs  ", "my db]'x"}),
        (Lines{"create table #temp1 (dbname nvarchar(128) null,datasize int,datafree int,fullpct int null,"
               "maxsize int null)",
               "go", "insert into #temp1", selectOf("N'pubs'"), files[0], files[1], files[2], files[3],
               "      from pubs.sys.database_files) f,",
               "     (select isnull(sum(convert(bigint,used_pages)),0) pages from pubs.sys.allocation_units) u",
               "insert into #temp1", selectOf("N'my db]''x'"), files[0], files[1], files[2], files[3],
               "      from [my db]]'x].sys.database_files) f,",
               "     (select isnull(sum(convert(bigint,used_pages)),0) pages from [my db]]'x].sys.allocation_units) u",
               "go", "select dbname,datasize,datafree,fullpct,maxsize from #temp1", "where fullpct > 80", "go"}));
    const Lines before2005 = SpaceScript(Job("DBSPACE_FULL", "SQL", "20000", "ALL", "80"), {"pubs"});
    EXPECT_EQ(before2005[4], "from (select sum(case when status & 0x40 = 0 then convert(bigint,size) else 0 end) pages,");
    EXPECT_EQ(before2005[8], "      from pubs..sysfiles) f,");
    EXPECT_EQ(before2005[9],
              "     (select isnull(sum(convert(bigint,used)),0) pages from pubs..sysindexes where indid in (0,1,255)) u");
    const Lines growth = SpaceScript(Job("DATABASE_GROWTH", "SQL", "2005", "ALL", ""), {});
    EXPECT_EQ(
        growth,
        (Lines{
            "create table #temp2 (dbname nvarchar(128) null,datasize int, datafree int,fullpct int null,maxsize int null)",
            "go", "go", "select * from #temp2 order by 1", "go"}));
    EXPECT_TRUE(NeedsDatabaseList(j));
    EXPECT_FALSE(NeedsDatabaseList(Job("DBSPACE_FULL", "SYB", "125", "ALL", "80")));
}

// The SQL Server space checks read the databases a watch can open and name the others: one offline,
// restoring, single user or closed to the login fails any batch that reads it, and with it the check
// of every other database.
TEST(AgentJobScripts, SpaceJobsListTheDatabasesTheyCanOpen) {
    EXPECT_EQ(DatabaseListScript(Job("DBSPACE_FULL", "SQL", "20050", "pubs,o'x", "80")),
              (Lines{"select case when databasepropertyex(name,'Status') = 'ONLINE' and "
                     "databasepropertyex(name,'UserAccess') <> 'SINGLE_USER' and has_dbaccess(name) = 1 then 'Y' "
                     "else 'N' end,dbid,crdate,convert(nvarchar(128),name)",
                     "from master..sysdatabases", "where name in ('pubs','o''x')", "order by name", "go"}));
    EXPECT_EQ(DatabaseListScript(Job("DATABASE_GROWTH", "SQL", "20000", "ALL", "")).size(), 4u);
    // The client's lines: the name last and whole, separators and blanks in it too.
    const WatchedDatabases d = ReadDatabaseList({"Y~    5~Jan  1 2026 12:00AM~pubs        ",
                                                 "N~    6~Jan  1 2026 12:00AM~offline db  ",
                                                 "Y~   17~Jan  1 2026 12:00AM~a~b db",
                                                 "N~    9~Jan  1 2026 12:00AM~mirror",
                                                 "Y~   10~Jan  1 2026 12:00AM~"});
    EXPECT_EQ(d.open, (Lines{"pubs", "a~b db"}));
    EXPECT_EQ(d.closed, (Lines{"offline db", "mirror"}));
}

// The space jobs read the database list, then size each database and report it from a work table:
// a long name, and two alike in their first 30 characters, are listed, sized and reported whole.
TEST(AgentJobScripts, SpaceJobsCarryDatabaseNamesWhole) {
    using servernames::AsTheServerReads;
    for (const char* type : {"DBSPACE_FULL", "DATABASE_GROWTH"}) {
        const CurrentJob j = Job(type, "SQL", "20050", "ALL", "80");
        const std::string list = servernames::Joined(DatabaseListScript(j));
        std::vector<std::string> lines;
        for (const std::string& name : servernames::LongNames("sales_archive"))
            lines.push_back("Y~5~Jan  1 2026~" + AsTheServerReads(list, "name", name));
        const std::vector<std::string> listed = ReadDatabaseList(lines).open;
        const std::string script = servernames::Joined(SpaceScript(j, listed));
        for (const std::string& name : servernames::LongNames("sales_archive")) {
            EXPECT_NE(script.find("select N'" + name + "',"), std::string::npos) << type << " " << name;
            EXPECT_NE(script.find("from " + name + ".sys.database_files) f,"), std::string::npos)
                << type << " " << name;
            EXPECT_EQ(AsTheServerReads(script, "dbname", name), name) << type;
        }
    }
}

// A threshold reads as a whole number; a name that reaches the script quoted may still not hold a
// line the client reads as a command of its own (a go line, a blank line or "/" for sqlplus), which
// would end the statement and run the rest.
TEST(AgentJobScripts, Parameters) {
    struct Case {
        const char* type;
        const char* server;
        const char* p1;
        const char* p2;
        const char* problem;
    } cases[] = {
        {"BLOCKED_PROCESSES", "SYB", "", "", ""},
        {"BLOCKED_PROCESSES", "SYB", "", "5", ""},
        {"BLOCKED_PROCESSES", "SYB", "", "5;shutdown", "invalid_threshold..5;shutdown"},
        {"BLOCKED_PROCESSES", "ORA", "", "x", ""},
        {"LONG_RUNNING_TRANS", "SQL", "", "", "invalid_threshold.."},
        {"LONG_RUNNING_TRANS", "ORA", "", "1 or 1=1", "invalid_threshold..1 or 1=1"},
        {"LONG_RUNNING_TRANS", "SYB", "", "5\ngo\nshutdown", "invalid_threshold..5\\ngo\\nshutdown"},
        {"DBSPACE_FULL", "SYB", "", "90", ""},
        {"DBSPACE_FULL", "SYB", "", "-1", "invalid_threshold..-1"},
        {"DBSPACE_FULL", "SYB", "pubs,o'brien,select", "90", ""},
        {"DBSPACE_FULL", "SYB", "pubs\r\ngo\r\nshutdown with nowait\r\ngo\r\n", "90",
         "invalid_name..pubs\\ngo\\nshutdown with nowait\\ngo\\n"},
        {"DBSPACE_FULL", "SQL", "pubs\n!!rm -f x\n", "90", "invalid_name..pubs\\n!!rm -f x\\n"},
        {"DBSPACE_FULL", "ORA", "USERS\n\nhost rm -f x\n", "90",
         "invalid_name..USERS\\n\\nhost rm -f x\\n"},
        {"DBSPACE_FULL", "ORA", "USERS\ngo\n", "90", ""},
        {"DATABASE_GROWTH", "ORA", "USERS\n/\n", "", "invalid_name..USERS\\n/\\n"},
        {"DATABASE_GROWTH", "SYB", "a\nb", "", ""},
        {"AUDITING", "SYB", "sa", "anything", ""},
        {"AUDITING", "SQL", "sa", "SELECT\ngo\nshutdown\n", "invalid_name..SELECT\\ngo\\nshutdown\\n"},
        {"MAX_CONNECTIONS", "SYB", "x\ngo\ny", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterProblem(*FindScriptJobKind(c.type), Job(c.type, c.server, "125", c.p1, c.p2)),
                  c.problem)
            << c.type << " " << c.p1 << " " << c.p2;
    EXPECT_EQ(FindScriptJobKind("sql_script"), nullptr);
    EXPECT_EQ(FindScriptJobKind("auditing"), nullptr);
}

TEST(AgentJobScripts, CountsOfTheDay) {
    EXPECT_EQ(CountsOfDaySql("BRISABASE", "7", "05/24/2012"),
              "select col1 from qj_counter where jobid=7 and rundate=\"05/24/2012\"");
    EXPECT_EQ(CountsOfDaySql("SYBASE", "7", "05/24/2012"),
              "select col1 from qj_counter where jobid=7 and convert(char(10),rundate,101) = '05/24/2012'");
    EXPECT_EQ(CountsOfDaySql("ORACLE", "7", "05/24/2012"),
              "select col1 from qj_counter where jobid=7 and to_char(rundate,'MM/DD/YYYY') = '05/24/2012'");
    EXPECT_EQ(DayMaximum({{"12"}, {"40"}, {"9"}}), "40");
    EXPECT_EQ(DayMaximum({{"Invalid column, qj_counter->max(col1)"}}), "0");
    EXPECT_EQ(DayMaximum({}), "0");
}

TEST(AgentPrepClient, OutputKeptAndScriptFramed) {
    std::vector<std::string> errors;
    EXPECT_EQ(KeepPrepOutput({"~pubs~", "~", "~model", " ----", "(2 rows affected)", "", "   ",
                              "Msg 2812, Level 16, State 5:", "Server 'SYB1', Line 1:",
                              "Stored procedure 'sp_x' not found.", "~users affected~3~"},
                             "SYB", &errors),
              (Lines{"pubs", "model", "Msg 2812, Level 16, State 5:", "Server 'SYB1', Line 1:",
                     "Stored procedure 'sp_x' not found.", "users affected~3"}));
    // The message with the lines that say why; the row after it is data.
    EXPECT_EQ(errors, (Lines{"Msg 2812, Level 16, State 5:", "Server 'SYB1', Line 1:",
                             "Stored procedure 'sp_x' not found."}));
    EXPECT_EQ(KeepPrepOutput({"ORCL~1", "2 rows selected.", "no rows selected"}, "ORA"), Lines{"ORCL~1"});
    EXPECT_EQ(OracleRunnerScript({"select 1", "from dual;"}, "3.out8"),
              (Lines{"set feed off", "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
                     "alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
                     "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';",
                     "spool 3.out8", "set trimspool on", "set term off", "set trims on", "set feed on",
                     "set linesize 32767", "set wrap on", "set recsep off", "set pagesize 50000",
                     "set headsep ~", "set colsep ~", "set head off", "select 1", "from dual;", "exit"}));
    CurrentJob job;
    job.serverType = "REP";
    EXPECT_FALSE(PrepClientInvocation(job, {}, "1.sql8", "1.out8"));
}

TEST(AgentLogScan, PathsWordsAndStart) {
    struct Case {
        const char* path;
        bool windows;
        const char* dir;
        const char* file;
    } cases[] = {
        {"/var/log/errorlog", false, "/var/log", "errorlog"},
        {"/errorlog", false, "/", "errorlog"},
        {"errorlog", false, "", "errorlog"},
        {"C:\\logs\\err.log", true, "C:\\logs", "err.log"},
        {"C:\\err.log", true, "C:\\", "err.log"},
        {"C:err.log", true, "C:", "err.log"},
        {"\\\\srv\\share\\e.log", true, "\\\\srv\\share", "e.log"},
    };
    for (const Case& c : cases) {
        std::string dir, file;
        SplitRemotePath(c.path, c.windows, false, dir, file);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
    // A host on another port than 21 is registered as "name:port".
    struct Host {
        const char* server;
        const char* host;
        int port;
    } hosts[] = {{"web01", "web01", 21},   {"127.0.0.1:2121", "127.0.0.1", 2121},
                 {"web01:", "web01:", 21}, {"web01:ftp", "web01:ftp", 21},
                 {"::1", "::1", 21},       {"fe80::1:21", "fe80::1:21", 21},
                 {":2121", ":2121", 21},   {"web01:123456", "web01:123456", 21}};
    for (const Host& h : hosts) {
        std::string host;
        int port = 0;
        SplitFtpHost(h.server, 21, host, port);
        EXPECT_EQ(host, h.host) << h.server;
        EXPECT_EQ(port, h.port) << h.server;
    }
    EXPECT_EQ(ScanWords("ORA-;error"), (Lines{"ORA-", "error"}));
    EXPECT_EQ(ScanWords("ORA-;"), (Lines{"ORA-", ""}));
    const std::string log = "a\nORA-00600 internal ERROR\nb\nORA-00600 internal ERROR\nc \"q\" ~x\n";
    const auto scan = [&log](const std::string& words, const std::string& last) {
        LogScanner scanner(ScanWords(words), 0, std::nullopt, last, "BRISABASE");
        // In pieces that cut lines anywhere.
        for (size_t at = 0; at < log.size(); at += 7) EXPECT_TRUE(scanner.Feed(std::string_view(log).substr(at, 7)));
        return scanner.Found();
    };
    const Lines twice = {"ORA-00600 internal ERROR", "ORA-00600 internal ERROR"};
    EXPECT_EQ(scan("ORA-;error", ""), (Lines{twice[0], twice[0], twice[0], twice[0]}));
    EXPECT_TRUE(scan(";", "").empty());
    // A job with no mark yet goes on after the line its history reported last, as written or stored.
    struct Start {
        const char* last;
        Lines found;
    } starts[] = {{"", {twice[0], twice[0], "c \"q\" ~x"}},
                  {"ORA-00600 internal ERROR", {twice[0], "c \"q\" ~x"}},
                  {"c 'q'  x", {}},
                  {"gone", {twice[0], twice[0], "c \"q\" ~x"}}};
    for (const Start& s : starts) EXPECT_EQ(scan("ORA-;~", s.last), s.found) << s.last;
    EXPECT_EQ(LastReportedLine({"rundate~runstart~resultstr", "05/15/2024~10:00:00~\"two\"", "05/14/2024~09:00:00~one",
                                "(2 rows affected)", "  "}),
              "\"two\"");
    EXPECT_EQ(ScanReportText({"x", "y", "z"}), "\nx\ny\nz\r\n");
    EXPECT_EQ(ScanReportText({}), "");
}

// The files the agent keeps of a job are the install's own: an FTP job fetching "11.scanmark" would
// replace log-scan job 11's resume mark.
TEST(JobFiles, TheLogScanMarkIsOneOfTheInstallsOwnFiles) {
    const std::string mark = ScanMarkPath("/install", "11");
    EXPECT_EQ(mark, "/install/11.scanmark");
    EXPECT_TRUE(IsInstallOwnFile(mark.substr(mark.rfind('/') + 1)));
    std::string local;
    EXPECT_FALSE(FetchLocalName("/var/log/" + mark.substr(mark.rfind('/') + 1), local, "/install", "/install").ok());
}
