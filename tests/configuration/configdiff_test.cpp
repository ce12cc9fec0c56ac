// The configuration comparison on the stub driver playing two servers and on the isql stand-in for
// Replication Servers: the rows that differ on each side (every value counts, case and blanks do
// not), a failed side, the target's connection string per kind, the RSSD of each Replication
// Server, an unregistered name, Help, and a comparison that meets a second request and a close.
#include "configuration/configdiff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/helpfile.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/configuration/configfixture.h"
#include "tests/configuration/keepshot.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

using Lines = std::vector<std::string>;

class ConfigDiffTest : public ConfigWindowFixture {
  protected:
    ConfigDiffTest() : ConfigWindowFixture("velmora-configdiff-") {}
    void SetUp() override {
        ConfigWindowFixture::SetUp();
        data_.MssDriverSlot = "SQL Server";
        data_.OraDriverSlot = "Oracle in XE";
        data_.ServerSlot = "CUR";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "pw1";
        data_.DsnKeySlot = "cur_DSN";
    }
    void Register(const std::string& name, const std::string& server, const std::string& group,
                  const std::string& host = "h2", const std::string& port = "5002",
                  const std::string& password = "pw2;x") {
        RegisterSource(name, server, group, "sa2", host, port, password);
    }
    void Compare(TFConfigDiff& w, const std::string& name) {
        w.CBServer->setEditText(QString::fromStdString(name));
        w.CBServerChange();
        ASSERT_TRUE(PumpUntil([&] { return !w.RunActive(); }));
    }
    static Lines Row(StringGridView* g, int row) { return g->Grid().Rows(row); }
};

// Each kind reads both sides with the current side's statement; the target connects with the string
// of its registered entry.
TEST_F(ConfigDiffTest, RowsThatDifferOnEachSide) {
    struct Case {
        std::string name, type, driver, group, targetServer, targetBlock, targetConn;
        std::string columns, currentRows, targetRows;
        std::vector<Lines> only1, only2;
        // The settings of one side only, named.
        Lines named = {};
    };
    const std::string aseColumns =
        "Parameter VARCHAR(30) | DefValue VARCHAR(10) | Config_Value INT | Run_Value VARCHAR(60) | type "
        "VARCHAR(10)";
    const std::string mssColumns =
        "parameter VARCHAR(60) | minimum INT | maximum INT | config_value INT | run_value INT";
    const Case cases[] = {
        {"equal sides, edge blanks only",
         "SYB125",
         "Adaptive Server Enterprise",
         "SYBASE",
         "SYB2",
         "h2",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h2;Port=5002;Uid=sa2;Pwd={pw2;x}",
         aseColumns,
         "row max memory | 100 | 200 | 200 | dynamic\n  row locks | 5 | 5 | 5 | static\n",
         "row max memory  | 100 | 200 | 200 |  dynamic\n  row locks | 5 | 5 | 5 | static\n",
         {},
         {}},
        // A value in another letter case is another value: a path on a case-sensitive file system.
        {"letter case differs",
         "SYB125",
         "Adaptive Server Enterprise",
         "SYBASE",
         "SYB2",
         "h2",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h2;Port=5002;Uid=sa2;Pwd={pw2;x}",
         aseColumns,
         "row dump dir | x | 0 | /u01/Audit | static\n",
         "row dump dir | x | 0 | /u01/audit | static\n",
         {{"1", "dump dir", "x", "0", "/u01/Audit", "static"}},
         {{"1", "dump dir", "x", "0", "/u01/audit", "static"}}},
        {"ASE type differs",
         "SYB125",
         "Adaptive Server Enterprise",
         "SYBASE",
         "SYB2",
         "h2",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h2;Port=5002;Uid=sa2;Pwd={pw2;x}",
         aseColumns,
         "row max memory | 100 | 200 | 200 | dynamic\n  row locks | 5 | 5 | 5 | static\n",
         "row max memory | 100 | 200 | 200 | static\n  row locks | 5 | 5 | 5 | static\n",
         {{"1", "max memory", "100", "200", "200", "dynamic"}},
         {{"1", "max memory", "100", "200", "200", "static"}}},
        {"SQL Server run_value only",
         "SQL20050",
         "SQL Server",
         "SQLSERVER",
         "MSS2",
         // SQL Server at the host and port of its entry.
         "h2,5002",
         "Driver={SQL Server};TDS_Version=7.4;Uid=sa2;Server=h2,5002;Pwd={pw2;x}",
         mssColumns,
         "row max degree | 0 | 64 | 4 | 4\n  row x | 0 | 1 | 1 | 1\n",
         "row max degree | 0 | 64 | 4 | 8\n  row y | 0 | 1 | 1 | 1\n",
         {{"1", "max degree", "0", "64", "4", "4"}, {"2", "x", "0", "1", "1", "1"}},
         {{"1", "max degree", "0", "64", "4", "8"}, {"2", "y", "0", "1", "1", "1"}},
         {"Settings only CUR has (1): x\nSettings only target2 has (1): y"}},
        {"Oracle",
         "ORA102",
         "Oracle in XE",
         "ORACLE",
         "ORA2",
         // Without a tnsnames.ora entry: the net service name, which the client resolves.
         "ORA2",
         "Driver={Oracle in XE};Uid=sa2;Dbq=ORA2;Pwd={pw2;x}",
         "Parameter VARCHAR(35) | Value VARCHAR(70) | IS_DEFAULT VARCHAR(9)",
         "row processes | 150 | TRUE\n",
         "row processes | 300 | FALSE\n",
         {{"1", "processes", "150", "TRUE"}},
         {{"1", "processes", "300", "FALSE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        odbcstub::StubFixture stub({c.driver});
        stub.WriteScript("server CUR\n  match any\n    columns " + c.columns + "\n    " + c.currentRows +
                         "  end\nend\nserver " + c.targetBlock + "\n  match any\n    columns " + c.columns +
                         "\n    " + c.targetRows + "  end\nend\n");
        data_.ServerTypeSlot = c.type;
        data_.ConnStrSlot = stub.ConnectionString("Server=CUR;UID=sa;PWD=pw1");
        params_.MDataSrc.Clear();
        Register("cur", "CUR", c.group);
        Register("target2", c.targetServer, c.group);
        Register("other", "OTHER", c.group == "SYBASE" ? "ORACLE" : "SYBASE");
        dialogs_.Reset();
        TFConfigDiff w("CfgDiff1");
        w.FormShow();
        // The list offers the other data sources of the kind, not the session's own.
        w.CBServerDropDown();
        ASSERT_EQ(w.CBServer->count(), 1);
        EXPECT_EQ(w.CBServer->itemText(0).toStdString(), "target2");
        // A pick from the list starts the comparison; typing alone does not.
        w.CBServer->setEditText("targ");
        EXPECT_FALSE(w.RunActive());
        w.CBServer->setCurrentIndex(0);
        emit w.CBServer->activated(0);
        ASSERT_TRUE(PumpUntil([&] { return !stub.Statements().empty() && !w.RunActive(); }));
        EXPECT_EQ(dialogs_.Messages(), c.named);
        const auto connections = stub.ConnectionStrings();
        ASSERT_EQ(connections.size(), 2u);
        EXPECT_EQ(connections[1], c.targetConn);
        const auto statements = stub.Statements();
        ASSERT_EQ(statements.size(), 2u);
        EXPECT_EQ(statements[0], statements[1]);
        EXPECT_EQ(statements[0].find(";"), std::string::npos);
        EXPECT_EQ(Row(w.SG1, 0)[0], "CUR");
        EXPECT_EQ(Row(w.SG2, 0)[0], "target2");
        EXPECT_EQ(Row(w.SG1, 0)[1], c.columns.substr(0, c.columns.find(' ')));
        for (size_t i = 0; i < c.only1.size(); ++i) EXPECT_EQ(Row(w.SG1, int(i) + 1), c.only1[i]);
        for (size_t i = 0; i < c.only2.size(); ++i) EXPECT_EQ(Row(w.SG2, int(i) + 1), c.only2[i]);
        // One empty row below the last difference.
        EXPECT_EQ(w.SG1->Grid().RowCount(), int(c.only1.size()) + 2);
        EXPECT_EQ(w.SG2->Grid().RowCount(), int(c.only2.size()) + 2);
        EXPECT_EQ(w.SG1->Grid().ColWidths(0), 3 * 8 + 5);
        if (c.name == "SQL Server run_value only") KeepShot(w, 800, 420, "configdiff-window.png");
    }
}

// Each side is read with the statement of its own version: an ASE 12.0 target gets the statement of
// 12.0, which has no parent column and names its value columns apart; the rows are then compared by
// setting, in the columns both sides have, and the settings of one side only are named.
TEST_F(ConfigDiffTest, EachSideIsReadByItsOwnVersionAndComparedBySetting) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server CUR
  match prefix select 'Parameter'=
    columns Parameter VARCHAR(30) | DefValue VARCHAR(10) | Config_Value INT | Run_Value VARCHAR(60) | type VARCHAR(10)
    row max memory | 100 | 200 | 200 | dynamic
    row locks | 5 | 5 | 5 | static
    row enable monitoring | 0 | 1 | 1 | dynamic
  end
end
server h2
  match regex b\.config not in \(19,20\)
    columns Parameter VARCHAR(30) | DefValue VARCHAR(10) | ConfigValue INT | RunValue VARCHAR(60)
    row max memory | 100 | 200 | 200
    row locks | 5 | 5 | 7
    row old option | 0 | 0 | 0
  end
end
)");
    data_.ServerTypeSlot = "SYB157";
    data_.ConnStrSlot = stub.ConnectionString("Server=CUR;UID=sa;PWD=pw1");
    params_.MDataSrc.Clear();
    RegisterSource("cur", "CUR", "SYBASE", "sa", "h1", "5000", "pw1", "15.7");
    RegisterSource("old12", "SYB12", "SYBASE", "sa2", "h2", "5002", "pw2", "12.0");
    dialogs_.Reset();
    TFConfigDiff w("CfgDiff1");
    w.FormShow();
    Compare(w, "old12");
    const auto statements = stub.Statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_NE(statements[0].find("b.parent != 19"), std::string::npos);
    EXPECT_NE(statements[1].find("b.config not in (19,20)"), std::string::npos) << statements[1];
    EXPECT_EQ(Row(w.SG1, 0), (Lines{"CUR", "Parameter", "DefValue", "Config_Value", "Run_Value", "type"}));
    EXPECT_EQ(Row(w.SG2, 0), (Lines{"old12", "Parameter", "DefValue", "ConfigValue", "RunValue"}));
    EXPECT_EQ(Row(w.SG1, 1), (Lines{"1", "locks", "5", "5", "5", "static"}));
    EXPECT_EQ(Row(w.SG1, 2), (Lines{"2", "enable monitoring", "0", "1", "1", "dynamic"}));
    EXPECT_EQ(Row(w.SG2, 1), (Lines{"1", "locks", "5", "5", "7"}));
    EXPECT_EQ(Row(w.SG2, 2), (Lines{"2", "old option", "0", "0", "0"}));
    EXPECT_EQ(w.SG1->Grid().RowCount(), 4);
    EXPECT_EQ(w.SG2->Grid().RowCount(), 4);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Settings only CUR has (1): enable monitoring\n"
                                          "Settings only old12 has (1): old option"}));
}

// With the session's own server the only one of its kind, the empty target list says what is missing;
// once a second one is registered the hint goes.
TEST_F(ConfigDiffTest, ASingleServerOfTheKindSaysASecondIsNeeded) {
    data_.ServerTypeSlot = "SQL20050";
    Register("cur", "CUR", "SQLSERVER");
    Register("other", "OTHER", "SYBASE");
    TFConfigDiff w("CfgDiff1");
    w.FormShow();
    EXPECT_TRUE(w.LNoTarget->isVisibleTo(&w));
    EXPECT_EQ(w.LNoTarget->text().toStdString(),
              "No other SQLSERVER data source is registered: register a second server of this kind "
              "(DataSource > Register) to compare with.");
    w.CBServerDropDown();
    EXPECT_EQ(w.CBServer->count(), 0);
    EXPECT_TRUE(w.LNoTarget->isVisibleTo(&w));
    Register("target2", "MSS2", "SQLSERVER");
    w.CBServerDropDown();
    EXPECT_EQ(w.CBServer->count(), 1);
    EXPECT_FALSE(w.LNoTarget->isVisibleTo(&w));
}

// A side that fails shows as failed and nothing is listed as a difference; a name that is not
// registered connects nowhere.
TEST_F(ConfigDiffTest, AFailedSideListsNothing) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server CUR
  match any
    columns Parameter VARCHAR(30) | DefValue VARCHAR(10)
    row a | 1
  end
end
server h2
  connect
    refuse
    error 28000 4002 [V][D]Login failed.
  end
end
)");
    data_.ServerTypeSlot = "SYB125";
    data_.ConnStrSlot = stub.ConnectionString("Server=CUR;UID=sa;PWD=pw1");
    Register("target2", "SYB2", "SYBASE");
    TFConfigDiff w("CfgDiff1");
    w.FormShow();
    Compare(w, "target2");
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Login failed."}));
    EXPECT_EQ(Row(w.SG2, 0)[0], "target2 (failed)");
    EXPECT_EQ(Row(w.SG1, 0)[0], "CUR");
    EXPECT_EQ(w.SG1->Grid().Cells(1, 1), "");
    EXPECT_EQ(w.SG1->Grid().RowCount(), 2);

    stub.ClearLog();
    dialogs_.Reset();
    Compare(w, "nosuch");
    EXPECT_EQ(dialogs_.Messages(), (Lines{"nosuch is not a registered SYBASE data source."}));
    EXPECT_TRUE(stub.Log().empty());
    EXPECT_EQ(Row(w.SG2, 0)[0], "nosuch");
    EXPECT_EQ(w.SG2->Grid().Cells(1, 0), "");
}

// The target was registered at h2,5002 and its sql.ini entry moved to newhost,5100 (the old server
// still answers): the comparison reads the new one. With the entry gone, no target is reached and
// the window says why.
TEST_F(ConfigDiffTest, TheTargetIsReadWhereItsClientEntrySaysNow) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server CUR newhost
  match any
    columns Parameter VARCHAR(30) | DefValue VARCHAR(10)
    row a | 1
  end
end
server h2
  match any
    columns Parameter VARCHAR(30) | DefValue VARCHAR(10)
    row a | 2
  end
end
)");
    data_.ServerTypeSlot = "SYB125";
    data_.ConnStrSlot = stub.ConnectionString("Server=CUR;UID=sa;PWD=pw1");
    data_.SqlIniSlot = dir_ / "sql.ini";
    data_.HostSlot = "CUR";
    data_.PortSlot = "5000";
    ASSERT_TRUE(WriteTextLines(data_.SqlIniSlot,
                               {"[CUR]", "QUERY=TCP,CUR,5000", "[SYB2]", "QUERY=TCP,newhost,5100"})
                    .ok());
    Register("target2", "SYB2", "SYBASE");
    TFConfigDiff w("CfgDiff1");
    w.FormShow();
    Compare(w, "target2");
    EXPECT_EQ(Row(w.SG2, 0)[0], "target2");
    EXPECT_EQ(w.SG2->Grid().Cells(1, 1), "");  // no row differs: both sides hold a = 1
    EXPECT_FALSE(stub.StatementsOf("newhost").empty());
    EXPECT_TRUE(stub.StatementsOf("h2").empty());

    ASSERT_TRUE(WriteTextLines(data_.SqlIniSlot, {"[CUR]", "QUERY=TCP,CUR,5000"}).ok());
    stub.ClearLog();
    dialogs_.Reset();
    Compare(w, "target2");
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Server entry missing for SYB2 in " + data_.SqlIniSlot}));
    EXPECT_EQ(Row(w.SG2, 0)[0], "target2 (failed)");
    EXPECT_TRUE(stub.StatementsOf("newhost").empty());
    EXPECT_TRUE(stub.StatementsOf("h2").empty());
}

// Each Replication Server names its own RSSD; both are read with the RSSD's registered login.
TEST_F(ConfigDiffTest, ReplicationServersAreReadFromTheirOwnRssd) {
    data_.ServerTypeSlot = "REP126";
    data_.ServerSlot = "REP1";
    Register("rep2", "REP2", "REPSYBASE", "", "", "pw2");
    Register("RSSD1_DS", "RSSD1", "SYBASE", "h1", "4100", "r1pw");
    Register("RSSD2_DS", "RSSD2", "SYBASE", "h2", "4100", "r2pw");
    const std::string rows = R"(
[isql]
match rssd1..rs_config
password r1pw
result ConfigName DefaultValue ConfigValue RunValue
row batch_sz | 256 | 512 | 512
row cmd_direct | off | on | on
[isql]
match rssd2..rs_config
password r2pw
result ConfigName DefaultValue ConfigValue RunValue
row BATCH_SZ | 256 | 1024 | 1024
row cmd_direct | off | on | on
)";
    struct Case {
        std::string name, targetAnswer, message;
        bool listed;
    };
    const Case cases[] = {
        {"registered", "result a b\nrow RSSD2_DS | rssd2\n", "", true},
        {"unregistered", "result a b\nrow NOSUCH | rssd2\n",
         "The RSSD server NOSUCH of REP2 is not a registered data source; register it to reach the RSSD",
         false},
        {"empty answer", "", "The Replication Server REP2 did not name its RSSD.", false},
        {"error answer", "msg 2812 16 5 Stored procedure 'admin' not found.\n",
         "The RSSD of REP2 cannot be found: Msg 2812, Level 16, State 5:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture clients("[isql]\nmatch admin rssd_name\nmatch pw2\npassword pw2\n" +
                                              c.targetAnswer +
                                              "[isql]\nmatch admin rssd_name\npassword pw1\nresult a b\n"
                                              "row RSSD1_DS | rssd1\n" +
                                              rows);
        dialogs_.Reset();
        TFConfigDiff w("CfgDiff1");
        w.FormShow();
        Compare(w, "rep2");
        const auto log = clients.Log();
        for (const auto& r : log) {
            EXPECT_NE(r.passwordFrom, "argv");
            for (const std::string& a : r.args) EXPECT_EQ(a.rfind("-P", 0), std::string::npos);
        }
        if (c.listed) {
            ASSERT_EQ(log.size(), 4u);
            EXPECT_TRUE(dialogs_.Messages().empty());
            EXPECT_EQ(Row(w.SG1, 0),
                      (Lines{"REP1", "ConfigName", "DefaultValue", "ConfigValue", "RunValue"}));
            EXPECT_EQ(Row(w.SG1, 1), (Lines{"1", "batch_sz", "256", "512", "512"}));
            EXPECT_EQ(Row(w.SG2, 1), (Lines{"1", "BATCH_SZ", "256", "1024", "1024"}));
            EXPECT_EQ(w.SG1->Grid().RowCount(), 3);
            const auto script = log[3].File(w.WorkSqlFile());
            ASSERT_TRUE(script.has_value());
            EXPECT_EQ((*script)[3], "from rssd2..rs_config rc, rssd2..rs_tvalues rv ");
        } else {
            ASSERT_EQ(log.size(), 3u);
            ASSERT_EQ(dialogs_.Messages().size(), 1u);
            EXPECT_EQ(dialogs_.Messages()[0].rfind(c.message, 0), 0u) << dialogs_.Messages()[0];
            EXPECT_EQ(Row(w.SG2, 0)[0], "rep2 (failed)");
            EXPECT_EQ(w.SG1->Grid().Cells(1, 1), "");
        }
    }
}

TEST_F(ConfigDiffTest, HelpAsksForItsTopic) {
    TFConfigDiff w("CfgDiff1");
    w.SBHelpClick();
    Lines help;
    ASSERT_TRUE(ReadTextLines(dir_ / "help9.txt", help).ok());
    EXPECT_EQ(help, (Lines{"DBMS", "ConfigDiff"}));
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowHelp");
    // The help file lists the topic and has its page, so the viewer opens it.
    StringList file;
    ASSERT_TRUE(file.LoadFromFile(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp").ok());
    EXPECT_EQ(BuildRequestTree(file, "ConfigDiff").matches.size(), 1u);
    ASSERT_TRUE(TopicBody(file, "ConfigDiff").has_value());
    EXPECT_EQ(TopicBody(file, "ConfigDiff")->at(1).text, "Configuration comparison");
}

// A comparison that never ends by itself (an ASE target that ignores the cancel until it answers at
// last; a Replication Server's isql that hangs) meets Cancel, a second request, a close and the
// workbench's close; a stopped comparison does not go on to the target.
TEST_F(ConfigDiffTest, AComparisonMeetsCancelASecondRequestCloseAndExit) {
    enum class End { Cancel, Close, Exit };
    for (bool rep : {false, true}) {
        for (End end : {End::Cancel, End::Close, End::Exit}) {
            SCOPED_TRACE(std::string(rep ? "REP " : "SYB ") + std::to_string(int(end)));
            odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
            const std::string gate = stub.dir() + "/gate";
            stub.WriteScript("match any\n  hold " + gate +
                             "\n  columns Parameter VARCHAR(30)\n  row x\nend\n");
            clientstandin::StandinFixture clients("[isql]\nhang\n");
            data_.ServerTypeSlot = rep ? "REP126" : "SYB125";
            data_.ConnStrSlot = stub.ConnectionString("Server=CUR;UID=sa;PWD=pw1");
            params_.MDataSrc.Clear();
            Register("target2", "SYB2", rep ? "REPSYBASE" : "SYBASE");
            QMdiArea area;
            area.show();
            auto* w = new TFConfigDiff("CfgDiff1");
            QMdiSubWindow* frame = area.addSubWindow(w);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            frame->show();
            QPointer<TFConfigDiff> alive(w);
            QPointer<QMdiSubWindow> frameAlive(frame);
            w->CBServer->setEditText("target2");
            w->CBServerChange();
            ASSERT_TRUE(
                PumpUntil([&] { return !(rep ? clients.Log().empty() : stub.Statements().empty()); }));
            EXPECT_FALSE(w->CBServer->isEnabled());
            dialogs_.Reset();
            w->CBServerChange();
            EXPECT_EQ(dialogs_.Messages().back(),
                      "The comparison is still running; wait for it to end or cancel it.");
            if (end == End::Cancel) w->CancelRun();
            if (end == End::Close) {
                dialogs_.Answer(DialogAnswer::Yes());
                w->SBCancel->click();
                EXPECT_TRUE(alive);
            }
            if (end == End::Exit) CloseModuleWindowsForExit(area, std::chrono::milliseconds(500));
            WriteFileAtomic(gate, "");
            const bool goes = end != End::Cancel;
            EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
            EXPECT_EQ(alive.isNull(), goes);
            if (!goes) {
                EXPECT_TRUE(w->CBServer->isEnabled());
                EXPECT_TRUE(frame->close());
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
            // The target was never reached.
            EXPECT_EQ(stub.ConnectionStrings().size(), rep ? 0u : 1u);
            EXPECT_EQ(clients.Log().size(), rep ? 1u : 0u);
            SetModuleWindowsClosing(false);
        }
    }
}

}  // namespace
