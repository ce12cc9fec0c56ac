// The SQL window's companion windows in the real main window on the offscreen platform: each menu
// item, toolbar button and command word opens its own window, and a query picked in the universe's
// select window lands in the editor of the SQL window that asked for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/ui/dropdowncombo.h"
#include "sqlwindow/datagraph.h"
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/sqlrun.h"
#include "sqlwindow/universe.h"
#include "sqlwindow/universeforms.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/tempdir.h"

namespace {

class SqlCompanionWindowsTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        FData->InstallDirSlot = dir_;
        RegisterModuleKind("SQL", CreateSqlWindow);
        RegisterModuleKind("SqlBuild", CreateSqlBuildWindow);
        RegisterModuleKind("DataGraph", CreateDataGraphWindow);
        RegisterModuleKind("WHAdd", CreateWHAddWindow);
        RegisterModuleKind("WHSelect", CreateWHSelectWindow);
        RegisterModuleKind("WHParameter", CreateWHParameterWindow);
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        QDir::setCurrent(QString::fromStdString(dir_));
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
        form_->resize(1000, 700);
        // The first show runs the start-up sequence, which finds no installation and asks the program
        // to end; while that request stands the dispatcher's tick serves nothing. The frame is what is
        // under test, so the request is withdrawn.
        form_->show();
        QApplication::processEvents();
        form_->QuitWithoutAsking = false;
        form_->show();
        // The layout after a login: the window area in place of the logo and login panels.
        form_->PLogo->hide();
        form_->PLogin->hide();
        form_->PMenu->show();
        form_->Splitter1->show();
        QApplication::setActiveWindow(form_.get());
        dialogs_.Reset();
    }
    void TearDown() override {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList()) sub->close();
        QApplication::processEvents();
        MainFormFixture::TearDown();
    }
    void Tick() {
        form_->Timer1Timer();
        QApplication::processEvents();
    }
    QWidget* Current() {
        QMdiSubWindow* sub = form_->MdiArea->currentSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    void CloseAll() {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList()) sub->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Tick();
    }

    TempDir tmp_{"velmora-sqlmain-"};
    const std::string dir_ = tmp_.path();
};

TEST_F(SqlCompanionWindowsTest, EachItemButtonAndWordOpensItsWindow) {
    enum class Via { MenuItem, Button, Word };
    struct Case {
        Via via;
        const char* name;  // action, tool button or command word
        const char* formName;
        const char* keyPrefix;
    } cases[] = {
        {Via::MenuItem, "SqlBuild1", "FSqlBuild", "SqlBuild"},
        {Via::Button, "SBSQLBuilder", "FSqlBuild", "SqlBuild"},
        {Via::MenuItem, "DataGraph1", "FDataGraph", "DataGraph"},
        {Via::Button, "SBDataGraph", "FDataGraph", "DataGraph"},
        {Via::MenuItem, "BrisaU1", "FWHAdd", "WHAdd"},
        {Via::MenuItem, "QryParam1", "FWHParameter", "WHParameter"},
        {Via::Word, "ShowWHSelect", "FWHSelect", "WHSelect"},
        {Via::Word, "ShowWHAdd", "FWHAdd", "WHAdd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.via) {
            case Via::MenuItem: {
                QAction* item = nullptr;
                for (QAction* a : form_->findChildren<QAction*>(c.name))
                    if (!a->associatedObjects().isEmpty()) item = a;
                ASSERT_NE(item, nullptr);
                ASSERT_TRUE(item->isEnabled());
                item->trigger();
                break;
            }
            case Via::Button: {
                auto* button = form_->findChild<QToolButton*>(c.name);
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isEnabled());
                button->click();
                break;
            }
            case Via::Word:
                FData->CommandSlot.Post(c.name);
                break;
        }
        Tick();
        QWidget* w = Current();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), c.formName);
        EXPECT_EQ(w->windowTitle().toStdString().rfind(c.keyPrefix, 0), 0u)
            << w->windowTitle().toStdString();
        EXPECT_TRUE(form_->MdiArea->currentSubWindow()->isMaximized());
        EXPECT_TRUE(form_->isEnabled());
        EXPECT_EQ(form_->ModuleWindowCount(), 1);
        CloseAll();
        EXPECT_EQ(form_->ModuleWindowCount(), 0);
    }
}

// The SQL window asks for a stored query; the select window opens over it, hands the query over
// through report9.sql and closes; the dispatcher puts the text into the asking editor.
TEST_F(SqlCompanionWindowsTest, AQueryPickedInTheSelectWindowLandsInTheAskingEditor) {
    const StringList store{"qrystart",
                           "SYB1^pubs2^bob^q^T^select * from titles^d^N^N",
                           "qryend",
                           "qryperstart",
                           "SYB1^pubs2^bob^q^1^1^1^1^1^d^N^N",
                           "qryperend",
                           "qryparamstart",
                           "SYB1^pubs2^^q^type^CHAR^=^business^d",
                           "qryparamend"};
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/" + kUniverseFileName, WriteRtf(store)).ok());
    DataSourceEntry ase;
    ase.server = "SYB1";
    ase.key = "SYB1_DSN";
    ase.serverGroup = "SYBASE";
    StringList dataSrc;
    AppendDataSourceEntry(dataSrc, ase);
    FParams->MDataSrc = dataSrc;
    FData->ServerSlot = "SYB1";
    FData->DatabaseSlot = "pubs2";
    FData->LoginSlot = "bob";
    FData->ServerTypeSlot = "SYB157";

    FData->CommandSlot.Post("ShowRunSql");
    Tick();
    auto* sql = qobject_cast<TFSqlRun*>(Current());
    ASSERT_NE(sql, nullptr);
    sql->RichEdit1->setPlainText("old text");

    sql->SBQSelect->click();
    Tick();
    auto* select = qobject_cast<TFWHSelect*>(Current());
    ASSERT_NE(select, nullptr);
    select->CBQueryDropDown();
    ASSERT_EQ(select->CBQuery->count(), 1);
    select->CBQuery->setEditText("q");
    select->CBQueryChange();
    ASSERT_TRUE(select->SBOK->isEnabled()) << ::testing::PrintToString(dialogs_.Messages());
    select->SBOK->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    // The select window went with its frame; the asking window is the active one again.
    Tick();
    EXPECT_EQ(form_->ModuleWindowCount(), 1);
    ASSERT_EQ(Current(), sql);
    sql->RichEdit1->setFocus();
    for (int i = 0; i < 5 && FileExists(dir_ + "/report9.sql"); ++i) Tick();
    EXPECT_EQ(sql->RichEdit1->toPlainText().toStdString(),
              "select * from titles\nWhere 1=1\nand type = 'business'\n");
    EXPECT_FALSE(FileExists(dir_ + "/report9.sql"));
}

}  // namespace
