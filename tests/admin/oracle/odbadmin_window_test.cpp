// The Oracle administration window in the real main window on the offscreen platform, the stub ODBC
// driver registered as the Oracle drivers playing the server: DB Admin opens it on Tablespace with
// nine pages, OK runs the frame (confirmations, one statement per execution without its ";",
// "Result: ", reload, "... Completed"), the monitor runs its catalogue, one run at a time, and a close
// during a run is refused and stops the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "admin/oracle/odbadmin.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/workers.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kScript =
    "match prefix select t.tablespace_name,d.file_name FileName\n"
    "  columns TABLESPACE_NAME VARCHAR | FILENAME VARCHAR | SIZEMB INT | AUTOEXTENSIBLE"
    " VARCHAR | PCT_INCREASE INT | STATUS VARCHAR | LOGGING VARCHAR | EXTENT_MANAGEMENT"
    " VARCHAR | ALLOCATION_TYPE VARCHAR\n"
    "  row SYSTEM | /u01/oradata/system01.dbf | 500 | YES | \\N | ONLINE | LOGGING | LOCAL |"
    " SYSTEM\n"
    "  row USERS | /u01/oradata/users01.dbf | 100 | YES | \\N | ONLINE | LOGGING | LOCAL |"
    " SYSTEM\n"
    "end\n"
    "match prefix select tablespace_name from dba_tablespaces where CONTENTS\n"
    "  columns TABLESPACE_NAME VARCHAR\n"
    "  row SYSTEM\n"
    "  row USERS\n"
    "end\n"
    "match prefix select f.file_name\n"
    "  columns FILENAME VARCHAR | SIZEMB INT | AUTOEXTENSIBLE VARCHAR | EXTENT_MANAGEMENT"
    " VARCHAR | SSM VARCHAR | LOGGING VARCHAR | PCT INT | INCREMENT_BY INT | MAXMB INT |"
    " INITIAL INT | NEXT INT | MINEXT INT | MAXEXT INT | STEP INT | STATUS VARCHAR | MAXBLOCKS BIGINT |"
    " UNLIMITED BIGINT\n"
    "  row /u01/oradata/users01.dbf | 100 | YES | LOCAL | AUTO | LOGGING | 0 | 160 | 32767 |"
    " 64 | 0 | 1 | 2147483645 | 1310720 | ONLINE | 4194302 | 4194302\n"
    "  row /u01/oradata/users02.dbf | 50 | NO | LOCAL | AUTO | LOGGING | 0 | 0 | 0 | 64 | 0 |"
    " 1 | 2147483645 | 0 | ONLINE | 0 | 4194302\n"
    "end\n"
    "match prefix select t.tablespace_name,t.status\n"
    "  columns C1 VARCHAR | C2 VARCHAR | C3 VARCHAR | C4 VARCHAR | C5 VARCHAR | C6 INT | C7"
    " INT | C8 INT | C9 INT | C10 INT | C11 VARCHAR | C12 VARCHAR | C13 BIGINT | C14 VARCHAR |"
    " C15 VARCHAR | C16 BIGINT | C17 VARCHAR | C18 INT | C19 INT\n"
    "  row USERS | ONLINE | LOGGING | LOCAL | SYSTEM | 65536 | 0 | 1 | 0 | 0 | PERMANENT |"
    " /u01/oradata/users01.dbf | 104857600 | NO | P | 0 | AUTO | 0 | 4\n"
    "end\n"
    "match prefix select owner,db_link\n"
    "  columns OWNER VARCHAR | DBLINK VARCHAR | USERNAME VARCHAR | HOST VARCHAR | CREATED"
    " VARCHAR\n"
    "  row PUBLIC | PUB.LINK | SCOTT | orcl2 | 2026-01-01\n"
    "  row HR | HR.LINK | HR | orcl3 | 2026-01-02\n"
    "end\n"
    "match prefix select username,host,owner\n"
    "  columns VARCHAR | VARCHAR | VARCHAR\n"
    "  row HR | orcl3 | HR\n"
    "end\n"
    "match prefix select file_name filename,round(bytes/1048576,0)"
    " SizeMB,autoextensible,tablespace_name\n"
    "  columns FILENAME VARCHAR | SIZEMB INT | AUTOEXTENSIBLE VARCHAR | TABLESPACE_NAME"
    " VARCHAR\n"
    "  row /u01/oradata/system01.dbf | 500 | YES | SYSTEM\n"
    "end\n"
    "match prefix select name,log_mode from v$database\n"
    "  columns NAME VARCHAR | LOG_MODE VARCHAR\n"
    "  row XE | ARCHIVELOG\n"
    "end\n"
    "match prefix select substr(lf.group#,1,8)\n"
    "  columns GROUP# VARCHAR | MEMBER VARCHAR | SIZEMB INT | STATUS VARCHAR\n"
    "  row 1 | /u01/redo01.log | 50 | CURRENT\n"
    "  row 2 | /u01/redo02.log | 50 | INACTIVE\n"
    "end\n"
    "match regex ADD LOGFILE MEMBER '/bad\n"
    "  error HY000 1 [Oracle][ODBC][Ora]ORA-00301: error in adding log file\n"
    "end\n"
    "match prefix SELECT d.value Disk\n"
    "  columns DISK INT | MEMORY INT | RATIO INT\n"
    "  row 3 | 100 | 3\n"
    "end\n"
    "match prefix SELECT * from v$sgastat\n"
    "  columns POOL VARCHAR | NAME VARCHAR | BYTES INT\n"
    "  row shared pool | free memory | 1000\n"
    "  row \\N | buffer_cache | 2000\n"
    "end\n"
    "match prefix waitfor\n"
    "  sleep 3600000\n"
    "end\n"
    "match any\n"
    "end\n"
    "\n";

using adminwindow::Settle;

class ODBAdminWindowTest : public adminwindow::WindowFixture {
  protected:
    ODBAdminWindowTest() : WindowFixture("velmora-odbadmin-") {}
    void RegisterKinds() override { RegisterModuleKind("ODBAdmin", CreateODBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Oracle, kScript,
                     {"Oracle in XE", "Oracle in OraHome92", "Oracle 19 ODBC driver"});
    }
    TFODBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        auto* w = FODBAdmin;
        if (!w) return nullptr;
        adminwindow::HoldOutbox(*w);
        Settle(*w);
        return w;
    }
    static std::string Cell(StringGridView* g, int col, int row) { return g->Grid().Cells(col, row); }
    static void ShowPage(TFODBAdmin& w, const std::string& caption) {
        adminwindow::ShowTabCaption(w, caption);
    }
};

TEST_F(ODBAdminWindowTest, OpensOnTablespaceWithNinePages) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "ODBAdmin1");
    ASSERT_EQ(w->PageControl1->count(), 9);
    const Lines pages = {"Tablespace",    "DBLink",        "Database", "User",   "Role",
                         "ObjPermission", "SysPermission", "Monitor",  "Compare"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(w->PageControl1->tabText(i).toStdString(), pages[i]);
        EXPECT_EQ(w->PageControl1->widget(i)->objectName().toStdString(), pages[i]);
    }
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(w->LRowCount->isVisibleTo(w));
    w->SBHelp->click();
    StringList help;
    ASSERT_TRUE(help.LoadFromFile(dir_.path() + "/help9.txt").ok());
    EXPECT_EQ(help.Text(), "DBMS\r\nodbadmin\r\n");
    form_->Services->DBAdmin1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Admin Module is already open");
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
}

// The monitor: a pick runs the catalogue's statement without its closing ";" and shows the hint; a
// name outside the catalogue runs nothing; OK on the page, where nothing is sent, says so.
TEST_F(ODBAdminWindowTest, MonitorRunsItsCatalogue) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Monitor");
    w->CBMonitorDropDown();
    ASSERT_EQ(w->CBMonitor->count(), 21);
    EXPECT_EQ(w->CBMonitor->itemText(16).toStdString(), "SORT");
    stub_->ClearLog();
    w->CBMonitor->setCurrentIndex(16);
    w->CBMonitorChange();
    EXPECT_EQ(
        stub_->Statements(),
        (Lines{
            "SELECT d.value Disk,m.value Memory,round(d.value*100/decode(m.value,0,null,m.value),0) ratio\n"
            "from v$sysstat m, v$sysstat d\nwhere m.name = 'sorts (memory)'\n"
            "and d.name = 'sorts (disk)'\norder by 1\n"}));
    EXPECT_TRUE(w->LDetail->isVisibleTo(w));
    EXPECT_EQ(w->LDetail->text().toStdString(), "if Ratio > 5 then increase pga_aggregate");
    EXPECT_EQ(Cell(w->SG8, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->SG8, 3, 0), "RATIO");
    EXPECT_EQ(Cell(w->SG8, 1, 1), "3");
    adminwindow::KeepShot(*w, 1100, 650, "odbadmin_monitor.png");

    w->CBMonitor->setCurrentIndex(13);  // SGA_STAT: no hint, and nothing of SORT left
    w->CBMonitorChange();
    EXPECT_FALSE(w->LDetail->isVisibleTo(w));
    EXPECT_EQ(w->SG8->Grid().ColCount(), 4);
    EXPECT_EQ(w->SG8->Grid().RowCount(), 3);
    EXPECT_EQ(Cell(w->SG8, 1, 2), "NULL");
    EXPECT_EQ(Cell(w->SG8, 0, 2), "2");

    stub_->ClearLog();
    w->CBMonitor->setEditText("SGA");
    w->CBMonitorChange();
    EXPECT_TRUE(stub_->Statements().empty());

    dialogs_.Reset();
    w->SBOKClick();
    // Nothing ran: nothing is said to be completed.
    EXPECT_EQ(dialogs_.Messages(), (Lines{"... nothing to change"}));
}

// Tablespace: the list on opening, a picked tablespace loaded into the file grid, Add through the
// frame (confirmation under the title, one execution without the ";", "Result: ", the list reloaded,
// the completion), and No to the session's confirmation running nothing.
TEST_F(ODBAdminWindowTest, TablespaceAddThroughTheFrame) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Cell(w->SG1, 1, 0), "TABLESPACE_NAME");
    EXPECT_EQ(Cell(w->SG1, 1, 2), "USERS");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Tablespaces: 2");
    w->CBTblSpcDropDown();
    ASSERT_EQ(w->CBTblSpc->count(), 2);
    w->CBTblSpc->setCurrentIndex(1);
    w->CBTblSpcChange(true);
    StringGrid& g = w->SGTblSpc->Grid();
    EXPECT_EQ(g.Cells(0, 0), "FILENAME");
    EXPECT_EQ(g.Cells(0, 2), "/u01/oradata/users02.dbf");
    EXPECT_EQ(g.Cells(3, 1), "1280");
    EXPECT_EQ(g.Cells(4, 1), "UNLIMITED");
    EXPECT_EQ(w->FileCount, 2);
    EXPECT_FALSE(w->RBAdd->isEnabled());
    EXPECT_TRUE(w->RBAlter->isEnabled());
    adminwindow::KeepShot(*w, 1100, 650, "odbadmin_tablespace.png");
    // A typed name takes the loaded files as its own.
    w->CBTblSpc->setEditText("USERS3");
    w->CBTblSpcChange(false);
    EXPECT_TRUE(w->RBAdd->isChecked());
    g.SetCells(3, 1, "1024");
    g.SetCells(4, 1, "500");
    w->CBAutoExChange(1, "ON");
    EXPECT_EQ(g.Cells(4, 1), "UNLIMITED");
    g.SetCells(4, 1, "500");

    ClickOk(*w, DialogAnswer::Yes());
    const Lines sent = stub_->Statements();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0],
              "CREATE  TABLESPACE USERS3\n"
              "DATAFILE '/u01/oradata/users01.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE 500M,\n"
              "'/u01/oradata/users02.dbf' SIZE 50 M AUTOEXTEND OFF \nEXTENT MANAGEMENT LOCAL AUTOALLOCATE\n"
              "LOGGING\nONLINE\nSEGMENT SPACE MANAGEMENT AUTO\n");
    EXPECT_EQ(sent[1].rfind("select t.tablespace_name,d.file_name FileName", 0), 0u);
    const auto asked = dialogs_.Asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Create Tablespace ");
    EXPECT_EQ(asked[0].text.rfind("CREATE  TABLESPACE USERS3\nDATAFILE", 0), 0u);
    EXPECT_EQ(asked[1].text, "Result: ");
    EXPECT_EQ(asked[2].text, "Create Tablespace ... Completed");

    // Alter without a file below the marker: no confirmation, nothing run, the completion all the same.
    w->CBTblSpc->setCurrentIndex(1);
    w->CBTblSpcChange(true);
    w->RBAlter->setChecked(true);
    w->RBAlterClick();
    EXPECT_EQ(g.Cells(0, 3), "ALTER");
    ClickOk(*w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Alter Tablespace ... nothing to change"}));
    EXPECT_TRUE(stub_->Statements().empty());

    // No to "Are you sure execute query ?": nothing is built or run.
    FData->EConfirm = "Y";
    ClickOk(*w, DialogAnswer::No());
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Are you sure execute query ?"}));
    EXPECT_TRUE(stub_->Statements().empty());
}

// A name typed after a loaded tablespace switches to Add as a click on Add would: the controls of
// the action chosen before (Drop's "Including", Replicate's target and location) go away.
TEST_F(ODBAdminWindowTest, TypedNameAfterAnActionHidesItsControls) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        QRadioButton* button;
        std::vector<QWidget*> shown;
    };
    for (const Case& c :
         std::vector<Case>{{w->RBDrop, {w->GBTblSpc}}, {w->RBMove, {w->CBTblSpcMove, w->ENewLocation}}}) {
        w->CBTblSpcDropDown();
        w->CBTblSpc->setCurrentIndex(1);
        w->CBTblSpcChange(true);
        c.button->click();
        for (QWidget* shown : c.shown)
            EXPECT_TRUE(shown->isVisibleTo(w)) << shown->objectName().toStdString();
        w->CBTblSpc->setEditText("USERS3");
        w->CBTblSpcChange(false);
        EXPECT_TRUE(w->RBAdd->isChecked());
        for (QWidget* shown : c.shown)
            EXPECT_FALSE(shown->isVisibleTo(w))
                << c.button->objectName().toStdString() << " left " << shown->objectName().toStdString();
    }
}

// The kind buttons list their kind and set its controls; Replicate is refused for Undo.
TEST_F(ODBAdminWindowTest, TablespaceKinds) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        QRadioButton* button;
        std::string word;
        bool logging, move;
    };
    for (const Case& c : std::vector<Case>{{w->RBTemp, "TEMPORARY", false, true},
                                           {w->RBUndo, "UNDO", false, false},
                                           {w->RBPer, "PERMANENT", true, true}}) {
        stub_->ClearLog();
        c.button->click();
        ASSERT_EQ(stub_->Statements().size(), 1u) << c.word;
        EXPECT_NE(stub_->Statements()[0].find("and t.CONTENTS = '" + c.word + "'\nunion"),
                  std::string::npos);
        EXPECT_EQ(w->KindWord, c.word);
        EXPECT_EQ(w->CBoxLogging->isVisibleTo(w), c.logging) << c.word;
        EXPECT_EQ(w->RBMove->isVisibleTo(w), c.move) << c.word;
    }
    w->RBTemp->click();
    EXPECT_EQ(w->ESize3->text().toStdString(), "1024");
    EXPECT_EQ(w->CBSSMgmt->currentText().toStdString(), "MANUAL");
    EXPECT_EQ(w->CBExMgmt1->currentText().toStdString(), "UNIFORM");
    w->RBUndo->click();
    dialogs_.Reset();
    w->RBMoveClick();
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Only Permanent,Temporary Tablespce can be moved..."}));
}

// Replicate: the copy script relocated, run on a registered target over the "IN XE" string; a target
// that is not registered, or does not connect by itself, ends the action without a run.
TEST_F(ODBAdminWindowTest, TablespaceReplicateToARegisteredTarget) {
    FParams->MDataSrc.Clear();
    for (const char* l :
         {"ORCL2", "ORCL2_DSN", "system", "secret", "PROD", "Y", "N", "NY", "ORACLE", "102", "db2", "1522",
          "ORCL3", "ORCL3_DSN", "system", "x",      "PROD", "N", "N", "NN", "ORACLE", "102", "db3", "1521"})
        FParams->MDataSrc.Add(l);
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBTblSpcDropDown();
    w->CBTblSpc->setCurrentIndex(1);
    w->CBTblSpcChange(true);
    w->RBMove->setChecked(true);
    w->RBMoveClick();
    EXPECT_EQ(w->ENewLocation->text().toStdString(), "/u01/oradata");
    w->ENewLocation->setText("/u09/data");
    w->CBTblSpcMoveDropDown();
    ASSERT_EQ(w->CBTblSpcMove->count(), 2);
    w->CBTblSpcMove->setEditText("ORCL2");

    ClickOk(*w, DialogAnswer::Yes());
    const auto asked = dialogs_.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Replicate Tablespace ");
    EXPECT_EQ(asked[0].text,
              "CREATE  TABLESPACE USERS\n DATAFILE '/u09/data/users01.dbf' SIZE 100M AUTOEXTEND  OFF  \n"
              "EXTENT MANAGEMENT LOCAL AUTOALLOCATE \nLOGGING\nONLINE\nSEGMENT SPACE MANAGEMENT AUTO\n;");
    EXPECT_EQ(asked[1].text, "Replicate Tablespace ... Completed");
    const auto conns = stub_->ConnectionStrings();
    EXPECT_EQ(conns.back(), "Driver={Oracle in XE};Uid=system;Dbq=ORCL2;Pwd=secret as sysdba");
    EXPECT_EQ(stub_->Statements().back(),
              "CREATE  TABLESPACE USERS\n DATAFILE '/u09/data/users01.dbf' SIZE 100M AUTOEXTEND  OFF  \n"
              "EXTENT MANAGEMENT LOCAL AUTOALLOCATE \nLOGGING\nONLINE\nSEGMENT SPACE MANAGEMENT AUTO\n");

    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"ORCL3", "You Must Register DataSource with AutoConnect Mode"},
             {"NOPE", "Invalid server NOPE"}}) {
        w->CBTblSpcMove->setEditText(QString::fromStdString(name));
        dialogs_.Reset();
        w->SBOKClick();
        EXPECT_EQ(dialogs_.Messages(), (Lines{message})) << name;
        EXPECT_EQ(stub_->ConnectionStrings().back().find("db3"), std::string::npos);
    }
}

// DBLink: the list, a picked private link of another owner refused on Drop, a new link's password
// masked in the confirmation and sent as typed.
TEST_F(ODBAdminWindowTest, DBLinkCreateAndDrop) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "DBLink");
    EXPECT_EQ(Cell(w->SG22, 2, 2), "HR.LINK");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of DBLinks: 2");
    w->CBDLName->addItem("HR.LINK");
    w->CBDLName->setCurrentIndex(0);
    w->CBDLNameChange(true);
    EXPECT_TRUE(w->RBDLDrop->isChecked());
    EXPECT_EQ(w->CBDLUser->currentText().toStdString(), "HR");
    EXPECT_EQ(w->EDLService->text().toStdString(), "orcl3");
    ClickOk(*w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Only its owner HR can drop the database link HR.LINK"}));
    EXPECT_TRUE(stub_->Statements().empty());

    w->CBDLName->setEditText("NEW.LINK");
    w->CBDLNameChange(false);
    w->EDLPass->setText("s3cret");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const auto asked = dialogs_.Asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Add DBLink ");
    EXPECT_EQ(asked[0].text.find("s3cret"), std::string::npos);
    EXPECT_EQ(w->Memo1->toPlainText().toStdString().find("s3cret"), std::string::npos);
    EXPECT_EQ(stub_->Statements()[0],
              "CREATE DATABASE LINK NEW.LINK\nCONNECT TO HR IDENTIFIED BY s3cret\nUSING 'orcl3'\n");
    EXPECT_EQ(stub_->Statements()[1].rfind("select owner,db_link", 0), 0u);
    EXPECT_EQ(asked[2].text, "Add DBLink ... Completed");
}

// A public link and the login's own private link of one name: the private one is loaded and a
// Drop takes it; the public one only with Public ticked.
TEST_F(ODBAdminWindowTest, DBLinkDropTakesThePrivateLinkOfTheName) {
    stub_->WriteScript(std::string("match prefix select username,host,owner\n"
                                   "  columns VARCHAR | VARCHAR | VARCHAR\n"
                                   "  row SCOTT | orcl2 | PUBLIC\n"
                                   "  row SYSTEM | orcl9 | SYSTEM\n"
                                   "end\n") +
                       kScript);
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "DBLink");
    w->CBDLName->addItem("SALES.LINK");
    w->CBDLName->setCurrentIndex(w->CBDLName->count() - 1);
    w->CBDLNameChange(true);
    EXPECT_FALSE(w->CBoxPublic->isChecked());
    EXPECT_EQ(w->EDLService->text().toStdString(), "orcl9");
    ClickOk(*w, DialogAnswer::Yes());
    ASSERT_FALSE(stub_->Statements().empty());
    EXPECT_EQ(stub_->Statements()[0], "DROP DATABASE LINK SALES.LINK\n");
    w->CBoxPublic->setChecked(true);
    ClickOk(*w, DialogAnswer::Yes());
    ASSERT_FALSE(stub_->Statements().empty());
    EXPECT_EQ(stub_->Statements()[0], "DROP PUBLIC DATABASE LINK SALES.LINK\n");
}

// Database: the overview, the name and log mode, the log list; new groups and members each run
// alone and the first failure ends the action (no "Result: ", no completion); Drop sends the
// clicked member; the reload follows the window's own login's role.
TEST_F(ODBAdminWindowTest, DatabaseLogGroups) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Database");
    EXPECT_EQ(Cell(w->SG3, 1, 1), "/u01/oradata/system01.dbf");
    EXPECT_EQ(w->CBDDatabase->currentText().toStdString(), "XE");
    EXPECT_TRUE(w->CBoxLogMode->isChecked());
    EXPECT_FALSE(w->CBDDatabase->isEnabled());
    EXPECT_EQ(Cell(w->SG2, 2, 2), "/u01/redo02.log");
    w->RBDBAdd->setChecked(true);
    w->RBDBAddClick();
    StringGrid& g = w->SG2->Grid();
    EXPECT_EQ(g.Cells(1, 3), "Add Below");
    EXPECT_EQ(g.RowCount(), 8);
    // Column 2 of a listed member keeps its name; a new row starts from row 1's.
    w->SG2SelectCell(2, 2);
    EXPECT_EQ(g.Cells(2, 2), "/u01/redo02.log");
    w->SG2SelectCell(2, 4);
    EXPECT_EQ(g.Cells(2, 4), "/u01/redo01.log");
    g.SetRows(4, {"", "3", "/u01/redo03a.log", "50"});
    g.SetRows(5, {"", "3", "/bad/redo03b.log", "50"});
    g.SetRows(6, {"", "4", "/u01/redo04.log", "50"});
    ClickOk(*w, DialogAnswer::Yes());
    // The server's text, then what ran before the failure is said and the groups read again.
    const Lines ran = stub_->Statements();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(Lines(ran.begin(), ran.begin() + 2),
              (Lines{"ALTER DATABASE XE\nADD LOGFILE GROUP 3 ('/u01/redo03a.log') SIZE 50M\n",
                     "ALTER DATABASE XE\nADD LOGFILE MEMBER '/bad/redo03b.log' TO GROUP 3\n"}));
    EXPECT_EQ(ran[2].rfind("select substr(lf.group#", 0), 0u);
    const Lines said = dialogs_.Messages();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], "Error:1> ORA-00301: error in adding log file");
    EXPECT_EQ(said.back(),
              "Add LOGFILE : 1 of 3 statements ran before the one that failed:\n"
              "ALTER DATABASE XE ADD LOGFILE GROUP 3 ('/u01/redo03a.log') SIZE 50M;");
    EXPECT_EQ(dialogs_.Asked()[0].caption, "Add LOGFILE ");

    w->RBLogClick();
    w->RBDBDrop->setChecked(true);
    w->ClickedRow = 2;
    ClickOk(*w, DialogAnswer::Yes());
    const Lines sent = stub_->Statements();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "ALTER DATABASE XE\nDROP LOGFILE MEMBER '/u01/redo02.log'\n");
    EXPECT_EQ(sent[1].rfind("select substr(lf.group#", 0), 0u);
    EXPECT_EQ(dialogs_.Messages().back(), "Drop LOGFILE ... Completed");

    // Another window's DBA login does not count: this window's login has no DBA role.
    FData->WindowRoleSlot = " CONNECT";
    FData->RoleSlot = " DBA";
    w->LoadSessionParams();
    stub_->ClearLog();
    w->CBDDatabaseChange();
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(g.Cells(2, 1), " ");
}

// One OK at a time: a second OK during a run is refused; with "-d" each run sends one masked trace
// line through the relay.
TEST_F(ODBAdminWindowTest, SecondOkDuringARunAndTrace) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "DBLink");
    w->CBDLName->setEditText("W.LINK");
    w->CBDLNameChange(false);
    w->CBDLUser->setEditText("SCOTT");
    w->EDLPass->setText("tiger");
    stub_->WriteScript(std::string(kScript) + "");
    stub_->WriteScript("match prefix CREATE DATABASE LINK\n  sleep 2000\nend\nmatch any\nend\n");
    FData->SwitchArgSlot = "-D";
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    int statementsDuringRun = -1;
    // The second OK comes once the server has the first statement, however loaded the machine is.
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, w, [&] {
        if (stub_->Statements().empty()) return;
        second.stop();
        w->SBOKClick();
        statementsDuringRun = static_cast<int>(stub_->Statements().size());
    });
    second.start(10);
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(statementsDuringRun, 1);
    EXPECT_EQ(dialogs_.Messages().back(), "Add DBLink ... Completed");
    bool traced = false;
    for (int i = 0; i < w->REMesg.Count(); ++i) {
        const std::string line = w->REMesg[i];
        if (line.rfind("odbadmin CREATE DATABASE LINK W.LINK", 0) == 0) traced = true;
        EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
        EXPECT_EQ(line.find("manager"), std::string::npos) << line;
    }
    EXPECT_TRUE(traced);
}

// A close during a run asks and cancels it; the window stays until the run has ended.
TEST_F(ODBAdminWindowTest, CloseDuringARunCancelsIt) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TFODBAdmin> alive(w);
    w->StatementList = {"waitfor;"};
    bool closedDuringRun = true;
    WhenReady(
        w, [this] { return SentHolding("waitfor"); },
        [&] {
            dialogs_.Answer(DialogAnswer::Yes());
            closedDuringRun = w->close();
        });
    w->RunOdbcScript(0);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(w->RunErrorFlag, 1);
    EXPECT_EQ(stub_->Statements().back(), "waitfor\n");
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(w->close());
}

// A close during an OK's run stops it: no completion, no crash, and the window closes afterwards.
TEST_F(ODBAdminWindowTest, CloseDuringAnOkRun) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "DBLink");
    w->CBDLName->setEditText("W.LINK");
    w->CBDLNameChange(false);
    stub_->WriteScript("match prefix CREATE DATABASE LINK\n  sleep 3600000\nend\nmatch any\nend\n");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    bool closedDuringRun = true;
    QTimer::singleShot(200, w, [&] {
        dialogs_.Answer(DialogAnswer::Yes());
        closedDuringRun = w->close();
    });
    w->SBOKClick();
    EXPECT_FALSE(closedDuringRun);
    // The confirmation and the close's question; no completion.
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[1], "The action is still running.\nStop it and close the window?");
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(w->close());
}

// A Cancel the server ignores: the window gives the run up after its grace; when the server then
// carries the statement out after all, the pane says so.
TEST_F(ODBAdminWindowTest, LateOutcomeOfAnIgnoredCancelReachesThePane) {
    const std::string gate = dir_.path() + "/answer";
    stub_->WriteScript("match regex DROP USER\n  finish " + gate + "\nend\n" + std::string(kScript));
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TFODBAdmin> alive(w);
    w->REMesg.Clear();
    w->StatementList = {"DROP USER LATE"};
    WhenReady(
        w, [this] { return SentHolding("DROP USER"); }, [w] { w->SBCancelClick(); });
    w->RunOdbcScript(0);
    EXPECT_EQ(w->RunErrorFlag, 1);
    EXPECT_EQ(w->ResultList, (std::vector<std::string>{"Cancelled"}));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    EXPECT_TRUE(PumpUntil([&] {
        return alive && adminwindow::AnyHolds(w->REMesg.Lines(),
                                              "Ran after the cancel: DROP USER LATE...Successful");
    }));
}

}  // namespace
