// Extract in the real main window on the offscreen platform: a Procedures row of an ASE server
// listed through the stub driver, extracted by the DDL library, opens a SQL window holding the
// script. Set VELMORA_SCREENSHOT to a file name to keep a picture of that SQL window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdlib>

#include "explorer/dbexplore.h"
#include "explorer/tsqlextractor.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "platform/registry/registry.h"
#include "platform/ui/stringgridview.h"
#include "sqlwindow/sqlrun.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/mainwindow/installfixture.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

std::string Script() {
    return odbcstub::AseScript({.loginDatabase = "master"}) + R"(
match regex datediff\(dd,crdate
  columns VARCHAR(60)
  row Days: 1,Hours: 2,Minutes: 3
end
match prefix select 'DBName'=name,status,status2
  columns DBName CHAR(30) | status INT | status2 INT
  row master | 0 | 0
  row pubs2 | 0 | 0
end
)" +
           StubRule("and so\\.name = 'p1'",
                    {{{"text VARCHAR(255)", "s INT"}, {{"create procedure p1 as\nselect 1", "0"}}}}) +
           StubRule("object_id\\('joe\\.p1'\\)",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "p1", "joe", std::nullopt, "Execute", "1"}}}}) +
           "match any\nend\n";
}

class ExtractWindowTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        RegisterModuleKind(kDBExploreKind, CreateDBExplore);
        RegisterModuleKind("SQL", CreateSqlWindow);
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        stub_ =
            std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Adaptive Server Enterprise"});
        stub_->WriteScript(Script());
        install_ = std::make_unique<InstallFixture>();
        install_->RegisterPath(install_->dir());
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("SwitchTimeout", "3").ok());
        install_->WriteClientLocations();
        SetModuleWindowsClosing(false);
        RegisterTsqlExtractor();
    }
    void TearDown() override {
        form_.reset();
        install_.reset();
        stub_.reset();
        ResetListers();
        ResetExtractors();
        MainFormFixture::TearDown();
    }
    TFDBExplore* Explorer() { return qobject_cast<TFDBExplore*>(form_->FDBExplore.data()); }
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            form_->Timer1Timer();
            QApplication::processEvents();
        }
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<InstallFixture> install_;
};

TEST_F(ExtractWindowTest, AProceduresRowOpensASqlWindowWithItsScript) {
    install_->MakeRepository(
        {{"ASE1SRV", "ASE1", "sa", "pw", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "hosta", "5000"}});
    ASSERT_TRUE(form_->FormShow());
    ASSERT_NE(Explorer(), nullptr);
    Explorer()->Timer30Timer();
    RegisterLister("ShowProcedures",
                   [](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
                       host.Context().FolderCode = "Procedures";
                       host.Context().ListKind = "Procedures";
                       DbeResultList& list = host.ResultList(0);
                       list.Clear();
                       list.sets.push_back({{{"name"}, {"owner"}}, true, {{"p1", "joe"}}});
                       host.FillResultGrid();
                   });
    const std::vector<std::vector<std::string>> path = {
        {"SYBASE"},
        {"SYBASE", "ASE1"},
        {"SYBASE", "ASE1", "Databases"},
        {"SYBASE", "ASE1", "Databases", "pubs2"},
        {"SYBASE", "ASE1", "Databases", "pubs2", "Procedures"}};
    TFDBExplore* e = Explorer();
    for (const auto& p : path) {
        QTreeWidgetItem* item = nullptr;
        for (const std::string& text : p) {
            QTreeWidgetItem* next = nullptr;
            const int n = item ? item->childCount() : e->TreeView1->topLevelItemCount();
            for (int i = 0; i < n; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : e->TreeView1->topLevelItem(i);
                if (c->text(0).toStdString() == text) next = c;
            }
            item = next;
            if (!item) break;
        }
        ASSERT_NE(item, nullptr) << p.back();
        e->TreeView1Expanding(item);
    }
    ASSERT_EQ(e->SG1->Grid().Cells(1, 1), "p1");
    e->Core().SG1SelectCell(1, 1);
    e->Core().Cells.AddCell(1, 1);
    e->SBExtractClick();
    Settle();
    auto* sql = qobject_cast<TFSqlRun*>(form_->MdiArea->currentSubWindow()->widget());
    ASSERT_NE(sql, nullptr);
    // The main window drops the script into the editor that has the focus, on a tick.
    sql->RichEdit1->setFocus();
    Settle();
    EXPECT_EQ(
        sql->RichEdit1->toPlainText().toStdString(),
        "setuser 'joe'\ngo\nIF OBJECT_ID('joe.p1') IS NOT NULL\nBegin\n Drop Procedure joe.p1\nEnd\ngo\n"
        "create procedure p1 as\nselect 1\ngo\nsetuser\ngo\ngrant Execute on joe.p1 to public\ngo\n");
    if (const char* shot = std::getenv("VELMORA_SCREENSHOT")) {
        sql->resize(900, 560);
        QApplication::processEvents();
        sql->grab().save(QString::fromLocal8Bit(shot));
    }
}

}  // namespace
