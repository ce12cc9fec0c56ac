// The ASE administration window in the real main window on the offscreen platform, the stub ODBC
// driver playing the server: DB Admin opens it on Device with the device list, each tab's show loads
// its list, look-ups set the action buttons after a typing pause, one run at a time, a close during a
// run is refused and stops the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "admin/ase/dbadmin.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/workers.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/sortwait.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kScript =
    R"(
match prefix if exists(select name from tempdb..sysobjects
end
match regex ^create table tempdb\.\.testtbl_[0-9a-f]{8}
)"
    "  columns devname VARCHAR | phyname VARCHAR | size INT | vdevno INT | mirrorname CHAR"
    " | dsync CHAR | directio CHAR | FreeMB INT\n"
    R"(
  row master | /sybase/data/master.dat | 200 | 0 | \N | ON | OFF | 120
  row data_dev1 | /sybase/data/data_dev1.dat | 2048 | 1 | \N | OFF | ON | 1000
end
match prefix select segment,name from syssegments
  columns segment INT | name VARCHAR(30)
  row 0 | system
  row 1 | default
  row 2 | logsegment
end
match prefix select b.name,b.dbid
  columns name VARCHAR(30) | dbid INT | owner VARCHAR(30) | crdate VARCHAR(30) | sizeMB INT
  row master | 1 | sa | Jan  1 2026 | 26
end
match prefix select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid) from
  columns User VARCHAR(30) | Aliased To VARCHAR(30)
end
match prefix select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid)
  columns VARCHAR(30) | VARCHAR(30)
  row joe | dbo
end
match prefix select name,dbname,fullname
  columns name VARCHAR | dbname VARCHAR | fullname VARCHAR | accdate VARCHAR | pwdate VARCHAR | logincount INT
  row sa | master | \N | Jan  1 2026 | Jan  1 2026 | 0
  row joe | pubs2 | Joe^Bloggs | Jan  1 2026 | Jan  1 2026 | 2
end
match prefix select distinct 'Role'=s.name
  columns Role VARCHAR(30)
  row sa_role
  row sso_role
end
match prefix select distinct 'name'=convert(varchar(255),name) from sysusers
  columns name CHAR(30)
  row public
end
match prefix select 'UserName'=convert(varchar(255),u.name)
  columns UserName CHAR(30) | GroupName CHAR(30) | Login CHAR(30)
  row dbo | public | sa
end
match prefix select convert(varchar(255),l.name),convert(varchar(255),g.name)
  columns VARCHAR(255) | VARCHAR(255)
  row joe | staff
end
match prefix select 'segment'=s.name,'free_mb'
  columns segment VARCHAR(30) | free_mb INT | last_chance? INT | threshold_procedure VARCHAR(30)
  row logsegment | 10 | 1 | sp_thresholdaction
end
match prefix select  'table'=object_name(i.id)
  columns table VARCHAR(30) | indid INT | rowcnt INT | cluster_ratio VARCHAR(30) | LastUpdated VARCHAR(30)
  row titles | 0 | 18 | 1.0 DataPage | Jan  1 2026
end
match prefix select phyname,vdevno
  columns VARCHAR(80) | INT | INT | INT | INT | INT
  row /sybase/data/data_dev1.dat | 1 | 2048 | 0 | 0 | 0
end
match prefix select '1' from  master..sysdevices d
end
match prefix select distinct s.name ,db_name(u.dbid),d.name
  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)
  row default | pubs2 | data_dev1
end
match prefix select distinct 'name'=convert(varchar(255),name)
  columns name VARCHAR(255)
  row data_dev1
  row master
end
match prefix --perqry
end
match prefix select ObjType,'Permission'
  columns ObjType CHAR(5) | Permission VARCHAR | ObjectName VARCHAR | Column VARCHAR | WithGrantOption CHAR(3)
  row Table | select | titles | \N | YES
  row Table | update | titles | price | NO
end
match prefix select ObjType,PermType,ObjName
  columns CHAR(5) | VARCHAR | VARCHAR | VARCHAR | CHAR(3) | VARCHAR | VARCHAR | VARCHAR
  row Table | select | titles | | YES | public | dbo | GROUP
  row Table | update | titles | price | NO | public | dbo | GROUP
  row Table | update | titles | notes | NO | public | dbo | GROUP
end
match prefix select convert(varchar(255),v.name)
  columns CHAR(40) | CHAR(40)
  row Create Table | 198
end
match prefix select convert(varchar(255),name) from master..spt_values
  columns CHAR(30)
  row create table
  row create view
end
match prefix Select 'name'=convert(varchar(255),name) from sysobjects
  columns name VARCHAR
  row authors
  row titles
end
match prefix select convert(varchar(255),name) from master..sysdatabases
  columns VARCHAR(255)
  row master
  row pubs2
end
match prefix set nocount on
end
match prefix waitfor
  sleep 3600000
end
)";

using adminwindow::Settle;
using adminwindow::ShowTabAt;

class DBAdminWindowTest : public adminwindow::WindowFixture {
  protected:
    DBAdminWindowTest() : WindowFixture("velmora-dbadmin-") {}
    void RegisterKinds() override { RegisterModuleKind("DBAdmin", CreateDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Ase, kScript);
    }
    TFDBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        auto* w = FDBAdmin;
        if (!w) return nullptr;
        adminwindow::HoldOutbox(*w);
        Settle(*w);
        return w;
    }
    static std::string Cell(StringGridView* g, int col, int row) { return g->Grid().Cells(col, row); }
    bool Sent(const std::string& prefix) const { return SentStartingWith(prefix); }
    std::string LastConnection() const { return stub_->ConnectionStrings().back(); }
};

TEST_F(DBAdminWindowTest, OpensOnDeviceWithItsList) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "DBAdmin1");
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(Cell(w->SG1, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->SG1, 1, 0), "devname");
    EXPECT_EQ(Cell(w->SG1, 7, 0), "directio");
    EXPECT_EQ(Cell(w->SG1, 1, 2), "data_dev1");
    EXPECT_EQ(Cell(w->SG1, 8, 2), "1000");
    EXPECT_EQ(Cell(w->SG1, 0, 2), "2");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Devices: 2");
    EXPECT_FALSE(w->SBOK->isEnabled());
    // The listing runs in master, its work tables named for this window and dropped before and after.
    const Lines sent = stub_->Statements();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[0].rfind("if exists(select name from tempdb..sysobjects where name = 'testtbl_", 0), 0u);
    EXPECT_EQ(sent[2].rfind("create table tempdb..testtbl_", 0), 0u);
    EXPECT_NE(sent[2].find("select d.name,sum(u.size)/(1048576/@@maxpagesize)"), std::string::npos);
    EXPECT_EQ(sent[3].rfind("if exists(select name from tempdb..sysobjects", 0), 0u);
    const Lines conns = stub_->ConnectionStrings();
    EXPECT_NE(conns[0].find(";database=tempdb"), std::string::npos);
    EXPECT_NE(conns[2].find(";database=master"), std::string::npos);
    // A second DB Admin opens nothing.
    form_->Services->DBAdmin1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Admin Module is already open");
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
}

TEST_F(DBAdminWindowTest, EachTabsShowLoadsItsList) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        int tab;
        StringGridView* grid;
        std::string title, first, caption, database;
    };
    const std::vector<Case> cases = {
        {1, w->SG6, "segment", "0", "Number Of Segments: 3", "pubs2"},
        {2, w->SG22, "name", "master", "Number Of Databases: 1", "master"},
        {4, w->SG4, "name", "sa", "Number Of Logins: 2", "master"},
        {5, w->SG5, "name", "public", "Number Of Groups: 1", "pubs2"},
        {6, w->SG7, "UserName", "dbo", "Number Of Users: 1", "pubs2"},
        {10, w->SG9, "segment", "logsegment", "Number Of Thresholds: 1", "pubs2"},
        {3, w->SGAlias, "User", "", "Number Of Aliases: 0", "pubs2"},
    };
    for (const Case& c : cases) {
        stub_->ClearLog();
        ShowTabAt(*w, c.tab);
        EXPECT_EQ(Cell(c.grid, 1, 0), c.title) << c.tab;
        EXPECT_EQ(Cell(c.grid, 1, 1), c.first) << c.tab;
        EXPECT_EQ(w->LRowCount->text().toStdString(), c.caption) << c.tab;
        EXPECT_NE(LastConnection().find(";database=" + c.database), std::string::npos) << c.tab;
    }
    // The fragmentation list counts nothing: the caption stays.
    ShowTabAt(*w, 11);
    EXPECT_EQ(Cell(w->SG10, 1, 1), "titles");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Aliases: 0");
    // The login tab's role list has one "Role" column however often it is shown.
    ShowTabAt(*w, 4);
    ShowTabAt(*w, 0);
    ShowTabAt(*w, 4);
    EXPECT_EQ(w->ListView1->columnCount(), 1);
    EXPECT_EQ(w->ListView1->headerItem()->text(0).toStdString(), "Role");
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(w->ListView1->topLevelItem(1)->text(0).toStdString(), "sso_role");
    EXPECT_EQ(w->ListView1->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // A "^" inside a value stays in its cell: the columns after it keep their place.
    EXPECT_EQ(Cell(w->SG4, 3, 2), "Joe^Bloggs");
    EXPECT_EQ(Cell(w->SG4, 4, 2), "Jan  1 2026");
    EXPECT_EQ(Cell(w->SG4, 6, 2), "2");
    ShowTabAt(*w, 2);
    adminwindow::KeepShot(*w, 1100, 600, "database_tab.png");
}

// Help names the window's topic; the relay sends the outbox's lines and empties it; F8 and a typed
// "w" (not "W") show and hide the scratch memo.
TEST_F(DBAdminWindowTest, HelpRelayAndScratchMemo) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->SBHelpClick();
    StringList help;
    ASSERT_TRUE(help.LoadFromFile(dir_.path() + "/help9.txt").ok());
    EXPECT_EQ(help.Text(), "DBMS\r\nDBAdmin\r\n");
    w->REMesg.Add("a line for the pane");
    w->Timer12Timer();
    EXPECT_EQ(w->REMesg.Count(), 0);
    EXPECT_FALSE(w->Memo1->isVisibleTo(w));
    QKeyEvent upper(QEvent::KeyPress, Qt::Key_W, Qt::ShiftModifier, "W");
    QApplication::sendEvent(w, &upper);
    EXPECT_FALSE(w->Memo1->isVisibleTo(w));
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
    QApplication::sendEvent(w, &lower);
    EXPECT_TRUE(w->Memo1->isVisibleTo(w));
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(w, &f8);
    EXPECT_FALSE(w->Memo1->isVisibleTo(w));
}

// A double-click on a title sorts the list by that column, ascending and descending in turn, and
// numbers the rows anew.
TEST_F(DBAdminWindowTest, ListsSortByAnyTitle) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Cell(w->SG1, 1, 1), "master");
    bool canSelect = true;
    w->SG1->OnSelectCell(1, 0, canSelect);
    emit w->SG1->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(w->SG1, 1, 1), "data_dev1");
    EXPECT_EQ(Cell(w->SG1, 0, 1), "1");
    EXPECT_EQ(Cell(w->SG1, 8, 1), "1000");
    emit w->SG1->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(w->SG1, 1, 1), "master");
    // A data cell chosen last sorts nothing.
    w->SG1->OnSelectCell(1, 2, canSelect);
    emit w->SG1->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(w->SG1, 1, 1), "master");
}

// A list whose statement the server refuses: the grid is blank, its caption says the list failed
// (an empty grid is not an empty list), and the server's words are a red line of the message pane.
TEST_F(DBAdminWindowTest, AFailedLoadBlanksTheGridAndSaysWhy) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->REMesg.Clear();
    stub_->WriteScript(
        "match prefix select segment\n  error 42000 208 [Sybase][ODBC Driver]syssegments not found\nend\n");
    ShowTabAt(*w, 1);
    EXPECT_EQ(w->SG6->Grid().RowCount(), 2);
    EXPECT_EQ(w->SG6->Grid().ColCount(), 2);
    EXPECT_EQ(Cell(w->SG6, 0, 0), "");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Segments: the list failed");
    const Lines failed = adminwindow::Holding(w->REMesg.Lines(), "syssegments not found");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind("Error:", 0), 0u) << failed[0];
}

// A server that refuses logins: the window opens with one try and one box, the list captioned as
// failed.
TEST_F(DBAdminWindowTest, RefusedConnectionShowsOnlyTheDriversText) {
    stub_->WriteScript("connect\n  refuse\n  error 28000 4002 [Sybase][ODBC Driver]Login failed.\nend\n");
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"error1 Login failed."}));
    EXPECT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Devices: the list failed");
}

// Reads that fail say so in the message pane and are never taken for empty ones: a drop-down keeps
// its text and gets no items; an object-permission Get whose first step the server refuses goes no
// further and offers no permission as ungranted.
TEST_F(DBAdminWindowTest, FailedReadsSayWhyAndOfferNothing) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    stub_->WriteScript(
        "match prefix select convert(varchar(255),name) from master..sysdatabases\n"
        "  error 42000 10330 [Sybase][ODBC Driver]SELECT permission denied on sysdatabases\nend\n"
        "match prefix --perqry\n"
        "  error 42000 10330 [Sybase][ODBC Driver]SELECT permission denied on sysprotects\nend\n" +
        std::string(kScript));
    w->REMesg.Clear();
    w->CBDatabase->setEditText("pub");
    w->CBDatabaseDropDown();
    EXPECT_EQ(w->CBDatabase->count(), 0);
    EXPECT_EQ(w->CBDatabase->currentText().toStdString(), "pub");
    const Lines list = adminwindow::Holding(w->REMesg.Lines(), "permission denied on sysdatabases");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rfind("Error:", 0), 0u) << list[0];

    ShowTabAt(*w, 7);
    w->CBOwner->setEditText("dbo");
    w->CBObjType->setCurrentText("Table");
    w->CBObjectName->setEditText("titles");
    w->CBUserGroup->setEditText("public");
    stub_->ClearLog();
    w->REMesg.Clear();
    w->SBGetClick();
    EXPECT_TRUE(w->ObjLists.per.empty());
    EXPECT_TRUE(w->ObjLists.grant.empty());
    EXPECT_EQ(w->LBPer->count(), 0);
    EXPECT_EQ(adminwindow::Holding(w->REMesg.Lines(), "permission denied on sysprotects").size(), 1u);
    EXPECT_FALSE(Sent("--perqryU"));
    EXPECT_FALSE(Sent("select ObjType"));
}

// A Cancel of an action stops it, and the page's list stays as it was: no reload runs within the
// stopped action to blank it and caption it failed.
TEST_F(DBAdminWindowTest, CancelledActionKeepsThePagesList) {
    stub_->WriteScript("match regex sp_droplogin\n  sleep 3600000\nend\n" + std::string(kScript));
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 4);
    ASSERT_EQ(Cell(w->SG4, 1, 2), "joe");
    const std::string caption = w->LRowCount->text().toStdString();
    w->CBLogin1->setEditText("joe");
    // joe as a read left him: the drop acts on a loaded login.
    w->LoginSnapshot = AdminSnapshot("joe");
    w->RBLoginDrop->setEnabled(true);
    w->RBLoginDrop->setChecked(true);
    stub_->ClearLog();
    w->REMesg.Clear();
    dialogs_.Answer(DialogAnswer::Yes());
    WhenReady(
        w, [this] { return SentHolding("sp_droplogin"); }, [w] { w->SBCancelClick(); });
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(Cell(w->SG4, 1, 2), "joe");
    EXPECT_EQ(w->LRowCount->text().toStdString(), caption);
    EXPECT_FALSE(adminwindow::AnyHolds(w->REMesg.Lines(), "The list could not be read"));
    EXPECT_TRUE(adminwindow::AnyHolds(w->REMesg.Lines(), "Cancelled"));
    EXPECT_FALSE(Sent("select name,dbname,fullname"));
}

TEST_F(DBAdminWindowTest, LookupsSetTheActionButtons) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    // A device picked from the list.
    w->CBLogicalName->addItem("data_dev1");
    stub_->ClearLog();
    emit w->CBLogicalName->textActivated("data_dev1");
    Settle(*w);
    EXPECT_EQ(w->EPhysicalName->text().toStdString(), "/sybase/data/data_dev1.dat");
    EXPECT_EQ(w->ESize->text().toStdString(), "2048");
    EXPECT_EQ(w->CBDSync->currentText().toStdString(), "OFF");
    EXPECT_EQ(w->LMirror->text().toStdString(), "Mirror: none");
    EXPECT_TRUE(w->RBDrop->isEnabled());
    EXPECT_TRUE(w->RBResize->isEnabled());
    EXPECT_FALSE(w->RBAdd->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_EQ(stub_->Statements().at(0),
              "select phyname,vdevno,(high-low+1)/512,status&16384,status&64,status&512\n"
              "from master..sysdevices where name = 'data_dev1'\nand cntrltype = 0 \n");
    // A typed name runs after the pause and, never picked, is a new device.
    w->CBLogicalName->lineEdit()->setText("newdev");
    emit w->CBLogicalName->lineEdit()->textEdited("newdev");
    Settle(*w);
    EXPECT_FALSE(w->RBAdd->isChecked());
    EXPECT_TRUE(PumpUntil([&] { return w->RBAdd->isChecked(); }));
    EXPECT_EQ(w->Label4->text().toStdString(), "Size(MB)");

    // A segment typed on the Segment tab: devices found by number on 15.x.
    ShowTabAt(*w, 1);
    stub_->ClearLog();
    w->CBSegment->lineEdit()->setText("default");
    emit w->CBSegment->lineEdit()->textEdited("default");
    PumpUntil([&] { return w->RBSegExtend->isChecked(); });
    Settle(*w);
    EXPECT_TRUE(w->RBSegExtend->isChecked());
    EXPECT_FALSE(w->RBSegAdd->isEnabled());
    EXPECT_EQ(w->CBDevice->currentText().toStdString(), "data_dev1");
    ASSERT_EQ(stub_->Statements().size(), 1u);
    EXPECT_NE(stub_->Statements()[0].find("where u.vdevno = d.vdevno\n"), std::string::npos);
    EXPECT_NE(stub_->Statements()[0].find("db_id('pubs2')"), std::string::npos);
    EXPECT_NE(LastConnection().find(";database=pubs2"), std::string::npos);

    // An existing user on the User tab.
    ShowTabAt(*w, 6);
    emit w->CBNameInDB->textActivated("joe");
    Settle(*w);
    EXPECT_EQ(w->CBLogin->currentText().toStdString(), "joe");
    EXPECT_EQ(w->CBGroup->currentText().toStdString(), "staff");
    EXPECT_TRUE(w->RBUserDrop->isChecked());
    EXPECT_TRUE(w->RBUMove->isEnabled());

    // An aliased login on the Alias tab.
    ShowTabAt(*w, 3);
    w->CBAliasLogin->setEditText("joe");
    emit w->CBAliasLogin->textActivated("joe");
    Settle(*w);
    EXPECT_EQ(w->CBAliasUser->currentText().toStdString(), "dbo");
    EXPECT_TRUE(w->RBAliasDrop->isChecked());
    EXPECT_FALSE(w->RBAliasAdd->isEnabled());
}

TEST_F(DBAdminWindowTest, DropDownsListWholeNames) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    stub_->ClearLog();
    w->CBLogicalNameDropDown();
    ASSERT_EQ(w->CBLogicalName->count(), 2);
    EXPECT_EQ(w->CBLogicalName->itemText(0).toStdString(), "data_dev1");
    EXPECT_EQ(stub_->Statements().at(0),
              "select distinct 'name'=convert(varchar(255),name) \nfrom master..sysdevices where cntrltype "
              "= 0\n");
}

TEST_F(DBAdminWindowTest, BoxTextWithALineBreakIsRefused) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    stub_->ClearLog();
    w->CBNameInDB->setEditText("joe\ngo");
    w->CBNameInDBChange();
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(dialogs_.Messages().back(), "User must be one line of text");
}

// Get with an object and a grantee loads the grant rows; without a grantee it shows the report.
// Each run's database: the select-intos and the update batch in the window database.
TEST_F(DBAdminWindowTest, GetLoadsGrantsOrTheReport) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 7);
    w->CBOwner->setEditText("dbo");
    w->CBObjType->setCurrentText("Table");
    w->CBObjectName->setEditText("titles");
    w->CBUserGroup->setEditText("public");
    stub_->ClearLog();
    w->SBGetClick();
    EXPECT_TRUE(w->PListBox->isVisibleTo(w));
    EXPECT_FALSE(w->PGrid->isVisibleTo(w));
    // A permission held on two columns is two rows, so a revoke can take both.
    EXPECT_EQ(w->ObjLists.grant, (Lines{"select", "update", "update"}));
    EXPECT_EQ(w->ObjLists.column, (Lines{"", "price", "notes"}));
    EXPECT_EQ(w->ObjLists.option, (Lines{"YES", "NO", "NO"}));
    // update is held on two columns, not on the table: it is still offered for the whole table.
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALL", "delete", "insert", "references", "update"}));
    EXPECT_EQ(w->LBGrant1->count(), 3);
    EXPECT_TRUE(w->RBRevoke->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());
    const auto log = stub_->Log();
    std::vector<std::pair<std::string, std::string>> runs;  // first line, database
    std::string database;
    for (const auto& e : log) {
        if (e.kind == "CONNECT") database = e.text.substr(e.text.rfind('=') + 1);
        if (e.kind == "EXEC") runs.push_back({e.text.substr(0, e.text.find('\n')), database});
    }
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[2].first, "--perqry");
    EXPECT_EQ(runs[2].second, "pubs2");
    EXPECT_EQ(runs[3].first, "--perqryU");
    EXPECT_EQ(runs[3].second, "pubs2");
    EXPECT_EQ(runs[4].first.rfind("select ObjType,'Permission'", 0), 0u);
    EXPECT_EQ(runs[5].first.rfind("select ObjType,PermType,ObjName", 0), 0u);
    EXPECT_EQ(runs[7].second, "tempdb");  // the work tables go at the end of the action
    const std::string grants = stub_->Statements()[2];
    EXPECT_NE(grants.find("and object_name(p.id)='titles'\nand p.uid = user_id('public')"),
              std::string::npos);
    EXPECT_NE(grants.find("and p.protecttype in (0,1)"), std::string::npos);

    // A grantee left out: the report grid.
    w->CBUserGroup->setEditText("");
    w->SBGetClick();
    EXPECT_TRUE(w->PGrid->isVisibleTo(w));
    EXPECT_FALSE(w->PListBox->isVisibleTo(w));
    EXPECT_EQ(Cell(w->SG3, 1, 0), "ObjType");
    EXPECT_EQ(Cell(w->SG3, 4, 2), "price");
    EXPECT_EQ(Cell(w->SG3, 0, 2), "2");
}

TEST_F(DBAdminWindowTest, ObjectPickerAndColumnPicker) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 7);
    w->CBOwner->setEditText(" dbo ");
    w->CBObjType->setCurrentText("Table");
    stub_->ClearLog();
    w->CBObjectNameDropDown();
    ASSERT_EQ(w->CBObjectName->count(), 3);
    EXPECT_EQ(w->CBObjectName->itemText(0).toStdString(), "ALL");
    EXPECT_EQ(stub_->Statements().at(0),
              "Select 'name'=convert(varchar(255),name) from sysobjects where type = 'U' \n"
              "and user_name(uid) = 'dbo'\norder by 1\n");
    EXPECT_FALSE(w->BBGo->isVisibleTo(w));
    w->CBObjType->setCurrentText("Column");
    EXPECT_TRUE(w->BBGo->isVisibleTo(w));
    w->CBColumn->setEditText("price");
    w->BBGoClick();
    w->BBGoClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Duplicate Column");
    EXPECT_EQ(w->LBColumn->count(), 1);
    // The picked column pairs with the next permission moved in.
    w->ObjLists.per = {"select"};
    w->LBPer1->clear();
    w->LBPer1->addItem("select");
    w->LBPer1->setCurrentRow(0);
    w->MoveClick(ListMove::SBGrant1);
    EXPECT_EQ(w->LBGrant1->item(0)->text().toStdString(), "select");
    EXPECT_EQ(w->LBColumn->item(0)->text().toStdString(), "price");
    EXPECT_FALSE(w->SBGrant1->isEnabled());
}

// Columns picked in turn: each permission goes with its own column, none on the whole table.
TEST_F(DBAdminWindowTest, TwoColumnGrantsInTurn) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 7);
    w->CBOwner->setEditText("dbo");
    w->CBObjType->setCurrentText("Column");
    w->CBObjectName->setEditText("titles");
    w->CBUserGroup->setEditText("joe");
    w->ObjLists = {};
    w->ObjLists.per = {"select", "update"};
    w->LBPer1->clear();
    w->LBPer1->addItems({"select", "update"});
    for (const char* column : {"c1", "c2"}) {
        w->CBColumn->setEditText(column);
        w->BBGoClick();
        w->LBPer1->setCurrentRow(0);
        w->MoveClick(ListMove::SBGrant1);
    }
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(stub_->Statements(), (Lines{"use pubs2\nGRANT select ON dbo.titles(c1) TO joe\n",
                                          "use pubs2\nGRANT update ON dbo.titles(c2) TO joe\n"}));
}

// "ALL": Get lists what the grantee holds (here on titles alone). OK sends only what was added, on
// every object, after a confirmation that lists it; what was held is not granted anywhere else.
TEST_F(DBAdminWindowTest, AllObjectsGrantOnlyWhatWasAdded) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 7);
    w->CBOwner->setEditText("dbo");
    w->CBObjType->setCurrentText("Table");
    w->CBObjectName->addItems({"ALL", "titles", "sales", "stores"});
    w->CBObjectName->setEditText("ALL");
    w->CBUserGroup->setEditText("public");
    w->SBGetClick();
    ASSERT_EQ(w->LBGrant1->count(), 3);
    // public holds select on titles alone: select is still offered for sales and stores.
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALL", "delete", "insert", "references", "select", "update"}));
    for (const char* permission : {"delete", "select"}) {
        w->LBPer1->setCurrentRow(
            static_cast<int>(std::find(w->ObjLists.per.begin(), w->ObjLists.per.end(), permission) -
                             w->ObjLists.per.begin()));
        w->MoveClick(ListMove::SBGrant1);
    }
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    Settle(*w);
    // Each permission where it lacks: select not again on titles, which holds it with its option.
    const Lines sent = {"GRANT delete ON dbo.titles TO public", "GRANT delete ON dbo.sales TO public",
                        "GRANT delete ON dbo.stores TO public", "GRANT select ON dbo.sales TO public",
                        "GRANT select ON dbo.stores TO public"};
    Lines batches;
    for (const std::string& statement : sent) batches.push_back("use pubs2\n" + statement + "\n");
    EXPECT_EQ(stub_->Statements(), batches);
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, "Grant...");
    std::string shown;
    for (const std::string& statement : sent) shown += (shown.empty() ? "" : "\n") + statement;
    EXPECT_EQ(asked.back().text, shown);
    // Declined: nothing runs.
    w->LBPer1->setCurrentRow(2);  // insert
    w->MoveClick(ListMove::SBGrant1);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::No());
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(stub_->Statements().empty());
}

TEST_F(DBAdminWindowTest, CommandPermissionsLoadPerGrantee) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 8);
    stub_->ClearLog();
    w->CBUserGroup1->setEditText("public");
    emit w->CBUserGroup1->textActivated("public");
    Settle(*w);
    EXPECT_EQ(w->CmdLists.grant, (Lines{"Create Table"}));
    EXPECT_EQ(w->CmdLists.per, (Lines{"create view"}));  // held names compare without case
    EXPECT_TRUE(w->SBOK->isEnabled());
    ASSERT_EQ(stub_->Statements().size(), 2u);
    // Revoke rows of sysprotects are no grants.
    EXPECT_EQ(stub_->Statements()[0],
              "select convert(varchar(255),v.name),convert(char(40),p.action) from sysprotects "
              "p,master..spt_values v\n"
              "where p.uid = user_id('public')\nand v.name like 'Create%' \nand p.action = v.number\n"
              "and p.protecttype in (0,1)\norder by 1\n");
    EXPECT_NE(LastConnection().find(";database=pubs2"), std::string::npos);
}

// One run at a time, off the UI thread under the window's run guard, the workbench live: while a run
// lasts Get, OK and the tabs are disabled, Cancel is not, a second request does nothing, and the main
// window's menu answers. Each way of ending it returns the handler at once, the stopped run reported
// as failed: the window's Cancel (the window stays), a close answered Yes (it closes once the handler
// has returned), a Cancel the server ignores (the worker is left to end on its own) and the
// workbench's close.
TEST_F(DBAdminWindowTest, RunsMeetCancelCloseAndExit) {
    enum class End { Cancel, Close, IgnoredCancel, Exit };
    const std::string gate = dir_.path() + "/answer";
    for (End end : {End::Cancel, End::Close, End::IgnoredCancel, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        stub_->WriteScript("match prefix waitfor delay '00:59:00'\n  finish " + gate + "\nend\n" + kScript);
        TFDBAdmin* w = Open();
        ASSERT_NE(w, nullptr);
        QPointer<TFDBAdmin> alive(w);
        stub_->ClearLog();
        dialogs_.Reset();
        w->StatementList = {end == End::IgnoredCancel ? "waitfor delay '00:59:00'"
                                                      : "waitfor delay '01:00:00'"};
        bool tabsEnabled = true, okEnabled = true, cancelEnabled = false, menuAnswered = false;
        int sentDuringRun = -1;
        // Once the server has the statement, however slow the build.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, w, [&] {
            if (stub_->Statements().empty()) return;
            poll.stop();
            tabsEnabled = w->PageControl1->isEnabled();
            okEnabled = w->SBOK->isEnabled() || w->SBGet->isEnabled();
            cancelEnabled = w->SBCancel->isEnabled();
            w->SegmentShow();  // refused: the run owns the lists
            sentDuringRun = static_cast<int>(stub_->Statements().size());
            if (end == End::Cancel) {
                // The main window's menu answers meanwhile.
                form_->Services->DBAdmin1Click();
                menuAnswered = dialogs_.Messages().back() == "Admin Module is already open";
            }
            if (end == End::Cancel || end == End::IgnoredCancel) w->SBCancel->click();
            if (end == End::Close) {
                dialogs_.Answer(DialogAnswer::Yes());
                EXPECT_FALSE(w->parentWidget()->close());
            }
            if (end == End::Exit) {
                // "Close Velmora ?", then the window's own question about its run.
                dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes()});
                form_->CloseApplication();
            }
        });
        poll.start(10);
        {
            // A handler that waited for the ignored cancel's statement would wait for this gate.
            Rescue rescue([&] { std::ofstream(gate) << "go"; });
            w->RunOdbcScript(0);
            EXPECT_TRUE(rescue.Done()) << "the handler waited for the statement";
        }
        ASSERT_TRUE(alive);
        EXPECT_FALSE(tabsEnabled);
        EXPECT_FALSE(okEnabled);
        EXPECT_TRUE(cancelEnabled);
        EXPECT_EQ(sentDuringRun, 1);
        EXPECT_EQ(w->RunErrorFlag, 1);
        EXPECT_EQ(w->ResultList, (Lines{"Cancelled"}));
        EXPECT_TRUE(w->PageControl1->isEnabled());
        if (end == End::Close) {
            ASSERT_FALSE(dialogs_.Asked().empty());
            EXPECT_EQ(dialogs_.Asked()[0].text,
                      "The query is still running.\nStop it and close the window?");
        }
        // The window goes once the handler has returned, never under it.
        const bool goes = end == End::Close || end == End::Exit;
        if (goes)
            PumpUntil([&] { return alive.isNull(); });
        else
            PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // a stray close has come
        EXPECT_EQ(alive.isNull(), goes);
        if (end == End::Cancel) {
            EXPECT_TRUE(menuAnswered);
            bool cancelSent = false;
            for (const odbcstub::LogEntry& e : stub_->Log()) cancelSent = cancelSent || e.kind == "CANCEL";
            EXPECT_TRUE(cancelSent);
        }
        if (end == End::IgnoredCancel) {
            // The server answers after all: the worker ends on its own connection, and what the
            // server did reaches the pane.
            std::ofstream(gate) << "go";
            EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
            std::filesystem::remove(gate);
            EXPECT_TRUE(PumpUntil([&] {
                return alive &&
                       adminwindow::AnyHolds(w->REMesg.Lines(),
                                             "Ran after the cancel: waitfor delay '00:59:00'...Successful");
            }));
        }
        if (alive) {
            EXPECT_TRUE(w->parentWidget()->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    SetModuleWindowsClosing(false);
}

// The isql member on the session's server: the password on standard input, the frame removed; a
// failed run puts the text after the last "]" into the action caption and an "Error:" line out.
TEST_F(DBAdminWindowTest, ClientRunThroughTheWindow) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    clientstandin::StandinFixture standin(
        "[isql]\nmatch sp_thresholdaction\nresult sctext\nrow create proc\n"
        "[isql]\nmsg 208 16 1 [server]Invalid object name 'x'.\n");
    FData->IsqlSlot = clientstandin::ToolPath("isql");
    w->StatementList = {"select sctext from #temp1 -- sp_thresholdaction"};
    w->RunClientScript(false);
    EXPECT_EQ(w->RunErrorFlag, 0);
    EXPECT_EQ(w->ResultList, (Lines{"create proc"}));
    w->StatementList = {"select x"};
    w->RunClientScript(false);
    EXPECT_EQ(w->RunErrorFlag, 1);
    EXPECT_EQ(w->ActionCaption, "Invalid object name 'x'.\r\n");
    ASSERT_GT(w->REMesg.Count(), 0);
    EXPECT_EQ(w->REMesg[w->REMesg.Count() - 1].rfind("Error:", 0), 0u);
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args, (Lines{"-Usa", "-SSYB1", "-X", "-s^", "-b", "-w8000", "-iDBAdmin19.sql",
                                  "-oDBAdmin19.sql.out"}));
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/DBAdmin19.sql.out"));
}

// The dump device types list without work tables; a failed database-device listing leaves its
// tables to the window's close.
TEST_F(DBAdminWindowTest, DeviceTypesAndWorkTablesLeftByAFailure) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    stub_->ClearLog();
    w->RBDump->click();
    Settle(*w);
    EXPECT_EQ(
        stub_->Statements(),
        (Lines{"select distinct name,phyname from master..sysdevices\nwhere cntrltype = 2\norder by 1\n"}));
    EXPECT_FALSE(w->CBDSync->isEnabled());
    EXPECT_FALSE(w->ESize->isEnabled());
    w->RBTape->click();
    Settle(*w);
    EXPECT_TRUE(w->ESize->isEnabled());
    EXPECT_FALSE(w->CBDevNo->isEnabled());

    stub_->WriteScript(
        "match prefix create table\n  error 42000 1105 [Sybase]tempdb is full\nend\nmatch any\nend\n");
    w->RBData->click();
    Settle(*w);
    stub_->ClearLog();
    EXPECT_TRUE(w->close());
    // The drop goes on a worker of its own: the close does not wait for the server.
    ASSERT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
    ASSERT_EQ(stub_->Statements().size(), 2u);
    EXPECT_EQ(stub_->Statements()[0].rfind(
                  "if exists(select name from tempdb..sysobjects where name = 'testtbl_", 0),
              0u);
}

// The frame deleted during a run that is then stopped: the window goes once the handler that runs
// has returned, not under it.
TEST_F(DBAdminWindowTest, DeletionDuringARunWaitsForTheHandler) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TFDBAdmin> alive(w);
    w->StatementList = {"waitfor delay '01:00:00'"};
    QTimer::singleShot(200, w, [w] {
        w->parentWidget()->deleteLater();
        w->CancelRun();
    });
    w->RunOdbcScript(0);
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(w->RunErrorFlag, 1);
    w->StatementList = {"select segment,name from syssegments"};
    w->RunOdbcScript(1);
    EXPECT_FALSE(alive.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// DB Admin on an ASE session, walked through in one window: it opens on Device with its list, every
// list grid fills (the Cache tab asks for its lists), a look-up sets the actions, Get loads grants and the
// report, and a list sorts by a title.
TEST_F(DBAdminWindowTest, DoneWhenWalkThrough) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageControl1->currentWidget()->objectName().toStdString(), "Device");
    EXPECT_EQ(Cell(w->SG1, 1, 1), "master");

    const std::vector<std::pair<int, StringGridView*>> lists = {{1, w->SG6},  {2, w->SG22}, {3, w->SGAlias},
                                                                {4, w->SG4},  {5, w->SG5},  {6, w->SG7},
                                                                {10, w->SG9}, {11, w->SG10}};
    for (const auto& [tab, grid] : lists) {
        ShowTabAt(*w, tab);
        EXPECT_EQ(Cell(grid, 0, 0), "Sr#") << tab;
        EXPECT_FALSE(Cell(grid, 1, 0).empty()) << tab;
    }
    // The database layout grid keeps its three titles however often the tab is shown.
    ShowTabAt(*w, 2);
    EXPECT_EQ(w->SG2->Grid().ColCount(), 3);
    EXPECT_EQ(Cell(w->SG2, 0, 0) + "|" + Cell(w->SG2, 1, 0) + "|" + Cell(w->SG2, 2, 0), "Device|Size|Type");
    EXPECT_EQ(w->SG2->Grid().ColWidths(0), 196);
    EXPECT_EQ(w->SG2->Grid().ColWidths(2), 84);
    // The Cache tab shows the database names of its Object panel and the cache list.
    stub_->ClearLog();
    ShowTabAt(*w, 9);
    EXPECT_TRUE(Sent("select name from master..sysdatabases order by 1"));
    EXPECT_TRUE(Sent("select convert(varchar(255),co.name) name,"));

    // Logins sort by name.
    ShowTabAt(*w, 4);
    ASSERT_EQ(Cell(w->SG4, 1, 1), "sa");
    bool canSelect = true;
    w->SG4->OnSelectCell(1, 0, canSelect);
    emit w->SG4->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(w->SG4, 1, 1), "joe");
    EXPECT_EQ(Cell(w->SG4, 2, 1), "pubs2");
    EXPECT_EQ(Cell(w->SG4, 0, 1), "1");

    // A user picked on the User tab sets its actions and OK.
    ShowTabAt(*w, 6);
    EXPECT_FALSE(w->SBOK->isEnabled());
    emit w->CBNameInDB->textActivated("joe");
    Settle(*w);
    EXPECT_TRUE(w->RBUserDrop->isChecked());
    EXPECT_FALSE(w->RBUserAdd->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());

    // Get: a grantee's grants, then the report.
    ShowTabAt(*w, 7);
    w->CBOwner->setEditText("dbo");
    w->CBObjType->setCurrentText("Table");
    w->CBObjectName->setEditText("titles");
    w->CBUserGroup->setEditText("public");
    w->SBGetClick();
    EXPECT_EQ(w->LBGrant1->count(), 3);
    w->CBUserGroup->setEditText("");
    w->SBGetClick();
    EXPECT_EQ(Cell(w->SG3, 3, 1), "titles");
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
}

// A run the window wraps in single-user mode reads the server's databases first; a database the
// server does not list is never switched.
TEST_F(DBAdminWindowTest, SingleUserWrapTakesOnlyListedDatabases) {
    TFDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    for (const std::string& db : {std::string("pubs2"), std::string("pubs3")}) {
        stub_->ClearLog();
        w->Runner.SingleUserFlag = true;
        w->Runner.SingleUserDatabase = db;
        w->StatementList = {"exec sp_unbindcache " + db};
        w->RunOdbcScript(0);
        const Lines sent = stub_->Statements();
        ASSERT_FALSE(sent.empty()) << db;
        EXPECT_EQ(sent[0], "select convert(varchar(255),name) from master..sysdatabases\n") << db;
        EXPECT_EQ(sent.size(), db == "pubs2" ? 2u : 1u) << db;
        EXPECT_EQ(w->RunErrorFlag, db == "pubs2" ? 0 : 1) << db;
    }
}

}  // namespace
