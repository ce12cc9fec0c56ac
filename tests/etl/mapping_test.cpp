/*
 * Checks how column and schema mappings are built, stored and read back, from single type names up
 * to the SQL that lists owners and tables. Mapping rows take two shapes: grid rows, which
 * RecordsFromGrid turns into records and GridFromRecords turns back, and records made directly by
 * Row for LoadColumnMapping. A record joins expression and date format with "~" in one field, so
 * several tests turn on where that field is split. RecordsFromGrid, LayOutMapping and
 * BuildSchemaMapRecords fill a container passed in and report through a Status, so refusals are
 * checked for both the message and what the container holds afterwards.
 */
#include "etl/mapping.h"

#include <gtest/gtest.h>

#include "tests/etl/maprow.h"
#include "tests/support/tempdir.h"
namespace {

const DefinitionScope kScope{"SYB1", "sales"};

// Fixes the scope and the column mapping name "cm", so a table of rows shows only the values that
// differ. Without a format the stored field still ends in "~".
ColumnMapRecord Row(const std::string& src, const std::string& srcType, const std::string& tgt,
                    const std::string& tgtType, const std::string& expr, const std::string& format = "") {
    return MapRow(kScope, "cm", src, srcType, tgt, tgtType, expr, format);
}

// Case does not matter, and a length is dropped for varchar(30) and numeric(10,2), but the results
// are pinned type by type: "float" is a NUMBER while "FLOAT(8)" is a STRING, and "timestamp" keeps
// its own class while "TIMESTAMP(6)" is a DATE. An empty type counts as STRING.
TEST(EtlMapping, TypeClasses) {
    const std::pair<const char*, const char*> cases[] = {{"VARCHAR2", "STRING"},
                                                         {"varchar(30)", "STRING"},
                                                         {"datetime", "DATE"},
                                                         {"SMALLDATETIME", "DATE"},
                                                         {"tinyint", "NUMBER"},
                                                         {"bigint", "NUMBER"},
                                                         {"MONEY", "NUMBER"},
                                                         {"smallmoney", "NUMBER"},
                                                         {"NUMBER", "NUMBER"},
                                                         {"numeric(10,2)", "NUMBER"},
                                                         {"float", "NUMBER"},
                                                         {"FLOAT(8)", "STRING"},
                                                         {"timestamp", "TIMESTAMP"},
                                                         {"RAW", "IMAGE"},
                                                         {"varbinary", "IMAGE"},
                                                         {"TIMESTAMP(6)", "DATE"},
                                                         {"bit", "BIT"},
                                                         {"", "STRING"},
                                                         {"STRING", "STRING"},
                                                         {"DATETIME", "DATE"}};
    for (const auto& [type, cls] : cases) EXPECT_EQ(EtlTypeClass(type), cls) << type;
}

// A reference is L in either case, a digit from 1 to 9 and a dot, with no letter, digit or dot
// before it. So "A.x = l3.y" counts, while "COL1 = 5" and "'L1'" lack the dot, "XL1.x" and
// "A.L1.x" start too late, and "L0.x" is outside the aliases L1 to L9.
TEST(EtlMapping, LookupReferencesAreQualifiersAtAWordStart) {
    const std::pair<const char*, bool> cases[] = {
        {"L1.deptname", true},    {"upper(L2.name)", true}, {"A.x = l3.y", true}, {"COL1 = 5", false},
        {"LTRIM(A.name)", false}, {"A.COL1", false},        {"A.L1.x", false},    {"XL1.x", false},
        {"L0.x", false},          {"'L1'", false}};
    for (const auto& [text, lookup] : cases) EXPECT_EQ(IsLookupReference(text), lookup) << text;
}

// Two source tables, a lookup and a timestamp column: each select item carries the class, type
// and date format of the column its own expression names, whichever rows lie between.
TEST(EtlMapping, SelectItemsKeepTheirOwnClassesAndFormats) {
    // The third row pairs source A.ts with the expression B.created, and B.created's own row comes
    // three rows later. Taking the type from the same row would give timestamp instead of
    // datetime. The fifth row is a source table row that also carries an expression for the target
    // NOTE.
    const std::vector<ColumnMapRecord> rows = {
        Row("dbo.orders A", "", "SCOTT.ORDERS", "", ""),
        Row("A.id", "int", "ID", "NUMBER", "A.id"),
        Row("A.ts", "timestamp", "CREATED", "DATE", "B.created", "DD/MM/YYYY HH24:MI:SS"),
        Row("A.name", "varchar(30)", "NAME", "VARCHAR2", "A.name"),
        Row("dbo.\"select\" B", "", "NOTE", "VARCHAR2", "LTRIM(A.name)"),
        Row("B.created", "datetime", "DEPT", "VARCHAR2", "L1.dname"),
        Row("", "", "FLAG", "CHAR", "A.ts"),
        Row("SCOTT.DEPT L1", "", "", "", ""),
        Row("L1.dname", "VARCHAR2", "", "", ""),
        Row("", "", "", "", "")};
    const LoadedColumnMapping m = LoadColumnMapping(rows);
    // The name comes from the records themselves: MapRow stamps "sch" on each row.
    EXPECT_EQ(m.schemaMapping, "sch");
    struct Want {
        const char* text;
        const char* type;
        const char* cls;
        const char* format;
        bool lookup;
    };
    // Six of the ten rows have an expression, and each gives one item in row order. The date
    // format stays with the expression it was stored beside: B.created has it, while the last
    // item, A.ts, has none although A.ts is the source on the row holding the format. A lookup
    // reference becomes a quoted literal with an empty type, even though L1.dname is listed as
    // VARCHAR2.
    const Want want[] = {{"A.id", "int", "NUMBER", "", false},
                         {"B.created", "datetime", "DATE", "DD/MM/YYYY HH24:MI:SS", false},
                         {"A.name", "varchar(30)", "STRING", "", false},
                         {"LTRIM(A.name)", "", "STRING", "", false},
                         {"'L1.dname'", "", "STRING", "", true},
                         {"A.ts", "timestamp", "TIMESTAMP", "", false}};
    // The loop below indexes both lists, so a wrong count has to stop the test here.
    ASSERT_EQ(m.items.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(m.items[i].text, want[i].text) << i;
        EXPECT_EQ(m.items[i].sourceType, want[i].type) << i;
        EXPECT_EQ(m.items[i].columnClass, want[i].cls) << i;
        EXPECT_EQ(m.items[i].dateFormat, want[i].format) << i;
        EXPECT_EQ(m.items[i].lookup, want[i].lookup) << i;
    }
    // One class for each item, in the same order as the items, so this repeats the cls column of
    // the table above.
    EXPECT_EQ(ColumnClassLines(m),
              (std::vector<std::string>{"NUMBER", "DATE", "STRING", "STRING", "STRING", "TIMESTAMP"}));
    // A source text without a type names a table. Its alias decides the list: A and B are sources,
    // L1 is a lookup.
    EXPECT_EQ(m.sourceTables, (std::vector<std::string>{"dbo.orders A", "dbo.\"select\" B"}));
    EXPECT_EQ(m.lookupTables, (std::vector<std::string>{"SCOTT.DEPT L1"}));
    // The bare name is kept here, whereas the select item holds it in quotes as 'L1.dname'.
    EXPECT_EQ(m.lookupExpressions, (std::vector<std::string>{"L1.dname"}));
    EXPECT_EQ(m.targetTables, (std::vector<std::string>{"SCOTT.ORDERS"}));
    // The five rows with a source type, lookup columns included, whether or not an expression uses
    // them.
    EXPECT_EQ(m.sourceColumns,
              (std::vector<std::string>{"A.id", "A.ts", "A.name", "B.created", "L1.dname"}));
}

// Sends a table row, a column row and a blank row through both conversions. The blank row becomes
// a record but is dropped on the way back, so three rows in give three records and two rows out.
TEST(EtlMapping, GridAndRecordsRoundTrip) {
    std::vector<MappingGridRow> grid = {
        {"", "dbo.t A", "", "dbo.u", "", "", ""},
        {"1", "A.when", "datetime", "when", "datetime", "A.when", "YYYY-MM-DD"},
        {"", "", "", "", "", "", ""}};
    std::vector<ColumnMapRecord> records;
    ASSERT_TRUE(RecordsFromGrid(grid, "sch", "cm", kScope, records).ok());
    ASSERT_EQ(records.size(), 3u);
    // Expression first, then the separator, then the format. A row with neither still stores the
    // separator alone, as the next check shows.
    EXPECT_EQ(records[1].exprfmt, "A.when~YYYY-MM-DD");
    EXPECT_EQ(records[2].exprfmt, "~");
    const std::vector<MappingGridRow> back = GridFromRecords(records);
    ASSERT_EQ(back.size(), 2u);  // the blank row is not shown again
    // The table row went in with an empty serial and comes back as "0", so serials do not survive
    // the trip unchanged.
    EXPECT_EQ(back[0].serial, "0");
    EXPECT_EQ(back[1].dateFormat, "YYYY-MM-DD");
    EXPECT_EQ(back[1].expression, "A.when");
}

// An expression holding "~" keeps it through Save and the store's file: the field is read apart at its
// last "~", which no date format holds; a date format that holds one is refused with the reason,
// never split into the next field.
TEST(EtlMapping, AnExpressionHoldingTheSeparatorComesBackWhole) {
    TempDir dir("velmora-etltilde-");
    // With no date format, "A.flags & ~4" is stored as "A.flags & ~4~" and "~A.mask" as
    // "~A.mask~". Splitting at the first "~" would cut the former to "A.flags & " and leave the
    // latter with no expression at all.
    const std::vector<MappingGridRow> grid = {
        {"", "dbo.t A", "", "dbo.u", "", "", ""},
        {"1", "A.flags", "int", "flags", "int", "A.flags & ~4", ""},
        {"2", "A.mask", "int", "mask", "int", "~A.mask", ""},
        {"3", "A.at", "datetime", "at", "datetime", "A.at", "DD/MM/YYYY"}};
    std::vector<ColumnMapRecord> records;
    ASSERT_TRUE(RecordsFromGrid(grid, "sch", "cm", kScope, records).ok());
    ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(dir.path()).Save("cm", kScope, records).ok());
    std::vector<ColumnMapRecord> stored;
    // A second store object over the same directory does the reading, so the rows cannot come from
    // anything the first object held in memory.
    ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(dir.path()).Records("cm", kScope, stored).ok());
    const std::vector<MappingGridRow> back = GridFromRecords(stored);
    ASSERT_EQ(back.size(), 4u);
    // Starts after the table row, which has neither an expression nor a format to compare.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(back[i].expression, grid[i].expression);
        EXPECT_EQ(back[i].dateFormat, grid[i].dateFormat);
    }
    // The run maps every column whose expression it was given, the one starting with "~" too.
    const LoadedColumnMapping m = LoadColumnMapping(stored);
    std::vector<std::string> targets;
    for (const auto& item : m.items) targets.push_back(item.targetColumn + "=" + item.text);
    // Three entries for four stored rows: the table row has no expression and so gives no item.
    EXPECT_EQ(targets, (std::vector<std::string>{"flags=A.flags & ~4", "mask=~A.mask", "at=A.at"}));

    std::vector<MappingGridRow> odd = grid;
    // This row carries serial 3, the number the message names.
    odd[3].dateFormat = "DD~MM";
    EXPECT_EQ(
        RecordsFromGrid(odd, "sch", "cm", kScope, records).message(),
        "The date format of row 3 (DD~MM) holds \"~\", which the stored mapping cannot keep: nothing was "
        "saved.");
    // The vector still held the four records of the earlier call, so a refusal has to empty it,
    // not just add nothing.
    EXPECT_TRUE(records.empty());
}

// Sources run down the left with the lookups below them, while targets run down the right from the
// first row, independently of what stands beside them. That is why the target column c4 lands next
// to the heading of the flat file.
TEST(EtlMapping, LayOutPutsSourcesLookupsAndTargetsSideBySide) {
    // The repeated T1 uses up the letter B without getting rows, so the flat file becomes C. Its
    // two "--" columns are skipped, which leaves x and y. Its name is shown without the owner in
    // front, as "FF->in" already carries the prefix.
    const std::vector<MappedTable> sources = {
        {"dbo", "T1", {{"a", "int"}, {"b", "int"}, {"c", "int"}}},
        {"dbo", "T1", {{"a", "int"}}},  // listed twice in a row: laid out once, its letter used
        {"FF->", "FF->in", {{"--", ""}, {"--", ""}, {"x", "STRING"}, {"y", "NUMBER"}}}};
    const std::vector<MappedTable> lookups = {{"SCOTT", "DEPT", {{"DNAME", "VARCHAR2"}}}};
    const std::vector<MappedTable> targets = {
        {"sa",
         "U",
         {{"c1", "int"}, {"c2", "int"}, {"c3", "int"}, {"c4", "int"}, {"c5", "int"}, {"c6", "int"}}}};
    // More rows than the layout needs, so the call has to shrink the grid as well as fill it.
    std::vector<MappingGridRow> grid(20);
    ASSERT_TRUE(LayOutMapping(sources, lookups, targets, grid).ok());
    // The left side needs 1 + 3 rows for T1, 1 + 2 for the file and 1 + 1 for the lookup, nine in
    // all; the right side needs only seven. A serial is the row's index, but it stays empty on
    // source table headings. The lookup heading does get one, "7".
    const std::vector<std::vector<std::string>> want = {
        {"", "dbo.T1 A", "", "sa.U", ""},     {"1", "A.a", "int", "c1", "int"},
        {"2", "A.b", "int", "c2", "int"},     {"3", "A.c", "int", "c3", "int"},
        {"", "FF->in C", "", "c4", "int"},    {"5", "C.x", "STRING", "c5", "int"},
        {"6", "C.y", "NUMBER", "c6", "int"},  {"7", "SCOTT.DEPT L1", "", "", ""},
        {"8", "L1.DNAME", "VARCHAR2", "", ""}};
    ASSERT_EQ(grid.size(), want.size());  // nothing of the earlier layout is left behind
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{grid[i].serial, grid[i].source, grid[i].sourceType,
                                            grid[i].target, grid[i].targetType}),
                  want[i])
            << "row " << i + 1;
    }
}

TEST(EtlMapping, TooManyTablesForTheAliasesAreRefused) {
    // A to K are eleven letters, so twelve sources are one too many. The names differ, so no two
    // of them can be taken for a repeated table.
    std::vector<MappedTable> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({"dbo", "t" + std::to_string(i), {{"a", "int"}}});
    std::vector<MappingGridRow> grid(3, MappingGridRow{"x", "kept", "", "", "", "", ""});
    Status s = LayOutMapping(twelve, {}, {}, grid);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("A to K"), std::string::npos);
    // The limit is checked before the grid is touched: a refused layout leaves the earlier rows as
    // they were.
    EXPECT_EQ(grid[0].source, "kept");
    // Ten lookups against the nine aliases L1 to L9. They are identical, yet still refused, so
    // repeats count towards the limit.
    std::vector<MappedTable> ten(10, {"o", "lk", {}});
    s = LayOutMapping({}, ten, {}, grid);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("L1 to L9"), std::string::npos);
}

// Compares the target name with the source name after its alias, ignoring case and trailing
// blanks: "custid " finds "A.CustId", and the expression takes the source's spelling. An
// expression already filled in is left alone.
TEST(EtlMapping, LinkFillsExpressionsByColumnName) {
    std::vector<MappingGridRow> grid = {{"", "dbo.c A", "", "dbo.c", "", "", ""},
                                        {"1", "A.CustId", "int", "custid ", "int", "", ""},
                                        {"2", "A.name", "char(10)", "other", "int", "hand typed", ""},
                                        {"3", "", "", "dbo.c A", "", "", ""}};
    LinkExpressions(grid);
    EXPECT_EQ(grid[0].expression, "");  // a table row matches only a source column of its exact text
    EXPECT_EQ(grid[1].expression, "A.CustId");
    EXPECT_EQ(grid[2].expression, "hand typed");
    // The target repeats the source text of the first row, but that row is a table heading without
    // a type, not a column.
    EXPECT_EQ(grid[3].expression, "");
}

TEST(EtlMapping, DateFormatsPerTarget) {
    // Pins the size of each list and one position in it, so adding or moving a format ahead of
    // index 2 fails here.
    EXPECT_EQ(TargetDateFormats("ORA").size(), 8u);
    EXPECT_EQ(TargetDateFormats("ORA")[2], "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(TargetDateFormats("SYB").size(), 12u);
}

TEST(EtlMapping, SchemaMapRecordsAndCardinality) {
    struct Case {
        size_t s, t;
        const char* cardinality;
    };
    // The counts of source and target tables decide the code. One source with any number of
    // targets but one gives "OTM", even with none; no source gives an empty code, which is still
    // accepted; two of each is refused.
    for (const Case& c : {Case{1, 1, "OTO"}, Case{1, 0, "OTM"}, Case{1, 3, "OTM"}, Case{2, 1, "MTO"},
                          Case{0, 2, ""}, Case{2, 2, "MTM"}}) {
        SchemaMapSide source{"SYB1", "S", "dbo", "sales", std::vector<std::string>(c.s, "t")};
        SchemaMapSide target{"ORA_DSN", "O", "SCOTT", "", std::vector<std::string>(c.t, "T")};
        std::vector<SchemaMapRecord> records;
        Status s = BuildSchemaMapRecords("sch", kScope, source, target, records);
        // Many to many is the one refusal: no records come back, and the message ends in a blank
        // that has to match.
        if (std::string(c.cardinality) == "MTM") {
            EXPECT_EQ(s.message(), "Many To Many mapping is not supported ");
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_TRUE(s.ok());
        // One record for each table, sources before targets. The case {1, 3} gives four records,
        // the first marked "S" and the other three "T", all with the same cardinality.
        ASSERT_EQ(records.size(), c.s + c.t);
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].cardinality, c.cardinality);
            EXPECT_EQ(records[i].side, i < c.s ? "S" : "T");
        }
    }
}

TEST(EtlMapping, SchemaMapEndsMatchTheScope) {
    std::vector<SchemaMapRecord> records;
    SchemaMapSide source{"SYB1", "S", "dbo", "sales", {"orders", "FF->in"}};
    ASSERT_TRUE(
        BuildSchemaMapRecords("sch", kScope, source, {"ORA_DSN", "O", "SCOTT", "", {"ORDERS"}}, records)
            .ok());
    // A second mapping with the same name, server and source side, stored for the scope "hr". Only
    // the scope and the target tell its records from the first set once both are in one list.
    std::vector<SchemaMapRecord> other;
    ASSERT_TRUE(
        BuildSchemaMapRecords("sch", {"SYB1", "hr"}, source, {"MSS_DSN", "M", "dbo", "hr", {"x"}}, other)
            .ok());
    records.insert(records.end(), other.begin(), other.end());

    const SchemaMapEnds ends = ReadSchemaMapEnds(records, "sch", kScope);
    ASSERT_TRUE(ends.found);
    EXPECT_EQ(ends.targetServer, "ORA_DSN");
    EXPECT_EQ(ends.targetKind, "O");
    EXPECT_EQ(ends.sourceDatabase, "sales");
    // The side was built with owner dbo, but a flat file reads back with "FF->" as its owner.
    EXPECT_EQ(ends.sourceTables[1], (std::pair<std::string, std::string>{"FF->", "FF->in"}));
    EXPECT_FALSE(ReadSchemaMapEnds(records, "sch", {"SYB2", "sales"}).found);
}

// Expects the exact lines of SQL for each list and kind of server, down to trailing blanks and
// semicolons.
TEST(EtlMapping, CatalogueListsPerKind) {
    struct Case {
        SchemaList list;
        const char* kind;
        std::vector<std::string> sql;
    };
    const Case cases[] = {
        {SchemaList::SourceOwners,
         "SYB",
         {"select distinct 'name'=user_name(uid) from sales..sysobjects", "where type = 'U' ORDER BY 1"}},
        {SchemaList::SourceOwners, "ORA", {"select username from dba_users", "ORDER BY 1;"}},
        {SchemaList::SourceTables,
         "SQL",
         {"select 'name'=name from sales..sysobjects",
          "where type ='U' and user_name(uid) ='o''brien' ORDER BY 1"}},
        {SchemaList::SourceTables,
         "ORA",
         {"select table_name from all_tables", "where owner ='o''brien' and dropped = 'NO' ORDER BY 1;"}},
        {SchemaList::TargetDatabases, "SYB", {"select 'dbname'=name from master..sysdatabases order by 1"}},
        {SchemaList::TargetOwners, "SYB", {"select 'name'=name from sales..sysusers", "ORDER BY 1"}},
        {SchemaList::TargetOwners, "ORA", {"select DISTINCT USERNAME from dba_USERS order by 1;"}},
        {SchemaList::TargetTables,
         "SYB",
         {"select 'name'=name from sysobjects", "where type ='U' and user_name(uid)='o''brien'",
          "order by 1"}},
        {SchemaList::TargetTables,
         "ORA",
         {"select object_name from all_objects ", "where object_type ='TABLE' and owner='o''brien'",
          "order by 1;"}}};
    // Each case gets the same database and owner; queries that need neither leave them out. The
    // quote in o'brien must come out doubled, or it would end the string literal early.
    for (const Case& c : cases)
        EXPECT_EQ(SchemaListSql(c.list, c.kind, "sales", "o'brien"), c.sql) << c.kind;
    // A database name with a blank is bracketed, while a plain one such as sales stays bare.
    EXPECT_EQ(SchemaListSql(SchemaList::SourceOwners, "SYB", "my db", "")[0],
              "select distinct 'name'=user_name(uid) from [my db]..sysobjects");
    // With version 125 the name is put in double quotes instead of brackets. The SET line has to
    // come first, because without it the server would read a double-quoted word as a string, not
    // as a name.
    EXPECT_EQ(SchemaListSql(SchemaList::TargetOwners, "SYB", "my db", "", 125),
              (std::vector<std::string>{"set quoted_identifier on",
                                        "select 'name'=name from \"my db\"..sysusers", "ORDER BY 1"}));
}

}  // namespace
