// The data graph's name lists against the stub driver registered as a SQL Server driver: the exact
// catalogue SQL of Esc and F8 and where the chosen names go. (A process loads the driver list once,
// so the stub has a test program of its own.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "common/modulewindow/modulewindow.h"
#include "common/session/sessionrecord.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/datagraph.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"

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
    EXPECT_NE(stub_->Statements()[1].find("and   c.name = N'orders'       \nand   v.type ='J'"),
              std::string::npos);
    EXPECT_NE(stub_->Statements()[1].find("and   schema_name(c.uid) = N'dbo'\norder by 1"),
              std::string::npos);
    ASSERT_EQ(w->ListBox1->count(), 2);
    w->ListBox1->item(1)->setSelected(true);
    w->ListBox1DblClick();
    // At the caret, not one character after it.
    EXPECT_EQ(w->RichEdit1->toPlainText(), "select qty  dbo.orders");
}

// ------------------------------------------------------------------ runs meeting the window's life

using namespace std::chrono_literals;

// The data graph in the workbench's window area, its query in the server's hands: `sleep` answers
// when the driver's cancel arrives, `hold` is a server that ignores the cancel until the test opens
// its gate.
class DataGraphRunTest : public DataGraphStubTest {
  protected:
    void SetUp() override {
        DataGraphStubTest::SetUp();
        area_ = std::make_unique<QMdiArea>();
        area_->resize(900, 700);
        area_->show();
        gate_ = stub_->dir() + "/answer";
    }
    void TearDown() override {
        OpenGate();
        area_.reset();
        SetModuleWindowsClosing(false);
        // No worker is left waiting on the stub after the test.
        EXPECT_TRUE(WaitForWorkerThreads(60s));
        DataGraphStubTest::TearDown();
    }
    TFDataGraph* OpenRunning(const std::string& answer) {
        stub_->WriteScript("match any\n  " + answer + "\n  columns x VARCHAR(10) | y INT\n  row a | 1\nend\n");
        auto* w = new TFDataGraph("DataGraph1");
        QMdiSubWindow* frame = area_->addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QApplication::processEvents();
        w->RichEdit1->setPlainText("select x, y from t");
        w->SBRunClick();
        EXPECT_TRUE(w->Running());
        EXPECT_TRUE(PumpUntil([&] { return Logged("EXEC"); }));
        return w;
    }
    std::string Held() const { return "hold " + gate_; }
    void OpenGate() { std::ofstream(gate_) << "go"; }
    bool Logged(const std::string& kind) const {
        for (const odbcstub::LogEntry& e : stub_->Log())
            if (e.kind == kind) return true;
        return false;
    }
    static QPointer<QMdiSubWindow> FrameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

    std::unique_ptr<QMdiArea> area_;
    std::string gate_;
};

TEST_F(DataGraphRunTest, ACloseDuringAHeldRunKeepsTheWorkbenchLiveAndClosesOnceItReturned) {
    TFDataGraph* w = OpenRunning(Held());
    QPointer<TFDataGraph> window(w);
    QPointer<QMdiSubWindow> frame = FrameOf(w);
    // A second request while the first lasts is refused, and the first goes on.
    w->SBRunClick();
    EXPECT_EQ(scripted_.Messages().back(), "The query is still running; wait for it to end or cancel it.");

    scripted_.Answer(DialogAnswer::Yes());
    {
        Rescue rescue([this] { OpenGate(); });
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(rescue.Done()) << "the close waited for the server";
    }
    EXPECT_EQ(scripted_.Last().text, "The query is still running.\nStop it and close the window?");
    // The workbench answers meanwhile; the cancel went to the driver, which ignores it.
    bool ticked = false;
    QTimer::singleShot(50ms, area_.get(), [&ticked] { ticked = true; });
    ASSERT_TRUE(PumpUntil([&] { return ticked && Logged("CANCEL"); }));
    ASSERT_TRUE(window);
    EXPECT_TRUE(w->ClosePending());

    OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return !window && !frame; }));
    EXPECT_TRUE(scripted_.Problems().empty());
}

TEST_F(DataGraphRunTest, CancelEndsTheRunAndTheWindowGoesOn) {
    // Far beyond the wait below: only the cancel ends the statement within it.
    TFDataGraph* w = OpenRunning("sleep 3600000");
    QPointer<TFDataGraph> window(w);
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !w->Running(); }));
    EXPECT_TRUE(Logged("CANCEL"));
    ASSERT_TRUE(window);

    stub_->WriteScript("match any\n  columns x VARCHAR(10) | y INT\n  row a | 1\n  row b | 2\nend\n");
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    EXPECT_EQ(w->Memo1->toPlainText(), "a\nb");
    EXPECT_EQ(w->Memo2->toPlainText(), "1\n2");
}

TEST_F(DataGraphRunTest, TheWorkbenchsCloseGivesUpARunTheServerNeverAnswers) {
    QPointer<TFDataGraph> window(OpenRunning(Held()));
    {
        Rescue rescue([this] { OpenGate(); });
        CloseModuleWindowsForExit(*area_, 300ms);
        EXPECT_TRUE(rescue.Done()) << "the close waited for the server";
    }
    ASSERT_TRUE(PumpUntil([&] { return !window && area_->subWindowList().isEmpty(); }));
    EXPECT_TRUE(scripted_.Asked().empty());
}

TEST_F(DataGraphRunTest, AWindowDestroyedUnderAHeldRunDoesNotWaitForIt) {
    TFDataGraph* w = OpenRunning(Held());
    Rescue rescue([this] { OpenGate(); });
    delete FrameOf(w).data();
    EXPECT_TRUE(rescue.Done()) << "the window waited for the server";
}

}  // namespace

