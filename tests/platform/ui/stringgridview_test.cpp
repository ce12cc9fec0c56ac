#include "platform/ui/stringgridview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/scripteddialogs.h"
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

    // The widget a user's pointer at `pos` (viewport coordinates) would reach: the fixed-row overlay
    // or the viewport itself.
    QWidget* At(QPoint pos) {
        QWidget* w = view.childAt(view.viewport()->mapTo(&view, pos));
        return w ? w : view.viewport();
    }
    QPoint In(QWidget* w, QPoint pos) { return w->mapFrom(&view, view.viewport()->mapTo(&view, pos)); }
    void Click(int col, int row, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* w = At(CellCenter(col, row));
        QTest::mouseClick(w, button, {}, In(w, CellCenter(col, row)));
    }
    void DoubleClick(int col, int row) {
        QWidget* w = At(CellCenter(col, row));
        QTest::mouseDClick(w, Qt::LeftButton, {}, In(w, CellCenter(col, row)));
    }

    StringGridView view;
};

// The grid's own Ctrl+C (in a window without an Edit menu) copies as every copy of a grid does: the
// selection's shown columns, a NULL empty; never the word a column shows in place of its values.
TEST_F(StringGridViewTest, ItsOwnCopyKeyCopiesTheShownValues) {
    ScriptedDialogs dialogs;
    ScopedAppDialogs installed{&dialogs};
    StringGrid& g = view.Grid();
    g.SetCells(2, 1, "NULL");
    g.SetMark(2, 1, CellMark::Null);
    g.SetColWidths(3, 0);
    view.SetSelection({1, 1, 3, 2});
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "c1r1\t\t\r\nc1r2\tc2r2\t\r\n");
    g.SetMark(1, 0, CellMark::StandIn);
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].rfind("Copy would write the words TEXT and IMAGE", 0), 0u);
}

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

    Click(2, 0);
    QCoreApplication::processEvents();
    DoubleClick(2, 0);

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "down 2,0");
    EXPECT_EQ(events.back(), "dblclick current 2,0");
    auto selectTitle = std::find(events.begin(), events.end(), "select 2,0");
    EXPECT_NE(selectTitle, events.end());
}

TEST_F(StringGridViewTest, RightClickKeepsTheSelection) {
    view.SetSelection({1, 1, 2, 3});
    Click(3, 5, Qt::RightButton);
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
    QWidget* w = At(QPoint(edge, y));
    QTest::mousePress(w, Qt::LeftButton, {}, In(w, QPoint(edge, y)));
    QTest::mouseMove(w, In(w, QPoint(edge + 40, y)));
    QTest::mouseRelease(w, Qt::LeftButton, {}, In(w, QPoint(edge + 40, y)));
    EXPECT_EQ(view.Grid().ColWidths(1), StringGrid::kDefaultColWidth + 40);
}

// Titles stay in view while a long result scrolls, and keys never hide the current row under them.
TEST_F(StringGridViewTest, FixedRowsStayAtTheTopWhileTheRestScrolls) {
    view.Grid().SetRowCount(1000);
    view.Grid().SetCells(1, 600, "deep");
    QCoreApplication::processEvents();
    view.SetTopRow(500);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.TopRow(), 500);
    int col = -1, row = -1;
    QPoint title = CellCenter(1, 0);
    view.MouseToCell(title.x(), 3, col, row);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(view.indexAt(QPoint(title.x(), 3)).row(), 0);
    view.MouseToCell(title.x(), view.rowViewportPosition(500) + 3, col, row);
    EXPECT_EQ(row, 500);

    view.setFocus();
    ASSERT_TRUE(view.FocusCell(1, 500));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.Row(), 499);
    EXPECT_EQ(view.TopRow(), 499);
    QPoint under = CellCenter(1, 499);
    view.MouseToCell(under.x(), under.y(), col, row);
    EXPECT_EQ(row, 499);

    view.Grid().SetFixedRows(0);
    QCoreApplication::processEvents();
    view.MouseToCell(title.x(), 3, col, row);
    EXPECT_GT(row, 0);
}

// A grid held elsewhere is shown as it stands, its widths, row height and later changes too; the
// view keeps it alive while it shows it, and going back to its own grid lets it go unheard.
TEST_F(StringGridViewTest, ShowsAGridHeldElsewhereWithoutCopyingIt) {
    auto other = std::make_shared<StringGrid>(3, 40000);
    other->SetDefaultRowHeight(17);
    other->SetColWidths(1, 120);
    other->SetCells(2, 39999, "last");
    std::weak_ptr<StringGrid> watch = other;
    view.ShowGrid(other);
    other.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(&view.Grid(), watch.lock().get());
    EXPECT_EQ(view.Model()->rowCount(), 40000);
    EXPECT_EQ(view.Model()->columnCount(), 3);
    EXPECT_EQ(view.Model()->data(view.Model()->index(39999, 2)).toString(), "last");
    EXPECT_EQ(view.columnWidth(1), 120);
    EXPECT_EQ(view.rowHeight(5), 17);
    view.Grid().SetCells(2, 1, "changed");
    view.Grid().SetRowCount(40001);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Model()->rowCount(), 40001);
    EXPECT_EQ(view.Model()->data(view.Model()->index(1, 2)).toString(), "changed");

    view.ShowGrid(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(view.Model()->rowCount(), 6);
    EXPECT_EQ(view.Model()->data(view.Model()->index(1, 2)).toString(), "c2r1");
}

// A grid of a million rows shown at once (the compare hands its whole grid over) reaches the view in
// steps, one a turn of the event loop: the window answers between them, and the rows all arrive.
// Reading the view's place (a click, a jump) takes what is left at once.
TEST_F(StringGridViewTest, AMillionRowsReachTheViewInStepsTheWindowAnsweringBetween) {
    auto big = std::make_shared<StringGrid>(3, 1000001);
    big->SetCells(1, 1000000, "last");
    QSignalSpy inserted(view.Model(), &QAbstractItemModel::rowsInserted);
    view.ShowGrid(big);
    EXPECT_LE(view.verticalHeader()->count(), StringGridModel::kRowStep);
    int seenByAnEvent = -1;
    QTimer::singleShot(0, &view, [&] { seenByAnEvent = view.verticalHeader()->count(); });
    while (view.Model()->rowCount() < 1000001 || seenByAnEvent < 0) QCoreApplication::processEvents();
    EXPECT_GT(seenByAnEvent, 0);
    EXPECT_LT(seenByAnEvent, 1000001);
    for (const QList<QVariant>& step : inserted)
        EXPECT_LE(step[2].toInt() - step[1].toInt() + 1, StringGridModel::kRowStep);
    EXPECT_EQ(view.verticalHeader()->count(), 1000001);
    EXPECT_EQ(view.Model()->data(view.Model()->index(1000000, 1)).toString(), "last");
    // A jump to the last row while the rows are still coming finds it.
    view.ShowGrid(nullptr);
    view.ShowGrid(big);
    EXPECT_TRUE(view.FocusCell(1, 1000000));
    EXPECT_EQ(view.Row(), 1000000);
}

}  // namespace
