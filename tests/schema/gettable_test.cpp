// The table script through the stub driver: the explorer's form on ASE and SQL Server profiles and
// the schema window's modes, against golden scripts and the exact batches sent.
#include "schema/gettable.h"

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/generators.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Row = std::vector<std::optional<std::string>>;
const std::optional<std::string> kNull;

const std::vector<std::string> kColumnDefs = {"tblname VARCHAR(255)",
                                               "txt VARCHAR(865)",
                                               "segmnt VARCHAR(255)",
                                               "tblowner VARCHAR(255)",
                                               "colid INT",
                                               "sr NUMERIC(18,0)",
                                               "cdefault INT",
                                               "lockscheme VARCHAR(30)"};

Row ColumnRow(const std::string& table, const std::string& text, const std::string& segment,
              const std::string& owner, int colid, int defaultId, const std::string& lock) {
    return {table,
            text,
            segment,
            owner,
            std::to_string(colid),
            std::to_string(colid),
            std::to_string(defaultId),
            lock};
}

// Key names of one index: index_col answers, then the order answers.
std::string KeyRules(const std::string& object, int indexId, const std::vector<std::string>& names,
                     const std::vector<std::string>& orders, size_t positions) {
    std::vector<std::optional<std::string>> n(names.begin(), names.end());
    std::vector<std::optional<std::string>> o(orders.begin(), orders.end());
    std::string prefix = ",index_col\\(N?'" + Literal(object) + "'," + std::to_string(indexId) + ",1\\)";
    std::string order = "index_colorder\\(N?'" + Literal(object) + "'," + std::to_string(indexId) + ",1\\)";
    std::string sqlOrder =
        "indexkey_property\\(OBJECT_ID\\(N?'" + Literal(object) + "'\\)," + std::to_string(indexId) + ",1,";
    return StubAnswers(prefix, n, positions) + StubAnswers(order, o) + StubAnswers(sqlOrder, o);
}

// Names of column ids of one table: a batch starting with the first id.
std::string NameRules(const std::string& object, const std::vector<int>& ids,
                      const std::vector<std::string>& names) {
    std::vector<std::optional<std::string>> n(names.begin(), names.end());
    return StubAnswers("^select name from syscolumns where colid = " + std::to_string(ids.front()) +
                           "\\nand id = object_id\\(N?'" + Literal(object) + "'\\)",
                       n);
}

Row Ids(std::vector<int> ids, size_t total, const std::vector<std::string>& before = {},
        const std::vector<std::string>& after = {}) {
    Row row(before.begin(), before.end());
    for (size_t i = 0; i < total; ++i) row.push_back(std::to_string(i < ids.size() ? ids[i] : 0));
    row.insert(row.end(), after.begin(), after.end());
    return row;
}

std::vector<std::string> IntColumns(size_t n, const std::vector<std::string>& before = {}) {
    std::vector<std::string> defs = before;
    for (size_t i = 0; i < n; ++i) defs.push_back("k" + std::to_string(i) + " INT");
    return defs;
}

// dbo.orders of an ASE 15 database: an identity, a declared default, a bound default, a
// 40-character column, nvarchar and unichar columns; a primary key, a foreign key and a check of two
// pieces; lock scheme, storage options and a segment; common keys, a rule and two indexes.
std::string AseOrdersScript() {
    const std::string t = "\t";
    std::string s;
    s += StubRule(
        "insert tempdb\\.\\.kvotemp1_t1",
        {{kColumnDefs,
          {ColumnRow("orders", "id" + t + "numeric(10,0) Identity,", "ordseg", "dbo", 1, 0, "Datarows"),
           ColumnRow("orders", "status" + t + "char(1) DEFAULT NOT NULL,", "ordseg", "dbo", 2, 1001,
                     "Datarows"),
           ColumnRow("orders", "region" + t + "varchar(10) NULL,", "ordseg", "dbo", 3, 1002, "Datarows"),
           ColumnRow("orders", "a_very_long_column_name_of_forty_chars_x" + t + "nvarchar(10) NULL,",
                     "ordseg", "dbo", 4, 0, "Datarows"),
           ColumnRow("orders", "uname" + t + "unichar(5) NULL,", "ordseg", "dbo", 5, 0, "Datarows"),
           ColumnRow("orders", "cust_id" + t + "int NOT NULL,", "ordseg", "dbo", 6, 0, "Datarows"),
           ColumnRow("orders", "qty" + t + "int NOT NULL)", "ordseg", "dbo", 7, 0, "Datarows")}}});
    s += StubRule("where t\\.id = 1001\\n", {{{"text VARCHAR(255)"}, {{"DEFAULT  'N'"}}}});
    s += StubRule("^select s1i\\.name,N?'P'",
                  {{{"name VARCHAR(255)", "kind CHAR(1)"},
                    {{"pk_orders", "P"}, {"fk_orders_cust", "F"}, {"ck_qty", "C"}}}});
    s += StubRule("and s1i\\.name = N?'pk_orders'",
                  {{{"name VARCHAR(255)", "indid INT", "seg VARCHAR(255)", "ff INT", "st INT", "st2 INT"},
                    {{"pk_orders", "1", "default", "0", "2050", "2"}}}});
    s += KeyRules("dbo.orders", 1, {"id"}, {"ASC"}, 31);
    s += StubRule("where constrid = object_id\\(N?'dbo\\.fk_orders_cust'\\)",
                  {{IntColumns(16), {Ids({6}, 16)}}});
    s += NameRules("dbo.orders", {6}, {"cust_id"});
    s += StubRule("where r\\.constrid = object_id\\(N?'dbo\\.fk_orders_cust'\\)",
                  {{IntColumns(17, {"t VARCHAR(255)", "o VARCHAR(255)"}),
                    {Ids({1}, 16, {"customers", "sales"}, {"0"})}}});
    s += NameRules("sales.customers", {1}, {"cust_no"});
    s += StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_qty'\\)",
                  {{{"text VARCHAR(255)"}, {{"CHECK (qty"}, {" > 0)"}}}});
    s += StubRule("^select maxrowsperpage", {{IntColumns(4), {{"0", "200", "4", kNull}}}});
    s += StubRule("from syskeys where type = 1", {{IntColumns(8), {Ids({1, 0, 7}, 8)}}});
    s += NameRules("dbo.orders", {1, 7}, {"id", "qty"});
    s += StubRule("from syskeys where type = 2",
                  {{IntColumns(8, {"ref VARCHAR(255)"}), {Ids({6}, 8, {"customers"})}}});
    s += StubRule("'dfltname'", {{{"d VARCHAR(255)", "o VARCHAR(255)", "c VARCHAR(255)"},
                                  {{"d_region", "dbo", "region"}}}});
    s += StubRule("'rule'=r\\.name", {{{"c VARCHAR(255)", "r VARCHAR(255)", "o VARCHAR(255)"},
                                        {{"region", "r_region", "dbo"}}}});
    s += StubRule(
        "from sysindexes s1i,sysobjects o,syssegments s",
        {{{"i VARCHAR(255)", "o VARCHAR(255)", "t VARCHAR(255)", "cr DATETIME", "indid INT", "st INT",
           "st2 INT", "seg VARCHAR(255)", "ff INT", "gap INT", "mr INT"},
          {{"ix_cust", "dbo", "orders", "2024-01-02 10:00:00", "2", "0", "0", "default", "80", "0", "0"},
           {"ix_dup", "dbo", "orders", "2024-01-02 10:00:00", "3", "3", "0", "indexseg", "0", "2", "0"}}}});
    s += KeyRules("dbo.orders", 2, {"cust_id"}, {"ASC"}, 31);
    s += KeyRules("dbo.orders", 3, {"status", "qty"}, {"ASC", "DESC"}, 31);
    s += StubOkRest();
    return s;
}

TEST(GetTableExplorer, AseTableWithEveryPart) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(AseOrdersScript());
    TestHost host(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    Status status = GetTable(host, "dbo", "orders", TableFolder::Tables);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(host.notes, std::vector<std::string>{});
    ExpectGolden("explorer_ase_orders.sql", Text(host.output));
    ExpectGolden("explorer_ase_orders.batches", BatchLog(host.batches));
}

// A SQL Server column text row: the common cells, then the collation and the system type (NULL for
// none, as before 2000 and for other types).
Row SqlColumnRow(const std::string& table, const std::string& text, int colid, int defaultId,
                 const std::optional<std::string>& collation = kNull, const std::string& base = "int") {
    Row row = ColumnRow(table, text, "PRIMARY", "dbo", colid, defaultId, "");
    row.push_back(collation);
    row.push_back(collation ? std::optional<std::string>(base) : kNull);
    return row;
}

// dbo.[order items] of a SQL Server database: an identity, a rowguid default, defaults of every
// form, a column named with "]"; a unique constraint, a primary key with a fill factor, a foreign
// key that cascades and a check; an index with STATISTICS_NORECOMPUTE. From 2000 on the character
// columns have collations: one other than the database's, the database's, one of an alias type.
std::string SqlItemsScript(bool collations) {
    const std::string t = "\t";
    const std::string items = "dbo.[order items]";
    auto collation = [collations](const char* name) {
        return collations ? std::optional<std::string>(name) : kNull;
    };
    std::vector<std::string> defs = kColumnDefs;
    defs.insert(defs.end(), {"collation VARCHAR(128)", "basetype VARCHAR(128)"});
    std::string s;
    s += StubRule(
        "insert tempdb\\.\\.kvotemp1_t1",
        {{defs,
          {SqlColumnRow("order items", "item_id" + t + "int Identity,", 1, 0),
           SqlColumnRow("order items",
                        "rowid" + t + "uniqueidentifier CONSTRAINT DF_rowguid_items DEFAULT NOT NULL,", 2,
                        2001),
           SqlColumnRow("order items", "created" + t + "datetime CONSTRAINT DF_items_created DEFAULT NULL,",
                        3, 2002),
           SqlColumnRow("order items", "note" + t + "varchar(40) CONSTRAINT DF items note DEFAULT NULL,", 4,
                        2003, collation("Latin1_General_CS_AS"), "varchar"),
           SqlColumnRow("order items", "qty" + t + "int CONSTRAINT DF_items_qty DEFAULT NOT NULL,", 5,
                        2004),
           SqlColumnRow("order items", "name]x" + t + "nvarchar(10) NULL,", 6, 0,
                        collation("SQL_Latin1_General_CP1_CI_AS"), "nvarchar"),
           SqlColumnRow("order items", "zip" + t + "zip_t NOT NULL,", 7, 0,
                        collation("Latin1_General_BIN2"), "char"),
           SqlColumnRow("order items", "order_id" + t + "int NOT NULL)", 8, 0)}}});
    s += StubRule("where t\\.id = 2001\\n", {{{"text VARCHAR(255)"}, {{"(newid())"}}}});
    s += StubRule("where t\\.id = 2002\\n", {{{"text VARCHAR(255)"}, {{"(getdate())"}}}});
    s += StubRule("where t\\.id = 2003\\n", {{{"text VARCHAR(255)"}, {{"('N')"}}}});
    s += StubRule("where t\\.id = 2004\\n", {{{"text VARCHAR(255)"}, {{"((0))"}}}});
    s += StubRule(
        "^select convert\\(nvarchar\\(128\\),name\\),xtype",
        {{{"name VARCHAR(128)", "xtype CHAR(2)"},
          {{"uq_items_row", "UQ"}, {"pk_items", "PK"}, {"fk_items_order", "F "}, {"ck_items_qty", "C "}}}});
    s += StubRule("and s1i\\.name = N?'uq_items_row'",
                  {{{"name VARCHAR(128)", "indid INT", "fg VARCHAR(128)", "ff INT", "st INT", "st2 INT"},
                    {{"uq_items_row", "2", "PRIMARY", "0", "4098", "0"}}}});
    s += StubRule("and s1i\\.name = N?'pk_items'",
                  {{{"name VARCHAR(128)", "indid INT", "fg VARCHAR(128)", "ff INT", "st INT", "st2 INT"},
                    {{"pk_items", "1", "PRIMARY", "90", "2066", "0"}}}});
    s += KeyRules(items, 1, {"item_id"}, {"0"}, 16);
    s += KeyRules(items, 2, {"rowid"}, {"0"}, 16);
    s += StubRule("where constid = object_id\\(N?'dbo\\.fk_items_order'\\)",
                  {{IntColumns(16), {Ids({7}, 16)}}});
    s += NameRules(items, {7}, {"order_id"});
    s += StubRule("CnstIsDeleteCascade", {{IntColumns(17, {"t VARCHAR(128)", "o VARCHAR(128)"}),
                                           {Ids({1}, 16, {"orders", "dbo"}, {"1"})}}});
    s += StubRule(
        "where r\\.constid = object_id\\(N?'dbo\\.fk_items_order'\\)",
        {{IntColumns(17, {"t VARCHAR(128)", "o VARCHAR(128)"}), {Ids({1}, 16, {"orders", "dbo"}, {"0"})}}});
    s += NameRules("dbo.orders", {1}, {"id"});
    s += StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_items_qty'\\)",
                  {{{"text VARCHAR(255)"}, {{"([qty]>(0))"}}}});
    s += StubRule("from sysindexes s1i,sysobjects o,sysfilegroups g",
                  {{{"i VARCHAR(128)", "o VARCHAR(128)", "t VARCHAR(128)", "cr DATETIME", "indid INT",
                     "st INT", "st2 INT", "fg VARCHAR(128)", "ff INT", "gap INT", "mr INT"},
                    {{"ix_items_created", "dbo", "order items", "2024-01-02 10:00:00", "3", "16777216", "0",
                      "PRIMARY", "0", "0", "0"}}}});
    s += KeyRules(items, 3, {"created"}, {"1"}, 16);
    s += StubOkRest();
    return s;
}

TEST(GetTableExplorer, SqlServerTableWithDefaultsKeysAndChecks) {
    for (const char* profile : {"SQL20000", "SQL70"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.WriteScript(SqlItemsScript(std::string(profile) != "SQL70"));
        TestHost host(ServerOf(profile), DdlSettings::Explorer("t1"));
        Status status = GetTable(host, "dbo", "order items", TableFolder::Tables);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(host.notes, std::vector<std::string>{});
        ExpectGolden(std::string("explorer_") + profile + "_items.sql", Text(host.output));
    }
}

TEST(GetTableExplorer, ATableThatCannotBeReadLeavesItsDropCommentedOut) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    // First no columns at all, then a failing read.
    stub.WriteScript(StubRule("insert tempdb\\.\\.kvotemp1_t1", {{kColumnDefs, {}}}) + StubOkRest());
    TestHost host(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(GetTable(host, "joe", "gone", TableFolder::Tables).ok());
    EXPECT_EQ(Text(host.output),
              "-- IF OBJECT_ID('joe.gone') IS NOT NULL\n-- begin\n--  Drop Table joe.gone\n-- end\n-- go\n"
              "-- joe.gone: definition not read (no columns found)\n");
    EXPECT_EQ(host.notes,
              std::vector<std::string>{"Error: joe.gone: definition not read (no columns found)"});

    stub.WriteScript(StubError("insert tempdb\\.\\.kvotemp1_t1", "[Stub]Permission denied") + StubOkRest());
    TestHost failing(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(GetTable(failing, "dbo", "t", TableFolder::SysTables).ok());
    EXPECT_EQ(Text(failing.output),
              "-- dbo.t: definition not read ([42000] (208) [Stub]Permission denied)\n");
    ASSERT_EQ(failing.notes.size(), 2u);
    EXPECT_EQ(failing.notes[0], "Error: columns of dbo.t: [42000] (208) [Stub]Permission denied");
    // The work tables are dropped at the end all the same.
    EXPECT_EQ(failing.batches.back().first.substr(0, 42), "if object_id('tempdb..kvotemp1_t1') is not");
}

// SQL Server 2005 on: users app (5) and bob (6), schemas staging (5) and sales (7). An object's owner
// id is its schema's, so the reads that name sales by user_name() find nothing (user 7 is none) and
// those of staging find app's objects. Only reads by schema_name() answer here.
TEST(GetTableExplorer, SqlServer2005ReadsTheTableOfItsSchema) {
    for (const char* profile : {"SQL20050", "SQL20080"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"SQL Server"});
        // A table partitioned by placed on the scheme ps_year: its data space and partitioning column.
        std::vector<hostile::Row> columns = {
            hostile::ColumnTextRow("orders", "id\tint NOT NULL,", "sales", 1, 0, "ps_year"),
            hostile::ColumnTextRow("orders", "placed\tdatetime NULL)", "sales", 2, 0, "ps_year")};
        for (hostile::Row& row : columns) row.insert(row.end(), {std::nullopt, std::nullopt, "placed"});
        std::vector<std::string> defs = hostile::ColumnTextDefs();
        defs.insert(defs.end(), {"collation VARCHAR(128)", "basetype VARCHAR(128)", "part VARCHAR(128)"});
        stub.WriteScript(
            StubRule("schema_name\\(c\\.uid\\) = N?'sales'[\\s\\S]*rtrim\\(txt\\),segmnt",
                     {{defs, columns}}) +
            StubRule(
                "from sysindexes s1i,sysobjects o\\n[\\s\\S]*schema_name\\(o\\.uid\\) = N?'sales'\\nand "
                "o\\.name = N?'orders'",
                {{{"i VARCHAR(128)", "o VARCHAR(128)", "t VARCHAR(128)", "cr DATETIME", "indid INT",
                   "st INT", "st2 INT", "fg VARCHAR(128)", "ff INT", "gap INT", "mr INT"},
                  {{"ix_o", "sales", "orders", "2024-01-02 10:00:00", "2", "0", "0", "PRIMARY", "0", "0",
                    "0"}}}}) +
            KeyRules("sales.orders", 2, {"placed"}, {"0"}, 16) + StubOkRest());
        TestHost host(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "sales", "orders", TableFolder::Tables).ok());
        EXPECT_EQ(host.notes, std::vector<std::string>{});
        const std::string text = Text(host.output);
        EXPECT_NE(text.find("Create Table sales.[orders]\n(\n"), std::string::npos) << text;
        EXPECT_NE(text.find(")\nON [ps_year](placed)\ngo\n"), std::string::npos) << text;
        // A partitioned table has no filegroup id: its data space is read by its index's ids.
        for (const auto& batch : host.batches)
            EXPECT_EQ(batch.first.find("sysfilegroups"), std::string::npos);
        EXPECT_NE(text.find("Create NonClustered Index ix_o\nON sales.orders(placed)\n"), std::string::npos)
            << text;
    }
}

// A table of another owner in the SysTables folder and a proxy table whose location holds quotes.
TEST(GetTableExplorer, OwnerFrameSystemTableAndProxy) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    const std::string t = "\t";
    stub.WriteScript(
        StubRule(
            "insert tempdb\\.\\.kvotemp1_t1",
            {{kColumnDefs,
              {ColumnRow("sysjobs", "id" + t + "int NOT NULL,", "system", "joe", 1, 0, "Allpages"),
               ColumnRow("sysjobs", "a'b" + t + "binary(8) NULL)", "system", "joe", 2, 0, "Allpages")}}}) +
        StubRule("a\\.object_type=N?'OD'",
                 {{{"n VARCHAR(255)", "o VARCHAR(255)", "loc VARCHAR(255)", "k CHAR(2)"},
                   {{"remote", "dbo", "SRV.db.dbo.\"my table\"", "OD"}}}}) +
        StubOkRest());
    TestHost host(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(GetTable(host, "joe", "sysjobs", TableFolder::SysTables).ok());
    ASSERT_TRUE(GetTable(host, "dbo", "remote", TableFolder::Tables, true).ok());
    ExpectGolden("explorer_ase_owner_systable_proxy.sql", Text(host.output));
    EXPECT_EQ(host.notes, std::vector<std::string>{});
}

// Two owners' tables named orders and one more table, on ASE, as the schema window's work table
// gives them back.
std::string SchemaTablesScript(const std::string& failOn = "") {
    const std::string t = "\t";
    std::string s;
    if (!failOn.empty()) s += StubError(failOn, "[Stub]Lost connection");
    s += StubRule(
        "select tblname,rtrim\\(txt\\)",
        {{kColumnDefs,
          {ColumnRow("items", "code" + t + "varchar(10) NOT NULL)", "default", "dbo", 1, 0, "Allpages"),
           ColumnRow("orders", "id" + t + "int NOT NULL,", "seg1", "dbo", 1, 0, "Datarows"),
           ColumnRow("orders", "note" + t + "varchar(40) NULL)", "seg1", "dbo", 2, 0, "Datarows"),
           ColumnRow("orders", "id" + t + "numeric(10,0) Identity)", "default", "joe", 1, 0,
                     "Allpages")}}});
    s += StubRule("^select sysstat2 & 2048 from sysobjects where id = object_id\\(N?'joe\\.orders'\\)",
                  {{{"s INT"}, {{"2048"}}}});
    s += StubRule("^select sysstat2 & 2048", {{{"s INT"}, {{"0"}}}});
    s += StubRule("^select maxrowsperpage", {{IntColumns(4), {{"10", "40", "0", "0"}}}});
    s += StubOkRest();
    return s;
}

TEST(GetTableSchema, EveryTableOfEveryOwnerFramedByItsOwner) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(SchemaTablesScript());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.mode = "CREATE";
    host.selection.kind = "TABLE";
    Status status = GetTable(host);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(host.notes, std::vector<std::string>{});
    ExpectGolden("schema_ase_tables.sql", Text(host.output));
    ExpectGolden("schema_ase_tables.batches", BatchLog(host.batches));
    EXPECT_EQ(host.workFiles.count("xx9"), 1u);
    EXPECT_EQ(host.workFiles.count("xxx9"), 1u);
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(GetTableSchema, OneFilePerTableAndTwoOwnersOfOneName) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(SchemaTablesScript());
    TempDir dir("velmora-schema-");
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.kind = "TABLE";
    host.saveFolder = dir.path();
    host.saveExtension = ".tbl";
    ASSERT_TRUE(GetTable(host).ok());
    EXPECT_EQ(host.savedFiles, (std::vector<std::string>{"items.tbl", "orders.tbl", "joe.orders.tbl"}));
    EXPECT_EQ(host.notes,
              std::vector<std::string>{
                  "Info: orders of joe saved as joe.orders: another owner's orders has that file"});
    EXPECT_TRUE(host.output.empty());
    std::string text;
    ASSERT_TRUE(ReadFileText(dir.path() + "/joe.orders.tbl", text).ok());
    EXPECT_EQ(text,
              "setuser 'joe'\ngo\nCREATE EXISTING TABLE joe.orders\n(\n\tid  numeric(10,0)  Identity\n)\n"
              "LOCK Allpages\nWITH MAX_ROWS_PER_PAGE = 10\n,EXP_ROW_SIZE = 40\nGO\nsetuser\ngo\n");

    // A file that cannot be written ends the run with an error naming it.
    TestHost blocked(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    blocked.selection.kind = "TABLE";
    blocked.saveFolder = dir.path() + "/missing";
    Status status = GetTable(blocked);
    EXPECT_FALSE(status.ok());
    ASSERT_FALSE(blocked.notes.empty());
    EXPECT_NE(blocked.notes.back().find("Error: Cannot save " + dir.path() + "/missing/items"),
              std::string::npos)
        << blocked.notes.back();
    EXPECT_EQ(blocked.batches.back().first.substr(0, 26), "if object_id('tempdb..kvo_");
}

TEST(GetTableSchema, AFailedReadOrAStopEndsTheRunAndTheWorkTablesGo) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(SchemaTablesScript(
        "^select sysstat2 & 2048 from sysobjects where id = object_id\\(N?'dbo\\.orders'\\)"));
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.kind = "TABLE";
    Status status = GetTable(host);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(host.output.front(), "CREATE TABLE dbo.items");
    EXPECT_EQ(host.output.back(), "GO");
    EXPECT_EQ(host.notes, std::vector<std::string>{
                              "Error: proxy status of dbo.orders: [42000] (208) [Stub]Lost connection"});
    const std::string drops =
        "if object_id('tempdb..kvo_temp1_t1') is not null drop table tempdb..kvo_temp1_t1\n"
        "if object_id('tempdb..kvo_temp2_t1') is not null drop table tempdb..kvo_temp2_t1\n";
    EXPECT_EQ(host.batches.back().first, drops);

    stub.WriteScript(SchemaTablesScript());
    TestHost stopped(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    stopped.selection.kind = "TABLE";
    stopped.stopAfterPolls = 1;
    status = GetTable(stopped);
    EXPECT_EQ(status.message(), "Stopped");
    EXPECT_EQ(Text(stopped.output).find("orders"), std::string::npos);
    EXPECT_EQ(stopped.batches.back().first, drops);
}

TEST(GetTableSchema, DropAndGrantModes) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(StubRule("^use pubs2\\nselect convert\\(nvarchar\\(128\\),c\\.name\\)",
                              {{{"n VARCHAR(128)", "o VARCHAR(128)"},
                                {{"orders", "dbo"}, {"orders", "dbo"}, {"orders", "joe"}}}}) +
                     StubRule("p\\.id = object_id\\(N?'dbo\\.orders'\\)",
                              {{{"g VARCHAR(128)", "n VARCHAR(128)", "o VARCHAR(128)", "c VARCHAR(128)",
                                 "a VARCHAR(30)", "p INT"},
                                {{"clerk", "orders", "dbo", kNull, "Select", "205"}}}}) +
                     StubOkRest());
    TestHost drop(ServerOf("SQL20050"), DdlSettings::Schema("t1"));
    drop.selection.mode = "DROP";
    drop.selection.kind = "TABLE";
    ASSERT_TRUE(GetTable(drop).ok());
    EXPECT_EQ(Text(drop.output), "DROP TABLE dbo.orders\ngo\nDROP TABLE joe.orders\ngo\n");
    EXPECT_EQ(drop.batches.front().first,
              "use pubs2\nselect convert(nvarchar(128),c.name),convert(nvarchar(128),schema_name(c.uid)),c.id\n"
              "from sysobjects c\nwhere c.type = 'U'\norder by 1,2\n");

    TestHost show(ServerOf("SQL20050"), DdlSettings::Schema("t1"));
    show.selection.mode = "SHOW";
    show.selection.kind = "TABLE";
    show.selection.name = "orders";
    ASSERT_TRUE(GetTable(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"orders", "orders", "orders"}));
    EXPECT_EQ(show.batches.front().first, drop.batches.front().first);

    TestHost grant(ServerOf("SQL20050"), DdlSettings::Schema("t1"));
    grant.selection.mode = "GRANT";
    grant.selection.kind = "TABLE";
    grant.selection.owner = "dbo";
    grant.selection.name = "orders";
    ASSERT_TRUE(GetTable(grant).ok());
    EXPECT_EQ(Text(grant.output), "grant Select on dbo.orders to clerk\ngo\n");
    EXPECT_NE(grant.batches.front().first.find("and schema_name(c.uid) = N'dbo'\nand c.name = N'orders'\n"),
              std::string::npos);
}

// One small table on every profile: the type texts, the name widths and the statements of each.
TEST(GetTableProfiles, OneTableOnEveryProfile) {
    const std::string t = "\t";
    for (const char* profile :
         {"SYB119", "SYB125", "SYB150", "SQL70", "SQL20000", "SQL20050", "SQL20080"}) {
        SCOPED_TRACE(profile);
        DdlServer server = ServerOf(profile);
        bool ase = server.IsAse();
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        std::string wide = server.Version() >= 20050 ? "varchar(max)" : "varchar(255)";
        stub.WriteScript(
            StubRule("select tblname,rtrim\\(txt\\)",
                     {{kColumnDefs,
                       {ColumnRow("t", "code" + t + "nchar(4) NOT NULL,", ase ? "default" : "PRIMARY",
                                  "dbo", 1, 0, ase ? "Allpages" : ""),
                        ColumnRow("t", "body" + t + wide + " NULL)", ase ? "default" : "PRIMARY", "dbo", 2,
                                  0, ase ? "Allpages" : "")}}}) +
            StubOkRest());
        TestHost host(server, DdlSettings::Explorer("t1"));
        ASSERT_TRUE(GetTable(host, "dbo", "t", TableFolder::Tables).ok());
        TestHost schema(server, DdlSettings::Schema("t1"));
        schema.selection.kind = "TABLE";
        schema.selection.name = "t";
        ASSERT_TRUE(GetTable(schema).ok());
        ExpectGolden(std::string("profile_") + profile + ".sql",
                     "-- explorer\n" + Text(host.output) + "-- schema\n" + Text(schema.output));
        ExpectGolden(std::string("profile_") + profile + ".batches", BatchLog(schema.batches));
        // What one explorer table costs: the drops, the column batch, the constraint list, the
        // storage (ASE's options and from 15 its partitions, SQL Server's text and image filegroup), the
        // key reads on ASE, the default and rule bindings, SQL Server's check states, the index list, the
        // final drops.
        EXPECT_EQ(host.batches.size(), std::string(profile) == "SYB150" ? 11u : ase ? 10u : 9u);
    }
}

}  // namespace
