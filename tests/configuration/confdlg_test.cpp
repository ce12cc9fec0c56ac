// The least configuration dialog: the request file, and a Replication Server change sent through the
// isql stand-in to the RSSD.
#include "configuration/confdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kRequest = {"batch_sz", "256",    "512",     "unknown", "512",  "REP",
                        "SRV1",     "Config", "rssd_sa", "p'w",     "rssd1"};

TEST(ConfRequest, ReadsTheElevenLines) {
    const ConfRequest r = ReadConfRequest(kRequest);
    EXPECT_EQ(r.parameter + "|" + r.value + "|" + r.kind + "|" + r.server, "batch_sz|512|REP|SRV1");
    EXPECT_EQ(r.login + "|" + r.password + "|" + r.database, "rssd_sa|p'w|rssd1");
    // Without the Config origin no login is read.
    Lines other = kRequest;
    other[7] = "List";
    EXPECT_EQ(ReadConfRequest(other).password, "");
    EXPECT_EQ(RsConfigureStatements(r, "it's"), (Lines{"rs_configure 'batch_sz','it''s'"}));
}

class ConfDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "confdlg_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        FData = &data_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
    }
    TempDir dir_{"velmora-confdlg-"};
    TFData data_;
    ScriptedDialogs dialogs_;
};

TEST_F(ConfDlgTest, AReplicationServerChangeGoesToTheRssdAfterTheQuestion) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch rs_configure\npassword p'w\n| Config parameter changed.\n");
    ASSERT_TRUE(WriteTextLines(dir_ / "confval9", kRequest, kSecretFileMode).ok());
    TFConfDlg dialog("ConfDlg1");
    dialog.FormShow();
    // The request is read once and removed: it holds the RSSD password.
    EXPECT_FALSE(FileExists(dir_ / "confval9"));
    EXPECT_EQ(dialog.LParam->text().toStdString(), "batch_sz");
    EXPECT_EQ(dialog.EValue->text().toStdString(), "512");

    dialog.EValue->setText("1024");
    dialogs_.Answer(DialogAnswer::No());
    dialog.BBOKClick();
    EXPECT_TRUE(clients.Log().empty());

    dialogs_.Answer(DialogAnswer::Yes());
    dialog.BBOKClick();
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    EXPECT_EQ(log[0].args[2], "-Urssd_sa");
    EXPECT_EQ(log[0].args[3], "-SSRV1");
    const auto script = log[0].File(dialog.WorkSqlFile());
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(*script, (Lines{"use rssd1", "go", "rs_configure 'batch_sz','1024'", "go"}));
    EXPECT_NE(dialog.Memo1->toPlainText().toStdString().find("Config parameter changed."),
              std::string::npos);
}

}  // namespace
