// The global view window offscreen: a direct option run over two stand-in servers, a typed query
// confirmed before it runs everywhere, and a run that meets a second OK, Cancel, a close and the
// workbench's close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <functional>

#include "common/session/sessionrecord.h"
#include "crossserver/globviewwindow.h"
#include "platform/process/workers.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
#include "tests/support/sortwait.h"
#include "tests/support/tempdir.h"

namespace {

DataSourceEntry Entry(const std::string& server, const std::string& env) {
    DataSourceEntry e;
    e.server = server;
    e.key = server + "_DSN";
    e.login = "sa";
    e.password = "secret'1";
    e.envType = env;
    e.loginFlags = "NN";
    e.serverGroup = "SYBASE";
    e.version = "15.7";
    return e;
}

class GlobViewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "globview_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.ServerSlot = "S1";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "secret'1";
        data_.DatabaseSlot = "pubs2";
        data_.ServerTypeSlot = "SYB157";
        FData = &data_;
        params_.MDataSrc.Clear();
        for (const auto& e : {Entry("S1", "PROD"), Entry("S2", "PROD"), Entry("S3", "DEV")})
            AppendDataSourceEntry(params_.MDataSrc, e);
        FParams = &params_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    static void Pick(TFGlobView& w, const std::string& env, const std::string& option) {
        w.CBEnvType->setEditText(QString::fromStdString(env));
        w.CBSelect->setEditText(QString::fromStdString(option));
    }
    // A typed query over every database of the environment, set up in the shown window.
    static void TypeOverEveryDatabase(TFGlobView& w, const std::string& env, const std::string& query) {
        w.show();
        Pick(w, env, "Query");
        w.REQuery->setPlainText(QString::fromStdString(query));
        ASSERT_TRUE(w.CBoxAllDBs->isVisible());
        w.CBoxAllDBs->setChecked(true);
    }
    static void WaitIdle(TFGlobView& w) {
        QElapsedTimer t;
        t.start();
        // Bounded well above a loaded sanitizer build's pace: only a run that never ends reaches it.
        while (w.RunActive() && t.elapsed() < 90000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    enum class End { Cancel, StubbornCancel, Close, Exit };
    // Starts a run with `start` against clients that never answer, tries `during` while it lasts,
    // then ends it as `end` says: after a cancel the window is usable (`after`), a close takes it.
    // `clientsStarted`: how many clients the run starts; `during` must start none. `scenario`, when
    // given, plays the servers instead.
    void EndWhileRunning(End end, size_t clientsStarted, const std::function<void(TFGlobView&)>& start,
                         const std::function<void(TFGlobView&)>& during,
                         const std::function<void(TFGlobView&)>& after, const std::string& scenario = {}) {
        SCOPED_TRACE(static_cast<int>(end));
        clientstandin::StandinFixture clients(!scenario.empty()            ? scenario
                                              : end == End::StubbornCancel ? "[isql]\nhang stubborn\n"
                                                                           : "[isql]\nhang\n");
        // The stubborn client ends at its kill, 2 s after the stop: the run is not to be given up first.
        ScopedRunGiveUpGrace grace;
        QMdiArea area;
        area.show();
        auto* w = new TFGlobView("GlobView3");
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QPointer<TFGlobView> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        start(*w);
        ASSERT_TRUE(w->RunActive());
        PumpUntil([&] { return clients.Log().size() >= clientsStarted; });
        during(*w);
        EXPECT_EQ(clients.Log().size(), clientsStarted);
        if (end == End::Cancel || end == End::StubbornCancel) w->SBCancel->click();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
            ASSERT_TRUE(alive);
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        const bool goes = end == End::Close || end == End::Exit;
        EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
        EXPECT_EQ(alive.isNull(), goes);
        if (!goes) {
            EXPECT_FALSE(w->RunActive());
            after(*w);
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
    }
    TempDir dir_{"velmora-globview-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
};

TEST_F(GlobViewWindowTest, ADirectOptionOverAnEnvironment) {
    clientstandin::StandinFixture clients(
        "[isql]\nresult locks config_value:n run_value:n\nrow number of locks | 5000 | 5000\n");
    TFGlobView w("GlobView1");
    Pick(w, "PROD", "Lock");
    EXPECT_FALSE(w.SBOK->isEnabled());
    Pick(w, "PROD", "Locks");
    ASSERT_TRUE(w.SBOK->isEnabled());
    w.SBOK->click();
    EXPECT_FALSE(w.CBSelect->isEnabled());
    WaitIdle(w);
    const StringGrid& g = w.SG8->Grid();
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(0, 0) + "|" + g.Cells(1, 0) + "|" + g.Cells(2, 0), "Sr#|Server|locks");
    EXPECT_EQ(g.Cells(1, 2), "S2");
    EXPECT_EQ(g.Cells(1, 3), "*** Total *** ");
    EXPECT_EQ(g.Cells(3, 3), "10000");
    EXPECT_TRUE(w.CBSelect->isEnabled());
    EXPECT_TRUE(w.SBOK->isEnabled());
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& rec : log) {
        EXPECT_EQ(rec.passwordFrom, "stdin");
        // Not asked per database: the session's database may be missing on the other server.
        const auto script = rec.File(".sql");
        ASSERT_TRUE(script.has_value());
        EXPECT_EQ(script->front(), "use master");
    }
}

// One server never answers: the other servers' rows are in the grid while it runs (long before the
// client's time-out), the status line names the one still running, and Cancel keeps the rows, in
// registered order.
TEST_F(GlobViewWindowTest, AnswersAreShownWhileOneServerNeverAnswers) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch neverpw\nhang\n"
        "[isql]\nresult locks config_value:n run_value:n\nrow number of locks | 5000 | 5000\n");
    params_.MDataSrc.Clear();
    DataSourceEntry hung = Entry("S1", "PROD");
    hung.password = "neverpw";
    for (const auto& e : {hung, Entry("S2", "PROD"), Entry("S3", "PROD")})
        AppendDataSourceEntry(params_.MDataSrc, e);
    TFGlobView w("GlobView4");
    Pick(w, "PROD", "Locks");
    w.SBOK->click();
    const StringGrid& g = w.SG8->Grid();
    auto servers = [&g] {
        std::vector<std::string> s;
        for (int r = 1; r < g.RowCount(); ++r) s.push_back(g.Cells(1, r));
        std::sort(s.begin(), s.end());
        return s;
    };
    PumpUntil([&] { return servers() == std::vector<std::string>{"S2", "S3"}; });
    ASSERT_EQ(servers(), (std::vector<std::string>{"S2", "S3"}));
    EXPECT_TRUE(w.RunActive());
    EXPECT_EQ(g.Cells(0, 0) + "|" + g.Cells(1, 0) + "|" + g.Cells(2, 0), "Sr#|Server|locks");
    EXPECT_EQ(g.Cells(0, 1) + "|" + g.Cells(0, 2), "1|2");
    EXPECT_EQ(w.LStatus->text().toStdString(), "Running: S1");
    w.SBCancel->click();
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive());
    EXPECT_EQ(g.Cells(1, 1) + "|" + g.Cells(1, 2), "S2|S3");
    EXPECT_EQ(w.LStatus->text().toStdString(), "");
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
}

TEST_F(GlobViewWindowTest, ATypedQueryAsksBeforeRunningOnSeveralServers) {
    clientstandin::StandinFixture clients("[isql]\nresult n:n\nrow 1\n");
    TFGlobView w("GlobView2");
    Pick(w, "ALL", "Query");
    ASSERT_TRUE(w.REQuery->isVisible() || !w.isVisible());
    w.REQuery->setPlainText("select n=1");
    ASSERT_TRUE(w.SBOK->isEnabled());
    dialogs_.Answer(DialogAnswer::No());
    w.SBOK->click();
    EXPECT_EQ(dialogs_.Last().text, "Run the typed query on 3 servers of environment ALL ?");
    EXPECT_TRUE(clients.Log().empty());
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive()) << "the run did not end";
    // Per server the typed query's database switch alone, then the query.
    std::vector<std::vector<std::string>> scripts;
    for (const clientstandin::LogRecord& run : clients.Log())
        if (run.files.size() == 1) scripts.push_back(run.files[0].second);
    std::sort(scripts.begin(), scripts.end());
    const std::vector<std::string> use = {"use pubs2", "go"},
                                   query = {"use pubs2", "go", "select n=1", "go"};
    EXPECT_EQ(scripts, (std::vector<std::vector<std::string>>{use, use, use, query, query, query}));
    EXPECT_EQ(w.SG8->Grid().RowCount(), 4);
}

// A typed query over every database asks first whatever the number of servers, naming each
// server's databases (master and model among them), and runs in exactly those: No runs nothing.
TEST_F(GlobViewWindowTest, ATypedQueryOverEveryDatabaseNamesTheDatabasesFirst) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch sysdatabases\nresult dbname\nrow master\nrow model\nrow sales\n"
        "[isql]\nresult n:n\nrow 1\n");
    TFGlobView w("GlobView2");
    TypeOverEveryDatabase(w, "DEV", "delete from audit_log where logged < '20240101'");
    auto queries = [&] {
        std::vector<std::string> uses;
        for (const clientstandin::LogRecord& run : clients.Log())
            for (const auto& [name, lines] : run.files)
                if (lines.size() > 2 && lines[2].rfind("delete from audit_log", 0) == 0)
                    uses.push_back(lines[0]);
        std::sort(uses.begin(), uses.end());
        return uses;
    };
    dialogs_.Answer(DialogAnswer::No());
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive());
    EXPECT_EQ(dialogs_.Last().text,
              "Run the typed query in every database, 3 in all, of 1 server of environment DEV ?\n"
              "S3: master, model, sales");
    EXPECT_TRUE(queries().empty());
    const size_t read = clients.Log().size();
    EXPECT_EQ(read, 1u);

    dialogs_.Answer(DialogAnswer::Yes());
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive());
    EXPECT_EQ(queries(), (std::vector<std::string>{"use master", "use model", "use sales"}));
    // The run took the databases the question named: no second list was read for it.
    size_t lists = 0;
    for (const clientstandin::LogRecord& run : clients.Log())
        for (const auto& [name, lines] : run.files)
            for (const std::string& l : lines) lists += l.find("sysdatabases") != std::string::npos;
    EXPECT_EQ(lists, 2u);
}

// Over several servers the question names each server's databases, and the one whose list could not
// be read: the query runs on the others only.
TEST_F(GlobViewWindowTest, ATypedQueryOverEveryDatabaseSkipsAServerWhoseDatabasesAreUnread) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch refusedpw\nmsg 229 14 5 SELECT permission denied on object 'sysdatabases'.\nexit 1\n"
        "[isql]\nmatch sysdatabases\nresult dbname\nrow master\nrow sales\n"
        "[isql]\nresult n:n\nrow 1\n");
    params_.MDataSrc.Clear();
    DataSourceEntry refused = Entry("S1", "PROD");
    refused.password = "refusedpw";
    for (const auto& e : {refused, Entry("S2", "PROD")}) AppendDataSourceEntry(params_.MDataSrc, e);
    TFGlobView w("GlobView5");
    TypeOverEveryDatabase(w, "PROD", "update t set a = 1");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive());
    EXPECT_EQ(dialogs_.Last().text,
              "Run the typed query in every database, 2 in all, of 1 server of environment PROD ?\n"
              "S2: master, sales\nNot run where the databases could not be read: S1");
    size_t updates = 0;
    for (const clientstandin::LogRecord& run : clients.Log())
        for (const auto& [name, lines] : run.files)
            for (const std::string& l : lines) updates += l == "update t set a = 1";
    EXPECT_EQ(updates, 2u);
}

TEST_F(GlobViewWindowTest, ARunMeetsSecondOkCancelCloseAndExit) {
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        EndWhileRunning(
            end, 2,
            [](TFGlobView& w) {
                Pick(w, "PROD", "Locks");
                w.SBOK->click();
            },
            [this](TFGlobView& w) {
                // The panel is held: no option change, no second OK.
                EXPECT_FALSE(w.SBOK->isEnabled());
                Pick(w, "PROD", "Devices");
                EXPECT_EQ(w.AppliedOption(), "Locks");
                w.SBOKClick();
                EXPECT_EQ(dialogs_.Messages().back(),
                          "The global view is still running; wait for it to end or cancel it.");
            },
            [](TFGlobView& w) {
                EXPECT_TRUE(w.SBOK->isEnabled());
                EXPECT_TRUE(w.CBSelect->isEnabled());
            });
    }
}

// The databases read before a typed query over every database, from servers that do not answer: a
// second OK, Cancel (also ignored by the client), a close and the workbench's close. Nothing is asked
// and the query runs nowhere.
TEST_F(GlobViewWindowTest, ReadingTheDatabasesMeetsSecondOkCancelCloseAndExit) {
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        EndWhileRunning(
            end, 2,
            [](TFGlobView& w) {
                TypeOverEveryDatabase(w, "PROD", "delete from audit_log");
                w.SBOK->click();
            },
            [this](TFGlobView& w) {
                EXPECT_FALSE(w.SBOK->isEnabled());
                w.SBOKClick();
                EXPECT_EQ(dialogs_.Messages().back(),
                          "The global view is still running; wait for it to end or cancel it.");
            },
            [this](TFGlobView& w) {
                EXPECT_TRUE(w.SBOK->isEnabled());
                for (const AskedDialog& asked : dialogs_.Asked())
                    EXPECT_EQ(asked.text.find("Run the typed query"), std::string::npos) << asked.text;
            });
    }
}

// A list read that the server does not answer: a second request, Cancel (also ignored by the
// client), a close and the workbench's close.
TEST_F(GlobViewWindowTest, AListReadMeetsCancelCloseAndExit) {
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        EndWhileRunning(
            end, 1,
            [](TFGlobView& w) {
                Pick(w, "PROD", "Table");
                w.CBOwnerDropDown();
            },
            [](TFGlobView& w) {
                EXPECT_FALSE(w.CBOwner->isEnabled());
                w.CBOwner->setEditText("dbo");
                w.CBOwnerChange();
                w.SBOKClick();
            },
            [](TFGlobView& w) {
                EXPECT_TRUE(w.CBOwner->isEnabled());
                EXPECT_EQ(w.CBOwner->count(), 0);
            });
    }
}

// Every line the stand-ins read from their input files.
std::vector<std::string> ScriptLines(const clientstandin::StandinFixture& fx) {
    std::vector<std::string> lines;
    for (const auto& rec : fx.Log())
        for (const auto& f : rec.files) lines.insert(lines.end(), f.second.begin(), f.second.end());
    return lines;
}

std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

// An object option: the owners and objects come from the session's server, the chosen object's
// query runs on every server, in the session's database.
TEST_F(GlobViewWindowTest, OwnerObjectAndTheObjectsQuery) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch user_name(o.uid) from sysobjects\nresult owner\nrow dbo\nrow o'brien\n"
        "[isql]\nmatch and user_name(uid)='o''brien'\nresult name\nrow titles\nrow authors\n"
        "[isql]\nmatch and name ='titles'\nresult table\nrow titles\n");
    TFGlobView w("GlobView4");
    Pick(w, "PROD", "Table");
    EXPECT_TRUE(w.CBOwner->isEnabled());
    EXPECT_FALSE(w.SBOK->isEnabled());
    w.CBOwnerDropDown();
    WaitIdle(w);
    EXPECT_EQ(Items(*w.CBOwner), (std::vector<std::string>{"dbo", "o'brien"}));
    // The list is read once per option.
    w.CBOwnerDropDown();
    WaitIdle(w);
    EXPECT_EQ(clients.Log().size(), 1u);
    w.CBOwner->setEditText("o'brien");
    w.CBOwnerChange();
    WaitIdle(w);
    EXPECT_EQ(Items(*w.CBObject), (std::vector<std::string>{"authors", "titles"}));
    EXPECT_TRUE(w.CBObject->isEnabled());
    // Leaving the box empty asks for a name; OK stays off.
    w.CBObjectChange(true);
    EXPECT_EQ(dialogs_.Last().text, "Please select object name ");
    EXPECT_FALSE(w.SBOK->isEnabled());
    w.CBObject->setEditText("titles");
    ASSERT_TRUE(w.SBOK->isEnabled());
    w.SBOK->click();
    WaitIdle(w);
    const StringGrid& g = w.SG8->Grid();
    ASSERT_EQ(g.RowCount(), 3);  // two servers, no total row
    EXPECT_EQ(g.Cells(1, 2) + "|" + g.Cells(2, 2), "S2|titles");
    EXPECT_TRUE(w.CBObject->isEnabled());
    const auto lines = ScriptLines(clients);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "select name from pubs2..sysobjects "
                        "where type = 'U'"),
              lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "and name ='titles'"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "use pubs2"), 3);
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        w.resize(736, 480);
        w.show();
        QApplication::processEvents();
        w.grab().save(QString(shots) + "/globview-object.png");
    }
    // A new option discards the object and its query.
    Pick(w, "PROD", "Login");
    EXPECT_EQ(w.CBObject->currentText().toStdString(), "");
    EXPECT_FALSE(w.SBOK->isEnabled());
}

// A mixed environment: each server's script names the databases as its own registered version reads
// them, whatever the session's server is.
TEST_F(GlobViewWindowTest, EachServerNamesTheDatabaseForItsOwnVersion) {
    params_.MDataSrc.Clear();
    DataSourceEntry old = Entry("S2", "PROD");
    old.version = "12.5.4";
    for (const auto& e : {Entry("S1", "PROD"), old}) AppendDataSourceEntry(params_.MDataSrc, e);
    data_.DatabaseSlot = "Sales-2024";
    clientstandin::StandinFixture clients("[isql]\nresult dbowner\nrow sa\n");
    TFGlobView w("GlobView5");
    Pick(w, "PROD", "DBOwner");
    w.CBObject->setEditText("Sales-2024");
    ASSERT_TRUE(w.SBOK->isEnabled());
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_EQ(clients.Log().size(), 2u);
    for (const auto& rec : clients.Log()) {
        const bool s2 = std::find(rec.args.begin(), rec.args.end(), "-SS2") != rec.args.end();
        SCOPED_TRACE(s2 ? "S2" : "S1");
        ASSERT_EQ(rec.files.size(), 1u);
        const std::vector<std::string>& lines = rec.files.front().second;
        using Lines = std::vector<std::string>;
        const Lines head =
            s2 ? Lines{"set quoted_identifier on",
                       "go",
                       "use \"Sales-2024\"",
                       "go",
                       "set quoted_identifier off",
                       "go",
                       "set quoted_identifier on",
                       "go",
                       "select distinct 'dbowner'=suser_name(a.altsuid) ",
                       "from \"Sales-2024\"..sysalternates a, master..sysdatabases d"}
               : Lines{"use [Sales-2024]", "go", "select distinct 'dbowner'=suser_name(a.altsuid) ",
                       "from [Sales-2024]..sysalternates a, master..sysdatabases d"};
        ASSERT_GE(lines.size(), head.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + head.size()), head);
    }
}

// The lists read on the session's own server name its database for the session's version.
TEST_F(GlobViewWindowTest, TheSessionsListsNameTheDatabaseForItsVersion) {
    data_.ServerTypeSlot = "SYB125";
    data_.DatabaseSlot = "Sales-2024";
    clientstandin::StandinFixture clients("[isql]\nresult owner\nrow dbo\n");
    TFGlobView w("GlobView6");
    Pick(w, "PROD", "Table");
    w.CBOwnerDropDown();
    WaitIdle(w);
    const auto lines = ScriptLines(clients);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"set quoted_identifier on", "go", "use \"Sales-2024\"", "go"}));
}

// An option without owners lists its objects when the box first drops down.
TEST_F(GlobViewWindowTest, ObjectListOfAnOptionWithoutOwners) {
    clientstandin::StandinFixture clients("[isql]\nmatch syslogins\nresult name\nrow sa\nrow probe\n");
    TFGlobView w("GlobView5");
    Pick(w, "PROD", "Login");
    ASSERT_TRUE(w.CBObject->isEnabled());
    w.CBObject->OnDropDown();
    WaitIdle(w);
    EXPECT_EQ(Items(*w.CBObject), (std::vector<std::string>{"probe", "sa"}));
}

// Every row of the grid, its cells joined by "|".
std::vector<std::string> GridRows(const StringGrid& g) {
    std::vector<std::string> rows;
    for (int r = 0; r < g.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < g.ColCount(); ++c) line += (c ? "|" : "") + g.Cells(c, r);
        rows.push_back(line);
    }
    return rows;
}

// The end's layout, built on the worker: at least 2 x 2, " " where a row lacks a cell, the total row
// when asked (its number cell empty), each column as wide as its widest cell at 8 pixels a
// character plus 5.
TEST(GlobViewLayout, TheEndsGridAsShown) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> merged;
        bool total;
        std::vector<std::string> rows;
        std::vector<int> widths;
    };
    const std::vector<Case> cases = {
        {"nothing answered", {}, false, {" | ", " | "}, {13, 13}},
        {"nothing answered, with the total", {}, true, {" | ", "|*** Total *** "}, {13, 117}},
        {"titles alone", {{"Sr#", "Server", "n"}}, false, {"Sr#|Server|n", " | | "}, {29, 53, 13}},
        {"rows shorter and longer than the titles",
         {{"Sr#", "Server", "n"}, {"1", "S'1 \"x\"", "NULL", "7"}, {"2", "S2"}},
         true,
         {"Sr#|Server|n| ", "1|S'1 \"x\"|NULL|7", "2|S2| | ", "|*** Total *** |0|7"},
         {29, 117, 37, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalViewGrid merged;
        merged.rows = c.merged;
        StringGrid out(2, 2);
        LayOutGlobalViewGrid(std::move(merged), c.total, out);
        EXPECT_EQ(GridRows(out), c.rows);
        // The total row is known by its mark alone, and only it.
        for (int r = 0; r < out.RowCount(); ++r)
            EXPECT_EQ(IsGlobalViewTotalRow(out, r), c.total && r == out.RowCount() - 1) << r;
        std::vector<int> widths;
        for (int col = 0; col < out.ColCount(); ++col) widths.push_back(out.ColWidths(col));
        EXPECT_EQ(widths, c.widths);
    }
}

// A run given up after a Cancel may still bring answers while the next run goes on: only the run
// shown is taken, whatever came first.
TEST(GlobViewOutbox, TakesTheAnswersOfTheRunShownAlone) {
    GlobalViewOutbox box;
    auto answer = [](const std::string& server) {
        GlobalViewProgress p;
        p.rows = {{"1", server}};
        return p;
    };
    box.SetRun(1);
    box.AddProgress(1, answer("S1"));
    box.AddProgress(2, answer("T1"));  // the next run's worker may be quicker than its window
    box.SetRun(2);
    box.AddProgress(1, answer("S2"));
    box.AddProgress(2, answer("T2"));
    std::vector<std::string> taken;
    for (const GlobalViewProgress& p : box.TakeProgress()) taken.push_back(p.rows.at(0).at(1));
    EXPECT_EQ(taken, (std::vector<std::string>{"T1", "T2"}));
    EXPECT_TRUE(box.TakeProgress().empty());
}

// The first registered server (a long name with quotes) answers last: its client waits at a gate the
// test opens once the other two servers' rows are shown. The end shows the grid as it always has, in
// registered order with the total and the NULL as the server wrote it, and writes on the UI thread
// no more rows than the last answer brought (its titles and its row): the rows already shown are not
// written again.
class GlobViewGatedTest : public GlobViewWindowTest {
  protected:
    static constexpr int kRows = 30;  // rows of each server past the gate
    static std::string LongName() { return "SRV_O'BRIEN_\"EU\"_PRODUCTION_LONDON_DATACENTRE_0001"; }
    static std::string Scenario() {
        std::string s =
            "[isql]\nmatch gatepw\ngather late 2 first\nresult locks config_value:n run_value:n\n"
            "row number of locks | 7 | NULL\n[isql]\nresult locks config_value:n run_value:n\n";
        for (int i = 1; i <= kRows; ++i) s += "row lock " + std::to_string(i) + " | " + std::to_string(i) + " | 5000\n";
        return s;
    }
    void Register() {
        params_.MDataSrc.Clear();
        DataSourceEntry gated = Entry(LongName(), "PROD");
        gated.password = "gatepw";
        for (const auto& e : {gated, Entry("S2", "PROD"), Entry("S3", "PROD")})
            AppendDataSourceEntry(params_.MDataSrc, e);
    }
    // Starts the run and waits until the two servers past the gate are shown.
    static void StartAndWaitForTheOthers(TFGlobView& w) {
        Pick(w, "PROD", "Locks");
        w.SBOK->click();
        QElapsedTimer t;
        t.start();
        while (w.SG8->Grid().RowCount() < 2 * kRows + 1 && t.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Rows of S2 and S3 as the end numbers them, from `first` on.
    static std::vector<std::string> OtherRows(int first) {
        std::vector<std::string> rows;
        for (const char* server : {"S2", "S3"})
            for (int i = 1; i <= kRows; ++i)
                rows.push_back(std::to_string(first++) + "|" + server + "|lock " + std::to_string(i) + "|" +
                               std::to_string(i) + "|5000");
        return rows;
    }
};

TEST_F(GlobViewGatedTest, ServersAnsweringOutOfOrderEndInRegisteredOrder) {
    clientstandin::StandinFixture clients(Scenario());
    Register();
    TFGlobView w("GlobView8");
    StartAndWaitForTheOthers(w);
    const StringGrid& g = w.SG8->Grid();
    ASSERT_EQ(g.RowCount(), 2 * kRows + 1);
    ASSERT_TRUE(w.RunActive());
    // Shown as they answered: the first server's row is not among them yet.
    EXPECT_TRUE(g.Cells(1, 1) == "S2" || g.Cells(1, 1) == "S3") << g.Cells(1, 1);
    const std::size_t writes = g.RowWrites();
    std::ofstream(clients.Path("gather-late.2")) << "the test\n";
    WaitIdle(w);
    ASSERT_FALSE(w.RunActive());
    std::vector<std::string> want = {"Sr#|Server|locks|config_value|run_value",
                                     "1|" + LongName() + "|number of locks|7|NULL"};
    for (const std::string& row : OtherRows(2)) want.push_back(row);
    // 7 + twice 1..30; the NULL is no number.
    want.push_back("|*** Total *** |0|937|300000");
    EXPECT_EQ(GridRows(g), want);
    for (int c = 0; c < g.ColCount(); ++c) {
        size_t widest = 0;
        for (int r = 0; r < g.RowCount(); ++r) widest = std::max(widest, g.Cells(c, r).size());
        EXPECT_EQ(g.ColWidths(c), static_cast<int>(widest) * 8 + 5) << c;
    }
    EXPECT_LE(g.RowWrites() - writes, 2u);
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
}

// Cancel and a close while the first server waits at its gate and the others' rows are shown: a
// Cancel keeps those rows in registered order, numbered anew, without the total and without writing
// them again; a close takes the window.
TEST_F(GlobViewGatedTest, CancelOrCloseWhileRowsAreShown) {
    for (End end : {End::Cancel, End::Close}) {
        std::size_t writes = 0;
        EndWhileRunning(
            end, 3,
            [this](TFGlobView& w) {
                Register();
                StartAndWaitForTheOthers(w);
            },
            [&writes](TFGlobView& w) {
                ASSERT_EQ(w.SG8->Grid().RowCount(), 2 * kRows + 1);
                writes = w.SG8->Grid().RowWrites();
            },
            [&writes](TFGlobView& w) {
                std::vector<std::string> want = {"Sr#|Server|locks|config_value|run_value"};
                for (const std::string& row : OtherRows(1)) want.push_back(row);
                EXPECT_EQ(GridRows(w.SG8->Grid()), want);
                EXPECT_LE(w.SG8->Grid().RowWrites() - writes, 1u);
                EXPECT_TRUE(w.SBOK->isEnabled());
            },
            Scenario());
    }
}

// A server answering far more rows than a turn of the event loop takes, while the first server waits
// at its gate: the views hear of them in changes of at most kGlobalViewRowsPerTurn rows (and the
// titles), the window answering between them; the end shows every row with the total.
TEST_F(GlobViewGatedTest, ManyRowsAreShownOverSeveralTurns) {
    const int rows = 2 * static_cast<int>(kGlobalViewRowsPerTurn) + 500;
    std::string scenario =
        "[isql]\nmatch gatepw\ngather late 2 first\nresult locks config_value:n run_value:n\n"
        "row number of locks | 7 | NULL\n[isql]\nresult locks config_value:n run_value:n\n";
    for (int i = 1; i <= rows; ++i) scenario += "row lock " + std::to_string(i) + " | 1 | 2\n";
    clientstandin::StandinFixture clients(scenario);
    params_.MDataSrc.Clear();
    DataSourceEntry gated = Entry("S1", "PROD");
    gated.password = "gatepw";
    for (const auto& e : {gated, Entry("S2", "PROD")}) AppendDataSourceEntry(params_.MDataSrc, e);
    TFGlobView w("GlobView10");
    struct Spans : StringGridListener {
        const TFGlobView* window = nullptr;
        int widest = 0, changes = 0;
        void GridCellsChanged(int, int row0, int, int row1) override {
            if (!window->RunActive()) return;  // the end swaps the whole grid in
            widest = std::max(widest, row1 - row0 + 1);
            ++changes;
        }
        void GridCountsChanged(int, int) override {}
        void GridLookChanged() override {}
    } spans;
    spans.window = &w;
    StringGrid& g = w.SG8->Grid();
    g.AddListener(&spans);
    Pick(w, "PROD", "Locks");
    w.SBOK->click();
    QElapsedTimer t;
    t.start();
    while (g.RowCount() < rows + 1 && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(g.RowCount(), rows + 1);
    ASSERT_TRUE(w.RunActive());
    EXPECT_EQ(g.Cells(2, rows), "lock " + std::to_string(rows));
    EXPECT_LE(spans.widest, static_cast<int>(kGlobalViewRowsPerTurn) + 1);
    EXPECT_GE(spans.changes, 3);
    std::ofstream(clients.Path("gather-late.2")) << "the test\n";
    WaitIdle(w);
    g.RemoveListener(&spans);
    ASSERT_EQ(g.RowCount(), rows + 3);
    EXPECT_EQ(g.Rows(1), (std::vector<std::string>{"1", "S1", "number of locks", "7", "NULL"}));
    EXPECT_EQ(g.Rows(rows + 1), (std::vector<std::string>{std::to_string(rows + 1), "S2", "lock " + std::to_string(rows), "1", "2"}));
    EXPECT_EQ(g.Rows(rows + 2),
              (std::vector<std::string>{"", "*** Total *** ", "0", std::to_string(rows + 7), std::to_string(2 * rows)}));
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
}

// The grid: a title double-click sorts (ascending, then descending), the run's total row staying
// last; a data double-click frees or fixes the title row; the column total adds every number below
// the title but the run's own total, which would count each one twice.
TEST_F(GlobViewWindowTest, SortAndColumnTotal) {
    clientstandin::StandinFixture clients(
        "[isql]\nresult locks config_value:n run_value:n\nrow number of locks | 0.1 | 4000\n");
    TFGlobView w("GlobView6");
    Pick(w, "PROD", "Locks");
    w.SBOK->click();
    WaitIdle(w);
    StringGrid& g = w.SG8->Grid();
    ASSERT_EQ(g.RowCount(), 4);
    ASSERT_EQ(g.Cells(1, 3), "*** Total *** ");
    // The total adds the fractions too.
    EXPECT_EQ(g.Cells(3, 3), "0.2");
    EXPECT_EQ(g.Cells(4, 3), "8000");
    for (const int col : {1, 4, 1, 1}) {
        w.SG8SelectCell(col, 0);
        w.SG8DblClick();
        ASSERT_TRUE(SortEnded(w));
        EXPECT_EQ(g.Cells(1, 3), "*** Total *** ") << col;
        EXPECT_EQ(g.Cells(0, 3), "") << col;
        EXPECT_TRUE(IsGlobalViewTotalRow(g, 3)) << col;
        EXPECT_NE(g.Cells(1, 1), "*** Total *** ") << col;
    }
    // Descending by server now.
    EXPECT_EQ(g.Cells(1, 1), "S2");
    EXPECT_EQ(g.Cells(0, 1), "1");
    w.SG8SelectCell(4, 0);
    w.ComputeTotalClick();
    EXPECT_EQ(dialogs_.Last().text, "8000");
    w.SG8SelectCell(3, 0);
    w.ComputeTotalClick();
    EXPECT_EQ(dialogs_.Last().text, "0.2");
    w.SG8SelectCell(2, 2);
    w.SG8DblClick();
    EXPECT_EQ(g.FixedRows(), 0);
}

// The grid's painting, read from the window as drawn: the title of the selected column is green,
// other titles button-coloured; the selected row and rows the view draws selected are highlighted.
TEST_F(GlobViewWindowTest, SelectedTitleGreenAndMarkedRows) {
    clientstandin::StandinFixture clients(
        "[isql]\nresult locks config_value:n run_value:n\nrow number of locks | 0.1 | 5000\n");
    TFGlobView w("GlobView7");
    w.resize(736, 480);
    w.show();
    Pick(w, "PROD", "Locks");
    w.SBOK->click();
    WaitIdle(w);
    ASSERT_EQ(w.SG8->Grid().RowCount(), 4);
    const QColor green(0, 128, 0);
    const QPalette palette = w.SG8->palette();
    auto colour = [&](const QImage& shot, int col, int row) {
        const QRect cell = w.SG8->visualRect(w.SG8->Model()->index(row, col));
        // Inside the frame, above the vertically centred text.
        const QPoint at = w.SG8->viewport()->mapTo(w.SG8, QPoint(cell.right() - 3, cell.top() + 3));
        return shot.pixelColor(at);
    };
    struct Case {
        int selectCol, selectRow;
        GridRect viewSelection;  // rows the view draws selected, besides the selected cell's
        std::vector<std::pair<QPoint, QColor>> expected;  // (column, row) -> colour
    };
    const QColor face = palette.color(QPalette::Button);
    const QColor marked = palette.color(QPalette::Highlight);
    const QColor plain = palette.color(QPalette::Base);
    const std::vector<Case> cases = {
        {2, 0, {}, {{{2, 0}, green}, {{1, 0}, face}, {{3, 0}, face}, {{0, 1}, face}, {{2, 1}, plain}}},
        {3, 2, {}, {{{3, 0}, green}, {{2, 0}, face}, {{1, 2}, marked}, {{3, 2}, marked}, {{1, 1}, plain}}},
        {1, 1, {1, 3, 3, 3}, {{{1, 0}, green}, {{2, 1}, marked}, {{2, 3}, marked}, {{2, 2}, plain}}},
        // Column 0 never turns green, nor does a data column before a cell was selected.
        {0, 0, {}, {{{0, 0}, face}, {{1, 0}, face}, {{1, 1}, plain}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectCol) + "," + std::to_string(c.selectRow));
        w.SG8->clearSelection();
        if (c.viewSelection.Left >= 0) w.SG8->SetSelection(c.viewSelection);
        w.SG8SelectCell(c.selectCol, c.selectRow);
        QApplication::processEvents();
        const QImage shot = w.SG8->grab().toImage();
        for (const auto& [cell, want] : c.expected)
            EXPECT_EQ(colour(shot, cell.x(), cell.y()), want) << cell.x() << "," << cell.y();
    }
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        w.SG8SelectCell(2, 2);
        QApplication::processEvents();
        w.grab().save(QString(shots) + "/globview-grid.png");
    }
}

}  // namespace
