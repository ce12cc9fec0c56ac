// The monitors on a Replication Server played by the isql stand-in: the process monitor finds its
// RSSD and limit and shows an admin view; the dashboard's panels and alarms; client failures (a
// login refused, a client that hangs, one that writes nothing); the password only on standard input.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "monitoring/dashboard.h"
#include "monitoring/monitorrun.h"
#include "monitoring/processmon.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

const char* const kClients = R"(
[isql]
match admin rssd_name
| ^RSSD1   ^rep_rssd   ^

[isql]
match rs_tvalues
password rssdpw
result cv:n
row 100

[isql]
match hangview
hang

[isql]
match silentview
nooutput

[isql]
match badlogin
| CT_CONNECT(): network packet layer: internal net library error: login failed

[isql]
match admin who,threads
| ^Spid^Name^State^Info^
| ^-----^-----^-----^-----^
| ^14^DSI EXEC^Suspended^101(1) SYB2.pubs2^
| ^15^REP AGENT^Down^SYB2.pubs2^
| ^16^RSI^Active^REP2^
| ^17^DSI^Down^102 SYB3.pubs3^
| ^18^REP AGENT^Down^NOSUCH.pubs2^
| ^19^RSI^Down^HANGREP^
| ^20^DIST^Active^101 SYB2.pubs2^

[isql]
match dbid =101
password rssdpw
| ^SYB2      ^pubs2     ^

[isql]
match dbid =102
password rssdpw
| 

[isql]
match resume connection to SYB2.pubs2
| Connection to 'SYB2.pubs2' is resumed.

[isql]
match sp_start_rep_agent pubs2
password syb2pw
| Replication Agent thread is started for database 'pubs2'.

[isql]
match resume route to HANGREP
hang

[isql]
match admin who_is_down
| ^Spid^Name^State^Info^
| ^-----^-----^-----^-----^
| ^^DSI EXEC^Down^101(1) SYB2.pubs2^
| ^^DSI^Down^101 SYB2.pubs2^

[isql]
match admin health
| ^Mode^Quiesce^Status^
| ^----^-------^------^
| ^NORMAL^FALSE^SUSPECT  ^

[isql]
match admin who
| ^Spid^Name^State^Info^
| ^-----^-----^-----^-----^
| ^12^DSI EXEC^Awaiting Command^101(1) SYB2.pubs2^
| ^13^SQM^Awaiting Message^101:0 SYB2.pubs2^

[isql]
match any
)";

class ReplicationMonitorTest : public adminwindow::WindowFixture {
  protected:
    ReplicationMonitorTest() : WindowFixture("velmora-repmon-") {}
    void RegisterKinds() override {
        RegisterModuleKind(kProcessMonKind, CreateProcessMon);
        RegisterModuleKind(kDashboardKind, CreateDashboard);
    }
    void SetUp() override {
        WindowFixture::SetUp();
        clients_ = std::make_unique<clientstandin::StandinFixture>(kClients);
        FData->ServerTypeSlot = "REP150";
        FData->ServerSlot = "REP1";
        FData->LoginSlot = "sa";
        FData->PasswordSlot = "reppw";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        FData->ClientCmdSlot = "";
        form_->Session.CurrentTypeCode = "REP";
        DataSourceEntry e;
        e.server = "RSSD1";
        e.key = DataSourceKey("RSSD1");
        e.login = "rssd_sa";
        e.password = "rssdpw";
        e.envType = "DEV";
        e.autoConnect = "Y";
        e.loginFlags = "NN";
        e.serverGroup = "SYBASE";
        DataSourceEntry primary = e;
        primary.server = "SYB2";
        primary.key = DataSourceKey("SYB2");
        primary.login = "syb2_sa";
        primary.password = "syb2pw";
        adminwindow::RegisterTargets({e, primary});
    }
    void TearDown() override {
        form_.reset();
        clients_.reset();
        WindowFixture::TearDown();
    }
    // No run put a password on a command line.
    void ExpectPasswordsOnStdin() const {
        const auto log = clients_->Log();
        ASSERT_FALSE(log.empty());
        for (const auto& r : log) {
            EXPECT_EQ(r.passwordFrom, "stdin");
            for (const std::string& a : r.args) EXPECT_NE(a.rfind("-P", 0), 0u) << a;
        }
    }
    // Opens the monitor's thread list (seven threads of every kind).
    static void ShowThreads(TFProcessMon* w) {
        w->FormShow();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text().startsWith("Last"); }));
        {
            const QSignalBlocker b(w->CBProcess);
            w->CBProcess->setEditText("threads");
        }
        w->CBProcessChange();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->SG1->Grid().RowCount() == 8; }));
    }
    // How many lines sent to the main window's pane hold `text`: those still queued and those the
    // main window has shown.
    int Posted(const std::string& text) {
        while (std::optional<StringList> file = TakeCommandFile())
            if (file->Count() > 0 && (*file)[0] == "mesg9")
                for (int i = 1; i < file->Count(); ++i) posted_.push_back((*file)[i]);
        int n = 0;
        for (const std::string& l : posted_) n += l.find(text) != std::string::npos;
        const StringList& pane = form_->PaneLines();
        for (int i = 0; i < pane.Count(); ++i) n += pane[i].find(text) != std::string::npos;
        return n;
    }
    std::unique_ptr<clientstandin::StandinFixture> clients_;
    std::vector<std::string> posted_;
};

TEST_F(ReplicationMonitorTest, ProcessMonitorViewsAndLimit) {
    auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
    ASSERT_NE(w, nullptr);
    w->FormShow();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text().startsWith("Last"); }));
    EXPECT_EQ(w->MaxConnections(), 100);
    EXPECT_FALSE(w->SBKill->isEnabled());
    EXPECT_FALSE(w->SBCustomize->isEnabled());
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(2, 0), "Name");
    EXPECT_EQ(g.Cells(2, 1), "DSI EXEC");
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(w->Label3->text().toStdString(), " Count: 2 ");
    // "who" counts against the limit.
    {
        const QSignalBlocker b(w->CBProcess);
        w->CBProcess->setEditText("who");
    }
    w->CBProcessChange();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(w->Label3->text().toStdString(), "2/100 : 2% Used ");
    ExpectPasswordsOnStdin();
}

TEST_F(ReplicationMonitorTest, ThreadCommandsFromTheGridMenu) {
    auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
    ASSERT_NO_FATAL_FAILURE(ShowThreads(w));
    auto captions = [w](int row) {
        w->SG1SelectCell(1, row);
        std::string out;
        for (QAction* a : {w->opt1, w->opt2, w->opt3, w->opt4, w->opt5})
            out += (a->isEnabled() ? "+" : "-") + a->text().toStdString() + "|";
        return out;
    };
    EXPECT_EQ(captions(1), "+resume connection|+resume connection..skip transaction|"
                           "+resume connection..execute transaction|+copy selection with header|-|");
    EXPECT_EQ(captions(3), "+suspend route|-|-|+copy selection with header|-|");
    if (adminwindow::ShotsWanted()) {
        captions(1);
        adminwindow::KeepShot(*w, 968, 353, "processmon-threads.png");
        w->pprep->popup(w->SG1->viewport()->mapToGlobal(QPoint(60, 40)));
        adminwindow::Settle(*w);
        w->pprep->grab().save(QString(std::getenv("VELMORA_SCREENSHOT_DIR")) + "/processmon-menu.png");
        w->pprep->hide();
    }
    auto act = [&](int row, QAction* item, std::optional<DialogAnswer> answer) {
        captions(row);
        dialogs_.Reset();
        if (answer) dialogs_.Answer(*answer);
        item->trigger();
        PumpUntil([w] { return !w->RunInProgress(); });
    };
    auto sent = [this](const std::string& text) {
        std::vector<clientstandin::LogRecord> runs;
        for (const auto& r : clients_->Log())
            for (const auto& f : r.files)
                for (const std::string& l : f.second)
                    if (l.find(text) != std::string::npos) runs.push_back(r);
        return runs;
    };

    // A suspended connection: the RSSD names the data server and database of id 101, the command goes
    // to the Replication Server after a Yes, and the main window's pane gets the command and answer.
    act(1, w->opt1, DialogAnswer::Yes());
    ASSERT_EQ(sent("rep_rssd..rs_databases where dbid =101").size(), 1u);
    EXPECT_EQ(dialogs_.Last().text, "resume connection to SYB2.pubs2");
    ASSERT_EQ(sent("resume connection to SYB2.pubs2").size(), 1u);
    EXPECT_EQ(Posted(": resume connection to SYB2.pubs2"), 1);
    EXPECT_EQ(Posted(": Connection to 'SYB2.pubs2' is resumed."), 1);
    // The view is run again.
    EXPECT_EQ(sent("admin who,threads").size(), 2u);

    // A No sends nothing.
    act(7, w->opt1, DialogAnswer::No());
    EXPECT_EQ(dialogs_.Last().text, "suspend distributor SYB2.pubs2");
    EXPECT_TRUE(sent("suspend distributor").empty());
    EXPECT_EQ(Posted("suspend distributor"), 0);

    // An id the RSSD does not know: a message, nothing sent, no refresh.
    act(4, w->opt1, DialogAnswer::Yes());
    EXPECT_EQ(dialogs_.Last().text, "The RSSD has no database with id 102");
    EXPECT_TRUE(sent("SYB3").empty());
    EXPECT_EQ(sent("admin who,threads").size(), 2u);

    // A Rep Agent starts on its data server, in master, with that server's registered login.
    act(2, w->opt1, DialogAnswer::Yes());
    EXPECT_EQ(dialogs_.Last().text, "sp_start_rep_agent pubs2 on SYB2");
    const auto agent = sent("sp_start_rep_agent pubs2");
    ASSERT_EQ(agent.size(), 1u);
    bool user = false, server = false, master = false;
    for (const std::string& a : agent[0].args) {
        user |= a.find("syb2_sa") != std::string::npos;
        server |= a.find("SYB2") != std::string::npos;
    }
    for (const auto& f : agent[0].files)
        for (const std::string& l : f.second) master |= l == "use master";
    EXPECT_TRUE(user && server && master);
    EXPECT_EQ(Posted(": sp_start_rep_agent pubs2"), 1);
    EXPECT_EQ(Posted(": Replication Agent thread is started for database 'pubs2'."), 1);
    // A later connection command still asks the RSSD with the RSSD's login.
    act(1, w->opt2, DialogAnswer::Yes());
    const auto rssd = sent("dbid =101");
    ASSERT_EQ(rssd.size(), 2u);
    for (const std::string& a : rssd[1].args) EXPECT_EQ(a.find("syb2_sa"), std::string::npos);
    ASSERT_EQ(sent("resume connection to SYB2.pubs2 skip transaction").size(), 1u);

    // A data server that is not registered: a message, nothing sent.
    act(5, w->opt1, std::nullopt);
    EXPECT_EQ(dialogs_.Last().text, "The data server NOSUCH is not registered; nothing was sent");
    EXPECT_TRUE(sent("sp_start_rep_agent pubs2").size() == 1u);

    // A command the server does not answer: Cancel ends it and the pane says so; a second request
    // during it starts nothing.
    captions(6);
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->opt1->trigger();
    ASSERT_TRUE(PumpUntil([w] { return w->RunInProgress(); }));
    ASSERT_TRUE(PumpUntil([&] { return sent("resume route to HANGREP").size() == 1; }));
    w->opt1->trigger();
    w->SBRefreshClick();
    w->SBCancelClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(Posted(": resume route to HANGREP"), 1);
    EXPECT_EQ(Posted("Cancelled"), 1) << form_->PaneLines().Text();
    EXPECT_EQ(sent("resume route to HANGREP").size(), 1u);

    // The copy on a Replication Server holds the heading alone.
    w->SG1->selectAll();
    w->opt4->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Spid\tName\tState\tInfo\t\r\n");
    ExpectPasswordsOnStdin();
}

// A close of the window and of the workbench while a command hangs.
TEST_F(ReplicationMonitorTest, CloseDuringACommand) {
    for (const bool workbench : {false, true}) {
        auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
        ASSERT_NO_FATAL_FAILURE(ShowThreads(w));
        w->SG1SelectCell(1, 6);
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        w->opt1->trigger();
        ASSERT_TRUE(PumpUntil([w] { return w->RunInProgress(); }));
        QPointer<TFProcessMon> alive(w);
        if (workbench) {
            CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::milliseconds(300));
        } else {
            dialogs_.Answer(DialogAnswer::Yes());
            w->parentWidget()->close();
        }
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); })) << workbench;
        EXPECT_EQ(form_->ModuleWindowCount(), 0);
        SetModuleWindowsClosing(false);
    }
    ClearCommandFiles();
}

TEST_F(ReplicationMonitorTest, ClientFailuresAreReported) {
    auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
    w->FormShow();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text().startsWith("Last"); }));
    auto run = [&](const std::string& view) {
        dialogs_.Reset();
        {
            const QSignalBlocker b(w->CBProcess);
            w->CBProcess->setEditText(QString::fromStdString(view));
        }
        w->CBProcessChange();
    };
    // A refresh's failure is told in the window's status line.
    run("badlogin");
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(w->LStatus->text().toStdString(), "error: login failed");
    run("silentview");
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    const std::string status = w->LStatus->text().toStdString();
    EXPECT_EQ(status.rfind("Unable to Execute: ", 0), 0u) << status;
    EXPECT_EQ(status.find("reppw"), std::string::npos);
    // A client that hangs: Cancel ends it and the window stays usable.
    run("hangview");
    ASSERT_TRUE(PumpUntil([w] { return w->RunInProgress(); }));
    QTimer::singleShot(300, w, [w] { w->SBCancelClick(); });
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(w->LRefresh->text().toStdString(), "Cancelled");
    // A typed view that is no plain word is not sent.
    run("who\ngo\nshutdown");
    EXPECT_NE(dialogs_.Last().text.find("is no view"), std::string::npos);
    ExpectPasswordsOnStdin();
}

TEST_F(ReplicationMonitorTest, DashboardPanelsAndAlarms) {
    auto* w = dynamic_cast<TFTopMonS*>(form_->OpenModuleWindow(kDashboardKind));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->Label16->text() != "Last Refresh"; }));
    EXPECT_EQ(w->Grids[1]->Grid().Cells(3, 2), "Down");
    EXPECT_EQ(w->Grids[1]->Grid().RowCount(), 4);  // headings, two threads, one blank row
    EXPECT_EQ(w->Titles[1]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w->Titles[4]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w->L4->text().toStdString(), "Used: 2");
    EXPECT_EQ(w->L3->text().toStdString(), "Configured: 100");
    bool partition = false;
    for (const auto& r : clients_->Log())
        for (const auto& f : r.files)
            for (const std::string& l : f.second) partition |= l.find("rep_rssd..rs_segments s") != std::string::npos;
    EXPECT_TRUE(partition);
    ExpectPasswordsOnStdin();
}

// The panels' boxes keep their short captions; once a refresh ran, their hints say what each shows.
TEST_F(ReplicationMonitorTest, DashboardBoxHintsSayWhatThePanelsShow) {
    auto* w = dynamic_cast<TFTopMonS*>(form_->OpenModuleWindow(kDashboardKind));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->Label16->text() != "Last Refresh"; }));
    const std::pair<const char*, const char*> boxes[] = {{"WhoIsDown", "Show Down Threads"},
                                                         {"Sqm", "Show Sqm"},
                                                         {"Sqt", "Show Sqt"},
                                                         {"Health", "Show Server Health"},
                                                         {"Partition", "Show Partition"},
                                                         {"Queue", "Show Queue "}};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(w->CheckBoxes[n]->text().toStdString(), boxes[n - 1].first);
        EXPECT_EQ(w->CheckBoxes[n]->toolTip().toStdString(), boxes[n - 1].second);
    }
}

}  // namespace

// A monitor's client run on the Replication Server or its RSSD that failed without a server error in
// its output is an error showing the client's line, never a run with rows.
TEST(MonitorClientRun, AFailedClientIsAnErrorWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        for (const bool rssd : {false, true}) {
            SCOPED_TRACE(c.name + (rssd ? " rssd" : " rep"));
            clientstandin::StandinFixture fx(c.scenario);
            MonitorTarget target;
            target.server.kind = "REP";
            ClientLogin login;
            login.kind = ClientKind::RepServer;
            login.program = clientstandin::ToolPath("isql");
            login.login = "sa";
            login.password = "reppw";
            login.server = "REP1";
            target.client = login;
            target.isql = login.program;
            target.workDir = fx.Dir();
            target.scriptFile = "PM9.sql";
            target.outputFile = "PM9.sql.out";
            RssdLogin rssdLogin;
            rssdLogin.ok = true;
            rssdLogin.server = "RSSD1";
            rssdLogin.database = "rep_rssd";
            rssdLogin.login = "rssd";
            rssdLogin.password = "rssdpw";
            WorkerStop stop;
            const MonitorRunResult r =
                RunOnMonitoredServer(target, {"admin who"}, false, rssd ? &rssdLogin : nullptr, stop);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.lines.empty());
            std::string said;
            for (const std::string& l : r.errors) said += l + "\n";
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}
