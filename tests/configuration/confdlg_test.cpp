// The least configuration dialog: the request file, and a Replication Server change sent through the
// isql stand-in to the RSSD.
#include "configuration/confdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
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
    // The client runs off the UI thread; its answer comes back to the dialog.
    QElapsedTimer t;
    t.start();
    while (dialog.RunActive() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(dialog.BBOK->isEnabled());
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

// The change during a client that does not answer: the dialog stays live and refuses a second OK;
// its Cancel stops the client (also one that ignores the terminate and is killed), a close asks and
// goes once the run has returned, the workbench's close stops it without asking. Nothing is touched
// after the dialog is gone.
TEST_F(ConfDlgTest, ARunMeetsCancelCloseAndExit) {
    enum class End { Cancel, StubbornCancel, Close, Exit };
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        clientstandin::StandinFixture clients(end == End::StubbornCancel ? "[isql]\nhang stubborn\n"
                                                                         : "[isql]\nhang\n");
        ASSERT_TRUE(WriteTextLines(dir_ / "confval9", kRequest, kSecretFileMode).ok());
        QMdiArea area;
        area.show();
        auto* dialog = new TFConfDlg("ConfDlg1");
        QMdiSubWindow* frame = area.addSubWindow(dialog);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QPointer<TFConfDlg> alive(dialog);
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        dialog->BBOKClick();
        ASSERT_TRUE(dialog->RunActive());
        EXPECT_FALSE(dialog->BBOK->isEnabled());
        EXPECT_TRUE(dialog->BBCancel->isEnabled());
        QElapsedTimer t;
        t.start();
        while (clients.Log().empty() && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(clients.Log().size(), 1u);
        // A second OK is refused with its reason; no second client starts.
        dialogs_.Answer(DialogAnswer::Yes());
        dialog->BBOKClick();
        EXPECT_EQ(dialogs_.Messages().back(),
                  "The change is still running; wait for it to end or cancel it.");
        if (end == End::Cancel || end == End::StubbornCancel) dialog->BBCancel->click();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
            ASSERT_TRUE(alive);
            EXPECT_EQ(dialogs_.Last().text, "The change is still running.\nStop it and close the window?");
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        const bool goes = end == End::Close || end == End::Exit;
        t.restart();
        while (t.elapsed() < 10000 && (goes ? bool(frameAlive) : dialog->RunActive())) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(alive.isNull(), goes);
        if (!goes) {
            EXPECT_FALSE(dialog->RunActive());
            EXPECT_TRUE(dialog->BBOK->isEnabled());
            EXPECT_EQ(dialog->Memo1->toPlainText().toStdString(), "Cancelled");
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
    }
}

}  // namespace
