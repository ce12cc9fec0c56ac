// The main window on the offscreen platform: message pane, window registry, tab bar, dispatcher.
#include "mainwindow/mainform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/mainhelp.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/splash.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/icons.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/tempdir.h"
#include "tests/support/widgettexts.h"

namespace fs = std::filesystem;

namespace {

class MainFormTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        for (const char* kind : {"SQL", "Schema", "DBExplore"})
            RegisterModuleKind(kind,
                               [kind](const std::string& key) { return new ModuleWindow(kind, key); });
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        QDir::setCurrent(QString::fromStdString(dir_));
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
    }
    TempDir tmp_{"mainform"};
    const std::string dir_ = tmp_.path();
};

}  // namespace

TEST_F(MainFormTest, AddMessageLineNumbersLinesAndLeavesTheTimerOn) {
    form_->Timer1->stop();
    form_->AddMessageLine("InfoOpening MenuItem .. SQL1");
    form_->REError.Add("Error:bad login");
    form_->REError.Add("mesg9");
    form_->AddMessageLine("");
    ASSERT_EQ(form_->PaneLines().Count(), 2);
    EXPECT_EQ(form_->PaneLines()[0].substr(0, 5), "  1> ");
    EXPECT_NE(form_->PaneLines()[0].find(": Opening MenuItem .. SQL1"), std::string::npos);
    EXPECT_EQ(form_->PaneLines()[1], "  2> bad login");
    EXPECT_TRUE(form_->REError.Empty());
    EXPECT_TRUE(form_->Timer1->isActive());
}

TEST_F(MainFormTest, OpeningWindowsRegistersKeysTabsAndMenuItems) {
    form_->Session.ConnectedDsnName = "prod1";
    ModuleWindow* first = form_->OpenModuleWindow("SQL");
    ModuleWindow* second = form_->OpenModuleWindow("SQL");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->WindowKey(), "SQL1");
    EXPECT_EQ(second->WorkSqlFile(), "SQL29.sql");
    EXPECT_EQ(TabTexts(form_->TabSet1), (std::vector<std::string>{"SQL2.prod1", "SQL1.prod1"}));
    EXPECT_EQ(form_->TabSet1->currentIndex(), 0);
    EXPECT_EQ(WindowItems(form_->Windows1), (std::vector<std::string>{"SQL1.prod1", "SQL2.prod1"}));
    EXPECT_EQ(FData->WindowKeySlot, "SQL2");
    EXPECT_EQ(form_->Session.SelectedWindowKey, "SQL2");
    EXPECT_EQ(form_->Registry.ListLines(), (StringList{"SQL1", ".prod1", "SQL2", ".prod1"}));
    EXPECT_TRUE(PaneHas(*form_, "Opening MenuItem .. SQL2"));
    EXPECT_TRUE(form_->Timer1->isActive());
}

TEST_F(MainFormTest, UnknownKindIsReportedAndOpensNothing) {
    EXPECT_EQ(form_->OpenModuleWindow("NoSuchKind"), nullptr);
    EXPECT_TRUE(PaneHas(*form_, "No module window of the kind NoSuchKind"));
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
}

TEST_F(MainFormTest, ClosingWindowsBetweenTicksLosesNoCloseNotice) {
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("SQL");
    // SQL1 and SQL2 close while SQL3 is selected: each posts its own key.
    form_->FindModuleWindow("SQL1")->close();
    form_->FindModuleWindow("SQL2")->close();
    EXPECT_EQ(FData->CloseNoticeSlot.Count(), 2);
    form_->Timer1Timer();
    form_->Timer1Timer();
    EXPECT_TRUE(PaneHas(*form_, "Session ( SQL1 ) Closed"));
    EXPECT_TRUE(PaneHas(*form_, "Session ( SQL2 ) Closed"));
    EXPECT_EQ(TabTexts(form_->TabSet1), (std::vector<std::string>{"SQL3."}));
    EXPECT_EQ(WindowItems(form_->Windows1), (std::vector<std::string>{"SQL3."}));
    EXPECT_EQ(form_->Registry.ListLines(), (StringList{"SQL3", "."}));
}

TEST_F(MainFormTest, ExplorerCloseNoticeIsClearedWithoutRemovingIt) {
    form_->OpenModuleWindow("DBExplore");
    FData->CloseNoticeSlot.Post("DBExplore1");
    const int lines = form_->PaneLines().Count();
    form_->Timer1Timer();
    EXPECT_TRUE(FData->CloseNoticeSlot.Empty());
    EXPECT_EQ(form_->PaneLines().Count(), lines);
    EXPECT_EQ(TabTexts(form_->TabSet1), (std::vector<std::string>{"DBExplore1."}));
}

TEST_F(MainFormTest, ClosedWindowTakesItsSessionBlockAlong) {
    FData->AutoConnectSlot = "Y";
    FData->ServerSlot = "SYB1";
    form_->OpenModuleWindow("Schema");
    EXPECT_TRUE(form_->Session.Blocks.Has("Schema1"));
    form_->FindModuleWindow("Schema1")->close();
    form_->Timer1Timer();
    EXPECT_FALSE(form_->Session.Blocks.Has("Schema1"));
}

// A workbench left open for weeks: each closed window's work files and key lock go with it, so the
// descriptors and lock files stay those of the windows open, and a closed key is free again. The
// exit takes the files of the keys still held only: a closed key's files may be another
// workbench's by then.
TEST_F(MainFormTest, AClosedWindowLetsGoOfItsKeyAndItsFiles) {
    auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    auto lockFiles = [this] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) n += e.path().extension() == ".lock";
        return n;
    };
    auto openAndClose = [this] {
        ModuleWindow* w = form_->OpenModuleWindow("SQL");
        EXPECT_TRUE(WriteTextLines(w->WorkSqlFile(), {"select 1"}).ok());
        EXPECT_TRUE(WriteTextLines(w->WorkOutFile(), {"1"}).ok());
        const std::string key = w->WindowKey();
        form_->FindModuleWindow(key)->close();
        form_->Timer1Timer();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return key;
    };
    ModuleWindow* kept = form_->OpenModuleWindow("SQL");
    ASSERT_TRUE(WriteTextLines(kept->WorkSqlFile(), {"select 2"}).ok());
    openAndClose();  // what the first window of a kind loads once
    const auto descriptors = openDescriptors();
    const int locks = lockFiles();
    std::string last;
    for (int i = 0; i < 200; ++i) last = openAndClose();
    EXPECT_EQ(last, "SQL202");
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(lockFiles(), locks);
    EXPECT_FALSE(FileExists(PathInDir(dir_, "SQL2029.sql")));
    EXPECT_FALSE(FileExists(PathInDir(dir_, "SQL2029.sql.out")));
    EXPECT_TRUE(FileExists(PathInDir(dir_, "SQL19.sql")));
    EXPECT_EQ(form_->KeyLocks.Keys(), (std::vector<std::string>{"SQL1"}));
    // Another workbench takes a closed key and writes its script; this one's exit leaves it.
    WindowKeyLocks other;
    ASSERT_TRUE(other.Take(dir_, "SQL5"));
    ASSERT_TRUE(WriteTextLines(PathInDir(dir_, "SQL59.sql"), {"select 5"}).ok());
    form_->CleanUpAtExit();
    EXPECT_TRUE(FileExists(PathInDir(dir_, "SQL59.sql")));
    EXPECT_FALSE(FileExists(PathInDir(dir_, "SQL19.sql")));
}

TEST_F(MainFormTest, CommandFilesAreServedOnePerTickInOrder) {
    PostCommandFile(StringList{"mesg9", "Error:first"});
    PostCommandFile(StringList{"mesg9", "Info:second"});
    // A writer that still saves the file joins the queue behind them.
    ASSERT_TRUE(WriteTextLines(kCommandFileName, {"mesg9", "third"}).ok());
    form_->Timer1Timer();
    EXPECT_FALSE(FileExists(kCommandFileName));
    EXPECT_TRUE(PaneHas(*form_, "first"));
    EXPECT_FALSE(PaneHas(*form_, "second"));
    form_->Timer1Timer();
    form_->Timer1Timer();
    const StringList& lines = form_->PaneLines();
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines[0], "  1> first");
    EXPECT_EQ(lines[1], "  2> second");
    EXPECT_EQ(lines[2], "  3> third");
}

TEST_F(MainFormTest, SlotWordsAreQueuedMatchedExactlyAndClearTheOutbox) {
    int served = 0;
    std::string cmpText;
    form_->RegisterSlotWord("ShowTest", [&](const std::string&) { ++served; });
    form_->RegisterSlotWord(
        "ShowCmp", [&](const std::string& text) { cmpText = text; }, true);
    FData->CommandSlot.Post("ShowTest");
    FData->CommandSlot.Post("ShowTest");
    FData->CommandSlot.Post("showtest");
    FData->CommandSlot.Post("ShowCmp,SQL1,dump.txt");
    FParams->MOther.Add("ShowDBDlg");
    form_->Timer1Timer();
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(FParams->MOther.Empty());
    form_->Timer1Timer();
    form_->Timer1Timer();
    form_->Timer1Timer();
    EXPECT_EQ(served, 2);
    EXPECT_EQ(cmpText, "ShowCmp,SQL1,dump.txt");
    EXPECT_TRUE(FData->CommandSlot.Empty());
}

TEST_F(MainFormTest, UnknownFileWordIsDroppedWithoutMessage) {
    ASSERT_TRUE(WriteTextLines(kCommandFileName, {"ShowDBDlg"}).ok());
    form_->Timer1Timer();
    EXPECT_FALSE(FileExists(kCommandFileName));
    EXPECT_EQ(PendingCommandFiles(), 0u);
    EXPECT_TRUE(form_->PaneLines().Empty());
}

TEST_F(MainFormTest, NestedTickDoesNothing) {
    int inner = 0;
    form_->RegisterSlotWord("Nest", [&](const std::string&) {
        form_->Timer1->start();
        form_->Timer1Timer();
        ++inner;
    });
    int other = 0;
    form_->RegisterSlotWord("Other", [&](const std::string&) { ++other; });
    FData->CommandSlot.Post("Nest");
    FData->CommandSlot.Post("Other");
    form_->Timer1Timer();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(other, 0);
    form_->Timer1Timer();
    EXPECT_EQ(other, 1);
}

TEST_F(MainFormTest, QuitWithoutAskingStopsTheDispatcher) {
    int served = 0;
    form_->RegisterSlotWord("ShowTest", [&](const std::string&) { ++served; });
    FData->CommandSlot.Post("ShowTest");
    form_->QuitWithoutAsking = true;
    form_->Timer1->start();
    form_->Timer1Timer();
    EXPECT_FALSE(form_->Timer1->isActive());
    EXPECT_EQ(served, 0);
}

TEST_F(MainFormTest, LogIsWrittenOnlyWhenThePaneChanged) {
    form_->AddMessageLine("one");
    form_->Timer1Timer();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines("velmora.log", lines).ok());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], form_->PaneLines()[0]);
    ASSERT_TRUE(WriteTextLines("velmora.log", {"untouched"}).ok());
    form_->Timer1Timer();
    ASSERT_TRUE(ReadTextLines("velmora.log", lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"untouched"}));
}

// A log that cannot be written says so, and why, once: no other session is to blame.
TEST_F(MainFormTest, LogFailureIsShownOnceWithItsReason) {
    fs::create_directory(dir_ + "/velmora.log");
    for (int i = 0; i < 3; ++i) {
        form_->AddMessageLine("line");
        form_->Timer1Timer();
    }
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    const std::string said = dialogs_.Messages()[0];
    EXPECT_EQ(said.rfind("The message log was not saved: Unable to write ", 0), 0u) << said;
    EXPECT_NE(said.find("velmora.log: Is a directory"), std::string::npos) << said;
}

// A batch of many lines returns to the event loop before all of them are shown, and shows them all
// in order; the log only grows by what was added, and starts over when the pane is cleared.
TEST_F(MainFormTest, ALongBatchIsShownInSlicesAndTheLogGrowsByAppending) {
    std::vector<std::string> batch;
    for (int i = 1; i <= 10000; ++i) batch.push_back("Error:line " + std::to_string(i));
    form_->AddBatch(batch);
    ASSERT_EQ(form_->PaneLines().Count(), 10000);
    EXPECT_GT(form_->PanePendingLines(), 0u);
    QTextDocument* pane = form_->REMsg->document();
    EXPECT_LT(pane->blockCount(), 10000);
    for (int turns = 0; turns < 1000 && form_->PanePendingLines() > 0; ++turns)
        QApplication::processEvents();
    ASSERT_EQ(form_->PanePendingLines(), 0u);
    ASSERT_EQ(pane->blockCount(), 10000);
    EXPECT_EQ(pane->firstBlock().text().toStdString(), form_->PaneLines()[0]);
    EXPECT_EQ(pane->lastBlock().text().toStdString(), form_->PaneLines()[9999]);
    EXPECT_NE(form_->PaneLines()[9999].find("line 10000"), std::string::npos);

    form_->Timer1Timer();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines("velmora.log", lines).ok());
    EXPECT_EQ(lines, form_->PaneLines().Lines());
    // A line the log got meanwhile stays: the new message is added after it, nothing is rewritten.
    ASSERT_TRUE(AppendToFile("velmora.log", "marker\r\n").ok());
    form_->AddMessageLine("more");
    form_->Timer1Timer();
    ASSERT_TRUE(ReadTextLines("velmora.log", lines).ok());
    ASSERT_EQ(lines.size(), 10002u);
    EXPECT_EQ(lines[10000], "marker");
    EXPECT_EQ(lines[10001], form_->PaneLines()[10000]);

    form_->ClearPane();
    form_->AddMessageLine("after");
    form_->Timer1Timer();
    ASSERT_TRUE(ReadTextLines("velmora.log", lines).ok());
    EXPECT_EQ(lines, form_->PaneLines().Lines());
    EXPECT_EQ(pane->blockCount(), 1);
}

TEST_F(MainFormTest, OfflineDatabaseChoiceKeepsTheSession) {
    FData->DatabaseSlot = "master";
    form_->Session.SelectedWindowKey = "SQL1";
    SessionBlock block;
    block[BlockItem::Database] = "master";
    form_->Session.Blocks.Store("SQL1", block);

    form_->CBDatabase->setEditText("??pubs2");
    form_->CBDatabaseChange();
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"Database in not < Online > "}));
    EXPECT_EQ(FData->DatabaseSlot, "master");

    form_->CBDatabase->setEditText("pubs2");
    form_->CBDatabaseChange();
    EXPECT_EQ(FData->DatabaseSlot, "pubs2");
    EXPECT_EQ((*form_->Session.Blocks.Find("SQL1"))[BlockItem::Database], "pubs2");
    EXPECT_EQ(form_->Session.LastBoxChoice, "pubs2");
    EXPECT_TRUE(form_->Timer1->isActive());
}

TEST_F(MainFormTest, SelectingATabTakesTheColourOfItsEnvironment) {
    form_->OpenModuleWindow("SQL");
    SessionBlock block;
    block[BlockItem::EnvType] = "PROD";
    form_->Session.Blocks.Store("SQL1", block);
    form_->OpenModuleWindow("SQL");
    form_->TabSet1->setCurrentIndex(1);
    EXPECT_EQ(form_->Session.SelectedWindowKey, "SQL1");
    EXPECT_EQ(form_->Session.CurrentEnvType, "PROD");
    EXPECT_TRUE(form_->TabSet1->styleSheet().contains("#ff0000"));
    EXPECT_EQ(form_->MdiArea->activeSubWindow(), form_->FindModuleWindow("SQL1"));
}

TEST_F(MainFormTest, WindowMenuPickSelectsItsWindow) {
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("SQL");
    form_->WindowMenuItemClick("SQL1.");
    EXPECT_EQ(form_->Session.SelectedWindowKey, "SQL1");
    EXPECT_EQ(form_->MenuPickCaption, "F");
}

TEST_F(MainFormTest, CloseAllKeepsTheExplorer) {
    form_->OpenModuleWindow("DBExplore");
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("Schema");
    form_->CloseAll1Click();
    EXPECT_EQ(form_->Registry.ListLines(), (StringList{"DBExplore1", "."}));
    EXPECT_EQ(TabTexts(form_->TabSet1), (std::vector<std::string>{"DBExplore1."}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
}

// A window that refuses to close (a run under way) keeps its tab, its Windows item and its session
// through Close All; once it lets go, Close All takes them.
TEST_F(MainFormTest, CloseAllKeepsTheEntriesOfAWindowThatStaysOpen) {
    struct RefuseClose : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Close) return false;
            e->ignore();
            return true;
        }
    } refuse;
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("Schema");
    QMdiSubWindow* sql = form_->FindModuleWindow("SQL1");
    ASSERT_NE(sql, nullptr);
    sql->installEventFilter(&refuse);
    form_->CloseAll1Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
    EXPECT_EQ(TabTexts(form_->TabSet1), (std::vector<std::string>{"SQL1."}));
    EXPECT_EQ(form_->Registry.ListLines(), (StringList{"SQL1", "."}));
    sql->removeEventFilter(&refuse);
    form_->CloseAll1Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
    EXPECT_TRUE(TabTexts(form_->TabSet1).empty());
}

// Find, Replace and Conditional Replace work on the window they were opened over: they close with
// it (its own close or Windows, Close All), and Escape closes them.
TEST_F(MainFormTest, FindAndReplaceDialogsCloseWithTheirWindowAndOnEscape) {
    auto openDialogs = [this] {
        std::vector<QPointer<QWidget>> out;
        for (const char* item : {"Find1", "Replace1", "ConditionalReplace1"}) {
            QAction* action = form_->findChild<QAction*>(item);
            EXPECT_NE(action, nullptr) << item;
            if (!action) continue;
            action->setEnabled(true);
            action->trigger();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->objectName() == "FFindDlg" || w->objectName() == "FReplaceDlg" ||
                                   w->objectName() == "FCondDlg"))
                out.push_back(w);
        return out;
    };
    auto allGone = [](const std::vector<QPointer<QWidget>>& dialogs) {
        for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(dialogs.begin(), dialogs.end(),
                           [](const QPointer<QWidget>& d) { return d.isNull(); });
    };

    form_->show();
    form_->OpenModuleWindow("SQL");
    std::vector<QPointer<QWidget>> dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    form_->CloseAll1Click();
    EXPECT_TRUE(allGone(dialogs));

    ModuleWindow* sql = form_->OpenModuleWindow("SQL");
    dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    sql->CloseFrame();
    EXPECT_TRUE(allGone(dialogs));

    form_->OpenModuleWindow("SQL");
    dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    for (const QPointer<QWidget>& d : dialogs) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.data(), &escape);
    }
    EXPECT_TRUE(allGone(dialogs));
}

// Ctrl+Tab (the window area's next window) and a click into a window mark that window's tab; a window
// left alone by Close All after tiling takes the whole area again.
TEST_F(MainFormTest, TheTabFollowsTheActiveWindowAndCloseAllLeavesNoStrip) {
    form_->resize(900, 700);
    form_->show();
    form_->OpenModuleWindow("DBExplore");
    form_->OpenModuleWindow("SQL");
    form_->OpenModuleWindow("Schema");
    auto markedKey = [this] {
        return form_->TabSet1->tabText(form_->TabSet1->currentIndex()).toStdString();
    };
    for (int step = 0; step < 4; ++step) {
        form_->MdiArea->activateNextSubWindow();
        QMdiSubWindow* active = form_->MdiArea->activeSubWindow();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(markedKey().rfind(active->windowTitle().toStdString(), 0), 0u)
            << markedKey() << " marked, " << active->windowTitle().toStdString() << " shown";
        EXPECT_EQ(form_->Session.SelectedWindowKey, active->windowTitle().toStdString());
    }
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR"))
        form_->grab().save(QString(shots) + "/tab-follows-window.png");
    form_->TileVertically1Click();
    form_->CloseAll1Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form_->ModuleWindowCount(), 1);
    QMdiSubWindow* explorer = form_->MdiArea->subWindowList().front();
    EXPECT_TRUE(explorer->isMaximized());
    EXPECT_GT(explorer->width(), form_->MdiArea->viewport()->width() / 2);
}

// At 640 by 480 the toolbar's buttons keep clear of the two boxes, and the message pane gives up
// height before the windows do.
TEST_F(MainFormTest, ASmallWindowKeepsTheToolbarApartAndTheWindowsTall) {
    // The workbench's parts as the login shows them.
    form_->PMenu->show();
    form_->Splitter1->show();
    form_->TabSet1->show();
    form_->PMessage->show();
    form_->resize(640, 480);
    form_->show();
    form_->SetPaneHeight(300);
    QApplication::processEvents();
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR"))
        form_->grab().save(QString(shots) + "/small-window.png");
    const QRect database = form_->CBDatabase->geometry();
    const QRect source = form_->CBDataSrc->geometry();
    for (QToolButton* b : form_->PMenu->findChildren<QToolButton*>()) {
        if (!b->isVisible()) continue;
        const QRect r(b->mapTo(form_->PMenu, QPoint(0, 0)), b->size());
        EXPECT_GE(r.width(), 16) << b->objectName().toStdString();
        EXPECT_FALSE(r.intersects(database)) << b->objectName().toStdString();
        EXPECT_FALSE(r.intersects(source)) << b->objectName().toStdString();
        EXPECT_LE(r.right(), form_->PMenu->width()) << b->objectName().toStdString();
    }
    EXPECT_LE(form_->width(), 640);
    EXPECT_GE(form_->MdiArea->height(), 150);
    // Wide again: the buttons go back beside the boxes.
    form_->hide();
    form_->resize(1200, 700);
    form_->show();
    QApplication::processEvents();
    EXPECT_LT(form_->ModuleButtonRow->geometry().top(), form_->CBDatabase->geometry().bottom());
    EXPECT_GT(form_->ModuleButtonRow->geometry().left(), form_->CBDatabase->geometry().right());
    EXPECT_GE(form_->ModuleButtonRow->width(), form_->ModuleButtonRow->sizeHint().width());
}

TEST_F(MainFormTest, DecliningTheCloseQuestionKeepsEverything) {
    form_->OpenModuleWindow("SQL");
    dialogs_.Answer(DialogAnswer::No());
    form_->CloseApplication();
    EXPECT_EQ(form_->CloseAnswer, 888);
    EXPECT_TRUE(form_->Timer1->isActive());
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Asked()[0].text, "Are you sure, Close Velmora ?");
    EXPECT_EQ(dialogs_.Asked()[0].caption, "Warning");
}

// File, Exit while a window runs: the window's own question about its run, then the run is stopped
// and waited for before the window closes.
TEST_F(MainFormTest, ExitStopsTheRunsOfOpenWindowsAndWaitsForThem) {
    QPointer<ModuleWindow> window = form_->OpenModuleWindow("SQL");
    RunGuard run;
    run = window->TryBeginRun("The query", [&run] {
        // The worker returns a moment after the cancel.
        QTimer::singleShot(50, [&run] { run.Release(); });
    });
    ASSERT_TRUE(run);
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes()});
    form_->CloseApplication();
    SetModuleWindowsClosing(false);
    EXPECT_FALSE(run);
    ASSERT_EQ(dialogs_.Asked().size(), 2u);
    EXPECT_EQ(dialogs_.Asked()[1].text, "The query is still running.\nStop it and close the window?");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
}

// What a window still says while the workbench closes it (here its run's stop, as a run given up
// says so) reaches the pane and the log before the program ends.
TEST_F(MainFormTest, ExitKeepsWhatTheClosingWindowsSaid) {
    QPointer<ModuleWindow> window = form_->OpenModuleWindow("SQL");
    RunGuard run;
    run = window->TryBeginRun("The query", [&run] {
        PostPaneLine("Error:01/02/2026 10:00:00: The query was given up: it had not stopped 3 s after its cancel.");
        run.Release();
    });
    ASSERT_TRUE(run);
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes()});
    form_->CloseApplication();
    SetModuleWindowsClosing(false);
    EXPECT_TRUE(PaneHas(*form_, "The query was given up"));
    std::vector<std::string> log;
    ASSERT_TRUE(ReadTextLines("velmora.log", log).ok());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("The query was given up") != std::string::npos;
    }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainFormTest, LeavingTheLoginPanelOpensTheExplorerOnce) {
    form_->Session.LoginDone = false;
    ASSERT_TRUE(WriteTextLines("dbecust.dat", {"0", "1", "2", "3", "4", "5", "Y", "45"}).ok());
    FData->LoginTimeout = 30;
    form_->BBOKClick();
    EXPECT_TRUE(form_->Session.LoginDone);
    EXPECT_TRUE(form_->PLogin->isHidden());
    EXPECT_FALSE(form_->PMenu->isHidden());
    EXPECT_EQ(form_->RememberLastDataSource, "Y");
    EXPECT_EQ(FData->LoginTimeout, 45);
    ASSERT_NE(form_->FDBExplore, nullptr);
    EXPECT_EQ(form_->FDBExplore->WindowKey(), "DBExplore1");
    EXPECT_TRUE(form_->FindModuleWindow("DBExplore1")->isMaximized());
    EXPECT_EQ(form_->HandledWindowKey, "FDBExplore");
    EXPECT_TRUE(form_->Timer1->isActive());
    form_->BBOKClick();
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
    // The first tick republishes the selected window's session once.
    form_->Timer1Timer();
    EXPECT_EQ(form_->HandledWindowKey, "DBExplore1");
}

TEST_F(MainFormTest, ServerTypeBoxRelabelsTheCheckBox) {
    for (const char* t : {"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"}) form_->CBSType->addItem(t);
    form_->CBSType->setCurrentText("SQLSERVER");
    EXPECT_EQ(form_->CheckBox1->text().toStdString(), "Trusted");
    form_->CBSType->setCurrentText("ORACLE");
    EXPECT_EQ(form_->CheckBox1->text().toStdString(), "as sysdba");
    form_->CBSType->setCurrentText("SYBASE");
    EXPECT_TRUE(form_->CheckBox1->isHidden());
}

TEST_F(MainFormTest, ReConnectGoesBackToTheNamedDataSource) {
    // A name no longer registered: the line is written, the box ends empty, the explorer's wait ends.
    PostCommandFile(StringList{"ReConnect", "gone1"});
    form_->Timer1Timer();
    ASSERT_EQ(form_->PaneLines().Count(), 1);
    EXPECT_NE(form_->PaneLines()[0].find(": Reconnecting back to < gone1 > "), std::string::npos);
    EXPECT_EQ(form_->PaneLines()[0].substr(0, 5), "  0> ");
    EXPECT_EQ(form_->CBDataSrc->currentText().toStdString(), "");
    EXPECT_EQ(FData->ConnResultSlot, "Err");
    EXPECT_EQ(FData->SwitchStateSlot, "Y");
}

TEST_F(MainFormTest, ServerNameBoxListsTheSybaseInterfacesFile) {
    ASSERT_TRUE(WriteTextLines("sql.ini", {"[SYB125]", "query=tcp,h,5000", "[SYB125_BS]", "[ ]", "[SYB125]",
                                           "[ASE16]"})
                    .ok());
    form_->ClientLocationLines = StringList{dir_ + "/sql.ini", "", "", "", "", ""};
    form_->CBSType->addItem("SYBASE");
    form_->CBSType->setCurrentText("SYBASE");
    form_->CBDSNDropDown();
    ASSERT_EQ(form_->CBDSN->count(), 2);
    EXPECT_EQ(form_->CBDSN->itemText(0).toStdString(), "ASE16");
    EXPECT_EQ(form_->CBDSN->itemText(1).toStdString(), "SYB125");
}

TEST(MainHelp, HelpTextLines) {
    StringList lines;
    lines.SetText(MainHelpText());
    ASSERT_EQ(lines.Count(), 34);
    EXPECT_EQ(lines[0], "\t");
    EXPECT_EQ(lines[1], "\tVelmora Login Parameters");
    EXPECT_EQ(lines[4], "  \tSelect ServerType");
    EXPECT_EQ(lines[22], "\tTrouble Shooting Steps\t\t");
    EXPECT_EQ(lines[30], "\t  sqlplus for Oracle and isqlw for MSSQL Server.");
    EXPECT_EQ(lines[33], "\t");
}

TEST(TFSplash, ClosesOnItsFirstTick) {
    EnsureQtApp();
    QPointer<TFSplash> splash = new TFSplash();
    splash->show();
    EXPECT_EQ(splash->size(), QSize(400, 250));
    EXPECT_EQ(splash->Timer1->interval(), 500);
    splash->Timer1Timer();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

// The script of report9.sql is for a SQL window: an editor of another kind in focus is left alone
// and a SQL window opens to take it.
TEST_F(MainFormTest, AReportGoesToASqlWindowNotTheEditorInFocus) {
    struct SqlWindow : ModuleWindow {
        explicit SqlWindow(const std::string& key) : ModuleWindow("SQL", key), editor(new QTextEdit(this)) {}
        QWidget* TypedTextEditor() const override { return editor; }
        QTextEdit* editor;
    };
    QTextEdit* other = nullptr;
    RegisterModuleKind("Editor", [&other](const std::string& key) {
        auto* w = new ModuleWindow("Editor", key);
        other = new QTextEdit(w);
        (new QVBoxLayout(w))->addWidget(other);
        return w;
    });
    RegisterModuleKind("SQL", [](const std::string& key) { return new SqlWindow(key); });
    form_->show();
    QApplication::setActiveWindow(form_.get());
    form_->OpenModuleWindow("Editor");
    other->setFocus();
    ASSERT_TRUE(WriteTextLines("report9.sql", {"select 1", "go"}).ok());
    form_->Timer1Timer();
    EXPECT_FALSE(FileExists("report9.sql"));
    EXPECT_TRUE(other->toPlainText().isEmpty());
    QMdiSubWindow* sql = form_->FindModuleWindow("SQL1");
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(static_cast<SqlWindow*>(sql->widget())->editor->toPlainText().toStdString(), "select 1\ngo\n");
}

TEST_F(MainFormTest, ALongWaitForTheServerOrTheClientCanBeCancelled) {
    // Presses the Cancel of the wait dialog as soon as it shows.
    QTimer press;
    press.setInterval(50);
    int dialogsSeen = 0;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* dialog = form_->findChild<QDialog*>("WaitDialog");
        if (!dialog || !dialog->isVisible()) return;
        auto* cancel = dialog->findChild<QPushButton*>("BBCancelWait");
        if (!cancel || !cancel->isEnabled()) return;
        ++dialogsSeen;
        EXPECT_TRUE(dialog->isModal());
        cancel->click();
    });
    press.start();

    odbcstub::StubFixture stub;
    stub.WriteScript("match any\n  sleep 3600000\nend\n");
    MainQueryResult query = form_->Runner->RunQuery(stub.ConnectionString(), "waitfor delay", 30, "now");
    EXPECT_EQ(query.status, 1);
    ASSERT_FALSE(query.messageLines.empty());
    EXPECT_EQ(query.messageLines.back().rfind("Error:now: Error-2 ", 0), 0u) << query.messageLines.back();

    const std::string client = dir_ + "/isql";
    ASSERT_TRUE(WriteFileAtomic(client, "#!/bin/sh\nexec sleep 3600\n", 0755).ok());
    MainClientLogin login;
    login.clientPath = client;
    login.login = "sa";
    login.server = "REP1";
    login.installDir = dir_;
    MainQueryResult run = form_->Runner->RunClient(login, StringList{"admin version", "go"}, "now");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.messageLines.size(), 1u) << ::testing::PrintToString(run.messageLines);
    EXPECT_NE(run.messageLines[0].find("cancelled, the client was stopped"), std::string::npos)
        << run.messageLines[0];

    EXPECT_EQ(dialogsSeen, 2);
    EXPECT_EQ(form_->findChild<QDialog*>("WaitDialog"), nullptr);
}

// A close of the workbench while the main window waits for a server that ignores the cancel: the
// wait is cancelled and given up, so the close goes through.
TEST_F(MainFormTest, ClosingTheWorkbenchEndsAWaitTheServerNeverAnswers) {
    odbcstub::StubFixture stub;
    const std::string gate = stub.dir() + "/gate";
    stub.WriteScript("match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n");
    dialogs_.Answer(DialogAnswer::Yes());
    // The close comes once the server holds the statement; should the wait not be given up, the
    // gate opens after a generous bound and the test fails instead of hanging.
    WhenReady(form_.get(), [&] { return !stub.Statements().empty(); }, [this] { form_->close(); });
    MainQueryResult r;
    {
        Rescue rescue([&] { std::ofstream(gate).put('x'); });
        r = form_->Runner->RunQuery(stub.ConnectionString(), "select n", 30, "now");
        EXPECT_TRUE(rescue.Done()) << "the close waited for the server";
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Are you sure, Close Velmora ?"});
    std::ofstream(gate).put('x');
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
}

// The 33 toolbar buttons each show an icon of the theme, all different; the initials remain only
// for a theme that lacks the names.
TEST_F(MainFormTest, EveryToolbarButtonShowsAThemeIcon) {
    if (IconThemeName() != "breeze" && !QIcon::hasThemeIcon("document-save"))
        GTEST_SKIP() << "no icon theme installed (scripts/install-deps installs breeze-icon-theme)";
    std::vector<std::string> missing;
    std::set<QString> names;
    int buttons = 0;
    for (QWidget* row : {form_->ModuleButtonRow, form_->EditorButtonRow}) {
        for (QToolButton* b : row->findChildren<QToolButton*>()) {
            ++buttons;
            const QIcon icon = b->icon();
            EXPECT_FALSE(icon.pixmap(22, 22).isNull()) << b->objectName().toStdString();
            if (icon.name().isEmpty()) missing.push_back(b->objectName().toStdString());
            names.insert(icon.name());
        }
    }
    EXPECT_EQ(buttons, 33);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_EQ(names.size(), 33u);
}
