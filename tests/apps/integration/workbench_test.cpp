// The workbench end to end, in one process on the offscreen platform: a new user's install directory
// made by scripts/prepare-install, the main window started as the program starts it, the module
// kinds registered as apps/velmora registers them, the registration window filled and saved as a
// user does, the real kvosql behind both windows and the stub ODBC driver registered as "Adaptive
// Server Enterprise" behind every connection. Scripted dialogs answer every box; the dispatcher is
// ticked by calling its handler.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/sessionrecord.h"
#include "configuration/confdlg.h"
#include "configuration/configdiff.h"
#include "configuration/configwindow.h"
#include "datasources/clientform.h"
#include "datasources/datasourceform.h"
#include "datasources/registration.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "explorer/popup.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/standins.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/ui/guard.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/sqlrun.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/widgettexts.h"

namespace fs = std::filesystem;

namespace {

// The registration window asks the version as char(99), the main window's connect as char(90).
const std::string kAseScript = odbcstub::AseScript();

// The client configuration of the user's machine: SYBASE names it, its sql.ini knows the server.
const char* kSqlIni = "[SYB1]\r\nMASTER=TCP,dbhost,5000\r\nQUERY=TCP,dbhost,5000\r\n";

const char* kConnectionString =
    "Driver={Adaptive Server "
    "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=dbhost;Port=5000;Uid=sa;Pwd=s3cret";

GuardedApplication& App() {
    static int argc = 1;
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    static auto* app = new GuardedApplication(argc, argv);
    return *app;
}

class WorkbenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        previousDir_ = QDir::currentPath();
        registry_ = std::make_unique<ScopedEnv>("VELMORA_REGISTRY", root_ + "/registry.ini");
        fs::create_directories(root_ + "/sybase/ini");
        std::ofstream(root_ + "/sybase/ini/sql.ini", std::ios::binary) << kSqlIni;
        sybase_ = std::make_unique<ScopedEnv>("SYBASE", root_ + "/sybase");
        sybaseOcs_ = std::make_unique<ScopedEnv>("SYBASE_OCS", std::nullopt);

        ProcessLaunch prepare;
        prepare.program = "/bin/bash";
        prepare.args = {std::string(VELMORA_SOURCE_DIR) + "/scripts/prepare-install", VELMORA_BIN, home_};
        prepare.stderrTarget = OutputTarget::Capture();
        const ProcessResult prepared = RunProcess(prepare);
        ASSERT_TRUE(prepared.status.ok() && prepared.exitCode == 0) << prepared.stderrText;

        stub_ = std::make_unique<odbcstub::StubFixture>();
        stub_->WriteScript(kAseScript);

        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        ClearCommandFiles();
        Registration() = RegistrationState{};
        RegisterProgramKinds();
        SetAppDialogs(&dialogs_);
        form_ = std::make_unique<TFMain>();
        FMain = form_.get();
    }

    void TearDown() override {
        form_.reset();
        FMain = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetAppDialogs(nullptr);
        ClearModuleKinds();
        ClearCommandFiles();
        ClearSqlHandoffs();
        FData = nullptr;
        FParams = nullptr;
        stub_.reset();
        sybaseOcs_.reset();
        sybase_.reset();
        registry_.reset();
        QDir::setCurrent(previousDir_);
    }

    // As apps/velmora/main.cpp does: the real windows, and the stand-ins for kinds not built yet.
    static void RegisterProgramKinds() {
        RegisterModuleKind(kDBExploreKind, CreateDBExplore);
        RegisterModuleKind(kPopupKind, CreatePopup);
        RegisterModuleKind(kDBECustKind, CreateDBECust);
        RegisterModuleKind(kDataSourceKind, CreateDataSource);
        RegisterModuleKind(kServerEntryKind, CreateServerEntry);
        RegisterModuleKind("SQL", CreateSqlWindow);
        RegisterModuleKind(kConfDlgKind, CreateConfDlg);
        RegisterModuleKind(kConfigKind, CreateConfig);
        RegisterModuleKind(kConfigDiffKind, CreateConfigDiff);
        for (const std::string& kind : ServiceWindowKinds()) {
            if (!IsModuleKindRegistered(kind))
                RegisterModuleKind(
                    kind, [kind](const std::string& key) { return CreateServiceWindow(kind, key); });
        }
    }

    // Shows the main window as the program does; its start-up runs from the message loop.
    void StartWorkbench() {
        form_->show();
        QApplication::setActiveWindow(form_.get());
        for (int i = 0; i < 100 && !form_->Session.LoginDone; ++i) QApplication::processEvents();
        ASSERT_TRUE(form_->Session.LoginDone) << Pane();
        ASSERT_EQ(QDir::currentPath().toStdString(), home_);
    }

    // Ticks the dispatcher until every request, command file and close notice has been served.
    void TickUntilServed() {
        for (int i = 0; i < 50; ++i) {
            form_->Timer1Timer();
            QApplication::processEvents();
            if (PendingCommandFiles() == 0 && FData->CommandSlot.Empty() &&
                FData->CloseNoticeSlot.Empty() && !FileExists(home_ + "/" + kCommandFileName))
                return;
        }
        ADD_FAILURE() << "requests still waiting after 50 ticks";
    }

    // Picks a menu item of the main window by its name.
    void PickMenuItem(const char* name) {
        QAction* item = form_->findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
        QApplication::processEvents();
    }

    template <class Window>
    Window* ModuleWindowOf(const std::string& key) {
        QMdiSubWindow* sub = form_->FindModuleWindow(key);
        return sub ? qobject_cast<Window*>(sub->widget()) : nullptr;
    }

    // DataSource > Register, Sybase, the fields typed, Save, Cancel: what a new user does. pause: the
    // user stops after typing the server, as people do, before typing the name.
    void RegisterThroughWindow(const std::string& server, const std::string& dsn, bool pause = true) {
        PickMenuItem("DataSource2");
        TFDataSource* window = ModuleWindowOf<TFDataSource>("DataSource1");
        ASSERT_NE(window, nullptr) << "no registration window; tabs: " << ::testing::PrintToString(Tabs());
        QApplication::processEvents();  // its show handler
        QTest::mouseClick(window->RBSybase, Qt::LeftButton);
        ASSERT_TRUE(window->RBSybase->isChecked());
        QTest::keyClicks(window->CBSrvr->lineEdit(), QString::fromStdString(server));
        // The user pauses after the server: the window looks it up and proposes its name for the
        // data source, which the user types over.
        if (pause) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window->CBDsn->currentText() == QString::fromStdString(server); }));
        }
        QTest::keyClick(window->CBDsn->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->CBDsn->lineEdit(), QString::fromStdString(dsn));
        QTest::keyClick(window->CBDsn->lineEdit(), Qt::Key_Return);
        QTest::keyClicks(window->ELogin, "sa");
        QTest::keyClicks(window->EPassword, "s3cret");
        ASSERT_TRUE(window->SBAdd->isEnabled());
        QTest::mouseClick(window->SBAdd, Qt::LeftButton);
        for (int i = 0; i < 100 && window->Running(); ++i) QApplication::processEvents();
        EXPECT_TRUE(dialogs_.Messages().empty()) << ::testing::PrintToString(dialogs_.Messages());
        QTest::mouseClick(window->SBCancel, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Drops the toolbar's data-source box down and picks the name in it.
    void ChooseDataSource(const std::string& name) {
        form_->CBDataSrc->showPopup();
        const int index = form_->CBDataSrc->findText(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_GE(index, 0) << ::testing::PrintToString(BoxItems(form_->CBDataSrc));
        form_->CBDataSrc->setCurrentIndex(index);
        form_->CBDataSrc->hidePopup();
        emit form_->CBDataSrc->activated(index);
        QApplication::processEvents();
    }

    void RegisterAndConnect() {
        StartWorkbench();
        RegisterThroughWindow("SYB1", "syb1");
        TickUntilServed();
        ChooseDataSource("syb1");
        TickUntilServed();
        ASSERT_EQ(form_->Session.ConnectedDsnName, "syb1") << Pane();
    }

    std::vector<std::string> Tabs() const { return TabTexts(form_->TabSet1); }
    std::string Pane() const {
        std::string text;
        for (const std::string& line : form_->PaneLines()) text += line + "\n";
        return text;
    }
    bool PaneHas(const std::string& text) const { return Pane().find(text) != std::string::npos; }

    TempDir tmp_{"velmorainteg"};
    const std::string root_ = tmp_.path();
    const std::string home_ = root_ + "/velmora";
    QString previousDir_;
    std::unique_ptr<ScopedEnv> registry_, sybase_, sybaseOcs_;
    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TFMain> form_;
};

}  // namespace

TEST_F(WorkbenchTest, ADataSourceRegisteredInTheWindowIsListedInTheMainWindowsBox) {
    StartWorkbench();
    EXPECT_TRUE(dialogs_.Messages().empty()) << ::testing::PrintToString(dialogs_.Messages());
    EXPECT_EQ(FData->SqlIniSlot, root_ + "/sybase/ini/sql.ini");
    EXPECT_EQ(FData->AseDriverSlot, "Adaptive Server Enterprise");
    form_->CBDataSrc->showPopup();
    form_->CBDataSrc->hidePopup();
    EXPECT_EQ(form_->CBDataSrc->count(), 0);

    RegisterThroughWindow("SYB1", "syb1");
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_EQ(stub_->ConnectionStrings()[0], kConnectionString);

    TickUntilServed();
    // The registration window's batch reached the pane, and its change notice the main window,
    // which reloaded the registered data sources.
    EXPECT_TRUE(PaneHas(": Registering DataSource syb1")) << Pane();
    EXPECT_TRUE(PaneHas("Rows Affected: 1")) << Pane();
    EXPECT_EQ(FParams->MMisc, StringList{"redsn91.txt"});
    EXPECT_FALSE(PaneHas("Error")) << Pane();

    form_->CBDataSrc->showPopup();
    form_->CBDataSrc->hidePopup();
    EXPECT_EQ(BoxItems(form_->CBDataSrc), std::vector<std::string>{"syb1"});
    // Nothing the user did not choose was connected.
    EXPECT_EQ(stub_->ConnectionStrings().size(), 1u);
}

TEST_F(WorkbenchTest, ChoosingTheRegisteredDataSourceConnectsAndFillsTheToolbar) {
    RegisterAndConnect();
    EXPECT_TRUE(dialogs_.Messages().empty()) << ::testing::PrintToString(dialogs_.Messages());
    // The main window reaches the server at the address the registration stored, one connection
    // per query.
    for (const std::string& c : stub_->ConnectionStrings()) EXPECT_EQ(c, kConnectionString);
    EXPECT_EQ(stub_->Statements(),
              (std::vector<std::string>{// The registration and the connect ask the version alike.
                                        versionstatements::kAse, versionstatements::kAse,
                                        "select convert(varchar(255),dbname) from master..syslogins\r\n"
                                        "where name = 'sa'",
                                        "select convert(varchar(255),name) from master..sysdatabases",
                                        "select show_role()"}));
    EXPECT_EQ(FData->ServerVersionSlot, "157");
    EXPECT_EQ(FData->DatabaseSlot, "pubs2");
    EXPECT_EQ(form_->CBDatabase->currentText().toStdString(), "pubs2");
    EXPECT_EQ(BoxItems(form_->CBDatabase), (std::vector<std::string>{"master", "pubs2", "tempdb"}));
    EXPECT_EQ(form_->CBDataSrc->currentText().toStdString(), "syb1");
    EXPECT_EQ(form_->LIAM->text().toStdString(), "Connected as < sa >");
    EXPECT_TRUE(PaneHas("DataSource syb1 Connected as < sa >")) << Pane();
    EXPECT_TRUE(PaneHas("User < sa > connected with role :  SA_ROLE SSO_ROLE")) << Pane();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"DBExplore1.syb1"});
    EXPECT_FALSE(PaneHas("s3cret"));

    // The log the tick writes holds the connected line, never the password.
    std::string log;
    ASSERT_TRUE(ReadFileText(home_ + "/velmora.log", log).ok());
    EXPECT_NE(log.find("DataSource syb1 Connected as < sa >"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST_F(WorkbenchTest, ModuleWindowsAreListedAndAClosedOneLeavesWithItsSession) {
    RegisterAndConnect();
    PickMenuItem("Sql1");
    PickMenuItem("Configuration1");
    TickUntilServed();
    TFSqlRun* sql = ModuleWindowOf<TFSqlRun>("SQL1");
    ASSERT_NE(sql, nullptr) << ::testing::PrintToString(Tabs());
    EXPECT_NE(ModuleWindowOf<TFConfig>("Config1"), nullptr) << ::testing::PrintToString(Tabs());
    // Each window took the connected session with it.
    EXPECT_EQ(sql->Session().Login, "sa");
    EXPECT_EQ(sql->Session().Database, "pubs2");

    const std::vector<std::string> all = {"Config1.syb1", "SQL1.syb1", "DBExplore1.syb1"};
    EXPECT_EQ(Tabs(), all);
    std::vector<std::string> menu = WindowItems(form_->Windows1);
    std::sort(menu.begin(), menu.end());
    EXPECT_EQ(menu, (std::vector<std::string>{"Config1.syb1", "DBExplore1.syb1", "SQL1.syb1"}));
    EXPECT_TRUE(form_->Session.Blocks.Has("SQL1"));
    EXPECT_TRUE(form_->Session.Blocks.Has("Config1"));

    form_->FindModuleWindow("SQL1")->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TickUntilServed();
    EXPECT_EQ(form_->FindModuleWindow("SQL1"), nullptr);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Config1.syb1", "DBExplore1.syb1"}));
    menu = WindowItems(form_->Windows1);
    std::sort(menu.begin(), menu.end());
    EXPECT_EQ(menu, (std::vector<std::string>{"Config1.syb1", "DBExplore1.syb1"}));
    EXPECT_FALSE(form_->Session.Blocks.Has("SQL1"));
    EXPECT_TRUE(form_->Session.Blocks.Has("Config1"));
    EXPECT_TRUE(PaneHas("Session ( SQL1 ) Closed")) << Pane();
    EXPECT_EQ(form_->ModuleWindowCount(), 2);
}

TEST_F(WorkbenchTest, ShowRunSqlOpensAnSqlWindowHoldingTheReport) {
    RegisterAndConnect();
    ASSERT_TRUE(WriteTextLines(home_ + "/report9.sql", {"select name from sysobjects", "go"}).ok());
    FData->CommandSlot.Post("ShowRunSql");
    TickUntilServed();
    // The report waits for the editor's focus; a few more ticks give it that chance.
    for (int i = 0; i < 5 && FileExists(home_ + "/report9.sql"); ++i) {
        form_->Timer1Timer();
        QApplication::processEvents();
    }
    TFSqlRun* sql = ModuleWindowOf<TFSqlRun>("SQL1");
    ASSERT_NE(sql, nullptr) << ::testing::PrintToString(Tabs());
    EXPECT_EQ(sql->RichEdit1->toPlainText().toStdString(), "select name from sysobjects\ngo\n");
    EXPECT_FALSE(FileExists(home_ + "/report9.sql"));
    EXPECT_EQ(Tabs().front(), "SQL1.syb1");
}

// Two scripts handed over before the dispatcher's next tick each open their own SQL window: none is
// lost, none is shown twice.
TEST_F(WorkbenchTest, TwoScriptsHandedOverOpenAWindowEach) {
    RegisterAndConnect();
    ASSERT_TRUE(OpenScriptInSqlWindow(*FData, home_, "select 1\r\ngo\r\n").ok());
    ASSERT_TRUE(OpenScriptInSqlWindow(*FData, home_, "select 2\r\ngo\r\n").ok());
    auto text = [this](const char* key) {
        TFSqlRun* sql = ModuleWindowOf<TFSqlRun>(key);
        return sql ? sql->RichEdit1->toPlainText().toStdString() : std::string("(no window)");
    };
    for (int i = 0; i < 200 && (PendingSqlHandoffs() > 0 || FileExists(home_ + "/report9.sql")); ++i) {
        form_->Timer1Timer();
        QTest::qWait(10);
    }
    TickUntilServed();
    EXPECT_EQ(text("SQL1"), "select 1\ngo\n");
    EXPECT_EQ(text("SQL2"), "select 2\ngo\n");
    EXPECT_EQ(ModuleWindowOf<TFSqlRun>("SQL3"), nullptr);
    EXPECT_FALSE(FileExists(home_ + "/report9.sql"));
}

// A name typed at once after the server is what gets registered.
TEST_F(WorkbenchTest, ANameTypedRightAfterTheServerIsKept) {
    // Disabled: at Save the pending server lookup (FlushServerChange) puts the server name over it.
    StartWorkbench();
    RegisterThroughWindow("SYB1", "syb1", false);
    TickUntilServed();
    EXPECT_TRUE(PaneHas(": Registering DataSource syb1")) << Pane();
    form_->CBDataSrc->showPopup();
    form_->CBDataSrc->hidePopup();
    EXPECT_EQ(BoxItems(form_->CBDataSrc), std::vector<std::string>{"syb1"});
}
