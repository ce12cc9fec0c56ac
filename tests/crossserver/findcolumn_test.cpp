// The column finder: entries to IN and LIKE lines with quotes doubled, the connection per kind, the
// numbered grid, and the window offscreen against the stub driver, also while a search is held by a
// server that ignores cancels and the window or the workbench closes.
#include "crossserver/findcolumn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <fstream>

#include "common/session/sessionrecord.h"
#include "crossserver/findcolumnwindow.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

struct FilterCase {
    const char* kind;
    const char* entry;
    const char* line;  // the filter line
};

const FilterCase kFilters[] = {
    {"SYB", "cust%", "and a.name like 'cust%'"},
    {"ORA", "cust%", "where column_name like 'cust%' "},
    {"SYB", "id, name", "and a.name in ( 'id','name')"},
    {"SQL", "id name", "and a.name in ( N'id',N'name')"},
    {"SYB", "a%,b", "and a.name like 'a%,b'"},
    {"SYB", "x_y", "and a.name in ( 'x_y')"},
    {"SYB", "\"first name\",id", "and a.name in ( 'first name','id')"},
    {"SYB", "a,,b", "and a.name in ( 'a','','b')"},
    {"SYB", "O'Brien", "and a.name in ( 'O''Brien')"},
    {"ORA", "x' or '1'='1%", "where column_name like 'x'' or ''1''=''1%' "},
    {"REP", "id", "and a.name in ( 'id')"},
};

TEST(FindColumnSqlTest, FilterLinesAndQuotes) {
    for (const FilterCase& c : kFilters) {
        const auto lines = FindColumnSql(c.kind, 0, c.entry);
        const size_t at = std::string(c.kind) == "ORA" ? 3 : 5;
        ASSERT_GT(lines.size(), at);
        EXPECT_EQ(lines[at], c.line) << c.kind << " " << c.entry;
    }
    // Oracle's drivers refuse the closing ";".
    EXPECT_EQ(FindColumnSql("ORA", 157, "id").back(), "order by table_name ");
    EXPECT_EQ(FindColumnSql("SYB", 157, "id").back(), "order by 4");
    // The owner column is the table's schema on SQL Server 2005 and later.
    EXPECT_EQ(FindColumnSql("SQL", 20050, "id")[2], "'owner'=convert(nvarchar(128),schema_name(c.uid))");
    EXPECT_EQ(FindColumnSql("SQL", 20000, "id")[2], "'owner'=convert(nvarchar(128),user_name(c.uid))");
}

TEST(FindColumnSqlTest, ConnectionPerKind) {
    EXPECT_EQ(FindColumnConnection("SQL", "DSN=x", "db1"), "DSN=x;database=db1");
    EXPECT_EQ(FindColumnConnection("SYB", "DSN=x", "db1"), "DSN=x;database=db1");
    EXPECT_EQ(FindColumnConnection("ORA", "DSN=x", "db1"), "DSN=x");
    EXPECT_EQ(FindColumnConnection("REP", "DSN=x", "db1"), "DSN=x");
}

// Titles whole, however long; a NULL stays a NULL, apart from the text "NULL".
TEST(FindColumnGridTest, NumberedRowsUnderTheTitles) {
    using Rows = std::vector<std::vector<ScriptCell>>;
    ScriptRunResult r;
    EXPECT_EQ(FindColumnGrid(r), (Rows{{{"Sr#"}, {""}}, {}}));
    ScriptResultSet set;
    set.columns = {ColumnInfo{"column"}, ColumnInfo{std::string(40, 'c')}};
    set.rows = {{{"id", false}, {"", true}}, {{"name", false}, {"NULL", false}}};
    r.resultSets = {set};
    EXPECT_EQ(FindColumnGrid(r), (Rows{{{"Sr#"}, {"column"}, {std::string(40, 'c')}},
                                       {{"1"}, {"id"}, {"", true}},
                                       {{"2"}, {"name"}, {"NULL"}}}));
}

class FindColumnWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "findcolumn_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.ServerTypeSlot = "SYB157";
        data_.DatabaseSlot = "db1";
        data_.ConnStrSlot = "DRIVER={Adaptive Server Enterprise};Server=S1;UID=sa;PWD=s1";
        data_.LoginTimeout = 5;
        FData = &data_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
    }
    static void WaitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    TempDir dir_{"velmora-findcolumn-"};
    TFData data_;
    ScriptedDialogs dialogs_;
};

const char* const kScript = R"(
match prefix select distinct 'column'
  HOLD
  columns column VARCHAR(30) | datatype VARCHAR(20) | length INTEGER | table VARCHAR(30) | owner VARCHAR(30)
  row cust_id | int | 4 | order | dbo
  row cust_name | varchar | 40 | a_table_name_of_forty_characters_long_x | fred
end
)";

TEST_F(FindColumnWindowTest, EnterSearchesTheSessionsDatabase) {
    odbcstub::StubFixture stub;
    stub.WriteScript(StringReplace(kScript, "HOLD", ""));
    TFFindColumn w("FindColumn1");
    w.Edit1->setText("cust%");
    QTest::keyClick(w.Edit1, Qt::Key_Return, Qt::ShiftModifier);
    WaitFor([&] { return !w.RunActive(); });
    const StringGrid& g = w.SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.Cells(0, 0) + "|" + g.Cells(1, 0) + "|" + g.Cells(4, 0), "Sr#|column|table");
    EXPECT_EQ(g.Cells(0, 2) + "|" + g.Cells(4, 2), "2|a_table_name_of_forty_characters_long_x");
    ASSERT_EQ(stub.ConnectionStrings().size(), 1u);
    EXPECT_NE(stub.ConnectionStrings()[0].find(";database=db1"), std::string::npos);
    EXPECT_NE(stub.Statements()[0].find("and a.name like 'cust%'"), std::string::npos);
    // An empty entry is refused with the message, nothing sent.
    w.Edit1->setText("");
    EXPECT_EQ(dialogs_.Messages().back(), "Enetr Column Name");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_FALSE(w.RunActive());
    EXPECT_EQ(stub.Statements().size(), 1u);
}

// The grid is the server's answer as it stands: a title of any length whole, a NULL marked apart
// from a value that reads "NULL".
TEST_F(FindColumnWindowTest, LongTitlesAndNullsAsTheServerGivesThem) {
    odbcstub::StubFixture stub;
    const std::string title(40, 't');
    stub.WriteScript("match prefix select distinct 'column'\n  columns column VARCHAR(30) | " + title +
                     " VARCHAR(20)\n  row cust_id | \\N\n  row cust_name | NULL\nend\n");
    TFFindColumn w("FindColumn1");
    w.Edit1->setText("cust%");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    WaitFor([&] { return !w.RunActive(); });
    const StringGrid& g = w.SG1->Grid();
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(2, 0), title);
    EXPECT_EQ(g.Mark(2, 1), CellMark::Null);
    EXPECT_EQ(g.Cells(2, 2), "NULL");
    EXPECT_EQ(g.Mark(2, 2), CellMark::None);
}

TEST_F(FindColumnWindowTest, AHeldSearchMeetsSecondEnterCloseAndExit) {
    for (bool exit : {false, true}) {
        SCOPED_TRACE(exit);
        odbcstub::StubFixture stub;
        const std::string gate = stub.dir() + "/go";
        stub.WriteScript(StringReplace(kScript, "HOLD", "hold " + gate));
        QMdiArea area;
        area.show();
        auto* w = new TFFindColumn("FindColumn2");
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        w->Edit1->setText("id");
        w->Search();
        ASSERT_TRUE(w->RunActive());
        WaitFor([&] { return !stub.Statements().empty(); });
        w->Search();
        EXPECT_NE(dialogs_.Messages().back().find("still running"), std::string::npos)
            << dialogs_.Messages().back();
        if (exit) {
            CloseModuleWindowsForExit(area);
        } else {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
            std::ofstream(gate) << "go";
        }
        WaitFor([&] { return frameAlive.isNull(); });
        EXPECT_TRUE(frameAlive.isNull());
        std::ofstream(gate) << "go";
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
    }
}

}  // namespace
