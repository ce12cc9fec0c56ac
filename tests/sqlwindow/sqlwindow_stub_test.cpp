// The server-kind specific parts of an ODBC run, against the stub driver registered as an ASE and a
// SQL Server driver: the exact batch sent (GO lines dropped, "exec " before system procedures),
// the database in the connection string, informational messages beside rows, values the driver
// cannot convert, a close while the server ignores the cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "common/modulewindow/commandqueue.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "sqlwindow/gridrun.h"
#include "sqlwindow/insertgenerator.h"
#include "tests/sqlwindow/windowfixture.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/sortwait.h"

namespace {

// A script run through the window and the statements the driver received.
struct SentCase {
    std::string name, script;
    std::vector<std::string> sent;
};

class StubRunTest : public SqlWindowTest {
  protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        stub_ =
            std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Adaptive Server Enterprise"});
        FData->ServerTypeSlot = "SYB125";
        FData->DatabaseSlot = "pubs2";
        FData->ConnStrSlot = stub_->ConnectionString("SERVER=syb1;UID=sa;PWD=pw");
    }
    void TearDown() override {
        stub_.reset();
        SqlWindowTest::TearDown();
    }
    // The stub registered as an Oracle driver, the window's session an Oracle one.
    void UseOracleStub() {
        stub_.reset();
        stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Oracle in XE"});
        FData->ServerTypeSlot = "ORA92";
        FData->DatabaseSlot = "";
        FData->ConnStrSlot = stub_->ConnectionString("SERVER=xe;UID=scott;PWD=pw");
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
};

TEST_F(StubRunTest, SendsEachBatchWithExecPrefixAndTheDatabase) {
    stub_->WriteScript(R"(
match any
  info 01000 5701 [Sybase][ODBC Driver][Adaptive Server Enterprise]Changed database context to 'pubs2'.
  columns spid INT | loginame VARCHAR(30)
  info 01000 0 [Sybase][ODBC Driver][Adaptive Server Enterprise]printed by the procedure
  row 1 | sa
  row 2 | \N
  rowcount 3
end
)");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "sp_who\ngo\n  update t set a = 1  \nGO\n/"));
    // Each batch alone, as typed, on the one connection: a "/" line is sqlplus's alone and goes as
    // isql and osql send it.
    EXPECT_EQ(stub_->Statements(),
              (std::vector<std::string>{"exec sp_who", "  update t set a = 1  ", "/"}));
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    std::string conn = stub_->ConnectionStrings()[0];
    EXPECT_EQ(conn.substr(conn.size() - 15), ";database=pubs2");
    EXPECT_NE(w->RunFailed(), 1);
    // The print text is a message row, and the rows of the result still arrive.
    EXPECT_GE(FindRow(*w, 1, "printed by the procedure"), 0);
    // The titles hold row 0, the print a marked row below them.
    EXPECT_EQ(FindRow(*w, 1, "spid"), 0);
    const int sa = FindRow(*w, 2, "sa");
    ASSERT_GT(sa, 0);
    EXPECT_EQ(w->SG1->Grid().Cells(2, sa + 1), "NULL");
    EXPECT_GE(FindRow(*w, 1, "Rows Affected: 3"), 0);
    EXPECT_EQ(FindRow(*w, 1, "Changed database context to 'pubs2'."), -1);
}

// Oracle's drivers refuse a ";" terminator (ORA-00911): the window sends each statement alone, a
// PL/SQL block whole, and leaves literals as typed.
TEST_F(StubRunTest, OracleStatementsGoOneByOneWithoutTerminators) {
    UseOracleStub();
    stub_->WriteScript("match any\n  rowcount 1\nend\n");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w,
                         "insert into t values ('R&D;\n/\n  x');\n"
                         "create or replace procedure p is\nbegin\n  null;\nend;\n/\n"
                         "select 1 from dual\n/"));
    EXPECT_EQ(stub_->Statements(),
              (std::vector<std::string>{"insert into t values ('R&D;\n/\n  x')",
                                        "create or replace procedure p is\nbegin\n  null;\nend;",
                                        "select 1 from dual"}));
    EXPECT_NE(w->RunFailed(), 1);
}

// Oracle scripts as a DBA pastes them, each through the window: exactly what the driver receives. A
// unit stays whole to its "/" line whatever its header looks like, its body keeps its indentation and
// no "exec" is put into it.
TEST_F(StubRunTest, OracleScriptsReachTheDriverUnitByUnit) {
    UseOracleStub();
    stub_->WriteScript("match any\n  rowcount 0\nend\n");
    const std::vector<SentCase> cases = {
        {"editionable, as Oracle's own extraction writes it",
         "CREATE OR REPLACE EDITIONABLE PROCEDURE \"APP\".\"PURGE_ORDERS\" IS\nBEGIN\n"
         "    DELETE FROM orders WHERE shipped = 'Y';\n    COMMIT;\nEND;\n/\nselect count(*) from orders;",
         {"CREATE OR REPLACE EDITIONABLE PROCEDURE \"APP\".\"PURGE_ORDERS\" IS\nBEGIN\n"
          "    DELETE FROM orders WHERE shipped = 'Y';\n    COMMIT;\nEND;",
          "select count(*) from orders"}},
        {"noneditionable package body",
         "create or replace noneditionable package body pk as\n  procedure p is\n  begin\n"
         "    null;\n  end;\nend pk;\n/",
         {"create or replace noneditionable package body pk as\n  procedure p is\n  begin\n"
          "    null;\n  end;\nend pk;"}},
        {"a header over two lines",
         "create or replace\n  function f(n number) return number is\nbegin\n  return n * 2;\nend;\n/",
         {"create or replace\n  function f(n number) return number is\nbegin\n  return n * 2;\nend;"}},
        {"an anonymous block, then plain SQL",
         "declare\n  n number;\nbegin\n  select 1 into n from dual;\nend;\n/\n  update t set a = 1;",
         {"declare\n  n number;\nbegin\n  select 1 into n from dual;\nend;", "  update t set a = 1"}},
        {"an sp_ line inside a body gets no exec",
         "begin\nsp_log('started');\n  sp_log('done');\nend;\n/\nsp_x",
         {"begin\nsp_log('started');\n  sp_log('done');\nend;", "sp_x"}},
        {"a labelled block goes whole: its delete and commit stay under its guard",
         "<<purge>>\nbegin\n  if 1 = 0 then raise_application_error(-20001, 'no'); end if;\n"
         "  delete from orders where status = 'X';\n  commit;\nend;\n/",
         {"<<purge>>\nbegin\n  if 1 = 0 then raise_application_error(-20001, 'no'); end if;\n"
          "  delete from orders where status = 'X';\n  commit;\nend;"}},
        {"a query with a function of its own goes whole",
         "with function twice(n number) return number is\nbegin\n  return n * 2;\nend;\n"
         "select twice(qty) from stock\n/",
         {"with function twice(n number) return number is\nbegin\n  return n * 2;\nend;\n"
          "select twice(qty) from stock"}},
    };
    auto w = Open();
    for (const SentCase& c : cases) {
        stub_->ClearLog();
        ASSERT_TRUE(RunToEnd(*w, c.script)) << c.name;
        EXPECT_EQ(stub_->Statements(), c.sent) << c.name;
    }
}

// ASE and SQL Server scripts: a go line with a comment ends its batch, "go N" repeats it, a
// procedure's source keeps its indentation, and "exec" goes only before a call that starts a
// statement.
TEST_F(StubRunTest, TransactSqlScriptsReachTheDriverBatchByBatch) {
    stub_->WriteScript("match any\n  rowcount 0\nend\n");
    const std::vector<SentCase> cases = {
        {"go -- done after a view",
         "create view v as select 1 as a\ngo -- done\nselect a from v",
         {"create view v as select 1 as a", "select a from v"}},
        {"go /* x */ after an indented procedure",
         "create procedure p as\n    select 1\n    if @@error != 0\n        return 1\ngo /* x */\nexec p",
         {"create procedure p as\n    select 1\n    if @@error != 0\n        return 1", "exec p"}},
        {"go 3 -- x",
         "insert t values (1)\ngo 3 -- x",
         {"insert t values (1)", "insert t values (1)", "insert t values (1)"}},
        {"exec only where a call starts a statement",
         "sp_who\nexec\nsp_helpdb\n  create trigger tr on t for insert as\n    print 'x'",
         {"exec sp_who\nexec\nsp_helpdb\n  create trigger tr on t for insert as\n    print 'x'"}},
        {"a slash line goes as typed: it divides, it ends nothing",
         "select qty\n/\nunits from stock",
         {"select qty\n/\nunits from stock"}},
    };
    for (const char* type : {"SYB125", "SQL20050"}) {
        FData->ServerTypeSlot = type;
        auto w = Open();
        for (const SentCase& c : cases) {
            stub_->ClearLog();
            ASSERT_TRUE(RunToEnd(*w, c.script)) << type << ": " << c.name;
            EXPECT_EQ(stub_->Statements(), c.sent) << type << ": " << c.name;
            EXPECT_NE(w->RunFailed(), 1) << type << ": " << c.name;
        }
    }
}

// A link lost in the second of 200 batches ends the run there: one error row from the driver and a
// line that says what did not run, one error in all, instead of an error for every later batch and
// round.
TEST_F(StubRunTest, ALostLinkEndsTheRunAndSaysOnceWhatDidNotRun) {
    stub_->WriteScript(R"(
match exact select 2
  error 08S01 0 [Sybase][ODBC Driver]Communication link failure
end
match any
  rowcount 1
end
)");
    std::string script = "select 1\ngo\nselect 2\ngo 500\n";
    for (int i = 3; i <= 200; ++i) script += "select " + std::to_string(i) + "\ngo\n";
    ClearCommandFiles();
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, script));
    EXPECT_EQ(stub_->Statements(), (std::vector<std::string>{"select 1", "select 2"}));
    EXPECT_EQ(w->RunFailed(), 1);
    // One lost link is one error, said once: the driver's message with what did not run.
    EXPECT_EQ(w->StatusText(1), "Run Failed: 1 error");
    const std::string said =
        "The link to the server was lost in batch 2 of 200 (round 1 of 500). Not run: the rest of batch 2, "
        "batches 3 to 200.";
    EXPECT_GE(FindRow(*w, 1, said), 0);
    int errorRows = 0, notConnected = 0;
    for (int r = 0; r < w->SG1->Grid().RowCount(); ++r) {
        const std::string cell = w->SG1->Grid().Cells(1, r);
        if (cell.rfind("Error", 0) == 0) ++errorRows;
        if (cell.find("Not connected") != std::string::npos) ++notConnected;
    }
    EXPECT_EQ(errorRows, 1);
    EXPECT_EQ(notConnected, 0);
    std::vector<std::string> pane;
    while (std::optional<StringList> posted = TakeCommandFile())
        for (int i = 1; i < posted->Count(); ++i) pane.push_back((*posted)[i]);
    EXPECT_EQ(pane, (std::vector<std::string>{"Error: Communication link failure. " + said}));
}

// The server counts a message's "Line N" from the first line of the failed batch (and of the
// selection that was run): a double click on it selects that line of the editor, also after the
// grid was sorted.
TEST_F(StubRunTest, AnErrorInALaterBatchSelectsItsOwnLine) {
    stub_->WriteScript(R"(
match exact select 1
  columns n INT
  row 1
  row 2
end
match exact select 3
  rowcount 1
end
match any
  error 42S22 207 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid column name 'x'. Line 2:
end
)");
    auto w = Open();
    bool ok = true;
    auto jump = [&](const std::string& why) {
        const std::string text = "Invalid column name 'x'. Line 2:";
        // Below a result the row says "Error:2 >> ", ahead of any "Error: ".
        const int row = std::max(FindRow(*w, 1, "Error:2 >> " + text), FindRow(*w, 1, "Error: " + text));
        ASSERT_GE(row, 0) << why;
        w->SG1SelectCell(1, row, ok);
        w->SG1DblClick();
        EXPECT_EQ(w->RichEdit1->textCursor().selectedText().toStdString(), "select x") << why;
    };
    ASSERT_TRUE(RunToEnd(*w, "select 1\ngo\nselect 2\nselect x\ngo\nselect 3"));
    ASSERT_EQ(w->RunFailed(), 1);
    jump("the whole text");
    // Ascending, then descending: the error row moves up and keeps its batch.
    w->SG1SelectCell(1, 0, ok);
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    w->SG1SelectCell(1, 0, ok);
    w->SG1DblClick();
    ASSERT_TRUE(SortEnded(*w));
    ASSERT_EQ(w->SG1->Grid().Cells(1, 1), "Rows Affected: 1");
    jump("after a sort");
    // Only the second batch selected: the server counts from the selection's first line.
    QTextDocument* doc = w->RichEdit1->document();
    QTextCursor cursor(doc->findBlockByNumber(2));
    cursor.setPosition(doc->findBlockByNumber(3).position() + 8, QTextCursor::KeepAnchor);
    w->RichEdit1->setTextCursor(cursor);
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(20000));
    ASSERT_EQ(w->RunFailed(), 1);
    jump("the selection");
}

TEST_F(StubRunTest, DatabaseNameCannotAddConnectionKeywords) {
    stub_->WriteScript("match any\n  rowcount 0\nend\n");
    FData->DatabaseSlot = "x;UID=other";
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select 1"));
    std::string conn = stub_->ConnectionStrings().at(0);
    EXPECT_NE(conn.find(";database={x;UID=other}"), std::string::npos);
}

TEST_F(StubRunTest, ErrorRowsAndLaterResultsOfTheBatch) {
    stub_->WriteScript(R"(
match any
  columns n INT
  row 7
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'nosuch'.
end
)");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select 7 as n\nselect * from nosuch"));
    EXPECT_EQ(w->RunFailed(), 1);
    EXPECT_GE(FindRow(*w, 1, "Error:2 >> Invalid object name 'nosuch'."), 0);
    EXPECT_GE(FindRow(*w, 1, std::string(9, ' ') + "7"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("sybhist.dat")));
}

// A statement that fails reads as a failure: an "Error:" line with the server's number in the
// message pane, the status says the run failed, and the grid's title row is no error text.
TEST_F(StubRunTest, AnErrorIsAPaneLineAndAFailedStatusNotAnEmptyResult) {
    stub_->WriteScript(R"(
match any
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'nosuch'.
end
)");
    ClearCommandFiles();
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select * from nosuch"));
    EXPECT_EQ(w->RunFailed(), 1);
    EXPECT_EQ(w->StatusText(1), "Run Failed: 1 error");
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        w->resize(1000, 640);
        w->show();
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        w->grab().save(QString(shots) + "/sql-error.png");
    }
    EXPECT_EQ(w->SG1->Grid().Cells(1, 0), "");
    EXPECT_EQ(w->SG1->Grid().Cells(1, 1), "Error: Invalid object name 'nosuch'.");
    std::vector<std::string> pane;
    while (std::optional<StringList> posted = TakeCommandFile())
        if (posted->Count() > 0 && (*posted)[0] == "mesg9")
            for (int i = 1; i < posted->Count(); ++i) pane.push_back((*posted)[i]);
    EXPECT_EQ(pane, std::vector<std::string>{"Error: Msg 208: Invalid object name 'nosuch'."});
}

// The value table: what the server holds reaches the statement, the grid and every export format
// exactly. A no-break space typed in the editor is sent as one; only a fixed-length column's fill is
// dropped; a NULL is marked apart from the text 'NULL' and each format writes its own NULL; leading
// blanks of a text stay, while a number's layout blanks go.
TEST_F(StubRunTest, ValuesReachTheStatementTheGridAndEveryExportExactly) {
    const std::string nbsp = "\xC2\xA0";
    stub_->WriteScript(R"(
match any
  columns val VARCHAR(20) | fixed CHAR(6) | n INT
  row abc\s\s | ab\s\s\s\s | 42
  row \N | \N | \N
  row NULL | NULL\s\s | -5
  row \s\s42 | \s\s42\s\s | 7
  row  |  | 0
  row a)" + nbsp + R"(b | x | 1
end
)");
    auto w = Open();
    const std::string sql =
        "select val, fixed, n from " + hostile::kOrders + " where val <> 'a" + nbsp + "b'";
    ASSERT_TRUE(RunToEnd(*w, sql));
    EXPECT_EQ(stub_->Statements(), (std::vector<std::string>{sql}));
    const StringGrid& g = w->SG1->Grid();
    struct Cell {
        std::string text;
        CellMark mark;
    };
    const CellMark none = CellMark::None, null = CellMark::Null, padded = CellMark::Padded;
    const std::vector<std::vector<Cell>> rows = {
        {{"abc  ", none}, {"ab", none}, {"        42", padded}},
        {{"NULL", null}, {"NULL", null}, {"NULL", null}},
        {{"NULL", none}, {"NULL", none}, {"        -5", padded}},
        {{"  42", none}, {"  42", none}, {"         7", padded}},
        {{"", none}, {"", none}, {"         0", padded}},
        {{"a" + nbsp + "b", none}, {"x", none}, {"         1", padded}},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int col = static_cast<int>(c) + 1, row = static_cast<int>(r) + 1;
            EXPECT_EQ(g.Cells(col, row), rows[r][c].text) << r << "," << c;
            EXPECT_EQ(g.Mark(col, row), rows[r][c].mark) << r << "," << c;
        }
    const std::string v6 = "a" + nbsp + "b";
    const std::pair<ResultFormat, std::vector<std::string>> files[] = {
        {ResultFormat::Csv,
         {"val,fixed,n", "abc  ,ab,42", ",,", "NULL,NULL,-5", "  42,  42,7", "\"\",\"\",0", v6 + ",x,1"}},
        {ResultFormat::Dlm,
         {"val;fixed;n", "abc  ;ab;42", ";;", "NULL;NULL;-5", "  42;  42;7", "\"\";\"\";0", v6 + ";x;1"}},
        {ResultFormat::Tab,
         {"val\tfixed\tn", "abc  \tab\t42", "\t\t", "NULL\tNULL\t-5", "  42\t  42\t7", "\"\"\t\"\"\t0",
          v6 + "\tx\t1"}},
        {ResultFormat::Xls,
         {"val\tfixed\tn", "abc  \tab\t42", "\t\t", "NULL\tNULL\t-5", "  42\t  42\t7", "\"\"\t\"\"\t0",
          v6 + "\tx\t1"}},
        {ResultFormat::Txt,
         {"val fixed n", "\"abc  \" ab 42", "  ", "NULL NULL -5", "\"  42\" \"  42\" 7", "\"\" \"\" 0",
          v6 + " x 1"}},
    };
    SaveSwitches headings;
    for (const auto& [format, lines] : files) {
        std::vector<std::string> written = GridResultLines(g, format, headings, {}).Lines();
        written.resize(std::min(written.size(), lines.size()));
        EXPECT_EQ(written, lines) << ResultExtension(format);
    }
    const std::vector<std::string> html = GridResultLines(g, ResultFormat::Htm, headings, {}).Lines();
    const std::vector<std::string> cells = {"<TD>abc  </TD>", "<TD>ab</TD>",        "<TD>42</TD>",
                                            "<TD></TD>",      "<TD>NULL</TD>",      "<TD>  42</TD>",
                                            "<TD>-5</TD>",    "<TD>" + v6 + "</TD>"};
    for (const std::string& cell : cells)
        EXPECT_NE(std::find(html.begin(), html.end(), cell), html.end()) << cell;
}

// A PRINT ahead of the first result: row 0 holds the result's titles, the PRINT a marked row below
// them, and Generate Insert and Save Result take the rows. An error first goes below the titles too.
TEST_F(StubRunTest, APrintBeforeTheFirstResultLeavesRowZeroToTheTitles) {
    stub_.reset();
    stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"SQL Server"});
    FData->ServerTypeSlot = "SQL20150";
    FData->DatabaseSlot = "pubs";
    FData->ConnStrSlot = stub_->ConnectionString("SERVER=mss1;UID=sa;PWD=pw");
    stub_->WriteScript(R"(
match any
  info 01000 0 [Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Orders of today
  columns id INT | name VARCHAR(30)
  row 1 | Ada
  row 2 | Grace
end
)");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "print 'Orders of today'\nselect id, name from people"));
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(1, 0), "id");
    EXPECT_EQ(g.Cells(2, 0), "name");
    EXPECT_EQ(g.Cells(1, 1), "Orders of today");
    EXPECT_TRUE(IsMessageRow(g, 1));
    EXPECT_EQ(g.Cells(2, 2), "Ada");
    std::string inserts;
    ASSERT_TRUE(GenerateInsertStatements("SQL", 20150, "dbo", "people", {{"id", "name"}, {"int", "varchar"}, {}}, g,
                                         inserts)
                    .ok());
    EXPECT_EQ(inserts,
              "insert into dbo.people (id,name)\nvalues  (1,'Ada')\n"
              "insert into dbo.people (id,name)\nvalues  (2,'Grace')\n");
    EXPECT_EQ(GridResultLines(g, ResultFormat::Csv, SaveSwitches{}, {}).Lines(),
              (std::vector<std::string>{"id,name", "1,Ada", "2,Grace"}));
}

// The rows a run writes about itself (a count, a PRINT, an error) are no rows of its result: Generate
// Insert and Save Result take the result's rows by the grid's mark, and a value that reads like a
// count stays a row.
TEST_F(StubRunTest, MessageRowsStayOutOfGenerateInsertAndSaveResult) {
    stub_->WriteScript(R"(
match prefix select id, name from people
  columns id INT | name VARCHAR(30)
  row 1 | Ada
  row 2 | Rows Affected: 2
end
match prefix update people
  rowcount 2
end
match prefix print
  info 01000 0 [Sybase][ODBC Driver][Adaptive Server Enterprise]nightly copy checked
end
match prefix select * from nosuch
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'nosuch'.
end
)");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select id, name from people\ngo\nupdate people set seen = 1\ngo\n"
                             "print 'nightly copy checked'\ngo\nselect * from nosuch"));
    const StringGrid& g = w->SG1->Grid();
    ASSERT_GE(FindRow(*w, 1, "Rows Affected: 2"), 3);
    ASSERT_GE(FindRow(*w, 1, "nightly copy checked"), 0);
    ASSERT_GE(FindRow(*w, 1, "Error:2 >> Invalid object name 'nosuch'."), 0);
    std::string inserts;
    ASSERT_TRUE(GenerateInsertStatements("SYB", 157, "", "people", {{"id", "name"}, {"int", "varchar"}, {}}, g,
                                         inserts)
                    .ok());
    EXPECT_EQ(inserts,
              "insert into people (id,name)\nvalues  (1,'Ada')\n"
              "insert into people (id,name)\nvalues  (2,'Rows Affected: 2')\n");
    EXPECT_EQ(GridResultLines(g, ResultFormat::Csv, SaveSwitches{}, {}).Lines(),
              (std::vector<std::string>{"id,name", "1,Ada", "2,Rows Affected: 2"}));
}

TEST(RunEndStatus, SaysWhatBecameOfTheRun) {
    EXPECT_EQ(RunEndStatus(false, false, 0, 12), "Rows Affected: 12");
    EXPECT_EQ(RunEndStatus(true, false, 2, 0), "Run Failed: 2 errors");
    EXPECT_EQ(RunEndStatus(true, false, 0, 0), "Run Failed");
    EXPECT_EQ(RunEndStatus(false, true, 0, 5), "Cancelled");
    EXPECT_EQ(StatementErrorLine(0, "no number"), "Error: no number");
}

// An auto-run of a window in the background runs on the session the window was opened with, not on
// the session of whatever window is active.
TEST_F(StubRunTest, AutoRunUsesTheWindowsOwnSession) {
    stub_->WriteScript("match any\n  rowcount 1\nend\n");
    auto w = Open();
    FData->ConnStrSlot = stub_->ConnectionString("SERVER=other;UID=sa;PWD=pw");
    FData->DatabaseSlot = "otherdb";
    w->RichEdit1->setPlainText("update t set a = 1");
    w->AutoRun();
    ASSERT_TRUE(w->WaitRunEnded(20000));
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_NE(stub_->ConnectionStrings()[0].find("SERVER=syb1"), std::string::npos);
    EXPECT_NE(stub_->ConnectionStrings()[0].find("database=pubs2"), std::string::npos);
}

// The window's session was connected while SYB1's entry named oldhost: once the entry moves, the next
// run reaches the new address (the old server still answers, as during a migration); once the entry
// is gone, the run reaches no server and says why.
TEST_F(StubRunTest, ARunGoesWhereTheSessionsClientEntrySaysNow) {
    stub_->WriteScript("connect\n  refuse Server=oldhost\nend\nmatch any\n  rowcount 1\nend\n");
    FData->SqlIniSlot = Path("sql.ini");
    ASSERT_TRUE(WriteTextLines(FData->SqlIniSlot, {"[SYB1]", "QUERY=TCP,oldhost,5000"}).ok());
    FData->AseDriverSlot = "Adaptive Server Enterprise";
    FData->ServerSlot = "SYB1";
    FData->LoginSlot = "sa";
    FData->PasswordSlot = "pw";
    FData->LoginFlagsSlot = "NN";
    FData->HostSlot = "oldhost";
    FData->PortSlot = "5000";
    FData->ConnStrSlot =
        "Driver={Adaptive Server "
        "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=oldhost;Port=5000;Uid=sa;Pwd=pw";
    auto w = Open();
    ASSERT_TRUE(WriteTextLines(FData->SqlIniSlot, {"[SYB1]", "QUERY=TCP,newhost,5100"}).ok());
    ASSERT_TRUE(RunToEnd(*w, "update t set a = 1"));
    EXPECT_NE(w->RunFailed(), 1);
    EXPECT_EQ(
        stub_->ConnectionStrings(),
        std::vector<std::string>{"Driver={Adaptive Server "
                                 "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;"
                                 "Uid=sa;Pwd=pw;database=pubs2"});
    EXPECT_EQ(stub_->Statements(), std::vector<std::string>{"update t set a = 1"});

    ASSERT_TRUE(WriteTextLines(FData->SqlIniSlot, {"[SYB2]", "QUERY=TCP,newhost,5100"}).ok());
    stub_->ClearLog();
    scripted_.Reset();
    w->RichEdit1->setPlainText("update t set a = 2");
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(20000));
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_EQ(scripted_.Messages().back(), "Server entry missing for SYB1 in " + FData->SqlIniSlot);
    EXPECT_TRUE(w->SBRun->isEnabled());
}

// A refused connection is one box per record, its password masked, and no statement is sent.
TEST_F(StubRunTest, RefusedConnectionShowsTheDriversTextWithoutThePassword) {
    stub_->WriteScript(R"(
connect
  refuse
  error 28000 4002 [Sybase][ODBC Driver]Login failed for UID=sa;PWD=pw;SERVER=syb1
end
)");
    auto w = Open();
    ASSERT_TRUE(RunToEnd(*w, "select 1"));
    EXPECT_EQ(w->RunFailed(), 1);
    EXPECT_TRUE(stub_->Statements().empty());
    ASSERT_EQ(scripted_.Messages().size(), 1u);
    EXPECT_EQ(scripted_.Messages()[0].rfind("Error:1 > Login failed for UID=sa;PWD=", 0), 0u)
        << scripted_.Messages()[0];
    EXPECT_EQ(scripted_.Messages()[0].find("=pw;"), std::string::npos);
    EXPECT_FALSE(FileExists(Path("sybhist.dat")));
}

// Help and Retrive History pressed while a run waits write their own files: the run that ends
// afterwards records its own SQL in the history.
TEST_F(StubRunTest, HelpDuringARunLeavesTheRunsSqlForTheHistory) {
    stub_->WriteScript("match any\n  columns n INT\n  row 1\nend\n");
    auto w = Open();
    w->RichEdit1->setPlainText("select n from t");
    w->SBRunClick();
    ASSERT_TRUE(w->RunInProgress());
    w->SBHelpClick();
    w->PMHist1Click();
    ASSERT_TRUE(w->WaitRunEnded(20000));
    EXPECT_NE(w->RunFailed(), 1);
    std::string history;
    ASSERT_TRUE(ReadFileText(Path("sybhist.dat"), history));
    EXPECT_EQ(history.rfind("select n from t\r\n", 0), 0u) << history;
    EXPECT_EQ(history.find("DBMS"), std::string::npos);
    EXPECT_EQ(history.find("HistFile"), std::string::npos);
}

// A run stopped between rows, by Cancel or by closing the window, keeps the rows it showed but is
// no success: no history entry. The close that stopped the run leaves the window; the next closes it.
TEST_F(StubRunTest, StoppedRunIsNoHistoryEntry) {
    stub_->WriteScript("match any\n  columns n INT\n  rowsleep 20\n  generate 100000 {n}\nend\n");
    for (bool byClose : {false, true}) {
        auto w = Open();
        w->RichEdit1->setPlainText("select n from t");
        w->SBRunClick();
        QElapsedTimer waited;
        waited.start();
        while (w->SG1->Grid().Cells(0, 1) != "1" && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(w->SG1->Grid().Cells(0, 1), "1") << byClose;
        if (byClose) {
            EXPECT_FALSE(w->close());
            EXPECT_TRUE(w->isVisible());
        } else {
            scripted_.Answer(DialogAnswer::Yes());
            w->SBCancelClick();
        }
        ASSERT_TRUE(w->WaitRunEnded(20000)) << byClose;
        EXPECT_EQ(w->SG1->Grid().Cells(0, 1), "1") << byClose;
        EXPECT_EQ(w->StatusText(1), "Cancelled") << byClose;
        EXPECT_FALSE(FileExists(Path("sybhist.dat"))) << byClose;
        EXPECT_TRUE(w->close()) << byClose;
    }
}

// A server that never answers the cancel: closing the window must not wait for the statement.
TEST_F(StubRunTest, ClosingDuringAStatementWhoseCancelIsNeverAnsweredReturnsAtOnce) {
    const std::string gate = stub_->dir() + "/answer";
    stub_->WriteScript("match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n");
    auto w = Open();
    w->RichEdit1->setPlainText("select n from t");
    w->SBRunClick();
    auto kinds = [this] { return stub_->Kinds(); };
    QElapsedTimer timer;
    timer.start();
    while (kinds().size() < 2 && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(kinds(), (std::vector<std::string>{"CONNECT", "EXEC"}));
    // Should the close wait for the statement after all, the server answers in the end, so the
    // test fails instead of waiting forever.
    std::promise<void> closed;
    std::thread watchdog([gate, done = closed.get_future()] {
        if (done.wait_for(std::chrono::seconds(120)) == std::future_status::timeout)
            std::ofstream(gate) << "late";
    });
    w->close();
    w.reset();
    closed.set_value();
    watchdog.join();
    // The window is gone while the statement still waits for its answer.
    EXPECT_FALSE(std::filesystem::exists(gate));
    // The cancel reaches the server, which ignores it.
    timer.restart();
    while (kinds().size() < 3 && timer.elapsed() < 60000) QThread::msleep(10);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL"}));
    std::ofstream(gate) << "go";
    ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(120)));
    // The given-up worker freed its connection itself.
    EXPECT_EQ(kinds().back(), "DISCONNECT");
}

// Runs a batch to its end and puts every row into the grid.
GridRunSummary RunToEnd(const std::string& connStr, const std::string& sql, StringGrid& grid) {
    OdbcGridRun run;
    run.Start(SqlBatchWork(connStr, 10, sql));
    while (!run.finished()) run.WaitForWork(std::chrono::milliseconds(20));
    GridRunSummary summary = run.Summary();
    for (GridRowBatch& b : run.TakeBatches()) b.ApplyTo(grid);
    return summary;
}

// A value the driver cannot give keeps its cell, and the columns after it stay in place.
TEST(StubFetch, UnconvertibleValueKeepsAnEmptyCell) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match any
  columns a VARCHAR(10) | b VARCHAR(10) | c VARCHAR(10)
  row x | \X | z
  columns a LONGVARCHAR | b LONGVARCHAR | c LONGVARCHAR
  row x | \X | z
end
)");
    StringGrid grid(2, 2);
    GridRunSummary summary = RunToEnd(stub.ConnectionString("SERVER=s"), "select", grid);
    // Fetched in row arrays, the failing row is an error row with the driver's text; read value by
    // value, the row keeps its other values in their columns.
    ASSERT_EQ(summary.nextRow, 4);
    EXPECT_EQ(grid.Cells(1, 1), "Error:2 >> Invalid character value for conversion");
    EXPECT_EQ(grid.Rows(3), (std::vector<std::string>{"3", "x", "", "z"}));
    // The error stays the run's outcome although a result set followed it.
    EXPECT_EQ(summary.resultState, 1);
}

// Errors about objects whose names hold the words of the servers' notices are errors all the same;
// which records only inform goes by SQLSTATE class and message number, and those stay messages.
TEST(StubFetch, ErrorsAreKnownByClassAndNumberNeverByTheirWords) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> errors;  // the pane's error lines
        std::string message;              // a message row that must show, if any
    };
    const std::string ase = "[Sybase][ODBC Driver][Adaptive Server Enterprise]";
    const std::vector<Case> cases = {
        {"user_context",
         "error 01000 5701 " + ase + "Changed database context to 'pubs2'.\n  error 42S02 208 " + ase +
             "user_context not found. Specify owner.objectname or use sp_help to check whether the "
             "object exists (sp_help may produce lots of output).",
         {"Error: Msg 208: user_context not found. Specify owner.objectname or use sp_help to check "
          "whether the object exists (sp_help may produce lots of output)."},
         ""},
        {"dbcc refused",
         "error 42000 2571 [FreeTDS][SQL Server]User 'joe' does not have permission to run DBCC checkdb.",
         {"Error: Msg 2571: User 'joe' does not have permission to run DBCC checkdb."},
         ""},
        {"showplan refused",
         "error 42000 262 [FreeTDS][SQL Server]SHOWPLAN permission denied in database 'pubs2'.",
         {"Error: Msg 262: SHOWPLAN permission denied in database 'pubs2'."},
         ""},
        {"warning_log",
         "error 42S01 2714 " + ase + "There is already an object named 'warning_log' in the database.",
         {"Error: Msg 2714: There is already an object named 'warning_log' in the database."},
         ""},
        {"column.",
         "error 23000 233 " + ase + "The column id in table column. does not allow null values.",
         {"Error: Msg 233: The column id in table column. does not allow null values."},
         ""},
        {"a print about a context among the records",
         "error 01000 0 " + ase + "saving the user context\n  error 42S02 208 " + ase +
             "Invalid object name 'context_log'.",
         {"Error: Msg 208: Invalid object name 'context_log'."},
         "saving the user context"},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"SQL Server"});
        stub.WriteScript("match any\n  " + c.answer + "\nend\n");
        StringGrid grid(2, 2);
        const GridRunSummary summary = RunToEnd(stub.ConnectionString("SERVER=s"), "select 1", grid);
        EXPECT_EQ(summary.resultState, 1) << c.name;
        EXPECT_EQ(summary.errors, c.errors) << c.name;
        bool shown = c.message.empty();
        for (int row = 0; row < grid.RowCount(); ++row) {
            shown = shown || grid.Cells(1, row) == c.message;
            EXPECT_EQ(grid.Cells(1, row).find("Changed database context"), std::string::npos) << c.name;
        }
        EXPECT_TRUE(shown) << c.name;
    }
    // A refused login whose text names a language is reported; the language notice is not.
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
connect
  refuse
  error 01000 5703 [FreeTDS][SQL Server]Changed language setting to us_english.
  error 42000 4060 [FreeTDS][SQL Server]Cannot open database "language_db" requested by the login. The login failed.
end
)");
    StringGrid grid(2, 2);
    const GridRunSummary refused = RunToEnd(stub.ConnectionString("SERVER=s"), "select 1", grid);
    EXPECT_EQ(refused.connectErrors,
              std::vector<std::string>{
                  "Cannot open database \"language_db\" requested by the login. The login failed."});
}

TEST(StubFetch, ManyRowsInRowArraysAndCancel) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match exact select many
  columns id INT | name VARCHAR(20)
  generate 2500 {n} | name {n}
end
match exact select slow
  columns id INT
  rowsleep 20
  generate 100000 {n}
end
)");
    StringGrid grid(2, 2);
    GridRunSummary summary = RunToEnd(stub.ConnectionString("SERVER=s"), "select many", grid);
    EXPECT_EQ(summary.rowsFetched, 2500);
    EXPECT_EQ(grid.Cells(2, 2500), "name 2500");
    EXPECT_GE(grid.RowCount(), 2501);

    OdbcGridRun slow;
    slow.Start(SqlBatchWork(stub.ConnectionString("SERVER=s"), 10, "select slow"));
    slow.WaitForWork(std::chrono::milliseconds(200));
    slow.Cancel();
    while (!slow.finished()) slow.WaitForWork(std::chrono::milliseconds(20));
    GridRunSummary cancelled = slow.Summary();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(cancelled.rowsFetched, 100000);
}

}  // namespace
