// Result files: the six formats over a grid with awkward cells, read back where the format allows.
#include "mainwindow/services/resultfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mainwindow/services/editorcommands.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

// Row 0 headings, column 0 row numbers, cells holding separators, quotes, line breaks and markup.
void FillAwkward(StringGrid& g) {
    g.SetColCount(4);
    g.SetRowCount(4);
    g.SetRows(0, {"", "name", "note", "amount"});
    g.SetRows(1, {"1", "a,b;c", "say \"hi\"", "10"});
    g.SetRows(2, {"2", "two\r\nlines", "tab\there", "<b>&</b>"});
    g.SetRows(3, {"3", "plain", "", "30"});
}

std::vector<std::string> Lines(const StringList& l) { return l.Lines(); }

TEST(ResultFileName, AppendsTheExtensionOnlyWhenMissing) {
    struct Case {
        std::string chosen;
        int index;
        std::string expected;
    } cases[] = {{"q1", 6, "q1.csv"},
                 {"q1.csv", 6, "q1.csv"},
                 {"Q1.CSV", 6, "Q1.CSV"},
                 {"result.htm", 4, "result.htm"},
                 {"result.htm", 1, "result.htm.tab"},
                 {"x", 5, "x.xls"},
                 {"x", 0, "x.htm"}};
    for (const Case& c : cases)
        EXPECT_EQ(ResultFileName(c.chosen, ResultFormatOfIndex(c.index)), c.expected) << c.chosen;
}

TEST(SaveSwitches, FromSqlSettingsByTypeCode) {
    StringList cust{"SYB", "a,b,c,d,e,f,g,h,T,F,T,T,x,y,z,1,2,3,4", "ORA", "a,b,c,d,e,f,g,h,F,T,F,F"};
    SaveSwitches syb = ReadSaveSwitches(&cust, "syb");
    EXPECT_TRUE(syb.rowNumbers);
    EXPECT_FALSE(syb.sqlText);
    EXPECT_TRUE(syb.serverInfo);
    EXPECT_TRUE(syb.headings);
    SaveSwitches sql = ReadSaveSwitches(&cust, "SQL");
    EXPECT_FALSE(sql.rowNumbers || sql.sqlText || sql.serverInfo || sql.headings);
    SaveSwitches none = ReadSaveSwitches(nullptr, "SYB");
    EXPECT_TRUE(none.headings);
    EXPECT_FALSE(none.rowNumbers || none.sqlText || none.serverInfo);
}

TEST(GridResultLines, HtmlWithoutSettingsEscapesAndLeavesColumnZeroOut) {
    StringGrid g;
    FillAwkward(g);
    StringList lines = GridResultLines(g, ResultFormat::Htm, SaveSwitches{}, {});
    std::vector<std::string> expected = {"<HTML>",
                                         "<HEAD>",
                                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                                         "charset=utf-8\">",
                                         "<TITLE> Query Result </TITLE>",
                                         "</HEAD>",
                                         "<BODY>",
                                         "<TABLE BORDER=1 CELLSPACING=2 CELLPADDING=0 >",
                                         "<TR>",
                                         "<TD>name</TD>",
                                         "<TD>note</TD>",
                                         "<TD>amount</TD>",
                                         "",
                                         "</TR>",
                                         "<TR>",
                                         "<TD>a,b;c</TD>",
                                         "<TD>say &quot;hi&quot;</TD>",
                                         "<TD>10</TD>",
                                         "</TR>",
                                         "<TR>",
                                         "<TD>two\r\nlines</TD>",
                                         "<TD>tab\there</TD>",
                                         "<TD>&lt;b&gt;&amp;&lt;/b&gt;</TD>",
                                         "</TR>",
                                         "<TR>",
                                         "<TD>plain</TD>",
                                         "<TD></TD>",
                                         "<TD>30</TD>",
                                         "</TR>",
                                         "</TABLE>",
                                         "</BODY>",
                                         "</HTML>"};
    EXPECT_EQ(Lines(lines), expected);
}

TEST(GridResultLines, InfoBlockAndRowNumbers) {
    StringGrid g(2, 2);
    g.SetRows(0, {"", "h"});
    g.SetRows(1, {"1", "v"});
    SaveSwitches s;
    s.rowNumbers = true;
    s.serverInfo = true;
    ResultInfo info{"prod1", "", "01/02/2026 10:00:00", {}};
    EXPECT_EQ(
        Lines(GridResultLines(g, ResultFormat::Csv, s, info)),
        (std::vector<std::string>{"DataSource: prod1   RunDate:01/02/2026 10:00:00", " ", ",h", "1,v"}));
    info.database = "master";
    EXPECT_EQ(
        GridResultLines(g, ResultFormat::Xls, s, info).Lines(),
        (std::vector<std::string>{"DataSource: prod1     Database: master   RunDate:01/02/2026 10:00:00",
                                  " ", "\th", "1\tv"}));
}

// An HTML result read back: the cells of every row, entities turned back into characters.
std::vector<std::vector<std::string>> HtmlRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t from = 0;
    for (size_t end = text.find("</TR>"); end != std::string::npos; end = text.find("</TR>", from)) {
        std::vector<std::string> cells;
        for (size_t at = text.find("<TD>", from); at != std::string::npos && at < end;
             at = text.find("<TD>", at + 1)) {
            std::string cell = text.substr(at + 4, text.find("</TD>", at) - at - 4);
            for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
                     {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
                for (size_t e = cell.find(entity); e != std::string::npos; e = cell.find(entity, e + 1))
                    cell.replace(e, entity.size(), ch);
            }
            cells.push_back(cell);
        }
        if (!cells.empty()) rows.push_back(cells);
        from = end + 5;
    }
    return rows;
}

// Each of the six formats written to a file and read back, cell for cell: the delimited ones through
// the grid import of File > Open, HTML by its cells.
TEST(ResultFiles, WriteAndReadBackEveryFormat) {
    const std::string dir = ::testing::TempDir() + "/resultfiles";
    std::filesystem::create_directories(dir);
    StringGrid g;
    FillAwkward(g);
    for (int index = 1; index <= 6; ++index) {
        const ResultFormat format = ResultFormatOfIndex(index);
        const std::string path = dir + "/r" + ResultExtension(format);
        ASSERT_TRUE(WriteResultFile(path, GridResultLines(g, format, SaveSwitches{}, {})).ok());
        std::string text;
        ASSERT_TRUE(ReadFileText(path, text).ok());
        if (format == ResultFormat::Htm) {
            const auto rows = HtmlRows(text);
            ASSERT_EQ(rows.size(), 4u);
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(rows[r], (std::vector<std::string>{g.Cells(1, r), g.Cells(2, r), g.Cells(3, r)}));
            continue;
        }
        StringGrid back(2, 2);
        ASSERT_TRUE(ImportDelimitedText(text, path, back).ok()) << path;
        ASSERT_EQ(back.RowCount(), 4) << path;
        ASSERT_EQ(back.ColCount(), 4) << path;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(back.Cells(0, r), std::to_string(r + 1)) << path;
            for (int col = 1; col < 4; ++col)
                EXPECT_EQ(back.Cells(col, r), g.Cells(col, r)) << path << " " << col << "," << r;
        }
    }
}

// The records of a text as a spreadsheet reads a delimited file (RFC 4180): a field that starts with
// a quote runs to the quote that closes it, "" inside it one quote; a line break outside quotes
// ends a record.
std::vector<std::vector<std::string>> Rfc4180Records(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false, fieldStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (c == separator) {
            records.back().emplace_back();
            fieldStart = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            records.emplace_back(1);
            fieldStart = true;
        } else {
            field += c;
            fieldStart = false;
        }
    }
    if (records.back() == std::vector<std::string>(1)) records.pop_back();
    return records;
}

// Values a spreadsheet misread in a tab or Excel file, and a blank-separated file that split "New
// York" and lost an empty value: each format's file holds them so that RFC 4180 reads them back as they
// are, one record a row without empty lines between, and File > Open gives the same cells, an empty
// text and a NULL each as they were.
TEST(ResultFiles, QuotedCellsReadBackAsTheyAre) {
    StringGrid g(5, 3);
    g.SetRows(0, {"", "note", "city", "empty", "last name"});
    g.SetRows(1, {"1", "\"quoted\" remark", "New York", "", "tab\there"});
    g.SetRows(2, {"2", "\"open remark", "two\r\nlines", "NULL", "O'Brien"});
    g.SetMark(3, 2, CellMark::Null);
    SaveSwitches switches;
    switches.headings = true;
    const std::vector<std::vector<std::string>> cells = {{"note", "city", "empty", "last name"},
                                                         {"\"quoted\" remark", "New York", "", "tab\there"},
                                                         {"\"open remark", "two\r\nlines", "", "O'Brien"}};
    for (ResultFormat format :
         {ResultFormat::Tab, ResultFormat::Xls, ResultFormat::Txt, ResultFormat::Csv, ResultFormat::Dlm}) {
        const std::string name = "r" + ResultExtension(format);
        const std::string text = GridResultLines(g, format, switches, {}).Text();
        EXPECT_EQ(Rfc4180Records(text, ImportSeparatorOf(name)), cells) << name << ":\n" << text;
        StringGrid back(2, 2);
        ASSERT_TRUE(ImportDelimitedText(text, name, back).ok()) << name;
        ASSERT_EQ(back.RowCount(), 3) << name;
        for (int r = 0; r < 3; ++r)
            for (int c = 1; c < 5; ++c) {
                EXPECT_EQ(back.Cells(c, r), g.Cells(c, r)) << name << " " << c << "," << r;
                EXPECT_EQ(back.Mark(c, r), g.Mark(c, r)) << name << " " << c << "," << r;
            }
    }
    EXPECT_EQ(Lines(GridResultLines(g, ResultFormat::Xls, switches, {})),
              (std::vector<std::string>{"note\tcity\tempty\tlast name",
                                        "\"\"\"quoted\"\" remark\"\tNew York\t\"\"\t\"tab\there\"",
                                        "\"\"\"open remark\"\t\"two\r\nlines\"\t\tO'Brien"}));
}

// An ".xls" file an earlier save wrote, an empty line after every record, reads as its records; a
// file of other names splits at its blanks as it stands, quotes and all.
TEST(ImportDelimitedText, EarlierExcelFilesAndOtherTexts) {
    StringGrid xls(2, 2);
    ASSERT_TRUE(ImportDelimitedText("id\tname\r\n\r\n1\tann\r\n\r\n2\tbob\r\n\r\n", "old.xls", xls).ok());
    ASSERT_EQ(xls.RowCount(), 3);
    EXPECT_EQ(xls.Rows(2), (std::vector<std::string>{"3", "2", "bob"}));
    StringGrid out(2, 2);
    ASSERT_TRUE(ImportDelimitedText("say \"hi there\n", "session.out", out).ok());
    EXPECT_EQ(out.Rows(0), (std::vector<std::string>{"1", "say", "\"hi", "there"}));
}

// A result without rows leaves the grid its titles and one empty row below them: every format
// writes the heading alone, as for a grid of titles only, and reads back no row.
TEST(GridResultLines, AResultWithoutRowsWritesItsHeadingAlone) {
    StringGrid empty(3, 2);
    empty.SetRows(0, {"Sr#", "id", "name"});
    StringGrid titlesOnly(3, 1);
    titlesOnly.SetRows(0, {"Sr#", "id", "name"});
    SaveSwitches switches;
    switches.headings = true;
    for (int index = 1; index <= 6; ++index) {
        const ResultFormat format = ResultFormatOfIndex(index);
        const StringList lines = GridResultLines(empty, format, switches, {});
        EXPECT_EQ(Lines(lines), Lines(GridResultLines(titlesOnly, format, switches, {})))
            << ResultExtension(format);
        if (format == ResultFormat::Htm) continue;
        StringGrid back(2, 2);
        ASSERT_TRUE(ImportDelimitedText(lines.Text(), "r" + ResultExtension(format), back).ok());
        EXPECT_EQ(back.RowCount(), 1) << ResultExtension(format);
    }
    EXPECT_EQ(Lines(GridResultLines(empty, ResultFormat::Csv, switches, {})),
              (std::vector<std::string>{"id,name"}));
    EXPECT_TRUE(ResultDataRows(empty).empty());
}

// No column limit: a result of 300 columns is saved and read back whole.
// The grid right-aligns integers in blanks so its columns line up; a file carries the values. The
// blanks go by the cell's mark, never by the text's look: a text that is blanks and digits stays.
TEST(GridResultLines, EveryFormatWritesValuesWithoutTheGridsPadding) {
    StringGrid g(6, 2);
    const std::vector<std::string> titles = {"", "id", "name", "total", "missing", "code"};
    const std::vector<std::string> cells = {"1", "       8780", "  indented text", "    -42", "NULL", "  42"};
    for (int c = 0; c < 6; ++c) {
        g.SetCells(c, 0, titles[c]);
        g.SetCells(c, 1, cells[c]);
    }
    g.SetMark(1, 1, CellMark::Padded);
    g.SetMark(3, 1, CellMark::Padded);
    const std::pair<ResultFormat, std::string> cases[] = {
        {ResultFormat::Csv, "8780,  indented text,-42,NULL,  42"},
        {ResultFormat::Dlm, "8780;  indented text;-42;NULL;  42"},
        {ResultFormat::Tab, "8780\t  indented text\t-42\tNULL\t  42"},
        {ResultFormat::Xls, "8780\t  indented text\t-42\tNULL\t  42"},
        {ResultFormat::Txt, "8780 \"  indented text\" -42 NULL \"  42\""},
        {ResultFormat::Htm, "<TD>8780</TD><TD>  indented text</TD><TD>-42</TD><TD>NULL</TD><TD>  42</TD>"},
    };
    SaveSwitches headings;
    headings.headings = true;
    for (const auto& [format, expected] : cases) {
        const StringList lines = GridResultLines(g, format, headings, {});
        std::string all;
        for (const std::string& l : lines) all += format == ResultFormat::Htm ? l : l + "\n";
        EXPECT_NE(all.find(expected), std::string::npos) << ResultExtension(format) << ": " << all;
        EXPECT_NE(all.find("total"), std::string::npos) << ResultExtension(format);
    }
    EXPECT_EQ(ExportedValue("   -", CellMark::None), "   -");
    EXPECT_EQ(ExportedValue("  42", CellMark::None), "  42");
    EXPECT_EQ(ExportedValue("   ", CellMark::Padded), "");
    EXPECT_EQ(ExportedValue("NULL", CellMark::Null), "");
}

TEST(ResultFiles, WideResultReadsBackWhole) {
    const int columns = 300;
    StringGrid g(columns, 2);
    for (int c = 0; c < columns; ++c) {
        g.SetCells(c, 0, "h" + std::to_string(c));
        g.SetCells(c, 1, "v;" + std::to_string(c));
    }
    StringGrid back(2, 2);
    ImportDelimitedText(GridResultLines(g, ResultFormat::Dlm, SaveSwitches{}, {}).Text(), "w.dlm", back);
    ASSERT_EQ(back.ColCount(), columns);
    EXPECT_EQ(back.Cells(columns - 1, 0), "h299");
    EXPECT_EQ(back.Cells(columns - 1, 1), "v;299");
}

// In the files the workbench writes, a line ending with the separator ends with a NULL field;
// titles are never NULL. In a text of another name the empty rest is no field.
TEST(ImportDelimitedText, FieldsEndingWithSeparatorAndALastFieldWithout) {
    StringGrid g(2, 2);
    ImportDelimitedText("a;b;\r\nc;d;\r\n", "r.dlm", g);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"1", "a", "b", ""}));
    EXPECT_EQ(g.Rows(1), (std::vector<std::string>{"2", "c", "d", "NULL"}));
    EXPECT_EQ(g.Mark(3, 1), CellMark::Null);
    EXPECT_EQ(g.Mark(3, 0), CellMark::None);
    StringGrid plain(2, 2);
    ImportDelimitedText("a;b\nc;d\n", "r.dlm", plain);
    EXPECT_EQ(plain.Rows(0), (std::vector<std::string>{"1", "a", "b"}));
    EXPECT_EQ(plain.Rows(1), (std::vector<std::string>{"2", "c", "d"}));
    StringGrid tabs(2, 2);
    ImportDelimitedText("a\tb\t\r\nc\td\t\r\n", "r.tab", tabs);
    EXPECT_EQ(tabs.Rows(1), (std::vector<std::string>{"2", "c", "d", "NULL"}));
    StringGrid other(2, 2);
    ImportDelimitedText("a b \r\nc d \r\n", "r.out", other);
    EXPECT_EQ(other.Rows(1), (std::vector<std::string>{"2", "c", "d"}));
}

// A NULL the workbench saved comes back a NULL, an empty text an empty text and the text 'NULL'
// that text, in every column (the last too); a saved page tells them apart as well.
TEST(ImportDelimitedText, NullsComeBackAsTheWorkbenchWroteThem) {
    StringGrid g(4, 3);
    g.SetRows(0, {"", "first", "middle", "last"});
    g.SetRows(1, {"1", "NULL", "", "NULL"});
    g.SetRows(2, {"2", "", "NULL", "NULL"});
    g.SetMark(1, 1, CellMark::Null);
    g.SetMark(3, 1, CellMark::Null);
    g.SetMark(2, 2, CellMark::Null);  // row 2's last cell is the text 'NULL'
    for (ResultFormat format :
         {ResultFormat::Csv, ResultFormat::Dlm, ResultFormat::Tab, ResultFormat::Xls, ResultFormat::Txt}) {
        const std::string name = "r" + ResultExtension(format);
        const std::string saved = GridResultLines(g, format, SaveSwitches{}, {}).Text();
        StringGrid back(2, 2);
        ImportDelimitedText(saved, name, back);
        for (int row : {1, 2})
            for (int col = 1; col < 4; ++col) {
                EXPECT_EQ(back.Cells(col, row), g.Cells(col, row)) << name << " " << col << "," << row;
                EXPECT_EQ(back.Mark(col, row), g.Mark(col, row)) << name << " " << col << "," << row;
            }
    }
    // A page tells them apart too: a NULL is an empty cell marked as one.
    using Cells = std::vector<std::string>;
    const Cells html = Lines(GridResultLines(g, ResultFormat::Htm, SaveSwitches{}, {}));
    const Cells row1(html.begin() + 13, html.begin() + 18);
    const Cells row2(html.begin() + 18, html.begin() + 23);
    EXPECT_EQ(row1, (Cells{"<TR>", "<TD class=\"null\"></TD>", "<TD></TD>", "<TD class=\"null\"></TD>",
                           "</TR>"}));
    EXPECT_EQ(row2, (Cells{"<TR>", "<TD></TD>", "<TD class=\"null\"></TD>", "<TD>NULL</TD>", "</TR>"}));
}

// A file of N records fills N rows, no empty one after them, with or without a last line break,
// and the titles stay fixed above the records; a grid that held more rows keeps none of them.
TEST(ImportDelimitedText, ARowPerRecordAndNoMore) {
    const struct {
        const char* text;
        const char* name;
        int rows;
    } cases[] = {
        {"id;name\r\n1;a\r\n2;b\r\n", "r.dlm", 3},
        {"id;name\r\n1;a\r\n2;b", "r.dlm", 3},
        {"id,name\n1,a\n", "r.csv", 2},
        {"id\tname\r\n1\ta\r\n", "r.tab", 2},
        {"id name\n1 a\n2 b\n3 c\n", "r.txt", 4},
        {"id;name\r\n", "r.dlm", 1},
        {"", "r.dlm", 1},
    };
    for (const auto& c : cases) {
        StringGrid g(2, 9);
        g.SetRows(8, {"old", "row"});
        ImportDelimitedText(c.text, c.name, g);
        EXPECT_EQ(g.RowCount(), c.rows) << c.name << " " << c.text;
        EXPECT_EQ(g.FixedRows(), c.rows > 1 ? 1 : 0) << c.name << " " << c.text;
        EXPECT_EQ(g.Cells(0, c.rows - 1), c.text[0] ? std::to_string(c.rows) : "") << c.name;
    }
}

// A 1 MB dump on one line, opened as a blank-separated file: 500,000 fields in one row. Filled cell
// by cell the packed row is rebuilt per field, which does not end within the test's time limit.
TEST(ImportDelimitedText, AOneMegabyteLineFillsOneRowWhole) {
    const int fields = 500000;
    std::string line;
    for (int i = 0; i < fields; ++i) line += std::to_string(i % 10) + " ";
    StringGrid g(5, 5);
    ImportDelimitedText(line, "dump.out", g);
    EXPECT_EQ(g.RowCount(), 1);
    ASSERT_EQ(g.ColCount(), fields + 1);
    EXPECT_EQ(g.Cells(0, 0), "1");
    for (int c : {1, 2, 10, 11, 79999, fields}) EXPECT_EQ(g.Cells(c, 0), std::to_string((c - 1) % 10)) << c;
}

TEST(PasteGridText, AnEightyThousandFieldLine) {
    const int fields = 80000;
    std::string line;
    for (int i = 0; i < fields; ++i) line += (i ? "\t" : "") + std::to_string(i);
    StringGrid g(3, 5);
    g.SetRows(1, {"keep", "me", "too"});
    PasteGridText(g, line);
    ASSERT_EQ(g.ColCount(), fields + 1);
    EXPECT_EQ(g.Cells(0, 0), "0");
    EXPECT_EQ(g.Cells(1, 0), "0");
    EXPECT_EQ(g.Cells(fields, 0), std::to_string(fields - 1));
    EXPECT_EQ(g.Rows(1)[1], "me");
    EXPECT_EQ(g.ColWidths(fields), 8 * 5 + 5);
}

TEST(ResultFiles, OverwriteLeavesNoTemporaryFile) {
    const std::string dir = ::testing::TempDir() + "/resultover";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WriteResultFile(dir + "/a.csv", StringList{"old"}).ok());
    ASSERT_TRUE(WriteResultFile(dir + "/a.csv", StringList{"new"}).ok());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir + "/a.csv", lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"new"});
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// A result saved over a link to a shared folder keeps the link, and a private result stays private.
TEST(ResultFiles, SaveFollowsALinkAndKeepsTheMode) {
    namespace fs = std::filesystem;
    const std::string dir = ::testing::TempDir() + "/resultlink";
    fs::remove_all(dir);
    fs::create_directories(dir + "/shared");
    ASSERT_TRUE(WriteResultFile(dir + "/shared/logins.csv", StringList{"old"}).ok());
    fs::permissions(dir + "/shared/logins.csv", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("shared/logins.csv", dir + "/logins.csv");
    ASSERT_TRUE(WriteResultFile(dir + "/logins.csv", StringList{"sa,0x0100abcd"}).ok());
    EXPECT_TRUE(fs::is_symlink(dir + "/logins.csv"));
    std::string text;
    ASSERT_TRUE(ReadFileText(dir + "/shared/logins.csv", text).ok());
    EXPECT_EQ(text, "sa,0x0100abcd\r\n");
    EXPECT_EQ(fs::status(dir + "/shared/logins.csv").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
