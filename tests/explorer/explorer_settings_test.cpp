// The explorer settings: the file's lines read and written, the dialog's timeout box, and a save
// of the dialog reaching the explorer's tree and grid through its 200 ms timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// The lines stand for the tree's font, size and colour, the grid's font, size and colour, a Y/N
// mark and the login timeout. A blank line leaves its value unset without a message, while "abc"
// in third place leaves the tree colour unset and adds the single info entry, which names its
// line. The spaces around " 45 " do not count.
TEST(ExplorerSettings, ReadingSkipsWhatIsNotANumber) {
    ExplorerLook look = ReadExplorerLook({"", "10", "abc", "Mono", "", "255", "Y", " 45 "}, true);
    EXPECT_FALSE(look.treeFont);
    EXPECT_EQ(look.treeFontSize, 10);
    EXPECT_FALSE(look.treeColour);
    EXPECT_EQ(look.gridFont, "Mono");
    EXPECT_FALSE(look.gridFontSize);
    EXPECT_EQ(look.gridColour, 255u);
    EXPECT_EQ(look.loginTimeout, 45);
    ASSERT_EQ(look.info.size(), 1u);
    EXPECT_NE(look.info[0].find("line 3"), std::string::npos);
    // Seven lines: no timeout; a blank one neither; the re-apply never reads it.
    EXPECT_FALSE(ReadExplorerLook({"", "", "", "", "", "", "N"}, true).loginTimeout);
    EXPECT_FALSE(ReadExplorerLook({"", "", "", "", "", "", "N", "   "}, true).loginTimeout);
    // With false as the second argument even a valid "60" stays unread, so a look applied to a
    // running explorer cannot change its timeout.
    EXPECT_FALSE(ReadExplorerLook({"", "", "", "", "", "", "N", "60"}, false).loginTimeout);
}

TEST(ExplorerSettings, LoginTimeoutIsAWholeNumberInRange) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // The limits are tested on both sides: 3600 passes and 3601 does not. "2147483648" is one more
    // than a 32-bit int holds and must be refused rather than wrapped, and "1e3" must not be read
    // as its leading 1.
    for (const Case& c : std::vector<Case>{{"0", 0},
                                           {" 45 ", 45},
                                           {"3600", 3600},
                                           {"3601", std::nullopt},
                                           {"-5", std::nullopt},
                                           {"+5", std::nullopt},
                                           {"2147483648", std::nullopt},
                                           {"99999999999999999999", std::nullopt},
                                           {"1e3", std::nullopt},
                                           {"", std::nullopt}}) {
        EXPECT_EQ(LoginTimeoutValue(c.text), c.value) << c.text;
        // The same text as the eighth line of the file must give the same value, so the file
        // reader and the dialog's check cannot drift apart.
        EXPECT_EQ(ReadExplorerLook({"", "", "", "", "", "", "N", c.text}, true).loginTimeout, c.value)
            << c.text;
    }
    // A blank timeout has no value, yet it is no error: the refusal is empty, and saving it writes
    // the default 30.
    EXPECT_EQ(LoginTimeoutRefusal(""), "");
    EXPECT_EQ(LoginTimeoutRefusal("-5"),
              "Connection Timeout must be a whole number of seconds from 0 to 3600: \"-5\"");
}

TEST(ExplorerSettings, FormAndFileLines) {
    // Seven lines carry no timeout, so the form shows 30. The lower-case "y" does not count as a
    // yes.
    ExplorerSettingsForm f = SettingsFormFromLines({"A", "9", "1", "B", "8", "2", "y"});
    EXPECT_FALSE(f.rememberDataSource);
    EXPECT_EQ(f.loginTimeout, "30");
    EXPECT_EQ(SettingsFileLines(ExplorerSettingsForm{}), (Lines{"", "", "", "", "", "", "N", "30"}));
    f.loginTimeout = "  ";
    EXPECT_EQ(SettingsFileLines(f).back(), "30");
    EXPECT_EQ(FilterTimeoutKey('a', false), TimeoutKey::Refuse);
    EXPECT_EQ(FilterTimeoutKey('7', false), TimeoutKey::Accept);
    // Backspace and the other editing keys pass.
    EXPECT_EQ(FilterTimeoutKey('\b', true), TimeoutKey::Accept);
    EXPECT_TRUE(TimeoutTextIsNegative("-5"));
    EXPECT_FALSE(TimeoutTextIsNegative(""));
}

class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "explorer_settings_test";
        static char* argv[] = {name, nullptr};
        // QApplication keeps using argc and argv for as long as it lives, hence the statics. One
        // instance serves the tests of this process and is not deleted between them.
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        params_.MDataSrc.Clear();
        FData = &data_;
        FParams = &params_;
        SetAppDialogs(&dialogs_);
        ClearCommandFiles();
    }
    void TearDown() override {
        // The globals point into this fixture's members, so they are cleared before those members
        // are destroyed.
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    TempDir dir_{"velmora-dbecust-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
};

TEST_F(SettingsWindowTest, OkWritesTheFileAndTheExplorerTakesTheLook) {
    TFDBECust dialog("DBECust1");
    dialog.FormShow();
    EXPECT_EQ(dialog.ECTO->text().toStdString(), "30");
    // The answer is scripted before the click, because the click opens the font dialog and needs
    // its reply at once.
    dialogs_.Answer(DialogAnswer::Font({"DejaVu Sans Mono", 12}));
    dialog.BBGridFontClick();
    dialogs_.Answer(DialogAnswer::Color(255));
    dialog.BBGridColorClick();
    // A letter is refused with the message; Backspace edits.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(dialog.ECTO, &letter);
    EXPECT_EQ(dialog.ECTO->text().toStdString(), "30");
    EXPECT_EQ(dialogs_.Messages().back(), "Only numeric value is allowed");
    // The cursor goes to the end first, so that Backspace removes the "0" of "30" and leaves "3".
    dialog.ECTO->setFocus();
    dialog.ECTO->end(false);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    QApplication::sendEvent(dialog.ECTO, &backspace);
    EXPECT_EQ(dialog.ECTO->text().toStdString(), "3");
    dialog.CheckBox2->setChecked(true);
    dialog.BBOKClick();
    Lines lines;
    ASSERT_TRUE(ReadTextLines(dir_ / "dbecust.dat", lines).ok());
    EXPECT_EQ(lines, (Lines{"", "", "", "DejaVu Sans Mono", "12", "255", "Y", "3"}));
    EXPECT_EQ(data_.SettingsChangedSlot, "1");

    TFDBExplore explorer("DBExplore1");
    // The timer's handler is called directly instead of waiting for the 200 ms. It takes the "1"
    // that the save left in SettingsChangedSlot and clears it.
    explorer.Timer1dTimer();
    EXPECT_EQ(data_.SettingsChangedSlot, "");
    EXPECT_EQ(explorer.SG1->font().pointSize(), 12);
    EXPECT_EQ(explorer.Core().GridFontSize, 12);
    // The login timeout changes only at the next start.
    EXPECT_EQ(data_.LoginTimeout, 0);
    explorer.Button1Click();
    EXPECT_EQ(data_.LoginTimeout, 3);
}

TEST_F(SettingsWindowTest, OkRefusesAPastedTimeoutOutOfRange) {
    ASSERT_TRUE(WriteTextLines(dir_ / "dbecust.dat", {"", "", "", "", "", "", "N", "30"}).ok());
    TFDBECust dialog("DBECust1");
    dialog.FormShow();
    // 4294967296 is 2 to the 32nd: cut to 32 bits it would become 0, which is in range, so the
    // refusal depends on the whole number being checked. setText bypasses the key filter as a
    // paste does.
    for (const char* pasted : {"-5", "4294967296"}) {
        dialog.ECTO->setText(pasted);
        dialog.BBOKClick();
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_NE(dialogs_.Messages().back().find(pasted), std::string::npos);
        Lines lines;
        ReadTextLines(dir_ / "dbecust.dat", lines);
        EXPECT_EQ(lines.back(), "30");
        EXPECT_EQ(data_.SettingsChangedSlot, "");
    }
}

TEST_F(SettingsWindowTest, AFileOfSevenLinesShowsTheDefaultTimeout) {
    ASSERT_TRUE(
        WriteTextLines(dir_ / "dbecust.dat", {"Sans", "9", "16777215", "Mono", "10", "0", "y"}).ok());
    TFDBECust dialog("DBECust1");
    dialog.FormShow();
    EXPECT_EQ(dialog.ETVFont->text().toStdString(), "Sans");
    EXPECT_FALSE(dialog.CheckBox2->isChecked());
    EXPECT_EQ(dialog.ECTO->text().toStdString(), "30");
    // Saving an old file of seven lines unchanged adds the eighth, the timeout.
    dialog.BBOKClick();
    Lines lines;
    ReadTextLines(dir_ / "dbecust.dat", lines);
    EXPECT_EQ(lines.size(), 8u);
}

}  // namespace
