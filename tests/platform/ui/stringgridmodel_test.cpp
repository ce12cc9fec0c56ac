#include "platform/ui/stringgridmodel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tests/platform/ui/testapp.h"

namespace {

class StringGridModelTest : public AppTest {
protected:
    StringGrid grid{3, 3};
    StringGridModel model{&grid};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(StringGridModelTest, FollowsEveryKindOfGridChangeUnderTheTester) {
    grid.SetRows(0, {"#", "name", "size"});
    grid.SetRowCount(10);
    model.Flush();
    EXPECT_EQ(model.rowCount(), 10);
    grid.SetColCount(5);
    grid.SetRowCount(4);
    model.Flush();
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(), 4);
    grid.SetFixedRows(0);
    grid.SetFixedCols(0);
    grid.Clear();
    grid.SetColCount(0);
    model.Flush();
    grid.SetColCount(2);
    grid.SetRowCount(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(StringGridModelTest, ShowsCellsAsTextColumnFirst) {
    grid.SetCells(2, 1, "caf\xc3\xa9");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QString());
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString());
}

// A fetch of many rows costs the views one insertion per batch, and nothing until the event loop.
TEST_F(StringGridModelTest, AnnouncesABulkAppendOnce) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int r = 1; r <= 20000; ++r) {
        grid.EnsureRows(r + 1);
        grid.SetRows(r, {std::to_string(r), "v", "w"});
    }
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 20002);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 20003);
    EXPECT_EQ(model.data(model.index(20000, 0)).toString(), "20000");
}

TEST_F(StringGridModelTest, RowsShrunkAndRegrownBeforeAFlushAreRepainted) {
    grid.SetRowCount(6);
    grid.SetCells(1, 4, "old");
    model.Flush();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    grid.SetRowCount(2);
    grid.SetRowCount(6);
    model.Flush();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_LE(changed[0][0].toModelIndex().row(), 4);
    EXPECT_GE(changed[0][1].toModelIndex().row(), 4);
    EXPECT_EQ(model.data(model.index(4, 1)).toString(), QString());
}

TEST_F(StringGridModelTest, FixedCellsLookLikeHeadersAndFollowTheSwitch) {
    QSignalSpy look(&model, &StringGridModel::LookChanged);
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::BackgroundRole).canConvert<QBrush>());
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsSelectable);

    grid.SetFixedRows(0);
    model.Flush();
    EXPECT_EQ(look.count(), 1);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

// A NULL shows the text "NULL" but is drawn apart from a value that reads "NULL".
TEST_F(StringGridModelTest, ANullIsDrawnApartFromTheTextNull) {
    const std::string_view row[] = {"1", "NULL", "NULL"};
    const CellMark marks[] = {CellMark::None, CellMark::Null, CellMark::None};
    grid.SetRowCells(1, row, 3, marks);
    model.Flush();
    const QModelIndex null = model.index(1, 1), text = model.index(1, 2);
    EXPECT_EQ(model.data(null).toString(), model.data(text).toString());
    EXPECT_TRUE(model.data(null, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(text, Qt::ForegroundRole).isValid());
}

TEST_F(StringGridModelTest, WritesEditsBackOnlyWhenEditable) {
    EXPECT_FALSE(model.setData(model.index(1, 1), "typed"));
    model.SetEditable(true);
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(1, 1), "typed"));
    EXPECT_EQ(grid.Cells(1, 1), "typed");
    EXPECT_FALSE(model.setData(model.index(0, 1), "title"));
}

}  // namespace
