// What a table, a trigger or a module needs besides its CREATE, through the stub driver: rules bound
// to columns and datatypes, a trigger's state and order, the check state of SQL Server's constraints,
// objects of a SQL Server 2005 schema made in it, the order of DROP TABLE, computed expressions read
// whole, and the storage of tables, keys and indexes.
#include <gtest/gtest.h>

#include <algorithm>

#include "schema/constraints.h"
#include "schema/dbobjects.h"
#include "schema/gettable.h"
#include "schema/source.h"
#include "schema/tablekeys.h"
#include "schema/users.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/generators.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;
using Row = std::vector<std::optional<std::string>>;

std::vector<std::string> IntColumns(size_t n, std::vector<std::string> defs = {}) {
    for (size_t i = 0; i < n; ++i) defs.push_back("k" + std::to_string(i) + " INT");
    return defs;
}

Row Ids(int id, size_t total, Row row = {}, const Row& after = {}) {
    for (size_t i = 0; i < total; ++i) row.push_back(std::to_string(i == 0 ? id : 0));
    row.insert(row.end(), after.begin(), after.end());
    return row;
}

// The lines of `text` from the first line equal to `from`, `count` of them.
Lines After(const Lines& lines, const std::string& from, size_t count) {
    auto at = std::find(lines.begin(), lines.end(), from);
    if (at == lines.end()) return {};
    return Lines(at, at + std::min<size_t>(count, static_cast<size_t>(lines.end() - at)));
}

bool HasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// dbo.orders of SQL Server 2008: qty bound to the rule r_qty; a trusted check, a disabled one and one
// NOT FOR REPLICATION; a foreign key disabled and NOT FOR REPLICATION; its text and image data on
// LOBFG, its rows compressed by page.
std::string SqlOrdersScript() {
    std::string s = StubRule("rtrim\\(txt\\),segmnt",
                             {{hostile::ColumnTextDefs(),
                               {hostile::ColumnTextRow("orders", "id\tint NOT NULL,", "dbo", 1),
                                hostile::ColumnTextRow("orders", "qty\tint NULL,", "dbo", 2),
                                hostile::ColumnTextRow("orders", "cust\tint NULL)", "dbo", 3)}}});
    s += StubRule("xtype[^\\n]*\\nfrom sysobjects\\nwhere parent_obj = object_id\\(N?'dbo\\.orders'\\)",
                  {{{"n VARCHAR(128)", "x CHAR(2)", "d INT", "u INT", "r INT"},
                    {{"fk_cust", "F ", "1", "1", "1"},
                     {"ck_ok", "C ", "0", "0", "0"},
                     {"ck_off", "C ", "1", "1", "0"},
                     {"ck_repl", "C ", "0", "1", "1"}}}});
    for (const char* check : {"ck_ok", "ck_off", "ck_repl"})
        s += StubRule("where t\\.id = object_id\\(N?'dbo\\." + std::string(check) + "'\\)",
                      {{{"text VARCHAR(255)"}, {{"([qty]>(0))"}}}});
    s += StubRule("where constid = object_id\\(N?'dbo\\.fk_cust'\\)", {{IntColumns(16), {Ids(3, 16)}}});
    s += StubAnswers("select name from syscolumns where colid = 3\\nand id = object_id\\(N?'dbo\\.orders'\\)",
                     {"cust"});
    s += StubRule("where r\\.constid = object_id\\(N?'dbo\\.fk_cust'\\)",
                  {{IntColumns(18, {"t VARCHAR(128)", "o VARCHAR(128)"}), {Ids(1, 16, {"customers", "dbo"}, {"0", "0"})}}});
    s += StubAnswers("select name from syscolumns where colid = 1\\nand id = object_id\\(N?'dbo\\.customers'\\)",
                     {"id"});
    s += StubRule("'rule'=r\\.name", {{{"c VARCHAR(128)", "r VARCHAR(128)", "o VARCHAR(128)"}, {{"qty", "r_qty", "dbo"}}}});
    s += StubRule("from sys\\.tables t, sys\\.data_spaces ds",
                  {{{"fg VARCHAR(128)"}, {{"LOBFG"}}}, {{"p INT", "c VARCHAR(60)"}, {{"1", "PAGE"}}}});
    return s + StubOkRest();
}

TEST(TableCompanions, SqlServerTableKeepsItsRulesChecksAndKeysAsTheServerDoes) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(SqlOrdersScript());
    TestHost host(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    host.keepDeferred = true;
    ASSERT_TRUE(GetTable(host, "dbo", "orders", TableFolder::Tables).ok());
    EXPECT_EQ(host.notes, Lines{});
    // Only the trusted check stands inside CREATE TABLE: one made with the table is trusted and
    // would refuse the rows the source holds.
    ExpectGolden("companions_SQL20080_orders.sql",
                 Text(host.output) + "-- deferred\n" + Text(host.deferred));
    EXPECT_EQ(After(host.output, ")", 4), (Lines{")", "ON [PRIMARY]", "TEXTIMAGE_ON [LOBFG]",
                                                   "WITH (DATA_COMPRESSION = PAGE)"}));
    EXPECT_TRUE(HasLine(host.output, "exec sp_bindrule N'dbo.r_qty',N'dbo.orders.qty'"));
    EXPECT_EQ(After(host.output, "ALTER TABLE dbo.orders WITH NOCHECK", 5),
              (Lines{"ALTER TABLE dbo.orders WITH NOCHECK", "ADD CONSTRAINT ck_off CHECK ([qty]>(0))", "go",
                     "ALTER TABLE dbo.orders NOCHECK CONSTRAINT ck_off", "go"}));
    EXPECT_TRUE(HasLine(host.output, "ADD CONSTRAINT ck_repl CHECK NOT FOR REPLICATION ([qty]>(0))"));
    EXPECT_EQ(host.deferred,
              (Lines{"ALTER TABLE dbo.orders WITH NOCHECK", "ADD CONSTRAINT fk_cust", "FOREIGN KEY (cust)",
                     "REFERENCES dbo.customers(id)", "NOT FOR REPLICATION", "go",
                     "ALTER TABLE dbo.orders NOCHECK CONSTRAINT fk_cust", "go"}));
}

// The schema window's TABLE binds what the explorer's does: a rule bound to a column comes with it.
TEST(TableCompanions, SchemaWindowTableBindsItsRules) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("rtrim\\(txt\\),segmnt",
                 {{hostile::ColumnTextDefs(), {hostile::ColumnTextRow("orders", "qty\tint NULL)", "joe", 1, 0,
                                                                       "default", "Allpages")}}}) +
        StubRule("'rule'=r\\.name", {{{"c VARCHAR(255)", "r VARCHAR(255)", "o VARCHAR(255)"}, {{"qty", "r_qty", "dbo"}}}}) +
        StubOkRest());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.mode = "CREATE";
    host.selection.kind = "TABLE";
    ASSERT_TRUE(GetTable(host).ok());
    // In the owner's frame, the rule named by its own owner.
    const Lines expected = {"GO", "exec sp_bindrule 'dbo.r_qty','joe.orders.qty'", "go", "setuser", "go"};
    EXPECT_EQ(After(host.output, "GO", 5), expected) << Text(host.output);
}

// A rule bound to a user datatype is bound again, ahead of its columns, in the explorer's and the
// schema window's RULE; a drop unbinds it first.
TEST(TableCompanions, RulesOfDatatypesAreBoundAndUnbound) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("o\\.type = N?'R'", {{{"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)", "c INT"},
                                     {{"r_qty", "dbo", "create rule r_qty as @v > 0", "1"}}}}) +
        StubRule("s\\.domain = object_id\\(N?'dbo\\.r_qty'\\)", {{{"n VARCHAR(30)"}, {{"qty_t"}}}}) +
        StubRule("c\\.domain = object_id\\(N?'dbo\\.r_qty'\\)",
                 {{{"o VARCHAR(30)", "t VARCHAR(30)", "c VARCHAR(30)"}, {{"joe", "orders", "qty"}}}}) +
        StubOkRest());
    TestHost schema(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptDefaultsAndRules(schema, "RULE").ok());
    EXPECT_EQ(schema.output, (Lines{"create rule r_qty as @v > 0", "go", "exec sp_bindrule 'dbo.r_qty','qty_t'", "go",
                                    "exec sp_bindrule 'dbo.r_qty','joe.orders.qty'", "go"}));
    schema.output.clear();
    schema.selection.mode = "DROP";
    ASSERT_TRUE(ScriptDefaultsAndRules(schema, "RULE").ok());
    EXPECT_EQ(schema.output, (Lines{"exec sp_unbindrule 'qty_t'", "go", "exec sp_unbindrule 'joe.orders.qty'", "go",
                                    "DROP RULE dbo.r_qty", "go"}));
    TestHost explorer(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractRule(explorer, "r_qty").ok());
    EXPECT_EQ(explorer.output.front(), "exec sp_unbindrule 'qty_t'");
    EXPECT_TRUE(HasLine(explorer.output, "exec sp_bindrule 'dbo.r_qty','qty_t'"));
}

// ---- a trigger's state -------------------------------------------------------------------------

TEST(TriggerState, StatementsOfEachState) {
    const DdlServer ase = ServerOf("SYB150"), sql = ServerOf("SQL20080");
    auto row = [](std::vector<std::string> cells) { return OdbcRow(cells.begin(), cells.end()); };
    struct {
        DdlServer server;
        OdbcRow row;
        Lines lines;
    } cases[] = {
        {ase, row({"dbo", "orders", "1", "0", "0", "0", "0", "0", "0"}),
         {"alter table dbo.orders disable trigger tr_ord", "go"}},
        {ase, row({"dbo", "orders", "0", "0", "0", "0", "0", "0", "0"}), {}},
        {sql, row({"sales", "orders", "1", "1", "0", "0", "0", "0", "1"}),
         {"DISABLE TRIGGER sales.tr_ord ON sales.orders", "go",
          "exec sp_settriggerorder N'sales.tr_ord', 'First', 'INSERT'", "go",
          "exec sp_settriggerorder N'sales.tr_ord', 'Last', 'DELETE'", "go"}},
        {sql, row({"sales", "orders", "0", "0", "1", "0", "0", "0", "0"}),
         {"exec sp_settriggerorder N'sales.tr_ord', 'Last', 'INSERT'", "go"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TriggerStateLines(c.server, c.row[0] ? *c.row[0] : "", "tr_ord", c.row), c.lines);
    // From 2005 a trigger is disabled by its own statement, which a view's INSTEAD OF trigger takes;
    // before, and on ASE, through its table.
    struct {
        const char* kind;
        int version;
        bool enable;
        std::string sql;
    } switches[] = {
        {"SQL", 20050, false, "DISABLE TRIGGER sales.tr_v ON sales.v_orders"},
        {"SQL", 20190, true, "ENABLE TRIGGER sales.[tr v] ON sales.v_orders"},
        {"SQL", 20000, false, "alter table sales.v_orders disable trigger tr_v"},
        {"SYB", 160, true, "alter table sales.v_orders enable trigger tr_v"},
    };
    for (const auto& c : switches)
        EXPECT_EQ(TriggerSwitchSql(c.kind, c.version, "sales", "v_orders", "sales",
                                   c.enable ? (c.version == 20190 ? "tr v" : "tr_v") : "tr_v", c.enable),
                  c.sql)
            << c.kind << c.version;
    // 7.0 keeps no first or last trigger; ASE reads the bits of the table the trigger is one of.
    EXPECT_EQ(TriggerStateSql(ServerOf("SQL70"), "dbo", "tr")[0],
              "select user_name(t.uid),t.name,objectproperty(o.id,'ExecIsTriggerDisabled'),0,0,0,0,0,0");
    EXPECT_NE(Text(TriggerStateSql(ase, "dbo", "tr")).find("t.deltrig = o.id and t.sysstat2 & 2097152 != 0"),
              std::string::npos);
}

// A disabled trigger comes back disabled after its CREATE TRIGGER, in the explorer's and the schema
// window's form, and SQL Server's first and last places with it.
TEST(TriggerState, WrittenAfterTheTriggerInBothForms) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o", {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                                                                   {{"tr_ord", "dbo", "7"}}}}) +
        StubRule("and so\\.name = N?'tr_ord'",
                 {{{"text VARCHAR(255)", "e INT"}, {{"create trigger tr_ord on orders for insert as print 'x'", "0"}}}}) +
        StubRule("sysstat2 & 1048576|ExecIsTriggerDisabled",
                 {{{"o VARCHAR(30)", "t VARCHAR(30)", "d INT", "a INT", "b INT", "c INT", "e INT", "f INT", "g INT"},
                   {{"dbo", "orders", "1", "1", "0", "0", "0", "0", "0"}}}}) +
        StubOkRest());
    for (const char* profile : {"SYB150", "SQL20080"}) {
        SCOPED_TRACE(profile);
        const bool ase = std::string(profile) == "SYB150";
        const Lines state = ase ? Lines{"go", "alter table dbo.orders disable trigger tr_ord", "go"}
                                : Lines{"go", "DISABLE TRIGGER dbo.tr_ord ON dbo.orders", "go",
                                        "exec sp_settriggerorder N'dbo.tr_ord', 'First', 'INSERT'", "go"};
        const std::string create = ase ? "create trigger tr_ord on orders for insert as print 'x'"
                                       : "create trigger dbo.tr_ord on dbo.orders for insert as print 'x'";
        TestHost explorer(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ExtractSourceObject(explorer, "TR", "dbo", "tr_ord").ok());
        const Lines after = After(explorer.output, create, state.size() + 1);
        ASSERT_FALSE(after.empty()) << Text(explorer.output);
        EXPECT_EQ(Lines(after.begin() + 1, after.end()), state);
        TestHost schema(ServerOf(profile), DdlSettings::Schema("t1"));
        schema.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptSourceObject(schema, "TR").ok());
        const Lines written = After(schema.output, create, state.size() + 1);
        ASSERT_FALSE(written.empty()) << Text(schema.output);
        EXPECT_EQ(Lines(written.begin() + 1, written.end()), state);
    }
}

// ASE 16 takes several triggers of an action: dbo.orders has tr_ins1, its first insert trigger, and
// tr_ins2, a second one the DBA disabled, which only its sysconstraints row (status 0x400) says. The
// stub answers as that catalogue does: a read of the table's sysstat2 alone finds tr_ins2 enabled.
// Both forms write tr_ins2 disabled after its CREATE TRIGGER, and tr_ins1 as it is.
TEST(TriggerState, ASecondTriggerOfAnActionKeepsItsStateOnAse16) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    auto state = [](const char* disabled) {
        return StubSet{{"o VARCHAR(30)", "t VARCHAR(30)", "d INT", "a INT", "b INT", "c INT", "e INT",
                        "f INT", "g INT"},
                       {{"dbo", "orders", disabled, "0", "0", "0", "0", "0", "0"}}};
    };
    stub.WriteScript(
        StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                   {{"tr_ins1", "dbo", "7"}, {"tr_ins2", "dbo", "8"}}}}) +
        StubRule("and so\\.name = 'tr_ins1'",
                 {{{"text VARCHAR(255)", "e INT"},
                   {{"create trigger tr_ins1 on orders for insert as print 'a'", "0"}}}}) +
        StubRule("and so\\.name = 'tr_ins2'",
                 {{{"text VARCHAR(255)", "e INT"},
                   {{"create trigger tr_ins2 on orders for insert order 2 as print 'b'", "0"}}}}) +
        StubRule("sysconstraints tl where [^\\n]*status & 1024 != 0[\\s\\S]*object_id\\('dbo\\.tr_ins2'\\)",
                 {state("1")}) +
        StubRule("sysstat2 & 1048576", {state("0")}) + StubOkRest());
    const Lines ins1 = {"IF OBJECT_ID('dbo.tr_ins1') IS NOT NULL",
                        "Begin",
                        " Drop Trigger dbo.tr_ins1",
                        "End",
                        "go",
                        "create trigger tr_ins1 on orders for insert as print 'a'",
                        "go"};
    const Lines ins2 = {"IF OBJECT_ID('dbo.tr_ins2') IS NOT NULL",
                        "Begin",
                        " Drop Trigger dbo.tr_ins2",
                        "End",
                        "go",
                        "create trigger tr_ins2 on orders for insert order 2 as print 'b'",
                        "go",
                        "alter table dbo.orders disable trigger tr_ins2",
                        "go"};
    TestHost explorer(ServerOf("SYB160"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(explorer, "TR", "dbo", "tr_ins2").ok());
    EXPECT_EQ(explorer.output, ins2);
    explorer.output.clear();
    ASSERT_TRUE(ExtractSourceObject(explorer, "TR", "dbo", "tr_ins1").ok());
    EXPECT_EQ(explorer.output, ins1);
    TestHost schema(ServerOf("SYB160"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptSourceObject(schema, "TR").ok());
    auto written = [](const std::string& name, const std::string& create, const Lines& state) {
        Lines lines = {"--------------------------------dbo." + name,
                       "if object_id('dbo." + name + "') is not null",
                       "begin",
                       " drop trigger dbo." + name,
                       "end",
                       "go",
                       create,
                       "go"};
        lines.insert(lines.end(), state.begin(), state.end());
        for (const std::string& line :
             {"if object_id('dbo." + name + "') is not null", std::string("begin"),
              " print 'trigger dbo." + name + " created' ", std::string("end"), std::string("go")})
            lines.push_back(line);
        return lines;
    };
    Lines both = written("tr_ins1", ins1[5], {});
    const Lines second =
        written("tr_ins2", ins2[5], {"alter table dbo.orders disable trigger tr_ins2", "go"});
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(schema.output, both);
}

// The read of a trigger's state per version: from 16.0 (and with the version not known) its table's
// sysstat2 bits and its own sysconstraints link; before, where no such row names a trigger, the bits.
TEST(TriggerState, EachAseVersionReadsEveryLinkOfTheTrigger) {
    const std::string bits =
        "case when ((t.instrig = o.id and t.sysstat2 & 1048576 != 0) or (t.deltrig = o.id and t.sysstat2 & "
        "2097152 != 0) or (t.updtrig = o.id and t.sysstat2 & 4194304 != 0)";
    const std::string link =
        " or exists (select 1 from sysconstraints tl where tl.tableid = t.id and tl.constrid = o.id and "
        "tl.status & 1024 != 0)";
    const std::string end = ") then 1 else 0 end,0,0,0,0,0,0";
    struct {
        const char* profile;
        Lines want;
    } cases[] = {
        {"SYB160",
         {"select user_name(t.uid),t.name,", bits + link + end, "from sysobjects o, sysobjects t",
          "where o.id = object_id('dbo.[order tr]') and t.id = o.deltrig"}},
        {"SYB0",
         {"select user_name(t.uid),t.name,", bits + link + end, "from sysobjects o, sysobjects t",
          "where o.id = object_id('dbo.[order tr]') and t.id = o.deltrig"}},
        {"SYB157",
         {"select user_name(t.uid),t.name,", bits + end, "from sysobjects o, sysobjects t",
          "where o.id = object_id('dbo.[order tr]') and t.id = o.deltrig"}},
        {"SYB125",
         {"select user_name(t.uid),t.name,", bits + end, "from sysobjects o, sysobjects t",
          "where o.id = object_id('dbo.[order tr]') and t.id = o.deltrig"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TriggerStateSql(ServerOf(c.profile), "dbo", "order tr"), c.want) << c.profile;
}

// ---- the explorer's single constraints ------------------------------------------------------------

TEST(ConstraintState, SingleConstraintsAsTheServerKeepsThem) {
    odbcstub::StubFixture stub({"SQL Server"});
    // The state of each one by its own id: ck_off is disabled, fk_cust disabled and not for replication.
    const std::string states =
        StubRule("objectproperty\\(object_id\\(N?'dbo\\.ck_off'\\),N?'CnstIsDisabled'\\)",
                 {{{"d INT", "u INT", "r INT"}, {{"1", "1", "0"}}}}) +
        StubRule("objectproperty\\(object_id\\(N?'dbo\\.fk_cust'\\),N?'CnstIsDisabled'\\)",
                 {{{"d INT", "u INT", "r INT"}, {{"1", "1", "1"}}}});
    stub.WriteScript(states + SqlOrdersScript());
    TestHost host(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractCheckConstraint(host, "dbo", "orders", "ck_off").ok());
    EXPECT_EQ(host.output, (Lines{"alter table dbo.orders with nocheck", "add constraint ck_off check ([qty]>(0))",
                                  "go", "ALTER TABLE dbo.orders NOCHECK CONSTRAINT ck_off"}));
    host.output.clear();
    ASSERT_TRUE(ExtractFkConstraint(host, "dbo", "orders", "fk_cust").ok());
    EXPECT_EQ(host.output, (Lines{"ALTER TABLE dbo.orders WITH NOCHECK", "ADD CONSTRAINT fk_cust", "FOREIGN KEY (cust)",
                                  "REFERENCES dbo.customers(id)", "NOT FOR REPLICATION", "go",
                                  "ALTER TABLE dbo.orders NOCHECK CONSTRAINT fk_cust", "go"}));
}

// ---- SQL Server 2005's schemas ----------------------------------------------------------------

TEST(OwnersSchema, HeadersQualifiedByTheSchemaTheyWereWrittenWithout) {
    const DdlServer sql2008 = ServerOf("SQL20080");
    const struct {
        Lines text;
        Lines out;
    } cases[] = {
        {{"create procedure p_load as select 1"}, {"create procedure staging.p_load as select 1"}},
        {{"CREATE PROC", "  [p load] @a int", "as select 1"}, {"CREATE PROC", "  staging.[p load] @a int", "as select 1"}},
        // Already qualified: as it is.
        {{"create view staging.v as select 1 x"}, {"create view staging.v as select 1 x"}},
        {{"create view [dbo].[v] as select 1 x"}, {"create view [dbo].[v] as select 1 x"}},
        // A comment or literal naming CREATE first counts for nothing.
        {{"/* create view old */ -- create proc x", "create function f() returns int as begin return 1 end"},
         {"/* create view old */ -- create proc x", "create function staging.f() returns int as begin return 1 end"}},
        // A trigger's table is the trigger's schema's too.
        {{"create trigger tr on orders for insert as print 'create view x'"},
         {"create trigger staging.tr on staging.orders for insert as print 'create view x'"}},
        {{"create default d_zero as 0"}, {"create default staging.d_zero as 0"}},
        {{"create rule r as @v > 0"}, {"create rule staging.r as @v > 0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(InOwnersSchema(sql2008, "staging", c.text), c.out) << c.text[0];
    // Where the owner is a user the text stays as it was written, under the owner's setuser.
    EXPECT_EQ(InOwnersSchema(ServerOf("SQL20000"), "staging", {"create procedure p as select 1"}),
              Lines{"create procedure p as select 1"});
    EXPECT_EQ(InOwnersSchema(ServerOf("SYB150"), "joe", {"create procedure p as select 1"}),
              Lines{"create procedure p as select 1"});
}

// staging.p_load is made in staging from 2005, never as a user staging that does not exist; on 2000
// the owner is a user and setuser makes it its own.
TEST(OwnersSchema, ModulesAndTablesOfASchemaAreMadeInIt) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o", {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                                                                   {{"p_load", "staging", "5"}}}}) +
        StubRule("and so\\.name = N?'p_load'",
                 {{{"text VARCHAR(255)", "e INT", "a INT", "q INT"}, {{"create procedure p_load as select 1", "0", "1", "1"}}}}) +
        StubRule("rtrim\\(txt\\),segmnt",
                 {{hostile::ColumnTextDefs(), {hostile::ColumnTextRow("orders", "id\tint NOT NULL)", "staging", 1)}}}) +
        StubOkRest());
    for (const char* profile : {"SQL20080", "SQL20000"}) {
        SCOPED_TRACE(profile);
        const bool schemas = std::string(profile) == "SQL20080";
        TestHost procs(ServerOf(profile), DdlSettings::Schema("t1"));
        procs.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptSourceObject(procs, "P").ok());
        EXPECT_EQ(HasLine(procs.output, "setuser 'staging'"), !schemas) << Text(procs.output);
        EXPECT_TRUE(HasLine(procs.output, schemas ? "create procedure staging.p_load as select 1"
                                                  : "create procedure p_load as select 1"));
        TestHost tables(ServerOf(profile), DdlSettings::Schema("t1"));
        tables.selection.mode = "CREATE";
        tables.selection.kind = "TABLE";
        ASSERT_TRUE(GetTable(tables).ok());
        EXPECT_EQ(HasLine(tables.output, "setuser 'staging'"), !schemas) << Text(tables.output);
        EXPECT_TRUE(HasLine(tables.output, "CREATE TABLE staging.orders"));
    }
}

TEST(OwnersSchema, SchemaKindWritesEachSchemaWithItsOwner) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(StubRule("from sys\\.schemas s", {{{"s VARCHAR(128)", "o VARCHAR(128)"},
                                                       {{"staging", "etl_owner"}, {"order", "dbo"}}}}) +
                     StubOkRest());
    TestHost host(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
    host.selection.kind = "SCHEMA";
    for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
        host.selection.mode = mode;
        ASSERT_TRUE(ScriptSchema(host).ok());
    }
    EXPECT_EQ(host.shownNames, (Lines{"staging", "order"}));
    EXPECT_EQ(host.output, (Lines{"CREATE SCHEMA staging AUTHORIZATION etl_owner", "go",
                                  "CREATE SCHEMA [order] AUTHORIZATION dbo", "go", "DROP SCHEMA staging", "go",
                                  "DROP SCHEMA [order]", "go"}));
    TestHost old(ServerOf("SQL20000"), DdlSettings::Schema("t1"));
    old.selection.kind = "SCHEMA";
    ASSERT_TRUE(ScriptSchema(old).ok());
    EXPECT_TRUE(old.output.empty());
    EXPECT_EQ(old.notes, Lines{"Info: SQL Server before 2005 keeps no schemas: an owner is a user (USER)"});
    EXPECT_TRUE(old.batches.empty());
}

// ---- DROP TABLE -------------------------------------------------------------------------------

// orders references customers, lines references orders: each referencing table is dropped first,
// whatever the names; a table referencing itself does not hold itself back.
TEST(TableDrops, ReferencingTablesAreDroppedFirst) {
    for (const char* profile : {"SYB150", "SQL20000"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.WriteScript(
            StubRule("select convert\\([^\\n]*,c\\.name\\),convert", {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                                                                     {{"customers", "dbo", "1"},
                                                                      {"lines", "dbo", "3"},
                                                                      {"orders", "dbo", "2"},
                                                                      {"zones", "dbo", "4"}}}}) +
            StubRule("from sysreferences", {{{"f INT", "r INT", "k VARCHAR(30)"},
                                             {{"2", "1", "fk_cust"}, {"3", "2", "fk_ord"}, {"4", "4", "fk_zone"}}}}) +
            StubOkRest());
        TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
        host.selection.mode = "DROP";
        host.selection.kind = "TABLE";
        ASSERT_TRUE(GetTable(host).ok());
        EXPECT_EQ(host.output, (Lines{"DROP TABLE dbo.lines", "go", "DROP TABLE dbo.orders", "go",
                                      "DROP TABLE dbo.customers", "go", "DROP TABLE dbo.zones", "go"}));
    }
}

// Two tables referencing each other (and a ring of three): neither order drops them, so each foreign
// key inside the ring goes first; a key to a table outside it stays with its table.
TEST(TableDrops, TablesReferencingEachOtherLoseTheirKeysFirst) {
    for (const char* profile : {"SYB150", "SQL20080"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.WriteScript(
            StubRule("select convert\\([^\\n]*,c\\.name\\),convert", {{{"n VARCHAR(30)", "o VARCHAR(30)", "i INT"},
                                                                     {{"a", "dbo", "1"},
                                                                      {"b", "dbo", "2"},
                                                                      {"c", "joe", "3"},
                                                                      {"d", "dbo", "4"}}}}) +
            // a <-> b; b -> c -> a closes a ring of three; d references a from outside.
            StubRule("from sysreferences", {{{"f INT", "r INT", "k VARCHAR(30)"},
                                             {{"1", "2", "fk_a_b"}, {"2", "1", "fk_b_a"}, {"3", "1", "fk_c_a"},
                                              {"2", "3", "fk_b_c"}, {"4", "1", "fk_d_a"}}}}) +
            StubOkRest());
        TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
        host.selection.mode = "DROP";
        host.selection.kind = "TABLE";
        ASSERT_TRUE(GetTable(host).ok());
        const Lines& out = host.output;
        for (const char* key : {"dbo.a DROP CONSTRAINT fk_a_b", "dbo.b DROP CONSTRAINT fk_b_a",
                                "joe.c DROP CONSTRAINT fk_c_a", "dbo.b DROP CONSTRAINT fk_b_c"}) {
            const auto at = std::find(out.begin(), out.end(), "ALTER TABLE " + std::string(key));
            ASSERT_NE(at, out.end()) << key << "\n" << Text(out);
            EXPECT_LT(at - out.begin(), std::find(out.begin(), out.end(), "DROP TABLE dbo.a") - out.begin());
        }
        EXPECT_EQ(std::find(out.begin(), out.end(), "ALTER TABLE dbo.d DROP CONSTRAINT fk_d_a"), out.end());
        // d still goes before a, which it references.
        EXPECT_LT(std::find(out.begin(), out.end(), "DROP TABLE dbo.d") - out.begin(),
                  std::find(out.begin(), out.end(), "DROP TABLE dbo.a") - out.begin());
        for (const char* table : {"dbo.a", "dbo.b", "joe.c", "dbo.d"})
            EXPECT_NE(std::find(out.begin(), out.end(), "DROP TABLE " + std::string(table)), out.end()) << table;
    }
}

// ---- computed columns and storage -----------------------------------------------------------------

// A computed column's expression longer than any work-table text, in pieces or whole: written whole,
// with PERSISTED (2005) or materialized (ASE 15) where the server keeps it.
TEST(ComputedColumns, ExpressionsReadWholeWithWhetherTheyAreKept) {
    std::string longExpression = "(";
    for (int i = 0; i < 120; ++i) longExpression += "[qty]*" + std::to_string(i) + "+";
    longExpression += "0)";
    ASSERT_GT(longExpression.size(), 484u);
    const std::string half = longExpression.substr(0, 300), rest = longExpression.substr(300);
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    const struct {
        const char* profile;
        std::vector<StubSet> sets;
        std::string suffix;
    } cases[] = {
        {"SQL20050", {{{"id INT", "d VARCHAR(4000)", "p INT"}, {{"2", longExpression, "1"}}}}, " PERSISTED"},
        {"SQL20000", {{{"id INT", "d VARCHAR(4000)", "p INT"}, {{"2", half, "0"}, {"2", rest, "0"}}}}, ""},
        {"SYB150", {{{"id INT", "d VARCHAR(4000)", "p INT"}, {{"2", half, "32"}, {"2", rest, "32"}}}}, " materialized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        stub.WriteScript(
            StubRule("rtrim\\(txt\\),segmnt",
                     {{hostile::ColumnTextDefs(),
                       {hostile::ColumnTextRow("orders", "qty\tint NULL,", "dbo", 1, 0, "default"),
                        hostile::ColumnTextRow("orders", std::string("total\t") + kComputedMark + ")", "dbo", 2, 0,
                                               "default")}}}) +
            StubRule("from sys\\.computed_columns c|m\\.number = c\\.colid|t\\.id = a\\.computedcol", c.sets) +
            StubOkRest());
        TestHost host(ServerOf(c.profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "orders", TableFolder::Tables).ok());
        EXPECT_TRUE(HasLine(host.output, "\ttotal  AS   " + longExpression + c.suffix)) << Text(host.output);
    }
    // The expression not read: the table is not written as another one.
    stub.WriteScript(StubRule("rtrim\\(txt\\),segmnt",
                              {{hostile::ColumnTextDefs(),
                                {hostile::ColumnTextRow("orders", std::string("total\t") + kComputedMark + ")",
                                                        "dbo", 1, 0, "default")}}}) +
                     StubError("from sys\\.computed_columns c", "[Stub]Permission denied") + StubOkRest());
    TestHost unread(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    const Status status = GetTable(unread, "dbo", "orders", TableFolder::Tables);
    EXPECT_FALSE(status.ok());
    for (const std::string& line : unread.output) EXPECT_EQ(line.rfind("-- ", 0), 0u) << line;
}

// A unique key keeps its filegroup or segment as a primary key does; a nonclustered key and an index
// of 2008 keep their compression.
TEST(Storage, KeysAndIndexesKeepWhereAndHowTheyAreStored) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("rtrim\\(txt\\),segmnt",
                 {{hostile::ColumnTextDefs(), {hostile::ColumnTextRow("orders", "code\tint NOT NULL)", "dbo", 1, 0,
                                                                       "default")}}}) +
        StubRule("select s1i\\.name,N?'P'|xtype[^\\n]*\\nfrom sysobjects\\nwhere parent_obj",
                 {{{"n VARCHAR(128)", "x CHAR(2)"}, {{"uq_code", "UQ"}}}}) +
        StubRule("and s1i\\.name = N?'uq_code'", {{{"n VARCHAR(128)", "i INT", "s VARCHAR(128)", "f INT", "st INT", "st2 INT"},
                                                 {{"uq_code", "2", "FG2", "0", "4098", "2"}}}}) +
        StubAnswers("index_col\\(N?'dbo\\.orders',2,1\\)", {"code"}, 31) +
        StubAnswers("index_colorder\\(N?'dbo\\.orders',2,1\\)|indexkey_property\\(OBJECT_ID\\(N?'dbo\\.orders'\\),2,1,",
                    {"0"}) +
        StubRule("p\\.index_id = 2", {{{"p INT", "c VARCHAR(60)"}, {{"1", "ROW"}, {"2", "PAGE"}}}}) + StubOkRest());
    for (const char* profile : {"SYB150", "SQL20080"}) {
        SCOPED_TRACE(profile);
        TestHost host(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "orders", TableFolder::Tables).ok());
        const bool ase = std::string(profile) == "SYB150";
        const Lines key = ase ? Lines{",CONSTRAINT uq_code", "   UNIQUE NONCLUSTERED (code)", "   ON FG2"}
                              : Lines{",CONSTRAINT uq_code",
                                      "   UNIQUE NONCLUSTERED (code) WITH (DATA_COMPRESSION = ROW ON PARTITIONS (1), "
                                      "DATA_COMPRESSION = PAGE ON PARTITIONS (2))",
                                      "   ON [FG2]"};
        EXPECT_EQ(After(host.output, ",CONSTRAINT uq_code", 3), key) << Text(host.output);
    }
    std::vector<OdbcRow> rows = {OdbcRow{"1", "PAGE"}, OdbcRow{"2", "PAGE"}};
    EXPECT_EQ(DataCompressionOption(rows), "DATA_COMPRESSION = PAGE");
    EXPECT_EQ(DataCompressionOption({OdbcRow{"1", "NONE"}}), "");
    EXPECT_EQ(DataCompressionOption({OdbcRow{"1", "NONE"}, OdbcRow{"2", "ROW"}}),
              "DATA_COMPRESSION = NONE ON PARTITIONS (1), DATA_COMPRESSION = ROW ON PARTITIONS (2)");
}

// ASE 15: a table of round-robin or hash partitions is made so, each partition on its segment; the
// bounds of range partitions are not read, which the script and a note say.
TEST(Storage, AsePartitionsOfEachKind) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    const struct {
        const char* type;
        Lines lines;
        Lines notes;
    } cases[] = {
        {"3", {"partition by roundrobin (p1 on seg1, p2 on seg2)"}, {}},
        {"2", {"partition by hash (region, code) (p1 on seg1, p2 on seg2)"}, {}},
        {"1",
         {"-- partition by range (region, code) (p1 on seg1, p2 on seg2): the bounds of each partition are not "
          "scripted"},
         {"Error: partitions of dbo.sales: the bounds of its range partitions are not scripted: partition the "
          "table by hand"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        stub.WriteScript(
            StubRule("rtrim\\(txt\\),segmnt",
                     {{hostile::ColumnTextDefs(),
                       {hostile::ColumnTextRow("sales", "region\tint NOT NULL,", "dbo", 1, 0, "default", "Datarows"),
                        hostile::ColumnTextRow("sales", "code\tint NOT NULL)", "dbo", 2, 0, "default", "Datarows")}}}) +
            StubRule("from sysindexes i, syspartitions p",
                     {{{"t INT", "p VARCHAR(255)", "s VARCHAR(255)"}, {{c.type, "p1", "seg1"}, {c.type, "p2", "seg2"}}},
                      {{"c VARCHAR(255)"}, {{"region"}, {"code"}}}}) +
            StubOkRest());
        TestHost host(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "sales", TableFolder::Tables).ok());
        Lines expected = {"LOCK Datarows"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("go");
        EXPECT_EQ(After(host.output, "LOCK Datarows", expected.size()), expected) << Text(host.output);
        EXPECT_EQ(host.notes, c.notes);
    }
}

// The default and system segments taken off a device stay off it: a device holding only a user
// segment and one holding the log alone, beside one holding both defaults.
TEST(Storage, SegmentScriptTakesTheDefaultSegmentsOffWhereTheyAreNot) {
    EXPECT_EQ(SystemSegmentDropLines("pubs2", {OdbcRow{"data1", "3"}, OdbcRow{"data2", "8"}, OdbcRow{"data2", "8"},
                                               OdbcRow{"log1", "4"}, OdbcRow{"data3", "9"}}),
              (Lines{"exec sp_dropsegment 'system',pubs2,data2", "go", "exec sp_dropsegment 'default',pubs2,data2",
                     "go", "exec sp_dropsegment 'default',pubs2,data3", "go"}));
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubRule("s\\.segment > 2", {{{"s VARCHAR(30)", "d VARCHAR(30)"}, {{"idxseg", "data2"}}}}) +
                     StubRule("select v\\.name, usg\\.segmap", {{{"d VARCHAR(30)", "m INT"},
                                                                {{"data1", "3"}, {"data2", "8"}}}}) +
                     StubOkRest());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.kind = "SEGMENT";
    host.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptSegment(host).ok());
    EXPECT_EQ(host.output, (Lines{"Exec sp_addsegment idxseg,pubs2,data2", "go",
                                  "exec sp_dropsegment 'system',pubs2,data2", "go",
                                  "exec sp_dropsegment 'default',pubs2,data2", "go"}));
}

}  // namespace
