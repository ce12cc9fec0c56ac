#include "common/client/clientoutput.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/tempdir.h"

using Lines = std::vector<std::string>;

TEST(RunScriptFilterTest, AseFrameUnderlineAndRowCounts) {
    const Lines raw = {"^name^id^", "^----^--^", "^abc^ 1^", "", "(1 row affected)"};
    ClientOutput syb = FilterClientOutput(raw, RunScriptFilter(ClientKind::Sybase));
    EXPECT_EQ(syb.lines, (Lines{"name^id", "abc^ 1"}));
    EXPECT_FALSE(syb.error);
    // Replication Server rows keep their frame.
    ClientOutput rep = FilterClientOutput(raw, RunScriptFilter(ClientKind::RepServer));
    EXPECT_EQ(rep.lines, (Lines{"^name^id^", "^abc^ 1^"}));
    ClientOutput ora = FilterClientOutput({"X", "3 rows selected."}, RunScriptFilter(ClientKind::Oracle));
    EXPECT_EQ(ora.lines, (Lines{"X"}));
}

// A client without a no-headings option (fisql) writes each result's heading above its underline:
// both go, for every result set.
TEST(RunScriptFilterTest, HeadingsAClientCouldNotLeaveOutAreDropped) {
    OutputFilter f = RunScriptFilter(ClientKind::Sybase);
    f.dropHeadings = true;
    const std::vector<std::string> raw = {
        "^name^", "^----^", "^authors^", "^titles^", "", "(2 rows affected)", "^id^", "^--^", "^7^"};
    EXPECT_EQ(FilterClientOutput(raw, f).lines, (std::vector<std::string>{"authors", "titles", "7"}));
}

TEST(RunScriptFilterTest, ErrorWordsInAnyLineAndNeverClearedByALaterCount) {
    struct Case {
        ClientKind kind;
        Lines raw;
        bool error;
    };
    const Case cases[] = {
        {ClientKind::Sybase,
         {"^a^", "^b^", "^c^", "^d^", "^e^", "^f^", "^g^",
          "Msg 208, Level 16, State 1:", "(0 rows affected)"},
         true},
        {ClientKind::Sybase, {"msg 208, level 16, state 1:"}, true},
        {ClientKind::Sybase, {"Msg 208, Level 16:"}, false},
        {ClientKind::SqlServer, {"Level 16, State 1"}, false},
        {ClientKind::Sybase, {"CT-LIBRARY error:"}, true},
        {ClientKind::Oracle, {"ORA-00942: table or view does not exist"}, true},
        {ClientKind::Oracle, {"SP2-0640: Not connected"}, true},
        {ClientKind::Sybase, {"SP2 is a row value"}, false},
    };
    for (const Case& c : cases) {
        ClientOutput out = FilterClientOutput(c.raw, RunScriptFilter(c.kind));
        EXPECT_EQ(out.error, c.error) << c.raw.front();
    }
    ClientOutput late = FilterClientOutput(cases[0].raw, RunScriptFilter(ClientKind::Sybase));
    EXPECT_EQ(late.errorLines, (Lines{"Msg 208, Level 16, State 1:"}));
}

// Only count lines go, a number (or "no") and then the words; data rows holding the words stay.
TEST(RunScriptFilterTest, OnlyCountLinesAreDropped) {
    struct Case {
        std::string line;
        std::string count;  // RowCountOf; empty: no count line
    };
    const Case cases[] = {
        {"(1 row affected)", "1"},
        {"(12 rows affected)", "12"},
        {"  (0 rows affected)", "0"},
        {"3 rows selected.", "3"},
        {"1 row selected.", "1"},
        {"no rows selected", "0"},
        {"(2 row(s) affected)", "2"},
        {"5 row(s) affected", "5"},
        {"7 ROWS SELECTED.", "7"},
        {"SHIPMENTS AFFECTED", ""},
        {"42 rows affected by the purge", ""},
        {"orders selected for audit", ""},
        {"rows affected", ""},
        {"(n rows affected)", ""},
        {"printer jam, 3 floors affected", ""},
        {"nothing selected.", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRowCountLine(c.line), !c.count.empty()) << c.line;
        EXPECT_EQ(RowCountOf(c.line), c.count) << c.line;
    }
    ClientOutput syb =
        FilterClientOutput({"^TRIGGER^ROWS AFFECTED^", "^x^2 SELECTED ITEMS^", "", "(2 rows affected)"},
                           RunScriptFilter(ClientKind::Sybase));
    EXPECT_EQ(syb.lines, (Lines{"TRIGGER^ROWS AFFECTED", "x^2 SELECTED ITEMS"}));
    ClientOutput ora =
        FilterClientOutput({"ROWS SELECTED FROM T", "2 rows selected."}, LoadFilter(ClientKind::Oracle));
    EXPECT_EQ(ora.lines, (Lines{"ROWS SELECTED FROM T"}));
}

// An error word inside a value of a data row is data; the clients' own error lines, which begin
// with the word (or end with it, or follow a tool's tag), still fail the run.
TEST(RunScriptFilterTest, ErrorWordsInsideAValueAreData) {
    struct Case {
        ClientKind kind;
        std::string line;
        bool error;
    };
    const Case cases[] = {
        {ClientKind::Sybase, "^no error: none^", false},
        {ClientKind::RepServer, "^Msg 5, Level 3, State 1^", false},
        {ClientKind::SqlServer, "no error: none", false},
        {ClientKind::SqlServer, "42^Msg 5, Level 3, State 1", false},
        {ClientKind::Oracle, "see ORA-00942 in the log", false},
        {ClientKind::Oracle, "a row with SP2- in it", false},
        {ClientKind::SqlServer, "Sqlcmd: Error: Login timeout expired", true},
        {ClientKind::Sybase, "  CT-LIBRARY error:", true},
        {ClientKind::Oracle, "ERROR:", true},
        {ClientKind::Oracle, "ORA-12154: TNS:could not resolve", true},
        {ClientKind::SqlServer, "Msg 208, Level 16, State 1, Server X, Line 1", true},
        {ClientKind::Sybase, "Password: Msg 4002, Level 14, State 1:", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterClientOutput({c.line}, RunScriptFilter(c.kind)).error, c.error) << c.line;
    }
    // The case rules stay per reader: ScanFilter's "error:" is lower case only.
    EXPECT_TRUE(FilterClientOutput({"kvosql: error: no such table"}, ScanFilter()).error);
    EXPECT_FALSE(FilterClientOutput({"kvosql: ERROR: no such table"}, ScanFilter()).error);
    EXPECT_FALSE(FilterClientOutput({"~no error: none~"}, ScanFilter()).error);
}

TEST(ScanFilterTest, TildeFrameDashUnderlineAndErrorWords) {
    ClientOutput out =
        FilterClientOutput({"~name~id~   ", "~----~--~", "~abc~1~", "----------", "3 rows"}, ScanFilter());
    EXPECT_EQ(out.lines, (Lines{"name~id", "abc~1", "3 rows"}));
    EXPECT_FALSE(out.error);
    struct Case {
        std::string line;
        bool error;
    };
    const Case cases[] = {
        {"Msg 102, Level 15, State 1:", true},
        {"MSG 102, LEVEL 15, STATE 1:", false},
        {"ora-00001: unique constraint", true},
        {"Dump failed.", true},
        {"ct-library error", true},
        {"error: no such table", true},
        {"ERROR: no such table", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterClientOutput({c.line}, ScanFilter()).error, c.error) << c.line;
}

// Only a rule line goes: data rows may start with a dash ("-5", a negative number).
TEST(ScanFilterTest, DashUnderlineIsALineOfDashesSeparatorsAndBlanks) {
    struct Case {
        std::string line;
        bool rule;
    };
    const Case cases[] = {
        {"-----", true}, {"---~---", true}, {" -- -- ", true}, {"~--~-~", true}, {"-", true},
        {"-5", false},   {"-5~x", false},   {"--x", false},    {"~-5~", false},
    };
    for (const Case& c : cases) {
        const ClientOutput out = FilterClientOutput({c.line, "row"}, ScanFilter());
        EXPECT_EQ(out.lines.size(), c.rule ? 1u : 2u) << c.line;
    }
}

// Levels 0 to 10 are information for every client kind; a level that is no number stays an error.
TEST(ClientErrorWordsTest, AMessageIsAnErrorFromLevel11) {
    struct Case {
        std::string line;
        bool error;
    };
    const Case cases[] = {
        {"Msg 5701, Level 10, State 2:", false}, {"Msg 5701, Level 10, State 2, Server X, Line 1", false},
        {"Msg 0, Level 0, State 1:", false},     {"Msg 911, Level 11, State 1:", true},
        {"MSG 911, LEVEL 16, STATE 1:", true},   {"Msg 1, Level x, State 1:", true},
        {"Msg 1, Level , State 1:", true},
    };
    for (ClientKind kind :
         {ClientKind::Sybase, ClientKind::RepServer, ClientKind::SqlServer, ClientKind::Oracle})
        for (const Case& c : cases)
            EXPECT_EQ(IsErrorLine(c.line, ClientErrorWords(kind)), c.error) << c.line;
    // The level rule on its own, on the short forms.
    const std::vector<ErrorRule> rule = {{{"Msg ", "Level "}, false, ErrorRule::At::Start, 11}};
    EXPECT_FALSE(IsErrorLine("Msg 5701, Level 10", rule));
    EXPECT_TRUE(IsErrorLine("Msg 911, Level 11", rule));
    EXPECT_TRUE(IsErrorLine("Msg 1, Level x", rule));
}

TEST(LoadFilterTest, MonitorRowsLoseTheirFrameAndCounts) {
    const Lines raw = {"^ 12^   ", "^spid^status", "(2 rows affected)", "   "};
    EXPECT_EQ(FilterClientOutput(raw, LoadFilter(ClientKind::Sybase)).lines, (Lines{" 12", "spid^status"}));
    EXPECT_EQ(FilterClientOutput(raw, LoadFilter(ClientKind::SqlServer)).lines,
              (Lines{"^ 12^", "^spid^status"}));
}

TEST(WindowAndMainFiltersTest, LiveLoadAndMainReader) {
    const Lines raw = {"^a ^ 1^  ", "^b", "  ", "(1 row affected)"};
    EXPECT_EQ(FilterClientOutput(raw, WindowLoadFilter("^", false)).lines,
              (Lines{"a ^ 1", "b", "(1 row affected)"}));
    EXPECT_EQ(FilterClientOutput(raw, WindowLoadFilter("^", true)).lines,
              (Lines{"^a ^ 1^", "^b", "(1 row affected)"}));
    // Errors count in every line, not only the first few.
    ClientOutput main = FilterClientOutput({"1", "2", "3", "4", "5", "6", " ct_connect(): failed", "  "},
                                           MainOutputFilter());
    EXPECT_TRUE(main.error);
    EXPECT_EQ(main.lines.size(), 7u);
    EXPECT_EQ(main.errorLines, (Lines{" ct_connect(): failed"}));
}

// What the framing printed ahead of its start mark is no result; an error there stays, with the line
// that says why. Output the mark never reached (a client stopped before it) is read whole.
TEST(RunScriptFilterTest, TheFramingsLinesEndAtItsStartMark) {
    OutputFilter f = RunScriptFilter(ClientKind::SqlServer);
    f.startMark = "[start]";
    const ClientOutput ran = FilterClientOutput(
        {"Changed database context to 'pubs'.", "[start]", "abc", "(1 row affected)"}, f);
    EXPECT_EQ(ran.lines, (Lines{"abc"}));
    EXPECT_FALSE(ran.error);
    const Lines failed = {"Msg 911, Level 16, State 1, Server S, Line 1",
                          "Could not locate entry in sysdatabases for database 'nosuch'."};
    const ClientOutput stopped = FilterClientOutput(failed, f);
    EXPECT_TRUE(stopped.error);
    EXPECT_EQ(stopped.lines, failed);
    EXPECT_EQ(stopped.errorLines, failed);
    // A row after the mark reading like the mark or the framing's line is a row.
    EXPECT_EQ(FilterClientOutput({"[start]", "[start]", "Changed database context to 'x'."}, f).lines,
              (Lines{"[start]", "Changed database context to 'x'."}));
}

class OutputFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    TempDir tmp_{"velmora-out-"};
    const std::string dir_ = tmp_.path();
};

TEST_F(OutputFileTest, LoadAcceptsCrLfAndLongLines) {
    std::string longRow(20000, 'x');
    Write("a.out", "^one^\r\n^" + longRow + "^\r\n");
    ClientOutput out = LoadClientOutput(Path("a.out"), RunScriptFilter(ClientKind::Sybase));
    EXPECT_TRUE(out.found);
    EXPECT_EQ(out.lines, (Lines{"one", longRow}));
    EXPECT_FALSE(LoadClientOutput(Path("missing.out"), ScanFilter()).found);
}

TEST_F(OutputFileTest, ALiveLoadLeavesAHalfWrittenLastLine) {
    Write("live.out", "^a^\n^b^\n^half");
    EXPECT_EQ(LoadClientOutput(Path("live.out"), WindowLoadFilter("^", false), true).lines,
              (Lines{"a", "b"}));
    EXPECT_EQ(LoadClientOutput(Path("live.out"), WindowLoadFilter("^", false)).lines,
              (Lines{"a", "b", "half"}));
    Write("live.out", "^ha");
    ClientOutput first = LoadClientOutput(Path("live.out"), WindowLoadFilter("^", false), true);
    EXPECT_TRUE(first.found);
    EXPECT_TRUE(first.lines.empty());
}

TEST_F(OutputFileTest, ScanDeletesScriptMarkerAndOutputWhenTheOutputWasThere) {
    Write("kvo9.sql", "select * from t\ngo\n");
    Write("kvo9.sql.done", "");
    Write("kvo9.sql.out", "~a~b~\n~-~-~\nerror: table t not found\n");
    ClientOutput out = ScanClientOutput(Path("kvo9.sql"));
    EXPECT_TRUE(out.found);
    EXPECT_EQ(out.lines, (Lines{"a~b", "error: table t not found"}));
    EXPECT_TRUE(out.error);
    EXPECT_FALSE(Exists("kvo9.sql"));
    EXPECT_FALSE(Exists("kvo9.sql.done"));
    EXPECT_FALSE(Exists("kvo9.sql.out"));
}

TEST_F(OutputFileTest, ScanWithoutOutputDeletesOnlyTheMarker) {
    Write("kvo9.sql", "go\n");
    Write("kvo9.sql.done", "");
    ClientOutput out = ScanClientOutput(Path("kvo9.sql"));
    EXPECT_FALSE(out.found);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_FALSE(out.error);
    EXPECT_TRUE(Exists("kvo9.sql"));
    EXPECT_FALSE(Exists("kvo9.sql.done"));
}
