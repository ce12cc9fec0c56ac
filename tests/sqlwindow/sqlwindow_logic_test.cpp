// The SQL window's pure logic: statement list, batch text, dialect pieces, settings, history,
// client output into the grid and the run texts.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files/files.h"
#include "sqlwindow/clientreader.h"
#include "sqlwindow/completion.h"
#include "sqlwindow/history.h"
#include "sqlwindow/insertgenerator.h"
#include "sqlwindow/resultsets.h"
#include "sqlwindow/runtext.h"
#include "sqlwindow/settings.h"
#include "sqlwindow/sqlscript.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/hostile/injection.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// "exec" is Transact-SQL: it goes in front of a system procedure that starts a statement of an ASE
// or SQL Server script, never into Oracle's text, a literal, a comment or a statement under way.
TEST(StatementList, PrefixesSystemProceduresThatStartAStatementInTransactSqlOnly) {
    struct Case {
        std::string name, type;
        Lines in, out;
    };
    const std::vector<Case> cases = {
        {"lines as typed", "SYB",
         {"select 1", " Go ", "sp_who", "  sp_help", "sp_", "SP_lock x"},
         {"select 1", " Go ", "exec sp_who", "  sp_help", "sp_", "exec SP_lock x"}},
        {"a line of a literal or a comment is the user's text", "SQL",
         {"insert t values ('a", "sp_who')", "/*", "sp_lock", "*/"},
         {"insert t values ('a", "sp_who')", "/*", "sp_lock", "*/"}},
        {"a statement under way: after exec, =, a comma or inside parentheses", "SQL",
         {"exec", "sp_who", "exec @rc =", "sp_helpdb", "select a,", "sp_col from t", "insert t (a,",
          "sp_x) values (1, 2)", "execute -- the procedure", "", "sp_lock"},
         {"exec", "sp_who", "exec @rc =", "sp_helpdb", "select a,", "sp_col from t", "insert t (a,",
          "sp_x) values (1, 2)", "execute -- the procedure", "", "sp_lock"}},
        {"a go line starts afresh", "SYB",
         {"exec", "go", "sp_who"},
         {"exec", "go", "exec sp_who"}},
        {"a procedure body's call is a statement of its own", "SYB",
         {"create procedure p as", "sp_who", "go"},
         {"create procedure p as", "exec sp_who", "go"}},
        {"Oracle: no exec, in a body or anywhere", "ORA92",
         {"begin", "sp_log('x');", "end;", "/", "sp_x"},
         {"begin", "sp_log('x');", "end;", "/", "sp_x"}},
        {"Replication Server: no exec", "REP",
         {"sp_who"},
         {"sp_who"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildStatementList(c.in, c.type), c.out) << c.name;
    EXPECT_TRUE(NothingToRun(BuildStatementList({"GO", "go 2", " ", "go -- done"})));
    EXPECT_FALSE(NothingToRun({"select 1"}));
}

// Code lines go as typed, so a procedure, trigger, view or PL/SQL unit keeps its indentation on the
// server; go lines are left out, a Transact-SQL "/" line goes as typed (as isql and osql send it: it is
// sqlplus's alone), and each batch knows its first line.
TEST(StatementList, OdbcBatchesAtGoLinesAsTyped) {
    struct Case {
        std::string name, type;
        Lines in;
        std::vector<ScriptBatch> out;
    };
    const std::vector<Case> cases = {
        {"as typed, without go lines, slash lines as typed",
         "SYB",
         {"  select 1  ", "go", "/", "select 2", " / "},
         {{{"  select 1  "}, 1, 0}, {{"/\nselect 2\n / "}, 1, 2}}},
        {"a slash between two lines is the server's division, not a line left out",
         "SQL",
         {"select qty", "/", "units from stock"},
         {{{"select qty\n/\nunits from stock"}, 1, 0}}},
        {"Oracle: a labelled block and a query with a function of its own end at their slash line",
         "ORA",
         {"<<purge>>", "begin", "  if 1 = 0 then raise_application_error(-20001, 'no'); end if;",
          "  delete from orders where status = 'X';", "  commit;", "end;", "/",
          "with function twice(n number) return number is", "begin", "  return n * 2;", "end;",
          "select twice(qty) from stock", "/"},
         {{{"<<purge>>\nbegin\n  if 1 = 0 then raise_application_error(-20001, 'no'); end if;\n"
            "  delete from orders where status = 'X';\n  commit;\nend;",
            "with function twice(n number) return number is\nbegin\n  return n * 2;\nend;\n"
            "select twice(qty) from stock"},
           1,
           0}}},
        {"a literal keeps its blanks, its slash and go lines",
         "SQL",
         {"insert t values ('a  ", "   b", "/", "go", "c')  ", "go 3"},
         {{{"insert t values ('a  \n   b\n/\ngo\nc')  "}, 3, 0}}},
        {"an indented procedure and its call, the go lines with comments",
         "SYB",
         {"create procedure p1 as", "    select 1", "    if @@error != 0", "        return 1", "go -- done",
          "exec p1", "go /* x */"},
         {{{"create procedure p1 as\n    select 1\n    if @@error != 0\n        return 1"}, 1, 0},
          {{"exec p1"}, 1, 5}}},
        {"Oracle: each statement alone, without its terminator, indented as typed",
         "ORA92",
         {"select 'a;' from dual;", "  create or replace procedure p is", "begin", "  null;", "end;", "/",
          "select 2 from dual", "/", "go", "delete from t", "where a = ';'", ";"},
         {{{"select 'a;' from dual", "  create or replace procedure p is\nbegin\n  null;\nend;",
            "select 2 from dual"},
           1,
           0},
          {{"delete from t\nwhere a = ';'"}, 1, 9}}},
    };
    for (const Case& c : cases) EXPECT_EQ(OdbcRunBatches(BuildStatementList(c.in, c.type), c.type), c.out) << c.name;
    EXPECT_EQ(OdbcBatchText({"  select 1  ", "/", "select 2", " / "}), "  select 1  \n/\nselect 2\n / ");
}

TEST(Dialect, ConnectionStringAndIdentifiers) {
    struct Case {
        std::string type, db, want;
    } cases[] = {
        {"SYB125", "pubs2", "DSN=x;database=pubs2"},
        {"SQL20050", "my;db", "DSN=x;database={my;db}"},
        {"SQL20050", "a}b", "DSN=x;database={a}}b}"},
        {"ORA92", "orcl", "DSN=x"},
        {"SYB125", "", "DSN=x"},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionConnectionString("DSN=x", c.type, c.db), c.want) << c.db;
}

TEST(Dialect, RowLimitIsDigitsOnly) {
    bool valid = false;
    EXPECT_EQ(RowLimitCommand("SQL", "100", &valid), "set rowcount 100");
    EXPECT_TRUE(valid);
    EXPECT_EQ(RowLimitCommand("SYB", "0"), "set rowcount 0");
    EXPECT_EQ(RowLimitCommand("SYB", "1; drop table t", &valid), "");
    EXPECT_FALSE(valid);
    EXPECT_EQ(RowLimitCommand("ORA", "100"), "");
}

TEST(Dialect, SetCommandsAndNativeScripts) {
    EXPECT_EQ(SetCommands("SYB", "T", "F", "T"),
              (Lines{"set showplan on", "set statistics io off", "set noexec on"}));
    EXPECT_EQ(SetCommands("SQL", "F", "T", "F"),
              (Lines{"set showplan_text off", "set showplan_all on", "set statistics IO off"}));
    Lines statements = PrependSetCommands({"select 1"}, SetCommands("SYB", "F", "F", "F"));
    EXPECT_EQ(NativeRunScript(statements, ClientKind::Sybase, "SQL19.out", "^", "pubs2", ""),
              (Lines{"use pubs2", "go", "set showplan off", "go", "set statistics io off", "go",
                     "set noexec off", "go", "select 1", "go"}));
    EXPECT_EQ(
        NativeRunScript({"select 1", "GO"}, ClientKind::SqlServer, "o", "^", "db", "set rowcount 100"),
        (Lines{"use db", "go", "set rowcount 100", "go", "select 1", "GO"}));
    Lines ora = NativeRunScript({"select 1 from dual;"}, ClientKind::Oracle, "SQL19.out", "^", "", "");
    EXPECT_EQ(ora.at(4), "spool SQL19.out");
    EXPECT_EQ(ora.back(), "exit");
    EXPECT_EQ(ora[ora.size() - 2], "select 1 from dual;");
    // isql ends its batches at the user's go lines; sqlplus gets none.
    EXPECT_EQ(NativeRunScript({"create procedure p1 as select 1", "go", "exec p1", "go 2"}, ClientKind::Sybase,
                              "o", "^", "", ""),
              (Lines{"create procedure p1 as select 1", "go", "exec p1", "go 2"}));
    ora = NativeRunScript({"select 'go' from dual;", "go"}, ClientKind::Oracle, "o", "^", "", "");
    EXPECT_EQ(ora[ora.size() - 2], "select 'go' from dual;");
}

// ASE before 15.0 reads a database name that needs delimiting only under quoted_identifier on: the
// framing turns it off again after its "use", so the DBA's strings in double quotes stay strings; the
// switch run alone first is the same.
TEST(Dialect, TheFramingsSettingIsOffAgainForTheScript) {
    const Lines use = {"set quoted_identifier on",  "go", "use \"sales 2024\"", "go",
                       "set quoted_identifier off", "go"};
    Lines expected = use;
    expected.insert(expected.end(), {"update t set note = \"done\" where name = \"joe\"", "go"});
    EXPECT_EQ(NativeRunScript({"update t set note = \"done\" where name = \"joe\""}, ClientKind::Sybase,
                              "o", "^", "sales 2024", "", 125),
              expected);
    EXPECT_EQ(NativeRunSwitchLines(ClientKind::Sybase, "sales 2024", 125), use);
    // From 15.0 the name goes in brackets and no setting is touched.
    EXPECT_EQ(NativeRunSwitchLines(ClientKind::Sybase, "sales 2024", 157),
              (Lines{"use [sales 2024]", "go"}));
}

// A native run's batches after the first are each preceded by a batch printing its marker; a batch
// that reads what the one before it left gets none, and the rows around it have no known batch.
TEST(Dialect, BatchMarkersBetweenTheBatchesOfANativeRun) {
    const std::string p = "print '[batch ";
    const std::string run = " of run t0]'";
    struct Case {
        const char* name;
        Lines statements, marked;
        int firstLine;
        std::vector<BatchMark> marks;
    } cases[] = {
        {"one batch", {"", "select 1", "go"}, {"", "select 1", "go"}, 0, {}},
        {"blank batches are no batches",
         {"go", "select 1", "go", "", "go", "  -- x", "select 2", "go 3", "select 3"},
         {"go", "select 1", "go", "", "go", p + "2" + run, "go", "  -- x", "select 2", "go 3", p + "3" + run,
          "go", "select 3"},
         1,
         {{"[batch 2 of run t0]", 5}, {"[batch 3 of run t0]", 8}}},
        {"a go inside a literal ends nothing", {"select 'a", "go", "b'", "go", "select 2"},
         {"select 'a", "go", "b'", "go", p + "2" + run, "go", "select 2"}, 0, {{"[batch 2 of run t0]", 4}}},
        {"the batch before a read of @@error is not known",
         {"select 1", "go", "update t set a = 1", "go", "if @@ERROR = 0 select 2", "go", "select 3"},
         {"select 1", "go", p + "2" + run, "go", "update t set a = 1", "go", "if @@ERROR = 0 select 2", "go",
          p + "4" + run, "go", "select 3"},
         0,
         {{"[batch 2 of run t0]", -1}, {"[batch 4 of run t0]", 6}}},
        {"a first batch followed by a read of @@rowcount", {"delete t", "go", "select @@rowcount"},
         {"delete t", "go", "select @@rowcount"}, -1, {}},
        {"the name in a comment or a literal is no read", {"select 1", "go", "print '@@error' -- @@rowcount"},
         {"select 1", "go", p + "2" + run, "go", "print '@@error' -- @@rowcount"},
         0,
         {{"[batch 2 of run t0]", 2}}},
    };
    for (const Case& c : cases) {
        const MarkedStatements m = MarkBatches(c.statements, "t0");
        EXPECT_EQ(m.statements, c.marked) << c.name;
        EXPECT_EQ(m.firstLine, c.firstLine) << c.name;
        ASSERT_EQ(m.marks.size(), c.marks.size()) << c.name;
        for (size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_EQ(m.marks[i].text, c.marks[i].text) << c.name;
            EXPECT_EQ(m.marks[i].firstLine, c.marks[i].firstLine) << c.name;
        }
    }
}

TEST(Settings, RoundTripAndApply) {
    SqlWindowSettings s = SqlWindowSettings::Defaults();
    s.items[0] = "Courier New";
    s.items[1] = "12";
    s.items[12] = "T";
    s.items[14] = "T";
    s.items[15] = "500";
    s.items[16] = "Y";
    s.items[17] = "~";
    std::string line = FormatSettingsLine(s);
    EXPECT_EQ(line, "\"Courier New\",12,,,\"\",,,,F,F,F,T,T,F,T,500,Y,~,N,");
    Lines file = StoreSettings({"ORA", "\"\",,,,\"\",,,,F,F,F,T,F,F,F,0,N,^,N,"}, "SYB", s);
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[2], "SYB");
    EXPECT_EQ(FindSettings(file, "syb")->items, s.items);
    AppliedSettings a = ApplySettings("SYB125", *FindSettings(file, "SYB"));
    EXPECT_EQ(a.editorFont, "Courier New");
    EXPECT_EQ(a.editorFontSize, 12);
    EXPECT_EQ(a.setOptions,
              (Lines{"F", "F", "F", "T", "set showplan on", "set statistics io off", "set noexec on"}));
    EXPECT_EQ(a.rowCountCommand, "set rowcount 500");
    EXPECT_TRUE(a.native);
    EXPECT_EQ(a.separator, "~");
    EXPECT_TRUE(a.warnings.empty());
    EXPECT_TRUE(ApplySettings("ORA", s).rowCountCommand.empty());
}

// Every separator the entry line keeps comes back whole with the highlight flag after it; the ones
// its comma text would split or quote are refused.
TEST(Settings, SeparatorsTheLineCannotKeepAreRefused) {
    for (const std::string sep : {"^", "|", ";", "~", "||", "\xC2\xA7"}) {
        EXPECT_EQ(SeparatorRefusal(sep), "") << sep;
        SqlWindowSettings s = SqlWindowSettings::Defaults();
        s.items[17] = sep;
        s.items[18] = "Y";
        const SqlWindowSettings back = ParseSettingsLine(FormatSettingsLine(s));
        EXPECT_EQ(back.items[17], sep);
        EXPECT_EQ(back.items[18], "Y") << sep;
    }
    for (const std::string sep : {",", " ", "\"", "\t", "a,b"})
        EXPECT_NE(SeparatorRefusal(sep).find("choose another separator"), std::string::npos) << sep;
    EXPECT_EQ(SeparatorRefusal("\""),
              "The column separator \"\"\" holds a double quote ('\"'), which the settings file cannot "
              "keep; choose another separator.");
}

TEST(Settings, BadItemsAreSkippedWithOneWarningEach) {
    SqlWindowSettings s = ParseSettingsLine("\"Arial\",big,\" \",,\"\",9,,,F,F,F,T,F,F,F,1x,N,,N,");
    AppliedSettings a = ApplySettings("SQL", s);
    EXPECT_EQ(a.editorFont, "Arial");
    EXPECT_FALSE(a.editorFontSize);
    EXPECT_EQ(a.gridFontSize, 9);
    EXPECT_EQ(a.warnings.size(), 3u);  // size "big", colour " ", row count "1x"
    EXPECT_EQ(a.rowCountCommand, "set rowcount 0");
    EXPECT_EQ(a.separator, "^");
}

TEST(History, ParseSeparatorAndEditorText) {
    // The empty line of a literal belongs to its entry, in the editor too.
    HistoryFile h = ParseHistory({"select 1", "--->s d l x", "select 'a", "", "b'", "--->s d l y"});
    ASSERT_EQ(h.entries.size(), 2u);
    EXPECT_EQ(h.entries[1], "select 'a\n\nb'\n--->s d l y\n");
    EXPECT_EQ(h.editorLines, (Lines{"select 'a", "", "b'"}));
    // Blank lines after the newest separator leave the editor on the newest entry.
    EXPECT_EQ(ParseHistory({"select 1", "--->s d l x", "", ""}).editorLines, (Lines{"select 1"}));
    EXPECT_EQ(HistorySeparatorLine("SYB125", "srv", "db", "sa", "Rows Affected: 3", "Duration: 0:0:1", "D"),
              "--->srv db sa Rows Affected: 3 Duration: 0:0:1.D");
    EXPECT_EQ(HistorySeparatorLine("SQL", "s", "d", "l", "p1", "p3", "D"), "--->s d l p1 p3 D");
    EXPECT_EQ(HistoryEntryLines("a\n\nb\n--->x\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(HistoryArchiveSuffix("13/12/2026", true), "12132026");
    EXPECT_EQ(HistoryArchiveSuffix("12/13/2026", false), "12132026");
}

TEST(History, TwoWindowsMergeInsteadOfOverwriting) {
    TempDir dir("velmora-hist-");
    std::string path = dir / "sybhist.dat";
    Lines windowA, windowB;
    bool added = false;
    ASSERT_TRUE(AppendHistoryEntry(path, {"select 1"}, "--->a", windowA, added));
    EXPECT_TRUE(added);
    // Window B loaded the file before A wrote; its addition keeps A's entry.
    ASSERT_TRUE(AppendHistoryEntry(path, {"select 2"}, "--->b", windowB, added));
    EXPECT_EQ(windowB.size(), 2u);
    ASSERT_TRUE(AppendHistoryEntry(path, {"select 1"}, "--->c", windowA, added));
    EXPECT_FALSE(added);
    HistoryFile back;
    ASSERT_TRUE(LoadHistoryFile(path, back));
    EXPECT_EQ(back.entries, (Lines{"select 1\n--->a\n", "select 2\n--->b\n"}));
    ASSERT_TRUE(ArchiveHistoryFile(path, "12132026"));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(FileExists(path + "12132026"));
}

// What was run comes back: a SQL line holding or starting with the separator's mark stays SQL (so an
// entry is not cut in two), a literal's empty line stays, runs that differ only in a literal's case or
// its empty line are two entries, and a run already held is not added again.
TEST(History, GivesBackWhatWasRun) {
    TempDir dir("velmora-hist-");
    const std::string path = dir / "sqlhist.dat";
    const std::vector<Lines> runs = {
        {"select 'a ---> b' as arrow,", "'", "---> not a separator", "' as text"},
        {"select * from " + hostile::kOrders + " where code = 'abc'"},
        {"select * from " + hostile::kOrders + " where code = 'ABC'"},
        {"\\---> a backslash first", "\\x"},
        {"insert t values ('line 1", "", "line 3')"},
        {"insert t values ('line 1", "line 3')"},
    };
    Lines entries;
    bool added = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(
            AppendHistoryEntry(path, runs[i], "--->srv db sa " + std::to_string(i), entries, added));
        EXPECT_TRUE(added) << i;
    }
    ASSERT_TRUE(AppendHistoryEntry(path, runs[1], "--->again", entries, added));
    EXPECT_FALSE(added);
    HistoryFile back;
    ASSERT_TRUE(LoadHistoryFile(path, back));
    ASSERT_EQ(back.entries.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(HistoryEntryLines(back.entries[i]), runs[i]) << i;
    EXPECT_EQ(back.editorLines, runs.back());
}

Lines GridRow(StringGrid& g, int row) {
    Lines cells;
    for (int c = 0; c < g.ColCount(); ++c) cells.push_back(g.Cells(c, row));
    return cells;
}

TEST(ClientReader, AseOutputWithTildeSeparator) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::Sybase, "~");
    ASSERT_TRUE(reader.Consume({"~name ~id ~", "~---- ~-- ~", "~abc ~ 1~", "(1 row affected)"}, grid));
    reader.Finish(grid);
    EXPECT_EQ(GridRow(grid, 0), (Lines{"Sr#", "name", "id"}));
    EXPECT_EQ(GridRow(grid, 1), (Lines{"1", "abc", " 1"}));
    EXPECT_EQ(reader.countText(), "Rows Affected: 1 ");
    EXPECT_EQ(reader.resultSetStarts(), (std::vector<int>{1}));
    EXPECT_FALSE(reader.failed());
}

// The client prints a NULL as the word: the reader marks it, so Generate Insert writes NULL there.
TEST(ClientReader, NullWordsAreMarked) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::Sybase, "~");
    ASSERT_TRUE(reader.Consume({"~name ~id ~", "~---- ~-- ~", "~NULL ~ 1~", "(1 row affected)"}, grid));
    reader.Finish(grid);
    EXPECT_EQ(grid.Mark(1, 1), CellMark::Null);
    EXPECT_EQ(grid.Mark(2, 1), CellMark::None);
}

TEST(ClientReader, WrappedRowAndSecondResultSet) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::Sybase, "~");
    reader.Consume({"~h1 ~h2 ~h3 ~h4 ~", "~-- ~-- ~-- ~-- ~", "~a ~b ", "c ~d ~", "(1 row affected)",
                    "~x ~", "~-- ~", "~v ~", "(1 row affected)"},
                   grid);
    reader.Finish(grid);
    EXPECT_EQ(GridRow(grid, 1), (Lines{"1", "a", "b", "c", "d"}));
    EXPECT_EQ(grid.Cells(1, 2), "x");
    EXPECT_EQ(grid.Cells(0, 2), "b@2");
    EXPECT_EQ(grid.Cells(1, 3), "v");
    // A later set's titles are read as a message until their underline comes: they stay unmarked.
    for (int r = 1; r < reader.NextRow(); ++r) EXPECT_FALSE(IsMessageRow(grid, r)) << r;
}

TEST(ClientReader, ErrorInAnyLineFailsAndCountDoesNotClearIt) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::SqlServer, "^");
    Lines lines = {"a^b",
                   "--^--",
                   "1^2",
                   "(1 row affected)",
                   "x",
                   "y",
                   "z",
                   "Msg 208, Level 16, State 1, Server S, Line 3",
                   "Invalid object name 'nosuch'.",
                   "(0 rows affected)"};
    reader.Consume(lines, grid);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.countText(), "Rows Affected: 0 ");
    bool marked = false;
    for (int r = 0; r < reader.NextRow(); ++r) {
        const bool error = grid.Cells(1, r).rfind("***** Error *** Msg", 0) == 0;
        marked = marked || error;
        // The client's messages, its error among them, are the run's own rows, kept out of every
        // copy of the result's rows; the titles and the set's row are not.
        EXPECT_EQ(IsMessageRow(grid, r), r > 1) << grid.Cells(1, r);
    }
    EXPECT_TRUE(marked);
    EXPECT_EQ(ErrorLineNumber("***** Error *** Msg 208, Level 16, State 1, Server S, Line 3:"), 3);
    // osql's header ends with the number.
    EXPECT_EQ(ErrorLineNumber("***** Error *** Msg 207, Level 16, State 1, Server S, Line 12"), 12);
    EXPECT_EQ(ErrorLineNumber("Server 'S', Line :"), 0);
}

TEST(ClientReader, OracleCountAndTimeCells) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::Oracle, "^");
    reader.Consume({"N^D", "--^--", "   1^    10:00AM", "2 rows selected."}, grid);
    EXPECT_EQ(reader.countText(), "Rows Affected: 2");
    EXPECT_EQ(grid.Cells(1, 1), "   1");
    EXPECT_EQ(grid.Cells(2, 1), "10:00AM");
    Lines cells;
    SplitOutputLine("skip\ta ^b^", "^", cells);
    EXPECT_EQ(cells, (Lines{"skip\ta", "b", ""}));
}

// A value holding the separator stays one cell: both clients pad each column to its underline's
// width, so the cells are read by the underline's columns, never shifted under other titles. A row
// whose cells cannot be told apart is said, never shown shifted.
TEST(ClientReader, AValueHoldingTheSeparatorStaysInItsColumn) {
    struct Case {
        ClientKind kind;
        Lines output;
    } cases[] = {
        {ClientKind::SqlServer,
         {"PATTERN^ID", "-------^--", "plain  ^ 1", "^ABC$  ^ 2", "", "(2 rows affected)"}},
        {ClientKind::Sybase,
         {"^PATTERN^ID^", "^-------^--^", "^plain  ^ 1^", "^^ABC$  ^ 2^", "(2 rows affected)"}},
        {ClientKind::Oracle,
         {"PATTERN^ID", "-------^--", "plain  ^ 1", "^ABC$  ^ 2", "", "2 rows selected."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.front());
        StringGrid grid(2, 2);
        ClientGridReader reader(c.kind, "^");
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        EXPECT_EQ(reader.NextRow(), 3);
        EXPECT_EQ(GridRow(grid, 0), (Lines{"Sr#", "PATTERN", "ID"}));
        EXPECT_EQ(GridRow(grid, 1), (Lines{"1", "plain", " 1"}));
        EXPECT_EQ(GridRow(grid, 2), (Lines{"2", "^ABC$", " 2"}));
        EXPECT_FALSE(reader.failed());
    }
    // Padded by another measure and holding the separator: no cells can be trusted.
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::SqlServer, "^");
    ASSERT_TRUE(reader.Consume({"NAME^ID", "----^--", "Zoë ^x^ 1", "", "(1 row affected)"}, grid));
    reader.Finish(grid);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Cells(1, 1), "***** Error *** a row could not be read into its columns: Zoë ^x^ 1");
    EXPECT_TRUE(IsMessageRow(grid, 1));
}

// A tab in a value is part of it: every cell stays as the client printed it.
TEST(ClientReader, ATabInAValueKeepsEveryCell) {
    struct Case {
        ClientKind kind;
        std::string separator;
        Lines output;
    } cases[] = {
        {ClientKind::SqlServer, "^",
         {"id^name^text", "--^----^----", " 1^p_purge^\tdelete from audit_log", "", "(1 row affected)"}},
        {ClientKind::Sybase, "~",
         {"~id~name~text~", "~--~----~----~", "~ 1~p_purge~\tdelete from audit_log~", "(1 row affected)"}},
        {ClientKind::Oracle, "^",
         {"ID^NAME^TEXT", "--^----^----", " 1^p_purge^\tdelete from audit_log", "", "1 row selected."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.front());
        StringGrid grid(2, 2);
        ClientGridReader reader(c.kind, c.separator);
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        EXPECT_EQ(GridRow(grid, 1), (Lines{"1", " 1", "p_purge", "\tdelete from audit_log"}));
    }
}

// Row 0 holds the first result's titles whatever the client printed ahead of them (a PRINT, a PROMPT,
// an error): those are marked rows below the titles, and the rows follow.
TEST(ClientReader, RowZeroHoldsTheFirstResultsTitles) {
    struct Case {
        const char* name;
        ClientKind kind;
        std::string separator;
        Lines output;
        std::vector<Lines> rows;     // columns 1 and 2 of rows 0 on
        std::vector<bool> messages;  // which of them are marked as the run's own
        bool failed = false;
    } cases[] = {
        {"osql PRINT first",
         ClientKind::SqlServer,
         "^",
         {"Orders of today", "id^name", "--^----", " 1^Ada", " 2^Grace", "", "(2 rows affected)"},
         {{"id", "name"}, {"Orders of today", ""}, {" 1", "Ada"}, {" 2", "Grace"}},
         {false, true, false, false}},
        {"isql PRINT first",
         ClientKind::Sybase,
         "~",
         {"Orders of today", "~id ~name ~", "~-- ~---- ~", "~ 1 ~Ada ~", "(1 row affected)"},
         {{"id", "name"}, {"Orders of today", ""}, {" 1", "Ada"}},
         {false, true, false}},
        {"sqlplus PROMPT and a message first",
         ClientKind::Oracle,
         "^",
         {"Orders of today", "Table created.", "", "ID^NAME", "--^-----", " 1^Ada", "", "1 row selected."},
         {{"ID", "NAME"}, {"Orders of today", ""}, {"Table created.", ""}, {" 1", "Ada"}},
         {false, true, true, false}},
        {"control: titles first",
         ClientKind::SqlServer,
         "^",
         {"id^name", "--^----", " 1^Ada", "", "(1 row affected)"},
         {{"id", "name"}, {" 1", "Ada"}},
         {false, false}},
        // A script's own sqlplus settings: with feedback off no count parts two queries, with heading
        // off or pagesize 0 no titles stand above the rows.
        {"sqlplus feedback off, two queries",
         ClientKind::Oracle,
         "^",
         {"ENAME", "-----", "KING", "", "", "DNAME", "-----", "SALES", ""},
         {{"ENAME", ""}, {"KING", ""}, {"DNAME", ""}, {"SALES", ""}},
         {false, false, false, false}},
        {"sqlplus feedback off, a NULL of a one-column set",
         ClientKind::Oracle,
         "^",
         {"ENAME", "-----", "KING", "", "SMITH", ""},
         {{"ENAME", ""}, {"KING", ""}, {"", ""}, {"SMITH", ""}},
         {false, false, false, false}},
        {"sqlplus heading off",
         ClientKind::Oracle,
         "^",
         {"KING^5000", "BLAKE^2850", "", "2 rows selected."},
         {{"", ""}, {"KING", "5000"}, {"BLAKE", "2850"}},
         {false, false, false}},
        {"control: a count of other rows makes no rows",
         ClientKind::Oracle,
         "^",
         {"Salaries", "", "KING^5000", "2 rows selected."},
         {{"Salaries", ""}, {"KING", "5000"}},
         {false, true}},
        {"sqlplus pagesize 0",
         ClientKind::Oracle,
         "^",
         {"Table created.", "", "KING^5000", "BLAKE^2850", "2 rows selected."},
         {{"", ""}, {"Table created.", ""}, {"KING", "5000"}, {"BLAKE", "2850"}},
         {false, true, false, false}},
        // A PROMPT right above rows without titles: the last lines, as many as the count, are the rows.
        {"sqlplus pagesize 0 after a PROMPT",
         ClientKind::Oracle,
         "^",
         {"Staff of the day", "KING^5000", "BLAKE^2850", "", "2 rows selected."},
         {{"", ""}, {"Staff of the day", ""}, {"KING", "5000"}, {"BLAKE", "2850"}},
         {false, true, false, false}},
        {"sqlplus heading off after two PROMPTs",
         ClientKind::Oracle,
         "^",
         {"Staff", "of the day", "KING^5000", "1 row selected."},
         {{"", ""}, {"Staff", ""}, {"of the day", ""}, {"KING", "5000"}},
         {false, true, true, false}},
        // Rows without titles (a script the run starts keeps its own "set pagesize 0") are padded to
        // their columns as titled ones are: a value holding the separator stays in its column where
        // the other rows show where the columns are; a row whose separators fit neither is said.
        {"sqlplus pagesize 0, padded rows holding the separator",
         ClientKind::Oracle,
         "^",
         {"plain ^ 1", "^ABC$ ^ 2", "a^b^c ^ 3", "", "3 rows selected."},
         {{"", ""}, {"plain", " 1"}, {"^ABC$", " 2"}, {"a^b^c", " 3"}},
         {false, false, false, false}},
        {"sqlplus pagesize 0, one column",
         ClientKind::Oracle,
         "^",
         {"plain", "a^b", "", "2 rows selected."},
         {{"", ""}, {"plain", ""}, {"a^b", ""}},
         {false, false, false}},
        {"sqlplus pagesize 0, a row that fits no column",
         ClientKind::Oracle,
         "^",
         {"plain ^ 1", "a^b^ 2", "", "2 rows selected."},
         {{"", ""},
          {"plain", " 1"},
          {"***** Error *** a row could not be read into its columns: a^b^ 2", " "}},
         {false, false, true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid grid(2, 2);
        ClientGridReader reader(c.kind, c.separator);
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        std::vector<Lines> rows;
        std::vector<bool> messages;
        for (int r = 0; r < reader.NextRow(); ++r) {
            rows.push_back({grid.Cells(1, r), grid.ColCount() > 2 ? grid.Cells(2, r) : ""});
            messages.push_back(IsMessageRow(grid, r));
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(reader.failed(), c.failed);
        EXPECT_EQ(grid.Cells(0, 0), "Sr#");
    }
}

// A one-column sqlplus set whose count says one row but that printed several lines printed one
// value's lines (a view's text, a CLOB with line breaks): one cell again. Other sets keep their rows.
TEST(ClientReader, SqlplusOneRowsLinesAreOneValue) {
    struct Case {
        const char* name;
        Lines output;
        Lines rows;  // column 1 from row 1 on
    } cases[] = {
        {"a view's text",
         {"TEXT", "----", "select a,", "  b", "from t", "", "1 row selected."},
         {"select a,\n  b\nfrom t"}},
        {"an empty line inside",
         {"TEXT", "----", "create table t (", "", "  a int)", "", "1 row selected."},
         {"create table t (\n\n  a int)"}},
        {"control: two rows",
         {"ENAME", "-----", "KING", "SMITH", "", "2 rows selected."},
         {"KING", "SMITH"}},
        {"control: two columns", {"ID^NOTE", "--^----", " 1^a", "  ^b", "", "1 row selected."}, {" 1", ""}},
        {"control: one line",
         {"TEXT", "----", "select 1 from dual", "", "1 row selected."},
         {"select 1 from dual"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid grid(2, 2);
        ClientGridReader reader(ClientKind::Oracle, "^");
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        Lines rows;
        for (int r = 1; r < reader.NextRow(); ++r) rows.push_back(grid.Cells(1, r));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reader.countText(), "Rows Affected: " + std::to_string(c.output.back()[0] - '0'));
    }
}

// Inside a result set every line is a row: a row holding the words of a count line is a row, only the
// client's own count line (the whole line) is the count. isql frames its rows; osql and sqlplus do not.
TEST(ClientReader, RowsHoldingCountWordsStayRows) {
    struct Case {
        ClientKind kind;
        Lines output;
        Lines rows;  // column 1 of rows 1 on
        std::string count;
    } cases[] = {
        {ClientKind::Sybase,
         {"^note                          ^", "^------------------------------^",
          "^printer jam, 3 floors affected^", "^(2 rows affected)             ^", "", "(2 rows affected)"},
         {"printer jam, 3 floors affected", "(2 rows affected)"},
         "Rows Affected: 2 "},
        {ClientKind::SqlServer,
         {"note^qty", "----^---", "printer jam, 3 floors affected^  3", "nothing selected.^  1", "",
          "(2 rows affected)"},
         {"printer jam, 3 floors affected", "nothing selected."},
         "Rows Affected: 2 "},
        {ClientKind::Oracle,
         {"NOTE", "-----------------", "nothing selected.", "4 floors affected", "", "2 rows selected."},
         {"nothing selected.", "4 floors affected"},
         "Rows Affected: 2"},
        {ClientKind::Oracle, {"no rows selected"}, {}, "Rows Affected: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.front());
        StringGrid grid(2, 2);
        ClientGridReader reader(c.kind, "^");
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        Lines rows;
        for (int r = 1; r < reader.NextRow(); ++r) rows.push_back(grid.Cells(1, r));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reader.countText(), c.count);
        EXPECT_FALSE(reader.failed());
    }
}

// Rows that read like the client's messages stay rows: an alert-log query's ORA- lines, a value
// reading as a server message, a one-column "(1 row affected)". The run keeps its history; only the
// client's own error form, or a message outside the sets, fails it.
TEST(ClientReader, RowsReadingAsMessagesStayRowsAndPassTheRun) {
    struct Case {
        const char* name;
        ClientKind kind;
        Lines output;
        Lines rows;  // column 1 of rows 1 on
        std::string count;
        bool failed;
    } cases[] = {
        {"alert log", ClientKind::Oracle,
         {"", "MESSAGE_TEXT", "--------------------------------------", "ORA-00942: table or view does not exist",
          "ORA-01555: snapshot too old", "", "2 rows selected."},
         {"ORA-00942: table or view does not exist", "ORA-01555: snapshot too old"},
         "Rows Affected: 2",
         false},
        {"osql value reading as a message", ClientKind::SqlServer,
         {"note^code", "----^----", "Msg 208, Level 16, State 1^1", "", "(1 row affected)"},
         {"Msg 208, Level 16, State 1"},
         "Rows Affected: 1 ",
         false},
        {"osql one-column count words", ClientKind::SqlServer,
         {"note", "----", "(1 row affected)", "", "(1 row affected)"},
         {"(1 row affected)"},
         "Rows Affected: 1 ",
         false},
        // A saved-errors table: its rows read as osql's own message headers, and the set's count
        // names them as rows.
        {"osql rows in a message's form, counted", ClientKind::SqlServer,
         {"error_text", "----------", "Msg 208, Level 16, State 1, Line 3",
          "Msg 2812, Level 16, State 62, Line 1", "", "(2 rows affected)"},
         {"Msg 208, Level 16, State 1, Line 3", "Msg 2812, Level 16, State 62, Line 1"},
         "Rows Affected: 2 ",
         false},
        {"osql rows in a message's form after a row, counted", ClientKind::SqlServer,
         {"error_text", "----------", "deadlock victim", "Msg 1205, Level 13, State 51, Line 7",
          "Transaction was deadlocked", "", "(3 rows affected)"},
         {"deadlock victim", "Msg 1205, Level 13, State 51, Line 7", "Transaction was deadlocked"},
         "Rows Affected: 3 ",
         false},
        // The server's own error inside a set is not counted: it stays the error it is.
        {"osql error inside a set", ClientKind::SqlServer,
         {"n", "-", "1", "Msg 8115, Level 16, State 8, Server S1, Line 1",
          "Arithmetic overflow error converting expression to data type int.", "", "(1 row affected)"},
         {"1", "***** Error *** Msg 8115, Level 16, State 8, Server S1, Line 1",
          "Arithmetic overflow error converting expression to data type int."},
         "Rows Affected: 1 ",
         true},
        {"sqlplus one-column NULL", ClientKind::Oracle,
         {"NOTE", "----", "first", "", "third", "", "3 rows selected."},
         {"first", "", "third"},
         "Rows Affected: 3",
         false},
        {"sqlplus error form in a set", ClientKind::Oracle,
         {"N", "-", "1", "ERROR:", "ORA-01722: invalid number", "", "", "1 row selected."},
         {"1", "***** Error *** ERROR:", "***** Error *** ORA-01722: invalid number"},
         "Rows Affected: 1",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid grid(2, 2);
        ClientGridReader reader(c.kind, "^");
        ASSERT_TRUE(reader.Consume(c.output, grid));
        reader.Finish(grid);
        Lines rows;
        for (int r = 1; r < reader.NextRow(); ++r) rows.push_back(grid.Cells(1, r));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reader.countText(), c.count);
        EXPECT_EQ(reader.failed(), c.failed);
    }
}

// What the framing prints ahead of the run's start mark (osql's note on the "use") is no result: the
// titles are row 0. An error there is still shown, with the lines that say why, and fails the run.
TEST(ClientReader, TheFramingsLinesAheadOfTheStartMarkAreNoRows) {
    StringGrid grid(2, 2);
    ClientGridReader reader(ClientKind::SqlServer, "^");
    reader.SetStartMark("[start of run 1f]");
    ASSERT_TRUE(reader.Consume({"Changed database context to 'pubs'.", "[start of run 1f]", "name^qty",
                                "----^---", "abc ^  5", "", "(1 row affected)"},
                               grid));
    reader.Finish(grid);
    EXPECT_EQ(GridRow(grid, 0), (Lines{"Sr#", "name", "qty"}));
    EXPECT_EQ(GridRow(grid, 1), (Lines{"1", "abc", "  5"}));
    EXPECT_EQ(reader.NextRow(), 2);
    EXPECT_FALSE(reader.failed());

    StringGrid failed(2, 2);
    ClientGridReader refused(ClientKind::SqlServer, "^");
    refused.SetStartMark("[start of run 1f]");
    refused.Consume({"Changed database context to 'pubs'.", "Msg 911, Level 16, State 1, Server S, Line 1",
                     "Could not locate entry in sysdatabases for database 'sales'.", "other note"},
                    failed);
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(refused.NextRow(), 2);
    EXPECT_EQ(failed.Cells(1, 0), "***** Error *** Msg 911, Level 16, State 1, Server S, Line 1");
    EXPECT_EQ(failed.Cells(1, 1), "Could not locate entry in sysdatabases for database 'sales'.");
}

// Under the settings that keep a print from showing alone (ASE noexec, showplan, statistics io; SQL
// Server showplan_text, showplan_all) a native run sends no batch markers.
TEST(NativeScript, PrintsAloneOnlyWithoutThePlanSettings) {
    EXPECT_TRUE(PrintsAlone("SYB", SetCommands("SYB", "F", "F", "F")));
    EXPECT_FALSE(PrintsAlone("SYB", SetCommands("SYB", "F", "F", "T")));
    EXPECT_FALSE(PrintsAlone("SYB", SetCommands("SYB", "T", "F", "F")));
    EXPECT_FALSE(PrintsAlone("SYB", SetCommands("SYB", "F", "T", "F")));
    EXPECT_TRUE(PrintsAlone("SQL", SetCommands("SQL", "F", "F", "T")));
    EXPECT_FALSE(PrintsAlone("SQL", SetCommands("SQL", "T", "F", "F")));
    EXPECT_FALSE(PrintsAlone("SQL", SetCommands("SQL", "F", "T", "F")));
    EXPECT_EQ(WithStartMark({"select 1"}, RunStartMark("ab")),
              (Lines{"print '[start of run ab]'", "go", "select 1"}));
}

// Lines read while the client still wrote are followed by what it wrote after: the output is whole
// only once a look made after its end has been handed out, however the slices fall.
TEST(ClientOutput, WholeOnlyAfterALookMadeOnceTheClientHadEnded) {
    TempDir dir("velmora-out-");
    const std::string path = dir / "SQL19.sql.out";
    auto write = [&](int from, int to) {
        std::ofstream out(path, std::ios::app);
        for (int i = from; i <= to; ++i) out << "r" << i << "\n";
    };
    auto take = [](ClientOutputSlices::Slice slice) {
        return Lines(slice.lines, slice.lines + slice.count);
    };
    ClientOutputSlices output;
    output.Reset(path);
    EXPECT_TRUE(take(output.Next(false, false, 2)).empty());
    EXPECT_FALSE(output.whole());
    write(1, 3);
    EXPECT_EQ(take(output.Next(false, true, 2)), (Lines{"r1", "r2"}));
    // The client writes its last lines and ends before the rest of the first look is handed out.
    write(4, 5);
    EXPECT_EQ(take(output.Next(true, true, 2)), (Lines{"r3"}));
    EXPECT_FALSE(output.whole());
    EXPECT_EQ(take(output.Next(true, true, 2)), (Lines{"r4", "r5"}));
    EXPECT_TRUE(output.whole());
    EXPECT_FALSE(output.pending());

    // A run that ended before its file was its own has nothing to read.
    output.Reset(path);
    EXPECT_TRUE(take(output.Next(true, false, 2)).empty());
    EXPECT_TRUE(output.whole());
}

}  // namespace

namespace {

TEST(Completion, FragmentAndTarget) {
    EXPECT_EQ(CompletionFragment("select * from sal"), "sal");
    EXPECT_EQ(CompletionFragment("select a,b,emp"), "emp");
    EXPECT_EQ(CompletionFragment("select * from "), "");
    const ColumnTarget owned = ColumnCompletionTarget("dbo.emp where x");
    EXPECT_EQ(owned.owner, "dbo");
    EXPECT_EQ(owned.table, "emp");
    EXPECT_EQ(ColumnCompletionTarget("emp,dept").table, "emp");
}

TEST(Completion, QueriesPerKindWithLiterals) {
    EXPECT_EQ(
        TableCompletionQuery("SYB", "o'b"),
        (std::vector<std::string>{"set nocount on", "go",
                                  "select name from sysobjects where name like 'o''b%' order by 1", "go"}));
    EXPECT_EQ(
        TableCompletionQuery("ORA", "EMP"),
        (std::vector<std::string>{
            "set feed off", "select table_name from all_tables where table_name like 'EMP%' order by 1;"}));
    const std::vector<std::string> ms = ColumnCompletionQuery("SQL", 20000, {"dbo", "emp"});
    ASSERT_EQ(ms.size(), 13u);
    EXPECT_EQ(ms[7], "and   c.name = N'emp'       ");
    EXPECT_EQ(ms[10], "and   user_name(c.uid) = N'dbo'");
    EXPECT_EQ(ColumnCompletionQuery("SQL", 20050, {"staging", "emp"})[10],
              "and   schema_name(c.uid) = N'staging'");
    EXPECT_EQ(ms[11], "order by 1                    ");
    EXPECT_EQ(ColumnCompletionQuery("ORA", 92, {"", "EMP"}),
              (std::vector<std::string>{"set feed off", "select column_name||' ; '||data_type ",
                                        "from all_tab_columns ", "where table_name ='EMP' ",
                                        "order by column_id;"}));
    EXPECT_TRUE(ColumnCompletionQuery("REP", 0, {"", "t"}).empty());
}

TEST(Completion, ListChoiceGoesWhereItWasAsked) {
    struct Case {
        CompletionMode mode;
        std::string line;
        int caret;
        std::vector<std::string> chosen;
        std::string want;
    } cases[] = {
        {CompletionMode::Table, "select * from sal", 3, {"salaries", "sales"}, "select * from salaries "},
        // The fragment inside an earlier word is not the one replaced.
        {CompletionMode::Table, "select salsa from sal", 0, {"salaries"}, "select salsa from salaries "},
        {CompletionMode::Table, "changed since", 0, {"salaries"}, "changed since"},
        {CompletionMode::Column, "select emp", 7, {"id ; int", "name ; varchar"}, "select id,name emp"},
        {CompletionMode::Run, "select emp", 7, {"id ; int"}, "select emp"},
        // The caret column counts UTF-16 units, as the editors give it: after "Größe" (7 bytes,
        // 5 units) and an emoji (4 bytes, 2 units) the names go exactly at the caret.
        {CompletionMode::Column, "/* Größe */ emp", 12, {"id ; int"}, "/* Größe */ id emp"},
        {CompletionMode::Column,
         "-- \xF0\x9F\x98\x80 */emp",
         6,
         {"id ; int"},
         "-- \xF0\x9F\x98\x80 id */emp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertListItemIntoEditor(c.mode, c.line, c.caret, "sal", c.chosen).line, c.want)
            << c.line;
}

}  // namespace

namespace {

TEST(ResultSets, CaptionsPairsAndMatching) {
    EXPECT_EQ(ExtraGridCaption("S1", "master", 0), "S1_master.RG0");
    EXPECT_EQ(ResultSetPart("ORCL.WORLD_db.RG2"), "RG2");
    EXPECT_EQ(CompareWindowName("SQL2.sql"), "SQL2");
    std::string a, b;
    EXPECT_EQ(ParseResultSetPair("3", a, b).message(), "Invalid format ");
    EXPECT_EQ(ParseResultSetPair(",1", a, b).message(), "Invalid RG parameters ");
    ASSERT_TRUE(ParseResultSetPair("0, 1", a, b).ok());
    EXPECT_EQ(b, "RG 1");
    const std::vector<std::string> captions = {"ORCL.WORLD_db.RG0", "ORCL.WORLD_db.RG1",
                                               "ORCL.WORLD_db.RG2"};
    std::string first, second;
    ASSERT_TRUE(MatchResultSets(captions, "RG2", "RG0", first, second).ok());
    EXPECT_EQ(first, "ORCL.WORLD_db.RG2");
    EXPECT_EQ(second, "ORCL.WORLD_db.RG0");
    EXPECT_EQ(MatchResultSets(captions, "RG0", "RG 1", first, second).message(),
              "No result set RG 1 to compare; no request was sent.");
    std::string name;
    EXPECT_FALSE(DumpFileName("a/../b.RG0", name).ok());
    ASSERT_TRUE(DumpFileName("S1_master.RG0", name).ok());
    EXPECT_EQ(name, "S1_master.RG0.txt");
}

}  // namespace

// Generate Insert takes a NULL from the grid's mark alone and writes text cells whole: the surname
// Null, the word NULL and blanks at either end are values.
TEST(GenerateInsert, NullsByMarkTextWhole) {
    StringGrid grid(4, 3);
    grid.SetRows(0, {"", "id", "name", "note"});
    grid.SetRows(1, {"1", "    1", "NULL", "NULL"});
    grid.SetMark(1, 1, CellMark::Padded);
    grid.SetMark(2, 1, CellMark::Null);
    grid.SetRows(2, {"2", "2", "  trail  ", "Null"});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("SYB", 150, "", "t", {{"id", "name", "note"}, {"int", "varchar", "varchar"}},
                                         grid, text)
                    .ok());
    EXPECT_EQ(text,
              "insert into t (id,name,note)\nvalues  (1,NULL,'NULL')\n"
              "insert into t (id,name,note)\nvalues  (2,'  trail  ','Null')\n");
}

// After "select last_name, first_name from people" each grid column goes to the table's column of its
// title, whatever place the table gives it; a title the table has no column of refuses the whole
// script. A float's negative zero and NaN take the kind's float forms.
TEST(GenerateInsert, GridColumnsPairWithTheTablesByTitle) {
    const InsertCatalogue catalogue = {
        {"id", "first_name", "last_name", "score"}, {"int", "varchar", "varchar", "float"}, {}};
    StringGrid grid(5, 3);
    grid.SetRows(0, {"", "last_name", "first_name", "ID", "score"});
    grid.SetRows(1, {"1", "Lovelace", "Ada", "1", "-0"});
    grid.SetRows(2, {"2", "Hopper", "Grace", "2", "NaN"});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("SQL", 20080, "", "people", catalogue, grid, text).ok());
    EXPECT_EQ(text,
              "insert into people (last_name,first_name,id,score)\nvalues  ('Lovelace','Ada',1,-0e0)\n"
              "insert into people (last_name,first_name,id,score)\nvalues  ('Hopper','Grace',2,'NaN')\n");
    ASSERT_TRUE(GenerateInsertStatements("ORA", 190, "APP", "PEOPLE", catalogue, grid, text).ok());
    EXPECT_NE(text.find("values  ('Lovelace','Ada',1,TO_BINARY_DOUBLE('-0'));\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("values  ('Hopper','Grace',2,TO_BINARY_DOUBLE('NaN'));\n"), std::string::npos)
        << text;

    grid.SetRows(0, {"", "surname", "first_name", "id", "score"});
    const Status refused = GenerateInsertStatements("SQL", 20080, "", "people", catalogue, grid, text);
    EXPECT_EQ(refused.message(),
              "The target table people has no column named surname. No statement was written.");
    EXPECT_TRUE(text.empty());
}

// A value holding a batch end, a shell escape or sqlplus's ";" is written so that no line of the
// script that starts inside it is a command: isql, osql and sqlplus would run the rest of the value on
// their own. One the server would cut once its pieces are joined is refused, naming its row and column.
TEST(GenerateInsert, ValuesWithLineBreaksNeverStartALine) {
    const InsertCatalogue catalogue = {{"id", "note"}, {"int", "varchar"}, {}};
    StringGrid grid(3, 3);
    grid.SetRows(0, {"", "id", "note"});
    grid.SetRows(1, {"1", "1", "note\ngo\ndrop database prod\ngo\n--"});
    grid.SetRows(2, {"2", "2", "note;\n!touch /tmp/pwned"});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("SYB", 157, "", "t", catalogue, grid, text).ok());
    EXPECT_EQ(
        text,
        "insert into t (id,note)\nvalues  (1,'note'+char(10)+'go\ndrop database prod'+char(10)+'go\n--')\n"
        "insert into t (id,note)\nvalues  (2,'note;\n!touch /tmp/pwned')\n");
    ASSERT_TRUE(GenerateInsertStatements("ORA", 190, "APP", "T", catalogue, grid, text).ok());
    EXPECT_NE(text.find("values  (2,'note;'||CHR(10)||'!touch /tmp/pwned');\n"), std::string::npos) << text;
    for (const char* kind : {"SYB", "SQL", "ORA"}) {
        ASSERT_TRUE(GenerateInsertStatements(kind, 0, "", "t", catalogue, grid, text).ok());
        Lines lines;
        for (size_t from = 0; from < text.size();) {
            const size_t end = text.find('\n', from);
            lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        EXPECT_EQ(hostile::ScriptFaults(lines,
                                        std::string(kind) == "ORA" ? hostile::ScriptReader::Sqlplus
                                                                   : hostile::ScriptReader::IsqlOsql,
                                        {grid.Cells(2, 1), grid.Cells(2, 2)}),
                  Lines{})
            << kind;
    }
    grid.SetRows(2, {"2", "2", std::string(8000, 'x') + "\ngo"});
    const Status refused = GenerateInsertStatements("SQL", 20080, "", "t", catalogue, grid, text);
    EXPECT_EQ(
        refused.message(),
        "Row 2, column note: a text holding a line its client reads as a command is longer than the server "
        "keeps of a joined text (8,000 bytes on SQL Server, 16,384 on ASE). No statement was written.");
    EXPECT_TRUE(text.empty());
}

// A native run prints an Oracle DATE whole ("15-JAN-1930 10:00:00") and Generate Insert writes it with
// the mask that reads it whole, and a CLOB cell longer than a literal takes in pieces; a two-digit
// year, whose century the server would guess, refuses the script naming the row and column.
TEST(GenerateInsert, OracleDatesAsPrintedOrRefusedNamingTheColumn) {
    const InsertCatalogue catalogue = {{"ID", "HIRED", "NOTES"}, {"NUMBER", "DATE", "CLOB"}, {}};
    StringGrid grid(4, 2);
    grid.SetRows(0, {"", "ID", "HIRED", "NOTES"});
    grid.SetRows(1, {"1", "7", "15-JAN-1930 10:00:00", std::string(4001, 'n')});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("ORA", 190, "APP", "EMP", catalogue, grid, text).ok());
    EXPECT_NE(text.find("TO_DATE('15-JAN-1930 10:00:00','DD-MON-YYYY HH24:MI:SS'),TO_CLOB('"),
              std::string::npos);
    EXPECT_NE(text.find("') || TO_CLOB('n'));\n"), std::string::npos);
    grid.SetCells(2, 1, "15-JAN-30");
    const Status refused = GenerateInsertStatements("ORA", 190, "APP", "EMP", catalogue, grid, text);
    EXPECT_EQ(refused.message().rfind("Row 1, column HIRED: '15-JAN-30' is no whole DATE", 0), 0u)
        << refused.message();
    EXPECT_TRUE(text.empty());
}

// The client's count line is no table and no column; a name holding its words is one.
TEST(GenerateInsert, NamesHoldingCountWordsAreNames) {
    EXPECT_EQ(InsertTableNames({"orders", "  rows affected ", "(2 rows affected)", "qty selected", ""}),
              (Lines{"orders", "rows affected", "qty selected"}));
    const InsertCatalogue catalogue =
        ParseInsertCatalogue("SQL", {"id^int^1^0", "times selected^int^2^0", "(2 rows affected)"}, "^");
    EXPECT_EQ(catalogue.names, (Lines{"id", "times selected"}));
}

// The statements name the table's owner; a row version is left to the server and an identity column
// keeps its values inside identity_insert, so the script runs.
TEST(GenerateInsert, OwnerIdentityAndRowVersion) {
    const InsertCatalogue catalogue =
        ParseInsertCatalogue("SQL", {"id^int^1^128", "name^varchar^2^0", "ts^timestamp^3^0"}, "^");
    EXPECT_EQ(catalogue.uses, (std::vector<InsertColumnUse>{InsertColumnUse::IdentityValue, InsertColumnUse::Value,
                                                            InsertColumnUse::LeftOut}));
    StringGrid grid(4, 2);
    grid.SetRows(0, {"", "id", "name", "ts"});
    grid.SetRows(1, {"1", "7", "x", "0x0000000000001234"});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("SQL", 20080, "sales", "t", catalogue, grid, text).ok());
    EXPECT_EQ(text,
              "set identity_insert sales.t on\ninsert into sales.t (id,name)\nvalues  (7,'x')\n"
              "set identity_insert sales.t off\n");
}

// An Oracle table's virtual column and identity GENERATED ALWAYS refuse any value, so the statements
// leave them out; an identity BY DEFAULT keeps the row's value. sqlplus pads the cells and prints a
// NULL as blanks.
TEST(GenerateInsert, OracleVirtualAndIdentityColumnsLeftToTheServer) {
    const InsertCatalogue catalogue =
        ParseInsertCatalogue("ORA",
                             {"ID   ^NUMBER  ^1^NO ^ALWAYS    ", "CODE ^NUMBER  ^2^NO ^BY DEFAULT",
                              "NAME ^VARCHAR2^3^NO ^          ", "TOTAL^NUMBER  ^4^YES^          "},
                             "^");
    StringGrid grid(5, 2);
    grid.SetRows(0, {"", "ID", "CODE", "NAME", "TOTAL"});
    grid.SetRows(1, {"1", "7", "12", "x", "19"});
    std::string text;
    ASSERT_TRUE(GenerateInsertStatements("ORA", 190, "APP", "T", catalogue, grid, text).ok());
    EXPECT_EQ(text, "insert into APP.T (CODE,NAME)\nvalues  (12,'x');\n");
    // A server before 11g names neither: every column is written, as its plain query lists them.
    ASSERT_TRUE(GenerateInsertStatements("ORA", 102, "APP", "T",
                                         ParseInsertCatalogue("ORA", {"ID^NUMBER^1", "CODE^NUMBER^2",
                                                                      "NAME^VARCHAR2^3", "TOTAL^NUMBER^4"}, "^"),
                                         grid, text)
                    .ok());
    EXPECT_EQ(text, "insert into APP.T (ID,CODE,NAME,TOTAL)\nvalues  (7,12,'x',19);\n");
}
