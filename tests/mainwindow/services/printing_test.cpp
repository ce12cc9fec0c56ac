// Print text of editors and grids cut into sheets: bands of over-wide lines, page ranges and copies,
// and a grid of more columns than the old limit of 258 printed without losing any.
#include "mainwindow/services/printing.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text/strings.h"
#include "platform/text/textformat.h"

namespace {

// A line as the sheets of one page show it put together: every band after the first without the
// lead it starts with.
std::string Joined(const std::vector<StringList>& sheets, int line, int lead) {
    std::string joined;
    for (size_t k = 0; k < sheets.size(); ++k) {
        const std::string part = sheets[k].LineOrEmpty(line);
        joined += k == 0 ? part : CharacterSlice(part, lead, CharacterCount(part));
    }
    return joined;
}

TEST(EditorPrintText, BandsByTheLongestLine) {
    struct Case {
        int longest;
        std::vector<int> bands;
    } cases[] = {{0, {2}}, {120, {120}}, {130, {120, 10}}, {240, {120, 120}}, {300, {120, 120, 60}}};
    for (const Case& c : cases) {
        const PrintText t = EditorPrintText(StringList{"ab", std::string(c.longest, 'x')}, 120);
        EXPECT_EQ(t.bands, c.bands) << c.longest;
        EXPECT_EQ(t.textWidth, std::max(2, c.longest));
    }
}

TEST(EditorPrintText, CountsCharactersNotBytes) {
    // 120 accented letters, one with a combining accent: one band, cut nowhere.
    const std::string line = std::string("e\xcc\x81") + [] {
        std::string s;
        for (int i = 0; i < 119; ++i) s += "\xc3\xa9";
        return s;
    }();
    PrintText t = EditorPrintText(StringList{line}, 120);
    EXPECT_EQ(t.bands, std::vector<int>{120});
    EXPECT_EQ(t.textWidth, 120);
    t = EditorPrintText(StringList{line}, 50);
    const std::vector<StringList> sheets = PrintSheets(t, 10, {1, 1, 1, true});
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0][2].substr(0, 3), "e\xcc\x81");
    EXPECT_EQ(sheets[0][2] + sheets[1][2] + sheets[2][2], line);
}

TEST(PrintSheets, RangesCopiesAndBands) {
    StringList lines;
    for (int i = 0; i < 10; ++i) lines.Add("line" + std::to_string(i) + std::string(126, '.') + "end");
    PrintText t = EditorPrintText(lines, 120);
    t.header = "H";
    // Two lines a page: five pages, two sheets (bands) each.
    struct Case {
        PrintRange range;
        std::vector<std::string> pages;  // line 0 of every sheet, in order
    } cases[] = {
        {{2, 3, 1, true},
         {"Page: 2/5 Band: 1/2 H", "Page: 2/5 Band: 2/2 H", "Page: 3/5 Band: 1/2 H",
          "Page: 3/5 Band: 2/2 H"}},
        {{1, 1, 2, true},
         {"Page: 1/5 Band: 1/2 H", "Page: 1/5 Band: 2/2 H", "Page: 1/5 Band: 1/2 H",
          "Page: 1/5 Band: 2/2 H"}},
        {{4, 5, 2, true},
         {"Page: 4/5 Band: 1/2 H", "Page: 4/5 Band: 2/2 H", "Page: 5/5 Band: 1/2 H",
          "Page: 5/5 Band: 2/2 H", "Page: 4/5 Band: 1/2 H", "Page: 4/5 Band: 2/2 H",
          "Page: 5/5 Band: 1/2 H", "Page: 5/5 Band: 2/2 H"}},
        {{4, 5, 2, false},
         {"Page: 4/5 Band: 1/2 H", "Page: 4/5 Band: 2/2 H", "Page: 4/5 Band: 1/2 H",
          "Page: 4/5 Band: 2/2 H", "Page: 5/5 Band: 1/2 H", "Page: 5/5 Band: 2/2 H",
          "Page: 5/5 Band: 1/2 H", "Page: 5/5 Band: 2/2 H"}},
    };
    for (const Case& c : cases) {
        const std::vector<StringList> sheets = PrintSheets(t, 2, c.range);
        std::vector<std::string> heads;
        for (const StringList& s : sheets) heads.push_back(s[0]);
        EXPECT_EQ(heads, c.pages) << c.range.from << "-" << c.range.to << " x" << c.range.copies;
    }
    const std::vector<StringList> sheets = PrintSheets(t, 2, {1, 1, 1, true});
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0][2], lines[0].substr(0, 120));
    EXPECT_EQ(sheets[1][2], lines[0].substr(120));
}

TEST(PrintSheets, AHeaderWiderThanThePageGoesOnOnTheNextLine) {
    PrintText t = EditorPrintText(StringList{"a"}, 20);
    t.header = "Server: abcdefghijklmnopqrstu";
    const StringList sheet = PrintSheets(t, 5, {1, 1, 1, true}).at(0);
    EXPECT_EQ(sheet[0], "Page: 1/1 Server: ab");
    EXPECT_EQ(sheet[1], "cdefghijklmnopqrstu");
    EXPECT_EQ(sheet[2], "a");
}

TEST(GridPrintText, EveryColumnOfAWideGridReachesTheSheets) {
    const int columns = 300;
    StringGrid g(columns, 3);
    for (int c = 0; c < columns; ++c) {
        g.SetCells(c, 0, "h" + std::to_string(c));
        g.SetCells(c, 1, "v" + std::to_string(c));
        g.SetColWidths(c, 24);
    }
    // Row 2 was never written: it is no row of the print.
    const PrintText t = GridPrintText(g, 120);
    ASSERT_EQ(t.lines.Count(), 3);
    const std::vector<StringList> sheets = PrintSheets(t, 60, {1, 1, 1, true});
    // The bands of the page put together give back each line whole.
    for (int line : {0, 2}) {
        const std::string joined = Joined(sheets, 2 + line, t.lead);
        EXPECT_EQ(joined, t.lines[line]);
        const std::string last = line == 0 ? "h299" : "v299";
        EXPECT_NE(joined.find(" | " + last), std::string::npos);
    }
}

// A result without rows prints its titles alone: the empty row the grid keeps below them is none.
TEST(GridPrintText, AResultWithoutRowsPrintsItsTitlesAlone) {
    StringGrid g(3, 2);
    g.SetRows(0, {"Sr#", "id", "name"});
    const PrintText t = GridPrintText(g, 120);
    ASSERT_EQ(t.lines.Count(), 2);
    EXPECT_NE(t.lines[0].find("name"), std::string::npos);
    EXPECT_EQ(t.lines[1].find_first_not_of('-'), std::string::npos);
}

// A column the grid hides (width 0: the object window's load number) is none of the print's.
TEST(GridPrintText, AHiddenColumnIsNotPrinted) {
    StringGrid g(4, 2);
    g.SetRows(0, {"Sr#", "id", "name", "load"});
    g.SetRows(1, {"1", "7", "ann", "hidden_load_row"});
    g.SetColWidths(3, 0);
    const PrintText t = GridPrintText(g, 120);
    ASSERT_EQ(t.lines.Count(), 3);
    EXPECT_NE(t.lines[2].find("ann"), std::string::npos);
    for (const std::string& line : t.lines) {
        EXPECT_EQ(line.find("load"), std::string::npos) << line;
        EXPECT_EQ(line.find("hidden_load_row"), std::string::npos) << line;
    }
}

TEST(GridPrintText, BandsHoldWholeCellsAndNoneIsWiderThanThePage) {
    StringGrid g(7, 4);
    for (int c = 0; c < 7; ++c) {
        g.SetCells(c, 0, "T\xc3\xaft" + std::to_string(c));
        g.SetColWidths(c, 64 + 48 * c);
        for (int r = 1; r < 4; ++r)
            g.SetCells(c, r, "\xc3\x89t\xc3\xa9\xc3\xa9" + std::to_string(c * 10 + r));
    }
    g.SetCells(4, 2, std::string(130, 'w') + "\xc3\xbc");  // longer than the page
    g.SetCells(2, 3, "\xc3\xa9" + std::string(40, 'x'));   // longer than the others of its column
    const int page = 60;
    const PrintText t = GridPrintText(g, page);
    int covered = 0;
    for (size_t k = 0; k < t.bands.size(); ++k) {
        EXPECT_GT(t.bands[k], 0);
        EXPECT_LE(t.bands[k] + (k == 0 ? 0 : t.lead), page);
        covered += t.bands[k];
    }
    for (const std::string& line : t.lines) EXPECT_LE(CharacterCount(line), covered);
    // Rows line up: every line has its cell separators at the heading's places.
    auto separators = [](const std::string& line) {
        std::vector<int> at;
        const std::vector<size_t> starts = CharacterStarts(line);
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            if (line[starts[i]] == '|') at.push_back(static_cast<int>(i));
        return at;
    };
    for (int r = 2; r < t.lines.Count(); ++r)
        EXPECT_EQ(separators(t.lines[r]), separators(t.lines[0])) << r;
    // A band starts at a cell's edge, never inside one.
    int start = 0;
    for (size_t k = 0; k + 1 < t.bands.size(); ++k) {
        start += t.bands[k];
        EXPECT_EQ(CharacterSlice(t.lines[0], start, 3), " | ") << k;
    }

    const std::vector<StringList> sheets = PrintSheets(t, 60, {1, 1, 1, true});
    ASSERT_EQ(sheets.size(), t.bands.size());
    for (int line = 0; line < t.lines.Count(); ++line)
        EXPECT_EQ(Joined(sheets, 2 + line, t.lead), t.lines[line]);
    // Every cell is whole on one sheet, the long one over the lines of its row.
    for (int c = 0; c < 7; ++c)
        for (int r = 1; r < 4; ++r) {
            const std::string cell = g.Cells(c, r);
            if (CharacterCount(cell) > page) continue;
            bool whole = false;
            for (const StringList& s : sheets)
                for (const std::string& l : s) whole = whole || l.find(cell) != std::string::npos;
            EXPECT_TRUE(whole) << cell;
        }
}

// A column wider than a band is wrapped within its band: no sheet starts in the middle of a cell, the
// cell's text goes on over the lines below its row, and the row's number stands beside its first
// line on every sheet.
TEST(GridPrintText, AWideColumnWrapsWithinItsBand) {
    StringGrid g(3, 3);
    g.SetRows(0, {"#", "id", "note"});
    const std::string note = std::string(246, 'a') + "end.";
    g.SetRows(1, {"1", "7", note});
    g.SetRows(2, {"2", "8", "short"});
    for (int c = 0; c < 3; ++c) g.SetColWidths(c, 16);
    const PrintText t = GridPrintText(g, 120);
    for (const std::string& line : t.lines) EXPECT_LE(CharacterCount(line), 120) << line;
    ASSERT_EQ(t.bands.size(), 1u);
    const std::vector<StringList> sheets = PrintSheets(t, 60, {1, 1, 1, true});
    ASSERT_EQ(sheets.size(), 1u);
    // The heading, the dashes, then the first row over three lines, the second on one.
    ASSERT_EQ(t.lines.Count(), 2 + 3 + 1);
    EXPECT_EQ(t.lines[2].substr(0, 14), " | 1   | 7    ");
    EXPECT_EQ(t.lines[3].substr(0, 14), " |     |      ");
    std::string joined;
    for (int i = 2; i < 5; ++i) joined += Trim(t.lines[i].substr(t.lines[i].rfind(" | ") + 3));
    EXPECT_EQ(joined, note);
    EXPECT_EQ(t.lines[5].substr(0, 14), " | 2   | 8    ");
}

// A printed column is as wide as its title and its longest cell, not as its pixels on the screen: a
// small result with wide screen columns prints on one sheet.
TEST(GridPrintText, AColumnIsAsWideAsWhatItHolds) {
    StringGrid g(4, 3);
    g.SetRows(0, {"Sr#", "name", "city", "qty"});
    g.SetRows(1, {"1", "Anna Berger", "Rome", "3"});
    g.SetRows(2, {"2", "Bo", "Oslo", "12"});
    for (int c = 0; c < 4; ++c) g.SetColWidths(c, 550);
    const PrintText t = GridPrintText(g, 120);
    EXPECT_EQ(t.lines[0], " | Sr#   | name          | city   | qty  ");
    EXPECT_EQ(t.bands.size(), 1u);
    EXPECT_EQ(PrintSheets(t, 60, {1, 1, 1, true}).size(), 1u);
}

}  // namespace

// A grid's titles and their rule head every sheet, not the first page's alone, and the sheets of a
// page's bands are numbered apart: 100 rows at 30 lines a sheet, narrow and wide.
TEST(PrintSheets, EverySheetOfAGridStartsWithItsTitles) {
    struct Case {
        const char* name;
        int width;  // of the id and note columns
        size_t bands;
    } cases[] = {{"narrow", 10, 1}, {"wide", 70, 2}};
    for (const Case& c : cases) {
        StringGrid g(3, 101);
        g.SetRows(0, {"#", "id", "note"});
        for (int r = 1; r <= 100; ++r)
            g.SetRows(r,
                      {std::to_string(r), "id" + std::string(c.width - 6, '0') + std::to_string(1000 + r),
                       std::string(c.width - 4, 'n') + std::to_string(1000 + r)});
        PrintText t = GridPrintText(g, 120);
        t.header = "H";
        const int pages = PageCount(t, 30);
        EXPECT_EQ(pages, 4) << c.name;  // 28 rows under the titles of each sheet
        const std::vector<StringList> sheets = PrintSheets(t, 30, {1, pages, 1, true});
        ASSERT_EQ(sheets.size(), static_cast<size_t>(pages) * c.bands) << c.name;
        std::vector<std::string> numbers;
        int rows = 0;
        for (size_t k = 0; k < sheets.size(); ++k) {
            const StringList& sheet = sheets[k];
            numbers.push_back(sheet[0]);
            const size_t band = k % c.bands;
            // The band's own part of the titles and of the rule.
            EXPECT_NE(sheet[2].find(band == 0 ? "| id" : "| note"), std::string::npos)
                << c.name << " " << k;
            EXPECT_EQ(Trim(sheet[3]).find_first_not_of('-'), std::string::npos) << c.name << " " << k;
            if (band == 0)
                for (int i = 4; i < sheet.Count(); ++i) rows += sheet[i].find(" | id") != std::string::npos;
        }
        EXPECT_EQ(rows, 100) << c.name;
        const std::set<std::string> distinct(numbers.begin(), numbers.end());
        EXPECT_EQ(distinct.size(), sheets.size()) << c.name;
        if (c.bands == 2) EXPECT_EQ(numbers[3], "Page: 2/4 Band: 2/2 H");
    }
}
