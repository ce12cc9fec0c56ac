#include <gtest/gtest.h>

#include "common/client/clientoutput.h"
#include "crossserver/globalview.h"
#include "crossserver/globalviewqueries.h"

namespace {

DataSourceEntry Entry(const std::string& server, const std::string& group, const std::string& env,
                      const std::string& version) {
    DataSourceEntry e;
    e.server = server;
    e.key = server + "_DSN";
    e.login = "sa";
    e.password = "pw";
    e.envType = env;
    e.loginFlags = "NN";
    e.serverGroup = group;
    e.version = version;
    return e;
}

std::vector<std::string> Servers(const GlobalViewPlan& plan) {
    std::vector<std::string> out;
    for (const auto& t : plan.targets) out.push_back(t.entry.server + ":" + std::to_string(t.version));
    return out;
}

TEST(GlobalViewPlan, PicksEntriesOfTheKindAndEnvironment) {
    const std::vector<DataSourceEntry> entries = {
        Entry("A", "SYBASE", "PROD", "12.5.3"), Entry("B", "SQLSERVER", "PROD", "2005"),
        Entry("C", "SYBASE", "DEV", "9.2."),    Entry("D", "SYBASE", "PROD", "15"),
        Entry("C", "SYBASE", "PROD", "15"),
    };
    struct Case {
        std::string env;
        std::vector<std::string> servers;
    } cases[] = {
        {"ALL", {"A:125", "C:92", "D:150", "C:150"}},
        {"PROD", {"A:125", "D:150", "C:150"}},
        // Not an environment word: the session's server alone, taken to be of that environment.
        {"prod", {"C:92"}},
        // The session's own server: its first entry alone, whatever its environment.
        {"C", {"C:92"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Servers(PlanGlobalView(entries, "SYB", c.env, "C")), c.servers) << c.env;
}

TEST(GlobalViewPlan, PassesOverAnUnreadableVersionWithALine) {
    const GlobalViewPlan plan = PlanGlobalView(
        {Entry("A", "SYBASE", "DEV", "twelve"), Entry("B", "SYBASE", "DEV", "15.7")}, "SYB", "ALL", "X");
    EXPECT_EQ(Servers(plan), (std::vector<std::string>{"B:157"}));
    ASSERT_EQ(plan.errorLines.size(), 1u);
    EXPECT_EQ(plan.errorLines[0].rfind("Error: A ", 0), 0u) << plan.errorLines[0];
}

TEST(GlobalViewText, ObjectFilterAndUseLines) {
    EXPECT_EQ(GlobalViewObjectFilter(" sysusers "), " = 'sysusers'");
    EXPECT_EQ(GlobalViewObjectFilter("sys%"), " like 'sys%'");
    EXPECT_EQ(GlobalViewObjectFilter("O'Brien"), " = 'O''Brien'");
    const std::vector<std::string> q = {"select 1"};
    EXPECT_EQ(GlobalViewScript("SYB", q, "pubs2", false),
              (std::vector<std::string>{"use pubs2", "go", "select 1"}));
    EXPECT_EQ(GlobalViewScript("SQL", q, "my db", false),
              (std::vector<std::string>{"use [my db]", "go", "select 1"}));
    EXPECT_EQ(GlobalViewScript("SYB", q, "pubs2", true),
              (std::vector<std::string>{"use master", "go", "select 1"}));
    EXPECT_EQ(GlobalViewScript("ORA", q, "x", false), q);
}

// ASE 12.5 reads a name in double quotes only under quoted_identifier: the scripts say so first, and
// a typed script after the "use" gets the setting back off, so its strings in double quotes stay
// strings. ASE 15 and SQL Server take brackets.
TEST(GlobalViewText, DelimitedNamesOfAse125AreReadAsNames) {
    const std::vector<std::string> q = {"select 1"};
    EXPECT_EQ(GlobalViewScript("SYB", q, "Sales-2024", false, 125),
              (std::vector<std::string>{"set quoted_identifier on", "go", "use \"Sales-2024\"", "go",
                                        "set quoted_identifier off", "go", "select 1"}));
    EXPECT_EQ(GlobalViewScript("SYB", q, "Sales-2024", false, 157),
              (std::vector<std::string>{"use [Sales-2024]", "go", "select 1"}));
    EXPECT_EQ(GlobalViewScript("SYB", q, "pubs2", false, 125),
              (std::vector<std::string>{"use pubs2", "go", "select 1"}));
    const GlobalViewList tables = GlobalViewObjectList("SYB", 125, "Table", "U", "dbo", "Sales-2024");
    ASSERT_GE(tables.query.size(), 3u);
    EXPECT_EQ(tables.query[0], "set quoted_identifier on");
    EXPECT_EQ(tables.query[1], "go");
    EXPECT_EQ(tables.query[2], "select name from \"Sales-2024\"..sysobjects where type = 'U'");
    const GlobalViewList owners = GlobalViewOwnerList("SYB", 125, "Table", "U", "Sales-2024");
    ASSERT_GE(owners.query.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(owners.query.begin(), owners.query.begin() + 4),
              (std::vector<std::string>{"set quoted_identifier on", "go", "use \"Sales-2024\"", "go"}));
}

// "/" only where the last statement is still open: a query ending ";" and a PL/SQL block run once.
TEST(GlobalViewText, OracleScriptsRunOnce) {
    const ScriptFraming f = GlobalViewFraming("ORA", "GlobView19p0.sql.out", false);
    struct Case {
        std::vector<std::string> script;
        int slashes;
    } cases[] = {
        {{"select name from v$database"}, 1},
        {{"insert into t values (1);"}, 0},
        {{"select name from v$database;", "-- on every server"}, 0},
        {{"select 1 from dual", "/"}, 1},
        {{"declare", "  n number;", "begin", "  null;", "end;"}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> framed = FrameClientScript(c.script, f);
        EXPECT_EQ(std::count(framed.begin(), framed.end(), "/"), c.slashes) << c.script.front();
        EXPECT_EQ(framed.back(), "exit");
        EXPECT_NE(std::find(framed.begin(), framed.end(), "set colsep ~"), framed.end());
        EXPECT_NE(std::find(framed.begin(), framed.end(), "set head off"), framed.end());
    }
    const std::vector<std::string> sybase =
        FrameClientScript({"select 1", "GO"}, GlobalViewFraming("SYB", "", true));
    EXPECT_EQ(sybase, (std::vector<std::string>{"select 1", "GO"}));
}

TEST(GlobalViewText, FilterKeepsNegativeNumbersAndFindsErrors) {
    struct Case {
        std::string kind;
        std::vector<std::string> raw;
        std::vector<std::string> kept;
        bool error;
        bool headings = false;
    } cases[] = {
        {"SYB",
         {"~name~value~", "~-----~-----~", "~a~-5~", "", "(1 row affected)"},
         {"name~value", "a~-5"},
         false,
         true},
        {"SQL",
         {"-5~x", "no error: none", "online 10:15", "(2 rows affected)"},
         {"-5~x", "no error: none", "online 10:15"},
         false},
        {"SQL",
         {"Msg 208, Level 16, State 1, Server X, Line 1", "Invalid object name 't'."},
         {"Msg 208, Level 16, State 1, Server X, Line 1", "Invalid object name 't'."},
         true},
        {"SYB", {"Open Client Message:", "Message number: 1, CT-LIBRARY error:"}, {}, true},
        {"ORA", {"ORA-00942: table or view does not exist"}, {}, true},
        {"ORA", {"SP2-0640: Not connected"}, {}, true},
        {"ORA", {"NAME~VALUE", "x~1", "1 row selected."}, {"NAME~VALUE", "x~1"}, false},
    };
    for (const Case& c : cases) {
        const ClientOutput out = FilterClientOutput(c.raw, GlobalViewFilter(c.kind, c.headings));
        EXPECT_EQ(out.error, c.error) << c.raw.front();
        if (!c.error) {
            EXPECT_EQ(out.lines, c.kept) << c.raw.front();
        }
    }
}

// With headings the client's output is read by its structure: the rows of each result set stay
// whatever words they hold (an alert-log query's ORA- lines, a row reading as a server message or a
// count), the client's messages outside them go. Only the client's own error form in a set, and its
// messages outside the sets, fail the server's answer.
TEST(GlobalViewText, RowsAreToldFromMessagesByTheOutputsStructure) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string kind;
        Lines raw, kept;
        bool error = false;
    };
    const std::vector<Case> cases = {
        {"isql rows holding the old filter's words", "SYB",
         {"~name~size~", "~-----~----~", "~dbowner_app~4~", "~Backup completed.~0~", "~x not found~1~", "",
          "(3 rows affected)", "DBCC execution completed. If DBCC printed error messages, contact a user with "
                               "System Administrator (SA) role."},
         {"name~size", "dbowner_app~4", "Backup completed.~0", "x not found~1"}},
        {"two result sets, the first empty", "SQL",
         {"dbowner", "-------", "", "(0 rows affected)", "dbowner", "-------", "sa", "", "(1 row affected)"},
         {"dbowner", "dbowner", "sa"}},
        {"a message before the heading", "SQL",
         {"Changed database context to 'master'.", "name", "----", "dboption_audit", "", "(1 row affected)"},
         {"name", "dboption_audit"}},
        {"sqlplus", "ORA",
         {"NAME~VALUE", "----~-----", "x not found~1", "", "1 row selected.", "",
          "PL/SQL procedure successfully completed."},
         {"NAME~VALUE", "x not found~1"}},
        {"only messages", "SQL", {"DBCC execution completed.", "(1 row affected)"}, {}},
        // Where no count line ends the rows ("set nocount on"), or the list has no headings.
        {"isql under nocount: rows are framed, messages are not", "SYB",
         {"~name~", "~-----~", "~Backup completed.~", "~dbo~", "Backup completed.",
          "Msg 5701, Level 10, State 2:", "Server 'S1', Line 1:", "Changed database context to 'master'."},
         {"name", "Backup completed.", "dbo"}},
        {"osql under nocount: a message has fewer separators than the rows", "SQL",
         {"name~size", "----~----", "a~1", "not found~2", "done."},
         {"name~size", "a~1", "not found~2"}},
        {"osql under nocount: a server message keeps its header", "SQL",
         {"name", "----", "sa", "Msg 15457, Level 0, State 1, Server S1, Line 1",
          "Configuration option changed."},
         {"name", "sa"}},
        {"an unnamed column's heading is blank", "SQL",
         {"Changed database context to 'master'.", "           ", "-----------", "         42", "",
          "(1 row affected)"},
         {"", "         42"}},
        {"alert log rows", "ORA",
         {"", "MESSAGE_TEXT", "---------------------------------------", "ORA-00942: table or view does not exist",
          "ORA-01555: snapshot too old", "", "2 rows selected."},
         {"MESSAGE_TEXT", "ORA-00942: table or view does not exist", "ORA-01555: snapshot too old"}},
        {"a one-column NULL, then more rows", "ORA",
         {"NOTE", "----", "first", "", "third", "", "3 rows selected."},
         {"NOTE", "first", "", "third"}},
        {"a page's repeated heading", "ORA",
         {"N~NAME", "-~----", "1~a", "", "N~NAME", "-~----", "2~b", "", "2 rows selected."},
         {"N~NAME", "1~a", "2~b"}},
        {"sqlplus stops a fetch with its error form", "ORA",
         {"N", "-", "1", "ERROR:", "ORA-01722: invalid number", "", "", "1 row selected."},
         {"N", "1"},
         true},
        {"osql rows reading as a message and as a count", "SQL",
         {"note~code", "----~----", "Msg 208, Level 16, State 1~1", "(1 row affected)~2", "", "(2 rows affected)"},
         {"note~code", "Msg 208, Level 16, State 1~1", "(1 row affected)~2"}},
        {"an osql message in a set", "SQL",
         {"n~v", "-~-", "1~2", "Msg 8115, Level 16, State 2, Server S1, Line 1",
          "Arithmetic overflow error converting expression to data type int."},
         {"n~v", "1~2"},
         true},
        {"an error after the set", "SYB",
         {"~name~", "~----~", "~ORA-00942~", "", "(1 row affected)", "Msg 208, Level 16, State 1:",
          "Server 'S1', Line 2:", "t not found."},
         {"name", "ORA-00942"},
         true},
    };
    for (const Case& c : cases) {
        const ClientOutput out = FilterClientOutput(c.raw, GlobalViewFilter(c.kind, true));
        EXPECT_EQ(out.error, c.error) << c.name;
        EXPECT_EQ(out.lines, c.kept) << c.name;
    }
    // Lists without headings: isql's frame and a server message's header still tell the rows.
    const std::vector<Case> plain = {
        {"isql", "REP",
         {"Msg 5701, Level 10, State 2:", "Server 'R1', Line 1:", "Changed database context to 'rssd'.",
          "~RSSD1~rep_rssd~", "Gateway connection to 'R1' is created."},
         {"RSSD1~rep_rssd"}},
        {"osql", "SQL",
         {"Msg 5701, Level 0, State 1, Server S1, Line 1", "Changed database context to 'master'.", "master",
          "my db", "", "(2 rows affected)"},
         {"master", "my db"}},
    };
    for (const Case& c : plain) {
        const ClientOutput out = FilterClientOutput(c.raw, GlobalViewFilter(c.kind, false));
        EXPECT_FALSE(out.error) << c.name;
        EXPECT_EQ(out.lines, c.kept) << c.name;
    }
}

// The answer of a server whose rows hold ORA- lines is its rows, no error batch.
TEST(GlobalViewText, RowsHoldingErrorWordsAreAnAnswer) {
    const std::vector<std::string> alert = {"", "MESSAGE_TEXT", "------------------------------------------",
                                            "ORA-00942: table or view does not exist", "", "1 row selected."};
    const ClientOutput out = FilterClientOutput(alert, GlobalViewFilter("ORA", true));
    ClientRunResult ran;
    ran.exitCode = 0;
    ran.started = true;
    ran.lines = out.lines;
    ran.headings = out.headings;
    ran.error = out.error;
    const GlobalViewAnswer answer = GlobalViewAnswerOf(ran, "ORA1", "01/02/2026 10:00:00");
    EXPECT_TRUE(answer.errorBatch.empty());
    EXPECT_EQ(answer.lines, (std::vector<std::string>{"MESSAGE_TEXT", "ORA-00942: table or view does not exist"}));
}

// Each result set of an answer is a block under its own titles: sp_spaceused's second set does not
// stand under the first set's, and under "set nocount on" the second heading is no row.
TEST(GlobalViewGridTest, EachResultSetUnderItsOwnTitles) {
    using Lines = std::vector<std::string>;
    const Lines spaceused = {"~database_name~database_size~", "~-------------~-------------~",
                             "~sales~ 200.0 MB~",
                             "",
                             "~reserved~data~index_size~unused~",
                             "~--------~----~----------~------~",
                             "~98000 KB~60000 KB~30000 KB~8000 KB~",
                             "",
                             "(return status = 0)"};
    const ClientOutput out = FilterClientOutput(spaceused, GlobalViewFilter("SYB", true));
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.headings, (std::vector<size_t>{0, 2}));
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid, out.lines, "SYB1", "", out.headings);
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[0], (Lines{"Sr#", "Server", "database_name", "database_size", "reserved", "data",
                                   "index_size", "unused"}));
    EXPECT_EQ(grid.rows[1], (Lines{"1", "SYB1", "sales", "200.0 MB"}));
    EXPECT_EQ(grid.rows[2], (Lines{"2", "SYB1", "", "", "98000 KB", "60000 KB", "30000 KB", "8000 KB"}));
}

// A value holding "~" stays in its column: the cells are read by the set's underline, for every
// client's layout; a row whose cells cannot be told apart is said, never merged shifted.
TEST(GlobalViewGridTest, AValueHoldingTheSeparatorStaysInItsColumn) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* kind;
        Lines output;
    };
    const Case cases[] = {
        {"SYB",
         {"~note                   ~rows~", "~-----------------------~----~",
          "~copy of ~dba/orders.bcp~ 120~", "~plain                  ~   7~", "", "(2 rows affected)"}},
        {"SQL",
         {"note                   ~rows", "-----------------------~----", "copy of ~dba/orders.bcp~ 120",
          "plain                  ~   7", "", "(2 rows affected)"}},
        {"ORA",
         {"NOTE                   ~ROWS", "-----------------------~----", "copy of ~dba/orders.bcp~ 120",
          "plain                  ~   7", "", "2 rows selected."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ClientOutput out = FilterClientOutput(c.output, GlobalViewFilter(c.kind, true));
        GlobalViewGrid grid;
        MergeOutputIntoGrid(grid, out.lines, "S1", "", out.headings, out.underlines);
        ASSERT_EQ(grid.rows.size(), 3u);
        EXPECT_EQ(grid.rows[0].size(), 4u);
        EXPECT_EQ(grid.rows[1], (Lines{"1", "S1", "copy of ~dba/orders.bcp", "120"}));
        EXPECT_EQ(grid.rows[2], (Lines{"2", "S1", "plain", "7"}));
        EXPECT_TRUE(grid.unreadable.empty());
    }
    const ClientOutput out = FilterClientOutput(
        {"note~rows", "-----~----", "ab~c~d~1", "", "(1 row affected)"}, GlobalViewFilter("SQL", true));
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid, out.lines, "S1", "", out.headings, out.underlines);
    EXPECT_EQ(grid.rows.size(), 1u);
    EXPECT_EQ(grid.unreadable, (Lines{"S1: ab~c~d~1"}));
}

TEST(GlobalViewGridTest, TwoServersUnderOneHeader) {
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid, {"name~size", "a~1", "b~2", "c~3"}, "S1", "");
    MergeOutputIntoGrid(grid, {"name~size", "d~4", "x not found~0", "e~5", "f~6"}, "S2", "");
    // A row is a row whatever words it holds.
    ASSERT_EQ(grid.rows.size(), 8u);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"Sr#", "Server", "name", "size"}));
    EXPECT_EQ(grid.rows[4], (std::vector<std::string>{"4", "S2", "d", "4"}));
    EXPECT_EQ(grid.rows[5], (std::vector<std::string>{"5", "S2", "x not found", "0"}));
    EXPECT_EQ(grid.rows[7], (std::vector<std::string>{"7", "S2", "f", "6"}));
    AppendTotalRow(grid);
    EXPECT_EQ(grid.rows.back(), (std::vector<std::string>{"", "*** Total *** ", "0", "21"}));
}

TEST(GlobalViewGridTest, DatabaseColumnWideRowsAndBigTotals) {
    GlobalViewGrid grid;
    grid.withDatabase = true;
    MergeOutputIntoGrid(grid, {"size", "4000000000"}, "S1", "master");
    MergeOutputIntoGrid(grid, {"size~extra", "4000000000~x", "1.5~7"}, "S2", "tempdb");
    ASSERT_EQ(grid.rows.size(), 4u);
    EXPECT_EQ(grid.rows[0].size(), 5u);
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "S2", "tempdb", "4000000000", "x"}));
    // Every number at the column's scale, the fraction too; a value that is no number is said.
    AppendTotalRow(grid);
    EXPECT_EQ(grid.rows.back(), (std::vector<std::string>{"", "*** Total *** ", "0", "8000000001.5",
                                                          "7 (1 value not a number)"}));
}

TEST(GlobalViewGridTest, SplitModeThreeSumsAndUnfolds) {
    EXPECT_EQ(UnfoldSummary({"h~1,2,x~3,4", "ignored"}), (std::vector<std::string>{"h", "1,2,x", "3,4"}));
    GlobalViewGrid grid;
    grid.splitComma = true;
    MergeOutputIntoGrid(grid, {"a,b,c", "1,2,x", "3,4,5"}, "O1", "");
    MergeOutputIntoGrid(grid, {"a,b,c", "0.5,1024.25,2"}, "O1", "");
    EXPECT_EQ(grid.rows[1],
              (std::vector<std::string>{"1", "O1", "1", "2", "x", "3 (1 value not a number)"}));
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "O1", "3", "4", "5", "12"}));
    EXPECT_EQ(grid.rows[3], (std::vector<std::string>{"3", "O1", "0.5", "1024.25", "2", "1026.75"}));
}

// Servers of different versions answer one query with other columns: each value stands under its
// own title, a title the first answer lacked adds a column, and the server is noted.
TEST(GlobalViewGridTest, AnswersOfOtherVersionsArePlacedByTitle) {
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid,
                        {"name~minimum~maximum~config_value~run_value", "max degree of parallelism~0~32~0~0"},
                        "MS2000", "");
    MergeOutputIntoGrid(grid, {"name~config_value~run_value", "max degree of parallelism~4~4"}, "MS2008", "");
    MergeOutputIntoGrid(grid, {"run_value~name~minimum~maximum~config_value", "1~fill factor~0~100~1"},
                        "MS2000B", "");
    MergeOutputIntoGrid(grid, {"name~value_in_use", "cost threshold~5"}, "MS2019", "");
    using Row = std::vector<std::string>;
    EXPECT_EQ(grid.rows[0], (Row{"Sr#", "Server", "name", "minimum", "maximum", "config_value", "run_value",
                                 "value_in_use"}));
    EXPECT_EQ(grid.rows[1], (Row{"1", "MS2000", "max degree of parallelism", "0", "32", "0", "0"}));
    EXPECT_EQ(grid.rows[2], (Row{"2", "MS2008", "max degree of parallelism", "", "", "4", "4"}));
    EXPECT_EQ(grid.rows[3], (Row{"3", "MS2000B", "fill factor", "0", "100", "1", "1"}));
    EXPECT_EQ(grid.rows[4], (Row{"4", "MS2019", "cost threshold", "", "", "", "", "5"}));
    // The same titles in another order are the same columns.
    EXPECT_EQ(grid.otherColumns, (Row{"MS2008", "MS2019"}));
    // A title repeated: the n-th under the n-th column of it.
    GlobalViewGrid twice;
    MergeOutputIntoGrid(twice, {"name~~", "a~1~2"}, "S1", "");
    MergeOutputIntoGrid(twice, {"name~~", "b~3~4"}, "S2", "");
    EXPECT_EQ(twice.rows[2], (Row{"2", "S2", "b", "3", "4"}));
    EXPECT_TRUE(twice.otherColumns.empty());
}

// Oracle's Tablespace option lists each data file's bytes/1024/1024: files at their largest hold
// fractions of a megabyte, and every one counts, at the column's scale.
TEST(GlobalViewGridTest, ATotalAddsFractionsAndWholeNumbers) {
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid, {"file_name~mb", "/u01/users01.dbf~100", "/u01/users02.dbf~500"}, "ORA1", "");
    MergeOutputIntoGrid(grid, {"file_name~mb", "/u02/big01.dbf~32767.9844", "/u02/big02.dbf~0.0156"},
                        "ORA2", "");
    AppendTotalRow(grid);
    EXPECT_EQ(grid.rows.back(), (std::vector<std::string>{"", "*** Total *** ", "0", "33368.0000"}));
    GlobalViewGrid fractions;
    MergeOutputIntoGrid(fractions, {"file_name~mb", "a~0.25", "b~0.5"}, "ORA1", "");
    AppendTotalRow(fractions);
    EXPECT_EQ(fractions.rows.back().back(), "0.75");
}

// A script of two result sets: each server's second set is compared with the first server's second,
// not with its first; the first server is never said to differ from itself, and only a server whose
// set differs from its counterpart is named.
TEST(GlobalViewGridTest, OtherColumnsAreToldSetBySet) {
    using Row = std::vector<std::string>;
    const std::vector<std::string> twoSets = {"name~size", "sales~10", "spid~status", "12~sleeping"};
    GlobalViewGrid grid;
    MergeOutputIntoGrid(grid, twoSets, "S1", "", {0, 2});
    MergeOutputIntoGrid(grid, twoSets, "S2", "", {0, 2});
    EXPECT_TRUE(grid.otherColumns.empty()) << ::testing::PrintToString(grid.otherColumns);
    MergeOutputIntoGrid(grid, {"name~size", "hr~4", "spid~status~blocked", "9~runnable~0"}, "S3", "", {0, 2});
    MergeOutputIntoGrid(grid, {"name~size", "ops~1", "spid~status", "3~sleeping", "extra", "x"}, "S4", "",
                        {0, 2, 4});
    EXPECT_EQ(grid.otherColumns, (Row{"S3", "S4"}));
}

TEST(GlobalViewGridTest, NoAnswerStillTotals) {
    GlobalViewGrid grid;
    AppendTotalRow(grid);
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows.back()[1], "*** Total *** ");
}

}  // namespace
