// The process monitor in the real main window on the offscreen platform, the stub driver playing
// two ASE servers and an Oracle server, the isql stand-in a Replication Server: the first view with
// its limit, a background monitor that keeps its server, a slow answer with ticks and a click on
// the way, a kill after the selection changed, and Cancel, a close and the workbench's close during
// a run the server does not end.
#include "monitoring/processmon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <set>
#include <thread>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/odbc/gridrun.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "monitoring/monitorrun.h"
#include "monitoring/monitorsql.h"
#include "platform/text/strings.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/servererrors.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/servernames.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;
using adminwindow::Server;

const char* const kTwoSessions = R"(
    row 11 | running | h1 | pubs2 | sa | isql | SELECT | 0 | 5 | 3000000000 | 10.9.9.9
    row 12 | sleeping | h2 | pubs2 | o'brien | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.8)";

// The view answer of SYB1 (`sessions`: its rows); `pause` holds it back ("sleep N" or "hold PATH").
// `kill12`: how the server answers the checked kill of session 12.
std::string AseScript(const std::string& pause = "", const std::string& planPause = "",
                      const std::string& sessions = kTwoSessions,
                      const std::string& kill12 = "info 01000 0 [Stub]Process killed.") {
    return R"(
server SYB1
  match prefix select c.value2
    columns value2 INT
    row 100
  end
  match prefix select count(*) from master..sysprocesses where suid > 0
    columns INT
    row 2
  end
  match prefix select p.spid
    )" + pause +
           R"(
    columns spid SMALLINT | status VARCHAR(12) | host VARCHAR(30) | dbname VARCHAR(30) | login VARCHAR(30) | program_name VARCHAR(30) | cmd VARCHAR(30) | blocked SMALLINT | cpu INT | physical_io BIGINT | ipaddr VARCHAR(20)
    )" + sessions +
           R"(
  end
  match prefix select convert(varchar(12),spid)
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row 12 | o'brien | h2 | Jan  1 2026 10:00:00:000AM
    row 13 | carol | h3 | Jan  1 2026 10:05:00:000AM
  end
  match prefix if exists (select 1 from master..sysprocesses where spid = 13
    info 01000 0 [Stub]Process killed.
  end
  match prefix if exists (select 1 from master..sysprocesses where spid = 12
    )" + kill12 +
           R"(
  end
  match prefix exec sp_showplan
    )" + planPause +
           R"(
    info 01000 0 [Stub]QUERY PLAN FOR STATEMENT 1 (at line 1).
    info 01000 0 [Stub]    The type of query is SELECT.
  end
end
server SYB2
  match prefix select c.value2
    columns value2 INT
    row 50
  end
  match prefix select p.spid
    columns spid SMALLINT | status VARCHAR(12)
    row 99 | running
  end
end
)";
}

class ProcessMonTest : public adminwindow::WindowFixture {
  protected:
    ProcessMonTest() : WindowFixture("velmora-procmon-") {}
    void RegisterKinds() override { RegisterModuleKind(kProcessMonKind, CreateProcessMon); }

    TFProcessMon* Open() {
        auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
        // The main window stays hidden here: what its first show would start.
        if (w) w->FormShow();
        return w;
    }
    // Until the window has filled its grid once and rests.
    static bool Loaded(TFProcessMon* w) {
        return PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text().startsWith("Last Refresh"); });
    }
    // Closes the window (or the workbench) while the stub holds its answer until `release` exists: the
    // window stays until the run returns, then goes.
    void CloseWhileHeld(TFProcessMon* w, bool workbench, const std::string& release) {
        QPointer<TFProcessMon> alive(w);
        if (!workbench) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->parentWidget()->close();
            PumpUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_TRUE(alive);
        } else {
            CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::milliseconds(300));
        }
        std::ofstream(release) << "go";
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); })) << workbench;
        EXPECT_EQ(form_->ModuleWindowCount(), 0) << workbench;
        SetModuleWindowsClosing(false);
        ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(10)));
    }
    // Chooses a view as the box does and waits until its rows are in.
    static bool ChooseView(TFProcessMon* w, const char* view) {
        {
            const QSignalBlocker b(w->CBProcess);
            w->CBProcess->setEditText(view);
        }
        w->CBProcessChange();
        return PumpUntil([w] { return !w->RunInProgress(); });
    }
    // Kill answered Yes: what the confirmation said, and the kills the server got once it ran.
    Lines KillConfirmed(TFProcessMon* w, ScriptedDialogs& dialogs, std::string& asked) {
        dialogs.Answer(DialogAnswer::Yes());
        w->SBKillClick();
        PumpUntil([this] { return !adminwindow::Holding(stub_->Statements(), "kill").empty(); });
        PumpUntil([w] { return !w->RunInProgress(); });
        asked = dialogs.Last().text;
        return adminwindow::Holding(stub_->Statements(), "kill");
    }
    // The kill the server gets for a session read as `login`, `host` and `started`.
    static std::string CheckedKill(TFProcessMon* w, const KillTarget& t) {
        std::string text;
        for (const std::string& l :
             CheckedKillSql(w->Server().kind, w->Server().version, t, KillChanged::Fail))
            text += (text.empty() ? "" : "\r\n") + l;
        return text;
    }
    Lines ViewRuns(const std::string& server) const {
        return adminwindow::Holding(stub_->StatementsOf(server), "from master..sysprocesses p,");
    }
};

TEST_F(ProcessMonTest, FirstViewWithTheConnectionLimit) {
    StartSession(Server::Ase, AseScript());
    TFProcessMon* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Loaded(w));
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(0, 0), "Sr#");
    EXPECT_EQ(g.Cells(1, 0), "spid");
    EXPECT_EQ(g.Cells(0, 2), "2");
    EXPECT_EQ(Trim(g.Cells(1, 2)), "12");
    // A BIGINT beyond 2^31 is read whole.
    EXPECT_EQ(Trim(g.Cells(10, 1)), "3000000000");
    EXPECT_EQ(w->MaxConnections(), 100);
    EXPECT_EQ(w->Label3->text().toStdString(), "2/100 : 2% Used ");
    // The first run after opening ends with the empty order line.
    Lines view = ViewRuns("SYB1");
    ASSERT_EQ(view.size(), 1u);
    std::string expected;
    for (const std::string& l : w->LastQuery()) expected += l + "\r\n";
    EXPECT_EQ(view[0] + "\r\n", expected);
    EXPECT_EQ(w->LastQuery().back(), "");
    bool master = false;
    for (const std::string& c : stub_->ConnectionStrings()) master |= c.find(";database=master") != std::string::npos;
    EXPECT_TRUE(master);
    adminwindow::KeepShot(*w, 968, 353, "processmon.png");
}

// The Processes view lists every row of sysprocesses, an ASE's system tasks among them; what counts
// against the limit of user connections are the user sessions, read beside the view.
TEST_F(ProcessMonTest, SystemTasksAreNoUserConnections) {
    StartSession(Server::Ase, R"(
server SYB1
  match prefix select c.value2
    columns value2 INT
    row 25
  end
  match prefix select count(*) from master..sysprocesses where suid > 0
    columns INT
    row 1
  end
  match prefix select p.spid
    columns spid SMALLINT | status VARCHAR(12) | login VARCHAR(30)
    row 2 | sleeping | \N
    row 3 | sleeping | \N
    row 4 | sleeping | \N
    row 15 | running | sa
  end
end
)");
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    EXPECT_EQ(w->Label3->text().toStdString(), "1/25 : 4% Used ");
    // Another view counts its own rows, against no limit.
    ASSERT_TRUE(ChooseView(w, "Running"));
    EXPECT_EQ(w->Label3->text().toStdString().rfind(" Count: ", 0), 0u) << w->Label3->text().toStdString();
}

// The monitor of SYB1 keeps its server after another window made SYB2 the current session.
TEST_F(ProcessMonTest, BackgroundMonitorKeepsItsServer) {
    StartSession(Server::Ase, AseScript());
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    FData->ServerSlot = "SYB2";
    FData->ConnStrSlot = stub_->ConnectionString("SERVER=SYB2;UID=sa;PWD=pw");
    w->Timer26Timer();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    w->SBRefreshClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    // An activation shows the view afresh, on its own server too.
    w->FormActivate();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(ViewRuns("SYB1").size(), 4u);
    EXPECT_TRUE(stub_->StatementsOf("SYB2").empty());
    EXPECT_EQ(Trim(w->SG1->Grid().Cells(1, 1)), "11");
}

// While an answer is awaited the window answers events: twenty ticks and their events all come back
// while the server still holds the answer, start nothing, and a Refresh click runs once afterwards.
TEST_F(ProcessMonTest, SlowAnswerTicksAndClick) {
    TempDir gate("velmora-processmon-gate-");
    const std::string release = gate / "release";
    StartSession(Server::Ase, AseScript("hold " + release));
    TFProcessMon* w = Open();
    ASSERT_TRUE(PumpUntil([w] { return w->RunInProgress() && !w->Panel1->findChild<QLineEdit*>("ERefRate")->isEnabled(); }));
    // Should a tick wait for the answer, this lets the answer go after a generous bound, and the test
    // fails instead of hanging.
    {
        Rescue rescue([&] { std::ofstream(release) << "go\n"; });
        for (int i = 0; i < 20; ++i) {
            w->Timer26Timer();
            QApplication::processEvents();
        }
        EXPECT_TRUE(rescue.Done()) << "a tick waited for the held answer";
    }
    EXPECT_TRUE(w->RunInProgress());
    w->SBRefreshClick();
    w->SBRefreshClick();
    EXPECT_TRUE(w->SBCancel->isEnabled());
    std::ofstream(release) << "go\n";
    ASSERT_TRUE(PumpUntil([this] { return ViewRuns("SYB1").size() >= 2; }));
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    QApplication::processEvents();
    EXPECT_EQ(ViewRuns("SYB1").size(), 2u);
    EXPECT_EQ(w->Label3->text().toStdString(), "2/100 : 2% Used ");
}

// The sessions killed are the rows selected when Kill is clicked, one statement each.
TEST_F(ProcessMonTest, KillTakesTheSelectionAtTheClick) {
    StartSession(Server::Ase, AseScript());
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    w->SG1->selectRow(1);
    w->SG1->selectRow(2);
    ASSERT_TRUE(w->SBKill->isEnabled());
    std::string asked;
    EXPECT_EQ(KillConfirmed(w, dialogs_, asked),
              Lines{CheckedKill(w, {"12", "", "o'brien", "h2", "Jan  1 2026 10:00:00:000AM"})});
    EXPECT_EQ(asked, "kill 12  (login o'brien, host h2, started Jan  1 2026 10:00:00:000AM)");
}

// Session 12 ended after it was confirmed and a new login's session took its number: the kill checks
// the number against the login, host and start confirmed in the same batch, and the server's refusal
// is shown; a session that ended before the read is named and not asked about.
TEST_F(ProcessMonTest, AKillOfAReusedSessionNumberKillsNothing) {
    StartSession(
        Server::Ase,
        AseScript("", "", std::string(kTwoSessions) + R"(
    row 14 | sleeping | h4 | pubs2 | dave | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.6)",
                  "error 42000 17001 [Sybase][ODBC Driver][Adaptive Server Enterprise]Session 12 is no "
                  "longer the one confirmed: not killed"));
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    w->SG1->selectRow(2);
    w->SG1->selectionModel()->select(w->SG1->model()->index(3, 1),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::string asked;
    const Lines sent = KillConfirmed(w, dialogs_, asked);
    EXPECT_EQ(sent, Lines{CheckedKill(w, {"12", "", "o'brien", "h2", "Jan  1 2026 10:00:00:000AM"})});
    EXPECT_NE(sent.at(0).find("and isnull(suser_name(suid),'') = 'o''brien'"), std::string::npos);
    const Lines messages = dialogs_.Messages();
    EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                          "kill 12: Error:2 > Session 12 is no longer the one confirmed: not killed") !=
                messages.end());
    EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                          "These sessions have ended and are not killed:\n14") != messages.end());
}

// o'brien's session 12 ended after the view was read and another session took the number: mary's
// new session, or the pool's next connection, the same login from the same host, started after the
// list was read. The kill's fresh read tells either from the session listed, so 12 is said ended,
// no question names the newcomer and nothing is killed.
TEST_F(ProcessMonTest, AKillNeverReachesAnotherSessionThatTookThePickedNumber) {
    const std::string listed = "row 12 | o'brien | h2 | Jan  1 2026 10:00:00:000AM";
    struct Case {
        const char* what;
        std::string now;
    } cases[] = {
        {"another login", "row 12 | mary | h5 | Jan  1 2026 11:00:00:000AM"},
        {"the pool's next session", "row 12 | o'brien | h2 | Jan  1 2026 10:30:00:000AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub_.reset();
        StartSession(Server::Ase, AseScript());
        TFProcessMon* w = Open();
        ASSERT_TRUE(Loaded(w));
        ASSERT_TRUE(ChooseView(w, "Processes"));
        w->SG1->selectRow(2);
        ASSERT_EQ(Trim(w->SG1->Grid().Cells(5, 2)), "o'brien");
        std::string script = AseScript();
        script.replace(script.find(listed), listed.size(), c.now);
        stub_->WriteScript(script);
        stub_->ClearLog();
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        w->SBKillClick();
        ASSERT_TRUE(PumpUntil([this] {
            return !adminwindow::Holding(stub_->Statements(), "convert(varchar(12),spid)").empty();
        }));
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
        const Lines messages = dialogs_.Messages();
        EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                              "These sessions have ended and are not killed:\n12") != messages.end());
        for (const std::string& m : messages) EXPECT_EQ(m.find("mary"), std::string::npos) << m;
        EXPECT_TRUE(adminwindow::Holding(stub_->Statements(), "kill").empty());
        QPointer<TFProcessMon> alive(w);
        w->parentWidget()->close();
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    }
}

// The picked session is followed through a refresh by its number, login and host. Session 12's login
// ended and another login, alike in its first 30 characters, took the number from the same host:
// the grid shows each login whole (the stub answers a char(30) read with the first 30 characters,
// as ASE does), so the pick is not carried over to the newcomer and Kill has nothing to ask about.
TEST_F(ProcessMonTest, APickIsNotCarriedToALoginAlikeInItsFirstThirtyCharacters) {
    const std::vector<std::string> names = servernames::LongNames("night_batch_operator");
    const std::string& first = names[1];
    const std::string& second = names[2];
    auto script = [](const std::string& login) {
        std::string rows;
        for (const bool cut : {true, false}) {
            rows +=
                std::string(cut ? "  match regex ^select p\\.spid[^]*convert\\(char\\(30\\),suser_name\n"
                                : "  match prefix select p.spid\n") +
                "    columns spid SMALLINT | status VARCHAR(12) | host VARCHAR(30) | dbname VARCHAR(30) | "
                "login VARCHAR(255) | program_name VARCHAR(30) | cmd VARCHAR(30) | blocked SMALLINT | "
                "cpu INT | physical_io BIGINT | ipaddr VARCHAR(20)\n" +
                "    row 12 | sleeping | h2 | pubs2 | " + (cut ? login.substr(0, 30) : login) +
                " | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.8\n" +
                "    row 13 | sleeping | h3 | pubs2 | carol | app | AWAITING COMMAND | 0 | 1 | 2 | "
                "10.9.9.7\n" +
                "  end\n";
        }
        return "server SYB1\n  match prefix select c.value2\n    columns value2 INT\n    row 100\n  end\n" +
               rows + "end\n";
    };
    StartSession(Server::Ase, script(first));
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    ASSERT_EQ(Trim(w->SG1->Grid().Cells(5, 1)), first);
    w->SG1->selectRow(1);
    w->SG1SelectCell(1, 1);
    stub_->WriteScript(script(second));
    w->Timer26Timer();
    ASSERT_TRUE(
        PumpUntil([&] { return !w->RunInProgress() && Trim(w->SG1->Grid().Cells(5, 1)) == second; }));
    EXPECT_TRUE(w->SG1->selectionModel()->selectedIndexes().isEmpty());
    stub_->ClearLog();
    w->SBKillClick();
    QApplication::processEvents();
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(adminwindow::Holding(stub_->Statements(), "kill").empty());
    EXPECT_TRUE(adminwindow::Holding(stub_->Statements(), "convert(varchar(12),spid)").empty());
}

// SQL Server 2005 on: the head of a blocking chain, idle in its open transaction, runs no request.
// The views read every session, so Blocked lists it beside the session it blocks, the count holds
// it, and Kill takes it.
TEST_F(ProcessMonTest, SqlServerBlockedViewListsTheIdleBlocker) {
    StartSession(Server::SqlServer, R"(
match prefix select convert(char(20),case when value_in_use = 0
  columns conn CHAR(20)
  row 100
end
match prefix select count(*) from sys.dm_exec_sessions where is_user_process = 1
  columns INT
  row 2
end
match regex FROM sys\.dm_exec_sessions es\s+LEFT OUTER JOIN sys\.dm_exec_requests er
  columns SPID SMALLINT | status VARCHAR(30) | database VARCHAR(128) | login_name VARCHAR(128) | host_name VARCHAR(128) | command VARCHAR(32) | blocking_session_id SMALLINT
  row 52 | sleeping | sales | carol | h3 | \N | \N
  row 53 | running | sales | dave | h4 | UPDATE | 52
end
match prefix select convert(varchar(12),spid)
  columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
  row 52 | carol | h3 | 2026-01-01 09:00:00.000
end
match prefix if exists (select 1 from master..sysprocesses where spid = 52
  info 01000 0 [Stub]Process killed.
end
match regex most_recent_sql_handle\)\) as s2\s+where es.session_id = 52$
  columns text VARCHAR(200)
  row update accounts set balance = 0 where id = 7
end
)");
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    EXPECT_EQ(w->Label3->text().toStdString(), "2/100 : 2% Used ");
    ASSERT_TRUE(ChooseView(w, "Blocked"));
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(Trim(g.Cells(1, 1)), "52");
    EXPECT_EQ(Trim(g.Cells(2, 1)), "sleeping");
    EXPECT_TRUE(
        SentHolding("OR es.session_id IN (SELECT r.blocking_session_id FROM sys.dm_exec_requests r"));
    w->SG1->selectRow(1);
    ASSERT_TRUE(w->SBKill->isEnabled());
    std::string asked;
    EXPECT_EQ(KillConfirmed(w, dialogs_, asked),
              Lines{CheckedKill(w, {"52", "", "carol", "h3", "2026-01-01 09:00:00.000"})});
    EXPECT_EQ(asked, "kill 52  (login carol, host h3, started 2026-01-01 09:00:00.000)");
    // The idle blocker has no request: its SQL text is the last statement its connection ran.
    w->SBSqlTextClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && !w->RESqlText->toPlainText().isEmpty(); }));
    EXPECT_EQ(w->RESqlText->toPlainText().toStdString(), "update accounts set balance = 0 where id = 7");
}

// Records whether the refresh timer ran while each box was open.
class TimerWatchingDialogs : public ScriptedDialogs {
  public:
    explicit TimerWatchingDialogs(QTimer* timer) : timer_(timer) {}
    DialogButton Ask(const MessageRequest& request) override {
        timerRan.push_back(timer_->isActive());
        return ScriptedDialogs::Ask(request);
    }
    std::vector<bool> timerRan;

  private:
    QTimer* timer_;
};

// The user picks session 13; a refresh brings the sessions back in another order (11 ended, 14 came),
// so row 3 now holds 12. Kill names and kills 13, with its login and host, while no refresh runs
// under its confirmation; the SQL text is 13's too.
TEST_F(ProcessMonTest, KillAndSqlTextFollowThePickedSessionThroughARefresh) {
    const std::string sqlText = R"(
match prefix dbcc traceon
  info 01000 0 [Stub]SQL Text: select 1
end
)";
    StartSession(Server::Ase, AseScript("", "", R"(
    row 11 | running | h1 | pubs2 | sa | isql | SELECT | 0 | 5 | 1 | 10.9.9.9
    row 12 | sleeping | h2 | pubs2 | bob | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.8
    row 13 | sleeping | h3 | sales | carol | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.7)") +
                                  sqlText);
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    w->SG1->selectRow(3);
    w->SG1SelectCell(1, 3);
    ASSERT_EQ(Trim(w->SG1->Grid().Cells(1, 3)), "13");
    stub_->WriteScript(AseScript("", "", R"(
    row 13 | sleeping | h3 | sales | carol | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.7
    row 14 | running | h4 | pubs2 | dave | isql | SELECT | 0 | 5 | 1 | 10.9.9.6
    row 12 | sleeping | h2 | pubs2 | bob | app | AWAITING COMMAND | 0 | 1 | 2 | 10.9.9.8)") +
                       sqlText);
    w->Timer26Timer();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && Trim(w->SG1->Grid().Cells(1, 3)) == "12"; }));
    std::set<int> selected;
    for (const QModelIndex& i : w->SG1->selectionModel()->selectedIndexes()) selected.insert(i.row());
    EXPECT_EQ(selected, std::set<int>{1});
    ASSERT_TRUE(w->Timer26->isActive());

    TimerWatchingDialogs watch(w->Timer26);
    ScopedAppDialogs scope(&watch);
    watch.Answer(DialogAnswer::No());
    w->SBKillClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->Timer26->isActive(); }));
    EXPECT_EQ(watch.Last().text, "kill 13  (login carol, host h3, started Jan  1 2026 10:05:00:000AM)");
    std::string asked;
    EXPECT_EQ(KillConfirmed(w, watch, asked),
              Lines{CheckedKill(w, {"13", "", "carol", "h3", "Jan  1 2026 10:05:00:000AM"})});
    EXPECT_EQ(watch.timerRan, (std::vector<bool>{false, false}));

    stub_->ClearLog();
    w->SBSqlTextClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && !w->RESqlText->toPlainText().isEmpty(); }));
    EXPECT_TRUE(SentHolding("dbcc sqltext (13)"));
    EXPECT_FALSE(SentHolding("dbcc sqltext (12)"));
}

// A refresh the server refuses: the error stays in the window's status line, red, at every tick and
// activation, with no box over other windows and no count or time; the next good refresh clears it.
TEST_F(ProcessMonTest, ARefreshErrorStaysInTheWindow) {
    StartSession(Server::Ase, R"(
server SYB1
  match prefix select c.value2
    columns value2 INT
    row 100
  end
  match prefix select count(*) from master..sysprocesses where suid > 0
    columns INT
    row 2
  end
  match prefix select p.spid
    error 42000 10330 [Stub]SELECT permission denied on object sysprocesses
  end
end
)");
    TFProcessMon* w = Open();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text() == "Refresh failed"; }));
    for (int again = 0; again < 2; ++again) {
        if (again == 0)
            w->Timer26Timer();
        else
            w->FormActivate();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    }
    EXPECT_EQ(ViewRuns("SYB1").size(), 3u);
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages().front();
    EXPECT_TRUE(w->LStatus->isVisibleTo(w));
    EXPECT_NE(w->LStatus->text().toStdString().find("SELECT permission denied on object sysprocesses"),
              std::string::npos);
    EXPECT_NE(w->LStatus->styleSheet().indexOf("red"), -1);
    EXPECT_EQ(w->LRefresh->text().toStdString(), "Refresh failed");
    EXPECT_EQ(w->Label3->text().toStdString(), "");
    stub_->WriteScript(AseScript());
    w->Timer26Timer();
    ASSERT_TRUE(Loaded(w));
    EXPECT_FALSE(w->LStatus->isVisibleTo(w));
    EXPECT_EQ(w->Label3->text().toStdString(), "2/100 : 2% Used ");
}

// Cancel stops a run the driver can stop; a close (answered Yes) and the workbench's close take the
// window although the server ignores the cancel, and nothing touches it afterwards.
TEST_F(ProcessMonTest, CancelCloseAndExitDuringARun) {
    for (int way = 0; way < 3; ++way) {
        const std::string release = dir_.path() + "/release" + std::to_string(way);
        stub_.reset();  // one stub fixture at a time
        StartSession(Server::Ase, AseScript(way == 0 ? "sleep 30000" : "hold " + release));
        TFProcessMon* w = Open();
        ASSERT_NE(w, nullptr);
        QPointer<TFProcessMon> alive(w);
        ASSERT_TRUE(PumpUntil([this] { return !ViewRuns("SYB1").empty(); })) << way;
        ASSERT_TRUE(w->RunInProgress());
        if (way == 0) {
            w->SBCancelClick();
            ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
            EXPECT_EQ(w->LRefresh->text().toStdString(), "Cancelled");
            ASSERT_TRUE(alive);
            w->Timer26->stop();
            w->parentWidget()->close();
            ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
            continue;
        }
        CloseWhileHeld(w, way == 2, release);
    }
}

// Get Showplan hands the plan of the selected session to a new SQL window; the grid stays.
TEST_F(ProcessMonTest, ShowplanGoesToASqlWindow) {
    StartSession(Server::Ase, AseScript());
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ClearSqlHandoffs();
    // The main window's dispatcher would take the request before the test reads it.
    form_->Timer1->stop();
    FData->CommandSlot.Clear();
    w->SG1SelectCell(1, 2);
    EXPECT_TRUE(w->opt5->isEnabled());
    EXPECT_EQ(w->opt5->text().toStdString(), "Get Showplan");
    EXPECT_FALSE(w->opt1->isEnabled());
    stub_->ClearLog();
    w->opt5->trigger();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(stub_->StatementsOf("SYB1"), Lines{"exec sp_showplan 12,null,null,null"});
    std::ifstream in(dir_.path() + "/report9.sql");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("*** SPID: 12  -> ", 0), 0u) << text;
    EXPECT_NE(text.find("\nQUERY PLAN FOR STATEMENT 1 (at line 1).\n    The type of query is SELECT.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(FData->CommandSlot.Front(), "ShowRunSql");
    EXPECT_EQ(Trim(w->SG1->Grid().Cells(1, 2)), "12");
    std::filesystem::remove(dir_.path() + "/report9.sql");
    ClearSqlHandoffs();
}

// A plan the server holds back: Cancel (which the server ignores), a second request, a close and the
// workbench's close.
TEST_F(ProcessMonTest, ShowplanCancelCloseAndExit) {
    for (int way = 0; way < 3; ++way) {
        const std::string release = dir_.path() + "/plan" + std::to_string(way);
        stub_.reset();
        StartSession(Server::Ase, AseScript("", "hold " + release));
        TFProcessMon* w = Open();
        ASSERT_TRUE(Loaded(w));
        QPointer<TFProcessMon> alive(w);
        w->SG1SelectCell(1, 1);
        w->opt5->trigger();
        ASSERT_TRUE(PumpUntil([this] { return !adminwindow::Holding(stub_->StatementsOf("SYB1"), "sp_showplan").empty(); }));
        ASSERT_TRUE(w->RunInProgress());
        w->opt5->trigger();
        w->SBRefreshClick();
        if (way == 0) {
            w->SBCancelClick();
            PumpUntil([] { return false; }, std::chrono::milliseconds(100));
            std::ofstream(release) << "go";
            ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
            EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/report9.sql"));
            EXPECT_EQ(adminwindow::Holding(stub_->StatementsOf("SYB1"), "sp_showplan").size(), 1u);
            w->Timer26->stop();
            w->parentWidget()->close();
            ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
            continue;
        }
        CloseWhileHeld(w, way == 2, release);
    }
    ClearSqlHandoffs();
}

// Two Oracle sessions are killed one statement each, session and serial by heading.
TEST_F(ProcessMonTest, OracleKillsOneStatementEach) {
    StartSession(Server::Oracle, R"(
match prefix select substr(value
  columns VARCHAR(50)
  row 150
end
match prefix select i.SID
  columns SID INT | STATUS VARCHAR(8) | USERNAME VARCHAR(30) | SERIAL# INT
  row 7 | ACTIVE | SCOTT | 301
  row 9 | INACTIVE | HR | 12
end
match prefix alter system kill session
end
)");
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    EXPECT_EQ(w->MaxConnections(), 150);
    EXPECT_TRUE(SentStartingWith("select substr(value,1,50) from v$parameter where name = 'processes' "));
    EXPECT_FALSE(SentHolding("processes' ;"));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    w->SG1->selectRow(1);
    w->SG1->selectionModel()->select(w->SG1->model()->index(2, 1),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBKillClick();
    EXPECT_EQ(
        dialogs_.Last().text,
        "alter system kill session '7,301'  (login SCOTT)\nalter system kill session '9,12'  (login HR)");
    ASSERT_TRUE(PumpUntil([this] { return adminwindow::Holding(stub_->Statements(), "kill").size() == 2; }));
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(adminwindow::Holding(stub_->Statements(), "kill"),
              (Lines{"alter system kill session '7,301'", "alter system kill session '9,12'"}));
}

// The SQL text pane: DBCC's notices are the text, its completion notice is left out, and the log
// goes to one plain name in the install directory, readable by the user alone.
TEST_F(ProcessMonTest, SqlTextPaneAndLog) {
    StartSession(Server::Ase, AseScript() + R"(
match prefix dbcc traceon
  info 01000 0 [Stub]SQL Text: select * from titles
  info 01000 2528 [Stub]DBCC execution completed. If DBCC printed error messages, contact a user with System Administrator (SA) role.
end
)");
    std::ofstream(dir_.path() + "/spmcust1.dat") << "Y\r\n../../etc/cap.log\r\nN\r\n\r\n";
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    EXPECT_EQ(w->Capture().sqlTextFlag, "Y");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/spmcust1.dat"));
    w->SG1->setCurrentIndex(w->SG1->model()->index(1, 1));
    w->SG1SelectCell(1, 1);
    w->SBSqlTextClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && !w->RESqlText->toPlainText().isEmpty(); }));
    EXPECT_EQ(w->RESqlText->toPlainText().toStdString(), "SQL Text: select * from titles");
    EXPECT_TRUE(SentHolding("dbcc sqltext (11)"));
    const std::string log = dir_.path() + "/cap.log";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    adminwindow::KeepShot(*w, 968, 353, "processmon-sqltext.png");
}

// A title double-click orders by its column, then descending; the top views keep their own order.
TEST_F(ProcessMonTest, TitleDoubleClickOrders) {
    StartSession(Server::Ase, AseScript());
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    for (const char* expected : {"order by 3", "order by 3 desc"}) {
        w->SG1SelectCell(3, 0);
        w->SG1DblClick();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
        EXPECT_EQ(w->LastQuery().back(), expected);
    }
    // Type-ahead finds the row whose cell in the selected column starts with the key.
    w->SG1SelectCell(5, 1);
    w->SG1KeyPress('o');
    EXPECT_EQ(w->SG1->Row(), 2);
}

}  // namespace

// A monitor's statement refused with words a notice may hold is an error shown in the window, never
// "no result set"; rows before it are no whole run. A notice among the records is no error.
TEST(MonitorOdbcRun, ErrorsHoldingNoticeWordsAreErrors) {
    odbcstub::StubFixture stub({"SQL Server"});
    const std::string conn = stub.ConnectionString("SERVER=MSS1;UID=sa;PWD=pw");
    for (const odbcstub::ServerError& e : odbcstub::ErrorsWithNoticeWords()) {
        stub.WriteScript("match any\n  columns spid INT\n  row 51\n  " + e.record + "\nend\n");
        const MonitorRunResult r = RunMonitorOdbc(conn, 5, "dbcc inputbuffer(51)", false);
        EXPECT_EQ(r.status, 1) << e.text;
        EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), "Error:2 > " + e.text), r.errors.end()) << e.text;
    }
    stub.WriteScript(std::string("match any\n") + odbcstub::kNoticeThenError + "end\n");
    const MonitorRunResult r = RunMonitorOdbc(conn, 5, "select 1", false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, (std::vector<std::string>{"Error:2 > nosuch not found."}));
    stub.WriteScript("match any\n  columns n INT\n  row 1\n  info 01000 2528 [Stub]DBCC execution completed.\nend\n");
    EXPECT_EQ(RunMonitorOdbc(conn, 5, "dbcc x", false).status, 0);
}

// A value that is the text NULL is told from the driver's NULL by the run's marks, cell for cell.
TEST(MonitorOdbcRun, NullsAreMarkedApartFromTheirText) {
    odbcstub::StubFixture stub({"SQL Server"});
    const std::string conn = stub.ConnectionString("SERVER=MSS1;UID=sa;PWD=pw");
    stub.WriteScript("match any\n  columns name VARCHAR(30)\n  row NULL\n  row \\N\n  row sales\nend\n");
    for (const bool headings : {false, true}) {
        const MonitorRunResult r = RunMonitorOdbc(conn, 5, "select distinct db_name(dbid)", headings);
        const size_t first = headings ? 1 : 0;
        ASSERT_EQ(r.nulls.size(), r.lines.size());
        ASSERT_EQ(r.lines.size(), first + 3);
        EXPECT_EQ(r.lines[first], "NULL");
        EXPECT_EQ(r.lines[first + 1], "NULL");
        EXPECT_EQ(r.nulls[first], std::vector<bool>{false});
        EXPECT_EQ(r.nulls[first + 1], std::vector<bool>{true});
        // The choice lists read without headings: a database named NULL is offered, the NULL not.
        if (!headings)
            EXPECT_EQ(ChoiceListItems({"SQL", 20050}, "DBProcesses", r.lines, r.nulls),
                      (std::vector<std::string>{"NULL", "sales"}));
    }
}

// A host name holding "^" stays one cell from the read to the kill: the session is asked about and
// killed with its host whole, never read as host "ws" started "x".
TEST_F(ProcessMonTest, AHostHoldingACaretIsKilledWithItsHostWhole) {
    std::string script = AseScript();
    for (size_t at = script.find("| h2 |"); at != std::string::npos; at = script.find("| h2 |", at))
        script.replace(at, 6, "| ws^x |");
    StartSession(Server::Ase, script);
    TFProcessMon* w = Open();
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(ChooseView(w, "Processes"));
    w->SG1->selectRow(2);
    ASSERT_TRUE(w->SBKill->isEnabled());
    std::string asked;
    EXPECT_EQ(KillConfirmed(w, dialogs_, asked),
              Lines{CheckedKill(w, {"12", "", "o'brien", "ws^x", "Jan  1 2026 10:00:00:000AM"})});
    EXPECT_EQ(asked, "kill 12  (login o'brien, host ws^x, started Jan  1 2026 10:00:00:000AM)");
}
