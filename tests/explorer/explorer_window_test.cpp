// The explorer in the real main window on the offscreen platform: a real install directory and
// repository, the stub ODBC driver as ASE, SQL Server and Oracle servers. The main window answers
// the explorer's switches itself, asks for passwords in its prompt, and opens the object action
// window for the explorer's requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "explorer/lists.h"
#include "explorer/popup.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/dialogs.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "platform/ui/stringgridview.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/mainwindow/installfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;

// The answers of the stub servers. The rule that matches anything has to stay last, so a test that
// needs its own answer puts its rule in front of this script. A connection with the password
// "wrong" is refused, and "O'Brien" lets the row tests see a quote come through unharmed.
const std::string kScript = odbcstub::AseScript({.loginDatabase = "master"}) + R"(
connect
  refuse PWD=wrong
end
match regex datediff\(dd,crdate
  columns VARCHAR(60)
  row Days: 1,Hours: 2,Minutes: 3
end
match prefix select 'DBName'=name,status,status2
  columns DBName CHAR(30) | status INT | status2 INT
  row master | 0 | 0
  row pubs2 | 0 | 0
end
match prefix select banner from v$version
  columns banner VARCHAR(80)
  row Oracle Database 10g Release 10.2.0.1.0 - Production
end
match prefix select name,'1','1' from V$DATABASE
  columns NAME VARCHAR(30) | A VARCHAR(1) | B VARCHAR(1)
  row ORCL | 1 | 1
end
match regex ^select \* from
  columns id INT | name VARCHAR(30)
  row 1 | alpha
  row 2 | O'Brien
end
match any
end
)";

// Builds a registered source whose values can be recognised later: the server is the name with
// "SRV" added, the password is "pw", and the host turns up in the connection string. With
// autoConnect "N" the main window asks for the password, with "Y" it does not.
RegisteredSource Source(const std::string& name, const std::string& group, const std::string& autoConnect,
                        const std::string& host, const std::string& version = "15.7") {
    return {name + "SRV", name, "sa", "pw", "DEV", autoConnect, "N", "NN", group, version, host, "5000"};
}

class ExplorerWindowTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        RegisterModuleKind(kDBExploreKind, CreateDBExplore);
        RegisterModuleKind(kPopupKind, CreatePopup);
        RegisterModuleKind(kDBECustKind, CreateDBECust);
    }
    // The base fixture comes first, then the stub drivers with their script, then the install
    // directory with its registry values. The repository is left to Start, since its sources
    // differ from test to test. SwitchTimeout is set low so that the test of an unanswered switch
    // ends soon.
    void SetUp() override {
        MainFormFixture::SetUp();
        stub_ = std::make_unique<odbcstub::StubFixture>(
            std::vector<std::string>{"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
        stub_->WriteScript(kScript);
        install_ = std::make_unique<InstallFixture>();
        install_->RegisterPath(install_->dir());
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("SwitchTimeout", "3").ok());
        install_->WriteClientLocations();
        SetModuleWindowsClosing(false);
    }
    // The main window goes first, while the install directory and the stub it works with still
    // exist. The listers, extractors and replication folders are global and may hold references to
    // a test's local variables, so they are reset before another test can call them.
    void TearDown() override {
        form_.reset();
        install_.reset();
        stub_.reset();
        ResetListers();
        ResetExtractors();
        SetReplicationFolders(nullptr);
        MainFormFixture::TearDown();
    }
    // The repository has to exist before FormShow, which reads the sources and opens the explorer.
    // Timer30Timer is then called by hand, so the tree is built without waiting. A failed
    // assertion here leaves Start, not the test that called it.
    void Start(const std::vector<RegisteredSource>& sources) {
        install_->MakeRepository(sources);
        ASSERT_TRUE(form_->FormShow());
        ASSERT_NE(Explorer(), nullptr);
        Explorer()->Timer30Timer();
    }
    TFDBExplore* Explorer() { return qobject_cast<TFDBExplore*>(form_->FDBExplore.data()); }
    // Walks down from the roots, matching the text of the first column at each level. The result
    // is null when a level is missing or the path is empty, and the last of several equal texts
    // wins. Look the item up again after an expansion or a rebuild, since either may have replaced
    // it.
    QTreeWidgetItem* Item(const Lines& path) {
        QTreeWidget* tree = Explorer()->TreeView1;
        QTreeWidgetItem* item = nullptr;
        for (const std::string& text : path) {
            QTreeWidgetItem* next = nullptr;
            const int n = item ? item->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < n; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
                if (c->text(0).toStdString() == text) next = c;
            }
            if (!next) return nullptr;
            item = next;
        }
        return item;
    }
    // The list is empty both for a node without children and for a path that does not exist, so a
    // test expecting no children needs a second check that the folder was really opened.
    Lines Children(const Lines& path) {
        Lines texts;
        QTreeWidgetItem* item = Item(path);
        for (int i = 0; item && i < item->childCount(); ++i)
            texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }
    // Calls the handler of the expansion instead of opening the item in the view. The handler
    // therefore runs again for a folder that is already open, which several tests use to list it a
    // second time.
    void Expand(const Lines& path) {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.back();
        Explorer()->TreeView1Expanding(item);
    }
    // Requests pass between the explorer and the main window by timer and event queue. Twenty
    // rounds of both let a hand-off and its follow-up finish without depending on the clock.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            form_->Timer1Timer();
            QApplication::processEvents();
        }
    }
    // Answers the password prompt of the main window whenever it shows.
    void AnswerPrompts(const std::string& password, bool cancel = false) {
        // Expand does not return while the main window waits for a password, so the reply has to
        // come from a timer running inside that wait. A new call replaces the earlier timer, and
        // with it the earlier way of answering.
        answerer_ = std::make_unique<QTimer>();
        answerer_->setInterval(10);
        QObject::connect(answerer_.get(), &QTimer::timeout, [password, cancel] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* prompt = qobject_cast<TFDBDlg*>(w);
                // A prompt that has sent its reply can stay visible for a moment, and the next
                // tick, 10 ms later, must not answer it twice.
                if (!prompt || !prompt->isVisible() || prompt->ReplySent()) continue;
                if (cancel) {
                    prompt->SBCancelClick();
                } else {
                    prompt->EPass->setText(QString::fromStdString(password));
                    prompt->SBOKClick();
                }
            }
        });
        answerer_->start();
    }
    // A message may be in the explorer's own log or already in the main window's pane, so both are
    // searched.
    bool LogHas(const std::string& text) {
        for (const std::string& l : Explorer()->Core().REMsg)
            if (l.find(text) != std::string::npos) return true;
        return PaneHas(*form_, text);
    }

    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<InstallFixture> install_;
    // Null until AnswerPrompts is called. It keeps answering until it is replaced or reset.
    std::unique_ptr<QTimer> answerer_;
};

TEST_F(ExplorerWindowTest, ServersSwitchPasswordsAndDatabases) {
    // ASEA and ASEB connect by themselves, while ASEP and ASEQ ask for a password. The four share
    // one group, so the tree gets a single root.
    Start({Source("ASEA", "SYBASE", "Y", "hosta"), Source("ASEB", "SYBASE", "Y", "hostb"),
           Source("ASEP", "SYBASE", "N", "hostp"), Source("ASEQ", "SYBASE", "N", "hostq")});
    EXPECT_EQ(Explorer()->TreeView1->topLevelItemCount(), 1);
    Expand({"SYBASE"});
    EXPECT_EQ(Children({"SYBASE"}), (Lines{"ASEA", "ASEB", "ASEP", "ASEQ"}));

    // The main window switches to the server the explorer opens.
    Expand({"SYBASE", "ASEA"});
    EXPECT_EQ(form_->CBDataSrc->currentText().toStdString(), "ASEA");
    EXPECT_EQ(Children({"SYBASE", "ASEA"}),
              (Lines{"Databases", "Devices", "Security", "Configuration", "ServerSummary"}));
    EXPECT_EQ(Explorer()->LUpTime->text().toStdString(), "UpTime: Days: 1,Hours: 2,Minutes: 3");

    Expand({"SYBASE", "ASEA", "Databases"});
    EXPECT_EQ(Children({"SYBASE", "ASEA", "Databases"}), (Lines{"master", "pubs2"}));
    EXPECT_EQ(Explorer()->SG1->Grid().Cells(1, 2), "pubs2");
    Expand({"SYBASE", "ASEA", "Databases", "pubs2"});
    // The switch to pubs2 is taken by the main window on its timer, so its combo box shows the
    // database after these rounds.
    Settle();
    EXPECT_EQ(form_->CBDatabase->currentText().toStdString(), "pubs2");

    // A folder of B while A is current lists on B.
    Expand({"SYBASE", "ASEB"});
    // Opening ASEB made it the current server. Going back to ASEA by hand sets up the case: the
    // folder opened next belongs to a server that is not the current one.
    form_->CBDataSrc->setCurrentText("ASEA");
    form_->CBDataSrcChange();
    Settle();
    ASSERT_EQ(FData->DsnKeySlot, "ASEA_DSN");
    // Clearing the log here means that the connection strings read below come from this expansion
    // alone.
    stub_->ClearLog();
    Expand({"SYBASE", "ASEB", "Databases"});
    const Lines conns = stub_->ConnectionStrings();
    ASSERT_FALSE(conns.empty());
    EXPECT_NE(conns.back().find("hostb"), std::string::npos) << conns.back();
    EXPECT_EQ(FData->DsnKeySlot, "ASEB_DSN");

    // A password typed in the prompt: the server opens.
    AnswerPrompts("pw");
    Expand({"SYBASE", "ASEP"});
    EXPECT_EQ(Children({"SYBASE", "ASEP"}).size(), 5u);
    EXPECT_EQ(FData->DsnKeySlot, "ASEP_DSN");

    // A cancelled prompt: the server keeps its placeholder.
    AnswerPrompts("", true);
    Expand({"SYBASE", "ASEQ"});
    EXPECT_EQ(Children({"SYBASE", "ASEQ"}), (Lines{"Done"}));
    // The cancelling timer must stop here, or it would also cancel a prompt of the steps below.
    answerer_.reset();
    EXPECT_TRUE(form_->isEnabled());

    // A switch nobody answers ends after the time-out with an error line.
    form_->SetTimer(false);
    Expand({"SYBASE", "ASEA", "Databases"});
    EXPECT_TRUE(LogHas("did not switch to ASEA in time")) << Explorer()->Core().REMsg.Text();
    form_->SetTimer(true);

    // Activation takes only the data-source notice from MMisc.
    FParams->MMisc = StringList{"FMain", "ASEQ", "SYBASE", "DEV", "sa"};
    Explorer()->FormActivate();
    EXPECT_EQ(FParams->MMisc.Count(), 5);
}

// The count under the grid belongs to the list shown: another server's expansion clears it. A
// folder whose first list was empty gets its nodes, and so its expander, from Refresh.
TEST_F(ExplorerWindowTest, TheCountFollowsTheListAndRefreshFillsAnEmptyFolder) {
    // Takes the two database rows out of the script but keeps the columns, so the server answers
    // with a valid list of no rows. If the text of the rows in kScript changes, find misses and
    // replace throws, which ends the test instead of letting it pass wrongly.
    std::string empty = kScript;
    const std::string rows = "  row master | 0 | 0\n  row pubs2 | 0 | 0\n";
    empty.replace(empty.find(rows), rows.size(), "");
    stub_->WriteScript(empty);
    Start({Source("ASEA", "SYBASE", "Y", "hosta"), Source("ASEB", "SYBASE", "Y", "hostb")});
    Expand({"SYBASE"});
    Expand({"SYBASE", "ASEA"});
    Expand({"SYBASE", "ASEA", "Databases"});
    // A missing folder would give no children either. The label with its count of 0 shows that the
    // list did run.
    EXPECT_TRUE(Children({"SYBASE", "ASEA", "Databases"}).empty());
    EXPECT_EQ(Explorer()->Label1->text().toStdString(), " Number Of Databases: 0 ");

    stub_->WriteScript(kScript);
    // The folder is still the current one, so Refresh repeats its list against the new script and
    // adds the nodes that the first run could not.
    Explorer()->SBRefreshClick();
    EXPECT_EQ(Children({"SYBASE", "ASEA", "Databases"}), (Lines{"master", "pubs2"}));
    EXPECT_EQ(Explorer()->Label1->text().toStdString(), " Number Of Databases: 2 ");
    // A second Refresh keeps the nodes it found rather than adding them again.
    Explorer()->SBRefreshClick();
    EXPECT_EQ(Children({"SYBASE", "ASEA", "Databases"}), (Lines{"master", "pubs2"}));

    Expand({"SYBASE", "ASEB"});
    EXPECT_EQ(Explorer()->Label1->text().toStdString().find("Number Of Databases"), std::string::npos)
        << Explorer()->Label1->text().toStdString();
}

TEST_F(ExplorerWindowTest, DownToATablesRowsAndBackForEachKind) {
    Start({Source("ASE1", "SYBASE", "Y", "hosta"), Source("MSS1", "SQLSERVER", "Y", "hostm", "2005"),
           Source("ORA1", "ORACLE", "Y", "hosto", "10.2")});
    // Makes a lister that needs no server: it puts one row into the first result list and draws
    // it. The word it stores as ListKind tells the menus what the rows are, and for "OTables" the
    // names are in upper case, as Oracle keeps them.
    auto tables = [](const std::string& word) {
        return [word](ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
            host.Context().ListKind = word;
            DbeResultList& list = host.ResultList(0);
            list.Clear();
            const bool ora = word == "OTables";
            list.sets.push_back(
                {{{"name"}, {"owner"}}, true, {{ora ? "EMP" : "emp", ora ? "APP" : "dbo"}}});
            host.FillResultGrid();
            // An owner node is added just for the folder itself, not for one owner's list, and not
            // while RebuildMark is set. The old children go first, so listing again does not
            // double them.
            if (owner.empty() && node && host.Marks().RebuildMark == 0) {
                host.ClearNodeChildren(node);
                host.AddNode(node, ora ? "APP" : "dbo", "objownero", "End");
            }
        };
    };
    RegisterLister("ShowTables", tables("Tables"));
    RegisterLister("ShowOraTables", tables("OTables"));
    // The path to a tables folder and the statement that opening its first row must send. Sybase
    // and SQL Server name database, owner and table, SQL Server with the table in brackets, while
    // Oracle names schema and table.
    struct Case {
        Lines path;
        std::string select;
    } cases[] = {
        {{"SYBASE", "ASE1", "Databases", "pubs2", "Tables"}, "select * from pubs2.dbo.emp"},
        {{"SQLSERVER", "MSS1", "Databases", "pubs2", "Tables"}, "select * from pubs2.dbo.[emp]"},
        // Oracle's driver refuses a closing ";" (ORA-00911).
        {{"ORACLE", "ORA1", "Databases", "ORCL", "Schema", "Tables"}, "select * from APP.EMP"},
    };
    for (const Case& c : cases) {
        // Opens each start of the path in turn, from the root down to the folder, because the
        // children of a node exist only after the node was expanded.
        for (size_t i = 1; i <= c.path.size(); ++i) Expand(Lines(c.path.begin(), c.path.begin() + i));
        TFDBExplore* e = Explorer();
        EXPECT_EQ(e->SG1->Grid().Cells(1, 1), c.path[0] == "ORACLE" ? "EMP" : "emp") << c.path[0];
        e->SG1->Model()->Flush();
        // The row is chosen twice, in the view and in the explorer's core, since calling the core
        // directly stands in for the click that would link the two.
        e->SG1->SetRow(1);
        e->Core().SG1SelectCell(1, 1);
        EXPECT_TRUE(e->Core().Menus().Enabled("Truncate1"));
        stub_->ClearLog();
        e->MenuItemClick("TBLOpen");
        Settle();
        auto* popup = qobject_cast<TFPopup*>(form_->MdiArea->currentSubWindow()->widget());
        ASSERT_NE(popup, nullptr) << c.path[0];
        popup->FormShow();
        // The explorer passes its request through the file popup9. It has to be gone by now, or
        // the next request would wait for it.
        EXPECT_FALSE(FileExists(install_->dir() + "/popup9"));
        popup->Timer1STimer();
        EXPECT_EQ(popup->LoadStatus, "DONE");
        // Cells takes the column first. Column 0 numbers the rows and row 0 holds the titles, so
        // column 2 of row 2 is the name in the second data row. The two rows and the titles make
        // the row count 3.
        EXPECT_EQ(popup->SG1->Grid().Cells(2, 2), "O'Brien") << c.path[0];
        EXPECT_EQ(popup->SG1->Grid().RowCount(), 3);
        const Lines statements = stub_->Statements();
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.back(), c.select);
        // Closing the popup gives the explorer back its place as the current window, and the next
        // kind relies on that when it looks for its own popup there.
        popup->SBCancelClick();
        Settle();
        EXPECT_EQ(form_->MdiArea->currentSubWindow()->widget(), e);
    }
}

// A right-click on a row nobody clicked first acts on that row; with no data row chosen the object
// actions are off, as the title row is no object.
TEST_F(ExplorerWindowTest, ARightClickChoosesTheRowUnderThePointer) {
    Start({Source("ASE1", "SYBASE", "Y", "hosta")});
    // Two rows are needed here: the second is the one clicked, so an action that falls back to the
    // first row would send "emp" and fail the test.
    RegisterLister("ShowTables", [](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
        host.Context().ListKind = "Tables";
        DbeResultList& list = host.ResultList(0);
        list.Clear();
        list.sets.push_back({{{"name"}, {"owner"}}, true, {{"emp", "dbo"}, {"sales", "dbo"}}});
        host.FillResultGrid();
    });
    const Lines path = {"SYBASE", "ASE1", "Databases", "pubs2", "Tables"};
    for (size_t i = 1; i <= path.size(); ++i) Expand(Lines(path.begin(), path.begin() + i));
    TFDBExplore* e = Explorer();
    ASSERT_EQ(e->SG1->Grid().Cells(1, 2), "sales");
    e->SG1->Model()->Flush();
    QMenu* menu = e->PopupMenus.at("ppobj");
    QAction* drop = e->MenuItems.at("dropobj");
    QAction* rename = e->MenuItems.at("renameobj");

    // The title row, where the pointer rests on no object.
    const QPoint onTitles(5, 2);
    int col = -1, row = -1;
    // Makes sure that the chosen point really lies on the title row, so that a change of the row
    // heights cannot turn this into a test of a data row.
    e->SG1->MouseToCell(onTitles.x(), onTitles.y(), col, row);
    ASSERT_EQ(row, 0);
    // The signal is emitted directly with a position. No left click came before it, so the handler
    // alone has to find the row and set the menu.
    emit e->SG1->customContextMenuRequested(onTitles);
    EXPECT_EQ(e->Core().Context().GridRow, 0);
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_FALSE(rename->isEnabled());
    menu->hide();

    // The model's index takes the row first, the reverse of Cells, so this is row 2, column 1, the
    // cell that holds "sales".
    const QPoint onSales = e->SG1->visualRect(e->SG1->model()->index(2, 1)).center();
    emit e->SG1->customContextMenuRequested(onSales);
    EXPECT_EQ(e->Core().Context().GridRow, 2);
    // Pictures are saved only when the variable is set. The checks do not depend on them.
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        form_->grab().save(QString(shots) + "/explorer-right-click.png");
        menu->grab().save(QString(shots) + "/explorer-right-click-menu.png");
    }
    // The right-click also has to replace the marked cells, because the object actions work on the
    // marked rows and not just on the current one.
    EXPECT_EQ(CollectSelectedRows(e->Core().Cells).Lines(), std::vector<std::string>{"2"});
    EXPECT_TRUE(drop->isEnabled());
    EXPECT_TRUE(rename->isEnabled());
    menu->hide();
    stub_->ClearLog();
    e->MenuItemClick("TBLOpen");
    Settle();
    auto* popup = qobject_cast<TFPopup*>(form_->MdiArea->currentSubWindow()->widget());
    ASSERT_NE(popup, nullptr);
    popup->FormShow();
    popup->Timer1STimer();
    const Lines statements = stub_->Statements();
    ASSERT_FALSE(statements.empty());
    // The name in the statement shows that the action used the row under the pointer, through to
    // the server.
    EXPECT_EQ(statements.back(), "select * from pubs2.dbo.sales");
    popup->SBCancelClick();
    Settle();
}

TEST_F(ExplorerWindowTest, AReplicationServerOpensToItsFoldersOnTheClient) {
    clientstandin::StandinFixture clients(R"([isql]
match admin version
result Version
row Replication Server/15.7.1/EBF 25405 SP206 rs1571sp206/Linux AMD64/Linux 2.6.18-194.el5 x86_64/1/OPT64
)");
    install_->WriteClientLocations({"", clientstandin::ToolPath("isql"), "", "", "", ""});
    Start({Source("REP1", "REPSYBASE", "Y", "hostr", "15.7")});
    Expand({"REPSYBASE"});
    Expand({"REPSYBASE", "REP1"});
    EXPECT_EQ(FData->DsnKeySlot, "REP1_DSN");
    // The folders come from the explorer itself, so their number is the same with or without an
    // implementation behind them.
    ASSERT_EQ(Children({"REPSYBASE", "REP1"}).size(), 21u);
    EXPECT_EQ(Children({"REPSYBASE", "REP1"})[13], "Queues");
    // The main window read the version through the client.
    ASSERT_FALSE(clients.Log().empty());
    EXPECT_EQ(clients.Log().front().tool, "isql");
    // Without the Replication Server folders the folders say so and stay inert.
    Expand({"REPSYBASE", "REP1", "Queues"});
    EXPECT_TRUE(LogHas("Info: the Replication Server folder Queues is not available"));
    // "Done" is the placeholder that gives an unopened node its expander. Keeping it means the
    // folder can be tried again.
    EXPECT_EQ(Children({"REPSYBASE", "REP1", "Queues"}), (Lines{"Done"}));
}

// Replication Server folders as their implementation will reach them: the RSSD found by the folders,
// its up-time and every list through the client (here the stand-in isql).
class ClientReplicationFolders : public ReplicationFolders {
  public:
    // Gives the RSSD's server and login, which differ from those of the Replication Server itself.
    // The test below can therefore tell from the arguments and the password which of the two a run
    // went to.
    bool ConnectRssd(ExplorerHost& host) override {
        ExplorerContext& c = host.Context();
        c.RssdServer = "RSSD1";
        c.RssdLogin = "rssd_maint";
        c.RssdPassword = "rpw";
        c.RssdDatabase = "rs1_rssd";
        return true;
    }
    // Puts the folder's command into the SQL buffer, runs it through the client and draws the
    // result. The names left in SubItemList become the nodes below the folder, and the item that
    // was opened comes back in RsSubItem on the next call.
    void ShowRsFolder(ExplorerHost& host, const std::string& folder, const std::string& mode) override {
        // Recorded before anything runs, as folder, mode and item. For a folder without an item
        // the entry ends in a slash.
        shown.push_back(folder + "/" + mode + "/" + host.Context().RsSubItem);
        host.SqlBuffer().Clear();
        const std::string& item = host.Context().RsSubItem;
        if (folder == "Queues") host.SqlBuffer().Add("admin who, sqm");
        if (folder == "Replication Definitions")
            host.SqlBuffer().Add(item.empty() ? "rs_helprep" : "rs_helprep " + item);
        host.SqlBuffer().Add("go");
        host.Marks().ColumnTitleMode = 1;
        host.OpenOCQry("", 0);
        host.Context().ListKind = "R" + folder;
        host.FillClientResultGrid();
        // Cleared on each call, so that names from an earlier folder do not become nodes of this
        // one. It is filled only when the folder itself is listed, from row 1 on, as row 0 holds
        // the titles.
        host.SubItemList().Clear();
        if (folder == "Replication Definitions" && item.empty())
            for (int r = 1; r < host.Grid().RowCount(); ++r)
                host.SubItemList().Add(host.Grid().Cells(1, r));
    }
    std::vector<std::string> shown;
};

TEST_F(ExplorerWindowTest, AReplicationServerListsItsFoldersThroughItsClient) {
    clientstandin::StandinFixture clients(R"([isql]
match admin version
result Version
row Replication Server/15.7.1/EBF 25405 SP206 rs1571sp206/Linux AMD64/Linux 2.6.18-194.el5 x86_64/1/OPT64
[isql]
match rs_lastcommit
result UpTime
row Days:2,Hours:3,Minutes:4
[isql]
match admin who, sqm
result Spid State Info
row 12 | Awaiting Message | 101:0 RDS.rdb
row 13 | Awaiting Message | 102:1 PDS.pdb
[isql]
match rs_helprep titles_rd
result Name PrimaryTable
row titles_rd | titles
[isql]
match rs_helprep
result Name PrimaryTable
row titles_rd | titles
row authors_rd | authors
)");
    install_->WriteClientLocations({"", clientstandin::ToolPath("isql"), "", "", "", ""});
    // Shared, so that the test can still read the recorded calls after handing the folders to the
    // explorer.
    auto folders = std::make_shared<ClientReplicationFolders>();
    SetReplicationFolders(folders);
    Start({Source("REP1", "REPSYBASE", "Y", "hostr", "15.7")});
    Expand({"REPSYBASE"});
    Expand({"REPSYBASE", "REP1"});
    ASSERT_EQ(Children({"REPSYBASE", "REP1"}).size(), 21u);
    // The up-time comes from the RSSD, with the RSSD's login.
    EXPECT_EQ(Explorer()->LUpTime->text().toStdString().substr(0, 32), "UpTime: Days:2,Hours:3,Minutes:4");
    // Finds the first client run with the text in one of its files, as the commands reach isql in
    // a file. When none matches, the empty record makes the check of the tool or its arguments
    // fail.
    auto runOf = [&](const std::string& text) {
        for (const clientstandin::LogRecord& run : clients.Log())
            for (const auto& [file, lines] : run.files)
                for (const std::string& line : lines)
                    if (line.find(text) != std::string::npos) return run;
        return clientstandin::LogRecord{};
    };
    const clientstandin::LogRecord upTime = runOf("rs_lastcommit");
    EXPECT_EQ(upTime.tool, "isql");
    EXPECT_NE(std::find(upTime.args.begin(), upTime.args.end(), "-SRSSD1"), upTime.args.end());
    // The password is the one line on the client's standard input. Comparing the whole list also
    // shows that nothing else was sent there.
    EXPECT_EQ(upTime.stdinLines, (Lines{"rpw"}));

    Expand({"REPSYBASE", "REP1", "Queues"});
    // A reference to the live grid, not a copy: the checks further down read the later lists
    // through it.
    const StringGrid& grid = Explorer()->SG1->Grid();
    // The client's frame leaves an empty column after the last.
    EXPECT_EQ(grid.Rows(0), (Lines{"Sr#", "Spid", "State", "Info", ""}));
    EXPECT_EQ(grid.Rows(2), (Lines{"2", "13", "Awaiting Message", "102:1 PDS.pdb", ""}));
    const clientstandin::LogRecord queues = runOf("admin who, sqm");
    // The queues run on the Replication Server under its registered server name and password,
    // unlike the up-time above, which went to the RSSD.
    EXPECT_NE(std::find(queues.args.begin(), queues.args.end(), "-SREP1SRV"), queues.args.end());
    EXPECT_EQ(queues.stdinLines, (Lines{"pw"}));

    // A folder with items: its items become nodes, in order, and an item lists its own detail.
    Expand({"REPSYBASE", "REP1", "Replication Definitions"});
    // The client reported titles_rd before authors_rd. The nodes come out sorted by name.
    EXPECT_EQ(Children({"REPSYBASE", "REP1", "Replication Definitions"}),
              (Lines{"authors_rd", "titles_rd"}));
    Expand({"REPSYBASE", "REP1", "Replication Definitions", "titles_rd"});
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(2, 1), "titles");
    // Three calls for three expansions: opening the item ran its own detail and did not list the
    // folder again.
    EXPECT_EQ(folders->shown, (Lines{"Queues/Show/", "Replication Definitions/Show/",
                                     "Replication Definitions/Show/titles_rd"}));
    // The password never reaches the log or the pane.
    EXPECT_FALSE(LogHas("rpw"));
}

TEST_F(ExplorerWindowTest, InputWhileASwitchOrARunIsPendingIsIgnored) {
    // Before the script's catch-all rule.
    stub_->WriteScript("match prefix select hold\n  hold " + install_->dir() +
                       "/go.flag\n  columns a INT\n  row 1\nend\n" + kScript);
    Start({Source("ASEA", "SYBASE", "Y", "hosta"), Source("ASEB", "SYBASE", "Y", "hostb")});
    // Counters for the lister and the extractor. They show whether an ignored action ran after
    // all.
    int listed = 0, extracted = 0;
    // Sends a statement that the stub holds back until go.flag exists, so the explorer stays in
    // the middle of a run for as long as the test wants.
    RegisterLister("ShowLogins", [&](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
        ++listed;
        host.SqlBuffer().Clear();
        host.SqlBuffer().Add("select hold");
        host.RunDbeOdbcQuery("", 0);
        host.Context().ListKind = "Logins";
        host.FillResultGrid();
    });
    RegisterExtractor("SYB", [&](ExplorerHost&, int, StringList& script) {
        ++extracted;
        script.Add("-- extracted");
    });
    Expand({"SYBASE"});
    Expand({"SYBASE", "ASEA"});
    Expand({"SYBASE", "ASEA", "Databases"});
    TFDBExplore* e = Explorer();
    // Kept to show later that the database list has the same length after the tree was rebuilt.
    const int databases = e->SG1->Grid().RowCount();
    // A row is chosen and marked beforehand, so that Extract1 and dropdb have an object to work
    // on. Otherwise their doing nothing would prove little.
    e->Core().SG1SelectCell(1, 1);
    e->Core().Cells.AddCell(1, 1);
    EXPECT_EQ(Children({"SYBASE", "ASEA", "Security"}), (Lines{"Done"}));

    // Everything the user can do to the explorer, tried while it waits.
    struct Tries {
        bool enabled = true;
        int popups = 0;
    };
    // Called from a timer while the explorer waits inside Expand. It calls the handlers directly,
    // because disabled controls would stop real input but not a call, and the handlers have to
    // refuse by themselves as well.
    auto tryEverything = [&](Tries& t) {
        t.enabled = e->TreeView1->isEnabled() || e->SG1->isEnabled() || e->SBRefresh->isEnabled();
        e->TreeView1Expanding(Item({"SYBASE", "ASEA", "Security"}));
        e->SBRefreshClick();
        e->SBExtractClick();
        e->MenuItemClick("dropdb");
        e->MenuItemClick("Extract1");
        e->DBETV1Click();
        // A request to the main window would show up as this file, so its absence means dropdb was
        // not passed on.
        t.popups = FileExists(install_->dir() + "/popup9") ? 1 : 0;
        // The data sources changed meanwhile: the tree is rebuilt once the running expansion is over.
        FParams->MMisc = StringList{"redsn91.txt"};
        e->FormActivate();
        EXPECT_EQ(FParams->MMisc.Count(), 1);
    };

    // A switch the main window has not answered yet.
    Tries during;
    // The main window cannot answer the switch while its timer is off. After 50 ms the attempts
    // are made from within the wait, and turning the timer on again lets the switch go through.
    form_->SetTimer(false);
    QTimer::singleShot(50, [&] {
        tryEverything(during);
        form_->SetTimer(true);
    });
    Expand({"SYBASE", "ASEB"});
    EXPECT_FALSE(during.enabled);
    EXPECT_EQ(during.popups, 0);
    EXPECT_EQ(extracted, 0);
    EXPECT_EQ(listed, 0);
    // The caption is unchanged, so the click on DBETV1 did not change the order of the tree.
    EXPECT_EQ(e->Core().Menus().Caption("DBETV1"), "OrderByEnv");
    // The expansion went on undisturbed, then the rebuild that waited came: roots only.
    EXPECT_EQ(FData->DsnKeySlot, "ASEB_DSN");
    EXPECT_EQ(FParams->MMisc.Count(), 0);
    // The rebuilt root holds just its placeholder, so the branches have to be opened again before
    // the second half.
    EXPECT_EQ(Children({"SYBASE"}), (Lines{"Done"}));
    EXPECT_TRUE(e->TreeView1->isEnabled());
    Settle();

    // A run the server has not answered yet.
    Expand({"SYBASE"});
    Expand({"SYBASE", "ASEA"});
    Expand({"SYBASE", "ASEA", "Databases"});
    ASSERT_EQ(e->SG1->Grid().RowCount(), databases);
    e->Core().SG1SelectCell(1, 1);
    e->Core().Cells.AddCell(1, 1);
    Expand({"SYBASE", "ASEA", "Security"});
    Tries running;
    // The flag is written after the attempts, so the query cannot end before they were made.
    QTimer::singleShot(50, [&] {
        tryEverything(running);
        WriteTextLines(install_->dir() + "/go.flag", {"go"});
    });
    Expand({"SYBASE", "ASEA", "Security", "Logins"});
    // One call, from the expansion itself. The Refresh tried during the run did not start a second
    // list.
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(running.enabled);
    EXPECT_EQ(running.popups, 0);
    EXPECT_EQ(extracted, 0);
    EXPECT_EQ(e->Core().Context().ListKind, "Logins");
    EXPECT_EQ(Children({"SYBASE"}), (Lines{"Done"}));
    // Once it is over, input counts again.
    e->Core().Cells.AddCell(1, 1);
    e->MenuItemClick("Extract1");
    EXPECT_EQ(extracted, 1);
}

// The registered object lists in the shown window: a tables folder with its owner nodes, the owner
// node, the column view with its detail lines and the database list with its state nodes.
const std::string kListsScript = R"(
match regex @@version
  columns VARCHAR(190)
  row Adaptive Server Enterprise/15.0.3/EBF
end
match regex ^select 'DBName'=name
  columns VARCHAR(30) | INT | INT
  row master | 0 | 0
  row pubs2 | 0 | 0
  row sales | 4096 | 0
end
match regex d.name ='sales'
  columns VARCHAR(60) | VARCHAR(60)
  row sales | for load (recover)
end
match regex ^select \* from tempdb..kvotemp2_w1
  columns dbname VARCHAR(30) | dbstatus VARCHAR(20)
  row master | online
  row pubs2 | online
  row sales | For Load
end
match regex ^select tablename,owner,crdate,lockscheme,rowscount,segment,tbltype from tempdb..temp_index_w1
  columns tablename VARCHAR(40) | owner VARCHAR(30)
  row titles | dbo
  row notes | guest
end
match regex ^select distinct user_name\(o.uid\)
  columns VARCHAR(30)
  row dbo
  row guest
end
match regex ^select 'column'=
  columns column VARCHAR(30) | datatype CHAR(30) | length INT | prec INT | scale INT | nulltype INT | identity INT | default VARCHAR(30) | rule VARCHAR(30) | colid INT
  row title_id | varchar | 6 | \N | \N | 0 | 0 | \N | \N | 1
  row price | money | 8 | \N | \N | 8 | 0 | \N | \N | 2
end
match regex ^select sum\(c.length\)
  columns INT
  row 14
end
match regex ^select distinct 'ins-trig'
  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)
  row titles_ins | | 
end
match any
end
)";

TEST_F(ExplorerWindowTest, ObjectListsExpandListAndShowTheColumnView) {
    stub_->WriteScript(kListsScript);
    // The suffix becomes part of the names of the work tables, and the script's rules expect "w1",
    // as in temp_index_w1. It is set before any list runs, so that the statements match.
    SetListWorkSuffix("w1");
    RegisterObjectLists();
    Start({Source("ASE1", "SYBASE", "Y", "hosta", "15.0"), Source("ASE2", "SYBASE", "Y", "hostb", "15.0")});
    // Qt calls a widget visible only when its parents are shown too, so the checks of ListBox2
    // need the main window on screen.
    form_->show();
    QApplication::processEvents();
    TFDBExplore* e = Explorer();
    ASSERT_TRUE(e->isVisible());
    const Lines tables = {"SYBASE", "ASE1", "Databases", "pubs2", "Tables"};
    for (size_t i = 1; i <= tables.size(); ++i) Expand(Lines(tables.begin(), tables.begin() + i));
    EXPECT_EQ(Children(tables), (Lines{"dbo", "guest"}));
    EXPECT_EQ(e->Label1->text().toStdString(), " Number Of Tables: 2 ");
    EXPECT_EQ(e->SG1->Grid().Cells(1, 1), "titles");
    // Again, with the folder's owner nodes replaced under the current item, and down to an owner.
    Expand(tables);
    Lines owner = tables;
    owner.push_back("guest");
    Expand(owner);
    EXPECT_EQ(Children(owner), (Lines{"End"}));
    // Leaves for the other server and comes back, so the tables folder is listed again after a
    // switch and must show the same owners, without doubles.
    Expand({"SYBASE", "ASE2"});
    Expand({"SYBASE", "ASE2", "Databases"});
    Expand(tables);
    EXPECT_EQ(Children(tables), (Lines{"dbo", "guest"}));
    ASSERT_EQ(Children({"SYBASE", "ASE1", "Databases"}), (Lines{"master", "pubs2", "sales"}));

    // The column view: ListView1 with its widths, the detail lines below it; a double-click goes back.
    e->SG1->Model()->Flush();
    e->SG1->SetRow(1);
    e->Core().SG1SelectCell(1, 1);
    // Emitted by hand, as the signal carries no position: the row chosen just before decides which
    // table is shown.
    emit e->SG1->DblClick();
    EXPECT_EQ(e->Pages->currentWidget(), e->ListView1);
    ASSERT_EQ(e->ListView1->columnCount(), 10);
    EXPECT_EQ(e->ListView1->headerItem()->text(0).toStdString(), "Sr");
    EXPECT_EQ(e->ListView1->columnWidth(0), 26);
    EXPECT_EQ(e->ListView1->columnWidth(1), 86);
    EXPECT_EQ(e->ListView1->columnWidth(2), 88);
    ASSERT_EQ(e->ListView1->topLevelItemCount(), 2);
    // Counting from the running number in column 0, column 6 is the null type. The script gives 8
    // for price, the second row, and the view shows that as the word "NULL".
    EXPECT_EQ(e->ListView1->topLevelItem(1)->text(6).toStdString(), "NULL");
    EXPECT_TRUE(e->ListBox2->isVisible());
    ASSERT_GE(e->ListBox2->count(), 3);
    EXPECT_EQ(e->ListBox2->item(0)->text().toStdString(), "Table: dbo.titles");
    EXPECT_EQ(e->ListBox2->item(1)->text().toStdString(), "Record Length: 14");
    // The script's row has one trigger name and two empty ones. The empty ones keep their
    // separators, which is why the line ends in spaces.
    EXPECT_EQ(e->ListBox2->item(2)->text().toStdString(), "ins-trig: titles_ins   ");
    // Going back has to hide the detail lines and empty them, or the next table's lines would
    // follow those of this one.
    e->ListView1->itemDoubleClicked(e->ListView1->topLevelItem(0), 0);
    EXPECT_EQ(e->Pages->currentWidget(), e->SG1);
    EXPECT_FALSE(e->ListBox2->isVisible());
    EXPECT_EQ(e->ListBox2->count(), 0);
}

// ---------------------------------------------------------------- cancels and the workbench's close

class ExplorerRunTest : public ExplorerWindowTest {
  protected:
    // The logins list runs a statement the server answers only once the gate file exists, and
    // never answers its cancel.
    void HeldLogins() {
        // Set here and not in SetUp, so that an empty gate_ tells TearDown that no statement was
        // held.
        gate_ = install_->dir() + "/go.flag";
        stub_->WriteScript("match prefix select hold\n  hold " + gate_ + "\n  columns a INT\n  row 1\nend\n" +
                           kScript);
        Start({Source("ASEA", "SYBASE", "Y", "hosta")});
        // The lister blocks in RunDbeOdbcQuery until the run is answered, cancelled or abandoned,
        // and counts its calls before that.
        RegisterLister("ShowLogins", [this](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
            ++listed_;
            host.SqlBuffer().Clear();
            host.SqlBuffer().Add("select hold");
            host.RunDbeOdbcQuery("", 0);
            host.Context().ListKind = "Logins";
            host.FillResultGrid();
        });
        // Stops one step above Logins. The test opens that folder itself, after it has arranged
        // what shall happen during the run.
        Expand({"SYBASE"});
        Expand({"SYBASE", "ASEA"});
        Expand({"SYBASE", "ASEA", "Security"});
    }
    void ExitWhile(int afterMs) {
        // The close has to be arranged before the call that blocks, since it runs from the event
        // loop inside that wait. QuitWithoutAsking keeps a question from holding up the exit.
        QTimer::singleShot(afterMs, [this] {
            form_->QuitWithoutAsking = true;
            form_->CloseApplication();
        });
    }
    void TearDown() override {
        // An abandoned run still has a worker thread waiting for the gate. It is opened first,
        // then the threads are awaited, and after that the base class removes the stub and the
        // directory they use. In another order the wait would run out or a thread would lose its
        // files.
        if (!gate_.empty()) WriteTextLines(gate_, {"go"});
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(10)));
        SetModuleWindowsClosing(false);
        ExplorerWindowTest::TearDown();
    }
    bool SpinUntil(const std::function<bool()>& done) {
        // The number of rounds is limited, so a window that never goes away fails the test instead
        // of hanging it. processEvents leaves deferred deletes alone when called like this, so
        // they are sent separately, and without that a closed window would not be destroyed.
        for (int i = 0; i < 1000 && !done(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }
    std::string gate_;
    int listed_ = 0;
};

TEST_F(ExplorerRunTest, ACancelTheServerNeverAnswersEndsTheRunAfterItsGrace) {
    HeldLogins();
    TFDBExplore* e = Explorer();
    // A short grace keeps the test quick: the stub does not answer the cancel, so the run lasts at
    // least this long after it.
    e->Core().SetCancelGrace(std::chrono::milliseconds(300));
    // Arranged before Expand, which does not return during the run. The cancel waits until the
    // held statement has reached the server, so it meets a running query and not one still being
    // prepared.
    WhenReady(
        e,
        [this] {
            const Lines sent = stub_->Statements();
            return !sent.empty() && sent.back().rfind("select hold", 0) == 0;
        },
        [e] { e->Core().RequestCancel(); });
    Expand({"SYBASE", "ASEA", "Security", "Logins"});
    EXPECT_EQ(listed_, 1);
    EXPECT_TRUE(LogHas("the server did not answer the cancel; the run was abandoned with its connection"))
        << e->Core().REMsg.Text();
    EXPECT_FALSE(e->Core().Waiting());
    EXPECT_TRUE(e->TreeView1->isEnabled());
    // The explorer takes the next request at once.
    e->MenuItemClick("Extract1");
    EXPECT_FALSE(e->RunActive());
}

TEST_F(ExplorerRunTest, TheWorkbenchsCloseDuringARunEndsTheWaitAndThenTheExplorer) {
    HeldLogins();
    // A QPointer turns null when its object is destroyed, so it can be tested safely after the
    // window has gone, and it tells a deleted window from a hidden one.
    QPointer<TFDBExplore> e = Explorer();
    ExitWhile(200);
    Expand({"SYBASE", "ASEA", "Security", "Logins"});
    // The gate is still closed here, so the explorer cannot have ended because the server
    // answered.
    ASSERT_TRUE(SpinUntil([&e] { return e.isNull(); }));
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
}

TEST_F(ExplorerRunTest, TheWorkbenchsCloseDuringAHandOffWaitEndsTheWaitAndThenTheExplorer) {
    HeldLogins();
    Expand({"SYBASE", "ASEA", "Databases"});
    QPointer<TFDBExplore> e = Explorer();
    // Marks the first database, so that dropdb has an object and gets as far as the hand-off.
    e->Core().SG1SelectCell(1, 1);
    e->Core().Cells.AddCell(1, 1);
    // The previous request has not been taken: the next one waits for it.
    ASSERT_TRUE(WriteTextLines(install_->dir() + "/popup9", {"earlier"}).ok());
    // With its timer off the main window does not take the earlier request, so dropdb is sure to
    // be waiting when the close comes after 200 ms.
    form_->SetTimer(false);
    ExitWhile(200);
    e->MenuItemClick("dropdb");
    ASSERT_TRUE(SpinUntil([&e] { return e.isNull(); }));
    // The request that waited was dropped, not written over the earlier one (which the exit's
    // clean-up may have removed).
    Lines earlier;
    // A missing file is accepted. If it is still there, it must hold the earlier request
    // unchanged.
    if (ReadTextLines(install_->dir() + "/popup9", earlier).ok()) EXPECT_EQ(earlier, (Lines{"earlier"}));
}

TEST_F(ExplorerWindowTest, TheUsersCloseIsRefused) {
    Start({Source("ASE1", "SYBASE", "Y", "hosta")});
    QMdiSubWindow* sub = form_->MdiArea->subWindowList().front();
    // close() returns false when the window refuses the close event, so the subwindow stays open
    // along with the explorer in it.
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(dialogs_.Messages().back(), "DBExplore can not be closed ...");
    EXPECT_NE(Explorer(), nullptr);
}

}  // namespace
