// Loading a table into the designer: the exact column and storage reads per server kind (one
// owner's table, never a namesake's), the grid rows and boxes their answers give (a bit column,
// an identity, NULL precision, lock bits, storage values), the pane's Run sections, and what the
// in-cell editors write (defaults of a type, fill-down, the key-column picker).
#include "design/tableload.h"

#include <gtest/gtest.h>

namespace {

const DdlServer kAse{"SYB", "150", "pubs2"};
const DdlServer kMss{"SQL", "20050", "pubs"};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace

TEST(DesignerLoad, ReadsPerServerKind) {
    EXPECT_EQ(
        Joined(DesignerColumnsSql(kAse, "joe", "o'rders")),
        "select "
        "'column'=convert(varchar(255),a.name),'datatype'=convert(varchar(255),b.name),a.length,a.prec,a."
        "scale,"
        "\n"
        "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),\n"
        "'rule'=object_name(a.domain),s.name,'locking'=convert(char(20),(sysstat2 & 57344)),a.colid,\n"
        "@@ncharsize,@@unicharsize\n"
        "From syscolumns a,systypes b,sysobjects c ,sysindexes i,syssegments s\n"
        "where c.type = 'U' and a.id = c.id and a.usertype = b.usertype \n"
        "and c.id = object_id('joe.[o''rders]')\nand  i.indid < 2 \nand  i.id   = c.id\n"
        "and  i.segment = s.segment \norder by a.colid");
    EXPECT_EQ(
        Joined(DesignerColumnsSql(kMss, "dbo", "orders")),
        "select distinct "
        "'column'=convert(nvarchar(128),a.name),'datatype'=convert(nvarchar(128),b.name),a.length,"
        "a.prec,a.scale,\n'nulltype'=a.isnullable,'identity'=convert(bit,(a.status & 0x80)),a.cdefault,'',"
        "'filegroup'=convert(nvarchar(128),g.groupname),'',a.colid,a.collation\n"
        "from syscolumns a,systypes b,sysobjects c,sysindexes i,sysfilegroups g\nwhere i.indid < 2 \n"
        "and   c.type in ('U')    \nand   a.id   = c.id          \nand   a.usertype = b.usertype \n"
        "and   a.xtype = b.xtype \nand   i.id   = c.id   and i.groupid = g.groupid\n"
        "and   c.id = object_id(N'dbo.orders')\norder by a.colid");
    EXPECT_EQ(Joined(DesignerStorageSql(kAse, "joe", "orders")),
              "select maxrowsperpage,exp_rowsize,res_page_gap,identitygap\n"
              "from sysindexes where id = object_id('joe.orders') and indid < 2");
}

TEST(DesignerLoad, AseColumnRowsAndLock) {
    const std::vector<std::vector<std::string>> rows = {
        {"id", "numeric", "6", "10", "0", "128", "1", "NULL", "NULL", "seg1", "16384", "1"},
        {"flag", "bit", "1", "NULL", "NULL", "2", "0", "NULL", "NULL", "seg1", "16384", "2"},
        {"name", "varchar", "20", "NULL", "NULL", "8", "0", "NULL", "NULL", "seg1", "16384", "3"},
        {"qty", "int", "4", "NULL", "NULL", "0", "0", "NULL", "NULL", "seg1", "16384", "4"}};
    DesignerTable t = LoadedColumns(kAse, rows);
    ASSERT_EQ(t.columns.size(), 4u);
    EXPECT_EQ(t.columns[0].cells,
              (std::vector<std::string>{"1", "id", "numeric", "", "10", "0", "IDENTITY", "", ""}));
    EXPECT_EQ(t.columns[1].Cell(6), "NOT NULL");  // a bit column's status 2 is its place, not NULL
    EXPECT_EQ(t.columns[2].Cell(3), "20");
    EXPECT_EQ(t.columns[2].Cell(6), "NULL");
    // ASE counts a national column in bytes of @@ncharsize.
    EXPECT_EQ(LoadedColumns(kAse, {{"n", "nvarchar", "120", "NULL", "NULL", "8", "0", "NULL", "NULL", "seg1",
                                    "16384", "5", "3", "2"}})
                  .columns[0]
                  .Cell(3),
              "40");
    EXPECT_EQ(t.columns[3].Cell(3), "");
    EXPECT_EQ(t.columns[3].Cell(4), "");
    EXPECT_EQ(t.lock, "datapages");
    EXPECT_EQ(t.segment, "seg1");
    struct Lock {
        const char* bits;
        const char* lock;
    };
    for (const Lock& l :
         {Lock{"0", "allpages"}, Lock{"8192", "allpages"}, Lock{"32768", "datarows"}, Lock{"7", ""}}) {
        std::vector<std::vector<std::string>> one = {rows[3]};
        one[0][10] = l.bits;
        EXPECT_EQ(LoadedColumns(kAse, one).lock, l.lock) << l.bits;
    }
    EXPECT_TRUE(LoadedColumns(kAse, {}).columns.empty());
}

TEST(DesignerLoad, SqlServerColumnRows) {
    DesignerTable t =
        LoadedColumns(kMss, {{"id", "int", "4", "10", "0", "0", "1", "0", "", "PRIMARY", "", "1", "NULL"},
                             {"note", "nvarchar", "80", "0", "0", "1", "0", "0", "", "PRIMARY", "", "2",
                              "Latin1_General_CS_AS"},
                             {"code", "nchar", "20", "0", "0", "1", "0", "0", "", "PRIMARY", "", "3",
                              "SQL_Latin1_General_CP1_CI_AS"},
                             {"body", "varchar", "-1", "0", "0", "1", "0", "0", "", "PRIMARY", "", "4"},
                             {"amount", "decimal", "9", "10", "2", "1", "0", "0", "", "PRIMARY", "", "5"},
                             {"at", "datetime2", "7", "19", "0", "1", "0", "0", "", "PRIMARY", "", "6"}});
    EXPECT_EQ(t.collations, (std::vector<std::string>{"", "Latin1_General_CS_AS",
                                                      "SQL_Latin1_General_CP1_CI_AS", "", "", ""}));
    EXPECT_EQ(t.columns[5].Cell(5), "0");
    EXPECT_EQ(t.columns[0].Cell(6), "IDENTITY");
    EXPECT_EQ(t.columns[1].Cell(6), "NULL");
    // Characters, as the DDL counts them, not the catalogue's bytes; -1 is (max).
    EXPECT_EQ(t.columns[1].Cell(3), "40");
    EXPECT_EQ(t.columns[2].Cell(3), "10");
    EXPECT_EQ(t.columns[3].Cell(3), "max");
    EXPECT_EQ(t.columns[4].Cell(4), "10");
    EXPECT_EQ(t.columns[4].Cell(5), "2");
    EXPECT_EQ(t.lock, "allpages");
    EXPECT_EQ(t.segment, "PRIMARY");
}

TEST(DesignerLoad, StorageOptionsAndPaneSections) {
    StorageOptions s = StorageOf({"5", "NULL", "0", "-1"});
    EXPECT_EQ(s.maxRowsPerPage, "5");
    EXPECT_EQ(s.expRowSize, "");
    EXPECT_EQ(s.reservePageGap, "");
    EXPECT_EQ(s.identityGap, "");
    // Run sends the script below the last answer, once; Generate's script takes its place.
    using Lines = std::vector<std::string>;
    const Lines answered = {"drop table dbo.t", kResultMarker, "old", kEndMarker};
    struct Case {
        const char* name;
        Lines pane, statements, generated;
    };
    const std::vector<Case> cases = {
        {"nothing run yet", {"alter table dbo.t", "add n int NULL"}, {"alter table dbo.t", "add n int NULL"},
         {"NEW"}},
        {"answered", answered, {}, {"drop table dbo.t", kResultMarker, "old", kEndMarker, "NEW"}},
        {"a second change", {"drop table dbo.t", kResultMarker, "old", kEndMarker, "alter table dbo.u", ""},
         {"alter table dbo.u", ""},
         {"drop table dbo.t", kResultMarker, "old", kEndMarker, "NEW"}},
        {"blank lines only", {"a", kResultMarker, kEndMarker, " ", ""}, {}, {"a", kResultMarker, kEndMarker, "NEW"}},
        {"an answer still open", {"a", kResultMarker, "row"}, {}, {"a", kResultMarker, "row", "NEW"}},
        {"empty", {}, {}, {"NEW"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaneStatements(c.pane), c.statements) << c.name;
        EXPECT_EQ(PaneWithScript(c.pane, {"NEW"}), c.generated) << c.name;
    }
    EXPECT_EQ(PaneAnswer({"^a ^b^", "c"}, {"Error: Msg 3701, Level 11, State 1:"}),
              (std::vector<std::string>{kResultMarker, "a", "c",
                                        "Error: Msg 3701, Level 11, State 1:", kEndMarker}));
}

TEST(DesignerLoad, ListsAndChoosers) {
    EXPECT_EQ(Joined(DesignerOwnerListSql(kAse)),
              "select distinct 'oname'=convert(varchar(255),user_name(uid)) from sysobjects order by 1");
    EXPECT_EQ(Joined(DesignerTypeListSql(kMss)),
              "select 'oname'=convert(nvarchar(128),name) from systypes order by 1");
    EXPECT_EQ(Joined(DesignerTableListSql(kAse, "o'k")),
              "select 'oname'=convert(varchar(255),name) from sysobjects \n"
              "where user_name(uid) ='o''k' and type = 'U' order by 1");
    // On SQL Server an owner outside the code page names itself only as N'..'.
    EXPECT_EQ(DesignerTableListSql(kMss, "\u9500\u552e").back(),
              "where schema_name(uid) =N'\u9500\u552e' and type = 'U' order by 1");
    EXPECT_EQ(Joined(DesignerSegmentListSql(kAse)),
              "select 'xx'=convert(varchar(255),name) from syssegments\norder by 1");
    EXPECT_EQ(Joined(DesignerSegmentListSql(kMss)),
              "select 'xx'=convert(nvarchar(128),groupname) from sysfilegroups\norder by 1");
    EXPECT_EQ(LockSchemes(kMss), (std::vector<std::string>{"allpages"}));
    EXPECT_EQ(LockSchemes(kAse).size(), 3u);
    DesignColumn above;
    above.cells[6] = "NULL";
    using Cells = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(DataTypeChoice({}, 1, "varchar"), (Cells{{2, "varchar"}, {3, "30"}}));
    EXPECT_EQ(DataTypeChoice({above}, 2, "numeric"),
              (Cells{{2, "numeric"}, {4, "10"}, {5, "0"}, {6, "NULL"}}));
    EXPECT_EQ(DataTypeChoice({above}, 2, "decimal"), (Cells{{2, "decimal"}, {6, "NULL"}}));
    EXPECT_EQ(PropertyTemplate("CHECK CONSTRAINT", " qty "),
              "Constraint_Name CHECK ( qty IN ( < Conditions Here > ) )");
    EXPECT_EQ(PropertyTemplate("PRIMARY KEY", "id"), "");
}

TEST(DesignerLoad, FillDownOfTypeAndNullability) {
    auto row = [](const std::string& type, const std::string& nulls) {
        DesignColumn c;
        c.cells[1] = "c";
        c.cells[2] = type;
        c.cells[6] = nulls;
        return c;
    };
    const std::vector<DesignColumn> grid = {row("int", "NOT NULL"), row("varchar", " "), row("", ""),
                                            row("", "NULL")};
    struct Case {
        int col, row;
        std::optional<std::string> text;
    } cases[] = {
        {2, 3, "varchar"},     // blank type under a filled one
        {6, 3, std::nullopt},  // blank under blank (only spaces) stays
        {6, 2, "NOT NULL"},    // blank after trimming takes row 1's
        {2, 4, std::nullopt},  // row 3 above is blank
        {6, 4, std::nullopt},  // a filled cell keeps its text
        {2, 1, std::nullopt},  // row 1 has no row above
        {3, 3, std::nullopt},  // other columns are left alone
        {2, 5, std::nullopt},  // past the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillDownText(grid, c.col, c.row), c.text) << c.col << "," << c.row;
}

TEST(DesignerLoad, KeyColumnPicker) {
    std::vector<DesignColumn> grid(4);
    grid[0].cells[1] = " a ";
    grid[1].cells[1] = "b";
    grid[2].cells[1] = "  ";
    grid[3].cells[1] = "d";
    // Every named row, as the statements take them: a blank row between them ends nothing.
    EXPECT_EQ(KeyColumnChoices(grid), (std::vector<std::string>{"a", "b", "d"}));
    std::string keys;
    for (const char* column : {"a", "b", "c"}) keys = AddKeyColumn(keys, column);
    EXPECT_EQ(keys, "a,b,c");
    EXPECT_EQ(AddKeyColumn("  ", "x"), "x");
    struct Case {
        const char *type, *details, *left;
    } cases[] = {
        {"FOREIGN KEY", "a,b,c", "(a,b,c) REFERENCES  ref_table  (a,b,c) "},
        {"FOREIGN KEY", " id ", "(id) REFERENCES  ref_table  (id) "},
        {"FOREIGN KEY", "  ", "  "},
        {"PRIMARY KEY", "a,b", "a,b"},
        {"UNIQUE", "a", "a"},
        // A key that names its table already is not wrapped a second time.
        {"FOREIGN KEY", "(id) REFERENCES  ref_table  (id) ", "(id) REFERENCES  ref_table  (id) "},
        {"FOREIGN KEY", "(cust) REFERENCES dbo.customer(cust_name)",
         "(cust) REFERENCES dbo.customer(cust_name)"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyDetailsOnLeave(c.type, c.details), c.left) << c.details;
}

// A loaded default: SQL Server's constraint text without its parentheses and its name kept, ASE's
// declared clause without its word; a default object bound to the column is none of the column's own.
TEST(DesignerLoad, ColumnDefaultsFromTheirText) {
    std::vector<DesignColumn> columns(3);
    columns[0].cells[1] = "id";
    columns[1].cells[1] = "note";
    columns[2].cells[1] = "flag";
    std::vector<std::string> names;
    ApplyLoadedDefaults(
        {"SQL", "20080", "pubs2"},
        {{"note", "DF_note", "('it''s')"}, {"flag", "DF_flag", "((0))"}, {"gone", "x", "(1)"}}, columns,
        names);
    EXPECT_EQ(columns[1].cells[7], "DEFAULT");
    EXPECT_EQ(columns[1].cells[8], "'it''s'");
    EXPECT_EQ(columns[2].cells[8], "(0)");
    EXPECT_EQ(columns[0].cells[7], "");
    EXPECT_EQ(names, (std::vector<std::string>{"", "DF_note", "DF_flag"}));
    std::vector<DesignColumn> ase(2);
    ase[0].cells[1] = "note";
    ase[1].cells[1] = "flag";
    ApplyLoadedDefaults(
        {"SYB", "150", "pubs2"},
        {{"note", "t_note_1", "DEFAULT  'create ^ me'"}, {"flag", "d_flag", "create default d_flag as 0"}},
        ase, names);
    EXPECT_EQ(ase[0].cells[8], "'create ^ me'");
    EXPECT_EQ(ase[1].cells[7], "");
    EXPECT_EQ(names, (std::vector<std::string>{"", ""}));
}
