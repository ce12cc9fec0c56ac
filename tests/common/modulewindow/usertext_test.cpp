// The user's text and file rules on real editors: what counts as unsaved typed text, the question
// before it is dropped and what each answer does, and the check of a file changed on disk since a
// window read or wrote it.
#include "common/modulewindow/usertext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/tempdir.h"

namespace {

void App() {
    static int argc = 1;
    static char name[] = "usertext_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class UserTextTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    ScriptedDialogs dialogs_;
    ScopedAppDialogs scoped_{&dialogs_};
    TempDir tmp_{"usertext"};
};

}  // namespace

TEST_F(UserTextTest, OnlyTypedTextThatIsKeptNowhereCounts) {
    for (bool plain : {false, true}) {
        std::unique_ptr<QWidget> editor;
        std::function<void(const QString&)> load;
        if (plain) {
            auto* e = new QPlainTextEdit;
            load = [e](const QString& t) { e->setPlainText(t); };
            editor.reset(e);
        } else {
            auto* e = new QTextEdit;
            load = [e](const QString& t) { e->setPlainText(t); };
            editor.reset(e);
        }
        load("select 1 from t");
        EXPECT_FALSE(HoldsUnsavedText(editor.get())) << plain;  // loaded, not typed
        load("");
        QTest::keyClicks(editor.get(), " \t ");
        EXPECT_FALSE(HoldsUnsavedText(editor.get())) << plain;  // blanks alone drop nothing
        QTest::keyClicks(editor.get(), "select 2");
        EXPECT_TRUE(HoldsUnsavedText(editor.get())) << plain;
        MarkTextKept(editor.get());  // run into the history
        EXPECT_FALSE(HoldsUnsavedText(editor.get())) << plain;
        QTest::keyClicks(editor.get(), "x");
        EXPECT_TRUE(HoldsUnsavedText(editor.get())) << plain;
    }
    EXPECT_FALSE(HoldsUnsavedText(nullptr));
}

// Each answer to "Save Changes?": whether the caller may drop the text, and what became of it.
TEST_F(UserTextTest, TheQuestionAndWhatEachAnswerDoes) {
    struct Case {
        const char* name;
        DialogAnswer answer;
        bool saveWrites;
        bool goOn;
        bool saved;
    };
    const Case cases[] = {
        {"cancel", DialogAnswer::Cancel(), true, false, false},
        {"no", DialogAnswer::No(), true, true, false},
        {"yes, saved", DialogAnswer::Yes(), true, true, true},
        {"yes, the save failed", DialogAnswer::Yes(), false, false, false},
        {"unanswered", DialogAnswer::Button(DialogButton::None), true, false, false},
    };
    for (const Case& c : cases) {
        dialogs_.Reset();
        QWidget window;
        auto* editor = new QTextEdit(&window);
        QTest::keyClicks(editor, "update t set a = 1");
        bool saved = false;
        auto save = [&] {
            if (!c.saveWrites) return;
            saved = true;
            editor->document()->setModified(false);
        };
        if (c.answer.button != DialogButton::None) dialogs_.Answer(c.answer);
        EXPECT_EQ(ConfirmDropText(&window, editor, save), c.goOn) << c.name;
        EXPECT_EQ(saved, c.saved) << c.name;
        EXPECT_EQ(editor->toPlainText(), "update t set a = 1") << c.name;
        ASSERT_EQ(dialogs_.Asked().size(), 1u) << c.name;
        EXPECT_EQ(dialogs_.Asked()[0].text, "Save Changes?");
        EXPECT_EQ(dialogs_.Asked()[0].caption, "text");
        EXPECT_EQ(dialogs_.Asked()[0].buttons, dlg::kYesNoCancel);
    }
    // Nothing unsaved: no question.
    dialogs_.Reset();
    QTextEdit loaded;
    loaded.setPlainText("select 1");
    EXPECT_TRUE(ConfirmDropText(nullptr, &loaded));
    EXPECT_TRUE(dialogs_.Asked().empty());
}

// Without a Save of its own the main window's Save is used; without either, Yes keeps the text.
TEST_F(UserTextTest, YesUsesTheMainWindowsSave) {
    QWidget window;
    auto* editor = new QTextEdit(&window);
    QTest::keyClicks(editor, "select 3");
    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_FALSE(ConfirmDropText(&window, editor));
    QWidget* savedWindow = nullptr;
    SetTextSaver([&](QWidget* w, QWidget* e) {
        savedWindow = w;
        static_cast<QTextEdit*>(e)->document()->setModified(false);
    });
    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_TRUE(ConfirmDropText(&window, editor));
    EXPECT_EQ(savedWindow, &window);
    SetTextSaver({});
}

TEST_F(UserTextTest, ASaveOverAFileChangedOnDiskAsks) {
    const std::string path = tmp_.path() + "/q.sql";
    ASSERT_TRUE(WriteUserFile(path, "select 1\r\n").ok());
    QWidget first, second;
    NoteFileOnDisk(&first, path);
    NoteFileOnDisk(&second, path);
    // Unchanged: no question.
    EXPECT_TRUE(ConfirmOverwriteChanged(&first, path));
    EXPECT_TRUE(dialogs_.Asked().empty());
    // The first window saves the same number of bytes; the second then asks.
    ASSERT_TRUE(WriteUserFile(path, "select 2\r\n").ok());
    NoteFileOnDisk(&first, path);
    EXPECT_TRUE(ConfirmOverwriteChanged(&first, path));
    EXPECT_TRUE(dialogs_.Asked().empty());
    dialogs_.Answer(DialogAnswer::No());
    EXPECT_FALSE(ConfirmOverwriteChanged(&second, path));
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Asked()[0].text,
              path + " has been changed on disk since it was opened or last saved here.\nOverwrite it "
                     "with this text?");
    EXPECT_EQ(dialogs_.Asked()[0].caption, "Warning");
    EXPECT_EQ(dialogs_.Asked()[0].buttons, dlg::kYesNo);
    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_TRUE(ConfirmOverwriteChanged(&second, path));
    // Another file than the one noted, a file gone, or nothing noted: nothing to ask.
    dialogs_.Reset();
    EXPECT_TRUE(ConfirmOverwriteChanged(&second, tmp_.path() + "/other.sql"));
    ForgetFileOnDisk(&second);
    EXPECT_TRUE(ConfirmOverwriteChanged(&second, path));
    ASSERT_TRUE(DeleteFileIfExists(path).ok());
    EXPECT_TRUE(ConfirmOverwriteChanged(&first, path));
    EXPECT_TRUE(dialogs_.Asked().empty());
}
