// The Replication Server administration window in the real main window on the offscreen platform,
// the isql stand-in playing the Replication Server, its RSSD and the primary server: each page from
// its drop-downs to generated commands and a Run, the lookups that stop on an unregistered server,
// and a close during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <tuple>

#include "admin/replication/srdbadmin.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/process.h"
#include "platform/process/workers.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;

// The titles of the RSSD's answer to a table replication definition's read.
const char* const kDefinitionTitles =
    "result ds db obj pown ptab rown dtab col key:n type len:n min:n sb:n sbc:n ric:n udd:n srch:n rcol "
    "nul:n";

const char* const kClients = R"(
[isql]
match admin rssd_name
| ^SRV1   ^rssd1   ^

[isql]
match o.objname ='rd_cust'
result ds db obj pown ptab rown dtab col key:n type len:n min:n sb:n sbc:n ric:n udd:n srch:n rcol nul:n
row PDS | pdb | rd_cust | dbo | cust | dbo | cust | id | 1 | int | 4 | 4 | 0 | 0 | 0 | 0 | 0 | NULL | 0
row PDS|pdb|rd_cust|dbo|cust|dbo|cust|name|0|varchar|30|4|0|0|0|0|0|=name|0

[isql]
match from rs_objects o, rs_databases d,rs_sites s
match s.name = 'REP1'
result objname crdate primary_table replicate_table dsname dbname
row rd_ord | Dec 1 2026 | ord | ord | PDS | pdb
row rd_cust | Dec 1 2026 | cust | cust | PDS | pdb
row rd_cust | Dec 2 2026 | cust | cust | PDS | pdb

[isql]
match from rs_publications
result pubname dsname dbname create_date status
row pub1 | PDS | db1 | Dec 1 2026 | Valid
row pub2 | PDS | db2 | Dec 1 2026 | Valid
row pub3 | PDS2 | db3 | Dec 1 2026 | Valid

[isql]
match s.subname = 's1'
result subname RDS RDB username table repdef PDS PDB PRS type method TruncTable status
row s1 | RDS | rdb | sa | cust | rd_cust | PDS | pdb | REP1 | table | bulk | Yes | valid

[isql]
match s.subname = 's2'
result subname RDS RDB username table repdef PDS PDB PRS type method TruncTable status
row s2 | RDS | rdb2 | sa | ord | rd_ord | PDS | pdb | REP1 | table | bulk | No | valid

[isql]
match from rs_subscriptions s, rs_objects o,
result subname RDS RDB username repdef table PDS PDB PRS created type recovery method A/C Trunc status
row s1 | RDS | rdb | sa | rd_cust | cust | PDS | pdb | REP1 | Dec 1 | table | ok | bulk | 0 | Yes | valid
row s2 | RDS | rdb2 | sa | rd_ord | ord | PDS | pdb | REP1 | Dec 1 | table | ok | bulk | 0 | No | valid
row s1 | RDS | rdb | sa | rd_cust | cust | PDS | pdb | REP1 | Dec 2 | table | ok | bulk | 0 | Yes | valid

[isql]
match rs_subscriptions A,rs_dbreps B
msg 208 16 1 rs_subscriptions not found.

[isql]
match from rs_dbreps r,rs_sites i,rs_databases d
result dbrepname dsname dbname requestdate
row dbr2 | PDS | pdb | Dec 1
row dbr1 | PDS | pdb | Dec 1

[isql]
match select name from sysobjects where type = 'U'
password dspw
result name
row t1
row t3

[isql]
match owner_on
password dspw
result name type c3
row p1 | P | owner_off
row t1 | U | owner_on
row t3 | U | owner_off

[isql]
match order by 3
result dsname dbname objname
row PDS | pdb | rd_a
row PDS | pdb | rd_b

[isql]
match select distinct user_name(uid)name
password dspw
result name
row dbo

[isql]
match r.dbrepname = 'dbr1'
result dbrepname dsname dbname name isddl:n isfunc:n istran:n issys:n istbl:n type
row dbr1 | PDS | pdb | t1 | 0 | 0 | 0 | 0 | 1 | T
row dbr1 | PDS | pdb | t2 | 0 | 0 | 0 | 0 | 1 | T

[isql]
match From syscolumns a
password dspw
result column datatype length:n prec:n scale:n colid:n
row id | int | 4 | 10 | 0 | 1
row name | varchar | 40 | 0 | 0 | 2
row added | char | 2 | 0 | 0 | 3

[isql]
match select name from sysobjects where type in ('U')
password dspw
result name
row cust
row ord

[isql]
match from syskeys
match o.name = 'ord'
password dspw
result k1 k2 k3 k4 k5 k6 k7 k8

[isql]
match from syskeys
password dspw
result k1 k2 k3 k4 k5 k6 k7 k8
row =id | NULL | NULL | NULL | NULL | NULL | NULL | NULL

[isql]
match from sysindexes
password dspw
result indid:n
row 2

[isql]
match index_col(
password dspw
result c1
row =name
result c1
row NULL

[isql]
match select name from sysdatabases
password dspw
result name
row master
row pdb
row rdb

[isql]
match alter replication definition
| Replication definition 'rd_cust' is altered.

[isql]
match alter database replication definition
| Database replication definition 'dbr1' is altered.

[isql]
match drop database replication definition
| Database replication definition 'dbr1' is dropped.

[isql]
match define subscription
| Subscription 'sub1' is in the process of being created.
| Subscription 'pub1_Sub' is in the process of being defined.

[isql]
match drop subscription
| Subscription 's1' is in the process of being dropped.
| Subscription 's2' is in the process of being dropped.

[isql]
match hangme
hang

[isql]
match badrcl
msg 15340 12 1 Replication definition 'nosuch' does not exist.

[isql]
match slowrun
delay 400
| Slow answer.

[isql]
match silent
nooutput

[isql]
match any
)";

class SRDBAdminWindowTest : public adminwindow::WindowFixture {
  protected:
    SRDBAdminWindowTest() : WindowFixture("velmora-srdbadmin-") {}
    void RegisterKinds() override { RegisterModuleKind("SRDBAdmin", CreateSRDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        clients_ = std::make_unique<clientstandin::StandinFixture>(kClients);
        FData->ServerTypeSlot = "REP157";
        FData->ServerSlot = "REP1";
        FData->LoginSlot = "sa";
        FData->PasswordSlot = "reppw";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        form_->Session.CurrentTypeCode = "REP";
        FParams->MDataSrc.Clear();
        AddEntry("SRV1", "SRV1", "rssd_sa", "rssdpw");
        AddEntry("PDS", "PDS", "ds_sa", "dspw");
    }
    void TearDown() override {
        form_.reset();
        clients_.reset();
        WindowFixture::TearDown();
    }
    void AddEntry(const std::string& name, const std::string& server, const std::string& login,
                  const std::string& password, const std::string& autoConnect = "Y") {
        DataSourceEntry e;
        e.server = server;
        e.key = DataSourceKey(name);
        e.login = login;
        e.password = password;
        e.envType = "DEV";
        e.autoConnect = autoConnect;
        e.loginFlags = "NN";
        e.serverGroup = "SYBASE";
        AppendDataSourceEntry(FParams->MDataSrc, e);
    }
    TFSRDBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        QApplication::processEvents();
        return FSRDBAdmin;
    }
    static Lines Pane(TFSRDBAdmin* w) {
        Lines out;
        for (const QString& l : w->RichEdit1->toPlainText().split('\n')) out.push_back(l.toStdString());
        return out;
    }
    static Lines Items(QComboBox* b) {
        Lines out;
        for (int i = 0; i < b->count(); ++i) out.push_back(b->itemText(i).toStdString());
        return out;
    }
    // A pick from the list, as the user makes it: the item becomes the text, then `activated`.
    static void Pick(QComboBox* b, const std::string& text) {
        const int i = b->findText(QString::fromStdString(text));
        ASSERT_GE(i, 0) << text;
        b->setCurrentIndex(i);
        emit b->activated(i);
    }
    // The pane after Run: the script, the marker and the answer.
    static Lines Answered(Lines script, const Lines& answer) {
        script.push_back("----- Result-----");
        script.insert(script.end(), answer.begin(), answer.end());
        script.push_back("----- End Result-----");
        return script;
    }
    // The runs whose script holds `text`.
    std::vector<clientstandin::LogRecord> RunsWith(const std::string& text) const {
        std::vector<clientstandin::LogRecord> found;
        auto holds = [&](const clientstandin::LogRecord& r) {
            for (const auto& f : r.files)
                for (const std::string& l : f.second)
                    if (l.find(text) != std::string::npos) return true;
            return false;
        };
        for (const auto& r : clients_->Log())
            if (holds(r)) found.push_back(r);
        return found;
    }
    static bool HasArg(const clientstandin::LogRecord& r, const std::string& a) {
        return std::find(r.args.begin(), r.args.end(), a) != r.args.end();
    }

    std::unique_ptr<clientstandin::StandinFixture> clients_;
};

// Read a table replication definition, merge it with its table, mark a key, generate the alter and
// run it on the Replication Server: the answer stands below the marker.
TEST_F(SRDBAdminWindowTest, TableDefinitionReadAlteredAndRun) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "SRDBAdmin1");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->Subscription);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRNameDropDown();
    EXPECT_EQ(Items(w->CBRName), (Lines{"ALL", "rd_cust", "rd_ord"}));
    w->CBRName->setEditText("rd_cust");
    w->CBRNameExit();
    EXPECT_EQ(w->CBRPServer->currentText().toStdString(), "PDS");
    EXPECT_EQ(w->CBROwner->currentText().toStdString(), "dbo");
    EXPECT_FALSE(w->RBRCreate->isEnabled());
    EXPECT_TRUE(w->RBRAlter->isEnabled());
    EXPECT_TRUE(w->RBRRMinimal->isChecked());
    const StringGrid& g = w->RSG1->Grid();
    EXPECT_EQ(g.Rows(1), (Lines{"1", "id", "id", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(g.Rows(2), (Lines{"2", "name", "name", "varchar", "30->40", "", "", "", ""}));
    EXPECT_EQ(g.Rows(3), (Lines{"3", "->added", "", "->char", "->2", "", "", "", ""}));
    if (adminwindow::ShotsWanted()) adminwindow::KeepShot(*w, 1280, 720, "srdbadmin_repdef.png");
    // The user takes name into the key.
    w->RSG1->Grid().SetCells(6, 2, "->YES");
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    // One command per clause, no primary clause.
    const Lines alter = {"alter replication definition rd_cust", "add added  char(2)",   "go",
                         "alter replication definition rd_cust", "add primary key name", "go"};
    EXPECT_EQ(Pane(w), alter);
    w->SBRunClick();
    const Lines ran = Answered(alter, {"Replication definition 'rd_cust' is altered."});
    EXPECT_EQ(Pane(w), ran);

    // Each target's login and database, never a password on the command line.
    for (const auto& r : clients_->Log()) {
        EXPECT_EQ(r.passwordFrom, "stdin");
        for (const std::string& a : r.args) EXPECT_NE(a.rfind("-P", 0), 0u);
    }
    // The definition was read, and read again after the Run.
    const auto reads = RunsWith("o.objname ='rd_cust'");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(HasArg(reads[0], "-Urssd_sa") && HasArg(reads[0], "-SSRV1"));
    EXPECT_EQ(reads[0].files[0].second.front(), "use rssd1");
    const auto columns = RunsWith("From syscolumns a");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(HasArg(columns[0], "-Uds_sa") && HasArg(columns[0], "-SPDS"));
    EXPECT_EQ(columns[0].files[0].second.front(), "use pdb");
    EXPECT_NE(std::find(columns[0].files[0].second.begin(), columns[0].files[0].second.end(),
                        "and user_name(c.uid) = 'dbo'"),
              columns[0].files[0].second.end());
    const auto run = RunsWith("alter replication definition");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_TRUE(HasArg(run[0], "-Usa") && HasArg(run[0], "-SREP1"));
    EXPECT_EQ(run[0].files[0].second, alter);
    // A second Run sends nothing: what the pane holds was sent and answered.
    dialogs_.Reset();
    w->SBRunClick();
    EXPECT_EQ(RunsWith("alter replication definition").size(), 1u);
    EXPECT_EQ(dialogs_.Messages().back(),
              "Nothing to run: the pane holds no command below the last answer");
    EXPECT_EQ(Pane(w), ran);
    // A second Generate appends below the answer, and Run sends that script alone.
    w->RSG1->Grid().SetCells(7, 2, "->YES");
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    const Lines pane = Pane(w);
    ASSERT_GT(pane.size(), ran.size());
    const Lines second(pane.begin() + static_cast<long>(ran.size()), pane.end());
    ASSERT_FALSE(second.empty());
    w->SBRunClick();
    EXPECT_EQ(RunsWith("alter replication definition").size(), 2u);
    EXPECT_EQ(RunsWith("alter replication definition").back().files[0].second, second);
    // "ALL" after a reading offers the drop of every definition and merges no stale table.
    const size_t tableReads = RunsWith("From syscolumns a").size();
    w->CBRName->setEditText("ALL");
    w->CBRNameExit();
    EXPECT_EQ(RunsWith("From syscolumns a").size(), tableReads);
    EXPECT_EQ(w->RSG1->Grid().Rows(1), Lines(9));
    EXPECT_TRUE(w->RBRDrop->isChecked());
}

// Every Run reads again the definitions the pages hold, so the next Generate compares with what the
// RSSD holds now: a column added by the Run is no longer marked and is not added twice; an option
// switched by the Run and switched back is an alter again; a table taken out of a database definition
// is not taken out a second time.
TEST_F(SRDBAdminWindowTest, DefinitionsAreReadAgainAfterEveryRun) {
    const std::string added = "row PDS|pdb|rd_cust|dbo|cust|dbo|cust|added|0|char|2|4|0|0|0|0|0|=added|0\n";
    const std::string nameRow =
        "row PDS|pdb|rd_cust|dbo|cust|dbo|cust|name|0|varchar|30|4|0|0|0|0|0|=name|0\n";
    std::string scenario = kClients;
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRName->setEditText("rd_cust");
    w->CBRNameExit();
    ASSERT_EQ(w->RSG1->Grid().Rows(3), (Lines{"3", "->added", "", "->char", "->2", "", "", "", ""}));
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    // The RSSD once the alter ran: the column is in the definition.
    scenario.replace(scenario.find(nameRow), nameRow.size(), nameRow + added);
    clients_->SetScenario(scenario);
    w->SBRunClick();
    EXPECT_EQ(RunsWith("o.objname ='rd_cust'").size(), 2u);
    EXPECT_EQ(w->RSG1->Grid().Rows(3), (Lines{"3", "added", "added", "char", "2", "", "", "", ""}));
    const Lines ran = Pane(w);
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Nothing Changed ?...");
    EXPECT_EQ(Pane(w), ran);

    // All columns replicated by a Run, then minimal asked for again: an alter, not "nothing".
    w->RBRRAll->setChecked(true);
    w->SBRGenSyntaxClick();
    for (const std::string& row : {nameRow, added}) {
        const std::string all = std::string(row).replace(row.find("|4|0|"), 5, "|0|0|");
        scenario.replace(scenario.find(row), row.size(), all);
    }
    const std::string idRow =
        "row PDS | pdb | rd_cust | dbo | cust | dbo | cust | id | 1 | int | 4 | 4 | 0 | 0 | 0 | 0 | 0 | "
        "NULL | 0";
    scenario.replace(
        scenario.find(idRow), idRow.size(),
        "row PDS | pdb | rd_cust | dbo | cust | dbo | cust | id | 1 | int | 4 | 0 | 0 | 0 | 0 | 0 | 0 | "
        "NULL | 0");
    clients_->SetScenario(scenario);
    w->SBRunClick();
    EXPECT_TRUE(w->RBRRAll->isChecked());
    w->RBRRMinimal->setChecked(true);
    w->RBRAlter->setChecked(true);
    const size_t before = Pane(w).size();
    w->SBRGenSyntaxClick();
    const Lines pane = Pane(w);
    ASSERT_GT(pane.size(), before);
    EXPECT_EQ(Lines(pane.begin() + static_cast<long>(before), pane.end()),
              (Lines{"alter replication definition rd_cust", "replicate minimal columns", "go"}));

    // The database page: t1 taken out and run; read again, nothing is left to take out.
    w->RichEdit1->clear();
    w->PageControl1->setCurrentWidget(w->DatabaseRepDef);
    w->CBDName->setEditText("dbr1");
    w->CBDNameExit();
    w->ListBox2->setCurrentRow(0);
    w->ListBox2DblClick();
    w->RBDAlter->setChecked(true);
    w->SBDGenSyntaxClick();
    ASSERT_EQ(Pane(w), (Lines{"alter database replication definition dbr1", "with primary at PDS.pdb",
                              "not replicate tables in ", "(", "t1", ")"}));
    const std::string t1 = "row dbr1 | PDS | pdb | t1 | 0 | 0 | 0 | 0 | 1 | T\n";
    scenario.replace(scenario.find(t1), t1.size(), "");
    clients_->SetScenario(scenario);
    w->SBRunClick();
    ASSERT_EQ(w->ListBox2->count(), 1);
    EXPECT_EQ(w->ListBox2->item(0)->text().toStdString(), "t2");
    for (int i = 0; i < w->ListBox1->count(); ++i)
        EXPECT_FALSE(w->ListBox1->item(i)->text().startsWith("->")) << i;
    w->RBDAlter->setChecked(true);
    w->SBDGenSyntaxClick();
    EXPECT_EQ(Pane(w), (Lines{""}));
}

// A reading sets every option of the definition, the ones it leaves off too: a definition of all
// columns without standby columns read after a minimal one with standby all shows All and no standby,
// and asking for minimal again makes the alter.
TEST_F(SRDBAdminWindowTest, AReadingSetsEveryOption) {
    std::string scenario = kClients;
    const std::string idRow =
        "row PDS | pdb | rd_cust | dbo | cust | dbo | cust | id | 1 | int | 4 | 4 | 0 | 0 | 0 | 0 | 0 | "
        "NULL | 0";
    scenario.replace(
        scenario.find(idRow), idRow.size(),
        "row PDS | pdb | rd_cust | dbo | cust | dbo | cust | id | 1 | int | 4 | 4 | 1 | 0 | 0 | 0 | 0 | "
        "NULL | 0");
    scenario.insert(
        scenario.find("[isql]\nmatch from rs_objects o, rs_databases d,rs_sites s"),
        "[isql]\nmatch o.objname ='rd_all'\n" + std::string(kDefinitionTitles) +
            "\nrow PDS | pdb | rd_all | dbo | ord | dbo | ord | id | 1 | int | 4 | 0 | 0 | 0 | 0 | 0 | 0 | "
            "NULL | 0\n\n");
    clients_->SetScenario(scenario);
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRName->setEditText("rd_cust");
    w->CBRNameExit();
    EXPECT_TRUE(w->RBRRMinimal->isChecked());
    EXPECT_TRUE(w->RBRSSAll->isChecked());
    w->CBRName->setEditText("rd_all");
    w->CBRNameExit();
    EXPECT_TRUE(w->RBRRAll->isChecked());
    EXPECT_FALSE(w->RBRRMinimal->isChecked());
    EXPECT_FALSE(w->RBRSSAll->isChecked());
    EXPECT_FALSE(w->RBRSSRepDef->isChecked());
    w->RBRRMinimal->setChecked(true);
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    // (The primary's table has columns the definition lacks: their add comes first.)
    const Lines pane = Pane(w);
    ASSERT_GE(pane.size(), 3u);
    EXPECT_EQ(Lines(pane.end() - 3, pane.end()),
              (Lines{"alter replication definition rd_all", "replicate minimal columns", "go"}));
}

// A new definition from the drop-downs: the registered servers, the primary's databases, its one
// owner and its tables; the columns with the declared key suggested, and the create text. A table
// without a declared key takes the columns of its lowest unique index, asked for with the owner.
TEST_F(SRDBAdminWindowTest, NewTableDefinitionFromThePrimary) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRPServerDropDown();
    EXPECT_EQ(Items(w->CBRPServer), (Lines{"PDS", "SRV1"}));
    Pick(w->CBRPServer, "PDS");
    w->CBRPDatabaseDropDown();
    EXPECT_EQ(Items(w->CBRPDatabase), (Lines{"master", "pdb", "rdb"}));
    EXPECT_EQ(RunsWith("select name from sysdatabases").back().files[0].second.front(), "use master");
    Pick(w->CBRPDatabase, "pdb");
    adminwindow::Settle(*w);
    EXPECT_EQ(w->CBROwner->currentText().toStdString(), "dbo");
    EXPECT_EQ(w->ERROwner->text().toStdString(), "dbo");
    w->CBRTableDropDown();
    EXPECT_EQ(Items(w->CBRTable), (Lines{"All_Tables_Marked_For_Replication", "cust", "ord"}));
    const clientstandin::LogRecord tables = clients_->Log().back();
    EXPECT_TRUE(HasArg(tables, "-Uds_sa") && HasArg(tables, "-SPDS"));
    EXPECT_EQ(tables.files[0].second,
              (Lines{"use pdb", "go", "select name from sysobjects where type in ('U') ",
                     "and user_name(uid)='dbo'", "order by 1", "go"}));
    // Two picks before the load ran: one load.
    Pick(w->CBRTable, "cust");
    Pick(w->CBRTable, "cust");
    adminwindow::Settle(*w);
    EXPECT_EQ(RunsWith("From syscolumns a").size(), 1u);
    EXPECT_EQ(w->ERRTable->text().toStdString(), "cust");
    EXPECT_TRUE(w->RBRRMinimal->isChecked());
    EXPECT_EQ(w->RSG1->Grid().Rows(1), (Lines{"1", "id", "id", "int", "", "", "->YES*", "", ""}));
    EXPECT_TRUE(RunsWith("sysindexes").empty());
    w->CBRName->setEditText("rd_new");
    w->RBRCreate->setChecked(true);
    w->SBRGenSyntaxClick();
    EXPECT_EQ(Pane(w), (Lines{"----- 'creating replication definition < rd_new >'",
                              "create replication definition rd_new", "with primary at PDS.pdb",
                              "with all tables named 'cust'", "(\t\"id\"  int", "\t,\"name\"  varchar(40)",
                              "\t,\"added\"  char(2)", ")", "primary key (id)",
                              "replicate minimal columns ", "go", ""}));

    Pick(w->CBRTable, "ord");
    adminwindow::Settle(*w);
    EXPECT_EQ(w->ERRTable->text().toStdString(), "ord");
    EXPECT_EQ(w->RSG1->Grid().Rows(1), (Lines{"1", "id", "id", "int", "", "", "", "", ""}));
    EXPECT_EQ(w->RSG1->Grid().Rows(2), (Lines{"2", "name", "name", "varchar", "40", "", "->YES*", "", ""}));
    const auto unique = RunsWith("from sysindexes");
    ASSERT_EQ(unique.size(), 1u);
    EXPECT_TRUE(HasArg(unique[0], "-Uds_sa") && HasArg(unique[0], "-SPDS"));
    EXPECT_EQ(unique[0].files[0].second,
              (Lines{"use pdb", "go", "select min(i.indid) from sysindexes i, sysobjects o",
                     "where i.id = o.id and i.indid > 0 and (i.status & 2 )= 2", "and o.name = 'ord'",
                     "and user_name(o.uid) = 'dbo'", "go"}));
    const auto columns = RunsWith("index_col(");
    ASSERT_EQ(columns.size(), 1u);
    Lines indexCol = {"use pdb", "go"};
    for (int k = 1; k <= 16; ++k)
        indexCol.push_back("select case when index_col('dbo.ord',2," + std::to_string(k) +
                           ") is null then null else '=' + index_col('dbo.ord',2," + std::to_string(k) +
                           ") end");
    indexCol.push_back("go");
    EXPECT_EQ(columns[0].files[0].second, indexCol);
}

TEST_F(SRDBAdminWindowTest, UnregisteredServersStopWithAMessage) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBRPServer->setEditText("NOPE");
    w->CBRPDatabaseDropDown();
    EXPECT_EQ(dialogs_.Messages().back(), "Invalid server NOPE");
    EXPECT_TRUE(RunsWith("sysdatabases").empty());
    EXPECT_EQ(w->CBRPDatabase->count(), 0);
    // The RSSD's data server is not registered: nothing reads the RSSD.
    FParams->MDataSrc.Clear();
    AddEntry("PDS", "PDS", "ds_sa", "dspw");
    w->CBRNameDropDown();
    EXPECT_NE(dialogs_.Messages().back().find("SRV1"), std::string::npos) << dialogs_.Messages().back();
    EXPECT_TRUE(RunsWith("rs_objects").empty());
    EXPECT_EQ(w->CBRName->count(), 0);
    // Registered without automatic connection: said, and read all the same.
    AddEntry("srv1", "SRV1", "rssd_sa", "rssdpw", "N");
    w->CBRNameDropDown();
    EXPECT_EQ(dialogs_.Messages().back(), "You Must Register DataSource with AutoConnect Mode");
    EXPECT_EQ(Items(w->CBRName), (Lines{"ALL", "rd_cust", "rd_ord"}));
    // The same for a primary server: said, and its databases read from it.
    AddEntry("PDS2", "PDS2", "ds2_sa", "dspw", "N");
    dialogs_.Reset();
    w->CBRPServer->setEditText("PDS2");
    w->CBRPDatabaseDropDown();
    EXPECT_EQ(dialogs_.Messages(), Lines{"You Must Register DataSource with AutoConnect Mode"});
    EXPECT_EQ(Items(w->CBRPDatabase), (Lines{"master", "pdb", "rdb"}));
    const clientstandin::LogRecord databases = clients_->Log().back();
    EXPECT_TRUE(HasArg(databases, "-Uds2_sa") && HasArg(databases, "-SPDS2"));
    EXPECT_EQ(databases.files[0].second.front(), "use master");
}

// Database definitions: a reading twice keeps one copy of its subsets; create and drop texts.
TEST_F(SRDBAdminWindowTest, DatabaseDefinitionPage) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->DatabaseRepDef);
    w->CBDName->setEditText("dbr1");
    w->CBDNameExit();
    w->CBDNameExit();
    ASSERT_EQ(w->ListBox2->count(), 2);
    EXPECT_EQ(w->ListBox2->item(1)->text().toStdString(), "t2");
    EXPECT_TRUE(w->CBoxTables->isChecked());
    EXPECT_TRUE(w->CBoxDDL->isChecked());
    EXPECT_EQ(w->LTables->text().toStdString(), "In-List");
    EXPECT_FALSE(w->RBDCreate->isEnabled());
    // t1 out of the definition: the alter takes it out.
    w->ListBox2->setCurrentRow(0);
    w->ListBox2DblClick();
    w->RBDAlter->setChecked(true);
    w->SBDGenSyntaxClick();
    EXPECT_EQ(Pane(w), (Lines{"alter database replication definition dbr1", "with primary at PDS.pdb",
                              "not replicate tables in ", "(", "t1", ")"}));
    w->RBDDrop->setChecked(true);
    w->SBDGenSyntaxClick();
    const Lines drop = {"drop database replication definition dbr1", "with primary at PDS.pdb", "go"};
    EXPECT_EQ(Pane(w), drop);
    w->SBRunClick();
    const auto run = RunsWith("drop database replication definition");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_TRUE(HasArg(run[0], "-Usa") && HasArg(run[0], "-SREP1"));
    EXPECT_EQ(run[0].files[0].second, drop);
    EXPECT_EQ(Pane(w), Answered(drop, {"Database replication definition 'dbr1' is dropped."}));
}

// A publication subscription from the drop-downs: the registered servers and each one's databases,
// read from the server picked in its own box. Then "ALL" publications with Define: each block named
// after its publication with the suffix and with its own primary; the validate blocks follow all of
// them, and Run sends the pane.
TEST_F(SRDBAdminWindowTest, SubscriptionsForEveryPublication) {
    AddEntry("RDS", "RDS", "rds_sa", "dspw");
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->RBSPublication->click();
    EXPECT_TRUE(w->CBSPServer->isEnabled());
    struct Side {
        DropDownComboBox* server;
        void (TFSRDBAdmin::*listServers)();
        DropDownComboBox* database;
        void (TFSRDBAdmin::*listDatabases)();
        std::string name, login, pick;
    };
    const Lines databases = {"use master", "go", "select name from sysdatabases ", "order by 1", "go"};
    for (const Side& side : {Side{w->CBSPServer, &TFSRDBAdmin::CBSPServerDropDown, w->CBSPDatabase,
                                  &TFSRDBAdmin::CBSPDatabaseDropDown, "PDS", "ds_sa", "pdb"},
                             Side{w->CBSRServer, &TFSRDBAdmin::CBSRServerDropDown, w->CBSRDatabase,
                                  &TFSRDBAdmin::CBSRDatabaseDropDown, "RDS", "rds_sa", "rdb"}}) {
        (w->*side.listServers)();
        EXPECT_EQ(Items(side.server), (Lines{"PDS", "RDS", "SRV1"})) << side.name;
        // The server lists go on to the RSSD lookup.
        EXPECT_EQ(clients_->Log().back().files[0].second, (Lines{"admin rssd_name", "go"})) << side.name;
        Pick(side.server, side.name);
        (w->*side.listDatabases)();
        EXPECT_EQ(Items(side.database), (Lines{"master", "pdb", "rdb"})) << side.name;
        const clientstandin::LogRecord read = clients_->Log().back();
        EXPECT_TRUE(HasArg(read, "-U" + side.login) && HasArg(read, "-S" + side.name)) << side.name;
        EXPECT_EQ(read.files[0].second, databases) << side.name;
        Pick(side.database, side.pick);
    }
    w->CBSRDNameDropDown();
    EXPECT_EQ(Items(w->CBSRDName), (Lines{"ALL", "pub1", "pub2", "pub3"}));
    Pick(w->CBSRDName, "pub1");
    w->CBSName->setEditText("sub1");
    w->RBSCreate->click();
    w->SBSGenSyntaxClick();
    Lines want = {"----- 'creating subscription < sub1 >'",
                  "create subscription sub1",
                  "for publication pub1",
                  "with primary   at PDS.pdb",
                  "with replicate at RDS.rdb",
                  "without materialization",
                  "go"};
    EXPECT_EQ(Pane(w), want);

    Pick(w->CBSRDName, "ALL");
    EXPECT_TRUE(w->ESSuffix->isVisibleTo(w));
    EXPECT_TRUE(w->RBSCreate->isChecked());
    w->RBSDefine->click();
    w->SBSGenSyntaxClick();
    Lines validate;
    for (const auto& [pub, ds, db] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"pub1", "PDS", "db1"}, {"pub2", "PDS", "db2"}, {"pub3", "PDS2", "db3"}}) {
        const Lines source = {"for publication " + pub, "with primary   at " + ds + "." + db,
                              "with replicate at RDS.rdb"};
        want.push_back("----- 'defining subscription < " + pub + "_Sub >'");
        want.push_back("define subscription " + pub + "_Sub");
        want.insert(want.end(), source.begin(), source.end());
        want.push_back("go");
        want.push_back("activate subscription " + pub + "_Sub");
        want.insert(want.end(), source.begin(), source.end());
        want.push_back("go");
        validate.push_back("----- 'validate subscription < " + pub + "_Sub >'");
        validate.push_back("validate subscription " + pub + "_Sub");
        validate.insert(validate.end(), source.begin(), source.end());
        validate.push_back("go");
    }
    want.insert(want.end(), validate.begin(), validate.end());
    EXPECT_EQ(Pane(w), want);
    EXPECT_EQ(w->CBSRDName->currentText().toStdString(), "ALL");
    w->SBRunClick();
    const auto run = RunsWith("define subscription");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_TRUE(HasArg(run[0], "-Usa") && HasArg(run[0], "-SREP1"));
    EXPECT_EQ(run[0].files[0].second, want);
    EXPECT_EQ(Pane(w), Answered(want, {"Subscription 'sub1' is in the process of being created.",
                                       "Subscription 'pub1_Sub' is in the process of being defined."}));
    // The check of the boxes in the "ALL" mode.
    w->RichEdit1->clear();
    w->CBSRDatabase->setEditText("");
    w->SBSGenSyntaxClick();
    EXPECT_EQ(dialogs_.Messages().back(), "you must select Replicate Database");
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "");
}

// Subscriptions from the RSSD: the list once per name with "ALL" last, a reading (after its own RSSD
// lookup) filling the boxes, and the drop of every listed subscription.
TEST_F(SRDBAdminWindowTest, SubscriptionsListedReadAndDropped) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBSNameDropDown();
    EXPECT_EQ(Items(w->CBSName), (Lines{"s1", "s2", "ALL"}));
    w->CBSName->setEditText("s1");
    w->CBSNameExit();
    EXPECT_EQ(w->CBSRDName->currentText().toStdString(), "rd_cust");
    EXPECT_EQ(w->CBSRServer->currentText().toStdString(), "RDS");
    EXPECT_EQ(w->CBSRDatabase->currentText().toStdString(), "rdb");
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_FALSE(w->RBSCreate->isEnabled());
    EXPECT_TRUE(w->RBSDrop->isEnabled());
    // The reading looked the RSSD up itself.
    // (then the switch to the RSSD alone, then its read).
    const auto log = clients_->Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3].files[0].second.front(), "admin rssd_name");
    EXPECT_EQ(log[log.size() - 2].files[0].second, (Lines{"use rssd1", "go"}));
    w->CBSName->setEditText("ALL");
    w->CBSNameExit();
    EXPECT_TRUE(w->RBSDrop->isChecked());
    EXPECT_TRUE(w->GBSDrop->isVisibleTo(w));
    w->RBSWPurge->setChecked(true);
    w->SBSGenSyntaxClick();
    const Lines drop = {"----- 'dropping subscription < s1 >'",
                        "drop subscription s1",
                        "for rd_cust",
                        "with replicate at RDS.rdb",
                        "with purge",
                        "go",
                        "----- 'dropping subscription < s2 >'",
                        "drop subscription s2",
                        "for rd_ord",
                        "with replicate at RDS.rdb2",
                        "with purge",
                        "go"};
    EXPECT_EQ(Pane(w), drop);
    EXPECT_EQ(w->CBSName->currentText().toStdString(), "ALL");
    w->SBRunClick();
    const auto run = RunsWith("drop subscription");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_TRUE(HasArg(run[0], "-Usa") && HasArg(run[0], "-SREP1"));
    EXPECT_EQ(run[0].files[0].second, drop);
    EXPECT_EQ(Pane(w), Answered(drop, {"Subscription 's1' is in the process of being dropped.",
                                       "Subscription 's2' is in the process of being dropped."}));
    // A failed list fills nothing and shows the server's message.
    w->RBSDBRepDef->click();
    w->CBSNameDropDown();
    EXPECT_EQ(w->CBSName->count(), 0);
    EXPECT_NE(dialogs_.Messages().back().find("Msg 208"), std::string::npos) << dialogs_.Messages().back();
}

// The database page from its drop-downs: definitions, registered servers, databases and the tables
// of the primary database; a table moved after a reading carries the mark.
TEST_F(SRDBAdminWindowTest, DatabaseDefinitionDropDowns) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->DatabaseRepDef);
    w->CBDNameDropDown();
    EXPECT_EQ(Items(w->CBDName), (Lines{"dbr1", "dbr2"}));
    w->CBDPServerDropDown();
    EXPECT_EQ(Items(w->CBDPServer), (Lines{"PDS", "SRV1"}));
    w->CBDPServer->setEditText("PDS");
    w->CBDPDatabaseDropDown();
    EXPECT_EQ(Items(w->CBDPDatabase), (Lines{"master", "pdb", "rdb"}));
    w->CBDPDatabase->setEditText("pdb");
    w->SBDPopulateClick();
    EXPECT_EQ(w->ListBox1->count(), 0);  // Tables unchecked: nothing listed
    w->CBoxTables->setChecked(true);
    w->SBDPopulateClick();
    ASSERT_EQ(w->ListBox1->count(), 2);
    EXPECT_EQ(RunsWith("where type = 'U'").back().files[0].second.front(), "use pdb");
    // Before a reading a moved name is unmarked; after one it is marked.
    w->ListBox1->setCurrentRow(0);
    w->ListBox1DblClick();
    EXPECT_EQ(w->ListBox2->item(0)->text().toStdString(), "t1");
    w->CBDName->setEditText("dbr1");
    w->CBDNameExit();
    w->ListBox1->setCurrentRow(0);
    w->ListBox1DblClick();
    EXPECT_EQ(w->ListBox2->item(2)->text().toStdString(), "->t3");
    w->RBDAlter->setChecked(true);
    w->SBDGenSyntaxClick();
    const Lines alter = {"alter database replication definition dbr1",
                         "with primary at PDS.pdb",
                         "replicate tables in ",
                         "(",
                         "t3",
                         ")"};
    EXPECT_EQ(Pane(w), alter);
    // Run sends the pane with the batch closed.
    w->SBRunClick();
    const auto run = RunsWith("alter database replication definition");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_TRUE(HasArg(run[0], "-Usa") && HasArg(run[0], "-SREP1"));
    Lines sent = alter;
    sent.push_back("go");
    EXPECT_EQ(run[0].files[0].second, sent);
    EXPECT_EQ(Pane(w), Answered(alter, {"Database replication definition 'dbr1' is altered."}));
}

// Every table marked for replication: the list with headings, then one create per table; the drop
// of every definition of a primary database.
TEST_F(SRDBAdminWindowTest, AllMarkedTablesAndDropAll) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRPServer->setEditText("PDS");
    w->CBRPDatabase->setEditText("pdb");
    w->CBRPDatabaseChange();
    EXPECT_EQ(w->CBROwner->currentText().toStdString(), "dbo");
    EXPECT_EQ(w->ERROwner->text().toStdString(), "dbo");
    w->CBRTable->setEditText("All_Tables_Marked_For_Replication");
    ASSERT_TRUE(w->CBRTableChange());
    const auto marked = RunsWith("owner_on");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(std::find(marked[0].args.begin(), marked[0].args.end(), "-b"), marked[0].args.end());
    EXPECT_EQ(w->DeferredList, (Lines{"t1", "t3"}));
    EXPECT_EQ(w->RSG1->Grid().ColCount(), 4);
    EXPECT_EQ(w->RSG1->Grid().Rows(0), (Lines{"Sr#", "name", "type", "c3"}));
    EXPECT_EQ(w->RSG1->Grid().Rows(1), (Lines{"1", "p1", "P", "owner_off"}));
    EXPECT_TRUE(w->RBRCreate->isChecked());
    EXPECT_TRUE(w->ERSuffix->isVisibleTo(w));
    w->SBRGenSyntaxClick();
    const Lines pane = Pane(w);
    EXPECT_EQ(std::count(pane.begin(), pane.end(), "go"), 2);
    EXPECT_EQ(pane[0], "----- 'creating replication definition < t1_RDef >'");
    EXPECT_EQ(std::count(pane.begin(), pane.end(), "with all tables named 't3'"), 1);
    EXPECT_EQ(w->CBRTable->currentText().toStdString(), "All_Tables_Marked_For_Replication");
    EXPECT_EQ(w->CBRName->currentText().toStdString(), "t3_RDef");

    w->RichEdit1->clear();
    w->CBRName->setEditText("ALL");
    w->CBRNameExit();
    EXPECT_TRUE(w->RBRDrop->isChecked());
    EXPECT_FALSE(w->RBRAlter->isEnabled());
    EXPECT_EQ(w->CBRTable->currentText().toStdString(), "");
    w->CBRPDatabase->setEditText("");
    w->SBRGenSyntaxClick();
    EXPECT_EQ(dialogs_.Messages().back(), "you must select Primary Database");
    w->CBRPDatabase->setEditText("pdb");
    w->SBRGenSyntaxClick();
    EXPECT_EQ(Pane(w),
              (Lines{"----- 'dropping replication definition < rd_a >'", "drop replication definition rd_a",
                     "go", "", "----- 'dropping replication definition < rd_b >'",
                     "drop replication definition rd_b", "go", ""}));
    // A picked primary server empties the pane; typing into the box does not.
    w->CBRPServer->lineEdit()->setText("PD");
    emit w->CBRPServer->lineEdit()->textEdited("PD");
    EXPECT_FALSE(w->RichEdit1->toPlainText().isEmpty());
    w->CBRPServerDropDown();
    emit w->CBRPServer->activated(0);
    EXPECT_TRUE(w->RichEdit1->toPlainText().isEmpty());
}

// Table loads asked for while a run waits wait for it, and then load once with the latest text.
TEST_F(SRDBAdminWindowTest, TableLoadsWaitForTheRunningClient) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBRPServer->setEditText("PDS");
    w->CBRPDatabase->setEditText("pdb");
    w->RichEdit1->setPlainText("slowrun");
    QTimer::singleShot(100, w, [w] {
        w->RequestOwnerLoad();
        w->RequestOwnerLoad();
        w->CBRTable->setEditText("cu");
        w->RequestTableLoad();
        w->CBRTable->setEditText("cust");
        w->RequestTableLoad();
    });
    w->SBRunClick();
    EXPECT_TRUE(RunsWith("From syscolumns a").empty());
    EXPECT_TRUE(RunsWith("user_name(uid)name").empty());
    EXPECT_EQ(Pane(w)[Pane(w).size() - 2], "Slow answer.");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(RunsWith("user_name(uid)name").size(), 1u);
    EXPECT_EQ(w->CBROwner->currentText().toStdString(), "dbo");
    const auto loads = RunsWith("From syscolumns a");
    ASSERT_EQ(loads.size(), 1u);
    const Lines& script = loads[0].files[0].second;
    EXPECT_NE(std::find(script.begin(), script.end(), "and c.name = 'cust'"), script.end());
    EXPECT_TRUE(w->SBRun->isEnabled());
}

// Run shows every cell of an answer's row, a value holding the separator whole, a message line whole.
TEST_F(SRDBAdminWindowTest, RunShowsEveryCellOfTheAnswer) {
    clients_->SetScenario(std::string("[isql]\nmatch who_is_down\n| Spid  Name  State\n"
                                      "result Spid:n Name State Info\n"
                                      "row 12 | DSI EXEC | Suspended | 101(1) DS1.db1\n"
                                      "row 14 | DSI | Down | 102(1) DS^2.db^2\n\n") +
                          kClients);
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->RichEdit1->setPlainText("admin who_is_down");
    w->SBRunClick();
    EXPECT_EQ(Pane(w), Answered({"admin who_is_down"},
                                {"Spid  Name  State", "12 | DSI EXEC | Suspended | 101(1) DS1.db1",
                                 "14 | DSI | Down | 102(1) DS^2.db^2"}));
}

// Values holding the column separator read from the RSSD stay whole: a subscription's replication
// definition, table and replicate database fill their boxes as the RSSD holds them, and the "ALL"
// loop names each definition whole (a comma in a name splits nothing either).
TEST_F(SRDBAdminWindowTest, ASubscriptionsValuesHoldingTheSeparatorAreReadWhole) {
    clients_->SetScenario(
        std::string(
            "[isql]\nmatch s.subname = 'sub^EU'\n"
            "result subname RDS RDB username table repdef PDS PDB PRS type method TruncTable status\n"
            "row sub^EU | RDS | rdb^EU | sa | orders^EU | rd_orders^EU | PDS | pdb | REP1 | table | "
            "bulk | Yes | valid\n\n"
            "[isql]\nmatch o.objname,d.dsname,'primary table'\n"
            "result objname dsname primary_table replicate_table dsname dbname\n"
            "row rd^EU | PDS | orders^EU | orders^EU | PDS | pdb\n"
            "row rd,US | PDS | orders,US | orders,US | PDS | pdb\n\n") +
        kClients);
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBSName->setEditText("sub^EU");
    w->CBSNameExit();
    EXPECT_EQ(w->CBSRDName->currentText().toStdString(), "rd_orders^EU");
    EXPECT_EQ(w->CBSPServer->currentText().toStdString(), "PDS");
    EXPECT_EQ(w->CBSPDatabase->currentText().toStdString(), "pdb");
    EXPECT_EQ(w->CBSRServer->currentText().toStdString(), "RDS");
    EXPECT_EQ(w->CBSRDatabase->currentText().toStdString(), "rdb^EU");
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_FALSE(w->RBSCreate->isEnabled());
    const clientstandin::LogRecord read = clients_->Log().back();
    EXPECT_EQ(std::find(read.args.begin(), read.args.end(), "-b"), read.args.end());

    w->RichEdit1->clear();
    w->CBSName->setEditText("");
    w->CBSRDName->setEditText("ALL");
    w->CBSRDNameChange();
    w->SBSGenSyntaxClick();
    const Lines pane = Pane(w);
    EXPECT_NE(std::find(pane.begin(), pane.end(), "create subscription \"orders^EU_Sub\""), pane.end())
        << ::testing::PrintToString(pane);
    EXPECT_NE(std::find(pane.begin(), pane.end(), "for \"rd^EU\""), pane.end());
    EXPECT_NE(std::find(pane.begin(), pane.end(), "create subscription \"orders,US_Sub\""), pane.end());
    EXPECT_NE(std::find(pane.begin(), pane.end(), "for \"rd,US\""), pane.end());
}

// A table whose column names hold the separator and the text "NULL": its columns reach the grid
// whole, its declared key names the column "NULL" while the key's unused places (NULL) name none,
// and a definition delivering a column as one named "NULL" keeps that name.
TEST_F(SRDBAdminWindowTest, ColumnNamesHoldingTheSeparatorOrTheTextNullAreReadWhole) {
    clients_->SetScenario(
        std::string("[isql]\nmatch From syscolumns a\nmatch c.name = 'ord'\npassword dspw\n"
                    "result column datatype length:n prec:n scale:n colid:n\n"
                    "row NULL | int | 4 | 10 | 0 | 1\n"
                    "row region^code | varchar | 12 | 0 | 0 | 2\n\n"
                    "[isql]\nmatch from syskeys\nmatch o.name = 'ord'\npassword dspw\n"
                    "result k1 k2 k3 k4 k5 k6 k7 k8\n"
                    "row =NULL | =region^code | NULL | NULL | NULL | NULL | NULL | NULL\n\n"
                    "[isql]\nmatch o.objname ='rd_ord'\n") +
        kDefinitionTitles +
        "\nrow PDS | pdb | rd_ord | dbo | ord | dbo | ord | NULL | 1 | int | 4 | 4 | 0 | 0 | 0 | 0 | 0 | "
        "NULL | 0\n"
        "row PDS | pdb | rd_ord | dbo | ord | dbo | ord | region^code | 0 | varchar | 12 | 4 | 0 | 0 | 0 | "
        "0 | 0 | "
        "=NULL | 0\n\n" +
        kClients);
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRPServer->setEditText("PDS");
    w->CBRPDatabase->setEditText("pdb");
    w->CBROwner->setEditText("dbo");
    w->CBRTable->setEditText("ord");
    ASSERT_TRUE(w->CBRTableChange());
    EXPECT_EQ(w->RSG1->Grid().Rows(1), (Lines{"1", "NULL", "NULL", "int", "", "", "->YES*", "", ""}));
    EXPECT_EQ(w->RSG1->Grid().Rows(2),
              (Lines{"2", "region^code", "region^code", "varchar", "12", "", "->YES*", "", ""}));
    EXPECT_EQ(w->RSG1->Grid().RowCount(), 3);

    // The definition: its first column delivered under its own name (NULL), the second as "NULL".
    w->CBRName->setEditText("rd_ord");
    w->CBRNameExit();
    EXPECT_EQ(w->RSG1->Grid().Rows(1), (Lines{"1", "NULL", "NULL", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(w->RSG1->Grid().Rows(2),
              (Lines{"2", "region^code", "NULL", "varchar", "12", "", "->YES*", "", ""}));
}

// A client that writes no output: Run shows the runner's message below the marker, nothing else.
TEST_F(SRDBAdminWindowTest, RunWithoutOutputShowsTheRunnersMessage) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->RichEdit1->setPlainText("silent");
    w->SBRunClick();
    const Lines pane = Pane(w);
    ASSERT_EQ(pane.size(), 4u);
    EXPECT_EQ(pane[1], "----- Result-----");
    EXPECT_EQ(pane[2].rfind("Unable to Execute: ", 0), 0u) << pane[2];
    EXPECT_EQ(pane[3], "----- End Result-----");
    EXPECT_EQ(pane[2].find("reppw"), std::string::npos);
    // A server error is the Run's answer, below the marker.
    w->RichEdit1->setPlainText("drop replication definition nosuch -- badrcl");
    w->SBRunClick();
    const Lines failed = Pane(w);
    ASSERT_GE(failed.size(), 3u);
    EXPECT_EQ(failed[1], "----- Result-----");
    EXPECT_EQ(failed[2].rfind("Msg 15340, Level 12, State 1", 0), 0u) << failed[2];
    EXPECT_EQ(failed[failed.size() - 2], "Replication definition 'nosuch' does not exist.");
    // Help names the window's topic.
    w->SBHelpClick();
    StringList help;
    ASSERT_TRUE(help.LoadFromFile(dir_.path() + "/help9.txt").ok());
    EXPECT_EQ(help.Text(), "DBMS\r\nSRDBAdmin\r\n");
    // An empty pane runs nothing.
    const size_t runs = clients_->Log().size();
    w->RichEdit1->clear();
    w->SBRunClick();
    EXPECT_EQ(clients_->Log().size(), runs);
}

// A read the user stops answers nothing: "all marked tables" generates no definition for the table
// whose columns were being read, nor goes on to the next; a stopped read of a database definition
// leaves the page as the last reading left it.
TEST_F(SRDBAdminWindowTest, CancelledReadStopsWhatDependsOnIt) {
    clients_->SetScenario(std::string("[isql]\nmatch From syscolumns a\nmatch c.name = 't1'\nhang\n\n") +
                          "[isql]\nmatch r.dbrepname = 'dbr2'\nhang\n\n" + kClients);
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    adminwindow::HoldOutbox(*w);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRPServer->setEditText("PDS");
    w->CBRPDatabase->setEditText("pdb");
    w->CBRPDatabaseChange();
    w->CBRTable->setEditText("All_Tables_Marked_For_Replication");
    ASSERT_TRUE(w->CBRTableChange());
    ASSERT_EQ(w->DeferredList, (Lines{"t1", "t3"}));
    const size_t boxes = dialogs_.Messages().size();
    WhenReady(
        w, [this] { return !RunsWith("c.name = 't1'").empty(); }, [w] { w->SBCancelClick(); });
    w->SBRGenSyntaxClick();
    EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(), "");
    EXPECT_TRUE(RunsWith("c.name = 't3'").empty());
    EXPECT_TRUE(adminwindow::AnyHolds(w->REMesg.Lines(), ": Cancelled"));
    EXPECT_EQ(dialogs_.Messages().size(), boxes);

    w->PageControl1->setCurrentWidget(w->DatabaseRepDef);
    w->CBDName->setEditText("dbr1");
    w->CBDNameExit();
    ASSERT_FALSE(w->RBDCreate->isEnabled());
    ASSERT_EQ(w->ListBox2->count(), 2);
    w->CBDName->setEditText("dbr2");
    WhenReady(
        w, [this] { return !RunsWith("r.dbrepname = 'dbr2'").empty(); }, [w] { w->SBCancelClick(); });
    w->CBDNameExit();
    EXPECT_FALSE(w->RBDCreate->isEnabled());
    EXPECT_TRUE(w->RBDAlter->isEnabled());
    EXPECT_TRUE(w->RBDDrop->isEnabled());
    EXPECT_EQ(w->DbFound, 1);
    EXPECT_EQ(w->ListBox2->count(), 2);
}

// A Run cancelled while the Replication Server works (it may carry the commands out all the same):
// a second Run meanwhile starts nothing, and afterwards the definition read before it is not compared
// with: an Alter waits for it to be read again.
TEST_F(SRDBAdminWindowTest, ACancelledRunLeavesTheDefinitionToBeReadAgain) {
    TFSRDBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->ReplicationDefinition);
    w->CBRName->setEditText("rd_cust");
    w->CBRNameExit();
    w->RichEdit1->setPlainText("hangme");
    const size_t started = clients_->Log().size();
    size_t secondRuns = 0;
    WhenReady(
        w, [this, started] { return clients_->Log().size() > started; },
        [this, w, &secondRuns] {
            const size_t runs = clients_->Log().size();
            w->SBRunClick();
            secondRuns = clients_->Log().size() - runs;
            w->SBCancelClick();
        });
    w->SBRunClick();
    EXPECT_EQ(secondRuns, 0u);
    EXPECT_EQ(RunsWith("o.objname ='rd_cust'").size(), 1u);
    const Lines pane = Pane(w);
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    EXPECT_EQ(
        dialogs_.Messages().back(),
        "The action on Replication definition rd_cust was stopped before its end: nothing is sent until "
        "it is read again (pick it from the list)");
    EXPECT_EQ(Pane(w), pane);
    w->CBRNameExit();
    w->RBRAlter->setChecked(true);
    w->SBRGenSyntaxClick();
    EXPECT_GT(Pane(w).size(), pane.size());
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
}

// Cancel, the close box (answered Yes) and a deletion during a run stop the client; a close or a
// deletion takes the window once the run has returned, and nothing uses it afterwards.
TEST_F(SRDBAdminWindowTest, CloseDuringARun) {
    // Whatever becomes of a way, its hung client is not left running after the test.
    struct NoClientLeft {
        ~NoClientLeft() { KillRunningChildren(); }
    } noClientLeft;
    for (int way = 0; way < 3; ++way) {
        TFSRDBAdmin* w = Open();
        ASSERT_NE(w, nullptr) << way;
        QPointer<TFSRDBAdmin> alive(w);
        w->RichEdit1->setPlainText("hangme");
        // Once the client has started (its log record comes before it hangs), not after a fixed
        // delay that a loaded machine may not have reached it by.
        const size_t started = clients_->Log().size();
        WhenReady(
            w, [this, started] { return clients_->Log().size() > started; },
            [this, w, way] {
                ASSERT_TRUE(w->RunInProgress());
                EXPECT_FALSE(w->SBRun->isEnabled());
                EXPECT_FALSE(w->CBRTable->isEnabled());
                if (way == 0) w->SBCancelClick();
                if (way == 1) {
                    dialogs_.Answer(DialogAnswer::Yes());
                    w->parentWidget()->close();
                }
                if (way == 2) w->parentWidget()->deleteLater();
            });
        w->SBRunClick();
        // Outside an event loop deferred deletions wait for an explicit turn.
        for (int i = 0; i < 50 && alive; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Cancel stops the run and keeps the window; a close or a deletion takes it once the run
        // has returned.
        EXPECT_EQ(alive.isNull(), way > 0) << way;
        if (way == 0) {
            EXPECT_TRUE(w->SBRun->isEnabled());
            EXPECT_TRUE(w->parentWidget()->close());
            for (int i = 0; i < 50 && alive; ++i) {
                QApplication::processEvents();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        if (way < 2) {
            EXPECT_EQ(form_->ModuleWindowCount(), 0) << way;
        }
        // The stopped client has ended and its worker with it.
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60))) << way;
    }
}

}  // namespace
