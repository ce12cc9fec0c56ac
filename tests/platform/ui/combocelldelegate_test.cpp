#include "platform/ui/combocelldelegate.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/stringgridview.h"
#include "tests/platform/ui/testapp.h"

namespace {

using Lines = std::vector<std::string>;

class ComboCellDelegateTest : public AppTest {
  protected:
    ComboCellDelegateTest() {
        view.resize(500, 300);
        StringGrid& g = view.Grid();
        g.SetColCount(3);
        g.SetRowCount(6);
        g.SetFixedRows(1);
        g.SetFixedCols(0);
        g.SetCells(1, 3, "USERS");
        g.SetCells(2, 3, "100");
        view.SetEditing(true);
        delegate = new ComboCellDelegate(&view);
        delegate->SetColumn(1, Column(
                                   [this] {
                                       ++asked;
                                       return list;
                                   },
                                   "CBTemp", 2, true));
        delegate->SetColumn(2, Column([] { return Lines{"UNLIMITED"}; }, "CBQuota", 1, false));
        view.show();
        QCoreApplication::processEvents();
    }

    ComboColumn Column(std::function<Lines()> items, const std::string& name, int firstRow, bool listOnly) {
        ComboColumn c{std::move(items), name, firstRow, listOnly, {}};
        c.onCommit = [this](int col, int row, const std::string& text) {
            commits.emplace_back(col, row, text);
        };
        return c;
    }
    QComboBox* Open(int col, int row) {
        view.edit(view.model()->index(row, col));
        QCoreApplication::processEvents();
        for (QComboBox* box : view.findChildren<QComboBox*>())
            if (box->isVisible()) return box;
        return nullptr;
    }
    void Commit(QComboBox* box) {
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    StringGridView view;
    ComboCellDelegate* delegate = nullptr;
    Lines list{"TOOLS", "USERS"};
    int asked = 0;
    std::vector<std::tuple<int, int, std::string>> commits;
};

TEST_F(ComboCellDelegateTest, OpensOnTheCellWithTheListOfTheMomentAndHandsTheChoiceOver) {
    QComboBox* box = Open(1, 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "CBTemp");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "USERS");
    EXPECT_EQ(box->geometry(), view.visualRect(view.model()->index(3, 1)));
    box->setCurrentIndex(0);
    Commit(box);
    EXPECT_EQ(commits, (std::vector<std::tuple<int, int, std::string>>{{1, 3, "TOOLS"}}));
    // The handler decides what the choice changes; the delegate leaves the cell alone.
    EXPECT_EQ(view.Grid().Cells(1, 3), "USERS");

    list = {"SYSAUX", "TOOLS", "USERS"};
    box = Open(1, 4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(box->count(), 3);
    // A cell holding no item of the list opens on the first one.
    EXPECT_EQ(box->currentText(), "SYSAUX");
}

TEST_F(ComboCellDelegateTest, RowsAboveTheFirstEditableOneGetNoEditor) {
    EXPECT_EQ(Open(1, 1), nullptr);
    EXPECT_EQ(asked, 0);
    EXPECT_NE(Open(2, 1), nullptr);  // the other column starts at row 1
}

TEST_F(ComboCellDelegateTest, ListOnlyRefusesTypedTextAndAnEditableBoxTakesIt) {
    QComboBox* box = Open(1, 3);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, "XYZ");
    Commit(box);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_NE(std::find(list.begin(), list.end(), std::get<2>(commits[0])), list.end())
        << std::get<2>(commits[0]);

    box = Open(2, 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "CBQuota");
    ASSERT_TRUE(box->isEditable());
    EXPECT_EQ(box->currentText(), "100");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "5000 K");
    Commit(box);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1], (std::tuple<int, int, std::string>{2, 3, "5000 K"}));
}

TEST_F(ComboCellDelegateTest, AnEmptyListCommitsNothingAndAFailingHandlerIsReported) {
    list.clear();
    QComboBox* box = Open(1, 3);
    ASSERT_NE(box, nullptr);
    Commit(box);
    EXPECT_TRUE(commits.empty());

    std::vector<std::string> reported;
    const HandlerErrorSink previous =
        SetHandlerErrorSink([&reported](const std::string& m) { reported.push_back(m); });
    ComboColumn failing = Column([] { return Lines{"ON"}; }, "CBAutoEx", 1, true);
    failing.onCommit = [](int, int, const std::string&) { throw std::runtime_error("no such file"); };
    delegate->SetColumn(2, failing);
    box = Open(2, 2);
    ASSERT_NE(box, nullptr);
    Commit(box);
    SetHandlerErrorSink(previous);
    EXPECT_EQ(reported, (Lines{"no such file"}));
}

// Tearing the grid down with an editor open hides the editor and moves the focus: nothing commits,
// the handler's window may already be half destroyed.
TEST_F(ComboCellDelegateTest, AGridDestroyedWithAnEditorOpenCommitsNothing) {
    auto* other = new StringGridView;
    other->Grid().SetColCount(2);
    other->Grid().SetRowCount(3);
    other->SetEditing(true);
    int called = 0;
    ComboColumn c = Column([] { return Lines{"ON"}; }, "CBAutoEx", 1, true);
    c.onCommit = [&called](int, int, const std::string&) { ++called; };
    (new ComboCellDelegate(other))->SetColumn(1, c);
    other->show();
    other->activateWindow();
    other->edit(other->model()->index(1, 1));
    QCoreApplication::processEvents();
    QComboBox* box = other->findChild<QComboBox*>("CBAutoEx");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    delete other;
    QCoreApplication::processEvents();
    EXPECT_EQ(called, 0);
}

}  // namespace
