// The ETL window in the real main window on the offscreen platform: its tabs, the reset's copy of
// the session, its datatype pairs, Help, and Cancel with no run under way.
#include "etl/etlwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "common/modulewindow/modulewindow.h"
#include "common/transfer/columnpairing.h"
#include "etl/etlreaders.h"
#include "etl/transform.h"
#include "etl/transformrun.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"
#include "tests/etl/maprow.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/crlf.h"
#include "tests/support/pumpuntil.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class EtlWindowTest : public adminwindow::WindowFixture {
  protected:
    EtlWindowTest() : WindowFixture("velmora-etl-") {}
    void RegisterKinds() override { RegisterModuleKind(kEtlKind, CreateETL); }
    TFETL* Open(adminwindow::Server kind = adminwindow::Server::Ase,
                const std::string& script = "match any\n  columns VARCHAR(30)\nend\n") {
        // One stub at a time: a second would restore the first one's environment when it goes.
        stub_.reset();
        StartSession(kind, script, {"Adaptive Server Enterprise", "Oracle in XE", "SQL Server"});
        FData->OraDriverSlot = "Oracle in XE";
        FData->MssDriverSlot = "SQL Server";
        FData->IsqlSlot = isql_.empty() ? "/opt/sybase/bin/isql" : isql_;
        FData->SqlPlusSlot = "/opt/oracle/bin/sqlplus";
        FData->OsqlSlot = "/opt/mssql/bin/osql";
        FData->DateOrderSlot = "d";
        form_->OpenModuleWindow(kEtlKind);
        TFETL* w = FETL;
        if (!w) return nullptr;
        // The workbench is not shown here: the window gets the show its frame would give it.
        QShowEvent shown;
        QApplication::sendEvent(w, &shown);
        adminwindow::Settle(*w);
        return w;
    }
    std::string isql_;
};

}  // namespace

TEST_F(EtlWindowTest, OpensOnSchMappingWithSevenTabs) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs.push_back(w->PageControl1->tabText(i).toStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Schema", "FlatFile", "SchMapping", "ColMapping",
                                              "Conditions", "Transformation", "TransRun"}));
    EXPECT_EQ(w->ActiveTab(), "SchMapping");
    EXPECT_EQ(w->windowTitle().toStdString(), w->WindowKey());
    for (QToolButton* b : {w->SBMap, w->SBOK, w->SBEdit, w->SBDelete}) EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w->SBCancel->isEnabled());
    EXPECT_TRUE(w->SBHelp->isEnabled());
}

TEST_F(EtlWindowTest, ResetCopiesTheSessionPerKind) {
    struct Case {
        adminwindow::Server kind;
        std::string type, code, client, firstPair, lastPair;
        size_t pairs;
    };
    const Case cases[] = {
        {adminwindow::Server::Ase, "SYB", "S", "/opt/sybase/bin/isql", "CHAR,VARCHAR2", "BIT,VARCHAR2(1)",
         17},
        {adminwindow::Server::SqlServer, "SQL", "M", "/opt/mssql/bin/osql", "CHAR,VARCHAR2",
         "BIT,VARCHAR2(1)", 17},
        {adminwindow::Server::Oracle, "ORA", "O", "/opt/oracle/bin/sqlplus", "VARCHAR2,VARCHAR",
         "LONG,TEXT", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TFETL* w = Open(c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SessionType, c.type);
        EXPECT_EQ(w->ClientKindCode, c.code);
        EXPECT_EQ(w->SourceKindCode, c.code);
        EXPECT_EQ(w->ClientToolPath, c.client);
        EXPECT_EQ(w->ShortDateFormat, "DD/MM/YYYY");
        EXPECT_EQ(w->Slots[0].File, w->WindowKey() + "90");
        EXPECT_EQ(w->Slots[4].File, w->WindowKey() + "94");
        ASSERT_EQ(w->MDataType.size(), c.pairs);
        EXPECT_EQ(w->MDataType.front(), c.firstPair);
        EXPECT_EQ(w->MDataType.back(), c.lastPair);
        // Resets again (every tab shown): the table and the aliases stay as one reset leaves them.
        w->FormShow();
        w->FormShow();
        EXPECT_EQ(w->MDataType.size(), c.pairs);
        EXPECT_EQ(w->TableAliasLetters.size(), 11u);
        EXPECT_EQ(w->LookupAliases.back(), "L9");
        QPointer<TFETL> gone(w);
        w->SBCancelClick();
        adminwindow::Settle(*w);
        QApplication::processEvents();
        EXPECT_TRUE(gone.isNull() || !gone->isVisible());
        form_->Timer1Timer();
    }
}

TEST_F(EtlWindowTest, TypeLookupLastPairWinsAndMissingTypeIsReported) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    std::string result = "before";
    EXPECT_TRUE(w->MapDataType("INT", false, result));
    EXPECT_EQ(result, "NUMBER(10)");
    EXPECT_TRUE(w->MapDataType("INT", true, result));
    EXPECT_EQ(result, "INT");
    result = "kept";
    dialogs_.Reset();
    EXPECT_FALSE(w->MapDataType("int", false, result));
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"Mapping not found for datatype int"}));
}

TEST_F(EtlWindowTest, HelpAsksForTheToolsTopic) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    w->SBHelpClick();
    const fs::path help = fs::path(dir_.path()) / "help9.txt";
    ASSERT_TRUE(fs::exists(help));
    std::string text;
    ASSERT_TRUE(ReadFileText(help.string(), text).ok());
    EXPECT_NE(text.find("TOOLS"), std::string::npos);
    EXPECT_NE(text.find("ETL"), std::string::npos);
}

namespace {

DataSourceEntry OracleTarget() {
    DataSourceEntry e;
    e.server = "ORA2";
    e.key = "ORA2_DSN";
    e.login = "system";
    e.password = "man;ager";
    e.autoConnect = "Y";
    e.loginFlags = "NN";
    e.serverGroup = "ORACLE";
    e.version = "10.2";
    e.host = "orahost";
    e.port = "1521";
    return e;
}

std::string Pad(const std::string& s, size_t n) {
    return s + std::string(n > s.size() ? n - s.size() : 0, ' ');
}

// The session's server SYB1 and the Oracle target ORA2 (no tnsnames.ora entry: reached as Dbq=ORA2,
// which the client resolves).
std::string SchemaScript(const std::string& hold) {
    return "server SYB1\n"
           "  match prefix select distinct 'uname'\n" +
           (hold.empty() ? std::string() : "    hold " + hold + "\n") +
           "    columns VARCHAR(30)\n    row dbo\n  end\n"
           "  match prefix select 'name'=name from pubs2..sysobjects\n"
           "    columns VARCHAR(30)\n    row t1\n    row it's\n  end\n"
           "  match prefix select colname\n"
           "    columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(9) | g INT | h "
           "INT\n"
           "    row id | int | 0 | 0 | 4 | NOT NULL | 0 | 1\n"
           "    row name | varchar | 0 | 0 | 20 | NULL | 0 | 2\n  end\n"
           "  match any\n  end\n"
           "end\n"
           "server ORA2\n"
           "  match prefix select DISTINCT USERNAME\n"
           "    columns a VARCHAR(30) | b VARCHAR(30)\n    row SCOTT | USERS\n    row JOE | \\N\n  end\n"
           "  match prefix select tablespace_name\n    columns VARCHAR(30)\n    row USERS\n  end\n"
           "  match prefix drop table\n"
           "    error 42000 942 [Stub][Oracle]ORA-00942: table or view does not exist\n  end\n"
           "  match any\n  end\n"
           "end\n";
}

}  // namespace

class EtlSchemaTest : public EtlWindowTest {
  protected:
    void SetUp() override {
        EtlWindowTest::SetUp();
        hold_ = dir_.path() + "/go-on";
        isql_ = clientstandin::ToolPath("isql");
        adminwindow::RegisterTargets({OracleTarget()});
    }
    TFETL* OpenSchema(const std::string& hold = "") {
        TFETL* w = Open(adminwindow::Server::Ase, SchemaScript(hold));
        if (!w) return nullptr;
        adminwindow::ShowTabNamed(*w, "Schema");
        return w;
    }
    // Owner dbo, its table t1 selected, target ORA2 owner SCOTT.
    void Choose(TFETL& w) {
        w.CBSOwner->setCurrentText("dbo");
        w.CBSOwnerChange();
        adminwindow::Settle(w);
        w.CBTSrvrDropDown();
        w.CBTSrvr->setCurrentText("ORA2");
        w.CBTSrvrChange();
        adminwindow::Settle(w);
        w.CBTOwner->setCurrentText("SCOTT");
        w.CBTOwnerChange();
        for (int i = 0; i < w.ListBox1->count(); ++i)
            w.ListBox1->item(i)->setSelected(w.ListBox1->item(i)->text() == "t1");
        w.ListBox1Click();
    }
    static Lines EditorLines(const QPlainTextEdit* e) {
        Lines out;
        for (const QString& l : e->toPlainText().split('\n')) out.push_back(l.toStdString());
        return out;
    }
    clientstandin::StandinFixture clients_{"[isql]\n| \n"};
    std::string hold_;
};

TEST_F(EtlSchemaTest, MapScriptsTheTableAndOkRunsItOnTheTarget) {
    TFETL* w = OpenSchema();
    ASSERT_NE(w, nullptr);
    w->CBSOwner->showPopup();
    adminwindow::Settle(*w);
    w->CBSOwner->hidePopup();
    EXPECT_EQ(w->CBSOwner->count(), 1);
    Choose(*w);
    ASSERT_EQ(w->ListBox1->count(), 2);
    EXPECT_EQ(w->Label5->text().toStdString(), "Tablespace");
    EXPECT_FALSE(w->CBTTblSpc->isEnabled());
    EXPECT_EQ(w->CBTTblSpc->currentText().toStdString(), "USERS");
    EXPECT_TRUE(w->GBAttributes->isVisibleTo(w));
    EXPECT_TRUE(w->SBMap->isEnabled());

    w->SBMapClick();
    adminwindow::Settle(*w);
    const Lines expected = {"drop table SCOTT.EXT_t1",
                            ";",
                            "create table SCOTT.EXT_t1",
                            "(",
                            Pad("id", 30) + Pad("NUMBER(10)", 20) + "NOT NULL,",
                            Pad("name", 30) + Pad("VARCHAR2(20 CHAR)", 20) + "NULL",
                            ")",
                            "TABLESPACE USERS",
                            "LOGGING",
                            "PCTFREE 10",
                            "INITRANS 2",
                            "MAXTRANS 255",
                            "NOPARALLEL",
                            ";"};
    EXPECT_EQ(EditorLines(w->RichEdit1), expected);
    EXPECT_FALSE(w->SBMap->isEnabled());
    ASSERT_TRUE(w->SBOK->isEnabled());
    // The work table of this window is built by the client and read over ODBC.
    const auto runs = clients_.Log();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].passwordFrom, "stdin");

    stub_->ClearLog();
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::No());
    w->SBOKClick();
    adminwindow::Settle(*w);
    EXPECT_TRUE(stub_->StatementsOf("ORA2").empty());
    ASSERT_FALSE(dialogs_.Asked().empty());
    EXPECT_NE(dialogs_.Asked()[0].text.find("SCOTT.EXT_t1"), std::string::npos);
    EXPECT_NE(dialogs_.Asked()[0].text.find("ORA2"), std::string::npos);

    w->SBOK->setEnabled(true);
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    adminwindow::Settle(*w);
    EXPECT_EQ(stub_->StatementsOf("ORA2"),
              (Lines{"drop table SCOTT.EXT_t1\r\n",
                     "create table SCOTT.EXT_t1\r\n(\r\n" + Pad("id", 30) + Pad("NUMBER(10)", 20) +
                         "NOT NULL,\r\n" + Pad("name", 30) + Pad("VARCHAR2(20 CHAR)", 20) +
                         "NULL\r\n)\r\nTABLESPACE USERS\r\nLOGGING\r\nPCTFREE 10\r\nINITRANS 2\r\nMAXTRANS "
                         "255\r\nNOPARALLEL\r\n"}));
    const Lines after = EditorLines(w->RichEdit1);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[after.size() - 3], "--");
    EXPECT_EQ(after[after.size() - 2], "E:2 > ORA-00942: table or view does not exist");
    EXPECT_EQ(after.back(), "-- table(s) created successfully");
}

// The source table's two indexes, read through the DDL library's key reader.
std::string IndexedSchemaScript() {
    std::string script = SchemaScript("");
    const std::string indexes =
        "  match regex sysindexes i,\n    columns VARCHAR(255) | INT | INT\n    row t1_pk | 1 | 2\n"
        "    row t1_name | 2 | 0\n  end\n"
        "  match regex index_col\\(N?'dbo\\.t1',1\n    columns VARCHAR(30)\n    row id\n"
        "    columns VARCHAR(30)\n    row \\N\n  end\n"
        "  match regex index_col\\(N?'dbo\\.t1',2\n    columns VARCHAR(30)\n    row name\n"
        "    columns VARCHAR(30)\n    row id\n    columns VARCHAR(30)\n    row \\N\n  end\n"
        "  match regex index_colorder\n    columns VARCHAR(10)\n    row ASC\n    columns VARCHAR(10)\n"
        "    row DESC\n  end\n";
    script.insert(script.find("  match any\n"), indexes);
    return script;
}

// Include Index: each index of an ASE source's table follows the table's script on the target;
// Include Constraint, which only an Oracle source serves, is said rather than passed over.
TEST_F(EtlSchemaTest, MapScriptsTheIndexesAndSaysWhatItCannotScript) {
    TFETL* w = Open(adminwindow::Server::Ase, IndexedSchemaScript());
    ASSERT_NE(w, nullptr);
    adminwindow::ShowTabNamed(*w, "Schema");
    Choose(*w);
    w->CBoxIndex->setChecked(true);
    w->CBoxCons->setChecked(true);
    dialogs_.Reset();
    w->SBMapClick();
    adminwindow::Settle(*w);
    const Lines attributes = {"LOGGING", "PCTFREE 10", "INITRANS 2", "MAXTRANS 255", "NOPARALLEL", ";"};
    Lines indexes = {"create unique index SCOTT.t1_pk", "ON SCOTT.EXT_t1(id)", "TABLESPACE USERS"};
    indexes.insert(indexes.end(), attributes.begin(), attributes.end());
    for (const std::string& l :
         {"create index SCOTT.t1_name", "ON SCOTT.EXT_t1(name,id DESC)", "TABLESPACE USERS"})
        indexes.push_back(l);
    indexes.insert(indexes.end(), attributes.begin(), attributes.end());
    const Lines editor = EditorLines(w->RichEdit1);
    ASSERT_GT(editor.size(), indexes.size());
    EXPECT_EQ(editor[editor.size() - indexes.size() - 1], ";");  // the table's own end
    EXPECT_EQ(Lines(editor.end() - static_cast<long>(indexes.size()), editor.end()), indexes);
    EXPECT_EQ(dialogs_.Messages(),
              (Lines{"Include Constraint: only the constraints of an Oracle source are "
                     "scripted; the tables of this source are scripted without theirs."}));
}

// Include Constraint on an Oracle source: the table's constraints follow every table, on the target
// table's own name.
TEST_F(EtlSchemaTest, MapScriptsAnOracleSourcesConstraintsAfterTheTables) {
    const std::string script =
        "match prefix select table_name from all_tables\n  columns VARCHAR(30)\n  row T1\nend\n"
        "match prefix select DISTINCT USERNAME\n  columns a VARCHAR(30) | b VARCHAR(30)\n  row SCOTT | "
        "USERS\nend\n"
        "match prefix select tablespace_name\n  columns VARCHAR(30)\n  row USERS\nend\n"
        "match regex from all_tab_columns\n"
        "  columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(1) | g INT\n"
        "  row QTY | NUMBER | 22 | 10 | 0 | N | 1\nend\n"
        "match regex from all_constraints\n"
        "  columns a VARCHAR(30) | b VARCHAR(1) | c VARCHAR(10) | d VARCHAR(10) | e VARCHAR(14) | "
        "f VARCHAR(30) | g VARCHAR(30) | h VARCHAR(200) | i VARCHAR(30)\n"
        "  row CK_QTY | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | qty > 0 | \\N\nend\n"
        "match any\nend\n";
    TFETL* w = Open(adminwindow::Server::Oracle, script);
    ASSERT_NE(w, nullptr);
    adminwindow::ShowTabNamed(*w, "Schema");
    w->CBSOwner->setCurrentText("APP");
    w->CBSOwnerChange();
    adminwindow::Settle(*w);
    w->CBTSrvrDropDown();
    w->CBTSrvr->setCurrentText("ORA2");
    w->CBTSrvrChange();
    adminwindow::Settle(*w);
    w->CBTOwner->setCurrentText("SCOTT");
    w->CBTOwnerChange();
    ASSERT_EQ(w->ListBox1->count(), 1);
    w->ListBox1->item(0)->setSelected(true);
    w->ListBox1Click();
    w->CBoxCons->setChecked(true);
    dialogs_.Reset();
    w->SBMapClick();
    adminwindow::Settle(*w);
    const Lines editor = EditorLines(w->RichEdit1);
    ASSERT_GE(editor.size(), 4u);
    EXPECT_EQ(editor[2], "create table SCOTT.EXT_T1");
    EXPECT_EQ(Lines(editor.end() - 3, editor.end()),
              (Lines{";", "ALTER TABLE SCOTT.EXT_T1 ADD CONSTRAINT CK_QTY CHECK (qty > 0)", ";"}));
    EXPECT_EQ(dialogs_.Messages(), Lines{});
}

TEST_F(EtlSchemaTest, MapRefusalsAndAnUnusableTarget) {
    TFETL* w = OpenSchema();
    ASSERT_NE(w, nullptr);
    dialogs_.Reset();
    w->SBMapClick();
    w->CBTSrvr->setCurrentText("NOSUCH");
    w->CBTSrvrChange();
    EXPECT_EQ(dialogs_.Messages(), (Lines{"No Target Owner ?", "Invalid server NOSUCH"}));
    EXPECT_TRUE(w->Target.DriverKind.empty());
}

// An owner the dictionary gives no default tablespace (NULL) names none: Map asks for one rather
// than script a tablespace called NULL.
TEST_F(EtlSchemaTest, AnOwnerWithoutADefaultTablespaceNamesNone) {
    TFETL* w = OpenSchema();
    ASSERT_NE(w, nullptr);
    Choose(*w);
    ASSERT_EQ(w->CBTTblSpc->currentText().toStdString(), "USERS");
    w->CBTOwner->setCurrentText("JOE");
    w->CBTOwnerChange();
    EXPECT_EQ(w->CBTTblSpc->currentText().toStdString(), "");
    dialogs_.Reset();
    w->SBMapClick();
    adminwindow::Settle(*w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"No Tablespace ?"}));
    EXPECT_EQ(EditorLines(w->RichEdit1), (Lines{""}));
}

TEST_F(EtlSchemaTest, ARunLastsCancelSecondRequestAndClose) {
    struct Case {
        std::string name;
        std::function<void(TFETL&)> act;
    };
    const Case cases[] = {
        {"cancel",
         [this](TFETL& w) {
             dialogs_.Answer(DialogAnswer::Yes());
             w.SBCancelClick();
         }},
        {"close",
         [this](TFETL& w) {
             dialogs_.Answer(DialogAnswer::Yes());
             w.CloseFrame();
         }},
        {"workbench",
         [this](TFETL&) { CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::milliseconds(3000)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner list's statement waits for a file the test never writes, and ignores cancels.
        TFETL* w = OpenSchema(hold_);
        ASSERT_NE(w, nullptr);
        QPointer<TFETL> alive(w);
        w->CBSOwnerDropDown();
        ASSERT_TRUE(PumpUntil([&] { return !stub_->Statements().empty(); }));
        EXPECT_TRUE(w->RunInProgress());
        dialogs_.Reset();
        w->CBSOwnerChange();  // owner empty: its own message, no run
        w->CBSOwner->setCurrentText("dbo");
        w->CBSOwnerChange();  // refused while the list runs
        ASSERT_EQ(dialogs_.Messages().size(), 2u);
        EXPECT_EQ(dialogs_.Messages()[0], "No Owner ?");
        c.act(*w);
        // The stub holds the statement: the worker is given up or returns when released.
        WriteFileAtomic(hold_, "");
        EXPECT_TRUE(PumpUntil([&] { return !alive || !alive->RunInProgress(); }));
        if (c.name == "cancel") {
            ASSERT_TRUE(alive);
            EXPECT_EQ(w->CBSOwner->count(), 0);
            w->CloseFrame();
        }
        EXPECT_TRUE(PumpUntil([&] { return !alive; }));
        fs::remove(hold_);
        SetModuleWindowsClosing(false);
    }
}

TEST_F(EtlSchemaTest, AHangingClientIsCancelled) {
    clients_.SetScenario("[isql]\n| started\nhang\n");
    TFETL* w = OpenSchema();
    ASSERT_NE(w, nullptr);
    w->CBSOwner->setCurrentText("dbo");
    w->CBSTable->setCurrentText("t1");
    w->CBSTableChange();
    ASSERT_TRUE(PumpUntil([&] { return !clients_.Log().empty(); }));
    EXPECT_TRUE(w->RunInProgress());
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    EXPECT_TRUE(PumpUntil([&] { return !w->RunInProgress(); }, std::chrono::seconds(60)));
    // Nothing of a cancelled read is shown and no work table is read.
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Are you sure, Cancel Run ? "}));
    for (const std::string& s : stub_->Statements()) EXPECT_EQ(s.find("select colname"), std::string::npos);
}

// Pictures of every tab for a look (VELMORA_SCREENSHOT_DIR set), after a Map so the script shows.
TEST_F(EtlSchemaTest, EveryTabOffscreen) {
    TFETL* w = OpenSchema();
    ASSERT_NE(w, nullptr);
    Choose(*w);
    w->SBMapClick();
    adminwindow::Settle(*w);
    for (int i = 0; i < w->PageControl1->count(); ++i) {
        adminwindow::ShowTabAt(*w, i);
        EXPECT_TRUE(w->PageControl1->widget(i)->isVisibleTo(w));
        adminwindow::KeepShot(*w, 1100, 560,
                              "etl-" + w->PageControl1->widget(i)->objectName().toStdString() + ".png");
    }
}

TEST_F(EtlWindowTest, FlatFileMapTakesTheHeaderLine) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    adminwindow::ShowTabNamed(*w, "FlatFile");
    const std::string file = dir_.path() + "/orders.txt";
    ASSERT_TRUE(WriteFileAtomic(file, "\r\n  \r\nid;name;;city\r\n1;a;;x\r\n").ok());
    struct Case {
        std::string delimiter;
        Lines names;
    };
    const Case cases[] = {{";", {"id", "name", "", "city"}}, {"tab", {"id;name;;city"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        w->SGFF->Grid().SetRowCount(2);
        w->SGFF->Grid().ClearRow(1);
        w->Efname->setText(QString::fromStdString(file));
        w->CBDlm->setCurrentText(QString::fromStdString(c.delimiter));
        w->SBMap->setEnabled(true);
        w->SBMapClick();
        for (size_t n = 1; n <= c.names.size(); ++n) {
            EXPECT_EQ(w->SGFF->Grid().Cells(1, static_cast<int>(n)), c.names[n - 1]);
            EXPECT_EQ(w->SGFF->Grid().Cells(2, static_cast<int>(n)),
                      c.names[n - 1].empty() ? "" : "STRING");
        }
        EXPECT_FALSE(w->SBMap->isEnabled());
    }
    dialogs_.Reset();
    w->Efname->setText("/nonexistent/file.txt");
    w->SBMapClick();
    EXPECT_EQ(dialogs_.Messages(), (Lines{"File Does Not Exists /nonexistent/file.txt"}));
}

// The Map offers a flat file's titles as the run reads them, which pairs the columns by them: a
// UTF-8 mark, quotes and UTF-16 are no part of a title; a plain header is the control. A header whose
// quote never closes is refused with the reader's words.
TEST_F(EtlWindowTest, FlatFileMapTakesTheTitlesTheRunReads) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    adminwindow::ShowTabNamed(*w, "FlatFile");
    const std::string utf16 = std::string("\xFF\xFE", 2) +
                              std::string("i\0d\0;\0n\0a\0m\0e\0\r\0\n\0", 18) +
                              std::string("1\0;\0a\0\r\0\n\0", 10);
    const std::pair<std::string, std::string> files[] = {
        {"plain", "id;name\r\n1;a\r\n"},
        {"mark", "\xEF\xBB\xBFid;name\r\n1;a\r\n"},
        {"quoted", "\"id\";\"name\"\r\n1;a\r\n"},
        {"utf16", utf16},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string file = dir_.path() + "/" + name + ".txt";
        ASSERT_TRUE(WriteFileAtomic(file, bytes).ok());
        std::vector<std::string> read;
        ASSERT_TRUE(ReadDelimitedFile(
                        file, ";",
                        [&](const std::vector<std::string>& titles) {
                            read = titles;
                            return false;
                        },
                        [](const OdbcRow&, size_t) { return false; })
                        .ok());
        EXPECT_EQ(read, (Lines{"id", "name"}));
        w->SGFF->Grid().SetRowCount(2);
        w->SGFF->Grid().ClearRow(1);
        w->Efname->setText(QString::fromStdString(file));
        w->CBDlm->setCurrentText(";");
        w->SBMapClick();
        EXPECT_EQ(w->SGFF->Grid().Cells(1, 1), "id");
        EXPECT_EQ(w->SGFF->Grid().Cells(1, 2), "name");
    }
    dialogs_.Reset();
    const std::string open = dir_.path() + "/open.txt";
    ASSERT_TRUE(WriteFileAtomic(open, "\"id;name\r\n1;a\r\n").ok());
    w->Efname->setText(QString::fromStdString(open));
    w->SBMapClick();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("opens a quoted value that never closes"), std::string::npos)
        << dialogs_.Messages()[0];
}

// ---- two owners holding one table name -----------------------------------------------------------

namespace {

// `owner`'s table (an identity column and a note) beside dbo's table of the same name (three int
// columns), on the source and on the target. dbo's rows and columns answer only what fails to name
// `owner`'s table; dbo's has no identity column, so an identity line that does not name `owner`'s
// table is refused, as SQL Server refuses it (Msg 8106). The names are regular expressions.
std::string BesideDbo(const std::string& owner, const std::string& sourceFrom, const std::string& table) {
    return R"(
server SRC
  match regex FROM\s+)" +
           sourceFrom + R"( A$
    columns id NUMERIC(10,0) | note VARCHAR(300)
    row 1 | it's ^ here
    row 2 | \N
  end
  match prefix SELECT
    columns id INTEGER | a INTEGER | b INTEGER
    row 9 | 9 | 9
  end
end
server TGT
  match regex ^select convert\(int,a\.status[\s\S]*user_name\(c\.uid\) =N?')" +
           owner + R"('
    columns INTEGER
    row 128
  end
  match prefix select convert(int,a.status
    columns INTEGER
    row 0
  end
  match regex a\.status & 8[\s\S]*user_name\(c\.uid\) = N?')" +
           owner + R"('
    columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | cmp INT
    row id | 0 | 0 | 128 | numeric | 0
    row note | 8 | 0 | 0 | varchar | 0
  end
  match regex 'column'
    columns column VARCHAR(30) | datatype VARCHAR(13) | colid INTEGER
    row id | int | 1
    row a | int | 2
    row b | int | 3
  end
  match regex set identity_insert (\[?dbo\]?\.)?\[?)" +
           table + R"(\]? on
    error 42000 8106 [FreeTDS][SQL Server]Table ')" +
           table + R"(' does not have the identity property. Cannot perform SET operation.
  end
  match any
    rowcount 1
  end
end
)";
}

}  // namespace

// A transformation run from an ASE session's table into the same owner's table of a registered SQL
// Server, where dbo holds a table of the same name on both sides: the source select, the target's
// identity probe and column list, the identity line and the INSERTs all keep to the chosen owner's
// tables, through both senders; reserved words as owner and table are delimited on both sides.
TEST(EtlTwoOwnersRun, TheRunReadsAndWritesTheChosenOwnersTablesOnly) {
    struct Case {
        std::string owner, table;
        std::string sourceRule;  // the FROM item as the source must get it, as a regular expression
        std::string from, name;  // the FROM item and the target table as sent
    };
    const Case cases[] = {
        {"joe", "orders", "joe\\.orders", "joe.orders", "joe.orders"},
        {"user", "order", "\\[user\\]\\.\\[order\\]", "[user].[order]", "[user].[order]"},
    };
    // The target as the window finds it: by name among the registered data sources.
    StringList registered;
    DataSourceEntry e;
    e.server = "TGT";
    e.key = "TGT_DSN";
    e.login = "etl";
    e.password = "pw";
    e.autoConnect = "Y";
    e.loginFlags = "NN";
    e.serverGroup = "SQLSERVER";
    e.version = "2019";
    AppendDataSourceEntry(registered, e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner + "." + c.table);
        TempDir dir("velmora-etlowners-run-");
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.WriteScript(BesideDbo(c.owner, c.sourceRule, c.table));
        const DefinitionScope scope{"SRC", "sales"};
        const std::string stored = c.owner + "." + c.table;
        ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(dir.path())
                        .Save("map", scope,
                              {MapRow(scope, "map", stored + " A", "", stored, "", ""),
                               MapRow(scope, "map", "A.id", "numeric", "id", "numeric", "A.id"),
                               MapRow(scope, "map", "A.note", "varchar", "note", "varchar", "A.note")})
                        .ok());
        std::vector<SchemaMapRecord> smap;
        ASSERT_TRUE(BuildSchemaMapRecords("sch", scope, {"SRC", "S", c.owner, "sales", {c.table}},
                                          {"TGT", "M", c.owner, "dw", {c.table}}, smap)
                        .ok());
        ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(dir.path()).Save("sch", scope, smap).ok());

        EtlRunEnvironment env;
        env.folder = dir.path();
        env.scope = scope;
        env.sessionKind = "S";
        env.sessionConnection = stub.ConnectionString("Server=SRC;UID=sa;PWD=pw");
        env.now = [] { return "now"; };
        env.lookupTarget = [registered](const std::string& name, EtlTargetConnection& out) {
            const EtlServerLookup found = LookupEtlServer(registered, name);
            if (!found.found) return Status::Error(found.message);
            EtlConnections connections;
            connections.mssDriver = "SQL Server";
            connections.target = found.server;
            out = {found.server.DriverKind, EtlSlotConnectionString(1, connections, "")};
            return Status::Ok();
        };

        const std::string probe = Crlf(IdentityProbeSql("M", c.owner, c.table));
        const std::string columns = Crlf(TargetColumnsSql("SQL", c.owner, c.table, 0, "dw"));
        const std::string header = "insert into " + c.name + " (id,note) values (";
        const std::string identity = "set identity_insert " + c.name + " on";
        for (const bool arrays : {false, true}) {
            SCOPED_TRACE(arrays ? "parameter arrays" : "text batches");
            stub.ClearLog();
            env.parameterArrays = arrays;
            const EtlRunReport report = RunTransformation(env, {"map"}, {"1000", "N", "N", "N"});
            ASSERT_TRUE(report.status.ok()) << report.status.message() << "\n" << Crlf(report.sql);
            EXPECT_EQ(report.insertedRows, 2);
            EXPECT_EQ(report.failedRows, 0);

            EXPECT_EQ(stub.StatementsOf("SRC"),
                      (Lines{"SELECT\r\n  A.id,\r\n  A.note\r\nFROM\r\n  " + c.from + " A"}));
            const Lines target = stub.StatementsOf("TGT");
            ASSERT_GE(target.size(), 3u);
            EXPECT_EQ(target[0], probe);
            EXPECT_EQ(target[1], columns);
            if (arrays) {
                EXPECT_EQ(Lines(target.begin() + 2, target.end()), (Lines{identity, header + "?,?)"}));
                EXPECT_EQ(stub.ParameterRows(), (Lines{"1 | it's ^ here", "2 | \\N"}));
            } else {
                const std::string note = " if @@error != 0 select @sts = 1";
                EXPECT_EQ(Lines(target.begin() + 2, target.end()),
                          (Lines{Crlf({"use dw", "set quoted_identifier off", identity, "declare @sts int",
                                       "select @sts = 0", "begin tran xx", header,
                                       "1,'it''s ^ here')" + note, header, "2,NULL)" + note, "if (@sts=0) ",
                                       "    commit tran xx ", "else ", "    rollback tran xx "})}));
            }
            for (const std::string& s : stub.Statements()) EXPECT_EQ(s.find("dbo"), std::string::npos) << s;
        }
    }
}
