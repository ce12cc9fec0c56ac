// The SQL window on the offscreen platform: runs over real ODBC against the PostgreSQL test server
// (its session's connection string pointed there), cancel, history, settings, and native runs
// through the isql stand-in. Set VELMORA_SCREENSHOT to a file name to keep a picture of the window
// with its result grid.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "common/client/clientrunner.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/usertext.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/ui/busyindicator.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/sqlcust.h"
#include "sqlwindow/sqlrun.h"
#include "tests/sqlwindow/windowfixture.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/sortwait.h"
#define SHOT(w, name)                                                  \
    if (const char* d_ = std::getenv("VELMORA_SHOTS_DIR")) {           \
        (w)->resize(1000, 640);                                        \
        (w)->show();                                                   \
        for (int i_ = 0; i_ < 20; ++i_) QApplication::processEvents(); \
        (w)->grab().save(QString(d_) + "/sql11-" name ".png");         \
    }

namespace {

// Points the session at the server.
void UseServer(TFData& data, pgserver::PgServer* pg) {
    std::string conn = pg->DirectConnectionString();
    conn.pop_back();  // the trailing ";": the window appends ";database=" itself
    data.ConnStrSlot = conn;
    // A SQL Server type exercises the ";database=" suffix, which psqlodbc understands as well.
    data.ServerTypeSlot = "SQL20050";
    data.DatabaseSlot = "postgres";
}

TEST_F(SqlWindowTest, RunsAScriptOverOdbcIntoOneGrid) {
    PGSERVER_OR_SKIP(pg);
    UseServer(*FData, pg);
    auto w = Open();
    w->RichEdit1->setPlainText(
        "drop table if exists orders;\ngo\n"
        "create table orders (id int, customer varchar(20), amount numeric(10,2), shipped date);\n"
        "insert into orders values (1, 'Adams', 120.50, '2026-01-05'), (2, 'Baker', 75.00, null),\n"
        "  (3, 'Brown', 310.25, '2026-02-11'), (4, 'Clark', 42.10, '2026-03-01');\n"
        "select * from orders order by id;\n"
        "select customer, count(*) as orders from orders group by customer order by customer;\n"
        "update orders set amount = amount + 1 where id = 1;");
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(60000));
    EXPECT_NE(w->RunFailed(), 1) << w->SG1->Grid().Cells(1, 0);
    int first = FindRow(*w, 1, "id");
    int second = FindRow(*w, 1, "customer");
    // The first result's titles hold row 0; the server's notice and the insert's count are marked
    // rows below them, ahead of the rows.
    ASSERT_EQ(first, 0);
    ASSERT_GT(second, first);
    const int adams = FindRow(*w, 2, "Adams");
    ASSERT_GT(adams, first);
    EXPECT_FALSE(IsMessageRow(w->SG1->Grid(), adams));
    EXPECT_TRUE(IsMessageRow(w->SG1->Grid(), FindRow(*w, 1, "Rows Affected: 4")));
    EXPECT_EQ(w->SG1->Grid().Cells(4, adams + 1), "NULL");
    EXPECT_EQ(w->SG1->Grid().Cells(0, second).substr(0, 2), "b@");
    EXPECT_GE(FindRow(*w, 1, "Rows Affected: 1"), 0);
    EXPECT_EQ(w->SG1->Grid().Cells(0, 0), "Sr#");
    EXPECT_EQ(w->StatusText(1).rfind("Rows Affected: ", 0), 0u);
    // The main window's file commands find the panels as the status bar's own labels.
    QStatusBar* bar = w->findChild<QStatusBar*>("StatusBar1");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 6);
    // The successful run is the history's entry, without the password.
    std::string history;
    ASSERT_TRUE(ReadFileText(Path("sqlhist.dat"), history));
    EXPECT_NE(history.find("select * from orders order by id"), std::string::npos);
    EXPECT_EQ(history.find("secret"), std::string::npos);
    EXPECT_EQ(w->HistoryCount(), 1);

    if (const char* shot = std::getenv("VELMORA_SCREENSHOT")) {
        w->resize(1100, 620);
        w->SG1->SetTopRow(0);
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(shot));
    }

    // A new window of the same type starts with the last query in its editor.
    auto next = Open("SQL2");
    EXPECT_NE(next->RichEdit1->toPlainText().toStdString().find("update orders"), std::string::npos);
}

// What is typed is what is stored: each script runs through the window against the real server and
// the value is read back through the window.
TEST_F(SqlWindowTest, ScriptsStoreExactlyWhatWasTyped) {
    PGSERVER_OR_SKIP(pg);
    UseServer(*FData, pg);
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "drop table if exists t64;\ndrop function if exists f64();\n"
                             "create table t64 (id int, v text)"));
    ASSERT_NE(w->RunFailed(), 1) << w->SG1->Grid().Cells(1, 1);
    struct Case {
        std::string name, script, query, want;
    };
    const std::vector<Case> cases = {
        {"a multi-line literal keeps its indentation",
         "insert into t64 values (1, 'first  \n    indented second\n  third  ')",
         "select v from t64 where id = 1", "first  \n    indented second\n  third  "},
        {"a literal line starting with sp_ gets no exec",
         "insert into t64 values (2, 'a\nsp_who here')", "select v from t64 where id = 2", "a\nsp_who here"},
        {"a slash alone on a line of a literal stays",
         "insert into t64 values (3, 'x\n/\ny')", "select v from t64 where id = 3", "x\n/\ny"},
        {"a go line of a literal stays",
         "insert into t64 values (5, 'a\ngo\nb')", "select v from t64 where id = 5", "a\ngo\nb"},
        {"a go between a function and its call ends the batch",
         "create function f64() returns text as 'select ''made''' language sql\ngo\n"
         "insert into t64 values (4, f64())",
         "select v from t64 where id = 4", "made"},
        {"go 3 runs its batch three times",
         "insert into t64 values (6, 'x')\ngo 3", "select cast(count(*) as text) from t64 where id = 6", "3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunToEnd(*w, c.script)) << c.name;
        EXPECT_NE(w->RunFailed(), 1) << c.name << ": " << w->SG1->Grid().Cells(1, 1);
        ASSERT_TRUE(RunToEnd(*w, c.query)) << c.name;
        EXPECT_EQ(w->SG1->Grid().Cells(1, 1), c.want) << c.name;
    }
}

TEST_F(SqlWindowTest, CancelStopsALongQueryAndTheWindowAnswers) {
    PGSERVER_OR_SKIP(pg);
    UseServer(*FData, pg);
    auto w = Open();
    w->RichEdit1->setPlainText("select pg_sleep(60)");
    w->SBRunClick();
    EXPECT_TRUE(w->RunInProgress());
    EXPECT_FALSE(w->SBRun->isEnabled());
    scripted_.Answer(DialogAnswer::Yes());
    QTimer::singleShot(300, w.get(), [&] { w->SBCancelClick(); });
    ASSERT_TRUE(w->WaitRunEnded(20000));
    EXPECT_TRUE(w->SBRun->isEnabled());
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_EQ(scripted_.Messages()[0], "Are you sure, Cancel Query ? ");
}

TEST_F(SqlWindowTest, RefusedConnectionIsAnErrorBoxAndNoHistory) {
    FData->ServerTypeSlot = "SQL20050";
    FData->ConnStrSlot = "Driver={No Such Driver};Server=x;Pwd=secret";
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select 1"));
    EXPECT_EQ(w->RunFailed(), 1);
    ASSERT_EQ(scripted_.Messages().size(), 1u);
    EXPECT_EQ(scripted_.Messages()[0].rfind("Error:1 > ", 0), 0u);
    EXPECT_FALSE(FileExists(Path("sqlhist.dat")));
}

// A loopback listener that accepts and never says a word: a server that hangs in the login.
class SilentListener {
  public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { HangUp(); }
    int port() const { return port_; }
    // Takes the first client, handling the window's events meanwhile; false when none came.
    bool AcceptOne(int limitMs) {
        QElapsedTimer timer;
        timer.start();
        while (peer_ < 0 && timer.elapsed() < limitMs) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) == 1) peer_ = accept(fd_, nullptr, nullptr);
            QApplication::processEvents();
        }
        return peer_ >= 0;
    }
    // True while the client keeps the connection open: what it sent is read, and no end follows.
    bool ClientStillWaiting() {
        char buffer[512];
        for (;;) {
            ssize_t n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Closes the client's connection and stops listening, so a driver that tries again is refused.
    void HangUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (peer_ >= 0) {
            close(peer_);
            peer_ = -1;
            hungUp_ = true;
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    bool hungUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        return hungUp_;
    }

  private:
    int fd_ = -1, peer_ = -1, port_ = 0;
    bool hungUp_ = false;
    std::mutex mutex_;
};

// The driver cannot interrupt SQLDriverConnect, and with no login time-out the connect waits as long
// as the server is silent. Closing the window must not wait for it.
TEST_F(SqlWindowTest, ClosingDuringAConnectThatNeverEndsReturnsAtOnce) {
    if (pgserver::PostgresDriverPath().empty())
        GTEST_SKIP() << "the odbc-postgresql driver is not installed";
    SilentListener server;
    ASSERT_GT(server.port(), 0);
    FData->LoginTimeout = 0;
    FData->ServerTypeSlot = "SQL20050";
    FData->DatabaseSlot = "postgres";
    FData->ConnStrSlot = "Driver=" + pgserver::PostgresDriverPath() +
                         ";Server=127.0.0.1;Port=" + std::to_string(server.port()) +
                         ";Database=postgres;Uid=velmora;Pwd=velmora";
    auto w = Open();
    w->RichEdit1->setPlainText("select 1");
    w->SBRunClick();
    ASSERT_TRUE(server.AcceptOne(60000));
    ASSERT_TRUE(w->RunInProgress());
    // Should the close wait for the connect after all, the silent server hangs up in the end, so
    // the test fails instead of waiting forever.
    std::promise<void> closed;
    std::thread watchdog([&server, done = closed.get_future()] {
        if (done.wait_for(std::chrono::seconds(120)) == std::future_status::timeout) server.HangUp();
    });
    w->close();
    w.reset();
    closed.set_value();
    watchdog.join();
    // The window is gone while the connect is still waiting for the server's first word.
    EXPECT_FALSE(server.hungUp());
    EXPECT_TRUE(server.ClientStillWaiting());
    // Once the server hangs up, the given-up worker ends on its own.
    server.HangUp();
    EXPECT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(120)));
}

// Servers that never end a run: a statement whose cancel is never answered, a backend stopped
// mid-statement (its cancel waits until it runs again), an address that takes the connection and
// never says a word (no login time-out). The window's Cancel, its close and the workbench's close
// each end the run within the grace, with the pane's line that it was given up.
TEST_F(SqlWindowTest, ARunTheServerNeverEndsIsGivenUpOnCancelCloseAndTheWorkbenchsClose) {
    enum class Server { HeldStatement, StoppedBackend, SilentAddress };
    enum class Stop { Cancel, Close, Exit };
    const char* const serverNames[] = {"held statement", "stopped backend", "silent address"};
    const char* const stopNames[] = {"Cancel", "window close", "workbench close"};
    std::string pgWhy;
    pgserver::PgServer* pg = pgserver::SharedServer(&pgWhy);
    const auto grace = std::chrono::milliseconds(300);
    SetRunGiveUpGrace(grace);
    int round = 0;
    for (Server server : {Server::HeldStatement, Server::StoppedBackend, Server::SilentAddress}) {
        for (Stop stop : {Stop::Cancel, Stop::Close, Stop::Exit}) {
            SCOPED_TRACE(std::string(serverNames[static_cast<int>(server)]) + ", " +
                         stopNames[static_cast<int>(stop)]);
            ++round;
            std::unique_ptr<odbcstub::StubFixture> stub;
            std::unique_ptr<SilentListener> silent;
            std::string gate, sql = "select 1";
            pid_t backend = 0;
            FData->LoginTimeout = 10;
            if (server == Server::HeldStatement) {
                stub = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"SQL Server"});
                gate = stub->dir() + "/answer";
                stub->WriteScript("match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n");
                FData->ServerTypeSlot = "SQL20050";
                FData->DatabaseSlot = "";
                // The driver by its path: this program's unixODBC may have read another odbcinst.ini.
                FData->ConnStrSlot = "DRIVER=" + odbcstub::DriverPath() + ";SERVER=mss1;UID=sa;PWD=pw";
            } else if (server == Server::StoppedBackend) {
                if (!pg) {
                    if (pgserver::MaySkip()) continue;
                    FAIL() << pgWhy;
                }
                UseServer(*FData, pg);
                sql = "select 'velmora-stopped-" + std::to_string(round) + "', pg_sleep(600)";
            } else {
                if (pgserver::PostgresDriverPath().empty()) {
                    if (pgserver::MaySkip()) continue;
                    FAIL() << "the odbc-postgresql driver is not installed";
                }
                silent = std::make_unique<SilentListener>();
                ASSERT_GT(silent->port(), 0);
                FData->LoginTimeout = 0;
                FData->ServerTypeSlot = "SQL20050";
                FData->DatabaseSlot = "postgres";
                FData->ConnStrSlot = "Driver=" + pgserver::PostgresDriverPath() + ";Server=127.0.0.1;Port=" +
                                     std::to_string(silent->port()) + ";Database=postgres;Uid=velmora;Pwd=velmora";
            }
            ClearCommandFiles();
            QMdiArea area;
            area.show();
            auto* window = new TFSqlRun("SQL" + std::to_string(round));
            QPointer<TFSqlRun> w(window);
            QPointer<QMdiSubWindow> frame = area.addSubWindow(window);
            window->show();
            QApplication::processEvents();
            w->RichEdit1->setPlainText(QString::fromStdString(sql));
            w->SBRunClick();
            ASSERT_TRUE(w->RunInProgress());
            // The run reaches the server, which then stops answering.
            if (server == Server::HeldStatement) {
                ASSERT_TRUE(PumpUntil([&] { return !stub->Statements().empty(); }));
            } else if (server == Server::StoppedBackend) {
                ASSERT_TRUE(PumpUntil([&] {
                    std::string out;
                    pg->Psql("select pid from pg_stat_activity where query like '%velmora-stopped-" +
                                 std::to_string(round) + "%' and pid <> pg_backend_pid()",
                             &out);
                    backend = std::atoi(out.c_str());
                    return backend > 0;
                }));
                ASSERT_EQ(::kill(backend, SIGSTOP), 0);
            } else {
                ASSERT_TRUE(silent->AcceptOne(60000));
            }
            if (stop == Stop::Cancel) {
                scripted_.Answer(DialogAnswer::Yes());
                w->SBCancelClick();
            } else if (stop == Stop::Close) {
                EXPECT_FALSE(frame->close());
            } else {
                CloseModuleWindowsForExit(area, std::chrono::seconds(60));
            }
            // The server still holds the answer here: only the give-up can have ended the run.
            const bool ended = PumpUntil([&] { return !w || !w->RunInProgress(); });
            std::vector<std::string> pane;
            while (std::optional<StringList> batch = TakeCommandFile())
                if (batch->LineOrEmpty(0) == "mesg9")
                    for (int i = 1; i < batch->Count(); ++i) pane.push_back((*batch)[i]);
            // The server answers after all: the given-up worker ends on its own.
            if (!gate.empty()) std::ofstream(gate) << "go";
            if (backend > 0) ::kill(backend, SIGCONT);
            if (silent) silent->HangUp();
            EXPECT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(120)));
            PumpUntil([] { return false; }, std::chrono::milliseconds(50));
            ASSERT_TRUE(ended) << "the run did not end";
            // A login the server never answers is ended by the stop itself, which may beat the grace;
            // a run the server holds is given up, said.
            if (server == Server::SilentAddress) {
                ASSERT_LE(pane.size(), 1u);
            } else {
                ASSERT_EQ(pane.size(), 1u);
            }
            for (const std::string& line : pane) {
                EXPECT_EQ(line.rfind("Error:", 0), 0u) << line;
                EXPECT_NE(line.find(": The query was given up: it had not stopped "), std::string::npos) << line;
            }
            if (stop == Stop::Exit) {
                EXPECT_TRUE(PumpUntil([&] { return !w && !frame; }));
            } else {
                // The window stays, free for the next run.
                ASSERT_TRUE(w);
                EXPECT_EQ(w->StatusText(1), "Cancelled");
                EXPECT_TRUE(w->SBRun->isEnabled());
                EXPECT_FALSE(w->RunActive());
            }
            delete frame.data();
            SetModuleWindowsClosing(false);
        }
    }
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

TEST_F(SqlWindowTest, EmptyEditorSaysNoSqlEvenWithTextOnTheClipboard) {
    FData->ServerTypeSlot = "SQL20050";
    QApplication::clipboard()->setText("select 2");
    auto w = Open();
    w->RichEdit1->setPlainText("go\n  GO ");
    w->SBRunClick();
    EXPECT_EQ(scripted_.Messages(), (std::vector<std::string>{"NO SQL ?"}));
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(w->SBRun->isEnabled());
}

TEST_F(SqlWindowTest, SettingsReloadAndBadItemWarnsOnce) {
    FData->ServerTypeSlot = "SYB125";
    auto w = Open();
    std::ofstream(Path("sqlcust.dat"))
        << "SYB\r\n\"Courier New\",x1,,,\"\",,,,F,F,F,T,T,F,T,100,Y,~,N,\r\n";
    FData->SettingsChangedSlot = "2";
    w->Timer1s1Timer();
    EXPECT_EQ(FData->SettingsChangedSlot, "");
    EXPECT_EQ(w->SetOptions(), (std::vector<std::string>{"F", "F", "F", "T", "set showplan on",
                                                         "set statistics io off", "set noexec on"}));
    EXPECT_EQ(w->RowCountCommand(), "set rowcount 100");
    EXPECT_EQ(w->Separator(), "~");
    EXPECT_TRUE(w->CBoxNative->isChecked());
    EXPECT_EQ(scripted_.Messages().size(), 1u);  // the font size "x1"
    std::vector<std::string> saved;
    ASSERT_TRUE(ReadTextLines(Path("options9.dat"), saved));
    EXPECT_EQ(saved.size(), 7u);
}

// Prev and Next replace the editor's text and its Undo: typed text that was neither run nor saved
// is asked for first. Cancel keeps it where it is; No drops it; Yes saves it first.
TEST_F(SqlWindowTest, HistoryStepsAskBeforeTypedTextGoes) {
    FData->ServerTypeSlot = "SQL20050";
    std::ofstream(Path("sqlhist.dat")) << "select 1\r\n--->s d l a\r\nselect 2\r\n--->s d l b\r\n";
    auto w = Open();
    std::string saved;
    SetTextSaver([&saved](QWidget*, QWidget* editor) {
        auto* e = qobject_cast<QTextEdit*>(editor);
        saved = e->toPlainText().toStdString();
        e->document()->setModified(false);
    });
    auto type = [&w](const char* text) {
        w->RichEdit1->selectAll();
        QTest::keyClicks(w->RichEdit1, text);
    };
    struct Case {
        bool prev;
        DialogAnswer answer;
        std::string shown;  // the editor afterwards
        int position;
        std::string saved;
    } cases[] = {
        {true, DialogAnswer::Cancel(), "draft one", 2, ""},
        {true, DialogAnswer::No(), "select 1", 1, ""},
        {false, DialogAnswer::Cancel(), "draft one", 1, ""},
        {false, DialogAnswer::Yes(), "select 2", 2, "draft one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + (c.prev ? " prev" : " next"));
        if (!w->RichEdit1->document()->isModified()) type("draft one");
        scripted_.Reset();
        saved.clear();
        scripted_.Answer(c.answer);
        c.prev ? w->SBPrevClick() : w->SBNextClick();
        EXPECT_EQ(scripted_.Messages(), std::vector<std::string>{"Save Changes?"});
        EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), c.shown);
        EXPECT_EQ(w->HistoryPosition(), c.position);
        EXPECT_EQ(saved, c.saved);
    }
    // An entry shown and not changed goes without a question.
    scripted_.Reset();
    w->SBPrevClick();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select 1");
    EXPECT_TRUE(scripted_.Messages().empty());
    SetTextSaver({});
}

TEST_F(SqlWindowTest, HistoryLoadsAndStepsBackAndForth) {
    FData->ServerTypeSlot = "SQL20050";
    // Each entry's empty line is part of it: a literal's, or one between two lines of a query.
    std::ofstream(Path("sqlhist.dat"))
        << "select 'a\r\n\r\nb'\r\n--->s d l a\r\nselect\r\n\r\n  2\r\n--->s d l b\r\n";
    auto w = Open();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select\n\n  2");
    EXPECT_EQ(w->HistoryCount(), 2);
    EXPECT_TRUE(w->SBPrev->isEnabled());
    EXPECT_FALSE(w->SBNext->isEnabled());
    w->SBPrevClick();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select 'a\n\nb'");
    EXPECT_FALSE(w->SBPrev->isEnabled());
    w->SBNextClick();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select\n\n  2");
    EXPECT_FALSE(w->SBNext->isEnabled());
    // Help and Retrive History write their own files; the run text stays the history's.
    w->SBHelpClick();
    w->PMHist1Click();
    std::vector<std::string> help, hist;
    ASSERT_TRUE(ReadTextLines(Path("help9.txt"), help));
    ASSERT_TRUE(ReadTextLines(Path("histfile9"), hist));
    EXPECT_EQ(help, (std::vector<std::string>{"DBMS", "SQL"}));
    EXPECT_EQ(hist, (std::vector<std::string>{"HistFile", "sqlhist.dat"}));
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowHelp");
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowBEdit");
    // F1 in the editor asks the same page.
    std::filesystem::remove(Path("help9.txt"));
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->RichEdit1, Qt::Key_F1);
    help.clear();
    ASSERT_TRUE(ReadTextLines(Path("help9.txt"), help));
    EXPECT_EQ(help, (std::vector<std::string>{"DBMS", "SQL"}));
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowHelp");
    scripted_.Answer(DialogAnswer::Yes());
    w->SBClearHistClick();
    EXPECT_EQ(scripted_.Messages().back(), "Are you sure, Remove History ?");
    EXPECT_FALSE(FileExists(Path("sqlhist.dat")));
    EXPECT_EQ(w->HistoryCount(), 0);
}

TEST_F(SqlWindowTest, HandOffFilesOfTheTwoSecondTimer) {
    FData->ServerTypeSlot = "SQL20050";
    auto w = Open();
    w->RichEdit1->setPlainText("l1\nl2\nl3\nl4\nl5\nl6");
    QTextCursor cursor(w->RichEdit1->document()->findBlockByNumber(4));
    w->RichEdit1->setTextCursor(cursor);
    std::ofstream(Path("three.sql")) << "a\nb\nc\n";
    std::ofstream(Path("childinsert9")) << Path("three.sql") << "\n";
    std::ofstream(Path("openfile9")) << "report.txt\n";
    w->Timer11Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*w); }));
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "l1\nl2\nl3\nl4\na\nb\nc\nl5\nl6");
    EXPECT_FALSE(FileExists(Path("childinsert9")));
    EXPECT_EQ(w->StatusText(4), "report.txt");
    std::ofstream(Path("BOL9")) << "----"
                                << "-- \n";
    w->Timer11Timer();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString().substr(0, 12), "-- l1\n-- l2\n");
    // A request naming a file that cannot be read is reported once and consumed.
    std::ofstream(Path("childinsert9")) << Path("missing.sql") << "\n";
    w->Timer11Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*w); }));
    w->Timer11Timer();
    EXPECT_EQ(scripted_.Messages().size(), 1u);
    EXPECT_FALSE(FileExists(Path("childinsert9")));
}

// An inserted file is decoded as File > Open decodes it: a Latin-1 script with CR LF lines shows its
// letters, and a Run keeps them; a binary file is refused, naming it, and nothing is inserted.
TEST_F(SqlWindowTest, AnInsertedFileIsDecodedAsOpenDecodesIt) {
    FData->ServerTypeSlot = "SQL20050";
    auto w = Open();
    w->RichEdit1->setPlainText("go");
    w->RichEdit1->setTextCursor(QTextCursor(w->RichEdit1->document()));
    ASSERT_TRUE(WriteFileAtomic(Path("latin.sql"), "select 'M\xFCller'\r\nfrom t\r\n").ok());
    std::ofstream(Path("childinsert9")) << Path("latin.sql") << "\n";
    w->Timer11Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*w); }));
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select 'M\u00FCller'\nfrom t\ngo");
    ASSERT_TRUE(WriteFileAtomic(Path("blob.sql"), std::string("ab\0\x01", 4)).ok());
    std::ofstream(Path("childinsert9")) << Path("blob.sql") << "\n";
    w->Timer11Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*w); }));
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "select 'M\u00FCller'\nfrom t\ngo");
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("blob.sql is no text file"), std::string::npos);
}

TEST_F(SqlWindowTest, KeywordsAreColouredWhenHighlightingIsOn) {
    FData->ServerTypeSlot = "SQL20050";
    std::ofstream(Path("sqlcust.dat")) << "SQL\r\n\"\",,,,\"\",,,,F,F,F,T,F,F,F,0,N,^,Y,\r\n";
    auto w = Open();
    w->RichEdit1->setPlainText("select * from t where a = 1 -- note");
    QApplication::processEvents();
    QTextBlock block = w->RichEdit1->document()->firstBlock();
    auto colourAt = [&](int position) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (position >= range.start && position < range.start + range.length)
                return range.format.foreground().color();
        }
        return QColor(0, 0, 0);
    };
    EXPECT_EQ(colourAt(0), QColor(0, 128, 0));   // select
    EXPECT_EQ(colourAt(9), QColor(0, 0, 255));   // from
    EXPECT_EQ(colourAt(16), QColor(0, 0, 255));  // where
    EXPECT_EQ(colourAt(24), QColor(0, 0, 255));  // =
    EXPECT_EQ(colourAt(14), QColor(0, 0, 0));    // t
    EXPECT_EQ(colourAt(29), QColor(128, 0, 0));  // the comment
}

// Colouring, once on, covers a generated text too; settings that switch it off take the colours off.
TEST_F(SqlWindowTest, ColouringCoversGeneratedStatementsUntilSettingsSwitchItOff) {
    FData->ServerTypeSlot = "SQL20050";
    auto w = Open();
    auto colouredLines = [&] {
        int n = 0;
        for (QTextBlock b = w->RichEdit1->document()->firstBlock(); b.isValid(); b = b.next())
            n += !b.layout()->formats().isEmpty();
        return n;
    };
    w->AppendToEditor("insert into t (a)\nvalues  (1)\n");
    EXPECT_EQ(colouredLines(), 0);
    w->SBHighLightClick();
    EXPECT_EQ(colouredLines(), 1);  // "values" is no keyword
    w->AppendToEditor("insert into t (a)\nvalues  (2)\n");
    EXPECT_EQ(colouredLines(), 2);
    std::ofstream(Path("sqlcust.dat")) << "SQL\r\n\"\",,,,\"\",,,,F,F,F,T,F,F,F,0,N,^,N,\r\n";
    w->ApplySettingsStep();
    EXPECT_EQ(colouredLines(), 0);
    w->AppendToEditor("insert into t (a)\nvalues  (3)\n");
    EXPECT_EQ(colouredLines(), 0);
}

TEST_F(SqlWindowTest, AutoRunIntervalOfZeroStaysSilent) {
    FData->ServerTypeSlot = "SQL20050";
    auto w = Open();
    w->CBoxAutoRun->setChecked(true);
    w->CBoxAutoRunClick();
    EXPECT_TRUE(w->Timer12->isActive());
    EXPECT_EQ(w->Timer12->interval(), 60000);
    w->EAutoRun->setText("");
    EXPECT_EQ(w->Timer12->interval(), 60000);
    w->EAutoRun->setText("9999999");
    EXPECT_TRUE(w->Timer12->isActive());
    EXPECT_GT(w->Timer12->interval(), 60000);
    w->EAutoRun->setText("0");
    EXPECT_FALSE(w->Timer12->isActive());
    w->EAutoRun->setText("x");
    w->Timer12Timer();
    EXPECT_EQ(scripted_.Messages(), (std::vector<std::string>{"'x' is not a valid integer value"}));
    EXPECT_FALSE(w->RunInProgress());
}

// The settings dialog and a SQL window meet only through sqlcust.dat and the two signals.
TEST_F(SqlWindowTest, SettingsDialogRoundTrip) {
    FData->ServerTypeSlot = "SQL20050";
    std::ofstream(Path("sqlcust.dat")) << "ORA\r\n\"\",,,,\"\",,,,F,F,F,T,F,F,F,0,N,^,N,\r\n"
                                       << "SQL\r\n\"Arial\",10,,,\"\",,,,T,F,F,T,F,T,F,250,Y,|,N,\r\n";
    auto window = Open();
    TFSqlCust dialog("SqlCust1");
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.EEFont->text().toStdString(), "Arial");
    EXPECT_TRUE(dialog.CBoxInclSr->isChecked());
    EXPECT_TRUE(dialog.CBoxMSAll->isChecked());
    EXPECT_TRUE(dialog.RBRows->isChecked());
    EXPECT_EQ(dialog.ESetRows->text().toStdString(), "250");
    EXPECT_TRUE(dialog.EColSep->isEnabled());
    EXPECT_FALSE(dialog.GBSybSet->isVisibleTo(&dialog));
    dialog.ESetRows->setText("1;drop");
    dialog.SBOKClick();
    EXPECT_EQ(scripted_.Messages().back(), "'1;drop' is not a valid integer value");
    dialog.ESetRows->setText("500");
    // A separator the file cannot keep is refused by name, before anything is written.
    dialog.EColSep->setText(",");
    dialog.SBOKClick();
    EXPECT_EQ(scripted_.Messages().back(),
              "The column separator \",\" holds a comma (\",\"), which the settings file cannot keep; "
              "choose another separator.");
    EXPECT_FALSE(FileExists(Path("options9.new")));
    dialog.EColSep->setText("|");
    dialog.CBoxMStatIO->setChecked(true);
    dialog.SBOKClick();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("sqlcust.dat"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"ORA", "\"\",,,,\"\",,,,F,F,F,T,F,F,F,0,N,^,N,", "SQL",
                                               "\"Arial\",10,,,\"\",,,,T,F,F,T,F,T,T,500,Y,|,N,"}));
    EXPECT_TRUE(FileExists(Path("options9.new")));
    EXPECT_EQ(FData->SettingsChangedSlot, "2");
    // The next Run of the window picks the new settings up through options9.new.
    window->RichEdit1->setPlainText("go");
    window->SBRunClick();
    EXPECT_EQ(window->RowCountCommand(), "set rowcount 500");
    EXPECT_EQ(window->SetOptions().back(), "set statistics IO on");
    EXPECT_FALSE(FileExists(Path("options9.new")));
}

// A native script with its marks' prints named by what they mark, without the run's token:
// "print start", "print batch 2".
std::vector<std::string> MarksNamed(std::vector<std::string> script) {
    for (std::string& line : script) {
        const size_t run = line.find(" of run ");
        if (line.rfind("print '[start of run ", 0) == 0) line = "print start";
        if (line.rfind("print '[batch ", 0) == 0 && run != std::string::npos)
            line = "print batch " + line.substr(14, run - 14);
    }
    return script;
}

class NativeRunTest : public SqlWindowTest {
  protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        FData->ServerTypeSlot = "SYB125";
        FData->DatabaseSlot = "pubs2";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
    }
    void TearDown() override {
        // A client given up by a closed window may still be ending; the next test's stand-in set-up
        // changes the environment that such a client reads when it starts.
        EXPECT_TRUE(NativeClientRun::WaitForAllWorkers(std::chrono::seconds(60)));
        SqlWindowTest::TearDown();
    }
    // The window in a window area as the workbench shows it, its frame freed on close.
    static QMdiSubWindow* ShowNativeInArea(QMdiArea& area, TFSqlRun* w) {
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        sub->show();
        QApplication::processEvents();
        w->CBoxNative->setChecked(true);
        return sub;
    }
    std::unique_ptr<TFSqlRun> OpenNative() {
        auto w = Open();
        w->CBoxNative->setChecked(true);
        return w;
    }
};

TEST_F(NativeRunTest, OutputStreamsIntoTheGridAndPasswordGoesToStdin) {
    clientstandin::StandinFixture fixture(
        "[isql]\npassword secret\nresult name id:n\nrow abc | 1\nrow def | 22\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select name, id from t"));
    EXPECT_EQ(w->RunFailed(), 0);
    EXPECT_GE(FindRow(*w, 1, "abc"), 1);
    EXPECT_GE(FindRow(*w, 1, "def"), 1);
    // The database switch alone first, then the script.
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].File("SQL19.sql"), (std::vector<std::string>{"use pubs2", "go"}));
    for (const clientstandin::LogRecord& run : log) {
        EXPECT_EQ(run.passwordFrom, "stdin");
        for (const std::string& arg : run.args) EXPECT_EQ(arg.find("secret"), std::string::npos);
    }
    auto script = log[1].File("SQL19.sql");
    ASSERT_TRUE(script);
    EXPECT_EQ((*script)[0], "use pubs2");
    EXPECT_EQ(script->back(), "go");
    // The SQL may hold passwords of its own (sp_addlogin): its copies are private to the user.
    for (const char* file : {"SQL19.sql", "wh9.qry", "sybhist.dat"}) {
        struct stat st {};
        ASSERT_EQ(stat(Path(file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
}

// isql ends each batch at the user's go line: a procedure is created before its call runs. Between
// the batches a batch of its own prints the marker of the batch after it.
TEST_F(NativeRunTest, GoLinesEndTheClientsBatches) {
    clientstandin::StandinFixture fixture("[isql]\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "create procedure p1 as select 'go'\ngo\nexec p1\ngo 2"));
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 2u);
    auto script = log[1].File("SQL19.sql");
    ASSERT_TRUE(script);
    EXPECT_EQ(MarksNamed(*script), (std::vector<std::string>{"use pubs2", "go", "print start", "go",
                                                             "create procedure p1 as select 'go'", "go",
                                                             "print batch 2", "go", "exec p1", "go 2"}));
}

// The server counts a message's "Line N" from the first line of its batch: the markers between the
// batches tell the window which batch each row came from, so a double click on an error of a later
// batch selects its own line, also after a sort and in a selection. A batch that reads what the
// batch before it left (@@error) gets no marker, and an error in either is no jump to a guess.
TEST_F(NativeRunTest, AnErrorInALaterBatchSelectsItsOwnLine) {
    clientstandin::StandinFixture fixture(
        "[isql]\nbatch select 1\nresult n:n\nrow 1\nrow 2\nbatch select x\n"
        "msg 207 16 1 Invalid column name 'x'.\nbatch select 3\nresult n:n\nrow 3\n");
    auto w = OpenNative();
    bool ok = true;
    auto jump = [&](const std::string& why) {
        int row = -1;
        for (int r = 0; r < w->SG1->Grid().RowCount() && row < 0; ++r)
            if (w->SG1->Grid().Cells(1, r).find("', Line 1:") != std::string::npos) row = r;
        if (row < 0) {
            ADD_FAILURE() << why << ": no error row";
            return std::string();
        }
        w->SG1SelectCell(1, row, ok);
        w->SG1DblClick();
        return w->RichEdit1->textCursor().selectedText().toStdString();
    };
    ASSERT_TRUE(RunToEnd(*w, "select 1\ngo\nselect x\nselect 2\ngo\nselect 3"));
    ASSERT_EQ(w->RunFailed(), 1);
    EXPECT_EQ(jump("the whole text"), "select x");
    // No marker reaches the grid.
    for (int r = 0; r < w->SG1->Grid().RowCount(); ++r)
        EXPECT_EQ(w->SG1->Grid().Cells(1, r).find("[batch "), std::string::npos) << r;
    // Ascending, then descending: the error rows move and keep their batch.
    w->SG1SelectCell(1, 0, ok);
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    w->SG1SelectCell(1, 0, ok);
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(jump("after a sort"), "select x");
    // Only the last two batches selected: the server counts from the selection's first line.
    QTextDocument* doc = w->RichEdit1->document();
    QTextCursor cursor(doc->findBlockByNumber(2));
    cursor.setPosition(doc->lastBlock().position() + 8, QTextCursor::KeepAnchor);
    w->RichEdit1->setTextCursor(cursor);
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(20000));
    ASSERT_EQ(w->RunFailed(), 1);
    EXPECT_EQ(jump("the selection"), "select x");
    // The batch that reads @@error shares its rows with the one before it: no jump at all.
    w->RichEdit1->setPlainText("select 1\ngo\nselect x\ngo\nif @@error != 0 select 3");
    ASSERT_TRUE(RunToEnd(*w, "select 1\ngo\nselect x\ngo\nif @@error != 0 select 3"));
    w->RichEdit1->setTextCursor(QTextCursor(w->RichEdit1->document()));
    EXPECT_EQ(jump("unknown batch"), "");
}

// A "use" that fails ends the native run before any statement of the user's: the switch runs alone
// first. With a database that exists the script follows, and an error of the user's own script
// leaves the statements after it to run, as the client does.
TEST_F(NativeRunTest, AFailedUseRunsNoneOfTheUsersStatements) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch use nosuch\nmsg 911 11 2 Attempt to locate entry in sysdatabases for database "
        "'nosuch' by name failed.\n[isql]\nmatch delete\nmsg 547 16 1 DELETE statement conflicted.\n"
        "result n\nrow 1\n");
    FData->DatabaseSlot = "nosuch";
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "delete from orders\nselect 1 as n"));
    EXPECT_EQ(w->RunFailed(), 1);
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].File("SQL19.sql"), (std::vector<std::string>{"use nosuch", "go"}));
    EXPECT_GE(FindRow(*w, 1, "***** Error *** Msg 911, Level 11, State 2:"), 0);
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("Msg 911"), std::string::npos);
    EXPECT_FALSE(FileExists(Path("sybhist.dat")));

    FData->DatabaseSlot = "sales";
    ASSERT_TRUE(RunToEnd(*w, "delete from orders\nselect 1 as n"));
    log = fixture.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].File("SQL19.sql"), (std::vector<std::string>{"use sales", "go"}));
    ASSERT_TRUE(log[2].File("SQL19.sql"));
    EXPECT_EQ(MarksNamed(*log[2].File("SQL19.sql")),
              (std::vector<std::string>{"use sales", "go", "print start", "go", "delete from orders",
                                        "select 1 as n", "go"}));
    EXPECT_EQ(w->RunFailed(), 1);
    EXPECT_GE(FindRow(*w, 1, "***** Error *** Msg 547, Level 16, State 1:"), 0);
    EXPECT_GE(FindRow(*w, 1, "1"), 0);
}

// osql says "Changed database context to 'pubs'." for the framing's "use": what comes ahead of the
// run's start mark is no result, so the titles are row 0 and the rows follow them.
TEST_F(NativeRunTest, TheFramingsUseNoticeIsNoTitleRow) {
    clientstandin::StandinFixture fixture(
        "[osql]\nbatch use pubs\n| Changed database context to 'pubs'.\nbatch select name\n"
        "result name qty:n\nrow abc | 5\nrow def | 6\n");
    FData->ServerTypeSlot = "SQL20050";
    FData->DatabaseSlot = "pubs";
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select name, qty from t"));
    EXPECT_EQ(w->RunFailed(), 0);
    const StringGrid& grid = w->SG1->Grid();
    EXPECT_EQ(grid.Cells(1, 0), "name");
    EXPECT_EQ(grid.Cells(2, 0), "qty");
    EXPECT_EQ(grid.Cells(1, 1), "abc");
    EXPECT_EQ(grid.Cells(1, 2), "def");
    EXPECT_EQ(FindRow(*w, 1, "Changed database context to 'pubs'."), -1);
}

// Under the window's "set noexec on" a print does not run: the run sends no batch markers, its
// messages all come without one, and a double click on one jumps nowhere rather than to a guess. The
// start mark goes ahead of the setting, so the framing's lines are still told from the results.
TEST_F(NativeRunTest, UnderNoexecNoMarkersAreSentAndNoLineIsGuessed) {
    std::ofstream(Path("sqlcust.dat")) << "SYB\r\n\"\",,,,\"\",,,,F,F,F,F,F,F,T,0,Y,^,N,\r\n";
    clientstandin::StandinFixture fixture("[isql]\nmsg 207 16 1 Invalid column name 'x'.\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select 1\ngo\nselect x"));
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_TRUE(log[1].File("SQL19.sql"));
    EXPECT_EQ(MarksNamed(*log[1].File("SQL19.sql")),
              (std::vector<std::string>{"use pubs2", "go", "set rowcount 0", "go", "print start", "go",
                                        "set showplan off", "go", "set statistics io off", "go",
                                        "set noexec on", "go", "select 1", "go", "select x", "go"}));
    ASSERT_EQ(w->RunFailed(), 1);
    int row = -1;
    for (int r = 0; r < w->SG1->Grid().RowCount() && row < 0; ++r)
        if (w->SG1->Grid().Cells(1, r).find("', Line 1:") != std::string::npos) row = r;
    ASSERT_GE(row, 0);
    w->RichEdit1->setTextCursor(QTextCursor(w->RichEdit1->document()));
    bool ok = true;
    w->SG1SelectCell(1, row, ok);
    w->SG1DblClick();
    EXPECT_EQ(w->RichEdit1->textCursor().selectedText().toStdString(), "");
}

TEST_F(NativeRunTest, SortAndTypeAheadOnTheResult) {
    clientstandin::StandinFixture fixture(
        "[isql]\nresult name city\nrow Clark | Rome\nrow Adams | Oslo\nrow Brown | Bern\nrow Baker | "
        "Kiel\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select name, city from t"));
    StringGrid& grid = w->SG1->Grid();
    bool ok = true;
    w->SG1SelectCell(1, 0, ok);
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(grid.Cols(1), (std::vector<std::string>{"name", "Adams", "Baker", "Brown", "Clark"}));
    EXPECT_EQ(grid.Cols(0), (std::vector<std::string>{"Sr#", "1", "2", "3", "4"}));
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(grid.Cells(1, 1), "Clark");
    w->SG1SelectCell(2, 1, ok);
    w->SG1KeyPress("k");
    EXPECT_EQ(grid.Cells(2, w->SearchPosition()), "Kiel");
}

TEST_F(NativeRunTest, OsqlAndSqlplusOutputIntoTheGrid) {
    clientstandin::StandinFixture fixture(
        "[osql]\nresult name qty:n\nrow abc | 5\n[sqlplus]\nresult NAME QTY:n\nrow xyz | 7\nrow uvw | 8\n");
    FData->ServerTypeSlot = "SQL20050";
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    auto sql = OpenNative();
    ASSERT_TRUE(RunToEnd(*sql, "select name, qty from t"));
    EXPECT_EQ(sql->RunFailed(), 0);
    EXPECT_GE(FindRow(*sql, 1, "abc"), 1);
    FData->ServerTypeSlot = "ORA92";
    FData->SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    auto ora = OpenNative();
    ASSERT_TRUE(RunToEnd(*ora, "select name, qty from t;"));
    EXPECT_EQ(ora->RunFailed(), 0);
    EXPECT_GE(FindRow(*ora, 1, "xyz"), 1);
    EXPECT_GE(FindRow(*ora, 1, "uvw"), 1);
    EXPECT_EQ(ora->StatusText(1), "Rows Affected: 2");
    // osql's database switch alone, its script, then sqlplus.
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].passwordFrom, "connect");
    for (const std::string& arg : log[2].args) EXPECT_EQ(arg.find("secret"), std::string::npos);
}

// A CLOB as sqlplus prints it under the window's framing is one grid row holding the whole value,
// however much wider than a line it is; short rows stay as they were.
TEST_F(NativeRunTest, SqlplusLongValuesAreOneRowEach) {
    const auto text = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + static_cast<char>(i % 26));
        return s;
    };
    struct Case {
        const char* name;
        std::string scenario;
        std::string value;
    };
    const std::string note200 = text(200), note40k = text(40000);
    const Case cases[] = {
        {"200 characters", "long " + note200, note200},
        {"40,000 characters", "long " + note40k, note40k},
        {"control: a short row", "result NOTE\nrow abc", "abc"},
    };
    FData->ServerTypeSlot = "ORA92";
    FData->SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scenario = "[sqlplus]\n" + c.scenario + "\n";
        clientstandin::StandinFixture fixture(scenario);
        auto w = OpenNative();
        ASSERT_TRUE(RunToEnd(*w, "select note from notes;"));
        EXPECT_EQ(w->RunFailed(), 0);
        // The rows below the titles, the run's own (its count) left out.
        const StringGrid& grid = w->SG1->Grid();
        std::vector<std::string> rows;
        for (int r = 1; r < grid.RowCount(); ++r)
            if (!IsMessageRow(grid, r)) rows.push_back(grid.Cells(1, r));
        EXPECT_EQ(rows, std::vector<std::string>{c.value});
        EXPECT_EQ(w->StatusText(1), "Rows Affected: 1");
    }
}

// Every way a client run can fail fails the run, and a failed run is no history entry.
TEST_F(NativeRunTest, FailuresOfTheClient) {
    struct Case {
        const char* what;
        std::string scenario;
        std::string program;  // empty: the isql stand-in
        std::string sql;
    } cases[] = {
        {"no output file", "[isql]\nnooutput\n", "", "select 1"},
        {"error after the first six lines",
         "[isql]\nresult name\nrow a\nrow b\nrow c\nrow d\nrow e\nmsg 208 16 1 Invalid object name 'x'.\n",
         "", "select name from t\nselect * from x"},
        {"client that cannot start", "", dir_ + "/no-such-isql", "select 1"},
    };
    for (const Case& c : cases) {
        clientstandin::StandinFixture fixture(c.scenario);
        FData->IsqlSlot = c.program.empty() ? clientstandin::ToolPath("isql") : c.program;
        auto w = OpenNative();
        ASSERT_TRUE(RunToEnd(*w, c.sql)) << c.what;
        EXPECT_EQ(w->RunFailed(), 1) << c.what;
        EXPECT_FALSE(FileExists(Path("sybhist.dat"))) << c.what;
    }
    // A client that cannot start says so.
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_EQ(scripted_.Messages().back().rfind("Unable to Execute", 0), 0u);
}

// A client that failed by itself fails the run, and a box shows its line.
TEST_F(NativeRunTest, AFailedClientIsAFailedRunWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture fixture(c.scenario);
        scripted_.Reset();
        auto w = OpenNative();
        ASSERT_TRUE(RunToEnd(*w, "select 1"));
        EXPECT_EQ(w->RunFailed(), 1);
        ASSERT_FALSE(scripted_.Messages().empty());
        EXPECT_NE(scripted_.Messages().back().find(c.line), std::string::npos) << scripted_.Messages().back();
        EXPECT_NE(scripted_.Messages().back().find(c.why), std::string::npos) << scripted_.Messages().back();
        EXPECT_FALSE(FileExists(Path("sybhist.dat")));
    }
}

// A client that never reached its server: the box names the server and where its entry puts it,
// ahead of the client's own "msgno 20009".
TEST_F(NativeRunTest, AClientThatReachesNoServerNamesItInTheBox) {
    SetServerAddressSource([](ClientKind kind, const std::string& server) {
        return kind == ClientKind::Sybase && server == "PG1" ? std::string("dbhost.example:5000")
                                                               : std::string();
    });
    clientstandin::StandinFixture fixture(
        "[isql]\n! FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009\n"
        "exit 1\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select 1"));
    SetServerAddressSource(nullptr);
    EXPECT_EQ(w->RunFailed(), 1);
    ASSERT_FALSE(scripted_.Messages().empty());
    const std::string box = scripted_.Messages().back();
    EXPECT_EQ(box.rfind("cannot connect to PG1 at dbhost.example:5000:\n", 0), 0u) << box;
    EXPECT_NE(box.find("msgno 20009"), std::string::npos) << box;
}

TEST_F(NativeRunTest, OutputStreamsWhileTheClientHangsAndCancelKillsIt) {
    clientstandin::StandinFixture fixture("[isql]\nresult name\nrow a\nhang stubborn\n");
    auto w = OpenNative();
    w->RichEdit1->setPlainText("select name from t");
    w->SBRunClick();
    // The row the client has written shows while the client still runs.
    QElapsedTimer waited;
    waited.start();
    while (FindRow(*w, 1, "a") < 1 && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(FindRow(*w, 1, "a"), 1);
    EXPECT_TRUE(w->RunInProgress());
    scripted_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    EXPECT_TRUE(w->SBRun->isEnabled());
    EXPECT_GE(FindRow(*w, 1, "a"), 1);
    // A cancelled run is not a success: it is no history entry.
    EXPECT_FALSE(FileExists(Path("sybhist.dat")));
    // The client itself ends (terminated, then killed), not only the reading: the output timer
    // stops once it has reaped it, while the window is still open.
    waited.restart();
    while (w->Timer1Q->isActive() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(w->Timer1Q->isActive());
}

// The window stays while rows pour in: a close from the event loop (the close box, Close All,
// quitting) stops the run and is refused; the next close closes the window.
TEST_F(NativeRunTest, CloseDuringALargeLoadStopsTheRunThenTheNextCloseCloses) {
    std::string scenario = "[isql]\nresult name id:n\n";
    for (int i = 1; i <= 60000; ++i)
        scenario += "row r" + std::to_string(i) + " | " + std::to_string(i) + "\n";
    clientstandin::StandinFixture fixture(scenario);
    QMdiArea area;
    QPointer<TFSqlRun> w = new TFSqlRun("SQL1");
    QPointer<QMdiSubWindow> sub = ShowNativeInArea(area, w);
    w->RichEdit1->setPlainText("select name, id from t");
    bool closed = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && w && w->SG1->Grid().RowCount() > 2000) {
            closed = true;
            sub->close();
        }
    });
    watch.start();
    w->SBRunClick();
    QElapsedTimer waited;
    waited.start();
    while (w && w->RunInProgress() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    watch.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed);
    ASSERT_TRUE(w) << "the close during the run was refused";
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(w->SBRun->isEnabled());
    // Stopped: the rows shown stay, the rest is not read, and the run is no history entry.
    EXPECT_EQ(FindRow(*w, 1, "r1"), 1);
    EXPECT_EQ(FindRow(*w, 1, "r60000"), -1);
    EXPECT_FALSE(FileExists(Path("sybhist.dat")));
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_FALSE(sub);
}

// Typed text neither saved nor run: its close box asks, and Cancel keeps the window and the text. Once
// the text has run into the history the close asks nothing.
TEST_F(NativeRunTest, ClosingWithTypedTextThatNeverRanAsks) {
    clientstandin::StandinFixture fixture("[isql]\nresult name id:n\nrow abc | 1\n");
    QMdiArea area;
    QPointer<TFSqlRun> w = new TFSqlRun("SQL1");
    QPointer<QMdiSubWindow> sub = ShowNativeInArea(area, w);
    w->RichEdit1->setFocus();
    QTest::keyClicks(w->RichEdit1, "select name, id from t");
    scripted_.Answer(DialogAnswer::Cancel());
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(w);
    EXPECT_EQ(scripted_.Messages(), std::vector<std::string>{"Save Changes?"});
    EXPECT_EQ(w->RichEdit1->toPlainText(), "select name, id from t");

    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    ASSERT_EQ(w->RunFailed(), 0);
    scripted_.Reset();
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(scripted_.Asked().empty());
    EXPECT_FALSE(w);
}

// Run pressed while a cancelled client is still being stopped: the new run waits for the old
// client's end and then shows all of its own rows.
TEST_F(NativeRunTest, RunRightAfterCancellingAStubbornClientShowsTheNewRun) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch slow_one\nresult name\nrow a\nhang stubborn\n"
        "[isql]\ndelay 20\nresult name\nrow b1\nrow b2\nrow b3\nrow b4\nrow b5\n");
    auto w = OpenNative();
    w->RichEdit1->setPlainText("select name from slow_one");
    w->SBRunClick();
    QElapsedTimer waited;
    waited.start();
    while (FindRow(*w, 1, "a") < 1 && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_GE(FindRow(*w, 1, "a"), 1);
    scripted_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    waited.restart();
    while (waited.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(RunToEnd(*w, "select name from t2"));
    EXPECT_EQ(w->RunFailed(), 0);
    for (const char* row : {"b1", "b2", "b3", "b4", "b5"}) EXPECT_GE(FindRow(*w, 1, row), 1) << row;
    EXPECT_EQ(FindRow(*w, 1, "a"), -1);
    std::string history;
    ASSERT_TRUE(ReadFileText(Path("sybhist.dat"), history));
    EXPECT_NE(history.find("select name from t2"), std::string::npos);
    EXPECT_EQ(history.find("slow_one"), std::string::npos);
    // Each run's database switch, then its script.
    EXPECT_EQ(fixture.Log().size(), 4u);
}

// The default bound ends a client that stalls, not one still sending rows past it.
TEST_F(NativeRunTest, AClientStillSendingRowsRunsPastTheDefaultBound) {
    std::string rows = "[isql]\ndelay 300\nresult name id:n\n";
    for (int i = 0; i < 16; ++i) rows += "row r" + std::to_string(i) + " | " + std::to_string(i) + "\n";
    clientstandin::StandinFixture fixture(rows);
    const ClientRunBound old = DefaultClientBound();
    SetDefaultClientTimeout(std::chrono::seconds(3));
    auto w = OpenNative();
    const bool ended = RunToEnd(*w, "select name, id from t");
    SetDefaultClientBound(old);
    ASSERT_TRUE(ended);
    EXPECT_EQ(w->RunFailed(), 0);
    EXPECT_GE(FindRow(*w, 1, "r15"), 1);
}

TEST_F(NativeRunTest, HangingClientEndsAtTheTimeOut) {
    clientstandin::StandinFixture fixture("[isql]\nresult name\nrow a\nhang\n");
    std::chrono::seconds old = DefaultClientTimeout();
    SetDefaultClientTimeout(std::chrono::seconds(2));
    auto w = OpenNative();
    w->RichEdit1->setPlainText("select name from t");
    w->SBRunClick();
    bool ended = w->WaitRunEnded(30000);
    SetDefaultClientTimeout(old);
    ASSERT_TRUE(ended);
    EXPECT_EQ(w->RunFailed(), 1);
}

}  // namespace

// The generator reads the tables and the chosen table's columns through the client and writes one
// statement per grid row after the editor's text.
TEST_F(NativeRunTest, InsertGeneratorWritesStatementsFromTheGrid) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch where type = 'U'\nresult table\nrow orders\nrow items\n"
        "[isql]\nmatch syscolumns\nresult column datatype colid:n\nrow id | int | 1\nrow name | varchar | "
        "2\n"
        "row created | datetime | 3\nrow flag | bit | 4\n"
        "[isql]\nmatch from orders\nresult id:n name created flag\nrow 1 | O'Neil | Jan 1 2020 | 1\n"
        "row 2 | Smith, J | Feb 2 2021 | 0\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select id, name, created, flag from orders"));
    ASSERT_EQ(w->RunFailed(), 0);
    w->GenInsClick();
    EXPECT_TRUE(w->InsertMode());
    EXPECT_EQ(w->LColumn->text(), "Select Table");
    EXPECT_FALSE(w->LColumn->isHidden());
    w->CBColumnDropDown();
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    ASSERT_EQ(w->CBColumn->count(), 2);
    EXPECT_EQ(w->CBColumn->itemText(0), "orders");
    // Typing does not generate; a choice does.
    w->CBColumn->setEditText("orders");
    EXPECT_FALSE(w->CatalogueReadWaiting());
    w->RichEdit1->setPlainText("-- kept");
    w->CBColumnChange();
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(),
              "-- kept\ninsert into orders (id,name,created,flag)\nvalues  (1,'O''Neil','Jan 1 2020',1)\n"
              "insert into orders (id,name,created,flag)\nvalues  (2,'Smith, J','Feb 2 2021',0)\n");
    EXPECT_TRUE(w->CBColumn->isHidden());
    // The run (its switch, its script), then the two catalogue reads, which only read: no switch.
    std::vector<clientstandin::LogRecord> log = fixture.Log();
    ASSERT_EQ(log.size(), 4u);
    auto script = log[3].File("SQL19.sql");
    ASSERT_TRUE(script);
    EXPECT_EQ((*script)[0], "use pubs2");
    for (const std::string& line : *script) EXPECT_EQ(line.find("rowcount"), std::string::npos);
    EXPECT_EQ(log[3].passwordFrom, "stdin");
    // The next run ends insert mode.
    ASSERT_TRUE(RunToEnd(*w, "select id, name, created, flag from orders"));
    EXPECT_FALSE(w->InsertMode());
    EXPECT_EQ(w->LColumn->text(), "Column Editor");
}

TEST_F(NativeRunTest, InsertGeneratorReportsAClientErrorAndATableWithoutColumns) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch syscolumns\nmatch 'nocols'\n"
        "[isql]\nmatch syscolumns\nmsg 208 16 1 bad_table not found.\n"
        "[isql]\nresult id:n\nrow 1\n");
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select id from t"));
    w->GenInsClick();
    w->CBColumn->setEditText("bad_table");
    w->CBColumnChange();
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("bad_table not found."), std::string::npos)
        << scripted_.Messages().back();
    w->CBColumn->setEditText("nocols");
    w->CBColumnChange();
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    EXPECT_EQ(scripted_.Messages().back(), "The table nocols gave no columns; no statement was written.");
    EXPECT_EQ(w->RichEdit1->toPlainText(), "select id from t");
}

// Past the rows an editor takes, the statements are offered as a file: the save dialog proposes
// one after the table, and the file holds every row's statement; the editor keeps its text.
TEST_F(NativeRunTest, InsertGeneratorPastTheEditorsRowsOffersAFile) {
    const int rows = static_cast<int>(kInsertRowsForEditor) + 1;
    std::string script = "[isql]\nmatch syscolumns\nresult column datatype colid:n\nrow id | int | 1\n"
                         "row name | varchar | 2\n[isql]\nmatch from big\nresult id:n name\n";
    for (int r = 1; r <= rows; ++r) script += "row " + std::to_string(r) + " | n'" + std::to_string(r) + "\n";
    clientstandin::StandinFixture fixture(script);
    auto w = OpenNative();
    ASSERT_TRUE(RunToEnd(*w, "select id, name from big"));
    ASSERT_EQ(w->SG1->Grid().Cells(2, rows), "n'" + std::to_string(rows));
    w->GenInsClick();
    const std::string file = Path("chosen.sql");
    struct Case {
        DialogAnswer answer;
        bool written;
    };
    for (const Case& c : {Case{DialogAnswer::Cancel(), false}, Case{DialogAnswer::Accept(file), true}}) {
        SCOPED_TRACE(c.written);
        scripted_.Reset();
        scripted_.Answer(c.answer);
        w->RichEdit1->setPlainText("-- kept");
        w->CBColumn->setEditText("big");
        w->CBColumnChange();
        ASSERT_TRUE(w->WaitCatalogueRead(60000));
        ASSERT_EQ(scripted_.Asked().size(), c.written ? 2u : 1u);
        const AskedDialog offer = scripted_.Asked().front();
        EXPECT_EQ(offer.kind, DialogKind::SaveFile);
        EXPECT_EQ(offer.text, "Generate Insert: the statements of 5001 rows go to a file (an editor takes 5000)");
        EXPECT_EQ(offer.value, "big.sql");
        EXPECT_EQ(w->RichEdit1->toPlainText(), "-- kept");
        EXPECT_EQ(FileExists(file), c.written);
    }
    EXPECT_EQ(scripted_.Messages().back(), "The statements were saved to the file " + file);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines));
    ASSERT_EQ(lines.size(), 2u * rows);
    EXPECT_EQ(lines[0], "insert into big (id,name)");
    EXPECT_EQ(lines[1], "values  (1,'n''1')");
    EXPECT_EQ(lines.back(), "values  (5001,'n''5001')");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NativeRunTest, RunIsRefusedWhileACatalogueReadWaitsAndCloseStopsIt) {
    clientstandin::StandinFixture fixture("[isql]\nmatch where type = 'U'\nhang stubborn\n");
    auto w = OpenNative();
    w->GenInsClick();
    w->CBColumnDropDown();
    EXPECT_TRUE(w->CatalogueReadWaiting());
    w->RichEdit1->setPlainText("select 1");
    w->SBRunClick();
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_EQ(scripted_.Messages().back(), "A catalogue read of this window is still running.");
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(w->CatalogueReadWaiting());
    EXPECT_TRUE(w->close());
}

TEST_F(NativeRunTest, EscCompletesTheFragmentWhereItWasTaken) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch like 'sal%'\nresult name\nrow salaries\nrow sales\n");
    auto w = OpenNative();
    w->RichEdit1->setPlainText("-- salsa\nselect * from sal");
    QTextCursor cursor = w->RichEdit1->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    w->RichEdit1->setTextCursor(cursor);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->RichEdit1, &esc);
    EXPECT_EQ(w->Completion(), CompletionMode::Table);
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    ASSERT_FALSE(w->ListBox2->isHidden());
    ASSERT_EQ(w->ListBox2->count(), 2);
    w->ListBox2->item(0)->setSelected(true);
    w->ListBox2DblClick();
    EXPECT_EQ(w->RichEdit1->toPlainText(), "-- salsa\nselect * from salaries ");
    EXPECT_TRUE(w->ListBox2->isHidden());
    auto script = fixture.Log().at(0).File("SQL19.sql");
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, (std::vector<std::string>{
                           "use pubs2", "go", "set nocount on", "go",
                           "select name from sysobjects where name like 'sal%' order by 1", "go"}));
}

TEST_F(NativeRunTest, F8ListsColumnsAndInsertsThemAtTheCaret) {
    clientstandin::StandinFixture fixture(
        "[osql]\nmatch schema_name(c.uid) = N'dbo'\n| id ; int\n| name ; varchar\n");
    FData->ServerTypeSlot = "SQL20050";
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    auto w = OpenNative();
    w->RichEdit1->setPlainText("select dbo.emp where x");
    QTextCursor cursor = w->RichEdit1->textCursor();
    cursor.setPosition(7);
    w->RichEdit1->setTextCursor(cursor);
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(w->RichEdit1, &f8);
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    ASSERT_EQ(w->ListBox2->count(), 2);
    EXPECT_EQ(w->CBColumn->count(), 2);
    SHOT(w, "completion");
    w->ListBox2->item(0)->setSelected(true);
    w->ListBox2->item(1)->setSelected(true);
    w->ListBox2DblClick();
    EXPECT_EQ(w->RichEdit1->toPlainText(), "select id,name dbo.emp where x");
}

TEST_F(NativeRunTest, OracleCompletionRunsOnceAndErrorsAreNoNames) {
    clientstandin::StandinFixture fixture("[sqlplus]\nora 942 table or view does not exist\n");
    FData->ServerTypeSlot = "ORA92";
    FData->SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    auto w = OpenNative();
    w->RichEdit1->setPlainText("select * from EM");
    w->RichEdit1->moveCursor(QTextCursor::End);
    w->TableCompletion();
    ASSERT_TRUE(w->WaitCatalogueRead(30000));
    EXPECT_TRUE(w->ListBox2->isHidden());
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("ORA-00942"), std::string::npos)
        << scripted_.Messages().back();
    auto script = fixture.Log().at(0).File("SQL19.sql");
    ASSERT_TRUE(script);
    int queries = 0, slashes = 0;
    for (const std::string& line : *script) {
        queries += line.find("all_tables") != std::string::npos;
        slashes += line == "/";
    }
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(slashes, 0);
}

TEST_F(SqlWindowTest, GoToLineAndToggle) {
    auto w = Open();
    w->RichEdit1->setPlainText("one\ntwo\nthree");
    scripted_.Answer(DialogAnswer::Accept("x"));
    w->GoToLine1Click();
    EXPECT_EQ(scripted_.Messages().back(), "Invalid Line #");
    scripted_.Answer(DialogAnswer::Accept("2"));
    w->GoToLine1Click();
    EXPECT_EQ(w->RichEdit1->textCursor().selectedText(), "two");
    EXPECT_EQ(w->Splitter1->orientation(), Qt::Vertical);
    w->SBToggleClick();
    EXPECT_EQ(w->Splitter1->orientation(), Qt::Horizontal);
    EXPECT_NEAR(w->Splitter1->sizes().at(0), 500, 10);
    w->SBToggleClick();
    EXPECT_EQ(w->Splitter1->orientation(), Qt::Vertical);
}

TEST_F(NativeRunTest, TickedRunsKeepTheirResultsAndTwoAreCompared) {
    clientstandin::StandinFixture fixture("[isql]\ndelay 100\nresult name\nrow a\nrow b\nrow late\n");
    auto w = OpenNative();
    w->CBoxMulti->setChecked(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunToEnd(*w, "select name from t"));
    ASSERT_EQ(w->ExtraGridCount(), 3);
    EXPECT_EQ(w->ExtraGrid(0)->windowTitle(), "PG1_pubs2.RG0");
    EXPECT_EQ(w->ExtraGrid(2)->windowTitle(), "PG1_pubs2.RG2");
    EXPECT_TRUE(w->SG1->isHidden());
    StringGrid& kept = static_cast<StringGridView*>(w->ExtraGrid(1)->widget())->Grid();
    EXPECT_EQ(kept.Cells(1, 3), "late");  // the row the client sent last
    EXPECT_EQ(kept.ColWidths(1), w->SG1->Grid().ColWidths(1));
    SHOT(w, "extra-grids");

    struct Case {
        DialogAnswer answer;
        std::string message;
    } refused[] = {
        {DialogAnswer::Accept("3"), "Invalid format "},
        {DialogAnswer::Accept(",1"), "Invalid RG parameters "},
        {DialogAnswer::Accept("0,7"), "No result set RG7 to compare; no request was sent."},
    };
    for (Case& c : refused) {
        scripted_.Answer(c.answer);
        w->CompareResultSets1Click();
        EXPECT_EQ(scripted_.Messages().back(), c.message);
    }
    scripted_.Answer(DialogAnswer::Cancel());
    w->CompareResultSets1Click();
    EXPECT_TRUE(FData->CommandSlot.Empty());
    scripted_.Answer(DialogAnswer::Accept("0,2"));
    w->CompareResultSets1Click();
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowMGCmp,PG1_pubs2.RG0,PG1_pubs2.RG2");
    std::vector<std::string> dump;
    ASSERT_TRUE(ReadTextLines(Path("PG1_pubs2.RG2.txt"), dump).ok());
    EXPECT_EQ(dump.at(1), "1~a~");
    struct stat st {};
    ASSERT_EQ(stat(Path("PG1_pubs2.RG0.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A run with the box cleared frees them and shows the window's own grid.
    w->CBoxMulti->setChecked(false);
    ASSERT_TRUE(RunToEnd(*w, "select name from t"));
    EXPECT_EQ(w->ExtraGridCount(), 0);
    EXPECT_FALSE(w->SG1->isHidden());
}

TEST_F(SqlWindowTest, CompareResultSetDumpsTheGridAndNamesTheOtherWindow) {
    auto w = Open("SQL3");
    w->SG1->Grid().SetRows(0, {"Sr#", "name"});
    scripted_.Answer(DialogAnswer::Cancel());
    w->CmpResult1Click();
    EXPECT_TRUE(FData->CommandSlot.Empty());
    EXPECT_FALSE(FileExists(Path("SQL3.txt")));
    scripted_.Answer(DialogAnswer::Accept("SQL2.sql"));
    w->CmpResult1Click();
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowCmp,SQL2,SQL3.txt");
    std::vector<std::string> dump;
    ASSERT_TRUE(ReadTextLines(Path("SQL3.txt"), dump).ok());
    EXPECT_EQ(dump.at(0), "Sr#~name~");
    w->CBoxMulti->setChecked(true);
    w->SG1Click();
    EXPECT_TRUE(w->CmpResult1->isEnabled());
    w->CBoxMulti->setChecked(false);
    w->SG1Click();
    EXPECT_FALSE(w->CmpResult1->isEnabled());
}

TEST_F(NativeRunTest, BusyIndicatorTurnsWhileTheRunWaitsAndStopsAfterACancel) {
    clientstandin::StandinFixture fixture("[isql]\nresult name\nrow a\nhang\n");
    auto w = OpenNative();
    EXPECT_TRUE(w->Animate1->isHidden());
    EXPECT_FALSE(w->Image1s1->isHidden());
    w->RichEdit1->setPlainText("select name from t");
    w->SBRunClick();
    EXPECT_TRUE(w->Animate1->Running());
    EXPECT_FALSE(w->Animate1->isHidden());
    EXPECT_TRUE(w->Image1s1->isHidden());
    scripted_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    EXPECT_FALSE(w->Animate1->Running());
    EXPECT_TRUE(w->Animate1->isHidden());
    EXPECT_FALSE(w->Image1s1->isHidden());
}

// Every paragraph starts 10 points in (wrapped lines 10 further), also after the text is set whole
// or a line is typed; setting the indent is neither an undo step nor a change to save.
TEST_F(SqlWindowTest, EditorParagraphsKeepTheirIndents) {
    auto w = Open();
    QTextEdit* e = w->RichEdit1;
    const qreal point = e->logicalDpiX() / 72.0;
    auto indented = [&] {
        for (QTextBlock b = e->document()->firstBlock(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (f.leftMargin() != 20 * point || f.textIndent() != -10 * point) return false;
        }
        return true;
    };
    EXPECT_TRUE(indented());
    e->setPlainText("select 1\nfrom t\n");
    EXPECT_TRUE(indented());
    EXPECT_FALSE(e->document()->isUndoAvailable());
    EXPECT_FALSE(e->document()->isModified());
    e->moveCursor(QTextCursor::End);
    e->insertPlainText("where x = 1");
    e->textCursor().insertBlock();  // what Enter does
    EXPECT_TRUE(indented());
    EXPECT_EQ(e->document()->blockCount(), 4);
    e->clear();
    EXPECT_TRUE(indented());
}

// Generate Insert writes its statements after the editor's text as one whole text: the old lines as
// such a fill always left them (a no-break space of theirs a blank), the new ones as generated, every
// paragraph indented, caret and line numbers at the top, no undo step and nothing to save. The lines
// below the first screen are laid out afterwards, while the window answers.
TEST_F(SqlWindowTest, GeneratedStatementsFollowTheEditorTextAndAreLaidOutAfterwards) {
    auto w = Open();
    QTextEdit* e = w->RichEdit1;
    QTextDocument* doc = e->document();
    const QString nbsp(QChar(0xA0));
    QStringList old, expected;
    for (int i = 1; i <= 300; ++i) {
        old << QString("select %1%2as x").arg(i).arg(nbsp);
        expected << QString("select %1 as x").arg(i);
    }
    old << "\tfrom t" + QString(400, 'x');
    e->setPlainText(old.join('\n'));
    e->moveCursor(QTextCursor::End);
    e->insertPlainText(" -- typed");
    expected << "\tfrom t" + QString(400, 'x') + " -- typed";
    ASSERT_TRUE(doc->isUndoAvailable());
    ASSERT_GT(e->verticalScrollBar()->value(), 0);
    ASSERT_GT(e->horizontalScrollBar()->value(), 0);
    std::string added;
    for (int r = 1; r <= 3000; ++r) {
        added += "insert into t (a,b)\nvalues  ('x\xC2\xA0y'," + std::to_string(r) + ")\n";
        expected << "insert into t (a,b)" << QString("values  ('x%1y',%2)").arg(nbsp).arg(r);
    }
    expected << "";
    w->AppendToEditor(added);
    EXPECT_EQ(DocumentLines(doc), expected);
    EXPECT_EQ(e->textCursor().position(), 0);
    EXPECT_FALSE(doc->isUndoAvailable());
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(w->StatusText(2), "Line: 1 , 1");
    auto atTheTop = [&] {
        return e->verticalScrollBar()->value() == 0 && e->horizontalScrollBar()->value() == 0 &&
               w->RichEdit4->verticalScrollBar()->value() == 0;
    };
    EXPECT_TRUE(atTheTop());
    EXPECT_EQ(doc->lastBlock().layout()->lineCount(), 0)
        << "every line was laid out before the fill returned";
    ASSERT_TRUE(PumpUntil([&] { return doc->lastBlock().layout()->lineCount() > 0; }));
    const qreal point = e->logicalDpiX() / 72.0;
    int indented = 0;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        indented += f.leftMargin() == 20 * point && f.textIndent() == -10 * point;
    }
    EXPECT_EQ(indented, doc->blockCount());
    EXPECT_TRUE(atTheTop());
    // What is typed next is an undo step of its own.
    e->insertPlainText("-- ");
    EXPECT_TRUE(doc->isModified());
    e->undo();
    EXPECT_EQ(DocumentLines(doc), expected);
    EXPECT_FALSE(doc->isUndoAvailable());
}

namespace {

// Holds a Generate Insert build at its first step until released, so that a test acts while the
// worker waits, whatever the machine's speed.
struct HeldBuild {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    int row = 0;
    void Hook(int at) {
        std::unique_lock lock(mutex);
        if (held) return;
        held = true;
        row = at;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::minutes(5), [&] { return released; });
    }
    bool Held() {
        std::lock_guard lock(mutex);
        return held;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

// A result as a run leaves it in the grid: titles in row 0, numbers in column 0.
void FillResult(StringGrid& g, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows) {
    g.SetColCount(static_cast<int>(titles.size()) + 1);
    g.SetRowCount(static_cast<int>(rows.size()) + 1);
    g.SetCells(0, 0, "#Sr");
    for (size_t c = 0; c < titles.size(); ++c) g.SetCells(static_cast<int>(c) + 1, 0, titles[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        // A blank row, as a grid grown in steps holds after its last row, has no number.
        if (std::any_of(rows[r].begin(), rows[r].end(), [](const std::string& v) { return !v.empty(); }))
            g.SetCells(0, static_cast<int>(r) + 1, std::to_string(r + 1));
        for (size_t c = 0; c < rows[r].size(); ++c)
            g.SetCells(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }
}

InsertCatalogue IdNameCatalogue() { return {{"id", "name"}, {"int", "varchar"}, {}}; }

std::vector<std::vector<std::string>> NumberedRows(int n) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= n; ++r) rows.push_back({std::to_string(r), "n" + std::to_string(r)});
    return rows;
}

}  // namespace

// The statements of the rows shown, built off the window's thread, follow the editor's text as they
// always did: names quoted for the server, values whole, a NULL by its mark alone.
TEST_F(SqlWindowTest, GenerateInsertWritesTheRowsShownAfterTheEditorText) {
    auto w = Open();
    const std::string longName(100, 'c');
    StringGrid& g = w->SG1->Grid();
    FillResult(g, {"id", "select", longName},
               {{"1", "O'Neil\nsecond line", ""}, {"2", "NULL", "say \"hi\""}, {"", "", ""}});
    g.SetMark(3, 1, CellMark::Null);
    w->RichEdit1->setPlainText("-- kept");
    w->GenerateInserts("SYB", 157, "dbo", "order",
                       {{"id", "select", longName}, {"int", "varchar", "varchar"}, {}});
    ASSERT_TRUE(w->WaitCatalogueRead(60000));
    EXPECT_TRUE(scripted_.Messages().empty());
    const std::string head = "insert into dbo.[order] (id,[select]," + longName + ")\n";
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(),
              "-- kept\n" + head + "values  (1,'O''Neil\nsecond line',NULL)\n" + head +
                  "values  (2,'NULL','say \"hi\"')\n");
}

// A build shows the rows done and stops at Cancel, leaving the editor as it was; it reads the rows
// as they stood when asked, whatever happens to the grid meanwhile; a second request and a run
// are refused while it lasts.
TEST_F(SqlWindowTest, GenerateInsertShowsProgressAndACancelLeavesTheEditorAsItWas) {
    auto w = Open();
    FillResult(w->SG1->Grid(), {"id", "name"}, NumberedRows(3000));
    auto hold = std::make_shared<HeldBuild>();
    w->SetInsertBuildHold([hold](int row) { hold->Hook(row); });
    w->RichEdit1->setPlainText("-- kept");
    w->GenerateInserts("SYB", 157, "", "t", IdNameCatalogue());
    ASSERT_TRUE(w->InsertBuildRunning());
    ASSERT_TRUE(PumpUntil([&] { return hold->Held(); }));
    ASSERT_TRUE(PumpUntil([&] { return w->StatusText(1) == "Generate Insert: row 1000 of 3000"; }))
        << w->StatusText(1);
    w->GenerateInserts("SYB", 157, "", "t", IdNameCatalogue());
    EXPECT_EQ(scripted_.Messages().back(),
              "Generate Insert is still building the statements for t; wait for it to end or cancel it.");
    w->RichEdit1->setPlainText("select 1");
    w->SBRunClick();
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_EQ(scripted_.Messages().back(), "Generate Insert is still running: run the query once it has ended.");
    EXPECT_EQ(w->SG1->Grid().Cells(2, 3000), "n3000");
    w->RichEdit1->setPlainText("-- kept");
    scripted_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    hold->Release();
    ASSERT_TRUE(PumpUntil([&] { return !w->InsertBuildRunning(); }));
    EXPECT_EQ(w->RichEdit1->toPlainText(), "-- kept");
    EXPECT_EQ(w->StatusText(1), "Generate Insert cancelled");
    // Cancelled, the build says nothing more: the last box is Cancel's question.
    EXPECT_EQ(scripted_.Messages().back(), "Are you sure, Cancel Query ? ");

    // Asked again, the build takes the rows as they stood: a grid emptied meanwhile changes nothing.
    auto again = std::make_shared<HeldBuild>();
    w->SetInsertBuildHold([again](int row) { again->Hook(row); });
    w->GenerateInserts("SYB", 157, "", "t", IdNameCatalogue());
    ASSERT_TRUE(PumpUntil([&] { return again->Held(); }));
    w->SG1->Grid().Clear();
    again->Release();
    ASSERT_TRUE(w->WaitCatalogueRead(60000));
    const QStringList lines = DocumentLines(w->RichEdit1->document());
    ASSERT_EQ(lines.size(), 1 + 2 * 3000 + 1);
    EXPECT_EQ(lines[1], "insert into t (id,name)");
    EXPECT_EQ(lines[2], "values  (1,'n1')");
    EXPECT_EQ(lines[6000], "values  (3000,'n3000')");
}

// Generate Insert's file lands where the DBA pointed: through the link the DBA picked (the link
// stays, the file it names keeps its mode), and never over a file of the program's that a table's
// name proposes in the install directory.
TEST_F(SqlWindowTest, GenerateInsertWritesThroughALinkAndNeverOverTheProgramsOwnFile) {
    auto w = Open();
    FillResult(w->SG1->Grid(), {"id", "name"}, NumberedRows(static_cast<int>(kInsertRowsForEditor) + 1));
    auto build = [&](const std::string& table, const std::string& file) {
        scripted_.Answer(DialogAnswer::Accept(file));
        w->GenerateInserts("SYB", 157, "", table, IdNameCatalogue());
        ASSERT_TRUE(w->WaitCatalogueRead(60000));
        ASSERT_TRUE(PumpUntil([&] { return !w->InsertBuildRunning(); }));
    };
    ASSERT_TRUE(WriteTextLines(Path("scripts-v3.sql"), {"-- old"}));
    ::chmod(Path("scripts-v3.sql").c_str(), 0644);
    std::filesystem::create_symlink("scripts-v3.sql", Path("current.sql"));
    build("t", Path("current.sql"));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("current.sql")));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("scripts-v3.sql"), lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("insert into t", 0), 0u) << lines[0];
    struct stat st {};
    ASSERT_EQ(::stat(Path("scripts-v3.sql").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    ASSERT_TRUE(WriteTextLines(Path("dbshrink.sql"), {"dump tran x with truncate_only"}));
    build("dbshrink", Path("dbshrink.sql"));
    EXPECT_EQ(scripted_.Messages().back(),
              "The statements are not written: dbshrink.sql is one of the program's own files in its folder. "
              "Nothing was written.");
    ASSERT_TRUE(ReadTextLines(Path("dbshrink.sql"), lines));
    EXPECT_EQ(lines, std::vector<std::string>{"dump tran x with truncate_only"});
}

// Past the rows an editor takes, an Oracle file of statements is a sqlplus script of its own: it
// starts with the sqlplus head, so "&" in a value ('AT&T') is the value's, never a prompt; the
// editor's statements are the SQL window's, which frames its own runs.
TEST_F(SqlWindowTest, GenerateInsertOracleFileStartsWithTheSqlplusHead) {
    const std::string file = Path("oracle.sql");
    auto w = Open();
    std::vector<std::vector<std::string>> rows = NumberedRows(static_cast<int>(kInsertRowsForEditor) + 1);
    rows[0][1] = "AT&T";
    FillResult(w->SG1->Grid(), {"ID", "NAME"}, rows);
    scripted_.Answer(DialogAnswer::Accept(file));
    w->GenerateInserts("ORA", 190, "APP", "T", {{"ID", "NAME"}, {"NUMBER", "VARCHAR2"}, {}});
    ASSERT_TRUE(w->WaitCatalogueRead(60000));
    ASSERT_TRUE(PumpUntil([&] { return !w->InsertBuildRunning(); }));
    EXPECT_EQ(scripted_.Messages().back(), "The statements were saved to the file " + file);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines));
    std::vector<std::string> expected = SqlPlusScriptHead();
    expected.insert(expected.end(), {"insert into APP.T (ID,NAME)", "values  (1,'AT&T');"});
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
              expected);
}

// A close during a build stops it and closes the window once it has returned; a window destroyed
// during a build leaves its worker to end on its own. Nothing is written either way, and a file the
// build would have replaced stays as it was, with no part of the new one beside it.
TEST_F(SqlWindowTest, GenerateInsertStoppedByACloseOrTheWindowsEndWritesNothing) {
    const std::string file = Path("kept.sql");
    ASSERT_TRUE(WriteTextLines(file, {"-- the DBA's file"}));
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        scripted_.Reset();
        auto w = Open();
        FillResult(w->SG1->Grid(), {"id", "name"}, NumberedRows(static_cast<int>(kInsertRowsForEditor) + 10));
        auto hold = std::make_shared<HeldBuild>();
        w->SetInsertBuildHold([hold](int row) { hold->Hook(row); });
        scripted_.Answer(DialogAnswer::Accept(file));
        w->GenerateInserts("SYB", 157, "", "t", IdNameCatalogue());
        ASSERT_TRUE(PumpUntil([&] { return hold->Held(); }));
        if (destroyed) {
            w.reset();
            hold->Release();
        } else {
            scripted_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(w->close());
            EXPECT_EQ(scripted_.Messages().back(),
                      "Generate Insert is still running.\nStop it and close the window?");
            hold->Release();
            ASSERT_TRUE(PumpUntil([&] { return !w->InsertBuildRunning() && !w->isVisible(); }));
            EXPECT_EQ(w->RichEdit1->toPlainText(), "");
            w.reset();
        }
        // The worker has let go of what it held once it has ended.
        ASSERT_TRUE(PumpUntil([&] { return hold.use_count() == 1; }));
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(file, lines));
        EXPECT_EQ(lines, std::vector<std::string>{"-- the DBA's file"});
        int beside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            beside += entry.path().filename().string().rfind(".kept.sql", 0) == 0;
        EXPECT_EQ(beside, 0);
    }
}

TEST_F(SqlWindowTest, EditorTabStopsFollowTheWidthOfO) {
    auto w = Open();
    const QList<qreal> tabs = w->RichEdit1->document()->defaultTextOption().tabArray();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_DOUBLE_EQ(tabs[1], 2 * tabs[0]);
    EXPECT_DOUBLE_EQ(tabs[2], 4 * tabs[0]);
    EXPECT_GT(tabs[0], 0);
}
