#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ui/qtdialogs.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/uicall.h"
#include "tests/platform/ui/testapp.h"

namespace {

class DialogsTest : public AppTest {
protected:
    ScriptedDialogs dialogs;
    ScopedAppDialogs installed{&dialogs};
};

TEST_F(DialogsTest, AnswersQuestionsInOrderAndRecordsWhatWasAsked) {
    dialogs.Answer({DialogAnswer::Yes(), DialogAnswer::Cancel()});
    EXPECT_EQ(AppDialogs().MessageDlg("Drop table t1 ?", MsgDlgType::Confirmation, dlg::kYesNo),
              DialogButton::Yes);
    EXPECT_EQ(AppDialogs().MessageBox("Dir Already Exists, Continue Installation ?", "Warning",
                                      dlg::kYesNoCancel, MsgDlgType::Warning),
              DialogButton::Cancel);

    auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Confirm");
    EXPECT_EQ(asked[0].text, "Drop table t1 ?");
    EXPECT_EQ(asked[0].buttons, dlg::kYesNo);
    EXPECT_EQ(asked[1].caption, "Warning");
    EXPECT_EQ(asked[1].type, MsgDlgType::Warning);
    EXPECT_TRUE(dialogs.Problems().empty());
}

TEST_F(DialogsTest, NoticesTakeNoAnswer) {
    dialogs.Answer(DialogAnswer::No());
    AppDialogs().ShowMessage("Module is already open");
    EXPECT_EQ(AppDialogs().MessageDlg("Done", MsgDlgType::Information, dlg::kOk), DialogButton::Ok);
    EXPECT_EQ(dialogs.PendingAnswers(), 1u);
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"Module is already open", "Done"}));
    EXPECT_EQ(dialogs.Last().caption, "Information");
}

TEST_F(DialogsTest, AMissingOrUnfitAnswerDismissesAndIsNoted) {
    EXPECT_EQ(AppDialogs().MessageDlg("Continue?", MsgDlgType::Warning, dlg::kYesNo), DialogButton::No);
    dialogs.Answer(DialogAnswer::Button(DialogButton::Retry));
    EXPECT_EQ(AppDialogs().MessageDlg("Save?", MsgDlgType::Confirmation, dlg::kYesNoCancel),
              DialogButton::Cancel);
    EXPECT_EQ(dialogs.Problems().size(), 2u);
}

// A confirmation listing a whole script is a message like any other to the scripted dialogs.
TEST_F(DialogsTest, ALongMessageIsRecordedWholeAndAnsweredFromTheQueue) {
    std::string script = "Are you sure execute query ?\n";
    for (int i = 0; i < 400; ++i) script += "insert into t values(" + std::to_string(i) + ")\ngo\n";
    ASSERT_TRUE(IsLongMessage(script));
    dialogs.Answer(DialogAnswer::No());
    EXPECT_EQ(AppDialogs().MessageDlg(script, MsgDlgType::Confirmation, dlg::kYesNo), DialogButton::No);
    EXPECT_EQ(dialogs.Last().text, script);
    EXPECT_EQ(dialogs.Last().buttons, dlg::kYesNo);
    EXPECT_EQ(dialogs.Last().caption, "Confirm");
    EXPECT_TRUE(dialogs.Problems().empty());
}

TEST_F(DialogsTest, InputAndPasswordBoxes) {
    std::string value = "Y";
    dialogs.Answer({DialogAnswer::Cancel(), DialogAnswer::Accept("N"), DialogAnswer::Accept()});
    EXPECT_FALSE(AppDialogs().InputQuery("Continue With Failed Record", "[Y/N]", value));
    EXPECT_EQ(value, "Y");
    EXPECT_TRUE(AppDialogs().InputQuery("Continue With Failed Record", "[Y/N]", value));
    EXPECT_EQ(value, "N");
    EXPECT_EQ(AppDialogs().InputBox("Enter Text", "Add to End of Line", "keep"), "keep");

    dialogs.Answer(DialogAnswer::Accept("s3cret"));
    std::string password;
    EXPECT_TRUE(AppDialogs().PasswordQuery("Reauthenticate ", "Enter Password ", password));
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(dialogs.Last().kind, DialogKind::Password);
    EXPECT_EQ(dialogs.Last().caption, "Reauthenticate ");
    EXPECT_EQ(dialogs.Last().text, "Enter Password ");
}

TEST_F(DialogsTest, FileDialogsApplyTheDefaultExtension) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("ui_dialogs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "query.sql") << "select 1";

    dialogs.Answer({DialogAnswer::Accept((dir / "result").string()),
                    DialogAnswer::Accept((dir / "query").string()), DialogAnswer::Cancel(),
                    DialogAnswer::Accept(dir.string())});
    std::string name = "proposed.txt";
    EXPECT_TRUE(AppDialogs().GetSaveFileName("Text (*.txt)|*.txt", "txt", name));
    EXPECT_EQ(name, (dir / "result.txt").string());
    EXPECT_EQ(dialogs.Last().value, "proposed.txt");
    EXPECT_EQ(dialogs.Last().filter, "Text (*.txt)|*.txt");

    EXPECT_TRUE(AppDialogs().PromptForFileName(name, "SQL|*.sql", "sql"));
    EXPECT_EQ(name, (dir / "query.sql").string());
    EXPECT_FALSE(AppDialogs().GetOpenFileName("", "", name));
    EXPECT_EQ(name, (dir / "query.sql").string());

    std::string folder;
    EXPECT_TRUE(AppDialogs().SelectDirectory("Location", folder));
    EXPECT_EQ(folder, dir.string());
    fs::remove_all(dir);
}

TEST_F(DialogsTest, ScopedDialogsRestoreThePrevious) {
    ScriptedDialogs inner;
    {
        ScopedAppDialogs scope(&inner);
        EXPECT_EQ(&AppDialogs(), &inner);
    }
    EXPECT_EQ(&AppDialogs(), &dialogs);
}

TEST(DialogHelpers, ConvertFiltersColoursAndNames) {
    EXPECT_EQ(QtFileFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
              "Text files (*.txt);;All files (*.*)");
    EXPECT_EQ(QtFileFilter("Scripts|*.sql;*.txt"), "Scripts (*.sql *.txt)");
    EXPECT_EQ(QtFileFilter("Images (*.png *.bmp)"), "Images (*.png *.bmp)");
    EXPECT_EQ(QtFilterEntry("A (*.a);;B (*.b)", 2), "B (*.b)");
    EXPECT_EQ(QtFilterEntry("A (*.a)", 3), "");

    EXPECT_EQ(NumberFromColor(ColorFromNumber(0x00336699)), 0x00336699);
    EXPECT_EQ(ColorFromNumber(255), QColor(255, 0, 0));

    struct Case {
        const char *name, *ext, *expected;
    };
    for (const Case& c : {Case{"out", "txt", "out.txt"}, Case{"out.csv", "txt", "out.csv"},
                          Case{"/tmp/a.b/out", ".xls", "/tmp/a.b/out.xls"}, Case{"out", "", "out"},
                          Case{"", "txt", ""}})
        EXPECT_EQ(AddDefaultExt(c.name, c.ext), c.expected) << c.name;

    EXPECT_EQ(DismissButton(dlg::kYesNoCancel), DialogButton::Cancel);
    EXPECT_EQ(DismissButton(dlg::kYesNo), DialogButton::No);
    EXPECT_EQ(DismissButton(DialogButton::Abort | DialogButton::Retry), DialogButton::Abort);
}

// Presses `button` on the next message box that opens and keeps what the box showed.
struct BoxPresser {
    explicit BoxPresser(QMessageBox::StandardButton button) {
        TestApp();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            format = box->textFormat();
            box->button(button)->click();
            timer->deleteLater();
        });
        timer->start();
    }
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

TEST(QtDialogsTest, ShowsPlainTextAndReturnsThePressedButton) {
    BoxPresser presser(QMessageBox::No);
    QtDialogs qt;
    EXPECT_EQ(qt.MessageDlg("Msg 102 <b>near</b> & co", MsgDlgType::Warning, dlg::kYesNoCancel),
              DialogButton::No);
    EXPECT_EQ(presser.text, "Msg 102 <b>near</b> & co");
    EXPECT_EQ(presser.format, Qt::PlainText);
}

// A box shown over a window that deletes itself on its close (the start-up splash, on its timer):
// the window goes while the box is open, and the box stays until it is answered.
TEST(QtDialogsTest, ABoxOutlivesTheWindowThatWasActiveWhenItOpened) {
    TestApp();
    QPointer<QWidget> splash = new QWidget(nullptr, Qt::SplashScreen);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    splash->activateWindow();
    QApplication::setActiveWindow(splash);
    bool closedUnderTheBox = false;
    bool answered = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (splash) {
            closedUnderTheBox = true;
            splash->close();
            return;
        }
        answered = true;
        box->button(QMessageBox::Ok)->click();
        timer.stop();
    });
    timer.start();
    QtDialogs qt;
    qt.ShowMessage("ErrorCode: 00");
    EXPECT_TRUE(closedUnderTheBox);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(splash.isNull());
}

TEST(DialogHelpers, LongMessagesByLinesOrLength) {
    struct Case {
        std::string text;
        bool isLong;
    } cases[] = {
        {"Drop table t1 ?", false},      {std::string(19, '\n'), false}, {std::string(20, '\n'), true},
        {std::string(2000, 'x'), false}, {std::string(2001, 'x'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLongMessage(c.text), c.isLong) << c.text.size();
}

// What the long-message box showed, and the button pressed on it (Escape when none).
struct LongBoxPresser {
    explicit LongBoxPresser(QDialogButtonBox::StandardButton button) {
        TestApp();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "LongMessageBox") return;
            auto* text = box->findChild<QPlainTextEdit*>("MessageText");
            auto* buttons = box->findChild<QDialogButtonBox*>();
            if (!text || !buttons) return;
            shown = text->toPlainText();
            caption = box->windowTitle();
            readOnly = text->isReadOnly();
            scrolls = text->verticalScrollBar()->maximum() > 0;
            resizable = box->isSizeGripEnabled() && box->minimumSize() != box->maximumSize();
            for (QAbstractButton* b : buttons->buttons()) offered.push_back(buttons->standardButton(b));
            if (auto* def = qobject_cast<QPushButton*>(buttons->button(QDialogButtonBox::Yes)))
                yesIsDefault = def->isDefault();
            if (button == QDialogButtonBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                buttons->button(button)->click();
            timer->deleteLater();
        });
        timer->start();
    }
    QString shown, caption;
    bool readOnly = false, scrolls = false, resizable = false, yesIsDefault = false;
    std::vector<QDialogButtonBox::StandardButton> offered;
};

TEST(QtDialogsTest, ALongMessageScrollsInAResizableBoxWithTheSameButtons) {
    std::string script = "Are you sure execute query ?\n";
    for (int i = 0; i < 300; ++i) script += "update t set c = <" + std::to_string(i) + "> & 1\ngo\n";
    QtDialogs qt;
    {
        LongBoxPresser presser(QDialogButtonBox::No);
        EXPECT_EQ(qt.MessageDlg(script, MsgDlgType::Confirmation, dlg::kYesNoCancel, DialogButton::Yes),
                  DialogButton::No);
        EXPECT_EQ(presser.shown.toStdString(), script);
        EXPECT_EQ(presser.caption, "Confirm");
        EXPECT_TRUE(presser.readOnly);
        EXPECT_TRUE(presser.scrolls);
        EXPECT_TRUE(presser.resizable);
        EXPECT_TRUE(presser.yesIsDefault);
        std::sort(presser.offered.begin(), presser.offered.end());
        EXPECT_EQ(presser.offered,
                  (std::vector<QDialogButtonBox::StandardButton>{
                      QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Cancel}));
    }
    {
        // Escape gives the answer a plain box gives when dismissed.
        LongBoxPresser presser(QDialogButtonBox::NoButton);
        EXPECT_EQ(qt.MessageDlg(script, MsgDlgType::Confirmation, dlg::kYesNoCancel), DialogButton::Cancel);
        EXPECT_EQ(presser.shown.toStdString(), script);
    }
}

TEST(QtDialogsTest, AWorkersQuestionIsShownOnTheUiThread) {
    BoxPresser presser(QMessageBox::Yes);
    QtDialogs qt;
    DialogButton answer = DialogButton::None;
    QEventLoop loop;
    std::thread worker([&] {
        answer = qt.MessageDlg("from a worker", MsgDlgType::Confirmation, dlg::kYesNo);
        PostToUiThread(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(answer, DialogButton::Yes);
    EXPECT_EQ(presser.text, "from a worker");
}

}  // namespace
