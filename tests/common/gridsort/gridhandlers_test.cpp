// The shared title-row, type-ahead and layout handlers on a bare grid model.
#include "common/gridsort/gridhandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SearchGridByKey, StepsThroughTheRowsThatStartWithTheKey) {
    StringGrid grid(2, 5);
    const char* names[] = {"Name", "Adams", "Baker", " Brown", "Clark"};
    for (int r = 0; r < 5; ++r) grid.SetCells(1, r, names[r]);
    int position = 0;
    std::vector<int> topAt;  // the position each time the grid is asked to scroll to the top
    int downs = 0;
    auto top = [&] { topAt.push_back(position); };
    auto down = [&] { ++downs; };
    EXPECT_EQ(SearchGridByKey(grid, 1, position, 'b', 10, top, down), 2);
    EXPECT_EQ(SearchGridByKey(grid, 1, position, 'b', 10, top, down), 3);
    EXPECT_EQ(SearchGridByKey(grid, 1, position, 'b', 10, top, down), -1);
    // The position is raised past a miss, so the next search starts further down.
    EXPECT_EQ(position, 4);
    EXPECT_EQ(topAt, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(downs, 0);
}

TEST(SearchGridByKey, RowsFromHalfTheVisibleRowsOnScrollAndFixTheTitleRow) {
    StringGrid grid(2, 8);
    for (int r = 1; r < 8; ++r) grid.SetCells(1, r, r == 6 ? "match" : "x");
    grid.SetFixedRows(0);
    int position = 0, downs = 0;
    // Five visible rows: rows 3 (5 - 5 / 2) to 6 are examined past the half.
    EXPECT_EQ(SearchGridByKey(grid, 1, position, 'M', 5, {}, [&] { ++downs; }), 6);
    EXPECT_EQ(downs, 4);
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST(GridHeaderMouse, PressOnTheTitleRowUnfixesItAndADataRowFixesItAgain) {
    struct Step {
        void (*handler)(StringGrid&, int);
        int row;
        int fixedAfter;
    } steps[] = {
        {GridHeaderMouseDown, 2, 1},   // a press on a data row changes nothing
        {GridHeaderMouseDown, 0, 0},   // a press on the title row unfixes it
        {GridHeaderMouseUp, 0, 0},     // a release over the title row keeps it so
        {GridHeaderMouseMove, -1, 0},  // outside the cells nothing changes
        {GridHeaderMouseMove, 0, 0},  {GridHeaderMouseMove, 3, 1},  // over a data row the title row is
                                                                    // fixed again
        {GridHeaderMouseDown, 0, 0},  {GridHeaderMouseUp, -1, 0},  {GridHeaderMouseUp, 1, 1},
    };
    StringGrid grid(2, 5);
    grid.SetFixedRows(1);
    for (const Step& s : steps) {
        s.handler(grid, s.row);
        EXPECT_EQ(grid.FixedRows(), s.fixedAfter) << "row " << s.row;
    }
}

TEST(FitColumns, EachColumnTakesItsWidestCellTitlesIncluded) {
    StringGrid grid(4, 3);
    grid.SetRows(0, {"Sr#", "Name", "Notes", "x"});
    grid.SetRows(1, {"1", "ab", "first\nsecond", "p\nq"});
    grid.SetRows(2, {"2", "abc", "a long single line", ""});
    // The cell reaches the formula whole, line breaks included.
    const int total = FitColumns(grid, [](const std::string& cell) {
        return cell.find('\n') != std::string::npos ? 100 : static_cast<int>(cell.size()) * 10;
    });
    EXPECT_EQ(grid.ColWidths(0), 30);   // the title is wider than the row numbers
    EXPECT_EQ(grid.ColWidths(1), 40);   // so is "Name" than its cells
    EXPECT_EQ(grid.ColWidths(2), 180);  // the single line outgrows the cell of several lines
    EXPECT_EQ(grid.ColWidths(3), 100);
    EXPECT_EQ(total, 30 + 40 + 180 + 100);
}

TEST(FinishGridLayout, TitleRowCountAndWidths) {
    StringGrid grid(4, 1000);
    grid.SetCells(1, 1, "abc  ");
    grid.SetCells(2, 1, "x\ny\nz");
    grid.SetCells(3, 0, std::string(80, 'w'));
    grid.SetCells(3, 1, "x\ny");
    FinishGridLayout(grid, 0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 0), "Sr#");
    EXPECT_EQ(grid.ColWidths(0), 3 * 8 + 5);
    EXPECT_EQ(grid.ColWidths(1), 3 * 8 + 5);
    EXPECT_EQ(grid.ColWidths(2), 550);
    // A title wider than 550 keeps its width beside a cell of several lines below it.
    EXPECT_EQ(grid.ColWidths(3), 80 * 8 + 5);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    FinishGridLayout(grid, 7);
    EXPECT_EQ(grid.RowCount(), 7);
}

}  // namespace
