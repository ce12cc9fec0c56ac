// The explorer's key, constraint and permission scripts and the schema window's grants through the
// stub driver: exact scripts for each case, the faults they used to have included.
#include <gtest/gtest.h>

#include "schema/constraints.h"
#include "schema/grants.h"
#include "schema/keycolumns.h"
#include "schema/tablekeys.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

const std::optional<std::string> kNull;

std::vector<std::string> IntDefs(size_t n, std::vector<std::string> defs = {}) {
    for (size_t i = 0; i < n; ++i) defs.push_back("k" + std::to_string(i) + " INT");
    return defs;
}

std::vector<std::optional<std::string>> Ids(const std::vector<int>& ids, size_t total,
                                            std::vector<std::optional<std::string>> row = {}) {
    for (size_t i = 0; i < total; ++i) row.push_back(std::to_string(i < ids.size() ? ids[i] : 0));
    return row;
}

std::string Names(const std::string& object, int firstId,
                  const std::vector<std::optional<std::string>>& names) {
    return StubAnswers("^select name from syscolumns where colid = " + std::to_string(firstId) +
                           "\\nand id = object_id\\(N?'" + Literal(object) + "'\\)",
                       names);
}

TEST(CheckConstraintScripts, TextOfSeveralPiecesAndLinesOnBothKinds) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    // The pieces split the text in the middle of a word; the text holds a line break of its own.
    stub.WriteScript(
        StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_a'\\)",
                 {{{"text VARCHAR(255)"}, {{"CHECK (qty > 0 and"}, {" qty < 100\n  or qty = 999)"}}}}) +
        StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_s'\\)",
                 {{{"text VARCHAR(255)"}, {{"([qty]>(0))"}}}}) +
        StubOkRest());
    TestHost ase(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractCheckConstraint(ase, "dbo", "orders", "ck_a").ok());
    EXPECT_EQ(Text(ase.output),
              "alter table dbo.orders\nadd CHECK (qty > 0 and qty < 100\n  or qty = 999)\n");
    TestHost sql(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractCheckConstraint(sql, "dbo", "orders", "ck_s").ok());
    EXPECT_EQ(Text(sql.output), "alter table dbo.orders\nadd constraint ck_s check ([qty]>(0))\n");

    // In a table: the explorer names the constraint, the schema window writes the text as stored.
    DdlRun explorerRun(ase);
    ase.output.clear();
    ScriptCheckConstraint(explorerRun, "dbo", "orders", "ck_a", {"qty"});
    TestHost schema(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    DdlRun schemaRun(schema);
    ScriptCheckConstraint(schemaRun, "dbo", "orders", "ck_a", {"qty"});
    EXPECT_EQ(Text(ase.output), ",CONSTRAINT ck_a CHECK (qty > 0 and qty < 100\n  or qty = 999)\n");
    EXPECT_EQ(Text(schema.output), ",CHECK (qty > 0 and qty < 100\n  or qty = 999)\n");

    TestHost none(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractCheckConstraint(none, "dbo", "orders", "ck_gone").ok());
    EXPECT_EQ(Text(none.output),
              "-- alter table dbo.orders\n-- check constraint dbo.orders.ck_gone: text not read\n");
}

TEST(ForeignKeyScripts, ColumnsOfTheConstraintAndTheReferencedTablesOwnOwner) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("where constrid = object_id\\(N?'joe\\.fk_a'\\)", {{IntDefs(16), {Ids({2, 5}, 16)}}}) +
        StubRule("where constid = object_id\\(N?'joe\\.fk_a'\\)", {{IntDefs(16), {Ids({5, 2}, 16)}}}) +
        Names("joe.lines", 2, {"a", "order_no"}) + Names("joe.lines", 5, {"order_no", "a"}) +
        StubRule("object_id\\(N?'joe\\.fk_a'\\)\\nand o\\.id = r\\.(reftabid|rkeyid)",
                 {{IntDefs(17, {"t VARCHAR(255)", "o VARCHAR(255)"}),
                   {Ids({1, 3, 0}, 17, {"orders", "sales"})}}}) +
        Names("sales.orders", 1, {"id", "region"}) + StubOkRest());
    TestHost ase(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractFkConstraint(ase, "joe", "lines", "fk_a").ok());
    // The one-letter column "a" is a column like any other.
    EXPECT_EQ(Text(ase.output),
              "ALTER TABLE joe.lines\nADD CONSTRAINT fk_a\nFOREIGN KEY (a,order_no)\n"
              "REFERENCES sales.orders(id,region)\ngo\n");
    EXPECT_EQ(ase.notes, std::vector<std::string>{});
    TestHost sql(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractFkConstraint(sql, "joe", "lines", "fk_a").ok());
    EXPECT_EQ(Text(sql.output),
              "ALTER TABLE joe.lines\nADD CONSTRAINT fk_a\nFOREIGN KEY (order_no,a)\n"
              "REFERENCES sales.orders(id,region)\ngo\n");
    // A key column id without a name: the script is left commented out.
    stub.WriteScript(
        StubRule("where constrid = object_id\\(N?'joe\\.fk_a'\\)", {{IntDefs(16), {Ids({2, 9}, 16)}}}) +
        Names("joe.lines", 2, {"a"}) + StubOkRest());
    TestHost missing(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractFkConstraint(missing, "joe", "lines", "fk_a").ok());
    EXPECT_EQ(missing.output.front(), "-- ALTER TABLE joe.lines");
    EXPECT_EQ(missing.output.back(),
              "-- foreign key joe.lines.fk_a: columns not read (column 9 of joe.lines not found)");
}

// SQL Server keeps both actions of a key: 2005 on all four, 2000 its cascades.
TEST(ForeignKeyScripts, ReferentialActionsOfSqlServerKeys) {
    odbcstub::StubFixture stub({"SQL Server"});
    auto refs = [](const std::string& pattern, const std::string& del, const std::string& upd) {
        std::vector<std::optional<std::string>> row = Ids({1}, 16, {"orders", "dbo"});
        row.push_back(del);
        row.push_back(upd);
        return StubRule(pattern, {{IntDefs(18, {"t VARCHAR(255)", "o VARCHAR(255)"}), {row}}});
    };
    stub.WriteScript(
        StubRule("where constid = object_id\\(N?'dbo\\.fk_l'\\)", {{IntDefs(16), {Ids({2}, 16)}}}) +
        Names("dbo.lines", 2, {"order_id"}) + Names("dbo.orders", 1, {"id"}) +
        refs("sys\\.foreign_keys", "2", "1") + refs("CnstIsUpdateCascade", "1", "1") + StubOkRest());
    const std::string head =
        "ALTER TABLE dbo.lines\nADD CONSTRAINT fk_l\nFOREIGN KEY (order_id)\n"
        "REFERENCES dbo.orders(id)\n";
    TestHost sql2008(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractFkConstraint(sql2008, "dbo", "lines", "fk_l").ok());
    EXPECT_EQ(Text(sql2008.output), head + "ON DELETE SET NULL\nON UPDATE CASCADE\ngo\n");
    TestHost sql2000(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractFkConstraint(sql2000, "dbo", "lines", "fk_l").ok());
    EXPECT_EQ(Text(sql2000.output), head + "ON DELETE CASCADE\nON UPDATE CASCADE\ngo\n");
    // In a table script the key follows every table with its actions, as the schema window writes it.
    TestHost schema(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
    DdlRun run(schema);
    TableConstraints out;
    ASSERT_TRUE(ScriptForeignKeyColumns(run, "dbo", "lines", "fk_l", out));
    EXPECT_EQ(out.foreignKeys,
              (Lines{"ALTER TABLE dbo.lines", "ADD CONSTRAINT fk_l", "FOREIGN KEY (order_id)",
                     "REFERENCES dbo.orders(id)", "ON DELETE SET NULL", "ON UPDATE CASCADE", "go"}));
}

TEST(KeyConstraintScripts, FromTheGridRowWithoutRead) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(StubOkRest());
    KeyConstraintRow row{"pk_o", "joe", "orders", "id,at DESC", "CLUSTERED", "logsegment"};
    TestHost ase(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractPkConstraint(ase, row).ok());
    row.owner = "dbo";
    row.segment = "Default";
    ASSERT_TRUE(ExtractUkConstraint(ase, row).ok());
    ASSERT_TRUE(ExtractPkConstraint(ase, row).ok());
    TestHost sql(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    row.segment = "PRIMARY";
    ASSERT_TRUE(ExtractPkConstraint(sql, row).ok());
    row.keys = "";
    ASSERT_TRUE(ExtractPkConstraint(sql, row).ok());
    ExpectGolden("explorer_key_constraints.sql",
                 "-- ASE\n" + Text(ase.output) + "-- SQL Server\n" + Text(sql.output));
    EXPECT_TRUE(ase.batches.empty());
}

// A constraint scripted on its own names its table's columns as the table script does: where ASE
// before 15.0 delimits one in double quotes (a reserved word), the script says "set quoted_identifier
// on" first, or it stops at that name; plain names, and ASE 15.x's brackets, need no setting.
TEST(SingleConstraintScripts, SetQuotedIdentifierFirstWhereANameIsInDoubleQuotes) {
    struct Case {
        const char* profile;
        std::string column;
        bool setting;
    };
    const Case cases[] = {
        {"SYB125", "order", true},
        {"SYB125", "order_no", false},
        {"SYB157", "order", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.column);
        const DdlServer server = ServerOf(c.profile);
        const std::string column = DdlName(server, c.column);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(
            StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_l'\\)",
                     {{{"text VARCHAR(255)"}, {{"CONSTRAINT ck_l CHECK (" + column + " > 0)"}}}}) +
            StubRule(Literal("select name from syscolumns\nwhere id = object_id('dbo.lines')"),
                     {{{"name VARCHAR(255)"}, {{c.column}, {"qty"}}}}) +
            StubRule("where constrid = object_id\\(N?'dbo\\.fk_l'\\)", {{IntDefs(16), {Ids({1}, 16)}}}) +
            Names("dbo.lines", 1, {c.column}) +
            StubRule("object_id\\(N?'dbo\\.fk_l'\\)\\nand o\\.id = r\\.reftabid",
                     {{IntDefs(17, {"t VARCHAR(255)", "o VARCHAR(255)"}),
                       {Ids({1, 0}, 17, {"orders", "dbo"})}}}) +
            Names("dbo.orders", 1, {"id"}) + StubOkRest());
        const Lines head = c.setting ? Lines{"set quoted_identifier on", "go"} : Lines{};
        // A part that turned the setting on turns it off after itself.
        const auto expect = [&](const Lines& output, Lines lines) {
            lines.insert(lines.begin(), head.begin(), head.end());
            if (c.setting) lines.insert(lines.end(), {"set quoted_identifier off", "go"});
            EXPECT_EQ(output, lines);
        };
        const KeyConstraintRow key{"pk_l", "dbo", "lines", column, "CLUSTERED", "default"};
        TestHost check(server, DdlSettings::Explorer("t1")), foreign(server, DdlSettings::Explorer("t1"));
        TestHost primary(server, DdlSettings::Explorer("t1")), unique(server, DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ExtractCheckConstraint(check, "dbo", "lines", "ck_l").ok());
        ASSERT_TRUE(ExtractFkConstraint(foreign, "dbo", "lines", "fk_l").ok());
        ASSERT_TRUE(ExtractPkConstraint(primary, key).ok());
        ASSERT_TRUE(ExtractUkConstraint(unique, key).ok());
        expect(check.output, {"alter table dbo.lines", "add CONSTRAINT ck_l CHECK (" + column + " > 0)"});
        expect(foreign.output, {"ALTER TABLE dbo.lines", "ADD CONSTRAINT fk_l",
                                "FOREIGN KEY (" + column + ")", "REFERENCES dbo.orders(id)", "go"});
        expect(primary.output, {"ALTER TABLE dbo.lines", "ADD CONSTRAINT pk_l",
                                "PRIMARY KEY CLUSTERED (" + column + ")", "go"});
        expect(unique.output,
               {"ALTER TABLE dbo.lines", "ADD CONSTRAINT pk_l", "UNIQUE CLUSTERED (" + column + ")", "go"});
        for (const TestHost* host : {&check, &foreign, &primary, &unique}) EXPECT_EQ(host->notes, Lines{});
    }
}

TEST(CommonKeyScripts, PrimaryAndForeignKeysOfSyskeys) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubRule("from syskeys where type = 1\\nand id = object_id\\(N?'dbo\\.orders'\\)",
                              {{IntDefs(8), {{"1", "0", "3", kNull, kNull, kNull, kNull, kNull}}}}) +
                     Names("dbo.orders", 1, {"id", "line"}) +
                     StubRule("from syskeys where type = 2\\nand id = object_id\\(N?'dbo\\.orders'\\)",
                              {{IntDefs(8, {"r VARCHAR(255)"}),
                                {Ids({4}, 8, {"customers"}), Ids({5, 6}, 8, {"regions"})}}}) +
                     Names("dbo.orders", 4, {"cust"}) + Names("dbo.orders", 5, {"reg", "o'k"}) +
                     StubOkRest());
    TestHost host(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractPrimaryKey(host, "dbo", "orders").ok());
    ASSERT_TRUE(ExtractForeignKey(host, "dbo", "orders", "regions").ok());
    ASSERT_TRUE(ExtractForeignKey(host, "dbo", "orders", "nowhere").ok());
    EXPECT_EQ(Text(host.output),
              "exec sp_primarykey 'orders',id,line\ngo\n"
              "exec sp_foreignkey 'orders','regions',reg,'o''k'\ngo\n"
              "-- exec sp_foreignkey 'orders','nowhere',\n-- go\n"
              "-- foreign key of dbo.orders to nowhere: no key found\n");
    // One batch names every column of a key.
    EXPECT_EQ(host.batches[1].first,
              "select name from syscolumns where colid = 1\nand id = object_id('dbo.orders')\n"
              "select name from syscolumns where colid = 3\nand id = object_id('dbo.orders')");
}

std::string PermissionRows(const std::vector<std::vector<std::optional<std::string>>>& rows) {
    return StubRule("from sysprotects p, sysobjects o",
                    {{{"g VARCHAR(255)", "n VARCHAR(255)", "o VARCHAR(255)", "c VARCHAR(255)",
                       "a VARCHAR(30)", "p INT"},
                      rows}});
}

TEST(PermissionScripts, ProtectTypesColumnsAndOwnersOnBothKinds) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(PermissionRows({{"ann", "orders", "joe", kNull, "Select", "0"},
                                     {"bob", "orders", "joe", kNull, "Select", "1"},
                                     {"bob", "orders", "joe", "price", "Update", "1"},
                                     {"bob", "orders", "joe", "qty", "Update", "1"},
                                     {"eve", "orders", "joe", kNull, "Delete", "2"},
                                     {"ann", "orders", "joe", kNull, "Insert", "204"},
                                     {"bob", "orders", "joe", kNull, "Insert", "205"},
                                     {"eve", "orders", "joe", "price", "Select", "206"}}) +
                     StubOkRest());
    GrantRequest request;
    request.owner = "joe";
    request.name = "orders";
    TestHost host(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(Getgrantrevoke(host, request).ok());
    request.revoke = true;
    ASSERT_TRUE(Getgrantrevoke(host, request).ok());
    ExpectGolden("permissions_object.sql", Text(host.output));
    ExpectGolden("permissions_object.batches", BatchLog({host.batches.front()}));
    EXPECT_EQ(host.workFiles.count("xx9.sql"), 1u);
    EXPECT_EQ(host.workFiles["xx9.sql.out"].front(), "ann^orders^joe^NULL^Select^0");
}

TEST(PermissionScripts, PrincipalsCommandsAndTheServerRoleUseLine) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(
        StubRule("object_name\\(p\\.id\\) is NULL", {{{"g VARCHAR(255)", "a VARCHAR(30)", "p INT"},
                                                      {{"clerks", "Create Table", "1"},
                                                       {"clerks", "Create View", "2"},
                                                       {"clerks", "Dump Database", "1"}}}}) +
        PermissionRows({{"clerks", "orders", "dbo", kNull, "Select", "1"}}) + StubOkRest());
    TestHost explorer(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    GrantRequest request;
    request.principal = true;
    request.name = "clerks";
    ASSERT_TRUE(Getgrantrevoke(explorer, request, true).ok());
    ASSERT_TRUE(ScriptCommandGrants(explorer, "clerks").ok());
    EXPECT_EQ(Text(explorer.output),
              "use pubs2\ngo\ngrant Select on dbo.orders to clerks\ngo\n"
              "grant Create Table to clerks\ngo\ngrant Dump Database to clerks\ngo\n"
              "revoke Create View from clerks\ngo\n");

    for (const char* kind : {"USER", "GROUP"}) {
        TestHost schema(ServerOf("SYB125"), DdlSettings::Schema("t1"));
        schema.selection.kind = kind;
        schema.selection.grant = false;
        ASSERT_TRUE(Getgrantrevoke(schema, "", "clerks ").ok());
        EXPECT_EQ(Text(schema.output),
                  "revoke Select on dbo.orders from clerks\ngo\n"
                  "revoke Create Table from clerks\ngo\nrevoke Dump Database from clerks\ngo\n");
        EXPECT_EQ(schema.batches.front().first.substr(0, 10), "use pubs2\n");
        EXPECT_EQ(schema.workFiles.count("xx9"), 1u);
    }
    // The source-object script asks for grants after an object's text whatever the choice.
    TestHost withCreate(ServerOf("SYB125"), DdlSettings::Schema("t1"));
    withCreate.selection.kind = "PROCEDURE";
    withCreate.selection.grant = false;
    ASSERT_TRUE(Getgrantrevoke(withCreate, "dbo", "orders", true).ok());
    EXPECT_EQ(Text(withCreate.output), "grant Select on dbo.orders to clerks\ngo\n");
    EXPECT_NE(withCreate.batches.front().first.find("and p.id = object_id('dbo.orders')"),
              std::string::npos);
}

TEST(PermissionScripts, OracleTablePrivilegesOfOneTable) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule("from dba_tab_privs", {{{"g VARCHAR(30)", "t VARCHAR(30)", "p VARCHAR(30)",
                                          "ga VARCHAR(3)", "h VARCHAR(3)", "o VARCHAR(30)"},
                                         {{"CLERK", "ORDERS", "SELECT", "YES", "YES", "SCOTT"},
                                          {"Mixed", "ORDERS", "UPDATE", "NO", "NO", "SCOTT"}}}}) +
        StubOkRest());
    DdlServer oracle{"ORA", "92", ""};
    TestHost host(oracle, DdlSettings::Schema("t1"));
    host.selection.kind = "TABLE";
    host.selection.name = "ALL";
    host.selection.grantee = "ALL";
    ASSERT_TRUE(Getgrantrevoke(host, "SCOTT", "ORDERS").ok());
    host.selection.grant = false;
    ASSERT_TRUE(Getgrantrevoke(host, "SCOTT", "ORDERS").ok());
    EXPECT_EQ(
        Text(host.output),
        "GRANT SELECT ON SCOTT.ORDERS TO CLERK WITH GRANT OPTION WITH HIERARCHY OPTION\n/\n"
        "GRANT UPDATE ON SCOTT.ORDERS TO \"Mixed\"\n/\n"
        "REVOKE SELECT ON SCOTT.ORDERS FROM CLERK\n/\nREVOKE UPDATE ON SCOTT.ORDERS FROM \"Mixed\"\n/\n");
    // Filtered by the table and its owner, whatever the name box holds.
    EXPECT_EQ(
        host.batches.front().first,
        "select grantee,table_name,privilege,grantable,hierarchy,owner\nfrom dba_tab_privs\nwhere 1=1\n"
        "and table_name = 'ORDERS'\nand owner = 'SCOTT'\norder by 6,2,1,3\n");
}

}  // namespace
