// The OK frame of the ASE administration window and its Device, Segment, Database and Threshold
// sections, in the real main window on the offscreen platform with the stub ODBC driver as the
// server and the isql stand-in as the replicate target: confirmations, runs, result lines, reloads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <fstream>

#include "admin/ase/dbadmin.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/hostile/hostile.h"

namespace {

using Lines = std::vector<std::string>;

// Every list and look-up answers with an empty result; the rules a test adds come first.
const char* const kCatalogue = R"(
match prefix select @@maxpagesize
  columns INT
  row 4096
end
match regex select distinct 'devname'
  columns CHAR(30)
  row dev1
  row log1
end
match regex waitfor
  sleep 3600000
end
match any
end
)";

// The database sales on dev1 and log1 (its layout rule left open for more rows), 50 MB free on any
// device.
const char* const kSales = R"(match prefix Select status from master..sysdatabases where name = 'sales'
  columns INT
  row 0
end
match prefix select (high-low+1)/512-isnull(sum(u.size)/(1048576/@@maxpagesize),0)
  columns INT
  row 50
end
match prefix select 'Device'=d.name,'SizeMB'=u.size/(1048576/@@maxpagesize)
  columns VARCHAR(30) | INT | INT
  row dev1 | 100 | 3
  row log1 | 20 | 4
)";

class DBAdminStorageTest : public adminwindow::WindowFixture {
  protected:
    DBAdminStorageTest() : WindowFixture("velmora-dbadmin-storage-") {}
    void RegisterKinds() override { RegisterModuleKind("DBAdmin", CreateDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Ase, kCatalogue);
        FData->EConfirm = "N";
        form_->Services->DBAdmin1Click();
        w_ = FDBAdmin;
        ASSERT_NE(w_, nullptr);
        adminwindow::HoldOutbox(*w_);
        Settle();
    }
    void Script(const std::string& rules) { stub_->WriteScript(rules + kCatalogue); }
    void Settle() { adminwindow::Settle(*w_); }
    void Tab(const char* name) { adminwindow::ShowTabNamed(*w_, name); }
    // The batches sent since the log was cleared, with the database each connected to.
    std::vector<std::pair<std::string, std::string>> Runs() const {
        return adminwindow::RunsWithDatabase(*stub_);
    }
    bool Sent(const std::string& text) const { return SentHolding(text); }
    std::string LastLine() const { return w_->REMesg.Count() ? w_->REMesg[w_->REMesg.Count() - 1] : ""; }
    // data_dev1 picked from the device list: its details (2 GB, dsync off) load.
    void PickDataDev1() {
        Script(R"(match prefix select phyname,vdevno
  columns VARCHAR(80) | INT | INT | INT | INT | INT
  row /sybase/data/data_dev1.dat | 1 | 2048 | 0 | 0 | 0
end
)");
        w_->CBLogicalName->addItem("data_dev1");
        emit w_->CBLogicalName->textActivated("data_dev1");
        Settle();
    }
    void TypeDevice(const std::string& name, const std::string& phys, const std::string& size) {
        w_->CBLogicalName->setEditText(QString::fromStdString(name));
        w_->EPhysicalName->setText(QString::fromStdString(phys));
        w_->ESize->setText(QString::fromStdString(size));
    }

    TFDBAdmin* w_ = nullptr;
};

// The confirmations: "Y" asks first and No ends everything; No at the script runs nothing; an action
// radio left unchecked shows no script at all.
TEST_F(DBAdminStorageTest, ConfirmationsAndAnEmptySection) {
    FData->EConfirm = "Y";
    TypeDevice("dev5", "/data/dev5.dat", "100");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::No());
    w_->SBOKClick();
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Last().text, "Are you sure execute query ?");
    EXPECT_EQ(dialogs_.Last().caption, "Confirm Action Warning");
    EXPECT_TRUE(stub_->Statements().empty());

    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::No()});
    w_->SBOKClick();
    ASSERT_EQ(dialogs_.Asked().size(), 2u);
    EXPECT_EQ(dialogs_.Last().caption, "Data Device Add...");
    EXPECT_EQ(dialogs_.Last().text,
              "Disk Init\nName = 'dev5' ,\nPhysname = '/data/dev5.dat' ,\nSize = '100M'");
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_TRUE(w_->Image1d2->isVisibleTo(w_));
    EXPECT_TRUE(dialogs_.Problems().empty());

    // Threshold with no radio checked: nothing to confirm or run.
    FData->EConfirm = "N";
    Tab("Threshold");
    w_->CBTProc->setEditText("sp_thresholdaction");
    w_->CBTSegment->setEditText("logsegment");
    w_->ETSize->setText("20");
    dialogs_.Reset();
    stub_->ClearLog();
    w_->SBOKClick();
    EXPECT_TRUE(dialogs_.Asked().empty());
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_TRUE(w_->Image1d2->isVisibleTo(w_));
}

// A successful run writes "...Successful", which the relay hands to the main window's pane; the list
// is reloaded by the tab's caption.
TEST_F(DBAdminStorageTest, SuccessReachesThePaneAndTheListReloads) {
    TypeDevice("dev5", "/data/dev5.dat", "100");
    w_->CBDSync->setCurrentText("ON");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    const auto runs = Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].first,
              "use master\nDisk Init\nName = 'dev5' ,\nPhysname = '/data/dev5.dat' ,\nSize = '100M'\n"
              ",dsync = 'true'\n");
    EXPECT_TRUE(Sent("create table tempdb..testtbl_"));  // the device list again
    const std::string line = LastLine();
    EXPECT_NE(line.find(": Data Device Add......Successful"), std::string::npos) << line;
    EXPECT_NE(line.rfind("Error:", 0), 0u);
    w_->Timer12Timer();
    form_->Timer1Timer();
    EXPECT_TRUE(PaneHas(*form_, "Data Device Add......Successful"));
}

// A failed run: an "Error:" line with the server's text, and the list reloaded all the same.
TEST_F(DBAdminStorageTest, AFailedRunWritesAnErrorLine) {
    Script("match regex sp_dropdevice\n  error 42000 3702 [Sybase][ODBC Driver]Device is in use\nend\n");
    w_->RBAdd->setEnabled(false);
    w_->RBDrop->setEnabled(true);
    w_->RBDrop->setChecked(true);
    TypeDevice("dev5", "/data/dev5.dat", "100");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    const std::string line = LastLine();
    EXPECT_EQ(line.rfind("Error:", 0), 0u) << line;
    EXPECT_NE(line.find(": Data Device Drop... Device is in use"), std::string::npos) << line;
    EXPECT_TRUE(Sent("create table tempdb..testtbl_"));
}

// A size that is no whole number stops like a missing parameter, and the window is idle again.
TEST_F(DBAdminStorageTest, ABadNumberStopsTheAction) {
    TypeDevice("dev5", "/data/dev5.dat", "1O0");
    stub_->ClearLog();
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "'1O0' is not a valid integer value");
    EXPECT_TRUE(stub_->Statements().empty());
    EXPECT_TRUE(w_->Image1d2->isVisibleTo(w_));
}

// Segment procedures act in the database they run in: the run stands in the chosen database.
TEST_F(DBAdminStorageTest, SegmentRunsInTheChosenDatabase) {
    Tab("Segment");
    w_->CBSegment->setEditText("seg1");
    w_->CBDatabase->setEditText("sales");
    w_->CBDevice->setEditText("dev1");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    const auto runs = Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].first, "use sales\nexec sp_addsegment seg1,\nsales,dev1\n");
    EXPECT_EQ(runs[0].second, "sales");
    EXPECT_NE(LastLine().find("Segment Add......Successful"), std::string::npos);
    // A name that would split the batch never reaches it.
    w_->CBSegment->setEditText("seg1\ngo");
    stub_->ClearLog();
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Name must be one line of text");
    EXPECT_TRUE(stub_->Statements().empty());
}

// Drop with its devices: the devices are read whole before the confirmation, which lists them, and
// dropped after the drop succeeded, with their own result line; a failed drop keeps them.
TEST_F(DBAdminStorageTest, DropWithDevicesOnlyAfterTheDrop) {
    const std::string longDevice = hostile::kTable60;
    // A read through convert(char(30),...) gets the names cut, as the server would answer it.
    Script(
        "match regex select distinct 'devname'=convert\\(char\\(30\\)\n  columns CHAR(30)\n  row dev1\n"
        "  row " +
        longDevice.substr(0, 30) +
        "\nend\n"
        "match regex select distinct 'devname'\n  columns VARCHAR(255)\n  row dev1\n  row " +
        longDevice + "\nend\n");
    Tab("Database");
    w_->CBDDatabase->setEditText("sales");
    w_->SG2->Grid().SetRows(1, {"dev1", "100", "Data"});
    w_->RBDBDrop->setChecked(true);
    w_->CBoxDropDev->setChecked(true);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Last().text,
              "drop database sales\nuse master\ngo\nexec sp_dropdevice dev1\ngo\n"
              "exec sp_dropdevice " +
                  longDevice + "\ngo");
    auto runs = Runs();
    ASSERT_GE(runs.size(), 3u);
    EXPECT_NE(runs[0].first.find("and db_name(u.dbid) ='sales'"), std::string::npos);
    EXPECT_EQ(runs[1].first, "use master\ndrop database sales\n");
    bool dropped = false;
    for (const auto& [text, db] : runs)
        if (text == "use master\nexec sp_dropdevice dev1\nexec sp_dropdevice " + longDevice + "\n")
            dropped = db == "master";
    EXPECT_TRUE(dropped);
    EXPECT_NE(LastLine().find(": Droping Devices......Successful"), std::string::npos) << LastLine();

    Script("match regex drop database\n  error 42000 3702 [Sybase]Database in use\nend\n");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_FALSE(Sent("sp_dropdevice"));
    EXPECT_EQ(LastLine().rfind("Error:", 0), 0u);
}

// Threshold levels in pages of the server's own size; the list is not reloaded.
TEST_F(DBAdminStorageTest, ThresholdInPagesOfTheServer) {
    Tab("Threshold");
    w_->CBTProc->setEditText("sp_thresholdaction");
    w_->CBTSegment->setEditText("logsegment");
    w_->ETSize->setText("20");
    w_->RBTAdd->setEnabled(true);
    w_->RBTAdd->setChecked(true);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, "select @@maxpagesize\n");
    EXPECT_EQ(runs[1].first,
              "use pubs2\nexec sp_addthreshold pubs2,'logsegment',5120,sp_thresholdaction\n");
    EXPECT_EQ(runs[1].second, "pubs2");
}

// A level picked from the list is acted on at its exact pages: the list shows whole megabytes, so
// 5200 pages show as 20 MB (of 4 KB pages, 256 a MB) beside the threshold at 5120 pages.
TEST_F(DBAdminStorageTest, PickedThresholdLevelKeepsItsExactPages) {
    Script(R"(match prefix select 'free_mb'
  columns INT | INT
  row 20 | 5200
  row 20 | 5120
end
)");
    Tab("Threshold");
    w_->CBTProc->setEditText("sp_thresholdaction");
    w_->CBTSegment->setEditText("logsegment");
    w_->CBTSizeDropDown();
    ASSERT_EQ(w_->CBTSize->count(), 2);
    struct Case {
        int picked;
        QRadioButton* action;
        std::string newLevel, sent;
    };
    const Case cases[] = {
        {0, w_->RBTDrop, "1", "exec sp_dropthreshold pubs2,'logsegment',5200\n"},
        {1, w_->RBTDrop, "1", "exec sp_dropthreshold pubs2,'logsegment',5120\n"},
        {0, w_->RBTModify, "30", "exec sp_modifythreshold pubs2,'logsegment',5200,NULL,7680\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        w_->CBTSize->setCurrentIndex(c.picked);
        w_->ETSize->setText(QString::fromStdString(c.newLevel));
        c.action->setEnabled(true);
        c.action->setChecked(true);
        stub_->ClearLog();
        dialogs_.Answer(DialogAnswer::Yes());
        w_->SBOKClick();
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].first, "use pubs2\n" + c.sent);
    }
}

// No second OK while one runs; closing meanwhile cancels the run.
TEST_F(DBAdminStorageTest, NoSecondOkDuringARun) {
    w_->RBAdd->setEnabled(false);
    w_->RBDrop->setEnabled(true);
    w_->RBDrop->setChecked(true);
    TypeDevice("waitfor", "/d", "1");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    int asked = -1;
    QTimer::singleShot(300, w_, [&] {
        w_->SBOKClick();
        asked = static_cast<int>(dialogs_.Asked().size());
        dialogs_.Answer(DialogAnswer::Yes());
        w_->close();
    });
    w_->SBOKClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stub_->Statements().size() >= 1 ? stub_->Statements()[0] : "",
              "use master\nexec sp_dropdevice 'waitfor'\n");
    EXPECT_EQ(LastLine().rfind("Error:", 0), 0u);
}

// Leaving the name reads the layout; Alter adds its marker row; a chosen device gets its free space
// and proposed use; a use that differs from the layout's warns; OK alters with the rows after the
// marker. A new name proposes Add for load.
TEST_F(DBAdminStorageTest, DatabaseTabLayoutAlterAndAdd) {
    Script(std::string(kSales) + "end\n");
    Tab("Database");
    w_->CBDDatabase->setEditText("sales");
    w_->CBDDatabaseExit();
    const StringGrid& g = w_->SG2->Grid();
    EXPECT_EQ(g.Cells(0, 1) + "|" + g.Cells(1, 1) + "|" + g.Cells(2, 1), "dev1|100|Data");
    EXPECT_EQ(g.Cells(0, 2) + "|" + g.Cells(1, 2) + "|" + g.Cells(2, 2), "log1|20|Log");
    EXPECT_EQ(g.Cells(0, 3), " ");
    EXPECT_FALSE(w_->RBDBAdd->isEnabled());
    EXPECT_TRUE(w_->RBDBAlter->isEnabled());
    EXPECT_TRUE(w_->RBDBMove->isEnabled());
    EXPECT_FALSE(w_->CheckBox1->isEnabled());
    EXPECT_EQ(w_->EDBname->text().toStdString(), "sales");
    EXPECT_TRUE(w_->SBOK->isEnabled());

    w_->RBDBAlter->setChecked(true);
    w_->RBDBAlterClick();
    EXPECT_EQ(g.Cells(0, 3), "Alter");
    w_->CBoxDev->addItems({"dev2", "log1"});
    w_->CBoxDev->setCurrentIndex(0);
    w_->CBoxDevChange();
    EXPECT_EQ(g.Cells(0, 4) + "|" + g.Cells(1, 4) + "|" + g.Cells(2, 4), "dev2|50|Data");
    EXPECT_FALSE(w_->CBoxDev->isVisibleTo(w_));
    const size_t shown = dialogs_.Messages().size();
    w_->CBoxDev->setCurrentIndex(1);
    w_->CBoxDevChange();
    EXPECT_EQ(g.Cells(2, 5), "Log");
    EXPECT_EQ(dialogs_.Messages().size(), shown);
    w_->CBoxType->setCurrentText("Data");
    w_->CBoxTypeChange();
    EXPECT_EQ(g.Cells(2, 5), "Data");
    EXPECT_EQ(dialogs_.Messages().back(), "Warning: You are trying to mix Data and Log segments ?");

    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Last().caption, "Database Alter...");
    EXPECT_EQ(dialogs_.Last().text,
              "alter database sales\non dev2 = 50\nalter database sales\non log1 = 50");

    // A name the server does not know: Add, for load, and the device combo over the first cell.
    w_->CBDDatabase->setEditText("newdb");
    w_->CBDDatabaseExit();
    EXPECT_TRUE(w_->RBDBAdd->isChecked());
    EXPECT_FALSE(w_->RBDBDrop->isEnabled());
    EXPECT_TRUE(w_->CheckBox1->isChecked());
    EXPECT_EQ(g.Cells(0, 1), " ");
    w_->SG2SelectCell(0, 1);
    EXPECT_TRUE(w_->CBoxDev->isVisibleTo(w_));
    w_->SG2SelectCell(2, 1);
    EXPECT_TRUE(w_->CBoxType->isVisibleTo(w_));
    dialogs_.Answer(DialogAnswer::No());
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Last().caption, "Database Add...");
    EXPECT_EQ(dialogs_.Last().text, "create database newdb\nfor load");
}

// Two Alters in turn: after the first ran, the layout is read again, so the grid holds no marker row
// and the second sends its own row alone; the database does not grow by the first row twice.
TEST_F(DBAdminStorageTest, SecondAlterSendsOnlyItsOwnRow) {
    const std::string status = kSales;
    Script(status + "end\n");
    Tab("Database");
    w_->CBDDatabase->setEditText("sales");
    w_->CBDDatabaseExit();
    const StringGrid& g = w_->SG2->Grid();
    w_->CBoxDev->addItems({"dev2", "log1"});
    const auto addRow = [this](int device) {
        w_->RBDBAlter->setChecked(true);
        w_->RBDBAlterClick();
        w_->CBoxDev->setCurrentIndex(device);
        w_->CBoxDevChange();
    };
    addRow(0);
    EXPECT_EQ(g.Cells(0, 3), "Alter");
    // The server once the alter ran: the usage on dev2 is there.
    Script(status + "  row dev2 | 50 | 3\nend\n");
    ClickOk(*w_, DialogAnswer::Yes());
    Settle();
    EXPECT_EQ(dialogs_.Last().text, "alter database sales\non dev2 = 50");
    EXPECT_TRUE(Sent("alter database sales\non dev2 = 50"));
    EXPECT_TRUE(Sent("select 'Device'=d.name"));
    EXPECT_EQ(g.Cells(0, 3) + "|" + g.Cells(1, 3) + "|" + g.Cells(2, 3), "dev2|50|Data");
    EXPECT_EQ(g.Cells(0, 4), " ");
    EXPECT_FALSE(w_->RBDBAlter->isChecked());

    addRow(1);
    ClickOk(*w_, DialogAnswer::Yes());
    Settle();
    EXPECT_EQ(dialogs_.Last().text, "alter database sales\nlog on log1 = 50");
    EXPECT_FALSE(Sent("on dev2 = 50"));
    // OK with no action chosen after the read sends nothing.
    ClickOk(*w_);
    Settle();
    EXPECT_FALSE(Sent("alter database"));

    // An Alter cancelled while the server holds it (and carries it out after all): the next Alter
    // waits for the layout to be read again.
    const std::string gate = dir_.path() + "/alter-done";
    Script("match regex alter database sales\n  finish " + gate + "\nend\n" + status + "end\n");
    addRow(0);
    bool cancelled = false;
    QTimer poll;
    adminwindow::ClickOnceReady(
        w_, poll, [this] { return Sent("alter database sales"); }, w_->SBCancel, cancelled);
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    ASSERT_TRUE(cancelled);
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    addRow(1);
    ClickOk(*w_);
    Settle();
    EXPECT_FALSE(Sent("alter database"));
    EXPECT_EQ(dialogs_.Messages().back(),
              "The action on Database sales was stopped before its end: nothing is sent until it is read "
              "again (pick it from the list)");
    w_->CBDDatabaseExit();
    addRow(1);
    ClickOk(*w_, DialogAnswer::Yes());
    Settle();
    EXPECT_EQ(dialogs_.Last().text, "alter database sales\nlog on log1 = 50");
}

// Show Procedure Text: a hidden source says so; another comes through isql and is rebuilt.
TEST_F(DBAdminStorageTest, ThresholdProcedureText) {
    Tab("Threshold");
    w_->CBTProc->setEditText("sp_thresholdaction");
    EXPECT_TRUE(w_->SBTShowProc->isEnabled());
    Script("match prefix select sc.status\n  columns INT\n  row 0\n  row 1\nend\n");
    w_->SBTShowProcClick();
    EXPECT_EQ(w_->RichEdit1->toPlainText().toStdString(), "--- source is hidden");

    Script("match prefix select sc.status\n  columns INT\n  row 0\nend\n");
    clientstandin::StandinFixture standin(
        "[isql]\nmatch sp_thresholdaction\nresult sctext\nrow create proc sp_thresholdaction\nrow as "
        "print 'x'\n");
    FData->IsqlSlot = clientstandin::ToolPath("isql");
    w_->SBTShowProcClick();
    EXPECT_EQ(w_->RichEdit1->toPlainText().toStdString(), "create proc sp_thresholdaction\nas print 'x'");
    ASSERT_EQ(standin.Log().size(), 1u);
    EXPECT_EQ(standin.Log()[0].passwordFrom, "stdin");
    EXPECT_TRUE(w_->Image1d2->isVisibleTo(w_));

    // The new level enables the actions that fit.
    w_->CBTSize->setEditText("");
    w_->ETSize->setText("20");
    EXPECT_TRUE(w_->RBTAdd->isEnabled());
    EXPECT_FALSE(w_->RBTModify->isEnabled());
    w_->CBTSize->setEditText("10");
    w_->ETSizeChange();
    EXPECT_FALSE(w_->RBTAdd->isEnabled());
    EXPECT_TRUE(w_->RBTDrop->isEnabled());
}

// dsync changed on a picked data device enables Modify; Resize relabels the size.
TEST_F(DBAdminStorageTest, DsyncChangeAndResize) {
    PickDataDev1();
    ASSERT_EQ(w_->CBDSync->currentText().toStdString(), "OFF");
    EXPECT_FALSE(w_->RBModify->isEnabled());
    w_->CBDSync->setCurrentText("ON");
    w_->CBDSyncChange();
    EXPECT_TRUE(w_->RBModify->isEnabled());
    w_->RBResize->click();
    EXPECT_EQ(w_->Label4->text().toStdString(), "AddSize(MB)");
    w_->RBModify->setChecked(true);
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Last().text, "exec sp_deviceattr data_dev1,dsync,true");
}

// A name typed after a pick is a typed one from the first keystroke: the look-up OK flushes treats it
// as new, not as the device picked before.
TEST_F(DBAdminStorageTest, TypingAfterAPickIsANewName) {
    PickDataDev1();
    ASSERT_FALSE(w_->RBAdd->isEnabled());
    w_->CBLogicalName->setEditText("data_dev12");
    emit w_->CBLogicalName->lineEdit()->textEdited("data_dev12");
    w_->EPhysicalName->setText("/data/dev12.dat");
    w_->ESize->setText("10");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_FALSE(Sent("select phyname,vdevno"));
    EXPECT_TRUE(w_->RBAdd->isEnabled());
    EXPECT_EQ(dialogs_.Last().caption, "Data Device Add...");
}

class DBAdminReplicateTest : public DBAdminStorageTest {
  protected:
    void Register(const std::string& name, const std::string& autoConnect) {
        registered_.push_back({"SYB2", name + "_DSN", "sa2", "secret2", "PROD", autoConnect, "N", "NN",
                               "SYBASE", "15.0", "host2", "5000"});
        adminwindow::RegisterTargets(registered_);
    }
    std::vector<DataSourceEntry> registered_;
};

// The layout copy reaches the isql stand-in on the target with the password on standard input; the
// local list is not reloaded.
TEST_F(DBAdminReplicateTest, ReplicateRunsTheScriptOnTheTarget) {
    Register("ase2", "Y");
    Register("ase3", "N");
    Script(R"(match prefix select sr,dbname
  columns INT | VARCHAR(30) | INT | VARCHAR(30) | INT
  row 1 | sales | 20 | dev1 | 7
end
match prefix select suser_name(suid)
  columns VARCHAR(30)
  row sa
end
)");
    clientstandin::StandinFixture standin("[isql]\n");
    FData->IsqlSlot = clientstandin::ToolPath("isql");
    Tab("Database");
    w_->CBDDatabase->setEditText("sales");
    w_->SG2->Grid().SetRows(1, {"dev1", "20", "Data"});
    w_->RBDBMove->setChecked(true);
    w_->RBDBMoveClick();
    EXPECT_EQ(w_->EDBname->text().toStdString(), "sales");
    w_->EDBname->setText("sales2");
    w_->CBDBSrvrMoveDropDown();
    ASSERT_EQ(w_->CBDBSrvrMove->count(), 2);

    // Not registered, or not connecting by itself: nothing runs.
    for (const auto& [target, message] : {std::pair{"nosuch", "Invalid server nosuch"},
                                          {"ase3", "You Must Register DataSource with AutoConnect Mode"}}) {
        w_->CBDBSrvrMove->setEditText(target);
        stub_->ClearLog();
        w_->SBOKClick();
        EXPECT_EQ(dialogs_.Messages().back(), message);
        EXPECT_TRUE(stub_->Statements().empty()) << target;
        EXPECT_TRUE(standin.Log().empty()) << target;
    }

    w_->CBDBSrvrMove->setEditText("ase2");
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Last().caption, "Database Replicate...");
    EXPECT_EQ(dialogs_.Last().text,
              "use master\ngo\nCreate Database sales2\n\tOn dev1 = 20\ngo\nuse sales2\ngo\nexec "
              "sp_changedbowner sa\ngo");
    // The script's "use master" alone first on the target, then the script.
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0].files.size(), 1u);
    EXPECT_EQ(log[0].files[0].second, (std::vector<std::string>{"use master", "go"}));
    for (const auto& run : log) {
        EXPECT_EQ(run.passwordFrom, "stdin");
        for (const std::string& arg : run.args) EXPECT_EQ(arg.rfind("-P", 0), std::string::npos) << arg;
        EXPECT_NE(std::find(run.args.begin(), run.args.end(), "-Usa2"), run.args.end());
        EXPECT_NE(std::find(run.args.begin(), run.args.end(), "-SSYB2"), run.args.end());
    }
    EXPECT_NE(LastLine().find(": Database Replicate......Successful"), std::string::npos) << LastLine();
    // A failed catalogue read ends the action before the target is reached.
    Script(
        "match prefix select type,number\n  columns VARCHAR(10) | INT\n  row D | 15\nend\n"
        "match regex convert\\(varchar\\(255\\),v\\.name\\)\n  error 42000 229 [Sybase]Permission "
        "denied\nend\n");
    w_->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Permission denied");
    EXPECT_EQ(standin.Log().size(), 2u);
    // Catalogue reads only: no reload of the database list after the client run.
    for (const std::string& s : stub_->Statements())
        EXPECT_EQ(s.find("select b.name,b.dbid"), std::string::npos);
}

}  // namespace
