// The file-compare window in the main window: a compare of two result dumps requested as the SQL
// window requests it, served by the real dispatcher; the red cells as painted; and a read that is
// closed, cancelled or asked for again while it lasts.
#include "tools/diffcmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <fstream>

#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/ui/stringgridview.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"

namespace {

class DiffCmpTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        FData->InstallDirSlot = dir_;
        RegisterModuleKind(kDiffCmpKind, CreateDiffCmp);
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        QDir::setCurrent(QString::fromStdString(dir_));
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
        form_->resize(1000, 700);
        form_->show();
        QApplication::processEvents();
        form_->QuitWithoutAsking = false;
        form_->show();
        form_->PLogo->hide();
        form_->PLogin->hide();
        form_->PMenu->show();
        form_->Splitter1->show();
        // The start-up found no installation and closed the windows for good; the test goes on.
        SetModuleWindowsClosing(false);
        dialogs_.Reset();
    }
    void TearDown() override {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList()) sub->close();
        PumpUntil([&] { return form_->MdiArea->subWindowList().isEmpty(); }, std::chrono::seconds(60));
        SetModuleWindowsClosing(false);
        MainFormFixture::TearDown();
    }
    TFDiffCmp* Window() {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFDiffCmp*>(sub->widget())) return w;
        return nullptr;
    }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        ASSERT_TRUE(WriteTextLines(dir_ + "/" + name, lines).ok());
    }
    // A file that takes a while to compare: no line of the second is found in the first.
    void WriteLong(const std::string& name, const std::string& prefix) {
        std::ofstream out(dir_ + "/" + name);
        for (int i = 0; i < 40000; ++i) out << prefix << i << " x\n";
    }
    TempDir tmp_{"velmora-diffcmp-"};
    const std::string dir_ = tmp_.path();
};

TEST_F(DiffCmpTest, TwoResultDumpsAreComparedThroughTheDispatcher) {
    Write("SQL1_0.txt", {"~id~name~", "1~a^b~\"q\"~", "2~bob~x~"});
    Write("SQL1_1.txt", {"~id~name~", "1~a^b~\"q\"~", "2~bib~x~"});
    FData->CommandSlot.Post("ShowMGCmp,SQL1_0,SQL1_1");
    form_->Timer1Timer();
    ASSERT_TRUE(
        PumpUntil([&] { return Window() && Window()->CBMis->isEnabled() && !Window()->Reading(); }));
    TFDiffCmp* w = Window();
    EXPECT_FALSE(FileExists(dir_ + "/AutoCmp"));
    EXPECT_EQ(w->CBDlm->currentText(), "~");
    EXPECT_EQ(w->CBMis->count(), 1);
    EXPECT_EQ(w->CBMis->itemText(0), "3,6");
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(6, 3), "bib");
    EXPECT_EQ(g.Cells(2, 2), "a^b");
    EXPECT_NE(w->Label4->text().indexOf("RowCount: 3"), -1);
    // The second file's read showed how far it was: at its end, all of it.
    EXPECT_TRUE(w->Label2->isVisibleTo(w));
    EXPECT_EQ(w->Label2->text(), "3/3");

    // The red cell as painted.
    w->SG1->clearSelection();
    w->SG1->setCurrentIndex({});
    QApplication::processEvents();
    const QRect cell = w->SG1->visualRect(w->SG1->Model()->index(3, 6));
    ASSERT_TRUE(cell.isValid());
    const QImage shot = w->SG1->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.right() - 2, cell.center().y()), QColor(255, 0, 0));
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        QMdiSubWindow* sub = form_->MdiArea->currentSubWindow();
        sub->showMaximized();
        QApplication::processEvents();
        w->grab().save(QString::fromStdString(std::string(shots) + "/diffcmp.png"));
    }
}

// Each file is read as File > Open reads it: a UTF-16 script and its UTF-8 copy hold the same lines,
// and a Latin-1 line matches its UTF-8 copy too.
TEST_F(DiffCmpTest, FilesInOtherEncodingsCompareByTheirText) {
    const std::string utf8 = "select 1\r\nfrom t\r\nwhere name = 'M\xC3\xBCller'\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"select 1\r\nfrom t\r\nwhere name = 'M\u00FCller'\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/wide.txt", utf16).ok());
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/copy.txt", utf8).ok());
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    ASSERT_NE(w, nullptr);
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/wide.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/copy.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    const std::vector<std::string> lines = {"select 1", "from t", "where name = 'M\u00FCller'"};
    EXPECT_EQ(w->State().firstLines, lines);
    EXPECT_EQ(w->State().secondLines, lines);
    EXPECT_EQ(w->CBMis->count(), 0);
}

TEST_F(DiffCmpTest, ARunningReadIsIgnoredByASecondRequestAndEndsOnCancelOrClose) {
    WriteLong("a.txt", "first ");
    WriteLong("b.txt", "second ");
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    ASSERT_NE(w, nullptr);
    w->CheckBox2->setChecked(false);
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/a.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    // A second request while it lasts asks nothing and starts nothing.
    const size_t asked = dialogs_.Asked().size();
    w->SBFile1Click();
    w->SBGoClick();
    w->SBFile2Click();
    EXPECT_EQ(dialogs_.Asked().size(), asked);
    EXPECT_TRUE(w->Reading());
    // Cancel: the read stops and the window stays with what was read.
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }, std::chrono::seconds(60)));
    EXPECT_EQ(w->State().firstLines.size(), 40000u);

    // A close during the next read stops it, and the window goes once it has returned.
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/a.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    dialogs_.Answer(DialogAnswer::Yes());
    QPointer<TFDiffCmp> alive(w);
    form_->MdiArea->currentSubWindow()->close();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));
}

TEST_F(DiffCmpTest, TheWorkbenchsCloseStopsARead) {
    WriteLong("a.txt", "first ");
    WriteLong("b.txt", "second ");
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    w->CheckBox2->setChecked(false);
    dialogs_.Answer({DialogAnswer::Accept(dir_ + "/a.txt")});
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    QPointer<TFDiffCmp> alive(w);
    CloseModuleWindowsForExit(*form_->MdiArea);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));
}

}  // namespace
