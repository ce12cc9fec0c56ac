// The ASE and SQL Server table script and the Oracle generators over hostile catalogue rows: foreign
// keys in any order, reserved words as names, a bound default object, identity seeds, fractional
// seconds, computed columns, a constraint read refused, Oracle defaults, character lengths, global
// temporary tables and text holding a blank line.
#include "tests/support/hostile/generators.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "schema/constraints.h"
#include "schema/dbobjects.h"
#include "schema/gettable.h"
#include "schema/keycolumns.h"
#include "schema/oratable.h"
#include "schema/oraviews.h"
#include "schema/source.h"
#include "schema/typetable.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> IntColumns(size_t n, std::vector<std::string> defs = {}) {
    for (size_t i = 0; i < n; ++i) defs.push_back("k" + std::to_string(i) + " INT");
    return defs;
}

hostile::Row Ids(int id, size_t total, hostile::Row row = {}, const hostile::Row& after = {}) {
    for (size_t i = 0; i < total; ++i) row.push_back(std::to_string(i == 0 ? id : 0));
    row.insert(row.end(), after.begin(), after.end());
    return row;
}

std::string ColumnNameRule(const std::string& object, int colid, const std::string& name) {
    return StubAnswers("select name from syscolumns where colid = " + std::to_string(colid) +
                           "\\nand id = object_id\\(N?'" + Literal(object) + "'\\)",
                       {name});
}

// The constraint list of one SQL Server table.
std::string ConstraintListRule(const std::string& table, const std::vector<hostile::Row>& rows) {
    return StubRule(
        "xtype[^\\n]*\\nfrom sysobjects\\nwhere parent_obj = object_id\\(N?'dbo\\." + Literal(table) + "'\\)",
        {{{"name VARCHAR(128)", "xtype CHAR(2)"}, rows}});
}

// Tables a, b, emp, items and orders of a SQL Server database, each with id (column 1) and the
// column of its foreign key (column 2), the keys of the hostile fixture.
std::string ForeignKeyScript(const std::string& onlyTable = "") {
    std::vector<hostile::Row> columns;
    for (const char* table : {"a", "b", "emp", "items", "orders"}) {
        std::string key;
        for (const hostile::ForeignKeyCase& fk : hostile::kForeignKeys)
            if (fk.table == std::string(table)) key = fk.column;
        if (key.empty()) {
            columns.push_back(hostile::ColumnTextRow(table, "id\tint NOT NULL)", "dbo", 1));
            continue;
        }
        columns.push_back(hostile::ColumnTextRow(table, "id\tint NOT NULL,", "dbo", 1));
        columns.push_back(hostile::ColumnTextRow(table, key + "\tint NULL)", "dbo", 2));
    }
    // The explorer asks for one table by name.
    if (!onlyTable.empty())
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                                     [&](const hostile::Row& row) { return *row[0] != onlyTable; }),
                      columns.end());
    std::string s = StubRule("rtrim\\(txt\\),segmnt", {{hostile::ColumnTextDefs(), columns}});
    for (const hostile::ForeignKeyCase& fk : hostile::kForeignKeys) {
        const std::string constraint = std::string("dbo\\.") + fk.constraint;
        s += ConstraintListRule(fk.table, {{fk.constraint, "F "}});
        s += StubRule("where constid = object_id\\(N?'" + constraint + "'\\)",
                      {{IntColumns(16), {Ids(2, 16)}}});
        s += StubRule("where r\\.constid = object_id\\(N?'" + constraint + "'\\)",
                      {{IntColumns(17, {"t VARCHAR(128)", "o VARCHAR(128)"}),
                        {Ids(1, 16, {fk.refTable, "dbo"}, {"0"})}}});
        s += ColumnNameRule(std::string("dbo.") + fk.table, 2, fk.column);
        s += ColumnNameRule(std::string("dbo.") + fk.refTable, 1, fk.refColumn);
    }
    return s + StubOkRest();
}

size_t IndexOf(const Lines& lines, const std::string& line, size_t from = 0) {
    auto at = std::find(lines.begin() + std::min(from, lines.size()), lines.end(), line);
    return static_cast<size_t>(at - lines.begin());
}

size_t LastStarting(const Lines& lines, const std::string& prefix) {
    size_t last = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) last = i;
    return last;
}

}  // namespace

// A run over several tables creates every table first: a key to a later table, to its own table
// or in a circle cannot stand inside CREATE TABLE.
TEST(ForeignKeysAfterTables, SchemaCreateWritesThemAfterEveryTable) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(ForeignKeyScript());
    TempDir dir("velmora-fk-");
    TestHost host(ServerOf("SQL20000"), DdlSettings::Schema("t1"));
    host.selection.mode = "CREATE";
    host.selection.kind = "TABLE";
    Status status = GetTable(host);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(host.notes, Lines{});
    const Lines& out = host.output;
    const size_t lastCreate = LastStarting(out, "CREATE TABLE ");
    ASSERT_LT(lastCreate, out.size()) << Text(out) << Text(host.notes);
    for (size_t i = 0; i < lastCreate; ++i) EXPECT_EQ(out[i].find("FOREIGN KEY"), std::string::npos) << i;
    for (const hostile::ForeignKeyCase& fk : hostile::kForeignKeys) {
        SCOPED_TRACE(fk.constraint);
        size_t alter = IndexOf(out, std::string("ALTER TABLE dbo.") + fk.table, lastCreate);
        ASSERT_LT(alter + 4, out.size());
        EXPECT_EQ(out[alter + 1], std::string("ADD CONSTRAINT ") + fk.constraint);
        EXPECT_EQ(out[alter + 2], std::string("FOREIGN KEY (") + fk.column + ")");
        EXPECT_EQ(out[alter + 3], std::string("REFERENCES dbo.") + fk.refTable + "(" + fk.refColumn + ")");
        EXPECT_EQ(out[alter + 4], "go");
    }
    ExpectGolden("schema_SQL20000_foreign_keys.sql", Text(out));
    // Saved one file per table, the keys in a file of their own after them.
    TestHost saving(ServerOf("SQL20000"), DdlSettings::Schema("t1"));
    saving.selection = host.selection;
    saving.saveFolder = dir.path();
    saving.saveExtension = ".tbl";
    ASSERT_TRUE(GetTable(saving).ok());
    EXPECT_EQ(saving.savedFiles,
              (Lines{"a.tbl", "b.tbl", "emp.tbl", "items.tbl", "orders.tbl", "foreign_keys.tbl"}));
}

TEST(ForeignKeysAfterTables, OneTableOfTheExplorerKeepsThemAfterItsCreate) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(ForeignKeyScript("emp"));
    TestHost host(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    Status status = GetTable(host, "dbo", "emp", TableFolder::Tables);
    ASSERT_TRUE(status.ok()) << status.message();
    const Lines& out = host.output;
    const size_t create = IndexOf(out, "Create Table dbo.[emp]");
    const size_t go = IndexOf(out, "go", create);
    ASSERT_LT(go, out.size()) << Text(out);
    EXPECT_EQ(Lines(out.begin() + go - 3, out.begin() + go + 1),
              (Lines{"\tmanager  int  NULL", ")", "ON [PRIMARY]", "go"}));
    EXPECT_EQ(Lines(out.begin() + go + 1, out.end()),
              (Lines{"ALTER TABLE dbo.emp", "ADD CONSTRAINT fk_emp_manager", "FOREIGN KEY (manager)",
                     "REFERENCES dbo.emp(id)", "go"}));
}

// A constraint list that cannot be read leaves no runnable drop and CREATE behind, and the run
// fails: running the script would drop the table and lose its keys.
TEST(ConstraintReadRefused, TheTableIsCommentedOutAndTheRunFails) {
    odbcstub::StubFixture stub({"SQL Server", "Adaptive Server Enterprise"});
    stub.WriteScript(StubError("xtype[^\\n]*\\nfrom sysobjects\\nwhere parent_obj", "[Stub]Permission denied") +
                     ForeignKeyScript("items"));
    TestHost host(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    Status status = GetTable(host, "dbo", "items", TableFolder::Tables);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("dbo.items: constraints not read"), std::string::npos);
    ASSERT_FALSE(host.output.empty());
    for (const std::string& line : host.output) EXPECT_EQ(line.rfind("-- ", 0), 0u) << line;
    EXPECT_EQ(host.output.back().rfind("-- dbo.items: constraints not read (", 0), 0u);
    EXPECT_EQ(host.output.front(), "-- IF OBJECT_ID(N'dbo.items') IS NOT NULL");

    // A key whose referenced table cannot be read is as bad.
    stub.WriteScript(
        StubRule("where r\\.constid = ", {{IntColumns(17, {"t VARCHAR(128)", "o VARCHAR(128)"}), {}}}) +
        ForeignKeyScript("items"));
    TestHost second(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    status = GetTable(second, "dbo", "items", TableFolder::Tables);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("constraints not read (fk_items_orders)"), std::string::npos);
    for (const std::string& line : second.output) EXPECT_EQ(line.rfind("-- ", 0), 0u) << line;
}

// Tables named order, key, user and desc with columns key and desc: delimited in the server's form,
// double quotes under set quoted_identifier on for ASE before 15.0.
TEST(ReservedWordNames, TablesAndColumnsAreDelimitedPerServer) {
    struct Case {
        const char* profile;
        const char* driver;
        Lines head;
    };
    const Case cases[] = {
        {"SQL20050", "SQL Server", {"IF OBJECT_ID(N'dbo.[order]') IS NOT NULL"}},
        {"SYB150", "Adaptive Server Enterprise", {"IF OBJECT_ID('dbo.[order]') IS NOT NULL"}},
        {"SYB125",
         "Adaptive Server Enterprise",
         {"set quoted_identifier on", "go", "IF OBJECT_ID('dbo.order') IS NOT NULL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        odbcstub::StubFixture stub({c.driver});
        stub.WriteScript(StubRule("rtrim\\(txt\\),segmnt", {{hostile::ColumnTextDefs(),
                                                             hostile::ReservedWordTableColumns("order")}}) +
                         StubOkRest());
        TestHost host(ServerOf(c.profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "order", TableFolder::Tables).ok());
        ASSERT_GE(host.output.size(), c.head.size());
        EXPECT_EQ(Lines(host.output.begin(), host.output.begin() + c.head.size()), c.head);
        ExpectGolden(std::string("explorer_") + c.profile + "_reserved.sql", Text(host.output));
    }
    // Every table of the fixture, in the schema form of ASE 12.5.
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    std::vector<hostile::Row> rows;
    for (const char* table : hostile::kReservedWordTables)
        for (const hostile::Row& row : hostile::ReservedWordTableColumns(table)) rows.push_back(row);
    stub.WriteScript(StubRule("rtrim\\(txt\\),segmnt", {{hostile::ColumnTextDefs(), rows}}) +
                     StubOkRest());
    TestHost host(ServerOf("SYB125"), DdlSettings::Schema("t1"));
    host.selection.mode = "CREATE";
    host.selection.kind = "TABLE";
    ASSERT_TRUE(GetTable(host).ok());
    for (const char* table : hostile::kReservedWordTables)
        EXPECT_LT(IndexOf(host.output, std::string("CREATE TABLE dbo.\"") + table + "\""),
                  host.output.size());
    EXPECT_EQ(std::count(host.output.begin(), host.output.end(), "set quoted_identifier on"), 4);
    EXPECT_EQ(std::count(host.output.begin(), host.output.end(), "\t\"key\"   int       NOT NULL,"), 4);
}

// dbo.orders of SQL Server: a column bound to a default object is no DEFAULT constraint; it is
// bound after the table. Identity seed and increment and datetime2's scale come from the server.
TEST(SqlServerTableDetails, BoundDefaultIdentitySeedAndScale) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("rtrim\\(txt\\),segmnt",
                 {{hostile::ColumnTextDefs(), hostile::SqlServerOrdersColumns()}}) +
        StubRule("where t\\.id = " + std::to_string(hostile::kBoundDefaultId) + "\\n",
                 {{{"text VARCHAR(255)"}, {{hostile::kBoundDefaultText}}}}) +
        StubRule("'dfltname'=object_name",
                 {{{"d VARCHAR(128)", "o VARCHAR(128)", "c VARCHAR(128)"}, {hostile::BoundDefaultRow()}}}) +
        StubOkRest());
    TestHost host(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(GetTable(host, "dbo", "orders", TableFolder::Tables).ok());
    EXPECT_EQ(host.notes, Lines{});
    ExpectGolden("explorer_SQL20080_orders.sql", Text(host.output));
    const size_t key = IndexOf(host.output, "\t[key]   int           NOT NULL,");
    EXPECT_LT(key, host.output.size());
    EXPECT_LT(IndexOf(host.output, "exec sp_bindefault N'dbo.dflt_zero',N'dbo.orders.key'", key),
              host.output.size());
    // The shaping asked the server for the seed and increment and the fractional seconds.
    std::string sent;
    for (const auto& batch : host.batches) sent += batch.first + "\n";
    EXPECT_NE(sent.find("ident_seed(quotename(tblowner) + '.' + quotename(tblname))"), std::string::npos);
    EXPECT_NE(sent.find("ident_incr(quotename(tblowner) + '.' + quotename(tblname))"), std::string::npos);
    EXPECT_NE(sent.find("where type in ('datetime2','time','datetimeoffset')"), std::string::npos);
    EXPECT_NE(sent.find("set txt = 'AS ?', ident = 2"), std::string::npos);
    EXPECT_NE(sent.find("and o.parent_obj = 0"), std::string::npos);
}

TEST(SqlServerTableDetails, FractionalSecondTypesKeepTheirScaleFrom2008On) {
    for (const hostile::TypeColumn& c : hostile::kFractionalSecondColumns) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TypeText(ServerOf("SQL20080"), c.type, c.length, c.precision, c.scale), c.text);
    }
    // ASE's own time type has no scale.
    EXPECT_EQ(TypeText(ServerOf("SYB157"), "time", 4, 0, 0), "time");
    const Lines ase = TypeTextUpdates(ServerOf("SYB157"), "w");
    EXPECT_EQ(ase.back(),
              "where type not in ('char','varchar','binary','varbinary','nchar','nvarchar',"
              "'unichar','univarchar','decimal','numeric')");
    const Lines sql = TypeTextUpdates(ServerOf("SQL20080"), "w");
    EXPECT_NE(std::find(sql.begin(), sql.end(), "set txt = rtrim(type) + '(' + ltrim(str(scale)) + ')'"),
              sql.end());
}

TEST(SqlServerTableDetails, FunctionsOfEveryKindAreListedAndRead) {
    const Lines listed = SourceObjectsSql(ServerOf("SQL20050"), "FN", "dbo", "ALL");
    EXPECT_EQ(listed[2], "where o.type in ('FN','IF','TF')");
    const Lines text = SourceTextSql(ServerOf("SQL20050"), "dbo", "f", "FN");
    EXPECT_EQ(text[2], "where so.type in ('FN','IF','TF') and sc.id = so.id");
    EXPECT_EQ(SourceObjectsSql(ServerOf("SQL20000"), "P", "dbo", "ALL")[2], "where o.type = 'P'");
}

// ---- Oracle ----------------------------------------------------------------------------------

TEST(OracleTableDetails, CharacterLengthsAndDefaultsOfColumns) {
    const std::vector<hostile::Row> columns = hostile::OracleColumns();
    EXPECT_EQ(OraColumnType(columns[0]), "VARCHAR2(10 CHAR)");
    EXPECT_EQ(OraColumnType(columns[2]), "VARCHAR2(40)");
    EXPECT_EQ(OraColumnLines(columns), (Lines{"NAME   VARCHAR2(10 CHAR)       DEFAULT 'none' NOT NULL,",
                                              "QTY    NUMBER(5)               DEFAULT 0 NULL,",
                                              "NOTE   VARCHAR2(40)            NULL"}));
    EXPECT_EQ(OraTableColumnsSql("SCOTT", "T")[1],
              "data_scale,nullable,char_length,char_used,data_default,'NO',NULL from all_tab_columns");
}

TEST(OracleTableDetails, GlobalTemporaryTablesInBothForms) {
    const hostile::Row preserve = hostile::OracleSessionTemporaryTable();
    EXPECT_EQ(OraTableClauseLines(preserve), Lines{"ON COMMIT PRESERVE ROWS"});
    EXPECT_EQ(OraTableClauseLines(hostile::OracleTransactionTemporaryTable()),
              Lines{"ON COMMIT DELETE ROWS"});
    for (DdlSettings settings : {DdlSettings::Schema("t1"), DdlSettings::Explorer("t1")}) {
        SCOPED_TRACE(settings.form == DdlForm::Schema ? "schema" : "explorer");
        odbcstub::StubFixture stub({"Oracle in XE"});
        std::vector<std::string> tableDefs;
        for (size_t i = 0; i < preserve.size(); ++i)
            tableDefs.push_back("c" + std::to_string(i) + " VARCHAR(30)");
        std::vector<std::string> columnDefs;
        for (size_t i = 0; i < 9; ++i) columnDefs.push_back("c" + std::to_string(i) + " VARCHAR(30)");
        stub.WriteScript(StubRule("from all_tables", {{tableDefs, {preserve}}}) +
                         StubRule("from all_tab_columns", {{columnDefs, hostile::OracleColumns()}}) +
                         StubOkRest());
        TestHost host(ServerOf("ORA92", ""), settings);
        host.selection.mode = "CREATE";
        host.selection.kind = "TABLE";
        host.selection.owner = "SCOTT";
        ASSERT_TRUE(ScriptOraTable(host).ok());
        const Lines& out = host.output;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), "CREATE GLOBAL TEMPORARY TABLE SCOTT.SESSION_TMP");
        EXPECT_LT(IndexOf(out, "ON COMMIT PRESERVE ROWS"), out.size());
        for (const std::string& line : out) EXPECT_EQ(line.find("STORAGE"), std::string::npos) << line;
        EXPECT_NE(Text(out).find("DEFAULT 'none' NOT NULL"), std::string::npos);
    }
}

// sqlplus ends a SQL statement at a blank line unless SQLBLANKLINES is on.
TEST(OracleBlankLines, TextHoldingABlankLineTurnsThemOn) {
    const Lines view = OraViewLines("SCOTT", "V", {{"NAME"}, {"QTY"}}, hostile::kViewTextWithBlankLine);
    EXPECT_EQ(view, (Lines{"SET SQLBLANKLINES ON", "CREATE OR REPLACE VIEW SCOTT.V", "(", "NAME,", "QTY",
                           ")", "AS", "select NAME, QTY", "from ITEMS", "", "where QTY > 0"}));
    EXPECT_EQ(OraViewLines("SCOTT", "V", {{"NAME"}}, "select NAME\nfrom ITEMS").front(),
              "CREATE OR REPLACE VIEW SCOTT.V");
    hostile::Row mview = {"MV", "IMMEDIATE", "Y", "FORCE", "DEMAND", "N", hostile::kViewTextWithBlankLine};
    EXPECT_EQ(OraMViewLines("SCOTT", mview, nullptr, nullptr).front(), "SET SQLBLANKLINES ON");

    // A check condition with a blank line, as its own statement and inside CREATE TABLE.
    odbcstub::StubFixture stub({"Oracle in XE"});
    const std::string condition = "QTY > 0\n\nOR QTY IS NULL";
    stub.WriteScript(
        StubRule("from all_constraints", {{{"n VARCHAR(30)", "t VARCHAR(30)", "c VARCHAR(4000)"},
                                           {{"CK_QTY", "ITEMS", condition}}}}) +
        StubOkRest());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection.mode = "CREATE";
    host.selection.kind = "CHECK CONSTRAINT";
    host.selection.owner = "SCOTT";
    ASSERT_TRUE(ScriptOraCheckConstraints(host).ok());
    ASSERT_FALSE(host.output.empty());
    EXPECT_EQ(host.output.front(), "SET SQLBLANKLINES ON");
    EXPECT_EQ(OraBlankLinesAllowed({"a", "b"}), (Lines{"a", "b"}));
}

// ASE keeps a default's and a check's text as typed: a string in double quotes is written in single
// quotes where the script has said set quoted_identifier on (it would name a column there), and as
// typed where it has not; a comment keeps its own. The table's script turns the setting off after
// itself, so a rule extracted next into the same script runs as it was typed.
TEST(ReservedWordNames, StringsInDoubleQuotesStayStringsUnderQuotedIdentifiers) {
    struct Case {
        std::string profile, table;
        int settings;
        std::string column, check, rule;
    };
    const std::string typedCheck =
        "CONSTRAINT ck_status CHECK (status in (\"N\", \"it's\", \"say \"\"hi\"\"\"))";
    const std::string typedRule = "create rule r_yes as @v in (\"Y\")";
    const Case cases[] = {
        {"SYB125", "order", 1, "\tstatus  char(1)  DEFAULT 'N' /* \"no\" */  NOT NULL",
         ",CONSTRAINT ck_status CHECK (status in ('N', 'it''s', 'say \"hi\"'))", typedRule},
        {"SYB150", "order", 0, "\tstatus  char(1)  DEFAULT \"N\" /* \"no\" */  NOT NULL", "," + typedCheck,
         typedRule},
        {"SYB125", "orders", 0, "\tstatus  char(1)  DEFAULT \"N\" /* \"no\" */  NOT NULL", "," + typedCheck,
         typedRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile + " " + c.table);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(
            StubRule("rtrim\\(txt\\),segmnt",
                     {{hostile::ColumnTextDefs(),
                       {hostile::ColumnTextRow(c.table, "status\tchar(1) DEFAULT  NOT NULL)", "dbo", 1,
                                               501)}}}) +
            StubRule("where t\\.id = 501\\n", {{{"text VARCHAR(255)"}, {{"DEFAULT \"N\" /* \"no\" */"}}}}) +
            StubRule("select s1i\\.name,N?'P'", {{{"n VARCHAR(30)", "k CHAR(1)"}, {{"ck_status", "C"}}}}) +
            StubRule("where t\\.id = object_id", {{{"text VARCHAR(255)"}, {{typedCheck}}}}) +
            StubRule("from sysobjects o, syscomments c",
                     {{{"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)", "c INT"},
                       {{"r_yes", "dbo", typedRule, "1"}}}}) +
            StubOkRest());
        TestHost host(ServerOf(c.profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", c.table, TableFolder::Tables).ok());
        EXPECT_EQ(host.notes, Lines{});
        EXPECT_EQ(std::count(host.output.begin(), host.output.end(), "set quoted_identifier on"),
                  c.settings);
        EXPECT_LT(IndexOf(host.output, c.column), host.output.size()) << Text(host.output);
        EXPECT_LT(IndexOf(host.output, c.check), host.output.size()) << Text(host.output);
        ASSERT_TRUE(ExtractRule(host, "r_yes").ok());
        EXPECT_LT(IndexOf(host.output, c.rule), host.output.size()) << Text(host.output);
    }
}

// ASE before 15.0 sets quoted_identifier on for a column named by a reserved word, and a check on it
// was typed with that column in double quotes: under that setting the columns stay columns, in the
// table's script and in the explorer's single constraint,
// which reads the table's columns for it, says so itself (its script may run alone) and writes the
// text as typed, commented out, when it cannot read them.
TEST(ReservedWordNames, CheckKeepsItsColumnsInDoubleQuotes) {
    // Typed under quoted_identifier on, as a column named by a reserved word needs: its strings are
    // single-quoted, its columns in double quotes, and the text is written as it stands.
    const std::string typedCheck = "CONSTRAINT ck_order CHECK (\"order\" > 0 and \"kind\" in ('A','B'))";
    const std::string check = typedCheck;
    const std::string columnsSql =
        "select name from syscolumns\nwhere id = object_id('dbo.orders')\n"
        "order by colid";
    EXPECT_EQ(Text(TableColumnNamesSql(ServerOf("SYB125"), "dbo", "orders")), columnsSql + "\n");
    struct Case {
        std::string columnsRule;
        Lines extracted;
    };
    const Case cases[] = {
        {StubRule(Literal(columnsSql), {{{"name VARCHAR(255)"}, {{"order"}, {"kind"}}}}),
         {"set quoted_identifier on", "go", "alter table dbo.orders", "add " + check,
          "set quoted_identifier off", "go"}},
        {StubError(Literal(columnsSql), "[Stub]Permission denied"),
         {"-- alter table dbo.orders", "-- add " + typedCheck,
          "-- check constraint dbo.orders.ck_order: columns not read ([42000] (208) [Stub]Permission "
          "denied)"}},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(
            StubRule(
                "rtrim\\(txt\\),segmnt",
                {{hostile::ColumnTextDefs(),
                  {hostile::ColumnTextRow("orders", "order\tint NOT NULL,", "dbo", 1, 0, "default"),
                   hostile::ColumnTextRow("orders", "kind\tchar(1) NOT NULL)", "dbo", 2, 0, "default")}}}) +
            StubRule("select s1i\\.name,N?'P'", {{{"n VARCHAR(30)", "k CHAR(1)"}, {{"ck_order", "C"}}}}) +
            StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_order'\\)",
                     {{{"text VARCHAR(255)"}, {{typedCheck}}}}) +
            c.columnsRule + StubOkRest());
        TestHost host(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "orders", TableFolder::Tables).ok());
        EXPECT_EQ(host.notes, Lines{});
        EXPECT_EQ(host.output.front(), "set quoted_identifier on") << Text(host.output);
        EXPECT_LT(IndexOf(host.output, "," + check), host.output.size()) << Text(host.output);
        host.output.clear();
        ASSERT_TRUE(ExtractCheckConstraint(host, "dbo", "orders", "ck_order").ok());
        EXPECT_EQ(host.output, c.extracted);
    }
}

// ASE 15 keeps a computed column's expression in an object of its own (syscolumns.computedcol): the
// column is marked as computed, never written as a plain column of its type; its expression, every
// piece of it, is read apart (ComputedColumnsSql) with whether it is materialized.
TEST(AseTableDetails, ComputedColumnsAreWrittenAsTheirExpression) {
    const std::string w1 = "tempdb..w1", w2 = "tempdb..w2";
    for (const char* profile : {"SYB150", "SYB157"}) {
        SCOPED_TRACE(profile);
        const DdlServer server = ServerOf(profile);
        const Lines tables = ColumnWorkTablesSql(server, "w1", "w2");
        EXPECT_NE(std::find(tables.begin(), tables.end(), "computed int null,"), tables.end());
        EXPECT_NE(std::find(tables.begin(), tables.end(), "materialized int null)"), tables.end());
        const Lines insert = ColumnInsertSql(server, DdlSettings::Schema("t1"), "w1", "dbo", "t");
        EXPECT_NE(insert[2].find(",isnull(a.computedcol,0),a.status2 & 32"), std::string::npos)
            << insert[2];
        const Lines shaping = ColumnShapingSql(server, DdlSettings::Schema("t1"), "w1", "w2");
        const auto at = std::find(shaping.begin(), shaping.end(), "set txt = 'AS ?', ident = 2");
        ASSERT_NE(at, shaping.end());
        EXPECT_EQ(*(at + 1), "where computed != 0");
        EXPECT_EQ(ComputedColumnsSql(server, "dbo", "t"),
                  (Lines{"select a.colid, t.text, a.status2 & 32", "from syscolumns a, syscomments t",
                         "where a.id = object_id('dbo.t') and t.id = a.computedcol", "order by a.colid, t.colid"}));
    }
    // Before 15.0 syscolumns has no computedcol.
    const Lines old = ColumnInsertSql(ServerOf("SYB125"), DdlSettings::Schema("t1"), "w1", "dbo", "t");
    EXPECT_EQ(old[2].find("computedcol"), std::string::npos);
}
