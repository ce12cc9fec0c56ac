// The ER diagram window in the real main window on the offscreen platform, the stub driver playing
// ASE SYB1: drop-down lists, the selection list, a build drawn and saved as erd.bmp, the explorer's
// request served once by the new window while another is busy, and a close, a workbench close and a
// second Start during a build (also one whose statement ignores the cancel).
#include "design/erdwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/ui/dropdowncombo.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/pumpuntil.h"

namespace fs = std::filesystem;

namespace {

const std::string kColumns =
    "  columns tbl VARCHAR(255) | column VARCHAR(255) | datatype CHAR(30) | length INT | prec INT | "
    "scale INT | nulltype INT | identity BIT | default VARCHAR(255) | rule VARCHAR(255) | colid INT\n";

std::string Script(const std::string& holdFile) {
    return "match regex user_name\\(uid\\)\\) from sysobjects\n  columns VARCHAR(255)\n  row dbo\n  row "
           "joe\nend\n"
           "match regex ,name\\) from sysobjects where type in \\('U','S'\\)\\nand user_name\\(uid\\) "
           "='dbo'\n"
           "  columns VARCHAR(255)\n  row customer\n  row orders\nend\n"
           "match regex c\\.name = 'slow'\n  hold " +
           holdFile + "\n" + kColumns +
           "end\n"
           "match regex c\\.name = 'orders'\n" +
           kColumns +
           "  row orders | order_id | int | 4 | \\N | \\N | 0 | 0 | \\N | \\N | 1\n"
           "  row orders | cust_id | int | 4 | \\N | \\N | 0 | 0 | \\N | \\N | 2\nend\n"
           "match regex c\\.name = 'customer'\n" +
           kColumns +
           "  row customer | cust_id | int | 4 | \\N | \\N | 0 | 0 | \\N | \\N | 1\n"
           "  row customer | name | varchar | 40 | \\N | \\N | 8 | 0 | \\N | \\N | 2\nend\n"
           "match any\n  columns VARCHAR(30)\nend\n";
}

class ErdWindowTest : public adminwindow::WindowFixture {
  protected:
    ErdWindowTest() : WindowFixture("velmora-erd-") {}
    void RegisterKinds() override { RegisterModuleKind(kERDiagramKind, CreateERD); }
    void SetUp() override {
        WindowFixture::SetUp();
        hold_ = dir_.path() + "/go-on";
        StartSession(adminwindow::Server::Ase, Script(hold_));
    }
    TFERD* Open() {
        form_->OpenModuleWindow(kERDiagramKind);
        return FERD;
    }
    static void Settle(TFERD& w) { adminwindow::Settle(w, 30); }
    static void Pick(TFERD& w, const std::string& name) {
        w.CBTable->setEditText(QString::fromStdString(name));
        w.CBTableChange(true);
    }
    // Two tables picked and Start pressed with the owner dbo.
    static void StartTwo(TFERD& w, const std::string& first, const std::string& second) {
        w.CBOwner->setEditText("dbo");
        Pick(w, first);
        Pick(w, second);
        w.SBOKClick();
    }
    std::string hold_;
};

}  // namespace

TEST(ErdSelection, WholeEntriesAndAll) {
    using V = std::vector<std::string>;
    EXPECT_EQ(PickObject({"ORDERS_HIST"}, "ORDERS"), (V{"ORDERS_HIST", "ORDERS"}));
    EXPECT_EQ(PickObject({"ORDERS"}, "ORDERS"), (V{"ORDERS"}));
    EXPECT_EQ(PickObject({"a", "b"}, "ALL"), (V{"ALL"}));
    EXPECT_EQ(PickObject({"ALL"}, "orders"), (V{"orders"}));
    EXPECT_EQ(PickObject({"a b"}, "c,d"), (V{"a b", "c,d"}));
    EXPECT_EQ(ReadErdRequest({"dbo", "orders", "S"}).tableType, "S");
    EXPECT_EQ(ReadErdRequest({"dbo", "orders", "X"}).tableType, "U");
    EXPECT_EQ(ReadErdRequest({" dbo ", " orders "}).table, "orders");
}

TEST_F(ErdWindowTest, ListsOnDropDownWithAllOnTop) {
    TFERD* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBOwner->showPopup();
    Settle(*w);
    ASSERT_EQ(w->CBOwner->count(), 2);
    EXPECT_EQ(w->CBOwner->itemText(1).toStdString(), "joe");
    w->CBOwner->hidePopup();
    w->CBOwner->setEditText("dbo");
    w->CBTable->showPopup();
    Settle(*w);
    w->CBTable->hidePopup();
    ASSERT_EQ(w->CBTable->count(), 3);
    EXPECT_EQ(w->CBTable->itemText(0).toStdString(), "ALL");
    EXPECT_TRUE(
        SentHolding("select convert(varchar(255),name) from sysobjects where type in ('U','S')\n"
                    "and user_name(uid) ='dbo'\nand type = 'U'\norder by 1 "));
}

TEST_F(ErdWindowTest, StartRuleAndEmptySelection) {
    TFERD* w = Open();
    Pick(*w, "orders");
    EXPECT_FALSE(w->SBOK->isEnabled());
    Pick(*w, "customer");
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_EQ(w->Label4->text().toStdString(), "orders,customer");
    w->CBTable->setEditText("CUST%");
    w->SBClearClick();
    EXPECT_TRUE(w->SBOK->isEnabled());
    w->CBTable->setEditText("orders");
    w->CBTableChange(false);
    EXPECT_FALSE(w->SBOK->isEnabled());
    // Start with nothing picked reads no hint as a list: a message and no build.
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_FALSE(w->Building());
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_FALSE(dialogs_.Messages().empty());
    // F8 switches the table type; the owner drop-down sets it back.
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(w, &f8);
    EXPECT_EQ(w->TableTypeChoice(), "S");
    w->CBOwnerDropDown();
    EXPECT_EQ(w->TableTypeChoice(), "U");
    Settle(*w);
}

TEST_F(ErdWindowTest, BuildDrawsSavesAndShows) {
    TFERD* w = Open();
    StartTwo(*w, "orders", "customer");
    EXPECT_TRUE(w->Building());
    EXPECT_FALSE(w->SBOK->isEnabled());
    Settle(*w);
    ASSERT_EQ(w->Model().boxes.size(), 2u);
    EXPECT_TRUE(w->Timer1->isActive());
    w->Timer1Timer();
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->ScrollBox1->isVisible() || !w->isVisible());
    EXPECT_EQ(w->LTable->text().toStdString(), " ");
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_EQ(w->Label5->text().toStdString(), "2/2");
    QImage saved(QString::fromStdString(dir_.path() + "/erd.bmp"), "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 1000);
    EXPECT_EQ(saved.height(), w->Layout().height);
    // cust_id joins the two boxes with a maroon line.
    ASSERT_FALSE(w->Layout().lines.empty());
    const LayoutLine& line = w->Layout().lines[0];
    const int midX = (line.points[0].x + line.points[1].x) / 2,
              midY = (line.points[0].y + line.points[1].y) / 2;
    EXPECT_EQ(saved.pixelColor(midX, midY), QColor(128, 0, 0));
    for (const char* snapshot : {"xx9", "xx99", "xxkey9", "xx999", "xx9999"})
        EXPECT_TRUE(fs::exists(dir_.path() + "/" + snapshot)) << snapshot;
    adminwindow::KeepShot(*w, 1100, 500, "erd-diagram.png");
    // The rubber band inverts the shown picture only; a second toggle restores it.
    const QImage before = w->Shown();
    w->ToggleBandRectangle(100, 100, 300, 200);
    EXPECT_NE(w->Shown(), before);
    w->ToggleBandRectangle(100, 100, 300, 200);
    EXPECT_EQ(w->Shown(), before);
}

// A drag of the band over a tall picture repaints the outlines it inverts, never the rest of the
// picture, and the picture is painted from itself, the part the scroll box shows (before, each move
// handed the whole picture to the label twice and repainted all of it that was visible).
TEST(ErdImage, ABandRepaintsItsOutlineOnly) {
    struct PaintLog : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } log;
    QScrollArea box;
    auto* image = new ErdImage(&box);
    image->setContentsMargins(80, 0, 0, 0);
    QImage picture(1000, 12000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    image->SetPicture(picture);
    image->resize(picture.size() + QSize(80, 0));
    box.setWidget(image);
    box.resize(900, 600);
    box.show();
    QApplication::processEvents();
    image->installEventFilter(&log);
    QApplication::processEvents();
    const QRect visible = log.painted.boundingRect();
    EXPECT_LE(visible.height(), 600) << "only the visible part is painted";
    log.painted = QRegion();
    image->ToggleOutline(QPoint(100, 50), QPoint(300, 150));
    image->ToggleOutline(QPoint(100, 50), QPoint(320, 160));
    QApplication::processEvents();
    image->removeEventFilter(&log);
    ASSERT_FALSE(log.painted.isEmpty());
    const QRect band = QRect(QPoint(80 + 100, 50), QPoint(80 + 320, 160)).adjusted(-1, -1, 2, 2);
    EXPECT_TRUE(band.contains(log.painted.boundingRect())) << "painted beyond the band";
    qint64 area = 0;
    for (const QRect& r : log.painted) area += static_cast<qint64>(r.width()) * r.height();
    EXPECT_LT(area, 4 * 3 * (band.width() + band.height())) << "the band's inside was painted";
    // The outlines are inverted on the picture (where the two overlap, twice); toggling them again
    // restores it.
    auto at = [&](int x, int y) { return image->Picture().pixelColor(x, y).rgb() & 0xFFFFFF; };
    EXPECT_EQ(at(200, 161), 0u) << "the second band's lower edge";
    EXPECT_EQ(at(200, 151), 0u) << "the first band's lower edge";
    EXPECT_EQ(at(200, 50), 0xFFFFFFu) << "the edge both share";
    EXPECT_EQ(at(200, 100), 0xFFFFFFu) << "inside";
    image->ToggleOutline(QPoint(100, 50), QPoint(300, 150));
    image->ToggleOutline(QPoint(320, 160), QPoint(100, 50));
    EXPECT_EQ(image->Picture().convertToFormat(QImage::Format_RGB888),
              picture.convertToFormat(QImage::Format_RGB888));
}

// Two owners hold a table "customer": a pattern lists the chosen owner's objects only, so the
// diagram draws one box, with its columns.
TEST_F(ErdWindowTest, APatternListsTheChosenOwnersObjectsOnly) {
    stub_->WriteScript(
        "match regex and user_name\\(uid\\) ='dbo'\\nand name like 'cust%'\n"
        "  columns VARCHAR(255)\n  row customer\nend\n"
        "match regex and name like 'cust%'\n"
        "  columns VARCHAR(255)\n  row customer\n  row customer\nend\n" +
        Script(hold_));
    TFERD* w = Open();
    w->CBOwner->setEditText("dbo");
    w->CBTable->setEditText("cust%");
    w->CBTableChange(false);
    ASSERT_TRUE(w->SBOK->isEnabled());
    w->SBOKClick();
    Settle(*w);
    ASSERT_EQ(w->Model().boxes.size(), 1u);
    EXPECT_EQ(w->Model().boxes[0].name, "customer");
    EXPECT_EQ(w->Model().boxes[0].rows.size(), 2u);
}

TEST_F(ErdWindowTest, FailedSaveIsReportedAndStartComesBack) {
    TFERD* w = Open();
    StartTwo(*w, "orders", "customer");
    Settle(*w);
    fs::create_directory(dir_.path() + "/erd.bmp");  // nothing can be renamed over a folder
    dialogs_.Reset();
    w->Timer1Timer();
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_FALSE(w->Shown().isNull());
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].rfind("Error: erd.bmp was not saved", 0), 0u);
}

TEST_F(ErdWindowTest, SecondStartDuringBuildIsRefusedAndCloseWaits) {
    TFERD* w = Open();
    QPointer<TFERD> alive(w);
    stub_->ClearLog();
    StartTwo(*w, "slow", "orders");
    ASSERT_TRUE(w->Building());
    // Once the server holds the statement.
    ASSERT_TRUE(PumpUntil([&] { return !stub_->Statements().empty(); }));
    dialogs_.Reset();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    // The server ignores the cancel: the close is put off until the statement returns.
    dialogs_.Answer(DialogAnswer::Yes());
    w->CBCancelClick();
    PumpUntil([&] { return !alive; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(alive) << ::testing::PrintToString(dialogs_.Messages());
    EXPECT_TRUE(alive->ClosePending());
    std::ofstream(hold_).put('x');
    EXPECT_TRUE(PumpUntil([&] { return !alive; }));
}

TEST_F(ErdWindowTest, WorkbenchCloseGivesUpAHeldBuild) {
    TFERD* w = Open();
    QPointer<TFERD> alive(w);
    stub_->ClearLog();
    StartTwo(*w, "slow", "orders");
    ASSERT_TRUE(PumpUntil([&] { return !stub_->Statements().empty(); }));
    CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::milliseconds(300));
    EXPECT_TRUE(PumpUntil([&] { return !alive; }));
    SetModuleWindowsClosing(false);
    std::ofstream(hold_).put('x');
}

TEST_F(ErdWindowTest, ShowErdServedOnceByTheNewWindowWhileAnotherIsBusy) {
    TFERD* busy = Open();
    StartTwo(*busy, "slow", "orders");
    ASSERT_TRUE(busy->Building());
    ASSERT_TRUE(WriteTextLines(dir_.path() + "/erd.txt", {"dbo", "orders", "U"}, kSecretFileMode).ok());
    FData->CommandSlot.Post("ShowERD");
    form_->Timer1Timer();
    TFERD* fresh = FERD;
    ASSERT_NE(fresh, busy);
    ASSERT_TRUE(fresh->Timer1->isActive());
    // The new window took the request; the busy window's tick finds none.
    EXPECT_FALSE(fs::exists(dir_.path() + "/erd.txt"));
    busy->Timer1Timer();
    EXPECT_TRUE(busy->Building());
    fresh->Timer1Timer();
    Settle(*fresh);
    fresh->Timer1Timer();
    ASSERT_EQ(fresh->Model().boxes.size(), 1u);
    EXPECT_EQ(fresh->Model().boxes[0].name, "orders");
    EXPECT_EQ(fresh->CBOwner->currentText().toStdString(), "dbo");
    EXPECT_TRUE(fs::exists(dir_.path() + "/erd.bmp"));
    std::ofstream(hold_).put('x');
    Settle(*busy);
    busy->Timer1Timer();
    ASSERT_EQ(busy->Model().boxes.size(), 2u);
    EXPECT_EQ(busy->Model().boxes[0].name, "slow");
}
