// Typed text nobody saved, in the workbench with real SQL and editor windows: the exit asks once for
// each window holding some, Windows > Close All asks for each, a Cancel keeps the window and its
// text, No lets it go and Yes saves it first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/session/sessionblock.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/files/files.h"
#include "sqlwindow/sqlrun.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"
#include "tests/support/widgettexts.h"
#include "tools/brisaedit.h"

namespace {

class TypedTextTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        RegisterModuleKind("SQL", CreateSqlWindow);
        RegisterModuleKind(kBrisaEditKind, CreateBrisaEdit);
        RegisterModuleKind("Schema", [](const std::string& key) { return new ModuleWindow("Schema", key); });
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        QDir::setCurrent(QString::fromStdString(dir_));
        FData->InstallDirSlot = dir_;
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
    }
    void TearDown() override {
        SetModuleWindowsClosing(false);
        MainFormFixture::TearDown();
    }
    TFSqlRun* OpenSql() {
        auto* w = qobject_cast<TFSqlRun*>(form_->OpenModuleWindow("SQL"));
        QApplication::processEvents();
        return w;
    }
    TFBrisaEdit* OpenEdit() {
        auto* w = qobject_cast<TFBrisaEdit*>(form_->OpenModuleWindow(kBrisaEditKind));
        QApplication::processEvents();
        return w;
    }
    static void Type(QTextEdit* editor, const char* text) {
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, text);
    }
    void Settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TempDir tmp_{"typedtext"};
    const std::string dir_ = tmp_.path();
};

}  // namespace

TEST_F(TypedTextTest, ExitAsksOnceForEachWindowWithTypedText) {
    QPointer<TFSqlRun> sql = OpenSql();
    QPointer<TFBrisaEdit> edit = OpenEdit();
    form_->OpenModuleWindow("Schema");
    TFSqlRun* loaded = OpenSql();  // a text put there, not typed
    ASSERT_TRUE(sql && edit && loaded);
    loaded->RichEdit1->setPlainText("select 'loaded'");
    Type(sql->RichEdit1, "select 1");
    Type(edit->RichEdit1, "notes");

    // Cancel on the second: the workbench stays with every window and its text.
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::No(), DialogAnswer::Cancel()});
    form_->Exit1Click();
    Settle();
    EXPECT_EQ(form_->CloseAnswer, 888);
    ASSERT_EQ(dialogs_.Messages(),
              (std::vector<std::string>{"Are you sure, Close Velmora ?", "Save Changes?", "Save Changes?"}));
    EXPECT_EQ(dialogs_.Asked()[1].caption, "text");
    EXPECT_EQ(dialogs_.Asked()[1].buttons, dlg::kYesNoCancel);
    EXPECT_EQ(form_->ModuleWindowCount(), 4);
    ASSERT_TRUE(sql && edit);
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select 1");
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "notes");
    EXPECT_TRUE(form_->Timer1->isActive());

    if (const char* shots = std::getenv("VELMORA_SHOTS_DIR")) {
        form_->resize(1000, 640);
        form_->show();
        QApplication::processEvents();
        form_->grab().save(QString(shots) + "/typedtext-exit.png");
    }

    // Once per window: the closing windows ask nothing more.
    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::No(), DialogAnswer::No()});
    form_->Exit1Click();
    Settle();
    EXPECT_EQ(dialogs_.Messages(),
              (std::vector<std::string>{"Are you sure, Close Velmora ?", "Save Changes?", "Save Changes?"}));
    EXPECT_FALSE(sql);
    EXPECT_FALSE(edit);
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
}

TEST_F(TypedTextTest, CloseAllAndAWindowsOwnCloseAskForTypedText) {
    QPointer<TFSqlRun> sql = OpenSql();
    QPointer<TFBrisaEdit> edit = OpenEdit();
    ASSERT_TRUE(sql && edit);
    Type(sql->RichEdit1, "select 2");
    Type(edit->RichEdit1, "draft");

    dialogs_.Answer({DialogAnswer::Cancel(), DialogAnswer::Cancel()});
    form_->CloseAll1Click();
    Settle();
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"Save Changes?", "Save Changes?"}));
    ASSERT_TRUE(sql && edit);
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select 2");
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "draft");
    EXPECT_EQ(TabTexts(form_->TabSet1).size(), 2u);

    // The window's own close box: the same question.
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Cancel());
    form_->FindModuleWindow(sql->WindowKey())->close();
    Settle();
    ASSERT_TRUE(sql);
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Save Changes?"});

    // Yes saves through Save As and closes; No drops the text.
    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::File(dir_ + "/kept", 1), DialogAnswer::No()});
    form_->CloseAll1Click();
    Settle();
    EXPECT_FALSE(sql);
    EXPECT_FALSE(edit);
    std::string bytes;
    ASSERT_TRUE(ReadFileText(dir_ + "/kept.sql", bytes).ok());
    EXPECT_EQ(bytes, "select 2");
    EXPECT_TRUE(TabTexts(form_->TabSet1).empty());
}

// Ctrl+W is Save Result's, as the File menu shows: a module window's frame closes on Ctrl+F4 alone,
// so Ctrl+W in the SQL window never closes it and its result stays. With the result grid focused it
// offers the save; in the editor, where Save Result is off, it does nothing.
TEST_F(TypedTextTest, CtrlWSavesTheResultAndNeverClosesTheWindow) {
    // The start-up runs on the first show; without an installation it asks the program to end. The
    // frame is what is under test: shown again and kept, its menus shown as the start-up shows them.
    form_->show();
    QApplication::processEvents();
    form_->QuitWithoutAsking = false;
    form_->show();
    for (QMenu* menu : form_->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        menu->menuAction()->setVisible(true);
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    dialogs_.Reset();
    // Maximised, as the workbench opens it: the frame's system menu then sits in the menu bar.
    QPointer<TFSqlRun> sql = qobject_cast<TFSqlRun*>(form_->OpenModuleWindow("SQL", true));
    ASSERT_TRUE(sql);
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetRows(0, {"#", "name"});
    g.SetRows(1, {"1", "a"});
    g.SetRows(2, {"2", "b"});
    for (QWidget* focus : {static_cast<QWidget*>(sql->RichEdit1), static_cast<QWidget*>(sql->SG1)}) {
        const bool grid = focus == sql->SG1;
        SCOPED_TRACE(grid ? "grid" : "editor");
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Cancel());
        // The key reaches the menus' shortcuts only in the active window, and Save Result follows the
        // focus: both are waited for, as a loaded machine delivers them late.
        ASSERT_TRUE(PumpUntil([&] {
            if (QApplication::activeWindow() != form_.get()) form_->activateWindow();
            if (!focus->hasFocus()) focus->setFocus();
            return QApplication::activeWindow() == form_.get() && focus->hasFocus();
        }));
        form_->IdleMenuRefresh();
        Settle();
        QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
        Settle();
        ASSERT_TRUE(sql);
        EXPECT_EQ(TabTexts(form_->TabSet1).size(), 1u);
        EXPECT_EQ(g.Cells(1, 2), "b");
        const std::vector<AskedDialog> asked = dialogs_.Asked();
        EXPECT_EQ(asked.size(), grid ? 1u : 0u);
        if (grid && !asked.empty()) EXPECT_EQ(asked[0].kind, DialogKind::SaveFile);
    }
    // No key of the menus closes a frame.
    QMdiSubWindow* frame = form_->FindModuleWindow(sql->WindowKey());
    ASSERT_NE(frame, nullptr);
    std::vector<QKeySequence> frameKeys;
    for (QAction* a : frame->systemMenu()->actions())
        for (const QKeySequence& k : a->shortcuts()) frameKeys.push_back(k);
    EXPECT_NE(std::find(frameKeys.begin(), frameKeys.end(), QKeySequence("Ctrl+F4")), frameKeys.end());
    int menuKeys = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || menu == frame->systemMenu()) continue;
        for (QAction* a : menu->actions())
            for (const QKeySequence& k : a->shortcuts()) {
                ++menuKeys;
                EXPECT_EQ(std::find(frameKeys.begin(), frameKeys.end(), k), frameKeys.end())
                    << a->objectName().toStdString() << " " << k.toString().toStdString();
            }
    }
    EXPECT_GT(menuKeys, 0);
}

// A script handed to a SQL window goes to a SQL window only: never into another editor's document
// (an unedited file in the editor, whose Save would write the script over the file), never over
// typed text nobody saved. The SQL window shown takes it when it is free, else a new one.
TEST_F(TypedTextTest, AHandedScriptGoesToAFreeSqlWindowOnly) {
    QPointer<TFBrisaEdit> edit = OpenEdit();
    ASSERT_TRUE(edit);
    edit->RichEdit1->setPlainText("the file as it was opened");
    edit->RichEdit1->setFocus();
    Settle();
    ASSERT_TRUE(WriteTextLines(dir_ + "/report9.sql", {"select name from sysobjects"}).ok());
    form_->Timer1Timer();
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "the file as it was opened");
    EXPECT_FALSE(FileExists(dir_ + "/report9.sql"));
    auto* first = qobject_cast<TFSqlRun*>(form_->FindModuleWindow("SQL1")->widget());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->RichEdit1->toPlainText().trimmed(), "select name from sysobjects");

    // The SQL window shown holds typed text: a new one takes the next script.
    Type(first->RichEdit1, " -- mine");
    ASSERT_TRUE(WriteTextLines(dir_ + "/report9.sql", {"select 2"}).ok());
    form_->Timer1Timer();
    EXPECT_TRUE(first->RichEdit1->toPlainText().endsWith(" -- mine"));
    QMdiSubWindow* second = form_->FindModuleWindow("SQL2");
    ASSERT_TRUE(second);
    EXPECT_EQ(qobject_cast<TFSqlRun*>(second->widget())->RichEdit1->toPlainText().trimmed(), "select 2");

    // A free SQL window shown takes it itself.
    ASSERT_TRUE(WriteTextLines(dir_ + "/report9.sql", {"select 3"}).ok());
    form_->Timer1Timer();
    EXPECT_EQ(qobject_cast<TFSqlRun*>(second->widget())->RichEdit1->toPlainText().trimmed(), "select 3");
    EXPECT_EQ(form_->ModuleWindowCount(), 3);
    dialogs_.Answer({DialogAnswer::No()});
    form_->CloseAll1Click();
    Settle();
}

// The exit while a window's run lasts asks that window's own question after "Close Velmora ?": No
// keeps the workbench, the window and its run; Yes stops the run and the exit goes on.
TEST_F(TypedTextTest, TheExitAsksEachRunningWindowsOwnQuestion) {
    RegisterModuleKind("Runner", [](const std::string& key) { return new ModuleWindow("Runner", key); });
    QPointer<ModuleWindow> w = form_->OpenModuleWindow("Runner");
    ASSERT_TRUE(w);
    RunGuard guard;
    guard = w->TryBeginRun("The load", [&guard] { guard.Release(); });
    ASSERT_TRUE(guard);
    const std::vector<std::string> asked{"Are you sure, Close Velmora ?",
                                         "The load is still running.\nStop it and close the window?"};

    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::No()});
    form_->Exit1Click();
    Settle();
    EXPECT_EQ(dialogs_.Messages(), asked);
    EXPECT_EQ(form_->CloseAnswer, 888);
    ASSERT_TRUE(w);
    EXPECT_TRUE(guard);
    EXPECT_FALSE(guard.Cancelled());
    EXPECT_EQ(form_->ModuleWindowCount(), 1);

    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes()});
    form_->Exit1Click();
    Settle();
    EXPECT_EQ(dialogs_.Messages(), asked);
    EXPECT_FALSE(guard);
    EXPECT_FALSE(w);
}

// Close All: a window that refuses to close (typed text kept, a run kept going) keeps its tab, its
// Windows item and its session block; the windows that went lose theirs.
TEST_F(TypedTextTest, CloseAllKeepsEveryEntryOfAWindowThatStays) {
    RegisterModuleKind("Runner", [](const std::string& key) { return new ModuleWindow("Runner", key); });
    QPointer<TFSqlRun> typed = OpenSql();
    QPointer<ModuleWindow> running = form_->OpenModuleWindow("Runner");
    QPointer<TFSqlRun> plain = OpenSql();
    ASSERT_TRUE(typed && running && plain);
    Type(typed->RichEdit1, "select 1");
    RunGuard guard = running->TryBeginRun("The load", [] {});
    ASSERT_TRUE(guard);
    for (const char* key : {"SQL1", "Runner1", "SQL2"}) form_->Session.Blocks.Store(key, SessionBlock{});

    dialogs_.Answer({DialogAnswer::Cancel(), DialogAnswer::No()});
    form_->CloseAll1Click();
    Settle();
    for (int i = 0; i < 3; ++i) form_->Timer1Timer();
    Settle();
    EXPECT_EQ(dialogs_.Messages(),
              (std::vector<std::string>{"Save Changes?",
                                        "The load is still running.\nStop it and close the window?"}));
    EXPECT_TRUE(typed && running);
    EXPECT_FALSE(plain);
    EXPECT_TRUE(form_->Session.Blocks.Has("SQL1"));
    EXPECT_TRUE(form_->Session.Blocks.Has("Runner1"));
    EXPECT_FALSE(form_->Session.Blocks.Has("SQL2"));
    std::vector<std::string> tabs = TabTexts(form_->TabSet1);
    std::sort(tabs.begin(), tabs.end());
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].rfind("Runner1", 0), 0u);
    EXPECT_EQ(tabs[1].rfind("SQL1", 0), 0u);
    guard.Release();
    dialogs_.Answer({DialogAnswer::No()});
    form_->CloseAll1Click();
    Settle();
}
