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

// Each bulk tool judged by its own words: its summary line and exit code first, then its error form;
// a warning fails nothing.
TEST(ToolJudgeTest, TheToolsOwnVerdict) {
    const struct Case {
        const char* what;
        BulkTool tool;
        Lines lines;
        int exitCode;
        long long inputBytes;
        bool failed;
        std::string reason;  // the failure's reason, or the first warning
        bool existingTablesKept = false;
    } cases[] = {
        // SQL Server bcp refusing every row ends 0 after its SQLState pairs.
        {"mss refused rows", BulkTool::Bcp,
         {"Starting copy...", "SQLState = 22001, NativeError = 0",
          "Error = [Microsoft][ODBC Driver 17 for SQL Server]String data, right truncation",
          "SQLState = 22001, NativeError = 0",
          "Error = [Microsoft][ODBC Driver 17 for SQL Server]String data, right truncation", "",
          "0 rows copied.", "Network packet size (bytes): 4096", "Clock Time (ms.) Total     : 1"},
         0, 120, true, "Error = [Microsoft][ODBC Driver 17 for SQL Server]String data, right truncation"},
        {"mss context note", BulkTool::Bcp,
         {"SQLState = 01000, NativeError = 5701",
          "Warning = [Microsoft][ODBC Driver 17 for SQL Server]Changed database context to 'pubs'.",
          "Starting copy...", "3 rows copied."},
         0, 40, false, "Warning = [Microsoft][ODBC Driver 17 for SQL Server]Changed database context to 'pubs'."},
        {"0 rows from a file with rows", BulkTool::Bcp, {"Starting copy...", "0 rows copied."}, 0, 12, true,
         "0 rows copied from a data file of 12 bytes"},
        {"0 rows from an empty file", BulkTool::Bcp, {"Starting copy...", "0 rows copied."}, 0, 0, false, ""},
        {"0 rows out of an empty table", BulkTool::Bcp, {"Starting copy...", "0 rows copied."}, 0, -1, false, ""},
        {"no count", BulkTool::Bcp, {"Starting copy..."}, 0, -1, true, "bcp ended without its count of rows copied"},
        {"ase failure line", BulkTool::Bcp, {"Starting copy...", "bcp copy in failed"}, 0, 10, true,
         "bcp copy in failed"},
        {"ase rejected", BulkTool::Bcp, {"3 rows rejected by server", "7 rows copied."}, 0, 10, true,
         "3 rows rejected by server"},
        {"ase server message", BulkTool::Bcp,
         {"Server Message: SYB1 - Msg 1105, Level 17, State 4:",
          "Can't allocate space for object 'sales' in database 'sales'.", "0 rows copied."},
         0, 10, true, "Server Message: SYB1 - Msg 1105, Level 17, State 4:"},
        {"ase none rejected", BulkTool::Bcp, {"0 rows rejected by server", "10 rows copied."}, 0, 10, false, ""},
        {"ase note", BulkTool::Bcp,
         {"Server Message: SYB1 - Msg 5701, Level 10, State 2:", "Changed database context to 'sales'.",
          "1 row copied."},
         0, 10, false, ""},
        {"exit code", BulkTool::Bcp, {"Starting copy...", "5 rows copied."}, 1, 10, true, "ended with exit code 1"},
        // exp's everyday warning: the export got through.
        {"exp warnings", BulkTool::Export,
         {"About to export specified users ...", ". . exporting table SALES 10 rows exported",
          "EXP-00091: Exporting questionable statistics.", "EXP-00091: Exporting questionable statistics.",
          "Export terminated successfully with warnings."},
         0, -1, false, "EXP-00091: Exporting questionable statistics."},
        // An error the tool goes on after is no warning: what it was writing is not in the dump.
        {"exp oracle error", BulkTool::Export,
         {"EXP-00056: ORACLE error 1403 encountered", "ORA-01403: no data found",
          "Export terminated successfully with warnings."},
         0, -1, true, "EXP-00056: ORACLE error 1403 encountered"},
        {"exp clean", BulkTool::Export, {"Export terminated successfully without warnings."}, 0, -1, false, ""},
        {"exp failed", BulkTool::Export,
         {"EXP-00056: ORACLE error 1017 encountered", "ORA-01017: invalid username/password; logon denied",
          "EXP-00000: Export terminated unsuccessfully"},
         1, -1, true, "EXP-00056: ORACLE error 1017 encountered"},
        {"exp cut", BulkTool::Export, {". . exporting table SALES", "EXP-00002: error in writing to export file"},
         0, -1, true, "EXP-00002: error in writing to export file"},
        // An object already there: a sequence holds no rows; a table's rows were not imported
        // (IGNORE=N), unless the parameter file asks that; a message without its statement tells nothing.
        {"imp sequence already there", BulkTool::Import,
         {"IMP-00015: following statement failed because the object already exists:",
          " \"CREATE SEQUENCE \"ORDER_SEQ\" MINVALUE 1 MAXVALUE 999999999 INCREMENT BY 1 START WITH 1001\"",
          "Import terminated successfully with warnings."},
         0, -1, false,
         "IMP-00015: following statement failed because the object already exists: \"CREATE SEQUENCE "
         "\"ORDER_SEQ\" MINVALUE 1 MAXVALUE 999999999 INCREMENT BY 1 START WITH 1001\""},
        {"imp table already there", BulkTool::Import,
         {"IMP-00015: following statement failed because the object already exists:",
          " \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10))  PCTFREE 10\"",
          ". . importing table                         \"DEPT\"          4 rows imported",
          "Import terminated successfully with warnings."},
         0, -1, true,
         "IMP-00015: following statement failed because the object already exists: \"CREATE TABLE \"EMP\" "
         "(\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10))  PCTFREE 10\""},
        {"imp table kept as asked", BulkTool::Import,
         {"IMP-00015: following statement failed because the object already exists:",
          " \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER(4, 0))\"",
          "Import terminated successfully with warnings."},
         0, -1, false,
         "IMP-00015: following statement failed because the object already exists: \"CREATE TABLE \"EMP\" "
         "(\"EMPNO\" NUMBER(4, 0))\"",
         true},
        {"imp object without its statement", BulkTool::Import,
         {"IMP-00015: following statement failed because the object already exists:",
          "Import terminated successfully with warnings."},
         0, -1, true, "IMP-00015: following statement failed because the object already exists:"},
        // A full tablespace: the table's rows rolled back, "with warnings" and exit 0 all the same.
        {"imp rows rolled back", BulkTool::Import,
         {". . importing table                  \"AUDIT_LOG\"", "IMP-00058: ORACLE error 1653 encountered",
          "ORA-01653: unable to extend table SCOTT.AUDIT_LOG by 1024 in tablespace USERS",
          "IMP-00028: partial import of previous table rolled back: 150000 rows rolled back",
          "Import terminated successfully with warnings."},
         0, -1, true, "IMP-00058: ORACLE error 1653 encountered"},
        // A new character set: rows that did not convert are left out, the job "completed with 1
        // error(s)" and exit code 5.
        {"impdp rows lost in conversion", BulkTool::Import,
         {"ORA-02374: conversion error loading table \"SCOTT\".\"CUSTOMERS\"",
          "ORA-12899: value too large for column NAME (actual: 31, maximum: 30)",
          "ORA-02372: data for row: NAME : 0X'4DC3BC6C6C6572'",
          ". . imported \"SCOTT\".\"CUSTOMERS\"                   1.2 MB    9998 out of 10000 rows",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" completed with 1 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, true, "ORA-02374: conversion error loading table \"SCOTT\".\"CUSTOMERS\""},
        {"impdp count short", BulkTool::Import,
         {". . imported \"SCOTT\".\"EMP\"     8.5 KB      13 out of 14 rows",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 02:00"},
         0, -1, true, ". . imported \"SCOTT\".\"EMP\"     8.5 KB      13 out of 14 rows"},
        {"impdp count whole", BulkTool::Import,
         {". . imported \"SCOTT\".\"EMP\"     8.5 KB      14 out of 14 rows",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 02:00"},
         0, -1, false, ""},
        {"expdp partial table", BulkTool::Export,
         {"ORA-39181: Only partial table data may be exported due to fine grain access control on "
          "\"SCOTT\".\"SALARIES\"",
          ". . exported \"SCOTT\".\"SALARIES\"    5.1 KB      12 rows",
          "Job \"SYSTEM\".\"SYS_EXPORT_SCHEMA_01\" completed with 1 error(s) at 02:00"},
         5, -1, true,
         "ORA-39181: Only partial table data may be exported due to fine grain access control on "
         "\"SCOTT\".\"SALARIES\""},
        // impdp's default for a table already there: its rows skipped, unless the file asks so.
        {"impdp table skipped", BulkTool::Import,
         {"ORA-39151: Table \"SCOTT\".\"EMP\" exists. All dependent metadata and data will be skipped due to "
          "table_exists_action of skip",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" completed with 1 error(s) at 02:00"},
         5, -1, true,
         "ORA-39151: Table \"SCOTT\".\"EMP\" exists. All dependent metadata and data will be skipped due to "
         "table_exists_action of skip"},
        {"impdp table skipped as asked", BulkTool::Import,
         {"ORA-39151: Table \"SCOTT\".\"EMP\" exists. All dependent metadata and data will be skipped due to "
          "table_exists_action of skip",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" completed with 1 error(s) at 02:00"},
         5, -1, false,
         "ORA-39151: Table \"SCOTT\".\"EMP\" exists. All dependent metadata and data will be skipped due to "
         "table_exists_action of skip",
         true},
        {"impdp rows appended", BulkTool::Import,
         {"ORA-39152: Table \"SCOTT\".\"EMP\" exists. Data will be appended to existing table but all "
          "dependent metadata will be skipped due to table_exists_action of append",
          ". . imported \"SCOTT\".\"EMP\"     8.5 KB      14 rows",
          "Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" completed with 1 error(s) at 02:00"},
         5, -1, false,
         "ORA-39152: Table \"SCOTT\".\"EMP\" exists. Data will be appended to existing table but all "
         "dependent metadata will be skipped due to table_exists_action of append"},
        // The counts: more errors than the log shows, warnings none shows, no summary at all.
        {"impdp errors unseen", BulkTool::Import,
         {"ORA-31684: Object type USER:\"SCOTT\" already exists",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" completed with 2 error(s) at 02:00"},
         5, -1, true, "the job reports 2 error(s), of which its log shows 1 known to lose nothing"},
        {"warnings unseen", BulkTool::Export, {"Export terminated successfully with warnings."}, 0, -1, true,
         "the tool reports errors or warnings that its log does not show"},
        {"no summary", BulkTool::Export, {". . exporting table EMP 14 rows exported"}, 0, -1, true,
         "the tool ended without its summary line: the run is not known to have got through"},
        {"imp unsuccessful", BulkTool::Import, {"Import terminated unsuccessfully"}, 0, -1, true,
         "Import terminated unsuccessfully"},
        {"data pump done", BulkTool::Export,
         {"Job \"SCOTT\".\"SYS_EXPORT_SCHEMA_01\" successfully completed at Tue Mar 3 02:00:14 2026 elapsed 0 "
          "00:00:41"},
         0, -1, false, ""},
        // Data Pump's job completed with errors (exit code 5) got through, as imp's "with warnings".
        {"data pump errors", BulkTool::Import,
         {"ORA-31684: Object type USER:\"SCOTT\" already exists",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" completed with 1 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, false, "ORA-31684: Object type USER:\"SCOTT\" already exists"},
        // Encrypted columns written in clear: the dump is whole, the warning is kept.
        {"data pump export in clear", BulkTool::Export,
         {". . exported \"SCOTT\".\"CARDS\"  6.2 KB  40 rows",
          "ORA-39173: Encrypted data has been stored unencrypted in dump file set.",
          "Job \"SCOTT\".\"SYS_EXPORT_SCHEMA_01\" completed with 1 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, false, "ORA-39173: Encrypted data has been stored unencrypted in dump file set."},
        // A table's data skipped: the dump is not whole, whatever the summary says.
        {"data pump export skipped a table", BulkTool::Export,
         {"ORA-31693: Table data object \"SCOTT\".\"BIG\" failed to load/unload and is being skipped due to error:",
          "ORA-01555: snapshot too old", "Job \"SCOTT\".\"SYS_EXPORT_SCHEMA_01\" completed with 1 error(s) at 02:00"},
         5, -1, true,
         "ORA-31693: Table data object \"SCOTT\".\"BIG\" failed to load/unload and is being skipped due to error: "
         "ORA-01555: snapshot too old"},
        // Rows, a table or an object not moved fail the run though the tool ends "with warnings".
        {"exp lost a table's rows", BulkTool::Export,
         {". . exporting table                            EMP", "EXP-00008: ORACLE error 1555 encountered",
          "ORA-01555: snapshot too old: rollback segment number 7 with name \"_SYSSMU7$\" too small",
          "EXP-00091: Exporting questionable statistics.",
          ". . exporting table                           DEPT          4 rows exported",
          "Export terminated successfully with warnings."},
         0, -1, true, "EXP-00008: ORACLE error 1555 encountered"},
        {"exp lost rows after a warning", BulkTool::Export,
         {"EXP-00091: Exporting questionable statistics.", "EXP-00008: ORACLE error 1555 encountered",
          "ORA-01555: snapshot too old", "Export terminated successfully with warnings."},
         0, -1, true, "EXP-00008: ORACLE error 1555 encountered"},
        {"imp rejected rows", BulkTool::Import,
         {". . importing table                          \"EMP\"", "IMP-00019: row rejected due to ORACLE error 1653",
          "IMP-00003: ORACLE error 1653 encountered",
          "ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS", "Column 1 7369",
          "          0 rows imported", "Import terminated successfully with warnings."},
         0, -1, true, "IMP-00019: row rejected due to ORACLE error 1653"},
        {"imp object error", BulkTool::Import,
         {"IMP-00003: ORACLE error 1653 encountered",
          "ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS",
          "Import terminated successfully with warnings."},
         0, -1, true, "IMP-00003: ORACLE error 1653 encountered"},
        {"imp failed statement", BulkTool::Import,
         {"IMP-00017: following statement failed with ORACLE error 1658:", " \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER)\"",
          "Import terminated successfully with warnings."},
         0, -1, true,
         "IMP-00017: following statement failed with ORACLE error 1658: \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER)\""},
        {"impdp object not created", BulkTool::Import,
         {"ORA-39083: Object type TABLE:\"SCOTT\".\"EMP\" failed to create with error:",
          "ORA-01658: unable to create INITIAL extent for segment in tablespace USERS",
          "ORA-31684: Object type USER:\"SCOTT\" already exists",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" completed with 2 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, true,
         "ORA-39083: Object type TABLE:\"SCOTT\".\"EMP\" failed to create with error: "
         "ORA-01658: unable to create INITIAL extent for segment in tablespace USERS"},
        {"impdp skipped table data", BulkTool::Import,
         {"ORA-31693: Table data object \"SCOTT\".\"EMP\" failed to load/unload and is being skipped due to error:",
          "ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" completed with 1 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, true,
         "ORA-31693: Table data object \"SCOTT\".\"EMP\" failed to load/unload and is being skipped due to error: "
         "ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS"},
        // Compiled with warnings: nothing lost.
        {"imp compilation warning", BulkTool::Import,
         {"IMP-00041: Warning: object created with compilation warnings", " \"CREATE FORCE VIEW \"SCOTT\".\"V\"\"",
          "Import terminated successfully with warnings."},
         0, -1, false, "IMP-00041: Warning: object created with compilation warnings"},
        {"impdp compilation warning", BulkTool::Import,
         {"ORA-39082: Object type VIEW:\"SCOTT\".\"V\" created with compilation warnings",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" completed with 1 error(s) at Tue Mar 3 02:00:14 2026"},
         5, -1, false, "ORA-39082: Object type VIEW:\"SCOTT\".\"V\" created with compilation warnings"},
        {"data pump fatal", BulkTool::Import,
         {"ORA-39002: invalid operation", "ORA-39070: Unable to open the log file.",
          "Job \"SYSTEM\".\"SYS_IMPORT_FULL_01\" stopped due to fatal error at 02:00"},
         1, -1, true, "ORA-39002: invalid operation"},
        {"5 without data pump's summary", BulkTool::Import, {"ORA-39002: invalid operation"}, 5, -1, true,
         "ORA-39002: invalid operation"},
        {"5 after a classic summary", BulkTool::Export, {"Export terminated successfully with warnings."}, 5, -1,
         true, "ended with exit code 5"},
    };
    for (const Case& c : cases) {
        const ToolVerdict v =
            JudgeToolRun(c.tool, c.lines, c.exitCode, 0, c.inputBytes, c.existingTablesKept);
        EXPECT_EQ(v.failed, c.failed) << c.what;
        EXPECT_EQ(c.failed ? v.reason : (v.warnings.empty() ? "" : v.warnings.front()), c.reason) << c.what;
        if (!c.failed) {
            EXPECT_TRUE(v.errors.empty()) << c.what;
        }
    }
    // The warnings once each; a signal fails whatever the tool printed.
    const Lines exp = {"EXP-00091: Exporting questionable statistics.", "EXP-00091: Exporting questionable statistics.",
                       "Export terminated successfully with warnings."};
    EXPECT_EQ(JudgeToolRun(BulkTool::Export, exp, 0, 0).warnings,
              Lines{"EXP-00091: Exporting questionable statistics."});
    const ToolVerdict killed = JudgeToolRun(BulkTool::Import, {"Import terminated successfully without warnings."}, 0, 9);
    EXPECT_TRUE(killed.failed);
    EXPECT_EQ(killed.reason, "ended by signal 9");
}

// The lines that say a client never reached its server, and lines of a server that was reached.
TEST(ClientOutputTest, AConnectFailureIsToldFromTheServersOwnErrors) {
    const std::pair<const char*, bool> cases[] = {
        {"FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009", true},
        {"Msg 20012, Level 2, State -1, Server OpenClient, Line -1", true},
        {"\tct_connect(): network packet layer: internal net library error", true},
        {"[SQL Server Native Client 11.0]Login timeout expired", true},
        {"ORA-12541: TNS:no listener", true},
        {"ORA-12154: TNS:could not resolve the connect identifier specified", true},
        {"Msg 200091, Level 16", false},
        {"Msg 208, Level 16, State 1:", false},
        {"ORA-00942: table or view does not exist", false},
        {"Login failed.", false},
        {"row 20009 | unable", false},
    };
    for (const auto& [line, unreached] : cases) EXPECT_EQ(IsConnectFailureLine(line), unreached) << line;
}

// sqlplus wraps a row wider than the framing's line size at exactly that many characters: the lines
// of such a row are one line again, for every reader of sqlplus output; other lines stay as written.
TEST(SqlPlusLineJoinerTest, ARowWrappedAtTheLineSizeIsOneLineAgain) {
    const size_t width = kSqlPlusLineSize;
    const std::string full(width, 'x');
    const std::string padded = std::string(width - 3, 'y') + "   ";
    struct Case {
        const char* name;
        Lines raw, joined;
    };
    const Case cases[] = {
        {"short rows as they are",
         {"ID^NOTE", "--^----", " 1^abc", "", "1 row selected."},
         {"ID^NOTE", "--^----", " 1^abc", "", "1 row selected."}},
        {"one wrap", {full, "tail", "next"}, {full + "tail", "next"}},
        {"two wraps", {full, full, "tail", ""}, {full + full + "tail", ""}},
        // A CLOB column's underline as wide as the line is followed by the first row.
        {"an underline as wide as the line",
         {"NOTE", std::string(width, '-'), "abc", "", "1 row selected."},
         {"NOTE", std::string(width, '-'), "abc", "", "1 row selected."}},
        {"a full line last", {"a", full}, {"a", full}},
        {"a CR LF line", {full + "\r", "tail\r"}, {full + "tail"}},
        // An empty line after a full one is a NULL or the rows' end, never the rest of a row.
        {"full, then empty", {full, "", "3 rows selected."}, {full, "", "3 rows selected."}},
        // Without trimspool every line is padded to the line size: none goes on.
        {"padded lines", {padded, padded}, {padded, padded}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinSqlPlusLines(c.raw), c.joined);
    }
    // The readers of sqlplus output join before they read; other clients' lines stay as written.
    const Lines raw = {full, "tail", "", "1 row selected."};
    EXPECT_EQ(FilterClientOutput(raw, RunScriptFilter(ClientKind::Oracle)).lines, (Lines{full + "tail"}));
    EXPECT_EQ(FilterClientOutput(raw, LoadFilter(ClientKind::Oracle)).lines, (Lines{full + "tail"}));
    EXPECT_EQ(FilterClientOutput({full, "tail"}, LoadFilter(ClientKind::SqlServer)).lines,
              (Lines{full, "tail"}));
}

// Read by result sets, a one-column sqlplus set whose count says one row but that printed several
// lines is that one value's lines; a set of more rows keeps them.
TEST(SqlPlusLineJoinerTest, OneRowsLinesAreOneValueInTheSetReader) {
    OutputFilter f;
    f.separator = "~";
    f.resultRowsOnly = true;
    f.sqlplusSets = true;
    f.underline = OutputFilter::Underline::Dashes;
    f.errors = ClientErrorWords(ClientKind::Oracle);
    const Lines raw = {"TEXT",  "----",  "select a,", "  from t", "", "1 row selected.",
                       "ENAME", "-----", "KING",      "SMITH",    "", "2 rows selected."};
    const ClientOutput out = FilterClientOutput(raw, f);
    EXPECT_EQ(out.lines, (Lines{"TEXT", "select a,\n  from t", "ENAME", "KING", "SMITH"}));
    EXPECT_EQ(out.headings, (std::vector<size_t>{0, 2}));
}

// Cells by the underline's columns: a value holding the separator stays one cell; a row whose
// separators stand elsewhere is split at them only where that gives the underline's columns.
TEST(CellsByUnderlineTest, AValueHoldingTheSeparatorStaysOneCell) {
    using Cells = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::string row, underline, separator;
        Cells cells;
    };
    const Case cases[] = {
        {"control: plain values", "plain ^ 1", "------^--", "^", std::vector<std::string>{"plain ", " 1"}},
        {"a value holding the separator", "^ABC$ ^ 2", "------^--", "^",
         std::vector<std::string>{"^ABC$ ", " 2"}},
        {"the global view's ~", "copy of ~dba/orders.bcp~120", "-----------------------~---", "~",
         std::vector<std::string>{"copy of ~dba/orders.bcp", "120"}},
        {"the last column runs to the end", "a^b^c^d", "-^-^---", "^",
         std::vector<std::string>{"a", "b", "c^d"}},
        {"trimmed last column", "KING ^", "-----^----", "^", std::vector<std::string>{"KING ", ""}},
        {"padded by characters, not bytes", "Zoë ^1", "----^-", "^", std::vector<std::string>{"Zoë ", "1"}},
        {"cannot be told apart", "Zoë ^x^1", "----^-", "^", std::nullopt},
        {"one column", "a^b", "------", "^", std::vector<std::string>{"a^b"}},
        {"a longer separator", "ab || cd", "---||---", "||", std::vector<std::string>{"ab ", " cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellsByUnderline(c.row, c.underline, c.separator), c.cells) << c.what;
}
