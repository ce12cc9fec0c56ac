// User scripts: the add of each kind of user, the listing per server kind, and the explorer's and
// the schema window's forms through the stub driver, a connection left in master among them.
#include "schema/users.h"

#include <gtest/gtest.h>

#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const DdlServer kAse{"SYB", "150", "pubs2"};
const DdlServer kSql{"SQL", "20050", "pubs2"};

TEST(UserLines, LoginFirstAndUsersWithoutLogin) {
    struct {
        DdlServer server;
        std::string user, login, group;
        bool quoted;
        std::string line;
    } cases[] = {
        {kAse, "mary", "mary_l", "sales", false, "EXEC sp_adduser mary_l,mary,sales"},
        {kAse, "mary", "mary_l", "", true, "EXEC sp_adduser 'mary_l','mary'"},
        {kAse, "guest", "", "public", false, "EXEC sp_adduser guest"},
        {kAse, "o'n", "x y", "g", false, "EXEC sp_adduser 'x y','o''n',g"},
        {kSql, "mary", "mary_l", "", false, "EXEC SP_GRANTDBACCESS mary_l,mary"},
        {kSql, "DOM\\ann", "DOM\\ann", "", true, "EXEC SP_GRANTDBACCESS 'DOM\\ann','DOM\\ann'"},
        {kSql, "orphan", "", "", false, "EXEC SP_GRANTDBACCESS orphan"},
        // From 2005 guest is in every database: the script gives it its access, nothing more.
        {kSql, "guest", "", "", true, "GRANT CONNECT TO guest"},
        {{"SQL", "20000", "pubs2"}, "guest", "", "", false, "EXEC SP_GRANTDBACCESS guest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddUserLine(c.server, c.user, c.login, c.group, c.quoted), c.line) << c.user;
    // The SQL Server filters sit in WHERE, so roles stay out and one name selects one user.
    // dbo, INFORMATION_SCHEMA and sys are every database's own, and a guest without access no user.
    EXPECT_EQ(UsersSql(kSql, "mary"),
              (std::vector<std::string>{
                  "select 'user'=du.name, 'login'=dl.name, du.createdate, du.uid",
                  "from sysusers du left outer join master..syslogins dl", "on du.sid = dl.sid",
                  "where du.uid < 16383 and du.uid > 0 and du.uid not in (1, 3, 4)",
                  "and (du.uid <> 2 or du.hasdbaccess = 1)", "and du.name = N'mary'", "order by 1"}));
    EXPECT_EQ(UsersSql(kAse, "ALL")[2], "where du.suid *= dl.suid and du.uid > 1 ");
    EXPECT_EQ(UsersSql(kAse, "ALL")[1], "from pubs2..sysusers du, master..syslogins dl,pubs2..sysusers g");
}

std::string Catalogue() {
    return StubRule("from pubs2\\.\\.sysusers du",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "g VARCHAR(30)"},
                      {{"guest", std::nullopt, "public"}, {"mary", "mary_l", "sales"}}}}) +
           StubRule("from sysusers du left outer join",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "d VARCHAR(30)"},
                      {{"mary", "mary_l", "2020-01-01"}, {"orphan", std::nullopt, "2020-01-01"}}}}) +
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
            EXPECT_EQ(schema.shownNames, (std::vector<std::string>{"mary", "orphan"}));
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

}  // namespace
