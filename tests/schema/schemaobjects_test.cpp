// The schema window's source objects, roles, user messages and segments through the stub driver on
// a kept connection: every object of "ALL" under its own owner, hidden and missing text, a message
// with a quote read whole, a segment on two devices.
#include <gtest/gtest.h>

#include "schema/dbobjects.h"
#include "schema/roles.h"
#include "schema/source.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

std::string Catalogue() {
    const std::string message60 = "Order 'x' cannot ship: the warehouse has closed for the year.";
    return StubRule("from sysobjects o\\nwhere o\\.type = N?'P'",
                    {{{"n VARCHAR(30)", "o VARCHAR(30)"},
                      {{"p1", "ann"}, {"p1", "dbo"}, {"secret", "dbo"}, {"gone", "dbo"}}}}) +
           StubRule("and so\\.name = N?'p1'\\nand user_name\\(so\\.uid\\) = N?'ann'",
                    {{{"text VARCHAR(255)", "s INT"},
                      {{"create procedure p1 as\nselect '^' -- 2 ro", "0"},
                       {"ws affected\nprint 'Error: x'\n", "0"},
                       {"select 1", "0"}}}}) +
           StubRule("and so\\.name = N?'p1'\\nand user_name\\(so\\.uid\\) = N?'dbo'",
                    {{{"text VARCHAR(255)", "s INT"}, {{"create procedure p1 as select 2", "0"}}}}) +
           StubRule("and so\\.name = N?'secret'", {{{"text VARCHAR(255)", "s INT"}, {{"xxxx", "1"}}}}) +
           StubRule("and so\\.name = N?'gone'", {{{"text VARCHAR(255)", "s INT"}, {}}}) +
           StubRule("sysprotects[\\s\\S]*object_id\\(N?'ann\\.p1'\\)",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "p1", "ann", std::nullopt, "Execute", "1"}}}}) +
           StubRule("from master\\.\\.syssrvroles s",
                    {{{"u VARCHAR(30)", "s VARCHAR(30)"}, {{"ops_local", "ops_role"}}}}) +
           StubRule("select u\\.name from sysusers u", {{{"u VARCHAR(30)"}, {{"app_role"}}}}) +
           StubRule("sysusermessages\\nwhere error = 20001|sysusermessages\\norder",
                    {{{"e INT", "d VARCHAR(255)"}, {{"20001", message60}}}}) +
           StubRule("from master\\.\\.sysmessages",
                    {{{"e INT", "d VARCHAR(255)", "s INT"}, {{"50001", message60, "16"}}}}) +
           StubRule("sysusermessages\\nwhere 1 = 0", {{{"e INT", "d VARCHAR(255)"}, {}}}) +
           StubRule("from syssegments s", {{{"s VARCHAR(30)", "d VARCHAR(30)"},
                                            {{"idxseg", "dev1"}, {"idxseg", "dev2"}, {"logs2", "dev3"}}}}) +
           StubOkRest();
}

TEST(SchemaObjects, SourceObjectsOfTwoOwnersOnOneKeptConnection) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(Catalogue());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    std::string text;
    for (const char* mode : {"SHOW", "CREATE", "DROP", "GRANT"}) {
        host.output.clear();
        host.selection.kind = "STORED PROCEDURE";
        host.selection.mode = mode;
        ASSERT_TRUE(ScriptSourceObject(host, "P").ok()) << mode;
        text += std::string("-- ") + mode + "\n" + Text(host.output);
    }
    EXPECT_EQ(host.shownNames, (Lines{"p1", "secret", "gone"}));
    ExpectGolden("schema_procedures.sql", text);
    // Each object's text is read by its own owner and name, after a "use".
    const std::string log = BatchLog(host.batches);
    EXPECT_NE(log.find("and so.name = 'p1'\nand user_name(so.uid) = 'ann'"), std::string::npos);
    EXPECT_NE(log.find("and so.name = 'p1'\nand user_name(so.uid) = 'dbo'"), std::string::npos);
    for (const auto& batch : host.batches)
        EXPECT_EQ(batch.first.rfind("use pubs2\n", 0), 0u) << batch.first;
    EXPECT_EQ(host.notes, (Lines{"Error: dbo.secret: definition not read (source is hidden)",
                                 "Error: dbo.gone: definition not read (not found)"}));
}

// Views, functions and triggers in every mode their kind is offered in, on both server kinds.
TEST(SchemaObjects, ViewsFunctionsAndTriggersInEachMode) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    const std::vector<std::string> protectDefs = {"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)",
                                                   "c VARCHAR(30)", "a VARCHAR(30)", "p INT"};
    stub.WriteScript(StubRule("from sysobjects o\\nwhere o\\.type = N?'V'",
                              {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"v1", "dbo"}}}}) +
                     StubRule("from sysobjects o\\nwhere o\\.type in \\(N?'FN',N?'IF',N?'TF'\\)",
                              {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"f1", "ann"}}}}) +
                     StubRule("from sysobjects o\\nwhere o\\.type = N?'TR'",
                              {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"tr1", "dbo"}}}}) +
                     StubRule("and so\\.name = N?'v1'", {{{"text VARCHAR(255)", "s INT"},
                                                          {{"create view v1 as\nselect 1 x", "0"}}}}) +
                     StubRule("and so\\.name = N?'f1'",
                              {{{"text VARCHAR(255)", "s INT"},
                                {{"create function f1() returns int\nas begin return 1 end", "0"}}}}) +
                     StubRule("and so\\.name = N?'tr1'",
                              {{{"text VARCHAR(255)", "s INT"},
                                {{"create trigger tr1 on emp for insert\nas print 'x'", "0"}}}}) +
                     StubRule("sysprotects[\\s\\S]*object_id\\(N?'dbo\\.v1'\\)",
                              {{protectDefs, {{"public", "v1", "dbo", std::nullopt, "Select", "1"}}}}) +
                     StubRule("sysprotects[\\s\\S]*object_id\\(N?'ann\\.f1'\\)",
                              {{protectDefs, {{"public", "f1", "ann", std::nullopt, "Execute", "1"}}}}) +
                     StubOkRest());
    struct {
        const char* kind;
        const char* typeCode;
        std::vector<const char*> modes;
    } kinds[] = {
        {"VIEW", "V", {"SHOW", "CREATE", "DROP", "GRANT", "REVOKE"}},
        {"FUNCTION", "FN", {"SHOW", "CREATE", "DROP", "GRANT", "REVOKE"}},
        {"TRIGGER", "TR", {"SHOW", "CREATE", "DROP"}},
    };
    std::string text;
    for (const char* profile : {"SYB150", "SQL20080"}) {
        for (const auto& k : kinds) {
            for (const char* mode : k.modes) {
                TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
                host.selection.kind = k.kind;
                host.selection.mode = mode;
                host.selection.grant = std::string(mode) != "REVOKE";
                ASSERT_TRUE(ScriptSourceObject(host, k.typeCode).ok()) << profile << k.kind << mode;
                text += std::string("-- ") + profile + " " + k.kind + " " + mode + "\n" + Text(host.output);
                if (std::string(mode) == "SHOW") {
                    text += "-- names:";
                    for (const std::string& n : host.shownNames) text += " " + n;
                    text += "\n";
                }
            }
        }
    }
    ExpectGolden("schema_views_functions_triggers.sql", text);
}

TEST(SchemaObjects, RolesMessagesAndSegments) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(Catalogue());
    std::string text;
    for (const char* profile : {"SYB150", "SQL20000"}) {
        TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
        text += std::string("-- ") + profile + "\n";
        for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
            host.selection.mode = mode;
            host.output.clear();
            ASSERT_TRUE(ScriptRole(host).ok());
            ASSERT_TRUE(ScriptUserMessage(host).ok());
            ASSERT_TRUE(ScriptSegment(host).ok());
            text += std::string("-- ") + mode + "\n" + Text(host.output);
        }
    }
    ExpectGolden("schema_roles_messages_segments.sql", text);
    EXPECT_EQ(UserMessagesSql(ServerOf("SYB150"), "1; drop table x")[2], "where 1 = 0");
    EXPECT_EQ(SegmentsSql(ServerOf("SYB125"), "ALL")[3], "and usg.vstart between v.low and v.high");
}

}  // namespace
