#include "common/gridsort/gridsort.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <optional>

namespace {

// Rows given as cells from column 1 on; column 0 gets the row numbers, row 0 the titles.
void Fill(StringGrid& grid, const std::vector<std::vector<std::string>>& rows) {
    grid.SetColCount(static_cast<int>(rows[0].size()) + 1);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int c = 1; c < grid.ColCount(); ++c) grid.SetCells(c, 0, "T" + std::to_string(c));
    for (size_t r = 0; r < rows.size(); ++r) {
        grid.SetCells(0, static_cast<int>(r) + 1, std::to_string(r + 1));
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCells(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }
}

std::vector<std::string> Column(const StringGrid& grid, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < grid.RowCount(); ++r) out.push_back(grid.Cells(col, r));
    return out;
}

void SortBy(StringGrid& grid, SortableGridState& state, int col, GridSortOptions options = {}) {
    bool ok = false;
    RememberGridCell(state, col, 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(SortGridByColumn(grid, state, options));
}

}  // namespace

TEST(SortGridByColumn, AscendingThenDescendingThenAscendingOnAnotherColumn) {
    StringGrid grid;
    Fill(grid, {{"b", "2"}, {"c", "1"}, {"a", "3"}});
    SortableGridState state;
    SortBy(grid, state, 1);
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
    SortBy(grid, state, 1);
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(state.SortToggle, 0);
    SortBy(grid, state, 2);
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(SortGridByColumn, TheStateIsSharedByTheGridsOfOneWindow) {
    StringGrid one, two;
    Fill(one, {{"b"}, {"a"}});
    Fill(two, {{"x"}, {"y"}});
    SortableGridState state;
    SortBy(one, state, 1);
    SortBy(one, state, 1);
    SortBy(two, state, 1);  // ascending again: the window's toggle decides
    EXPECT_EQ(Column(two, 1), (std::vector<std::string>{"x", "y"}));
}

TEST(SortGridByColumn, KeysIgnoreCaseAndEqualKeysFollowTheirRowTexts) {
    StringGrid grid;
    Fill(grid, {{"b", "second"}, {"B", "first"}, {"a", "z"}});
    SortableGridState state;
    SortBy(grid, state, 1);
    // b and B tie; their row texts, old row number first, put row 1 before row 2.
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"a", "b", "B"}));

    StringGrid tens;
    std::vector<std::vector<std::string>> rows(10, {"k", "x"});
    rows[8] = {"k", "nine"};
    rows[9] = {"k", "ten"};
    Fill(tens, rows);
    SortableGridState s2;
    SortBy(tens, s2, 1);
    // Old row numbers compare as text: "10" before "2" .. "9".
    EXPECT_EQ(tens.Cells(2, 2), "ten");
    EXPECT_EQ(tens.Cells(2, 10), "nine");
}

TEST(SortGridByColumn, CellsStayInTheirColumnsWhateverTheyHold) {
    StringGrid grid;
    Fill(grid, {{"b", "", "keep"}, {"a@x", "two\r\nlines", "mail@host"}});
    SortableGridState state;
    SortBy(grid, state, 1);
    EXPECT_EQ(grid.Rows(1), (std::vector<std::string>{"1", "a@x", "two\r\nlines", "mail@host"}));
    // An empty cell stays empty (a save writes what the result held); the next column keeps its text.
    EXPECT_EQ(grid.Rows(2), (std::vector<std::string>{"2", "b", "", "keep"}));
}

// One table per column kind: numbers by value, dates and times in time order, text without regard to
// case; NULLs together before every value, and cells of a number or date column that are none after
// the values. The rows move whole: texts, empty cells and marks come along unchanged.
TEST(SortGridByColumn, ByTheColumnsKind) {
    const std::optional<std::string> null;
    struct Case {
        SortKind kind;
        std::vector<std::optional<std::string>> keys;
        std::vector<std::string> ascending;  // the keys after the sort, NULL as "NULL"
    };
    const Case cases[] = {
        {SortKind::Number,
         {"      7", "     -5", "     12", null, "    -50", "3.50", "1.5E+2", "0.125", "Rows Affected: 3"},
         {"NULL", "    -50", "     -5", "0.125", "3.50", "      7", "     12", "1.5E+2",
          "Rows Affected: 3"}},
        {SortKind::Number,
         {"123456789012345678901234567890", "123456789012345678901234567891", "-0.000", "0"},
         {"-0.000", "0", "123456789012345678901234567890", "123456789012345678901234567891"}},
        {SortKind::Date,
         {"2026-01-02 10:00:00", "2025-12-31", null, "2026-01-02 09:59:59.5", "2026-01-02 09:59:59.25",
          "1999-07-04 00:00:00.000"},
         {"NULL", "1999-07-04 00:00:00.000", "2025-12-31", "2026-01-02 09:59:59.25",
          "2026-01-02 09:59:59.5", "2026-01-02 10:00:00"}},
        {SortKind::Date, {"10:30:00", "9:05:00", "23:59:59.9"}, {"9:05:00", "10:30:00", "23:59:59.9"}},
        {SortKind::Text, {"b", null, "NULL", "A", "c"}, {"NULL", "A", "b", "c", "NULL"}},
    };
    for (const Case& c : cases) {
        StringGrid grid;
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < c.keys.size(); ++i)
            rows.push_back({c.keys[i].value_or("NULL"), "", "r" + std::to_string(i)});
        Fill(grid, rows);
        for (size_t i = 0; i < c.keys.size(); ++i)
            if (!c.keys[i]) grid.SetMark(1, static_cast<int>(i) + 1, CellMark::Null);
        grid.SetMark(3, 1, CellMark::Padded);
        SortableGridState state;
        GridSortOptions options;
        options.kinds = {SortKind::Text, c.kind};
        SortBy(grid, state, 1, options);
        SCOPED_TRACE(c.ascending.front());
        EXPECT_EQ(Column(grid, 1), c.ascending);
        for (int r = 1; r < grid.RowCount(); ++r) {
            const size_t was = static_cast<size_t>(std::stoi(grid.Cells(3, r).substr(1)));
            EXPECT_EQ(grid.Mark(1, r) == CellMark::Null, !c.keys[was]) << r;
            EXPECT_EQ(grid.Mark(3, r) == CellMark::Padded, was == 0) << r;
            EXPECT_EQ(grid.Cells(2, r), "") << r;
        }
        // Descending is the exact reverse.
        SortBy(grid, state, 1, options);
        std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(Column(grid, 1), descending);
    }
    EXPECT_GT(CompareAsKind("     12", "      7", SortKind::Number), 0);
    EXPECT_LT(CompareAsKind("12", "7", SortKind::Text), 0);
}

TEST(SortGridByColumn, OnlyATitleOfADataColumnSorts) {
    StringGrid grid;
    Fill(grid, {{"b"}, {"a"}});
    SortableGridState state;
    bool ok = false;
    for (auto [col, row] : {std::pair{1, 1}, std::pair{0, 0}}) {
        RememberGridCell(state, col, row, ok);
        EXPECT_FALSE(SortGridByColumn(grid, state));
        EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(state.SortToggle, 0);
    }
    // Grids without the title test sort by any column, the row numbers included.
    RememberGridCell(state, 1, 2, ok);
    GridSortOptions any;
    any.requireTitle = false;
    EXPECT_TRUE(SortGridByColumn(grid, state, any));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"a", "b"}));
}

TEST(SortGridByColumn, RegistrationGridDropsRowsWithABlankKey) {
    StringGrid grid;
    Fill(grid, {{"c", "1"}, {"  ", "2"}, {"a", "3"}, {"b", "4"}});
    SortableGridState state;
    GridSortOptions options;
    options.dropEmptyKeys = true;
    SortBy(grid, state, 1, options);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
    SortBy(grid, state, 1, options);
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(SortGridByColumn, AGridWithoutDataRowsStaysAsItIs) {
    StringGrid grid(3, 1);
    grid.SetCells(1, 0, "T1");
    SortableGridState state;
    SortBy(grid, state, 1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(state.SortToggle, 1);
}

TEST(FindRowByFirstChar, FirstRowFromTheTopEitherCase) {
    StringGrid grid;
    Fill(grid, {{"alpha"}, {"Sybase"}, {"sql"}, {" s"}});
    EXPECT_EQ(FindRowByFirstChar(grid, 1, 's'), 2);
    EXPECT_EQ(FindRowByFirstChar(grid, 1, 'S'), 2);
    EXPECT_EQ(FindRowByFirstChar(grid, 1, 'q'), 0);
}

TEST(DrawSortableGridCell, GreenTitleOfTheSelectedColumnAndHighlightedRows) {
    int argc = 1;
    char name[] = "gridsort_test";
    char* argv[] = {name};
    if (!QApplication::instance()) new QApplication(argc, argv);
    QPalette palette;
    SortableGridState state;
    state.SelectedCol = 4;
    state.SelectedRow = 2;
    state.FoundRow = 5;
    auto paint = [&](int col, int row, bool title) {
        QImage image(40, 18, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        DrawSortableGridCell(&painter, QRect(0, 0, 40, 18), palette, "", col, row, title, state);
        painter.end();
        return image.pixelColor(20, 9);
    };
    EXPECT_EQ(paint(4, 0, true), QColor(0, 128, 0));
    EXPECT_EQ(paint(0, 3, true), palette.color(QPalette::Button));
    EXPECT_EQ(paint(3, 0, true), palette.color(QPalette::Button));
    EXPECT_EQ(paint(1, 2, false), palette.color(QPalette::Highlight));
    EXPECT_EQ(paint(1, 5, false), palette.color(QPalette::Highlight));
    EXPECT_EQ(paint(1, 3, false), palette.color(QPalette::Base));
}
