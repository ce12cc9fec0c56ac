#include "platform/ui/stringgridview.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/testapp.h"

namespace {

class StringGridViewTest : public AppTest {
protected:
    StringGridViewTest() {
        view.resize(500, 300);
        view.Grid().SetColCount(4);
        view.Grid().SetRowCount(6);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c) view.Grid().SetCells(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        view.show();
        QCoreApplication::processEvents();
    }

    QPoint CellCenter(int col, int row) {
        return QPoint(view.columnViewportPosition(col) + view.columnWidth(col) / 2,
                      view.rowViewportPosition(row) + view.rowHeight(row) / 2);
    }

    StringGridView view;
};

TEST_F(StringGridViewTest, AppliesWidthsAndKeepsRowsAtTheDefaultHeight) {
    StringGrid& grid = view.Grid();
    grid.SetDefaultRowHeight(18);
    grid.SetColWidths(2, 150);
    grid.SetColCount(6);
    grid.SetCells(1, 2, "one\ntwo\nthree\nfour");
    QCoreApplication::processEvents();
    EXPECT_EQ(view.columnWidth(2), 150);
    EXPECT_EQ(view.columnWidth(5), StringGrid::kDefaultColWidth);
    EXPECT_EQ(view.rowHeight(2), 18);
    EXPECT_EQ(view.rowHeight(1), 18);
    EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(StringGridViewTest, CurrentCellNeverLandsOnAFixedCellAndAsksFirst) {
    std::vector<std::pair<int, int>> asked;
    bool allow = true;
    view.OnSelectCell = [&](int col, int row, bool& canSelect) {
        asked.emplace_back(col, row);
        canSelect = allow;
    };
    QSignalSpy selected(&view, &StringGridView::CellSelected);

    EXPECT_TRUE(view.FocusCell(2, 3));
    EXPECT_EQ(view.Col(), 2);
    EXPECT_EQ(view.Row(), 3);
    EXPECT_EQ(selected.count(), 1);

    EXPECT_FALSE(view.FocusCell(0, 3));  // fixed column
    EXPECT_FALSE(view.FocusCell(2, 0));  // fixed row
    EXPECT_FALSE(view.FocusCell(9, 1));
    allow = false;
    view.SetRow(4);
    EXPECT_EQ(view.Row(), 3);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 3}, {2, 4}}));

    allow = true;
    view.setFocus();
    view.SetRow(1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.Row(), 1);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.Row(), 2);
}

// The sortable-grid handlers: the press on a title makes titles selectable, so the second press of a
// double-click selects the title cell before the double-click handler sorts.
TEST_F(StringGridViewTest, DoubleClickOnATitleSelectsItBeforeTheHandlerRuns) {
    std::vector<std::string> events;
    view.OnSelectCell = [&](int col, int row, bool&) {
        events.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    };
    QObject::connect(&view, &StringGridView::MouseDown, [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        int col, row;
        view.MouseToCell(x, y, col, row);
        events.push_back("down " + std::to_string(col) + "," + std::to_string(row));
        if (row == 0) view.Grid().SetFixedRows(0);
    });
    QObject::connect(&view, &StringGridView::DblClick, [&] {
        events.push_back("dblclick current " + std::to_string(view.Col()) + "," + std::to_string(view.Row()));
    });

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCenter(2, 0));
    QCoreApplication::processEvents();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellCenter(2, 0));

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "down 2,0");
    EXPECT_EQ(events.back(), "dblclick current 2,0");
    auto selectTitle = std::find(events.begin(), events.end(), "select 2,0");
    EXPECT_NE(selectTitle, events.end());
}

TEST_F(StringGridViewTest, RightClickKeepsTheSelection) {
    view.SetSelection({1, 1, 2, 3});
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, CellCenter(3, 5));
    EXPECT_EQ(view.Selection(), (GridRect{1, 1, 2, 3}));
}

TEST_F(StringGridViewTest, RowSelectSpansTheDataColumns) {
    view.SetRowSelect(true);
    view.FocusCell(2, 2);
    EXPECT_EQ(view.Selection(), (GridRect{1, 2, 3, 2}));
}

TEST_F(StringGridViewTest, DraggingATitleEdgeSetsTheColumnWidth) {
    view.SetColSizing(true);
    int edge = view.columnViewportPosition(1) + view.columnWidth(1);
    int y = view.rowViewportPosition(0) + 5;
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(view.viewport(), QPoint(edge + 40, y));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    EXPECT_EQ(view.Grid().ColWidths(1), StringGrid::kDefaultColWidth + 40);
}

}  // namespace
