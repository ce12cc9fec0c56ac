// Source objects: the stored text joined whole whatever it holds, and the explorer's drop and
// re-create of procedures, views, triggers and functions through the stub driver.
#include "schema/source.h"

#include <gtest/gtest.h>

#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const DdlServer kAse{"SYB", "150", "pubs2"};

OdbcRow Row(std::optional<std::string> text, std::optional<std::string> mark) {
    return OdbcRow{text, mark};
}

TEST(SourceText, PiecesJoinedInOrderWhateverTheyHold) {
    // Three pieces splitting lines mid-word; texts a client reader would have lost or cut.
    SourceText source =
        ReadSourceText(kAse, {Row("create procedure p as\nselect '^' -- 2 ro", "0"),
                              Row("ws affected\nprint 'Error: x'\nselect 1 ", "0"), Row("as one", "0")});
    EXPECT_TRUE(source.found);
    EXPECT_FALSE(source.hidden);
    EXPECT_EQ(source.lines,
              (std::vector<std::string>{"create procedure p as", "select '^' -- 2 rows affected",
                                        "print 'Error: x'", "select 1 as one"}));
    // Any hidden piece hides the object (ASE status & 1 is read, not status = 1).
    SourceText hidden = ReadSourceText(kAse, {Row("x", "0"), Row("y", "1")});
    EXPECT_TRUE(hidden.hidden);
    EXPECT_TRUE(hidden.lines.empty());
    EXPECT_FALSE(ReadSourceText(kAse, {}).found);
    EXPECT_EQ(SourceTextSql(kAse, "o'n", "p", "P")[0], "select sc.text, sc.status & 1");
    EXPECT_EQ(SourceTextSql({"SQL", "20000", "pubs2"}, "dbo", "p", "V")[0], "select sc.text, sc.encrypted");
    EXPECT_EQ(SourceTextSql(kAse, "o'n", "p", "P")[4], "and user_name(so.uid) = 'o''n'");
}

// A view named by a reserved word, as ASE 12.5 keeps it (created under quoted_identifier on): its
// script says so first, and its guard names it as object_id reads it there, undelimited.
TEST(SourceScripts, ReservedViewNameSetsQuotedIdentifierFirst) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("and so\\.name = 'order'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create view \"order\" as select 1 x", "0"}}}}) +
        StubOkRest());
    TestHost ase(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(ase, "V", "dbo", "order").ok());
    EXPECT_EQ(ase.output,
              (std::vector<std::string>{
                  "set quoted_identifier on", "go", "IF OBJECT_ID('dbo.order') IS NOT NULL", "Begin",
                  " Drop View dbo.\"order\"", "End", "go", "create view \"order\" as select 1 x", "go"}));
}

TEST(SourceScripts, ExplorerObjectsOfEachKind) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("and so\\.name = 'p1'\\nand user_name\\(so\\.uid\\) = 'joe'",
                 {{{"text VARCHAR(255)", "s INT"},
                   {{"create procedure p1 as\nselect '^' -- 2 ro", "0"},
                    {"ws affected\nprint 'Error: x'", "0"}}}}) +
        StubRule("and so\\.name = 'v1'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create view v1 as select 1 x", "0"}}}}) +
        StubRule("and so\\.name = 'f1'",
                 {{{"text VARCHAR(255)", "s INT"},
                   {{"create function f1() returns int as begin return 1 end", "0"}}}}) +
        StubRule("and so\\.name = 'secret'", {{{"text VARCHAR(255)", "s INT"}, {{"xxxx", "1"}}}}) +
        StubRule("and so\\.name = 'gone'", {{{"text VARCHAR(255)", "s INT"}, {}}}) + StubOkRest());
    TestHost ase(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(ase, "P", "joe", "p1").ok());
    ASSERT_TRUE(ExtractSourceObject(ase, "TR", "dbo", "secret").ok());
    ASSERT_TRUE(ExtractSourceObject(ase, "P", "dbo", "gone").ok());
    TestHost sql(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    // A view and a function of another owner: guarded and dropped by owner.name.
    ASSERT_TRUE(ExtractSourceObject(sql, "V", "ann", "v1").ok());
    ASSERT_TRUE(ExtractSourceObject(sql, "FN", "ann", "f1").ok());
    ExpectGolden("explorer_source.sql",
                 "-- ASE\n" + Text(ase.output) + "-- SQL Server\n" + Text(sql.output));
    EXPECT_EQ(ase.notes,
              (std::vector<std::string>{"Error: dbo.secret: definition not read (source is hidden)",
                                        "Error: dbo.gone: definition not read (not found)"}));
}

}  // namespace
