// Oracle users, roles and tablespaces through the stub driver registered as the Oracle driver: the
// explorer's form next to the schema window's, the 9i and 8i column lists, sizes past 2 GB, and the
// user files readable by their owner alone.
#include "schema/orausers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files/files.h"
#include "schema/oradatabase.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/orausercatalogue.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Row = std::vector<std::optional<std::string>>;

DdlSelection Select(const std::string& kind, const std::string& mode, const std::string& name) {
    DdlSelection selection;
    selection.kind = kind;
    selection.mode = mode;
    selection.name = name;
    return selection;
}

const std::vector<std::string> kUserDefs = {"username VARCHAR(30)",
                                             "account_status VARCHAR(32)",
                                             "default_tablespace VARCHAR(30)",
                                             "temporary_tablespace VARCHAR(30)",
                                             "profile VARCHAR(30)",
                                             "password VARCHAR(30)"};

std::string UserScript(const std::string& rolesSelect, const std::string& objectSelect) {
    return StubRule(Literal("from dba_users\nwhere username = 'SCOTT'"),
                    {{kUserDefs, {{"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "F894844C34402B67"}}}}) +
           StubRule(Literal("from dba_users\norder by 1"),
                    {{kUserDefs,
                      {{"OPS$JOE", "EXPIRED & LOCKED", "USERS", "TEMP", "DEFAULT", "EXTERNAL"},
                       {"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "F894844C34402B67"}}}}) +
           StubRule(Literal("from dba_ts_quotas\nwhere username = 'SCOTT'"),
                    {{{"tablespace_name VARCHAR(30)", "max_bytes BIGINT"},
                      {{"DATA", "3221225472"}, {"SMALL", "1572864"}, {"USERS", "-1"}}}}) +
           StubRule(Literal("from dba_ts_quotas"),
                    {{{"tablespace_name VARCHAR(30)", "max_bytes BIGINT"}, {}}}) +
           StubRule(Literal(rolesSelect + "\nfrom dba_role_privs\nwhere grantee = 'SCOTT'"),
                    {{{"kind VARCHAR(10)", "granted_role VARCHAR(30)", "admin_option VARCHAR(3)",
                       "default_role VARCHAR(3)"},
                      {{"ROLE", "CONNECT", "NO", "YES"},
                       {"ROLE", "RESOURCE", "YES", "NO"},
                       {"PRIVILEGE", "CREATE VIEW", "NO", "NO"}}}}) +
           StubRule("^" + Literal(objectSelect) + "[\\s\\S]*from dba_tab_privs p[\\s\\S]*grantee = 'SCOTT'",
                    {{{"owner VARCHAR(30)", "table_name VARCHAR(30)", "privilege VARCHAR(40)",
                       "grantable VARCHAR(3)", "hierarchy VARCHAR(3)", "type VARCHAR(24)"},
                      {{"HR", "EMP", "SELECT", "NO", "NO", "-"}}}}) +
           StubRule("from dba_", {{{"x VARCHAR(30)"}, {}}}) + StubOkRest();
}

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

}  // namespace

TEST(OracleSizes, QuotasAndIdentifiedClauses) {
    struct Case {
        long long bytes;
        std::string text;
    } cases[] = {{-1, "UNLIMITED"},  {0, "0M"},       {524288, "512K"},
                 {1572864, "1536K"}, {5242880, "5M"}, {3221225472LL, "3072M"}};
    for (const Case& c : cases) EXPECT_EQ(OraQuotaText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(OraIdentifiedClause("EXTERNAL", "", "MARBLEOX"), "IDENTIFIED EXTERNALLY");
    EXPECT_EQ(OraIdentifiedClause("GLOBAL", "", "MARBLEOX"), "IDENTIFIED GLOBALLY");
    EXPECT_EQ(OraIdentifiedClause("", "", "MARBLEOX"), "IDENTIFIED BY MARBLEOX");
    EXPECT_EQ(OraIdentifiedClause("AB'CD", "", "MARBLEOX"), "IDENTIFIED BY VALUES 'AB''CD'");
}

TEST(OracleDictionarySql, NamesAreLiteralsInEveryRead) {
    using Sql = std::vector<std::string>;
    struct Case {
        Sql sql, expected;
    } cases[] = {
        {OraUsersSql("O'Brien", "CREATE", 80),
         {"select username,account_status,default_tablespace,", "temporary_tablespace,profile,password",
          "from dba_users", "where username = 'O''Brien'", "order by 1"}},
        {OraUsersSql("O'Brien", "CREATE", 92),
         {"select username,account_status,default_tablespace,",
          "temporary_tablespace,profile,password,external_name", "from dba_users",
          "where username = 'O''Brien'", "order by 1"}},
        {OraUsersSql("O'Brien", "SHOW", 190), {"select username", "from dba_users", "order by 1"}},
        {OraQuotasSql("O'Brien", 92),
         {"select tablespace_name,max_bytes", "from dba_ts_quotas", "where username = 'O''Brien'",
          "order by 1"}},
        // From 10g the view keeps the quotas on dropped tablespaces, which no statement can give again.
        {OraQuotasSql("O'Brien", 102),
         {"select tablespace_name,max_bytes", "from dba_ts_quotas", "where username = 'O''Brien'",
          "and dropped = 'NO'", "order by 1"}},
        {OraGranteeGrantsSql("R'1", 81),
         {"select 'ROLE',granted_role,admin_option,default_role", "from dba_role_privs", "where grantee = 'R''1'",
          "union all", "select 'PRIVILEGE',privilege,admin_option,'NO'", "from dba_sys_privs",
          "where grantee = 'R''1'", "order by 1 desc,2"}},
        {OraObjectGrantsSql("R'1", 92),
         {"select p.owner,p.table_name,p.privilege,p.grantable,p.hierarchy,nvl(o.object_type,'-')",
          "from dba_tab_privs p, dba_objects o", "where p.grantee = 'R''1'",
          "and o.owner (+) = p.owner and o.object_name (+) = p.table_name and o.object_type (+) = "
          "'DIRECTORY'",
          "order by 1,2,3"}},
        {OraRoleSql("R'1", 81), {"select role,password_required", "from dba_roles", "where role = 'R''1'"}},
        {OraRoleSql("R'1", 122),
         {"select r.role,r.password_required,a.schema,a.package",
          "from dba_roles r, dba_application_roles a", "where a.role (+) = r.role", "and r.role = 'R''1'"}},
        {OraRoleSql("R'1", 180),
         {"select r.role,r.password_required,a.schema,a.package,r.external_name",
          "from dba_roles r, dba_application_roles a", "where a.role (+) = r.role", "and r.role = 'R''1'"}},
        {OraTablespacesSql("T'S", "DROP"),
         {"select tablespace_name,contents", "from dba_tablespaces", "where tablespace_name = 'T''S'",
          "order by 1"}},
        {OraTablespacesSql("T'S", "SHOW"),
         {"select tablespace_name,contents", "from dba_tablespaces", "order by 1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sql, c.expected) << c.expected[0];
}

TEST(OracleUser, ExplorerFormOn9iAnd8i) {
    struct Case {
        std::string profile, rolesSelect, objectSelect;
    } cases[] = {{"ORA92", "select 'ROLE',granted_role,admin_option,default_role",
                  "select p.owner,p.table_name,p.privilege,p.grantable,p.hierarchy"},
                 {"ORA81", "select 'ROLE',granted_role,admin_option,default_role",
                  "select p.owner,p.table_name,p.privilege,p.grantable,'NO'"}};
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(UserScript(c.rolesSelect, c.objectSelect));
        TestHost host(ServerOf(c.profile, ""), DdlSettings::Explorer(""));
        host.selection = Select("USER", "CREATE", "SCOTT");
        ASSERT_TRUE(ScriptOraUser(host).ok());
        EXPECT_EQ(Text(host.output),
                  "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67'\n"
                  "DEFAULT TABLESPACE USERS\nTEMPORARY TABLESPACE TEMP\n"
                  "QUOTA 3072M ON DATA\nQUOTA 1536K ON SMALL\nQUOTA UNLIMITED ON USERS\n"
                  "PROFILE DEFAULT\nACCOUNT UNLOCK\n/\nGRANT CONNECT TO SCOTT\n/\n"
                  "GRANT RESOURCE TO SCOTT WITH ADMIN OPTION\n/\n"
                  "ALTER USER SCOTT DEFAULT ROLE CONNECT\n/\nGRANT CREATE VIEW TO SCOTT\n/\n"
                  "GRANT SELECT ON HR.EMP TO SCOTT\n")
            << c.profile;
        EXPECT_TRUE(host.notes.empty());
    }
}

TEST(OracleUser, SchemaFormEveryUserEachStatementClosedFilesPrivate) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(UserScript("select 'ROLE',granted_role,admin_option,default_role",
                                "select p.owner,p.table_name,p.privilege,p.grantable,p.hierarchy"));
    TempDir dir("velmora-orauser-");
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("USER", "CREATE", "ALL");
    host.saveFolder = dir.path();
    host.saveExtension = ".sql";
    ASSERT_TRUE(ScriptOraUser(host).ok());
    EXPECT_EQ(host.savedFiles, (std::vector<std::string>{"OPS$JOE.sql", "SCOTT.sql"}));
    std::string joe, scott;
    ASSERT_TRUE(ReadFileText(dir / "OPS$JOE.sql", joe).ok());
    ASSERT_TRUE(ReadFileText(dir / "SCOTT.sql", scott).ok());
    // A file never starts with the previous user's "/"; every statement is followed by its own.
    EXPECT_EQ(joe,
              OracleFileHead() + "CREATE USER OPS$JOE IDENTIFIED EXTERNALLY \nDEFAULT TABLESPACE USERS\n"
              "TEMPORARY TABLESPACE TEMP\nPROFILE DEFAULT\nACCOUNT LOCK\n/\n");
    EXPECT_EQ(scott,
              OracleFileHead() + "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67' \nDEFAULT TABLESPACE USERS\n"
              "TEMPORARY TABLESPACE TEMP\nQUOTA 3072M ON DATA\nQUOTA 1536K ON SMALL\n"
              "QUOTA UNLIMITED ON USERS\nPROFILE DEFAULT\nACCOUNT UNLOCK\n/\nGRANT CONNECT TO SCOTT\n/\n"
              "GRANT RESOURCE TO SCOTT WITH ADMIN OPTION\n/\nALTER USER SCOTT DEFAULT ROLE CONNECT\n/\n"
              "GRANT CREATE VIEW TO SCOTT\n/\nGRANT SELECT ON HR.EMP TO SCOTT\n/\n");
    EXPECT_EQ(ModeOf(dir / "SCOTT.sql"), 0600);
    EXPECT_EQ(ModeOf(dir / "OPS$JOE.sql"), 0600);

    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("USER", "DROP", "ALL");
    ASSERT_TRUE(ScriptOraUser(drop).ok());
    EXPECT_EQ(Text(drop.output), "DROP USER OPS$JOE CASCADE;\nDROP USER SCOTT CASCADE;\n");
}

// Every user is scripted as it logs in: a Kerberos principal, a certificate's name (its quote doubled)
// and a global user's directory name stay after EXTERNALLY or GLOBALLY where dba_users holds them; a
// release without the column is not asked for it and is written as the hash says.
TEST(OracleUser, EachUserIdentifiedAsItLogsInOnEachRelease) {
    for (const orausercatalogue::Release& r : orausercatalogue::Releases("MARBLEOX")) {
        SCOPED_TRACE(r.version);
        std::vector<std::string> columns = kUserDefs;
        if (r.externalNameColumn) columns.push_back("external_name VARCHAR(4000)");
        std::vector<Row> rows;
        for (const orausercatalogue::User& u : r.users) {
            rows.push_back({u.name, "OPEN", "USERS", "TEMP", "DEFAULT", u.hash});
            if (r.externalNameColumn) rows.back().push_back(u.externalName);
        }
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(
            (r.externalNameColumn ? "" : StubError("external_name", orausercatalogue::kNoColumn)) +
            StubRule(Literal("from dba_users\norder by 1"), {{columns, rows}}) +
            StubRule("from dba_", {{{"x VARCHAR(30)"}, {}}}) + StubOkRest());
        TempDir dir("velmora-orauser-");
        TestHost host(ServerOf("ORA" + std::to_string(r.version), ""), DdlSettings::Schema("t1"));
        host.selection = Select("USER", "CREATE", "ALL");
        host.saveFolder = dir.path();
        host.saveExtension = ".sql";
        ASSERT_TRUE(ScriptOraUser(host).ok());
        const std::vector<std::string> sent = stub.Statements();
        const auto read = std::find_if(sent.begin(), sent.end(), [](const std::string& s) {
            return s.rfind("select username", 0) == 0;
        });
        ASSERT_NE(read, sent.end());
        EXPECT_EQ(
            *read,
            "select username,account_status,default_tablespace,\ntemporary_tablespace,profile,password" +
                std::string(r.externalNameColumn ? ",external_name" : "") +
                "\nfrom dba_users\norder by 1\n");
        for (const orausercatalogue::User& u : r.users) {
            std::string text;
            ASSERT_TRUE(ReadFileText(dir / (u.name + ".sql"), text).ok()) << u.name;
            EXPECT_EQ(text, OracleFileHead() + "CREATE USER " + u.name + " " + u.identified +
                                " \nDEFAULT TABLESPACE USERS\nTEMPORARY TABLESPACE TEMP\nPROFILE DEFAULT\n"
                                "ACCOUNT UNLOCK\n/\n")
                << u.name;
        }
    }
}

// Whole users in the schema window's form, each in its file: the statements the job agent's user
// script writes of them too (SlotWorkerTest.OracleUserScriptIsTheSchemaWindowsScript).
TEST(OracleUser, WholeUsersAsEveryUserScriptWritesThem) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(orausercatalogue::WholeUsersRules() +
                     StubRule("from dba_", {{{"x VARCHAR(30)"}, {}}}) + StubOkRest());
    TempDir dir("velmora-orauser-");
    TestHost host(ServerOf("ORA" + std::to_string(orausercatalogue::kWholeUsersVersion), ""),
                  DdlSettings::Schema("t1"));
    host.selection = Select("USER", "CREATE", "ALL");
    host.saveFolder = dir.path();
    host.saveExtension = ".sql";
    ASSERT_TRUE(ScriptOraUser(host).ok());
    for (const orausercatalogue::WholeUser& u : orausercatalogue::WholeUsers()) {
        const std::string name = *u.row[0];
        SCOPED_TRACE(name);
        std::string text;
        ASSERT_TRUE(ReadFileText(dir / SafeFileComponent(name + ".sql"), text).ok());
        EXPECT_EQ(text, OracleFileHead() + Text(u.statements));
    }
}

TEST(OracleRole, PasswordRolesGetTheirCreateLine) {
    struct Case {
        std::string required, head;
    } cases[] = {{"NO", "CREATE ROLE APP_ROLE NOT IDENTIFIED"},
                 {"YES", "CREATE ROLE APP_ROLE IDENTIFIED BY MARBLEOX"},
                 {"EXTERNAL", "CREATE ROLE APP_ROLE IDENTIFIED EXTERNALLY"}};
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(
            StubRule("from dba_roles[\\s\\S]*role = 'APP_ROLE'",
                     {{{"role VARCHAR(30)", "password_required VARCHAR(8)", "schema VARCHAR(30)",
                        "package VARCHAR(30)"},
                       {{"APP_ROLE", c.required, std::nullopt, std::nullopt}}}}) +
            StubRule(Literal("select 'ROLE',granted_role,admin_option,default_role\nfrom dba_role_privs\n"
                             "where grantee = 'APP_ROLE'"),
                     {{{"kind VARCHAR(10)", "name VARCHAR(40)", "admin_option VARCHAR(3)",
                        "default_role VARCHAR(3)"},
                       {{"ROLE", "CONNECT", "YES", "NO"},
                        {"PRIVILEGE", "CREATE SESSION", "NO", "NO"},
                        {"PRIVILEGE", "CREATE TABLE", "YES", "NO"}}}}) +
            StubOkRest());
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
        host.selection = Select("ROLE", "CREATE", "APP_ROLE");
        ASSERT_TRUE(ScriptOraUser(host).ok());
        // The roles granted to the role come with its privileges, each with its admin option.
        EXPECT_EQ(Text(host.output), c.head +
                                         "\n/\nGRANT CONNECT TO APP_ROLE WITH ADMIN OPTION\n/\n"
                                         "GRANT CREATE SESSION TO APP_ROLE\n/\n"
                                         "GRANT CREATE TABLE TO APP_ROLE WITH ADMIN OPTION\n");
    }
}

// Each role is scripted identified as it is on its release: by its package, its directory group
// (18c on) or as password_required says; the read asks a release for nothing it does not have.
TEST(OracleRole, EachRoleIdentifiedAsItIsOnEachRelease) {
    for (const orausercatalogue::RoleRelease& r : orausercatalogue::RoleReleases()) {
        SCOPED_TRACE(r.version);
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(orausercatalogue::RoleRules(r) + StubRule("from dba_", {{{"x VARCHAR(30)"}, {}}}) +
                         StubOkRest());
        for (const orausercatalogue::Role& role : r.roles) {
            TestHost host(ServerOf("ORA" + std::to_string(r.version), ""), DdlSettings::Explorer(""));
            host.selection = Select("ROLE", "CREATE", role.name);
            ASSERT_TRUE(ScriptOraUser(host).ok()) << role.name;
            EXPECT_EQ(Text(host.output), "CREATE ROLE " + role.name + " " +
                                             orausercatalogue::RoleClause(role, "MARBLEOX") + "\n")
                << role.name;
            EXPECT_TRUE(host.notes.empty()) << role.name;
        }
    }
}

namespace {

const std::vector<std::string> kFileDefs = {"tablespace_name VARCHAR(30)",
                                             "status VARCHAR(9)",
                                             "logging VARCHAR(9)",
                                             "extent_management VARCHAR(10)",
                                             "allocation_type VARCHAR(9)",
                                             "initial_extent BIGINT",
                                             "next_extent BIGINT",
                                             "min_extents INT",
                                             "max_extents BIGINT",
                                             "pct_increase INT",
                                             "contents VARCHAR(9)",
                                             "file_name VARCHAR(200)",
                                             "bytes BIGINT",
                                             "autoextensible VARCHAR(3)",
                                             "kind CHAR(1)",
                                             "maxbytes BIGINT",
                                             "segment_space_management VARCHAR(6)",
                                             "step BIGINT",
                                             "file_id INT"};

Row File(const std::string& ts, const std::string& management, const std::string& allocation,
         const std::string& next, const std::string& contents, const std::string& file,
         const std::string& bytes, const std::string& autoextend, const std::string& kind,
         const std::string& maxbytes) {
    return {ts,       "ONLINE", "LOGGING", management, allocation, "65536",  next,   "1",    "0", "0",
            contents, file,     bytes,     autoextend, kind,       maxbytes, "AUTO", "8192", "1"};
}

}  // namespace

TEST(OracleTablespace, EveryKindInBothForms) {
    struct Case {
        std::string name;
        std::vector<Row> files;
        std::string explorer, schema;
    } cases[] = {
        {"DICT",
         {File("DICT", "DICTIONARY", "USER", "1048576", "PERMANENT", "/u01/d1.dbf", "104857600", "NO", "P",
               "0"),
          File("DICT", "DICTIONARY", "USER", "1048576", "PERMANENT", "/u01/d2.dbf", "3221225472", "YES",
               "P", "34359721984"),
          File("DICT", "DICTIONARY", "USER", "1048576", "PERMANENT", "/u01/d'3.dbf", "1536000", "YES", "P",
               "0")},
         "CREATE  TABLESPACE DICT\nDATAFILE '/u01/d1.dbf' SIZE 100M AUTOEXTEND  OFF  ,\n"
         "     '/u01/d2.dbf' SIZE 3072M AUTOEXTEND  ON  NEXT 8K MAXSIZE 33554416K ,\n"
         "     '/u01/d''3.dbf' SIZE 1500K AUTOEXTEND  ON  NEXT 8K MAXSIZE  UNLIMITED  \n"
         "EXTENT MANAGEMENT DICTIONARY\nDEFAULT STORAGE ( INITIAL 64K\n                  NEXT 1024K\n"
         "                  MINEXTENTS 1\n                  PCTINCREASE 0 )\nPERMANENT\nLOGGING\nONLINE\n"
         "SEGMENT SPACE MANAGEMENT AUTO\n",
         "CREATE  TABLESPACE DICT\nDATAFILE '/u01/d1.dbf' SIZE 102400K AUTOEXTEND  OFF  ,\n"
         "     '/u01/d2.dbf' SIZE 3145728K AUTOEXTEND  ON  NEXT 8K MAXSIZE 33554416K ,\n"
         "     '/u01/d''3.dbf' SIZE 1500K AUTOEXTEND  ON  NEXT 8K MAXSIZE  UNLIMITED  \n"
         "EXTENT MANAGEMENT DICTIONARY\nLOGGING\nDEFAULT STORAGE ( INITIAL 64K\n                  NEXT "
         "1024K\n"
         "                  MINEXTENTS 1\n                  PCTINCREASE 0 )\nONLINE\nPERMANENT\n"
         "SEGMENT SPACE MANAGEMENT AUTO\n/\n"},
        {"TEMP",
         {File("TEMP", "LOCAL", "UNIFORM", "1048576", "TEMPORARY", "/u01/t1.dbf", "52428800", "YES", "T",
               "104857600")},
         "CREATE TEMPORARY  TABLESPACE TEMP\nTEMPFILE '/u01/t1.dbf' SIZE 50M AUTOEXTEND  ON  NEXT 8K "
         "MAXSIZE 100M \n"
         "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K\n",
         "CREATE TEMPORARY  TABLESPACE TEMP\nTEMPFILE '/u01/t1.dbf' SIZE 51200K AUTOEXTEND  ON  NEXT 8K "
         "MAXSIZE "
         "102400K \nEXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K\n/\n"},
        {"UNDO1",
         {File("UNDO1", "LOCAL", "SYSTEM", "0", "UNDO", "/u01/u1.dbf", "209715200", "NO", "P", "0")},
         "CREATE UNDO TABLESPACE UNDO1\nDATAFILE '/u01/u1.dbf' SIZE 200M AUTOEXTEND  OFF  \n"
         "EXTENT MANAGEMENT LOCAL AUTOALLOCATE \n",
         "CREATE UNDO TABLESPACE UNDO1\nDATAFILE '/u01/u1.dbf' SIZE 204800K AUTOEXTEND  OFF  \n"
         "EXTENT MANAGEMENT LOCAL AUTOALLOCATE \n/\n"},
        {"USERS",
         {File("USERS", "LOCAL", "UNIFORM", "1048576", "PERMANENT", "/u01/us1.dbf", "10485760", "NO", "P",
               "0")},
         "CREATE  TABLESPACE USERS\nDATAFILE '/u01/us1.dbf' SIZE 10M AUTOEXTEND  OFF  \n"
         "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K\nPERMANENT\nLOGGING\nONLINE\nSEGMENT SPACE MANAGEMENT "
         "AUTO\n",
         "CREATE  TABLESPACE USERS\nDATAFILE '/u01/us1.dbf' SIZE 10240K AUTOEXTEND  OFF  \n"
         "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K\nLOGGING\nONLINE\nPERMANENT\nSEGMENT SPACE MANAGEMENT "
         "AUTO\n/\n"},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(
            StubRule(Literal("and t.tablespace_name = '" + c.name + "'"), {{kFileDefs, c.files}}) +
            StubRule(Literal("from dba_tablespaces\nwhere tablespace_name = '" + c.name + "'"),
                     {{{"tablespace_name VARCHAR(30)", "contents VARCHAR(9)"}, {{c.name, "X"}}}}) +
            StubOkRest());
        TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
        ASSERT_TRUE(ScriptOraTablespace(explorer, c.name).ok());
        EXPECT_EQ(Text(explorer.output), c.explorer) << c.name;
        TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
        schema.selection = Select("TABLESPACE", "CREATE", c.name);
        ASSERT_TRUE(ScriptOraTablespaces(schema).ok());
        EXPECT_EQ(Text(schema.output), c.schema) << c.name;
    }
}

TEST(OracleTablespace, ListDropAndAGoneTablespace) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(StubRule(Literal("from dba_tablespaces\norder by 1"),
                              {{{"tablespace_name VARCHAR(30)", "contents VARCHAR(9)"},
                                {{"SYSTEM", "PERMANENT"}, {"tmp space", "TEMPORARY"}}}}) +
                     StubRule(Literal("from dba_tablespaces t"), {{kFileDefs, {}}}) + StubOkRest());
    TestHost show(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    show.selection = Select("TABLESPACE", "SHOW", "SYSTEM");
    ASSERT_TRUE(ScriptOraTablespaces(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"SYSTEM", "tmp space"}));
    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("TABLESPACE", "DROP", "ALL");
    ASSERT_TRUE(ScriptOraTablespaces(drop).ok());
    EXPECT_EQ(Text(drop.output),
              "DROP TABLESPACE SYSTEM INCLUDING CONTENTS AND DATAFILES;\n"
              "DROP TABLESPACE \"tmp space\" INCLUDING CONTENTS AND DATAFILES;\n");
    TestHost gone(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    ASSERT_TRUE(ScriptOraTablespace(gone, "GONE").ok());
    EXPECT_TRUE(gone.output.empty());
    EXPECT_EQ(stub.Statements().back(),
              "select t.tablespace_name,t.status,t.logging,t.extent_management,t.allocation_type,\n"
              "nvl(t.initial_extent,0),nvl(t.next_extent,0),nvl(t.min_extents,0),nvl(t.max_extents,0),\n"
              "nvl(t.pct_increase,0),t.contents,d.file_name,d.bytes,d.autoextensible,'P',\n"
              "nvl(d.maxbytes,0),t.segment_space_management,(t.block_size*d.increment_by),d.file_id,\n"
              "'NO',t.block_size,(select s.block_size from dba_tablespaces s where s.tablespace_name = "
              "'SYSTEM'),'NO',null,'NOT APPLY'\n"
              "from dba_tablespaces t, dba_data_files d\nwhere t.tablespace_name = d.tablespace_name\n"
              "and t.tablespace_name = 'GONE'\nunion all\n"
              "select t.tablespace_name,t.status,t.logging,t.extent_management,t.allocation_type,\n"
              "nvl(t.initial_extent,0),nvl(t.next_extent,0),nvl(t.min_extents,0),nvl(t.max_extents,0),\n"
              "nvl(t.pct_increase,0),t.contents,d.file_name,d.bytes,d.autoextensible,'T',\n"
              "nvl(d.maxbytes,0),t.segment_space_management,(t.block_size*d.increment_by),d.file_id,\n"
              "'NO',t.block_size,(select s.block_size from dba_tablespaces s where s.tablespace_name = "
              "'SYSTEM'),'NO',null,'NOT APPLY'\n"
              "from dba_tablespaces t, dba_temp_files d\nwhere t.tablespace_name = d.tablespace_name\n"
              "and t.tablespace_name = 'GONE'\norder by 15,19");
}

TEST(OracleDatabase, LogGroupsCharacterSetsAndFiles) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    const std::vector<std::string> fileDefs = {"file_name VARCHAR(200)", "bytes BIGINT",
                                                "autoextensible VARCHAR(3)", "tablespace_name VARCHAR(30)",
                                                "file_id INT"};
    stub.WriteScript(
        StubRule(Literal("from v$logfile"), {{{"group# INT", "member VARCHAR(200)", "bytes BIGINT"},
                                              {{"1", "/r/a1.log", "52428800"},
                                               {"2", "/r/b1.log", "104857600"},
                                               {"2", "/r/b2.log", "104857600"},
                                               {"2", "/r/b3.log", "104857600"},
                                               {"3", "/r/c1.log", "3221225472"}}}}) +
        StubRule(Literal("from v$nls_parameters"),
                 {{{"parameter VARCHAR(30)", "value VARCHAR(30)"},
                   {{"NLS_CHARACTERSET", "AL32UTF8"}, {"NLS_NCHAR_CHARACTERSET", "AL16UTF16"}}}}) +
        StubRule(Literal("where tablespace_name = 'SYSTEM'"),
                 {{fileDefs,
                   {{"/d/sys1.dbf", "524288000", "YES", "SYSTEM", "1"},
                    {"/d/sys2.dbf", "104857600", "NO", "SYSTEM", "2"}}}}) +
        StubRule(Literal("from dba_data_files df, dba_undo_extents due"),
                 {{fileDefs,
                   {{"/d/undo1.dbf", "209715200", "NO", "UNDOTBS1", "3"},
                    {"/d/undo2.dbf", "209715200", "YES", "UNDOTBS1", "4"},
                    {"/d/undo9.dbf", "1048576", "NO", "UNDOTBS2", "9"}}}}) +
        StubRule(Literal("from dba_temp_files"), {{fileDefs, {}}}) + StubOkRest());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    host.selection = Select("DATABASE", "CREATE", "ORCL");
    ASSERT_TRUE(ScriptOraDatabase(host).ok());
    EXPECT_EQ(host.notes, std::vector<std::string>{});
    // A group of three members names all three; a database without a temp file 1 leaves an empty line.
    EXPECT_EQ(
        Text(host.output),
        "CREATE DATABASE ORCL\nLOGFILE\nGROUP 1 '/r/a1.log' SIZE 50M,\n"
        "GROUP 2 ('/r/b1.log','/r/b2.log','/r/b3.log') SIZE 100M,\nGROUP 3 '/r/c1.log' SIZE 3072M\n"
        "maxlogfiles 5\nmaxlogmembers 5\nmaxloghistory 1\nmaxdatafiles 100\nmaxinstances 1\n"
        "character set AL32UTF8\nnational character set AL16UTF16\n"
        "DATAFILE '/d/sys1.dbf' SIZE 500M reuse AUTOEXTEND ON NEXT XXX MAXSIZE UNLIMITED    ,'/d/sys2.dbf' "
        "SIZE 100M reuse AUTOEXTEND OFF \n"
        "UNDO TABLESPACE UNDOTBS1 DATAFILE '/d/undo1.dbf' SIZE 200M reuse AUTOEXTEND OFF ,'/d/undo2.dbf' "
        "SIZE 200M reuse AUTOEXTEND ON NEXT XXX MAXSIZE UNLIMITED \n\n");

    // Without the v$ views nothing is written.
    stub.WriteScript(StubError(Literal("from v$logfile"), "ORA-00942: table or view does not exist") +
                     StubOkRest());
    TestHost denied(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    denied.selection = Select("DATABASE", "CREATE", "ORCL");
    ASSERT_TRUE(ScriptOraDatabase(denied).ok());
    EXPECT_TRUE(denied.output.empty());
    ASSERT_EQ(denied.notes.size(), 1u);
    EXPECT_NE(denied.notes[0].find("ORA-00942"), std::string::npos);
}

namespace {

// A script carries the account as the dictionary holds it: locked only when locked, an expired
// password expired (a user identified externally or globally has none to expire).
TEST(OracleUserAccount, LinesFromTheStatus) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* status;
        const char* hash;
        Lines lines;
    } cases[] = {{"OPEN", "F894844C34402B67", {"ACCOUNT UNLOCK"}},
                 {"LOCKED(TIMED)", "F894844C34402B67", {"ACCOUNT UNLOCK"}},
                 {"EXPIRED", "F894844C34402B67", {"ACCOUNT UNLOCK", "PASSWORD EXPIRE"}},
                 {"EXPIRED(GRACE)", "", {"ACCOUNT UNLOCK"}},
                 {"EXPIRED & LOCKED", "", {"ACCOUNT LOCK", "PASSWORD EXPIRE"}},
                 {"EXPIRED & LOCKED", "EXTERNAL", {"ACCOUNT LOCK"}},
                 {"EXPIRED", "GLOBAL", {"ACCOUNT UNLOCK"}}};
    for (const auto& c : cases) EXPECT_EQ(OraAccountLines(c.status, c.hash), c.lines) << c.status;
}

}  // namespace
