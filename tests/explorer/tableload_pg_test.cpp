// The table loader and the exports on a real PostgreSQL server through its ODBC driver: long TEXT
// values whole, bytea values as image files (one per row and column, several chunks and none), NULLs,
// a sort before the export, and Cancel in the middle of a streamed result.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/odbc/odbc.h"
#include "explorer/tableexport.h"
#include "explorer/tableload.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

void Exec(const std::string& conn, const std::string& sql) {
    OdbcConnection c;
    ASSERT_TRUE(c.Connect(conn, 10).ok());
    CollectingSink sink;
    const OdbcRunResult r = c.Execute(sql, sink);
    ASSERT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
}

void LoadAll(TableLoader& loader) {
    while (loader.Step()) {
    }
}

std::string Bytes(size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 7 + 3) % 256);
    return b;
}

std::string HexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

TEST(TableLoaderPostgres, TextAndByteaWholeNullsAndASortedExport) {
    PGSERVER_OR_SKIP(pg);
    // Told not to cap text, the driver gives TEXT columns no bound: they take the LOB path.
    const std::string conn = pg->DirectConnectionString("MaxLongVarcharSize=0;");
    // Longer than any chunk a driver hands over, in mixed case and with line breaks.
    std::string longText;
    for (int i = 0; i < 3000; ++i) longText += "Line " + std::to_string(i) + " MixedCase O'Brien\n";
    const std::string bigPicture = Bytes(40000);
    Exec(conn, "drop table if exists loadt");
    Exec(conn,
         "create table loadt (id int, notes text, pic bytea, pic2 bytea, name varchar(20), "
         "raw varchar(10), notes2 text)");
    Exec(conn, "insert into loadt values (2, '" + StringReplace(longText, "'", "''", ReplaceAll) +
                   "', '\\x" + HexOf(bigPicture) + "', '\\x0a0b', 'b<&>', 'x', 'Second')");
    Exec(conn, "insert into loadt values (3, null, null, '\\x00', null, null, null)");
    Exec(conn, "insert into loadt values (1, 'first', '', null, 'O''Brien', '', '')");

    TempDir dir("velmora-pgload-");
    StringGrid grid(2, 1000);
    TableLoader loader(grid, dir.path());
    loader.Start(conn, 10, "select * from loadt order by id desc");
    LoadAll(loader);
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    const LoadedTable& t = loader.Table();
    ASSERT_EQ(t.dataColumns, 7);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 0), "Sr#");
    EXPECT_EQ(grid.Rows(0), (Lines{"Sr#", "id", "notes", "pic", "pic2", "name", "raw", "notes2", ""}));
    EXPECT_EQ(grid.Rows(1), (Lines{"1", "3", "TEXT", "IMAGE", "IMAGE", "NULL", "NULL", "TEXT", "1"}));
    EXPECT_EQ(grid.Rows(2), (Lines{"2", "2", "TEXT", "IMAGE", "IMAGE", "b<&>", "x", "TEXT", "2"}));
    EXPECT_EQ(grid.Rows(3), (Lines{"3", "1", "TEXT", "IMAGE", "IMAGE", "O'Brien", "", "TEXT", "3"}));

    // The text whole, as stored; NULLs kept apart from text that reads "NULL".
    ASSERT_NE(t.TextValue(2, 1), std::nullopt);
    EXPECT_EQ(*t.TextValue(2, 1), longText);
    EXPECT_EQ(*t.TextValue(3, 1), "first");
    // A second text column of the row keeps its own value.
    EXPECT_EQ(*t.TextValue(2, 6), "Second");
    EXPECT_EQ(t.LobKey(2, 6), "row2_7");
    EXPECT_EQ(*t.ImageFile(2, 3), "row2_4.bmp");
    EXPECT_EQ(t.TextValue(2, 2), std::nullopt);
    EXPECT_EQ(t.TextPairs(), (Lines{"row1", "", "row1_7", "", "row2", longText, "row2_7", "Second", "row3",
                                    "first", "row3_7", ""}));
    EXPECT_TRUE(t.IsNull(1, 6));
    EXPECT_TRUE(t.IsNull(1, 1));
    EXPECT_TRUE(t.IsNull(1, 4));
    EXPECT_FALSE(t.IsNull(3, 5));
    // One file per row and column, each with the value's bytes: several chunks, a few bytes, none.
    std::string bytes;
    ASSERT_TRUE(ReadFileText(dir / "row2.bmp", bytes).ok());
    EXPECT_EQ(bytes, bigPicture);
    ASSERT_TRUE(ReadFileText(dir / "row2_4.bmp", bytes).ok());
    EXPECT_EQ(bytes, std::string("\x0A\x0B", 2));
    ASSERT_TRUE(ReadFileText(dir / "row1_4.bmp", bytes).ok());
    EXPECT_EQ(bytes, std::string("\x00", 1));
    ASSERT_TRUE(ReadFileText(dir / "row3.bmp", bytes).ok());
    EXPECT_EQ(bytes, "");

    // Sorted by id the rows move; the exports still take each row's own values.
    SortableGridState sort;
    sort.SelectedCol = 1;
    sort.SelectedRow = 0;
    grid.SetFixedRows(1);
    SortGridByColumn(grid, sort);
    ASSERT_EQ(grid.Cells(1, 1), "1");
    ASSERT_EQ(t.LoadRowOf(grid, 1), 3);
    const std::vector<ExportRow> rows = LoadedExportRows(grid, &t, {1, 2, 3});
    const InsertExport insert =
        InsertStatements("SYB", 0, "dbo", "loadt", {"id", "notes", "pic", "pic2", "name", "raw", "notes2"},
                         {"int", "text", "image", "image", "varchar", "varchar", "text"},
                         {"id", "notes", "pic", "pic2", "name", "raw", "notes2"}, rows);
    ASSERT_TRUE(insert.missing.empty()) << insert.missing;
    ASSERT_EQ(insert.lines.size(), 6u);
    // The sort changed no cell: the empty value goes out empty, NULLs as NULL, the kept bytes of each
    // image as a binary literal.
    EXPECT_EQ(insert.lines[1], "values (1,'first',0x,NULL,'O''Brien','','')");
    EXPECT_EQ(insert.lines[3].substr(0, 24), "values (2,'Line 0 MixedC");
    std::string upperHex = HexOf(bigPicture);
    for (char& c : upperHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string tail = "Line 2999 MixedCase O''Brien\n',0x" + upperHex + ",0x0A0B,'b<&>','x','Second')";
    ASSERT_GE(insert.lines[3].size(), tail.size());
    EXPECT_EQ(insert.lines[3].substr(insert.lines[3].size() - tail.size()), tail);
    EXPECT_EQ(insert.lines[5], "values (3,NULL,NULL,0x00,NULL,NULL,NULL)");
    const Lines xml =
        XmlExport("loadt", {"id", "notes", "pic", "pic2", "name", "raw", "notes2"}, rows).lines;
    const std::string joined = [&] {
        std::string s;
        for (const std::string& l : xml) s += l + "\n";
        return s;
    }();
    EXPECT_NE(joined.find("<name>b&lt;&amp;&gt;</name>"), std::string::npos) << joined.substr(0, 400);
    EXPECT_NE(joined.find("<name>O&apos;Brien</name>"), std::string::npos);

    // A table the server does not have: the server's text after "Error:1> ".
    StringGrid other(2, 10);
    TableLoader missing(other, dir.path());
    missing.Start(conn, 10, "select * from no_such_table");
    LoadAll(missing);
    EXPECT_EQ(missing.Error().rfind("Error:1> ", 0), 0u) << missing.Error();
    EXPECT_NE(missing.Error().find("no_such_table"), std::string::npos) << missing.Error();
    Exec(conn, "drop table loadt");
}

// Text the driver reports with a bound (the 8190 it gives by default) holds values like a varchar's:
// the grid shows them, and nothing is set aside.
TEST(TableLoaderPostgres, BoundedTextIsShownInTheGrid) {
    PGSERVER_OR_SKIP(pg);
    StringGrid grid(2, 10);
    TableLoader loader(grid, "");
    loader.Start(pg->DirectConnectionString(), 10,
                 "select 'customer ' || g as name, md5(g::text) as hash, null::text as gone "
                 "from generate_series(1, 2) g");
    LoadAll(loader);
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    EXPECT_EQ(grid.Rows(1), (Lines{"1", "customer 1", "c4ca4238a0b923820dcc509a6f75849b", "NULL", "1"}));
    EXPECT_EQ(grid.Mark(3, 1), CellMark::Null);
    EXPECT_EQ(loader.Table().lobColumns, 0);
    EXPECT_TRUE(loader.Table().lobs.empty());
}

TEST(TableLoaderPostgres, CancelEndsAStreamedLoadAndKeepsTheRowsSoFar) {
    PGSERVER_OR_SKIP(pg);
    // A cursor a hundred rows at a time: the rows come while the statement is still going.
    const std::string conn = pg->DirectConnectionString("UseDeclareFetch=1;Fetch=100;");
    StringGrid grid(2, 1000);
    TableLoader loader(grid, "");
    loader.Start(
        conn, 10,
        "select g as id, cast('row ' || g as varchar(20)) as name from generate_series(1, 5000000) g");
    bool cancelled = false;
    while (loader.Step()) {
        if (!cancelled && loader.Rows() > 0) {
            loader.Cancel();
            cancelled = true;
        }
    }
    loader.FinishLayout();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(loader.Cancelled());
    EXPECT_TRUE(loader.Error().empty()) << loader.Error();
    EXPECT_GT(loader.Rows(), 0);
    EXPECT_LT(loader.Rows(), 5000000);
    EXPECT_EQ(grid.Rows(1), (Lines{"1", "1", "row 1", "1"}));
    EXPECT_EQ(grid.RowCount(), loader.Rows() >= 2 ? loader.Rows() + 1 : 2);
}

}  // namespace

// The explorer's INSERT export of a loaded PostgreSQL table, run back into a second table: blanks at
// either end of a varchar, the text 'NULL', NULL, a decimal, non-ASCII text and a date come back as
// they were; only a char column's fill is cut (the server pads it again).
TEST(TableLoaderPostgres, InsertExportRunsBackValueForValue) {
    PGSERVER_OR_SKIP(pg);
    const std::string conn = pg->DirectConnectionString();
    const std::string columns = "(id int, name varchar(20), code char(5), amount numeric(10,2), born date)";
    Exec(conn, "drop table if exists ex_src");
    Exec(conn, "drop table if exists ex_dst");
    Exec(conn, "create table ex_src " + columns);
    Exec(conn, "create table ex_dst " + columns);
    Exec(conn,
         "insert into ex_src values (1, 'trail  ', 'ab', 12.50, '2024-01-02'), (2, '  lead', 'NULL', -0.01, null),"
         " (3, 'NULL', null, null, '1999-12-31'), (4, null, 'x', 0, null), (5, 'Gr\xC3\xBC\xC3\x9F"
         "e \xE5\x90\x8D ', '', 1, '2000-02-29')");
    TempDir dir("velmora-pgexport-");
    StringGrid grid(2, 100);
    TableLoader loader(grid, dir.path());
    loader.Start(conn, 10, "select * from ex_src order by id");
    LoadAll(loader);
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    const LoadedTable& t = loader.Table();
    EXPECT_EQ(grid.Cells(2, 1), "trail  ");
    EXPECT_EQ(grid.Cells(3, 1), "ab");
    const InsertExport insert = InsertStatements(
        "SYB", 0, "public", "ex_dst", {"id", "name", "code", "amount", "born"},
        {"int", "varchar", "char", "numeric", "date"}, {"id", "name", "code", "amount", "born"},
        LoadedExportRows(grid, &t, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(insert.missing.empty()) << insert.missing;
    ASSERT_EQ(insert.lines.size(), 10u);
    for (size_t i = 0; i + 1 < insert.lines.size(); i += 2) Exec(conn, insert.lines[i] + "\n" + insert.lines[i + 1]);
    OdbcConnection c;
    ASSERT_TRUE(c.Connect(conn, 10).ok());
    CollectingSink sink;
    ASSERT_TRUE(c.Execute("select count(*) from ((select * from ex_src except all select * from ex_dst) union all"
                          " (select * from ex_dst except all select * from ex_src)) d",
                          sink)
                    .status.ok());
    ASSERT_EQ(sink.resultSets.size(), 1u);
    ASSERT_EQ(sink.resultSets[0].rows.size(), 1u);
    EXPECT_EQ(*sink.resultSets[0].rows[0][0], "0");
}
