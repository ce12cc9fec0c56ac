#include "platform/ui/gridcopy.h"

#include <gtest/gtest.h>

namespace {

// A copy pasted into a spreadsheet or read by DelimitedRecords gives back the cells: a value holding
// a tab, a line break or a quote is quoted as the tab file writes it; the rows a saved result leaves
// out (the run's own messages, the empty row under the titles of a result without rows) stay out.
TEST(GridRowsText, KeepsEachCellApartAndTakesTheResultRowsOnly) {
    StringGrid g(4, 6);
    g.SetRows(0, {"Sr#", "id", "note", "city"});
    g.SetRows(1, {"1", "7", "a\tb", "New York"});
    g.SetRows(2, {"2", "8", "two\r\nlines", "say \"hi\""});
    g.SetRows(3, {"", "(2 rows affected)", "", ""});
    g.SetMark(1, 3, CellMark::Message);
    g.SetRows(4, {"3", "9", "NULL", ""});
    g.SetMark(2, 4, CellMark::Null);
    const struct {
        GridRect rect;
        std::string text;
    } cases[] = {
        {{1, 0, 3, 2},
         "id\tnote\tcity\t\r\n7\t\"a\tb\"\tNew York\t\r\n8\t\"two\r\nlines\"\t\"say \"\"hi\"\"\"\t\r\n"},
        // The count the run wrote and the empty row are no rows of the result; a NULL copies empty.
        {{1, 2, 2, 5}, "8\t\"two\r\nlines\"\t\r\n9\t\t\r\n"},
        // A message picked alone is what was picked.
        {{1, 3, 1, 3}, "(2 rows affected)\t\r\n"},
    };
    for (const auto& c : cases) {
        const GridCopy copy = GridSelectionText(g, c.rect);
        EXPECT_TRUE(copy.refused.empty());
        EXPECT_EQ(copy.text, c.text) << c.rect.Top << "-" << c.rect.Bottom;
    }
}

// A result without rows copies its titles alone, not the empty row the grid keeps below them.
TEST(GridRowsText, AResultWithoutRowsCopiesItsTitles) {
    StringGrid g(3, 2);
    g.SetRows(0, {"Sr#", "id", "name"});
    EXPECT_EQ(GridSelectionText(g, {1, 0, 2, 1}).text, "id\tname\t\r\n");
}

}  // namespace
