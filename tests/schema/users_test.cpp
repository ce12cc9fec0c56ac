// User scripts: the add of each kind of user, the listing per server kind, and the explorer's and
// the schema window's forms through the stub driver, a connection left in master among them.
#include "schema/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/odbc/odbc.h"
#include "schema/dbobjects.h"
#include "schema/roles.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

const DdlServer kAse{"SYB", "150", "pubs2"};
const DdlServer kSql{"SQL", "20050", "pubs2"};

TEST(UserLines, LoginFirstAndUsersWithoutLogin) {
    const DdlServer sql2000{"SQL", "20000", "pubs2"};
    auto user = [](std::string name, std::string login, std::string group = "", std::string schema = "",
                   char kind = 'S', bool withoutLogin = false) {
        DatabaseUser u;
        u.name = std::move(name);
        u.login = std::move(login);
        u.group = std::move(group);
        u.defaultSchema = std::move(schema);
        u.kind = kind;
        u.withoutLogin = withoutLogin;
        return u;
    };
    struct {
        DdlServer server;
        DatabaseUser user;
        bool quoted;
        std::string line;
    } cases[] = {
        {kAse, user("mary", "mary_l", "sales"), false, "EXEC sp_adduser mary_l,mary,sales"},
        {kAse, user("mary", "mary_l"), true, "EXEC sp_adduser 'mary_l','mary'"},
        {kAse, user("guest", "", "public"), false, "EXEC sp_adduser guest"},
        {kAse, user("o'n", "x y", "g"), false, "EXEC sp_adduser 'x y','o''n',g"},
        {sql2000, user("mary", "mary_l"), false, "EXEC SP_GRANTDBACCESS mary_l,mary"},
        {sql2000, user("DOM\\ann", "DOM\\ann", "", "", 'U'), true, "EXEC SP_GRANTDBACCESS N'DOM\\ann',N'DOM\\ann'"},
        {sql2000, user("orphan", ""), false, "EXEC SP_GRANTDBACCESS orphan"},
        {sql2000, user("guest", ""), false, "EXEC SP_GRANTDBACCESS guest"},
        // From 2005 a user is made by CREATE USER with the schema its names resolve in; guest is in
        // every database and is given its access, nothing more.
        {kSql, user("mary", "mary_l", "", "staging"), false,
         "CREATE USER mary FOR LOGIN mary_l WITH DEFAULT_SCHEMA = staging"},
        {kSql, user("DOM\\ann", "DOM\\ann", "", "dbo", 'U'), true,
         "CREATE USER [DOM\\ann] FOR LOGIN [DOM\\ann] WITH DEFAULT_SCHEMA = dbo"},
        {kSql, user("DOM\\team", "DOM\\team", "", "", 'G'), true, "CREATE USER [DOM\\team] FOR LOGIN [DOM\\team]"},
        {kSql, user("etl_proxy", "", "", "etl", 'S', true), false,
         "CREATE USER etl_proxy WITHOUT LOGIN WITH DEFAULT_SCHEMA = etl"},
        {kSql, user("orphan", "", "", "dbo"), false, "CREATE USER orphan FOR LOGIN orphan WITH DEFAULT_SCHEMA = dbo"},
        {kSql, user("guest", "", "", "guest"), true, "GRANT CONNECT TO guest"},
        // An application role or a certificate's user is no user the kind writes.
        {kSql, user("app_ui", "", "", "", 'A'), false, ""},
        {kSql, user("signer", "", "", "", 'C'), false, ""},
        {sql2000, user("app_ui", "", "", "", 'A'), false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AddUserLine(c.server, c.user, c.quoted), c.line) << c.user.name;
    EXPECT_EQ(UsersSql(kAse, "ALL")[2], "where du.suid *= dl.suid and du.uid > 1 ");
    EXPECT_EQ(UsersSql(kAse, "ALL")[1], "from pubs2..sysusers du, master..syslogins dl,pubs2..sysusers g");
    EXPECT_EQ(UsersSql(kSql, "mary")[2], "from sys.database_principals du left outer join sys.server_principals dl");
    EXPECT_EQ(UsersSql(sql2000, "mary")[2], "from sysusers du left outer join master..syslogins dl");
}

// The principal-kind filter over each version's own rows, run on SQLite: 2000 keeps its roles above
// the fixed ones (16400 on); from 2005 a role made by CREATE ROLE takes a small id beside the users,
// so only its kind tells it from a user. Guest counts while it may connect.
class PrincipalKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
        ASSERT_TRUE(connection_.Connect("DRIVER={SQLite3};Database=" + dir_.path() + "/db.db;", 30).ok());
        Exec("attach database '" + dir_.path() + "/sys.db' as sys");
    }
    void TearDown() override { connection_.Disconnect(); }
    void Exec(const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(sql, sink);
        ASSERT_TRUE(run.status.ok()) << sql << ": " << run.status.message();
    }
    std::vector<std::string> Names(const std::string& from, const std::string& where) {
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute("select a.name from " + from + " a where " + where +
                                                          " order by a.name",
                                                      sink);
        EXPECT_TRUE(run.status.ok()) << where << ": " << run.status.message();
        std::vector<std::string> names;
        for (const auto& set : sink.resultSets)
            for (const OdbcRow& row : set.rows) names.push_back(row.empty() || !row[0] ? "" : *row[0]);
        return names;
    }

    static constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    TempDir dir_{"velmora-principals-"};
    OdbcConnection connection_;
};

TEST_F(PrincipalKinds, UsersAndRolesOfEachVersionByKind) {
    Exec("create table sysusers (uid int, name text, issqlrole int, isapprole int, hasdbaccess int)");
    Exec("insert into sysusers values (0,'public',1,0,0),(1,'dbo',0,0,1),(2,'guest',0,0,0),"
         "(3,'INFORMATION_SCHEMA',0,0,0),(4,'system_function_schema',0,0,0),(5,'mary',0,0,1),"
         "(6,'app_ui',0,1,0),(16384,'db_owner',1,0,0),(16393,'db_denydatareader',1,0,0),"
         "(16400,'app_reader',1,0,0)");
    const DdlServer sql2000{"SQL", "20000", "pubs2"};
    EXPECT_EQ(Names("sysusers", PrincipalKindSql(sql2000, PrincipalKind::User, "a")),
              (std::vector<std::string>{"app_ui", "mary"}));
    EXPECT_EQ(Names("sysusers", PrincipalKindSql(sql2000, PrincipalKind::Role, "a")),
              (std::vector<std::string>{"app_reader"}));

    Exec("create table sys.database_principals (principal_id int, name text, type text, is_fixed_role int)");
    Exec("create table sys.database_permissions (grantee_principal_id int, type text, state text)");
    Exec("insert into sys.database_principals values (0,'public','R',0),(1,'dbo','S',0),(2,'guest','S',0),"
         "(3,'INFORMATION_SCHEMA','S',0),(4,'sys','S',0),(5,'app_reader','R',0),(6,'mary','S',0),"
         "(7,'DOM\\ann','U',0),(8,'etl_proxy','S',0),(9,'app_ui','A',0),(10,'signer','C',0),"
         "(16384,'db_owner','R',1)");
    EXPECT_EQ(Names("sys.database_principals", PrincipalKindSql(kSql, PrincipalKind::User, "a")),
              (std::vector<std::string>{"DOM\\ann", "app_ui", "etl_proxy", "mary", "signer"}));
    EXPECT_EQ(Names("sys.database_principals", PrincipalKindSql(kSql, PrincipalKind::Role, "a")),
              (std::vector<std::string>{"app_reader"}));
    // guest may connect: it is a user again.
    Exec("insert into sys.database_permissions values (2,'CO','G')");
    const std::vector<std::string> users =
        Names("sys.database_principals", PrincipalKindSql(kSql, PrincipalKind::User, "a"));
    EXPECT_NE(std::find(users.begin(), users.end(), "guest"), users.end());
}

std::string Catalogue() {
    return StubRule("from pubs2\\.\\.sysusers du",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "g VARCHAR(30)"},
                      {{"guest", std::nullopt, "public"}, {"mary", "mary_l", "sales"}}}}) +
           StubRule("from sysusers du left outer join",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "d VARCHAR(30)"},
                      {{"mary", "mary_l", "2020-01-01"}, {"orphan", std::nullopt, "2020-01-01"}}}}) +
           // 2005: a user with its default schema, one made WITHOUT LOGIN, an application role.
           StubRule("from sys\\.database_principals du",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "s VARCHAR(30)", "id INT", "t CHAR(1)", "w INT"},
                      {{"app_ui", std::nullopt, std::nullopt, "9", "A", "0"},
                       {"etl_proxy", std::nullopt, "etl", "8", "S", "1"},
                       {"mary", "mary_l", "staging", "6", "S", "0"}}}}) +
           StubRule("from sysmembers", {{{"r VARCHAR(30)"}, {{"db_datareader"}, {"db_owner"}}}}) +
           StubOkRest();
}

TEST(UserScripts, ExplorerAndSchemaFormsOnBothKinds) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(Catalogue());
    std::string text;
    for (const char* profile : {"SYB150", "SQL20050"}) {
        TestHost explorer(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ScriptUser(explorer, "mary").ok());
        text += "-- explorer " + std::string(profile) + "\n" + Text(explorer.output);
        TestHost schema(ServerOf(profile), DdlSettings::Schema("t1"));
        schema.selection.kind = "USER";
        for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
            schema.selection.mode = mode;
            schema.output.push_back("-- " + std::string(mode));
            ASSERT_TRUE(ScriptUser(schema).ok());
        }
        text += Text(schema.output);
        if (std::string(profile) == "SQL20050") {
            // Every read of the kept connection first moves it to the database (it may stand in master).
            for (const auto& batch : schema.batches)
                EXPECT_EQ(batch.first.rfind("use pubs2\n", 0), 0u) << batch.first;
            EXPECT_EQ(schema.shownNames, (std::vector<std::string>{"app_ui", "etl_proxy", "mary"}));
            EXPECT_NE(std::find(schema.notes.begin(), schema.notes.end(),
                                "Info: user app_ui left out: an application role, whose password cannot be read"),
                      schema.notes.end());
        }
    }
    ExpectGolden("users.sql", text);
}

TEST(UserScripts, ExplorerUserGoneIsNoDropWithoutAdd) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubRule("sysusers", {{{"u VARCHAR(30)", "l VARCHAR(30)", "g VARCHAR(30)"}, {}}}) +
                     StubOkRest());
    TestHost explorer(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ScriptUser(explorer, "gone").ok());
    EXPECT_EQ(Text(explorer.output),
              "-- EXEC sp_adduser 'gone'\n-- go\n-- user gone: not found in pubs2\n");
    EXPECT_EQ(explorer.notes, std::vector<std::string>{"Error: user gone: not found in pubs2"});
}

// A SQL Server role is made with the roles it belongs to, fixed and user-defined, and a role another
// listed role belongs to is made first, in the ROLE script, the GROUP kind and the explorer's extract.
TEST(RoleScripts, ARoleIsMadeWithTheRolesItBelongsToContainersFirst) {
    odbcstub::StubFixture stub({"SQL Server"});
    const StubSet noRoles{{"r VARCHAR(30)"}, {}};
    stub.WriteScript(StubRule("user_name\\(memberuid\\) = N'a_reports'",
                              {{{"r VARCHAR(30)"}, {{"db_datareader"}, {"z_base"}}}}) +
                     StubRule("user_name\\(memberuid\\) = N'z_base'", {noRoles}) +
                     StubRule("select u.name from (sysusers|sys.database_principals) u",
                              {{{"n VARCHAR(30)"}, {{"a_reports"}, {"z_base"}}}}) +
                     StubOkRest());
    struct Case {
        const char* profile;
        std::string created;
    } cases[] = {
        {"SQL20000",
         "EXEC SP_ADDROLEMEMBER N'db_datareader',N'a_reports'\ngo\nEXEC SP_ADDROLEMEMBER N'z_base',N'a_reports'\ngo\n"},
        {"SQL20080",
         "EXEC SP_ADDROLEMEMBER N'db_datareader',N'a_reports'\ngo\nEXEC SP_ADDROLEMEMBER N'z_base',N'a_reports'\ngo\n"},
        {"SQL20190", "ALTER ROLE db_datareader ADD MEMBER a_reports\ngo\nALTER ROLE z_base ADD MEMBER a_reports\ngo\n"},
    };
    for (const Case& c : cases) {
        TestHost roles(ServerOf(c.profile), DdlSettings::Schema("t1"));
        roles.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptRole(roles).ok()) << c.profile;
        const std::string text = Text(roles.output);
        const size_t base = text.find("sp_addrole N'z_base'"), reports = text.find("sp_addrole N'a_reports'");
        ASSERT_NE(base, std::string::npos) << text;
        ASSERT_NE(reports, std::string::npos) << text;
        EXPECT_LT(base, reports) << c.profile << "\n" << text;
        EXPECT_NE(text.find(c.created), std::string::npos) << c.profile << "\n" << text;

        TestHost groups(ServerOf(c.profile), DdlSettings::Schema("t1"));
        groups.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptGroup(groups).ok()) << c.profile;
        const std::string grouped = Text(groups.output);
        EXPECT_LT(grouped.find("sp_addrole z_base"), grouped.find("sp_addrole a_reports")) << grouped;
        EXPECT_NE(grouped.find(c.created), std::string::npos) << c.profile << "\n" << grouped;

        TestHost explorer(ServerOf(c.profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ExtractGroup(explorer, "a_reports").ok());
        EXPECT_NE(Text(explorer.output).find(c.created), std::string::npos) << Text(explorer.output);
    }
}

}  // namespace
