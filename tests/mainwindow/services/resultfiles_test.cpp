// Result files: the six formats over a grid with awkward cells, read back where the format allows.
#include "mainwindow/services/resultfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/files.h"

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
                                  " ", "\th", "", "1\tv", ""}));
}

// Each delimited format written to a file and imported back gives the same cells, except where the
// format can carry no line break or tab (tab, Excel and blank files flatten them to a blank).
TEST(ResultFiles, WriteAndReadBackEveryDelimitedFormat) {
    const std::string dir = ::testing::TempDir() + "/resultfiles";
    std::filesystem::create_directories(dir);
    StringGrid g;
    FillAwkward(g);
    struct Case {
        ResultFormat format;
        bool flattens;
    } cases[] = {{ResultFormat::Csv, false}, {ResultFormat::Dlm, false}, {ResultFormat::Tab, true}};
    for (const Case& c : cases) {
        const std::string path = dir + "/r" + ResultExtension(c.format);
        ASSERT_TRUE(WriteResultFile(path, GridResultLines(g, c.format, SaveSwitches{}, {})).ok());
        std::string text;
        ASSERT_TRUE(ReadFileText(path, text).ok());
        StringGrid back(2, 2);
        ImportDelimitedText(text, path, back);
        ASSERT_EQ(back.RowCount(), 5) << path;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(back.Cells(0, r), std::to_string(r + 1));
            for (int col = 1; col < 4; ++col) {
                std::string want = g.Cells(col, r);
                if (c.flattens)
                    for (char& ch : want)
                        if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
                // An empty last cell leaves no text after the last separator.
                if (want.empty() && col == 3) continue;
                EXPECT_EQ(back.Cells(col, r), want) << path << " " << col << "," << r;
            }
        }
    }
}

TEST(ImportDelimitedText, FieldsEndingWithSeparatorAndALastFieldWithout) {
    StringGrid g(2, 2);
    ImportDelimitedText("a;b;\r\nc;d;\r\n", "r.dlm", g);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"1", "a", "b"}));
    EXPECT_EQ(g.Rows(1), (std::vector<std::string>{"2", "c", "d"}));
    EXPECT_EQ(g.Rows(2), (std::vector<std::string>{"", "", ""}));
    ImportDelimitedText("a;b\nc;d\n", "r.dlm", g);
    EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"1", "a", "b"}));
    EXPECT_EQ(g.Rows(1), (std::vector<std::string>{"2", "c", "d"}));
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

}  // namespace
