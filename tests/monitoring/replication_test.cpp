// The monitors on a Replication Server played by the isql stand-in: the process monitor finds its
// RSSD and limit and shows an admin view; the dashboard's panels and alarms; client failures (a
// login refused, a client that hangs, one that writes nothing); the password only on standard input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "monitoring/dashboard.h"
#include "monitoring/processmon.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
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
        adminwindow::RegisterTargets({e});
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
    std::unique_ptr<clientstandin::StandinFixture> clients_;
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
    run("badlogin");
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(dialogs_.Last().text, "error: login failed");
    run("silentview");
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(dialogs_.Last().text.rfind("Unable to Execute: ", 0), 0u) << dialogs_.Last().text;
    EXPECT_EQ(dialogs_.Last().text.find("reppw"), std::string::npos);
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

}  // namespace
