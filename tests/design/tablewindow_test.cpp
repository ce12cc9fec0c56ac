// The table designer in the real main window on the offscreen platform, the client stand-ins
// playing isql and osql: a table loaded, altered and run on ASE and SQL Server, a Create the server
// refuses ("Msg 2714"), a close and a Cancel during a client that hangs, a second load during a
// load, a Replication Server session that runs nothing, and the grids' fill-down and key picker.
#include "design/tablewindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "design/erdlayout.h"
#include "mainwindow/modulekinds.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

const char* const kScenario = R"([isql]
match object_name(c.cdefault)
match dbo.orders
result column default text
row name | orders_name_1234 | DEFAULT  'x'
row flag | d_flag | create default d_flag as 0
[isql]
match sysstat2
match joe.orders
result column datatype length prec scale nulltype identity default rule name locking colid
row code | char | 4 | NULL | NULL | 0 | 0 | NULL | NULL | default | 0 | 1
row price | int | 4 | NULL | NULL | 8 | 0 | NULL | NULL | default | 0 | 2
[isql]
match joe.orders
[isql]
match dbo.broken
msg 208 16 1 broken: Invalid object name.
[isql osql]
match distinct 'oname'
result oname
row dbo
row joe
[isql osql]
match from systypes
result oname
row bigint
row binary
row int
[isql]
match type = 'U' order by 1
result oname
row orders
[isql]
match from syssegments
result xx
row default
row seg1
[osql]
match from sysfilegroups
result xx
row PRIMARY
[isql]
match di.status &2050 = 2050
result owner tab name indid seg status2
row dbo | orders | pk_orders | 1 | default | 0
[isql]
match index_colorder('dbo.orders',1,1)
result o
row ASC
[isql]
match index_col('dbo.orders',1,1)
result k
row id
result m
row ~~next result~~
result k
row NULL
[isql]
match sysconstraints
result name kind
row pk_orders | P
row fk_cust | F
row ck_flag | C
[isql]
match fokey1
result a b c d e f g h i j k l m n o p
row 3 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0
[isql]
match refkey1
result t o a b c d e f g h i j k l m n o p x
row customer | dbo | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0
[isql]
match colid = 1
match dbo.customer
result name
row cust_name
[isql]
match colid = 3
match dbo.orders
result name
row name
[isql]
match syscomments
result text
row CONSTRAINT ck_flag CHECK (flag in (0,1))
[isql]
match sysstat2
match dbo.orders
result column datatype length prec scale nulltype identity default rule name locking colid
row id | numeric | 6 | 10 | 0 | 128 | 1 | NULL | NULL | seg1 | 16384 | 1
row flag | bit | 1 | NULL | NULL | 2 | 0 | NULL | NULL | seg1 | 16384 | 2
row name | varchar | 20 | NULL | NULL | 8 | 0 | NULL | NULL | seg1 | 16384 | 3
[isql]
match maxrowsperpage
result a b c d
row 5 | 0 | NULL | 0
[isql]
match create table
msg 2714 16 1 There is already an object named 'neu' in the database.
[isql]
match drop constraint pk_orders
msg 3712 16 1 Cannot drop constraint 'pk_orders': it is referenced.
[isql]
match hang
hang
[isql]
match dbo.slow
hang
[osql]
match object_name(c.cdefault)
match dbo.orders
result column default text
row note | DF__orders__note | ('n/a')
[osql]
match isnullable
match dbo.orders
result column datatype length prec scale nulltype identity cdefault x filegroup y colid
row id | int | 4 | 10 | 0 | 0 | 1 | 0 |  | PRIMARY |  | 1
row note | nvarchar | 80 | 0 | 0 | 1 | 0 | 0 |  | PRIMARY |  | 2
)";

class TableWindowTest : public adminwindow::WindowFixture {
  protected:
    TableWindowTest() : WindowFixture("velmora-table-") {}
    void RegisterKinds() override { RegisterModuleKind(kTableKind, CreateTable); }
    void SetUp() override {
        WindowFixture::SetUp();
        standins_ = std::make_unique<clientstandin::StandinFixture>(kScenario);
        Session("SYB150", "SYB1");
    }
    void TearDown() override {
        WindowFixture::TearDown();
        standins_.reset();
    }
    static void Session(const std::string& type, const std::string& server) {
        FData->ServerTypeSlot = type;
        FData->ServerSlot = server;
        FData->LoginSlot = "sa";
        FData->PasswordSlot = "s3cret";
        FData->DatabaseSlot = "pubs2";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        FData->OsqlSlot = clientstandin::ToolPath("osql");
    }
    TFTable* Open() {
        form_->OpenModuleWindow(kTableKind);
        return FTable;
    }
    static void Settle(TFTable& w) { adminwindow::Settle(w, 30); }
    static void Load(TFTable& w, const std::string& owner, const std::string& table) {
        w.CBOwnerS->setEditText(QString::fromStdString(owner));
        w.CBTableS->setEditText(QString::fromStdString(table));
        w.TypingTimer->stop();
        w.CBTableSChange();
        Settle(w);
    }
    static std::vector<std::string> Pane(const TFTable& w) {
        std::vector<std::string> out;
        for (const QString& l : w.RichEdit1->toPlainText().split('\n')) out.push_back(l.toStdString());
        return out;
    }
    // The scripts of the runs that sent a change (not a catalogue read), in order.
    std::vector<std::vector<std::string>> SentChanges() const {
        std::vector<std::vector<std::string>> sent;
        for (const auto& record : standins_->Log()) {
            if (record.files.empty()) continue;
            const std::vector<std::string>& script = record.files.front().second;
            const bool change = std::any_of(script.begin(), script.end(), [](const std::string& l) {
                for (const char* word : {"alter table", "exec sp_rename", "drop table", "create table"})
                    if (l.rfind(word, 0) == 0) return true;
                return false;
            });
            if (change) sent.push_back(script);
        }
        return sent;
    }
    std::unique_ptr<clientstandin::StandinFixture> standins_;
};

}  // namespace

TEST_F(TableWindowTest, AseTableLoadedAlteredAndRun) {
    TFTable* w = Open();
    ASSERT_NE(w, nullptr);
    Load(*w, "dbo", "orders");
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(0, 0), "Sr#");
    EXPECT_EQ(g.Cells(1, 1), "id");
    EXPECT_EQ(g.Cells(6, 1), "IDENTITY");
    EXPECT_EQ(g.Cells(6, 2), "NOT NULL");  // a bit column
    EXPECT_EQ(g.Cells(3, 3), "20");
    EXPECT_EQ(w->CBLockingS->currentText().toStdString(), "datapages");
    EXPECT_EQ(w->CBSegS->currentText().toStdString(), "seg1");
    EXPECT_EQ(w->EMaxrowsS->text().toStdString(), "5");
    EXPECT_TRUE(w->RBAlterS->isChecked());
    EXPECT_FALSE(w->RBAddS->isEnabled());
    EXPECT_EQ(w->Snapshot().columns.size(), 3u);
    // Its keys as the generator takes them back, and the check beside the column it names.
    const StringGrid& k = w->SG2->Grid();
    EXPECT_EQ(k.Rows(1), (std::vector<std::string>{"1", "PRIMARY KEY", "pk_orders", "id", "CLUSTERED"}));
    EXPECT_EQ(k.Rows(2), (std::vector<std::string>{"2", "FOREIGN KEY", "fk_cust",
                                                   "(name) REFERENCES dbo.customer(cust_name)", ""}));
    EXPECT_EQ(k.Cells(1, 3), "");
    EXPECT_EQ(g.Cells(7, 2), "CHECK CONSTRAINT");
    EXPECT_EQ(g.Cells(8, 2), "ck_flag CHECK (flag in (0,1))");
    EXPECT_EQ(w->Snapshot().constraints.size(), 2u);
    // Rename a column, add one, lock by rows.
    w->SG1->Grid().SetCells(1, 2, "flagged");
    w->SG1->Grid().SetRowCount(5);
    w->SG1->Grid().SetRows(4, {"4", "note", "varchar", "40", "", "", "NULL", "", ""});
    w->CBLockingS->setCurrentText("datarows");
    w->SBGenSyntaxClick();
    const std::vector<std::string> expected = {"exec sp_rename 'dbo.orders.flag', 'flagged'",
                                               "go",
                                               "alter table dbo.orders",
                                               "add note                           varchar(40)     NULL",
                                               "alter table dbo.orders",
                                               "lock datarows"};
    EXPECT_EQ(Pane(*w), expected);
    EXPECT_TRUE(w->SBRun->isEnabled());
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(SentChanges().size(), 1u);
    const std::vector<std::string> script = SentChanges().back();
    ASSERT_GE(script.size(), 8u);
    EXPECT_EQ(script[0], "use pubs2");
    EXPECT_EQ(std::vector<std::string>(script.begin() + 2, script.begin() + 8), expected);
    const std::vector<std::string> pane = Pane(*w);
    EXPECT_EQ(pane[expected.size()], kResultMarker);
    EXPECT_EQ(pane.back(), kEndMarker);
    EXPECT_EQ(standins_->Log().back().passwordFrom, "stdin");
    adminwindow::KeepShot(*w, 1200, 640, "table-alter.png");
}

// Alter compares the grids with the server's answer to the load, by position: an edit made before
// Alter is clicked stays a change, a blanked key row is dropped and a key typed below it added; a Run
// the server refuses still reads the table again, so the next script starts from what it holds.
TEST_F(TableWindowTest, AlterComparesWithTheServersAnswer) {
    TFTable* w = Open();
    Load(*w, "dbo", "orders");
    auto loads = [this] {
        size_t n = 0;
        for (const auto& record : standins_->Log())
            for (const auto& file : record.files)
                for (const std::string& l : file.second)
                    n += l.find("sysstat2 & 57344") != std::string::npos;
        return n;
    };
    ASSERT_EQ(loads(), 1u);
    const TableSnapshot loaded = w->Snapshot();
    w->SG1->Grid().SetCells(3, 3, "30");
    w->RBAlterS->click();
    EXPECT_TRUE(w->RBAlterS->isChecked());
    EXPECT_EQ(w->Snapshot().columns.size(), loaded.columns.size());
    EXPECT_EQ(w->Snapshot().columns[2].cells, loaded.columns[2].cells);
    StringGrid& k = w->SG2->Grid();
    k.SetRows(1, {"1", "", "", "", ""});
    k.SetRows(3, {"3", "UNIQUE", "uq_name", "name", "NONCLUSTERED"});
    w->SBGenSyntaxClick();
    // The key goes before the column it may name is changed.
    const std::vector<std::string> expected = {
        "alter table dbo.orders", "drop constraint pk_orders",
        "alter table dbo.orders", "modify name varchar(30) NULL",
        "alter table dbo.orders", "add CONSTRAINT uq_name UNIQUE NONCLUSTERED (name)"};
    EXPECT_EQ(Pane(*w), expected);
    dialogs_.Reset();
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].rfind("The script failed:\nError: Msg 3712", 0), 0u)
        << dialogs_.Messages()[0];
    // Read again after the refused Run: the grids and the snapshot are the server's once more.
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(w->SG1->Grid().Cells(3, 3), "20");
    EXPECT_EQ(w->SG2->Grid().Cells(1, 1), "PRIMARY KEY");
    EXPECT_EQ(w->Snapshot().constraints.size(), 2u);
}

// What Alter and Drop act on is always the table the boxes name: another owner's table of the same
// name is loaded in its place, a failed load leaves no table behind, and ASE 12.5 gets its setting.
TEST_F(TableWindowTest, AlterNamesTheTableTheBoxesShow) {
    struct Case {
        const char* what;
        std::string session, owner, table;
        std::function<void(TFTable&)> edit;
        std::vector<std::string> pane;
    };
    auto drop = [](TFTable& w) { w.RBDropS->setChecked(true); };
    auto rename = [](TFTable& w) { w.SG1->Grid().SetCells(1, 1, "item"); };
    auto addQuoted = [](TFTable& w) {
        w.SG1->Grid().SetRowCount(5);
        w.SG1->Grid().SetRows(4, {"4", "the note", "varchar", "9", "", "", "NULL", "", ""});
    };
    const std::vector<Case> cases = {
        {"drop after an owner change", "SYB150", "joe", "orders", drop, {"drop table joe.orders"}},
        {"rename on another owner",
         "SYB150",
         "joe",
         "orders",
         rename,
         {"exec sp_rename 'joe.orders.code', 'item'", "go"}},
        {"ase 12.5 with a quoted name",
         "SYB125",
         "dbo",
         "orders",
         addQuoted,
         {"set quoted_identifier on", "go", "alter table dbo.orders",
          "add " + PadToWidth("\"the note\"", 31) + PadToWidth("varchar(9)", 15) + " NULL", "go",
          "set quoted_identifier off", "go"}},
    };
    for (const Case& c : cases) {
        Session(c.session, "SYB1");
        TFTable* w = Open();
        ASSERT_NE(w, nullptr);
        Load(*w, "dbo", "orders");
        ASSERT_EQ(w->Snapshot().columns.size(), 3u) << c.what;
        if (c.owner != "dbo") {
            // The other owner's name empties the pane and the grids at once, then loads its table.
            w->CBOwnerS->setEditText(QString::fromStdString(c.owner));
            EXPECT_TRUE(w->Snapshot().columns.empty()) << c.what;
            EXPECT_EQ(w->SG1->Grid().Cells(1, 1), "") << c.what;
            EXPECT_TRUE(w->RBAddS->isChecked()) << c.what;
            ASSERT_TRUE(PumpUntil([&] { return w->SG1->Grid().Cells(1, 1) == "code"; })) << c.what;
            Settle(*w);
            EXPECT_EQ(w->Snapshot().columns.size(), 2u) << c.what;
        }
        w->RichEdit1->clear();
        c.edit(*w);
        w->SBGenSyntaxClick();
        EXPECT_EQ(Pane(*w), c.pane) << c.what;
        w->CloseFrame();
        Settle(*w);
    }

    // A load that fails leaves the earlier table neither in the grid nor in the snapshot.
    Session("SYB150", "SYB1");
    TFTable* w = Open();
    Load(*w, "dbo", "orders");
    dialogs_.Reset();
    Load(*w, "dbo", "broken");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].rfind("The table could not be read:", 0), 0u)
        << dialogs_.Messages()[0];
    EXPECT_TRUE(w->Snapshot().columns.empty());
    EXPECT_FALSE(w->Snapshot().lock.has_value());
    EXPECT_EQ(w->SG1->Grid().Cells(1, 1), "");
    EXPECT_EQ(w->SG2->Grid().Cells(1, 1), "");
    EXPECT_TRUE(w->RBAddS->isChecked());
    EXPECT_FALSE(w->RBDropS->isEnabled());
}

// Two changes of one table and a drop, in turn: each Run sends the script generated for the change
// on screen, once; after a Run the table is read again, so the applied change is not generated
// again; a drop not run is dropped (or kept, with its table) by a question when the table changes.
TEST_F(TableWindowTest, TwoChangesAndADropInTurn) {
    TFTable* w = Open();
    ASSERT_NE(w, nullptr);
    Load(*w, "dbo", "orders");
    const std::vector<std::string> rename = {"exec sp_rename 'dbo.orders.flag', 'flagged'", "go"};
    w->SG1->Grid().SetCells(1, 2, "flagged");
    w->SBGenSyntaxClick();
    EXPECT_EQ(Pane(*w), rename);
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(SentChanges().size(), 1u);
    // Read again after the Run: nothing of the applied change is generated a second time.
    EXPECT_EQ(w->SG1->Grid().Cells(1, 2), "flag");
    EXPECT_FALSE(w->SBRun->isEnabled());
    w->SBRunClick();
    Settle(*w);
    EXPECT_EQ(SentChanges().size(), 1u);

    // The second change goes alone.
    w->SG1->Grid().SetRowCount(5);
    w->SG1->Grid().SetRows(4, {"4", "note", "varchar", "40", "", "", "NULL", "", ""});
    w->SBGenSyntaxClick();
    const std::vector<std::string> add = {"alter table dbo.orders",
                                          "add note                           varchar(40)     NULL"};
    EXPECT_EQ(PaneStatements(Pane(*w)), add);
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(SentChanges().size(), 2u);
    const std::vector<std::string> second = SentChanges().back();
    ASSERT_GE(second.size(), 2u + add.size());
    EXPECT_EQ(std::vector<std::string>(second.begin() + 2, second.begin() + 2 + add.size()), add);
    for (const std::string& l : second) EXPECT_EQ(l.find("sp_rename"), std::string::npos) << l;

    // A drop generated and not run: kept with its table when the user says No ...
    w->RBDropS->setChecked(true);
    w->SBGenSyntaxClick();
    EXPECT_EQ(PaneStatements(Pane(*w)), std::vector<std::string>{"drop table dbo.orders"});
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::No());
    w->CBOwnerS->setEditText("joe");
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(w->CBOwnerS->currentText().toStdString(), "dbo");
    EXPECT_EQ(PaneStatements(Pane(*w)), std::vector<std::string>{"drop table dbo.orders"});
    // ... and dropped when the user agrees: the next table's change goes without it.
    dialogs_.Answer(DialogAnswer::Yes());
    Load(*w, "joe", "orders");
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_NE(dialogs_.Messages()[1].find("made for dbo.orders"), std::string::npos) << dialogs_.Messages()[1];
    ASSERT_EQ(w->SG1->Grid().Cells(1, 1), "code");
    w->SG1->Grid().SetCells(1, 1, "item");
    w->SBGenSyntaxClick();
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(SentChanges().size(), 3u);
    const std::vector<std::string> third = SentChanges().back();
    EXPECT_NE(std::find(third.begin(), third.end(), "exec sp_rename 'joe.orders.code', 'item'"), third.end());
    for (const std::string& l : third) EXPECT_EQ(l.find("drop table"), std::string::npos) << l;
    EXPECT_TRUE(dialogs_.Problems().empty());
}

TEST_F(TableWindowTest, SqlServerTableLoadsAndNewTableIsRefused) {
    Session("SQL20000", "MSS1");
    TFTable* w = Open();
    Load(*w, "dbo", "orders");
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(6, 1), "IDENTITY");
    EXPECT_EQ(g.Cells(6, 2), "NULL");
    EXPECT_EQ(w->CBSegS->currentText().toStdString(), "PRIMARY");
    w->SG1->Grid().SetCells(3, 2, "120");
    w->SBGenSyntaxClick();
    // The server refuses ALTER COLUMN while a default names the column: it goes first and comes back.
    EXPECT_EQ(Pane(*w), (std::vector<std::string>{"set xact_abort on", "begin tran", "alter table dbo.orders",
                                                  "drop constraint DF__orders__note", "alter table dbo.orders",
                                                  "alter column note nvarchar(120) NULL",
                                                  "alter table dbo.orders", "add default 'n/a' for note",
                                                  "commit tran", "go", "set xact_abort off", "go"}));

    // A table that does not exist: Add with numbered rows; the server refuses the Create. The
    // change of dbo.orders not run goes first, once the user agrees.
    Session("SYB150", "SYB1");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    Load(*w, "dbo", "neu");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].rfind("The script in the pane was made for dbo.orders", 0), 0u)
        << dialogs_.Messages()[0];
    EXPECT_EQ(Pane(*w), std::vector<std::string>{""});
    EXPECT_TRUE(w->RBAddS->isChecked());
    EXPECT_FALSE(w->RBAlterS->isEnabled());
    EXPECT_EQ(w->SG1->Grid().RowCount(), 256);
    EXPECT_EQ(w->SG1->Grid().Cells(0, 255), "255");
    w->RichEdit1->clear();
    w->SG1->Grid().SetRows(1, {"1", "id", "int", "", "", "", "NOT NULL", "", ""});
    w->SBGenSyntaxClick();
    dialogs_.Reset();
    w->SBRunClick();
    Settle(*w);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].rfind("The script failed:\nError: Msg 2714", 0), 0u)
        << dialogs_.Messages()[0];
    bool inPane = false;
    for (const std::string& l : Pane(*w)) inPane = inPane || l.rfind("Error: Msg 2714", 0) == 0;
    EXPECT_TRUE(inPane);
}

// A column's default is loaded as its DEFAULT: SQL Server's constraint by its name, dropped before
// another is added; ASE's declared default, while a default object bound to a column is no DEFAULT.
TEST_F(TableWindowTest, ColumnDefaultsAreLoaded) {
    Session("SQL20080", "MSS1");
    TFTable* w = Open();
    Load(*w, "dbo", "orders");
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(7, 2), "DEFAULT");
    EXPECT_EQ(g.Cells(8, 2), "'n/a'");
    EXPECT_EQ(w->Snapshot().defaultNames, (std::vector<std::string>{"", "DF__orders__note"}));
    w->SG1->Grid().SetCells(8, 2, "'none'");
    w->SBGenSyntaxClick();
    EXPECT_EQ(Pane(*w), (std::vector<std::string>{
                            "set xact_abort on", "begin tran", "alter table dbo.orders",
                            "drop constraint DF__orders__note", "alter table dbo.orders",
                            "add default 'none' for note", "commit tran", "go", "set xact_abort off", "go"}));
    w->RichEdit1->clear();
    Session("SYB150", "SYB1");
    Load(*w, "dbo", "orders");
    EXPECT_EQ(w->SG1->Grid().Cells(7, 3), "DEFAULT");
    EXPECT_EQ(w->SG1->Grid().Cells(8, 3), "'x'");
    EXPECT_EQ(w->SG1->Grid().Cells(7, 2), "CHECK CONSTRAINT");
}

TEST_F(TableWindowTest, CancelAndCloseStopAHangingClient) {
    TFTable* w = Open();
    QPointer<TFTable> alive(w);
    w->RichEdit1->setPlainText("select 'hang'");
    w->SBRunClick();
    ASSERT_TRUE(w->RunInProgress());
    // A second request while it lasts is refused.
    dialogs_.Reset();
    w->SBRunClick();
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    w->SBCancelClick();
    ASSERT_TRUE(PumpUntil([&] { return !w->RunInProgress(); }));
    EXPECT_TRUE(alive);
    // The stopped script was answered: a second Run needs a script of its own.
    w->SBRunClick();
    EXPECT_FALSE(w->RunInProgress());
    w->RichEdit1->appendPlainText("select 'hang'");
    w->SBRunClick();
    ASSERT_TRUE(w->RunInProgress());
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();  // during the run: stops it
    dialogs_.Answer(DialogAnswer::Yes());
    w->CloseFrame();
    EXPECT_TRUE(PumpUntil([&] { return !alive; }));
}

TEST_F(TableWindowTest, ReplicationServerRunsNothing) {
    Session("REP150", "REP1");
    TFTable* w = Open();
    w->RichEdit1->setPlainText("admin who");
    dialogs_.Reset();
    w->SBRunClick();
    EXPECT_EQ(dialogs_.Messages(),
              (std::vector<std::string>{"The table designer serves ASE and SQL Server."}));
    EXPECT_TRUE(standins_->Log().empty());
    w->CBTableS->setEditText("t");
    w->TypingTimer->stop();
    w->CBTableSChange();
    EXPECT_FALSE(w->RunInProgress());
}

TEST_F(TableWindowTest, ANewerLoadStopsTheRunningOne) {
    TFTable* w = Open();
    w->CBOwnerS->setEditText("dbo");
    w->CBTableS->setEditText("slow");
    w->TypingTimer->stop();
    w->CBTableSChange();
    ASSERT_TRUE(w->RunInProgress());
    ASSERT_TRUE(PumpUntil([&] { return !standins_->Log().empty(); }));
    // The table box stays usable during a load; its change stops the hanging client.
    EXPECT_TRUE(w->CBTableS->isEnabled());
    EXPECT_FALSE(w->SBGenSyntax->isEnabled());
    w->CBTableS->setEditText("orders");
    w->TypingTimer->stop();
    w->CBTableSChange();
    Settle(*w);
    ASSERT_TRUE(PumpUntil([&] { return !w->RunInProgress(); }));
    Settle(*w);
    EXPECT_EQ(w->SG1->Grid().Cells(1, 1), "id");
    EXPECT_TRUE(w->RBAlterS->isChecked());
}

TEST_F(TableWindowTest, ListsOnDropDownAndTheTypeChooser) {
    TFTable* w = Open();
    w->CBOwnerS->showPopup();
    Settle(*w);
    w->CBOwnerS->hidePopup();
    ASSERT_EQ(w->CBOwnerS->count(), 2);
    EXPECT_EQ(w->CBOwnerS->itemText(1).toStdString(), "joe");
    // Every type is offered, the first one too.
    EXPECT_EQ(w->DataTypes(), (std::vector<std::string>{"bigint", "binary", "int"}));
    w->CBOwnerS->setEditText("dbo");
    w->CBTableS->showPopup();
    Settle(*w);
    w->CBTableS->hidePopup();
    ASSERT_EQ(w->CBTableS->count(), 1);
    EXPECT_FALSE(w->RunInProgress());  // filling the list loads nothing
    w->CBSegS->showPopup();
    Settle(*w);
    w->CBSegS->hidePopup();
    EXPECT_EQ(w->CBSegS->count(), 2);
}

TEST_F(TableWindowTest, FillDownAndTheKeyColumnPicker) {
    TFTable* w = Open();
    StringGrid& g = w->SG1->Grid();
    const char* names[] = {"id", "cust", "region"};
    for (int r = 1; r <= 3; ++r) g.SetCells(1, r, names[r - 1]);
    g.SetCells(2, 1, "int");
    g.SetCells(6, 1, "NOT NULL");
    // Selecting the blank Data Type and Nullable/Identity cells of row 2 copies row 1's.
    ASSERT_TRUE(w->SG1->FocusCell(2, 2));
    ASSERT_TRUE(w->SG1->FocusCell(6, 2));
    EXPECT_EQ(g.Cells(2, 2), "int");
    EXPECT_EQ(g.Cells(6, 2), "NOT NULL");

    StringGrid& k = w->SG2->Grid();
    w->CBConstSChange(2, "FOREIGN KEY");
    Settle(*w);
    EXPECT_EQ(k.Cells(1, 2), "FOREIGN KEY");
    EXPECT_EQ(k.Cells(4, 2), "");
    ASSERT_TRUE(w->CBConsCols->isVisibleTo(w));
    EXPECT_EQ(w->CBConsCols->geometry(), w->SG2->visualRect(w->SG2->Model()->index(2, 3)));
    EXPECT_EQ(w->CBConsCols->currentText().toStdString(), "");
    EXPECT_EQ(w->CBConsCols->placeholderText().toStdString(), "Select column List");
    w->CBConsCols->showPopup();
    w->CBConsCols->hidePopup();
    ASSERT_EQ(w->CBConsCols->count(), 3);
    for (int i : {1, 2}) emit w->CBConsCols->activated(i);
    EXPECT_EQ(k.Cells(3, 2), "cust,region");
    EXPECT_EQ(w->CBConsCols->placeholderText().toStdString(), "cust,region");
    // Leaving the picker writes the foreign key's template; the picker hides.
    w->CBConsColsExit();
    EXPECT_FALSE(w->CBConsCols->isVisibleTo(w));
    EXPECT_EQ(k.Cells(3, 2), "(cust,region) REFERENCES  ref_table  (cust,region) ");
    // A primary key gets its index kind and keeps its plain column list.
    w->CBConstSChange(1, "PRIMARY KEY");
    Settle(*w);
    w->CBConsColsChange("id");
    w->CBConsColsExit();
    EXPECT_EQ(k.Cells(3, 1), "id");
    EXPECT_EQ(k.Cells(4, 1), "CLUSTERED");
    // A load while the picker is open leaves it first, so nothing lands in the next table's rows.
    w->CBConstSChange(3, "FOREIGN KEY");
    Settle(*w);
    w->CBConsColsChange("id");
    Load(*w, "dbo", "orders");
    EXPECT_FALSE(w->CBConsCols->isVisibleTo(w));
    EXPECT_EQ(k.Rows(3), (std::vector<std::string>(5)));
    EXPECT_EQ(k.Cells(3, 2), "(name) REFERENCES dbo.customer(cust_name)");
    w->CBConsColsChange("name");
    EXPECT_EQ(k.Rows(3), (std::vector<std::string>(5)));
}
