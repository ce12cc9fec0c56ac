// The configuration change dialog: the request file of each writer, the change of each server kind
// sent through the client stand-ins, the refusals, and a run that meets Cancel, a close and the exit.
#include "configuration/confdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/configuration/keepshot.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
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
    EXPECT_EQ(dialog.EParam->text().toStdString(), "batch_sz");
    EXPECT_EQ(dialog.EConfigVal->text().toStdString(), "512");

    dialog.EConfigVal->setText("1024");
    dialogs_.Answer(DialogAnswer::No());
    dialog.SBOKClick();
    EXPECT_TRUE(clients.Log().empty());

    dialogs_.Answer(DialogAnswer::Yes());
    dialog.SBOKClick();
    // The client runs off the UI thread; its answer comes back to the dialog.
    PumpUntil([&] { return !dialog.RunActive(); });
    // After the run its answer stays shown and OK stays off.
    EXPECT_FALSE(dialog.SBOK->isEnabled());
    // The switch to the RSSD alone first, then the change.
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].File(dialog.WorkSqlFile()), (Lines{"use rssd1", "go"}));
    EXPECT_EQ(log[1].passwordFrom, "stdin");
    const auto has = [&](const std::string& a) {
        return std::find(log[1].args.begin(), log[1].args.end(), a) != log[1].args.end();
    };
    EXPECT_TRUE(has("-Urssd_sa"));
    EXPECT_TRUE(has("-SSRV1"));
    const auto script = log[1].File(dialog.WorkSqlFile());
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(*script, (Lines{"use rssd1", "go", "rs_configure 'batch_sz','1024'", "go"}));
    EXPECT_NE(dialog.Memo1->toPlainText().toStdString().find("Config parameter changed."),
              std::string::npos);
}

// The dialog in its own frame of `area`, deleted when it closes, as the main window shows it.
QMdiSubWindow* ShowInArea(QMdiArea& area, TFConfDlg* dialog) {
    QMdiSubWindow* frame = area.addSubWindow(dialog);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

void WaitForRun(TFConfDlg& dialog) {
    PumpUntil([&] { return !dialog.RunActive(); });
}

// Each writer's request of each session kind: what the dialog shows, the statements it asks about,
// and what the client gets (the session's login, the password on standard input or in the connect
// line, never in argv).
TEST_F(ConfDlgTest, EachKindChangesThroughTheSessionsClient) {
    struct Case {
        std::string name, serverType, tool;
        Lines request;
        std::string label2, label4, defValue, runValue;
        Lines statements;
    };
    const Case cases[] = {
        {"ASE, eleven lines",
         "SYB125",
         "isql",
         {"max memory", "33792", "40000", "dynamic", "40000", "SYB", "SYB1", "Config", "", "", ""},
         "Default-Value",
         "Dynamic",
         "33792",
         "40000",
         {"use master ", "go", "exec sp_configure 'max memory',50000"}},
        {"ASE, the explorer's ten",
         "SYB125",
         "isql",
         {"max memory", "33792", "40000", "1", "40000", "SYB", "SYB1_DSN", "Config", "sa", "other"},
         "Default-Value",
         "Dynamic",
         "33792",
         "40000",
         {"use master ", "go", "exec sp_configure 'max memory',50000"}},
        {"SQL Server 2000",
         "SQL20000",
         "osql",
         {"max degree", "0", "4", "Yes", "4", "SQL", "MSS1", "Config", "", "", ""},
         "Default-Value",
         "Dynamic",
         "0",
         "4",
         {"use master ", "go", "exec sp_configure 'max degree',50000", "reconfigure with override"}},
        {"SQL Server 2005, advanced",
         "SQL20050",
         "osql",
         {"max degree", "0", "4", "Yes", "4", "SQL", "MSS1", "Config", "", "", "Yes"},
         "Default-Value",
         "Dynamic",
         "0",
         "4",
         {"use master ", "go", "declare @shown int",
          "select @shown = convert(int,value_in_use) from sys.configurations where name = 'show advanced "
          "options'",
          "if @shown = 0", "begin", "exec sp_configure 'show advanced options',1",
          "reconfigure with override ", "end", "exec sp_configure 'max degree',50000",
          "reconfigure with override", "if @shown = 0", "begin",
          "exec sp_configure 'show advanced options',0", "reconfigure with override ", "end"}},
        {"Oracle",
         "ORA102",
         "sqlplus",
         {"open_cursors", "300", "TRUE", "IMMEDIATE", "", "ORA", "ORA1", "Config", "", ""},
         "SESSION_MOD",
         "SYSTEM_MOD",
         "TRUE",
         "300",
         {"alter system set open_cursors=50000 ;"}},
        // A static parameter goes to the server parameter file, for the next start.
        {"Oracle, static",
         "ORA102",
         "sqlplus",
         {"processes", "150", "FALSE", "FALSE", "", "ORA", "ORA1", "Config", "", ""},
         "SESSION_MOD",
         "SYSTEM_MOD",
         "FALSE",
         "150",
         {"alter system set processes=50000 scope=spfile ;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture clients("[isql osql sqlplus]\npassword sesspw\n| changed\n");
        data_.ServerTypeSlot = c.serverType;
        data_.ServerSlot = "SRV1";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "sesspw";
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
        ASSERT_TRUE(WriteTextLines(dir_ / "confval9", c.request, kSecretFileMode).ok());
        TFConfDlg dialog("ConfDlg1");
        dialog.FormShow();
        EXPECT_EQ(dialog.Label2->text().toStdString() + "|" + dialog.Label4->text().toStdString(),
                  c.label2 + "|" + c.label4);
        EXPECT_EQ(dialog.EDefValue->text().toStdString() + "|" + dialog.ERunValue->text().toStdString(),
                  c.defValue + "|" + c.runValue);
        dialog.EConfigVal->setText("50000");
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        dialog.SBOKClick();
        std::string asked;
        for (const std::string& l : c.statements) asked += (asked.empty() ? "" : "\n") + l;
        // A change held for the next start says so in the question.
        if (c.statements[0].find("scope=spfile") != std::string::npos)
            asked +=
                "\n\nThe new value of processes is written to the server parameter file: it takes effect "
                "when the instance next starts.";
        EXPECT_EQ(dialogs_.Last().text, asked);
        EXPECT_EQ(dialogs_.Last().caption, "Execute ?");
        WaitForRun(dialog);
        auto log = clients.Log();
        // An advanced option's change reads 'show advanced options' first.
        const bool advanced = c.request.size() > 10 && c.request[10] == "Yes";
        ASSERT_EQ(log.size(), advanced ? 2u : 1u);
        if (advanced) {
            EXPECT_EQ(log[0].File(dialog.WorkSqlFile()), (Lines{ShowAdvancedReadStatements()[0], "go"}));
            log.erase(log.begin());
        }
        EXPECT_EQ(log[0].tool, c.tool);
        EXPECT_EQ(log[0].passwordFrom, c.tool == "sqlplus" ? "connect" : "stdin");
        for (const std::string& a : log[0].args) EXPECT_EQ(a.find("sesspw"), std::string::npos) << a;
        const auto script = log[0].File(dialog.WorkSqlFile());
        ASSERT_TRUE(script.has_value());
        if (c.tool == "sqlplus") {
            // The statement once: no "/" after its ";".
            EXPECT_EQ(std::count(script->begin(), script->end(), c.statements[0]), 1);
            EXPECT_EQ(std::count(script->begin(), script->end(), "/"), 0);
        } else {
            Lines expected = c.statements;
            expected.push_back("go");
            EXPECT_EQ(*script, expected);
        }
        EXPECT_NE(dialog.Memo1->toPlainText().toStdString().find("changed"), std::string::npos);
        EXPECT_FALSE(dialog.SBOK->isEnabled());
        if (c.tool == "osql") KeepShot(dialog, 434, 330, "confdlg-" + c.serverType + ".png");
    }
}

// What cannot be changed from here is said, and nothing runs.
TEST_F(ConfDlgTest, RefusedChangesRunNothing) {
    struct Case {
        Lines request;
        std::string value, message;
    };
    const Case cases[] = {
        {{"max memory", "1", "2", "dynamic", "3", "SYB", "S", "Config", "", "", ""},
         "",
         "you must enter value "},
        {{"max memory", "1", "2", "dynamic", "3", "SYB", "S", "Config", "", "", ""},
         "1\ngo\nshutdown",
         "The new value of max memory must not hold a line break."},
        {{"batch_sz", "1", "2", "unknown", "3", "REP", "R", "Config", "sa", "pw", "rssd;drop"},
         "5",
         "The RSSD database 'rssd;drop' is not a plain name; nothing is run."},
    };
    clientstandin::StandinFixture clients("[*]\n| changed\n");
    data_.ServerTypeSlot = "SYB125";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(WriteTextLines(dir_ / "confval9", c.request, kSecretFileMode).ok());
        TFConfDlg dialog("ConfDlg1");
        dialog.FormShow();
        dialog.EConfigVal->setText(QString::fromStdString(c.value));
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        dialog.SBOKClick();
        EXPECT_EQ(dialogs_.Last().text, c.message);
        EXPECT_FALSE(dialog.RunActive());
        EXPECT_TRUE(dialog.SBOK->isEnabled());
    }
    EXPECT_TRUE(clients.Log().empty());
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
        // The stubborn client ends at its kill, 2 s after the stop: the run is not to be given up first.
        ScopedRunGiveUpGrace grace;
        ASSERT_TRUE(WriteTextLines(dir_ / "confval9", kRequest, kSecretFileMode).ok());
        QMdiArea area;
        area.show();
        auto* dialog = new TFConfDlg("ConfDlg1");
        QMdiSubWindow* frame = ShowInArea(area, dialog);
        QPointer<TFConfDlg> alive(dialog);
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        dialog->SBOKClick();
        ASSERT_TRUE(dialog->RunActive());
        EXPECT_FALSE(dialog->SBOK->isEnabled());
        EXPECT_TRUE(dialog->SBCancel->isEnabled());
        // The switch to the RSSD runs alone first, then the change, whose client does not answer.
        PumpUntil([&] { return clients.Log().size() >= 2; });
        ASSERT_EQ(clients.Log().size(), 2u);
        // A second OK is refused with its reason; no second client starts (checked once the run has
        // gone, when a second would have logged).
        dialogs_.Answer(DialogAnswer::Yes());
        dialog->SBOKClick();
        EXPECT_EQ(dialogs_.Messages().back(),
                  "The change is still running; wait for it to end or cancel it.");
        if (end == End::Cancel || end == End::StubbornCancel) dialog->SBCancel->click();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
            ASSERT_TRUE(alive);
            EXPECT_EQ(dialogs_.Last().text, "The change is still running.\nStop it and close the window?");
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        const bool goes = end == End::Close || end == End::Exit;
        EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !dialog->RunActive(); }));
        EXPECT_EQ(alive.isNull(), goes);
        if (!goes) {
            EXPECT_FALSE(dialog->RunActive());
            EXPECT_TRUE(dialog->SBOK->isEnabled());
            EXPECT_EQ(dialog->Memo1->toPlainText().toStdString(), "Cancelled");
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        EXPECT_EQ(clients.Log().size(), 2u);
        SetModuleWindowsClosing(false);
    }
}

// An advanced option's change stopped between turning 'show advanced options' on and off again (a
// Cancel, a close) turns it off once more, when it was off before; one that was on stays on.
TEST_F(ConfDlgTest, AnAdvancedChangeStoppedMidwayLeavesShowAdvancedOptionsAsItWas) {
    enum class End { Cancel, Close };
    struct Case {
        const char* shown;
        End end;
        bool restored;
    } cases[] = {{"0", End::Cancel, true}, {"1", End::Cancel, false}, {"0", End::Close, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.end == End::Cancel ? " cancel" : " close"));
        clientstandin::StandinFixture clients(std::string("[osql]\npassword sesspw\nmatch shown=\n| shown=") +
                                              c.shown +
                                              "\n\n[osql]\npassword sesspw\nmatch max degree\nhang\n\n"
                                              "[osql]\npassword sesspw\n| done\n");
        data_.ServerTypeSlot = "SQL20050";
        data_.ServerSlot = "SRV1";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "sesspw";
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        ASSERT_TRUE(WriteTextLines(dir_ / "confval9",
                                   {"max degree", "0", "4", "Yes", "4", "SQL", "MSS1", "Config", "", "", "Yes"},
                                   kSecretFileMode)
                        .ok());
        QMdiArea area;
        area.show();
        auto* dialog = new TFConfDlg("ConfDlg1");
        QMdiSubWindow* frame = ShowInArea(area, dialog);
        QPointer<TFConfDlg> alive(dialog);
        QPointer<QMdiSubWindow> frameAlive(frame);
        const std::string sqlFile = dialog->WorkSqlFile();
        dialog->FormShow();
        dialog->EConfigVal->setText("8");
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        dialog->SBOKClick();
        PumpUntil([&] { return clients.Log().size() >= 2; });
        ASSERT_EQ(clients.Log().size(), 2u);
        if (c.end == End::Cancel) {
            dialog->SBCancel->click();
        } else {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
        }
        PumpUntil([&] { return c.end == End::Close ? frameAlive.isNull() : !dialog->RunActive(); });
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
        const auto log = clients.Log();
        ASSERT_EQ(log.size(), c.restored ? 3u : 2u);
        if (c.restored)
            EXPECT_EQ(log[2].File(sqlFile), (Lines{"use master ", "go",
                                                             "exec sp_configure 'show advanced options',0",
                                                             "reconfigure with override", "go"}));
        if (c.end == End::Cancel) {
            ASSERT_TRUE(alive);
            EXPECT_EQ(dialog->Memo1->toPlainText().toStdString(),
                      c.restored ? "Cancelled\n'show advanced options' was turned off again." : "Cancelled");
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            EXPECT_TRUE(alive.isNull());
        }
        SetModuleWindowsClosing(false);
    }
}

}  // namespace
