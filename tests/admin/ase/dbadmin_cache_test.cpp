// The Cache and Fragmentation tabs of the ASE administration window in the real main window on the
// offscreen platform, the stub driver playing the server: look-ups set the actions, OK sends the cache,
// pool and binding statements (an unbind inside the single-user wrap), the table view over several
// databases inserts its rows in batches saved as cache9.txt, F8 and F9 write the binding scripts, and
// the fragmentation menu follows the locking scheme, paints poor ratios red and hands its scripts to a
// SQL window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin/ase/dbadmin.h"
#include "common/modulewindow/sqlhandoff.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kCacheTab = 9;
constexpr int kFragmentationTab = 11;

std::string Script() {
    std::string s = R"(
match regex ^select convert\(varchar\(255\),co.name\) name,[^]*co.name ='c1'
  columns name CHAR(30) | config_size INT | run_size INT | cfg_cache_partition INT
  row c1 | 20 | 20 | 4
end
match regex ^select convert\(varchar\(255\),co.name\) name,[^]*cfg_cache_partition
  columns name CHAR(30) | config_size INT | run_size INT | cfg_cache_partition INT
end
match regex and status &32 = 32 [^]*and name = 'c1'
  columns name CHAR(30)
  row c1
end
match regex and status &2 = 2 [^]*and name = 'c1'
  columns name CHAR(30)
  row c1
end
match regex from master..sysconfigures [^]*where config=19
  columns name CHAR(30)
end
match prefix select convert(varchar(255),co.name) name,
  columns name CHAR(30) | config_size INT | run_size INT | cache_partitions INT
  row c1 | 20 | 20 | 4
  row default data cache | 8 | 8 | 1
end
match prefix select name from master..sysdatabases order by 1
  columns name VARCHAR(30)
  row db1
  row pubs2
end
match prefix select 'cache_name'=convert(varchar(255),char_value)
  columns cache_name VARCHAR(40) | dbname VARCHAR(30)
  row c1 | pubs2
end
match regex ^select d.name \n[^]*and d.name ='pubs2'
  columns name VARCHAR(30)
  row pubs2
end
match regex ^select d.name \n
  columns name VARCHAR(30)
end
match prefix select d.name,char_value
  columns name VARCHAR(30) | char_value VARCHAR(30)
  row pubs2 | c1
end
match prefix select d.name
  columns name VARCHAR(30)
  row db1
end
match regex use db1\nselect 'Owner'=user_name\(o.uid\),'Table'=o.name,o.type,char_value
  columns Owner VARCHAR(30) | Table VARCHAR(30) | type CHAR(2) | char_value VARCHAR(30)
  row dbo | sysobjects | S | c1
  row dbo | t1 | U | c1
end
match regex use db1\nselect 'Owner'=user_name\(uid\),'Table'=o.name,'Indexname'=i.name
  columns Owner VARCHAR(30) | Table VARCHAR(30) | Indexname VARCHAR(30) | type CHAR(2) | char_value VARCHAR(30)
  row dbo | t1 | ix1 | U | c1
end
match regex use db1\nselect 'Cache'=convert\(varchar\(255\),char_value\),'Owner'=user_name\(o.uid\),'Table'=o.name,o.type
  columns Cache CHAR(30) | Owner VARCHAR(30) | Table VARCHAR(30) | type CHAR(2)
)";
    for (int i = 0; i < 150; ++i) s += "  row c1 | dbo | t" + std::to_string(i) + " | U\n";
    s += R"(end
match prefix select * from  tempdb..temp1_
  columns cachename VARCHAR(30) | dbname VARCHAR(30) | ownername VARCHAR(30) | tablename VARCHAR(30)
  row c1 | db1 | dbo | t0
end
match prefix select convert(varchar(255),name) from master..sysdatabases
  columns VARCHAR(255)
  row db1
  row pubs2
end
match prefix select  'table'=object_name(i.id)
  columns table VARCHAR(30) | indid INT | rowcnt INT | cluster_ratio VARCHAR(30) | LastUpdated VARCHAR | owner VARCHAR
  row t1 | 0 | 18 | 0.7999 DataPage | Jan  1 2026 | sales
  row t1 | 2 | 0 | 0.8 IndexPage | Jan  1 2026 | sales
  row t2 | 1 | 5 | 0.95 DataPage | Jan  1 2026 | dbo
  row t3 | 0 | 5 | DataPage | Jan  1 2026 | dbo
end
match regex sysstat2 & 57344[^]*name = 't1' and user_name\(uid\) = 'sales'
  columns VARCHAR(10)
  row t1
end
match regex sysstat2 & 57344
  columns VARCHAR(10)
end
match regex from sysindexes s1i,sysobjects o,syssegments s
  columns i VARCHAR(255) | o VARCHAR(255) | t VARCHAR(255) | cr DATETIME | indid INT | st INT | st2 INT | seg VARCHAR(255) | ff INT | gap INT | mr INT
  row ix_t | dbo | t2 | 2024-01-02 10:00:00 | 1 | 2 | 0 | default | 80 | 0 | 0
end
match regex index_col\('dbo.t2',1,1\)
  columns VARCHAR(255)
  row id
end
match regex index_colorder
  columns VARCHAR(255)
  row ASC
end
match any
end
)";
    return s;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    return b.str();
}

using adminwindow::Settle;

class DBAdminCacheTest : public adminwindow::WindowFixture {
  protected:
    DBAdminCacheTest() : WindowFixture("velmora-dbadmin-cache-") {}
    void RegisterKinds() override { RegisterModuleKind("DBAdmin", CreateDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Ase, Script());
    }
    void TearDown() override {
        ClearSqlHandoffs();
        WindowFixture::TearDown();
    }
    TFDBAdmin* Open(int tab) {
        form_->Services->DBAdmin1Click();
        auto* w = FDBAdmin;
        if (!w) return nullptr;
        adminwindow::HoldOutbox(*w);
        Settle(*w);
        adminwindow::ShowTabAt(*w, tab);
        return w;
    }
    static std::string Cell(StringGridView* g, int col, int row) { return g->Grid().Cells(col, row); }
    // The outbox line of the last action.
    std::string LastMessage(TFDBAdmin& w) const {
        return w.REMesg.Count() ? w.REMesg[w.REMesg.Count() - 1] : "";
    }
    // The hand-off: report9.sql's text and the command word, both taken so the next can follow.
    std::string TakeReport() {
        const std::string path = dir_.path() + "/report9.sql";
        std::string text = ReadFile(path);
        std::filesystem::remove(path);
        word_ = FData->CommandSlot.Take();
        return text;
    }

    std::string word_;
};

TEST_F(DBAdminCacheTest, CacheLookupModifyAndAdd) {
    TFDBAdmin* w = Open(kCacheTab);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Cell(w->SG8, 1, 0), "name");
    EXPECT_EQ(Cell(w->SG8, 1, 2), "default data cache");
    EXPECT_FALSE(w->SBOK->isEnabled());
    EXPECT_FALSE(w->RBCAdd->isEnabled());

    // Typing waits for the pause; picking looks up at once: eight reads for a cache that exists.
    stub_->ClearLog();
    w->CBCache->setEditText("c1");
    emit w->CBCache->textActivated("c1");
    Settle(*w);
    EXPECT_EQ(stub_->Statements().size(), 8u);
    EXPECT_EQ(w->ECacheSize->text().toStdString(), "20");
    EXPECT_EQ(w->ECachePartn->text().toStdString(), "4");
    EXPECT_FALSE(w->ECacheRunSize->isEnabled());
    EXPECT_TRUE(w->RBCModify->isChecked());
    EXPECT_FALSE(w->RBCAdd->isEnabled());
    EXPECT_EQ(w->LCStatus->text().toStdString(), "Status: Active");
    EXPECT_EQ(w->CBCacheType->currentText().toStdString(), "mixed");
    EXPECT_EQ(w->CBCacheRPolicy->currentText().toStdString(), "strict");
    EXPECT_EQ(w->LoadedCacheValues, (Lines{"c1", "20", "20", "mixed", "strict", "4"}));
    EXPECT_TRUE(w->SBOK->isEnabled());

    // Modify sends only what changed, in master, and reloads the cache list.
    w->ECacheSize->setText("30");
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Last().caption, "Cache Modify...");
    EXPECT_EQ(dialogs_.Last().text, "exec sp_cacheconfig 'c1','30M'");
    EXPECT_EQ(SentWith("exec sp_cacheconfig").at(0), "use master\nexec sp_cacheconfig 'c1','30M'\n");
    EXPECT_NE(LastMessage(*w).find(": Cache Modify......Successful"), std::string::npos);
    EXPECT_EQ(SentWith("select convert(varchar(255),co.name) name,").size(), 1u);

    // A number that is none stops like a missing parameter.
    w->ECacheSize->setText("3O");
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "'3O' is not a valid integer value");
    EXPECT_TRUE(stub_->Statements().empty());

    // A typed name the catalogue does not hold: its look-up waits for the typing pause, and OK
    // meanwhile runs it first, so the action is Add.
    w->CBCache->setEditText("default data cache");
    emit w->CBCache->lineEdit()->textEdited("default data cache");
    EXPECT_TRUE(w->RBCModify->isChecked());
    w->ECacheSize->setText("50");
    w->CBCacheType->setEditText("mixed");
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_TRUE(w->RBCAdd->isChecked());
    EXPECT_TRUE(w->LoadedCacheValues.empty());
    EXPECT_EQ(SentWith("exec sp_cacheconfig").at(0),
              "use master\nexec sp_cacheconfig 'default data cache','50M'\n");
    adminwindow::KeepShot(*w, 900, 450, "cache.png");
}

TEST_F(DBAdminCacheTest, PoolModeListsEveryPoolAndSendsPoolconfig) {
    TFDBAdmin* w = Open(kCacheTab);
    ASSERT_NE(w, nullptr);
    w->CBCache->setEditText("c1");
    w->RBSelPool->setChecked(true);
    stub_->ClearLog();
    w->RBSelPoolClick();
    EXPECT_EQ(w->CBPCache->currentText().toStdString(), "c1");
    EXPECT_TRUE(w->PPool->isVisibleTo(w));
    EXPECT_FALSE(w->PCache->isVisibleTo(w));
    EXPECT_EQ(SentWith("select distinct 'Cache'=convert(varchar(255),c.comment)").size(), 1u);
    // The pool sizes follow the server's page size: one to eight pages of 16 KB here.
    stub_->WriteScript("match prefix select @@maxpagesize\n  columns INT\n  row 16384\nend\n" + Script());
    w->CBPoolDropDown();
    ASSERT_EQ(w->CBPool->count(), 4);
    EXPECT_EQ(w->CBPool->itemText(0).toStdString(), "16K");
    EXPECT_EQ(w->CBPool->itemText(3).toStdString(), "128K");
    stub_->WriteScript(Script());
    w->CBPool->setEditText("16K");
    emit w->CBPool->textActivated("16K");
    Settle(*w);
    EXPECT_EQ(SentWith("and s.comment like '16K%'").size(), 1u);
    EXPECT_TRUE(w->RBCAdd->isChecked());
    w->EPSize->setText("16");
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(SentWith("exec sp_poolconfig").at(0), "use master\nexec sp_poolconfig 'c1','16M','16K'\n");
    EXPECT_EQ(SentWith("select distinct 'Cache'=convert(varchar(255),c.comment)").size(), 1u);
}

TEST_F(DBAdminCacheTest, BindAndUnbindObjects) {
    TFDBAdmin* w = Open(kCacheTab);
    ASSERT_NE(w, nullptr);
    w->RBSelObject->setChecked(true);
    w->RBSelObjectClick();
    EXPECT_TRUE(w->PObject->isVisibleTo(w));
    // Database view: every database binding of the server.
    EXPECT_EQ(Cell(w->SG8, 1, 0), "cache_name");
    EXPECT_EQ(Cell(w->SG8, 2, 1), "pubs2");
    EXPECT_EQ(w->CBODatabase->count(), 2);

    // A bound database: Modify checked; the user picks Drop; the unbind runs single-user.
    w->CBOCache->setEditText("c1");
    w->CBODatabase->setEditText("pubs2");
    emit w->CBODatabase->textActivated("pubs2");
    Settle(*w);
    EXPECT_TRUE(w->RBCModify->isChecked());
    w->RBCDrop->setChecked(true);
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Last().caption, "Object Drop...");
    const Lines unbind = SentWith("exec sp_unbindcache");
    ASSERT_EQ(unbind.size(), 1u);
    EXPECT_EQ(
        unbind[0],
        "set nocount on\nuse master\nexec sp_dboption 'pubs2','single user', true\nuse pubs2\ncheckpoint\n"
        "use pubs2\nexec sp_unbindcache 'pubs2'\n"
        "use master\nexec sp_dboption 'pubs2','single user', false\nuse pubs2\ncheckpoint\n");
    EXPECT_FALSE(w->Runner.SingleUserFlag);

    // No at the script leaves no wrap waiting for the next run.
    dialogs_.Answer(DialogAnswer::No());
    w->SBOKClick();
    EXPECT_FALSE(w->Runner.SingleUserFlag);

    // Drop of a database binding with no database: stopped before anything runs.
    w->CBODatabase->setEditText("");
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "No Database Name");
    EXPECT_TRUE(stub_->Statements().empty());

    // A table of a named database: bound in that database, the database bare.
    w->RBOTable->setChecked(true);
    w->CBODatabase->setEditText("db1");
    w->RBOTableClick();
    w->CBOOwner->setEditText("dbo");
    w->CBOTable->setEditText("t1");
    emit w->CBOTable->textActivated("t1");
    Settle(*w);
    EXPECT_TRUE(w->RBCAdd->isChecked());
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(SentWith("exec sp_bindcache").at(0), "use db1\nexec sp_bindcache 'c1',db1,'dbo.t1'\n");
}

// With no database named the table view reads every usable database into the work table: 150
// bindings go in two runs, 101 statements (saved as cache9.txt) and 49.
TEST_F(DBAdminCacheTest, TableViewOverEveryDatabaseInsertsInBatches) {
    TFDBAdmin* w = Open(kCacheTab);
    ASSERT_NE(w, nullptr);
    w->RBSelObject->setChecked(true);
    w->RBSelObjectClick();
    w->RBOTable->setChecked(true);
    w->CBODatabase->setEditText("");
    w->CBOCache->setEditText("c1");
    stub_->ClearLog();
    w->RBOTableClick();
    const Lines inserts = SentWith("insert into tempdb..temp1_");
    ASSERT_EQ(inserts.size(), 2u);
    auto count = [](const std::string& text) {
        size_t n = 0;
        for (size_t p = text.find("insert into"); p != std::string::npos;
             p = text.find("insert into", p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(inserts[0]), 101u);
    EXPECT_EQ(count(inserts[1]), 49u);
    const std::string saved = ReadFile(dir_.path() + "/cache9.txt");
    EXPECT_EQ(count(saved), 101u);
    EXPECT_EQ(saved.rfind("insert into tempdb..temp1_", 0), 0u);
    EXPECT_NE(saved.find("values('c1','db1','dbo','t100')\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("'t101'"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(dir_.path() + "/cache9.txt").permissions() &
                  std::filesystem::perms::group_read,
              std::filesystem::perms::none);
    EXPECT_EQ(SentWith("and char_value = 'c1'").size(), 1u);
    EXPECT_EQ(Cell(w->SG8, 1, 0), "cachename");
    EXPECT_EQ(Cell(w->SG8, 4, 1), "t0");
}

TEST_F(DBAdminCacheTest, F8AndF9WriteTheBindingScripts) {
    TFDBAdmin* w = Open(kCacheTab);
    ASSERT_NE(w, nullptr);
    w->RBSelObject->setChecked(true);
    w->RBSelObjectClick();
    w->CBOCache->setEditText("");
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(w->CBOCache->lineEdit(), &f8);
    Settle(*w);
    // The key went to the cache box, not to the window's scratch memo switch.
    EXPECT_FALSE(w->Memo1->isVisibleTo(w));
    const std::string bind = ReadFile(dir_.path() + "/cachebind.sql");
    EXPECT_EQ(
        bind,
        "----- database bindings\r\nuse master\r\ngo\r\nexec sp_bindcache 'c1','pubs2'\r\ngo\r\n"
        "use master\r\ngo\r\nexec sp_dboption 'db1','single user', true\r\ngo\r\nuse db1\r\ngo\r\n"
        "checkpoint\r\ngo\r\n"
        "----- table  bindings\r\nuse db1\r\ngo\r\nexec sp_bindcache 'c1',db1,'dbo.sysobjects'\r\ngo\r\n"
        "exec sp_bindcache 'c1',db1,'dbo.t1'\r\ngo\r\n"
        "----- index  bindings\r\nuse db1\r\ngo\r\nexec sp_bindcache 'c1',db1,'dbo.t1','ix1'\r\ngo\r\n"
        "use master\r\ngo\r\nexec sp_dboption 'db1','single user', false\r\ngo\r\nuse db1\r\ngo\r\n"
        "checkpoint\r\ngo\r\n");
    EXPECT_EQ(LastMessage(*w), "output saved to cachebind.sql");
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(w->CBOCache->lineEdit(), &f9);
    Settle(*w);
    const std::string unbind = ReadFile(dir_.path() + "/cacheunbind.sql");
    EXPECT_NE(
        unbind.find("----- database unbindings\r\nuse master\r\ngo\r\nexec sp_unbindcache 'pubs2'\r\n"),
        std::string::npos);
    EXPECT_NE(unbind.find("exec sp_unbindcache 'db1','dbo.t1','ix1'\r\n"), std::string::npos);
    EXPECT_EQ(LastMessage(*w), "output saved to cacheunbind.sql");

    // A failed read writes no file; the pane says why.
    std::filesystem::remove(dir_.path() + "/cachebind.sql");
    stub_->WriteScript(
        "match prefix select d.name,char_value\n  error 42000 208 [Sybase]sysattributes gone\nend\n"
        "match any\nend\n");
    const int before = w->REMesg.Count();
    QApplication::sendEvent(w->CBOCache->lineEdit(), &f8);
    Settle(*w);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/cachebind.sql"));
    ASSERT_EQ(w->REMesg.Count(), before + 1);
    EXPECT_EQ(w->REMesg[before].rfind("Error:", 0), 0u);
    EXPECT_NE(w->REMesg[before].find("sysattributes gone"), std::string::npos);
}

TEST_F(DBAdminCacheTest, FragmentationMenuPaintingAndHandOffs) {
    TFDBAdmin* w = Open(kFragmentationTab);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Cell(w->SG10, 4, 1), "0.7999 DataPage");
    EXPECT_FALSE(w->SBOK->isEnabled());

    // A data-only-locked table: reorg items on, Recreate Index off; an all-pages one: the reverse.
    w->SG10SelectCell(1, 1);
    for (QAction* a : {w->ReorgRebuild1, w->ReorgReclaimSpace1, w->ReorgForwardedRows1, w->ReorgCompact1})
        EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(w->RecreateIndex1->isEnabled());
    EXPECT_NE(stub_->ConnectionStrings().back().find(";database=pubs2"), std::string::npos);
    w->SG10SelectCell(1, 3);
    for (QAction* a : {w->ReorgRebuild1, w->ReorgReclaimSpace1, w->ReorgForwardedRows1, w->ReorgCompact1})
        EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(w->RecreateIndex1->isEnabled());
    EXPECT_TRUE(w->UpdateStatistics1->isEnabled());

    // Three rows of two tables: each table once, in grid order; no "go" between statements.
    w->SG10->SetSelection({1, 1, 5, 3});
    w->UpdateStatistics1Click();
    EXPECT_EQ(TakeReport(),
              "print 'Update statistics sales.t1'\r\nUpdate statistics sales.t1\r\n"
              "print 'sp_recompile sales.t1'\r\nexec sp_recompile 'sales.t1'\r\n"
              "print 'Update statistics dbo.t2'\r\nUpdate statistics dbo.t2\r\n"
              "print 'sp_recompile dbo.t2'\r\nexec sp_recompile 'dbo.t2'\r\n");
    EXPECT_EQ(word_, "ShowRunSql");
    EXPECT_EQ(std::filesystem::status(dir_.path() + "/report9.sql").type(),
              std::filesystem::file_type::not_found);
    w->SG10->SetSelection({1, 1, 5, 1});
    w->ReorgRebuild1Click();
    EXPECT_EQ(TakeReport(), "print 'Reorg rebuild sales.t1'\r\nReorg rebuild  sales.t1\r\n");

    // Recreate Index scripts each selected table through the index generator.
    w->SG10->SetSelection({1, 3, 5, 3});
    w->RecreateIndex1Click();
    EXPECT_EQ(TakeReport(),
              "drop index t2.ix_t\r\nGO\r\nCREATE unique Clustered  INDEX ix_t\r\nON dbo.t2(id)\r\n"
              "WITH FILLFACTOR = 80\r\nGO\r\n");
    EXPECT_EQ(word_, "ShowRunSql");
    // The row's owner's table only: another owner's t2 keeps its indexes.
    EXPECT_EQ(SentWith("and user_name(o.uid) = 'dbo'\nand o.name = 't2'").size(), 1u);

    // 0.7999 is painted red, 0.8 keeps the grid's colours, a cell that does not parse too.
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 20);
    option.font = w->SG10->font();
    EXPECT_TRUE(w->SG10DrawCell(&painter, option, 4, 1));
    painter.end();
    EXPECT_EQ(image.pixel(150, 10), qRgb(255, 0, 0));
    QPainter again(&image);
    EXPECT_FALSE(w->SG10DrawCell(&again, option, 4, 2));
    EXPECT_FALSE(w->SG10DrawCell(&again, option, 4, 4));
    EXPECT_TRUE(w->SG10DrawCell(&again, option, 1, 1));
    again.end();

    if (adminwindow::ShotsWanted()) {
        w->SG10->SetSelection({1, 3, 5, 3});
        adminwindow::KeepShot(*w, 900, 400, "fragmentation.png");
    }
}

}  // namespace
