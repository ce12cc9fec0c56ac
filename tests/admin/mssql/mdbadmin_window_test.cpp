// The SQL Server administration window in the real main window on the offscreen platform, the stub
// ODBC driver playing the server in both catalogue forms and the osql stand-in the replicate target:
// each tab's list and look-ups, OK building, confirming, running, reloading and reporting every run
// of the action on SQL Server 2000 and 2005, one run at a time, and a close during the osql wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "admin/mssql/mdbadmin.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/workers.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;

// Statement lines as the stub logs one execution: each line and a line feed, the "go" lines out.
std::string Join(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines)
        if (l != "go") text += l + "\n";
    return text;
}

const char* const kScript = R"(
match prefix select 'name'=convert(nvarchar(128),name),'Physical_Name'
  columns name CHAR(60) | Physical_Name VARCHAR(90)
  row dumpdev1 | C:\\bk\\d1.bak
end
match prefix select 'name'=convert(nvarchar(128),name),'PhyName'
  columns name CHAR(30) | PhyName VARCHAR(90)
  row olddev | C:\\bk\\old.bak
  row olddev2 | C:\\bk\\old2.bak
end
match prefix select distinct 'name'=convert(sysname,name)
  columns name VARCHAR(128)
  row dumpdev1
end
match prefix select physical_name
  columns VARCHAR(260)
  row C:\\bk\\d1.bak
end
match prefix select phyname
  columns VARCHAR(260)
  row C:\\bk\\d1.bak
end
match regex sp_addumpdevice
  info 01000 5701 [Microsoft][SQL Server]Changed database context to 'master'.
end
match regex sp_dropdevice
  error 01000 5701 [Microsoft][SQL Server]Changed database context to 'master'.
  error 42000 15012 [Microsoft][SQL Server]Device 'dumpdev1' does not exist. Use sp_helpdevice to show available devices.
end
match prefix select 'name'=convert(nvarchar(128),name),dbid
  columns name VARCHAR(30) | dbid INT
  row master | 1
  row sales | 5
end
match prefix select convert(sysname,name) from master..sysdatabases
  columns VARCHAR(128)
  row master
  row sales
end
match prefix Select convert(sysname,name),status
  columns VARCHAR(128) | INT
  row sales | 0
end
match prefix select 'Device'=convert(sysname,f.name)
  columns Device VARCHAR(128) | File VARCHAR(260) | SizeMB INT | groupid INT | growth INT | maxsize INT
  row sales_data | C:\\MSSQL\\Data\\sales_data.mdf | 10 | 1 | 10 | -1
  row sales_log | C:\\MSSQL\\Data\\sales_log.ldf | 2 | 0 | 10 | -1
end
match prefix Select filename from master..sysfiles
  columns VARCHAR(260)
  row C:\\MSSQL\\Data\\master.mdf
end
match prefix select f.name, f.filename, g.groupname
  columns VARCHAR(128) | VARCHAR(260) | VARCHAR(128) | INT | INT | INT | INT
  row sales_data | C:\\d\\sales_data.mdf | PRIMARY | 1280 | -1 | 10 | 1048576
  row sales_hist | C:\\d\\sales_hist.ndf | HIST | 100 | 2560 | 128 | 0
  row sales_log | C:\\d\\sales_log.ldf | \N | 192 | -1 | 10 | 1048576
end
match prefix select type,number  from master..spt_values
  columns CHAR(2) | INT
  row D | 4
end
match prefix select convert(nvarchar(128),v.name) from master.dbo.spt_values
  columns CHAR(60)
  row trunc. log on chkpt.
end
match prefix select suser_sname(d.sid)
  columns VARCHAR(128)
  row DOM\\bob
end
match prefix select 'Server Role'=convert(sysname,name)
  columns Server Role VARCHAR(128)
  row bulkadmin
  row dbcreator
  row sysadmin
end
match prefix select 'Server Role'=convert(nvarchar(128),name) from pubs..sysusers
  columns Server Role CHAR(30)
  row clerks
end
match prefix select name,default_database_name,type_desc
  columns name VARCHAR(128) | default_database_name VARCHAR(128) | type_desc VARCHAR(60) | is_disabled INT | create_date VARCHAR(30) | modify_date VARCHAR(30)
  row sa | master | SQL_LOGIN | 0 | 2026-01-01 | 2026-01-01
  row joe | pubs | SQL_LOGIN | 0 | 2026-01-01 | 2026-01-01
end
match prefix select 'name'=convert(nvarchar(128),name),'dbname'
  columns name CHAR(30) | dbname CHAR(30) | createdate VARCHAR(30)
  row sa | master | Jan  1 2026
  row joe | pubs | Jan  1 2026
end
match prefix select default_database_name
  columns VARCHAR(128)
  row pubs
end
match prefix SELECT SP2.[name] AS 'ServerRole'
  columns VARCHAR(128)
  row dbcreator
end
match prefix select convert(sysname,dbname),sysadmin
  columns VARCHAR(128) | INT | INT | INT | INT | INT | INT | INT | INT
  row pubs | 0 | 0 | 0 | 0 | 0 | 0 | 1 | 0
end
match prefix select is_disabled
  columns INT
  row 1
end
match regex ^select convert\(nvarchar\(128\),name\) from master\.\.syslogins[^]*status &2 = 2
  columns CHAR(60)
  row joe
end
match regex ^select convert\(nvarchar\(128\),name\) from master\.\.syslogins[^]*status &4 = 4
  columns CHAR(40)
end
match regex sp_addsrvrolemember @loginame=N?'ann',@rolename=N?'bulkadmin'
  error 42000 15247 [Microsoft][SQL Server]User does not have permission to perform this action.
end
match prefix select name,create_date
  columns name VARCHAR(128) | create_date VARCHAR(30)
  row clerks | 2026-01-01
end
match regex ^select name \nfrom sys.database_principals r \nwhere type = N?'R' and name = N?'clerks'
  columns VARCHAR(128)
  row clerks
end
match regex ^select name \nfrom sys.database_principals r
  columns VARCHAR(128)
end
match regex ^select N?'name'=convert\(sysname,name\) from pubs\.\.sysusers \nwhere name = N?'clerks'
  columns VARCHAR(128)
  row clerks
end
match prefix select u.name, r.name as role
  columns name VARCHAR(128) | role VARCHAR(128) | login VARCHAR(128)
  row ann | clerks | ann
end
match prefix select 'UserName'=convert(nvarchar(128),u.name),'GroupName'
  columns UserName CHAR(30) | GroupName CHAR(30) | Login CHAR(30)
  row ann | staff | ann
end
# Only the whole names: a role read cut to 30 characters would not be the role.
match prefix select distinct 'role member'=convert(sysname,name)
  columns role member VARCHAR(128)
  row clerks
  row expense_approvers_of_the_northern_region
  row public
end
match prefix select 'role member'=convert(sysname,name) from sys.database_principals
  columns role member VARCHAR(128)
  row clerks
  row expense_approvers_of_the_northern_region
  row public
end
match prefix select l.name, l.name
  columns VARCHAR(128) | VARCHAR(128) | VARCHAR(128) | INT | CHAR(1)
  row ann | ann | staging | 0 | S
end
match prefix select convert(sysname,l.name),convert(sysname,g.name)
  columns VARCHAR(128) | VARCHAR(128)
  row ann | staff
end
match prefix SELECT SDPS.name
  columns VARCHAR(128)
  row clerks
end
match prefix select distinct convert(sysname,user_name(groupuid))
  columns VARCHAR(128)
  row clerks
end
match prefix select p.permission_name,
  columns VARCHAR(128) | VARCHAR(128) | CHAR(4) | VARCHAR(128)
  row SELECT | | YES | authors
  row UPDATE | au_id | NO | authors
end
match prefix select v.name, isnull(col_name(p.id, c.number),'')
  columns VARCHAR(35) | VARCHAR(128) | CHAR(4) | VARCHAR(128)
  row Select | | YES | authors
  row Update | au_id | NO | authors
end
match prefix select 'ObjType'=case o.type
  columns ObjType VARCHAR(5) | Permission VARCHAR(128) | Object VARCHAR(128) | Column VARCHAR(128) | WithGrantOption VARCHAR(4) | grantedto VARCHAR(128) | grantor VARCHAR(128) | UserType VARCHAR(5)
  row Table | SELECT | authors | | YES | guest | dbo | USER
  row Table | UPDATE | authors | au_id | NO | guest | dbo | USER
  row Table | DELETE | authors | | DENY | clerks | dbo | ROLE
end
match regex create login  bad with
  error 42000 15025 [Microsoft][SQL Server]The server principal 'bad' already exists.
end
match regex sp_addlogin @loginame=N?'bad'
  error 42000 15025 [Microsoft][SQL Server]The login 'bad' already exists.
end
match regex GRANT Insert ON dbo.authors TO guest
  error 42000 4613 [Microsoft][SQL Server]Grantor does not have GRANT permission.
end
match regex use pubs\nselect permission_name from fn_builtin_permissions
  columns VARCHAR(128)
  row CREATE TABLE
  row CREATE VIEW
end
match regex use pubs\nselect convert\(sysname,name\) from master\.\.spt_values where type = N?'T'
  columns VARCHAR(128)
  row CREATE TABLE
  row CREATE VIEW
end
match regex select convert\(sysname,v.name\),case p.protecttype
  columns VARCHAR(128) | CHAR(4)
  row CREATE TABLE | NO
end
match regex use pubs\nselect p.permission_name,
  columns VARCHAR(128) | CHAR(4)
  row CREATE TABLE | NO
end
match any
  rowcount 0
end
)";

using adminwindow::Settle;
using adminwindow::ShowTabAt;

class MDBAdminWindowTest : public adminwindow::WindowFixture {
  protected:
    MDBAdminWindowTest() : WindowFixture("velmora-mdbadmin-") {}
    void RegisterKinds() override { RegisterModuleKind("MDBAdmin", CreateMDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::SqlServer, kScript);
        DataSourceEntry target;
        target.server = "TGT";
        target.key = "tgt1_DSN";
        target.login = "bob";
        target.password = "p;w";
        target.autoConnect = "Y";
        target.loginFlags = "NN";
        target.serverGroup = "SQLSERVER";
        target.version = "2005";
        DataSourceEntry manual = target;
        manual.key = "manual_DSN";
        manual.autoConnect = "N";
        DataSourceEntry later = target;
        later.key = "tgt12_DSN";
        later.version = "2012";
        adminwindow::RegisterTargets({target, manual, later});
    }
    TFMDBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        auto* w = FMDBAdmin;
        if (!w) return nullptr;
        adminwindow::HoldOutbox(*w);
        Settle(*w);
        return w;
    }
    static std::string Cell(StringGridView* g, int col, int row) { return g->Grid().Cells(col, row); }
    bool Sent(const std::string& text) const { return SentHolding(text); }
    static void Type(QComboBox* box, const std::string& text) {
        QSignalBlocker block(box);
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromStdString(text));
    }
    static void Pick(QComboBox* box, const std::string& text) {
        QSignalBlocker block(box);
        box->clear();
        box->addItem(QString::fromStdString(text));
        box->setCurrentIndex(0);
    }
    // The Database tab with sales picked and a copy to another server chosen.
    static void ChooseSalesCopy(TFMDBAdmin& w) {
        ShowTabAt(w, 1);
        Pick(w.CBDDatabase, "sales");
        w.CBDDatabaseChange(true);
        w.RBDBCopy->click();
    }
    std::vector<AskedDialog> Boxes() const { return dialogs_.Asked(); }
};

// The OK of every tab on SQL Server 2000 and on 2005: each test runs at both versions, the
// expectations that differ chosen by the statement form.
class MDBAdminOkTest : public MDBAdminWindowTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MDBAdminWindowTest::SetUp();
        FData->ServerTypeSlot = "SQL" + std::to_string(GetParam());
    }
    bool Y2005() const { return GetParam() > 20000; }
    // The text of the 2005 form or of the older one.
    std::string ByForm(const std::string& y2005, const std::string& older) const {
        return Y2005() ? y2005 : older;
    }
};

INSTANTIATE_TEST_SUITE_P(Versions, MDBAdminOkTest, ::testing::Values(20000, 20050),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "SQL" + std::to_string(info.param);
                         });

TEST_F(MDBAdminWindowTest, OpensOnDeviceWithTheBackupDevices) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageControl1->count(), 7);
    EXPECT_EQ(w->PageControl1->currentWidget()->objectName(), "Device");
    EXPECT_TRUE(w->RBDisk->isChecked());
    EXPECT_FALSE(w->SBOK->isEnabled());
    EXPECT_TRUE(Sent("from sys.backup_devices\nwhere type = 2"));
    EXPECT_EQ(Cell(w->SG1, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->SG1, 1, 1), "dumpdev1");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Devices: 1");
    // The window's runs connect to the session's database.
    EXPECT_NE(stub_->ConnectionStrings().back().find(";database=pubs"), std::string::npos);
    form_->Services->DBAdmin1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Admin Module is already open");
}

TEST_F(MDBAdminWindowTest, OlderServersListDiskDevicesByTheirBackupCode) {
    FData->ServerTypeSlot = "SQL20000";
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Sent("from master..sysdevices\nwhere cntrltype = 2"));
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Devices: 2");
    w->RBTape->setChecked(true);
    w->RBDiskClick();
    EXPECT_TRUE(Sent("where cntrltype = 5"));
}

// A context notice alone is no failure: one confirmation, one run, the list again, "... Completed".
TEST_P(MDBAdminOkTest, DeviceAddConfirmsRunsReloadsAndReports) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w->CBDevLName, "newdev");
    w->CBDevLNameChange(false);
    EXPECT_TRUE(w->RBDevAdd->isChecked());
    EXPECT_FALSE(w->RBDevDrop->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());
    w->EDevPName->setText("C:\\bk\\new.bak");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "disk device add");
    EXPECT_EQ(boxes[0].text, "use master\ngo\nexec sp_addumpdevice 'disk',N'newdev',N'C:\\bk\\new.bak'");
    EXPECT_EQ(boxes[1].text, "disk device add... Completed");
    const Lines sent = stub_->Statements();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "use master\nexec sp_addumpdevice 'disk',N'newdev',N'C:\\bk\\new.bak'\n");
    EXPECT_EQ(sent[1].rfind(ByForm("select 'name'=convert(nvarchar(128),name)",
                                   "select 'name'=convert(nvarchar(128),name)"),
                            0),
              0u);
    EXPECT_FALSE(w->SBOK->isEnabled());
    EXPECT_TRUE(w->Panel1->isEnabled());
}

// A picked device shows its physical name; the drop fails after a context notice: one "Error:1> "
// box with the error, and the action ends "... Error".
TEST_P(MDBAdminOkTest, FailedDropShowsOneErrorBoxAndEndsInError) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    Pick(w->CBDevLName, "dumpdev1");
    w->CBDevLNameChange(true);
    EXPECT_TRUE(Sent(ByForm("from sys.backup_devices where name = N'dumpdev1'\nand type = 2 ",
                            "from master..sysdevices where name = N'dumpdev1'\nand cntrltype = 2 ")));
    EXPECT_EQ(w->EDevPName->text().toStdString(), "C:\\bk\\d1.bak");
    EXPECT_TRUE(w->RBDevDrop->isChecked());
    EXPECT_FALSE(w->RBDevAdd->isEnabled());
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const Lines messages = dialogs_.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1],
              "Error:1> Device 'dumpdev1' does not exist. Use sp_helpdevice to show available devices.");
    EXPECT_EQ(messages[2], "disk device drop ... Error");
}

// The runner's mends seen through the window: a value past 1023 characters arrives whole, a value the
// driver cannot give leaves its cell empty with the next column in its place, and a failure
// followed by a further result still ends the action "... Error".
TEST_F(MDBAdminWindowTest, ListsReadValuesWholeAndAFailureOutlivesLaterResults) {
    std::string path = "D:";
    for (int i = 0; path.size() < 3000; ++i) path += "/backups/segment_" + std::to_string(i);
    stub_->WriteScript(
        "match prefix select 'name'=convert(nvarchar(128),name),'Physical_Name'\n"
        "  columns name CHAR(60) | Physical_Name VARCHAR(4000)\n"
        "  row \\X | " +
        path +
        "\n"
        "  row dumpdev2 | " +
        path +
        "/2\n"
        "end\n"
        "match regex create role auditors\n"
        "  error 42000 15023 [Microsoft][SQL Server]User, group, or role 'auditors' already "
        "exists in the current database.\n"
        "  rowcount 1\n"
        "end\n" +
        std::string(kScript));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Cell(w->SG1, 1, 1), "");
    EXPECT_EQ(Cell(w->SG1, 2, 1), path);
    EXPECT_EQ(Cell(w->SG1, 1, 2), "dumpdev2");
    EXPECT_EQ(Cell(w->SG1, 2, 2), path + "/2");

    ShowTabAt(*w, 3);
    Type(w->CBGrpGroup, "auditors");
    w->CBGrpGroupChange(false);
    ClickOk(*w, DialogAnswer::Yes());
    const Lines messages = dialogs_.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1],
              "Error:1> User, group, or role 'auditors' already exists in the current database.");
    EXPECT_EQ(messages[2], "Role Add... Error");
}

TEST_P(MDBAdminOkTest, NothingBuiltShowsNothingAndNoMeansNothingRuns) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->RBPipe->setChecked(true);
    Type(w->CBDevLName, "p1");
    w->CBDevLNameChange(false);
    w->EDevPName->setText("\\\\.\\pipe\\x");
    stub_->ClearLog();
    w->SBOKClick();
    // Nothing is built for a pipe, and OK says why.
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Messages().back(),
              "Pipe backup devices are listed only; they are not added or dropped here");
    EXPECT_TRUE(stub_->Statements().empty());
    w->RBDisk->setChecked(true);
    dialogs_.Answer(DialogAnswer::No());
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Asked().size(), 2u);
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_TRUE(w->Panel1->isEnabled());
    w->EDevPName->clear();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "No Physical Device Name");
    // The session's own confirmation comes first.
    FData->EConfirm = "Y";
    dialogs_.Answer(DialogAnswer::No());
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Are you sure execute query ?");
    EXPECT_TRUE(stub_->Statements().empty());
}

TEST_P(MDBAdminOkTest, DatabaseListFilesAndNewLayout) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 1);
    EXPECT_EQ(Cell(w->SG2, 1, 2), "sales");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Databases: 2");
    Pick(w->CBDDatabase, "sales");
    w->CBDDatabaseChange(true);
    EXPECT_TRUE(Sent("from sales..sysfiles f"));
    EXPECT_EQ(Cell(w->SG2, 0, 0), "Device");
    EXPECT_EQ(Cell(w->SG2, 0, 1), "sales_data");
    EXPECT_EQ(Cell(w->SG2, 3, 2), "Log");
    EXPECT_EQ(Cell(w->SG2, 5, 1), "Unlimited");
    EXPECT_FALSE(w->RBDBAdd->isEnabled());
    EXPECT_TRUE(w->RBDBCopy->isEnabled());
    // A sort would renumber the logical names OK reads.
    emit w->SG2->DblClick();
    EXPECT_EQ(Cell(w->SG2, 0, 1), "sales_data");

    Type(w->CBDDatabase, "crm");
    w->CBDDatabaseChange(false);
    EXPECT_EQ(Cell(w->SG2, 1, 1), "C:\\MSSQL\\Data\\crm_data.mdf");
    EXPECT_TRUE(w->RBDBAdd->isChecked());
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    ASSERT_FALSE(stub_->Statements().empty());
    EXPECT_EQ(
        stub_->Statements()[0].rfind("use master\ncreate database crm\non primary\n( name=N'crm_data',", 0),
        0u);
    EXPECT_EQ(dialogs_.Messages().back(), "database add... Completed");
}

// The replicate reads the layout, options and owner on the session's server and runs the script
// through osql on the target: "-b", the password on standard input only; a refused create ends it.
// A database owned by sa (in any case) gets no owner lines.
TEST_P(MDBAdminOkTest, DatabaseReplicateRunsTheScriptOnTheTargetThroughOsql) {
    clientstandin::StandinFixture standin(
        "[osql]\nmatch Create Database\nmsg 1801 16 3 Database 'sales' already exists.\n");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ChooseSalesCopy(*w);
    EXPECT_TRUE(w->CBDSrvrMove->isVisibleTo(w));
    w->CBDSrvrMoveDropDown();
    ASSERT_EQ(w->CBDSrvrMove->count(), 3);
    EXPECT_EQ(w->CBDSrvrMove->itemText(0).toStdString(), "tgt1");
    Type(w->CBDSrvrMove, "tgt1");
    const Lines layout = {"use master",
                          "go",
                          "Create Database sales",
                          "ON PRIMARY",
                          "(",
                          "NAME='sales_data',",
                          "FILENAME='C:\\d\\sales_data.mdf',",
                          "SIZE=10MB,",
                          "MAXSIZE=UNLIMITED,",
                          "FILEGROWTH=10%)",
                          ",FILEGROUP HIST",
                          "(",
                          "NAME='sales_hist',",
                          "FILENAME='C:\\d\\sales_hist.ndf',",
                          "SIZE=800KB,",
                          "MAXSIZE=20MB,",
                          "FILEGROWTH=1MB)",
                          "LOG ON",
                          "(",
                          "NAME='sales_log',",
                          "FILENAME='C:\\d\\sales_log.ldf',",
                          "SIZE=1536KB,",
                          "MAXSIZE=UNLIMITED,",
                          "FILEGROWTH=10%)",
                          "go"};
    // The options last: a database one of them makes read only takes no owner change (Msg 3906).
    const Lines options = {
        "use master", "go", "exec sp_dboption N'sales',N'trunc. log on chkpt.',true", "go", "use sales", "go",
        "checkpoint", "go"};
    const struct {
        std::string owner;  // as the stub's script writes it
        Lines ownerLines;
    } owners[] = {
        {"DOM\\\\bob", {"use sales", "go", "Exec sp_changedbowner N'DOM\\bob'", "go"}},
        {"SA", {}},
    };
    for (size_t i = 0; i < std::size(owners); ++i) {
        const auto& c = owners[i];
        stub_->WriteScript("match prefix select suser_sname(d.sid)\n  columns VARCHAR(128)\n  row " +
                           c.owner + "\nend\n" + kScript);
        ClickOk(*w, DialogAnswer::Yes());
        const auto log = standin.Log();
        ASSERT_EQ(log.size(), i + 1) << c.owner;
        EXPECT_EQ(log[i].args, (Lines{"-Ubob", "-STGT", "-s^", "-n", "-h-1", "-w8000", "-b",
                                      "-iMDBAdmin19.sql", "-oMDBAdmin19.sql.out"}));
        EXPECT_EQ(log[i].passwordFrom, "stdin");
        EXPECT_EQ(log[i].stdinLines, (Lines{"p;w"}));
        const auto script = log[i].File("MDBAdmin19.sql");
        ASSERT_TRUE(script.has_value());
        Lines expected = layout;
        expected.insert(expected.end(), c.ownerLines.begin(), c.ownerLines.end());
        expected.insert(expected.end(), options.begin(), options.end());
        EXPECT_EQ(*script, expected) << c.owner;
        EXPECT_EQ(dialogs_.Asked()[0].caption, "Database Move");
        const std::string last = dialogs_.Messages().back();
        EXPECT_EQ(last.rfind("Database Move... Error\nMsg 1801, Level 16, State 3", 0), 0u) << last;
        // Work files go unless "-d".
        EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/MDBAdmin19.sql"));
        EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/MDBAdmin19.sql.out"));
    }
    // A SQL Server 2012 target has no sp_dboption: the options go in its own form.
    Type(w->CBDSrvrMove, "tgt12");
    ClickOk(*w, DialogAnswer::Yes());
    const auto script = standin.Log().back().File("MDBAdmin19.sql");
    ASSERT_TRUE(script.has_value());
    EXPECT_TRUE(std::find(script->begin(), script->end(), "alter database sales set RECOVERY SIMPLE") !=
                script->end());
    EXPECT_FALSE(adminwindow::AnyHolds(*script, "sp_dboption"));
}

TEST_F(MDBAdminWindowTest, ReplicateTargetMustBeRegisteredAndConnectByItself) {
    clientstandin::StandinFixture standin("");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ChooseSalesCopy(*w);
    for (const auto& [name, message] :
         {std::pair<std::string, std::string>{"nosuch", "Invalid server nosuch"},
          {"manual", "You Must Register DataSource with AutoConnect Mode"}}) {
        Type(w->CBDSrvrMove, name);
        w->SBOKClick();
        EXPECT_EQ(dialogs_.Messages().back(), message);
    }
    EXPECT_TRUE(standin.Log().empty());
}

// The osql wait: OK, Get and the pickers are refused while Cancel stays live, a close is refused and
// cancels osql, and the window closes afterwards.
TEST_F(MDBAdminWindowTest, CloseDuringTheOsqlWaitCancelsIt) {
    clientstandin::StandinFixture standin("[osql]\nhang\n");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ChooseSalesCopy(*w);
    Type(w->CBDSrvrMove, "tgt1");
    dialogs_.Answer(DialogAnswer::Yes());
    bool closed = true, startersDuring = true, cancelDuring = false;
    size_t sentDuring = 0, sentAfterRefused = 1;
    QPointer<TFMDBAdmin> guard(w);
    // Once osql has started and hangs, however slow the build.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (standin.Log().empty() && waited.elapsed() < 20000) return;
        poll.stop();
        sentDuring = stub_->Statements().size();
        startersDuring = w->SBOK->isEnabled() || w->SBGet->isEnabled();
        cancelDuring = w->SBCancel->isEnabled();
        w->SBOKClick();
        w->CBDDatabaseDropDown();
        sentAfterRefused = stub_->Statements().size() - sentDuring;
        dialogs_.Answer(DialogAnswer::Yes());
        closed = w->close();
    });
    poll.start(10);
    w->SBOKClick();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(startersDuring);
    EXPECT_TRUE(cancelDuring);
    EXPECT_EQ(sentAfterRefused, 0u);
    ASSERT_TRUE(guard);
    EXPECT_EQ(dialogs_.Messages().back().rfind("Database Move... Error", 0), 0u);
    EXPECT_TRUE(w->close());
}

// Login tab: the roles held come from syslogins or the role members by version, the changes run one
// statement each after a Modify that sends nothing; a failed one ends the action "... Error".
TEST_P(MDBAdminOkTest, LoginRolesFollowTheModify) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 2);
    EXPECT_EQ(w->ListView2->topLevelItemCount(), 3);
    EXPECT_EQ(w->ListView2->headerItem()->text(0).toStdString(), "Server Role");
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Logins: 2");
    Pick(w->CBLLogin, "joe");
    w->CBLLoginChange(true);
    EXPECT_EQ(w->ELPass->text().toStdString(), "*****");
    EXPECT_EQ(w->ELPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->CBLDefDB->currentText().toStdString(), "pubs");
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"dbcreator"}));
    EXPECT_EQ(w->ListView2->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(w->RBLModify->isChecked());
    // A login is disabled from 2005 on; before, it has no lock (syslogins' status bits are none, and
    // are not read) and the Lock action is not offered.
    EXPECT_EQ(w->LStatus->text().toStdString(), ByForm("Account is Disabled ", ""));
    EXPECT_EQ(w->RBLLock->text().toStdString(), ByForm("Enable", "Lock"));
    EXPECT_EQ(w->RBLLock->isEnabled(), Y2005());
    EXPECT_FALSE(Sent("status &2 = 2"));
    EXPECT_FALSE(Sent("status &4 = 4"));
    w->ListView2->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Checked);
    stub_->ClearLog();
    w->SBOKClick();
    const Lines sent = stub_->Statements();
    ASSERT_GT(sent.size(), 2u);
    EXPECT_EQ(Lines(sent.begin(), sent.begin() + 2),
              (Lines{"exec sp_dropsrvrolemember @loginame=N'joe',@rolename=N'dbcreator'\n",
                     "exec sp_addsrvrolemember @loginame=N'joe',@rolename=N'sysadmin'\n"}));
    // joe is read again after the run, OK left on for the next action on him.
    EXPECT_EQ(sent[2], Join(MssLoginDefaultDbSql(MssForm(GetParam()), "joe")));
    EXPECT_TRUE(w->LoginSnapshot.For("joe"));
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_EQ(dialogs_.Messages().back(), "Login Modify ... Completed");

    // Typed over the loaded login: a new login holds none of joe's roles.
    Type(w->CBLLogin, "ann");
    w->CBLLoginChange(false);
    EXPECT_TRUE(w->LoginSnapshot.Held("roles").empty());
    EXPECT_TRUE(w->RBLAdd->isChecked());
    w->ELPass->setText("s'cret");
    w->ListView2->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const auto asked = dialogs_.Asked();
    const AskedDialog& confirm = asked[asked.size() - 3];
    EXPECT_EQ(confirm.caption, "Login Add");
    EXPECT_EQ(confirm.text.find("s''cret"), std::string::npos) << confirm.text;
    EXPECT_EQ(stub_->Statements()[0],
              ByForm("use master\ncreate login  ann with password = N's''cret' ,default_database= pubs\n",
                     "use master\nexec sp_addlogin @loginame=N'ann',@passwd=N's''cret',@defdb=N'pubs'\n"));
    EXPECT_TRUE(Sent("@rolename=N'bulkadmin'"));
    EXPECT_EQ(dialogs_.Messages().back(), "Login Add... Error: 1 of 3 statements failed");

    if (adminwindow::ShotsWanted()) {
        Pick(w->CBLLogin, "joe");
        w->CBLLoginChange(true);
        adminwindow::KeepShot(*w, 1100, 640, "mdbadmin_login_" + std::to_string(GetParam()) + ".png");
    }
}

// A server role added to joe, cancelled while the server holds the statement, which it carries out
// after all: what joe holds now is unknown, so taking the role back is refused instead of being
// compared with the roles read before the run (which would send nothing); once joe is read again the
// drop goes.
TEST_F(MDBAdminWindowTest, ACancelledModifyRefusesTheNextOkUntilTheLoginIsReadAgain) {
    FData->ServerTypeSlot = "SQL20050";
    const std::string gate = dir_.path() + "/role-done";
    const std::string held = "match prefix SELECT SP2.[name] AS 'ServerRole'\n  columns VARCHAR(128)\n";
    const auto holding = [&](const std::string& rows) {
        std::string script = kScript;
        script.replace(script.find(held + "  row dbcreator\n"), held.size() + 16, held + rows);
        return script;
    };
    stub_->WriteScript(
        "match regex sp_addsrvrolemember @loginame=N?'joe',@rolename=N?'sysadmin'\n  finish " + gate +
        "\nend\n" + holding("  row dbcreator\n"));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 2);
    Pick(w->CBLLogin, "joe");
    w->CBLLoginChange(true);
    ASSERT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"dbcreator"}));
    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Checked);
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (!Sent("@rolename=N'sysadmin'")) return;
        poll.stop();
        // A second OK meanwhile starts nothing; the window's Cancel stops the run.
        w->SBOKClick();
        EXPECT_TRUE(w->SBCancel->isEnabled());
        w->SBCancel->click();
        cancelled = true;
    });
    poll.start(10);
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBOKClick();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(stub_->Statements(),
              (Lines{"exec sp_addsrvrolemember @loginame=N'joe',@rolename=N'sysadmin'\n"}));
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
    stub_->WriteScript(holding("  row dbcreator\n  row sysadmin\n"));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));

    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBOKClick();
    EXPECT_TRUE(stub_->Statements().empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(),
              "The action on Login joe was stopped before its end: nothing is sent until it is read again "
              "(pick it from the list)");

    Pick(w->CBLLogin, "joe");
    w->CBLLoginChange(true);
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"dbcreator", "sysadmin"}));
    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_TRUE(Sent("exec sp_dropsrvrolemember @loginame=N'joe',@rolename=N'sysadmin'"));
}

// A role runs in the session's database; its replicate goes over ODBC to the target, whose password
// holding ";" stays one value of the connection string.
TEST_P(MDBAdminOkTest, RoleAddAndReplicate) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 3);
    EXPECT_EQ(w->LRowCount->text().toStdString(), "Number Of Roles: 1");
    Type(w->CBGrpGroup, "auditors");
    w->CBGrpGroupChange(false);
    EXPECT_TRUE(w->RBGrpAdd->isChecked());
    EXPECT_FALSE(w->RBGrpCopy->isEnabled());
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const std::string add = ByForm("create role auditors", "exec sp_addgroup auditors");
    EXPECT_EQ(dialogs_.Asked()[0].text, "use pubs\ngo\n" + add);
    EXPECT_EQ(stub_->Statements()[0], "use pubs\n" + add + "\n");
    EXPECT_EQ(dialogs_.Messages().back(), ByForm("Role Add", "Group Add") + "... Completed");

    Pick(w->CBGrpGroup, "clerks");
    w->CBGrpGroupChange(true);
    EXPECT_FALSE(w->RBGrpAdd->isEnabled());
    w->RBGrpCopy->click();
    Type(w->CBGSrvrMove, "tgt1");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    EXPECT_EQ(stub_->StatementsOf("TGT"), (Lines{"use pubs\ncreate role clerks\n"}));
    bool braced = false;
    for (const auto& e : stub_->Log())
        if (e.kind == "CONNECT" && e.text.find("Server=TGT") != std::string::npos)
            braced = e.text.find("Pwd={p;w}") != std::string::npos;
    EXPECT_TRUE(braced);
    EXPECT_EQ(dialogs_.Messages().back(), "Role Replicate... Completed");
}

// A user replicate with two checked roles: the user's script, then one osql run per role, each with
// its own "use" line, none with a password on its command line. A role name longer than 30
// characters goes whole.
TEST_P(MDBAdminOkTest, UserReplicateRunsEachMembershipInTheDatabase) {
    clientstandin::StandinFixture standin("");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 4);
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(w->RBUChangeGrp->text().toStdString(), ByForm("ChangeRole", "ChangeGroup"));
    Pick(w->CBUUser, "ann");
    w->CBUUserChange(true);
    EXPECT_EQ(w->CBULogin->currentText().toStdString(), "ann");
    EXPECT_EQ(w->UserSnapshot.Held("roles"), (Lines{"clerks"}));
    EXPECT_TRUE(w->RBUModify->isChecked());
    w->ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    w->RBUCopy->click();
    Type(w->CBUSrvrMove, "tgt1");
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 3u);
    // From 2005 the user goes with the default schema it was read with.
    EXPECT_EQ(*log[0].File("MDBAdmin19.sql"),
              (Lines{"use pubs", "go",
                     GetParam() >= 20050 ? "CREATE USER ann FOR LOGIN ann WITH DEFAULT_SCHEMA = staging"
                                         : "CREATE USER ann FOR LOGIN ann",
                     "go"}));
    EXPECT_EQ(*log[1].File("MDBAdmin19.sql"),
              (Lines{"use pubs", "go", "exec sp_addrolemember N'clerks',N'ann'", "go"}));
    EXPECT_EQ(*log[2].File("MDBAdmin19.sql"),
              (Lines{"use pubs", "go",
                     "exec sp_addrolemember N'expense_approvers_of_the_northern_region',N'ann'", "go"}));
    for (const auto& r : log) EXPECT_EQ(r.passwordFrom, "stdin");
    EXPECT_EQ(dialogs_.Messages().back(), "User replicate... Completed");
}

// The memberships a replicate runs on the target are shown with the user's script before anything
// runs, each role as the catalogue named it; a role holding a line osql reads as a shell command of
// its own never reaches osql.
TEST_P(MDBAdminOkTest, UserReplicateShowsItsMembershipsAndRefusesACommandInARole) {
    clientstandin::StandinFixture standin("");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 4);
    Pick(w->CBUUser, "ann");
    w->CBUUserChange(true);
    w->ListView1->topLevelItem(1)->setText(0, "r\n!! touch pwned #");
    w->ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    w->RBUCopy->click();
    Type(w->CBUSrvrMove, "tgt1");
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    ASSERT_FALSE(Boxes().empty());
    const std::string shown = Boxes().front().text;
    EXPECT_NE(shown.find("exec sp_addrolemember N'clerks',N'ann'"), std::string::npos) << shown;
    EXPECT_NE(shown.find("exec sp_addrolemember N'r\n!! touch pwned #',N'ann'"), std::string::npos)
        << shown;
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& run : log) {
        const auto script = run.File("MDBAdmin19.sql");
        ASSERT_TRUE(script.has_value());
        for (const std::string& line : *script) EXPECT_EQ(line.rfind("!!", 0), std::string::npos);
    }
    bool said = false;
    for (const std::string& m : dialogs_.Messages())
        said = said || m.find("would read it as a command") != std::string::npos;
    EXPECT_TRUE(said);
}

// Modify with changed ticks: each added membership is shown, then run, in the session's database.
TEST_P(MDBAdminOkTest, UserModifyChangesMemberships) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 4);
    Pick(w->CBUUser, "ann");
    w->CBUUserChange(true);
    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w->ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    stub_->ClearLog();
    w->SBOKClick();
    const std::string add = "exec sp_addrolemember N'expense_approvers_of_the_northern_region',N'ann'";
    // The memberships, then ann read again: her roles as the server holds them now.
    EXPECT_EQ(stub_->Statements(), (Lines{"exec sp_droprolemember N'clerks',N'ann'\n", add + "\n",
                                          Join(MssUserLookupSql(MssForm(GetParam()), "pubs", "ann")),
                                          Join(MssUserRolesSql(MssForm(GetParam()), "ann"))}));
    EXPECT_EQ(dialogs_.Messages(), (Lines{add, "User Modify... Completed"}));
    for (const auto& e : stub_->Log()) {
        if (e.kind == "CONNECT") {
            EXPECT_NE(e.text.find(";database=pubs"), std::string::npos);
        }
    }
}

// Get loads the held grants (their options and columns) and what is left to grant; OK runs what was
// added, unconfirmed, in the session's database; a failed batch shows the server's text and no
// result box.
TEST_P(MDBAdminOkTest, ObjectPermissionsGetGrantAndFail) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 5);
    EXPECT_TRUE(w->SBGet->isEnabled());
    EXPECT_FALSE(w->LRowCount->isVisible());
    Type(w->CBOwner, "dbo");
    Type(w->CBUserGroup, "guest");
    Type(w->CBObjType, "Table");
    Type(w->CBObjectName, "authors");
    w->SBGetClick();
    EXPECT_TRUE(w->PListBox->isVisibleTo(w));
    // The server's names of the permissions: the catalogue view's, or spt_values' before 2005.
    const std::string select = ByForm("SELECT", "Select"), update = ByForm("UPDATE", "Update");
    EXPECT_EQ(w->ObjLists.grant, (Lines{select, update}));
    EXPECT_EQ(w->ObjLists.column, (Lines{"", "au_id"}));
    EXPECT_EQ(w->ObjLists.option, (Lines{"YES", "NO"}));
    // Update is held on au_id alone: still offered for the whole table.
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALL", "Delete", "Insert", "References", "Update"}));
    EXPECT_TRUE(w->RBRevoke->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());
    // Nothing moved: the held grants are not granted again.
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Nothing to Grant ?"}));

    w->LBPer1->setCurrentRow(2);
    w->MoveClick(ListMove::SBGrant1);
    EXPECT_EQ(w->ObjLists.grant.back(), "Insert");
    w->SBOK->setEnabled(true);
    w->SBOKClick();
    // The grant, then the held grants read again.
    const Lines sent = stub_->Statements();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "GRANT Insert ON dbo.authors TO guest\n");
    EXPECT_EQ(sent[1].rfind("select ", 0), 0u) << sent[1];
    EXPECT_EQ(dialogs_.Messages().back(), "Error:1> Grantor does not have GRANT permission.");
    EXPECT_TRUE(w->SBOK->isEnabled());
}

// SQL Server 2016: joe is denied SELECT on dbo.salaries and holds it on dbo.staff. Get over "ALL" reads
// the grants and denies of every object of the owner and type; SELECT is still offered, and the grant
// goes to orders alone: the DENY stays, and the confirmation and the outcome say so. Then, a second
// action in turn, nothing is left to grant.
TEST_F(MDBAdminWindowTest, ADenyUnderAllIsKeptAndSaid) {
    FData->ServerTypeSlot = "SQL20160";
    stub_->WriteScript(R"(
match prefix select p.permission_name,
  columns VARCHAR(128) | VARCHAR(128) | CHAR(4) | VARCHAR(128)
  row SELECT | | DENY | salaries
  row SELECT | | NO | staff
end
)" + std::string(kScript));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 5);
    Type(w->CBOwner, "dbo");
    Type(w->CBUserGroup, "joe");
    Type(w->CBObjType, "Table");
    {
        QSignalBlocker block(w->CBObjectName);
        w->CBObjectName->addItems({"ALL", "orders", "salaries", "staff"});
    }
    Type(w->CBObjectName, "ALL");
    stub_->ClearLog();
    w->SBGetClick();
    const Lines read = stub_->Statements();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].find("o.name ="), std::string::npos) << read[0];
    EXPECT_NE(read[0].find("and o.type = 'U'"), std::string::npos) << read[0];
    // The DENY and the grant are rows of their own: a revoke of one leaves the other.
    EXPECT_EQ(w->ObjLists.grant, (Lines{"SELECT", "SELECT"}));
    EXPECT_EQ(w->ObjLists.option, (Lines{"DENY", "NO"}));
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALL", "Delete", "Insert", "References", "Select", "Update"}));
    w->LBPer1->setCurrentRow(4);
    w->MoveClick(ListMove::SBGrant1);
    ASSERT_EQ(w->ObjLists.grant.back(), "Select");
    const std::string leftOut = "\n\nLeft out:\nSelect on dbo.salaries: denied to joe, not granted";
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(dialogs_.Asked().front().text, "GRANT Select ON dbo.orders TO joe" + leftOut);
    const Lines sent = stub_->Statements();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "GRANT Select ON dbo.orders TO joe\n");
    for (const std::string& statement : sent) EXPECT_EQ(statement.find("salaries TO"), std::string::npos);
    EXPECT_EQ(dialogs_.Messages().back(), "Grant... Completed" + leftOut);
    // The lists were read again: the Select added is no longer in them.
    EXPECT_EQ(w->ObjLists.grant, (Lines{"SELECT", "SELECT"}));
}

// SQL Server 2016: the database permissions joe holds are read from sys.database_permissions with
// their state, so BACKUP DATABASE and ALTER ANY SCHEMA granted before show as held and can be
// revoked; the one held WITH GRANT OPTION goes with CASCADE. A DENY is not shown as held.
TEST_F(MDBAdminWindowTest, DatabasePermissionsHeldWithTheirState) {
    FData->ServerTypeSlot = "SQL20160";
    stub_->WriteScript(R"(
match regex use pubs\nselect permission_name from fn_builtin_permissions
  columns VARCHAR(128)
  row ALTER ANY SCHEMA
  row BACKUP DATABASE
  row CREATE PROCEDURE
  row CREATE TABLE
end
match regex use pubs\nselect p.permission_name,
  columns VARCHAR(128) | CHAR(4)
  row ALTER ANY SCHEMA | NO
  row BACKUP DATABASE | YES
  row CREATE PROCEDURE | DENY
end
)" + std::string(kScript));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 6);
    Type(w->CBUserGroup1, "joe");
    w->RBRevoke1->setChecked(true);
    w->RBRevoke1Click();
    EXPECT_EQ(w->CmdLists.grant, (Lines{"ALTER ANY SCHEMA", "BACKUP DATABASE"}));
    EXPECT_TRUE(Sent("where p.class = 0\nand p.grantee_principal_id = database_principal_id(N'joe')"));
    w->LBGrant->setCurrentRow(1);
    w->MoveClick(ListMove::SBRevoke);
    w->LBGrant->setCurrentRow(0);
    w->MoveClick(ListMove::SBRevoke);
    ClickOk(*w);
    const Lines sent = stub_->Statements();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "REVOKE BACKUP DATABASE FROM joe CASCADE\nREVOKE ALTER ANY SCHEMA FROM joe\n");
    // Granting the denied one is left out and said; nothing else was asked.
    w->RBGrant1->setChecked(true);
    w->RBGrant1Click();
    w->LBPer->setCurrentRow(2);
    w->MoveClick(ListMove::SBGrant);
    ASSERT_EQ(w->CmdLists.grant.back(), "CREATE PROCEDURE");
    ClickOk(*w);
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(dialogs_.Messages().back(),
              "Nothing to Grant \n\nLeft out:\nCREATE PROCEDURE: denied to joe, not granted");
}

// A grant cancelled while the server holds it, which the server may carry out after all: the lists
// keep nothing of the Get before the run (which would take the grant for one not held, and refuse
// its revoke with "Nothing to Revoke"); they wait for the next Get.
TEST_F(MDBAdminWindowTest, ACancelledGrantKeepsNoListOfTheGetBefore) {
    FData->ServerTypeSlot = "SQL20050";
    const std::string gate = dir_.path() + "/grant-done";
    stub_->WriteScript("match regex GRANT Insert ON dbo.authors TO guest\n  finish " + gate + "\nend\n" +
                       std::string(kScript));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 5);
    Type(w->CBOwner, "dbo");
    Type(w->CBUserGroup, "guest");
    Type(w->CBObjType, "Table");
    Type(w->CBObjectName, "authors");
    w->SBGetClick();
    ASSERT_EQ(w->ObjLists.grant, (Lines{"SELECT", "UPDATE"}));
    w->LBPer1->setCurrentRow(2);
    w->MoveClick(ListMove::SBGrant1);
    ASSERT_EQ(w->ObjLists.grant.back(), "Insert");
    bool cancelled = false;
    QTimer poll;
    adminwindow::ClickOnceReady(w, poll, [&] { return Sent("GRANT Insert"); }, w->SBCancel, cancelled);
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBOK->setEnabled(true);
    w->SBOKClick();
    ASSERT_TRUE(cancelled);
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    EXPECT_TRUE(w->ObjLists.grant.empty());
    EXPECT_TRUE(w->ObjHeld.empty());
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
}

TEST_P(MDBAdminOkTest, CommandPermissionsRevoke) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 6);
    Type(w->CBUserGroup1, "guest");
    w->RBRevoke1->setChecked(true);
    w->RBRevoke1Click();
    EXPECT_EQ(w->CmdLists.per, (Lines{"CREATE TABLE", "CREATE VIEW"}));
    EXPECT_EQ(w->CmdLists.grant, (Lines{"CREATE TABLE"}));
    EXPECT_TRUE(w->SBRevoke->isEnabled());
    w->LBGrant->setCurrentRow(0);
    w->MoveClick(ListMove::SBRevoke);
    stub_->ClearLog();
    w->SBOKClick();
    // The revoke, then guest's commands read again.
    EXPECT_EQ(stub_->Statements(), (Lines{"REVOKE CREATE TABLE FROM guest\n",
                                          Join(MssCommandPermissionsSql(MssForm(GetParam()), "pubs")),
                                          Join(MssHeldCommandsSql(MssForm(GetParam()), "pubs", "guest"))}));
    EXPECT_EQ(dialogs_.Messages().back(), "Revoke... Completed");
}

TEST_P(MDBAdminOkTest, PermissionReportOfOneObject) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 5);
    Type(w->CBOwner, "dbo");
    Type(w->CBObjType, "Table");
    Type(w->CBObjectName, "authors");
    w->SBGetClick();
    EXPECT_TRUE(w->PGrid->isVisibleTo(w));
    EXPECT_FALSE(w->PListBox->isVisibleTo(w));
    EXPECT_TRUE(Sent("and o.name = N'authors'\norder by 7,3"));
    EXPECT_EQ(Cell(w->SG7, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->SG7, 2, 0), "Permission");
    EXPECT_EQ(Cell(w->SG7, 5, 3), "DENY");
    EXPECT_FALSE(w->RBRevoke->isEnabled());
    adminwindow::KeepShot(*w, 1100, 560, "mdbadmin_report_" + std::to_string(GetParam()) + ".png");
}

// Get with a grantee alone (no owner, no object) reads nothing, yet offers the type's permissions
// and enables OK.
TEST_F(MDBAdminWindowTest, GetWithAGranteeAloneOffersTheTypesPermissions) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 5);
    Type(w->CBUserGroup, "guest");
    Type(w->CBObjType, "View");
    stub_->ClearLog();
    w->SBGetClick();
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALL", "Delete", "Insert", "Select", "Update"}));
    EXPECT_EQ(w->LBPer1->count(), 5);
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_FALSE(w->RBRevoke->isEnabled());
}

// "-d": each ODBC run's connection string, its password masked, goes to the message outbox.
TEST_F(MDBAdminWindowTest, DebugSwitchTracesMaskedConnections) {
    FData->SwitchArgSlot = "-d";
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->REMesg.Count(), 0);
    const std::string trace = w->REMesg[w->REMesg.Count() - 1];
    EXPECT_EQ(trace.rfind("mdbadmin ", 0), 0u) << trace;
    EXPECT_NE(trace.find("database=pubs"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("PWD=pw"), std::string::npos) << trace;
}

// A catalogue read that fails while the copy is scripted ends the action: no half script reaches
// the target.
TEST_F(MDBAdminWindowTest, DatabaseReplicateStopsWhenAReadFails) {
    stub_->WriteScript(
        std::string("match prefix select type,number\n"
                    "  error 42S02 208 [Microsoft][SQL Server]Invalid object name 'spt_values'.\n"
                    "end\n") +
        kScript);
    clientstandin::StandinFixture standin("");
    FData->OsqlSlot = clientstandin::ToolPath("osql");
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ChooseSalesCopy(*w);
    Type(w->CBDSrvrMove, "tgt1");
    w->SBOKClick();
    EXPECT_TRUE(standin.Log().empty());
    const std::string last = dialogs_.Messages().back();
    EXPECT_NE(last.find("Invalid object name 'spt_values'."), std::string::npos) << last;
    EXPECT_TRUE(w->Panel1->isEnabled());
}

// Server roles follow only a login that was made: a refused add sends no role change.
TEST_P(MDBAdminOkTest, FailedLoginAddSendsNoRoles) {
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowTabAt(*w, 2);
    Type(w->CBLLogin, "bad");
    w->CBLLoginChange(false);
    w->ELPass->setText("x");
    {
        QSignalBlocker block(w->CBLDefDB);
        w->CBLDefDB->setEditText("pubs");
    }
    w->ListView2->topLevelItem(2)->setCheckState(0, Qt::Checked);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    EXPECT_FALSE(Sent("sp_addsrvrolemember"));
    EXPECT_EQ(dialogs_.Messages().back(), "Login Add... Error");
}

// A Cancel the server ignores: the window gives the run up after its grace; when the server then
// carries the statement out after all, the pane says so.
TEST_F(MDBAdminWindowTest, LateOutcomeOfAnIgnoredCancelReachesThePane) {
    const std::string gate = dir_.path() + "/answer";
    stub_->WriteScript("match regex sp_droplogin\n  finish " + gate + "\nend\n" + std::string(kScript));
    TFMDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TFMDBAdmin> alive(w);
    w->REMesg.Clear();
    w->StatementList = {"exec sp_droplogin late"};
    WhenReady(
        w, [this] { return SentHolding("sp_droplogin"); }, [w] { w->SBCancelClick(); });
    w->RunOdbcScript(0);
    EXPECT_EQ(w->RunErrorFlag, 1);
    EXPECT_EQ(w->ResultList, (std::vector<std::string>{"Cancelled"}));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    EXPECT_TRUE(PumpUntil([&] {
        return alive && adminwindow::AnyHolds(w->REMesg.Lines(),
                                              "Ran after the cancel: exec sp_droplogin late...Successful");
    }));
}

}  // namespace
