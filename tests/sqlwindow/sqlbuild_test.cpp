// The SQL builder: its SQL per server kind, the generated text, and the window driven through the
// client stand-ins (scripts, runs, errors, Cancel).
#include "sqlwindow/sqlbuild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/sqlbuildscripts.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// Indexes 0 to 25 give letters. Anything beyond gives an empty string, not the character that
// follows Z.
TEST(BuilderScripts, AliasesStopAtTheAlphabet) {
    EXPECT_EQ(AliasLetter(0), "A");
    EXPECT_EQ(AliasLetter(25), "Z");
    EXPECT_EQ(AliasLetter(26), "");
    EXPECT_EQ(AliasLetter(40), "");
}

// An owner of ALL or a prefix of all, in either case, leaves its condition out of the query. Any
// other value becomes a literal with its quotes doubled.
TEST(BuilderScripts, ListsPerKindWithLiterals) {
    EXPECT_EQ(BuilderTableQuery("SYB", 157, "ALL", "all"),
              (Lines{"select convert(varchar(255),name) from sysobjects where type in ('U','S')",
                     "order by 1 "}));
    // The prefix is put in upper case before the wildcard is added, so emp searches for EMP%. SQL
    // Server's literals carry the N mark.
    EXPECT_EQ(BuilderTableQuery("SQL", 20000, "o'x", "emp"),
              (Lines{"select convert(nvarchar(128),name) from sysobjects where type in ('U','S')",
                     "and user_name(uid) =N'o''x'", "and name like N'EMP%'", "order by 1 "}));
    EXPECT_EQ(BuilderTableQuery("ORA", 157, "ALL", "All"),
              (Lines{"select object_name from all_objects ", "where object_type in ('TABLE','VIEW')",
                     "order by 1; "}));
    // The owner condition takes over the "where", and the type condition, which opened the clause
    // for ALL, moves down to an "and".
    EXPECT_EQ(BuilderTableQuery("ORA", 157, "SCOTT", "em"),
              (Lines{"select object_name from all_objects ", "where owner  ='SCOTT'",
                     "and object_type in ('TABLE','VIEW')", "and object_name like 'EM%'", "order by 1; "}));
    EXPECT_EQ(BuilderColumnQuery("SYB", 157, "dbo", "t'1")[3], "and c.name = 't''1'");
    EXPECT_EQ(BuilderColumnQuery("SYB", 157, "dbo", "t'1")[4], "and user_name(c.uid) = 'dbo'");
    // From 2005 the owners are schemas, and a table is found under its schema.
    EXPECT_EQ(
        BuilderOwnerQuery("SQL", 20050),
        (Lines{"select distinct convert(nvarchar(128),schema_name(uid)) from sysobjects where type in "
               "('U','S')"}));
    EXPECT_EQ(BuilderTableQuery("SQL", 20050, "staging", "all")[1], "and schema_name(uid) =N'staging'");
    EXPECT_EQ(BuilderColumnQuery("SQL", 20050, "staging", "orders")[4],
              "and schema_name(c.uid) = N'staging'");
}

// The script works in tempdb but reads the catalogue of the session's database, so each system
// table is prefixed with that database. An older work table of the same name is dropped first, in
// a batch that ends before the create.
TEST(BuilderScripts, ColumnListTableMatchesTheOwnerThroughTheSessionDatabase) {
    EXPECT_EQ(
        ColumnListTableScript("SYB", 157, "sales", "dbo", "orders", "kvo_temp1"),
        (Lines{"use tempdb", "go", "if exists (Select * from sysobjects where name='kvo_temp1')", "begin",
               "drop table kvo_temp1", "end", "go",
               "create table kvo_temp1(col varchar(255),dtype varchar(255),Len int)",
               "insert into kvo_temp1", "select distinct a.name,b.name,a.length from sales..syscolumns a,",
               "sales..systypes b,sales..sysobjects c", "where a.id = c.id and a.usertype = b.usertype",
               "and c.name = 'orders'", "and c.uid = (select uid from sales..sysusers where name = 'dbo')",
               "order by a.colid"}));
    // A database name with a space is delimited wherever it prefixes a system table. The line
    // positions match the Sybase script's up to the owner condition: 9 is the select, 13 the
    // owner.
    const Lines ms = ColumnListTableScript("SQL", 20000, "my db", "dbo", "t", "kvo_temp2");
    EXPECT_EQ(ms[9], "select distinct a.name,b.name,a.length from [my db]..syscolumns a,");
    EXPECT_EQ(ms.back(), "and a.xtype = b.xtype");
    EXPECT_EQ(ColumnListTableScript("SQL", 20050, "my db", "staging", "t", "kvo_temp2")[13],
              "and c.uid = (select schema_id from [my db].sys.schemas where name = N'staging')");
    // Oracle gets no existence test, the drop simply comes first. Statements end in semicolons
    // instead of "go", and the owner is compared directly in all_tab_columns.
    EXPECT_EQ(
        ColumnListTableScript("ORA", 157, "", "SCOTT", "EMP", "kvo_temp1"),
        (Lines{"drop table kvo_temp1;",
               "create table kvo_temp1(col varchar2(128),dtype varchar2(128),Len integer);",
               "insert into kvo_temp1", "select column_name,data_type,data_length from all_tab_columns",
               "where owner ='SCOTT'", "and table_name ='EMP' order by column_id ;"}));
}

// Tables and aliases are paired by position. Columns arrive already prefixed with their alias, and
// all but the last get a comma.
TEST(BuilderScripts, SelectTextOfTheOrdersAndItemsExample) {
    // The blanks around the database name are trimmed before it is put in front of each table.
    Lines text = BuilderSelectText("SYB", 0, " sales ", {"dbo.orders", "dbo.items"}, {"A", "B"},
                                   {"A.id", "A.placed", "B.qty"});
    text.push_back(BuilderJoinLine("SYB", 0, "A", "B", "id"));
    EXPECT_EQ(text, (Lines{"select", "A.id,", "A.placed,", "B.qty", "From sales.dbo.orders A , ",
                           "sales.dbo.items B", "where 1 = 1", "and A.id = B.id"}));
    // The second table has no alias here, which leaves only the blank after its name. Oracle folds
    // bare names to upper case, so items needs quotes and ORDERS does not. The database is left
    // out.
    EXPECT_EQ(BuilderSelectText("ORA", 0, "x", {"SCOTT.ORDERS", "SCOTT.items"}, {"A"}, {"A.ID"}),
              (Lines{"select", "A.ID", "From SCOTT.ORDERS A , ", "SCOTT.\"items\" ", "where 1 = 1"}));
    // Names that are no plain identifiers are delimited, the database's as the work script writes it.
    EXPECT_EQ(
        BuilderSelectText("SQL", 0, "sales-2024", {"dbo.order lines", "sa.orders"}, {"A", "B"}, {"A.id"}),
        (Lines{"select", "A.id", "From [sales-2024].dbo.[order lines] A , ", "[sales-2024].sa.orders B",
               "where 1 = 1"}));
    EXPECT_EQ(BuilderSelectText("SYB", 0, "sales-2024", {"dbo.t"}, {"A"}, {"A.id"})[2],
              "From [sales-2024].dbo.t A");
    // Pairs are counted without order: three tables give 3 and four give 6. The pairs run 0-1,
    // 0-2, 0-3, 1-2, 1-3, 2-3, so index 4 joins tables 1 and 3. Table indexes start at 0 but the
    // work table's number at 1, hence kvo_common5. Five tables are over the limit and give no
    // pairs.
    EXPECT_EQ(BuilderPairs(3).size(), 3u);
    EXPECT_EQ(BuilderPairs(4)[4].table, "kvo_common5");
    EXPECT_EQ(BuilderPairs(4)[4].first, 1);
    EXPECT_EQ(BuilderPairs(4)[4].second, 3);
    EXPECT_TRUE(BuilderPairs(5).empty());
    // Names are trimmed and cut at the caret, while the client's messages and the dashes under a
    // heading are dropped.
    EXPECT_EQ(BuilderNames({"orders", "Table created.", "(2 rows affected)", " items ^x", "--"}),
              (Lines{"orders", "items"}));
    // Only the client's whole lines are its own: names holding those words are names.
    EXPECT_EQ(
        BuilderNames({"rows affected", "dbo^x", "\"Q3 SELECTED\"", "no rows selected", "2 rows selected."}),
        (Lines{"rows affected", "dbo", "\"Q3 SELECTED\""}));
}

class SqlBuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must outlast this call.
        static int argc = 1;
        static char name[] = "sqlbuild_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so the first test creates it and later
        // tests share it. It is not deleted between tests.
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        // The globals only borrow these objects. The fixture's unique_ptrs own them.
        FData = data_.get();
        FParams = params_.get();
        // Files such as report9.sql land in the install directory, so pointing it at the temporary
        // one keeps tests apart.
        FData->InstallDirSlot = dir_;
        FData->ServerSlot = "SYB1";
        FData->LoginSlot = "sa";
        FData->PasswordSlot = "secret";
        FData->DatabaseSlot = "sales";
        // Kind and version travel in one string: SYB125 stands for SYB and 125.
        FData->ServerTypeSlot = "SYB125";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        dialogs_ = std::make_unique<ScopedAppDialogs>(&scripted_);
        ClearSqlHandoffs();
    }
    // Windows are locals of the test body and are gone by now. The globals are cleared before the
    // fixture destroys what they point to, so nothing stale is left for the next test.
    void TearDown() override {
        dialogs_.reset();
        ClearSqlHandoffs();
        FData = nullptr;
        FParams = nullptr;
    }
    std::unique_ptr<TFSqlBuild> Open() {
        auto w = std::make_unique<TFSqlBuild>("SqlBuild1");
        w->show();
        // Lets Qt deliver the events queued by show() before the test touches the window.
        QApplication::processEvents();
        return w;
    }
    // Tables picked as dbo.<name> and every listed column moved to the target.
    void Pick(TFSqlBuild& w, const Lines& tables, const std::string& owner = "dbo") {
        w.CBOwner->setEditText(QString::fromStdString(owner));
        w.SBGoClick();
        // A failed ASSERT in a helper leaves only the helper. The test itself goes on, so a
        // failure here can bring further ones after it.
        ASSERT_TRUE(w.WaitIdle(30000));
        for (const std::string& t : tables) {
            auto found = w.SrcTable->findItems(QString::fromStdString(t), Qt::MatchExactly);
            // Exactly one hit is required, so a name that is missing or listed twice stops here
            // with that name in the message.
            ASSERT_EQ(found.size(), 1) << t;
            // Tables are included one by one, so the order of the argument decides which gets
            // alias A, which B and so on.
            found[0]->setSelected(true);
            w.SBInclOneClick();
        }
        // The column lists come from the client, so the wait must end before the columns can be
        // moved.
        w.SBColumnClick();
        ASSERT_TRUE(w.WaitIdle(30000));
        w.SBInclAllCClick();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // tmp_ must stay declared before dir_, because members are initialised in order of declaration
    // and dir_ takes its path from it.
    TempDir tmp_{"velmora-sqlbuild-"};
    const std::string dir_ = tmp_.path();
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    // Declared before dialogs_, which holds a pointer to it, so that it is also destroyed after
    // it.
    ScriptedDialogs scripted_;
    std::unique_ptr<ScopedAppDialogs> dialogs_;
};

// Answers for the table list and the column lists. The block for 'orders' stands before the wider
// one, which would fit that query too. The wider block gives every other table the single column
// qty.
const char* const kLists =
    "[isql]\nmatch from sysobjects where type in ('U','S')\nmatch order by 1 \n"
    "result name\nrow orders\nrow items\nrow lines\nrow parts\n"
    "[isql]\nmatch 'ColName'\nmatch 'orders'\nresult ColName\nrow id\nrow placed\n"
    "[isql]\nmatch 'ColName'\nresult ColName\nrow qty\n";

// Follows a whole build: the one column the common table returns becomes the join condition, the
// query is written to report9.sql and handed over, and the work tables are dropped.
TEST_F(SqlBuildTest, TwoTablesGiveTheJoinInFiveRuns) {
    // The last block has no match line, so it takes the runs that the earlier ones do not answer.
    clientstandin::StandinFixture fixture(
        std::string(kLists) +
        "[isql]\nmatch * from kvo_common\nresult col dtype Len:n\nrow id | int | 4\n"
        "[isql]\n");
    auto w = Open();
    Pick(*w, {"orders", "items"});
    EXPECT_EQ(w->MAlias->toPlainText(), "A\nB");
    ASSERT_EQ(w->TrgColumn->count(), 3);
    EXPECT_EQ(w->TrgColumn->item(0)->text(), "A.id");
    EXPECT_EQ(w->TrgColumn->item(2)->text(), "B.qty");
    // Listing the tables and columns has already used the client, so only the runs from here on
    // are counted.
    const size_t before = fixture.Log().size();
    w->SBProceedClick();
    ASSERT_TRUE(w->WaitIdle(30000));
    // The count fits one run for each table, two for each pair and one to clean up: 2 + 2 + 1.
    EXPECT_EQ(fixture.Log().size() - before, 5u);
    EXPECT_EQ(w->GeneratedText(),
              (Lines{"select", "A.id,", "A.placed,", "B.qty", "From sales.dbo.orders A , ",
                     "sales.dbo.items B", "where 1 = 1", "and A.id = B.id"}));
    std::string report;
    ASSERT_TRUE(ReadFileText(Path("report9.sql"), report).ok());
    EXPECT_EQ(report,
              "select\nA.id,\nA.placed,\nB.qty\nFrom sales.dbo.orders A , \nsales.dbo.items B\n"
              "where 1 = 1\nand A.id = B.id\n");
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowRunSql");
    const auto log = fixture.Log();
    auto cleanup = log.back().File("SqlBuild19.sql");
    ASSERT_TRUE(cleanup);
    // The script first enters the session's database, then tempdb, where the work tables are. With
    // two tables there is one common table and two column lists to drop.
    EXPECT_EQ(*cleanup, (Lines{"use sales", "go", "use tempdb", "go", "drop table kvo_common",
                               "drop table kvo_temp1", "drop table kvo_temp2", "go"}));
    // The password reaches the client through its standard input.
    EXPECT_EQ(log.back().passwordFrom, "stdin");
    // A finished build leaves the button disabled, so the same window cannot start it again
    // straight away.
    EXPECT_FALSE(w->SBProceed->isEnabled());
}

// The runs grow with the pairs: three tables have 3 pairs, 3 + 6 + 1 = 10, and four have 6 pairs,
// 4 + 12 + 1 = 17.
TEST_F(SqlBuildTest, ThreeAndFourTablesRunTenAndSeventeenTimes) {
    // No block answers for the common tables in particular, so they fall to the last one and
    // return no join columns. Only the runs and the handoff matter here.
    clientstandin::StandinFixture fixture(std::string(kLists) + "[isql]\n");
    for (const auto& [tables, runs] : std::vector<std::pair<Lines, size_t>>{
             {{"orders", "items", "lines"}, 10u}, {{"orders", "items", "lines", "parts"}, 17u}}) {
        // Each round opens a new window, because Proceed is disabled once a build has finished.
        auto w = Open();
        Pick(*w, tables);
        const size_t before = fixture.Log().size();
        w->SBProceedClick();
        ASSERT_TRUE(w->WaitIdle(30000));
        EXPECT_EQ(fixture.Log().size() - before, runs);
        EXPECT_EQ(FData->CommandSlot.Take(), "ShowRunSql");
        // The first round's file and handoff must go, or they would still be there in the second.
        DeleteFileIfExists(Path("report9.sql"));
        ClearSqlHandoffs();
    }
}

TEST_F(SqlBuildTest, AnErrorReadingACommonTableIsShownAndTheWorkTablesGo) {
    clientstandin::StandinFixture fixture(
        std::string(kLists) +
        "[isql]\nmatch * from kvo_common\nmsg 208 16 1 kvo_common not found.\n"
        "[isql]\n");
    auto w = Open();
    Pick(*w, {"orders", "items"});
    w->SBProceedClick();
    ASSERT_TRUE(w->WaitIdle(30000));
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("kvo_common not found."), std::string::npos);
    // After a failed read no query file may be written and no command left in the slot.
    EXPECT_FALSE(FileExists(Path("report9.sql")));
    EXPECT_TRUE(FData->CommandSlot.Empty());
    auto cleanup = fixture.Log().back().File("SqlBuild19.sql");
    ASSERT_TRUE(cleanup);
    // Index 4 is the first line after the two "use" batches, so the drops do start there even
    // though the build failed.
    EXPECT_EQ(cleanup->at(4), "drop table kvo_common");
}

// By the time the clean-up runs the query is complete, so its failure is reported without holding
// the query back.
TEST_F(SqlBuildTest, ACleanUpErrorIsReportedAndTheQueryStillHandedOver) {
    clientstandin::StandinFixture fixture(
        std::string(kLists) +
        "[isql]\nmatch drop table kvo_common\nmatch drop table kvo_temp1\n"
        "msg 3701 11 1 Cannot drop the table.\n[isql]\n");
    auto w = Open();
    Pick(*w, {"orders", "items"});
    w->SBProceedClick();
    ASSERT_TRUE(w->WaitIdle(30000));
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("Cannot drop the table."), std::string::npos);
    EXPECT_TRUE(FileExists(Path("report9.sql")));
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowRunSql");
}

TEST_F(SqlBuildTest, AFailedListIsShownAndOnlyCancelActsWhileARunWaits) {
    clientstandin::StandinFixture fixture(
        "[isql]\nmatch user_name(uid)) from sysobjects\nmsg 229 14 1 permission denied.\n"
        "[isql]\nmatch from sysobjects where type in ('U','S')\nhang stubborn\n");
    auto w = Open();
    w->CBOwnerDropDown();
    ASSERT_TRUE(w->WaitIdle(30000));
    // A failed owner query must leave the list empty, with no line of the error text taken for a
    // name.
    EXPECT_EQ(w->CBOwner->count(), 0);
    EXPECT_NE(scripted_.Messages().back().find("permission denied."), std::string::npos);
    w->CBOwner->setEditText("dbo");
    w->SBGoClick();
    // There is no WaitIdle here, since the client does not finish. The click has to return while
    // the run is still going.
    EXPECT_TRUE(w->Busy());
    w->SBResetClick();  // ignored while the client runs
    w->SBCancelClick();
    // Cancel has ended the run by the time it returns. With a run going it stops only that, and
    // the window stays open.
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->SrcTable->count(), 0);
}

TEST_F(SqlBuildTest, AliasesAndTheirChecks) {
    clientstandin::StandinFixture fixture(kLists);
    auto w = Open();
    w->CBOwner->setEditText("dbo");
    w->SBGoClick();
    ASSERT_TRUE(w->WaitIdle(30000));
    w->SBInclAllClick();
    EXPECT_EQ(w->MAlias->toPlainText(), "A\nB\nC\nD");
    // Removing the second table takes its alias B with it, and the other tables keep their
    // letters.
    w->TrgTable->item(1)->setSelected(true);
    w->SBExcOneClick();
    EXPECT_EQ(w->MAlias->toPlainText(), "A\nC\nD");
    w->SrcTable->item(0)->setSelected(true);
    w->SBInclOneClick();
    // The new table gets the letter after the last one in use. Going by the number of tables would
    // give D a second time, and the free B is not filled in.
    EXPECT_EQ(w->MAlias->toPlainText(), "A\nC\nD\nE");
    // Four tables are chosen at this point, so two aliases cannot be matched to them and no
    // columns are fetched.
    w->MAlias->setPlainText("A\nC");
    w->SBColumnClick();
    EXPECT_EQ(scripted_.Messages().back(), " Mismatch In Tables and Aliases");
    // The limit is checked as the text changes, so the message comes without a click.
    w->MAlias->setPlainText("A\nB\nC\nD\nE");
    EXPECT_EQ(scripted_.Messages().back(), "Maximum Of Four Tables Are Supported...");
    // The column step stopped at the mismatch, so there is nothing selected to build from.
    w->SBProceedClick();
    EXPECT_EQ(scripted_.Messages().back(), " No Column Selected");
}

TEST_F(SqlBuildTest, OracleTablesAreNamedByOwnerWithoutADatabase) {
    // The kind and the client tool replace SetUp's Sybase values before the window is opened.
    FData->ServerTypeSlot = "ORA92";
    FData->SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    clientstandin::StandinFixture fixture(
        "[sqlplus]\nmatch all_objects\nresult OBJECT_NAME\nrow ORDERS\nrow ITEMS\n"
        "[sqlplus]\nmatch select distinct column_name\nmatch 'ORDERS'\nresult COLUMN_NAME\nrow ID\n"
        "[sqlplus]\nmatch select distinct column_name\nresult COLUMN_NAME\nrow QTY\n"
        "[sqlplus]\nmatch * from kvo_common\nresult COL DTYPE LEN:n\nrow ID | NUMBER | 22\n"
        "[sqlplus]\n");
    auto w = Open();
    Pick(*w, {"ORDERS", "ITEMS"}, "SCOTT");
    ASSERT_EQ(w->TrgColumn->count(), 2);
    w->SBProceedClick();
    ASSERT_TRUE(w->WaitIdle(30000));
    // The session still has sales as its database, but Oracle's tables are named by owner alone.
    EXPECT_EQ(w->GeneratedText(), (Lines{"select", "A.ID,", "B.QTY", "From SCOTT.ORDERS A , ",
                                         "SCOTT.ITEMS B", "where 1 = 1", "and A.ID = B.ID"}));
    EXPECT_EQ(FData->CommandSlot.Take(), "ShowRunSql");
    const auto log = fixture.Log();
    auto cleanup = log.back().File("SqlBuild19.sql");
    ASSERT_TRUE(cleanup);
    int drops = 0;
    // Counts the lines that begin with a drop of a work table, since rfind from position 0 matches
    // only at the start. Two column lists and one common table make three.
    for (const std::string& line : *cleanup) drops += line.rfind("drop table kvo_", 0) == 0;
    EXPECT_EQ(drops, 3);
    EXPECT_EQ(cleanup->back(), "exit");
    // The password set in SetUp must not appear in any argument, where a process listing would
    // show it.
    for (const std::string& arg : log.back().args) EXPECT_EQ(arg.find("secret"), std::string::npos);
}

}  // namespace
