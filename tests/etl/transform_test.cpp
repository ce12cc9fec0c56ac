/*
 * Checks the ETL transform code: flat file definitions, run parameters, conditions, the source
 * SELECT, the mapping tree and the reading of delimited files. The reading tests write exact bytes
 * into a temporary directory and collect what ReadDelimitedFile hands to its callbacks: titles,
 * rows and reasons for refused records. Some start from a grid saved by the workbench's own CSV
 * writer, and others give the same text to ImportDelimitedText to hold both readers to one result.
 * NULL is an empty optional in a row but a mark beside the text in a grid, so the tests translate
 * between the two.
 */
#include "etl/transform.h"

#include <gtest/gtest.h>

#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/support/tempdir.h"
#include "tests/support/utf16.h"

namespace {

const DefinitionScope kScope{"SYB1", "sales"};

// Each failing case leaves one of the three header values empty and expects the message for it,
// trailing blank included. The column list is valid throughout, so only the header can cause the
// refusal.
TEST(EtlTransform, FlatFileRecordsCheckTheirHeaderFirst) {
    struct Case {
        std::string name, file, delimiter, message;
    };
    const Case cases[] = {
        {"", "f", ",", "no ffname "}, {"n", "", ",", "no fname "}, {"n", "f", "", "no Delimeter "}};
    std::vector<FlatFileRecord> records;
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFlatFileRecords(c.name, c.file, c.delimiter, {{"a", "STRING"}}, records).message(),
                  c.message);
        EXPECT_TRUE(records.empty());
    }
    // Names and types are trimmed, so " a " becomes "a". The entry without a name is dropped,
    // while the one without a type is kept with an empty type, which leaves two records of three.
    ASSERT_TRUE(BuildFlatFileRecords("n", "/in.csv", "tab",
                                     {{" a ", " NUMBER "}, {"", "STRING"}, {"b", ""}}, records)
                    .ok());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].colname, "a");
    EXPECT_EQ(records[0].coltype, "NUMBER");
    EXPECT_EQ(records[1].coltype, "");
    // The delimiter is stored on the record as the word "tab", not as the character.
    EXPECT_EQ(records[1].delimiter, "tab");
}

TEST(EtlTransform, RowCountMustBeAWholeNumberFromOne) {
    // A size of 0 marks a text that must be refused. Blanks around the number are allowed; signs,
    // fractions and words are not. The eleven-digit value is refused although a long long could
    // hold it, so the upper limit is lower than the type's.
    const std::pair<const char*, long long> cases[] = {{"1000", 1000}, {" 3 ", 3}, {"1", 1},
                                                       {"0", 0},       {"-5", 0},  {"abc", 0},
                                                       {"", 0},        {"2.5", 0}, {"99999999999", 0}};
    for (const auto& [text, size] : cases) {
        long long got = 0;
        RunParameters p;
        p.rowCount = text;
        Status s = BatchSizeOf(p, got);
        EXPECT_EQ(s.ok(), size > 0) << text;
        // The value is compared only for accepted texts; nothing is expected of got after a
        // refusal.
        if (size > 0) EXPECT_EQ(got, size) << text;
    }
}

// Builds records from two mappings and reads them back, expecting the mappings in their order and
// the parameters unchanged.
TEST(EtlTransform, TransformRecordsCarryTheirParameters) {
    // Only one flag is "Y", so reading del back from a neighbouring field would show as "N".
    RunParameters p{"3", "N", "Y", "N"};
    const std::vector<TransformRecord> records = BuildTransformRecords("tf", kScope, {"a", "b"}, p);
    std::vector<std::string> mappings;
    RunParameters back;
    ReadTransform(records, mappings, back);
    EXPECT_EQ(mappings, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.rowCount, "3");
    EXPECT_EQ(back.del, "Y");
}

TEST(EtlTransform, ConditionBuilderQuotesTypedValuesOnly) {
    // A flat list in which each column name is followed by its type, so entries are read in pairs.
    const std::vector<std::string> columns = {"A.name", "varchar(30)", "A.id",   "int",
                                              "B.when", "datetime",    "B.name", "char(10)"};
    // A right-hand side found in this list is taken as a column and stays bare; anything else is a
    // typed value.
    const std::vector<std::string> pickable = {"A.name", "A.id", "B.when", "B.name"};
    struct Case {
        const char* c1;
        const char* op;
        const char* c2;
        const char* line;
    };
    // The type of the left column decides on quotes: text and dates are quoted, with O'Neil's
    // quote doubled, while an int leaves 5 bare. B.name stays bare although A.name is text,
    // because it is a pickable column. Without an operator there is no condition, so the line is
    // empty.
    const Case cases[] = {{"A.name", "=", "O'Neil", "A.name = 'O''Neil'"},
                          {"A.name", "=", "B.name", "A.name = B.name"},
                          {"A.id", ">=", "5", "A.id >= 5"},
                          {"B.when", "<", "2024-01-31", "B.when < '2024-01-31'"},
                          {"A.id", "", "5", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(BuildConditionLine(c.c1, c.op, c.c2, columns, pickable), c.line) << c.c2;
}

TEST(EtlTransform, StoredConditionsSplitAtLookupQualifiers) {
    // Blank entries vanish, and "COL1 = 5" stays an ordinary condition, since its L1 is neither at
    // a word start nor followed by a dot.
    const SplitConditions s = SplitStoredConditions(
        {"COL1 = 5", "", "  ", "A.dept = L1.deptno", "L2.x > A.y", "LTRIM(A.n) = 'x'"});
    EXPECT_EQ(s.where, (std::vector<std::string>{"COL1 = 5", "LTRIM(A.n) = 'x'"}));
    EXPECT_EQ(s.lookupLines, (std::vector<std::string>{"A.dept = L1.deptno", "L2.x > A.y"}));
    // Each lookup condition is also given as left side, operator and right side joined by commas,
    // with the lookup column first. "A.dept = L1.deptno" is therefore turned round, while "L2.x >
    // A.y" already has that order.
    EXPECT_EQ(s.lookupJoinTerms, (std::vector<std::string>{"L1.deptno,=,A.dept", "L2.x,>,A.y"}));
}

// Pins the layout line by line: each column or table but the last ends in a comma, the first
// condition starts with WHERE and later ones with AND. A table name already in quotes is passed
// through as it is.
TEST(EtlTransform, SourceSelectText) {
    LoadedColumnMapping m;
    m.items = {{"A.id", "int", "NUMBER", "", false}, {"'L1.dname'", "", "STRING", "", true}};
    m.sourceTables = {"dbo.orders A", "dbo.\"select\" B"};
    EXPECT_EQ(BuildSourceSelect(m, {"COL1 = 5", "A.x = 'y'"}, "SYB"),
              (std::vector<std::string>{"SELECT", "  A.id,", "  'L1.dname'", "FROM", "  dbo.orders A,",
                                        "  dbo.\"select\" B", "WHERE COL1 = 5", "AND A.x = 'y'"}));
    // An ASE 12.5 source reads the reserved word in double quotes, under quoted_identifier.
    m.sourceTables = {"user.orders A"};
    const std::vector<std::string> old = BuildSourceSelect(m, {}, "SYB", 125);
    // Guards the index 5 below. The SET line moves everything down by one, so the table stands at
    // index 5 here and at index 4 in the text for version 157.
    ASSERT_GE(old.size(), 6u);
    EXPECT_EQ(old[0], "set quoted_identifier on");
    EXPECT_EQ(old[5], "  \"user\".orders A");
    // At version 157 the reserved word is bracketed instead, and no SET line is put in front.
    EXPECT_EQ(BuildSourceSelect(m, {}, "SYB", 157)[4], "  [user].orders A");
    // Cuts the "FF->" prefix and the alias after the last blank, so a blank inside the file name
    // survives. A table that is not a flat file gives an empty name.
    EXPECT_EQ(FlatFileNameOf("FF->in put A"), "in put");
    EXPECT_EQ(FlatFileNameOf("dbo.t A"), "");
}

TEST(EtlTransform, TreeOfAMapping) {
    // Fills only the four column fields; scope, names and expression keep their defaults, as the
    // tree is built from source and target texts and types.
    auto row = [](std::string s, std::string st, std::string t, std::string tt) {
        ColumnMapRecord r;
        r.srccol = s;
        r.srctype = st;
        r.tgtcol = t;
        r.tgttype = tt;
        return r;
    };
    // Two blocks, each opened by a row without types that names a source and a target table. The
    // blank row at the end must add neither a table nor a column.
    const std::vector<ColumnMapRecord> rows = {
        row("dbo.t A", "", "dbo.u", ""), row("A.x", "int", "x", "int"), row("A.y", "char", "y", "char"),
        row("dbo.v B", "", "dbo.w", ""), row("B.z", "int", "z", "int"), row("", "", "", "")};
    // Sources come first and end in "<", targets follow and end in ">". The mark is part of the
    // key passed to MappingTreeColumns and tells it which side to read.
    EXPECT_EQ(MappingTreeTables(rows),
              (std::vector<std::string>{"dbo.t A<", "dbo.v B<", "dbo.u>", "dbo.w>"}));
    using Columns = std::vector<std::pair<std::string, std::string>>;
    // A table owns the rows after its heading up to the next heading, so A.x and A.y belong to
    // dbo.t and B.z does not.
    EXPECT_EQ(MappingTreeColumns(rows, "dbo.t A<"), (Columns{{"A.x", "int"}, {"A.y", "char"}}));
    EXPECT_EQ(MappingTreeColumns(rows, "dbo.v B<"), (Columns{{"B.z", "int"}}));
    EXPECT_EQ(MappingTreeColumns(rows, "dbo.u>"), (Columns{{"x", "int"}, {"y", "char"}}));
    EXPECT_EQ(MappingTreeColumns(rows, "dbo.w>"), (Columns{{"z", "int"}}));
}

TEST(EtlTransform, DelimitedFileSkipsItsHeaderAndBlankLines) {
    TempDir dir("velmora-etlff-");
    struct Case {
        const char* delimiter;
        std::string text;
    };
    // The same two records in three forms: blank lines before the header and between records with
    // CRLF ends, tabs without a final line end, and a delimiter of two characters. The apostrophe
    // and the caret are plain text and must come through untouched.
    const Case cases[] = {{",", "\n  \nid,name\r\n1,O'Neil\r\n\r\n2,a^b\r\n"},
                          {"tab", "id\tname\n1\tO'Neil\n2\ta^b"},
                          {"~|", "id~|name\n1~|O'Neil\n2~|a^b\n"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir / "in.txt", c.text).ok());
        std::vector<OdbcRow> rows;
        ASSERT_TRUE(ReadDelimitedFile(dir / "in.txt", c.delimiter, [&](const OdbcRow& r) {
                        rows.push_back(r);
                        return true;
                    }).ok());
        // Three or more rows would mean that the header or a blank line was read as data. The
        // check also guards the two indexes below.
        ASSERT_EQ(rows.size(), 2u) << c.delimiter;
        EXPECT_EQ(rows[0], (OdbcRow{"1", "O'Neil"})) << c.delimiter;
        EXPECT_EQ(rows[1], (OdbcRow{"2", "a^b"})) << c.delimiter;
    }
    // A missing file fails with its own message, which gives the full path.
    Status missing = ReadDelimitedFile(dir / "nope.txt", ",", [](const OdbcRow&) { return true; });
    EXPECT_EQ(missing.message(), "File Does Not Exists " + (dir / "nope.txt"));
}

// A CSV the workbench saves from a grid reads back value for value: a quoted comma, a line break and
// quotes inside a value, blanks at either end, empty text.
TEST(EtlTransform, DelimitedFileReadsWhatTheWorkbenchSaves) {
    TempDir dir("velmora-etlcsv-");
    // Four columns by four rows. Column 0 holds the row number and row 0 the titles; the row
    // numbers are not saved, so each row read back has three values.
    StringGrid grid(4, 4);
    grid.SetRows(0, {"", "id", "name", "note"});
    grid.SetRows(1, {"1", "1", "Smith, John", "line 1\r\nline 2"});
    grid.SetRows(2, {"2", "2", "trail  ", "say \"hi\""});
    grid.SetRows(3, {"3", "3", "  lead", ""});
    const std::string path = dir / "saved.csv";
    ASSERT_TRUE(WriteResultFile(path, GridResultLines(grid, ResultFormat::Csv, SaveSwitches{}, ResultInfo{})).ok());
    std::vector<OdbcRow> rows;
    ASSERT_TRUE(ReadDelimitedFile(path, ",", [&](const OdbcRow& r) {
                    rows.push_back(r);
                    return true;
                }).ok());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (OdbcRow{"1", "Smith, John", "line 1\r\nline 2"}));
    EXPECT_EQ(rows[1], (OdbcRow{"2", "trail  ", "say \"hi\""}));
    // The last cell is empty but has no NULL mark, so it has to come back as empty text.
    EXPECT_EQ(rows[2], (OdbcRow{"3", "  lead", ""}));
}

// NULL and empty text stay apart through the workbench's CSV: it writes NULL as nothing and '' as
// "", and the reader gives back NULL and ''. A file of one column keeps its NULL rows, which are
// empty lines, and its empty-text rows.
TEST(EtlTransform, NullAndEmptyTextStayApartThroughTheWorkbenchsCsv) {
    TempDir dir("velmora-etlcsvnull-");
    // Reads a whole file into a vector for the checks below. A failed read is reported but does
    // not stop the test, and what was collected so far is returned.
    auto read = [&](const std::string& path) {
        std::vector<OdbcRow> rows;
        EXPECT_TRUE(ReadDelimitedFile(path, ",", [&](const OdbcRow& r) {
                        rows.push_back(r);
                        return true;
                    }).ok());
        return rows;
    };
    StringGrid grid(4, 4);
    grid.SetRows(0, {"", "id", "name", "born"});
    grid.SetRows(1, {"1", "1", "NULL", ""});
    // The mark, not the text in the cell, makes a value NULL. It is addressed by column and then
    // row, so this is the name in the first data row.
    grid.SetMark(2, 1, CellMark::Null);
    grid.SetRows(2, {"2", "2", "", "NULL"});
    grid.SetMark(3, 2, CellMark::Null);
    // The word NULL without a mark is ordinary text and must come back as the four letters.
    grid.SetRows(3, {"3", "3", "NULL", "2024-01-02"});
    const std::string wide = dir / "wide.csv";
    ASSERT_TRUE(
        WriteResultFile(wide, GridResultLines(grid, ResultFormat::Csv, SaveSwitches{}, ResultInfo{})).ok());
    EXPECT_EQ(read(wide),
              (std::vector<OdbcRow>{
                  {"1", std::nullopt, ""}, {"2", "", std::nullopt}, {"3", "NULL", "2024-01-02"}}));

    // The last row is NULL, so the file ends in an empty line that stands for a record. A reader
    // that trimmed empty lines at the end would return three rows instead of four.
    StringGrid one(2, 5);
    one.SetRows(0, {"", "name"});
    one.SetRows(1, {"1", "NULL"});
    one.SetMark(1, 1, CellMark::Null);
    one.SetRows(2, {"2", ""});
    one.SetRows(3, {"3", "x"});
    one.SetRows(4, {"4", "NULL"});
    one.SetMark(1, 4, CellMark::Null);
    const std::string narrow = dir / "narrow.csv";
    ASSERT_TRUE(
        WriteResultFile(narrow, GridResultLines(one, ResultFormat::Csv, SaveSwitches{}, ResultInfo{}))
            .ok());
    EXPECT_EQ(read(narrow), (std::vector<OdbcRow>{{std::nullopt}, {""}, {"x"}, {std::nullopt}}));

    // A value of blanks alone in a file of one column is written in quotes and read back whole; an
    // unquoted blank line of such a file (as an older save wrote it) is a row of those blanks too.
    StringGrid blanks(2, 3);
    blanks.SetRows(0, {"", "code"});
    blanks.SetRows(1, {"1", "   "});
    blanks.SetRows(2, {"2", "a"});
    const StringList lines = GridResultLines(blanks, ResultFormat::Csv, SaveSwitches{}, ResultInfo{});
    // The value of blanks is the only one put in quotes; "code" and "a" are written bare.
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"code", "\"   \"", "a"}));
    const std::string quoted = dir / "blanks.csv";
    ASSERT_TRUE(WriteResultFile(quoted, lines).ok());
    EXPECT_EQ(read(quoted), (std::vector<OdbcRow>{{"   "}, {"a"}}));
    const std::string older = dir / "older.csv";
    ASSERT_TRUE(WriteFileAtomic(older, "code\r\n   \r\na\r\n").ok());
    EXPECT_EQ(read(older), (std::vector<OdbcRow>{{"   "}, {"a"}}));
    // The same rule with a tab delimiter: in a file of one column the line of three blanks is a
    // value and the empty line is NULL. In the two-column files tested earlier, such lines are
    // skipped.
    std::vector<OdbcRow> tabbed;
    ASSERT_TRUE(WriteFileAtomic(dir / "older.txt", "code\n   \n\na\n").ok());
    ASSERT_TRUE(ReadDelimitedFile(dir / "older.txt", "tab", [&](const OdbcRow& r) {
                    tabbed.push_back(r);
                    return true;
                }).ok());
    EXPECT_EQ(tabbed, (std::vector<OdbcRow>{{"   "}, {std::nullopt}, {"a"}}));
}

}  // namespace

namespace {

// Files as their writers wrote them, read by the ETL and by the grid's importer alike: a quoted
// field that never closes is no value made of the records after it, a UTF-8 byte order mark is no
// part of the first title, and the empty line of a file of one column is its NULL. Each reader
// gives the same rows, or the same refusal naming the line the field began on.
TEST(DelimitedFileReaders, BothReadersReadEveryFileAlike) {
    TempDir dir("velmora-readers-");
    // One file with what both readers must make of it. The reason in the last member covers stray
    // quotes as well as unclosed ones, and an empty reason means that both readers accept the
    // whole file.
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        std::vector<std::string> titles;
        std::vector<OdbcRow> rows;  // the rows the ETL reads around a broken or unclosed record
        std::string unclosed;       // why that record is no row ("" none), the grid refusing the file
    };
    const Case cases[] = {
        {"unclosed in a middle field", "mid.csv",
         "id,amount,born,name\n1,\"1.5,2024-02-01,Ada\n2,2.5,2024-02-02,Bob\n3,3.5,2024-02-03,Eve\n",
         {"id", "amount", "born", "name"},
         {},
         "line 2 of mid.csv opens a quoted value that never closes: its 3 lines to the end of the file are "
         "no row"},
        {"unclosed in the last field, rows before it", "last.csv",
         "id,amount,born,name\r\n1,1.5,2024-02-01,Ada\r\n2,2.5,2024-02-02,\"Bob\r\n3,3.5,2024-02-03,Eve",
         {"id", "amount", "born", "name"},
         {{"1", "1.5", "2024-02-01", "Ada"}},
         "line 3 of last.csv opens a quoted value that never closes: its 2 lines to the end of the file are "
         "no row"},
        {"unclosed on the last line", "one.dlm", "id;name\n1;\"Ada\n",
         {"id", "name"},
         {},
         "line 2 of one.dlm opens a quoted value that never closes: that line to the end of the file is no "
         "row"},
        {"a closed field over lines", "closed.csv", "id,name\n1,\"Ada\nLovelace\"\n2,Bob\n",
         {"id", "name"},
         {{"1", "Ada\nLovelace"}, {"2", "Bob"}},
         ""},
        {"a stray quote in the first field", "stray-first.csv",
         "id,amount,born,name\r\n\"1,1.5,2024-02-01,Ada\r\n2\"x,2.5,2024-02-02,Bob\r\n3,3.5,2024-02-03,Eve\r\n",
         {"id", "amount", "born", "name"},
         {{"3", "3.5", "2024-02-03", "Eve"}},
         "line 3, column 2 of stray-first.csv: the quote there closes a value opened on line 2 but text follows "
         "it where a separator or the line's end must: lines 2 to 3 are no row"},
        {"a stray quote in a middle field", "stray-mid.csv",
         "id,amount,born,name\n1,\"1.5,2024-02-01,Ada\n2,2.5 \"approx\",2024-02-02,Bob\n3,3.5,2024-02-03,Eve",
         {"id", "amount", "born", "name"},
         {{"3", "3.5", "2024-02-03", "Eve"}},
         "line 3, column 7 of stray-mid.csv: the quote there closes a value opened on line 2 but text follows "
         "it where a separator or the line's end must: lines 2 to 3 are no row"},
        {"a stray quote in the last field", "stray-last.csv",
         "id,amount,born,name\n1,1.5,2024-02-01,\"Ada\n2,2.5,2024-02-02,Bob 12\" tall\n3,3.5,2024-02-03,Eve\n"
         "4,4.5,2024-02-04,Dan\n",
         {"id", "amount", "born", "name"},
         {{"3", "3.5", "2024-02-03", "Eve"}, {"4", "4.5", "2024-02-04", "Dan"}},
         "line 3, column 24 of stray-last.csv: the quote there closes a value opened on line 2 but text follows "
         "it where a separator or the line's end must: lines 2 to 3 are no row"},
        {"text after a closing quote on its own line", "stray-one.dlm",
         "id;name\n1;\"\u0141ukasz\" Nowak\n2;Bob\n",
         {"id", "name"},
         {{"2", "Bob"}},
         "line 2, column 10 of stray-one.dlm: the quote there closes a value opened on that line but text "
         "follows it where a separator or the line's end must: that line is no row"},
        {"doubled quotes and a quoted line break", "doubled.csv",
         "id,name\r\n1,\"say \"\"hi\"\",\r\nthen\"\r\n2,\"\"\r\n3,\"\"\"\"\r\n",
         {"id", "name"},
         {{"1", "say \"hi\",\r\nthen"}, {"2", ""}, {"3", "\""}},
         ""},
        {"a byte order mark", "bom.csv", "\xEF\xBB\xBFid,name\r\n1,\xC3\x89mile\r\n",
         {"id", "name"},
         {{"1", "\xC3\x89mile"}},
         ""},
        // U+010A's low byte is a line feed's: a UTF-16 LE file read line by line splits it.
        {"UTF-16 LE by its mark", "le16.csv",
         Utf16("id,name\r\n1,\"\u0141ukasz\r\nNowak\"\r\n2,\u010Aa \U0001F600\r\n3,\"\"\r\n", true),
         {"id", "name"},
         {{"1", "\u0141ukasz\r\nNowak"}, {"2", "\u010Aa \U0001F600"}, {"3", ""}},
         ""},
        {"UTF-16 BE by its mark", "be16.dlm", Utf16("id;name\n1;\u0141ukasz\n2;\U0001F600", false),
         {"id", "name"},
         {{"1", "\u0141ukasz"}, {"2", "\U0001F600"}},
         ""},
        {"a stray quote in UTF-16", "stray16.csv",
         Utf16("id,name\n1,\"\u0141ukasz\" Nowak\n2,Bob\n", true),
         {"id", "name"},
         {{"2", "Bob"}},
         "line 2, column 10 of stray16.csv: the quote there closes a value opened on that line but text "
         "follows it where a separator or the line's end must: that line is no row"},
        {"one column's NULLs", "narrow.csv", "name\r\n\r\n\"\"\r\nx\r\n\r\n",
         {"name"},
         {{std::nullopt}, {""}, {"x"}, {std::nullopt}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extension stands for the delimiter: the third character from the end is "d" in .dlm,
        // read with semicolons, and "c" in .csv, read with commas.
        const std::string path = dir / c.name;
        ASSERT_TRUE(WriteFileAtomic(path, c.text).ok());
        // The ETL: the rows, and the unclosed field as a record that fails with its lines.
        std::vector<std::string> titles;
        std::vector<OdbcRow> rows;
        std::vector<std::string> refused;
        // This form takes three callbacks, for titles, rows and the reasons of refused records.
        // With the last one given, a broken record is reported there and the rows around it are
        // still delivered.
        const Status read = ReadDelimitedFile(
            path, c.name[std::string(c.name).size() - 3] == 'd' ? ";" : ",",
            [&](const std::vector<std::string>& t) {
                titles = t;
                return true;
            },
            [&](const OdbcRow& r, size_t) {
                rows.push_back(r);
                return true;
            },
            [&](const std::string& why) { refused.push_back(why); });
        // The read succeeds even when a record was refused, because the refusal has gone to its
        // callback.
        ASSERT_TRUE(read.ok()) << read.message();
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(rows, c.rows);
        // At most one refusal is expected for a file. The ETL names it by its full path and the
        // importer by the name it was given, so the expected text has its name replaced by the
        // path.
        EXPECT_EQ(refused,
                  c.unclosed.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{StringReplace(c.unclosed, c.name, path)});

        // The grid's importer: the same titles and rows, or a refusal that leaves the grid as it was.
        StringGrid grid(2, 2);
        // A known cell in a small grid, to show afterwards whether a refused import changed
        // anything.
        grid.SetCells(1, 1, "before");
        const Status imported = ImportDelimitedText(c.text, c.name, grid);
        // The importer is stricter than the ETL: one broken record refuses the whole file, even
        // where the ETL still delivers good rows from it.
        if (!c.unclosed.empty()) {
            EXPECT_EQ(imported.message(), c.unclosed + ".");
            EXPECT_EQ(grid.Cells(1, 1), "before");
            continue;
        }
        ASSERT_TRUE(imported.ok()) << imported.message();
        std::vector<std::string> gridTitles;
        // Starts at column 1, since column 0 holds no title from the file.
        for (int col = 1; col < grid.ColCount(); ++col) gridTitles.push_back(grid.Cells(col, 0));
        EXPECT_EQ(gridTitles, c.titles);
        std::vector<OdbcRow> gridRows;
        // Rebuilds the ETL's form of each row from the grid. NULL has to be taken from the cell's
        // mark, because the text alone cannot tell it from an empty or literal value.
        for (int row = 1; row < grid.RowCount(); ++row) {
            OdbcRow r;
            for (int col = 1; col < grid.ColCount(); ++col)
                r.push_back(grid.Mark(col, row) == CellMark::Null ? OdbcValue() : OdbcValue(grid.Cells(col, row)));
            gridRows.push_back(r);
        }
        EXPECT_EQ(gridRows, c.rows);
    }
}

// A file that is not what its byte order mark says, or whose mark names an encoding not read, is
// refused whole by both readers, naming why: no row of it is read as other characters.
TEST(DelimitedFileReaders, AnEncodingNotReadRefusesTheFile) {
    TempDir dir("velmora-encoding-");
    struct Case {
        const char* name;
        std::string text;
        std::string why;
    };
    // The UTF-32 mark begins with the same two bytes as the UTF-16 LE mark, so the longer one has
    // to be recognised first. Its length of 12 is passed because the text contains zero bytes. In
    // lone.csv the mark takes 2 bytes and the eleven characters 22, so the stray half starts at
    // byte 25, counted from 1. In cut.csv a single extra byte leaves the last character
    // incomplete.
    const Case cases[] = {
        {"utf32.csv", std::string("\xFF\xFE\0\0i\0\0\0d\0\0\0", 12),
         "its byte order mark says UTF-32, which is not read: save it as UTF-8 or UTF-16"},
        // "id\n1,x" then a second half of a pair alone.
        {"lone.csv", Utf16("id,name\n1,x", true) + std::string("\x00\xDC", 2),
         "it is UTF-16 LE by its byte order mark, but byte 25 is half of a surrogate pair without its other "
         "half"},
        {"cut.csv", Utf16("id,name\n1,x", false) + std::string("\x00", 1),
         "it is UTF-16 BE by its byte order mark, but ends inside a character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(WriteFileAtomic(path, c.text).ok());
        std::vector<OdbcRow> rows;
        const Status read = ReadDelimitedFile(path, ",", [&](const OdbcRow& r) {
            rows.push_back(r);
            return true;
        });
        // The reason is the same for both readers; only the text around it differs, with the ETL
        // giving the path and the importer the bare name.
        EXPECT_EQ(read.message(), "The flat file " + path + " cannot be read: " + c.why + ".");
        // Two of the files hold complete text before the fault, yet no row may be delivered: the
        // encoding is checked before the first record is handed over.
        EXPECT_TRUE(rows.empty());
        StringGrid grid(2, 2);
        grid.SetCells(1, 1, "before");
        EXPECT_EQ(ImportDelimitedText(c.text, c.name, grid).message(), std::string(c.name) + " cannot be read: " + c.why + ".");
        EXPECT_EQ(grid.Cells(1, 1), "before");
    }
}

// Without a place for the refusal, or where the unclosed field is the first line's, the read fails.
TEST(DelimitedFileReaders, AnUnclosedTitleOrNoOneToTellFailsTheRead) {
    TempDir dir("velmora-unclosed-");
    const std::string titles = dir / "titles.csv";
    // The quote opens in the title line and swallows the only record, which makes 2 lines. Without
    // titles there is nothing to read the records against.
    ASSERT_TRUE(WriteFileAtomic(titles, "id,\"name\n1,Ada\n").ok());
    // Accepts whatever row arrives, since only the Status matters here.
    const auto any = [](const OdbcRow&) { return true; };
    EXPECT_EQ(ReadDelimitedFile(titles, ",", any).message(),
              "The flat file " + titles + " cannot be read: line 1 of " + titles +
                  " opens a quoted value that never closes: its 2 lines to the end of the file are no row.");
    const std::string rows = dir / "rows.csv";
    ASSERT_TRUE(WriteFileAtomic(rows, "id,name\n1,\"Ada\n").ok());
    EXPECT_EQ(ReadDelimitedFile(rows, ",", any).message(),
              "The flat file " + rows + " cannot be read: line 2 of " + rows +
                  " opens a quoted value that never closes: that line to the end of the file is no row.");
}

}  // namespace
