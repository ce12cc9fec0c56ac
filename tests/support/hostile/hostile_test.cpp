// The hostile fixture holds what it promises, and its script fragments reach a reader through the stub
// driver unchanged: the awkward value, a whole 255-character name, a cut listing, a refused read.
#include "tests/support/hostile/hostile.h"

#include <gtest/gtest.h>

#include "common/odbc/odbc.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

TEST(HostileFixture, NamesAreAsLongAndAsAlikeAsSaid) {
    EXPECT_EQ(hostile::kTable60.size(), 60u);
    EXPECT_EQ(hostile::kTable255.size(), 255u);
    EXPECT_EQ(hostile::kProc60.size(), 60u);
    EXPECT_EQ(hostile::kProc255.size(), 255u);
    EXPECT_EQ(hostile::kTwinNorth.substr(0, 30), hostile::kTwinSouth.substr(0, 30));
    EXPECT_NE(hostile::kTwinNorth, hostile::kTwinSouth);
    ASSERT_NE(hostile::FindTable(hostile::Kind::Ase, "joe", "orders"), nullptr);
    ASSERT_NE(hostile::FindTable(hostile::Kind::Ase, "dbo", "orders"), nullptr);
    EXPECT_EQ(hostile::FindTable(hostile::Kind::SqlServer, "dbo", hostile::kTable255), nullptr);
    const hostile::Table* key = hostile::FindTable(hostile::Kind::SqlServer, "dbo", "key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->columns[0].identitySeed, 1000);
    EXPECT_EQ(key->columns[0].identityIncrement, 5);
}

TEST(HostileFixture, FragmentsReachTheReaderUnchanged) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    using hostile::Literal;
    stub.WriteScript(
        hostile::Rule(
            Literal("select note from awkward"),
            hostile::ResultSet({"note VARCHAR(255)"}, {{hostile::kAwkwardValue}, {std::nullopt}})) +
        hostile::Rule("convert\\(char\\(30\\)", hostile::NameOwnerRows({{"dbo", hostile::kTable255}}, 30)) +
        hostile::Rule("convert\\(varchar\\(255\\)",
                      hostile::NameOwnerRows({{"joe", hostile::kTable255}}, 255)) +
        hostile::RefusedTextRead(hostile::Kind::Ase));
    struct Case {
        std::string sql;
        std::vector<OdbcRow> rows;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"select note from awkward", {{OdbcValue(hostile::kAwkwardValue)}, {OdbcValue()}}, ""},
        {"select convert(char(30),name)",
         {{OdbcValue(hostile::kTable255.substr(0, 30)), OdbcValue("dbo")}},
         ""},
        {"select convert(varchar(255),name)", {{OdbcValue(hostile::kTable255), OdbcValue("joe")}}, ""},
        {"select text from syscomments", {}, "SELECT permission denied on object syscomments"},
    };
    for (const Case& c : cases) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(stub.ConnectionString("Server=s1"), 5, c.sql, sink);
        if (!c.error.empty()) {
            EXPECT_NE(r.status.message().find(c.error), std::string::npos) << r.status.message();
            continue;
        }
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        ASSERT_EQ(sink.resultSets.size(), 1u) << c.sql;
        EXPECT_EQ(sink.resultSets[0].rows, c.rows) << c.sql;
    }
}

}  // namespace
