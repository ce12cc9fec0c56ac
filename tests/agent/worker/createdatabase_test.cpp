// Create-database statements from the listing rows of ASE, SQL Server and Oracle, and the
// listing scripts themselves.
#include "agent/worker/createdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "common/sqltext/sqltext.h"
#include "tests/support/hostile/injection.h"

using Lines = std::vector<std::string>;

namespace {

// (device, segment map, size) rows of database "db" as the ASE listing gives them.
FieldRows Ase(const std::vector<std::array<std::string, 3>>& fragments) {
    FieldRows rows;
    for (size_t i = 0; i < fragments.size(); ++i)
        rows.push_back({std::to_string(i + 1), "db", fragments[i][2], fragments[i][0], fragments[i][1]});
    return rows;
}

}  // namespace

TEST(CreateDatabaseTest, AseFragments) {
    const Lines head = {"use master", "go", "create database db"};
    auto with = [&](Lines tail) {
        Lines all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::vector<std::pair<FieldRows, Lines>> cases = {
        {Ase({{"d1", "3", "100"}, {"d2", "4", "50"}}), with({"\ton d1 = 100", "\tlog on d2 = 50"})},
        {Ase({{"d1", "3", "100"}, {"d1", "4", "50"}}),
         with({"\ton d1 = 100", "\tlog on d1 = 50", "\twith override"})},
        {Ase({{"d1", "7", "6"}}), with({"\ton d1 = 6"})},
        {Ase({{"d1", "7", "10"}, {"d2", "3", "20"}}),
         with({"\ton d1 = 10", "\t,d2 = 20", "\twith override"})},
        {Ase({{"d1", "3", "100"}, {"d2", "4", "50"}, {"d3", "4", "50"}}),
         with({"\ton d1 = 100", "\tlog on d2 = 50", "go", "alter database db", "\tlog on d3 = 50"})},
        {Ase({{"d1", "3", "100"}, {"d2", "4", "50"}, {"d1", "3", "100"}}),
         with({"\ton d1 = 100", "\tlog on d2 = 50", "\t,d1 = 100"})},
        {{}, {}},
    };
    for (const auto& [rows, lines] : cases) EXPECT_EQ(AseCreateLines(rows), lines) << rows.size();
    EXPECT_EQ(AseSegmentLines({{"seg1", "d1"}, {"seg1", "d2"}, {"o'x", "d3"}}, "db"),
              (Lines{"exec sp_addsegment 'seg1','db','d1'", "go", "exec sp_extendsegment 'seg1','db','d2'",
                     "go", "exec sp_addsegment 'o''x','db','d3'", "go"}));
    EXPECT_NE(AseSegmentSql("SYB160", "a b").find("from [a b]..syssegments"), std::string::npos);
    EXPECT_NE(AseSegmentSql("SYB160", "a b").find("and db.name = 'a b'"), std::string::npos);
}

TEST(CreateDatabaseTest, SqlServerFiles) {
    // srnum, db, MB, logical, filegroup, maxsize pages, growth, physical, status
    const FieldRows rows = {
        {"1", "sales", "3", "sales_dat", "PRIMARY", "-1", "10", "C:\\d\\sales.mdf", "1048578"},
        {"2", "sales", "0", "tiny", "PRIMARY", "-1", "10", "C:\\d\\t.ndf", "2"},
        {"3", "sales", "1", "sales_log", "NULL", "1280", "128", "C:\\d\\sales.ldf", "66"},
        {"4", "sales", "2", "fixed", "DATA2", "0", "0", "C:\\d\\f.ndf", "2"},
        {"5", "sales", "0", "tinylog", "NULL", "-1", "10", "C:\\d\\tl.ldf", "66"},
    };
    EXPECT_EQ(SqlServerCreateLines(rows), (Lines{"use master",
                                                 "go",
                                                 "create database sales",
                                                 "on PRIMARY",
                                                 "(",
                                                 "NAME='sales_dat',",
                                                 "FILENAME='C:\\d\\sales.mdf',",
                                                 "SIZE=3MB,",
                                                 "MAXSIZE=UNLIMITED,",
                                                 "FILEGROWTH=10%)",
                                                 "on PRIMARY",
                                                 "log on ",
                                                 "(",
                                                 "NAME='sales_log',",
                                                 "FILENAME='C:\\d\\sales.ldf',",
                                                 "SIZE=1MB,",
                                                 "MAXSIZE=10MB,",
                                                 "FILEGROWTH=1MB)",
                                                 "on DATA2",
                                                 "(",
                                                 "NAME='fixed',",
                                                 "FILENAME='C:\\d\\f.ndf',",
                                                 "SIZE=2MB,",
                                                 "FILEGROWTH=0)"}));
    const Lines script = CreateListingScript("SQL", "o'db", 2, "");
    EXPECT_EQ(script[0], "create table #temp_dev2");
    EXPECT_NE(
        std::find(script.begin(), script.end(),
                  "[o'db]..sysfiles f left outer join [o'db]..sysfilegroups g on f.groupid = g.groupid"),
        script.end());
    EXPECT_NE(std::find(script.begin(), script.end(), "where d.name ='o''db'"), script.end());
    const Lines ase = CreateListingScript("SYB", "pubs2", 3, "");
    EXPECT_NE(std::find(ase.begin(), ase.end(), "'dbsize'= s.size * @@maxpagesize / 1048576,"), ase.end());
    EXPECT_NE(std::find(ase.begin(), ase.end(), "and b.dbid = db_id('pubs2')"), ase.end());
}

TEST(CreateDatabaseTest, OracleGroupsAndSettings) {
    const OracleLogGroups groups =
        OracleLogLines({{"1", "/u/a.log", "50"}, {"1", "/u/b.log", "50"}, {"2", "/u/c.log", "50"}}, "ORCL");
    EXPECT_EQ(groups.lines,
              (Lines{"CREATE DATABASE ORCL", "LOGFILE", "GROUP 1 ('/u/a.log','/u/b.log') SIZE 50M,"}));
    std::vector<std::string> asked;
    const CatalogScript settings =
        OracleSettingLines(groups, [&](const std::string& sql, CatalogRows& rows, std::string&) {
            asked.push_back(sql);
            if (sql.find("v$nls_parameters") != std::string::npos)
                rows = {{"NLS_CHARACTERSET", "AL32UTF8"}, {"NLS_NCHAR_CHARACTERSET", "AL16UTF16"}};
            else if (sql.find("'SYSTEM'") != std::string::npos)
                rows = {{"/u/system01.dbf", "500", "YES"}, {"/u/system02.dbf", "100", "NO"}};
            else if (sql.find("dba_temp_files") != std::string::npos)
                rows = {{"/u/temp01.dbf", "20", "NO", "0", "0", "TEMP"}};
            return true;
        });
    ASSERT_TRUE(settings.ok);
    EXPECT_EQ(
        settings.lines,
        (Lines{
            "GROUP 2 ('/u/c.log') SIZE 50M", "maxlogfiles 5", "maxlogmembers 5", "maxloghistory 1",
            "maxdatafiles 100", "maxinstances 1", "character set AL32UTF8",
            "national character set AL16UTF16",
            "DATAFILE '/u/system01.dbf' SIZE 500M reuse AUTOEXTEND ON NEXT XXX MAXSIZE UNLIMITED    "
            ",'/u/system02.dbf' SIZE 100M reuse AUTOEXTEND OFF ",
            "",
            "DEFAULT TEMPORARY TABLESPACE TEMP TEMPFILE '/u/temp01.dbf' SIZE 20M reuse AUTOEXTEND OFF "}));
    for (const std::string& sql : asked) EXPECT_EQ(sql.find(';'), std::string::npos) << sql;
    const CatalogScript failed =
        OracleSettingLines(groups, [](const std::string&, CatalogRows&, std::string& error) {
            error = "ORA-00942: table or view does not exist";
            return false;
        });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.lines.size(), 6u);
}

// From ASE 15.0 every device's pages start at 0: the pre-15 page-range join would match a fragment
// to every large device, numbered 0. The job's version picks the join and the device number; the
// versions before 15.0 keep the page range.
TEST(CreateDatabaseTest, AseFragmentsJoinTheirDeviceAsTheJobsVersionDoes) {
    struct Case {
        const char* type;
        const char* number;
        const char* join;
    } cases[] = {
        {"SYB160", "'vdevno'=d.vdevno, ", "where s.vdevno = d.vdevno"},
        {"SYB150", "'vdevno'=d.vdevno, ", "where s.vdevno = d.vdevno"},
        {"SYB125", "'vdevno'=d.low/16777216, ", "where s.vstart between d.low and d.high"},
        {"SYB0", "'vdevno'=d.low/16777216, ", "where s.vstart between d.low and d.high"},
    };
    for (const Case& c : cases) {
        const Lines ase = CreateListingScript(c.type, "sales", 3, "");
        EXPECT_NE(std::find(ase.begin(), ase.end(), c.number), ase.end()) << c.type;
        EXPECT_NE(std::find(ase.begin(), ase.end(), c.join), ase.end()) << c.type;
        const bool other = std::find(ase.begin(), ase.end(), std::string(c.join).find("vdevno") != std::string::npos
                                                                 ? "where s.vstart between d.low and d.high"
                                                                 : "where s.vdevno = d.vdevno") != ase.end();
        EXPECT_FALSE(other) << c.type;
    }
}

// The options script of the agent as the server's version takes it: sp_dboption is gone from SQL
// Server 2012, where "alter database ... set" sets the same option; ASE and older SQL Servers keep
// sp_dboption.
TEST(CreateDatabaseTest, OptionsScriptFollowsTheJobsVersion) {
    auto query = [](const std::string& sql, CatalogRows& rows, std::string&) {
        rows.clear();
        if (sql.find("'D'") != std::string::npos) rows = {{"1024", "read only"}, {"8", "trunc. log on chkpt."}};
        else if (sql.find("'D2'") != std::string::npos) rows = {};
        else if (sql.find("status2") != std::string::npos) rows = {{"0"}};
        else if (sql.find("status") != std::string::npos) rows = {{"1032"}};
        return true;
    };
    struct Case {
        const char* type;
        Lines set;
    } cases[] = {
        {"SQL20190", {"alter database sales set READ_ONLY", "go"}},
        {"SQL20120", {"alter database sales set READ_ONLY", "go"}},
        {"SQL20080", {"exec sp_dboption N'sales',N'read only',true", "go"}},
        {"SQL20000", {"exec sp_dboption N'sales',N'read only',true", "go"}},
        {"SYB160", {"exec sp_dboption 'sales','read only',true", "go"}},
    };
    for (const Case& c : cases) {
        const CatalogScript script = BuildOptionsScript(c.type, {"sales"}, query);
        ASSERT_TRUE(script.ok) << c.type;
        Lines expected = c.set;
        for (const char* l : {"use sales", "go", "checkpoint", "go", "use master", "go"}) expected.push_back(l);
        EXPECT_EQ(script.lines, expected) << c.type;
    }
}

// Read only, single user and offline are set last and in that order, whatever their bits: a read-only
// database refuses a later option (Msg 5004), an offline one every statement (Msg 942); nothing uses
// a database the script leaves offline.
TEST(CreateDatabaseTest, OptionsScriptSetsTheClosingOptionsLast) {
    auto query = [](const std::string& sql, CatalogRows& rows, std::string&) {
        rows.clear();
        if (sql.find("'D'") != std::string::npos)
            rows = {{"4", "select into/bulkcopy"}, {"512", "offline"},      {"1024", "read only"},
                    {"2048", "dbo use only"},      {"4096", "single user"}, {"8", "trunc. log on chkpt."}};
        else if (sql.find("'D2'") != std::string::npos)
            rows = {{"1", "abort tran on log full"}};
        else if (sql.find("status2") != std::string::npos)
            rows = {{sql.find("'sales'") != std::string::npos ? "1" : "0"}};
        else if (sql.find("'sales'") != std::string::npos)
            rows = {{"5644"}};  // 4096 + 1024 + 512 + 8 + 4
        else
            rows = {{"1028"}};  // 1024 + 4
        return true;
    };
    const CatalogScript ase = BuildOptionsScript("SYB160", {"sales", "hr"}, query);
    ASSERT_TRUE(ase.ok);
    EXPECT_EQ(ase.lines, (Lines{"exec sp_dboption 'sales','select into/bulkcopy',true", "go",
                                "exec sp_dboption 'sales','abort tran on log full',true", "go",
                                "exec sp_dboption 'sales','read only',true", "go",
                                "exec sp_dboption 'sales','single user',true", "go",
                                "exec sp_dboption 'sales','offline',true", "go",
                                // Left online: its checkpoint makes the options take.
                                "exec sp_dboption 'hr','select into/bulkcopy',true", "go",
                                "exec sp_dboption 'hr','read only',true", "go", "use hr", "go",
                                "checkpoint", "go", "use master", "go"}));
    const CatalogScript mss = BuildOptionsScript("SQL20190", {"sales"}, query);
    ASSERT_TRUE(mss.ok);
    EXPECT_EQ(mss.lines,
              (Lines{"alter database sales set RECOVERY BULK_LOGGED", "go",
                     "-- abort tran on log full: no ALTER DATABASE form on this SQL Server version",
                     "alter database sales set READ_ONLY", "go", "alter database sales set SINGLE_USER",
                     "go", "alter database sales set OFFLINE", "go"}));
}

// A database or owner outside Latin1 names itself on SQL Server: the owner and status reads and the
// owner line they write are N'..' there, so the database is found and its owner set.
TEST(CatalogScripts, DatabasesAndOwnersOutsideLatin1AreUnicodeLiteralsOnSqlServer) {
    const std::string db = "\u9500'\u552e", owner = "\u7ba1\u7406\u5458";
    EXPECT_EQ(OwnerSql("SQL", db).substr(OwnerSql("SQL", db).rfind('\n') + 1),
              "where d.name =N'\u9500''\u552e'");
    EXPECT_EQ(MasterOwnerSql("SQL", db), "select suser_name(d.suid) \nfrom master..sysdatabases d\nwhere d.name =N'\u9500''\u552e'");
    EXPECT_EQ(StatusSql("SQL", db, "status"), "select status from master..sysdatabases where name = N'\u9500''\u552e'");
    EXPECT_EQ(StatusSql("SYB", db, "status2"), "select status2 from master..sysdatabases where name = '\u9500''\u552e'");
    std::vector<std::string> asked;
    const CatalogScript script = BuildOwnerScript("SQL", {db}, [&](const std::string& sql, CatalogRows& rows,
                                                                     std::string&) {
        asked.push_back(sql);
        rows = sql.rfind("select", 0) == 0 ? CatalogRows{{owner}} : CatalogRows{};
        return true;
    });
    ASSERT_TRUE(script.ok) << script.error;
    EXPECT_NE(std::find(script.lines.begin(), script.lines.end(), "exec sp_changedbowner N'" + owner + "'"),
              script.lines.end());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], OwnerSql("SQL", db));
}

// A login or database name holding a line isql or osql reads as a command of its own never reaches
// the owners script: that owner or database is left out, a comment naming it, and the others stay.
TEST(CatalogScripts, AnOwnerWithAGoLineIsLeftOutNamed) {
    const std::string owner = "ops\ngo\nexec sp_addsrvrolemember ops2, sysadmin\ngo\n--";
    const std::string db = "t\ngo\ndrop database prod\ngo\n--";
    for (const char* type : {"SYB160", "SQL20080"}) {
        SCOPED_TRACE(type);
        const CatalogScript script = BuildOwnerScript(
            type, {"sales", db, "hr"}, [&](const std::string& sql, CatalogRows& rows, std::string&) {
                rows.clear();
                if (sql.rfind("select", 0) == 0)
                    rows = {{sql.find("'sales'") != std::string::npos ? owner : "hr_dbo"}};
                return true;
            });
        ASSERT_TRUE(script.ok) << script.error;
        EXPECT_EQ(hostile::ScriptFaults(script.lines, hostile::ScriptReader::IsqlOsql, {owner, db}),
                  Lines{});
        const Lines expected = {
            "use sales",
            "go",
            "-- the owner of sales left out: \"ops\\ngo\\nexec sp_addsrvrolemember ops2, "
            "sysadmin\\ngo\\n--\" holds a line that isql, osql or sqlplus reads as a command of "
            "its own (\"go\"), which would run the rest as a statement of its own: refused.",
            "-- the database left out: \"t\\ngo\\ndrop database prod\\ngo\\n--\" holds a line "
            "that isql, osql or sqlplus reads as a command of its own (\"go\"), which would run "
            "the rest as a statement of its own: refused.",
            "use hr",
            "go",
            "exec sp_changedbowner " + SqlLiteral(type, "hr_dbo"),
            "go"};
        EXPECT_EQ(script.lines, expected);
    }
}
