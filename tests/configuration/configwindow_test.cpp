// The server configuration window on the stub driver and the isql stand-in: the listing of every
// server kind (exact batch, grid, messages), a Replication Server's own RSSD, the ASE cache listing
// and extract, the double-click's request, sorting, type-ahead and Refresh, and a listing that meets
// Cancel, a second request, a close and the workbench's close.
#include "configuration/configwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "common/modulewindow/sqlhandoff.h"
#include "common/odbc/oraclesql.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "configuration/confdlg.h"
#include "configuration/configsql.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/configuration/configfixture.h"
#include "tests/configuration/keepshot.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/heldcancel.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
#include "tests/support/sortwait.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

class ConfigWindowTest : public ConfigWindowFixture {
  protected:
    ConfigWindowTest() : ConfigWindowFixture("velmora-config-") {}
    void SetUp() override {
        ConfigWindowFixture::SetUp();
        ClearSqlHandoffs();
    }
    void TearDown() override {
        ClearSqlHandoffs();
        ConfigWindowFixture::TearDown();
    }
    void Session(const std::string& type, const std::string& connStr) {
        data_.ServerTypeSlot = type;
        data_.ServerSlot = "SYB1";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "sesspw";
        data_.DatabaseSlot = "pubs2";
        data_.ConnStrSlot = connStr;
    }
    void Register(const std::string& name, const std::string& server, const std::string& group,
                  const std::string& host, const std::string& port,
                  const std::string& password = "rssdpw") {
        RegisterSource(name, server, group, "rssd_sa", host, port, password);
    }
    static void Wait(TFConfig& w) {
        ASSERT_TRUE(PumpUntil([&] { return !w.RunActive(); }));
    }
    static Lines Row(TFConfig& w, int row) { return w.SG1->Grid().Rows(row); }
};

const char* kAseRows = R"(
match any
  columns Parameter VARCHAR(30) | DefValue VARCHAR(10) | Memory_Used VARCHAR(10) | Config_Value INT |)"
                       R"( Run_Value VARCHAR(90) | type VARCHAR(10)
  row max memory | 33792 | 0 | 40000 | 40000 | dynamic
  row allow updates | 0 | 0 | 0 | \N | dynamic
  row a'b ^ c | 1 | 0 | 1 | 1 | static
end
)";

// One connect and one batch per listing, the exact text of each kind and version, the grid laid out
// from the answer.
TEST_F(ConfigWindowTest, EachKindListsInOneBatch) {
    struct Case {
        std::string type, driver;
    };
    const Case cases[] = {{"SYB120", "Adaptive Server Enterprise"},
                          {"SYB125", "Adaptive Server Enterprise"},
                          {"SQL20000", "SQL Server"},
                          {"SQL20050", "SQL Server"},
                          {"ORA102", "Oracle in XE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        odbcstub::StubFixture stub({c.driver});
        stub.WriteScript(kAseRows);
        Session(c.type, stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
        TFConfig w("Config1");
        dialogs_.Reset();
        w.FormShow();
        Wait(w);
        const std::string kind = c.type.substr(0, 3);
        Lines sql = ConfigSql(ConfigPurpose::Listing, kind, std::stoi(c.type.substr(3))).lines;
        if (kind == "ORA") sql = OracleExecutableLines(sql);
        EXPECT_EQ(stub.Statements(), (Lines{ScriptRunText(sql)}));
        int connects = 0;
        for (const auto& e : stub.Log()) connects += e.kind == "CONNECT";
        EXPECT_EQ(connects, 1);
        EXPECT_TRUE(dialogs_.Messages().empty());
        EXPECT_EQ(Row(w, 0), (Lines{"Sr#", "Parameter", "DefValue", "Memory_Used", "Config_Value",
                                    "Run_Value", "type"}));
        EXPECT_EQ(Row(w, 1), (Lines{"1", "max memory", "33792", "0", "40000", "40000", "dynamic"}));
        EXPECT_EQ(Row(w, 2), (Lines{"2", "allow updates", "0", "0", "0", "NULL", "dynamic"}));
        EXPECT_EQ(Row(w, 3)[1], "a'b ^ c");
        EXPECT_EQ(w.SG1->Grid().ColWidths(1), 13 * 8 + 5);
        EXPECT_EQ(w.SBCache->isVisibleTo(&w), kind == "SYB");
        EXPECT_EQ(w.SBExtract->isEnabled(), kind == "SYB");
    }
}

TEST_F(ConfigWindowTest, AFailedListingSaysWhyAndShowsNoRows) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(std::string(kAseRows) +
                     "connect\n  refuse\n  error 28000 4002 [V][D]Login failed.\nend\n");
    Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    TFConfig w("Config1");
    w.FormShow();
    Wait(w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Login failed."}));
    EXPECT_EQ(Row(w, 0)[0], "Sr#");
    EXPECT_EQ(w.SG1->Grid().Cells(1, 1), "");

    // An unreadable version sends nothing at all.
    stub.ClearLog();
    dialogs_.Reset();
    Session("SYB", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    w.SBRefreshClick();
    Wait(w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{UnreadableVersionMessage()}));
    EXPECT_TRUE(stub.Log().empty());
}

// Rows real servers hold: a 255-character name, a value with "^", a quote and a line break. The grid
// keeps them whole; a row whose value would break the request's lines is not handed over.
TEST_F(ConfigWindowTest, HostileRowsStayWholeAndABrokenLineIsNotHandedOver) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(hostile::Rule(
        ".", hostile::ResultSet({"Parameter VARCHAR(255)", "Value VARCHAR(90)", "IS_DEFAULT VARCHAR(9)",
                                 "Sess_Modifiable VARCHAR(9)", "Sys_Modifiable VARCHAR(9)"},
                                {{hostile::kTable255, "300", "TRUE", "TRUE", "IMMEDIATE"},
                                 {"awkward", hostile::kAwkwardValue, "TRUE", "TRUE", "IMMEDIATE"}})));
    Session("ORA102", stub.ConnectionString("Dbq=ORA1;UID=sa;PWD=sesspw"));
    TFConfig w("Config1");
    w.FormShow();
    Wait(w);
    EXPECT_EQ(Row(w, 1)[1], hostile::kTable255);
    EXPECT_EQ(Row(w, 2)[2], hostile::kAwkwardValue);
    EXPECT_EQ(w.SG1->Grid().ColWidths(2), 550);
    w.GridState.SelectedCol = 1;
    w.GridState.SelectedRow = 1;
    w.SG1DblClick();
    Lines request;
    ASSERT_TRUE(TakeHandoffFile(dir_ / "confval9", request).taken);
    EXPECT_EQ(request[0], hostile::kTable255);
    EXPECT_EQ(request.size(), 10u);
    w.GridState.SelectedRow = 2;
    w.SG1DblClick();
    EXPECT_FALSE(FileExists(dir_ / "confval9"));
    EXPECT_EQ(dialogs_.Messages().back(),
              "A value of this row holds a line break; it cannot be handed to the change dialog.");
}

// A Replication Server lists from its own RSSD, which it names itself; the RSSD slots of whatever the
// explorer connected last play no part.
TEST_F(ConfigWindowTest, AReplicationServerListsFromItsOwnRssd) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
match any
  columns ConfigName VARCHAR(30) | DefaultValue VARCHAR(30) | ConfigValue VARCHAR(30) |)"
                     R"( RunValue VARCHAR(30) | comments VARCHAR(30)
  row batch_sz | 256 | 512 | 1024 | size
end
)");
    Session("REP126", "");
    data_.ServerSlot = "REP1";
    data_.RssdDataServerSlot = "OTHER_RSSD";
    data_.RssdDatabaseSlot = "other_db";
    Register("RSSD_DS", "RSSD_SRV", "SYBASE", "rssdhost", "4100");
    struct Case {
        std::string scenario;
        std::string message;  // empty: listed
    };
    const Case cases[] = {
        {"[isql]\nmatch admin rssd_name\npassword sesspw\nresult a b\nrow RSSD_DS | rssd1\n", ""},
        {"[isql]\nmatch admin rssd_name\npassword sesspw\nresult a b\nrow NOSUCH | rssd1\n",
         "The RSSD server NOSUCH of REP1 is not a registered data source; register it to reach the RSSD"},
        {"[isql]\nmatch admin rssd_name\npassword sesspw\n",
         "The Replication Server REP1 did not name its RSSD."},
        {"[isql]\nmatch admin rssd_name\npassword sesspw\nmsg 2812 16 5 Stored procedure 'admin' not "
         "found.\n",
         "The RSSD of REP1 cannot be found: Msg 2812, Level 16, State 5:"},
        {"[isql]\nnooutput\n", "Unable to Execute: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        clientstandin::StandinFixture clients(c.scenario);
        stub.ClearLog();
        dialogs_.Reset();
        TFConfig w("Config1");
        w.FormShow();
        Wait(w);
        const auto log = clients.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].passwordFrom, "stdin");
        EXPECT_EQ(*log[0].File(w.WorkSqlFile()), (Lines{"admin rssd_name", "go"}));
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs_.Messages().empty());
            const auto connections = stub.ConnectionStrings();
            ASSERT_EQ(connections.size(), 1u);
            EXPECT_NE(connections[0].find("rssdhost"), std::string::npos);
            EXPECT_NE(connections[0].find(";database=rssd1"), std::string::npos);
            EXPECT_EQ(Row(w, 1), (Lines{"1", "batch_sz", "256", "512", "1024", "size"}));
            // The request carries the RSSD found, not the explorer's.
            w.GridState.SelectedCol = 1;
            w.GridState.SelectedRow = 1;
            w.SG1DblClick();
            std::vector<std::string> request;
            ASSERT_TRUE(TakeHandoffFile((dir_ / "confval9"), request).taken);
            EXPECT_EQ(request, (Lines{"batch_sz", "256", "512", "unknown", "1024", "REP", "RSSD_SRV",
                                      "Config", "rssd_sa", "rssdpw", "rssd1"}));
        } else {
            ASSERT_EQ(dialogs_.Messages().size(), 1u);
            EXPECT_EQ(dialogs_.Messages()[0].rfind(c.message, 0), 0u) << dialogs_.Messages()[0];
            EXPECT_TRUE(stub.Log().empty());
        }
    }
    // An RSSD entry without its host and port is no way in either.
    params_.MDataSrc.Clear();
    Register("RSSD_DS", "RSSD_SRV", "SYBASE", "", "");
    clientstandin::StandinFixture clients(cases[0].scenario);
    dialogs_.Reset();
    TFConfig w("Config1");
    w.FormShow();
    Wait(w);
    EXPECT_EQ(dialogs_.Messages(),
              (Lines{"The registered data server RSSD_SRV of the RSSD of REP1 has no host and port."}));
}

const char* kCacheScenario = R"([isql]
match into #temp_config
password sesspw
result Parameter DefValue Memory_Used Config_Value Run_Value Dynamic
row default data cache | 0 | 8 | 8 | 8 | Yes
row it's cache | 0 | 2 | 2 | 2 | No
[isql]
match c.defvalue != c.value2
password sesspw
result Parameter Run_Value
row max memory | 40000
row it's | 1
)";

// The cache listing and the extract go through isql with the session's login (the password on its
// standard input); an error the client prints adds no row and hands off no script.
TEST_F(ConfigWindowTest, CacheListingAndExtractThroughIsql) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseRows);
    Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    clientstandin::StandinFixture clients(kCacheScenario);
    TFConfig w("Config1");
    w.FormShow();
    Wait(w);
    w.SBCacheClick();
    EXPECT_FALSE(w.SBRefresh->isEnabled());
    Wait(w);
    EXPECT_EQ(w.SBCache->text().toStdString(), "Configuration");
    EXPECT_EQ(Row(w, 0), (Lines{"Sr#", "Parameter", "DefValue", "Memory_Used", "Config_Value", "Run_Value",
                                "Dynamic"}));
    EXPECT_EQ(Row(w, 2), (Lines{"2", "it's cache", "0", "2", "2", "2", "No"}));
    EXPECT_EQ(w.SG1->Grid().RowCount(), 3);
    auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    for (const std::string& a : log[0].args) EXPECT_EQ(a.rfind("-P", 0), std::string::npos);
    Lines script = {"use pubs2", "go"};
    for (const std::string& l : ConfigSql(ConfigPurpose::Cache, "SYB", 125).lines) script.push_back(l);
    script.push_back("go");
    EXPECT_EQ(*log[0].File(w.WorkSqlFile()), script);

    // A double-click in the cache view asks nothing.
    w.GridState.SelectedCol = 1;
    w.GridState.SelectedRow = 1;
    w.SG1DblClick();
    EXPECT_FALSE(FileExists(dir_ / "confval9"));

    w.SBExtractClick();
    Wait(w);
    std::string text;
    ASSERT_TRUE(ReadFileText(dir_ / kReportFileName, text).ok());
    EXPECT_EQ(text, "sp_configure 'max memory',40000\nsp_configure 'it''s',1\n");
    EXPECT_EQ(data_.CommandSlot.Take(), kShowRunSqlWord);
    DeleteFileIfExists(dir_ / kReportFileName);

    // The client's error: no row, no script, the error shown.
    for (const std::string& scenario :
         {std::string(
              "[isql]\nresult Parameter Run_Value\nmsg 2812 16 5 Stored procedure 'x' not found.\n"),
          std::string("[isql]\nnooutput\n")}) {
        SCOPED_TRACE(scenario);
        clients.SetScenario(scenario);
        dialogs_.Reset();
        w.SBExtractClick();
        Wait(w);
        EXPECT_FALSE(FileExists(dir_ / kReportFileName));
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        w.SBCache->setText("Cache");
        dialogs_.Reset();
        w.SBCacheClick();
        Wait(w);
        EXPECT_EQ(w.SG1->Grid().Cells(1, 1), "");
        EXPECT_EQ(dialogs_.Messages().size(), 1u);
    }
    EXPECT_TRUE(data_.CommandSlot.Empty());

    // Refresh lists the configuration and the button offers the cache again.
    w.SBRefreshClick();
    Wait(w);
    EXPECT_EQ(w.SBCache->text().toStdString(), "Cache");
    EXPECT_EQ(Row(w, 1)[1], "max memory");
}

// Title double-clicks sort, a data row becomes the request; a second request waits until the first
// was taken, so each dialog gets its own parameter.
TEST_F(ConfigWindowTest, DoubleClicksSortOrAskForAChange) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseRows);
    Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    TFConfig w("Config1");
    w.resize(766, 300);
    w.show();
    Wait(w);
    KeepShot(w, 766, 300, "config-window.png");
    w.GridState.SelectedCol = 1;
    w.GridState.SelectedRow = 0;
    w.SG1DblClick();
    ASSERT_TRUE(SortEnded(w));
    EXPECT_EQ(Row(w, 1)[1], "a'b ^ c");
    EXPECT_EQ(Row(w, 1)[0], "1");
    w.SG1DblClick();
    ASSERT_TRUE(SortEnded(w));
    EXPECT_EQ(Row(w, 1)[1], "max memory");
    EXPECT_FALSE(FileExists(dir_ / "confval9"));

    w.GridState.SelectedRow = 1;
    w.SG1DblClick();
    w.GridState.SelectedRow = 3;
    Lines first;
    QTimer::singleShot(300, [&] { TakeHandoffFile(dir_ / "confval9", first); });
    w.SG1DblClick();
    Lines second;
    ASSERT_TRUE(TakeHandoffFile(dir_ / "confval9", second).taken);
    EXPECT_EQ(first, (Lines{"max memory", "33792", "40000", "dynamic", "40000", "SYB", "SYB1", "Config", "",
                            "", ""}));
    EXPECT_EQ(second[0], "a'b ^ c");
    EXPECT_EQ(data_.CommandSlot.Count(), 2);
    EXPECT_EQ(w.LastParameter(), "a'b ^ c");

    // A value that must be a whole number and is not: said, nothing written.
    w.SG1->Grid().SetCells(4, 2, "abc");
    w.GridState.SelectedRow = 2;
    w.SG1DblClick();
    EXPECT_EQ(dialogs_.Messages().back(), "'abc' is not a valid integer value");
    EXPECT_FALSE(FileExists(dir_ / "confval9"));

    // Type-ahead finds the next row starting with the key, and does not wrap.
    w.GridState.SelectedCol = 1;
    w.SG1KeyPress('a');
    EXPECT_EQ(w.SearchPosition(), 2);
    w.SG1KeyPress('a');
    EXPECT_GT(w.SearchPosition(), 2);

    // Refresh lists again and comes back to the parameter last asked for.
    w.SBRefreshClick();
    Wait(w);
    EXPECT_EQ(w.SearchPosition(), 1);

    w.SBHelpClick();
    Lines help;
    ASSERT_TRUE(ReadTextLines(dir_ / "help9.txt", help).ok());
    EXPECT_EQ(help, (Lines{"DBMS", "Configuration"}));
}

// From the listing to the change: the double-click's request opens a dialog (as the dispatcher
// does), the change goes through isql, and closing the dialog posts its key.
TEST_F(ConfigWindowTest, ADoubleClickLeadsToAChangeAndItsCloseNotice) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseRows);
    Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    clientstandin::StandinFixture clients(
        "[isql]\nmatch sp_configure\npassword sesspw\n| Configuration option changed.\n");
    TFConfig w("Config1");
    w.FormShow();
    Wait(w);
    w.GridState.SelectedCol = 2;
    w.GridState.SelectedRow = 1;
    w.SG1DblClick();
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowConfDlg");
    QMdiArea area;
    auto* dialog = new TFConfDlg("ConfDlg1");
    QMdiSubWindow* frame = area.addSubWindow(dialog);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    frame->show();
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog->EParam->text().toStdString(), "max memory");
    EXPECT_EQ(dialog->EConfigVal->text().toStdString(), "40000");
    dialog->EConfigVal->setText("50000");
    dialogs_.Answer(DialogAnswer::Yes());
    dialog->SBOKClick();
    ASSERT_TRUE(PumpUntil([&] { return !dialog->RunActive(); }));
    EXPECT_NE(dialog->Memo1->toPlainText().toStdString().find("Configuration option changed."),
              std::string::npos);
    ASSERT_EQ(clients.Log().size(), 1u);
    EXPECT_EQ(*clients.Log()[0].File(dialog->WorkSqlFile()),
              (Lines{"use master ", "go", "exec sp_configure 'max memory',50000", "go"}));
    QPointer<QMdiSubWindow> frameAlive(frame);
    dialog->SBCancel->click();
    ASSERT_TRUE(PumpUntil([&] { return frameAlive.isNull(); }));
    EXPECT_EQ(data_.CloseNoticeSlot.Take(), "ConfDlg1");
}

// A run that never ends by itself (the listing's server ignores the cancel until it answers at last;
// the isql of the cache listing and of the extract hangs, once ignoring its terminate) meets Cancel,
// a second request, a close and the workbench's close: no crash, no freeze, nothing touched after
// the window is gone.
TEST_F(ConfigWindowTest, ARunMeetsCancelCloseAndExit) {
    enum class Run { Listing, Cache, Extract };
    enum class End { Cancel, Close, Exit };
    for (Run run : {Run::Listing, Run::Cache, Run::Extract}) {
        for (End end : {End::Cancel, End::Close, End::Exit}) {
            SCOPED_TRACE(std::to_string(int(run)) + " " + std::to_string(int(end)));
            odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
            const std::string gate = stub.dir() + "/gate";
            stub.WriteScript(run == Run::Listing
                                 ? "match any\n  hold " + gate + "\n  columns P VARCHAR(30)\nend\n"
                                 : std::string(kAseRows));
            clientstandin::StandinFixture clients(run == Run::Extract ? "[isql]\nhang stubborn\n"
                                                                      : "[isql]\nhang\n");
            // The stubborn client ends at its kill, 2 s after the stop: not to be given up first.
            ScopedRunGiveUpGrace grace;
            Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
            QMdiArea area;
            area.show();
            auto* w = new TFConfig("Config1");
            QMdiSubWindow* frame = area.addSubWindow(w);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            frame->show();
            QPointer<TFConfig> alive(w);
            QPointer<QMdiSubWindow> frameAlive(frame);
            std::string what = "The listing";
            if (run == Run::Listing) {
                ASSERT_TRUE(PumpUntil([&] { return !stub.Statements().empty(); }));
            } else {
                Wait(*w);
                if (run == Run::Cache) w->SBCacheClick();
                if (run == Run::Extract) w->SBExtractClick();
                what = run == Run::Cache ? "The cache listing" : "The extract";
                ASSERT_TRUE(PumpUntil([&] { return !clients.Log().empty(); }));
            }
            ASSERT_TRUE(w->RunActive());
            EXPECT_FALSE(w->SBRefresh->isEnabled());
            dialogs_.Reset();
            w->SBRefreshClick();
            EXPECT_EQ(dialogs_.Messages().back(),
                      what + " is still running; wait for it to end or cancel it.");
            if (end == End::Cancel) w->CancelRun();
            if (end == End::Close) {
                dialogs_.Answer(DialogAnswer::Yes());
                w->SBCancel->click();
                EXPECT_TRUE(alive);
            }
            if (end == End::Exit) CloseModuleWindowsForExit(area, std::chrono::milliseconds(500));
            // The server that ignores the cancel answers at last.
            WriteFileAtomic(gate, "");
            const bool goes = end != End::Cancel;
            EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
            EXPECT_EQ(alive.isNull(), goes);
            if (!goes) {
                EXPECT_TRUE(w->SBRefresh->isEnabled());
                EXPECT_FALSE(FileExists(dir_ / kReportFileName));
                EXPECT_TRUE(frame->close());
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
            SetModuleWindowsClosing(false);
        }
    }
}

// The window's own Cancel during a sort stops the sort, asking nothing: the window stays with its rows
// as they were, and the next Cancel closes it.
TEST_F(ConfigWindowTest, TheWindowsCancelStopsASortAndTheWindowStays) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseRows);
    Session("SYB125", stub.ConnectionString("Server=SYB1;UID=sa;PWD=sesspw"));
    TFConfig w("Config1");
    w.show();
    Wait(w);
    std::vector<Lines> before;
    for (int r = 0; r < w.SG1->Grid().RowCount(); ++r) before.push_back(Row(w, r));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(before[1][1], "max memory");
    w.GridState.SelectedCol = 1;
    w.GridState.SelectedRow = 0;
    ASSERT_TRUE(CancelHeldRun(
        w, HeldRun::Sort, [&w] { w.SG1DblClick(); }, *w.SBCancel, dialogs_));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Row(w, r), before[r]) << r;
    w.SBCancel->click();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
