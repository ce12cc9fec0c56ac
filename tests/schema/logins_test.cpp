// Login scripts: the explorer's row form per server kind and version, the schema window's modes,
// and the placeholder passwords taken from the settings.
#include "schema/logins.h"

#include <gtest/gtest.h>

#include "common/sqltext/sqltext.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/passwordtable.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

const DdlServer kAse150{"SYB", "150", "master"};

std::string Joined(const std::vector<std::string>& lines) { return Text(lines); }

TEST(LoginLines, ExplorerFormsPerKind) {
    struct {
        const char* what;
        DdlServer server;
        LoginRow login;
        std::vector<LoginRole> roles;
        std::string tail;  // the lines after "use master" / "go"
    } cases[] = {
        {"ASE with full name and roles; only the default role made default",
         kAse150,
         {"joe", "pubs2", "Joe O'Hara"},
         {{"oper_role", false}, {"sso_role", true}},
         "exec sp_addlogin 'joe','PW','pubs2',null,'Joe O''Hara'\ngo\nexec sp_role "
         "'grant','oper_role','joe'\ngo\n"
         "exec sp_role 'grant','sso_role','joe'\ngo\nexec sp_modifylogin 'joe','add default "
         "role','sso_role'\ngo\n"},
        {"ASE without full name",
         kAse150,
         {"ann", "master", ""},
         {},
         "exec sp_addlogin 'ann','PW','master',null,null\ngo\n"},
        {"SQL Server 2000",
         {"SQL", "20000", "master"},
         {"ann", "sales", ""},
         {},
         "exec sp_addlogin @loginname=N'ann'\n,@passwd='PW'\n,@defdb = 'sales'\ngo\n"},
        {"SQL Server 2008 gets its add too",
         {"SQL", "20080", "master"},
         {"ann", "sales", ""},
         {},
         "exec sp_addlogin @loginname=N'ann'\n,@passwd='PW'\n,@defdb = 'sales'\ngo\n"},
        {"Windows login by name",
         {"SQL", "20000", "master"},
         {"DOM\\ann", "sales", ""},
         {},
         "exec sp_grantlogin @loginame=N'DOM\\ann'\nexec sp_defaultdb "
         "@loginame=N'DOM\\ann',@defdb='sales'\ngo\n"},
        {"Windows login by type",
         {"SQL", "20050", "master"},
         {"ann", "", "", true},
         {},
         "exec sp_grantlogin @loginame=N'ann'\ngo\n"},
    };
    for (const auto& c : cases) {
        std::string text = Joined(ExplorerLoginLines(c.server, c.login, c.roles, "PW"));
        // A Windows login is revoked, not dropped.
        const bool windows = c.tail.find("sp_grantlogin") != std::string::npos;
        const std::string head = "IF EXISTS (select * from master..syslogins Where name = " +
                                 SqlLiteral(c.server.typeCode, c.login.name) + ")\nBegin\n exec " +
                                 (windows ? "sp_revokelogin " : "sp_droplogin ") +
                                 SqlLiteral(c.server.typeCode, c.login.name) +
                                 "\nEnd\ngo\nuse master\ngo\n";
        EXPECT_EQ(text, head + c.tail) << c.what;
    }
    // The system logins are marked; another letter case is not one.
    auto sa = ExplorerLoginLines(kAse150, {"sa", "master", ""}, {}, "PW");
    EXPECT_EQ(sa[5], "----- Warning: This is the system objects **** ");
    EXPECT_EQ(ExplorerLoginLines(kAse150, {"SA", "master", ""}, {}, "PW")[5], "use master");
}

// The password a copied login is made with (the placeholder the DBA set) is hidden whole in the
// scripts of the explorer and the schema, on ASE and SQL Server.
TEST(LoginLines, PasswordIsMaskedWhole) {
    const auto row = [](std::vector<std::optional<std::string>> cells) {
        return OdbcRow(cells.begin(), cells.end());
    };
    for (const DdlServer& server : {kAse150, DdlServer{"SQL", "20000", "master"}}) {
        ExpectEveryPasswordMaskedWhole(server.typeCode + " explorer", [&](const std::string& pw) {
            return Joined(ExplorerLoginLines(server, {"joe", "pubs2", "Joe Bloggs"}, {}, pw));
        });
        ExpectEveryPasswordMaskedWhole(server.typeCode + " schema", [&](const std::string& pw) {
            return SchemaLoginLine(server, row({"joe", "pubs2", "us_english", "Joe"}), pw);
        });
    }
}

TEST(LoginLines, SchemaRows) {
    auto row = [](std::vector<std::optional<std::string>> cells) {
        return OdbcRow(cells.begin(), cells.end());
    };
    const DdlServer sql{"SQL", "20000", "master"};
    EXPECT_EQ(SchemaLoginLine(kAse150, row({"joe", "pubs2", "us_english", "Joe"}), "pw"),
              "exec sp_addlogin joe,pw,pubs2,us_english,'Joe'");
    // A full name without a language keeps its place: the language is null.
    EXPECT_EQ(SchemaLoginLine(kAse150, row({"joe", "pubs2", std::nullopt, "Joe Bloggs"}), "pw"),
              "exec sp_addlogin joe,pw,pubs2,null,'Joe Bloggs'");
    EXPECT_EQ(SchemaLoginLine(kAse150, row({"my login", "pubs2", "", ""}), "pw"),
              "exec sp_addlogin 'my login',pw,pubs2");
    EXPECT_EQ(SchemaLoginLine(sql, row({"ann", "master", std::nullopt, "0"}), "pw"),
              "exec sp_addlogin ann,pw,master");
    EXPECT_EQ(SchemaLoginLine(sql, row({"DOM\\ann", "master", "us_english", "1"}), "pw"),
              "exec sp_grantlogin N'DOM\\ann'");
}

TEST(LoginScripts, ExplorerAndSchemaThroughTheStubWithPlaceholderSettings) {
    TempDir dir("logins");
    ScopedEnv registryFile("VELMORA_REGISTRY", dir / "registry.ini");
    EXPECT_EQ(ReadPlaceholders().login, "MARBLEOX");
    EXPECT_EQ(ReadPlaceholders().role, "quintfen");
    EXPECT_EQ(ReadPlaceholders().link, "MARBLEOX");

    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("from master\\.\\.sysloginroles dl",
                 {{{"name VARCHAR(30)", "status INT"}, {{"sa_role", "1"}, {"oper_role", "0"}}}}) +
        StubRule(
            "from master\\.\\.syslogins",
            {{{"name VARCHAR(30)", "dbname VARCHAR(30)", "language VARCHAR(30)", "fullname VARCHAR(30)"},
              {{"joe", "pubs2", std::nullopt, "Joe"}, {"sa", "master", "us_english", std::nullopt}}}}) +
        StubOkRest());
    TestHost explorer(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractLogin(explorer, {"joe", "pubs2", "Joe"}).ok());
    TestHost schema(ServerOf("SYB150", "master"), DdlSettings::Schema("t1"));
    for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
        schema.selection.mode = mode;
        schema.output.push_back(std::string("-- ") + mode);
        ASSERT_TRUE(ScriptLogin(schema).ok());
    }
    EXPECT_EQ(schema.shownNames, (std::vector<std::string>{"joe", "sa"}));
    ExpectGolden("logins_SYB150.sql", "-- explorer\n" + Text(explorer.output) + Text(schema.output));

    // Settings replace the placeholders.
    {
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("LoginPlaceholder", "Chang3Me").ok());
        ASSERT_TRUE(registry.WriteString("RolePlaceholder", "other").ok());
    }
    TestHost changed(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractLogin(changed, {"joe", "pubs2", ""}).ok());
    EXPECT_EQ(changed.output[7], "exec sp_addlogin 'joe','Chang3Me','pubs2',null,null");
    EXPECT_EQ(ReadPlaceholders().role, "other");
    EXPECT_EQ(ReadPlaceholders().link, "Chang3Me");
}

TEST(LoginScripts, SchemaModesOnSqlServer) {
    TempDir dir("logins_sql");
    ScopedEnv registryFile("VELMORA_REGISTRY", dir / "registry.ini");
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("from master\\.\\.syslogins",
                 {{{"name VARCHAR(30)", "dbname VARCHAR(30)", "language VARCHAR(30)", "isntname INT"},
                   {{"ann", "pubs2", std::nullopt, "0"}, {"DOM\\bob", "master", "us_english", "1"}}}}) +
        StubOkRest());
    TestHost schema(ServerOf("SQL20080", "master"), DdlSettings::Schema("t1"));
    for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
        schema.selection.mode = mode;
        schema.output.push_back(std::string("-- ") + mode);
        ASSERT_TRUE(ScriptLogin(schema).ok());
    }
    EXPECT_EQ(schema.shownNames, (std::vector<std::string>{"ann", "DOM\\bob"}));
    // A Windows login is granted and revoked, never added with a password or dropped.
    EXPECT_EQ(
        Text(schema.output),
        "-- SHOW\n-- CREATE\nexec sp_addlogin ann,quintfen,pubs2\nGO\nexec sp_grantlogin N'DOM\\bob'\nGO\n"
        "-- DROP\nexec sp_droplogin ann\nGO\nexec sp_revokelogin N'DOM\\bob'\nGO\n");
}

// A login's state goes with it, or the login is left out with a note: never created open.
TEST(LoginScripts, StateKeptOrLoginLeftOut) {
    TempDir dir("logins_state");
    ScopedEnv registryFile("VELMORA_REGISTRY", dir / "registry.ini");
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    const std::vector<std::string> sqlColumns = {
        "name VARCHAR(30)", "dbname VARCHAR(30)", "language VARCHAR(30)", "isntname INT",
        "denylogin INT",    "hasaccess INT",      "is_disabled INT"};
    stub.WriteScript(
        StubRule("l\\.fullname, l\\.status",
                 {{{"name VARCHAR(30)", "dbname VARCHAR(30)", "language VARCHAR(30)",
                    "fullname VARCHAR(30)", "status INT"},
                   {{"lockd", "pubs2", std::nullopt, std::nullopt, "2"},
                    {"expd", "pubs2", std::nullopt, std::nullopt, "4"},
                    {"open", "pubs2", std::nullopt, std::nullopt, "0"}}}}) +
        StubRule("sys\\.server_principals", {{sqlColumns,
                                              {{"DOM\\grp", "master", std::nullopt, "1", "1", "0", "0"},
                                               {"off", "sales", std::nullopt, "0", "0", "1", "1"},
                                               {"shut", "sales", std::nullopt, "0", "1", "0", "0"}}}}) +
        StubRule("l\\.hasaccess, 0", {{sqlColumns,
                                       {{"DOM\\grp", "master", std::nullopt, "1", "1", "0", "0"},
                                        {"shut", "sales", std::nullopt, "0", "0", "0", "0"}}}}) +
        StubRule("sysloginroles", {{{"name VARCHAR(30)", "status INT"}, {}}}) + StubOkRest());
    std::string text;
    for (const char* profile : {"SYB150", "SQL20080", "SQL20000"}) {
        TestHost schema(ServerOf(profile, "master"), DdlSettings::Schema("t1"));
        schema.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptLogin(schema).ok());
        text += std::string("-- ") + profile + "\n" + Text(schema.output);
        for (const std::string& note : schema.notes) text += "-- note: " + note + "\n";
    }
    EXPECT_EQ(text,
              "-- SYB150\n"
              "exec sp_addlogin lockd,quintfen,pubs2\nGO\nexec sp_locklogin 'lockd', 'lock'\ngo\n"
              "-- exec sp_addlogin expd,quintfen,pubs2\n-- GO\n"
              "-- login expd: left out: its password has expired on the server\n"
              "exec sp_addlogin 'open',quintfen,pubs2\nGO\n"
              "-- note: Error: login expd: left out: its password has expired on the server\n"
              "-- SQL20080\n"
              "exec sp_grantlogin N'DOM\\grp'\nGO\nexec sp_denylogin N'DOM\\grp'\ngo\n"
              "exec sp_addlogin N'off',quintfen,sales\nGO\nALTER LOGIN [off] DISABLE\ngo\n"
              "exec sp_addlogin shut,quintfen,sales\nGO\nuse master\ngo\nDENY CONNECT SQL TO [shut]\ngo\n"
              "-- SQL20000\n"
              "exec sp_grantlogin N'DOM\\grp'\nGO\nexec sp_denylogin N'DOM\\grp'\ngo\n"
              "-- exec sp_addlogin shut,quintfen,sales\n-- GO\n"
              "-- login shut: left out: it is denied access, which this server cannot give a SQL Server "
              "login\n"
              "-- note: Error: login shut: left out: it is denied access, which this server cannot give a "
              "SQL Server login\n");

    // The explorer reads the state of its one login.
    TestHost locked(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractLogin(locked, {"lockd", "pubs2", ""}).ok());
    EXPECT_EQ(Text(std::vector<std::string>(locked.output.end() - 2, locked.output.end())),
              "exec sp_locklogin 'lockd', 'lock'\ngo\n");
    TestHost group(ServerOf("SQL20080", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractLogin(group, {"DOM\\grp", "master", ""}).ok());
    EXPECT_NE(Text(group.output)
                  .find("exec sp_grantlogin @loginame=N'DOM\\grp'\nexec sp_defaultdb "
                        "@loginame=N'DOM\\grp',@defdb='master'\ngo\nexec sp_denylogin N'DOM\\grp'\ngo\n"),
              std::string::npos)
        << Text(group.output);
}

}  // namespace
