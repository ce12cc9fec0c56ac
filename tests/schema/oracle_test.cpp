// Oracle generators of the schema window through the stub driver registered as the Oracle driver:
// exact statements and scripts per mode, the faults they used to have included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/registry/registry.h"
#include "schema/oraindex.h"
#include "schema/orakeys.h"
#include "schema/orasmall.h"
#include "schema/orasource.h"
#include "schema/oratable.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/injection.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Row = std::vector<std::optional<std::string>>;
const std::optional<std::string> kNull;

const std::vector<std::string> kTableDefs = {"table_name VARCHAR(128)",
                                              "tablespace_name VARCHAR(30)",
                                              "logging VARCHAR(3)",
                                              "pct_free INT",
                                              "pct_used INT",
                                              "ini_trans INT",
                                              "max_trans INT",
                                              "initial_extent BIGINT",
                                              "next_extent BIGINT",
                                              "min_extents INT",
                                              "max_extents BIGINT",
                                              "pct_increase INT",
                                              "freelists INT",
                                              "freelist_groups INT",
                                              "cache VARCHAR(5)",
                                              "monitoring VARCHAR(3)",
                                              "buffer_pool VARCHAR(7)"};
const std::vector<std::string> kColumnDefs = {
    "column_name VARCHAR(128)", "data_type VARCHAR(106)", "data_length INT", "data_precision INT",
    "data_scale INT",           "nullable CHAR(1)",       "char_length INT"};
const std::vector<std::string> kConstraintDefs = {
    "constraint_name VARCHAR(30)", "constraint_type CHAR(1)",        "delete_rule VARCHAR(9)",
    "status VARCHAR(8)",           "validated VARCHAR(13)",          "r_constraint_name VARCHAR(30)",
    "r_owner VARCHAR(30)",         "search_condition VARCHAR(4000)", "index_name VARCHAR(30)"};
const std::vector<std::string> kKeyDefs = {"table_name VARCHAR(30)", "column_name VARCHAR(30)",
                                            "owner VARCHAR(30)"};
const std::vector<std::string> kIndexDefs = {"index_name VARCHAR(30)", "tablespace_name VARCHAR(30)",
                                              "pct_free INT",           "ini_trans INT",
                                              "max_trans INT",          "initial_extent BIGINT",
                                              "next_extent BIGINT",     "min_extents INT",
                                              "max_extents BIGINT",     "pct_increase INT",
                                              "freelists INT",          "logging VARCHAR(3)",
                                              "uniqueness VARCHAR(9)",  "table_owner VARCHAR(30)",
                                              "table_name VARCHAR(30)", "index_type VARCHAR(27)",
                                              "freelist_groups INT",    "buffer_pool VARCHAR(7)"};

Row TableRow(const std::string& name, std::optional<std::string> tablespace = "USERS") {
    return {name, tablespace,   "YES", "10", "40", "1", "255", "65536",  "3221225472",
            "1",  "2147483645", "0",   "1",  "1",  "N", "YES", "DEFAULT"};
}

std::string TablesRule(const std::string& owner, const std::vector<Row>& rows,
                       const std::string& name = "") {
    std::string pattern = Literal("from all_tables\nwhere OWNER = '" + owner +
                                  "'\nand (iot_type is null or iot_type = 'IOT')");
    pattern += name.empty() ? "\\norder by 1" : Literal("\nand TABLE_NAME = " + name + "\norder by 1");
    return StubRule(pattern, {{kTableDefs, rows}});
}

std::string PerTable(const std::string& view, const std::string& table,
                     const std::vector<std::string>& defs, const std::vector<Row>& rows) {
    return StubRule(Literal("from " + view + "\nwhere OWNER = 'SCOTT'\nand TABLE_NAME = '" + table + "'"),
                    {{defs, rows}});
}

std::string KeyColumns(const std::string& owner, const std::string& constraint,
                       const std::vector<Row>& rows) {
    return StubRule(Literal("where CONSTRAINT_NAME = '" + constraint + "'\nand OWNER = '" + owner + "'"),
                    {{kKeyDefs, rows}});
}

// SCOTT.DEPT and SCOTT.EMP: every column type the type text knows, a check the NOT NULL rule used to
// drop, a column NOT NULL check, a primary key with its index, and a foreign key with ON DELETE
// CASCADE whose referenced key has two columns in another owner's table.
std::string ScottScript() {
    std::string s;
    s += TablesRule("SCOTT", {TableRow("DEPT"), TableRow("EMP", kNull)});
    s += PerTable("all_tab_columns", "DEPT", kColumnDefs,
                  {{"DEPTNO", "NUMBER", "22", "2", "0", "N", "0"},
                   {"DNAME", "VARCHAR2", "14", "0", "0", "Y", "14"},
                   {"LOC", "NVARCHAR2", "26", "0", "0", "Y", "13"}});
    s += PerTable(
        "all_constraints", "DEPT", kConstraintDefs,
        {{"SYS_C001", "C", "NORULE", "ENABLED", "VALIDATED", "NOREF", "NOOWNER", "\"DEPTNO\" IS NOT NULL",
          kNull},
         {"PK_DEPT", "P", "NORULE", "ENABLED", "VALIDATED", "NOREF", "NOOWNER", kNull, "PK_DEPT"}});
    s += KeyColumns("SCOTT", "PK_DEPT", {{"DEPT", "DEPTNO", "SCOTT"}});
    s += StubRule(Literal("and  INDEX_NAME = 'PK_DEPT'"),
                  {{kIndexDefs,
                    {{"PK_DEPT", "INDX", "10", "2", "255", "65536", "1048576", "1", "2147483645", "0", "1",
                      "YES", "UNIQUE", "SCOTT", "DEPT", "NORMAL", "1", "DEFAULT"}}}});
    s += PerTable("all_tab_columns", "EMP", kColumnDefs,
                  {{"EMPNO", "NUMBER", "22", "4", "0", "N", "0"},
                   {"SAL", "NUMBER", "22", "7", "2", "Y", "0"},
                   {"COMM", "FLOAT", "22", "126", "0", "Y", "0"},
                   {"HIRED", "TIMESTAMP(6)", "11", "0", "6", "Y", "0"},
                   {"PHOTO", "LONG RAW", "0", "0", "0", "Y", "0"},
                   {"BADGE", "RAW", "16", "0", "0", "Y", "0"},
                   {"CODE", "NCHAR", "4", "0", "0", "Y", "2"},
                   {"DEPTNO", "NUMBER", "22", "2", "0", "Y", "0"},
                   {"REGION", "NUMBER", "22", kNull, kNull, "Y", "0"},
                   {"NoteText", "CLOB", "4000", "0", "0", "Y", "0"}});
    s += PerTable(
        "all_constraints", "EMP", kConstraintDefs,
        {{"CK_PAY", "C", "NORULE", "ENABLED", "VALIDATED", "NOREF", "NOOWNER",
          "SAL IS NOT NULL OR COMM IS NOT NULL", kNull},
         {"FK_DEPT", "R", "CASCADE", "ENABLED", "VALIDATED", "PK_REGION", "HR", kNull, kNull},
         {"FK_OFF", "R", "NO ACTION", "DISABLED", "NOT VALIDATED", "PK_GONE", "HR", kNull, kNull}});
    // Key columns come in key order only when asked for it.
    s += KeyColumns("SCOTT", "FK_DEPT", {{"EMP", "DEPTNO", "SCOTT"}, {"EMP", "REGION", "SCOTT"}});
    s += KeyColumns("HR", "PK_REGION",
                    {{"Dept Region", "DEPT_ID", "HR"}, {"Dept Region", "REGION_ID", "HR"}});
    s += KeyColumns("SCOTT", "FK_OFF", {{"EMP", "EMPNO", "SCOTT"}});
    s += KeyColumns("HR", "PK_GONE", {});
    s += StubOkRest();
    return s;
}

DdlSelection Select(const std::string& mode, const std::string& name = "ALL") {
    DdlSelection selection;
    selection.mode = mode;
    selection.kind = "TABLE";
    selection.owner = "SCOTT";
    selection.name = name;
    return selection;
}

}  // namespace

TEST(OracleTypes, TypeTextPerColumnKind) {
    struct Case {
        Row column;
        std::string type;
    } cases[] = {
        {{"C", "NUMBER", "22", "10", "2", "Y", "0"}, "NUMBER(10,2)"},
        {{"C", "NUMBER", "22", "5", "0", "Y", "0"}, "NUMBER(5)"},
        {{"C", "NUMBER", "22", std::nullopt, std::nullopt, "Y", "0"}, "NUMBER"},
        // NUMBER(*,2) and INTEGER (NUMBER(*,0)): the dictionary gives no precision, only the scale.
        {{"C", "NUMBER", "22", std::nullopt, "2", "Y", "0"}, "NUMBER(*,2)"},
        {{"C", "NUMBER", "22", std::nullopt, "0", "Y", "0"}, "NUMBER(*,0)"},
        {{"C", "FLOAT", "22", "126", std::nullopt, "Y", "0"}, "FLOAT(126)"},
        {{"C", "VARCHAR2", "30", "0", "0", "Y", "30"}, "VARCHAR2(30)"},
        {{"C", "DATE", "7", "0", "0", "Y", "0"}, "DATE"},
        {{"C", "TIMESTAMP(6)", "11", "0", "6", "Y", "0"}, "TIMESTAMP(6)"},
        {{"C", "INTERVAL DAY(2) TO SECOND(6)", "11", "2", "6", "Y", "0"}, "INTERVAL DAY(2) TO SECOND(6)"},
        {{"C", "RAW", "16", "0", "0", "Y", "0"}, "RAW(16)"},
        {{"C", "LONG RAW", "0", "0", "0", "Y", "0"}, "LONG RAW"},
        {{"C", "NCHAR", "20", "0", "0", "Y", "10"}, "NCHAR(10)"},
        {{"C", "NVARCHAR2", "60", "0", "0", "Y", "30"}, "NVARCHAR2(30)"},
    };
    for (const Case& c : cases) EXPECT_EQ(OraColumnType(c.column), c.type) << *c.column[1];
}

// Virtual and identity columns are written as such: "DEFAULT <expression>" or "DEFAULT
// ISEQ$$_...nextval" would not create the table.
TEST(OracleTypes, VirtualAndIdentityColumns) {
    const std::vector<Row> columns = {
        {"ID", "NUMBER", "22", std::nullopt, "0", "N", "0", std::nullopt, "\"SCOTT\".\"ISEQ$$_7342\".nextval", "NO",
         "BY DEFAULT"},
        {"SEQ", "NUMBER", "22", std::nullopt, "0", "N", "0", std::nullopt, "\"SCOTT\".\"ISEQ$$_7343\".nextval", "NO",
         "ALWAYS"},
        {"PRICE", "NUMBER", "22", "10", "2", "Y", "0", std::nullopt, "0", "NO", std::nullopt},
        {"TOTAL", "NUMBER", "22", std::nullopt, std::nullopt, "Y", "0", std::nullopt, "\"PRICE\"*2", "YES",
         std::nullopt}};
    EXPECT_EQ(OraColumnLines(columns),
              (std::vector<std::string>{"ID      NUMBER(*,0)        GENERATED BY DEFAULT AS IDENTITY NOT NULL,",
                                        "SEQ     NUMBER(*,0)        GENERATED ALWAYS AS IDENTITY NOT NULL,",
                                        "PRICE   NUMBER(10,2)       DEFAULT 0 NULL,",
                                        "TOTAL   NUMBER             GENERATED ALWAYS AS (\"PRICE\"*2) VIRTUAL NULL"}));
    EXPECT_EQ(
        OraTableColumnsSql("SCOTT", "T", 190)[1],
        "data_scale,nullable,char_length,char_used,data_default,virtual_column,(select i.generation_type "
        "from all_tab_identity_cols i where i.owner = c.owner and i.table_name = c.table_name and "
        "i.column_name = c.column_name),");
    EXPECT_EQ(OraTableColumnsSql("SCOTT", "T", 112)[1],
              "data_scale,nullable,char_length,char_used,data_default,virtual_column,NULL,");
    EXPECT_EQ(OraTableColumnsSql("SCOTT", "T", 112)[2].substr(
                  OraTableColumnsSql("SCOTT", "T", 112)[2].size() - 20),
              " from all_tab_cols c");
    EXPECT_EQ(OraTableColumnsSql("SCOTT", "T", 112)[5], "and hidden_column = 'NO'");
}

// An encrypted column is recreated encrypted, with its algorithm and salt: in clear it would hold
// its data unprotected, unsaid.
TEST(OracleTypes, EncryptedColumnsStayEncrypted) {
    const std::vector<Row> columns = {
        {"SSN", "VARCHAR2", "11", std::nullopt, std::nullopt, "N", "11", "B", std::nullopt, "NO",
         std::nullopt, "AES 192 bits key", "YES"},
        {"CARD", "VARCHAR2", "16", std::nullopt, std::nullopt, "Y", "16", "B", std::nullopt, "NO",
         std::nullopt, "3 Key Triple DES 168 bits key", "NO"},
        {"PIN", "NUMBER", "22", "4", "0", "Y", "0", std::nullopt, "0", "NO", std::nullopt,
         "AES 256 bits key", "NO"},
        {"NAME", "VARCHAR2", "30", std::nullopt, std::nullopt, "Y", "30", "B", std::nullopt, "NO",
         std::nullopt, std::nullopt, std::nullopt}};
    EXPECT_EQ(OraColumnLines(columns),
              (std::vector<std::string>{
                  "SSN    VARCHAR2(11)       ENCRYPT USING 'AES192' NOT NULL,",
                  "CARD   VARCHAR2(16)       ENCRYPT USING '3DES168' NO SALT NULL,",
                  "PIN    NUMBER(4)          DEFAULT 0 ENCRYPT USING 'AES256' NO SALT NULL,",
                  "NAME   VARCHAR2(30)       NULL"}));
    // Read from 10g Release 2 on, where the dictionary has them.
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    };
    EXPECT_NE(joined(OraTableColumnsSql("SCOTT", "T", 102))
                  .find("(select e.encryption_alg from "
                        "all_encrypted_columns e where e.owner = "
                        "all_tab_columns.owner"),
              std::string::npos);
    EXPECT_NE(joined(OraTableColumnsSql("SCOTT", "T", 190))
                  .find("e.column_name = c.column_name) from all_tab_cols c"),
              std::string::npos);
    EXPECT_EQ(joined(OraTableColumnsSql("SCOTT", "T", 92)).find("all_encrypted_columns"),
              std::string::npos);
}

TEST(OracleTypes, SizesAndNotNullChecks) {
    EXPECT_EQ(OraKilobytes(3221225472LL), 3145728);
    EXPECT_EQ(OraKilobytes(1536), 1);
    EXPECT_EQ(OraKilobytes(0), 0);
    EXPECT_TRUE(OraIsNotNullCheck("\"DEPTNO\" IS NOT NULL"));
    EXPECT_TRUE(OraIsNotNullCheck("\"Mixed Case\" IS NOT NULL "));
    EXPECT_FALSE(OraIsNotNullCheck("SAL IS NOT NULL OR COMM IS NOT NULL"));
    EXPECT_FALSE(OraIsNotNullCheck("\"A\" IS NOT NULL AND \"B\" IS NOT NULL"));
}

TEST(OracleTableSql, NamesBecomeLiterals) {
    EXPECT_EQ(
        OraTablesSql("O'BRIEN", "MixedCase", "CREATE"),
        (std::vector<std::string>{
            "select table_name,tablespace_name,logging,nvl(pct_free,0),",
            "nvl(pct_used,0),nvl(ini_trans,0),nvl(max_trans,0),nvl(initial_extent,0),nvl(next_extent,0),",
            "nvl(min_extents,0),nvl(max_extents,0),nvl(pct_increase,0),nvl(freelists,0),"
            "nvl(freelist_groups,0),cache,monitoring,buffer_pool,temporary,duration,partitioned,iot_type",
            "from all_tables", "where OWNER = 'O''BRIEN'", "and (iot_type is null or iot_type = 'IOT')",
            "and TABLE_NAME = 'MixedCase'", "order by 1"}));
    // SHOW and "ALL" never filter by name.
    EXPECT_EQ(OraTablesSql("SCOTT", "EMP", "SHOW").size(), 7u);
    EXPECT_EQ(OraTablesSql("SCOTT", "ALL", "CREATE").size(), 7u);
    // From 10g the recycle bin's tables are left out by the dictionary's own mark, not by their names.
    EXPECT_EQ(OraTablesSql("SCOTT", "ALL", "CREATE", 102)[6], "and dropped = 'NO'");
    EXPECT_EQ(OraTablesSql("SCOTT", "ALL", "CREATE", 92).size(), 7u);
    EXPECT_EQ(OraConsColumnsSql("SCOTT", "PK'X"),
              (std::vector<std::string>{"select table_name,column_name,owner", "from all_cons_columns",
                                        "where CONSTRAINT_NAME = 'PK''X'", "and OWNER = 'SCOTT'",
                                        "order by position"}));
}

TEST(OracleTable, CreateEveryTableOfAnOwner) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(ScottScript());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("CREATE");
    Status status = ScriptOraTable(host);
    ASSERT_TRUE(status.ok()) << status.message();
    ExpectGolden("oracle_table_scott.sql", Text(host.output));
    ExpectGolden("oracle_table_scott.batches", BatchLog(host.batches));
    EXPECT_EQ(host.notes,
              (std::vector<std::string>{"Error: SCOTT.FK_OFF: referenced key HR.PK_GONE cannot be read"}));
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(OracleTable, ShowDropAndGrantModes) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        TablesRule("SCOTT", {TableRow("DEPT"), TableRow("MixedCase")}) +
        TablesRule("SCOTT", {TableRow("EMP")}, "'EMP'") +
        StubRule(Literal("from dba_tab_privs\nwhere 1=1\nand table_name = 'EMP'\nand owner = 'SCOTT'"),
                 {{{"grantee VARCHAR(30)", "table_name VARCHAR(30)", "privilege VARCHAR(40)",
                    "grantable VARCHAR(3)", "hierarchy VARCHAR(3)", "owner VARCHAR(30)"},
                   {{"CLERK", "EMP", "SELECT", "NO", "NO", "SCOTT"},
                    {"boss", "EMP", "UPDATE", "YES", "NO", "SCOTT"}}}}) +
        StubOkRest());
    TestHost show(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    show.selection = Select("SHOW", "EMP");
    ASSERT_TRUE(ScriptOraTable(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"DEPT", "MixedCase"}));
    EXPECT_TRUE(show.output.empty());

    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("DROP");
    ASSERT_TRUE(ScriptOraTable(drop).ok());
    EXPECT_EQ(Text(drop.output),
              "DROP TABLE SCOTT.DEPT CASCADE CONSTRAINTS;\nDROP TABLE SCOTT.\"MixedCase\" CASCADE "
              "CONSTRAINTS;\n");

    TestHost grant(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    grant.selection = Select("GRANT", "EMP");
    ASSERT_TRUE(ScriptOraTable(grant).ok());
    EXPECT_EQ(Text(grant.output),
              "GRANT SELECT ON SCOTT.EMP TO CLERK\n/\nGRANT UPDATE ON SCOTT.EMP TO \"boss\" WITH GRANT "
              "OPTION\n/\n");
    TestHost revoke(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    revoke.selection = Select("REVOKE", "EMP");
    ASSERT_TRUE(ScriptOraTable(revoke).ok());
    EXPECT_EQ(Text(revoke.output),
              "REVOKE SELECT ON SCOTT.EMP FROM CLERK\n/\nREVOKE UPDATE ON SCOTT.EMP FROM \"boss\"\n/\n");
}

TEST(OracleTable, FailedReadInTheThirdTableKeepsTheFirstTwo) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    std::string s = TablesRule("SCOTT", {TableRow("T1"), TableRow("T2"), TableRow("T3"), TableRow("T4")});
    for (const char* t : {"T1", "T2", "T4"})
        s += PerTable("all_tab_columns", t, kColumnDefs, {{"ID", "NUMBER", "22", kNull, kNull, "Y", "0"}});
    s += StubError(Literal("from all_tab_columns"), "ORA-00942: table or view does not exist");
    s += StubOkRest();
    stub.WriteScript(s);
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("CREATE");
    EXPECT_FALSE(ScriptOraTable(host).ok());
    std::string text = Text(host.output);
    EXPECT_NE(text.find("CREATE TABLE SCOTT.T2"), std::string::npos);
    // The statement the failed read cut is left commented out: a script run as it is must not stop on it.
    EXPECT_EQ(text.substr(text.rfind("-- CREATE TABLE")),
              "-- CREATE TABLE SCOTT.T3\n-- (\n-- SCOTT.T3: not read whole\n");
    EXPECT_EQ(text.find("T4"), std::string::npos);
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_EQ(host.notes[0].rfind("Error: columns of T3: ", 0), 0u) << host.notes[0];
    EXPECT_EQ(host.notes[1], "Error: SCOTT.T3: not read whole");
}

TEST(OracleTable, StopBetweenTables) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(TablesRule("SCOTT", {TableRow("T1"), TableRow("T2")}) + StubOkRest());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("DROP");
    host.stopAfterPolls = 1;
    EXPECT_FALSE(ScriptOraTable(host).ok());
    EXPECT_EQ(Text(host.output), "DROP TABLE SCOTT.T1 CASCADE CONSTRAINTS;\n");
}

// A table that cannot be written as the server holds it is left out with a note, never written as
// a heap table or without columns.
TEST(OracleTable, PartitionedIndexOrganizedAndColumnlessTablesAreLeftOut) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    std::vector<Row> rows = {TableRow("PART", kNull), TableRow("IOT", kNull), TableRow("BARE"),
                             TableRow("OK")};
    rows[0].insert(rows[0].end(), {"N", kNull, "YES", kNull});
    rows[1].insert(rows[1].end(), {"N", kNull, "NO", "IOT"});
    std::vector<std::string> defs = kTableDefs;
    defs.insert(defs.end(), {"temporary VARCHAR(1)", "duration VARCHAR(15)", "partitioned VARCHAR(3)",
                               "iot_type VARCHAR(12)"});
    for (size_t i = 2; i < rows.size(); ++i) rows[i].insert(rows[i].end(), {"N", kNull, "NO", kNull});
    stub.WriteScript(
        StubRule(Literal("from all_tables\nwhere OWNER = 'SCOTT'"), {{defs, rows}}) +
        PerTable("all_tab_columns", "OK", kColumnDefs, {{"ID", "NUMBER", "22", kNull, kNull, "Y", "0"}}) +
        StubOkRest());
    for (bool explorer : {false, true}) {
        SCOPED_TRACE(explorer ? "explorer" : "schema");
        TestHost host(ServerOf("ORA102", ""),
                      explorer ? DdlSettings::Explorer("") : DdlSettings::Schema("t1"));
        host.selection = Select("CREATE");
        ASSERT_TRUE(ScriptOraTable(host).ok());
        const std::string text = Text(host.output);
        EXPECT_EQ(
            text.rfind(
                "-- CREATE TABLE SCOTT.PART\n-- SCOTT.PART: partitioned table: its partitions are not "
                "scripted\n-- CREATE TABLE SCOTT.IOT\n-- SCOTT.IOT: index-organized table: not "
                "scripted as one\n-- CREATE TABLE SCOTT.BARE\n-- (\n-- SCOTT.BARE: no column read\n"
                "CREATE TABLE SCOTT.OK\n",
                0),
            0u)
            << text;
        EXPECT_EQ(host.notes.size(), 3u);
    }
    // From 10g the dictionary's recycle bin mark keeps dropped tables out.
    const std::string sent = Text(stub.Statements());
    EXPECT_NE(sent.find("and dropped = 'NO'"), std::string::npos);
}

TEST(OracleTable, OneFilePerTableWithAwkwardNames) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    std::string s = TablesRule("SCOTT", {TableRow("A/B"), TableRow("MixedCase"), TableRow("..")});
    for (const char* t : {"A/B", "MixedCase", ".."})
        s += PerTable("all_tab_columns", t, kColumnDefs, {{"ID", "NUMBER", "22", kNull, kNull, "Y", "0"}});
    stub.WriteScript(s + StubOkRest());
    TempDir dir("oraddl");
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("CREATE");
    host.saveFolder = dir.path();
    host.saveExtension = ".TBL";
    ASSERT_TRUE(ScriptOraTable(host).ok());
    // Every file is one component under the folder: "/" replaced, ".." only a prefix of the extension.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"A_B.TBL", "MixedCase.TBL", "...TBL"}));
    EXPECT_TRUE(host.output.empty());
    std::ifstream in(dir / "MixedCase.TBL");
    std::stringstream text;
    text << in.rdbuf();
    const std::string head = OracleFileHead() +
        "CREATE TABLE SCOTT.\"MixedCase\"\n(\nID   NUMBER       NULL\n)\nTABLESPACE USERS\n";
    const std::string tail = "NOCACHE \nMONITORING\n/\n";
    EXPECT_EQ(text.str().substr(0, head.size()), head);
    EXPECT_EQ(text.str().substr(text.str().size() - tail.size()), tail);
}

// Two tables that refer to each other: neither CREATE TABLE can hold its foreign key, so the keys
// follow the last table, each as a statement of its own.
TEST(OracleTable, MutualForeignKeysFollowEveryTable) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    std::string s = TablesRule("SCOTT", {TableRow("CUSTOMERS"), TableRow("ORDERS")});
    for (const char* table : {"CUSTOMERS", "ORDERS"}) {
        s += StubRule(Literal("and TABLE_NAME = '" + std::string(table) + "'\norder by 1"),
                      {{kTableDefs, {TableRow(table)}}});
        s += PerTable("all_tab_columns", table, kColumnDefs,
                      {{"ID", "NUMBER", "22", "10", "0", "N", "0"},
                       {std::string(table) == "ORDERS" ? "CUST_ID" : "LAST_ORDER", "NUMBER", "22", "10",
                        "0", "Y", "0"}});
    }
    s += PerTable(
        "all_constraints", "CUSTOMERS", kConstraintDefs,
        {{"FK_LAST_ORDER", "R", "NO ACTION", "ENABLED", "VALIDATED", "PK_ORDERS", "SCOTT", kNull, kNull}});
    s += PerTable(
        "all_constraints", "ORDERS", kConstraintDefs,
        {{"FK_CUST", "R", "CASCADE", "ENABLED", "NOT VALIDATED", "PK_CUSTOMERS", "SCOTT", kNull, kNull}});
    s += KeyColumns("SCOTT", "FK_LAST_ORDER", {{"CUSTOMERS", "LAST_ORDER", "SCOTT"}});
    s += KeyColumns("SCOTT", "PK_ORDERS", {{"ORDERS", "ID", "SCOTT"}});
    s += KeyColumns("SCOTT", "FK_CUST", {{"ORDERS", "CUST_ID", "SCOTT"}});
    s += KeyColumns("SCOTT", "PK_CUSTOMERS", {{"CUSTOMERS", "ID", "SCOTT"}});
    s += StubOkRest();
    stub.WriteScript(s);
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("CREATE");
    ASSERT_TRUE(ScriptOraTable(schema).ok());
    ExpectGolden("oracle_table_mutual.sql", Text(schema.output));
    EXPECT_TRUE(schema.notes.empty());
    // The explorer hands them to its extraction, which writes them after its last object.
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = Select("CREATE", "ORDERS");
    explorer.keepDeferred = true;
    ASSERT_TRUE(ScriptOraTable(explorer).ok());
    EXPECT_EQ(explorer.deferred,
              (std::vector<std::string>{"ALTER TABLE SCOTT.ORDERS", "ADD CONSTRAINT FK_CUST",
                                        "FOREIGN KEY (CUST_ID)", "REFERENCES SCOTT.CUSTOMERS(ID)",
                                        "ON DELETE CASCADE", "ENABLE NOVALIDATE", "/"}));
    EXPECT_EQ(Text(explorer.output).find("FK_CUST"), std::string::npos);
}

namespace {

const std::vector<std::string> kIndexListDefs = {"index_name VARCHAR(30)", "tablespace_name VARCHAR(30)",
                                                  "pct_free INT",           "ini_trans INT",
                                                  "max_trans INT",          "initial_extent BIGINT",
                                                  "next_extent BIGINT",     "min_extents INT",
                                                  "max_extents BIGINT",     "pct_increase INT",
                                                  "freelists INT",          "logging VARCHAR(3)",
                                                  "uniqueness VARCHAR(9)",  "table_owner VARCHAR(30)",
                                                  "table_name VARCHAR(30)", "index_type VARCHAR(27)",
                                                  "buffer_pool VARCHAR(7)", "compression VARCHAR(8)",
                                                  "degree VARCHAR(40)",     "instances VARCHAR(40)"};

Row IndexRow(const std::string& name, const std::string& table, const std::string& uniqueness,
             const std::string& type, const std::string& initial = "65536",
             const std::string& freelists = "0", const std::string& pool = "DEFAULT",
             const std::string& degree = "1") {
    return {name,  "INDX",       "10", "2",        "255",  initial,    "3221225472",
            "1",   "2147483645", "0",  freelists,  "YES",  uniqueness, "SCOTT",
            table, type,         pool, "DISABLED", degree, "1"};
}

std::string IndexColumns(const std::string& index, const std::vector<std::string>& columns) {
    std::vector<Row> rows;
    for (const std::string& c : columns) rows.push_back({c});
    return StubRule(Literal("and INDEX_NAME = '" + index + "'\norder by column_position"),
                    {{{"column_name VARCHAR(30)"}, rows}});
}

}  // namespace

TEST(OracleIndexSql, MembersFilterByItemOrTable) {
    std::vector<std::string> one = OraIndexesSql("INDEX", "SCOTT", "IX'A->EMP", "CREATE");
    EXPECT_EQ(one[6], "and s1i.INDEX_NAME = 'IX''A'");
    EXPECT_EQ(one[7], "and s1i.TABLE_NAME = 'EMP'");
    EXPECT_EQ(one.back(), "order by 1,13,14");
    // Typed by hand without "->": the index of whatever table.
    std::vector<std::string> bare = OraIndexesSql("INDEX", "SCOTT", "IX_A", "CREATE");
    EXPECT_EQ(bare[6], "and s1i.INDEX_NAME = 'IX_A'");
    // The index of a primary or unique key goes with its constraint, found by the index it names.
    EXPECT_EQ(bare[7], " and s1i.index_name not in (select c.index_name from all_constraints c  ");
    EXPECT_EQ(bare[10], "                            and c.index_name is not null");
    EXPECT_EQ(bare[11], "                            and c.constraint_type in ('P','U'))");
    EXPECT_EQ(OraIndexesSql("INDEX", "SCOTT", "IX_A", "CREATE", 81)[10],
              "                            and s1i.index_name = c.constraint_name");
    EXPECT_EQ(OraIndexesSql("TBLINDEX", "SCOTT", "EMP", "CREATE")[6], "and s1i.TABLE_NAME = 'EMP'");
    EXPECT_EQ(OraIndexesSql("INDEX", "SCOTT", "IX_A->EMP", "SHOW").size(), 12u);
    EXPECT_EQ(OraIndexColumnsSql("SCOTT", "EMP", "IX_A"),
              (std::vector<std::string>{"select column_name,descend,column_position from all_ind_columns",
                                        "where INDEX_OWNER = 'SCOTT'", "and TABLE_NAME = 'EMP'",
                                        "and INDEX_NAME = 'IX_A'", "order by column_position"}));
}

// A partitioned (LOCAL) index keeps its storage per partition, its own row none: a note, never a
// CREATE with an empty PCTFREE; an invisible index (11g) stays invisible and a prefix-compressed one
// keeps its prefix; from 10g no index of the recycle bin is read.
TEST(OracleIndex, PartitionedInvisibleAndPrefixCompressedIndexes) {
    const auto row = [](const char* partitioned, const char* visibility, const char* compression,
                        const char* prefix) {
        OdbcRow r;
        const std::vector<const char*> cells = {
            "IX_A",       "INDX",      "10", "2",   "255",       "65536",    "1048576", "1",
            "2147483645", "0",         "0",  "YES", "NONUNIQUE", "SCOTT",    "EMP",     "NORMAL",
            "DEFAULT",    compression, "1",  "1",   partitioned, visibility, prefix};
        for (const char* c : cells) r.push_back(std::string(c));
        return r;
    };
    OdbcRow local = row("YES", "VISIBLE", "DISABLED", "0");
    local[2] = std::nullopt;  // PCTFREE and INITRANS are the partitions'
    local[3] = std::nullopt;
    EXPECT_EQ(OraUnscriptableIndexRow(local), "partitioned index: its partitions are not scripted");
    const OdbcRow plain = row("NO", "INVISIBLE", "ENABLED", "2");
    EXPECT_EQ(OraUnscriptableIndexRow(plain), "");
    const std::vector<std::string> lines = OraIndexLines("SCOTT", plain, "ENAME,JOB,EMPNO");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "COMPRESS 2"), lines.end());
    EXPECT_EQ(lines.back(), "INVISIBLE");
    EXPECT_EQ(OraIndexLines("SCOTT", plain, "ENAME", DdlForm::Explorer).back(), "INVISIBLE");
    EXPECT_EQ(OraIndexesSql("INDEX", "SCOTT", "ALL", "CREATE", 102)[5],
              "where s1i.owner = 'SCOTT' and s1i.dropped = 'NO'");
    EXPECT_EQ(OraIndexesSql("INDEX", "SCOTT", "ALL", "CREATE", 92)[5], "where s1i.owner = 'SCOTT'");
    EXPECT_NE(
        OraIndexesSql("INDEX", "SCOTT", "ALL", "CREATE", 112)[4].find("s1i.partitioned,s1i.visibility,"),
        std::string::npos);
    EXPECT_NE(OraIndexesSql("INDEX", "SCOTT", "ALL", "CREATE", 102)[4].find("s1i.partitioned,'VISIBLE',"),
              std::string::npos);
}

TEST(OracleIndex, CreateEveryKindOfIndex) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule(Literal("from all_indexes s1i\nwhere s1i.owner = 'SCOTT'\n and"),
                 {{kIndexListDefs,
                   {IndexRow("IX_PLAIN", "EMP", "NONUNIQUE", "NORMAL", "1000", "4", "KEEP", "DEFAULT"),
                    IndexRow("IX_BITS", "EMP", "NONUNIQUE", "BITMAP", "0"),
                    IndexRow("UX_REV", "DEPT", "UNIQUE", "NORMAL/REV"),
                    IndexRow("IX_UPPER", "EMP", "NONUNIQUE", "FUNCTION-BASED NORMAL"),
                    IndexRow("IX_DESC", "EMP", "NONUNIQUE", "FUNCTION-BASED NORMAL"),
                    IndexRow("SYS_IL0001C00003$$", "EMP", "UNIQUE", "LOB")}}}) +
        // Rows in key order only when asked for it.
        IndexColumns("IX_PLAIN", {"ENAME", "EMPNO"}) + IndexColumns("IX_BITS", {"DeptNo"}) +
        IndexColumns("UX_REV", {"DNAME"}) +
        // A function-based key and a descending one: hidden columns whose expressions the dictionary keeps.
        StubRule(
            Literal("from all_ind_expressions\nwhere INDEX_OWNER = 'SCOTT'\nand TABLE_NAME = 'EMP'\n"
                    "and INDEX_NAME = 'IX_UPPER'"),
            {{{"column_position INT", "column_expression VARCHAR(200)"}, {{"1", "UPPER(\"ENAME\")"}}}}) +
        StubRule(Literal("from all_ind_expressions\nwhere INDEX_OWNER = 'SCOTT'\nand TABLE_NAME = 'EMP'\n"
                         "and INDEX_NAME = 'IX_DESC'"),
                 {{{"column_position INT", "column_expression VARCHAR(200)"}, {{"2", "\"HIREDATE\""}}}}) +
        StubRule(Literal("and INDEX_NAME = 'IX_UPPER'\norder by column_position"),
                 {{{"column_name VARCHAR(30)", "descend VARCHAR(4)", "column_position INT"},
                   {{"SYS_NC00009$", "ASC", "1"}, {"EMPNO", "ASC", "2"}}}}) +
        StubRule(Literal("and INDEX_NAME = 'IX_DESC'\norder by column_position"),
                 {{{"column_name VARCHAR(30)", "descend VARCHAR(4)", "column_position INT"},
                   {{"DEPTNO", "ASC", "1"}, {"SYS_NC00010$", "DESC", "2"}}}}) +
        StubOkRest());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("CREATE");
    host.selection.kind = "INDEX";
    Status status = ScriptOraIndex(host);
    ASSERT_TRUE(status.ok()) << status.message();
    ExpectGolden("oracle_index_scott.sql", Text(host.output));
    EXPECT_EQ(host.batches.size(), 8u);
    EXPECT_TRUE(host.workFiles.empty());
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = host.selection;
    ASSERT_TRUE(ScriptOraIndex(explorer).ok());
    ExpectGolden("oracle_index_explorer.sql", Text(explorer.output));
}

TEST(OracleIndex, ShowDropTableMemberAndFiles) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule(Literal("from all_indexes s1i"), {{kIndexListDefs,
                                                    {IndexRow("IX_A", "EMP", "NONUNIQUE", "NORMAL"),
                                                     IndexRow("IX_B", "A/B", "UNIQUE", "NORMAL")}}}) +
        IndexColumns("IX_A", {"EMPNO"}) + IndexColumns("IX_B", {"X"}) + StubOkRest());
    TestHost show(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    show.selection = Select("SHOW", "IX_A->EMP");
    show.selection.kind = "INDEX";
    ASSERT_TRUE(ScriptOraIndex(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"IX_A->EMP", "IX_B->A/B"}));

    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("DROP", "EMP");
    drop.selection.kind = "TBLINDEX";
    ASSERT_TRUE(ScriptOraIndex(drop).ok());
    EXPECT_EQ(Text(drop.output), "DROP INDEX SCOTT.IX_A FORCE;\nDROP INDEX SCOTT.IX_B FORCE;\n");
    ASSERT_EQ(drop.workFiles.count("xx9"), 1u);
    EXPECT_EQ(drop.workFiles["xx9"][6], "and s1i.TABLE_NAME = 'EMP'");

    TempDir dir("oraidx");
    TestHost save(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    save.selection = Select("CREATE");
    save.selection.kind = "TBLINDEX";
    save.saveFolder = dir.path();
    save.saveExtension = ".IDX";
    ASSERT_TRUE(ScriptOraIndex(save).ok());
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"EMP.IX_A.IDX", "A_B.IX_B.IDX"}));
    EXPECT_TRUE(save.output.empty());
}

namespace {

const std::vector<std::string> kKeyListDefs = {
    "constraint_name VARCHAR(30)", "table_name VARCHAR(30)", "delete_rule VARCHAR(9)",
    "status VARCHAR(8)",           "validated VARCHAR(13)",  "search_condition VARCHAR(99)",
    "deferrable VARCHAR(14)",      "deferred VARCHAR(9)"};
const std::vector<std::string> kForeignDefs = {
    "constraint_name VARCHAR(30)", "table_name VARCHAR(30)",       "delete_rule VARCHAR(9)",
    "status VARCHAR(8)",           "validated VARCHAR(13)",        "r_constraint_name VARCHAR(30)",
    "r_owner VARCHAR(30)",         "search_condition VARCHAR(99)", "deferrable VARCHAR(14)",
    "deferred VARCHAR(9)"};
const std::vector<std::string> kKeyIndexDefs = {
    "pct_free INT",          "ini_trans INT",       "max_trans INT",          "tablespace_name VARCHAR(30)",
    "freelists INT",         "freelist_groups INT", "buffer_pool VARCHAR(7)", "logging VARCHAR(3)",
    "index_name VARCHAR(30)"};

std::string KeyIndex(const std::string& name, const std::optional<std::string>& tablespace,
                     const std::string& logging) {
    return StubRule(Literal("from all_indexes\nwhere OWNER = 'SCOTT'\nand INDEX_NAME = '" + name + "'"),
                    {{kKeyIndexDefs, {{"10", "2", "255", tablespace, "1", "1", "KEEP", logging, name}}}});
}

std::string KeyScript() {
    std::string s;
    s += StubRule(
        Literal("and CONSTRAINT_TYPE = 'P'"),
        {{kKeyListDefs,
          {{"PK_DEPT", "DEPT", "NORULE", "ENABLED", "VALIDATED", kNull, "NOT DEFERRABLE", "IMMEDIATE"},
           {"PK_OFF", "OLD", "NORULE", "DISABLED", "VALIDATED", kNull, "NOT DEFERRABLE", "IMMEDIATE"},
           {"PK_NOCOLS", "GONE", "NORULE", "ENABLED", "VALIDATED", kNull, "NOT DEFERRABLE",
            "IMMEDIATE"}}}});
    s += StubRule(Literal("and CONSTRAINT_TYPE = 'U'"),
                  {{kKeyListDefs,
                    {{"UK_ON", "DEPT", "NORULE", "ENABLED", "VALIDATED", kNull, "DEFERRABLE", "DEFERRED"},
                     {"UK_OFF", "DEPT", "NORULE", "DISABLED", "NOT VALIDATED", kNull, "NOT DEFERRABLE",
                      "IMMEDIATE"}}}});
    s += StubRule(Literal("and CONSTRAINT_TYPE = 'R'"),
                  {{kForeignDefs,
                    {{"FK_HR", "EMP", "CASCADE", "ENABLED", "VALIDATED", "PK_REGION", "HR", kNull,
                      "DEFERRABLE", "IMMEDIATE"},
                     {"FK_SET", "EMP", "SET NULL", "DISABLED", "NOT VALIDATED", "PK_DEPT", "SCOTT", kNull,
                      "NOT DEFERRABLE", "IMMEDIATE"}}}});
    s += KeyColumns("SCOTT", "PK_DEPT", {{"DEPT", "DEPTNO", "SCOTT"}});
    s += KeyColumns("SCOTT", "PK_OFF", {{"OLD", "ID", "SCOTT"}});
    s += KeyColumns("SCOTT", "PK_NOCOLS", {});
    s += KeyColumns("SCOTT", "UK_ON", {{"DEPT", "DNAME", "SCOTT"}, {"DEPT", "LOC", "SCOTT"}});
    s += KeyColumns("SCOTT", "UK_OFF", {{"DEPT", "LOC", "SCOTT"}});
    s += KeyColumns("SCOTT", "FK_HR", {{"EMP", "DEPTNO", "SCOTT"}, {"EMP", "REGION", "SCOTT"}});
    s += KeyColumns("HR", "PK_REGION",
                    {{"Dept Region", "DEPT_ID", "HR"}, {"Dept Region", "REGION_ID", "HR"}});
    s += KeyColumns("SCOTT", "FK_SET", {{"EMP", "DEPTNO", "SCOTT"}});
    s += KeyIndex("PK_DEPT", "INDX", "YES") + KeyIndex("PK_OFF", kNull, "YES") +
         KeyIndex("UK_ON", "INDX", "YES") + KeyIndex("UK_OFF", "INDX", "NO");
    s += StubOkRest();
    return s;
}

std::string RunKeys(const std::string& kind, const std::string& mode, bool explorer = false) {
    TestHost host(ServerOf("ORA92", ""), explorer ? DdlSettings::Explorer("") : DdlSettings::Schema("t1"));
    host.selection = Select(mode);
    host.selection.kind = kind;
    Status status = ScriptOraKeyConstraint(host);
    EXPECT_TRUE(status.ok()) << status.message();
    return Text(host.output);
}

}  // namespace

TEST(OracleKeys, CreateEveryKindWithItsStateWords) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(KeyScript());
    std::string text = RunKeys("PRIMARY KEY", "CREATE") + RunKeys("UNIQUE KEY", "CREATE") +
                       RunKeys("FOREIGN KEY", "CREATE");
    ExpectGolden("oracle_keys_scott.sql", text);
    // The explorer's layout of the same keys, each without "/" (the explorer closes each object).
    ExpectGolden("oracle_keys_explorer.sql", RunKeys("PRIMARY KEY", "CREATE", true) +
                                                 RunKeys("UNIQUE KEY", "CREATE", true) +
                                                 RunKeys("FOREIGN KEY", "CREATE", true));
}

TEST(OracleKeys, DropShowAndSql) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(KeyScript());
    EXPECT_EQ(
        RunKeys("UNIQUE KEY", "DROP"),
        "ALTER TABLE SCOTT.DEPT DROP CONSTRAINT UK_ON;\nALTER TABLE SCOTT.DEPT DROP CONSTRAINT UK_OFF;\n");
    TestHost show(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    show.selection = Select("SHOW", "PK_DEPT");
    show.selection.kind = "PRIMARY KEY";
    ASSERT_TRUE(ScriptOraKeyConstraint(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"PK_DEPT", "PK_OFF", "PK_NOCOLS"}));
    EXPECT_EQ(
        OraKeyConstraintsSql("FOREIGN KEY", "O'X", "FK'1", "CREATE"),
        (std::vector<std::string>{
            "select constraint_name,table_name,nvl(delete_rule,'NORULE'),",
            "status,validated,nvl(r_constraint_name,'NOREF'),nvl(r_owner,'NOOWNER'),search_condition,",
            "deferrable,deferred", "from all_constraints", "where OWNER = 'O''X'",
            "and CONSTRAINT_NAME = 'FK''1'", "and CONSTRAINT_TYPE = 'R'", "order by 1"}));
}

TEST(OracleSource, HeadRewrittenOnceTheRestAsStored) {
    struct Case {
        std::string kind, name, text;
        std::vector<std::string> lines;
    } cases[] = {
        // A local function keeps its own head; nothing is glued to the next line.
        {"FUNCTION",
         "NET",
         "FUNCTION net(p NUMBER)\nRETURN NUMBER IS\n  FUNCTION tax(x NUMBER) RETURN NUMBER IS\n  BEGIN "
         "RETURN "
         "x*0.2; END;\nBEGIN\n  RETURN p - tax(p);\nEND net;\n",
         {"CREATE OR REPLACE FUNCTION SCOTT.NET(p NUMBER)", "RETURN NUMBER IS",
          "  FUNCTION tax(x NUMBER) RETURN NUMBER IS", "  BEGIN RETURN x*0.2; END;", "BEGIN",
          "  RETURN p - tax(p);", "END net;"}},
        {"FUNCTION",
         "ONE",
         "function one return number\nis begin return 1; end;",
         {"CREATE OR REPLACE FUNCTION SCOTT.ONE return number", "is begin return 1; end;"}},
        // A head split over two lines keeps its "is"; a declaration starting "as" stays.
        {"PACKAGE",
         "DATES",
         "PACKAGE dates\nIS\n  as_of_date DATE;\nEND dates;\n",
         {"CREATE OR REPLACE PACKAGE SCOTT.DATES", "IS", "  as_of_date DATE;", "END dates;"}},
        {"PACKAGE BODY",
         "DATES",
         "package   body scott.dates as\nend;\n",
         {"CREATE OR REPLACE PACKAGE BODY SCOTT.DATES as", "end;"}},
        {"PROCEDURE",
         "MixedCase",
         "PROCEDURE \"MixedCase\" (p_id IN NUMBER) AS\nBEGIN NULL; END \"MixedCase\";\n",
         {"CREATE OR REPLACE PROCEDURE SCOTT.\"MixedCase\" (p_id IN NUMBER) AS",
          "BEGIN NULL; END \"MixedCase\";"}},
        {"TYPE",
         "POINT",
         "TYPE point AS OBJECT (x NUMBER, y NUMBER)",
         {"CREATE OR REPLACE TYPE SCOTT.POINT AS OBJECT (x NUMBER, y NUMBER)"}},
        // A Java source has no head of its own: every stored line is kept.
        {"JAVA SOURCE",
         "com/acme/Hello",
         "public class Hello {\n  public static String hi() { return \"hi\"; }\n}\n",
         {"CREATE OR REPLACE JAVA SOURCE NAMED SCOTT.\"com/acme/Hello\" AS", "public class Hello {",
          "  public static String hi() { return \"hi\"; }", "}"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OraSourceLines(c.kind, "SCOTT", c.name, c.text), c.lines) << c.name;
}

TEST(OracleSource, ModesThroughTheHost) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule(Literal("select name,text\nfrom all_source\nwhere OWNER = 'SCOTT'\nand TYPE = 'FUNCTION'\n"
                         "order by name,line"),
                 {{{"name VARCHAR(30)", "text VARCHAR(4000)"},
                   {{"F1", "FUNCTION f1\n"},
                    {"F1", "RETURN NUMBER IS BEGIN RETURN 1; END;\n"},
                    {"F2", "FUNCTION f2 RETURN NUMBER IS\n"},
                    {"F2", "BEGIN RETURN 2; END;"}}}}) +
        StubRule(
            Literal("select distinct name\nfrom all_source\nwhere OWNER = 'SCOTT'\nand TYPE = 'FUNCTION'"),
            {{{"name VARCHAR(30)"}, {{"F1"}, {"F2"}}}}) +
        StubOkRest());
    auto run = [](const std::string& mode, const std::string& grantee = "") {
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
        host.selection = Select(mode);
        host.selection.kind = "FUNCTION";
        host.selection.grantee = grantee;
        EXPECT_TRUE(ScriptOraSourceObject(host).ok());
        return mode == "SHOW" ? Text(host.shownNames) : Text(host.output);
    };
    EXPECT_EQ(run("CREATE"),
              "CREATE OR REPLACE FUNCTION SCOTT.F1\nRETURN NUMBER IS BEGIN RETURN 1; END;\n/\n"
              "CREATE OR REPLACE FUNCTION SCOTT.F2 RETURN NUMBER IS\nBEGIN RETURN 2; END;\n/\n");
    EXPECT_EQ(run("DROP"), "DROP FUNCTION SCOTT.F1;\nDROP FUNCTION SCOTT.F2;\n");
    EXPECT_EQ(run("GRANT", "clerk"),
              "GRANT EXECUTE ON SCOTT.F1 TO \"clerk\"\n/\nGRANT EXECUTE ON SCOTT.F2 TO \"clerk\"\n/\n");
    EXPECT_EQ(run("REVOKE", "CLERK"),
              "REVOKE EXECUTE ON SCOTT.F1 FROM CLERK\n/\nREVOKE EXECUTE ON SCOTT.F2 FROM CLERK\n/\n");
    EXPECT_EQ(run("SHOW"), "F1\nF2\n");
}

// Oracle keeps a unit's text as typed even when it does not compile: a "/" line after its end, or in
// a comment, ends the unit where sqlplus reads it, and what follows runs as its own. Such a unit is
// left out and named. Inside a unit sqlplus reads no command of its own but "#": "@" and host lines
// in its text are the unit's, and a text whose slash stands inside an expression stays as read.
TEST(OracleSource, UnitHoldingASqlplusCommandLineIsLeftOut) {
    struct Case {
        const char* kind;
        const char* text;
        const char* note;  // empty: written, as `written`
        const char* written = "";
    };
    const Case cases[] = {
        {"PROCEDURE", "PROCEDURE p as\nbegin\nnull;\nend;\n/\n!touch x",
         "Error: procedure SCOTT.P: left out: line 5 of its stored text (\"/\") is one where sqlplus would "
         "end the statement and read the rest as statements and commands of their own"},
        {"PACKAGE BODY", "PACKAGE BODY p as\n/*\n#host rm -f x\n*/\nend;",
         "Error: package body SCOTT.P: left out: line 3 of its stored text (\"#host rm -f x\") is one "
         "sqlplus "
         "would run as a command of its own"},
        {"PACKAGE BODY", "PACKAGE BODY p as\n/*\n@/tmp/x.sql\nhost rm -f x\n*/\nend;", "",
         "CREATE OR REPLACE PACKAGE BODY SCOTT.P as\n/*\n@/tmp/x.sql\nhost rm -f x\n*/\nend;\n/\n"},
        {"FUNCTION", "FUNCTION p return number is\nbegin\n\nreturn 4\n/ 2;\nend;", "",
         "CREATE OR REPLACE FUNCTION SCOTT.P return number is\nbegin\n\nreturn 4\n/ 2;\nend;\n/\n"},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Oracle in XE"});
        stub.WriteScript(StubRule("from all_source", {{{"name VARCHAR(30)", "text VARCHAR(4000)"}, {{"P", c.text}}}}) +
                         StubOkRest());
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
        host.selection = Select("CREATE");
        host.selection.kind = c.kind;
        ASSERT_TRUE(ScriptOraSourceObject(host).ok());
        EXPECT_EQ(hostile::ScriptFaults(host.output, hostile::ScriptReader::Sqlplus, {}), std::vector<std::string>{})
            << c.kind << "\n" << Text(host.output);
        if (*c.note) {
            EXPECT_EQ(host.notes, std::vector<std::string>{c.note});
            EXPECT_EQ(Text(host.output).find("touch"), std::string::npos);
        } else {
            EXPECT_EQ(host.notes, std::vector<std::string>{});
            EXPECT_EQ(Text(host.output), c.written);
        }
    }
}

TEST(OracleSmallKinds, SequenceSynonymAndLinkLines) {
    EXPECT_EQ(
        OraSequenceLines("SCOTT", {"SEQ_A", "1041", "1", "1.0E+27", "1", "N", "N", "20"}),
        (std::vector<std::string>{"CREATE SEQUENCE SCOTT.SEQ_A", "START WITH 1041", "MINVALUE 1",
                                  "NOMAXVALUE ", "INCREMENT BY 1", "NOCYCLE", "NOORDER", "CACHE 20"}));
    EXPECT_EQ(OraSequenceLines("SCOTT", {"seq b", "5", "1", "9999", "2", "Y", "Y", "0"}),
              (std::vector<std::string>{"CREATE SEQUENCE SCOTT.\"seq b\"", "START WITH 5", "MINVALUE 1",
                                        "MAXVALUE 9999", "INCREMENT BY 2", "CYCLE", "ORDER", "NOCACHE"}));
    // A remote synonym names its link; one without an owner no "NULL.".
    EXPECT_EQ(OraSynonymLines("SCOTT", {"S_EMP", "HR", "EMP", "SALES.EXAMPLE.COM"}),
              (std::vector<std::string>{"CREATE SYNONYM SCOTT.S_EMP", "FOR HR.EMP@SALES.EXAMPLE.COM"}));
    EXPECT_EQ(OraSynonymLines("PUBLIC", {"S_REMOTE", kNull, "EMP", "SALES"}),
              (std::vector<std::string>{"CREATE PUBLIC SYNONYM S_REMOTE", "FOR EMP@SALES"}));
    EXPECT_EQ(
        OraDbLinkLines("PUBLIC", {"SALES.EXAMPLE.COM", "REPORTS", "sales_db"}, "MARBLEOX"),
        (std::vector<std::string>{"CREATE PUBLIC DATABASE LINK SALES.EXAMPLE.COM",
                                  "CONNECT TO REPORTS IDENTIFIED BY MARBLEOX ", "USING 'sales_db'"}));
    // A private link is created by its owner; one without a user connects as the caller.
    EXPECT_EQ(OraDbLinkLines("SCOTT", {"HQ", kNull, "hq'db"}, "other"),
              (std::vector<std::string>{"CREATE DATABASE LINK HQ", "USING 'hq''db'"}));
}

TEST(OracleSmallKinds, ModesThroughTheHost) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule(Literal("from all_sequences\nwhere SEQUENCE_OWNER = 'SCOTT'\norder by 1"),
                 {{{"n VARCHAR(30)", "l VARCHAR(40)", "mi VARCHAR(40)", "ma VARCHAR(40)", "i VARCHAR(40)",
                    "c CHAR(1)", "o CHAR(1)", "cs VARCHAR(40)"},
                   {{"S1", "1", "1", "100", "1", "N", "N", "0"},
                    {"S2", "7", "1", "100", "1", "N", "N", "0"}}}}) +
        StubRule(Literal("from all_synonyms\nwhere OWNER = 'PUBLIC'\nand SYNONYM_NAME = 'DUAL'"),
                 {{{"s VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(30)", "l VARCHAR(128)"},
                   {{"DUAL", "SYS", "DUAL", kNull}}}}) +
        StubRule(Literal("from all_db_links\nwhere OWNER = 'SCOTT'"),
                 {{{"l VARCHAR(128)", "u VARCHAR(30)", "h VARCHAR(2000)"},
                   {{"HQ.EXAMPLE.COM", "SCOTT", "hq"}}}}) +
        StubOkRest());
    auto sel = [](const std::string& mode, const std::string& owner = "SCOTT",
                  const std::string& name = "ALL") {
        DdlSelection selection = Select(mode, name);
        selection.owner = owner;
        selection.grantee = "CLERK";
        return selection;
    };
    TestHost grant(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    grant.selection = sel("GRANT");
    ASSERT_TRUE(ScriptOraSequence(grant).ok());
    EXPECT_EQ(Text(grant.output),
              "GRANT SELECT ON SCOTT.S1 TO CLERK\n/\nGRANT SELECT ON SCOTT.S2 TO CLERK\n/\n");
    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = sel("DROP");
    ASSERT_TRUE(ScriptOraSequence(drop).ok());
    EXPECT_EQ(Text(drop.output), "DROP SEQUENCE SCOTT.S1;\nDROP SEQUENCE SCOTT.S2;\n");
    TestHost show(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    show.selection = sel("SHOW", "SCOTT", "S2");
    ASSERT_TRUE(ScriptOraSequence(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"S1", "S2"}));

    TestHost synonym(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    synonym.selection = sel("CREATE", "PUBLIC", "DUAL");
    ASSERT_TRUE(ScriptOraSynonym(synonym).ok());
    EXPECT_EQ(Text(synonym.output), "CREATE PUBLIC SYNONYM DUAL\nFOR SYS.DUAL\n/\n");
    TestHost dropSynonym(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    dropSynonym.selection = sel("DROP", "PUBLIC", "DUAL");
    ASSERT_TRUE(ScriptOraSynonym(dropSynonym).ok());
    EXPECT_EQ(Text(dropSynonym.output), "DROP PUBLIC SYNONYM DUAL;\n");

    TempDir dir("oralink");
    ScopedEnv registryFile("VELMORA_REGISTRY", dir / "registry.ini");
    TestHost link(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    link.selection = sel("CREATE");
    link.saveFolder = dir.path();
    link.saveExtension = ".DL";
    ASSERT_TRUE(ScriptOraDbLinks(link).ok());
    std::ifstream in(dir / "HQ.EXAMPLE.COM.DL");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              OracleFileHead() + "CREATE DATABASE LINK HQ.EXAMPLE.COM\nCONNECT TO SCOTT IDENTIFIED BY MARBLEOX \n"
              "USING 'hq'\n/\n");
    TestHost dropLink(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    dropLink.selection = sel("DROP");
    ASSERT_TRUE(ScriptOraDbLinks(dropLink).ok());
    EXPECT_EQ(Text(dropLink.output), "DROP DATABASE LINK HQ.EXAMPLE.COM;\n");

    // The placeholder is a setting: the link's own, else the login's.
    auto linkLines = [&] {
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
        host.selection = sel("CREATE");
        EXPECT_TRUE(ScriptOraDbLinks(host).ok());
        return host.output;
    };
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(registry.WriteString("LoginPlaceholder", "Chang3Me").ok());
    EXPECT_EQ(linkLines().at(1), "CONNECT TO SCOTT IDENTIFIED BY \"Chang3Me\" ");
    ASSERT_TRUE(registry.WriteString("LinkPlaceholder", "L1nkPw").ok());
    EXPECT_EQ(linkLines().at(1), "CONNECT TO SCOTT IDENTIFIED BY \"L1nkPw\" ");
}

TEST(OracleTable, ExplorerFormOfOneTable) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    std::vector<std::string> defs = kTableDefs;
    defs.push_back("temporary CHAR(1)");
    Row emp = TableRow("EMP");
    emp.push_back("N");
    Row gtt = TableRow("GTT", kNull);
    gtt[7] = "0";
    gtt.push_back("Y");
    stub.WriteScript(
        StubRule(Literal("and TABLE_NAME = 'EMP'\norder by 1"), {{defs, {emp}}}) +
        StubRule(Literal("and TABLE_NAME = 'GTT'\norder by 1"), {{defs, {gtt}}}) +
        PerTable("all_tab_columns", "GTT", kColumnDefs, {{"ID", "NUMBER", "22", kNull, kNull, "Y", "0"}}) +
        PerTable("all_constraints", "GTT", kConstraintDefs, {}) + ScottScript());
    std::string text;
    for (const char* table : {"EMP", "GTT"}) {
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
        host.selection = Select("CREATE", table);
        host.keepDeferred = true;
        ASSERT_TRUE(ScriptOraTable(host).ok());
        text += Text(host.output) + "-- end of " + table + "\n";
        if (!host.deferred.empty()) text += Text(host.deferred) + "-- kept for the end\n";
    }
    ExpectGolden("oracle_table_explorer.sql", text);
}
