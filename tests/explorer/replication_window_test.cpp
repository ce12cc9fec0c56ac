// The Replication Server folders in the real explorer window on the offscreen platform: a real
// install directory and repository, the isql stand-in as the Replication Server, the stub ODBC driver
// as its RSSD. With VELMORA_SCREENSHOT set, the window is saved there as a picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTreeWidget>
#include <cstdlib>

#include "common/session/sessionrecord.h"
#include "configuration/confdlg.h"
#include "explorer/dbexplore.h"
#include "explorer/replication.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/standins.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/ui/stringgridview.h"
#include "tests/explorer/rssdanswers.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/mainwindow/installfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kRssd =
    SubscriptionRuleAnswer("sub1", {"sub1 | rd_titles | titles | titles | DS1 | db1 | 0 | \\N | \\N | \\N "
                                    "| \\N | \\N | \\N | \\N | 0 | No"}) +
    SubscriptionRuleAnswer("sub2", {"sub2 | rd_authors | authors | authors | DS1 | db1 | 2 | \\N | \\N | "
                                    "\\N | \\N | \\N | \\N | \\N | 0 | No"}) +
    R"(
match regex rssd1\.\.rs_subscriptions s,
  columns subname VARCHAR | username VARCHAR | repdef VARCHAR | table VARCHAR | RDS VARCHAR | RDB VARCHAR
  row sub1 | dbo | rd_titles | titles | DS1 | db1
  row sub2 | dbo | rd_authors | authors | DS1 | db1
end
match any
end
)";

const char* kClients = R"(
[isql]
match admin version
result Version
row Replication Server/15.7.1/EBF 25405 SP206 rs1571sp206/Linux AMD64/OPT64

[isql]
match admin rssd_name
| ^SRV1   ^rssd1   ^

[isql]
match into #xx
result ConfigName DefaultValue ConfigValue RunValue comments
row batch_sz | 256 | 512 | 512 | size
)";

RegisteredSource Source(const std::string& name, const std::string& server, const std::string& group,
                        const std::string& password, const std::string& host) {
    return {server, name, "sa", password, "DEV", "Y", "N", "NN", group, "15.7", host, "5000"};
}

class ReplicationWindowTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        RegisterModuleKind(kDBExploreKind, CreateDBExplore);
        RegisterModuleKind(kConfDlgKind, CreateConfDlg);
        InstallReplicationFolders();
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        stub_ =
            std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Adaptive Server Enterprise"});
        stub_->WriteScript(kRssd);
        clients_ = std::make_unique<clientstandin::StandinFixture>(kClients);
        install_ = std::make_unique<InstallFixture>();
        install_->RegisterPath(install_->dir());
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("SwitchTimeout", "3").ok());
        install_->WriteClientLocations({"", clientstandin::ToolPath("isql"), "", "", "", ""});
        SetModuleWindowsClosing(false);
    }
    void TearDown() override {
        form_.reset();
        install_.reset();
        clients_.reset();
        stub_.reset();
        SetReplicationFolders(nullptr);
        ResetExtractors();
        MainFormFixture::TearDown();
    }
    TFDBExplore* Explorer() { return qobject_cast<TFDBExplore*>(form_->FDBExplore.data()); }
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
    void Expand(const Lines& path) {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.back();
        Explorer()->TreeView1Expanding(item);
        QApplication::processEvents();
    }
    void Screenshot(const std::string& name) {
        const char* dir = std::getenv("VELMORA_SCREENSHOT");
        if (!dir || !*dir) return;
        form_->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<clientstandin::StandinFixture> clients_;
    std::unique_ptr<InstallFixture> install_;
};

TEST_F(ReplicationWindowTest, AReplicationServerShowsItsFoldersExtractsAndDrops) {
    install_->MakeRepository({Source("REP1", "REP1SRV", "REPSYBASE", "reppw", "hostr"),
                              Source("SRV1", "SRV1SRV", "SYBASE", "rssdpw", "hosts")});
    ASSERT_TRUE(form_->FormShow());
    ASSERT_NE(Explorer(), nullptr);
    Explorer()->Timer30Timer();
    FData->AseDriverSlot = "Adaptive Server Enterprise";
    Expand({"REPSYBASE"});
    Expand({"REPSYBASE", "REP1"});
    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    ExplorerCore& core = Explorer()->Core();
    EXPECT_EQ(FData->RssdDataServerSlot, "SRV1SRV");
    EXPECT_EQ(Explorer()->SG1->Grid().Cells(1, 2), "sub2");
    EXPECT_EQ(core.CountLabel(), " Number Of Subscriptions: 2 ");
    Screenshot("replication-subscriptions");

    // Extract two rows into the memo.
    core.Cells.AddCell(1, 1);
    core.Cells.AddCell(1, 2);
    core.ShowInWindow = true;
    core.SBExtractClick();
    QApplication::processEvents();
    EXPECT_EQ(core.Memo1.Lines(),
              (Lines{"create subscription sub1", "for rd_titles", "with replicate at DS1.db1", "go",
                     "define subscription sub2", "for rd_authors", "with replicate at DS1.db1", "go"}));
    Screenshot("replication-extract");

    // A drop is confirmed first, naming the server.
    core.Memo1DblClick();
    dialogs_.Answer(DialogAnswer::No());
    core.rDropObjClick(1);
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, "execute query?");
    EXPECT_NE(asked.back().text.find("On REP1SRV:\ndrop subscription sub1 for rd_titles"),
              std::string::npos);

    // The Configuration item hands the parameter to the dialog; the request is private.
    Expand({"REPSYBASE", "REP1", "Configuration"});
    EXPECT_EQ(Explorer()->SG1->Grid().Cells(1, 1), "batch_sz");
    core.Cells.ClearCells();
    core.Cells.AddCell(1, 1);
    core.rDropObjClick(1);
    struct stat st {};
    ASSERT_EQ(::stat((install_->dir() + "/confval9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TFConfDlg* dialog = nullptr;
    for (int i = 0; i < 50 && !dialog; ++i) {
        form_->Timer1Timer();
        QApplication::processEvents();
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFConfDlg*>(sub->widget())) dialog = w;
    }
    ASSERT_NE(dialog, nullptr);
    // The form stays hidden here; the dialog reads its request on its show event.
    QShowEvent show;
    QApplication::sendEvent(dialog, &show);
    EXPECT_EQ(dialog->EParam->text().toStdString(), "batch_sz");
    EXPECT_EQ(dialog->Request().database, "rssd1");
    EXPECT_EQ(dialog->Memo1->toPlainText().toStdString().find("rssdpw"), std::string::npos);
    EXPECT_FALSE(FileExists(install_->dir() + "/confval9"));
    Screenshot("replication-configuration");
}

}  // namespace
