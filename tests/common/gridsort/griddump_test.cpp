#include "common/gridsort/griddump.h"

#include <gtest/gtest.h>

namespace {

StringList Dumped(const StringGrid& g) {
    StringList lines;
    EXPECT_TRUE(GridDumpLines(g, lines).ok());
    return lines;
}

TEST(GridDumpLines, EveryCellOfEveryRowFollowedByATilde) {
    StringGrid g(3, 3);
    g.SetRows(0, {"", "h", "k"});
    g.SetRows(1, {"1", "v", ""});
    g.SetRows(2, {"2", "a b", "x y"});
    EXPECT_EQ(Dumped(g), (StringList{"~h~k~", "1~v~~", "2~a b~x y~"}));
    EXPECT_EQ(Dumped(StringGrid(2, 0)), StringList{});
}

// The result compare reads the dump's cells: each line one row, each "~" the end of one cell, a NULL
// apart from the text NULL. Two grids that differ give dumps that differ, cell for cell.
TEST(GridDumpLines, CellsComeBackApartWhateverTheyHold) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;  // one row of two cells
        bool nullFirst;                  // the first cell is the driver's NULL
        std::string line;
    };
    const Case cases[] = {
        {"control", {"a", "b"}, false, "1~a~b~"},
        {"a NULL", {"NULL", "b"}, true, "1~\\N~b~"},
        {"the text NULL", {"NULL", "b"}, false, "1~NULL~b~"},
        {"a ~ in the first cell", {"a~b", "c"}, false, "1~a\\x7Eb~c~"},
        {"a ~ in the second cell", {"a", "b~c"}, false, "1~a~b\\x7Ec~"},
        {"a line break", {"two\r\nlines", "c"}, false, "1~two\\r\\nlines~c~"},
        {"a backslash", {"C:\\N", "c"}, false, "1~C:\\\\N~c~"},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        StringGrid g(3, 2);
        g.SetRows(1, {"1", c.cells[0], c.cells[1]});
        if (c.nullFirst) g.SetMark(1, 1, CellMark::Null);
        const StringList dumped = Dumped(g);
        ASSERT_EQ(dumped.Count(), 2) << c.what;
        EXPECT_EQ(dumped[1], c.line) << c.what;
        lines.push_back(dumped[1]);
    }
    // No two of them alike.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j) EXPECT_NE(lines[i], lines[j]) << i << " " << j;
}

// The compare is handed what a saved result holds: a hidden column (the object window's load number)
// stays out, and a grid showing TEXT for its values is refused, since two different texts would
// compare equal.
TEST(GridDumpLines, ShownColumnsOnlyAndNoWordsStandingForValues) {
    StringGrid g(4, 2);
    g.SetRows(0, {"Sr#", "id", "note", ""});
    g.SetRows(1, {"1", "7", "first", "3"});
    g.SetColWidths(3, 0);
    EXPECT_EQ(Dumped(g), (StringList{"Sr#~id~note~", "1~7~first~"}));
    g.SetCells(2, 1, "TEXT");
    g.SetMark(2, 0, CellMark::StandIn);
    StringList lines{"stale"};
    const Status refused = GridDumpLines(g, lines);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(
        refused.message().rfind("Compare Result would write the words TEXT and IMAGE the grid shows for "
                                "the values of note",
                                0),
        0u);
    EXPECT_TRUE(lines.Empty());
}

}  // namespace
