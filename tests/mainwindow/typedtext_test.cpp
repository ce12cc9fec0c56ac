// Typed text nobody saved, in the workbench with real SQL and editor windows: the exit asks once for
// each window holding some, Windows > Close All asks for each, a Cancel keeps the window and its
// text, No lets it go and Yes saves it first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "sqlwindow/sqlrun.h"
#include "tests/mainwindow/formfixture.h"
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

// A script handed to a SQL window lands in the editor in focus: never over typed text nobody saved;
// it waits for an editor without such text.
TEST_F(TypedTextTest, AHandedScriptWaitsRatherThanReplaceTypedText) {
    QPointer<TFBrisaEdit> edit = OpenEdit();
    ASSERT_TRUE(edit);
    Type(edit->RichEdit1, "my notes");
    form_->FindModuleWindow(edit->WindowKey())->setFocus();
    edit->RichEdit1->setFocus();
    Settle();
    ASSERT_TRUE(WriteTextLines(dir_ + "/report9.sql", {"select name from sysobjects"}).ok());
    form_->Timer1Timer();
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "my notes");
    EXPECT_TRUE(FileExists(dir_ + "/report9.sql"));

    QPointer<TFSqlRun> sql = OpenSql();
    ASSERT_TRUE(sql);
    sql->RichEdit1->setFocus();
    Settle();
    form_->Timer1Timer();
    EXPECT_EQ(sql->RichEdit1->toPlainText().trimmed(), "select name from sysobjects");
    EXPECT_FALSE(FileExists(dir_ + "/report9.sql"));
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "my notes");
    dialogs_.Answer({DialogAnswer::No(), DialogAnswer::No()});
    form_->CloseAll1Click();
    Settle();
}
