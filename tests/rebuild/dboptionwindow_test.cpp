// The database options window on the isql and osql stand-ins: the list and its ticks (D3 options
// from status3 too), an option set and one the server refuses (its box goes back), and a run that
// meets a second request, Cancel, a close and the workbench's close.
#include "rebuild/dboptionwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kAseScenario = R"([isql]
match sp_dboption
match bad option
password secret
msg 15135 16 1 Object 'bad option' is not a valid option.
[isql]
match sp_dboption
password secret
| Database option 'abort tran on log full' turned ON for database 'pubs2'.
[isql]
match convert(varchar(255),name)
password secret
result name
row abort tran on log full
row dbo use only
row no chkpt on recovery.
row bad option
row deferred table allocation
[isql]
match status3
password secret
result name
row deferred table allocation
[isql]
match d.status&number
password secret
result name
row dbo use only
[isql]
match select type,number
password secret
result type number
row D | 7708
row D2 | 13
row D3 | 5
)";

// A SQL Server 2012 server for the window on the osql stand-in: the settable `names`, the answer to
// the read of the database's setting (`state`: its result lines, or "hang"), what an ALTER DATABASE
// gets, and the options set.
std::string Sql2012(const Lines& names, const std::string& state, const std::string& alter,
                    const Lines& set) {
    std::string s = "[osql]\nmatch convert(nvarchar(128),name)\nresult name\n";
    for (const std::string& n : names) s += "row " + n + "\n";
    s += "[osql]\nmatch select type,number\nresult type number\nrow D | 1024\nrow D2 | 8\n";
    s += "[osql]\nmatch sys.databases\n" + state + "\n";
    s += "[osql]\nmatch alter database\n" + alter + "\n";
    s += "[osql]\nmatch d.status&number\nresult name\n";
    for (const std::string& n : set) s += "row " + n + "\n";
    return s;
}

class DbOptionWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "dboptionwindow_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        data_.ServerTypeSlot = "SYB125";
        data_.ServerSlot = "SYB1";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "secret";
        data_.DatabaseSlot = "pubs2";
        FData = &data_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
    }
    static void WaitIdle(TFDBOption& w) {
        QElapsedTimer t;
        t.start();
        while (w.RunActive() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static Lines Items(const TFDBOption& w, bool tickedOnly) {
        Lines items;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = w.ListView1->topLevelItem(i);
            if (!tickedOnly || item->checkState(0) == Qt::Checked)
                items.push_back(item->text(0).toStdString());
        }
        return items;
    }
    // Whether a run after the first `runs` sent an ALTER DATABASE.
    static bool AlterSentSince(const clientstandin::StandinFixture& clients, const TFDBOption& w,
                               size_t runs) {
        const auto log = clients.Log();
        for (size_t i = runs; i < log.size(); ++i) {
            const auto script = log[i].File(w.WorkSqlFile());
            if (!script) continue;
            for (const std::string& line : *script)
                if (line.rfind("alter database", 0) == 0) return true;
        }
        return false;
    }
    static QTreeWidgetItem* Item(TFDBOption& w, const std::string& text) {
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) {
            if (w.ListView1->topLevelItem(i)->text(0).toStdString() == text)
                return w.ListView1->topLevelItem(i);
        }
        return nullptr;
    }
    TempDir dir_{"velmora-dboption-"};
    TFData data_;
    ScriptedDialogs dialogs_;
};

TEST_F(DbOptionWindowTest, ListsTicksSetsAndRestoresARefusedBox) {
    clientstandin::StandinFixture clients(kAseScenario);
    TFDBOption w("DBOption1");
    w.FormShow();
    WaitIdle(w);
    EXPECT_EQ(Items(w, false), (Lines{"abort tran on log full", "dbo use only", "no chkpt on recovery.",
                                      "bad option", "deferred table allocation"}));
    EXPECT_EQ(Items(w, true), (Lines{"dbo use only", "deferred table allocation"}));
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    const Lines format(log[0].args.begin() + 3, log[0].args.begin() + 7);
    EXPECT_EQ(format, (Lines{"-s^", "-n", "-b", "-w8000"}));
    EXPECT_TRUE(dialogs_.Messages().empty());

    // Ticked and double-clicked: set on the server, confirmed.
    QTreeWidgetItem* abort = Item(w, "abort tran on log full");
    ASSERT_NE(abort, nullptr);
    abort->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(abort);
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_EQ(dialogs_.Messages().back(), "DBOption has been set to < true > ");
    const auto after = clients.Log();
    const auto set = after[5].File(w.WorkSqlFile());
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, (Lines{"use master", "go", "sp_dboption 'pubs2','abort tran on log full',true", "go",
                           "use pubs2", "go", "checkpoint", "go"}));
    // The ticks are read again after the change: the stand-in's server still answers without it.
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(Items(w, true), (Lines{"dbo use only", "deferred table allocation"}));

    // Refused: the client's lines, and the box shows the server's state again.
    QTreeWidgetItem* bad = Item(w, "bad option");
    bad->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(bad);
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_NE(dialogs_.Messages().back().find("is not a valid option"), std::string::npos);
    EXPECT_NE(dialogs_.Messages().back().find("Msg 15135"), std::string::npos);
    EXPECT_EQ(bad->checkState(0), Qt::Unchecked);
    // No work file outlives its run.
    EXPECT_FALSE(FileExists(dir_ / w.WorkSqlFile()));
    EXPECT_FALSE(FileExists(dir_ / w.WorkOutFile()));

    // Refresh unticks and reads the set options again; the list stays.
    w.SBRefreshClick();
    WaitIdle(w);
    EXPECT_EQ(Items(w, true), (Lines{"dbo use only", "deferred table allocation"}));
    EXPECT_EQ(Items(w, false).size(), 5u);
}

TEST_F(DbOptionWindowTest, SqlServerThroughOsql) {
    data_.ServerTypeSlot = "SQL20050";
    clientstandin::StandinFixture clients(R"([osql]
match convert(nvarchar(128),name)
result name
row ANSI null default
row read only
[osql]
match d.status&number
result name
row read only
[osql]
match select type,number
result type number
row D | 4
row D2 | 8
)");
    TFDBOption w("DBOption2");
    w.FormShow();
    WaitIdle(w);
    EXPECT_EQ(Items(w, false), (Lines{"ANSI null default", "read only"}));
    EXPECT_EQ(Items(w, true), (Lines{"read only"}));
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 4u);
    const auto listing = log[1].File(w.WorkSqlFile());
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ((*listing)[4],
              "\tand name not in ('ALL SETTABLE OPTIONS','DATABASE OPTIONS','DATABASE STATUS')");
}

// A client run that fails shows what the client said, never an empty box: a refused login, an error
// on the console only, an exit code alone, a client that leaves no output file, one that crashes.
TEST_F(DbOptionWindowTest, AFailedClientRunShowsWhy) {
    struct Case {
        std::string scenario, shown;
    };
    const Case cases[] = {
        {"[isql]\npassword other\n| never shown\n", "Login failed"},
        {"[isql]\npassword secret\nnooutput\n", "wrote no output file"},
        {"[isql]\npassword secret\n| half a line\ncrash\n", "ended abnormally"},
        {"[isql]\npassword secret\n! CT-LIBRARY error: ct_connect(): network packet layer\nexit 1\n",
         "CT-LIBRARY error: ct_connect(): network packet layer"},
        {"[isql]\npassword secret\nexit 1\n", "isql"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        clientstandin::StandinFixture clients(c.scenario);
        dialogs_.Reset();
        TFDBOption w("DBOption4");
        w.FormShow();
        WaitIdle(w);
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        const std::string shown = dialogs_.Messages().back();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
        EXPECT_TRUE(Items(w, false).empty());
    }
}

// SQL Server 2012: the double-clicked option is set with "alter database", from the database's
// setting read first; a change that waits for other sessions is sent with the termination the DBA
// chose; one that the server's setting makes pointless sends nothing, and one that would undo the
// other option of its setting is refused; one without a setting there is refused too. Each box the
// server did not change goes back, and after a change the ticks are read again.
TEST_F(DbOptionWindowTest, SqlServer2012SetsThroughAlterDatabase) {
    data_.ServerTypeSlot = "SQL20120";
    clientstandin::StandinFixture clients(
        Sql2012({"read only", "distributed", "select into/bulkcopy", "dbo use only"},
                "result recovery user_access state read_only\nrow SIMPLE | SINGLE_USER | ONLINE | 0", "| ",
                {"select into/bulkcopy"}));
    TFDBOption w("DBOption5");
    w.FormShow();
    WaitIdle(w);
    ASSERT_EQ(Items(w, false), (Lines{"read only", "distributed", "select into/bulkcopy", "dbo use only"}));
    QTreeWidgetItem* readOnly = Item(w, "read only");
    readOnly->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(readOnly);
    size_t runs = clients.Log().size();
    dialogs_.Answer(DialogAnswer::No());
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_EQ(dialogs_.Messages().back(), "DBOption has been set to < true > ");
    const auto log = clients.Log();
    ASSERT_GE(log.size(), runs + 3);
    const auto read = log[runs].File(w.WorkSqlFile());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)[0], "select recovery_model_desc,user_access_desc,state_desc,is_read_only");
    const auto set = log[runs + 1].File(w.WorkSqlFile());
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, (Lines{"use master", "go", "alter database pubs2 set READ_ONLY WITH NO_WAIT", "go"}));
    // The ticks read again: the stand-in's server still says read only is off.
    EXPECT_EQ(Items(w, true), (Lines{"select into/bulkcopy"}));

    // SIMPLE holds: clearing "select into/bulkcopy" would move the database to FULL; nothing is sent.
    QTreeWidgetItem* bulk = Item(w, "select into/bulkcopy");
    bulk->setCheckState(0, Qt::Unchecked);
    w.ListView1->setCurrentItem(bulk);
    runs = clients.Log().size();
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_NE(dialogs_.Messages().back().find("SIMPLE"), std::string::npos) << dialogs_.Messages().back();
    EXPECT_NE(dialogs_.Messages().back().find("nothing to change"), std::string::npos);
    EXPECT_FALSE(AlterSentSince(clients, w, runs));
    EXPECT_EQ(bulk->checkState(0), Qt::Checked);

    // SINGLE_USER holds: RESTRICTED_USER would end it; refused.
    QTreeWidgetItem* dbo = Item(w, "dbo use only");
    dbo->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(dbo);
    runs = clients.Log().size();
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_NE(dialogs_.Messages().back().find("SINGLE_USER"), std::string::npos);
    EXPECT_FALSE(AlterSentSince(clients, w, runs));
    EXPECT_EQ(dbo->checkState(0), Qt::Unchecked);

    runs = clients.Log().size();
    QTreeWidgetItem* distributed = Item(w, "distributed");
    distributed->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(distributed);
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_NE(dialogs_.Messages().back().find("'distributed' has no ALTER DATABASE setting"),
              std::string::npos);
    EXPECT_EQ(distributed->checkState(0), Qt::Unchecked);
    EXPECT_EQ(clients.Log().size(), runs);
}

// SQL Server 2012: where the state read says the setting holds already ("READ_ONLY already") nothing
// is sent and the box shows what the server holds, not the reverse of the click; a change cancelled
// while the server runs it (which it may carry out all the same) has the ticks read again too.
TEST_F(DbOptionWindowTest, TheBoxesShowWhatTheServerHoldsAfterEveryChange) {
    data_.ServerTypeSlot = "SQL20120";
    const std::string state =
        "result recovery user_access state read_only\nrow FULL | MULTI_USER | ONLINE | 1";
    const std::string scenario = Sql2012({"read only", "offline"}, state, "hang", {"read only"});
    clientstandin::StandinFixture clients(scenario);
    TFDBOption w("DBOption8");
    w.FormShow();
    WaitIdle(w);
    QTreeWidgetItem* readOnly = Item(w, "read only");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readOnly->checkState(0), Qt::Checked);
    // The window's tick went stale (another session set the option); the DBA ticks it again.
    readOnly->setCheckState(0, Qt::Unchecked);
    readOnly->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(readOnly);
    size_t runs = clients.Log().size();
    w.ListView1DblClick();
    WaitIdle(w);
    EXPECT_EQ(dialogs_.Messages().back(), "The database pubs2 is READ_ONLY already: nothing to change");
    EXPECT_FALSE(AlterSentSince(clients, w, runs));
    EXPECT_EQ(readOnly->checkState(0), Qt::Checked);

    // Offline, cancelled while the ALTER waits; the server had taken the database offline after all.
    QTreeWidgetItem* offline = Item(w, "offline");
    offline->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(offline);
    dialogs_.Answer(DialogAnswer::No());  // WITH NO_WAIT
    runs = clients.Log().size();
    w.ListView1DblClick();
    QElapsedTimer t;
    t.start();
    while (!AlterSentSince(clients, w, runs) && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(w.RunActive());
    clients.SetScenario(Sql2012({"read only", "offline"}, state, "hang", {"offline", "read only"}));
    w.CancelRun();
    WaitIdle(w);
    EXPECT_EQ(offline->checkState(0), Qt::Checked);
    EXPECT_EQ(readOnly->checkState(0), Qt::Checked);
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
}

// SQL Server 2012: a cancel while the database's setting is read sends nothing and puts the box
// back; a second double-click meanwhile is refused.
TEST_F(DbOptionWindowTest, SqlServer2012StateReadCancelledSendsNothing) {
    data_.ServerTypeSlot = "SQL20120";
    clientstandin::StandinFixture clients(R"([osql]
match convert(nvarchar(128),name)
result name
row read only
[osql]
match select type,number
result type number
row D | 1024
row D2 | 8
[osql]
match sys.databases
hang
[osql]
| 
)");
    TFDBOption w("DBOption6");
    w.FormShow();
    WaitIdle(w);
    QTreeWidgetItem* readOnly = Item(w, "read only");
    ASSERT_NE(readOnly, nullptr);
    readOnly->setCheckState(0, Qt::Checked);
    w.ListView1->setCurrentItem(readOnly);
    const size_t runs = clients.Log().size();
    w.ListView1DblClick();
    QElapsedTimer t;
    t.start();
    while (clients.Log().size() <= runs && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(w.RunActive());
    w.ListView1DblClick();
    EXPECT_NE(dialogs_.Messages().back().find("still running"), std::string::npos)
        << dialogs_.Messages().back();
    w.CancelRun();
    WaitIdle(w);
    EXPECT_EQ(readOnly->checkState(0), Qt::Unchecked);
    for (const auto& rec : clients.Log()) {
        const auto script = rec.File(w.WorkSqlFile());
        EXPECT_FALSE(script && std::find(script->begin(), script->end(),
                                         "alter database pubs2 set READ_ONLY") != script->end());
    }
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
}

TEST_F(DbOptionWindowTest, ARunMeetsASecondRequestCancelCloseAndExit) {
    enum class End { Cancel, StubbornCancel, Close, Exit };
    // The stubborn client ends at its kill, 2 s after the stop: the run is not to be given up first.
    ScopedRunGiveUpGrace grace;
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        clientstandin::StandinFixture clients(end == End::StubbornCancel ? "[isql]\nhang stubborn\n"
                                                                         : "[isql]\nhang\n");
        QMdiArea area;
        area.show();
        auto* w = new TFDBOption("DBOption3");
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();  // the show starts the list
        QPointer<TFDBOption> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        PumpUntil([&] { return w->RunActive() && !clients.Log().empty(); });
        ASSERT_TRUE(w->RunActive());
        w->SBRefresh->setEnabled(true);
        w->SBRefreshClick();
        EXPECT_EQ(dialogs_.Messages().back(),
                  "The option list is still running; wait for it to end or cancel it.");
        if (end == End::Cancel || end == End::StubbornCancel) w->CancelRun();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->SBCancel->click();
            ASSERT_TRUE(alive);
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        const bool goes = end == End::Close || end == End::Exit;
        EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
        EXPECT_EQ(alive.isNull(), goes);
        if (!goes) {
            EXPECT_FALSE(w->RunActive());
            EXPECT_TRUE(w->SBRefresh->isEnabled());
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
    }
}

// SQL Server 2012: the ALTER a double-click sends meets a second request, the window's close and the
// workbench's while it lasts (its client ignoring the terminate): the second is refused and starts
// no client, the close asks and the window goes once the run has returned, no outcome is shown and
// the killed client leaves no worker behind.
TEST_F(DbOptionWindowTest, SqlServer2012ChangeMeetsASecondRequestCloseAndExit) {
    data_.ServerTypeSlot = "SQL20120";
    // The stubborn client ends at its kill, 2 s after the stop: the run is not to be given up first.
    ScopedRunGiveUpGrace grace;
    enum class End { Close, Exit };
    for (End end : {End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        clientstandin::StandinFixture clients(
            Sql2012({"read only", "dbo use only"},
                    "result recovery user_access state read_only\nrow FULL | MULTI_USER | ONLINE | 0",
                    "hang stubborn", {}));
        QMdiArea area;
        area.show();
        auto* w = new TFDBOption("DBOption7");
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();  // the show starts the list
        QPointer<TFDBOption> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        PumpUntil([&] { return !w->RunActive() && w->ListView1->topLevelItemCount() > 0; });
        QTreeWidgetItem* readOnly = Item(*w, "read only");
        ASSERT_NE(readOnly, nullptr);
        readOnly->setCheckState(0, Qt::Checked);
        w->ListView1->setCurrentItem(readOnly);
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::No());  // WITH NO_WAIT
        const size_t runs = clients.Log().size();
        w->ListView1DblClick();
        // The state read, then the change, whose client hangs.
        PumpUntil([&] { return clients.Log().size() >= runs + 2; });
        ASSERT_EQ(clients.Log().size(), runs + 2);
        ASSERT_TRUE(w->RunActive());
        w->ListView1DblClick();
        EXPECT_EQ(dialogs_.Messages().back(),
                  "The option change is still running; wait for it to end or cancel it.");
        w->SBRefresh->setEnabled(true);
        w->SBRefreshClick();
        EXPECT_NE(dialogs_.Messages().back().find("still running"), std::string::npos);
        const size_t shown = dialogs_.Messages().size();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->SBCancel->click();
            ASSERT_TRUE(alive);
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        EXPECT_TRUE(PumpUntil([&] { return frameAlive.isNull(); }));
        EXPECT_TRUE(alive.isNull());
        for (size_t i = shown; i < dialogs_.Messages().size(); ++i)
            EXPECT_EQ(dialogs_.Messages()[i].find("DBOption has been set"), std::string::npos);
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        EXPECT_EQ(clients.Log().size(), runs + 2);
        SetModuleWindowsClosing(false);
    }
}

}  // namespace
