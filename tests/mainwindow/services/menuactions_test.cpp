// Every menu item, popup item and toolbar button of the main window, triggered on a real TFMain in
// several focus situations (no module window, an SQL window's editor, its result grid, a text
// editor), with dialogs that answer every question and the dispatcher's tick called directly after
// each: none may throw, hang in a modal loop, or leave the main window disabled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>

#include "admin/mssql/mdbadmin.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "configuration/confdlg.h"
#include "configuration/configdiff.h"
#include "configuration/configwindow.h"
#include "design/erdwindow.h"
#include "design/tablewindow.h"
#include "crossserver/findcolumnwindow.h"
#include "etl/etlwindow.h"
#include "crossserver/globviewwindow.h"
#include "crossserver/migratewindow.h"
#include "explorer/dbecust.h"
#include "explorer/popup.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/launchers.h"
#include "mainwindow/services/services.h"
#include "mainwindow/services/standins.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "backup/backupload.h"
#include "rebuild/dboptionwindow.h"
#include "rebuild/dbshrinkwindow.h"
#include "schema/window/schemawindow.h"
#include "sqlwindow/datagraph.h"
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/universeforms.h"
#include "tools/brisaedit.h"
#include "tools/diffcmp.h"
#include "tools/ftpwindow.h"
#include "tests/mainwindow/formfixture.h"
#include "common/modulewindow/gridbuild.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace fs = std::filesystem;

namespace {

// Answers every question as a user who accepts: Yes, a file in the install directory's data
// folder, a typed text, a font, a colour, and a print to a PDF file. Only the close question is
// answered No, so the run goes on.
class AcceptingDialogs : public ScriptedDialogs {
  public:
    std::string dir;
    DialogButton Ask(const MessageRequest& request) override {
        const bool closing = request.text.find("Close Velmora") != std::string::npos;
        if (request.buttons.Has(DialogButton::Yes))
            Answer(closing ? DialogAnswer::No() : DialogAnswer::Yes());
        return ScriptedDialogs::Ask(request);
    }
    bool AskText(const TextRequest& request, std::string& value) override {
        Answer(DialogAnswer::Accept("x"));
        return ScriptedDialogs::AskText(request, value);
    }
    bool AskFile(const FileRequest& request, std::vector<std::string>& files) override {
        const std::string name = request.kind == FileDialogKind::Open ? "in.dlm" : "out";
        Answer(DialogAnswer::Accept(dir + "/data/" + name));
        return ScriptedDialogs::AskFile(request, files);
    }
    bool AskChoice(const ChoiceRequest& request) override {
        if (request.kind == ChoiceKind::Print) {
            request.printer->setOutputFormat(QPrinter::PdfFormat);
            request.printer->setOutputFileName(QString::fromStdString(dir + "/print.pdf"));
            return true;
        }
        Answer(request.kind == ChoiceKind::Font ? DialogAnswer::Font({"Courier New", 10})
                                                : DialogAnswer::Color(0xFF));
        return ScriptedDialogs::AskChoice(request);
    }
};

class MenuActionsTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        FData->InstallDirSlot = dir_;
        // As the program does: the real windows of these kinds, stand-ins for the rest.
        RegisterModuleKind("SqlBuild", CreateSqlBuildWindow);
        RegisterModuleKind("DataGraph", CreateDataGraphWindow);
        RegisterModuleKind("WHAdd", CreateWHAddWindow);
        RegisterModuleKind("WHSelect", CreateWHSelectWindow);
        RegisterModuleKind("WHParameter", CreateWHParameterWindow);
        RegisterModuleKind("Schema", CreateSchema);
        RegisterModuleKind(kConfDlgKind, CreateConfDlg);
        RegisterModuleKind(kConfigKind, CreateConfig);
        RegisterModuleKind(kConfigDiffKind, CreateConfigDiff);
        RegisterModuleKind(kBackupLoadKind, CreateBackupLoad);
        RegisterModuleKind("MDBAdmin", CreateMDBAdmin);
        // The job window has its own tests; here an empty window of its kind stands for it.
        RegisterModuleKind("BrisaJobClient",
                           [](const std::string& key) { return new ModuleWindow("BrisaJobClient", key); });
        // The monitoring windows have their own tests; plain windows of their kinds stand for them.
        for (const char* kind : {"PMCust", "Process", "HelpDB", "Dashboard"})
            RegisterModuleKind(kind, [kind](const std::string& key) { return new ModuleWindow(kind, key); });
        RegisterModuleKind(kDBOptionKind, CreateDBOption);
        RegisterModuleKind(kShrinkDBKind, CreateDBShrink);
        RegisterModuleKind(kDiffCmpKind, CreateDiffCmp);
        RegisterModuleKind(kFtpKind, CreateFtp);
        RegisterModuleKind(kBrisaEditKind, CreateBrisaEdit);
        RegisterModuleKind(kERDiagramKind, CreateERD);
        RegisterModuleKind(kTableKind, CreateTable);
        RegisterModuleKind(kEtlKind, CreateETL);
        RegisterModuleKind(kGlobViewKind, CreateGlobView);
        RegisterModuleKind(kMigrateKind, CreateMigrate);
        RegisterModuleKind(kFindColumnKind, CreateFindColumn);
        for (const std::string& kind : ServiceWindowKinds())
            RegisterModuleKind(kind,
                               [kind](const std::string& key) { return CreateServiceWindow(kind, key); });
        RegisterModuleKind(kPopupKind, CreatePopup);
        RegisterModuleKind(kDBECustKind, CreateDBECust);
    }
    void SetUp() override {
        fs::create_directories(dir_ + "/data");
        fs::create_directories(dir_ + "/help");
        fs::copy_file(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp", dir_ + "/help/kvohelp.hlp");
        ASSERT_TRUE(WriteTextLines(dir_ + "/data/in.dlm", {"a;b;", "c;d;"}).ok());
        MainFormFixture::SetUp();
        accepting_.dir = dir_;
        SetAppDialogs(&accepting_);
        QDir::setCurrent(QString::fromStdString(dir_));
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
        form_->resize(1000, 700);
        // The start-up sequence runs on the first show; here it finds no installation and asks the
        // program to end. The frame is what is under test, so it is shown again and kept.
        form_->show();
        QApplication::processEvents();
        form_->QuitWithoutAsking = false;
        form_->show();
        QApplication::setActiveWindow(form_.get());
        accepting_.Reset();
        previousSink_ = SetHandlerErrorSink([this](const std::string& m) { thrown_.push_back(m); });
        // A modal loop that no scripted dialog answers would hang the run: close it and note it.
        watchdog_ = new QTimer(form_.get());
        watchdog_->setInterval(100);
        QObject::connect(watchdog_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modals_.push_back(modal->objectName().toStdString() + " " +
                                  modal->windowTitle().toStdString());
                modal->close();
            }
        });
        watchdog_->start();
    }
    void TearDown() override {
        SetHandlerErrorSink(previousSink_);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form_.get() && w->isVisible()) w->close();
        QApplication::processEvents();
        MainFormFixture::TearDown();
    }

    // Every action reachable from the menu bar, the pane's popup menu and the toolbar buttons.
    std::vector<QAction*> AllActions() {
        std::vector<QAction*> out;
        std::set<QAction*> seen;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->menu()) {
                    walk(a->menu());
                } else if (!a->isSeparator() && seen.insert(a).second) {
                    out.push_back(a);
                }
            }
        };
        for (QAction* top : form_->menuBar()->actions())
            if (top->menu()) walk(top->menu());
        if (form_->PopupMenu1) walk(form_->PopupMenu1);
        for (QToolButton* b : form_->findChildren<QToolButton*>())
            if (QAction* a = b->defaultAction(); a && seen.insert(a).second) out.push_back(a);
        return out;
    }

    TempDir tmp_{"menuactions"};
    const std::string dir_ = tmp_.path();
    AcceptingDialogs accepting_;
    HandlerErrorSink previousSink_;
    QTimer* watchdog_ = nullptr;
    std::vector<std::string> thrown_;
    std::vector<std::string> modals_;
};

std::string NameOf(const QAction* a) {
    return a->objectName().isEmpty() ? a->text().toStdString() : a->objectName().toStdString();
}

TEST_F(MenuActionsTest, EveryMenuItemAndButtonRunsInEveryFocusSituation) {
    struct Situation {
        const char* name;
        std::function<void()> arrange;  // makes the situation current before each action
    };
    auto activeWindow = [this](const char* kind) -> QWidget* {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (sub->widget() && sub->widget()->objectName().contains(kind)) {
                form_->MdiArea->setActiveSubWindow(sub);
                return sub->widget();
            }
        ModuleWindow* w = form_->OpenModuleWindow(kind == std::string("FBris") ? "BEdit" : "SQL");
        return w;
    };
    auto sqlWindow = [&]() -> SqlRunStandIn* {
        auto* w = qobject_cast<SqlRunStandIn*>(activeWindow("SqlRun"));
        if (w && w->RichEdit1->toPlainText().isEmpty()) {
            w->RichEdit1->setPlainText("select 1\nfrom t");
            StringGrid& g = w->SG1->Grid();
            g.SetColCount(3);
            g.SetRowCount(3);
            g.SetRows(0, {"", "a", "b"});
            g.SetRows(1, {"1", "x", "y"});
            g.SetRows(2, {"2", "z", "w"});
        }
        return w;
    };
    const Situation situations[] = {
        {"no module window",
         [this] {
             for (QMdiSubWindow* sub : form_->MdiArea->subWindowList()) sub->close();
             QApplication::processEvents();
         }},
        {"SQL editor",
         [&] {
             if (SqlRunStandIn* w = sqlWindow()) w->RichEdit1->setFocus();
         }},
        {"SQL result grid",
         [&] {
             if (SqlRunStandIn* w = sqlWindow()) w->SG1->setFocus();
         }},
        {"text editor",
         [&] {
             auto* w = qobject_cast<TFBrisaEdit*>(activeWindow("FBris"));
             if (w) w->RichEdit1->setFocus();
         }},
    };
    const std::vector<QAction*> actions = AllActions();
    std::set<std::string> names;
    for (QAction* a : actions) names.insert(NameOf(a));
    // The frame's own commands and the services' items and buttons are all there.
    for (const char* expected : {"Exit1", "CloseAll1", "Sql1", "SBRun", "DBAdmin1", "SBDBAdmin", "Save1",
                                 "SBSave", "SaveResult1", "Print1", "Find1", "ConditionalReplace1", "File2",
                                 "kvoagent1", "BrisaJobSetup1", "SetRow1", "AboutVelmora1", "MenuHelp1"})
        EXPECT_EQ(names.count(expected), 1u) << expected;

    for (const Situation& s : situations) {
        for (QAction* action : actions) {
            const std::string name = NameOf(action);
            // Closing the main window's children leaves nothing for the rest of the situation.
            s.arrange();
            form_->IdleMenuRefresh();
            thrown_.clear();
            modals_.clear();
            // An item that shows the main window runs its start-up, which fails here and marks the
            // windows closing: the next item finds a workbench that goes on.
            SetModuleWindowsClosing(false);
            // Disabled items run too: a handler must cope with any focus.
            action->setEnabled(true);
            action->trigger();
            for (int i = 0; i < 4; ++i) {
                QApplication::processEvents();
                form_->Timer1Timer();
            }
            // A result file read into the grid ends first, as the user waits for it.
            EXPECT_TRUE(PumpUntil([] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* m = qobject_cast<ModuleWindow*>(w); m && GridBuilding(*m)) return false;
                return true;
            })) << s.name << ": " << name;
            // With no window open, a launcher's item or button opens its own window.
            if (&s == &situations[0]) {
                if (const LauncherItem* item = FindLauncher(name); item && *item->kind) {
                    const std::string kind = std::string(item->kind) == "*Admin" ? "MDBAdmin" : item->kind;
                    QMdiSubWindow* sub = form_->MdiArea->currentSubWindow();
                    ASSERT_NE(sub, nullptr) << name;
                    EXPECT_EQ(sub->windowTitle().toStdString().rfind(kind, 0), 0u) << name;
                }
            }
            EXPECT_TRUE(thrown_.empty())
                << s.name << ": " << name << ": " << (thrown_.empty() ? "" : thrown_[0]);
            EXPECT_TRUE(modals_.empty())
                << s.name << ": " << name << " left a modal loop: " << (modals_.empty() ? "" : modals_[0]);
            EXPECT_TRUE(form_->isEnabled()) << s.name << ": " << name << " left the main window disabled";
            if (PendingCommandFiles() != 0) {
                auto left = TakeCommandFile();
                ADD_FAILURE() << s.name << ": " << name << " left a request: " << left->Text();
                ClearCommandFiles();
            }
            // Stay-on-top dialogs and the About box opened by the item are closed again.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != form_.get() && w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
                    w->close();
        }
    }
    // The situations were real: the editors saved, the grid's result was written, a print went out.
    // (childinsert9 is not looked for: a window's timer takes it as soon as it comes round.)
    for (const char* written : {"data/out.sql", "data/out.txt", "data/out.htm", "print.pdf"})
        EXPECT_TRUE(FileExists(dir_ + "/" + written)) << written;
    EXPECT_TRUE(accepting_.Problems().empty()) << accepting_.Problems()[0];
}

}  // namespace

namespace {

// The slot words on the real main window: each opens its window in the dispatcher's tick; the
// password prompt disables the frame until its reply, which the prompt's close box sends.
TEST_F(MenuActionsTest, EverySlotWordOpensItsWindowAndThePromptGivesTheFrameBack) {
    struct Case {
        const char* word;
        const char* kind;  // the new window's key begins with it
    } cases[] = {
        {"ShowPopup", "Popup"},          {"ShowHelp", "Help"},
        {"ShowRunSql", "SQL"},           {"ShowERD", "ERDiagram"},
        {"ShowDBECustomize", "DBECust"}, {"ShowSQLCustomize", "SqlCust"},
        {"ShowPMCustomize", "PMCust"},   {"ShowConfDlg", "ConfDlg"},
        {"ShowBEdit", "BEdit"},          {"ShowCmp,SQL1,d.txt", "DiffCmp"},
        {"ShowMGCmp,A,B", "DiffCmp"},
    };
    for (const Case& c : cases) {
        FData->CommandSlot.Post(c.word);
        form_->Timer1Timer();
        QApplication::processEvents();
        QMdiSubWindow* sub = form_->MdiArea->currentSubWindow();
        ASSERT_NE(sub, nullptr) << c.word;
        EXPECT_EQ(sub->windowTitle().toStdString().rfind(c.kind, 0), 0u) << c.word;
        EXPECT_TRUE(form_->isEnabled()) << c.word;
    }

    FParams->MMisc = StringList{"FMain", "dev1", "SYBASE", "DEV", "dev"};
    FData->CommandSlot.Post("ShowDBDlg");
    form_->Timer1Timer();
    EXPECT_FALSE(form_->isEnabled());
    QWidget* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FDBDlg" && w->isVisible()) prompt = w;
    ASSERT_NE(prompt, nullptr);
    prompt->close();
    form_->Timer1Timer();
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(thrown_.empty());
    EXPECT_TRUE(modals_.empty());
}

}  // namespace
