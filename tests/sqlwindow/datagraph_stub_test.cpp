// The data graph's name lists against the stub driver registered as a SQL Server driver: the exact
// catalogue SQL of Esc and F8 and where the chosen names go. (A process loads the driver list once,
// so the stub has a test program of its own.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <memory>

#include "common/session/sessionrecord.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/datagraph.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

class DataGraphStubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "datagraph_stub_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        FData->InstallDirSlot = dir_;
        FData->LoginTimeout = 10;
        dialogs_ = std::make_unique<ScopedAppDialogs>(&scripted_);
        stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"SQL Server"});
        FData->ServerTypeSlot = "SQL20050";
        FData->DatabaseSlot = "sales";
        FData->ConnStrSlot = stub_->ConnectionString("SERVER=ms1;UID=sa;PWD=pw");
    }
    void TearDown() override {
        stub_.reset();
        dialogs_.reset();
        FData = nullptr;
        FParams = nullptr;
    }
    TempDir tmp_{"velmora-graphstub-"};
    const std::string dir_ = tmp_.path();
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs scripted_;
    std::unique_ptr<ScopedAppDialogs> dialogs_;
    std::unique_ptr<odbcstub::StubFixture> stub_;
};

TEST_F(DataGraphStubTest, EscAndF8SendTheirCatalogueQueriesAndInsertWhereAsked) {
    stub_->WriteScript(R"(
match regex sysobjects where name like
  columns name VARCHAR(30)
  row orders
  row order_lines
end
match regex syscolumns
  columns c VARCHAR(60)
  row id ; int
  row qty ; int
end
)");
    auto w = std::make_unique<TFDataGraph>("DataGraph1");
    w->show();
    QApplication::processEvents();
    w->RichEdit1->setPlainText("-- ord is here\nselect x from o'rd");
    w->RichEdit1->moveCursor(QTextCursor::End);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->RichEdit1, &esc);
    ASSERT_TRUE(w->WaitRunEnded(30000));
    ASSERT_EQ(stub_->Statements().size(), 1u)
        << (scripted_.Messages().empty() ? "" : scripted_.Messages()[0]);
    EXPECT_EQ(stub_->Statements()[0], "select name from sysobjects where name like 'o''rd%' order by 1\n");
    ASSERT_EQ(w->ListBox1->count(), 2);
    w->ListBox1->item(0)->setSelected(true);
    w->ListBox1DblClick();
    EXPECT_EQ(w->RichEdit1->toPlainText(), "-- ord is here\nselect x from orders ");

    w->RichEdit1->setPlainText("select  dbo.orders");
    QTextCursor cursor = w->RichEdit1->textCursor();
    cursor.setPosition(7);
    w->RichEdit1->setTextCursor(cursor);
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(w->RichEdit1, &f8);
    ASSERT_TRUE(w->WaitRunEnded(30000));
    ASSERT_EQ(stub_->Statements().size(), 2u);
    EXPECT_NE(stub_->Statements()[1].find("and   c.name = 'orders'       \nand   v.type ='J'"),
              std::string::npos);
    EXPECT_NE(stub_->Statements()[1].find("and   user_name(c.uid) = 'dbo'\norder by 1"), std::string::npos);
    ASSERT_EQ(w->ListBox1->count(), 2);
    w->ListBox1->item(1)->setSelected(true);
    w->ListBox1DblClick();
    // At the caret, not one character after it.
    EXPECT_EQ(w->RichEdit1->toPlainText(), "select qty  dbo.orders");
}

}  // namespace
