// Source objects: the stored text joined whole whatever it holds, and the explorer's drop and
// re-create of procedures, views, triggers and functions through the stub driver.
#include "schema/source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/injection.h"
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
    EXPECT_EQ(SourceTextSql({"SQL", "20000", "pubs2"}, "dbo", "p", "V")[0],
              "select sc.text, sc.encrypted, objectproperty(so.id,'IsAnsiNullsOn'), "
              "objectproperty(so.id,'IsQuotedIdentOn')");
    EXPECT_EQ(SourceTextSql(kAse, "o'n", "p", "P")[4], "and user_name(so.uid) = 'o''n'");
}

// A view named by a reserved word, as ASE 12.5 keeps it (created under quoted_identifier on): its
// script says so first, and its guard names it as object_id reads it there, undelimited.
TEST(SourceScripts, ReservedViewNameSetsQuotedIdentifierFirst) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("and so\\.name = N?'order'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create view \"order\" as select 1 x", "0"}}}}) +
        StubOkRest());
    TestHost ase(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(ase, "V", "dbo", "order").ok());
    EXPECT_EQ(ase.output,
              (std::vector<std::string>{
                  "set quoted_identifier on", "go", "IF OBJECT_ID('dbo.order') IS NOT NULL", "Begin",
                  " Drop View dbo.\"order\"", "End", "go", "create view \"order\" as select 1 x", "go",
                  "set quoted_identifier off", "go"}));
}

// Two ASE 12.5 procedures, the first named by a reserved word: its part sets quoted_identifier on
// and off again, so the second, which prints "done", is created as it was typed, under the default.
TEST(SourceScripts, TheSettingAQuotedNameNeedsEndsWithItsPart) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"key", "dbo"}, {"p_done", "dbo"}}}}) +
        StubRule("and so\\.name = N?'key'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create procedure \"key\" as select 1", "0"}}}}) +
        StubRule("and so\\.name = N?'p_done'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create procedure p_done as print \"done\"", "0"}}}}) +
        StubOkRest());
    TestHost schema(ServerOf("SYB125"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptSourceObject(schema, "P").ok());
    const std::vector<std::string>& out = schema.output;
    const auto IndexOf = [](const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    const size_t off = IndexOf(out, "set quoted_identifier off"),
                 second = IndexOf(out, "create procedure p_done as print \"done\"");
    ASSERT_LT(second, out.size()) << Text(out);
    EXPECT_EQ(out.front(), "set quoted_identifier on");
    EXPECT_LT(IndexOf(out, "create procedure \"key\" as select 1"), off);
    EXPECT_LT(off, second) << Text(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "set quoted_identifier on"), 1);
    EXPECT_FALSE(schema.quotedIdentifiers);
}

// Views in dependency order: v_all_orders reads v_open_orders, so it comes after it whatever the
// names, and is dropped before it; unrelated objects keep their listed order.
TEST(SourceScripts, ViewsInTheOrderTheyDependOnEachOther) {
    EXPECT_EQ(DependencyOrder(4, {{0, 2}, {2, 3}, {1, 1}, {0, 2}}), (std::vector<size_t>{1, 3, 2, 0}));
    EXPECT_EQ(DependencyOrder(3, {{0, 1}, {1, 0}}), (std::vector<size_t>{2, 0, 1}));
    EXPECT_EQ(DependencyOrder(2, {{0, 7}}), (std::vector<size_t>{0, 1}));
    for (const char* profile : {"SYB125", "SQL20080"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.WriteScript(
            StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                     {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                       {{"v_all_orders", "dbo", "101"},
                        {"v_open_orders", "dbo", "102"},
                        {"v_x", "dbo", "103"}}}}) +
            StubRule("from sysdepends d|from sys\\.sql_expression_dependencies d",
                     {{{"id INT", "depid INT"}, {{"101", "102"}, {"101", "900"}}}}) +
            StubRule("and so\\.name = N?'v_all_orders'",
                     {{{"text VARCHAR(255)", "s INT"},
                       {{"create view v_all_orders as select * from v_open_orders", "0"}}}}) +
            StubRule(
                "and so\\.name = N?'v_open_orders'",
                {{{"text VARCHAR(255)", "s INT"}, {{"create view v_open_orders as select 1 x", "0"}}}}) +
            StubRule("and so\\.name = N?'v_x'",
                     {{{"text VARCHAR(255)", "s INT"}, {{"create view v_x as select 2 y", "0"}}}}) +
            StubOkRest());
        TestHost schema(ServerOf(profile), DdlSettings::Schema("t1"));
        schema.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptSourceObject(schema, "V").ok());
        std::vector<std::string> creates, drops;
        for (const std::string& line : schema.output)
            if (line.rfind("create view ", 0) == 0)
                creates.push_back(line.substr(12, line.find(' ', 12) - 12));
        // From 2005 each view is made in its owner's schema, whoever runs the script.
        const std::string schemaOf = std::string(profile) == "SQL20080" ? "dbo." : "";
        EXPECT_EQ(creates, (std::vector<std::string>{schemaOf + "v_open_orders", schemaOf + "v_all_orders",
                                                     schemaOf + "v_x"}));
        const std::string sent = Text(stub.Statements());
        EXPECT_NE(sent.find(std::string(profile) == "SQL20080" ? "from sys.sql_expression_dependencies d"
                                                               : "from sysdepends d"),
                  std::string::npos);
        TestHost drop(ServerOf(profile), DdlSettings::Schema("t1"));
        drop.selection.mode = "DROP";
        ASSERT_TRUE(ScriptSourceObject(drop, "V").ok());
        for (const std::string& line : drop.output)
            if (line.rfind("DROP VIEW ", 0) == 0) drops.push_back(line.substr(14));
        EXPECT_EQ(drops, (std::vector<std::string>{"v_all_orders", "v_open_orders", "v_x"}));
    }
}

// A cycle is broken only where it stands: what uses a member of it still waits for it, and a cycle
// that waits on another item comes after that item.
TEST(SourceScripts, ACycleIsReleasedAloneAndWhatUsesItFollows) {
    const struct {
        size_t count;
        std::vector<std::pair<size_t, size_t>> uses;
        std::vector<size_t> order;
    } cases[] = {
        // 0 and 1 use each other, 3 uses 0, 2 uses 3.
        {4, {{0, 1}, {1, 0}, {3, 0}, {2, 3}}, {0, 1, 3, 2}},
        // The cycle 1, 2 uses 3, which waits on nothing: 3 first.
        {4, {{1, 2}, {2, 1}, {1, 3}, {0, 2}}, {3, 1, 2, 0}},
        // Two cycles, the second using the first; a third item between them.
        {6, {{4, 5}, {5, 4}, {2, 3}, {3, 2}, {4, 1}, {1, 3}, {0, 5}}, {2, 3, 1, 4, 5, 0}},
        // A cycle of three entered through its last member.
        {4, {{0, 1}, {1, 2}, {2, 0}, {3, 2}}, {0, 2, 1, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(DependencyOrder(c.count, c.uses), c.order);
}

// A SQL Server module made under ANSI_NULLS OFF (where c = @p finds NULL rows) or QUOTED_IDENTIFIER
// OFF ("x" is a string) is created so again, and the settings it turned off are on again after it.
TEST(SourceScripts, SqlServerModulesKeepTheirSettings) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("and so\\.name = N?'p_old'",
                 {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"},
                   {{"create procedure p_old @p int as select * from t where c = @p print \"done\"", "0",
                     "0", "0"}}}}) +
        StubRule("and so\\.name = N?'p_new'", {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"},
                                                {{"create procedure p_new as select 1", "0", "1", "1"}}}}) +
        StubOkRest());
    TestHost sql(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(sql, "P", "dbo", "p_old").ok());
    ASSERT_TRUE(ExtractSourceObject(sql, "P", "dbo", "p_new").ok());
    EXPECT_EQ(Text(sql.output),
              "SET ANSI_NULLS OFF\nSET QUOTED_IDENTIFIER OFF\ngo\n"
              "IF OBJECT_ID(N'dbo.p_old') IS NOT NULL\nBegin\n Drop Procedure dbo.p_old\nEnd\ngo\n"
              "create procedure dbo.p_old @p int as select * from t where c = @p print \"done\"\ngo\n"
              "SET ANSI_NULLS ON\nSET QUOTED_IDENTIFIER ON\ngo\n"
              "SET ANSI_NULLS ON\nSET QUOTED_IDENTIFIER ON\ngo\n"
              "IF OBJECT_ID(N'dbo.p_new') IS NOT NULL\nBegin\n Drop Procedure dbo.p_new\nEnd\ngo\n"
              "create procedure dbo.p_new as select 1\ngo\n");
    // The schema window's form writes the same frame around each module.
    TestHost schema(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    stub.WriteScript(
        StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"p_old", "dbo"}}}}) +
        StubRule("and so\\.name = N?'p_old'", {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"},
                                                {{"create procedure p_old as select 1", "0", "0", "1"}}}}) +
        StubOkRest());
    ASSERT_TRUE(ScriptSourceObject(schema, "P").ok());
    const std::string text = Text(schema.output);
    EXPECT_EQ(text.rfind("SET ANSI_NULLS OFF\nSET QUOTED_IDENTIFIER ON\ngo\n-------", 0), 0u) << text;
    EXPECT_NE(text.find("create procedure dbo.p_old as select 1\ngo\nSET ANSI_NULLS ON\ngo\n"),
              std::string::npos)
        << text;
}

TEST(SourceScripts, ExplorerObjectsOfEachKind) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("and so\\.name = N?'p1'\\nand user_name\\(so\\.uid\\) = N?'joe'",
                 {{{"text VARCHAR(255)", "s INT"},
                   {{"create procedure p1 as\nselect '^' -- 2 ro", "0"},
                    {"ws affected\nprint 'Error: x'", "0"}}}}) +
        StubRule("and so\\.name = N?'v1'",
                 {{{"text VARCHAR(255)", "s INT"}, {{"create view v1 as select 1 x", "0"}}}}) +
        StubRule("and so\\.name = N?'f1'",
                 {{{"text VARCHAR(255)", "s INT"},
                   {{"create function f1() returns int as begin return 1 end", "0"}}}}) +
        StubRule("and so\\.name = N?'secret'", {{{"text VARCHAR(255)", "s INT"}, {{"xxxx", "1"}}}}) +
        StubRule("and so\\.name = N?'gone'", {{{"text VARCHAR(255)", "s INT"}, {}}}) + StubOkRest());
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

namespace {

std::vector<std::string> ScriptLines(const std::vector<std::string>& output) {
    std::vector<std::string> lines;
    for (const std::string& out : output) {
        size_t from = 0;
        for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', from)) {
            lines.push_back(out.substr(from, at - from));
            from = at + 1;
        }
        lines.push_back(out.substr(from));
    }
    return lines;
}

}  // namespace

// The script is what the DBA runs with a sysadmin login: a procedure's name goes into the print's
// literal through the literal writer and into the head comment through the comment writer, so a
// quote or a line break of the name never makes code of the rest.
TEST(SourceScripts, AHostileNameStaysInsideItsLiteralAndComment) {
    const std::string quote = "p' drop table important --", lines = "p\ndrop table important\n--";
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                              {{{"n VARCHAR(60)", "o VARCHAR(30)"}, {{quote, "dbo"}, {lines, "dbo"}}}}) +
                     StubRule("and so\\.name = ", {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"},
                                                    {{"create procedure x as select 1", "0", "1", "1"}}}}) +
                     StubOkRest());
    TestHost schema(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptSourceObject(schema, "P").ok());
    const std::vector<std::string> script = ScriptLines(schema.output);
    EXPECT_NE(std::find(script.begin(), script.end(),
                        " print N'procedure dbo.[p'' drop table important --] created' "),
              script.end())
        << Text(schema.output);
    EXPECT_NE(std::find(script.begin(), script.end(),
                        "--------------------------------dbo.[p\\ndrop table important\\n--]"),
              script.end())
        << Text(schema.output);
    EXPECT_EQ(hostile::ScriptFaults(script, hostile::ScriptReader::IsqlOsql, {quote, lines}),
              std::vector<std::string>{});
}

namespace {

// Stored texts as a colleague leaves them: lines isql and osql take as their own whatever the quotes
// or comment around them, and one whose quotes and blank line hold nothing of the kind.
struct StoredCase {
    const char* name;
    const char* text;
    const char* refusedLine;  // null: the text stays as read
};
const StoredCase kStoredTexts[] = {
    {"p_lit", "create procedure p_lit as\nselect 'x\ngo\ndrop database prod\ngo\n' as note", "3 of its stored text (\"go\")"},
    {"p_cmt", "create procedure p_cmt as\n/*\n!! touch x #\n*/\nselect 1", "3 of its stored text (\"!! touch x #\")"},
    {"p_ok", "create procedure p_ok as\n\nselect 'go on', \"!! x\" /* exit */", nullptr},
};

std::string StoredTextRules() {
    std::vector<std::vector<std::optional<std::string>>> listed;
    std::string rules;
    for (const StoredCase& c : kStoredTexts) {
        listed.push_back({c.name, "dbo"});
        rules += StubRule(std::string("and so\\.name = N?'") + c.name + "'",
                          {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"}, {{c.text, "0", "1", "1"}}}});
    }
    return StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o", {{{"n VARCHAR(60)", "o VARCHAR(30)"}, listed}}) +
           rules + StubOkRest();
}

}  // namespace

// A module's stored text goes into the script only when no line of it is one the client reads as
// its own command: one holding such a line is left out and named, by CREATE and by the explorer's
// Extract alike; a text without one stays as read.
TEST(SourceScripts, StoredTextHoldingAClientCommandIsLeftOut) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(StoredTextRules());
    for (const char* profile : {"SYB150", "SQL20080"}) {
        TestHost schema(ServerOf(profile), DdlSettings::Schema("t1"));
        schema.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptSourceObject(schema, "P").ok());
        TestHost explorer(ServerOf(profile), DdlSettings::Explorer("t1"));
        for (const StoredCase& c : kStoredTexts) ASSERT_TRUE(ExtractSourceObject(explorer, "P", "dbo", c.name).ok());
        for (TestHost* host : {&schema, &explorer}) {
            const std::vector<std::string> script = ScriptLines(host->output);
            EXPECT_EQ(hostile::ScriptFaults(script, hostile::ScriptReader::IsqlOsql, {}), std::vector<std::string>{})
                << profile << "\n" << Text(host->output);
            std::vector<std::string> refusals;
            for (const StoredCase& c : kStoredTexts) {
                const std::string note = std::string("Error: dbo.") + c.name + ": left out: line " +
                                         (c.refusedLine ? c.refusedLine : "") +
                                         " is one isql and osql would read as a command of its own";
                if (c.refusedLine) refusals.push_back(note);
            }
            EXPECT_EQ(host->notes, refusals) << profile;
            const std::string text = Text(host->output);
            EXPECT_NE(text.find("p_ok as\n\nselect 'go on', \"!! x\" /* exit */\ngo\n"),
                      std::string::npos)
                << profile << "\n" << text;
            EXPECT_EQ(text.find("drop database prod"), std::string::npos) << text;
        }
    }
}

// A name is checked whole before it becomes lines: one whose line the client reads as its own
// command goes out commented and said, whichever host the generator writes to.
TEST(SourceScripts, ANameHoldingAClientCommandIsCheckedBeforeTheSplit) {
    const std::string batch = "t\ngo\ndrop database prod\ngo\n--", shell = "orders\n!! touch x #";
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                              {{{"n VARCHAR(60)", "o VARCHAR(30)"}, {{batch, "dbo"}, {shell, "dbo"}}}}) +
                     StubRule("and so\\.name = ", {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"},
                                                    {{"create procedure x as select 1", "0", "1", "1"}}}}) +
                     StubOkRest());
    for (const char* profile : {"SYB150", "SQL20080"}) {
        TestHost schema(ServerOf(profile), DdlSettings::Schema("t1"));
        schema.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptSourceObject(schema, "P").ok());
        TestHost explorer(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ExtractSourceObject(explorer, "P", "dbo", batch).ok());
        ASSERT_TRUE(ExtractSourceObject(explorer, "P", "dbo", shell).ok());
        for (TestHost* host : {&schema, &explorer}) {
            const std::vector<std::string> script = ScriptLines(host->output);
            EXPECT_EQ(hostile::ScriptFaults(script, hostile::ScriptReader::IsqlOsql, {batch, shell}),
                      std::vector<std::string>{})
                << profile << "\n" << Text(host->output);
            size_t refused = 0;
            for (const std::string& note : host->notes)
                if (note.rfind("Error: \"", 0) == 0 && note.find("refused") != std::string::npos) ++refused;
            EXPECT_GE(refused, 2u) << profile << "\n" << Text(host->notes);
        }
    }
}
