#include "common/gridsort/griddump.h"

#include <gtest/gtest.h>

namespace {

TEST(GridDumpLines, EveryCellOfEveryRowFollowedByATilde) {
    StringGrid g(3, 3);
    g.SetRows(0, {"", "h", "k"});
    g.SetRows(1, {"1", "v", ""});
    g.SetRows(2, {"2", "a b", "x y"});
    EXPECT_EQ(GridDumpLines(g), (StringList{"~h~k~", "1~v~~", "2~a b~x y~"}));
    EXPECT_EQ(GridDumpLines(StringGrid(2, 0)), StringList{});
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
        const StringList dumped = GridDumpLines(g);
        ASSERT_EQ(dumped.Count(), 2) << c.what;
        EXPECT_EQ(dumped[1], c.line) << c.what;
        lines.push_back(dumped[1]);
    }
    // No two of them alike.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j) EXPECT_NE(lines[i], lines[j]) << i << " " << j;
}

}  // namespace
