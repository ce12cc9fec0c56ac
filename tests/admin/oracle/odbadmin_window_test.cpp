// The Oracle administration window in the real main window on the offscreen platform, the stub ODBC
// driver registered as the Oracle drivers playing the server: DB Admin opens it on Tablespace with
// nine pages, OK runs the frame (confirmations, one statement per execution without its ";",
// "Result: ", reload, "... Completed"), the monitor runs its catalogue, one run at a time, and a close
// during a run is refused and stops the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "admin/oracle/odbadmin.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/ui/stringgridview.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kScript = R"(
match prefix select t.tablespace_name,substr(d.file_name,1,50) FileName
  columns TABLESPACE_NAME VARCHAR | FILENAME VARCHAR | SIZEMB INT | AUTOEXTENSIBLE VARCHAR | PCT_INCREASE INT | STATUS VARCHAR | LOGGING VARCHAR | EXTENT_MANAGEMENT VARCHAR | ALLOCATION_TYPE VARCHAR
  row SYSTEM | /u01/oradata/system01.dbf | 500 | YES | \N | ONLINE | LOGGING | LOCAL | SYSTEM
  row USERS | /u01/oradata/users01.dbf | 100 | YES | \N | ONLINE | LOGGING | LOCAL | SYSTEM
end
match prefix SELECT d.value Disk
  columns DISK INT | MEMORY INT | RATIO INT
  row 3 | 100 | 3
end
match prefix SELECT * from v$sgastat
  columns POOL VARCHAR | NAME VARCHAR | BYTES INT
  row shared pool | free memory | 1000
  row \N | buffer_cache | 2000
end
match prefix waitfor
  sleep 3600000
end
match any
end
)";

class ODBAdminWindowTest : public MainFormFixture {
  protected:
    void RegisterKinds() override { RegisterModuleKind("ODBAdmin", CreateODBAdmin); }
    void SetUp() override {
        MainFormFixture::SetUp();
        stub_ = std::make_unique<odbcstub::StubFixture>(
            std::vector<std::string>{"Oracle in XE", "Oracle in OraHome92", "Oracle 19 ODBC driver"});
        stub_->WriteScript(kScript);
        FData->InstallDirSlot = dir_.path();
        QDir::setCurrent(QString::fromStdString(dir_.path()));
        FData->ServerTypeSlot = "ORA102";
        FData->ServerSlot = "ORCL";
        FData->LoginSlot = "system";
        FData->PasswordSlot = "manager";
        FData->LoginTimeout = 5;
        FData->OraDriverSlot = "Oracle in XE";
        FData->WindowRoleSlot = " CONNECT DBA";
        FData->ConnStrSlot = stub_->ConnectionString("UID=system;PWD=manager;DBQ=ORCL");
        form_->Session.CurrentTypeCode = "ORA";
    }
    void TearDown() override {
        form_.reset();
        stub_.reset();
        MainFormFixture::TearDown();
    }
    TFODBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        auto* w = FODBAdmin;
        if (w) Settle(*w);
        return w;
    }
    static void Settle(TFODBAdmin& w) {
        QElapsedTimer t;
        t.start();
        do {
            QApplication::processEvents();
        } while ((w.RunInProgress() || t.elapsed() < 50) && t.elapsed() < 20000);
    }
    static std::string Cell(StringGridView* g, int col, int row) { return g->Grid().Cells(col, row); }
    void ShowPage(TFODBAdmin& w, const std::string& caption) {
        for (int i = 0; i < w.PageControl1->count(); ++i)
            if (w.PageControl1->tabText(i).toStdString() == caption) w.PageControl1->setCurrentIndex(i);
        Settle(w);
    }

    TempDir dir_{"velmora-odbadmin-"};
    std::unique_ptr<odbcstub::StubFixture> stub_;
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
    form_->Services->DBAdmin1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Admin Module is already open");
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
}

// The monitor: a pick runs the catalogue's statement without its closing ";" and shows the hint; a
// name outside the catalogue runs nothing; OK on the page shows just "... Completed".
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
    EXPECT_EQ(stub_->Statements(),
              (Lines{"SELECT d.value Disk,m.value Memory,round((d.value/m.value)*100,0) ratio\n"
                     "from v$sysstat m, v$sysstat d\nwhere m.name = 'sorts (memory)'\n"
                     "and d.name = 'sorts (disk)'\norder by 1\n"}));
    EXPECT_TRUE(w->LDetail->isVisibleTo(w));
    EXPECT_EQ(w->LDetail->text().toStdString(), "if Ratio > 5 then increase pga_aggregate");
    EXPECT_EQ(Cell(w->SG8, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->SG8, 3, 0), "RATIO");
    EXPECT_EQ(Cell(w->SG8, 1, 1), "3");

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
    EXPECT_EQ(dialogs_.Messages(), (Lines{"... Completed"}));
}

// A close during a run is refused and cancels it; the window stays until the run has ended.
TEST_F(ODBAdminWindowTest, CloseDuringARunCancelsIt) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TFODBAdmin> alive(w);
    w->StatementList = {"waitfor;"};
    bool closedDuringRun = true;
    QTimer::singleShot(200, w, [&] { closedDuringRun = w->close(); });
    w->RunOdbcScript(0);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(w->RunErrorFlag, 1);
    EXPECT_EQ(stub_->Statements().back(), "waitfor\n");
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(w->close());
}

}  // namespace
