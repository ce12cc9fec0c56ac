// The object action window on the offscreen platform with the client stand-ins as the servers'
// clients and the stub ODBC driver for table loads; the table loader on a real SQLite database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "explorer/core.h"
#include "explorer/popup.h"
#include "explorer/popupactions.h"
#include "explorer/tableload.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/stepgate.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "explorer_popup_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// Runs the event loop, deferred deletes included, until `done` (false after `limit`).
bool Spin(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > limit) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool HasMessage(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

class PopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        ClearCommandFiles();
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
        data_.AseDriverSlot = "Adaptive Server Enterprise";
        data_.LoginTimeout = 10;
        params_.MDataSrc.Clear();
        FData = &data_;
        FParams = &params_;
        SetAppDialogs(&dialogs_);
        Register("ASE1", "SYBASE", "Y", "N");
    }
    void TearDown() override {
        popup_.reset();
        // Runs given up by a test end before its folder goes.
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(10)));
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
        ClearCommandFiles();
    }
    void Register(const std::string& name, const std::string& group, const std::string& autoConnect,
                  const std::string& confirm, const std::string& password = "pw") {
        DataSourceEntry e;
        e.server = name + "SRV";
        e.key = DataSourceKey(name);
        e.login = "sa";
        e.password = password;
        e.envType = "DEV";
        e.autoConnect = autoConnect;
        e.confirmAction = confirm;
        e.loginFlags = "NN";
        e.serverGroup = group;
        e.version = "15.7";
        e.host = "hosta";
        e.port = "5000";
        AppendDataSourceEntry(params_.MDataSrc, e);
    }
    // One request record per object name.
    void Request(const std::string& action, const std::string& type, const Lines& names,
                 const std::string& kind = "", const std::string& owner = "dbo",
                 const std::string& server = "ASE1", const std::string& version = "157") {
        Lines lines;
        for (const std::string& n : names)
            for (const std::string& l :
                 Lines{action, n, owner, "xxx", type, server, "pubs2", "", kind, "sa", version})
                lines.push_back(l);
        ASSERT_TRUE(WriteTextLines(dir_ / "popup9", lines).ok());
    }
    TFPopup& Open() {
        popup_ = std::make_unique<TFPopup>("Popup1");
        popup_->FormShow();
        return *popup_;
    }
    std::string View() { return popup_->RE3->toPlainText().toStdString(); }
    // The object window loading pubs2's dbo.emp (id, the text column note, name) of the stub's `rows`
    // lines; `clients` answers the column read.
    TFPopup& OpenLoadedEmp(odbcstub::StubFixture& stub,
                           std::unique_ptr<clientstandin::StandinFixture>& clients,
                           const std::string& rows) {
        stub.WriteScript(
            "match regex ^select \\* from\n"
            "  columns id INT | note text:LONGVARCHAR | name VARCHAR(20)\n" +
            rows + "end\n");
        clients = std::make_unique<clientstandin::StandinFixture>(
            "[isql]\nresult c t n\nrow id | int | 1\nrow note | text | 2\nrow name | varchar | 3\n");
        data_.DsnKeySlot = "ASE1_DSN";
        data_.AutoConnectSlot = "Y";
        Request("open", "SYB", {"dbo.emp"}, "table", "pubs2");
        TFPopup& p = Open();
        p.Timer1STimer();
        return p;
    }
    // A window as the main window keeps one: deleted when it closes.
    QPointer<TFPopup> OpenDeletedOnClose(const std::string& key = "Popup1") {
        auto* p = new TFPopup(key);
        p->setAttribute(Qt::WA_DeleteOnClose);
        p->FormShow();
        return p;
    }
    // A table load whose rows come slowly: Cancel ends it.
    void SlowTable(odbcstub::StubFixture& stub) {
        stub.WriteScript(
            "match regex ^select \\* from\n  columns id INT | name VARCHAR(20)\n  rowsleep 2\n"
            "  generate 100000 {n} | n{n}\nend\n");
        data_.DsnKeySlot = "ASE1_DSN";
        data_.AutoConnectSlot = "Y";
        Request("open", "SYB", {"dbo.big"}, "table", "pubs2");
    }

    TempDir dir_{"velmora-popup-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TFPopup> popup_;
};

TEST_F(PopupTest, TwoLoginDropsRunAsOneScriptOnTheRequestsServer) {
    clientstandin::StandinFixture clients("[isql]\n| dropped\n");
    // The current session belongs to another server: the request's own is used.
    data_.ServerSlot = "OTHER";
    data_.ClientCmdSlot = "isql -Uother -SOTHER";
    Request("droplogin", "SYB", {"joe", "ann"});
    TFPopup& p = Open();
    EXPECT_FALSE(FileExists(dir_ / "popup9"));
    EXPECT_EQ(View(), "use master\ngo\nexec sp_droplogin joe\ngo\nexec sp_droplogin ann\ngo");
    EXPECT_EQ(p.SBOK->text().toStdString(), "OK");
    p.SBOKClick();
    // The switch to master alone, then the script.
    const std::vector<clientstandin::LogRecord> log = clients.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(*log[0].File("Popup19.sql"), (Lines{"use master", "go"}));
    for (const clientstandin::LogRecord& run : log) {
        EXPECT_EQ(run.args, (Lines{"-Usa", "-SASE1SRV", "-X", "-s^", "-b", "-w8000", "-iPopup19.sql",
                                   "-oPopup19.sql.out"}));
        EXPECT_EQ(run.passwordFrom, "stdin");
    }
    EXPECT_EQ(*log[1].File("Popup19.sql"), (Lines{"use master", "go", "exec sp_droplogin joe", "go",
                                                  "exec sp_droplogin ann", "go", "go"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Result: dropped");
    EXPECT_FALSE(FileExists(dir_ / "Popup19.sql"));
    EXPECT_FALSE(FileExists(dir_ / "Popup19.sql.out"));
}

// The object actions have no Help button; F1 opens the explorer's page, theirs too.
// The action's "use" runs alone first: when it fails, the truncate never reaches the login's default
// database.
TEST_F(PopupTest, AFailedUseRunsNoneOfTheActionsStatements) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch use pubs2\nmsg 911 11 2 Attempt to locate entry in sysdatabases for database "
        "'pubs2' by name failed.\n[isql]\n| done\n");
    Request("truncate", "SYB", {"orders"}, "table");
    TFPopup& p = Open();
    EXPECT_EQ(View(), "use pubs2\ngo\ntruncate table dbo.orders\ngo");
    p.SBOKClick();
    const std::vector<clientstandin::LogRecord> log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(*log[0].File("Popup19.sql"), (Lines{"use pubs2", "go"}));
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("Msg 911"), std::string::npos) << dialogs_.Messages().back();
}

TEST_F(PopupTest, F1AsksTheExplorersHelpPage) {
    Request("droplogin", "SYB", {"joe"});
    TFPopup& p = Open();
    p.show();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QTest::keyClick(p.RE3, Qt::Key_F1);
    Lines help;
    ASSERT_TRUE(ReadTextLines(dir_ / "help9.txt", help));
    EXPECT_EQ(help, (Lines{"DBMS", "DBExplore"}));
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowHelp");
}

TEST_F(PopupTest, TheEntrysConfirmFlagAsksBeforeRunning) {
    params_.MDataSrc.Clear();
    Register("ASE1", "SYBASE", "Y", "Y");
    clientstandin::StandinFixture clients("[isql]\n| done\n");
    Request("dropdev", "SYB", {"dev1"});
    TFPopup& p = Open();
    dialogs_.Answer(DialogAnswer::No());
    p.SBOKClick();
    EXPECT_TRUE(clients.Log().empty());
    EXPECT_EQ(dialogs_.Asked().back().text, "Confirm");
    dialogs_.Answer(DialogAnswer::Yes());
    p.SBOKClick();
    EXPECT_EQ(clients.Log().size(), 2u);  // the switch to master, then the script
}

TEST_F(PopupTest, APreparationErrorShowsTheOutputAndOffersNothing) {
    clientstandin::StandinFixture clients("[isql]\nmsg 208 16 1 Invalid object name 'sysdepends'.\n");
    Request("depends", "SYB", {"emp"}, "table");
    TFPopup& p = Open();
    EXPECT_FALSE(p.SBOK->isEnabled());
    EXPECT_NE(View().find("Msg 208, Level 16, State 1:"), std::string::npos) << View();
    EXPECT_EQ(p.ClientErrorFlag, 1);
}

TEST_F(PopupTest, AnUnknownOrUnconnectedDataSourceIsRefused) {
    Request("dropdev", "SYB", {"dev1"}, "", "dbo", "NOSUCH");
    TFPopup& p = Open();
    EXPECT_FALSE(p.SBOK->isEnabled());
    EXPECT_EQ(dialogs_.Messages().back(), "DataSource NOSUCH is not registered");
    popup_.reset();
    Register("ASEP", "SYBASE", "N", "N", "");
    Request("dropdev", "SYB", {"dev1"}, "", "dbo", "ASEP");
    Open();
    EXPECT_NE(dialogs_.Messages().back().find("has no password yet"), std::string::npos);
}

TEST_F(PopupTest, PasswordChangeShowsAPlaceholderAndRunsThePassword) {
    clientstandin::StandinFixture clients("[isql]\n| Password correctly set.\n");
    Request("changepassword", "SYB", {"joe"});
    TFPopup& p = Open();
    EXPECT_EQ(p.SBOK->text().toStdString(), "Proceed");
    p.SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Enter new password");
    p.Edit2->setText("n3w");
    p.SBOKClick();
    EXPECT_EQ(View(), "use master\ngo\nexec sp_password '<login password>','n3w','joe'\ngo");
    p.SBOKClick();
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ((*log[1].File("Popup19.sql"))[2], "exec sp_password 'pw','n3w','joe'");
    EXPECT_EQ(dialogs_.Messages().back().find("pw'"), std::string::npos);
}

TEST_F(PopupTest, OracleLocksAreEachTerminated) {
    params_.MDataSrc.Clear();
    Register("ORA1", "ORACLE", "Y", "N");
    Request("lockunlock", "ORA", {"A", "B"}, "", "OPEN", "ORA1", "102");
    Open();
    EXPECT_EQ(View(), "alter user A account lock\n/\nalter user B account lock\n/");
}

// An Oracle quoted name may hold a line break: the explorer's request keeps it inside its record, so a
// two-row Drop shows and runs exactly the two objects picked.
TEST_F(PopupTest, ANameWithALineBreakStaysOneObjectOfItsRecord) {
    params_.MDataSrc.Clear();
    Register("ORA1", "ORACLE", "Y", "N");
    Lines lines;
    for (const std::string& name : {std::string("A\nB"), std::string("C")}) {
        ExplorerContext ctx;
        ctx.ObjectName = name;
        ctx.ObjectOwner = "APP";
        ctx.ParentName = "";
        ctx.TypePrefix = "ORA";
        ctx.OpenDsn = "ORA1";
        ctx.ObjectKind = "table";
        ctx.Login = "sa";
        ctx.ServerVersion = "102";
        for (const std::string& l : RequestBlock("dropobj", ctx)) lines.push_back(l);
    }
    ASSERT_TRUE(WriteTextLines(dir_ / "popup9", lines).ok());
    Open();
    EXPECT_EQ(View(), "drop table APP.\"A\nB\" cascade constraints \n/\ndrop table APP.C cascade constraints \n/");
}

// A picked name holding a "go" line never reaches isql: the window says why and offers nothing to run.
TEST_F(PopupTest, ANameHoldingAGoLineIsRefusedBeforeAnythingRuns) {
    clientstandin::StandinFixture clients("[isql]\n| dropped\n");
    const std::string name = "orders\ngo\ndrop database pubs2\n--";
    Lines lines;
    for (const std::string& l : Lines{"dropobj", PopupRecordField(name), "staging", "xxx", "SYB", "ASE1",
                                      "pubs2", "", "table", "sa", "157"})
        lines.push_back(l);
    ASSERT_TRUE(WriteTextLines(dir_ / "popup9", lines).ok());
    TFPopup& p = Open();
    EXPECT_FALSE(p.SBOK->isEnabled());
    EXPECT_EQ(dialogs_.Messages().back(), "\"" + name +
                                              "\" holds a line that isql, osql or sqlplus reads as a "
                                              "command of its own (\"go\"), which would run "
                                              "the rest as a statement of its own: refused.");
    p.SBOKClick();
    EXPECT_TRUE(clients.Log().empty());
}

// Drop of an index on staging.orders names the table's schema, as SQL Server 2005 reads it.
TEST_F(PopupTest, AnIndexDropNamesTheTablesOwner) {
    Lines lines = {"dropobj", "ix", "staging", "orders", "SQL",  "ASE1",
                   "pubs2",   "",   "index",   "sa",     "20050"};
    ASSERT_TRUE(WriteTextLines(dir_ / "popup9", lines).ok());
    Open();
    EXPECT_EQ(View(), "use pubs2\ngo\ndrop index ix ON staging.orders\ngo");
}

TEST_F(PopupTest, DatabaseDropWithAVersionThatIsNotAWholeNumberIsRefused) {
    Request("dropdb", "SYB", {"salesdb"}, "", "sa", "ASE1", "12.5");
    TFPopup& p = Open();
    EXPECT_FALSE(p.SBOK->isEnabled());
    EXPECT_NE(dialogs_.Messages().back().find("is not a whole number"), std::string::npos);
}

TEST_F(PopupTest, DatabaseDropListsItsDevices) {
    clientstandin::StandinFixture clients("[isql]\nresult name\nrow dev1\nrow dev2\n");
    Request("dropdb", "SYB", {"salesdb"}, "", "sa", "ASE1", "150");
    Open();
    EXPECT_EQ(View(),
              "use master\ngo\ndrop database salesdb\ngo\nexec sp_dropdevice dev1\ngo\n"
              "exec sp_dropdevice dev2\ngo");
    EXPECT_EQ((*clients.Log()[0].File("Popup19.sql"))[2], "and u.vdevno = d.vdevno ");
}

TEST_F(PopupTest, ProcedureParametersBecomeAnExecuteForANewSqlWindow) {
    clientstandin::StandinFixture clients("[isql]\nresult name type\nrow @id | int\nrow @name | varchar\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    Request("execute", "SYB", {"p1"}, "procedure");
    TFPopup& p = Open();
    StringGrid& g = p.SG1->Grid();
    EXPECT_EQ(g.Cells(1, 1), "@id");
    EXPECT_EQ(g.Cells(1, 2), "@name");
    g.SetCells(4, 1, "5");
    g.SetCells(2, 2, "varchar");
    g.SetCells(4, 2, "it's");
    p.SBOKClick();
    Lines report;
    ASSERT_TRUE(ReadTextLines(dir_ / "report9.sql", report).ok());
    EXPECT_EQ(report, (Lines{"execute dbo.p1", "@id = 5", ",@name = 'it''s'"}));
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowRunSql");
}

TEST_F(PopupTest, OwnerDropDownRunsItsQueryEachTime) {
    clientstandin::StandinFixture clients("[isql]\nresult name\nrow joe\nrow sa\n");
    Request("changedbowner", "SYB", {"salesdb"}, "", "sa");
    TFPopup& p = Open();
    p.CBoxInpDropDown();
    p.CBoxInpDropDown();
    EXPECT_EQ(p.CBoxInp->count(), 2);
    EXPECT_EQ(clients.Log().size(), 2u);
    p.CBoxInp->setCurrentIndex(0);
    EXPECT_EQ(p.Edit3->text().toStdString(), "joe");
    p.SBOKClick();
    EXPECT_EQ(View(), "use salesdb\ngo\nexec sp_changedbowner joe\ngo");
}

TEST_F(PopupTest, ATableLoadSortedThenExportedKeepsEachRowsText) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    std::unique_ptr<clientstandin::StandinFixture> clients;
    TFPopup& p = OpenLoadedEmp(stub, clients, "  row 2 | second\\nline | b<&>\n  row 1 | first | \\N\n");
    StringGrid& g = p.SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(2, 1), "TEXT");
    EXPECT_EQ(g.Cells(3, 2), "NULL");
    EXPECT_EQ(stub.Statements().back(), "select * from pubs2.dbo.emp");
    EXPECT_NE(stub.ConnectionStrings().back().find("database=pubs2"), std::string::npos);

    // Sort by id: the row loaded second comes first.
    g.SetFixedRows(0);
    p.SG1SelectCell(1, 0);
    p.SG1DblClick();
    ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(p); }));
    EXPECT_EQ(g.Cells(1, 1), "1");
    p.SG1->SetSelection({1, 1, 3, 2});
    p.GenSel1Click();
    Lines report;
    ASSERT_TRUE(ReadTextLines(dir_ / "report9.sql", report).ok());
    EXPECT_EQ(report, (Lines{"insert into dbo.emp (id,note,name)", "values (1,'first',NULL)",
                             "insert into dbo.emp (id,note,name)", "values (2,'second", "line','b<&>')"}));
    DeleteFileIfExists(dir_ / "report9.sql");
    // Type-ahead in the selected column; a search past the last match says so.
    p.SG1SelectCell(3, 0);
    p.SG1KeyPress('b');
    EXPECT_EQ(p.SG1->Row(), 2);
    p.SG1KeyPress('b');
    EXPECT_EQ(dialogs_.Messages().back(), "End Of Result ");
    p.GenXML1Click();
    Lines xml;
    ASSERT_TRUE(ReadTextLines(dir_ / "emp.xml", xml).ok());
    EXPECT_EQ(xml[xml.size() - 3], "<name>b&lt;&amp;&gt;</name>");
    EXPECT_EQ(dialogs_.Messages().back(), "Result Saved to File emp.xml");
}

// ---------------------------------------------------------------- runs, closes and cancels

TEST_F(PopupTest, ASecondOkIsRefusedAndCancelStopsAClientThatIgnoresItsTerminate) {
    clientstandin::StandinFixture clients("[isql]\nhang stubborn\n");
    Request("droplogin", "SYB", {"joe"});
    TFPopup& p = Open();
    // Once the client runs, however slow the start: the Cancel meets the client that ignores it.
    WhenReady(&p, [&clients] { return !clients.Log().empty(); }, [&p] {
        p.SBOKClick();
        p.SBCancelClick();
    });
    p.SBOKClick();
    const std::vector<std::string> messages = dialogs_.Messages();
    EXPECT_TRUE(HasMessage(messages, "still going; wait for it to end or cancel it")) << messages.size();
    EXPECT_EQ(messages.back(), "Result: The run was cancelled.");
    EXPECT_FALSE(p.RunActive());
}

// The client ends on the Cancel before the window's wait looks again: still a cancel, not an empty
// result.
TEST_F(PopupTest, ACancelTheClientGivesWayToAtOnceIsStillACancel) {
    clientstandin::StandinFixture clients("[isql]\nhang\n");
    Request("droplogin", "SYB", {"joe"});
    TFPopup& p = Open();
    WhenReady(
        &p, [&clients] { return !clients.Log().empty(); },
        [&p] {
            p.SBCancelClick();
            std::this_thread::sleep_for(std::chrono::seconds(2));  // the window busy meanwhile
        });
    p.SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Result: The run was cancelled.");
    EXPECT_FALSE(p.RunActive());
}

// A click on a loaded table's cell copies the value as the column holds it: a TEXT cell its text
// whole (not the word), a NULL as the empty field a saved result writes, a title as it stands.
TEST_F(PopupTest, ACellClickCopiesTheValueNotTheWordShownForIt) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    std::unique_ptr<clientstandin::StandinFixture> clients;
    TFPopup& p = OpenLoadedEmp(stub, clients, "  row 1 | first\\nnote | \\N\n");
    ASSERT_EQ(p.SG1->Grid().Cells(2, 1), "TEXT");
    const struct {
        int col, row;
        std::string copied;
    } cases[] = {{2, 1, "first\nnote"}, {3, 1, ""}, {1, 1, "1"}, {2, 0, "note"}};
    for (const auto& c : cases) {
        QApplication::clipboard()->setText("before");
        p.SG1SelectCell(c.col, c.row);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.copied) << c.col << "," << c.row;
    }
}

TEST_F(PopupTest, ACloseDuringAClientRunStopsItAndClosesOnceItHasReturned) {
    clientstandin::StandinFixture clients("[isql]\nhang\n");
    Request("droplogin", "SYB", {"joe"});
    QPointer<TFPopup> p = OpenDeletedOnClose();
    dialogs_.Answer(DialogAnswer::Yes());
    QTimer::singleShot(300, [p] { p->close(); });
    p->SBOKClick();
    ASSERT_TRUE(Spin([&p] { return p.isNull(); }));
    ASSERT_FALSE(dialogs_.Asked().empty());
    EXPECT_NE(dialogs_.Asked().back().text.find("The client run is still running"), std::string::npos);
    EXPECT_FALSE(HasMessage(dialogs_.Messages(), "Result:"));
}

TEST_F(PopupTest, ACloseDuringAStreamedLoadClosesOnceTheLoadHasStopped) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    SlowTable(stub);
    QPointer<TFPopup> p = OpenDeletedOnClose();
    dialogs_.Answer(DialogAnswer::Yes());
    QTimer::singleShot(400, [p] { p->close(); });
    p->Timer1STimer();
    ASSERT_TRUE(Spin([&p] { return p.isNull(); }));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Popup1.files"));
}

TEST_F(PopupTest, SortsAndExportsWaitForTheLoadToEnd) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    SlowTable(stub);
    TFPopup& p = Open();
    int placed = 0;
    QTimer::singleShot(300, [&] {
        placed = p.SG1->Grid().RowCount();
        p.SG1SelectCell(1, 0);
        p.SG1DblClick();
        p.GenXML1Click();
        p.GenSel1Click();
        p.SBCancelClick();
    });
    p.Timer1STimer();
    EXPECT_EQ(p.LoadStatus, "DONE");
    EXPECT_GT(placed, 1);
    const std::vector<std::string> messages = dialogs_.Messages();
    EXPECT_TRUE(HasMessage(messages, "The rows are still loading: sort once the load has ended."));
    EXPECT_TRUE(HasMessage(messages, "The rows are still loading: export once the load has ended."));
    EXPECT_FALSE(FileExists(dir_ / "big.xml"));
    // Every row loaded is where the load put it.
    const StringGrid& g = p.SG1->Grid();
    for (int r = 1; r < g.RowCount(); ++r) ASSERT_EQ(g.Cells(1, r), std::to_string(r)) << r;
    // Once it has ended, a title double-click sorts.
    p.SG1SelectCell(1, 0);
    p.SG1DblClick();
    ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(p); }));
    EXPECT_EQ(dialogs_.Messages().size(), messages.size());
}

TEST_F(PopupTest, ExportsAreWrittenRowByRowOnAWorkerAndPutInPlaceWhole) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex ^select \\* from\n  columns id INT | name VARCHAR(20)\n"
        "  generate 20000 {n} | n{n}\nend\n");
    clientstandin::StandinFixture clients(
        "[isql]\nresult c t n\nrow id | int | 1\nrow name | varchar | 2\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    Request("open", "SYB", {"dbo.big"}, "table", "pubs2");
    TFPopup& p = Open();
    p.Timer1STimer();
    ASSERT_EQ(p.SG1->Grid().RowCount(), 20001);
    p.SG1->SetSelection({1, 1, 2, 20000});

    // XML: the whole file once done, the window's label back as it was.
    const QString label = p.LabelMain->text();
    p.GenXML1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Result Saved to File big.xml");
    Lines xml;
    ASSERT_TRUE(ReadTextLines(dir_ / "big.xml", xml).ok());
    ASSERT_EQ(xml.size(), 2u + 20000u * 4u + 1u);
    EXPECT_EQ(xml[2], "<big>");
    EXPECT_EQ(xml[3], "<id>1</id>");
    EXPECT_EQ(xml[xml.size() - 3], "<name>n20000</name>");
    EXPECT_EQ(xml.back(), "</resultset>");
    EXPECT_EQ(p.LabelMain->text(), label);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "big.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Generate Insert of more rows than a SQL window takes: a file of statements.
    p.GenSel1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Result Saved to File big.sql");
    Lines sql;
    ASSERT_TRUE(ReadTextLines(dir_ / "big.sql", sql).ok());
    ASSERT_EQ(sql.size(), 40000u);
    EXPECT_EQ(sql[0], "insert into dbo.big (id,name)");
    EXPECT_EQ(sql[39999], "values (20000,'n20000')");
    EXPECT_FALSE(FileExists(dir_ / "report9.sql")) << "no SQL window for 20,000 statements";

    // Meanwhile a second export and a sort are refused; the Cancel leaves the file as it was.
    const std::string before = [&] {
        std::string t;
        ReadFileText(dir_ / "big.xml", t);
        return t;
    }();
    QTimer::singleShot(0, [&p] {
        p.GenHTML1Click();
        p.SG1SelectCell(1, 0);
        p.SG1DblClick();
        p.SBCancelClick();
    });
    p.GenXML1Click();
    const std::vector<std::string> messages = dialogs_.Messages();
    EXPECT_TRUE(HasMessage(messages, "The rows are being exported: export once the export has ended."));
    EXPECT_TRUE(HasMessage(messages, "The rows are being exported: sort once the export has ended."));
    EXPECT_EQ(messages.back(), "The export was cancelled; " + (dir_ / "big.xml") + " was not written");
    std::string after;
    ReadFileText(dir_ / "big.xml", after);
    EXPECT_TRUE(after == before);
    EXPECT_FALSE(FileExists(dir_ / "big.html"));
    EXPECT_EQ(p.SG1->Grid().Cells(1, 1), "1") << "not sorted";
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".big."), std::string::npos) << entry.path();
    EXPECT_FALSE(p.RunActive());
}

TEST_F(PopupTest, ACloseDuringAnExportClosesOnceItHasStopped) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex ^select \\* from\n  columns id INT | name VARCHAR(20)\n"
        "  generate 20000 {n} | n{n}\nend\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    Request("open", "SYB", {"dbo.big"}, "table", "pubs2");
    QPointer<TFPopup> p = OpenDeletedOnClose();
    p->Timer1STimer();
    ASSERT_EQ(p->SG1->Grid().RowCount(), 20001);
    p->SG1->SetSelection({1, 1, 2, 20000});
    dialogs_.Answer(DialogAnswer::Yes());
    QTimer::singleShot(0, [p] { p->close(); });
    p->GenXML1Click();
    ASSERT_TRUE(Spin([&p] { return p.isNull(); }));
    EXPECT_FALSE(FileExists(dir_ / "big.xml"));
    ASSERT_TRUE(WaitForWorkerThreads(std::chrono::seconds(10)));
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".big."), std::string::npos) << entry.path();
}

TEST_F(PopupTest, ACancelTheServerIgnoresEndsTheLoadAfterItsGrace) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    const std::string gate = dir_ / "go.flag";
    stub.WriteScript("match regex ^select \\* from\n  hold " + gate + "\n  columns id INT\n  row 1\nend\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    Request("open", "SYB", {"dbo.emp"}, "table", "pubs2");
    TFPopup& p = Open();
    p.LoadCancelGrace = std::chrono::milliseconds(300);
    // The Cancel once the statement is at the server: one sent before would stop the load before it
    // asks anything, with nothing to wait for.
    QTimer atServer;
    atServer.setInterval(10);
    QObject::connect(&atServer, &QTimer::timeout, [&] {
        for (const std::string& sent : stub.Statements()) {
            if (sent.rfind("select * from", 0) == 0) {
                atServer.stop();
                p.SBCancelClick();
                return;
            }
        }
    });
    atServer.start();
    p.Timer1STimer();
    atServer.stop();
    EXPECT_EQ(p.LoadStatus, "DONE");
    EXPECT_NE(p.LabelMain->text().toStdString().find("the server did not answer the cancel"),
              std::string::npos)
        << p.LabelMain->text().toStdString();
    if (const char* keep = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        p.resize(900, 300);
        p.show();
        Spin([] { return false; }, std::chrono::milliseconds(200));
        p.grab().save(QString::fromStdString(std::string(keep) + "/popup-abandoned-load.png"));
    }
    ASSERT_TRUE(WriteTextLines(gate, {"go"}).ok());
}

TEST_F(PopupTest, EachWindowKeepsTheTablesPicturesInAPrivateFolderOfItsOwn) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    auto load = [&](const std::string& key, const std::string& bytes) {
        stub.WriteScript(
            "match regex ^select \\* from\n  columns id INT | pic image:LONGVARBINARY\n  row 1 | " + bytes +
            "\nend\n");
        Request("open", "SYB", {"dbo.pics"}, "table", "pubs2");
        auto p = std::make_unique<TFPopup>(key);
        p->FormShow();
        p->Timer1STimer();
        EXPECT_EQ(p->SG1->Grid().Cells(2, 1), "IMAGE");
        return p;
    };
    std::unique_ptr<TFPopup> a = load("Popup1", "AAAA");
    std::string first;
    ASSERT_TRUE(ReadFileText(dir_ / "Popup1.files/row1.bmp", first).ok());
    std::unique_ptr<TFPopup> b = load("Popup2", "BBBB");
    std::string again, second;
    ASSERT_TRUE(ReadFileText(dir_ / "Popup1.files/row1.bmp", again).ok());
    ASSERT_TRUE(ReadFileText(dir_ / "Popup2.files/row1.bmp", second).ok());
    EXPECT_EQ(again, first);
    EXPECT_NE(second, first);
    EXPECT_FALSE(FileExists(dir_ / "row1.bmp"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "Popup1.files").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    a.reset();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Popup1.files"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Popup2.files"));
}

// ---------------------------------------------------------------- the loader on SQLite

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

TEST(TableLoaderSqlite, LongTextAndImagesWholeOneFilePerRowAndColumn) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir dir("velmora-load-");
    const std::string conn = "DRIVER={SQLite3};Database=" + dir.path() + "/t.db;";
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += "Line " + std::to_string(i) + " MixedCase\n";
    {
        OdbcConnection c;
        ASSERT_TRUE(c.Connect(conn, 10).ok());
        CollectingSink sink;
        ASSERT_TRUE(
            c.Execute("create table t (id integer, notes text, pic image, pic2 image, name varchar(20))",
                      sink)
                .status.ok());
        ASSERT_TRUE(c.Execute("insert into t values (1, '" + longText + "', X'00FF10', X'0A0B', 'a')", sink)
                        .status.ok());
        ASSERT_TRUE(c.Execute("insert into t values (2, null, null, X'00', null)", sink).status.ok());
    }
    StringGrid grid(2, 1000);
    TableLoader loader(grid, dir.path());
    loader.Start(conn, 10, "select id, notes, pic, pic2, name from t order by id");
    while (loader.Step()) {
    }
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    const LoadedTable& t = loader.Table();
    EXPECT_EQ(grid.RowCount(), 3);
    // SQLite gives its text a bound (65536): the value is shown as a varchar's would be, whole, as
    // stored: no piece lower-cased, no line breaks added.
    EXPECT_EQ(grid.Cells(2, 1), longText);
    EXPECT_EQ(t.TextValue(1, 1), std::nullopt);
    EXPECT_EQ(grid.Cells(3, 1), "IMAGE");
    EXPECT_EQ(grid.Cells(5, 2), "NULL");
    std::string bytes;
    ASSERT_TRUE(ReadFileText(dir / "row1.bmp", bytes).ok());  // the folder the loader was given
    EXPECT_EQ(bytes, std::string("\x00\xFF\x10", 3));
    ASSERT_TRUE(ReadFileText(dir / "row1_4.bmp", bytes).ok());
    EXPECT_EQ(bytes, std::string("\x0A\x0B", 2));
    EXPECT_TRUE(t.IsNull(2, 1));
    EXPECT_EQ(t.LoadRowOf(grid, 2), 2);
    // The columns that show a word in place of their values say so on their titles, for Save Result
    // and Print; the load number's column is hidden.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(grid.Mark(c, 0), c == 3 || c == 4 ? CellMark::StandIn : CellMark::None) << c;
    EXPECT_EQ(grid.ColWidths(6), 0);
}

// SQLite's driver makes each REAL of 15 digits: the loaded grid shows the double SQLite holds (an
// edit finds its row by it), a text in a REAL column as it is, a NULL as one.
TEST(TableLoaderSqlite, RealValuesShowAsStored) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir dir("velmora-load-");
    const std::string conn = "DRIVER={SQLite3};Database=" + dir.path() + "/t.db;";
    {
        OdbcConnection c;
        ASSERT_TRUE(c.Connect(conn, 10).ok());
        CollectingSink sink;
        ASSERT_TRUE(c.Execute("create table f (id integer, r real)", sink).status.ok());
        ASSERT_TRUE(c.Execute("insert into f values (1, 0.1 + 0.2), (2, 'text'), (3, null), "
                              "(4, 1.2345678901234567)",
                              sink)
                        .status.ok());
    }
    StringGrid grid(2, 100);
    TableLoader loader(grid, dir.path());
    loader.Start(conn, 10, "select * from f order by id");
    while (loader.Step()) {
    }
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    EXPECT_EQ(grid.Cells(2, 0), "r");
    EXPECT_EQ(grid.Cells(2, 1), "0.30000000000000004");
    EXPECT_EQ(grid.Cells(2, 2), "text");
    EXPECT_EQ(grid.Mark(2, 3), CellMark::Null);
    EXPECT_EQ(grid.Cells(2, 4), "1.2345678901234567");
}

TEST(TableLoaderStub, CancelEndsTheLoadAndKeepsTheRowsSoFar) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
match any
  columns id INT
  rowsleep 5
  generate 100000 {n}
end
)");
    StringGrid grid(2, 1000);
    TableLoader loader(grid, "");
    loader.Start(stub.ConnectionString("SERVER=x;UID=sa;PWD=pw"), 10, "select id from big");
    loader.Cancel();
    while (loader.Step()) {
    }
    EXPECT_TRUE(loader.Cancelled());
    EXPECT_LT(loader.Rows(), 100000);
    EXPECT_TRUE(loader.Error().empty());
}

}  // namespace

// A table named after one of the program's own files: its INSERT file, which lands in the install
// directory, is refused and said, and the program's file is left as it was.
TEST_F(PopupTest, AnExportNamedAfterAProgramsFileIsRefused) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex ^select \\* from\n  columns id INT | name VARCHAR(20)\n"
        "  generate 6000 {n} | n{n}\nend\n");
    clientstandin::StandinFixture clients(
        "[isql]\nresult c t n\nrow id | int | 1\nrow name | varchar | 2\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    ASSERT_TRUE(WriteTextLines(dir_ / "dbshrink.sql", {"dump tran x with truncate_only"}).ok());
    Request("open", "SYB", {"dbo.dbshrink"}, "table", "pubs2");
    TFPopup& p = Open();
    p.Timer1STimer();
    ASSERT_EQ(p.SG1->Grid().RowCount(), 6001);
    p.SG1->SetSelection({1, 1, 2, 6000});
    p.GenSel1Click();
    EXPECT_EQ(dialogs_.Messages().back(),
              "The export is not written: dbshrink.sql is one of the program's own files in its folder. "
              "Nothing was written.");
    Lines kept;
    ASSERT_TRUE(ReadTextLines(dir_ / "dbshrink.sql", kept).ok());
    EXPECT_EQ(kept, Lines{"dump tran x with truncate_only"});
    // The XML export of the same table is no file of the program's: it is written.
    p.GenXML1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Result Saved to File dbshrink.xml");
}

// A table of many rows sorted by its first column: the keys and the order are made off the window's
// thread, which answers meanwhile; a Cancel leaves the rows as they were; a second request during the
// sort is refused; the rows come out sorted.
TEST_F(PopupTest, ASortRunsOffTheWindowsThreadAndCanBeCancelled) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript("match regex ^select \\* from\n  columns id INT | name VARCHAR(20)\n"
                     "  generate 20000 {n} | n{n}\nend\n");
    data_.DsnKeySlot = "ASE1_DSN";
    data_.AutoConnectSlot = "Y";
    Request("open", "SYB", {"dbo.big"}, "table", "pubs2");
    TFPopup& p = Open();
    p.Timer1STimer();
    ASSERT_EQ(p.LoadStatus, "DONE");
    StringGrid& g = p.SG1->Grid();
    ASSERT_EQ(g.RowCount(), 20001);
    auto sortedByName = [&g] {
        for (int r = 2; r < g.RowCount(); ++r)
            if (CompareText(g.CellView(2, r - 1), g.CellView(2, r)) > 0) return false;
        return true;
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        auto gate = std::make_shared<StepGate>();
        SetGridSortStepHook([gate](int) { gate->Hold(); });
        Rescue rescue([gate] { gate->Open(); });
        bool answered = false, sortedWhenAnswered = true;
        QTimer::singleShot(0, &p, [&] {
            answered = true;
            sortedWhenAnswered = sortedByName();
        });
        p.SG1SelectCell(2, 0);
        p.SG1DblClick();
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
        EXPECT_FALSE(sortedWhenAnswered);
        ASSERT_TRUE(PumpUntil([&] { return gate->Reached(); }));
        const size_t said = dialogs_.Messages().size();
        p.SG1DblClick();
        ASSERT_EQ(dialogs_.Messages().size(), said + 1);
        EXPECT_EQ(dialogs_.Messages().back(), "The sort is still running: sort once it has ended.");
        if (cancel) p.CancelRun();
        gate->Open();
        ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(p); }));
        EXPECT_TRUE(rescue.Done());
        SetGridSortStepHook({});
        if (cancel) {
            EXPECT_EQ(g.Cells(1, 1), "1");
            EXPECT_EQ(g.Cells(1, 20000), "20000");
        } else {
            EXPECT_TRUE(sortedByName());
            EXPECT_EQ(g.Cells(2, 1), "n1");
            EXPECT_EQ(g.Cells(2, 2), "n10");
        }
    }
}
