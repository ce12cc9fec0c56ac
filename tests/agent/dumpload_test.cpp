// Dump and load jobs' scripts from their saved definitions, exactly.
#include "agent/scheduler/dumpload.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/session/bnrpassword.h"
#include "common/session/password.h"

using Lines = std::vector<std::string>;

namespace {

const DateTime kNow{2012, 5, 24, 7, 5, 0, 0};
const std::string kAlpha = kDefaultPwdAlphabet;

CurrentJob Job(const std::string& server, const std::string& kind) {
    CurrentJob j;
    j.jobId = "7";
    j.serverType = server;
    j.version = server == "SYB" ? "125" : "2005";
    j.dumpLoadKind = kind;
    j.param2 = "/var/log/imp7.log";
    return j;
}

DumpLoadDefinition Def(const Lines& lines, const std::string& db, const std::string& a,
                       const std::string& b, const std::string& suffix = "") {
    DumpLoadDefinition d;
    d.name = "nightly";
    d.dbname = db;
    d.devtype = "F";
    d.onlinedb = a;
    d.agu = b;
    d.suffix = suffix;
    d.lines = lines;
    return d;
}

}  // namespace

// Every file the statement names is dated, whatever follows its literal on the line, as the window's
// Run dates it: a scheduled dump never overwrites the last one.
TEST(AgentDumpLoad, DatedFilesInEveryLineForm) {
    struct Case {
        const char* tokens;
        const char* kind;
        Lines lines, expected;
    };
    const Case cases[] = {
        {"YYMMDD",
         "DD",
         {"dump database pubs to '/d/pubs.$YYMMDD'"},
         {"dump database pubs to '/d/pubs.120524'"}},
        {"YYMMDD",
         "DD",
         {"Dump Database pubs", "TO '/d/p1.dmp' AT BS2", "Stripe on '/d/p2.dmp' AT BS2"},
         {"Dump Database pubs", "TO '/d/p1.dmp.120524' AT BS2", "Stripe on '/d/p2.dmp.120524' AT BS2"}},
        {"YYMMDD",
         "DT",
         {"Dump Tran pubs TO '/d/t.trn' WITH no_truncate"},
         {"Dump Tran pubs TO '/d/t.trn.120524' WITH no_truncate"}},
        {"YYMMDD",
         "DD",
         {"Dump Database pubs TO dumpdev1", "with compression = 100"},
         {"Dump Database pubs TO dumpdev1", "with compression = 100"}},
        {"HHMI", "DD", {"dump database pubs to '/d/p.$hhmi'"}, {"dump database pubs to '/d/p.0705'"}},
        // Only "$" and the tokens are the date's place; a "$" of anything else is path.
        {"HHMI", "DD", {"dump database pubs to '/d/p.$X'"}, {"dump database pubs to '/d/p.$X.0705'"}},
        // ASE reads a file in double quotes as a string.
        {"YYMMDD",
         "DD",
         {"dump database pubs to \"/dumps/pubs.dmp\"", "stripe on \"/dumps/pubs2.dmp\""},
         {"dump database pubs to \"/dumps/pubs.dmp.120524\"", "stripe on \"/dumps/pubs2.dmp.120524\""}},
        {"XXMM",
         "LD",
         {"load database pubs from '/d/p' stripe on '/d/q'"},
         {"load database pubs from '/d/p.05' stripe on '/d/q.05'"}},
        {"", "DD", {"dump database pubs to '/d/p.$YY'"}, {"dump database pubs to '/d/p.$YY'"}},
    };
    for (const Case& c : cases) {
        const DumpLoadPlan p =
            PlanDumpLoad(Job("SYB", c.kind), Def(c.lines, "pubs", "N", "N", c.tokens), kNow, kAlpha);
        ASSERT_EQ(p.failure, "") << c.lines[0];
        Lines expected = {"use master", "go"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("go");
        EXPECT_EQ(p.script, expected) << c.lines[0];
    }
}

TEST(AgentDumpLoad, AseLoadScripts) {
    const Lines load = {"load database pubs from '/d/pubs.dmp'"};
    struct Case {
        std::string db;
        const char* a;
        const char* b;
        Lines expected;
    } cases[] = {
        {"pubs", "N", "N", {"use master", "go", "load database pubs from '/d/pubs.dmp'", "go"}},
        {"order",
         "Y",
         "N",
         {"set quoted_identifier on", "go", "use master", "go", "load database [order] from '/d/o.dmp'",
          "go", "use master", "go", "online database \"order\"", "go"}},
    };
    for (const Case& c : cases) {
        const Lines lines = {"load database " + std::string(c.db == "order" ? "[order] from '/d/o.dmp'"
                                                                            : "pubs from '/d/pubs.dmp'")};
        const DumpLoadPlan p = PlanDumpLoad(Job("SYB", "LD"), Def(lines, c.db, c.a, c.b), kNow, kAlpha);
        EXPECT_EQ(p.script, c.expected) << c.a << c.b;
        Lines framed = {"use master", "go", lines[0], "go"};
        EXPECT_EQ(p.definition, framed);
    }
    // Both: the copies (each made once, by its exact name), the load, online, the restore.
    const DumpLoadPlan both = PlanDumpLoad(Job("SYB", "LD"), Def(load, "pubs", "Y", "Y"), kNow, kAlpha);
    ASSERT_EQ(both.script.size(), 17u + 4 + 4 + 20);
    EXPECT_EQ(both.script[2], "if object_id('tempdb..AGU_7') is null");
    EXPECT_EQ(both.script[3], "select * into tempdb..AGU_7 from pubs..sysusers ");
    EXPECT_EQ(both.script[6], "select * into tempdb..AGUP_7 from pubs..sysprotects ");
    EXPECT_EQ(both.script[19], "load database pubs from '/d/pubs.dmp'");
    EXPECT_EQ(both.script[23], "online database pubs");
    EXPECT_EQ(both.script[31], "delete from  pubs..sysalternates");
    EXPECT_EQ(both.script[37], "insert into pubs..sysusers    select * from tempdb..AGU_7");
    EXPECT_EQ(both.script.back(), "go");
    // Each session with its login, host and start (before 15.0 its kernel process id), for the
    // checked kill.
    EXPECT_EQ(
        both.sessionList,
        (Lines{"use master", "go",
               "select convert(varchar(12),spid),isnull(suser_name(suid),''),isnull(rtrim(hostname),''),"
               "convert(varchar(12),kpid)",
               "from master..sysprocesses where db_name(dbid) = 'pubs'", "order by spid", "go"}));
    EXPECT_EQ(both.log.back(), "-- Load Database , killing processes");
    EXPECT_TRUE(both.bcpSteps.empty());
}

TEST(AgentDumpLoad, SqlServerRestoreKeepsUsersWithoutAPasswordInAScript) {
    CurrentJob job = Job("SQL", "LD");
    // Up to SQL Server 2000, where sysusers and syspermissions may be written.
    job.version = "20000";
    job.password = "pw-secret";
    const DumpLoadPlan p = PlanDumpLoad(
        job, Def({"restore database [x'y] from disk='c:\\b.bak'"}, "x'y", "Y", "Y"), kNow, kAlpha);
    // The copies are a script of their own: the users go out to a file before the load.
    EXPECT_EQ(p.beforeBcp, (Lines{"use master", "go", "if object_id('tempdb..AGU_7') is null",
                                  "select * into tempdb..AGU_7 from [x'y]..sysusers ", "go",
                                  "if object_id('tempdb..AGUP_7') is null",
                                  "select * into tempdb..AGUP_7 from [x'y]..syspermissions ", "go"}));
    EXPECT_EQ(p.script, (Lines{"use master", "go", "restore database [x'y] from disk='c:\\b.bak'", "go",
                               "use master", "go", "exec sp_configure 'allow updates',1",
                               "reconfigure with override", "go", "use [x'y]", "go",
                               "delete from [x'y]..sysusers ", "delete from [x'y]..syspermissions ",
                               "insert into [x'y]..syspermissions select * from tempdb..AGUP_7", "go"}));
    ASSERT_EQ(p.bcpSteps.size(), 2u);
    EXPECT_EQ(p.bcpSteps[0].table, (BcpTableParts{"tempdb", "", "AGU_7"}));
    EXPECT_EQ(p.bcpSteps[0].direction, "out");
    // The database as it is named: bcp delimits it as it reads names.
    EXPECT_EQ(p.bcpSteps[1].table, (BcpTableParts{"x'y", "", "sysusers"}));
    EXPECT_EQ(p.bcpSteps[1].dataFile, "7.bcp8");
    // 'show advanced options' is left as it was: 'allow updates' is set back alone.
    EXPECT_EQ(p.afterBcp, (Lines{"use master", "go", "exec sp_configure 'allow updates',0",
                                 "reconfigure with override", "go"}));
    EXPECT_EQ(p.sessionList[2],
              "select convert(varchar(12),spid),isnull(rtrim(loginame),''),isnull(rtrim(hostname),''),"
              "convert(varchar(23),login_time,121)");
    EXPECT_EQ(p.sessionList[3], "from master..sysprocesses where db_name(dbid) = 'x''y'");
    for (const std::string& line : p.log) EXPECT_EQ(line.find("pw-secret"), std::string::npos);
    // From SQL Server 2005 those are read-only views: the job fails before anything runs, as the
    // window's Run refuses it, rather than restore and then fail its epilogue.
    for (const char* version : {"20050", "20190"}) {
        CurrentJob later = job;
        later.version = version;
        const DumpLoadPlan refused = PlanDumpLoad(
            later, Def({"restore database [x'y] from disk='c:\\b.bak'"}, "x'y", "Y", "Y"), kNow, kAlpha);
        EXPECT_EQ(refused.failure, "retain_users_read_only_catalogue..x'y") << version;
        EXPECT_TRUE(refused.beforeBcp.empty());
        EXPECT_TRUE(refused.bcpSteps.empty());
    }
    // Flag A alone changes nothing on SQL Server.
    EXPECT_EQ(
        PlanDumpLoad(job, Def({"restore database a from disk='b'"}, "a", "Y", "N"), kNow, kAlpha).script,
        (Lines{"use master", "go", "restore database a from disk='b'", "go"}));
}

TEST(AgentDumpLoad, OracleImports) {
    DumpLoadDefinition d = Def({"FILE=/exp/x.dmp", "FROMUSER=SCOTT"}, "", "", "", "YYMMDD");
    d.devtype = "T";
    d.orauser = "SCOTT";
    d.orapass = "tiger";
    DumpLoadPlan one = PlanDumpLoad(Job("ORA", "I"), d, kNow, kAlpha);
    EXPECT_EQ(one.script, (Lines{"FILE=/exp/x.dmp.120524", "FROMUSER=SCOTT", "LOG=/var/log/imp7.log"}));
    EXPECT_EQ(one.kind, "I");
    EXPECT_TRUE(one.sessionList.empty());
    EXPECT_FALSE(one.wholeUserImport);
    // An export of several schemas runs, labelled by the definition's user; an import of several
    // users is refused.
    DumpLoadDefinition both = Def({"FILE=/exp/x.dmp", "OWNER=(scott,hr)"}, "", "", "", "YYMMDD");
    both.orauser = "HR";
    const DumpLoadPlan exported = PlanDumpLoad(Job("ORA", "E"), both, kNow, kAlpha);
    EXPECT_EQ(exported.failure, "");
    EXPECT_EQ(exported.script,
              (Lines{"FILE=/exp/x.dmp.120524", "OWNER=(scott,hr)", "LOG=/var/log/imp7.log"}));
    EXPECT_EQ(exported.importUser, "HR");
    both.lines = {"FILE=/exp/x.dmp", "FROMUSER=(scott,hr)", "TOUSER=(scott,hr)"};
    EXPECT_EQ(PlanDumpLoad(Job("ORA", "I"), both, kNow, kAlpha).failure,
              "The parameter file names several users (SCOTT, HR): one run acts on one user.");
    d.devtype = "A";
    const DumpLoadPlan all = PlanDumpLoad(Job("ORA", "I"), d, kNow, kAlpha);
    EXPECT_EQ(all.kind, "IA");
    EXPECT_TRUE(all.wholeUserImport);
    EXPECT_EQ(all.flagA + all.flagB, "SCOTTtiger");
    EXPECT_EQ(all.sessionList,
              (Lines{"select s.sid,s.serial# from v$SESSION s where s.username = 'SCOTT'", ";", "exit"}));
    // The stored password stays out of the log.
    EXPECT_EQ(all.log[all.log.size() - 2], "online agu imptype impuser: SCOTT,****,A,SCOTT");
    DumpLoadDefinition odd = d;
    odd.lines = {"FILE=/exp/x.dmp", "FROMUSER=\"x; drop user sys\""};
    odd.orauser = "x; drop user sys";
    EXPECT_EQ(PlanDumpLoad(Job("ORA", "I"), odd, kNow, kAlpha).failure,
              "invalid_import_user..x; drop user sys");

    // USERID's masked password: the job's own for its login; for its user the one the definition's
    // password row keeps (scrambled: `kept`, else the raw `stored`), else orapass of an older
    // definition; none known: the job fails saying so. The log keeps the mask, and flag B carries
    // orapass only.
    const std::string longest = "Tiger}~\"' 30 characters long!!";
    struct Case {
        std::string line, kept, stored, orapass, sent, failure;
    };
    const Case cases[] = {
        {"USERID=sa/********@ORCL", "", "", "", "USERID=sa/pw-job@ORCL", ""},
        {"userid=SA/********@ORCL", "tiger", "", "", "userid=SA/pw-job@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "tiger", "", "", "USERID=SCOTT/tiger@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", longest, "", "", "USERID=SCOTT/" + longest + "@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "tiger", "", "old-tiger", "USERID=SCOTT/tiger@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "", "", "tiger", "USERID=SCOTT/tiger@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "", "12345", "tiger", "USERID=SCOTT/tiger@ORCL", ""},
        {"USERID=SCOTT/tiger@ORCL", "", "", "", "USERID=SCOTT/tiger@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "", "", "", "", "password_not_stored..SCOTT"},
        {"USERID=SCOTT/********@ORCL", "", "12345", "", "", "password_not_stored..SCOTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " " + c.kept + " " + c.orapass);
        DumpLoadDefinition e = Def({c.line, "FILE=/exp/x.dmp"}, "", "", "");
        e.orauser = "SCOTT";
        e.orapass = c.orapass;
        e.storedPassword = c.stored;
        if (!c.kept.empty()) ASSERT_TRUE(ScrambleDefinitionPassword(c.kept, kAlpha, e.storedPassword).ok());
        CurrentJob job = Job("ORA", "E");
        job.login = "sa";
        job.password = "pw-job";
        const DumpLoadPlan plan = PlanDumpLoad(job, e, kNow, kAlpha);
        EXPECT_EQ(plan.failure, c.failure);
        EXPECT_EQ(plan.flagB, c.orapass);
        if (!c.failure.empty()) continue;
        EXPECT_EQ(plan.script[0], c.sent);
        for (const std::string& line : plan.log) {
            EXPECT_EQ(line.find("pw-job"), std::string::npos) << line;
            EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
            EXPECT_EQ(line.find("Tiger"), std::string::npos) << line;
        }
    }

    Lines script;
    ASSERT_TRUE(OracleUserScript(
                    "7", "SCOTT",
                    {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "USERS", "52428800", "F894844C34402B67"},
                     {"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "TOOLS", "-1", "F894844C34402B67"}},
                    {{"CONNECT", "NO", "YES"}, {"DBA", "YES", "YES"}}, {{"CREATE TABLE"}}, script)
                    .ok());
    EXPECT_EQ(script, (Lines{"spool 7.sql82.out", "drop user SCOTT cascade ;",
                             "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67'",
                             "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "QUOTA 50M ON USERS",
                             "QUOTA UNLIMITED ON TOOLS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";",
                             "GRANT CONNECT TO SCOTT;", "GRANT DBA TO SCOTT WITH ADMIN OPTION ;",
                             "ALTER USER SCOTT DEFAULT ROLE CONNECT,DBA;", "GRANT CREATE TABLE TO SCOTT ;",
                             "exit"}));
    EXPECT_EQ(OracleUserQueries("O'X")[1],
              "select granted_role,admin_option,default_role from dba_role_privs where grantee = 'O''X' "
              "order by 1");
}

TEST(AgentDumpLoad, TheUserScriptQuotesDictionaryNamesAndRefusesWhatItCannotWrite) {
    const std::string hash = "F894844C34402B67";
    const std::string unwritable =
        "The definition of user SCOTT holds a name that cannot be written into its script: the user is "
        "not dropped.";
    struct Case {
        const char* name;
        DictionaryRows user, roles, privileges;
        Lines expected;  // the lines from the CREATE on, without "exit"
        std::string refusal;
    } cases[] = {
        {"lower-case names",
         {{"SCOTT", "LOCKED", "users", "TEMP", "app", "data", "0", hash}},
         {{"lower", "NO", "YES"}},
         {},
         {"CREATE USER SCOTT IDENTIFIED BY VALUES '" + hash + "'", "DEFAULT TABLESPACE \"users\"",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON \"data\"", "PROFILE \"app\"", "ACCOUNT LOCK", ";",
          "GRANT \"lower\" TO SCOTT;", "ALTER USER SCOTT DEFAULT ROLE \"lower\";"},
         ""},
        {"a blank in a role",
         {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "", "0", hash}},
         {{"my role", "YES", "YES"}, {"R1;", "NO", "YES"}},
         {{"UNLIMITED TABLESPACE"}},
         {"CREATE USER SCOTT IDENTIFIED BY VALUES '" + hash + "'", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";",
          "GRANT \"my role\" TO SCOTT WITH ADMIN OPTION ;", "GRANT \"R1;\" TO SCOTT;",
          "ALTER USER SCOTT DEFAULT ROLE \"my role\",\"R1;\";", "GRANT UNLIMITED TABLESPACE TO SCOTT ;"},
         ""},
        {"a line break in a role",
         {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "", "0", hash}},
         {{"R1;\nhost touch x", "NO", "YES"}},
         {},
         {},
         unwritable},
        {"a privilege that is no words",
         {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "", "0", hash}},
         {},
         {{"DBA TO PUBLIC; host rm x"}},
         {},
         unwritable},
        {"a double quote in a tablespace",
         {{"SCOTT", "OPEN", "US\"ERS", "TEMP", "DEFAULT", "", "0", hash}},
         {},
         {},
         {},
         unwritable},
        {"an empty hash",
         {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "", "0", ""}},
         {},
         {},
         {},
         "The definition of user SCOTT could not be read (no row or no password hash): the user is not "
         "dropped."},
    };
    for (const Case& c : cases) {
        Lines script = {"left over"};
        const Status built = OracleUserScript("7", "SCOTT", c.user, c.roles, c.privileges, script);
        if (!c.refusal.empty()) {
            EXPECT_EQ(built.message(), c.refusal) << c.name;
            EXPECT_TRUE(script.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(built.ok()) << c.name << ": " << built.message();
        Lines expected = {"spool 7.sql82.out", "drop user SCOTT cascade ;"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("exit");
        EXPECT_EQ(script, expected) << c.name;
    }
}

// The sessions ended and the users kept are the database or user the statement loads; a definition
// whose database box names another is refused, not run against the box's.
TEST(AgentDumpLoad, ActsOnWhatTheStatementNames) {
    const std::string hrRefused =
        "The statement acts on database sales, but the definition's database is hr: correct one of them, "
        "the "
        "run is refused.";
    DumpLoadPlan p = PlanDumpLoad(
        Job("SYB", "LD"), Def({"Load Database sales", "From '/d/s.dmp'"}, "hr", "Y", "Y"), kNow, kAlpha);
    EXPECT_EQ(p.failure, hrRefused);
    EXPECT_TRUE(p.script.empty());
    EXPECT_TRUE(p.sessionList.empty());
    // SQL Server reads names without regard to case; the listing names the statement's database.
    p = PlanDumpLoad(Job("SQL", "LD"),
                     Def({"restore database [Sales] from disk='/b/s.bak'"}, "SALES", "N", "N"), kNow,
                     kAlpha);
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(p.sessionList[3], "from master..sysprocesses where db_name(dbid) = 'Sales'");
    EXPECT_EQ(p.command, "Sales");

    DumpLoadDefinition d =
        Def({"USERID=sys/********@ORCL", "FILE=/exp/x.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"}, "", "", "");
    d.devtype = "A";
    d.orauser = "HR";
    CurrentJob job = Job("ORA", "I");
    job.login = "sys";
    job.password = "pw";
    EXPECT_EQ(
        PlanDumpLoad(job, d, kNow, kAlpha).failure,
        "The parameter file acts on user SCOTT, but the definition's user is HR: correct one of them, the "
        "run is refused.");
    d.lines.back() = "TOUSER=HR";
    p = PlanDumpLoad(job, d, kNow, kAlpha);
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(p.importUser, "HR");
    EXPECT_EQ(p.sessionList[0], "select s.sid,s.serial# from v$SESSION s where s.username = 'HR'");
}

// Options come from the WITH clause only: a database or folder that holds "nolog" loads as a load.
TEST(AgentDumpLoad, ListingLoadsEndNoSessionAndKeepNothing) {
    struct Case {
        Lines lines;
        std::string kind;
        bool sessions, online;
    };
    const Case cases[] = {
        {{"Load Database technology", "From '/dumps/nologging/t.dmp'"}, "LD", true, true},
        {{"Load Database technology", "From '/d/t.dmp' WITH listonly"}, "LT", false, false},
        {{"load database technology from '/d/t.dmp'", "with headeronly"}, "LT", false, false},
    };
    for (const Case& c : cases) {
        const DumpLoadPlan p =
            PlanDumpLoad(Job("SYB", "LD"), Def(c.lines, "technology", "Y", "Y"), kNow, kAlpha);
        ASSERT_EQ(p.failure, "") << c.lines.back();
        EXPECT_EQ(p.kind, c.kind) << c.lines.back();
        EXPECT_EQ(!p.sessionList.empty(), c.sessions) << c.lines.back();
        const bool online =
            std::find(p.script.begin(), p.script.end(), "online database technology") != p.script.end();
        EXPECT_EQ(online, c.online) << c.lines.back();
        if (!c.online) {
            EXPECT_EQ(p.script, p.definition) << c.lines.back();
        }
    }
}

// A definition saved with a compression level is dumped compressed, as the window runs it.
TEST(AgentDumpLoad, CompressionLevelOfTheDefinition) {
    DumpLoadDefinition d = Def({"Dump Database pubs", "TO '/d/p.dmp'"}, "pubs", "N", "N", "YY");
    d.cmptype = "L";
    d.cmplevel = "7";
    const DumpLoadPlan p = PlanDumpLoad(Job("SYB", "DD"), d, kNow, kAlpha);
    EXPECT_EQ(p.script, (Lines{"use master", "go", "Dump Database pubs",
                               "TO '/d/p.dmp.12' with compression = 7", "go"}));
    // In the dump's own clause, not after a later line.
    d.lines = {"dump tran pubs with truncate_only", "dump database pubs to '/d/p.dmp'"};
    EXPECT_EQ(PlanDumpLoad(Job("SYB", "DD"), d, kNow, kAlpha).script,
              (Lines{"use master", "go", "dump tran pubs with truncate_only",
                     "dump database pubs to '/d/p.dmp.12' with compression = 7", "go"}));
    d.cmplevel = "7 with init";
    EXPECT_EQ(PlanDumpLoad(Job("SYB", "DD"), d, kNow, kAlpha).failure,
              "The compression level \"7 with init\" is not a number.");
}
