#include "platform/ui/stringgrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

TEST(StringGrid, AddressesColumnFirstWithTitlesAndNumbersAsData) {
    StringGrid grid(4, 3);
    grid.SetCells(0, 0, "#");
    grid.SetCells(1, 0, "name");
    grid.SetCells(0, 1, "1");
    grid.SetCells(2, 1, "x");
    grid[3][2] = "y";

    EXPECT_EQ(grid.Cells(2, 1), "x");
    EXPECT_EQ(grid.Cells(1, 2), "");
    EXPECT_TRUE(grid[3][2] == "y");
    EXPECT_EQ(std::string(grid[1][0]), "name");
    EXPECT_EQ(grid.Rows(1), (Cells{"1", "", "x", ""}));
    EXPECT_EQ(grid.Cols(0), (Cells{"#", "1", ""}));
    EXPECT_EQ(grid.Cells(-1, 0), "");
    EXPECT_EQ(grid.Cells(0, 99), "");
}

TEST(StringGrid, KeepsAnyBytesAndEmptyCellsBetweenFilledOnes) {
    StringGrid grid(5, 2);
    const std::string withNul("a\0b", 3);
    grid.SetRows(1, {"", withNul, "", "\xc3\xa9t\xc3\xa9", ""});
    EXPECT_EQ(grid.Cells(1, 1), withNul);
    EXPECT_EQ(grid.Cells(3, 1), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(grid.Cells(0, 1), "");
    grid.SetCells(3, 1, "");
    EXPECT_EQ(grid.Rows(1), (Cells{"", withNul, "", "", ""}));
    grid.SetCells(1, 1, "");
    EXPECT_EQ(grid.Rows(1), Cells(5));
}

TEST(StringGrid, CopiesACellWithinItsOwnRow) {
    StringGrid grid(3, 2);
    grid.SetRows(1, {"left", "middle"});
    grid.SetCells(2, 1, grid.CellView(0, 1));
    grid.SetCells(0, 1, grid.CellView(1, 1));
    EXPECT_EQ(grid.Rows(1), (Cells{"middle", "middle", "left"}));
}

TEST(StringGrid, SetRowsReplacesTheWholeRow) {
    StringGrid grid(4, 2);
    grid.SetRows(1, {"a", "b", "c", "d"});
    grid.SetRows(1, std::vector<std::string>{"z"});
    EXPECT_EQ(grid.Rows(1), (Cells{"z", "", "", ""}));
}

// A cell written just outside the counts is kept and shows once the count grows, as callers that
// write first and widen after rely on; a shrink drops what lies beyond, so grown rows start empty.
TEST(StringGrid, CellsOutsideTheCountsAreKeptUntilAShrink) {
    StringGrid grid(2, 2);
    grid.SetCells(2, 0, "y");
    grid.SetCells(1, 3, "late");
    EXPECT_EQ(grid.Cells(2, 0), "y");
    grid.SetColCount(3);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Rows(0), (Cells{"", "", "y"}));
    EXPECT_EQ(grid.Cells(1, 3), "late");

    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Cells(2, 0), "");
    EXPECT_EQ(grid.Cells(1, 3), "");
}

TEST(StringGrid, ResultGridsGrowInWholeSteps) {
    struct Case {
        int rowCount, wanted, expected;
    };
    for (const Case& c : {Case{2, 2, 2}, Case{2, 3, 1002}, Case{2, 1002, 1002}, Case{2, 1003, 2002},
                          Case{2002, 5000, 5002}, Case{10, 0, 10}}) {
        StringGrid grid(2, c.rowCount);
        grid.EnsureRows(c.wanted);
        EXPECT_EQ(grid.RowCount(), c.expected) << c.rowCount << " -> " << c.wanted;
    }
    StringGrid grid(2, 2);
    grid.EnsureRows(7, 5);
    EXPECT_EQ(grid.RowCount(), 7);
}

TEST(StringGrid, FixedCountsSwitchAtRunTimeAndStayBelowTheCounts) {
    StringGrid grid(3, 3);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    grid.SetFixedRows(0);
    EXPECT_EQ(grid.FixedRows(), 0);
    grid.SetFixedRows(1);
    EXPECT_EQ(grid.FixedRows(), 1);
    grid.SetFixedRows(7);
    EXPECT_EQ(grid.FixedRows(), 2);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.FixedRows(), 1);
    grid.SetColCount(1);
    EXPECT_EQ(grid.FixedCols(), 0);
    grid.SetRowCount(-4);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.FixedRows(), 0);
}

TEST(StringGrid, ColumnWidthsFollowTheCountAndTheDefault) {
    StringGrid grid(2, 2);
    EXPECT_EQ(grid.ColWidths(1), StringGrid::kDefaultColWidth);
    grid.SetColWidths(1, 120);
    grid.SetColCount(4);
    EXPECT_EQ(grid.ColWidths(1), 120);
    EXPECT_EQ(grid.ColWidths(3), StringGrid::kDefaultColWidth);
    grid.SetDefaultColWidth(34);
    EXPECT_EQ(grid.ColWidths(1), 34);
    grid.SetColCount(5);
    EXPECT_EQ(grid.ColWidths(4), 34);
}

TEST(StringGrid, ClearEmptiesCellsButKeepsTheShape) {
    StringGrid grid(3, 4);
    grid.SetFixedRows(2);
    grid.SetColWidths(2, 99);
    for (int r = 0; r < 4; ++r) grid.SetRows(r, {"a", "b", "c"});
    grid.ClearRow(1);
    EXPECT_EQ(grid.Rows(1), Cells(3));
    grid.ClearCol(2);
    EXPECT_EQ(grid.Cols(2), Cells(4));
    EXPECT_EQ(grid.Cells(1, 3), "b");
    grid.Clear();
    EXPECT_EQ(grid.Cells(0, 0), "");
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.ColWidths(2), 99);
}

struct Recorder : StringGridListener {
    std::vector<std::string> events;
    void GridCellsChanged(int c0, int r0, int c1, int r1) override {
        events.push_back("cells " + std::to_string(c0) + "," + std::to_string(r0) + " " +
                         std::to_string(c1) + "," + std::to_string(r1));
    }
    void GridCountsChanged(int oldCols, int oldRows) override {
        events.push_back("counts from " + std::to_string(oldCols) + "x" + std::to_string(oldRows));
    }
    void GridLookChanged() override { events.push_back("look"); }
};

TEST(StringGrid, ABatchIsAnnouncedOnceCountsFirst) {
    StringGrid grid(3, 2);
    Recorder rec;
    grid.AddListener(&rec);
    grid.BeginUpdate();
    for (int r = 1; r <= 2500; ++r) {
        grid.EnsureRows(r + 1);
        grid.SetCells(1, r, "v");
    }
    grid.SetFixedCols(0);
    grid.EndUpdate();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"counts from 3x2", "cells 0,1 2,3001", "look"}));

    rec.events.clear();
    grid.SetCells(2, 5, "w");
    EXPECT_EQ(rec.events, (std::vector<std::string>{"cells 2,5 2,5"}));
    grid.RemoveListener(&rec);
}

// Result grids hold hundreds of thousands of rows: the store must stay close to the text itself.
// A NULL and the text 'NULL' read alike; the mark tells them apart and belongs to its cell: it
// moves with the row, survives a neighbour's write and a narrower grid, and goes when the cell is
// written.
TEST(StringGrid, MarksBelongToTheirCells) {
    StringGrid grid(4, 4);
    const std::string_view row[] = {"1", "NULL", "NULL", "    42"};
    const CellMark marks[] = {CellMark::None, CellMark::Null, CellMark::None, CellMark::Padded};
    grid.SetRowCells(1, row, 4, marks);
    grid.SetRows(2, {"2", "", "b"});
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::tuple<int, int, std::string, CellMark>> cells;  // col, row, text, mark
    };
    const std::vector<Step> steps = {
        {"as set",
         [] {},
         {{1, 1, "NULL", CellMark::Null},
          {2, 1, "NULL", CellMark::None},
          {3, 1, "    42", CellMark::Padded},
          {1, 2, "", CellMark::None}}},
        {"a neighbour written",
         [&] { grid.SetCells(2, 1, "x"); },
         {{1, 1, "NULL", CellMark::Null}, {2, 1, "x", CellMark::None}, {3, 1, "    42", CellMark::Padded}}},
        {"rows moved",
         [&] {
             grid.ArrangeRows(1, {2, 1});
         },
         {{1, 2, "NULL", CellMark::Null},
          {3, 2, "    42", CellMark::Padded},
          {2, 1, "b", CellMark::None},
          {1, 1, "", CellMark::None}}},
        {"an empty cell marked", [&] { grid.SetMark(1, 1, CellMark::Null); }, {{1, 1, "", CellMark::Null}}},
        {"narrower",
         [&] { grid.SetColCount(2); },
         {{1, 2, "NULL", CellMark::Null}, {3, 2, "", CellMark::None}}},
        {"the cell written", [&] { grid.SetCells(1, 2, "NULL"); }, {{1, 2, "NULL", CellMark::None}}},
        {"rows left out are emptied",
         [&] { grid.ArrangeRows(1, {2}); },
         {{1, 1, "NULL", CellMark::None}, {1, 2, "", CellMark::None}}},
    };
    for (const Step& step : steps) {
        step.act();
        for (const auto& [col, r, text, mark] : step.cells) {
            EXPECT_EQ(grid.Cells(col, r), text) << step.what << " " << col << "," << r;
            EXPECT_EQ(grid.Mark(col, r), mark) << step.what << " " << col << "," << r;
        }
    }
}

// A grid built whole elsewhere is swapped in: cells, marks, counts and widths change places without a
// row written; each grid keeps its listeners (told once, counts first), its fixed counts (lowered
// below a smaller count) and its count of rows written.
TEST(StringGrid, SwapsCellsWithAGridBuiltElsewhere) {
    StringGrid shown(3, 2);
    shown.SetRows(1, {"old", "row"});
    shown.SetFixedRows(1);
    shown.SetFixedCols(2);
    StringGrid built(2, 3);
    const std::string_view row[] = {"1", "NULL"};
    const CellMark marks[] = {CellMark::None, CellMark::Null};
    built.SetRowCells(2, row, 2, marks);
    built.SetColWidths(1, 77);
    Recorder rec, other;
    shown.AddListener(&rec);
    built.AddListener(&other);
    const std::size_t shownWrites = shown.RowWrites(), builtWrites = built.RowWrites();

    shown.SwapCells(built);
    EXPECT_EQ(shown.ColCount(), 2);
    EXPECT_EQ(shown.RowCount(), 3);
    EXPECT_EQ(shown.Rows(2), (Cells{"1", "NULL"}));
    EXPECT_EQ(shown.Mark(1, 2), CellMark::Null);
    EXPECT_EQ(shown.Rows(1), (Cells{"", ""}));
    EXPECT_EQ(shown.ColWidths(1), 77);
    EXPECT_EQ(shown.FixedRows(), 1);
    EXPECT_EQ(shown.FixedCols(), 1);
    EXPECT_EQ(built.ColCount(), 3);
    EXPECT_EQ(built.RowCount(), 2);
    EXPECT_EQ(built.Rows(1), (Cells{"old", "row", ""}));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"counts from 3x2", "cells 0,0 1,2", "look"}));
    EXPECT_EQ(other.events, (std::vector<std::string>{"counts from 2x3", "cells 0,0 2,1", "look"}));
    EXPECT_EQ(shown.RowWrites(), shownWrites);
    EXPECT_EQ(built.RowWrites(), builtWrites);
    // Written afterwards, the swapped rows count as this grid's.
    shown.SetCells(0, 1, "x");
    EXPECT_EQ(shown.RowWrites(), shownWrites + 1);
    shown.RemoveListener(&rec);
    built.RemoveListener(&other);
}

// A copy holds the cells, marks and counts as they stood, and goes its own way after.
TEST(StringGrid, ACopyKeepsTheCellsAsTheyStood) {
    StringGrid grid(4, 3);
    grid.SetFixedCols(0);
    const std::string_view row[] = {"1", "NULL", "O'Neil\nline 2", "    42"};
    const CellMark marks[] = {CellMark::None, CellMark::Null, CellMark::None, CellMark::Padded};
    grid.SetRowCells(1, row, 4, marks);
    grid.SetRows(0, {"#Sr", "a", "b", "c"});
    grid.SetCells(1, 5, "kept beyond the count");
    StringGrid copy(1, 1);
    copy.SetCells(0, 0, "old");
    // In pieces, as a window takes it between its events.
    ASSERT_EQ(copy.CopyCellsFrom(grid, 0, 1), 1);
    ASSERT_EQ(copy.CopyCellsFrom(grid, 1, 5), 3);
    grid.SetCells(2, 1, "changed");
    grid.Clear();
    EXPECT_EQ(copy.ColCount(), 4);
    EXPECT_EQ(copy.RowCount(), 3);
    EXPECT_EQ(copy.FixedCols(), 0);
    EXPECT_EQ(copy.Rows(0), (std::vector<std::string>{"#Sr", "a", "b", "c"}));
    EXPECT_EQ(copy.Rows(1), (std::vector<std::string>{"1", "NULL", "O'Neil\nline 2", "    42"}));
    EXPECT_EQ(copy.Mark(1, 1), CellMark::Null);
    EXPECT_EQ(copy.Mark(2, 1), CellMark::None);
    EXPECT_EQ(copy.Mark(3, 1), CellMark::Padded);
    EXPECT_EQ(copy.Rows(2), (std::vector<std::string>{"", "", "", ""}));
    // Only what the counts hold is copied.
    copy.SetRowCount(6);
    EXPECT_EQ(copy.Cells(1, 5), "");
    // Rows of either offset size come over whole.
    StringGrid wide(3, 2);
    const std::string big(70000, 'x');
    const std::string_view cells[] = {"a", big, "z"};
    const CellMark bigMarks[] = {CellMark::None, CellMark::None, CellMark::Null};
    wide.SetRowCells(1, cells, 3, bigMarks);
    wide.SetRows(0, {"k", "v", "w"});
    StringGrid copied(1, 1);
    ASSERT_EQ(copied.CopyCellsFrom(wide, 0, 2), 2);
    EXPECT_EQ(copied.Rows(0), (std::vector<std::string>{"k", "v", "w"}));
    EXPECT_EQ(copied.Rows(1), (std::vector<std::string>{"a", big, "z"}));
    EXPECT_EQ(copied.Mark(2, 1), CellMark::Null);
}

TEST(StringGrid, StoresCellsCompactly) {
    const int rows = 100000, cols = 8;
    StringGrid grid(cols, 1);
    std::vector<std::string> row(cols, std::string(10, 'x'));
    for (int r = 0; r < rows; ++r) {
        grid.EnsureRows(r + 1);
        grid.SetRows(r, row);
    }
    double perCell = static_cast<double>(grid.MemoryBytes()) / (rows * cols) - 10.0;
    EXPECT_LT(perCell, 40.0);
    EXPECT_EQ(grid.Cells(7, rows - 1), std::string(10, 'x'));
}

// A fetched result's row as the SQL window lays it out: a row number, integers right-aligned (their
// blanks marked), text, a float, a date, a hash, a flag; about 110 bytes of text in 9 cells.
TEST(StringGrid, AResultRowCostsLittleBeyondItsText) {
    const int rows = 20000;
    const std::vector<std::string_view> cells = {
        "123456", "    123456", "    864192", "customer 123456", "41152.000000000001",
        "2026-05-04", "e10adc3949ba59abbe56e057f20f883e", "        56", "Y"};
    std::vector<CellMark> marks(cells.size(), CellMark::None);
    marks[1] = marks[2] = marks[7] = CellMark::Padded;
    StringGrid grid(static_cast<int>(cells.size()), rows);
    size_t text = 0;
    for (std::string_view c : cells) text += c.size();
    // Last row first, so the row table holds exactly `rows` entries.
    for (int r = rows - 1; r >= 0; --r)
        grid.SetRowCells(r, cells.data(), static_cast<int>(cells.size()), marks.data());
    const double table = static_cast<double>(rows) * sizeof(void*);
    const double beyondText = (static_cast<double>(grid.MemoryBytes()) - table) / rows - text;
    // Count, an end offset a cell, the marks and the allocator's header and rounding.
    EXPECT_LE(beyondText, 4 + 2 * 9 + 9 + 8 + 15);
    EXPECT_EQ(grid.Cells(5, rows - 1), "2026-05-04");
    EXPECT_EQ(grid.Mark(7, rows - 1), CellMark::Padded);
    EXPECT_EQ(grid.Mark(8, rows - 1), CellMark::None);
}

// Rows whose bytes pass what a short offset holds keep every cell and mark, and a row changed across
// that size reads back whole either way.
TEST(StringGrid, LongRowsKeepEveryCellAcrossTheOffsetSize) {
    struct Case {
        const char* what;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"just short", {65534, 1}},
        {"at the short size", {65530, 5}},
        {"one past it", {65535, 1}},
        {"one long cell between short ones", {3, 70000, 5}},
        {"many cells past it", std::vector<size_t>(40, 2000)},
    };
    for (const Case& c : cases) {
        StringGrid grid(static_cast<int>(c.sizes.size()) + 1, 2);
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.sizes.size(); ++i) texts.push_back(std::string(c.sizes[i], static_cast<char>('a' + i % 26)));
        texts.push_back("");
        std::vector<std::string_view> views(texts.begin(), texts.end());
        std::vector<CellMark> marks(views.size(), CellMark::None);
        marks.front() = CellMark::Null;
        marks.back() = CellMark::Message;
        grid.SetRowCells(1, views.data(), static_cast<int>(views.size()), marks.data());
        // Compared as a truth: a failure names the case, not 70,000 letters.
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(grid.Cells(static_cast<int>(i), 1) == texts[i]) << c.what << " cell " << i;
            EXPECT_EQ(grid.Mark(static_cast<int>(i), 1), marks[i]) << c.what << " cell " << i;
        }
        // The first cell cut short (the row's bytes fall below the short size, but for the widest
        // case), then made long: the other cells and the last mark stay.
        const int last = static_cast<int>(texts.size()) - 2;
        for (const std::string& first : {std::string("z"), std::string(70000, 'q')}) {
            grid.SetCells(0, 1, first);
            EXPECT_TRUE(grid.Cells(0, 1) == first) << c.what << " first cell of " << first.size();
            EXPECT_TRUE(grid.Cells(last, 1) == texts[last]) << c.what << " first cell of " << first.size();
            EXPECT_EQ(grid.Mark(last + 1, 1), CellMark::Message) << c.what;
        }
        EXPECT_EQ(grid.Mark(0, 1), CellMark::None) << c.what;
    }
}

}  // namespace
