// Print text of editors and grids cut into sheets: bands of over-wide lines, page ranges and copies,
// and a grid of more columns than the old limit of 258 printed without losing any.
#include "mainwindow/services/printing.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorPrintText, BandsByTheLongestLine) {
    struct Case {
        int longest;
        std::vector<int> bands;
    } cases[] = {{0, {2}}, {120, {120}}, {130, {120, 10}}};
    for (const Case& c : cases) {
        const PrintText t = EditorPrintText(StringList{"ab", std::string(c.longest, 'x')}, 120);
        EXPECT_EQ(t.bands, c.bands) << c.longest;
        EXPECT_EQ(t.textWidth, std::max(2, c.longest));
    }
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
        {{2, 3, 1, true}, {"Page: 2/5 H", "Page: 2/5 H", "Page: 3/5 H", "Page: 3/5 H"}},
        {{1, 1, 2, true}, {"Page: 1/5 H", "Page: 1/5 H", "Page: 1/5 H", "Page: 1/5 H"}},
        {{4, 5, 2, true},
         {"Page: 4/5 H", "Page: 4/5 H", "Page: 5/5 H", "Page: 5/5 H", "Page: 4/5 H", "Page: 4/5 H",
          "Page: 5/5 H", "Page: 5/5 H"}},
        {{4, 5, 2, false},
         {"Page: 4/5 H", "Page: 4/5 H", "Page: 4/5 H", "Page: 4/5 H", "Page: 5/5 H", "Page: 5/5 H",
          "Page: 5/5 H", "Page: 5/5 H"}},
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

TEST(GridPrintText, EveryColumnOfAWideGridReachesTheSheets) {
    const int columns = 300;
    StringGrid g(columns, 3);
    for (int c = 0; c < columns; ++c) {
        g.SetCells(c, 0, "h" + std::to_string(c));
        g.SetCells(c, 1, "v" + std::to_string(c));
        g.SetColWidths(c, 24);
    }
    const PrintText t = GridPrintText(g, 8, 120);
    ASSERT_EQ(t.lines.Count(), 4);
    const std::vector<StringList> sheets = PrintSheets(t, 60, {1, 1, 1, true});
    // The bands of the page put together give back each line whole.
    for (int line : {0, 2}) {
        std::string joined;
        for (const StringList& s : sheets) joined += s.LineOrEmpty(2 + line);
        EXPECT_EQ(joined, t.lines[line]);
        const std::string last = line == 0 ? "h299" : "v299";
        EXPECT_NE(joined.find(" | " + last), std::string::npos);
    }
}

}  // namespace
