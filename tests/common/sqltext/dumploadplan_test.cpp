// The plan of each dump and load kind by server kind and version: its steps, the tool, the keys a
// parameter file may hold, the database as the server reads it, the copies and their restore in one
// transaction, the backup set a SQL Server restore reads.
#include "common/sqltext/dumploadplan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/hostile/hostile.h"

using Lines = std::vector<std::string>;

namespace {

DumpLoadRequest Request(const std::string& kind, int version, const std::string& op, const Lines& lines,
                        const std::string& box) {
    DumpLoadRequest r;
    r.kind = kind;
    r.version = version;
    r.op = op;
    r.lines = lines;
    r.box = box;
    return r;
}

DumpLoadRunPlan Planned(const DumpLoadRequest& r) {
    DumpLoadRunPlan plan;
    const Status st = PlanDumpLoadRun(r, plan);
    EXPECT_TRUE(st.ok()) << st.message();
    return plan;
}

std::string StepsText(const DumpLoadRunPlan& plan) {
    std::string text;
    for (const PlanStep s : plan.steps) text += (text.empty() ? "" : ", ") + PlanStepText(s);
    return text;
}

}  // namespace

// Every kind's steps in order: nothing of the target changes before its dump has been read and the
// users to keep are copied; only a database load ends sessions, keeps users and goes online.
TEST(DumpLoadPlan, StepsOfEachKind) {
    struct Case {
        const char* name;
        DumpLoadRequest request;
        std::string steps;
    };
    const auto with = [](DumpLoadRequest r, bool online, bool keep, bool whole = false) {
        r.online = online;
        r.keepUsers = keep;
        r.wholeUser = whole;
        return r;
    };
    const Lines aseLoad = {"Load Database sales", "From '/d/s.dmp'"};
    const Lines mssRestore = {"Restore Database sales From DISK='/b/s.bak' WITH replace"};
    const Lines import = {"USERID=system/********@ORCL", "FILE=/e/s.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"};
    const Case cases[] = {
        {"ASE dump", with(Request("SYB", 157, "DD", {"Dump Database sales TO '/d/s.dmp'"}, "sales"), true, true),
         "the database check, the size query, the load"},
        {"ASE log dump", Request("SYB", 157, "DT", {"Dump Tran sales TO '/d/s.trn'"}, "sales"),
         "the database check, the load"},
        {"ASE load keeping users",
         with(Request("SYB", 157, "LD", aseLoad, "sales"), true, true),
         "the size query, the read of the dump, the session list, the copy of the "
         "users, the session kill, the load, online database, the restore of the users, the drop of the "
         "copies"},
        {"ASE load alone", Request("SYB", 157, "LD", aseLoad, "sales"),
         "the size query, the read of the dump, the session list, the session kill, "
         "the load"},
        {"ASE listing load", with(Request("SYB", 157, "LD", {"Load Database sales From '/d/s.dmp' with listonly"}, "sales"), true, true),
         "the load"},
        {"ASE log load", Request("SYB", 157, "LT", {"Load Tran sales From '/d/s.trn'"}, "sales"),
         "the database check, the read of the dump, the load"},
        {"SQL Server 2000 restore keeping users", with(Request("SQL", 20000, "LD", mssRestore, "sales"), true, true),
         "the database check, the read of the dump, the session list, the copy of the users, the session "
         "kill, the load, the restore of the users, the drop of the copies"},
        // RESTORE makes a database that is not there: nothing asks for it first.
        {"SQL Server restore alone", Request("SQL", 20080, "LD", mssRestore, "sales"),
         "the read of the dump, the session list, the session kill, the load"},
        {"SQL Server log restore", Request("SQL", 20080, "LT", {"Restore Log sales From DISK='/b/l.trn'"}, "sales"),
         "the database check, the read of the dump, the load"},
        {"Oracle export", Request("ORA", 92, "E", {"USERID=SCOTT/********@ORCL", "FILE=/e/s.dmp"}, "SCOTT"),
         "the database check, the size query, the load"},
        {"Oracle table import", Request("ORA", 92, "I", import, "SCOTT"),
         "the database check, the size query, the load"},
        {"Oracle whole-user import", with(Request("ORA", 92, "I", import, "SCOTT"), false, false, true),
         "the database check, the size query, the read of the dump, the read of the user's definition, "
         "the session list, the session kill, the user's rebuild, the load"},
    };
    for (const Case& c : cases) EXPECT_EQ(StepsText(Planned(c.request)), c.steps) << c.name;
}

// The tool follows the version: Data Pump from Oracle 10g, exp and imp before; a parameter file of the
// other tool's keys is refused before anything runs, and each gets its own log key.
TEST(DumpLoadPlan, OracleToolByVersion) {
    struct Case {
        int version;
        bool exportOp;
        Lines lines;
        std::string tool, refusal, log;
    };
    const Lines classic = {"USERID=SCOTT/********@ORCL", "FILE=/e/s.dmp", "OWNER=SCOTT"};
    const Lines pump = {"USERID=system/********@ORCL", "DUMPFILE=s.dmp", "DIRECTORY=DATA_PUMP_DIR",
                        "SCHEMAS=SCOTT", "#DIRECTORY_LOCATION=/u01/dp"};
    const Case cases[] = {
        {81, true, classic, "exp", "", "LOG=x.out"},
        {92, false, {"USERID=SCOTT/********@ORCL", "FILE=/e/s.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"}, "imp", "",
         "LOG=x.out"},
        {92, true, pump, "", "The parameter file holds DUMPFILE=, DIRECTORY=, SCHEMAS= which only Data Pump reads", ""},
        {100, true, pump, "expdp", "", "LOGFILE=x.out"},
        {190, false, {"USERID=system/********@ORCL", "DUMPFILE=s.dmp", "DIRECTORY=D", "SCHEMAS=SCOTT"}, "impdp",
         "", "LOGFILE=x.out"},
        {102, true, classic, "", "The parameter file holds FILE=, OWNER= which only exp and imp read", ""},
        // An import follows its dump's form: an exp dump stays imp's after an upgrade.
        {102, false, {"USERID=system/********@ORCL", "FILE=/e/s.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"}, "imp", "",
         "LOG=x.out"},
        {190, false, {"USERID=system/********@ORCL", "FILE=/e/s.dmp", "FROMUSER=SCOTT"}, "imp", "", "LOG=x.out"},
        {92, false, {"USERID=system/********@ORCL", "DUMPFILE=s.dmp", "SCHEMAS=SCOTT"}, "",
         "The parameter file holds DUMPFILE=, SCHEMAS= which only Data Pump reads, but this server (version 92) "
         "has no Data Pump",
         ""},
        {190, false, {"USERID=system/********@ORCL", "FILE=/e/s.dmp", "SCHEMAS=SCOTT"}, "",
         "The parameter file holds FILE= which only imp reads and SCHEMAS= which only impdp reads", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.lines[1]);
        DumpLoadRunPlan plan;
        const Status st = PlanDumpLoadRun(Request("ORA", c.version, c.exportOp ? "E" : "I", c.lines, "SCOTT"), plan);
        if (!c.refusal.empty()) {
            EXPECT_EQ(st.message().rfind(c.refusal, 0), 0u) << st.message();
            continue;
        }
        ASSERT_TRUE(st.ok()) << st.message();
        EXPECT_EQ(plan.tool, c.tool);
        EXPECT_EQ(LoadParameters(plan, "x.out").back(), c.log);
    }
    // Reading the dump imports nothing: SHOW=Y, or Data Pump's SQL file in the server's directory.
    DumpLoadRequest r = Request("ORA", 92, "I", {"FILE=/e/s.dmp", "FROMUSER=SCOTT"}, "SCOTT");
    r.wholeUser = true;
    EXPECT_EQ(ReadDumpParameters(Planned(r), "r.out", "r.chk"),
              (Lines{"FILE=/e/s.dmp", "FROMUSER=SCOTT", "SHOW=Y", "LOG=r.out"}));
    r = Request("ORA", 121, "I", {"DUMPFILE=s.dmp", "SCHEMAS=SCOTT"}, "SCOTT");
    EXPECT_EQ(ReadDumpParameters(Planned(r), "r.out", "r.chk"),
              (Lines{"DUMPFILE=s.dmp", "SCHEMAS=SCOTT", "SQLFILE=r.chk", "LOGFILE=r.out"}));
}

// The database as the server reads it: ASE before 15.0 delimits it in double quotes under
// quoted_identifier, its files then single-quoted; brackets elsewhere.
TEST(DumpLoadPlan, DelimitingByVersion) {
    struct Case {
        std::string kind;
        int version;
        Lines lines, statement, check;
        bool quotedIdentifier;
    };
    const Case cases[] = {
        {"SYB", 125, {"Dump Database [sales-2024] TO \"/d/s.dmp\""}, {"Dump Database \"sales-2024\" TO '/d/s.dmp'"},
         {"select distinct '1' from \"sales-2024\"..sysusers"}, true},
        {"SYB", 157, {"Dump Database [sales-2024] TO '/d/s.dmp'"}, {"Dump Database [sales-2024] TO '/d/s.dmp'"},
         {"select distinct '1' from [sales-2024]..sysusers"}, false},
        {"SYB", 125, {"Dump Database sales TO '/d/s.dmp'"}, {"Dump Database sales TO '/d/s.dmp'"},
         {"select distinct '1' from sales..sysusers"}, false},
        {"SQL", 20000, {"Backup Database [order] TO DISK='/b/o.bak'"}, {"Backup Database [order] TO DISK='/b/o.bak'"},
         {"select distinct '1' from [order]..sysusers"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version) + " " + c.lines[0]);
        const DumpLoadRunPlan plan = Planned(Request(c.kind, c.version, "DD", c.lines, ""));
        EXPECT_EQ(plan.statement, c.statement);
        EXPECT_EQ(CheckDatabaseSql(plan), c.check);
        EXPECT_EQ(plan.quotedIdentifier, c.quotedIdentifier);
    }
    const DumpLoadRunPlan load = Planned(Request("SYB", 125, "LD", {"Load Database [order] From '/d/o.dmp'"}, "order"));
    EXPECT_EQ(OnlineSql(load), (Lines{"online database \"order\"", "go"}));
    EXPECT_EQ(ListSessionsSql(load)[1], "from master..sysprocesses where db_name(dbid) = 'order'");
}

// The copies are the database's own, made anew each run and put in place only once all exist; the
// restore deletes nothing unless every copy is there, and puts every table back in one transaction.
TEST(DumpLoadPlan, CopiesByDatabaseAndTheirRestoreInOneTransaction) {
    DumpLoadRequest r = Request("SYB", 157, "LD", {"Load Database sales From '/d/s.dmp'"}, "sales");
    r.keepUsers = true;
    const DumpLoadRunPlan ase = Planned(r);
    const Lines copies = CopyUsersSql(ase);
    ASSERT_EQ(copies.size(), 2u + 4 * 5);
    EXPECT_EQ(Lines(copies.begin() + 7, copies.begin() + 12),
              (Lines{"if exists (select 1 from tempdb..sysobjects where name = 'sales_users_new' and type = 'U')",
                     "    drop table tempdb..sales_users_new", "go",
                     "select * into tempdb..sales_users_new from sales..sysusers", "go"}));
    EXPECT_EQ(PlaceCopiesSql(ase)[13], "    exec sp_rename 'sales_users_new', 'sales_users'");
    const Lines restore = RestoreUsersSql(ase);
    EXPECT_EQ(restore[1],
              "if not exists (select 1 from tempdb..sysobjects where name = 'sales_alias' and type = 'U') or "
              "not exists (select 1 from tempdb..sysobjects where name = 'sales_users' and type = 'U') or not "
              "exists (select 1 from tempdb..sysobjects where name = 'sales_attrib' and type = 'U') or not "
              "exists (select 1 from tempdb..sysobjects where name = 'sales_grants' and type = 'U')");
    EXPECT_EQ(restore[3],
              "    raiserror 20001 'The copies of the users of sales in tempdb are missing: nothing is put back.'");
    EXPECT_EQ(Lines(restore.begin() + 6, restore.begin() + 8), (Lines{"begin tran", "select @e = 0"}));
    EXPECT_EQ(Lines(restore.begin() + 18, restore.begin() + 28),
              (Lines{"if @e = 0", "begin",
                     "    delete from sales..sysusers where suid > 2 or uid in (select gid from tempdb..sales_users "
                     "where suid > 2)",
                     "    select @e = @@error", "end", "if @e = 0", "begin",
                     "    insert into sales..sysusers select * from tempdb..sales_users where suid > 2 or uid in "
                     "(select gid from tempdb..sales_users where suid > 2)",
                     "    select @e = @@error", "end"}));
    EXPECT_EQ(Lines(restore.end() - 2, restore.end()), (Lines{"if @e = 0 commit tran else rollback tran", "go"}));
    EXPECT_EQ(DropCopiesSql(ase)[1], "    drop table tempdb..sales_alias");

    // SQL Server 2000's sysusers has computed columns: the others are named, in the same transaction.
    r = Request("SQL", 20000, "LD", {"restore database [x'y] from disk='/b.bak'"}, "x'y");
    r.keepUsers = true;
    const Lines mss = RestoreUsersSql(Planned(r));
    const auto has = [&mss](const std::string& line) { return std::find(mss.begin(), mss.end(), line) != mss.end(); };
    EXPECT_TRUE(has("    raiserror('The copies of the users of x''y in tempdb are missing: nothing is put back.', 16, 1)"));
    EXPECT_TRUE(has("select @c0 = isnull(@c0 + ',', '') + name from [x'y]..syscolumns where id = "
                    "object_id('[x''y]..sysusers') and iscomputed = 0 order by colid"));
    EXPECT_TRUE(has("    exec('insert into [x''y]..sysusers (' + @c0 + ') select ' + @c0 + ' from "
                    "tempdb.." + RetainedCopyName("x'y", MssRetainedTables()[0]) + " where uid > 2')"));
    // The users' role memberships come back with them, not the backup's of the same uids.
    EXPECT_TRUE(has("    delete from [x'y]..sysmembers where memberuid > 2"));
    EXPECT_TRUE(has("    exec('insert into [x''y]..sysmembers (' + @c1 + ') select ' + @c1 + ' from "
                    "tempdb.." + RetainedCopyName("x'y", MssRetainedTables()[1]) + " where memberuid > 2')"));
    EXPECT_EQ(std::count(mss.begin(), mss.end(), "begin tran"), 1);
    // Two databases never read each other's copies, however long their names.
    const std::string db30 = hostile::Padded("sales_", 30), twin = db30.substr(0, 29) + "z";
    for (const RetainedTable& t : AseRetainedTables()) {
        EXPECT_NE(RetainedCopyName(db30, t), RetainedCopyName(twin, t));
        EXPECT_LE(RetainedNewCopyName(db30, t).size(), 30u);
    }
    EXPECT_EQ(AllowUpdatesSql("SQL", "0"), (Lines{"exec sp_configure 'allow updates', 0", "reconfigure with override", "go"}));
    EXPECT_EQ(AllowUpdatesSql("SYB", "x")[0], "exec sp_configure 'allow updates', 0");
}

// A restore reads a set RESTORE HEADERONLY lists: the one it names, else the newest of its kind of the
// database it restores; a dated backup starts its file, an undated one appends.
TEST(DumpLoadPlan, SqlServerBackupSetsFromHeaderOnly) {
    const std::vector<Lines> header = {
        {"BackupName", "BackupType", "Position", "DatabaseName", "BackupFinishDate"},
        {"sales full", "1", "1", "sales", "2026-01-10 23:01:05.000"},
        {"sales log", "2", "2", "sales", "2026-01-11 12:00:00.000"},
        {"sales full", "1", "3", "sales", "2026-01-12 23:01:05.000"},
    };
    struct Case {
        std::string op;
        Lines lines;
        std::string restore, refusal;
    };
    const Case cases[] = {
        {"LD", {"Restore Database sales From DISK='/b/s.bak' WITH replace"},
         "Restore Database sales From DISK='/b/s.bak' WITH replace, FILE = 3", ""},
        {"LT", {"Restore Log sales From DISK='/b/s.bak'"}, "Restore Log sales From DISK='/b/s.bak' with FILE = 2", ""},
        {"LD", {"Restore Database sales From DISK='/b/s.bak' WITH FILE = 1, replace"},
         "Restore Database sales From DISK='/b/s.bak' WITH FILE = 1, replace", ""},
        {"LD", {"Restore Database sales From DISK='/b/s.bak' WITH file=2"}, "", "Backup set 2 of the file is no database backup."},
        {"LD", {"Restore Database sales From DISK='/b/s.bak' WITH file=9"}, "", "The file holds no backup set 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        DumpLoadRunPlan plan = Planned(Request("SQL", 20080, c.op, c.lines, "sales"));
        Lines read;
        ASSERT_TRUE(ReadDumpSql(plan, read).ok());
        EXPECT_EQ(read, Lines{"restore headeronly from DISK='/b/s.bak'"});
        BackupSet set;
        const Status st = ChooseBackupSet(plan, header, set);
        if (!c.refusal.empty()) {
            EXPECT_EQ(st.message(), c.refusal);
            continue;
        }
        ASSERT_TRUE(st.ok()) << st.message();
        ReadBackupSet(plan, set);
        EXPECT_EQ(plan.statement, Lines{c.restore});
    }
    // A file of another database's sets restores the newest of them; one of none fails.
    DumpLoadRunPlan other = Planned(Request("SQL", 20080, "LD", {"restore database copy from disk='/b/s.bak'"}, "copy"));
    BackupSet set;
    ASSERT_TRUE(ChooseBackupSet(other, header, set).ok());
    EXPECT_EQ(set.position, 3);
    EXPECT_EQ(ChooseBackupSet(other, {header[0], header[2]}, set).message(), "The backup file holds no database backup.");

    // A dated backup appends to its file as an undated one does: the log backups of one day to one
    // file stay one chain. Only the DBA's own INIT starts the file.
    const struct Dated {
        const char* op;
        std::string line, suffix, sent;
    } backups[] = {
        {"DT", "Backup Log sales TO DISK='/b/sales.trn'", "261217", "Backup Log sales TO DISK='/b/sales.trn.261217'"},
        {"DD", "Backup Database sales TO DISK='/b/s.bak'", "260112", "Backup Database sales TO DISK='/b/s.bak.260112'"},
        {"DD", "Backup Database sales TO DISK='/b/s.bak' WITH NOINIT", "260112",
         "Backup Database sales TO DISK='/b/s.bak.260112' WITH NOINIT"},
        {"DT", "Backup Log sales TO DISK='/b/sales.trn' WITH INIT", "261217",
         "Backup Log sales TO DISK='/b/sales.trn.261217' WITH INIT"},
        {"DD", "Backup Database sales TO DISK='/b/s.bak'", "", "Backup Database sales TO DISK='/b/s.bak'"},
    };
    for (const Dated& b : backups) {
        DumpLoadRequest dated = Request("SQL", 20080, b.op, {b.line}, "sales");
        dated.suffix = {b.suffix.empty() ? "" : "YYMMDD", b.suffix};
        EXPECT_EQ(Planned(dated).statement, Lines{b.sent}) << b.line;
    }
}

// BACKUP LOG WITH no_log and truncate_only went with SQL Server 2008: offered and run up to 2005 only.
TEST(DumpLoadPlan, BackupLogOptionsPerVersion) {
    EXPECT_EQ(MssBackupLogOptions(20000), (Lines{"no_log", "truncate_only", "no_truncate"}));
    EXPECT_EQ(MssBackupLogOptions(20050), (Lines{"no_log", "truncate_only", "no_truncate"}));
    EXPECT_EQ(MssBackupLogOptions(20080), Lines{"no_truncate"});
    EXPECT_EQ(MssBackupLogOptions(20190), Lines{"no_truncate"});
    for (const char* option : {"no_log", "truncate_only"}) {
        const Lines lines = {std::string("Backup Log sales TO DISK='/b/l.trn' WITH ") + option};
        DumpLoadRunPlan plan;
        EXPECT_TRUE(PlanDumpLoadRun(Request("SQL", 20050, "DT", lines, "sales"), plan).ok());
        EXPECT_EQ(PlanDumpLoadRun(Request("SQL", 20080, "DT", lines, "sales"), plan).message().rfind(
                      std::string("BACKUP LOG WITH ") + option + " was removed in SQL Server 2008", 0),
                  0u);
    }
}

// What a step's messages may say and leave it good.
TEST(DumpLoadPlan, ExcusedStepErrors) {
    EXPECT_TRUE(ExcusedStepError(PlanStep::EndSessions, "Msg 6106, Level 16, State 1: x"));
    EXPECT_TRUE(ExcusedStepError(PlanStep::EndSessions, "ORA-00031: session marked for kill"));
    EXPECT_FALSE(ExcusedStepError(PlanStep::EndSessions, "Msg 6102, Level 14, State 1: no permission"));
    EXPECT_TRUE(ExcusedStepError(PlanStep::Online, "Msg 5082, Level 16, State 1: Database 'a' is already online."));
    EXPECT_TRUE(ExcusedStepError(PlanStep::RebuildUser, "ORA-01918: user 'SCOTT' does not exist"));
    EXPECT_FALSE(ExcusedStepError(PlanStep::Load, "ORA-01918: user 'SCOTT' does not exist"));
    EXPECT_EQ(AseSizeMismatch(102400, 70000, 2), "Size Mismatch, Target DBSize: 100 MB, Source DBSize: 136 MB");
    EXPECT_EQ(AseSizeMismatch(102400, 20000, 2), "");
    EXPECT_EQ(HeaderSourcePages({"x", "This is a database dump of database ID 5, name 'a', from lsize=70000 y"}), 70000);
    // A refused login ends a dated load's search; the dump's own errors do not.
    EXPECT_TRUE(LoginRefused("Msg 4002, Level 14, State 1: Login failed."));
    EXPECT_TRUE(LoginRefused("ORA-01017: invalid username/password; logon denied"));
    EXPECT_TRUE(LoginRefused("ORA-28000: the account is locked"));
    EXPECT_FALSE(LoginRefused("Msg 8009, Level 16, State 1: Error encountered by Backup Server."));
    EXPECT_FALSE(LoginRefused("ORA-39001: invalid argument value"));
}

// The reads before a run: sizes in the server's own pages, the database asked for where the operation
// finds it (a load's database is offline or restoring: only the server's list is asked), each listed
// session killed only while it is still the one listed.
TEST(DumpLoadPlan, ReadsAndKillsOfTheSteps) {
    EXPECT_EQ(SizeQuerySql(Planned(Request("SYB", 157, "DD", {"Dump Database pubs TO '/d/p'"}, "pubs")))[0],
              "select 'size'=convert(numeric(19,0),(sum(b.size)-sum(curunreservedpgs(b.dbid,b.lstart,b."
              "unreservedpgs)))*(@@maxpagesize/1024.))");
    const DumpLoadRunPlan old = Planned(Request("SYB", 119, "LD", {"Load Database [it's] From '/d/p'"}, "it's"));
    // Before 12.5 every page is 2 KB and @@maxpagesize does not exist.
    EXPECT_EQ(SizeQuerySql(old), (Lines{"select convert(numeric(19,0),sum(b.size)*(2048/1024.)),2048/1024",
                                        "from master.dbo.sysusages b", "where b.dbid = db_id ('it''s')",
                                        "group by b.dbid "}));
    EXPECT_EQ(CheckDatabaseSql(old), Lines{"select distinct '1' from master..sysdatabases where name = 'it''s'"});
    EXPECT_EQ(CheckDatabaseSql(Planned(Request("SQL", 20000, "LT", {"Restore Log s From DISK='/l'"}, "s"))),
              Lines{"select distinct '1' from master..sysdatabases where name = 's'"});
    EXPECT_TRUE(SizeQuerySql(Planned(Request("SYB", 157, "DT", {"Dump Tran p TO '/d/t'"}, "p"))).empty());
    Lines refused;
    const Lines kills =
        EndSessionsSql(old, {{"12", "sa", "h1", "3342"}, {"x; shutdown", "u"}, {"14", "ann", "", "7"}}, &refused);
    EXPECT_EQ(kills[0], "if exists (select 1 from master..sysprocesses where spid = 12");
    EXPECT_EQ(std::count(kills.begin(), kills.end(), "go"), 2);
    EXPECT_EQ(refused, Lines{"x; shutdown u"});
    DumpLoadRequest ora = Request("ORA", 92, "I", {"FILE=/e/s.dmp", "FROMUSER=SCOTT"}, "SCOTT");
    ora.wholeUser = true;
    const DumpLoadRunPlan imp = Planned(ora);
    EXPECT_EQ(ListSessionsSql(imp), (Lines{"select sid,serial# ", "from v$session where USERNAME ='SCOTT';"}));
    EXPECT_EQ(EndSessionsSql(imp, {{"31", "7"}, {"1"}}), Lines{"alter system kill session '31,7';"});
}

// A dated load reads the newest dump of its file's pattern, found before anything else runs, not a
// dump of its own moment: the 03:00 restore of the 23:00 dump takes yesterday's 23:00.
TEST(DumpLoadPlan, ADatedLoadTakesTheNewestDumpOfItsPattern) {
    DumpLoadRequest r = Request("SQL", 20080, "LD", {"Restore Database sales From DISK='/b/s.bak' WITH replace"}, "sales");
    r.suffix = {"HHMI", "0300"};
    r.when = DateTime{2026, 1, 13, 3, 0, 0, 0};
    DumpLoadRunPlan plan = Planned(r);
    EXPECT_EQ(plan.steps.front(), PlanStep::FindDump);
    const DumpFilePattern pattern = DatedFilePattern(plan);
    EXPECT_EQ(pattern.directory, "/b/");
    EXPECT_EQ(pattern.prefix, "s.bak.");
    EXPECT_EQ(pattern.postfix, "");
    EXPECT_EQ(DumpDirectorySql(pattern.directory), Lines{"exec master..xp_dirtree '/b/', 1, 1"});
    struct Case {
        std::string tokens;
        Lines names;
        Lines values;  // newest due first
    };
    const Case cases[] = {
        // Later than 03:00 in the hour and minute is yesterday's.
        {"HHMI",
         {"s.bak.2200", "s.bak.2300", "s.bak.1300", "other.bak.2359", "s.bak.23x0"},
         {"2300", "2200", "1300"}},
        {"HHMI", {"s.bak.2300", "s.bak.0200", "s.bak.2500"}, {"0200", "2300"}},
        {"YYMMDD", {"s.bak.251231", "s.bak.260112", "s.bak.260111"}, {"260112", "260111", "251231"}},
        {"DDMMYY", {"s.bak.311225", "s.bak.120126", "s.bak.110126"}, {"120126", "110126", "311225"}},
        // A name of the day: the run's own day first, though it may hold last month's dump.
        {"DD", {"s.bak.12", "s.bak.13", "s.bak.31", "s.bak.13"}, {"13", "12", "31"}},
        {"HHMI", {"s.bak"}, {}},
    };
    for (const Case& c : cases) {
        DumpFilePattern p = pattern;
        p.digits = c.tokens.size();
        EXPECT_EQ(DatedDumpValues(p, c.tokens, c.names, r.when), c.values) << c.tokens << " " << c.names[0];
    }
    DateStatement(plan, "2300");
    EXPECT_EQ(plan.statement, Lines{"Restore Database sales From DISK='/b/s.bak.2300' WITH replace"});
    // The placeholder form, and an import's file; a dump dates nothing to find.
    r = Request("ORA", 92, "I", {"FILE=/exp/scott.$YYMMDD.dmp", "FROMUSER=SCOTT"}, "SCOTT");
    r.suffix = {"YYMMDD", "260113"};
    const DumpFilePattern imp = DatedFilePattern(Planned(r));
    EXPECT_EQ(imp.prefix + "|" + imp.postfix, "scott.|.dmp");
    r = Request("SQL", 20080, "DD", {"Backup Database sales TO DISK='/b/s.bak'"}, "sales");
    r.suffix = {"HHMI", "0300"};
    EXPECT_NE(Planned(r).steps.front(), PlanStep::FindDump);
}

// A dated dump is the one of this cycle by its own date: a name that comes round again (DD monthly,
// MMDD yearly, HHMI daily) may still hold the dump of the cycle before, which a load at 03:00 must not
// take for last night's. A day's leeway for a server keeping another clock; a name of the year never
// comes round.
TEST(DumpLoadPlan, ADatedDumpIsOfItsCycleByItsOwnDate) {
    const DateTime night{2026, 12, 18, 3, 0, 0, 0};
    const struct Case {
        std::string tokens, value;
        DateTime written, now;
        std::string due;  // DatedDumpDue
        bool thisCycle;
    } cases[] = {
        {"DD", "18", {2026, 11, 18, 23, 1, 0, 0}, night, "2026-12-18 00:00", false},
        {"DD", "18", {2026, 12, 18, 2, 10, 0, 0}, night, "2026-12-18 00:00", true},
        {"DD", "17", {2026, 12, 17, 23, 1, 0, 0}, night, "2026-12-17 00:00", true},
        {"DD", "17", {2026, 12, 16, 23, 30, 0, 0}, night, "2026-12-17 00:00", true},
        {"DD", "19", {2026, 11, 19, 23, 1, 0, 0}, night, "2026-11-19 00:00", true},
        {"DD", "31", {2026, 10, 31, 23, 1, 0, 0}, night, "2026-10-31 00:00", true},
        {"DD", "31", {2026, 8, 31, 23, 1, 0, 0}, night, "2026-10-31 00:00", false},
        {"MMDD", "0101", {2026, 1, 1, 0, 30, 0, 0}, {2027, 1, 1, 3, 0, 0, 0}, "2027-01-01 00:00", false},
        {"MMDD", "1231", {2026, 12, 31, 23, 1, 0, 0}, {2027, 1, 1, 3, 0, 0, 0}, "2026-12-31 00:00", true},
        {"MMDD", "0229", {2024, 2, 29, 23, 1, 0, 0}, {2027, 1, 1, 3, 0, 0, 0}, "2024-02-29 00:00", true},
        {"DDMMYY", "171226", {2026, 12, 17, 23, 1, 0, 0}, night, "2026-12-17 00:00", true},
        {"YYMMDD", "261217", {2025, 12, 17, 23, 1, 0, 0}, night, "2026-12-17 00:00", true},
        {"HHMI", "2300", {2026, 12, 17, 23, 1, 0, 0}, night, "2026-12-17 23:00", true},
        {"HHMI", "2300", {2026, 12, 16, 23, 1, 0, 0}, night, "2026-12-17 23:00", false},
        {"MM", "12", {2026, 12, 1, 2, 0, 0, 0}, night, "2026-12-01 00:00", true},
        {"MM", "12", {2025, 12, 1, 2, 0, 0, 0}, night, "2026-12-01 00:00", false},
        {"DD", "32", {2026, 12, 1, 2, 0, 0, 0}, night, "", false},
        {"YYMMDD", "261219", {2026, 12, 19, 2, 0, 0, 0}, night, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens + " " + c.value);
        const std::optional<DateTime> due = DatedDumpDue(c.tokens, c.value, c.now);
        EXPECT_EQ(due ? DumpDateText(*due) : "", c.due);
        EXPECT_EQ(DumpCycleProblem(c.tokens, c.value, c.written, c.now).empty(), c.thisCycle)
            << DumpCycleProblem(c.tokens, c.value, c.written, c.now);
    }
    EXPECT_EQ(DumpCycleProblem("DD", "18", {2026, 11, 18, 23, 1, 0, 0}, night),
              "written 2026-11-18 23:01, a cycle before 2026-12-18 00:00 its name stands for");
}

// The date a dump was written, as each server tells it: ASE's header line, SQL Server's
// BackupFinishDate, the creation date Data Pump's dump file header holds.
TEST(DumpLoadPlan, TheDateADumpWasWrittenAsEachServerTellsIt) {
    const struct Case {
        std::string text, date;
    } cases[] = {
        {"2026-12-17 23:01:05.000", "2026-12-17 23:01"},
        {"2026-12-17T23:01:05", "2026-12-17 23:01"},
        {"Dec 17 2026 11:01PM", "2026-12-17 23:01"},
        {"Dec  7 2026 12:05AM", "2026-12-07 00:05"},
        {"Jan  1 2026 10:00:00:000AM", "2026-01-01 10:00"},
        {"Thu Dec 17 23:01:05 2026", "2026-12-17 23:01"},
        {"Feb 29 2025 11:01PM", ""},
        {"lsize=20000 x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> d = ServerDateTime(c.text);
        EXPECT_EQ(d ? DumpDateText(*d) : "", c.date) << c.text;
    }
    const Lines header = {
        "Backup Server: 6.28.1.1: Dumpfile name 'pubs2263510B2A8 ' section number 1 mounted on disk file "
        "'/d/pubs2.dmp.17'",
        "This is a database dump of database ID 5, name 'pubs2', from Dec 17 2026 11:01PM. ASE version: "
        "Adaptive "
        "Server Enterprise/16.0. Backup Server version: Backup Server/16.0. Database page size is 2048.",
        "Database contains 51200 pages; checkpoint RID=(Rid pageid = 0x404; row num = 0xa); next object "
        "ID=3031."};
    EXPECT_EQ(DumpDateText(AseHeaderDumpDate(header).value_or(DateTime{})), "2026-12-17 23:01");
    EXPECT_EQ(
        DumpDateText(AseHeaderDumpDate({"This is a log dump of database ID 5, name 'pubs2', from Dec 18 "
                                        "2026 10:15AM. ASE version: x"})
                         .value_or(DateTime{})),
        "2026-12-18 10:15");
    EXPECT_FALSE(
        AseHeaderDumpDate({"This is a database dump of database ID 5, name 'sales', from lsize=20000 x"}));
    EXPECT_EQ(DumpDateText(DataPumpDumpDate({"dumpfile created Thu Dec 17 23:01:05 2026",
                                             "PL/SQL procedure successfully completed."})
                               .value_or(DateTime{})),
              "2026-12-17 23:01");
    EXPECT_FALSE(DataPumpDumpDate({"PL/SQL procedure successfully completed."}));
}

// Where nothing lists the dump's folder, a dated load reads one name a day: the run's day and the
// seven before it, newest first, each name once, across month and leap-year ends. A suffix naming an
// hour or minute gives none.
TEST(DumpLoadPlan, DatedLoadCandidatesAreTheDaysBeforeTheRun) {
    struct Case {
        std::string tokens;
        DateTime when;
        Lines values;
    };
    const DateTime morning{2026, 12, 17, 3, 0, 0, 0};
    const Case cases[] = {
        {"YYMMDD", morning, {"261217", "261216", "261215", "261214", "261213", "261212", "261211", "261210"}},
        {"yymmdd", morning, {"261217", "261216", "261215", "261214", "261213", "261212", "261211", "261210"}},
        {"DDMMYY", DateTime{2027, 1, 2, 0, 30, 0, 0},
         {"020127", "010127", "311226", "301226", "291226", "281226", "271226", "261226"}},
        {"MMDD", DateTime{2024, 3, 2, 1, 0, 0, 0}, {"0302", "0301", "0229", "0228", "0227", "0226", "0225", "0224"}},
        {"MMDDYY", DateTime{2025, 3, 1, 1, 0, 0, 0},
         {"030125", "022825", "022725", "022625", "022525", "022425", "022325", "022225"}},
        {"DD", morning, {"17", "16", "15", "14", "13", "12", "11", "10"}},
        // A month's or a year's suffix names one dump for many days.
        {"MM", DateTime{2026, 12, 3, 1, 0, 0, 0}, {"12", "11"}},
        {"YY", morning, {"26"}},
        {"HHMI", morning, {}},
        {"YYMMDDHH", morning, {}},
        {"MI", morning, {}},
        {"", morning, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DatedLoadCandidates(c.tokens, c.when), c.values) << c.tokens;
}

// A dated load that must find its dump by reading names (ASE, Data Pump) is refused, by the jobs
// window at saving and the agent at its run, when its suffix names a time; the folders the program
// lists (SQL Server, exp's) and dumps, which write the name, keep every suffix.
TEST(DumpLoadPlan, ADatedLoadNamingATimeIsRefusedWhereItsDumpCannotBeListed) {
    const Lines ase = {"Load Database pubs2 From '/d/pubs2.dmp'"};
    const Lines pump = {"USERID=system/********@orcl", "DIRECTORY=dpdir", "DUMPFILE=scott.dmp", "SCHEMAS=SCOTT"};
    const Lines classic = {"USERID=system/********@orcl", "FILE=/e/scott.dmp", "FROMUSER=SCOTT"};
    struct Case {
        std::string kind, op;
        Lines lines;
        std::string tokens;
        int version;
        bool refused;
    };
    const Case cases[] = {
        {"SYB", "LD", ase, "HHMI", 157, true},
        {"SYBASE", "LT", {"Load Tran pubs2 From '/d/pubs2.trn'"}, "YYMMDDHH", 0, true},
        {"ORA", "I", pump, "YYMMDDHHMI", 190, true},
        {"ORACLE", "I", pump, "HH", 0, true},
        // Data Pump reads a dump's header without importing from 10g Release 2 on.
        {"ORA", "I", pump, "YYMMDD", 101, true},
        {"SYB", "LD", ase, "YYMMDD", 157, false},
        {"ORA", "I", pump, "YYMMDD", 102, false},
        {"SYB", "LD", ase, "", 157, false},
        {"SYB", "DD", {"Dump Database pubs2 To '/d/pubs2.dmp'"}, "HHMI", 157, false},
        {"SQL", "LD", {"Restore Database s From DISK='/b/s.bak'"}, "HHMI", 20080, false},
        {"ORA", "I", classic, "HHMI", 190, false},
    };
    for (const Case& c : cases) {
        const std::string problem = DatedLoadProblem(c.kind, c.op, c.lines, c.tokens, c.version);
        EXPECT_EQ(!problem.empty(), c.refused) << c.kind << " " << c.op << " " << c.tokens << ": " << problem;
        if (c.refused && SuffixNamesTime(c.tokens))
            EXPECT_NE(problem.find("names the hour or minute"), std::string::npos) << problem;
    }
}

// A dated Data Pump import's probe: the server reads the header of the dated first file, in the
// directory its item or DIRECTORY= names (the dictionary's spelling), and the block fails unless it is
// a Data Pump dump; quotes in the name stay inside the literal.
TEST(DumpLoadPlan, ADataPumpProbeReadsTheDatedFilesHeader) {
    struct Case {
        Lines lines;
        std::string file, directory;
    };
    const Case cases[] = {
        {{"DIRECTORY=dpdir", "DUMPFILE=scott.dmp", "SCHEMAS=SCOTT"}, "scott.dmp.261216", "DPDIR"},
        {{"DUMPFILE=\"Dp Dir\":scott%U.dmp", "SCHEMAS=SCOTT"}, "scott01.dmp.261216", "Dp Dir"},
        {{"DUMPFILE=o'neil.dmp", "SCHEMAS=SCOTT"}, "o''neil.dmp.261216", "DATA_PUMP_DIR"},
    };
    for (const Case& c : cases) {
        DumpLoadRequest r = Request("ORA", 190, "I", c.lines, "SCOTT");
        r.suffix = {"YYMMDD", "261217"};
        DumpLoadRunPlan plan = Planned(r);
        DateStatement(plan, "261216");
        const Lines sql = DataPumpProbeSql(plan);
        ASSERT_EQ(sql.size(), 19u);
        EXPECT_EQ(sql[6], "  dbms_datapump.get_dumpfile_info('" + c.file + "', '" + c.directory +
                              "', info, kind);");
        EXPECT_EQ(sql[8], "    raise_application_error(-20001, '" + c.file + " is no Data Pump dump');");
        // The file's creation date printed, to take the dump by its own date.
        EXPECT_EQ(sql[0], "set serveroutput on");
        EXPECT_EQ(sql[13], "      dbms_output.put_line('dumpfile created ' || info(i).value);");
        EXPECT_EQ(sql.back(), "/");
    }
}

// A whole-user import drops its user only once the dump's read names it: imp imports its objects into
// the user, Data Pump processed object types and found every schema; a user missing from the dump,
// which both tools say only as a warning, or a read that names another user, drops nothing.
TEST(DumpLoadPlan, AWholeUserImportsReadMustNameTheUser) {
    const struct Case {
        const char* name;
        bool dataPump;
        Lines lines;
        bool named;
        std::string why;
    } cases[] = {
        {"imp: the user's objects",
         false,
         {"Export file created by EXPORT:V09.02.00 via conventional path",
          ". importing SCOTT's objects into SCOTT", "Import terminated successfully without warnings."},
         true,
         ""},
        {"imp: another user's objects into it", false, {". importing HR's objects into SCOTT"}, true, ""},
        {"imp: into another user", false, {". importing SCOTT's objects into SCOTTY"}, false, ""},
        {"imp: not in the dump",
         false,
         {"IMP-00034: Warning: FromUser \"SCOTT\" not found in export file",
          "Import terminated successfully with warnings."},
         false,
         "IMP-00034: Warning: FromUser \"SCOTT\" not found in export file"},
        {"imp: nothing read", false, {"Import terminated successfully without warnings."}, false, ""},
        {"impdp: its objects",
         true,
         {"Processing object type SCHEMA_EXPORT/USER", "Processing object type SCHEMA_EXPORT/TABLE/TABLE",
          "Job \"SYSTEM\".\"SYS_SQL_FILE_SCHEMA_01\" successfully completed at 03:00"},
         true,
         ""},
        {"impdp: not in the dump",
         true,
         {"ORA-39165: Schema SCOTT was not found.", "Processing object type SCHEMA_EXPORT/USER",
          "Job \"SYSTEM\".\"SYS_SQL_FILE_SCHEMA_01\" completed with 1 error(s) at 03:00"},
         false,
         "ORA-39165: Schema SCOTT was not found."},
        {"impdp: nothing processed",
         true,
         {"Job \"SYSTEM\".\"SYS_SQL_FILE_SCHEMA_01\" successfully completed"},
         false,
         ""},
    };
    for (const Case& c : cases) {
        std::string why = "left over";
        EXPECT_EQ(DumpReadNamesUser(c.lines, c.dataPump, "SCOTT", why), c.named) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// A dated dump or backup reads the file it writes first: an ASE transaction dump (ASE writes the file
// anew) as a load of it with headeronly, its dump options left out; a SQL Server backup by RESTORE
// HEADERONLY of its devices, unless the DBA's own INIT or NOINIT decides. A backup into a file of an
// earlier cycle starts it (INIT).
TEST(DumpLoadPlan, ADatedDumpReadsTheFileItWritesFirst) {
    const struct Case {
        std::string kind, op;
        Lines lines;
        std::string suffix;
        Lines read;  // empty: no read
    } cases[] = {
        {"SYB",
         "DT",
         {"Dump Tran pubs2 To '/d/p.trn' AT BS2 with compression = 1, retaindays = 3"},
         "YYMMDD",
         {"load Tran pubs2 from '/d/p.trn.261218' AT BS2 with headeronly"}},
        {"SYB",
         "DT",
         {"dump transaction pubs2", "  to '/d/a.trn'", "  stripe on '/d/b.trn'", "with standby_access"},
         "DD",
         {"load transaction pubs2", "  from '/d/a.trn.18'", "  stripe on '/d/b.trn.18' with headeronly"}},
        {"SYB", "DT", {"Dump Tran pubs2 To '/d/p.trn'"}, "", {}},
        {"SYB", "DD", {"Dump Database pubs2 To '/d/p.dmp'"}, "YYMMDD", {}},
        {"SQL",
         "DD",
         {"Backup Database pubs2 To DISK='/b/p.bak' WITH COMPRESSION"},
         "DD",
         {"restore headeronly from DISK='/b/p.bak.18'"}},
        {"SQL",
         "DT",
         {"Backup Log pubs2 To DISK='/b/a.trn', DISK='/b/b.trn' MIRROR TO DISK='/m/a.trn'"},
         "DD",
         {"restore headeronly from DISK='/b/a.trn.18', DISK='/b/b.trn.18'"}},
        {"SQL", "DD", {"Backup Database pubs2 To DISK='/b/p.bak' WITH INIT"}, "DD", {}},
        {"SQL", "DD", {"Backup Database pubs2 To DISK='/b/p.bak' WITH noinit, stats = 10"}, "DD", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        DumpLoadRequest r = Request(c.kind, c.kind == "SQL" ? 20080 : 157, c.op, c.lines, "pubs2");
        r.suffix = {c.suffix, c.suffix == "DD" ? "18" : c.suffix.empty() ? "" : "261218"};
        const DumpLoadRunPlan plan = Planned(r);
        EXPECT_EQ(ReadsWrittenFile(plan), !c.read.empty());
        const bool reads =
            std::find(plan.steps.begin(), plan.steps.end(), PlanStep::ReadDump) != plan.steps.end();
        EXPECT_EQ(reads, !c.read.empty()) << StepsText(plan);
        if (c.read.empty()) continue;
        Lines sql;
        ASSERT_TRUE(ReadDumpSql(plan, sql).ok());
        EXPECT_EQ(sql, c.read);
    }
    DumpLoadRequest r =
        Request("SQL", 20080, "DD", {"Backup Database pubs2 To DISK='/b/p.bak' WITH STATS = 5"}, "pubs2");
    r.suffix = {"DD", "18"};
    DumpLoadRunPlan plan = Planned(r);
    plan.startsFile = true;
    DateStatement(plan, "18");
    EXPECT_EQ(plan.statement, Lines{"Backup Database pubs2 To DISK='/b/p.bak.18' WITH STATS = 5, INIT"});
    // The newest set of the file decides; a set whose date does not read keeps the file as it is.
    const std::vector<Lines> sets = {{"BackupType", "Position", "BackupFinishDate"},
                                     {"1", "1", "2026-11-18 23:01:05.000"},
                                     {"2", "2", "2026-11-19 10:00:00.000"}};
    EXPECT_EQ(DumpDateText(NewestBackupSetFinished(sets).value_or(DateTime{})), "2026-11-19 10:00");
    EXPECT_FALSE(NewestBackupSetFinished({sets[0], sets[1], {"2", "3", "NULL"}}));
    EXPECT_EQ(
        DumpOverwriteProblem(Planned(Request("SYB", 157, "DT", {"Dump Tran pubs2 To '/d/p.trn'"}, "pubs2")),
                             "/d/p.trn.261218", {2026, 12, 18, 10, 0, 0, 0})
            .find("The dump file /d/p.trn.261218 holds a dump of pubs2 written 2026-12-18 10:00"),
        0u);
}

// A log restore naming no set applies the chain the file holds from the point the database was
// restored to: the sets it has had left out, the rest in order, each but the last WITH NORECOVERY.
// Sets after a gap are named, not applied; a file that starts after the restore point, or holds
// nothing new, restores nothing.
TEST(DumpLoadPlan, ALogRestoreAppliesTheChainTheDatabaseHasNotHad) {
    // Last night's full backup ended at LSN 1000; the day's log backups follow on from it.
    const std::vector<Lines> day = {
        {"BackupType", "Position", "DatabaseName", "BackupFinishDate", "FirstLSN", "LastLSN"},
        {"2", "1", "pubs2", "2026-12-18 10:00:00.000", "900", "41000000000000012300001"},
        {"2", "2", "pubs2", "2026-12-18 10:15:00.000", "41000000000000012300001",
         "41000000000000012400001"},
        {"2", "3", "pubs2", "2026-12-18 10:30:00.000", "41000000000000012400001",
         "41000000000000012500001"},
        {"2", "4", "pubs2", "2026-12-18 10:45:00.000", "41000000000000012500001",
         "41000000000000012600001"},
    };
    std::vector<Lines> gap = day;
    gap.erase(gap.begin() + 3);
    struct Case {
        const char* name;
        std::vector<Lines> rows;
        std::string restored;
        std::vector<int> chain, left;
        std::string refusal;
    } cases[] = {
        {"after last night's full backup", day, "1000", {1, 2, 3, 4}, {}, ""},
        {"after the 10:15 set", day, "41000000000000012400001", {3, 4}, {}, ""},
        {"a set missing", gap, "1000", {1, 2}, {4}, ""},
        {"all in already",
         day,
         "41000000000000012600001",
         {},
         {},
         "Every log backup of the file is in pubs2 already"},
        {"the file starts later",
         {day[0], day[3], day[4]},
         "1000",
         {},
         {},
         "The log backups of the file begin at LSN 41000000000000012400001 (set 3), after LSN 1000"},
        {"no restore point", day, "", {}, {}, "The server's restore history has no record"},
        {"no LSNs",
         {{"BackupType", "Position", "DatabaseName"}, {"2", "1", "pubs2"}},
         "1000",
         {},
         {},
         "Log backup set 1 of the file did not read with its LSNs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpLoadRunPlan plan = Planned(Request(
            "SQL", 20080, "LT", {"Restore Log pubs2 From DISK='/b/p.trn' WITH NORECOVERY"}, "pubs2"));
        std::vector<BackupSet> chain, left;
        const Status st = ChooseLogChain(plan, c.rows, c.restored, chain, left);
        if (!c.refusal.empty()) {
            EXPECT_EQ(st.message().rfind(c.refusal, 0), 0u) << st.message();
            EXPECT_TRUE(chain.empty());
            continue;
        }
        ASSERT_TRUE(st.ok()) << st.message();
        std::vector<int> positions, after;
        for (const BackupSet& s : chain) positions.push_back(s.position);
        for (const BackupSet& s : left) after.push_back(s.position);
        EXPECT_EQ(positions, c.chain);
        EXPECT_EQ(after, c.left);
    }
    EXPECT_EQ(
        RestoredLsnSql(Planned(Request("SQL", 20000, "LT", {"Restore Log [o'x] From DISK='/b/p'"}, "o'x"))),
        (Lines{"select top 1 convert(varchar(40), b.last_lsn)",
               "from msdb..restorehistory r, msdb..backupset b",
               "where r.backup_set_id = b.backup_set_id and r.destination_database_name = 'o''x'",
               "order by r.restore_history_id desc"}));
    // The statements sent: each set in a batch of its own; the DBA's RECOVERY or STANDBY only on the last.
    const struct Sent {
        std::string line;
        Lines expected;
    } sent[] = {
        {"Restore Log pubs2 From DISK='/b/p.trn' WITH NORECOVERY",
         {"Restore Log pubs2 From DISK='/b/p.trn' WITH NORECOVERY, FILE = 3", "go",
          "Restore Log pubs2 From DISK='/b/p.trn' WITH NORECOVERY, FILE = 4"}},
        {"Restore Log pubs2 From DISK='/b/p.trn' WITH STANDBY = '/u/undo.dat', STATS = 10",
         {"Restore Log pubs2 From DISK='/b/p.trn' WITH STATS = 10, NORECOVERY, FILE = 3", "go",
          "Restore Log pubs2 From DISK='/b/p.trn' WITH STANDBY = '/u/undo.dat', STATS = 10, FILE = 4"}},
        {"Restore Log pubs2 From DISK='/b/p.trn'",
         {"Restore Log pubs2 From DISK='/b/p.trn' with NORECOVERY, FILE = 3", "go",
          "Restore Log pubs2 From DISK='/b/p.trn' with FILE = 4"}},
    };
    for (const Sent& c : sent) {
        DumpLoadRunPlan plan = Planned(Request("SQL", 20080, "LT", {c.line}, "pubs2"));
        std::vector<BackupSet> chain, left;
        ASSERT_TRUE(ChooseLogChain(plan, day, "41000000000000012400001", chain, left).ok());
        ReadLogChain(plan, chain);
        EXPECT_EQ(plan.statement, c.expected) << c.line;
    }
}

// A dated ASE transaction dump job run more often than its file's name changes would write each dump
// over the one before: refused at saving, naming a suffix of the hour and minute. Dumps of the
// database, other servers, a time suffix, or a job that runs once keep every schedule.
TEST(DumpLoadPlan, ATransactionDumpRunMoreOftenThanItsFileNameChangesIsRefused) {
    const struct Case {
        std::string kind, op, tokens;
        std::optional<int> gap;
        bool refused;
    } cases[] = {
        {"SYB", "DT", "YYMMDD", 15, true},       {"SYBASE", "DT", "DD", 60, true},
        {"SYB", "DT", "YYMMDD", 24 * 60, false}, {"SYB", "DT", "YYMMDDHH", 15, true},
        {"SYB", "DT", "YYMMDDHH", 60, false},    {"SYB", "DT", "YYMMDDHHMI", 15, false},
        {"SYB", "DT", "MM", 7 * 24 * 60, true},  {"SYB", "DT", "YYMMDD", std::nullopt, false},
        {"SYB", "DD", "YYMMDD", 15, false},      {"SQL", "DT", "YYMMDD", 15, false},
        {"SYB", "DT", "", 15, false},
    };
    for (const Case& c : cases) {
        const std::string problem = DatedDumpScheduleProblem(c.kind, c.op, c.tokens, c.gap);
        EXPECT_EQ(!problem.empty(), c.refused) << c.kind << " " << c.op << " " << c.tokens << ": " << problem;
    }
    EXPECT_EQ(DatedDumpScheduleProblem("SYB", "DT", "YYMMDD", 15),
              "The job runs every 15 minutes, but its dump's date suffix YYMMDD names one file for a day: "
              "ASE writes a dump file anew, so each transaction dump would replace the one before, which a "
              "load needs. Choose a suffix naming the hour and minute (YYMMDDHHMI), or run the job no more "
              "often than its suffix names.");
}
