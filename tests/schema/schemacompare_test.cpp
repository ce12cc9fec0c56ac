// The schema window's tables and compares without a window: kinds per server, the generator of a kind
// and mode, the listings' SQL, the pairing of two listings, table lines, source lines and database
// fragments.
#include "schema/window/schemacompare.h"

#include <gtest/gtest.h>

#include "schema/window/schemakinds.h"

namespace {

using Lines = std::vector<std::string>;

OdbcRow Row(std::initializer_list<const char*> cells) {
    OdbcRow row;
    for (const char* c : cells) row.push_back(c ? OdbcValue(c) : OdbcValue());
    return row;
}

ListedObject Obj(std::initializer_list<std::string> cells, std::string count = "0") {
    return {std::vector<std::string>(cells), std::move(count)};
}

TEST(SchemaKinds, OfferedPerServerKind) {
    EXPECT_EQ(SchemaKindNames("SYB"),
              (Lines{"ALIAS", "DATA DEVICE", "DATABASE", "DATATYPE", "DEFAULT", "DUMP DISK DEVICE",
                     "DUMP TAPE DEVICE", "GROUP", "INDEX", "LOGIN", "MESSAGE", "RULE", "SEGMENT",
                     "STORED PROCEDURE", "TABLE", "TBLINDEX", "TRIGGER", "USER", "VIEW"}));
    EXPECT_EQ(SchemaKindNames("SQL"),
              (Lines{"DATABASE", "DATATYPE", "DEFAULT", "DUMP DISK DEVICE", "DUMP TAPE DEVICE", "FUNCTION",
                     "INDEX", "LOGIN", "ROLE", "RULE", "STORED PROCEDURE", "TABLE", "TBLINDEX", "TRIGGER",
                     "USER", "VIEW"}));
    EXPECT_EQ(SchemaKindNames("ORA").size(), 21u);
    EXPECT_EQ(SchemaKindNames("ORA").front(), "CHECK CONSTRAINT");
    // Kinds are exact words: small letters are no kind.
    EXPECT_EQ(FindSchemaKind("SYB", "table"), nullptr);
    EXPECT_EQ(FindSchemaKind("SYB", "FUNCTION"), nullptr);
    EXPECT_EQ(FindSchemaKind("SQL", "TABLE")->extension, ".tbl");
    EXPECT_FALSE(FindSchemaKind("ORA", "SEQUENCE")->compare);
    EXPECT_TRUE(KindHasOwner("TBLINDEX"));
    EXPECT_FALSE(KindHasOwner("LOGIN"));
}

TEST(SchemaKinds, GeneratorPerKindAndMode) {
    struct Case {
        std::string server, kind, mode;
        bool called;
    };
    const std::vector<Case> cases = {
        {"SYB", "TABLE", "DROP", true},      {"SYB", "TRIGGER", "GRANT", false},
        {"SQL", "DATABASE", "CREATE", true}, {"REP", "DATABASE", "CREATE", true},
        {"SYB", "INDEX", "REVOKE", false},   {"SYB", "GROUP", "REVOKE", true},
        {"SYB", "table", "CREATE", false},   {"SYB", "", "CREATE", false},
        {"ORA", "TABLE", "DROP", true},      {"ORA", "CHECK CONSTRAINT", "GRANT", false},
        {"ORA", "SEQUENCE", "GRANT", true},  {"SYB", "VIEW", "SHOW", true},
        {"SQL", "SEGMENT", "CREATE", false}, {"ORA", "TABLE", "COMPARE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(SchemaGeneratorFor(c.server, c.kind, c.mode)), c.called)
            << c.server << " " << c.kind << " " << c.mode;
}

TEST(SchemaKinds, ListQueriesQuoteWhatWasTyped) {
    EXPECT_EQ(OwnerListSql("SYB", "VIEW", "pubs2"),
              (Lines{"use pubs2", "go", "select distinct convert(char(30),user_name(uid)) from sysobjects",
                     "order by 1 "}));
    EXPECT_EQ(OwnerListSql("ORA", "SEQUENCE", ""),
              (Lines{"select distinct sequence_owner from all_sequences", "order by sequence_owner ;"}));
    // Kinds without an owner query give none: the window empties the list instead of re-reading.
    EXPECT_TRUE(OwnerListSql("ORA", "TABLESPACE", "").empty());
    EXPECT_TRUE(OwnerListSql("ORA", "DATATYPE", "").empty());
    EXPECT_EQ(TableNamesSql("pubs2", "o'brien"),
              (Lines{"use pubs2", "go", "select convert(char(30),name) from sysobjects where type = 'U'",
                     "and convert(char(30),user_name(uid)) ='o''brien'", "order by 1"}));
    EXPECT_EQ(TableNamesSql("pubs2", "ALL").size(), 4u);
}

TEST(MissingObjects, ListingSql) {
    CompareChoice c{"SYB", "150", "pubs2", "TABLE", "dbo", "ALL", false, "kvo_temp1_s1"};
    EXPECT_EQ(MissingObjectsSql(c),
              (Lines{"select convert(char(30),name),convert(char(30),user_name(uid)) from sysobjects",
                     "where type = 'U'", "and user_name(uid)='dbo'", "order by 1"}));
    c.replicatedOnly = true;
    c.name = "x'y";
    EXPECT_EQ(MissingObjectsSql(c)[3], "and name='x''y'");
    EXPECT_EQ(MissingObjectsSql(c)[4], "and (sysstat & -32768) = -32768");
    c = {"SQL", "20000", "pubs2", "USER", "", "", false, ""};
    EXPECT_EQ(MissingObjectsSql(c)[2], "where du.sid *= dl.sid ");
    c.version = "20050";
    EXPECT_EQ(MissingObjectsSql(c)[1], "from master..syslogins dl left outer join sysusers du");
    c.kind = "FUNCTION";
    EXPECT_TRUE(MissingObjectsSql(c).empty());
    // Defaults made by "create default" only; the owner box does not narrow them.
    c = {"SYB", "150", "pubs2", "DEFAULT", "dbo", "d1", false, ""};
    EXPECT_EQ(
        MissingObjectsSql(c),
        (Lines{"select 'ObjName'=convert(varchar(30),a.name),'Definition'=convert(varchar(200),b.text),",
               "'Owner'=convert(char(30),user_name(a.uid)),a.crdate", "from sysobjects a,syscomments b",
               "where a.id = b.id and a.type = 'D' ", "and b.text like 'create %'", "and a.name='d1'",
               "order by 1"}));
    c = {"SYB", "150", "pubs2", "INDEX", "", "ix1->titles", false, ""};
    const Lines index = MissingObjectsSql(c);
    EXPECT_EQ(index[3], "and s1i.name = 'ix1'");
    EXPECT_EQ(index[4], "and o.name = 'titles'");
    EXPECT_EQ(index.back(), "order by 1,2");
}

TEST(MissingObjects, OracleListings) {
    EXPECT_EQ(OracleMissingObjectsSql("CHECK CONSTRAINT", "", "ALL"),
              (Lines{"select constraint_name,table_name", "from all_constraints", "where 1=1",
                     "and CONSTRAINT_TYPE = 'C'  ", "order by 1"}));
    const Lines index = OracleMissingObjectsSql("TBLINDEX", "SCOTT", "EMP");
    EXPECT_EQ(index[3], "AND s1i.owner='SCOTT'");
    EXPECT_EQ(index[4], "and s1i.table_name='EMP'");
    EXPECT_EQ(index[8], "                            and c.constraint_type = 'P')");
    EXPECT_TRUE(OracleMissingObjectsSql("SEQUENCE", "SCOTT", "ALL").empty());
    EXPECT_EQ(CountCheckText(2, 2), "Count OK");
    EXPECT_EQ(CountCheckText(2, 3), "Count Mismatch");
}

TEST(MissingObjects, DatabaseSizesInEachServersPages) {
    // 2 KB pages before 12.5 divide by 512; from 12.5 on the server's own page size counts.
    struct Case {
        std::string version, data;
    };
    for (const Case& c : std::vector<Case>{{"119", "'data'=sum(u.size)/512"},
                                           {"150", "'data'=sum(u.size)/(1048576/@@maxpagesize)"}}) {
        const Lines sql =
            MissingObjectsSql({"SYB", c.version, "pubs2", "DATABASE", "", "pubs2", false, "kvo_temp1_s1"});
        EXPECT_NE(sql[0].find(c.data), std::string::npos) << c.version;
        EXPECT_NE(sql[0].find("into tempdb..kvo_temp1_s1"), std::string::npos);
        EXPECT_EQ(sql[3], "and d.name='pubs2'");
        EXPECT_EQ(sql.back(), "select dbname,sum(data),sum(log) from tempdb..kvo_temp1_s1 group by dbname");
    }
    EXPECT_EQ(SizesTableDropSql("kvo_temp1_s1"),
              (Lines{"if exists (select '1' from tempdb..sysobjects where name = 'kvo_temp1_s1')",
                     "drop table tempdb..kvo_temp1_s1"}));
    EXPECT_EQ(RowCountSql("SYB", {{"dbo", "titles"}, {"joe", "odd name"}}),
              (Lines{"select count(1) from dbo.titles", "select count(1) from joe.[odd name]"}));
}

TEST(MissingObjects, PairsByNameWithoutCase) {
    struct Case {
        std::string what;
        CompareLayout layout;
        std::vector<ListedObject> current, compare;
        std::vector<GridRow> rows;
        int ok, mismatch;
    };
    const std::vector<Case> cases = {
        {"names differing in case, one missing on each side",
         CompareLayout::Plain,
         {Obj({"orders"}), Obj({"titles"})},
         {Obj({"ORDERS"}), Obj({"sales"})},
         {{"1", "orders", "ORDERS"}, {"2", "titles", ""}, {"3", "", "sales"}},
         0,
         0},
        {"row counts marked where they differ",
         CompareLayout::Table,
         {Obj({"titles", "dbo"}, "18"), Obj({"authors", "dbo"}, "23")},
         {Obj({"Titles", "dbo"}, "7"), Obj({"authors", "dbo"}, "23"), Obj({"extra", "dbo"}, "1")},
         {{"1", "titles", "18", "Titles", "7 ***"},
          {"2", "authors", "23", "authors", "23"},
          {"3", "", "", "extra", "1"}},
         1,
         1},
        {"the first current object of a key wins",
         CompareLayout::Plain,
         {Obj({"a"}), Obj({"A"})},
         {Obj({"a"})},
         {{"1", "a", "a"}, {"2", "A", ""}},
         0,
         0},
        {"ASE database sizes",
         CompareLayout::AseDatabase,
         {Obj({"pubs2", "120", "30"})},
         {Obj({"pubs2", "120", "40"})},
         {{"1", "pubs2", "120->30 = 150", "pubs2", "120->40 = 160 ***"}},
         0,
         1},
        {"indexes keyed by index and table",
         CompareLayout::Index,
         {Obj({"ix1", "titles"}), Obj({"ix2", "titles"})},
         {Obj({"IX1", "titles"}), Obj({"ix2", "titles"})},
         {{"1", "ix1->titles", "IX1->titles ??***"}, {"2", "ix2->titles", "ix2->titles"}},
         1,
         1},
    };
    for (const Case& c : cases) {
        const CompareRows out = PairMissingObjects(c.layout, c.current, c.compare);
        EXPECT_EQ(out.rows, c.rows) << c.what;
        EXPECT_EQ(out.ok, c.ok) << c.what;
        EXPECT_EQ(out.mismatch, c.mismatch) << c.what;
    }
}

TEST(StructureCompare, ColumnLines) {
    struct Case {
        OdbcRow row;
        std::string line;
    };
    const std::vector<Case> cases = {
        {Row({"id", "int", "4", nullptr, nullptr, "default", "0", "0", "KB"}), "id INT  NOT NULL"},
        {Row({"price", "numeric", "6", "10", "2", "default", "0", "8", "KB"}), "price NUMERIC(10,2)  NULL"},
        {Row({"price", "numeric", "7", "12", "4", "default", "0", "8", "KB"}), "price NUMERIC(12,4)  NULL"},
        {Row({"id", "numeric", "6", "10", "0", "default", "128", "0", "KB"}),
         "id NUMERIC(10,0) IDENTITY  NOT NULL"},
        {Row({"amt", "decimal", "5", "9", "2", "default", "x", "8", " 0 "}), "amt DECIMAL(9,2) 0 NULL"},
        {Row({"n", "nvarchar", "60", nullptr, nullptr, "NoSegment", "0", "1", "3"}),
         "n NVARCHAR(60) 3 NULL"},
        {Row({"b", "binary", "16", nullptr, nullptr, "NoSegment", "0", "0", "2"}),
         "b BINARY(16) 2 NOT NULL"},
        {Row({"s", "varchar", "30", nullptr, nullptr, "seg1", "0", "0", "  'x'  "}),
         "s VARCHAR(30) 'x' NOT NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(TableColumnLine(c.row), c.line);
    EXPECT_EQ(
        TableStructureLines({Row({"id", "int", "4", nullptr, nullptr, "seg1", "0", "0", "KB"})}, true),
        (Lines{"id INT  NOT NULL", "ON seg1"}));
    EXPECT_EQ(
        TableStructureLines({Row({"id", "int", "4", nullptr, nullptr, "NoSegment", "0", "0", "1"})}, false),
        (Lines{"id INT 1 NOT NULL"}));
}

TEST(StructureCompare, SourceLinesIgnoreLayoutButNotText) {
    // A procedure stored in pieces cut mid-line, with CR LF, holding texts a client would mistake.
    const Lines crlf =
        NormalisedSourceLines({"create procedure p as\r\n  -- ^ (1 row affected) Error: x\r\n  sel",
                               "ect 1\r\n\r\n  return\r\n"});
    const Lines lf = NormalisedSourceLines(
        {"create procedure p as\n", "    -- ^ (1 row affected) Error: x\n", "\tselect 1\n", "return   "});
    const Lines expected{"create procedure p as", "-- ^ (1 row affected) Error: x", "select 1", "return"};
    EXPECT_EQ(crlf, expected);
    EXPECT_EQ(lf, expected);
    // Case and blanks inside a line count.
    EXPECT_EQ(NormalisedSourceLines({"select  1"}), (Lines{"select  1"}));

    CompareRows same;
    AppendStructureBlock(same, "p", crlf, lf);
    EXPECT_EQ(same.rows.front(), (GridRow{"1", "< p >", "< p >", "OK"}));
    EXPECT_EQ(same.ok, 1);
    EXPECT_EQ(same.mismatch, 0);

    Lines changed = lf;
    changed[2] = "select 2";
    CompareRows diff;
    AppendStructureBlock(diff, "p", crlf, changed);
    ASSERT_EQ(diff.rows.size(), 6u);
    EXPECT_EQ(diff.rows[0][3], "MisMatch");
    for (size_t r = 1; r <= 4; ++r) EXPECT_EQ(diff.rows[r][3], r == 3 ? "******" : "") << r;
    EXPECT_EQ(diff.rows[3], (GridRow{"4", "select 1", "select 2", "******"}));
    EXPECT_EQ(diff.mismatch, 2);
    EXPECT_EQ(diff.ok, 3);
}

TEST(StructureCompare, DatabaseFragmentsByUsageAndSize) {
    EXPECT_EQ(DatabaseFragmentsSql(150, "pubs2"),
              (Lines{"select d.name,'dbsize'=u.size/(1048576/@@maxpagesize),u.segmap,b.name",
                     "from master.dbo.sysusages u,master.dbo.sysdevices d,master..sysdatabases b",
                     "where u.vdevno = d.vdevno", "and u.dbid = b.dbid", "and b.name ='pubs2'",
                     "and d.status&2 =2", "order by b.name,u.lstart"}));
    EXPECT_EQ(DatabaseFragmentsSql(119, "ALL")[2], "where u.vstart between d.low and d.high");
    const CompareRows out =
        CompareDatabaseFragments({Row({"dev1", "500", "3", "pubs2"}), Row({"dev2", "100", "4", "pubs2"}),
                                  Row({"dev1", "10", "3", "a"})},
                                 {Row({"other", "500", "3", "PUBS2"}), Row({"dev2", "100", "7", "PUBS2"}),
                                  Row({"dev1", "5", "3", "b"})});
    const std::vector<GridRow> rows = {
        {"1", "< pubs2 >", "", "", "< PUBS2 >", "", "", "MisMatch"},
        {"2", "dev1", "Data", "500", "other", "Data", "500", ""},
        {"3", "dev2", "Log", "100", "dev2", "Mixed", "100", "******"},
        GridRow(8),
        {"5", "< a >", "", "", "", "", "", ""},
        {"6", "dev1", "Data", "10", "", "", "", ""},
        GridRow(8),
        {"8", "", "", "", "< b >", "", "", ""},
        {"9", "", "", "", "dev1", "Data", "5", ""},
        GridRow(8),
    };
    EXPECT_EQ(out.rows, rows);
    EXPECT_EQ(out.ok, 1);
    EXPECT_EQ(out.mismatch, 2);
}

TEST(CompareGrid, TitlesPerModeAndKind) {
    const CompareSides all{"SYB1", "pubs2", "SYB2", "pubs3", "dbo", "ALL"};
    EXPECT_EQ(CompareGridTitles(false, "SYB", "TABLE", all).titles,
              (GridRow{"Sr#", "Source: SYB1", "Rows", "Target: SYB2", "Rows"}));
    EXPECT_EQ(CompareGridTitles(false, "SYB", "DATABASE", all).titles[2], "Data->Log");
    EXPECT_EQ(CompareGridTitles(false, "SQL", "DATABASE", all).titles, (GridRow{"Sr#", "SYB1", "SYB2"}));
    EXPECT_EQ(CompareGridTitles(true, "SYB", "TABLE", all).titles,
              (GridRow{"Sr#", "SYB1", "SYB2", "Status"}));
    EXPECT_EQ(CompareGridTitles(true, "SYB", "VIEW", all).titles,
              (GridRow{"Sr#", "SYB1", "SYB2", "status"}));

    // A structure compare of one object names it in full on each side.
    struct Case {
        bool structure;
        std::string serverKind, kind, owner, name;
        GridRow titles;
    };
    const std::vector<Case> cases = {
        {true,
         "SYB",
         "TABLE",
         "dbo",
         "titles",
         {"Sr#", "SYB1.pubs2.dbo.titles", "SYB2.pubs3.dbo.titles", "Status"}},
        {true, "SQL", "STORED PROCEDURE", "", "p1", {"Sr#", "SYB1.pubs2..p1", "SYB2.pubs3..p1", "status"}},
        {true, "SYB", "TRIGGER", "dbo", "all", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "SYB", "VIEW", "dbo", "", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "ORA", "VIEW", "SCOTT", "EMP_V", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "SYB", "LOGIN", "", "sa", {"Sr#", "SYB1", "SYB2"}},
        {false, "SYB", "VIEW", "dbo", "v1", {"Sr#", "SYB1", "SYB2"}},
    };
    for (const Case& c : cases) {
        const CompareSides sides{"SYB1", "pubs2", "SYB2", "pubs3", c.owner, c.name};
        EXPECT_EQ(CompareGridTitles(c.structure, c.serverKind, c.kind, sides).titles, c.titles)
            << c.kind << " " << c.name;
    }
}

}  // namespace
